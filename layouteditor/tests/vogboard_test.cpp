// Generated boards in the layout editor as the loader starts it with a
// design file and a layout: the load with its overview and error counter,
// screenshots, and the colours at the screen positions of pads, traces, the
// workspace border and the origin.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>

#include "layout/laydrc.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"

namespace {

// The rows of the menu column in side-menu mode (vogx_test.cpp).
const int MAINROW = 2, PULLROW = 12;

struct VogBoards : ::testing::TestWithParam<int> {
    VogProcess vp{24};
    char here[4096] = {};
    bg_report rep = {};
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), GetParam(), 600, 1, 11, &rep);
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
    }
    void TearDown() override
    {
        bg_freereport(&rep);
        EXPECT_EQ(chdir(here), 0);
    }
    // Waits until the drawing has reached the server.
    void settle()
    {
        auto n = std::make_shared<int>(0);
        vp.run.step([n] { return ++*n > 20; });
        vp.run.once([] { XSync(gr_dispid, False); });
    }
    // Ends the program through "Programm&ende" with nothing unsaved.
    void end()
    {
        vp.run.once([] { unsavedplan = 0; });
        vp.run.step([] { return menumainmcode == VOG_MAINMENU; });
        vp.run.menurow(MAINROW + 9);
        vp.run.step([] { return menusubmcode == 9; });
        vp.run.menurow(PULLROW + 0);
    }
    // The colour index of the pixel at world point (x, y), -1 for a pixel
    // that is no palette colour.
    int colourat(double x, double y)
    {
        vb_pix p = worldpix(x, y);
        uint32_t v = vp.x.pixel(grs.winid, p.wx, p.wy);
        for (int c = 0; c < 16; c++)
            if (grs.colttab[c] == v)
                return c;
        return -1;
    }
    // 1 when the pixel at (x, y) holds the planes of colour col (other
    // items may add theirs).
    bool hasbits(double x, double y, int col)
    {
        vb_pix p = worldpix(x, y);
        uint32_t v = vp.x.pixel(grs.winid, p.wx, p.wy);
        return (v & grs.colttab[col]) == grs.colttab[col];
    }
    // A cell whose part and both neighbours hold no defect.
    int cleancell()
    {
        std::set<int> bad;
        for (int i = 0; i < rep.ndefects; i++)
            for (int d = -1; d <= 1; d++)
                bad.insert(rep.defects[i].cell + d);
        for (int c = rep.cols + 1; c < rep.cells - rep.cols - 1; c++)
            if (!bad.count(c) && c % rep.cols > 0 && c % rep.cols < rep.cols - 2)
                return c;
        return -1;
    }
    double cx(int c, double lx) { return ((c % rep.cols) * BG_CELLW + lx) * rep.unit; }
    double cy(int c, double ly) { return ((c / rep.cols) * BG_CELLH + ly) * rep.unit; }
};

TEST_P(VogBoards, LoadShowsTheOverviewTheErrorsAndTheColoursOfTheItems)
{
    int layers = GetParam(), top = layers - 1;
    XProgRun &r = vp.run;
    int shown = -1;
    r.step([&] {
        const char *st = hg_getmenutext(51, 0);
        return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0 && st &&
               sscanf(st, "Fehler : %d", &shown) == 1;
    });
    settle();
    r.once([&] {
        EXPECT_STREQ(planname, "board");
        EXPECT_EQ(cp.toplayer, top);
        // The whole workspace fills 95 % of the window in one direction.
        double w = cp.wsux - cp.wslx, h = cp.wsuy - cp.wsly;
        double ww = wsxrange / wsxdotsfl, wh = wsyrange / wsydotsfl;
        EXPECT_NEAR(curzoom, fmin(0.95 * ww / w, 0.95 * wh / h), 1e-9);
        EXPECT_NEAR(curwinx, (cp.wslx + cp.wsux) / 2, 1e-6);
        EXPECT_NEAR(curwiny, (cp.wsly + cp.wsuy) / 2, 1e-6);
        EXPECT_EQ(curwinall, 1);
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "overview").empty());
        int c = cleancell();
        ASSERT_GE(c, 0);
        // Pads and vias lie on all layers; the traces run on the top layer
        // from the east pin to the via and on the bottom (or the first
        // inner) layer on to the next cell.
        EXPECT_EQ(colourat(cx(c, 150), cy(c, 240)), coltbspc[0]) << "pad";
        EXPECT_TRUE(hasbits(cx(c, 440), cy(c, 240), coltbspc[0])) << "via under a trace end";
        EXPECT_EQ(colourat(cx(c, 395), cy(c, 240)), coltbstd[top]) << "top trace";
        int low = top >= 2 && c % 2 == 1 ? 1 : 0;
        EXPECT_EQ(colourat(cx(c, 575), cy(c, 240)), coltbstd[low]) << "lower trace";
        EXPECT_EQ(colourat(cp.wslx, (cp.wsly + cp.wsuy) / 2), coltbspc[-VF_COLWS - 1])
            << "workspace border";
        EXPECT_EQ(colourat(cp.wsox - 80, cp.wsoy), coltbspc[-VF_COLORIGIN - 1]) << "origin";
    });
    // Zoom 4 at the lower left corner, where border, outline and origin
    // are apart by many pixels.
    r.once([] {
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(cp.wslx + 60, cp.wsly + 60);
    });
    settle();
    r.once([&] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "zoom4").empty());
        EXPECT_EQ(colourat(cp.wslx, cp.wsly + 150), coltbspc[-VF_COLWS - 1]) << "border";
        EXPECT_EQ(colourat(cp.wslx + 150, cp.wsly), coltbspc[-VF_COLWS - 1]) << "border";
        EXPECT_EQ(colourat(cp.wsox - 20, cp.wsoy), coltbspc[-VF_COLORIGIN - 1]) << "origin";
        EXPECT_EQ(colourat(cp.wsox, cp.wsoy - 20), coltbspc[-VF_COLORIGIN - 1]) << "origin";
        EXPECT_EQ(colourat(-60 * rep.unit, cp.wsly + 150), coltbstd[0]) << "board outline";
        EXPECT_EQ(colourat(cp.wslx + 20, cp.wsly + 20), 0) << "nothing";
        // The background grid: 48 units are 192 pixels' worth of 3 mm.
        vb_pix g = worldpix(96, -48);
        EXPECT_EQ(vp.x.pixel(grs.winid, g.wx, g.wy), grs.colttab[coltbspc[-VF_COLWS - 1]]);
    });
    // The error counter is what a full rule check finds.
    r.once([&] {
        int errs0 = shown;
        lr_newdrc(nullptr, nullptr);
        EXPECT_EQ(errs0, lr_getshortcnt() + lr_getdviolcnt() + lr_getpowlayerrcnt());
        EXPECT_GE(lr_getdviolcnt(), 4) << "four clearance defects";
        EXPECT_GE(lr_getshortcnt(), 1);
        EXPECT_GE(lr_getpowlayerrcnt(), 2);
    });
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, VogBoards, ::testing::Values(2, 6),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::to_string(i.param) + "layers";
                         });

