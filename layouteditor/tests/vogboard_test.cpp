// Generated boards in the layout editor as the loader starts it with a
// design file and a layout: the load with its overview and error counter,
// screenshots, and the colours at the screen positions of pads, traces, the
// workspace border and the origin.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <memory>
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/laysize.h"
#include "layout/layrec.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplcin.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"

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

// Picking by real clicks of "&Element abfragen" on a fixture that replaces
// the board's items: traces of layers 1 and 2 side by side, a copper area
// with a trace 0.1 mm outside its edge, an area on power layer 2 and a text
// turned by 45 degrees. An empty board shows "Kein Element"; the preferred
// layer wins and a hidden layer is never picked; the area beats the trace
// beside it; the text is hit inside its turned box and not inside the
// upright one; a point beyond a trace's end misses; zoomed in by two a
// click 1.25 tolerances from a trace's edge misses and one at 0.75 hits.
TEST_P(VogBoardClicks, PickingByClicksOnAFixture)
{
    XProgRun &r = vp.run;
    static const double mm = 37.795275590551185;
    auto o = std::make_shared<std::pair<double, double>>();
    // The query at (x, y) from the fixture's centre: the query menu shown
    // (200 none) and its lines 2 to 5.
    // The text's own point (tx, ty) turned by 45 degrees, once the font
    // gives the text's box.
    auto txt = std::make_shared<std::array<double, 4>>();   // lx, ly, ux, uy
    auto turned = [o, txt](double fx, double fy) {
        return [o, txt, fx, fy] {
            const std::array<double, 4> &b = *txt;
            double tx = b[0] + fx * (b[2] - b[0]), ty = b[1] + fy * (b[3] - b[1]);
            double c = cos(M_PI / 4), s = sin(M_PI / 4);
            return std::make_pair(o->first + 150 + tx * c - ty * s,
                                  o->second - 300 + tx * s + ty * c);
        };
    };
    auto askat = [this, &r](std::function<std::pair<double, double>()> at, int menu,
                            std::vector<std::string> lines) {
        // The query clears its buffer: a mark in the last line tells when
        // the click's query has run.
        r.once([] { snprintf(elemquerybuf[VF_QRYLINES - 1], VF_QRYLEN + 1, "?"); });
        clickworld(at);
        r.step([] { return elemquerybuf[VF_QRYLINES - 1][0] == 0; });
        r.pause(2);
        r.once([menu, lines] {
            SCOPED_TRACE(testing::Message() << "query expecting menu " << menu);
            EXPECT_EQ(menusubmcode, menu);
            for (size_t i = 0; i < lines.size(); i++)
                EXPECT_STREQ(hg_getmenutext(menu, 2 + (int)i), lines[i].c_str());
        });
    };
    auto ask = [askat, o](double x, double y, int menu, std::vector<std::string> lines) {
        askat([o, x, y] { return std::make_pair(o->first + x, o->second + y); }, menu, lines);
    };
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([o] {
        l_savestate();
        for (lay_figure_node *n = figlist, *next; n; n = next) {
            next = n->next;
            l_delfiglist(n);
        }
        ASSERT_EQ(vf_prog.postproc(vf_prog.ctx), 0);
        *o = {48 * floor((cp.wslx + cp.wsux) / 96), 48 * floor((cp.wsly + cp.wsuy) / 96)};
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(o->first, o->second);
        griddis = 1;
        pickpreflay = 5;            // a layer the fixture does not use
        updatescreen();
    });
    settle();
    display(12);
    r.pause(3);
    ask(0, 0, 200, {"Kein Element"});
    r.once([o, txt] {
        double x = o->first, y = o->second;
        auto put = [](int idx) {
            lay_figure_node *n = lf_place(idx);
            li_clrerange();
            ASSERT_EQ(li_getelemsize(idx), 0);
            l_convmgrid(li_erngxl, li_erngxu, &n->lx, &n->ux);
            l_convmgrid(li_erngyl, li_erngyu, &n->ly, &n->uy);
            n->layer = static_cast<short>(l_poollaynum(idx));
        };
        put(sf_path(0, 20, {{(float)(x - 300), (float)y, 0}, {(float)(x + 100), (float)y, 0}}));
        put(sf_path(1, 20, {{(float)(x - 300), (float)(y + 30), 0},
                            {(float)(x + 100), (float)(y + 30), 0}}));
        put(sf_poly(0, 1, {{(float)(x - 300), (float)(y + 120), 0},
                           {(float)(x - 100), (float)(y + 120), 0},
                           {(float)(x - 100), (float)(y + 300), 0},
                           {(float)(x - 300), (float)(y + 300), 0}}));
        float cx = (float)(x - 100 + 0.1 * mm + 5);
        put(sf_path(0, 10, {{cx, (float)(y + 120), 0}, {cx, (float)(y + 300), 0}}));
        put(sf_poly(769, 4, {{(float)(x + 50), (float)(y + 150), 0},
                             {(float)(x + 250), (float)(y + 150), 0},
                             {(float)(x + 250), (float)(y + 300), 0},
                             {(float)(x + 50), (float)(y + 300), 0}}));
        put(sf_text("ABC", 1, (float)(x + 150), (float)(y - 300), (float)(M_PI / 4), 1));
        setcolor(769, 6);
        ASSERT_EQ(l_gettextbound(0, 0, 0, 0, 1, "ABC", &(*txt)[0], &(*txt)[1], &(*txt)[2],
                                 &(*txt)[3]),
                  0);
        ASSERT_EQ(vf_prog.postproc(vf_prog.ctx), 0);
        updatescreen();
    });
    settle();
    r.once([this] { EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "pick_fixture").empty()); });
    // Between the traces: the nearer by default, the preferred layer's
    // when it is set, never a hidden layer's.
    ask(-100, 12, 202, {"Netz...: ", "Bahnbr.: 0.529mm", "Lage...: 1"});
    r.once([] { pickpreflay = 1; });
    ask(-150, 12, 202, {"Netz...: ", "Bahnbr.: 0.529mm", "Lage...: 2"});
    auto keep = std::make_shared<int>();
    r.once([keep] {
        *keep = laycolor(1);
        setcolor(1, 0);
    });
    ask(-200, 12, 202, {"Netz...: ", "Bahnbr.: 0.529mm", "Lage...: 1"});
    r.once([keep] {
        setcolor(1, *keep);
        pickpreflay = 5;
    });
    ask(-102, 210, 204, {"Typ....: Kupfer", "R.-Pot.: ", "Netz...: ", "Lage...: 1"});
    ask(150, 220, 204, {"Typ....: Potential", "R.-Pot.: ", "Netz...: ", "Lage...: Power 2"});
    // The text: a point near the far upper corner of its turned box, which
    // lies above the upright box, and a point of the upright box far below
    // the turned one.
    r.once([txt] {
        const std::array<double, 4> &b = *txt;
        double c = cos(M_PI / 4);
        EXPECT_GT((0.9 * b[2] + 0.9 * b[3]) * c, b[3] + 30) << "outside the upright box";
        EXPECT_GT((0.9 * b[2] - 0.1 * b[3]) * c, 30) << "far from the turned box";
    });
    askat(turned(0.9, 0.9), 203, {"Text...: ABC", "Hoehe..: 2.540mm", "Lage...: 2"});
    askat([o, txt] {
        const std::array<double, 4> &b = *txt;
        return std::make_pair(o->first + 150 + 0.9 * b[2], o->second - 300 + 0.1 * b[3]);
    }, 200, {"Kein Element"});
    ask(150, 0, 200, {"Kein Element"});     // 40 beyond the trace's round end
    r.once([] { pickpreflay = 0; });
    r.once([o] {
        curzoom = 8;
        hg_defzoom(8);
        setwinmid(o->first, o->second);
        updatescreen();
    });
    settle();
    const double tol8 = 113.38582677165356 / 8;
    ask(-100, -10 - 1.25 * tol8, 200, {"Kein Element"});
    ask(-100, -10 - 0.75 * tol8, 202, {"Netz...: ", "Bahnbr.: 0.529mm", "Lage...: 1"});
    r.once([this] {
        vp.x.press(3);
    });
    r.pause(1);
    r.once([this] { vp.x.release(3); });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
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

