// Copper fill on small hand-made layouts: the outline alone, obstacles of
// other nets, same-net items, thermal spokes, layer codes, net distances,
// emptying and undo.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"
#include "placement/tests/cffix.h"
#include "placement/tests/cfgeos.h"

namespace {

class CopFill : public CfModel {
protected:
    cg_ctx g;
    // Refreshed by fill() just before the command runs, so a test can later ask
    // cf_newpolys(before) what has been added since that fill.
    std::set<lay_figure_node *> before;

    // Type 7 is the element that ecopfill fills. The default is a square of side 1000, which the
    // expected areas and coordinates in the tests rely on.
    lay_figure_node *area(int layer, int net, double xl = 0, double yl = 0, double xu = 1000,
                          double yu = 1000)
    {
        return cf_addpoly(7, layer, net, cf_rect(xl, yl, xu, yu));
    }
    // Returns only the polygons that this run created, by comparing against a snapshot taken
    // first. The result code is checked with EXPECT because an ASSERT cannot be used in a function
    // that returns a value.
    std::vector<lay_figure_node *> fill(lay_figure_node *a)
    {
        before = cf_nodes();
        // A null element goes with a first argument of 1, a given element with 0.
        EXPECT_EQ(ecopfill(a ? 0 : 1, a), 0);
        return cf_newpolys(before);
    }
    // Union of the copper polygons given.
    GEOSGeometry *copper(const std::vector<lay_figure_node *> &v)
    {
        std::vector<GEOSGeometry *> gs;
        for (lay_figure_node *f : v)
            gs.push_back(cg_poly(g.h, cf_rec(f)->points, cf_rec(f)->npoints));
        return cg_union(g.h, gs);
    }
    // A via of the net with a square pad of side 60 at (x, y).
    lay_figure_node *via(double x, double y, int net)
    {
        int mac = sf_mac(102, "VIA60");
        // The pad is added only while the macro's pool element has no successor, so several vias
        // in one test do not stack up pads in the shared macro.
        if (pooll[mac]->next < 0) {
            sf_content(mac, {sf_poly(0, 1, {{-30, -30, 0}, {30, -30, 0}, {30, 30, 0}, {-30, 30, 0}})});
            // The header's box is set by hand and has to agree with the pad, which spans -30 to 30
            // on both axes.
            lay_macro_header *h = sf_hdr(mac);
            h->lx = h->ly = -30;
            h->ux = h->uy = 30;
        }
        int idx = sf_uref(mac, (float)x, (float)y, 0, 0, 0, net);
        return l_creafiglist(l_flinsptr(idx), idx);
    }
    double area(GEOSGeometry *x)
    {
        double a = 0;
        GEOSArea_r(g.h, x, &a);
        return a;
    }
};

TEST_F(CopFill, EmptyAreaGivesOneRoundedPolygon)
{
    lay_figure_node *a = area(0, -1);
    auto v = fill(a);
    ASSERT_EQ(v.size(), 1u);
    lay_poly_rec *r = cf_rec(v[0]);
    EXPECT_EQ(r->ptype, 1);
    EXPECT_EQ(r->net, -1);
    EXPECT_EQ(r->layer, 0);
    // Each corner rounded with radius d loses d*d - pi*d*d/4, so four corners lose (4 - pi)*d*d.
    // With d = 10 that would be about 86 of the 1,000,000 square units.
    double d = cf_minstruct + 0.01;
    GEOSGeometry *c = copper(v);
    EXPECT_NEAR(area(c), 1e6 - (4 - M_PI) * d * d, 1.0);
    GEOSGeom_destroy_r(g.h, c);
    // Only points of kind 0 lie on the outline as corners. Points of other kinds, such as arc
    // centres, are left out of the bounds check.
    for (int i = 0; i < r->npoints; i++)
        if (r->points[i].kind == 0) {
            EXPECT_GE(r->points[i].x, -0.02);
            EXPECT_LE(r->points[i].x, 1000.02);
        }
}

TEST_F(CopFill, AreaTooNarrowToShrinkWarnsAndFillsUnshrunk)
{
    // Static because the hook's lambda captures nothing. The vector therefore outlives the test
    // body and has to be cleared before use.
    static std::vector<std::string> msgs;
    msgs.clear();
    cf_msghook = [](void *, const char *m) { msgs.push_back(m); };
    // The strip is only cf_minstruct high, so moving both long sides inward by half of that or
    // more leaves no interior. The fill still has to produce one polygon, with exactly one
    // warning.
    lay_figure_node *a = area(0, -1, 0, 0, 1000, cf_minstruct);
    auto v = fill(a);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], CF_WARNMSG);
    EXPECT_EQ(v.size(), 1u);
}

