// Copper fill on generated boards, checked with GEOS: the fill copper keeps
// the fill distance from every foreign object, stays inside the fill area,
// matches the opening of (area minus grown obstacles) by the minimum
// structure size within 1 %, and after island deletion every piece touches
// the fill net. CF_BOARDS sets the number of boards (default 20).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "layout/laysize.h"
#include "layout/geometry/polycalc.h"
#include "placement/tests/cffix.h"
#include "placement/tests/cfgeos.h"
#include "testsupport/boardgen.h"

namespace {

// Runs the copper fill on seeded boards and measures the result with an independent geometry
// library. Set-up builds a board, adds a fill area, a keepout and a foreign copper area, and each
// test then snapshots the nodes, fills and separates new copper from old items. The old items are
// scanned through callbacks that sort them into foreign obstacles and copper of the fill net. The
// entries of raw, dist and mitre with the same index describe one obstacle, so they must be pushed
// together. Geometries collected here belong to the test, which has to destroy them or hand them
// to cg_union.
struct cb_obst {
    GEOSContextHandle_t h;
    int layer, net;
    std::vector<GEOSGeometry *> raw;   // foreign objects
    std::vector<double> dist;          // their clearance
    std::vector<int> mitre;            // polygon (grown with sharp corners)
    std::vector<GEOSGeometry *> own;   // copper of the fill net
};

// The scan callbacks get no context argument, so collect points this at its target before scanning
// and clears it afterwards.
cb_obst *cb;

int lchk(int layer)
{
    return layer == cb->layer || layer == LAY_LAYALL;
}

// No net, or a net without a tree, falls back to cf_isodist. The extra 0.01 is added only when the
// net's own distance is larger: with cf_isodist 10, a mindist of 12 gives 12.01 and one of 8 gives
// 10.
double ndist(int net)
{
    int t = net >= 0 ? l_gettreeidx(net) : -1;
    double m = t >= 0 ? ctreel[t]->mindist : 0.0;
    return m > cf_isodist ? m + 0.01 : cf_isodist;
}

int pcb(lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *)
{
    int t = rec->ptype;
    if (t != 1 && t != 2 && t != 4 && t != 8 && t != 9)
        return 0;
    GEOSGeometry *g = cg_poly(cb->h, pts, rec->npoints);
    // Type 2 stays an obstacle even on the fill net, because a keepout holds copper off whatever
    // its net.
    if (net == cb->net && t != 2) {
        cb->own.push_back(g);
        return 0;
    }
    cb->raw.push_back(g);
    cb->dist.push_back(ndist(net));
    cb->mitre.push_back(1);
    return 0;
}

int pathcb(lay_path_rec *rec, lay_poly_point *pts, int, int, int *)
{
    // The centre line is buffered by half the width, which yields the trace outline with round
    // ends. Its mitre flag is 0, so the reference grows it with round joins.
    GEOSGeometry *l = cg_line(cb->h, pts, rec->npoints);
    GEOSGeometry *g = GEOSBuffer_r(cb->h, l, rec->width / 2, 32);
    GEOSGeom_destroy_r(cb->h, l);
    if (rec->net == cb->net) {
        cb->own.push_back(g);
        return 0;
    }
    cb->raw.push_back(g);
    cb->dist.push_back(ndist(rec->net));
    cb->mitre.push_back(0);
    return 0;
}

int textcb(lay_text_rec *, double x, double y, double angle, int mirror, int, double size,
           const char *text, int)
{
    // A text counts as its bounding rectangle and is foreign to every net, so it takes the plain
    // cf_isodist.
    double lx, ly, ux, uy;
    l_gettextbound(x, y, angle, mirror, size, text, &lx, &ly, &ux, &uy);
    std::vector<lay_poly_point> r = cf_rect(lx, ly, ux, uy);
    cb->raw.push_back(cg_poly(cb->h, r.data(), 4));
    cb->dist.push_back(cf_isodist);
    cb->mitre.push_back(1);
    return 0;
}

class CopFillBoard : public CfModel, public ::testing::WithParamInterface<unsigned> {
protected:
    cg_ctx g;
    int fillnet = -1;
    lay_figure_node *fa = nullptr;
    std::vector<lay_poly_point> outline;

