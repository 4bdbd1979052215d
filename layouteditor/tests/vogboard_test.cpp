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

#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/layrec.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogplcin.h"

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
    // 1 when a pixel next to world point (x, y) or on it shows colour col.
    bool near(double x, double y, int col)
    {
        vb_pix p = worldpix(x, y);
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (vp.x.pixel(grs.winid, p.wx + dx, p.wy + dy) == grs.colttab[col])
                    return true;
        return false;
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


// "&Element abfragen" by real clicks at zoom 4 in a clean cell: a pad, the
// top-layer trace, the GND area of an even cell and a free spot; the right
// button ends the query.
TEST_P(VogBoardClicks, ElementQueryByClicks)
{
    XProgRun &r = vp.run;
    auto c = std::make_shared<int>(-1);
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([this, c] {
        for (int k = cleancell(); k >= 0 && k < rep.cells; k++)
            if (k % 2 == 0 && k % rep.cols > 0 && k % rep.cols < rep.cols - 2) {
                *c = k;
                break;
            }
        ASSERT_GE(*c, 0);
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(cx(*c, 250), cy(*c, 240));
        hg_setdyntext(201, 3, "");
    });
    settle();
    display(12);
    r.pause(3);
    clickworld([this, c] { return std::make_pair(cx(*c, 150), cy(*c, 240)); });
    r.step([] { return strncmp(hg_getmenutext(201, 3), "Pinname: ", 9) == 0; });
    r.once([this] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "query_pin").empty());
        EXPECT_TRUE(strncmp(hg_getmenutext(201, 2), "Bauteil: R", 10) == 0 ||
                    strncmp(hg_getmenutext(201, 2), "Bauteil: U", 10) == 0)
            << hg_getmenutext(201, 2);
        EXPECT_TRUE(strcmp(hg_getmenutext(201, 4), "Macro..: BGR2") == 0 ||
                    strcmp(hg_getmenutext(201, 4), "Macro..: BGQ4") == 0);
        EXPECT_EQ(strncmp(hg_getmenutext(201, 5), "Netz...: N", 10), 0)
            << hg_getmenutext(201, 5);
        hg_setdyntext(202, 2, "");
    });
    // The lower-layer trace from the via of the cell before.
    clickworld([this, c] { return std::make_pair(cx(*c, 60), cy(*c, 240)); });
    r.step([] { return strncmp(hg_getmenutext(202, 2), "Netz...: N", 10) == 0; });
    r.once([this, c] {
        char lay[32];
        snprintf(lay, sizeof lay, "Lage...: %d", GetParam() > 2 && (*c - 1) % 2 == 1 ? 2 : 1);
        EXPECT_STREQ(hg_getmenutext(202, 4), lay);
        hg_setdyntext(204, 2, "");
    });
    clickworld([this, c] { return std::make_pair(cx(*c, 100), cy(*c, 45)); });
    r.step([] { return strcmp(hg_getmenutext(204, 2), "Typ....: Potential") == 0; });
    r.once([] {
        EXPECT_STREQ(hg_getmenutext(204, 3), "R.-Pot.: GND");
        EXPECT_STREQ(hg_getmenutext(204, 5), "Lage...: 1");
        hg_setdyntext(204, 2, "");
    });
    clickworld([this, c] { return std::make_pair(cx(*c, 30), cy(*c, 300)); });
    r.step([] { return menusubmcode == 200; });
    settle();
    r.once([this] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "query_none").empty());
        EXPECT_STREQ(hg_getmenutext(200, 2), "Kein Element");
        vp.x.press(3);
    });
    r.pause(1);
    r.once([this] { vp.x.release(3); });
    r.step([] { return menusubmcode != 200; });  // the query menu is gone
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// A step that runs fn with the steps after it going on inside fn's waits
// (a drag started the way an editing function starts it).
void nested(XProgRun &r, std::function<void()> fn)
{
    r.step([&r, fn] {
        std::function<void()> f = fn;
        r.steps.pop_front();
        f();
        return false;
    });
}

