// The schematic editor's display on a real X server, started with five
// arguments as the shell starts it on a generated plan: the overview and
// zoom 4 kept as screenshots, pixel probes at the computed positions of
// wires, symbol outlines, junctions and the plan's texts, and at three
// zooms the pixels of the wire colour checked against a GEOS rasterisation
// of the plan's wire segments under the same transform.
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
#include "schematic/capcon.h"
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

// The joints of the wires (where the junction marker is drawn) and the
// texts of the plan itself: anchor, height in database units, length.
struct Joint {
    double x, y;
};
struct Text {
    double x, y, h;
    int len, elclass;
};

int joints(void *ctx, schematic::cap_connection *, int, int joint, double x1, double y1, double,
           double, int, int, int *)
{
    if (joint)
        static_cast<std::vector<Joint> *>(ctx)->push_back({x1, y1});
    return 0;
}

int texts(void *ctx, schematic::cap_text *, double x, double y, double, int, double size,
          const char *shown, int, int elclass)
{
    static_cast<std::vector<Text> *>(ctx)->push_back(
        {x, y, size * 96, (int)strlen(shown), elclass});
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

        // Probes at zoom 8: the junction marker at the joints in the
        // marker colour, and the plan's own texts in the documentation
        // colour. A wire ending on the middle of the plain wire above makes
        // a joint there (the line is cut in two).
        int mx = (int)lround((s->x1 + s->x2) / 2 / CAP_DSU01);
        int my = (int)lround((s->y1 + s->y2) / 2 / CAP_DSU01);
        int vx = s->x1 == s->x2 ? 100 : 0, vy = 100 - vx;
        schematic::c_savestate();
        schematic::cap_figure_node *added = nullptr;
        ASSERT_EQ(schematic::c_insconseg(mx, my, mx + vx, my + vy, &added, nullptr, nullptr), 0);
        ASSERT_EQ(xsk::genpostproc(), 0);
        std::vector<Joint> js;
        std::vector<Text> ts;
        for (auto *n = schematic::figlist; n; n = n->next) {
            schematic::c_scanflist(n, 0, 0, 0, 1, nullptr, joints, nullptr, nullptr, &js);
            schematic::c_scanflist(n, 0, 0, 0, 1, nullptr, nullptr, nullptr, texts, &ts);
        }
        ASSERT_FALSE(js.empty());
        xsk::setzoom(8);
        const uint32_t mark = grs.colttab[xsk::itemcolor(xsk::XSK_COLMARK)];
        const uint32_t doc = grs.colttab[xsk::itemcolor(xsk::XSK_COLDOC)];
        int probed = 0, marked = 0;
        for (size_t k = 0; k < js.size() && probed < 6; k += 1 + js.size() / 6) {
            xsk::setwinmid(js[k].x, js[k].y);
            auto a = area(&w, &h, &top);
            topix(js[k].x, js[k].y, &px, &py);
            int n = 0;
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) {
                    int ix = (int)lround(px) - wareax1 + dx, iy = (int)lround(py) - top + dy;
                    if (ix >= 0 && iy >= 0 && ix < w && iy < h)
                        n += a[(size_t)iy * w + ix] == mark;
                }
            probed++;
            marked += n > 0;
        }
        EXPECT_GT(probed, 0);
        EXPECT_EQ(marked, probed) << "junction markers at the joints";
        int own = 0;
        for (const Text &t : ts) {
            if (t.elclass != 800)
                continue;
            own++;
            xsk::setwinmid(t.x + t.h * t.len / 2, t.y + t.h / 2);
            auto a = area(&w, &h, &top);
            double x0, y0, x1, y1;
            topix(t.x, t.y, &x0, &y0);
            topix(t.x + t.h * t.len, t.y + t.h, &x1, &y1);
            int n = 0;
            for (int iy = (int)y1; iy <= (int)y0; iy++)
                for (int ix = (int)x0; ix <= (int)x1; ix++) {
                    int ax = ix - wareax1, ay = iy - top;
                    if (ax >= 0 && ay >= 0 && ax < w && ay < h)
                        n += a[(size_t)ay * w + ax] == doc;
                }
            EXPECT_GT(n, t.len) << "the plan's text in the documentation colour";
        }
        EXPECT_GT(own, 0);
        // The test's wire is no work of a user to ask about at the end.
        schematic::unsavedplan = 0;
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