// The display functions chosen in the menu column and their points given
// by real clicks in the work area.
struct VogBoardClicks : VogBoards {
    struct view {
        double x, y, z;
    };
    // A click at world point (x, y), its window pixel taken when the step
    // runs (the view may have changed since the steps were set up).
    void clickworld(std::function<std::pair<double, double>()> at)
    {
        vp.run.once([this, at] {
            auto w = at();
            vb_pix p = worldpix(w.first, w.second);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        vp.run.pause(1);
        vp.run.once([this] { vp.x.press(1); });
        vp.run.pause(1);
        vp.run.once([this] { vp.x.release(1); });
    }
    // Function `line` of the display pull-down.
    void display(int line)
    {
        vp.run.step([] { return menumainmcode == VOG_MAINMENU; });
        vp.run.menurow(MAINROW + 1);
        vp.run.step([] { return menusubmcode == 1; });
        vp.run.menurow(PULLROW + line);
    }
};

TEST_P(VogBoardClicks, ZoomWindowLastWindowAndZoomOutByClicks)
{
    XProgRun &r = vp.run;
    auto a = std::make_shared<view>(), b = std::make_shared<view>();
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([a] { *a = {curwinx, curwiny, curzoom}; });
    // "Zoom Fenster" over the lower left quarter of the workspace.
    display(4);
    r.step([] { return strcmp(dialtext, "Bitte erste Ecke plazieren!") == 0; });
    clickworld([] { return std::make_pair(cp.wslx + 100, cp.wsly + 100); });
    r.step([] { return strcmp(dialtext, "Bitte zweite Ecke plazieren!") == 0; });
    clickworld([] {
        return std::make_pair((cp.wslx + cp.wsux) / 2, (cp.wsly + cp.wsuy) / 2);
    });
    r.step([a] { return curzoom > a->z * 1.5; });
    settle();
    r.once([this, a, b] {
        *b = {curwinx, curwiny, curzoom};
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "zoomwindow").empty());
        // The window's centre within a pixel of the view before.
        double px = 1 / (a->z * wxconv / curzoom);
        EXPECT_NEAR(b->x, (cp.wslx + 100 + (cp.wslx + cp.wsux) / 2) / 2, 2 * px);
        EXPECT_NEAR(b->y, (cp.wsly + 100 + (cp.wsly + cp.wsuy) / 2) / 2, 2 * px);
    });
    // "Zoom alt" twice: the overview, then the zoom window again.
    display(2);
    r.step([a] { return fabs(curzoom - a->z) < 1e-9; });
    r.once([a] {
        EXPECT_NEAR(curwinx, a->x, 1e-6);
        EXPECT_NEAR(curwiny, a->y, 1e-6);
    });
    display(2);
    r.step([b] { return fabs(curzoom - b->z) < 1e-9; });
    r.once([b] {
        EXPECT_NEAR(curwinx, b->x, 1e-6);
        EXPECT_NEAR(curwiny, b->y, 1e-6);
    });
    // Two corners on one vertical: refused, the view stays.
    display(4);
    r.step([] { return strcmp(dialtext, "Bitte erste Ecke plazieren!") == 0; });
    clickworld([] { return std::make_pair(curwinx, curwiny); });
    r.step([] { return strcmp(dialtext, "Bitte zweite Ecke plazieren!") == 0; });
    clickworld([] { return std::make_pair(curwinx, curwiny + 50); });
    r.step([] { return strcmp(dialtext, "Ungueltiges Fenster!") == 0; });
    r.once([b] { EXPECT_NEAR(curzoom, b->z, 1e-9); });
    // "Zoom kleiner" from 1.0 gives 0.5.
    r.once([] { setzoom(1.0); });
    display(3);
    r.step([] { return fabs(curzoom - 0.5) < 1e-9; });
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, VogBoardClicks, ::testing::Values(2),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::to_string(i.param) + "layers";
                         });

} // namespace