TEST_F(CopFill, NonFillElementOrOtherClassDoesNothing)
{
    // For an element of another type the command still returns 0, which fill() checks, but it adds
    // no polygon.
    lay_figure_node *k = cf_addpoly(2, 0, -1, cf_rect(0, 0, 100, 100));
    EXPECT_TRUE(fill(k).empty());
    // With this class both commands refuse with -1, even when called without an element.
    planclass = 102;
    EXPECT_EQ(ecopfill(1, nullptr), -1);
    EXPECT_EQ(cf_errstat, CF_ECLASS);
    EXPECT_EQ(ecopclear(1, nullptr), -1);
}

// Test name from a case's description.
template <class T> std::string casename(const ::testing::TestParamInfo<T> &info)
{
    std::string n;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char *c = info.param.what; *c; c++)
        n += isalnum((unsigned char)*c) ? *c : '_';
    return n;
}

// Each foreign obstacle: the copper keeps the fill distance from it, stays in
// the area and matches the reference area.
struct ObstCase {
    const char *what;
    // 1 in the cases described as octagonal, 0 in those described as round.
    int tracemode;
    int path;                   // 0 polygon (type below), 1 straight, 2 arc
    // Read only when path is 0; the trace cases leave it at 0.
    int type;
};

// GoogleTest finds this overload by argument type and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const ObstCase &c, std::ostream *os)
{
    *os << c.what;
}

class CopFillObst : public CopFill, public ::testing::WithParamInterface<ObstCase> {};

TEST_P(CopFillObst, ClearsTheObstacle)
{
    const ObstCase &c = GetParam();
    cf_tracemode = c.tracemode;
    lay_figure_node *a = area(0, 3);
    GEOSGeometry *ob;
    if (c.path == 0) {
        std::vector<lay_poly_point> sq = cf_rect(400, 380, 620, 600);
        cf_addpoly(c.type, 0, 7, sq);
        ob = cg_poly(g.h, sq.data(), 4);
    } else {
        // The straight trace starts at x = -50, outside the area, so it also cuts the border. In
        // the arc the middle point of kind 1 is the centre, giving a radius of 300 around (500,
        // 500).
        std::vector<lay_poly_point> p =
            c.path == 1 ? std::vector<lay_poly_point>{{-50, 200, 0}, {700, 820, 0}}
                        : std::vector<lay_poly_point>{{200, 500, 0}, {500, 500, 1}, {800, 500, 0}};
        cf_addpath(0, 7, 30, p);
        GEOSGeometry *l = cg_line(g.h, p.data(), (int)p.size());
        // A trace of width 30 is its centre line grown by 15 on each side, with round ends. This
        // exact shape is the yardstick in both trace modes.
        ob = GEOSBuffer_r(g.h, l, 15, 32);
        GEOSGeom_destroy_r(g.h, l);
    }
    auto v = fill(a);
    ASSERT_FALSE(v.empty());
    GEOSGeometry *cu = copper(v);
    double dist = 0;
    GEOSDistance_r(g.h, cu, ob, &dist);
    // The small tolerance allows for rounding in the stored coordinates and for approximated arcs.
    EXPECT_GE(dist, cf_isodist - 0.05) << c.what;
    std::vector<lay_poly_point> ar = cf_rect(0, 0, 1000, 1000);
    GEOSGeometry *ag = cg_poly(g.h, ar.data(), 4);
    // What remains of the copper after taking the area away is copper outside it, which must be
    // next to nothing.
    GEOSGeometry *out = GEOSDifference_r(g.h, cu, ag);
    EXPECT_LT(area(out), 1.0) << c.what;
    std::vector<GEOSGeometry *> obs{ob};
    std::vector<double> ds{cf_isodist};
    // The distance check alone would accept far too little copper. Comparing with an independently
    // built reference to within 1 percent catches that.
    GEOSGeometry *ref = cg_reffill(g.h, ag, obs, ds, cf_minstruct);
    EXPECT_NEAR(area(cu), area(ref), 0.01 * area(ref)) << c.what;
    for (GEOSGeometry *x : {cu, ag, out, ref})
        GEOSGeom_destroy_r(g.h, x);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, CopFillObst,
    ::testing::Values(ObstCase{"copper area", 1, 0, 4}, ObstCase{"keepout", 1, 0, 2},
                      ObstCase{"octagonal trace", 1, 1, 0}, ObstCase{"round trace", 0, 1, 0},
                      ObstCase{"octagonal arc", 1, 2, 0}, ObstCase{"round arc", 0, 2, 0}),
    casename<ObstCase>);

