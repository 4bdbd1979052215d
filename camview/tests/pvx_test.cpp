// The CAM view as a user meets it: started as the shell starts it, on its
// own X server in side-menu mode, driven by real clicks and typed answers.
// A Gerber file and an Excellon file (1/10000 inch, read after "Gerber
// 2.&4 Format" was chosen) are loaded through the menus with typed names;
// the work area at a known view is kept as a screenshot; the report runs;
// the program ends through "Programm&ende".
#include <unistd.h>

#include "camview/tests/pvfix.h"
#include "testsupport/pngread.h"
#include "testsupport/progtest.h"
#include "testsupport/xprogrun.h"

namespace {

using namespace plotsee;

// Rows of the menu column in side-menu mode: two status lines, the four
// lines of the main menu, then the pull-down or sub menu shown.
const int MAINROW = 2, PULLROW = 6;

const char *const BOARD_GBR =
    "G04 fixture board*\n%FSLAX23Y23*%\n%MOIN*%\n%ADD10C,0.010*%\n%ADD11C,0.060*%\n"
    "%ADD12R,0.050X0.050*%\n"
    "G01*\nG75*\nD10*\nX100Y100D02*\nX900Y100D01*\nX900Y600D01*\n"
    "X100Y600D02*\nX500Y600D01*\n"
    "D11*\nX100Y100D03*\nX900Y600D03*\nX100Y600D03*\n"
    "D12*\nX500Y300D03*\n"
    "G36*\nX600Y300D02*\nX800Y300D01*\nX800Y450D01*\nX600Y450D01*\nX600Y300D01*\nG37*\n"
    "M02*\n";

const char *const BOARD_DRL = "M48\nINCH\nT1C0.0320\n%\nT1\nX1000Y1000\nX9000Y6000\nX1000Y6000\nM30\n";


// The work area as the screen shows it: ink (any colour but the
// background) per pixel, top row first, and where it lies in the world.
struct workarea {
    int w = 0, h = 0;
    double lx = 0, ly = 0, dpi = 0;
    std::vector<char> ink;
};

struct PvProcess {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    std::vector<std::string> args;
    std::vector<char *> argv;
    ~PvProcess()
    {
        run.unchain();
        if (gr_dispid)
            pvstop();
        hg_idle = {};
        usp_reset();
        hg_clriactqueue();
        mcancelreqcnt = 0;
        hg_droppop();
        hg_clrselitems();
        hg_clrtselitems();
        hg_endwstext();
        initmenu();
        vi_reset();
        vi_outmemflag = 0;
        uif_sethooks(nullptr);
        uif_reset();
        vf_setprogram(nullptr);
        pvreset();
        uli_reset(ULI_CALLER_TEST);
        la_reset();
        ls_reset();
        menufctactive = 0;
    }
    int runmain()
    {
        args = {"plotsee", "*rungb*", pd.path(), "board.ddb"};
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = pvmain((int)args.size(), argv.data(),
                        [](void *c) { static_cast<PvProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
};

TEST(PvX, LoadsGerberAndExcellonThroughTheMenusAndShowsThem)
{
    PvProcess vp;
    ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
    vp.pd.frame(0);
    ultest::writefile(vp.pd.file("board.gbr"), BOARD_GBR);
    ultest::writefile(vp.pd.file("board.drl"), BOARD_DRL);
    XProgRun &r = vp.run;
    auto menu = [&](int code) { return [code] { return menusubmcode == code; }; };
    r.step([&] { return r.viewable(grs.winid) && menumainmcode == PV_MAINMENU; });
    // "&Gerberdaten Laden": line layer and flash layer the setup's first
    // layer, then the file name typed.
    r.step(menu(2));
    r.menurow(PULLROW + 0);
    r.step(menu(100));
    r.menurow(PULLROW + 0);
    r.step(menu(100));
    r.menurow(PULLROW + 0);
    r.step([] { return strstr(dialtext, "Gerber Datei Name") != nullptr; });
    r.type("board.gbr");
    r.step([] { return camview::gbsetn == 1; });
    // "Gerber 2.&4 Format" before the drill file.
    r.menurow(MAINROW + 2);
    r.step(menu(3));
    r.menurow(PULLROW + 2);
    r.step(menu(113));
    r.menurow(PULLROW + 1);
    r.step([] { return camview::gbunitmode == 1; });
    // "Bo&hrdaten laden": name, no class, Excellon.
    r.menurow(MAINROW + 1);
    r.step(menu(2));
    r.menurow(PULLROW + 4);
    r.step([] { return strstr(dialtext, "Bohrdaten Datei Name") != nullptr; });
    r.type("board.drl");
    r.step([] { return strstr(dialtext, "Bohrungsklasse") != nullptr; });
    r.type("");
    r.step(menu(119));
    r.menurow(PULLROW + 1);
    r.step([] { return camview::drlsetn == 1; });
    // A known view: 1 inch square around the board's centre at zoom 1.
    r.once([] {
        pv_setwinmid(480, 336);
        pv_setzoom(1.0);
    });
    r.pause(5);
    workarea wa;
    r.step([&] {
        XSync(gr_dispid, False);
        EXPECT_FALSE(vp.x.screenshot(grs.winid, "plotsee_board").empty());
        // The comparison picture at 100 dpi with only the photoplot data:
        // border, grid, origin and holes switched off.
        pv_setzoom(curzoom * (100.0 / 960.0) / wxconv);
        coltbspc[6] = coltbspc[7] = coltbspc[8] = 0;
        plotsee::updatescreen();
        XSync(gr_dispid, False);
        wa.w = wareax2 - wareax1 + 1;
        wa.h = wareay2 - wareay1 + 1;
        wa.lx = hg_wlx;
        wa.ly = hg_wly;
        wa.dpi = wxconv * 960.0;
        auto pix = vp.x.grab(grs.winid, wareax1, grs.windysize - 1 - wareay2, wa.w, wa.h);
        for (uint32_t p : pix)
            wa.ink.push_back(p != grs.colttab[0]);
        // The holes and the strokes are on the screen.
        EXPECT_EQ(camview::dtabl[0].holen, 3);
        EXPECT_NEAR(camview::dtabl[0].holes[1].x, 864.0, 1e-3);
        EXPECT_EQ(camview::aper[10]->linen, 2);
        EXPECT_EQ(camview::aper[11]->flashn, 3);
        EXPECT_EQ(camview::aper[CV_AREA]->linen, 1);
        return true;
    });
    // The end through "Programm&ende" with its question.
    r.menurow(MAINROW + 3);
    r.step(menu(4));
    r.menurow(PULLROW + 0);
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(chdir(here), 0);

    // gerbv's PNG export of the Gerber file at the same scale and origin.
    if (system("gerbv --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gerbv not installed";
    ASSERT_GT(wa.w, 100);
    std::string png = vp.pd.file("gerbv.png");
    char cmd[1024];
    snprintf(cmd, sizeof cmd,
             "gerbv -x png -D %.4f -B 0 -O %.5fx%.5f -W %.5fx%.5f -b '#000000' -f '#FFFFFF' "
             "-o '%s' '%s' >/dev/null 2>&1",
             wa.dpi, wa.lx / 960.0, wa.ly / 960.0, wa.w / wa.dpi, wa.h / wa.dpi, png.c_str(),
             vp.pd.file("board.gbr").c_str());
    ASSERT_EQ(system(cmd), 0) << cmd;
    int gw = 0, gh = 0;
    std::vector<unsigned char> g = readpng(png, &gw, &gh);
    ASSERT_FALSE(g.empty());
    long agree = 0, n = 0, inkours = 0, inkgerbv = 0;
    for (int y = 0; y < std::min(gh, wa.h); y++)
        for (int x = 0; x < std::min(gw, wa.w); x++) {
            bool a = wa.ink[(size_t)y * wa.w + x], b = g[(size_t)y * gw + x] > 128;
            agree += a == b;
            inkours += a;
            inkgerbv += b;
            n++;
        }
    ASSERT_GT(inkgerbv, 100);
    EXPECT_GE((double)agree / n, 0.97) << agree << " of " << n << ", ink " << inkours << " / "
                                       << inkgerbv << " (" << gw << "x" << gh << " vs " << wa.w
                                       << "x" << wa.h << ")";
    ::testing::Test::RecordProperty("agree", std::to_string((double)agree / n));
    ::testing::Test::RecordProperty("ink", std::to_string(inkours) + "/" + std::to_string(inkgerbv));
}

} // namespace
