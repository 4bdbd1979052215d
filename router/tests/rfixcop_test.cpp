// Fixed copper in the matrix, the split area forest and the initial
// connectivity check.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
#include <string>

#include "layout/geometry/pathcalc.h"
#include "router/testhost/rdump.h"
#include "router/tests/rtestboard.h"

namespace {

// Shared bench for tests that write into the matrix. Set-up and tear-down both reset the board,
// and r_term runs before the second reset, so no router state passes from one test to the next.
// Tests call board() first, because clearing, marking and adding records all work on the matrix it
// sets up.
struct FixTest : ::testing::Test {
    void SetUp() override { tb_reset(); }
    void TearDown() override
    {
        r_term();
        tb_reset();
    }
    // Grid points of this board lie 240 apart, so cell (10, 10) stands at (2400, 2400) in matrix
    // units. The width and height are caller units, which differ from matrix units by rv_plxoff
    // and rv_plyoff. The function stays void because the ASSERT macros leave it with a plain
    // return.
    void board(int players = 0, const int *pnets = nullptr, double w = 9600, double h = 7200)
    {
        ASSERT_EQ(tb_init(0, 40, 60, 2, players, pnets), 0);
        ASSERT_EQ(tb_border(0, 0, w, h), 0);
    }
    // Router internals report a failure by leaving the frame, which then yields -1 with the number
    // in r_interr. The wrapper supplies the 0 for the normal end, so f may be a void lambda; a
    // value returned by f is dropped.
    template <class F> int frame(F f)
    {
        return rk_frame([&] {
            f();
            return 0;
        });
    }
    // Empties every cell on all signal layers, including the border ring left by tb_border, so
    // that a test can expect 0 wherever it marked nothing. The upper bounds are inclusive, hence
    // the -1. Going through the router's own call rather than rv_lmat keeps the tile counts in
    // rv_lstat in step.
    void clearlayers()
    {
        ASSERT_EQ(frame([] { ru_pslmatarea(0, 0, 0, rv_xsize - 1, rv_ysize - 1, rv_siglays - 1, 0); }),
                  0);
    }
};

// Number of rounds for the randomised tests. Because of atoi, text that is no number gives 0, and
// those loops then run no round at all.
int seeds()
{
    const char *s = getenv("KVB_SEEDS");
    return s ? atoi(s) : 40;
}

// Random convex polygon (counter-clockwise) or an L shape, in matrix units.
std::vector<lay_poly_point> randpoly(std::mt19937 &rng)
{
    // Positions and sizes may carry a shape over the edge of the matrix: a centre at 300 with
    // radius 3000 reaches -2700. Clipping is thus exercised along with the fill.
    std::uniform_real_distribution<double> pos(300, 9000), rad(100, 3000), ang(0, 6.283);
    std::vector<lay_poly_point> p;
    if (rng() % 4 == 0) {
        double x = pos(rng), y = pos(rng), a = rad(rng), b = rad(rng);
        // Corners in units of the arm sizes a and b, counter-clockwise, with the single inward
        // corner at (1, 1). It supplies the concave case that the circle polygons below cannot.
        const double l[][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
        for (auto &c : l)
            p.push_back({(float)(x + c[0] * a), (float)(y + c[1] * b), 0});
        return p;
    }
    int n = 3 + rng() % 6;
    std::vector<double> a(n);
    for (double &v : a)
        v = ang(rng);
    // Corners taken on one circle in order of rising angle always form a convex, counter-clockwise
    // polygon; unsorted angles would make its edges cross.
    std::sort(a.begin(), a.end());
    double cx = pos(rng), cy = pos(rng), r = rad(rng);
    for (double v : a)
        p.push_back({(float)(cx + r * cos(v)), (float)(cy + r * sin(v)), 0});
    return p;
}

// Compares the filled matrix with a brute-force distance test at every grid point, for random
// polygons of the three kinds in turn. The generator has a fixed seed, so a round number from a
// failure leads back to the same polygon; an added or removed draw changes all later rounds.
TEST_F(FixTest, HierarchicalRasterEqualsTheCellByCellTest)
{
    board();
    std::mt19937 rng(7);
    for (int s = 0; s < seeds(); s++) {
        SCOPED_TRACE(s);
        std::vector<lay_poly_point> raw = randpoly(rng);
        p_clearpoly();
        for (auto &q : raw)
            p_storepoly(q.x, q.y, q.kind);
        // A random outline may be refused by the polygon check; such a round is skipped, not
        // failed.
        if (p_termpoly() != 0)
            continue;
        // The expected distances must come from the outline as p_termpoly left it, not from the
        // raw points. It is copied because p_clearpoly gives up the shared buffer.
        std::vector<lay_poly_point> poly(p_polyl, p_polyl + p_polyn);
        p_clearpoly();
        int kind = s % 3;               // forbidden, copper, border
        // Border rounds run through the distances 0 to 400: s = 14 gives 100 * (14 % 5) = 400, and
        // s = 5 gives 0, where only points outside the outline are marked.
        rv_borderdist = kind == 2 ? 100.0 * (s % 5) : 200;
        clearlayers();
        // Layer -1 places the border on both layers, while the other two kinds go to layer 1 only,
        // so layer 0 must stay empty for them.
        ASSERT_EQ(frame([&] { rd_plcpolyelem(poly.data(), (int)poly.size(), kind == 2 ? -1 : 1, kind, 5); }),
                  0);
        pdist_table t;
        ASSERT_EQ(p_tabdinit(&t, poly.data(), (int)poly.size()), 0);
        int bad = 0;
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < rv_xsize; x++)
                for (int y = 0; y < rv_ysize; y++) {
                    double d = p_tabdist(&t, x * 240.0, y * 240.0);
                    // Distances are negative inside the polygon. A border blocks everything
                    // outside and a strip within: at distance 400 a point 300 inside has -d = 300
                    // and is marked, one 500 inside stays free. Copper and keep-outs grow outwards
                    // by rv_mingrdist instead.
                    int mark = kind == 2 ? -d < rv_borderdist : (l == 1 && d < rv_mingrdist);
                    int code = !mark ? 0 : kind == 0 ? 80 : kind == 1 ? 133 : 81;
                    // Differences are summed and checked once per round, so a wrong fill gives one
                    // message instead of thousands.
                    bad += ru_getlmat(x, y, l) != code;
                }
        p_tabdterm(&t);
        EXPECT_EQ(bad, 0);
    }
}

// A keep-out laid over a copper area must not take the area's cells, and rv_lstat must still hold
// the exact number of occupied cells in each tile.
TEST_F(FixTest, KeepOutLeavesAreaCellsAndCountsStayTrue)
{
    board();
    clearlayers();
    lay_poly_point *a = tb_rect(1000, 1000, 3000, 3000);
    lay_poly_point *k = tb_rect(2000, 2000, 5000, 5000);
    ASSERT_EQ(frame([&] {
                  rd_plcpolyelem(a, 4, 0, PP_COPPER, 66);
                  rd_plcpolyelem(k, 4, 0, PP_FORBID, 0);
              }),
              0);
    // Cell (10, 10) is (2400, 2400), inside both rectangles; (15, 15) is (3600, 3600), in the
    // keep-out alone. Area number 66 shows as 130 and number 5 in the raster test as 133, which
    // fits 128 plus the number modulo 64.
    EXPECT_EQ(ru_getlmat(10, 10, 0), 130);      // covered by both
    EXPECT_EQ(ru_getlmat(15, 15, 0), RC_BLOCKED);
    EXPECT_EQ(ru_getlmat(10, 10, 1), 0);
    // Tiles are 16 by 16 cells, stored column by column. The last tile in each direction may be
    // cut off by the matrix edge, hence the std::min.
    for (int tx = 0; tx < rv_xstsize; tx++)
        for (int ty = 0; ty < rv_ystsize; ty++) {
            int n = 0;
            for (int x = tx * 16; x < std::min(rv_xsize, tx * 16 + 16); x++)
                for (int y = ty * 16; y < std::min(rv_ysize, ty * 16 + 16); y++)
                    n += rc_occupied(ru_getlmat(x, y, 0));
            EXPECT_EQ(rv_lstat[0][tx * rv_ystsize + ty], n);
        }
    // The outlines from tb_rect still belong to the test after placing, so it releases them
    // itself.
    ru_mc_relblk(a);
    ru_mc_relblk(k);
    // Kind 4 is no polygon kind, so the call must leave the frame with internal error 1013.
    EXPECT_EQ(frame([] { rd_plcpolyelem(nullptr, 0, 0, 4, 0); }), -1);
    EXPECT_EQ(r_interr, 1013);
}

TEST_F(FixTest, FixedPathMarking)
{
    board();
    struct Case {
        int before, after;
    };
    // One row per old cell value. Free cells and some occupied ones become 88, a cell already 88
    // turns into 83 because a second path now shares it, and 83 itself stays. Area, blocked and
    // the other kept values are not overwritten.
    const Case cases[] = {{0, 88}, {88, 83}, {16, 88}, {200, 88}, {86, 88}, {90, 88},
                          {100, 88}, {130, 130}, {64, 64}, {77, 77}, {80, 80}, {83, 83}};
    // Old values are written straight into rv_lmat, indexed by layer, x and y, at x = 5 to 16 on
    // row 5. The marked line must end at 5 + 11 to cover all twelve cases, so a new row needs a
    // longer line.
    for (size_t i = 0; i < std::size(cases); i++)
        rv_lmat[0][5 + i][5] = (unsigned char)cases[i].before;
    ASSERT_EQ(frame([] { markfixpath(5, 5, 5 + 11, 5, 0); }), 0);
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(rv_lmat[0][5 + i][5], cases[i].after) << cases[i].before;
}

// Checks a straight fixed segment against the set of points within one radius of its centre line,
// which is a rectangle with round ends, or a disc when both ends coincide.
TEST_F(FixTest, StraightSegmentCoversItsCapsule)
{
    board();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(500, 9500), wid(1, 300);
    for (int s = 0; s < seeds(); s++) {
        SCOPED_TRACE(s);
        clearlayers();
        lay_poly_point pts[2] = {{(float)pos(rng), (float)pos(rng), 0},
                                 {(float)pos(rng), (float)pos(rng), 0}};
        // Round 0 meets both conditions, so it tests a dot; rounds 4 and 8 give horizontal
        // segments.
        if (s % 4 == 0)
            pts[1].y = pts[0].y;        // axis-parallel
        if (s % 7 == 0)
            pts[1] = pts[0];            // a dot
        double w = wid(rng), clear = 40;
        ASSERT_EQ(frame([&] { rd_fillpathseg(pts, 2, 0, 1, w, clear); }), 0);
        // The reach is half the path width plus half of 60, plus the clearance less 0.02, but at
        // least just over half the pitch, so that a thin path between two rows still marks cells.
        // Width 60 gives 99.98 and is raised to 120.01; width 200 gives 169.98.
        double r = std::max(120.01, (w + 60) / 2 + clear - 0.02);
        // linedinit stores the segment that each linedist call below measures against.
        linedinit(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
        int bad = 0;
        for (int x = 0; x < rv_xsize; x++)
            for (int y = 0; y < rv_ysize; y++) {
                double d = linedist(x * 240.0, y * 240.0);
                // Rounding may decide either way for a point exactly on the rim, so it is not
                // judged.
                if (fabs(d - r) < 1e-6)
                    continue;   // on the rim
                bad += ru_getlmat(x, y, 1) != (d <= r ? 88 : 0);
            }
        EXPECT_EQ(bad, 0);
    }
}

TEST_F(FixTest, CrossingFixedPathsShareCellsAndArcsAreBands)
{
    board();
    clearlayers();
    ASSERT_EQ(frame([] {
                  tb_fixpath(1, 0, 60, {{1200, 2400, 0}, {4800, 2400, 0}});
                  tb_fixpath(2, 0, 60, {{2400, 1200, 0}, {2400, 3600, 0}});
              }),
              0);
    // The first path runs along row 10 and the second along column 10, so (10, 10) is their only
    // common cell on the two centre lines. The next two cells lie on one path each.
    EXPECT_EQ(ru_getlmat(10, 10, 0), RC_SHARED);
    EXPECT_EQ(ru_getlmat(15, 10, 0), RC_FIXPATH);
    EXPECT_EQ(ru_getlmat(10, 14, 0), RC_FIXPATH);
    EXPECT_EQ(ru_getlmat(10, 10, 1), 0);
    // A quarter arc round (4800, 4800) from (6000, 4800) to (4800, 6000).
    ASSERT_EQ(frame([] { tb_fixpath(3, 1, 60, {{6000, 4800, 0}, {4800, 4800, 1}, {4800, 6000, 0}}); }),
              0);
    EXPECT_EQ(ru_getlmat(25, 20, 1), RC_FIXPATH);    // arc start
    // The root of 960² + 720² is 1200, the radius, so this point lies exactly on the arc; a
    // straight chord between the ends would pass it by.
    EXPECT_EQ(ru_getlmat(24, 23, 1), RC_FIXPATH);    // (960, 720) from the centre
    EXPECT_EQ(ru_getlmat(24, 24, 1), 0);             // 158 off the arc
    EXPECT_EQ(ru_getlmat(20, 20, 1), 0);             // the centre
}

// ---------------------------------------------------------------------------
// Split areas

TEST_F(FixTest, SplitForestAndLookUp)
{
    const int pnets[] = {7, 8};
    board(2, pnets);
    int outer = -1, inner = -1, other = -1, twin = -1, free_ = -1, top2 = -1;
    ASSERT_EQ(frame([&] {
                  outer = tb_split(9, 0, 1000, 1000, 6000, 6000);
                  inner = tb_split(10, 0, 2000, 2000, 3000, 3000);
                  other = tb_split(11, 0, 7000, 1000, 9000, 3000);
                  twin = tb_split(12, 0, 7000, 1000, 9000, 3000);     // same outline
                  free_ = tb_split(-1, 0, 4000, 4000, 5000, 5000);    // no net, in outer
                  top2 = tb_split(9, 1, 1000, 1000, 6000, 6000);
                  // Links are made in one pass over all areas, so this comes after the last
                  // tb_split.
                  rd_chainspowarealist();
              }),
              0);
    // Top level, last found first: the twin lies in `other`.
    EXPECT_EQ(rv_sparoot[0], other);
    EXPECT_EQ(rv_spa[other]->sibling, outer);
    EXPECT_EQ(rv_spa[outer]->sibling, -1);
    EXPECT_EQ(rv_spa[other]->child, twin);
    EXPECT_EQ(rv_spa[outer]->child, free_);
    EXPECT_EQ(rv_spa[free_]->sibling, inner);
    EXPECT_EQ(rv_sparoot[1], top2);

    struct Case {
        double x, y;
        int outermost, expect;
    };
    // The look-up gives the innermost area at a point, or the top-level one when outermost is set.
    // An area without a net still counts, as (4500, 4500) shows, and a point in no area gives -1.
    const Case cases[] = {
        {2500, 2500, 0, inner}, {2500, 2500, 1, outer}, {1500, 1500, 0, outer},
        {4500, 4500, 0, free_}, {8000, 2000, 0, twin},  {8000, 5000, 0, -1},
    };
    for (const Case &c : cases) {
        // Adding the flag tells the first two rows apart in a failure message: 2500 and 2501.
        SCOPED_TRACE(c.x + c.outermost);
        // -2 is never a valid answer, so it cannot be mistaken for the -1 of a point in no area.
        int r = -2;
        ASSERT_EQ(frame([&] { r = rd_getpowspa(c.x, c.y, -1, -1, 0, c.outermost); }), 0);
        EXPECT_EQ(r, c.expect);
    }
}

// ---------------------------------------------------------------------------
// Initial connectivity

struct ConnTest : FixTest {
    int smd = -1, th = -1;      // shape placements of an SMD pad and a drilled pad
    // Needs a board first. The drilled pad spans layers 0 and 1, the SMD pad has copper on layer 0
    // only.
    void pads()
    {
        th = tb_shape(tb_padstack(50, 0, 1, 30, 1), tb_square(0, 0, 1));
        smd = tb_shape(tb_padstack(50, 0, 0), tb_square(0, 0, 0));
    }
    // Appends a swap group and links it with the pin in both directions. The new element is the
    // last one, hence the index n - 1. It allocates, so callers run it inside a frame.
    int swap(int pin)
    {
        rt_swap_group *g = ru_mc_alcptrlelem(rv_pgswap, 100);
        g->pin = pin;
        rv_pin[pin]->swap = rv_pgswap.n - 1;
        return rv_pgswap.n - 1;
    }
};

// The path runs from cell (10, 10) to (20, 10), the places of a and b, while c lies ten rows off.
// Joined pins take one tree number together with the path, and their swap groups become fixed; c
// keeps its own tree and stays swappable.
TEST_F(ConnTest, PinsJoinedByAFixedPathShareATree)
{
    board();
    pads();
    int a = -1, b = -1, c = -1, sa = -1, sb = -1, sc = -1;
    ASSERT_EQ(frame([&] {
                  a = tb_pin(smd, 10, 10, 1);
                  b = tb_pin(smd, 20, 10, 1);
                  c = tb_pin(smd, 20, 20, 1);
                  sa = swap(a);
                  sb = swap(b);
                  sc = swap(c);
                  tb_fixpath(1, 0, 60, {{2400, 2400, 0}, {4800, 2400, 0}});
                  rd_statconcheck();
              }),
              0);
    EXPECT_EQ(rv_pin[a]->owntree, rv_pin[b]->owntree);
    EXPECT_EQ(rv_pin[a]->tree, rv_pin[b]->tree);
    EXPECT_EQ(rv_lfixp[0]->owntree, rv_pin[a]->owntree);
    EXPECT_NE(rv_pin[c]->owntree, rv_pin[a]->owntree);
    EXPECT_EQ(rv_pgswap[sa]->fixed, 1);
    EXPECT_EQ(rv_pgswap[sb]->fixed, 1);
    EXPECT_EQ(rv_pgswap[sc]->fixed, 0);
}

// A negative tree stands for a plane. The drilled pin gets one because it passes through the power
// layer; the SMD pin of the same net has no copper there and keeps an ordinary positive tree.
TEST_F(ConnTest, ThroughHolePinOfAPowerLayerNetIsOnThePlane)
{
    const int pnets[] = {7};
    board(1, pnets);
    pads();
    int t = -1, s = -1;
    ASSERT_EQ(frame([&] {
                  t = tb_pin(th, 10, 10, 7);
                  s = tb_pin(smd, 20, 10, 7);
                  rd_statconcheck();
              }),
              0);
    EXPECT_LT(rv_pin[t]->owntree, 0);
    EXPECT_EQ(rv_pin[t]->anchored, 1);
    EXPECT_GT(rv_pin[s]->owntree, 0);
}

TEST_F(ConnTest, AreasAndOverlappingPads)
{
    board();
    pads();
    int p1 = -1, p2 = -1, p3 = -1, p4 = -1, plane = -1, jct = -1;
    ASSERT_EQ(frame([&] {
                  p1 = tb_pin(smd, 10, 10, 3);      // on the plane-anchored area
                  p2 = tb_pin(smd, 30, 10, 3);      // on junction copper
                  // Both pins sit in the same cell, so only their overlapping pads can join them.
                  p3 = tb_pin(th, 30, 20, 3);       // pads overlap p4's
                  p4 = tb_pin(th, 30, 20, 3);
                  plane = tb_copper(3, 0, tb_rect(2000, 2000, 2600, 2600), 4, 1);
                  jct = tb_copper(3, -1, tb_rect(7000, 2300, 7400, 2500), 4, 0);
                  rd_statconcheck();
              }),
              0);
    // Plane trees are stored inverted, so ~1 is -2. Without power layers the first area plane is
    // number 1; the golden board has one power layer, and its area plane becomes ~2.
    EXPECT_EQ(rv_pin[p1]->owntree, ~1);
    EXPECT_EQ(rv_cop[plane]->tree, 0);
    EXPECT_EQ(rv_pin[p2]->owntree, rv_cop[jct]->tree);
    EXPECT_EQ(rv_pin[p3]->owntree, rv_pin[p4]->owntree);
    EXPECT_GT(rv_pin[p2]->owntree, 0);
}

// Calls the merge directly, so the positions of the items do not matter. The plane number and the
// anchored flag pass from pin a to the path, and then from the path to pin b.
TEST_F(ConnTest, MergeRulesAndFaults)
{
    board();
    pads();
    int a = -1, b = -1, f = -1, other = -1;
    ASSERT_EQ(frame([&] {
                  a = tb_pin(smd, 10, 10, 1);
                  b = tb_pin(smd, 30, 30, 1);
                  f = tb_fixpath(1, 1, 60, {{9600, 1200, 0}, {9600, 2400, 0}});
                  other = tb_pin(smd, 20, 20, 2);
              }),
              0);
    // A negative tree wins; the other tree is renamed to it.
    rv_pin[a]->owntree = rv_pin[a]->tree = ~5;
    rv_pin[a]->anchored = 1;
    ASSERT_EQ(frame([&] { updinitree(IT_FIXPATH, f, IT_PIN, a); }), 0);
    EXPECT_EQ(rv_lfixp[f]->owntree, ~5);
    EXPECT_EQ(rv_lfixp[f]->anchored, 1);
    ASSERT_EQ(frame([&] { updinitree(IT_PIN, b, IT_FIXPATH, f); }), 0);
    EXPECT_EQ(rv_pin[b]->owntree, ~5);
    EXPECT_EQ(rv_pin[b]->anchored, 1);

    // Items of different nets must not be merged: a is in net 1 and the other pin in net 2. The
    // second fault comes from an item type the merge does not accept.
    EXPECT_EQ(frame([&] { updinitree(IT_PIN, a, IT_PIN, other); }), -1);
    EXPECT_EQ(r_interr, 1151);
    EXPECT_EQ(frame([&] { updinitree(IT_PLAYER, 0, IT_PIN, a); }), -1);
    EXPECT_EQ(r_interr, 1150);
}

// A small board with every kind of fixed copper and a split plane, as a
// golden dump of both layers with the forest and the trees.
TEST_F(ConnTest, GoldenBoardWithSplitPlane)
{
    const int pnets[] = {7};
    board(1, pnets, 4800, 2400);
    pads();
    std::string got;
    // Fixed copper is placed in matrix units, so caller positions need the offsets added.
    auto at = [](double x, double y) { return lay_poly_point{(float)(x + rv_plxoff), (float)(y + rv_plyoff), 0}; };
    ASSERT_EQ(frame([&] {
                  lay_poly_point *k = tb_rect(3000 + rv_plxoff, 1200 + rv_plyoff, 3600 + rv_plxoff,
                                              1800 + rv_plyoff);
                  // The keep-out is marked before the paths, and its cells stay blocked when the
                  // net 1 path is drawn over them, as value 80 does in the marking test.
                  rd_plcpolyelem(k, 4, 0, PP_FORBID, 0);
                  ru_mc_relblk(k);
                  lay_poly_point *c = tb_rect(600 + rv_plxoff, 600 + rv_plyoff, 1500 + rv_plxoff,
                                              1200 + rv_plyoff);
                  // Two separate steps: this one marks the cells for the dump, and tb_copper adds
                  // the record that the connectivity check works on. The outline is still needed
                  // there, so it is not released here as k was.
                  rd_plcpolyelem(c, 4, 1, PP_COPPER, 0);
                  tb_copper(3, 1, c, 4, 1);
                  // In the dump this path fills two rows because it runs midway between them and
                  // reaches just over half a pitch; the net 2 path lies on a column and fills only
                  // that one.
                  tb_fixpath(1, 0, 60, {at(1200, 1800), at(3900, 1800)});
                  tb_fixpath(2, 0, 60, {at(2400, 600), at(2400, 2100)});
                  int cx = (int)((4200 + rv_plxoff) / 240), cy = (int)((600 + rv_plyoff) / 240);
                  tb_pin(th, cx, cy, 7);                                  // on the plane
                  cx = (int)((600 + rv_plxoff) / 240);
                  cy = (int)((1920 + rv_plyoff) / 240);
                  tb_pin(th, cx, cy, 9);                                  // in the split area
                  tb_pin(smd, cx + 4, cy, 3);                             // beside the area
                  tb_pin(th, (int)((1200 + rv_plxoff) / 240), (int)((960 + rv_plyoff) / 240), 3);
                  tb_split(9, 0, 0 + rv_plxoff, 1500 + rv_plyoff, 1500 + rv_plxoff, 2400 + rv_plyoff);
                  // The forest is chained before the check that ties the net 9 pin to its split
                  // area.
                  rd_chainspowarealist();
                  rd_statconcheck();
              }),
              0);
    got = rh_dumpall();
    got += "split root " + std::to_string(rv_sparoot[0]) + "\n";
    for (int i = 0; i < rv_pin.n; i++)
        got += "pin " + std::to_string(i) + " tree " + std::to_string(rv_pin[i]->owntree) +
               " anchored " + std::to_string(rv_pin[i]->anchored) + "\n";
    got += "split tree " + std::to_string(rv_spa[0]->tree) + "\n";
    // Border ring '#', keep-out 'X' under the net 1 path except its corner
    // cells, the paths of nets 1 and 2 crossing in shared cells 'S', the
    // copper area '0' on layer 1 under the drilled net 3 pin, which joins
    // the area's plane (tree ~2); the net 7 pin is on its power layer (~1),
    // the net 9 pin in its split area (tree 2).
    const char *golden = R"(layer 0
#########################
#########################
#########################
###.........F.........###
###.P..FPFFFSFFXXXF...###
###....FFFFFSFXXXXF...###
###.........F.XXXX....###
###.........F.XXXX....###
###....P....F.........###
###.........F.........###
###.........F......P..###
###...................###
#########################
#########################
#########################
layer 1
#########################
#########################
#########################
###...................###
###.P.................###
###...................###
###...................###
###.00000.............###
###.00000.............###
###.00000.............###
###..0000..........P..###
###...................###
#########################
#########################
#########################
split root 0
pin 0 tree -2 anchored 1
pin 1 tree 2 anchored 1
pin 2 tree 1 anchored 1
pin 3 tree -3 anchored 1
split tree 2
)";
    // On a mismatch the whole new dump is printed, so it can be compared with the golden text row
    // by row; the top row is the highest y.
    EXPECT_EQ(got, golden) << got;
}

} // namespace