    void SetUp() override
    {
        CfModel::SetUp();
        bg_params bp;
        bg_defaults(&bp);
        bp.seed = GetParam();
        bp.nodes = 250;
        // Replaces the 100 set by the base class, so it has to come after the base SetUp and
        // before the board is built.
        planclass = -1;
        ASSERT_EQ(bg_build(&bp, nullptr), 0) << bg_errstat;
        cf_tracemode = 0;   // round ends, as the reference grows traces
        cf_thermalmode = 0;
        fillnet = ctreel[l_findcontree("GND")]->treenum;
        lay_poly_rec *bo = cf_rec(figlist);
        ASSERT_TRUE(bo && bo->ptype == LAY_POLY_OUTLINE);
        // The range comes back in globals, so it is copied at once into locals, inset by 30 on
        // each side.
        p_polyrange(bo->points, bo->npoints);
        double xl = p_polyxmin + 30, yl = p_polyymin + 30, xu = p_polyxmax - 30,
               yu = p_polyymax - 30;
        // an L-shaped area with an arc corner
        double mx = (xl + xu) / 2, my = (yl + yu) / 2, r = (yu - my) / 2;
        // The kind 2 point is the centre of a clockwise arc that rounds the inner corner of the L.
        // With mx = my = 100 and r = 40 it runs from (140, 100) about (140, 140) to (100, 140), a
        // quarter turn.
        outline = {{(float)xl, (float)yl, 0}, {(float)xu, (float)yl, 0},
                   {(float)xu, (float)my, 0}, {(float)(mx + r), (float)my, 0},
                   {(float)(mx + r), (float)(my + r), 2}, {(float)mx, (float)(my + r), 0},
                   {(float)mx, (float)yu, 0}, {(float)xl, (float)yu, 0}};
        int layer = GetParam() % 2;
        fa = cf_addpoly(7, layer, fillnet, outline);
        // a keepout of no net and a foreign copper area inside the fill area
        double kx = xl + (GetParam() * 97 % 5 + 1) * (xu - xl) / 8;
        // kx lies 1 to 5 eighths across the area depending on the seed: seed 1 gives 97 % 5 + 1 =
        // 3, seed 2 gives 5.
        cf_addpoly(2, layer, -1, cf_rect(kx, yl + 40, kx + 70, yl + 130));
        cf_addpoly(4, layer, ctreel[0]->treenum == fillnet ? ctreel[1]->treenum
                                                           : ctreel[0]->treenum,
                   cf_rect(kx + 150, my - 40, kx + 190, my + 40));
        ASSERT_GE(l_setupflist(), 0);
    }

