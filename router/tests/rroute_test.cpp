// Connection routing on hand-made boards: guard sizes, SMD pins, the source
// side, tree merging with a level, the ends of short paths, via centre links
// and the diagonal staircase of the backtrace.
#include <gtest/gtest.h>

#include "router/tests/rroutefix.h"

namespace {

class RouteTest : public RouteFixture {
protected:
    int route(int c, int maxvias, int mode)
    {
        return rk_frame([&] { return runrouter(c, 0, maxvias, mode, -1, -1, 0, 0); });
    }
};

TEST_F(RouteTest, GuardSize)
{
    board(20, 20);
    rv_resol = 48;
    rv_minpindist = 50;
    struct {
        double width, dist;
        int guard;
    } cases[] = {{60, 20, 0}, {70, 20, 1}, {156, 20, 1}, {157, 20, 2}, {0, 0, 0}};
    for (auto &c : cases)
        EXPECT_EQ(getguardsize(c.width, c.dist), c.guard) << c.width;
    EXPECT_EQ(rk_frame([] { return getguardsize(-1, 0); }), -1);
    EXPECT_EQ(r_interr, 1074);
}

TEST_F(RouteTest, SmdPin)
{
    board(20, 20);
    struct {
        int lo, hi, all;
        double drill;
        int smd;
    } cases[] = {{0, 0, 0, -1, 1}, {0, 1, 0, -1, 0}, {0, 1, 1, -1, 0}, {1, 1, 0, 20, 0}};
    for (auto &c : cases) {
        int ps = tb_padstack(30, c.lo, c.hi, c.drill, c.all);
        int pin = tb_pin(tb_shape(ps, {{0, 0, (uint8_t)c.lo, 0}}), 5 + ps, 5, 1);
        EXPECT_EQ(chksmdpin(pin), c.smd) << ps;
    }
}

TEST_F(RouteTest, AdjacentPadsGiveTwoPointsAndNoSegment)
{
    board(20, 20);
    int plc = pad(0);
    int a = tb_pin(plc, 8, 8, 1), b = tb_pin(plc, 9, 8, 1);
    int c = con(a, b);
    ASSERT_EQ(route(c, 0, 0), 1) << r_interr;
    ASSERT_EQ(rv_lpathl.n, 1);
    const rt_path *p = rv_lpathl[0];
    EXPECT_EQ(p->ptn, 2);
    EXPECT_EQ(markpath(0, nullptr, nullptr), 0);
    EXPECT_EQ(p->srckind, IK_PIN);
    EXPECT_EQ(p->dstkind, IK_PIN);
    EXPECT_TRUE(ru_conexists(c));
    EXPECT_EQ(rv_pin[a]->tree, rv_pin[b]->tree);
    // Marks and wave cells are gone after the attempt.
    EXPECT_EQ(ru_getlmat(8, 8, 0), 64);
    EXPECT_EQ(ru_getlmat(9, 8, 0), 64);
    EXPECT_EQ(ru_getlmat(8, 9, 0), 0);
    // Routing it again is an internal error.
    EXPECT_EQ(route(c, 0, 0), -1);
    EXPECT_EQ(r_interr, 1020);
}

// The side whose tree holds fewer wide fixed-path rectangles is the source;
// on equal counts pin 1's side.
TEST_F(RouteTest, SourceSide)
{
    for (int fixedonpin1 : {0, 1}) {
        SCOPED_TRACE(fixedonpin1);
        restart();
        board(30, 20);
        int plc = pad(0);
        int a = tb_pin(plc, 6, 8, 1), b = tb_pin(plc, 20, 8, 1);
        if (fixedonpin1) {
            int f = tb_fixpath(1, 0, 60, {{240 * 6, 240 * 12, 0}, {240 * 6, 240 * 16, 0}});
            rv_lfixp[f]->tree = rv_lfixp[f]->owntree = rv_pin[a]->tree;
            rt_fixpath_rect *r = ru_mc_alcptrlelem(rv_lcsh, 50);
            *r = {240.0f * 6, f, 0, 6, 12, 6, 16, 0, 1, rv_lec[rv_lfixp[f]->net]->firstrect};
            rv_lec[rv_lfixp[f]->net]->firstrect = rv_lcsh.n - 1;
        }
        int c = con(a, b);
        ASSERT_EQ(route(c, 0, 0), 1) << r_interr;
        const rt_path *p = rv_lpathl[0];
        EXPECT_EQ(p->srckind, IK_PIN);
        EXPECT_EQ(p->srcid, fixedonpin1 ? b : a);
    }
}

TEST_F(RouteTest, MergingWithALevelGivesTheComplement)
{
    board(20, 20);
    int plc = pad(0);
    int a = tb_pin(plc, 5, 5, 1), b = tb_pin(plc, 9, 5, 1), other = tb_pin(plc, 12, 5, 1);
    rv_pin[b]->tree = rv_pin[a]->tree;
    int t = rv_pin[a]->tree;
    rv_plevec[3] = rv_pin[a]->net;
    ASSERT_EQ(rk_frame([&] {
                  updatetree(IK_PIN, a, IK_LEVEL, 3, 0);
                  return 0;
              }),
              0);
    EXPECT_EQ(rv_pin[a]->tree, ~t);
    EXPECT_EQ(rv_pin[b]->tree, ~t);
    EXPECT_NE(rv_pin[other]->tree, ~t);
    // A level is never the first item; equal trees do not merge.
    EXPECT_EQ(rk_frame([&] {
                  updatetree(IK_LEVEL, 3, IK_PIN, a, 0);
                  return 0;
              }),
              -1);
    EXPECT_EQ(r_interr, 1078);
    EXPECT_EQ(rk_frame([&] {
                  updatetree(IK_PIN, a, IK_PIN, b, 0);
                  return 0;
              }),
              -1);
    EXPECT_EQ(r_interr, 1079);
}

// On a grid whose via position lies off the grid points, a via gets a
// centre link before and after it, which name the via once it exists.
TEST_F(RouteTest, OffCentreViaLinks)
{
    board(20, 20, 1);
    onecellvia();
    int a = tb_pin(pad(0), 6, 6, 1), b = tb_pin(pad(1), 12, 9, 1);
    int c = con(a, b);
    ASSERT_EQ(route(c, 1, 0), 1) << r_interr;
    const rt_path *p = rv_lpathl[0];
    int vias = 0, via = -1;
    for (int i = 0; i < p->ptn; i++) {
        if (p->pts[i].code != PT_VIA)
            continue;
        vias++;
        via = p->pts[i].x;
        ASSERT_GT(i, 0);
        ASSERT_LT(i + 1, p->ptn);
        EXPECT_EQ(p->pts[i - 1].code & ~15, PT_CENTRE);
        EXPECT_EQ(p->pts[i + 1].code & ~15, PT_CENTRE);
        EXPECT_EQ(p->pts[i - 1].x, p->pts[i].x);
        EXPECT_EQ(p->pts[i + 1].x, p->pts[i].x);
        EXPECT_EQ(rv_pin[p->pts[i].x]->kind, PK_RVIA);
        EXPECT_EQ(rv_pin[p->pts[i].x]->value, 0);
    }
    EXPECT_EQ(vias, 1);
    EXPECT_EQ(rv_lvias, 1);
    ASSERT_GE(via, 0);
    EXPECT_EQ(ru_getlmat(rv_pin[via]->x, rv_pin[via]->y, 0), 65);
    EXPECT_EQ(ru_getlmat(rv_pin[via]->x, rv_pin[via]->y, 1), 65);
}

// Diagonal mode: the corner of an L becomes a staircase of unit steps whose
// trace codes still lead to the source.
TEST_F(RouteTest, DiagonalStaircase)
{
    board(30, 30);
    int plc = pad(0);
    int a = tb_pin(plc, 6, 6, 1), b = tb_pin(plc, 11, 14, 1);
    int c = con(a, b);
    ASSERT_EQ(route(c, 0, 512), 1) << r_interr;
    const rt_path *p = rv_lpathl[0];
    int steps = 0;
    for (int i = 0; i + 1 < p->ptn; i++) {
        const rt_path_point &q = p->pts[i], &r = p->pts[i + 1];
        ASSERT_TRUE(q.x == r.x || q.y == r.y) << i;
        steps += abs(q.x - r.x) + abs(q.y - r.y) == 1;
    }
    EXPECT_GE(steps, 8);
    // Follow the trace codes from the cell after the destination end.
    int x = p->pts[0].x, y = p->pts[0].y;
    int dx = (p->pts[1].x > x) - (p->pts[1].x < x), dy = (p->pts[1].y > y) - (p->pts[1].y < y);
    x += dx, y += dy;
    int n = 0;
    for (unsigned code = ru_getlmat(x, y, 0); code >= 96 && code <= 99 && n < 100; n++) {
        static const int sx[4] = {0, 0, 1, -1}, sy[4] = {-1, 1, 0, 0};
        x += sx[code & 3], y += sy[code & 3];
        code = ru_getlmat(x, y, 0);
    }
    int src = p->srcid;
    EXPECT_EQ(x, rv_pin[src]->x);
    EXPECT_EQ(y, rv_pin[src]->y);
    EXPECT_EQ(n, 5 + 8 - 1);
}

// A wave with a rip-up level passes a wall of another net's path: it
// records the path, runs out of room, continues from it and names it as
// the head of its rip chain.
TEST_F(RouteTest, RipUpWavePassesABlockingPath)
{
    board(24, 16);
    rv_layat[1] = 0;
    int plc = pad(0);
    int w0 = tb_pin(plc, 12, 2, 2), w1 = tb_pin(plc, 12, rv_ysize - 3, 2);
    ASSERT_EQ(route(con(w0, w1), 0, 0), 1) << r_interr;
    int a = tb_pin(plc, 6, 8, 1), b = tb_pin(plc, 18, 8, 1);
    int nc = rv_pin[a]->net;
    int arr = rk_frame([&] {
        ru_clrdotb();
        cleartempdim();
        rv_lmat[0][6][8] = 66;
        rv_lmat[0][18][8] = 72;
        settempdim(6, 8);
        settempdim(18, 8);
        addinidot(6, 8, 0, 1, -1);
        return rf_fillmat(nc, -1, 0, 0, 0, 0, 0, 0, 0, -1, -1) + 2;
    });
    EXPECT_EQ(arr, 1);          // no rip-up level: the wave dies
    purgemat();
    arr = rk_frame([&] {
        ru_clrdotb();
        rv_lmat[0][6][8] = 66;
        rv_lmat[0][18][8] = 72;
        settempdim(6, 8);
        settempdim(18, 8);
        addinidot(6, 8, 0, 1, -1);
        return rf_fillmat(nc, -1, 0, 0, 1, 0, 0, 0, 0, -1, -1);
    });
    ASSERT_GE(arr, 0) << r_interr;
    EXPECT_EQ(rv_firstrop, 0);
    EXPECT_EQ(rv_lpathl[0]->ripstate, 3);
    EXPECT_EQ(rv_xdest, 18);
    purgemat();
    (void)b;
}

// An SMD pin gets one via stub, which ends the wave at the first place a via
// fits; a pin with a stub gets no second one.
TEST_F(RouteTest, SmdViaStub)
{
    board(20, 20);
    onecellvia();
    int pin = tb_pin(pad(0), 8, 8, 1);
    ASSERT_EQ(rk_frame([&] { return rk_routesmdvia(pin, 0, 0, 0); }), 1) << r_interr;
    ASSERT_EQ(rv_lpathl.n, 1);
    const rt_path *p = rv_lpathl[0];
    EXPECT_EQ(p->con, -1);
    EXPECT_EQ(p->srckind, IK_PIN);
    EXPECT_EQ(p->srcid, pin);
    EXPECT_EQ(p->dstkind, IK_STUB);
    EXPECT_EQ(p->pts[0].code, PT_VIA);
    EXPECT_EQ(rv_lvias, 1);
    EXPECT_EQ(ru_smdviaexists(pin), 1);
    EXPECT_EQ(rk_frame([&] { return rk_routesmdvia(pin, 0, 0, 0); }), 0);
    // The stub went to the host: a via and a piece from it to the pin.
    EXPECT_NE(host.log.find("stvia 1 -1 1"), std::string::npos);
}

// Evaluation: the wave may only follow the existing path of the net, here
// a detour with a diagonal piece, instead of the straight way.
TEST_F(RouteTest, EvaluationFollowsTheExistingPath)
{
    board(30, 24);
    int plc = pad(0);
    int a = tb_pin(plc, 5, 8, 1), b = tb_pin(plc, 20, 8, 1);
    int c = con(a, b);
    rt_exist_path *e = ru_mc_alcptrlelem(rv_expath, 50);
    std::vector<rt_grid_point> pts = {{5, 8, 0}, {5, 14, 0}, {9, 18, 0}, {20, 18, 0}, {20, 8, 0}};
    e->pts = static_cast<rt_grid_point *>(ru_mc_dim(sizeof(rt_grid_point) * pts.size()));
    for (size_t i = 0; i < pts.size(); i++)
        e->pts[i] = pts[i];
    e->n = (int)pts.size();
    e->net = 1;
    e->layer = 0;
    EXPECT_EQ(rk_exdatavail(1), 1);
    EXPECT_EQ(rk_exdatavail(2), 0);
    ASSERT_EQ(rk_frame([&] { return rk_evalcon(c, 0, 0, 0); }), 1) << r_interr;
    // Every trace cell lies on the detour: none on the straight row y = 8
    // between the pins, and the path reaches y = 18.
    int maxy = 0;
    for (int x = 6; x < 20; x++)
        EXPECT_FALSE(ru_getlmat(x, 8, 0) >= 96 && ru_getlmat(x, 8, 0) <= 127) << x;
    for (int x = 0; x < rv_xsize; x++)
        for (int y = 0; y < rv_ysize; y++)
            if (ru_getlmat(x, y, 0) >= 96 && ru_getlmat(x, y, 0) <= 127)
                maxy = std::max(maxy, y);
    EXPECT_EQ(maxy, 18);
    // The marks are gone with the purge.
    int marked = 0;
    for (int x = 0; x < rv_xsize; x++)
        for (int y = 0; y < rv_ysize; y++)
            marked += ru_getlmat(x, y, 0) < 64 && (ru_getlmat(x, y, 0) & 15) != 0;
    EXPECT_EQ(marked, 0);
}

} // namespace
