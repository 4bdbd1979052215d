// The batch router between the two programs, each run in a child process on
// its own X server (a program switch replaces the process): the layout
// editor hands a generated board over through "Auto&router" clicked in its
// menu column; the batch router, started as the editor starts it, routes
// the board with "&Voll-Autorouter" clicked in its menu, and "&Grafikeditor"
// gives way to the real layout editor, whose load program notes the layout
// it got and ends in the main menu's stand-in. The stored layout is then
// checked by the design rule check: every net connected, no short, no
// clearance violation. Screenshots are kept.
#include "classicrouter/tests/pwfix.h"

#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "classicrouter/pw/pw.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layouteditor/vogstate.h"
#include "testsupport/progtest.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"

namespace {

// Side-menu mode: two header lines, ten main menu lines, then the
// pull-down.
const int MAINROW = 2, PULLROW = 12;

void stub(ScratchProgDir &pd, const char *module)
{
    unlink(pd.file(module).c_str());
    ultest::writefile(pd.file(module), ultest::readfile(STUB_PROGRAM));
    ASSERT_EQ(chmod(pd.file(module).c_str(), 0755), 0);
}

// Runs fn in a child in the program directory; its exit status.
template <typename F> int inchild(ScratchProgDir &pd, F fn)
{
    char here[4096] = {};
    EXPECT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(chdir(pd.dir.path.c_str()), 0);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(99);
    }
    int ws = 0;
    EXPECT_EQ(waitpid(pid, &ws, 0), pid);
    EXPECT_EQ(chdir(here), 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

TEST(PathwizX, LayoutEditorMenuWritesTheJobAndStartsTheBatchRouter)
{
    ScratchProgDir pd;
    pd.frame(0);
    writejobboard(pd.file("board.ddb"), 2, 300, 21);
    // Only the editor's own job counts.
    {
        ddb_handle h = f_open(pd.file("board.ddb").c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_delete(h, DDB_CL_ROUTJOB, "board"), 0);
        ASSERT_EQ(f_close(h), 0);
    }
    l_initlay();
    stub(pd, "pathwiz");
    int st = inchild(pd, [&] {
        XvfbFixture x(24);
        if (!x.ok())
            _exit(120);
        XProgRun r(x);
        r.step([] { return planclass == DDB_CL_LAYOUT && menumainmcode == VOG_MAINMENU; });
        r.menurow(MAINROW + 9);
        r.step([] { return selsubmenu == 9 && menusubmcode == 9; });
        r.once([&] { x.screenshot(grs.winid, "vog_other_menu"); });
        r.menurow(PULLROW + 3);
        std::vector<std::string> args = {"vog", "*runvog*", pd.path(), "board.ddb", "board"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int s = vog::vogmain((int)args.size(), argv.data(),
                             [](void *c) { static_cast<XProgRun *>(c)->chain(); }, &r);
        _exit(100 + (s & 0x7f));
    });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
              "pathwiz|pathwiz|*runar*|" + pd.path() + "|board.ddb|board\n");
    EXPECT_EQ(l_existselem(pd.file("board.ddb").c_str(), DDB_CL_ROUTJOB, "board"), 1);
}

TEST(PathwizX, FullRunRoutesStoresAndTheEditorLoadsTheResult)
{
    ScratchProgDir pd;
    pd.frame(0);
    std::string file = pd.file("board.ddb");
    writejobboard(file, 2, 300, 22);
    l_initlay();
    stub(pd, "shell");
    pd.compile("vog_load", R"(main()
{
    int fh;
    fh = fopen("vog.txt", 1);
    fprintf(fh, "%d|%s|%s\n", kvb_planddbclass(), kvb_planfname(), kvb_planename());
    fclose(fh);
    kvb_storemenuiact(1, 901, 1);
}
)");
    int st = inchild(pd, [&] {
        XvfbFixture x(24);
        if (!x.ok())
            _exit(120);
        XProgRun r(x);
        std::string seen;
        r.step([] { return menumainmcode == PW_MAINMENU; });
        r.once([&] { x.screenshot(grs.winid, "pathwiz_start"); });
        r.menurow(MAINROW + 3);
        r.step([] {
            return pathwiz::loaddone && strncmp(dialtext, "Max. ", 5) == 0 &&
                   !pathwiz::diskactive;
        });
        r.once([&] {
            x.screenshot(grs.winid, "pathwiz_routed");
            // The status menu's lines and the dialog line, for the parent.
            FILE *f = fopen("status.txt", "w");
            for (int l = 0; l < 9; l++) {
                const char *t = hg_getmenutext(PW_STATMENU, l);
                fprintf(f, "%s\n", t ? t : "");
            }
            fprintf(f, "%s\n", dialtext);
            fclose(f);
        });
        r.menurow(MAINROW + 6);
        std::vector<std::string> args = {"pathwiz", "*runar*", pd.path(), "board.ddb", "board"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int s = pathwiz::pwmain((int)args.size(), argv.data(),
                                [](void *c) { static_cast<XProgRun *>(c)->chain(); }, &r);
        _exit(100 + (s & 0x7f));
    });
    EXPECT_EQ(st, 0);
    std::string status = ultest::readfile(pd.file("status.txt"));
    EXPECT_NE(status.find("Interner Ablauf :"), std::string::npos) << status;
    EXPECT_NE(status.find("RU.Routes.:"), std::string::npos) << status;
    EXPECT_NE(status.find("Max. "), std::string::npos) << status;
    EXPECT_EQ(ultest::readfile(pd.file("vog.txt")), "100|board.ddb|board\n");
    EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
              "shell|shell|*runsh*|" + pd.path() + "|board.ddb\n");
    pwcheck c = checkboard(file);
    EXPECT_EQ(c.opens, 0);
    EXPECT_EQ(c.shorts, 0);
    EXPECT_EQ(c.violations, 0);
    // The batch router stored its settings with the layout at the load.
    EXPECT_EQ(l_existselem(file.c_str(), DDB_CL_ROUTPARAM, "board"), 1);
}

// A key pressed during a full run asks for the stop; declined, the run goes
// on and routes the board completely. "Programm&ende" with its confirmation
// ends the program with status 0.
XvfbFixture *keyx;
int keyinjected;
int (*progstop)();

TEST(PathwizX, DeclinedKeyStopGoesOn)
{
    ScratchProgDir pd;
    pd.frame(0);
    writejobboard(pd.file("board.ddb"), 2, 300, 23);
    l_initlay();
    int st = inchild(pd, [&] {
        XvfbFixture x(24);
        if (!x.ok())
            _exit(120);
        XProgRun r(x);
        keyx = &x;
        r.step([] { return menumainmcode == PW_MAINMENU; });
        r.menurow(MAINROW + 3);
        r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
        r.once([&] { x.screenshot(grs.winid, "pathwiz_stop_asked"); });
        r.type("n");
        r.step([] {
            int best, cons;
            return pathwiz::loaddone && sscanf(dialtext, "Max. %d von %d", &best, &cons) == 2 &&
                   !pathwiz::diskactive;
        });
        r.once([&] {
            FILE *f = fopen("run.txt", "w");
            fprintf(f, "%d|%d|%s\n", keyinjected, pathwiz::mstopflag, dialtext);
            fclose(f);
        });
        r.menurow(MAINROW + 8);
        r.step([] { return menusubmcode == 3; });
        r.menurow(PULLROW + 0);
        r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
        r.type("j");
        std::vector<std::string> args = {"pathwiz", "*runar*", pd.path(), "board.ddb", "board"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int s = pathwiz::pwmain((int)args.size(), argv.data(),
                                [](void *c) {
                                    static_cast<XProgRun *>(c)->chain();
                                    // The key comes while the kernel runs.
                                    progstop = pathwiz::pw_uihooks.stoproute;
                                    pathwiz::pw_uihooks.stoproute = [] {
                                        if (!keyinjected) {
                                            keyinjected = 1;
                                            keyx->key("x");
                                        }
                                        return progstop();
                                    };
                                },
                                &r);
        r.unchain();
        _exit(s == 0 ? 0 : 50);
    });
    EXPECT_EQ(st, 0);
    std::string run = ultest::readfile(pd.file("run.txt"));
    int inj = -1, stop = -1, best = -1, cons = -2;
    ASSERT_EQ(sscanf(run.c_str(), "%d|%d|Max. %d von %d", &inj, &stop, &best, &cons), 4) << run;
    EXPECT_EQ(inj, 1);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(best, cons);
    pwcheck c = checkboard(pd.file("board.ddb"));
    EXPECT_EQ(c.opens, 0);
}

// "Haupt&menue" of the control menu ends the kernel run and switches to the
// main menu with the design file.
TEST(PathwizX, MainMenuGetsTheDesignFile)
{
    ScratchProgDir pd;
    pd.frame(0);
    writejobboard(pd.file("board.ddb"), 2, 300, 24);
    l_initlay();
    stub(pd, "shell");
    int st = inchild(pd, [&] {
        XvfbFixture x(24);
        if (!x.ok())
            _exit(120);
        XProgRun r(x);
        r.step([] { return menumainmcode == PW_MAINMENU; });
        r.menurow(MAINROW + 5);         // "&Einlesen Layout"
        r.step([] { return pathwiz::loaddone != 0; });
        r.menurow(MAINROW + 8);
        r.step([] { return menusubmcode == 3; });
        r.menurow(PULLROW + 1);
        std::vector<std::string> args = {"pathwiz", "*runar*", pd.path(), "board.ddb", "board"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int s = pathwiz::pwmain((int)args.size(), argv.data(),
                                [](void *c) { static_cast<XProgRun *>(c)->chain(); }, &r);
        _exit(100 + (s & 0x7f));
    });
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
              "shell|shell|*runsh*|" + pd.path() + "|board.ddb\n");
}

// The wrong command lines print the message and end with -1.
TEST(PathwizX, WrongCallsPrintTheMessage)
{
    ScratchProgDir pd;
    for (const char *args : {"'*runar*' . a", "'*runvog*' . a b", "'*runar*' . a b c"}) {
        ProgRun r = runprogram(pd.dir.path, PATHWIZ_PROGRAM, args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n") << args;
        EXPECT_EQ(r.status, 255) << args;
    }
}

} // namespace
