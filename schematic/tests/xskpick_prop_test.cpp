// Independent check of the pick: on random clicks over generated plans the
// editor's pick gives the placement that a brute-force choice over every
// named placement gives, with the box distances measured by GEOS in world
// coordinates (the boxes of quarter-turned placements stay boxes); and on
// random areas and lines the graphic that the same choice over every
// polygon gives.
#include <geos_c.h>
#include <math.h>

#include <random>

#include "schematic/capelem.h"
#include "schematic/caprec.h"
#include "schematic/capsize.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/tests/xskfix.h"

namespace {

using schematic::cap_figure_node;
using schematic::pooll;

// Owns the GEOS context that the _r calls take. Declared at the top of a test, it outlives the
// geometries made from it there.
struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
};

GEOSGeometry *box(GEOSContextHandle_t h, double lx, double ly, double ux, double uy)
{
    // GEOS wants a closed ring, so four corners take five points with the first one repeated. The
    // ring takes over the sequence and the polygon takes over the ring, which leaves the caller a
    // single geometry to destroy.
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, 5, 2);
    const double xs[5] = {lx, ux, ux, lx, lx}, ys[5] = {ly, ly, uy, uy, ly};
    for (int i = 0; i < 5; i++) {
        GEOSCoordSeq_setX_r(h, s, i, xs[i]);
        GEOSCoordSeq_setY_r(h, s, i, ys[i]);
    }
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

// The placement the rules choose: signed distance to the box outline,
// inside divided by half the box's width plus height; strictly below the
// catch distance, ties to the later one.
cap_figure_node *oracle(GEOSContextHandle_t h, double x, double y, double maxdist)
{
    cap_figure_node *best = nullptr;
    double bd = 1e30;
    GEOSGeometry *pt = GEOSGeom_createPointFromXY_r(h, x, y);
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_NREF)
            continue;
        auto *r = static_cast<schematic::cap_nref *>(pooll[n->poolidx]->data);
        int m = schematic::c_getrefmac(n->poolidx);
        auto *mac = static_cast<schematic::cap_macro *>(pooll[m]->data);
        double lx, ly, ux, uy;
        // Only bit 0 of mirror enters the transform. The macro's box and origin go in, and the box
        // comes back in world coordinates, where the click is.
        schematic::c_tfrectbound(r->x, r->y, r->angle, r->mirror & 1, mac->mnx, mac->mny,
                                 mac->mlx, mac->mly, mac->mux, mac->muy, &lx, &ly, &ux, &uy);
        GEOSGeometry *b = box(h, lx, ly, ux, uy);
        // The distance is taken to the outline, because the distance from a filled polygon to a
        // point within it is 0 and would lose the depth.
        GEOSGeometry *edge = GEOSBoundary_r(h, b);
        double d;
        GEOSDistance_r(h, edge, pt, &d);
        // GEOSContains_r answers 2 on an error, hence the test for 1. Five units deep in a 40 by
        // 20 box gives -5 / 30 = -0.17, in a 20 by 10 box -5 / 15 = -0.33, so the smaller box wins
        // where both hold the click. The 0.01 keeps a box without extent from dividing by zero.
        if (GEOSContains_r(h, b, pt) == 1)
            d = -d / fmax(((mac->mux - mac->mlx) + (mac->muy - mac->mly)) / 2, 0.01);
        GEOSGeom_destroy_r(h, edge);
        GEOSGeom_destroy_r(h, b);
        if (d < maxdist && d <= bd) {
            bd = d;
            best = n;
        }
    }
    GEOSGeom_destroy_r(h, pt);
    return best;
}

TEST_F(XskHeadless, PlacementPickAgreesWithABruteForceChoice)
{
    Geos g;
    for (unsigned seed : {1u, 7u}) {
        pg_params p;
        pg_defaults(&p);
        p.seed = seed;
        p.symbols = 40;
        p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
        ASSERT_EQ(xsk::eload(1, "plan.ddb", "plan"), 0);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> ux(schematic::cp.xl, schematic::cp.xu),
            uy(schematic::cp.yl, schematic::cp.yu);
        int hits = 0;
        for (int i = 0; i < 2000; i++) {
            // Twice the catch distance of the graphics test; the pick and the oracle must get the
            // same value.
            double x = ux(rng), y = uy(rng), md = 2 * XSK_PICKDIST;
            cap_figure_node *n = nullptr;
            int r = xsk::pickfelem(x, y, 0, md, &n, nullptr, nullptr);
            cap_figure_node *o = oracle(g.h, x, y, md);
            // The node counts only when the pick reports 1. Any other result is compared as null,
            // so a click that misses must miss in both.
            ASSERT_EQ(r == 1 ? n : nullptr, o) << "seed " << seed << " at " << x << ", " << y;
            hits += o != nullptr;
        }
        // Without a minimum of hits, two answers of "nothing" on every click would also pass.
        EXPECT_GT(hits, 100) << "the clicks reach placements";
    }
}

