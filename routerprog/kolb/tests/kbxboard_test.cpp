// kolbrin under its own X server on the router kernel's generated boards,
// written as unrouted layouts with their netlist, via definition, outline,
// split planes and job options: started with five arguments as the loader
// starts it, "&Voll-Autorouter" and "&Speichern" chosen with real clicks.
// While the kernel runs, every status call is logged with the status popup's
// lines and the dialog line as they stand after it. The saved board, loaded
// back through the element load, holds every routed trace and via, passes
// the design rule check and, measured independently with GEOS, connects its
// nets and keeps the clearance.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "router/rkern_int.h"
#include "routerprog/kolb/kolbfeed.h"
#include "routerprog/kolb/tests/kbgeos.h"
#include "routerprog/kolb/tests/kbxfix.h"
#include "testsupport/routerboards/rlboard.h"

using namespace kolbrin;
using kbx::KbProcess;

namespace {

// The call log of the status callback.
struct StatLog {
    r_hostcalls calls{};
    const r_hostcalls *prog = nullptr;
    XvfbFixture *x = nullptr;
    int calln = 0;
    std::vector<std::string> popups;    // the popup's lines, each time they changed
    std::vector<std::string> dialogs;   // the dialog line, each time it changed
    std::vector<std::string> lines;     // the popup's lines after the last call
    std::set<std::string> states;       // state lines shown
    std::string expect6, expectdialog;  // line 6 and the dialog of the last call
    bool shot = false;
};
StatLog *statlog;

int logcurstat(void *, int cons, int routed, int best, int pins, int vias, int deepest,
               int netorcode, int chanorphase, int vialimit, int riplevel, int swaps)
{
    StatLog &l = *statlog;
    int r = l.prog->r_curstat(l.prog->ctx, cons, routed, best, pins, vias, deepest, netorcode,
                              chanorphase, vialimit, riplevel, swaps);
    l.calln++;
    std::string pop;
    l.lines.clear();
    for (int line = 0; line < 10; line++) {
        const char *t = hg_getmenutext(KB_STATPOPUP, line);
        l.lines.push_back(t ? t : "");
        pop += l.lines.back();
        pop += '|';
    }
    l.states.insert(l.lines[9]);
    char t[100];
    snprintf(t, sizeof t, "RU.Routes.: %5d", routed);
    l.expect6 = t;
    snprintf(t, sizeof t, "Max. %d von %d Routes (Pins:%d,Vias:%d)", best, cons, pins, vias);
    l.expectdialog = t;
    if (l.popups.empty() || l.popups.back() != pop)
        l.popups.push_back(pop);
    if (l.dialogs.empty() || l.dialogs.back() != dialtext)
        l.dialogs.push_back(dialtext);
    if (!l.shot && l.popups.size() >= 4) {
        l.shot = true;
        l.x->screenshot(grs.topwinid, "during_run");
    }
    return r;
}

struct Case {
    const char *name;
    int which;
    double minshare;            // routed connections / all connections
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class KbXBoard : public ::testing::TestWithParam<Case> {
protected:
    std::unique_ptr<KbProcess> kp;
    char here[4096] = {};
    rlb_report rep{};
    StatLog log;
    void SetUp() override
    {
        kp = std::make_unique<KbProcess>();
        ASSERT_TRUE(kp->x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(kp->pd.dir.path.c_str()), 0);
        kp->pd.frame(0);
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        ASSERT_EQ(rlb_writefile(rj_boards[GetParam().which], kp->pd.file("board.ddb").c_str(),
                                "board", 1, &rep),
                  0)
            << rlb_errstat;
        delplanbuf();
        l_initlay();
        initroutpar();
        log.x = &kp->x;
        statlog = &log;
    }
    void TearDown() override
    {
        statlog = nullptr;
        kp.reset();
        EXPECT_EQ(chdir(here), 0);
    }
};

TEST_P(KbXBoard, FullRouterRoutesSavesAndLoadsBack)
{
    const Case &c = GetParam();
    XProgRun &r = kp->run;
    int traces = 0, vias = 0, routes = 0, conns = 0, feeds = 0;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] {
        // The job's options came with the layout.
        EXPECT_EQ(bresol, rj_boards[c.which].res);
        EXPECT_EQ(bsiglayers, rj_boards[c.which].layers);
        log.prog = kb_hosttable();
        log.calls = *log.prog;
        log.calls.r_curstat = logcurstat;
        r_sethost(&log.calls);
    });
    kp->choose(3, 0);                  // Autorouter / "&Voll-Autorouter"
    r.step([] { return arloaddone && menufctactive == 0; });
    r.once([&] {
        routes = router::rv_lroutes;
        conns = router::rv_lconn;
        feeds = arfeedcnt;
        countcopper(&traces, &vias);
        EXPECT_FALSE(kp->x.screenshot(grs.topwinid, "routed").empty());
    });
    kp->choose(9, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    kp->choose(9, 0);                  // "Programm&ende"
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    r_sethost(nullptr);

    printf("%s: %d parts, %d pins: %d of %d connections routed, %d traces, %d vias; "
           "%d status calls, %zu popup states, %zu dialog lines\n",
           c.name, rep.parts, rep.pins, routes, conns, traces, vias, log.calln,
           log.popups.size(), log.dialogs.size());
    EXPECT_EQ(feeds, 1);
    ASSERT_GT(conns, 0);
    EXPECT_GE((double)routes / conns, c.minshare);
    // The popup and the dialog line followed the run.
    EXPECT_GE(log.popups.size(), 3u);
    EXPECT_GE(log.dialogs.size(), 3u);
    EXPECT_TRUE(log.shot);
    ASSERT_EQ(log.lines.size(), 10u);
    EXPECT_EQ(log.lines[0], "Interner Ablauf :");
    EXPECT_EQ(log.lines[6], log.expect6);
    EXPECT_EQ(log.dialogs.back(), log.expectdialog);
    const std::set<std::string> known = {"> Routen.       ", "> Rip-Up Suche. ",
                                         "> Sichern.      ", "> Bildaufbau.   ",
                                         "> Pattern Suche.", "> Pinswap Suche."};
    for (const std::string &st : log.states)
        EXPECT_TRUE(known.count(st)) << st;
    EXPECT_GE(log.states.size(), 2u);

    // The saved board through the element load: the same copper, no rule
    // violation, every net joined where everything was routed.
    kbcleanup();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    int t2, v2;
    countcopper(&t2, &v2);
    EXPECT_EQ(t2, traces);
    EXPECT_EQ(v2, vias);
    EXPECT_GT(t2, rep.fixed);
    if (c.minshare >= 1.0) {
        EXPECT_EQ(mc_opencount(), 0);
    }
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    EXPECT_EQ(lr_getshortcnt(), 0);
    EXPECT_EQ(lr_getdviolcnt(), 0);
    int nets, open, tooclose;
    kbgeos::copcheck(chkttdist, &nets, &open, &tooclose);
    EXPECT_GT(nets, 10);
    EXPECT_EQ(tooclose, 0);
    if (c.minshare >= 1.0) {
        EXPECT_EQ(open, 0);
    }
}

const Case cases[] = {
    {"small", RJ_SMALL, 1.0},
    {"eurocard", RJ_EUROCARD, 1.0},
    {"smd4", RJ_SMD4, 0.99},
};

INSTANTIATE_TEST_SUITE_P(Boards, KbXBoard, ::testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &i) { return i.param.name; });

} // namespace
