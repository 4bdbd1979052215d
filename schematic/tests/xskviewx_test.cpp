// The schematic editor's display on a real X server, started with five
// arguments as the shell starts it on a generated plan: the overview and
// zoom 4 kept as screenshots, pixel probes at the computed positions of
// wires, symbol outlines and junctions, and at three zooms the pixels of
// the wire colour checked against a GEOS rasterisation of the plan's wire
// segments under the same transform.
#include <gtest/gtest.h>

#include <geos_c.h>
#include <math.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/capscan.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

namespace {

using schematic::cp;

void cleanup()
{
    hg_idle = {};
    usp_reset();
    hg_clriactqueue();
    mcancelreqcnt = 0;
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
    if (gr_dev)
        hg_endwstext();
    wtextmodeflag = 0;
    initmenu();
    vi_reset();
    vi_outmemflag = 0;
    uif_sethooks(nullptr);
    uif_reset();
    xsk::xskreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    schematic::c_initcap();
    schematic::planclass = -1;
    schematic::unsavedplan = 0;
    hg_winmenu = 0;
}

// A wire segment in world coordinates; bus: the outline of its band.
struct Seg {
    double x1, y1, x2, y2;
    int bus;
};

int collect(void *ctx, schematic::cap_connection *, int, int joint, double x1, double y1,
            double x2, double y2, int busflag, int, int *)
{
    if (!joint)
        static_cast<std::vector<Seg> *>(ctx)->push_back({x1, y1, x2, y2, busflag});
    return 0;
}

std::vector<Seg> wires()
{
    std::vector<Seg> v;
    for (auto *n = schematic::figlist; n; n = n->next)
        schematic::c_scanflist(n, 0, 0, 0, 1, nullptr, collect, nullptr, nullptr, &v);
    return v;
}

struct XskShown : ::testing::Test {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    char here[4096] = {};
    std::vector<std::string> args;
    std::vector<char *> argv;

    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        pd.frame(0);
        pg_params p;
        pg_defaults(&p);
        p.symbols = 16;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
    }
    void TearDown() override
    {
        run.unchain();
        if (gr_dispid)
            xsk::xskstop();
        cleanup();
        EXPECT_EQ(chdir(here), 0);
    }
    int runmain()
    {
        args = {"xsk", "*runxsk*", pd.path(), "plan.ddb", "plan"};
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = xsk::xskmain(5, argv.data(), [](void *c) { static_cast<XskShown *>(c)->run.chain(); },
                              this);
        run.unchain();
        return st;
    }
    // Window position of a world point (x right, y down from the top).
    static void topix(double wx, double wy, double *px, double *py)
    {
        *px = wareax1 + (wx - hg_wlx) * wxconv;
        *py = grafyrange - 1 - (wareay1 + (wy - hg_wly) * wyconv);
    }
    // The work area as the server shows it.
    std::vector<uint32_t> area(int *w, int *h, int *top)
    {
        XSync(gr_dispid, False);
        *w = wareax2 - wareax1;
        *h = wareay2 - wareay1;
        *top = grafyrange - wareay1 - *h;
        return x.grab(grs.winid, wareax1, *top, *w, *h);
    }
};

// GEOS: the segments (and bus outlines) in window pixels; per pixel centre
// of the work area, its distance. Pixels nearer than 0.35 must show the
// wire colour, farther than 1.6 must not; pixels between are edges.
void compare(const std::vector<Seg> &segs, const std::vector<uint32_t> &pix, int w, int h,
             int top, uint32_t wirecol, double *agree, long *inside)
{
    GEOSContextHandle_t g = GEOS_init_r();
    std::vector<GEOSGeometry *> lines;
    auto line = [&](double x1, double y1, double x2, double y2) {
        double ax, ay, bx, by;
        XskShown::topix(x1, y1, &ax, &ay);
        XskShown::topix(x2, y2, &bx, &by);
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(g, 2, 2);
        GEOSCoordSeq_setXY_r(g, s, 0, ax - wareax1, ay - top);
        GEOSCoordSeq_setXY_r(g, s, 1, bx - wareax1 + 1e-6, by - top + 1e-6);
        lines.push_back(GEOSGeom_createLineString_r(g, s));
    };
    const double b = 37.795275590551185;
    for (const Seg &s : segs) {
        if (!s.bus) {
            line(s.x1, s.y1, s.x2, s.y2);
            continue;
        }
        line(s.x1 - b, s.y1 - b, s.x2 + b, s.y1 - b);
        line(s.x2 + b, s.y1 - b, s.x2 + b, s.y2 + b);
        line(s.x2 + b, s.y2 + b, s.x1 - b, s.y2 + b);
        line(s.x1 - b, s.y2 + b, s.x1 - b, s.y1 - b);
    }
    GEOSGeometry *all =
        GEOSGeom_createCollection_r(g, GEOS_MULTILINESTRING, lines.data(), (unsigned)lines.size());
    const GEOSPreparedGeometry *pg = GEOSPrepare_r(g, all);
    long counted = 0, same = 0;
    *inside = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            GEOSCoordSequence *s = GEOSCoordSeq_create_r(g, 1, 2);
            GEOSCoordSeq_setXY_r(g, s, 0, x, y);
            GEOSGeometry *pt = GEOSGeom_createPoint_r(g, s);
            double d = 1e9;
            GEOSPreparedDistance_r(g, pg, pt, &d);
            GEOSGeom_destroy_r(g, pt);
            if (d > 0.35 && d < 1.6)
                continue;
            bool geo = d <= 0.35, shown = pix[(size_t)y * w + x] == wirecol;
            counted++;
            same += geo == shown;
            *inside += geo;
        }
    GEOSPreparedGeom_destroy_r(g, pg);
    GEOSGeom_destroy_r(g, all);
    GEOS_finish_r(g);
    *agree = counted ? (double)same / counted : 0;
}

