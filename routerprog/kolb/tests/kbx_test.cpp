// kolbrin under its own X server, started as the loader starts it with a
// design file and a layout: "&Voll-Autorouter" and "&Speichern" chosen with
// real clicks in the menu column; the saved layout is loaded back and
// checked with the layout model's airlines and design rule check.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "routerprog/kolb/tests/kbfix.h"
#include "routerprog/aplc.h"
#include "testsupport/unplcwrite.h"
#include "testsupport/xprogrun.h"

using namespace kolbrin;

namespace {

// The rows of the menu column in side-menu mode.
const int MAINROW = 2, PULLROW = 12;

struct KbProcess {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    std::vector<std::string> args;
    std::vector<char *> argv;
    ~KbProcess()
    {
        run.unchain();
        if (gr_dispid)
            kbstop();
        kbcleanup();
    }
    int runmain(const std::vector<std::string> &extra)
    {
        args = {"kolbrin", "*runvx*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = kbmain((int)args.size(), argv.data(),
                        [](void *c) { static_cast<KbProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
    // Line `line` of pull-down `n`, with a key pressed right behind the
    // click, so that the function finds it at its first stop poll.
    void choosekey(int n, int line, const char *key)
    {
        run.step([] { return menumainmcode == KB_MAINMENU && menufctactive == 0; });
        run.menurow(MAINROW + n);
        run.step([n] { return menusubmcode == n; });
        int row = PULLROW + line;
        run.step([this, row] {
            int cy = hg_charysize;
            int px = (mareax1 + mareax2) / 2;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            x.move(grs.winid, px, py);
            return true;
        });
        run.pause(1);
        run.once([this] { x.press(1); });
        run.pause(1);
        run.once([this, key] {
            x.release(1);
            x.key(key);
        });
    }
    // Line `line` of pull-down `n`.
    void choose(int n, int line)
    {
        run.step([] { return menumainmcode == KB_MAINMENU && menufctactive == 0; });
        run.menurow(MAINROW + n);
        run.step([n] { return menusubmcode == n; });
        run.menurow(PULLROW + line);
    }
};

struct KbX : ::testing::Test {
    std::unique_ptr<KbProcess> kp;
    char here[4096] = {};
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
        bg_params p;
        bg_defaults(&p);
        p.nodes = 300;
        p.siglayers = 2;
        ASSERT_EQ(bg_writefile(&p, kp->pd.file("board.ddb").c_str(), nullptr), 0);
        l_initlay();
    }
    void TearDown() override
    {
        kp.reset();
        EXPECT_EQ(chdir(here), 0);
    }
};

TEST_F(KbX, FullRouterFromTheMenuStoresTheRoutedBoard)
{
    XProgRun &r = kp->run;
    int feeds = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    kp->choose(3, 0);                  // Autorouter / "&Voll-Autorouter"
    r.step([] { return arloaddone && menufctactive == 0; });
    r.once([&] {
        feeds = arfeedcnt;
        EXPECT_TRUE(strstr(dialtext, "Routes") != nullptr) << dialtext;
        EXPECT_STREQ(hg_getmenutext(KB_STATPOPUP, 0), "Interner Ablauf :");
        EXPECT_FALSE(kp->x.screenshot(grs.topwinid, "routed").empty());
    });
    kp->choose(9, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    kp->choose(9, 0);                  // "Programm&ende"
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(feeds, 1);

    // The saved board: every net connected, no rule violation.
    kbcleanup();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(mc_opencount(), 0);
    int traces, vias;
    countcopper(&traces, &vias);
    EXPECT_GT(traces, 0);
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    EXPECT_EQ(lr_getshortcnt(), 0);
    EXPECT_EQ(lr_getdviolcnt(), 0);
}

} // namespace

namespace {

TEST_F(KbX, StartupProgramReachesTheRouterFunctions)
{
    kp->pd.compile("ar_st", R"(// Start-up: the router's own functions.
main()
{
    int fh, l;
    index L_FIGURE f;
    fh = fopen("ar.txt", 1);
    l = 7;
    fprintf(fh, "ask2 %d %d\n", ar_asklayer(l, 2), l);
    fprintf(fh, "ask4 %d\n", ar_asklayer(l, 4));
    fprintf(fh, "pick5 %d\n", ar_pickelem(f, 5));
    fprintf(fh, "pick6 %d\n", ar_pickelem(f, 6));
    fprintf(fh, "mincon %d\n", ar_getmincon());
    fprintf(fh, "wide %d %.4f\n", ar_setwidedraw(0.002), ar_getwidedraw());
    fprintf(fh, "pref %d %d\n", ar_setpickpreflay(1), ar_getpickpreflay());
    fprintf(fh, "load %d\n", kvb_loadelem("board.ddb", "board", 100));
    fclose(fh);
}
)");
    XProgRun &r = kp->run;
    r.step([] { return planclass == 100 && menumainmcode == KB_MAINMENU; });
    r.once([] { EXPECT_STREQ(planname, "board"); });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(kp->pd.file("ar.txt")),
              "ask2 -1 7\nask4 -1\npick5 -1\npick6 -1\nmincon 7\nwide 0 0.0020\npref 0 1\n"
              "load 0\n");
}

} // namespace

namespace {

TEST_F(KbX, KeyDuringTheRunStopsItWhenConfirmed)
{
    XProgRun &r = kp->run;
    int traces = 0, vias = 0;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    // Declined: the run goes on to its end.
    kp->choosekey(3, 0, "a");
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("n");
    r.step([] { return arloaddone && menufctactive == 0; });
    r.once([] { EXPECT_EQ(armstopflag, 0); });
    // Confirmed: the run stops at the poll, and its result is stored.
    kp->choosekey(3, 0, "a");
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    r.step([] { return menufctactive == 0 && armstopflag == 1; });
    r.once([&] { countcopper(&traces, &vias); });
    kp->choose(9, 0);
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_GT(traces, 0);
}

} // namespace

namespace {

// Parts of the netlist without a reference in the layout.
int unplacedparts()
{
    int n = 0;
    for (int k = 0; k < cpartn; k++) {
        lay_figure_node *at;
        n += !l_nrefsearch(cpartl[k]->name, &at);
    }
    return n;
}

TEST_F(KbX, PlacementAndPlaceAndRouteFromTheMenus)
{
    bg_params p;
    bg_defaults(&p);
    p.nodes = 300;
    p.siglayers = 2;
    l_initlay();
    ASSERT_EQ(bg_writeunplaced(&p, kp->pd.file("plc.ddb").c_str(), 2, 1, nullptr), 0);
    l_initlay();

    XProgRun &r = kp->run;
    int before = -1, after = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] { before = unplacedparts(); });
    kp->choose(2, 0);                  // Plazierung / "&Voll-Autoplace"
    r.step([] {
        return menufctactive == 0 && (strcmp(dialtext, "Es wurden keine Fehler festgestellt.") == 0 ||
                                      strstr(dialtext, "konnten nicht plaziert") != nullptr);
    });
    r.once([&] {
        after = unplacedparts();
        EXPECT_FALSE(kp->x.screenshot(grs.topwinid, "placed").empty());
    });
    kp->choose(4, 2);                  // Interaktion / "&Plazieren/routen"
    r.step([] { return menufctactive == 0 && strstr(dialtext, "Routes") != nullptr; });
    kp->choose(9, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    kp->choose(9, 0);                  // "Programm&ende"
    EXPECT_EQ(kp->runmain({"plc.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_GT(before, 0);
    EXPECT_EQ(after, 0);

    // The saved board: every part placed, every net connected.
    kbcleanup();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("plc.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    EXPECT_EQ(unplacedparts(), 0);
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(mc_opencount(), 0);
    int traces, vias;
    countcopper(&traces, &vias);
    EXPECT_GT(traces, 0);
}

} // namespace

namespace {

TEST_F(KbX, PlacementModesThroughTheUserLanguage)
{
    a_reset();
    kp->pd.compile("ar_st", R"(// Start-up: the placement prompts and mode menus by their codes.
main()
{
    int fh, a, b, c, d;
    a = kvb_callmenu(211);
    b = kvb_callmenu(209);
    c = kvb_callmenu(207);
    d = kvb_callmenu(212);
    fh = fopen("plc.txt", 1);
    fprintf(fh, "%d %d %d %d\n", a, b, c, d);
    fclose(fh);
}
)");
    XProgRun &r = kp->run;
    r.step([] { return strstr(dialtext, "Anzahl Durchgaenge : 2 (1..99) ? ") != nullptr; });
    r.type("7");
    r.step([] { return strstr(dialtext, "Expansionswert") != nullptr; });
    r.type("0.5");
    r.step([] { return menusubmcode == 134; });
    r.menurow(PULLROW + 1);            // "&SMD-Spiegeln"
    r.step([] { return menusubmcode == 132; });
    r.menurow(PULLROW + 3);            // "&Keine Swaps"
    r.step([] { return menumainmcode == KB_MAINMENU && menufctactive == 0; });
    kp->choose(9, 0);
    EXPECT_EQ(kp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(kp->pd.file("plc.txt")), "0 0 0 0\n");
    EXPECT_EQ(a_setpar(A_PASSCOUNT, -1), 7);
    EXPECT_EQ(a_setpar(A_MIRRMODE, -1), 1);
    EXPECT_EQ(a_setpar(A_PARTSWAPEN, -1), 0);
    EXPECT_EQ(a_setpar(A_PGSWAPEN, -1), 0);
    double v = -1;
    ASSERT_EQ(a_setdist(A_EXPANDVAL, &v), 0);
    EXPECT_NEAR(v, 0.5 * 37.795275590551185, 1e-6);
    a_reset();
}

} // namespace