// A placed pin with a net, gathered by a scan of the placed parts.
struct netpin {
    double x, y;
    int net;
};
std::vector<netpin> *gathered;
int gatherpin(lay_macro_header *mac, int, int, const char *, void *netrec, int *)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    if (pin && pin->netnum >= 0) {
        double x, y, angle;
        int mirror, layoff;
        l_maccoords(&x, &y, &angle, &mirror, &layoff);
        gathered->push_back({x, y, pin->netnum});
    }
    return 0;
}

// A part of eight connected pins (a fixture part "T8" of the board's
// through-hole padstack, its netlist part "ZZ8" on the nets of the pins
// nearest to the clean cell's part) dragged 60 right of and 100 above that
// part: a rubber line in the airline colour from each of its pins to the
// nearest placed pin of the pin's net, found by a scan of every placed
// part; none with airline mode 0; all gone after the drag.
TEST_P(VogBoardClicks, DraggedEightPinPartShowsItsAirlines)
{
    XProgRun &r = vp.run;
    struct drag {
        int part = -1;
        double px = 0, py = 0;
        std::vector<std::pair<double, double>> offs;    // the pins from the part's origin
        std::vector<int> nets;
        std::vector<netpin> placed;
    };
    auto d = std::make_shared<drag>();
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([this, d] {
        int c = cleancell();
        ASSERT_GE(c, 0);
        d->px = cx(c, 250);
        d->py = cy(c, 240);
        gathered = &d->placed;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            if (pooll[n->poolidx]->type == LAY_PT_NREF) {
                ASSERT_EQ(l_scanflist(n, 0, 0, 0, 0, 1, gatherpin, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr),
                          0);
            }
        }
        ASSERT_GE(d->placed.size(), 8u);
        // The nets of the pins nearest to the part, each once while there
        // are enough of them.
        std::vector<netpin> byd = d->placed;
        std::sort(byd.begin(), byd.end(), [d](const netpin &a, const netpin &b) {
            return hypot(a.x - d->px, a.y - d->py) < hypot(b.x - d->px, b.y - d->py);
        });
        for (const netpin &p : byd)
            if (d->nets.size() < 8 &&
                std::find(d->nets.begin(), d->nets.end(), p.net) == d->nets.end())
                d->nets.push_back(p.net);
        for (size_t i = 0; d->nets.size() < 8; i++)
            d->nets.push_back(d->nets[i]);
        d->offs = {{-100, -50}, {-100, 50}, {100, -50}, {100, 50},
                   {-50, -100}, {50, -100}, {-50, 100}, {50, 100}};
        int ps = getmacidx(DDB_CL_PADSTACK, "BGTH");
        int mac = getmacidx(LAY_PARTCLASS, "T8");
        sf_hdr(mac)->loadstate = LAY_MAC_READ;
        const char *names[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
        int last = mac;
        for (int i = 0; i < 8; i++)
            lf_chain(&last, sf_nref(names[i], ps, d->offs[i].first, d->offs[i].second));
        std::vector<NfPin> pins;
        for (int i = 0; i < 8; i++)
            pins.push_back({names[i], d->nets[i]});
        nf_part("ZZ8", "T8", pins);
        ASSERT_EQ(l_setconpinpool(cpartn - 1), 0);
        d->part = li_newnref(mac, "ZZ8", 0, 0, 0, 0, 0);
        ASSERT_GE(d->part, 0);
        curzoom = 2;
        hg_defzoom(2);
        setwinmid(d->px, d->py + 50);
        setcolor(VF_COLAIRL, 9);
        griddis = 1;
        partairlmode = 2;
    });
    settle();
    // The probes along each expected line: (hits, valid probes) per pin.
    auto probe = [this, d]() {
        std::vector<std::pair<int, int>> res;
        vb_pix cur = worldpix(hg_mswsx, hg_mswsy);
        for (int i = 0; i < 8; i++) {
            double ax = hg_mswsx + d->offs[i].first, ay = hg_mswsy + d->offs[i].second;
            const netpin *best = nullptr;
            for (const netpin &p : d->placed)
                if (p.net == d->nets[i] &&
                    (!best || hypot(p.x - ax, p.y - ay) < hypot(best->x - ax, best->y - ay)))
                    best = &p;
            int hits = 0, valid = 0;
            for (int k = 1; k < 20; k++) {
                double x = ax + (best->x - ax) * k / 20, y = ay + (best->y - ay) * k / 20;
                vb_pix p = worldpix(x, y);
                // In the work area, off the crosshair and away from pads.
                if (p.wx < wareax1 + 2 || p.wx > wareax2 - 2 || p.vy < 2 ||
                    p.wy > grs.windysize - wareay1 - 2 || abs(p.wx - cur.wx) < 3 ||
                    abs(p.wy - cur.wy) < 3 || hypot(x - ax, y - ay) < 40 ||
                    hypot(x - best->x, y - best->y) < 40)
                    continue;
                valid++;
                hits += near(x, y, 9);
            }
            res.push_back({hits, valid});
        }
        return res;
    };
    for (int mode : {7, 0}) {
        r.once([this, d, mode] {
            mc_mcclass = mode;
            vb_pix p = worldpix(d->px + 60, d->py + 100);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        r.pause(2);
        nested(r, [d] { EXPECT_EQ(grplcin(d->part), 0); });
        r.once([this, d] {
            vb_pix p = worldpix(d->px + 60, d->py + 100);
            vp.x.move(grs.winid, p.wx + 1, p.wy);
        });
        r.pause(2);
        r.once([this, d] {
            vb_pix p = worldpix(d->px + 60, d->py + 100);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        r.pause(10);
        settle();
        r.once([this, probe, mode] {
            EXPECT_FALSE(vp.x.screenshot(grs.topwinid, mode ? "drag8_airlines" : "drag8_mode0")
                             .empty());
            EXPECT_EQ(plcconpn, mode ? 8 : 0);
            auto res = probe();
            for (int i = 0; i < 8; i++) {
                // Copper that a line crosses takes other colours (the
                // line is drawn exclusive-or).
                if (mode && res[i].second >= 3) {
                    EXPECT_GE(res[i].first * 3, res[i].second) << "airline of pin " << i + 1;
                }
                if (!mode) {
                    EXPECT_EQ(res[i].first, 0) << "no airline in mode 0, pin " << i + 1;
                }
            }
            int seen = 0;
            for (auto &h : res)
                seen += h.second >= 3;
            EXPECT_GE(seen, 6) << "lines in view";
            vp.x.press(1);
        });
        r.pause(1);
        r.once([this] { vp.x.release(1); });
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        settle();
        r.once([probe, mode] {
            if (mode) {
                for (auto &h : probe()) {
                    EXPECT_EQ(h.first, 0) << "erased after the drag";
                }
            }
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

// Ctrl and a key, pressed and released as a hand does.
void ctrlkey(XvfbFixture &x, const char *keysym)
{
    Display *d = x.display();
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    KeyCode k = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, ctrl, True, 0);
    XTestFakeKeyEvent(d, k, True, 0);
    XTestFakeKeyEvent(d, k, False, 0);
    XTestFakeKeyEvent(d, ctrl, False, 0);
    XSync(d, False);
}

// Undo and redo after the origin was moved by a click, from the "U&ndo,
// Redo" menu or by the undo and redo keys (Ctrl-Z, Ctrl-Y) in the main
// menu: the element and the origin cross on the screen go back, then
// forward again to the dump from before the undo.
void undoredo(VogBoardClicks &t, bool keys)
{
    XProgRun &r = t.vp.run;
    struct state {
        double ox = 0, oy = 0, nx = 0, ny = 0;
        std::string before;
        int orig = -1;
    };
    auto s = std::make_shared<state>();
    VogBoardClicks *tp = &t;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([s] {
        s->orig = coltbspc[-VF_COLORIGIN - 1];
        s->ox = cp.wsox;
        s->oy = cp.wsoy;
        curzoom = 4;
        hg_defzoom(4);
        setwinmid(cp.wsox + 150, cp.wsoy + 100);
    });
    t.settle();
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 8);
    r.step([] { return menusubmcode == 8; });
    r.menurow(PULLROW + 1);
    r.pause(3);
    t.clickworld([s] { return std::make_pair(s->ox + 288, s->oy + 192); });
    r.step([s] { return cp.wsox != s->ox; });
    t.settle();
    r.once([tp, s] {
        s->nx = cp.wsox;
        s->ny = cp.wsoy;
        s->before = elemdump();
        EXPECT_TRUE(tp->hasbits(s->nx - 20, s->ny, s->orig)) << "new origin cross";
    });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    if (keys) {
        // The pointer over the work area, where keys reach the program.
        r.once([tp] {
            tp->vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2);
        });
        r.pause(2);
        r.once([tp] { ctrlkey(tp->vp.x, "z"); });
    } else {
        // "U&ndo, Redo": "&Undo", then "&Redo", then "&Ende".
        r.menurow(MAINROW + 0);
        r.step([] { return menusubmcode == 122; });
        r.menurow(PULLROW + 0);
    }
    r.step([s] { return cp.wsox == s->ox; });
    t.settle();
    r.once([tp, s] {
        EXPECT_EQ(cp.wsoy, s->oy);
        EXPECT_FALSE(tp->vp.x.screenshot(grs.topwinid, "undone").empty());
        EXPECT_TRUE(tp->hasbits(s->ox - 20, s->oy, s->orig)) << "old origin cross back";
        EXPECT_NE(tp->colourat(s->nx - 20, s->ny), s->orig) << "new origin cross gone";
    });
    if (keys) {
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        r.once([tp] { ctrlkey(tp->vp.x, "y"); });
    } else {
        r.step([] { return menusubmcode == 122; });
        r.menurow(PULLROW + 1);
    }
    r.step([s] { return cp.wsox == s->nx; });
    t.settle();
    r.once([tp, s] {
        EXPECT_EQ(elemdump(), s->before);
        EXPECT_FALSE(tp->vp.x.screenshot(grs.topwinid, "redone").empty());
        EXPECT_TRUE(tp->hasbits(s->nx - 20, s->ny, s->orig)) << "new origin cross again";
    });
    if (!keys) {
        r.step([] { return menusubmcode == 122; });
        r.menurow(PULLROW + 2);
    }
    t.end();
    EXPECT_EQ(t.vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
}

TEST_P(VogBoardClicks, UndoAndRedoOfASettingFromTheMenu)
{
    undoredo(*this, false);
}

TEST_P(VogBoardClicks, UndoAndRedoOfASettingByTheKeys)
{
    undoredo(*this, true);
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
