// The schematic editor's display on a memory raster: the colour table
// element, item colours on a generated plan (wires, symbol outlines,
// contact areas with and without a wire), zooms, windows, the grid
// threshold, dashes and net highlighting; the graphic input's snapping,
// locks, range checks, jumps and the resting element's texts.
#include "schematic/tests/xskfix.h"

#include <math.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "schematic/capcon.h"
#include "schematic/capnet.h"

namespace {

using schematic::cap_figure_node;
using schematic::cp;
using xsk::xsk_rubber;

const double MM = 37.795275590551185;
const double U01 = CAP_DSU01;    // 0.1 mm

// ---- Colour table ------------------------------------------------------------------

// Writes a class 502 element from raw integers.
void rawtable(const char *name, std::initializer_list<int> vals)
{
    ddb_handle h = f_open(xsk::xsklibpath, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 502, name, 1), 0);
    for (int v : vals)
        ASSERT_EQ(f_storeint(h, v), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

TEST_F(XskHeadless, ColourTablesLoadWhatTheyHoldAndTheBuildWritesTheDefaults)
{
    const int defaults[14] = {3, 6, 2, 4, 1, 1, 9, 8, 7, 7, 15, 5, 0, 0};
    for (int &c : xsk::itemcoltab)
        c = 11;
    ASSERT_EQ(xsk::loadcoltab("standard"), 0) << d_errstat;
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(xsk::itemcoltab[i], defaults[i]) << "item " << i;
    EXPECT_STREQ(xsk::coltabname, "standard");

    rawtable("more", {1, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 0});
    rawtable("fewer", {1, 3, 9, 9, 9, 0});
    rawtable("broken", {1, 2, 12, 12, 7, 0});
    rawtable("clamped", {1, 2, -4, 99, 0});

    ASSERT_EQ(xsk::loadcoltab("more"), 0);
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(xsk::itemcoltab[i], i + 1);
    ASSERT_EQ(xsk::loadcoltab("fewer"), 0);
    EXPECT_EQ(xsk::itemcoltab[2], 9);
    EXPECT_EQ(xsk::itemcoltab[3], 4) << "past the table's count: unchanged";
    // Another record code: damaged, the colours read before it stay.
    EXPECT_EQ(xsk::loadcoltab("broken"), -1);
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(xsk::itemcoltab[0], 12);
    EXPECT_EQ(xsk::itemcoltab[1], 12);
    EXPECT_STREQ(xsk::coltabname, "fewer");
    ASSERT_EQ(xsk::loadcoltab("clamped"), 0);
    EXPECT_EQ(xsk::itemcoltab[0], 0);
    EXPECT_EQ(xsk::itemcoltab[1], 15);
    EXPECT_EQ(xsk::loadcoltab("missing"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);

    // Stored and read back; a missing data file is created.
    ASSERT_EQ(unlink(xsk::xsklibpath), 0);
    for (int i = 0; i < 14; i++)
        xsk::itemcoltab[i] = (i * 5) % 16;
    ASSERT_EQ(xsk::savecoltab("mine"), 0);
    for (int &c : xsk::itemcoltab)
        c = 0;
    ASSERT_EQ(xsk::loadcoltab("mine"), 0);
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(xsk::itemcoltab[i], (i * 5) % 16);
    EXPECT_EQ(xsk::itemcolor(14), 0);
    EXPECT_EQ(xsk::setcolor(14, 3), -1);
}

// ---- Display on a plan ------------------------------------------------------------------

struct XskPlan : XskHeadless {
    pg_report rep{};
    void SetUp() override
    {
        XskHeadless::SetUp();
        loadplan("plan.ddb", 4, &rep);
    }
    // World point of a plan coordinate in 0.1 mm.
    static double w(int v) { return v * U01; }
    // Zoom z centred on (x, y) in 0.1 mm.
    static void view(double z, int x, int y)
    {
        xsk::setzoom(z);
        xsk::setwinmid(w(x), w(y));
    }
};

// Position of a named placement in 0.1 mm.
void partpos(const char *name, int *x, int *y)
{
    cap_figure_node *n = nullptr;
    ASSERT_EQ(schematic::c_nrefsearch(name, &n), 1) << name;
    auto *r = static_cast<const schematic::cap_nref *>(schematic::pooll[n->poolidx]->data);
    *x = (int)lround(r->x / U01);
    *y = (int)lround(r->y / U01);
}

TEST_F(XskPlan, ItemColoursShowWiresOutlinesAndContactAreas)
{
    // Seed 1 makes cells 0 and 1 connectors and 2 and 3 the gates u3 and
    // u4: the output of u3 (its pin 3 at (100, 20)) is wired to pin 1 of
    // u4; pin 1 of u3 has no wire.
    int gx, gy, hx, hy;
    partpos("u3", &gx, &gy);
    partpos("u4", &hx, &hy);
    int wx = gx + 225, wy = gy + 20;
    view(4, wx, wy);
    EXPECT_GT(countcol(6, w(wx), w(wy), 1), 0) << "wire in item 1";
    EXPECT_GT(countcol(1, w(gx + 50), w(gy + 20), 200), 0) << "dashed symbol outline, item 4";
    view(4, gx, gy);
    EXPECT_GT(countcol(8, w(gx), w(gy), 6), 0) << "pin without wire: its contact area";
    view(4, hx, hy);
    EXPECT_EQ(countcol(8, w(hx), w(hy), 6), 0) << "a wire touches the pin: no area";

    // A wire drawn to the free pin: its area goes.
    schematic::c_savestate();
    cap_figure_node *node = nullptr;
    ASSERT_EQ(schematic::c_insconseg(gx - 100, gy, gx, gy, &node, nullptr, nullptr), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    view(4, gx, gy);
    EXPECT_EQ(countcol(8, w(gx), w(gy), 6), 0) << "the wire touches the pin now";

    xsk::setcolor(xsk::XSK_COLSYMBND, 0);
    xsk::setcolor(xsk::XSK_COLCONTACT, 0);
    view(4, gx, gy);
    EXPECT_EQ(countcol(8), 0) << "no contact areas anywhere";
    EXPECT_EQ(countcol(1), 0) << "no symbol outlines";
    view(4, wx, wy);
    EXPECT_GT(countcol(6, w(wx), w(wy), 1), 0);
}

// The post-processing draws the element again when text covers the work
// area (a listing, a program's output), and the banner when none is loaded.
TEST_F(XskPlan, PostProcessingRedrawsOverText)
{
    view(1, 1500, 1500);
    int wire = countcol(6);
    ASSERT_GT(wire, 100);
    hg_clrwstext();
    hg_prtwstext(0, 0, "listing");
    ASSERT_TRUE(hg_wtextflag);
    ASSERT_EQ(countcol(6), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_FALSE(hg_wtextflag);
    EXPECT_EQ(countcol(6), wire);
}

TEST_F(XskPlan, ZoomOutWindowsAndTheLastWindow)
{
    const double cases[][2] = {{0.01, 0.01}, {3.5, 3.0}, {3.0, 2.0}, {25.0, 20.0}, {0.03, 0.01}};
    for (const auto &c : cases) {
        xsk::setzoom(c[0]);
        EXPECT_EQ(xsk::ezoomout(), 0);
        EXPECT_DOUBLE_EQ(xsk::curzoom, c[1]) << "from " << c[0];
    }
    // Before any window zoom "Zoom alt" is the overview.
    xsk::setzoom(7);
    ASSERT_EQ(xsk::ezoomlw(), 0);
    double oz = xsk::curzoom;
    ASSERT_EQ(xsk::eoverview(), 0);
    EXPECT_DOUBLE_EQ(xsk::curzoom, oz);
    EXPECT_DOUBLE_EQ(xsk::curwinx, (cp.xl + cp.xu) / 2);

    point(w(1000), w(1000));
    point(w(2000), w(1500));
    ASSERT_EQ(xsk::ewinzoom(), 0);
    EXPECT_GT(xsk::curzoom, oz);
    EXPECT_NEAR(xsk::curwinx, w(1500), 1e-3);
    double wz = xsk::curzoom;
    EXPECT_EQ(xsk::ezoomlw(), 0);
    EXPECT_DOUBLE_EQ(xsk::curzoom, oz);
    EXPECT_EQ(xsk::ezoomlw(), 0);
    EXPECT_DOUBLE_EQ(xsk::curzoom, wz);

    // A window without width or height is refused; the view stays.
    point(w(1000), w(1000));
    point(w(1000), w(1800));
    EXPECT_EQ(xsk::ewinzoom(), -1);
    EXPECT_STREQ(dialtext, "Ungueltiges Fenster!");
    EXPECT_DOUBLE_EQ(xsk::curzoom, wz);
    EXPECT_EQ(iactn, 0);
}

TEST_F(XskPlan, TheOverviewOfAnElementWithoutExtentKeepsAFiniteZoom)
{
    schematic::cap_plan_header keep = cp;
    cp.xu = cp.xl;
    ASSERT_EQ(xsk::eoverview(), 0);
    EXPECT_TRUE(std::isfinite(xsk::curzoom));
    EXPECT_GT(xsk::curzoom, 0);
    cp.yu = cp.yl;
    ASSERT_EQ(xsk::eoverview(), 0);
    EXPECT_DOUBLE_EQ(xsk::curzoom, 1.0);
    cp = keep;
}

TEST_F(XskPlan, TheGridGoesBelowThreeMillimetresOnTheScreen)
{
    xsk::gridxback = xsk::gridyback = MM;
    // 1 mm x 3 = 3 mm on the screen: drawn; a little less: gone.
    xsk::setcolor(xsk::XSK_COLCON, 0);
    view(3.0, 500, 500);
    int at3 = countcol(7);
    view(2.99, 500, 500);
    int below = countcol(7);
    EXPECT_GT(at3, below + 100);
}

TEST_F(XskPlan, DashesOfTwoMillimetresAtMostStartAndEndDrawn)
{
    view(10, 0, 0);
    hg_clearws();
    // 1.5 mm: one dash, its middle drawn.
    lay_poly_point a[2] = {{0, 0, 0}, {(float)(1.5 * MM), 0, 0}};
    xsk::dashpolyline(a, 2, 0, 6, 2);
    EXPECT_EQ(colourat(0.75 * MM, 0), 6);
    hg_clearws();
    // 3 mm: dash, gap, dash.
    lay_poly_point b[2] = {{0, 0, 0}, {(float)(3 * MM), 0, 0}};
    xsk::dashpolyline(b, 2, 0, 6, 2);
    EXPECT_EQ(colourat(0.5 * MM, 0), 6);
    EXPECT_EQ(colourat(1.5 * MM, 0), 0);
    EXPECT_EQ(colourat(2.5 * MM, 0), 6);
}

TEST_F(XskPlan, AHighlightedNetAddsTheHighlightColour)
{
    view(4, 1325, 1120);
    int net = -1;
    cap_figure_node *n = schematic::figlist;
    for (; n && net < 0; n = n->next) {
        if (n->poolidx < 0 || schematic::pooll[n->poolidx]->type != schematic::CAP_PT_CON ||
            !n->levels)
            continue;
        int lv = n->levels[0];
        if (lv >= 0 && schematic::levlist[lv] && schematic::levlist[lv]->cnn > 0)
            net = schematic::netlist[schematic::levlist[lv]->nets[0]]->number;
    }
    ASSERT_GE(net, 0);
    int before = countcol(15);
    xsk::highlnet(net, 1);
    EXPECT_GT(countcol(15), before);
    xsk::highlnet(net, -1);
    xsk::updatescreen();
    EXPECT_EQ(countcol(15), before);
}

TEST_F(XskPlan, TheColourDialogTakesTheCellClickedAndPartSearchCentres)
{
    view(1, 1500, 1500);
    // The palette bar: 5 % in from the sides, 70 % up to 85 % of the height.
    double bw = (hg_wux - hg_wlx) * 0.9, lx = hg_wlx + (hg_wux - hg_wlx) * 0.05;
    double y = hg_wly + (hg_wuy - hg_wly) * 0.8;
    choose(1);                                  // "&Verbindungen"
    point(lx + bw * (11.5 / 16), y);            // cell 11
    choose(5);                                  // "Anschluss&flaeche"
    point(lx + bw * 0.5, hg_wly + 1);           // below the bar: nothing
    choose(12);                                 // "&Ende"
    EXPECT_EQ(xsk::eitemcolors(), 0);
    EXPECT_EQ(xsk::itemcolor(xsk::XSK_COLCON), 11);
    EXPECT_EQ(xsk::itemcolor(xsk::XSK_COLCONTACT), 8);
    EXPECT_EQ(iactn, 0);

    int gx, gy;
    partpos("u4", &gx, &gy);
    text("u4");
    EXPECT_EQ(xsk::esearchpart(), 0);
    EXPECT_NEAR(xsk::curwinx, w(gx), 0.01);
    EXPECT_NEAR(xsk::curwiny, w(gy), 0.01);
    text("nosuch");
    EXPECT_EQ(xsk::esearchpart(), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
}

// ---- Graphic input -----------------------------------------------------------------------

TEST_F(XskPlan, SnappingAndLocks)
{
    struct Case {
        int griddis, anglock, snap, lock;
        double gx;
        double x, y, ex, ey;
    } cases[] = {
        {0, 1, 1, 0, MM, 1.4 * MM, 2.6 * MM, MM, 3 * MM},          // snapped
        {1, 1, 1, 0, MM, 1.4 * MM, 2.6 * MM, 1.4 * MM, 2.6 * MM},  // grid released
        {0, 1, 1, 0, 0, 1.4 * MM, 2.6 * MM, 1.4 * MM, 2.6 * MM},   // no grid
        {1, 0, 0, 2, MM, 5, 3, 5, 0},                              // 90 degrees
        {1, 0, 0, 2, MM, 3, 3, 0, 3},                              // a tie stays vertical
        {1, 0, 0, 1, MM, 10, 6, 10, 10},                           // 45 degrees
        {1, 0, 0, 1, MM, 10, 4, 10, 0},
        {1, 1, 0, 1, MM, 10, 4, 10, 4},                            // lock released
    };
    for (const Case &c : cases) {
        griddis = c.griddis;
        anglockdis = c.anglock;
        xsk::gridxinp = xsk::gridyinp = c.gx;
        double x = c.x, y = c.y;
        xsk::snaplock(c.snap, c.lock, 0, 0, &x, &y);
        EXPECT_NEAR(x, c.ex, 1e-9);
        EXPECT_NEAR(y, c.ey, 1e-9);
    }
    // Connections lock to 90 degrees, other rubber lines to 45.
    griddis = 1;
    anglockdis = 0;
    point(10 * MM + cp.xl, 6 * MM + cp.yl);
    ASSERT_EQ(xsk::puregraphin(-1, cp.xl, cp.yl, xsk::XSK_COLCON, 0, 0, XSK_NOCOL), 0);
    EXPECT_NEAR(hg_mswsx, cp.xl + 10 * MM, 1e-3);
    EXPECT_NEAR(hg_mswsy, cp.yl, 1e-3);
    point(10 * MM + cp.xl, 6 * MM + cp.yl);
    ASSERT_EQ(xsk::puregraphin(-1, cp.xl, cp.yl, xsk::XSK_COLDOC, 0, 0, XSK_NOCOL), 0);
    EXPECT_NEAR(hg_mswsy, cp.yl + 10 * MM, 1e-3);
}

TEST_F(XskPlan, ClicksOutsideTheElementAreIgnoredUnlessReleased)
{
    point(cp.xu + 50, cp.yu + 50);
    point(cp.xl + 100, cp.yl + 100);
    ASSERT_EQ(xsk::puregrinpick(), 0);
    EXPECT_NEAR(hg_mswsx, cp.xl + 100, 1e-3) << "the outside click was passed over";
    EXPECT_EQ(iactn, 0);
    xsk::rangerelflag = 1;
    point(cp.xu + 50, cp.yu + 50);
    ASSERT_EQ(xsk::puregrinpick(), 0);
    EXPECT_NEAR(hg_mswsx, cp.xu + 50, 1e-3);
}

TEST_F(XskPlan, AbsoluteJumpsTakeTheEdgeRelativeOnesDoNot)
{
    // The lower left corner, exactly on both edges.
    char x[32], y[32];
    snprintf(x, sizeof x, "%g", (cp.xl - cp.nx) / MM);
    snprintf(y, sizeof y, "%g", (cp.yl - cp.ny) / MM);
    text(x);
    text(y);
    ASSERT_EQ(xsk::jumpabs(), 0);
    EXPECT_EQ(hg_mswsx, cp.xl);
    EXPECT_EQ(hg_mswsy, cp.yl);
    text(x);
    EXPECT_EQ(xsk::jumprel(cp.nx, cp.ny), -1);
    EXPECT_STREQ(dialtext, "Position ausserhalb der Grenzen!");
    EXPECT_EQ(iactn, 0) << "refused before the y prompt";
}

TEST_F(XskPlan, APlacedElementShowsItsTextsAfterFiveHundredRestingPolls)
{
    xsk_rubber rb = {};
    rb.c1 = rb.c2 = XSK_NOCOL;
    rb.mode = -1;
    rb.elem = schematic::figlist->poolidx;
    rb.reduce = 1;
    double x = w(1500), y = w(1500);
    xsk::ginstdofunc(2, &x, &y, &rb);
    xsk::ginstdofunc(1, &x, &y, &rb);
    for (int i = 0; i < 499; i++)
        xsk::ginstdofunc(4, &x, &y, &rb);
    EXPECT_EQ(rb.drawred, 1);
    xsk::ginstdofunc(4, &x, &y, &rb);
    EXPECT_EQ(rb.drawred, 0) << "texts shown at the 500th poll";
    xsk::ginstdofunc(0, &x, &y, &rb);
    xsk::ginstdofunc(1, &x, &y, &rb);
    EXPECT_EQ(rb.drawred, 1) << "moving hides them again";
}

} // namespace