    // The foreign objects and own copper of the layer, from every node that
    // is not new since `before`.
    void collect(cb_obst &o, const std::set<lay_figure_node *> &before)
    {
        o.h = g.h;
        o.layer = cf_rec(fa)->layer;
        o.net = fillnet;
        cb = &o;
        // The snapshot must predate the fill, or the new copper would be scanned as an obstacle to
        // itself. The fill area is skipped because it is only a boundary.
        for (lay_figure_node *f = figlist; f; f = f->next)
            if (before.count(f) && f != fa) {
                ASSERT_EQ(l_scanflist(f, 0, 0, 0, 0, 1, nullptr, pcb, pathcb, textcb, nullptr,
                                      lchk, nullptr),
                          0);
            }
        cb = nullptr;
    }
    // The union merges overlapping and adjoining pieces, so the geometries in the result are
    // separate islands. The caller owns it.
    GEOSGeometry *copper(const std::vector<lay_figure_node *> &v)
    {
        std::vector<GEOSGeometry *> gs;
        for (lay_figure_node *f : v)
            gs.push_back(cg_poly(g.h, cf_rec(f)->points, cf_rec(f)->npoints));
        return cg_union(g.h, gs);
    }
    double area(const GEOSGeometry *x)
    {
        double a = 0;
        GEOSArea_r(g.h, x, &a);
        return a;
    }
};

TEST_P(CopFillBoard, MatchesTheReference)
{
    // The reference removes no islands, so the fill must keep them too for the areas to agree.
    cf_islandmode = 0;
    std::set<lay_figure_node *> before = cf_nodes();
    ASSERT_EQ(ecopfill(1, nullptr), 0);
    std::vector<lay_figure_node *> v = cf_newpolys(before);
    ASSERT_FALSE(v.empty());
    cb_obst o;
    collect(o, before);
    GEOSGeometry *cu = copper(v);
    GEOSGeometry *ag = cg_poly(g.h, outline.data(), (int)outline.size());

    // clearance to every foreign object
    const GEOSPreparedGeometry *pcu = GEOSPrepare_r(g.h, cu);
    for (size_t i = 0; i < o.raw.size(); i++) {
        double d = 0;
        GEOSPreparedDistance_r(g.h, pcu, o.raw[i], &d);
        // the reduction of the chained pieces may move an edge by its tolerance
        EXPECT_GE(d, o.dist[i] - CF_REDTOL - 0.05) << "object " << i;
        // Stops at the first violation, so one misplaced edge does not report a failure for object
        // after object.
        if (d < o.dist[i] - CF_REDTOL - 0.05)
            break;
    }
    // The prepared geometry only borrows cu, so it goes first while cu is still needed below.
    GEOSPreparedGeom_destroy_r(g.h, pcu);
    // inside the area (within the reduction tolerance)
    GEOSGeometry *agw = GEOSBuffer_r(g.h, ag, CF_REDTOL, 8);
    GEOSGeometry *out = GEOSDifference_r(g.h, cu, agw);
    EXPECT_LT(area(out), 0.01);
    GEOSGeom_destroy_r(g.h, out);
    GEOSGeom_destroy_r(g.h, agw);

    // area of the opening
    std::vector<GEOSGeometry *> grown;
    for (size_t i = 0; i < o.raw.size(); i++) {
        // Polygons grow with sharp corners and traces with round ones; using one style for both
        // would shift the reference area at the corners.
        grown.push_back(o.mitre[i] ? GEOSBufferWithStyle_r(g.h, o.raw[i], o.dist[i], 8,
                                                           GEOSBUF_CAP_ROUND,
                                                           GEOSBUF_JOIN_MITRE, 10)
                                   : GEOSBuffer_r(g.h, o.raw[i], o.dist[i], 32));
        GEOSGeom_destroy_r(g.h, o.raw[i]);
    }
    GEOSGeometry *u = cg_union(g.h, grown);
    GEOSGeometry *d = GEOSDifference_r(g.h, ag, u);
    // Shrinking and growing back drops whatever is narrower than twice cf_minstruct. With a value
    // of 4, a strip 7 wide vanishes, while one 10 wide shrinks to 2 and returns to 10.
    GEOSGeometry *e = GEOSBuffer_r(g.h, d, -cf_minstruct, 32);
    GEOSGeometry *ref = GEOSBuffer_r(g.h, e, cf_minstruct, 32);
    EXPECT_NEAR(area(cu), area(ref), 0.01 * area(ref));
    for (GEOSGeometry *x : {cu, ag, u, d, e, ref})
        GEOSGeom_destroy_r(g.h, x);
    for (GEOSGeometry *x : o.own)
        GEOSGeom_destroy_r(g.h, x);
}

TEST_P(CopFillBoard, IslandsAreDeleted)
{
    cf_islandmode = 1;
    std::set<lay_figure_node *> before = cf_nodes();
    ASSERT_EQ(ecopfill(1, nullptr), 0);
    std::vector<lay_figure_node *> v = cf_newpolys(before);
    cb_obst o;
    collect(o, before);
    // cg_union takes over and clears o.own, leaving only o.raw to be freed below.
    GEOSGeometry *own = cg_union(g.h, o.own);
    GEOSGeometry *cu = copper(v);
    int n = GEOSGetNumGeometries_r(g.h, cu);
    const GEOSPreparedGeometry *pown = GEOSPrepare_r(g.h, own);
    for (int i = 0; i < n; i++) {
        double d = 0;
        GEOSPreparedDistance_r(g.h, pown, GEOSGetGeometryN_r(g.h, cu, i), &d);
        EXPECT_LE(d, 0.05) << "piece " << i;
    }
    GEOSPreparedGeom_destroy_r(g.h, pown);
    for (GEOSGeometry *x : {own, cu})
        GEOSGeom_destroy_r(g.h, x);
    for (GEOSGeometry *x : o.raw)
        GEOSGeom_destroy_r(g.h, x);
    // the fill without island deletion leaves more pieces
    l_reststate();
    // The first fill's polygons must be gone before the second run, or cf_newpolys would count
    // both fills against the same snapshot.
    l_setupflist();
    cf_islandmode = 0;
    ASSERT_EQ(ecopfill(1, nullptr), 0);
    EXPECT_GE(cf_newpolys(before).size(), v.size());
}

// Thermal modes on real pins and vias: spokes only where the mode asks.
class CopFillThermal : public CopFillBoard {};

TEST_P(CopFillThermal, ModesChoosePinsOrVias)
{
    cf_islandmode = 0;
    std::vector<std::pair<double, double>> vias;
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (pooll[f->poolidx]->type == LAY_PT_UNREF) {
            auto *r = static_cast<lay_unnamed_ref *>(pooll[f->poolidx]->data);
            if (r->net == fillnet)
                vias.push_back({r->x, r->y});
        }
    ASSERT_FALSE(vias.empty());
    struct {
        int mode;
        bool pins, vias;
    } cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, false, true}};
    for (auto &c : cases) {
        cf_thermalmode = c.mode;
        std::set<lay_figure_node *> before = cf_nodes();
        ASSERT_EQ(ecopfill(1, nullptr), 0);
        int atpin = 0, atvia = 0;
        for (lay_figure_node *f : cf_newpolys(before)) {
            lay_poly_rec *r = cf_rec(f);
            if (r->npoints != 4)
                continue;
            // A spoke is recognised by shape: four points, with 0 and 2 as lower and upper
            // corners, and a shorter side equal to cf_spokewidth. At width 10, a 10 by 30
            // rectangle counts and a 12 by 30 one does not.
            double xl = r->points[0].x, yl = r->points[0].y, xu = r->points[2].x,
                   yu = r->points[2].y;
            if (fabs(std::min(xu - xl, yu - yl) - cf_spokewidth) > 0.01)
                continue;
            bool v = false;
            // A spoke covering a via centre of the fill net belongs to a via; the remaining ones
            // are put down to pins.
            for (auto &p : vias)
                v = v || (p.first >= xl - 0.01 && p.first <= xu + 0.01 &&
                          p.second >= yl - 0.01 && p.second <= yu + 0.01);
            (v ? atvia : atpin)++;
        }
        // Compares both ways, so a spoke where the mode forbids it fails just as a missing one
        // does.
        EXPECT_EQ(atpin > 0, c.pins) << "mode " << c.mode;
        EXPECT_EQ(atvia > 0, c.vias) << "mode " << c.mode;
        l_reststate();
        ASSERT_GE(l_setupflist(), 0);
    }
}

// The seed's parity picks the layer, so these two seeds cover both signal layers.
INSTANTIATE_TEST_SUITE_P(Generated, CopFillThermal, ::testing::Values(1u, 2u));

// An unset variable, a text that is no number, zero and negative values all give 20, so the suite
// is never empty.
unsigned nboards(void)
{
    const char *s = getenv("CF_BOARDS");
    int n = s ? atoi(s) : 20;
    return n > 0 ? (unsigned)n : 20u;
}

// The end of Range is exclusive; the default of 20 boards yields seeds 1 to 20.
INSTANTIATE_TEST_SUITE_P(Generated, CopFillBoard, ::testing::Range(1u, 1u + nboards()));

} // namespace