// Dragging a copy of a part 60 units right of and 100 above the original
// (off the crosshair's lines): a rubber line in the airline colour from
// each connected pin to the original's pin of its net; none with airline
// mode 0; all gone after the drag.
TEST_P(VogBoardClicks, DraggedPartShowsItsAirlines)
{
    XProgRun &r = vp.run;
    struct drag {
        int copy = -1;
        double px = 0, py = 0;
        std::vector<std::pair<double, double>> mids;
    };
    auto d = std::make_shared<drag>();
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([this, d] {
        int c = cleancell();
        ASSERT_GE(c, 0);
        d->px = cx(c, 250);
        d->py = cy(c, 240);
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            if (e->type != LAY_PT_NREF)
                continue;
            const lay_named_ref *ref = static_cast<const lay_named_ref *>(e->data);
            if (fabs(ref->x - d->px) < 1 && fabs(ref->y - d->py) < 1) {
                int mac = l_getrefmac(n->poolidx);
                d->copy = li_newnref(mac, ref->name, 0, 0, ref->angle, ref->layer, ref->mirror);
            }
        }
        ASSERT_GE(d->copy, 0);
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(d->px, d->py + 50);
        setcolor(VF_COLAIRL, 9);
        griddis = 1;
        partairlmode = 2;
    });
    settle();
    for (int mode : {7, 0}) {
        r.once([this, d, mode] {
            mc_mcclass = mode;
            vb_pix p = worldpix(d->px + 60, d->py + 100);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        r.pause(2);
        nested(r, [d] { EXPECT_EQ(grplcin(d->copy), 0); });
        r.once([this, d] {
            vb_pix p = worldpix(d->px + 60, d->py + 100);
            vp.x.move(grs.winid, p.wx + 1, p.wy);
        });
        r.pause(2);
        r.once([this, d] {
            vb_pix p = worldpix(d->px + 60, d->py + 100);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        settle();
        r.once([this, d, mode] {
            EXPECT_FALSE(vp.x.screenshot(grs.topwinid, mode ? "drag_airlines" : "drag_mode0").empty());
            // The original's pins of a net: where the copy's connected pins
            // lie relative to its position. Each line runs from the copy's
            // pin (cursor + offset) down to that pin.
            if (mode) {
                for (int i = 0; i < plcconpn; i++)
                    d->mids.push_back({d->px + plcconpl[i].ox, d->py + plcconpl[i].oy});
                EXPECT_GE(plcconpn, 2);
            } else {
                EXPECT_EQ(plcconpn, 0);
            }
            for (auto &m : d->mids) {
                double x = m.first + (hg_mswsx - d->px) / 2;
                double y = m.second + (hg_mswsy - d->py) / 2;
                if (mode)
                    EXPECT_TRUE(near(x, y, 9)) << "airline from " << m.first << " " << m.second;
                else
                    EXPECT_FALSE(near(x, y, 9)) << "no airline in mode 0";
            }
            vp.x.press(1);
        });
        r.pause(1);
        r.once([this] { vp.x.release(1); });
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        settle();
        r.once([this, d] {
            for (auto &m : d->mids)
                EXPECT_FALSE(near(m.first + 30, m.second + 50, 9)) << "erased";
        });
    }
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// Point input by real pointer motion and clicks: the origin set by a click
// snaps to the 1/20-inch grid, and not with the grid released; a line from
// a reference locks to 45 degrees, and not with the lock released; the
// pointer in the left edge band scrolls the window inside the workspace and
// does nothing outside it; the middle button's display popup runs its
// function while the input waits; the right button cancels.
TEST_P(VogBoardClicks, SnappingAngleLockScrollingAndCancelByThePointer)
{
    XProgRun &r = vp.run;
    struct state {
        double rx = 0, ry = 0;      // reference point on the grid
        double winx = 0;
        int res = -9;
        double x = 0, y = 0;
    };
    auto s = std::make_shared<state>();
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([s] {
        s->rx = 48 * floor((cp.wslx + cp.wsux) / 2 / 48);
        s->ry = 48 * floor((cp.wsly + cp.wsuy) / 2 / 48);
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(s->rx, s->ry);
    });
    settle();
    // "&Nullpunkt" of the parameter menu, with and without the grid.
    for (int released : {0, 1}) {
        r.once([released] { griddis = released; });
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        r.menurow(MAINROW + 8);
        r.step([] { return menusubmcode == 8; });
        r.menurow(PULLROW + 1);
        r.pause(3);
        clickworld([s] { return std::make_pair(s->rx + 48 * 3 + 13, s->ry + 48 * 2 + 7); });
        r.step([s] { return fabs(cp.wsox - s->rx) > 100; });
        r.once([s, released] {
            if (!released) {
                EXPECT_EQ(cp.wsox, s->rx + 48 * 3);
                EXPECT_EQ(cp.wsoy, s->ry + 48 * 2);
            } else {
                EXPECT_NEAR(cp.wsox, s->rx + 48 * 3 + 13, 4);
                EXPECT_NEAR(cp.wsoy, s->ry + 48 * 2 + 7, 4);
                EXPECT_NE(fmod(cp.wsox, 48), 0);
            }
            cp.wsox = s->rx;
            cp.wsoy = s->ry;
        });
    }
    // A line in layer 0 from the reference: locked, then free.
    for (int released : {0, 1}) {
        r.once([released] {
            griddis = 0;
            anglockdis = released;
        });
        nested(r, [s] {
            s->res = graphin(-1, s->rx, s->ry, 0, s->rx, s->ry, LAY_NOTSET);
            s->x = hg_mswsx;
            s->y = hg_mswsy;
        });
        r.pause(2);
        clickworld([s] { return std::make_pair(s->rx + 288 + 5, s->ry + 240 - 5); });
        r.step([s] { return s->res != -9; });
        r.once([s, released] {
            EXPECT_EQ(s->res, 0);
            EXPECT_EQ(s->x, s->rx + 288);
            EXPECT_EQ(s->y, s->ry + (released ? 240 : 288));
            s->res = -9;
        });
    }
    // Edge scrolling inside the workspace, none outside it, then cancel.
    // First the middle button: the display popup, whose "Zoom &kleiner"
    // runs while the input waits.
    nested(r, [s] {
        s->res = graphin(-1, s->rx, s->ry, LAY_NOTSET, s->rx, s->ry, LAY_NOTSET);
    });
    r.pause(2);
    r.once([this, s] {
        s->winx = curzoom;
        vp.x.press(2);
    });
    r.pause(1);
    r.once([this] { vp.x.release(2); });
    r.step([] { return menusubmcode == VOG_DISPMENU; });
    r.menurow(PULLROW + 3);
    r.step([s] { return curzoom < s->winx; });
    r.once([s] {
        EXPECT_EQ(s->res, -9);      // still waiting for the point
        EXPECT_EQ(curzoom, 3);     // the next lower zoom of the table
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(s->rx, s->ry);
    });
    settle();
    r.once([this, s] {
        s->winx = curwinx;
        vb_pix p = worldpix(curwinx, curwiny);
        vp.x.move(grs.winid, wareax1 + 1, p.wy);
    });
    r.step([s] { return curwinx < s->winx - 1; });
    r.once([this, s] {
        EXPECT_NEAR(s->winx - curwinx, (hg_wux - hg_wlx) / 2, 1e-6);
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "edge_scrolled").empty());
        // Out of the band, then the window's left edge beyond the workspace.
        vb_pix p = worldpix(curwinx, curwiny);
        vp.x.move(grs.winid, p.wx, p.wy);
        setwinmid(cp.wslx + (hg_wux - hg_wlx) / 4, curwiny);
        s->winx = curwinx;
    });
    r.pause(3);
    r.once([this] {
        vb_pix p = worldpix(curwinx, curwiny);
        vp.x.move(grs.winid, wareax1 + 1, p.wy);
    });
    r.pause(10);
    r.once([this, s] {
        EXPECT_EQ(curwinx, s->winx);
        vp.x.press(3);
    });
    r.pause(1);
    r.once([this] { vp.x.release(3); });
    r.step([s] { return s->res != -9; });
    r.once([s] { EXPECT_EQ(s->res, 1); });
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// The element as a dump: header and the items of the figure list.
std::string elemdump()
{
    char b[200];
    snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f %.3f %.3f %d|", cp.wslx, cp.wsly, cp.wsux, cp.wsuy,
             cp.wsox, cp.wsoy, cp.toplayer);
    std::string d = b;
    for (lay_figure_node *n = figlist; n; n = n->next)
        d += std::to_string(n->poolidx) + " ";
    return d;
}

// Undo and redo from the "U&ndo, Redo" menu after the origin was moved by
// a click: the element and the origin cross on the screen go back, then
// forward again to the dump from before the undo.
TEST_P(VogBoardClicks, UndoAndRedoOfASettingFromTheMenu)
{
    XProgRun &r = vp.run;
    struct state {
        double ox = 0, oy = 0, nx = 0, ny = 0;
        std::string before;
    };
    auto s = std::make_shared<state>();
    int orig = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([this, s, &orig] {
        orig = coltbspc[-VF_COLORIGIN - 1];
        s->ox = cp.wsox;
        s->oy = cp.wsoy;
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(cp.wsox + 150, cp.wsoy + 100);
    });
    settle();
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 8);
    r.step([] { return menusubmcode == 8; });
    r.menurow(PULLROW + 1);
    r.pause(3);
    clickworld([s] { return std::make_pair(s->ox + 288, s->oy + 192); });
    r.step([s] { return cp.wsox != s->ox; });
    settle();
    r.once([this, s, &orig] {
        s->nx = cp.wsox;
        s->ny = cp.wsoy;
        s->before = elemdump();
        EXPECT_TRUE(hasbits(s->nx - 20, s->ny, orig)) << "new origin cross";
    });
    // "U&ndo, Redo": "&Undo", then "&Redo", then "&Ende".
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 0);
    r.step([] { return menusubmcode == 122; });
    r.menurow(PULLROW + 0);
    r.step([s] { return cp.wsox == s->ox; });
    settle();
    r.once([this, s, &orig] {
        EXPECT_EQ(cp.wsoy, s->oy);
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "undone").empty());
        EXPECT_TRUE(hasbits(s->ox - 20, s->oy, orig)) << "old origin cross back";
        EXPECT_NE(colourat(s->nx - 20, s->ny), orig) << "new origin cross gone";
    });
    r.step([] { return menusubmcode == 122; });
    r.menurow(PULLROW + 1);
    r.step([s] { return cp.wsox == s->nx; });
    settle();
    r.once([this, s, &orig] {
        EXPECT_EQ(elemdump(), s->before);
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "redone").empty());
        EXPECT_TRUE(hasbits(s->nx - 20, s->ny, orig)) << "new origin cross again";
    });
    r.step([] { return menusubmcode == 122; });
    r.menurow(PULLROW + 2);
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