TEST_F(CopFill, SameNetTraceAndAreaAreFlooded)
{
    lay_figure_node *a = area(0, 3);
    cf_addpath(0, 3, 30, {{100, 100, 0}, {900, 900, 0}});
    cf_addpoly(4, 0, 3, cf_rect(400, 400, 600, 600));
    // Mode 0 connects the via pad without spokes, so trace, area and pad together leave one
    // unbroken polygon.
    cf_thermalmode = 0;
    via(230, 630, 3);
    EXPECT_EQ(fill(a).size(), 1u);
}

// Spoke polygons among the new ones: rectangles as wide as a spoke.
int spokes(const std::vector<lay_figure_node *> &v)
{
    int n = 0;
    for (lay_figure_node *f : v) {
        lay_poly_rec *r = cf_rec(f);
        if (r->npoints != 4)
            continue;
        // Points 0 and 2 are opposite corners, so their differences give width and height. This
        // works only for spokes parallel to the axes.
        double w = fabs(r->points[2].x - r->points[0].x), h = fabs(r->points[2].y - r->points[0].y);
        n += fabs(std::min(w, h) - cf_spokewidth) < 0.01;
    }
    return n;
}

struct SpokeCase {
    const char *what;
    // Mode 0 floods the pad; 1 and 3 give the via spokes; 2 gives it none.
    int mode, maxspokes;
    double kxl, kyl, kxu, kyu; // keepout, none when kxl == kxu
    int want;
};

void PrintTo(const SpokeCase &c, std::ostream *os)
{
    *os << c.what;
}

class CopFillSpokes : public CopFill, public ::testing::WithParamInterface<SpokeCase> {};

TEST_P(CopFillSpokes, SpokesWhereTheyFit)
{
    const SpokeCase &c = GetParam();
    cf_thermalmode = c.mode;
    cf_maxspokes = c.maxspokes;
    lay_figure_node *a = area(0, 3);
    via(500, 500, 3);
    if (c.kxl != c.kxu)
        cf_addpoly(2, 0, -1, cf_rect(c.kxl, c.kyl, c.kxu, c.kyu));
    auto v = fill(a);
    EXPECT_EQ(spokes(v), c.want) << c.what;
    if (c.mode == 0) {
        EXPECT_EQ(v.size(), 1u) << "the pad is flooded";
    }
}

// The via pad covers 470 to 530 on both axes. The keepout from x = 380 to 455 therefore lies left
// of it and blocks one spoke of four, while the one from 490 to 510 sits inside the pad and
// removes them all.
INSTANTIATE_TEST_SUITE_P(
    Thermals, CopFillSpokes,
    ::testing::Values(SpokeCase{"direct", 0, 4, 0, 0, 0, 0, 0},
                      SpokeCase{"four spokes", 1, 4, 0, 0, 0, 0, 4},
                      SpokeCase{"limited to two", 1, 2, 0, 0, 0, 0, 2},
                      SpokeCase{"left end in a keepout", 1, 4, 380, 480, 455, 520, 3},
                      SpokeCase{"centre in a keepout", 1, 4, 490, 490, 510, 510, 0},
                      SpokeCase{"pins only, a via here", 2, 4, 0, 0, 0, 0, 0},
                      SpokeCase{"vias only", 3, 4, 0, 0, 0, 0, 4}),
    casename<SpokeCase>);

TEST_F(CopFill, LayerCodesFillTheirLayers)
{
    // Layers now run from 0 to 3. Code -1 means all of them, -6 the inner ones 1 and 2, -5 the top
    // one, a plain number that layer, and -3 yields no copper.
    cp.toplayer = 3;
    struct {
        int code;
        std::set<int> layers;
    } cases[] = {{-1, {0, 1, 2, 3}}, {-6, {1, 2}}, {-5, {3}}, {2, {2}}, {-3, {}}};
    for (auto &c : cases) {
        lay_figure_node *a = area(c.code, -1);
        std::set<int> got;
        for (lay_figure_node *f : fill(a))
            got.insert(cf_rec(f)->layer);
        EXPECT_EQ(got, c.layers) << c.code;
        ASSERT_EQ(ecopclear(0, a), 0);
        // The snapshot still dates from before the fill, so an empty result shows that clearing
        // took away everything the fill had added.
        EXPECT_TRUE(cf_newpolys(before).empty()) << c.code;
        // Removed so that the next code's fill does not meet this area.
        l_delfiglist(a);
    }
}

