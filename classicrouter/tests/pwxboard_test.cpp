// The batch router on the router kernel's 2-layer generated boards (the
// board of 16 parts and 120 pins, the Eurocard of 100 parts and 1,200 pins),
// written as unrouted layouts with their netlist, via definition, outline
// and router options, and their router job written by the layout editor's
// writer. The batch router, started as the editor starts it under its own X
// server, routes each with "&Voll-Autorouter" clicked in its menu; the
// status menu's lines and the dialog line after the run are logged for the
// parent, a screenshot is kept. The small board then goes back to the real
// layout editor with "&Grafikeditor"; the Eurocard ends with
// "Programm&ende". The stored layout, loaded back, passes the design rule
// check: every net connected, no short, no clearance violation.
#include "classicrouter/tests/pwfix.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "classicrouter/pw/pw.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "testsupport/progtest.h"
#include "testsupport/routerboards/rlboard.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"

namespace {

// Side-menu mode: two header lines, ten main menu lines, then the
// pull-down.
const int MAINROW = 2, PULLROW = 12;

struct Case {
    const char *name;
    int which;
    bool grafik;        // back to the layout editor; otherwise the program ends
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class PathwizXBoard : public ::testing::TestWithParam<Case> {};

TEST_P(PathwizXBoard, FullRunRoutesTheBoardCompletely)
{
    const Case &c = GetParam();
    ScratchProgDir pd;
    pd.frame(0);
    std::string file = pd.file("board.ddb");
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    rlb_report rep{};
    ASSERT_EQ(rlb_writefile(rj_boards[c.which], file.c_str(), "board", 1, &rep), 0)
        << rlb_errstat;
    l_initlay();
    ASSERT_GE(l_loadelem(file.c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0, 0.0), 0);
    vog::initmsgtab();
    ASSERT_EQ(vog::writerouterjob(file.c_str(), "board"), 0);
    l_initlay();

    unlink(pd.file("shell").c_str());
    ultest::writefile(pd.file("shell"), ultest::readfile(STUB_PROGRAM));
    ASSERT_EQ(chmod(pd.file("shell").c_str(), 0755), 0);
    pd.compile("vog_load", R"(main()
{
    int fh;
    fh = fopen("vog.txt", 1);
    fprintf(fh, "%d|%s|%s\n", kvb_planddbclass(), kvb_planfname(), kvb_planename());
    fclose(fh);
    kvb_storemenuiact(1, 901, 1);
}
)");

    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    fflush(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        XvfbFixture x(24);
        if (!x.ok())
            _exit(120);
        XProgRun r(x);
        std::string shot = std::string("pathwiz_") + c.name;
        r.step([] { return menumainmcode == PW_MAINMENU; });
        r.menurow(MAINROW + 3);         // "&Voll-Autorouter"
        r.step([] {
            int best, cons;
            return pathwiz::loaddone && sscanf(dialtext, "Max. %d von %d", &best, &cons) == 2 &&
                   !pathwiz::diskactive;
        });
        r.once([&] {
            x.screenshot(grs.winid, (shot + "_routed").c_str());
            FILE *f = fopen("status.txt", "w");
            for (int l = 0; l < 9; l++) {
                const char *t = hg_getmenutext(PW_STATMENU, l);
                fprintf(f, "%s\n", t ? t : "");
            }
            fprintf(f, "%s\n", dialtext);
            fclose(f);
        });
        if (c.grafik) {
            r.menurow(MAINROW + 6);     // "&Grafikeditor"
        } else {
            r.menurow(MAINROW + 8);
            r.step([] { return menusubmcode == 3; });
            r.menurow(PULLROW + 0);     // "Programm&ende"
            r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
            r.type("j");
        }
        std::vector<std::string> args = {"pathwiz", "*runar*", pd.path(), "board.ddb", "board"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int s = pathwiz::pwmain((int)args.size(), argv.data(),
                                [](void *ctx) { static_cast<XProgRun *>(ctx)->chain(); }, &r);
        r.unchain();
        _exit(c.grafik ? 100 + (s & 0x7f) : (s == 0 ? 0 : 50));
    }
    int ws = 0;
    EXPECT_EQ(waitpid(pid, &ws, 0), pid);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(chdir(here), 0);
    EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << ws;

    // The status menu: its header, the routed count, the dialog line of the
    // best result; every connection routed.
    std::string status = ultest::readfile(pd.file("status.txt"));
    std::vector<std::string> lines;
    for (size_t p = 0, e; (e = status.find('\n', p)) != std::string::npos; p = e + 1)
        lines.push_back(status.substr(p, e - p));
    ASSERT_EQ(lines.size(), 10u) << status;
    EXPECT_EQ(lines[0], "Interner Ablauf :") << status;
    int routed = -1, best = -1, cons = -2, pins = -1, vias = -1;
    bool seen = false;
    for (const std::string &l : lines)
        if (sscanf(l.c_str(), "RU.Routes.: %d", &routed) == 1) {
            seen = true;
            break;
        }
    EXPECT_TRUE(seen) << status;
    ASSERT_EQ(sscanf(lines[9].c_str(), "Max. %d von %d Routes (Pins:%d,Vias:%d)", &best, &cons,
                     &pins, &vias),
              4)
        << status;
    printf("%s: %d parts, %d pins, %d nets: %d of %d connections routed, %d vias; "
           "%.1f s under the X server\n",
           c.name, rep.parts, rep.pins, rep.nets, best, cons, vias, secs);
    EXPECT_GT(cons, rep.nets / 2);
    EXPECT_EQ(best, cons);
    EXPECT_EQ(routed, cons);

    if (c.grafik) {
        EXPECT_EQ(ultest::readfile(pd.file("vog.txt")), "100|board.ddb|board\n");
        EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
                  "shell|shell|*runsh*|" + pd.path() + "|board.ddb\n");
    }
    pwcheck k = checkboard(file);
    EXPECT_EQ(k.opens, 0);
    EXPECT_EQ(k.shorts, 0);
    EXPECT_EQ(k.violations, 0);
}

const Case cases[] = {
    {"small", RJ_SMALL, true},
    {"eurocard", RJ_EUROCARD, false},
};

INSTANTIATE_TEST_SUITE_P(Boards, PathwizXBoard, ::testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &i) { return i.param.name; });

} // namespace