// "&Batch DRC" of the "Di&verse" menu on the board with one defect of
// every kind: the check's counters are the generator's defects, and every
// clearance defect lies in an error mark drawn in the error colour.
TEST_P(VogBoardClicks, BatchRuleCheckCountsAndMarksTheDefects)
{
    XProgRun &r = vp.run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 6);
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    r.pause(20);
    r.once([this] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "drc_report").empty());
        int clr = 0, shorts = 0, splits = 0, opens = 0;
        for (int i = 0; i < rep.ndefects; i++) {
            int k = rep.defects[i].kind;
            clr += k == BG_CLRTT || k == BG_CLRTP || k == BG_CLRPP || k == BG_CLRTEXT;
            shorts += k == BG_SHORT || k == BG_VIASHORT;
            splits += k == BG_SPLITCROSS;
            opens += k == BG_OPEN;
        }
        // the shorts beside it must not hide the open net
        EXPECT_GE(opens, 1);
        EXPECT_GE(lr_getunrcnt(), opens);
        EXPECT_EQ(lr_getdviolcnt(), clr);
        EXPECT_GE(lr_getshortcnt(), 1);
        EXPECT_LE(lr_getshortcnt(), shorts);
        EXPECT_EQ(lr_getpowlayerrcnt(), 2 * splits);
    });
    r.key("space");     // the report waits for a key, then redraws
    settle();
    r.once([this] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "drc_marks").empty());
        int errcol = coltbspc[-VF_COLERROR - 1];
        for (int i = 0; i < rep.ndefects; i++) {
            const bg_defect &d = rep.defects[i];
            if (d.kind != BG_CLRTT && d.kind != BG_CLRTP && d.kind != BG_CLRPP &&
                d.kind != BG_CLRTEXT)
                continue;
            const lay_drc_mark *hit = nullptr;
            for (int m = lr_chkerrlist; m >= 0 && m < pooln; m = pooll[m]->next) {
                const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[m]->data);
                if (mk && d.x >= mk->lx - 1 && d.x <= mk->ux + 1 && d.y >= mk->ly - 1 &&
                    d.y <= mk->uy + 1)
                    hit = mk;
            }
            ASSERT_NE(hit, nullptr) << "no mark at defect " << i;
            EXPECT_TRUE(near(hit->lx, (hit->ly + hit->uy) / 2, errcol) ||
                        hasbits(hit->lx, (hit->ly + hit->uy) / 2, errcol))
                << "mark of defect " << i << " not drawn";
        }
    });
    end();
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, VogBoardClicks, ::testing::Values(2),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::to_string(i.param) + "layers";
                         });

} // namespace