GEOSGeometry *ring(GEOSContextHandle_t h, const schematic::cap_polygon *g, int closed)
{
    // A closed ring of four corners gets five points, and i % pn turns index 4 back into corner 0.
    // Only x and y are read, so the outline is right for straight segments alone.
    int n = g->pn + (closed ? 1 : 0);
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, n, 2);
    for (int i = 0; i < n; i++) {
        GEOSCoordSeq_setX_r(h, s, i, g->pts[i % g->pn].x);
        GEOSCoordSeq_setY_r(h, s, i, g->pts[i % g->pn].y);
    }
    if (!closed)
        return GEOSGeom_createLineString_r(h, s);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

// Graphics: areas by their signed distance (negative inside), lines by
// their distance; at most the catch distance, ties to the later one.
cap_figure_node *polyoracle(GEOSContextHandle_t h, double x, double y, double maxdist)
{
    cap_figure_node *best = nullptr;
    double bd = 1e30;
    GEOSGeometry *pt = GEOSGeom_createPointFromXY_r(h, x, y);
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_POLY)
            continue;
        auto *g = static_cast<schematic::cap_polygon *>(pooll[n->poolidx]->data);
        int closed = g->ptype == 1;
        GEOSGeometry *a = ring(h, g, closed);
        double d;
        if (closed) {
            GEOSGeometry *edge = GEOSBoundary_r(h, a);
            GEOSDistance_r(h, edge, pt, &d);
            if (GEOSContains_r(h, a, pt) == 1)
                d = -d;
            GEOSGeom_destroy_r(h, edge);
        } else {
            GEOSDistance_r(h, a, pt, &d);
        }
        GEOSGeom_destroy_r(h, a);
        if (d <= maxdist && fabs(d) <= fabs(bd)) {
            bd = d;
            best = n;
        }
    }
    GEOSGeom_destroy_r(h, pt);
    return best;
}

TEST_F(XskHeadless, GraphicsPickAgreesWithABruteForceChoice)
{
    Geos g;
    // Database units in a millimetre: 960 an inch divided by 25.4.
    const double mm = 37.795275590551185;
    ASSERT_GE(schematic::c_newelem("g.ddb", 800, "p", 200 * mm, 200 * mm), 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(10 * mm, 190 * mm), w(2 * mm, 30 * mm);
    for (int k = 0; k < 40; k++) {
        double x = u(rng), y = u(rng), a = w(rng), b = w(rng);
        lay_poly_point p[4] = {};
        // Every third graphic, from k = 0, is an open line along the first three corners, an L;
        // the others are closed rectangles.
        int area = k % 3 != 0, n = area ? 4 : 3;
        const double xs[4] = {0, a, a, 0}, ys[4] = {0, 0, b, b};
        for (int i = 0; i < n; i++) {
            p[i].x = (float)(x + xs[i]);
            p[i].y = (float)(y + ys[i]);
        }
        int idx = schematic::ci_newpoly(0, area ? 1 : 0, p, n);
        // List order matters here, as ties go to the later node in both the pick and the oracle.
        ASSERT_NE(schematic::c_creafiglist(schematic::c_flinsptr(idx), idx), nullptr);
    }
    std::uniform_real_distribution<double> c(0, 200 * mm);
    int hits = 0;
    for (int i = 0; i < 3000; i++) {
        double x = c(rng), y = c(rng), md = XSK_PICKDIST;
        cap_figure_node *n = nullptr;
        int r = xsk::pickfelem(x, y, 2, md, &n, nullptr, nullptr);
        cap_figure_node *o = polyoracle(g.h, x, y, md);
        ASSERT_EQ(r == 1 ? n : nullptr, o) << "at " << x << ", " << y;
        hits += o != nullptr;
    }
    EXPECT_GT(hits, 300);
}

} // namespace