TEST_F(XskShown, FiveArgumentsLoadThePlanAndItsItemsShowTheirColours)
{
    run.limit = 20000;
    run.step([&] {
        if (schematic::planclass != 800 || !run.viewable(grs.winid))
            return false;
        static int settle;
        if (++settle < 30)
            return false;
        settle = 0;
        return true;
    });
    run.once([&] {
        EXPECT_FALSE(x.screenshot(grs.topwinid, "xsk_overview").empty());
        int w, h, top;
        std::vector<Seg> segs = wires();
        ASSERT_GT(segs.size(), 20u);
        const uint32_t wire = grs.colttab[xsk::itemcolor(xsk::XSK_COLCON)];
        // Three zooms, each centred on the plan's middle.
        double zooms[3] = {xsk::curzoom, 2.0, 4.0};
        for (double z : zooms) {
            xsk::setzoom(z);
            xsk::setwinmid((cp.xl + cp.xu) / 2, (cp.yl + cp.yu) / 2);
            auto pix = area(&w, &h, &top);
            double agree;
            long inside;
            compare(segs, pix, w, h, top, wire, &agree, &inside);
            EXPECT_GE(agree, 0.99) << "zoom " << z;
            EXPECT_GT(inside, 200) << "zoom " << z;
            if (z == 4.0) {
                EXPECT_FALSE(x.screenshot(grs.topwinid, "xsk_zoom4").empty());
            }
        }
        // Probes at zoom 4 around the first plain wire: its middle shows the
        // wire colour; the symbol outlines show item 4 somewhere.
        const Seg *s = nullptr;
        for (const Seg &q : segs)
            if (!q.bus && hypot(q.x2 - q.x1, q.y2 - q.y1) > 100)
                s = &q;
        ASSERT_NE(s, nullptr);
        xsk::setwinmid((s->x1 + s->x2) / 2, (s->y1 + s->y2) / 2);
        auto pix = area(&w, &h, &top);
        double px, py;
        topix((s->x1 + s->x2) / 2, (s->y1 + s->y2) / 2, &px, &py);
        int found = 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int ix = (int)lround(px) - wareax1 + dx, iy = (int)lround(py) - top + dy;
                if (ix >= 0 && iy >= 0 && ix < w && iy < h)
                    found += pix[(size_t)iy * w + ix] == wire;
            }
        EXPECT_GT(found, 0) << "wire colour at the wire's middle";
        int outline = 0, text = 0;
        for (uint32_t p : pix) {
            outline += p == grs.colttab[xsk::itemcolor(xsk::XSK_COLSYMBND)];
            text += p == grs.colttab[xsk::itemcolor(xsk::XSK_COLSYM)];
        }
        EXPECT_GT(outline, 20) << "symbol outlines";
        EXPECT_GT(text, 20) << "symbol graphics and texts";
    });
    // "Fenster &Mitte" with real clicks: one outside the element is passed
    // over, the one inside becomes the window centre.
    static double wantx, wanty;
    static int inx, iny, outx;
    run.once([&] {
        xsk::eoverview();
        outx = wareax1 + 2;
        inx = wareax1 + (wareax2 - wareax1) / 3;
        iny = grafyrange - 1 - (wareay1 + (wareay2 - wareay1) / 2);
        wantx = hg_wlx + (inx - wareax1) / wxconv;
        wanty = hg_wly + (grafyrange - 1 - iny - wareay1) / wyconv;
        double ox = hg_wlx + (outx - wareax1) / wxconv;
        EXPECT_LT(ox, cp.xl) << "the first click lies outside the element";
    });
    run.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    run.menurow(2 + 1);
    run.step([] { return menusubmcode == 1; });
    run.menurow(13 + 5);
    run.step([] { return menufctentnum == 105; });
    run.pause(20);
    auto click = [&](int *px) {
        run.once([&, px] { x.move(grs.winid, *px, iny); });
        run.pause(1);
        run.once([&] { x.press(1); });
        run.pause(1);
        run.once([&] { x.release(1); });
    };
    click(&outx);
    run.pause(40);
    run.once([] { EXPECT_EQ(menufctentnum, 105) << "still waiting after the outside click"; });
    click(&inx);
    run.step([] { return menufctentnum == -1; });
    run.once([] {
        EXPECT_NEAR(xsk::curwinx, wantx, 2 / wxconv);
        EXPECT_NEAR(xsk::curwiny, wanty, 2 / wyconv);
    });
    // "Programm&ende" from the side menu: main menu line 10, then line 0
    // of its pull-down (rows after the two status lines and the main menu).
    run.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    run.menurow(2 + 10);
    run.step([] { return menusubmcode == 10; });
    run.menurow(13 + 0);
    EXPECT_EQ(runmain(), 0);
    EXPECT_TRUE(run.steps.empty());
}

} // namespace