TEST_F(CopFill, NetDistanceWidensTheGap)
{
    nf_tree("A", 3);
    nf_tree("B", 7);
    nf_endtrees();
    // Only the obstacle's net gets the larger distance. The global maximum is raised with it,
    // because the tree's value is written directly here.
    ctreel[l_gettreeidx(7)]->mindist = (float)(3 * cf_isodist);
    maxctreerdist = 3 * cf_isodist;
    lay_figure_node *a = area(0, 3);
    std::vector<lay_poly_point> sq = cf_rect(400, 400, 600, 600);
    cf_addpoly(4, 0, 7, sq);
    auto v = fill(a);
    GEOSGeometry *cu = copper(v), *ob = cg_poly(g.h, sq.data(), 4);
    double d = 0;
    GEOSDistance_r(g.h, cu, ob, &d);
    EXPECT_GE(d, 3 * cf_isodist - 0.05);
    // The upper bound shows that the gap is no wider than the net asks for.
    EXPECT_LE(d, 3 * cf_isodist + 1.0);
    GEOSGeom_destroy_r(g.h, cu);
    GEOSGeom_destroy_r(g.h, ob);
}

TEST_F(CopFill, NarrowGapLeavesNoSliver)
{
    // two obstacles leave a channel narrower than the minimum structure size
    lay_figure_node *a = area(0, 3, 0, 0, 1000, 300);
    // After cf_isodist is kept from both sides, a channel of 0.6 * cf_minstruct is left. For a
    // minimum of 10 that is 6, too narrow for copper.
    double gap = 2 * (cf_isodist + 0.3 * cf_minstruct);
    // Both obstacles reach 10 beyond the area's edge, so the channel is the only way between the
    // left and right halves.
    cf_addpoly(2, 0, -1, cf_rect(300, -10, 500, 140));
    cf_addpoly(2, 0, -1, cf_rect(300, 140 + gap, 500, 310));
    auto v = fill(a);
    EXPECT_EQ(v.size(), 2u);
}

TEST_F(CopFill, EmptyingKeepsWhatReachesOut)
{
    lay_figure_node *a = area(0, 3);
    fill(a);
    // A hatched polygon (type 8) goes although its net differs from the area's. The type 4 polygon
    // of the same net 9 below stays.
    lay_figure_node *hatch = cf_addpoly(8, 0, 9, cf_rect(100, 100, 200, 200));
    // Reaches x = 1100, past the area's edge at 1000, and is therefore kept despite the matching
    // net and layer.
    lay_figure_node *out = cf_addpoly(4, 0, 3, cf_rect(900, 900, 1100, 1000));
    lay_figure_node *other = cf_addpoly(4, 0, 9, cf_rect(300, 300, 400, 400));
    lay_figure_node *lay1 = cf_addpoly(4, 1, 3, cf_rect(300, 300, 400, 400));
    std::set<lay_figure_node *> keep{a, out, other, lay1};
    ASSERT_EQ(ecopclear(1, nullptr), 0);
    std::set<lay_figure_node *> now = cf_nodes();
    EXPECT_EQ(now, keep);
    EXPECT_FALSE(now.count(hatch));
}

TEST_F(CopFill, EachCommandIsOneUndoStep)
{
    lay_figure_node *a = area(0, 3);
    std::set<lay_figure_node *> start = cf_nodes();
    ASSERT_FALSE(fill(a).empty());
    std::set<lay_figure_node *> filled = cf_nodes();
    ASSERT_EQ(ecopclear(0, a), 0);
    EXPECT_EQ(cf_nodes(), start);
    // The first undo brings back the cleared copper, the second removes the fill. The sets hold
    // node pointers, so restored elements must reappear as the same nodes.
    l_reststate();
    l_setupflist();
    EXPECT_EQ(cf_nodes(), filled);
    l_reststate();
    l_setupflist();
    EXPECT_EQ(cf_nodes(), start);
}

TEST_F(CopFill, MemoryFailureKeepsTheModelSound)
{
    lay_figure_node *a = area(0, 3);
    cf_addpoly(2, 0, -1, cf_rect(400, 400, 600, 600));
    cf_addpath(0, 7, 30, {{100, 100, 0}, {900, 150, 0}});
    std::set<lay_figure_node *> start = cf_nodes();
    int failed = 0;
    // Each round lets allocation fail at a different point of the command, in steps of 7 from 0 to
    // 399.
    for (long n = 0; n < 400; n += 7) {
        m_setfaillimit(n);
        int r = ecopfill(0, a);
        m_setfaillimit(-1);
        if (r) {
            failed++;
            EXPECT_EQ(cf_errstat, CF_EMEM);
        }
        // Runs after successes and failures alike: one undo must lead back to the starting nodes
        // in both cases.
        l_reststate();
        l_setupflist();
        EXPECT_EQ(cf_nodes(), start);
    }
    // Guards against a loop in which no allocation failure was ever provoked.
    EXPECT_GT(failed, 0);
}

} // namespace
