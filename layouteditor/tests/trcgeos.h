// A second opinion on routed traces, on GEOS: the copper pieces of the
// loaded layout (collected by layout/tests/drcgeo.h) as GEOS geometries,
// paths grown by half their width with round ends, so that a trace's copper
// can be tested for touching its end pads and for the clearance to the
// copper of every other level without the editor's or the rule check's own
// geometry.
#ifndef LAYOUTEDITOR_TESTS_TRCGEOS_H
#define LAYOUTEDITOR_TESTS_TRCGEOS_H

#include <geos_c.h>

#include <vector>

#include "layout/tests/drcgeo.h"

namespace tg {

// One GEOS context with the shapes of a piece list, freed together.
struct copper {
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry *> g;      // per piece, null when not buildable

    explicit copper(const std::vector<dg::piece> &pieces)
    {
        for (const dg::piece &p : pieces)
            g.push_back(shape(p));
    }
    ~copper()
    {
        for (GEOSGeometry *x : g)
            if (x)
                GEOSGeom_destroy_r(h, x);
        GEOS_finish_r(h);
    }
    copper(const copper &) = delete;
    copper &operator=(const copper &) = delete;

    GEOSGeometry *shape(const dg::piece &p)
    {
        if (p.kind == 1) {
            GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, p.ln.size(), 2);
            for (size_t i = 0; i < p.ln.size(); i++)
                GEOSCoordSeq_setXY_r(h, s, i, p.ln[i].x(), p.ln[i].y());
            GEOSGeometry *l = GEOSGeom_createLineString_r(h, s);
            if (!l)
                return nullptr;
            GEOSGeometry *b = GEOSBuffer_r(h, l, p.half > 0 ? p.half : 1e-6, 32);
            GEOSGeom_destroy_r(h, l);
            return b;
        }
        const auto &ring = p.pg.outer();
        if (ring.size() < 3)
            return nullptr;
        bool closed = ring.front().x() == ring.back().x() && ring.front().y() == ring.back().y();
        size_t n = ring.size() + (closed ? 0 : 1);
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, n, 2);
        for (size_t i = 0; i < n; i++) {
            const dg::pt &q = ring[i % ring.size()];
            GEOSCoordSeq_setXY_r(h, s, i, q.x(), q.y());
        }
        GEOSGeometry *lr = GEOSGeom_createLinearRing_r(h, s);
        return lr ? GEOSGeom_createPolygon_r(h, lr, nullptr, 0) : nullptr;
    }
    // Distance between the copper of pieces i and k, -1 when one is missing.
    double dist(size_t i, size_t k)
    {
        double d;
        if (!g[i] || !g[k] || !GEOSDistance_r(h, g[i], g[k], &d))
            return -1;
        return d;
    }
    bool covers(size_t i, double x, double y)
    {
        if (!g[i])
            return false;
        GEOSGeometry *p = GEOSGeom_createPointFromXY_r(h, x, y);
        char in = GEOSIntersects_r(h, g[i], p);
        GEOSGeom_destroy_r(h, p);
        return in == 1;
    }
};

} // namespace tg

#endif
