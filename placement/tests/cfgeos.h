// GEOS side of the fill checks (tests and benchmark): layout polygons with
// arcs cut into fine chords, and the reference fill computed with buffer,
// union and difference.
#ifndef PLACEMENT_TESTS_CFGEOS_H
#define PLACEMENT_TESTS_CFGEOS_H

#include <geos_c.h>

#include <cmath>
#include <vector>

#include "layout/laypoint.h"

struct cg_ctx {
    GEOSContextHandle_t h;
    cg_ctx() : h(GEOS_init_r()) {}
    ~cg_ctx() { GEOS_finish_r(h); }
};

// The ring of a point list, arcs as chords with a sagitta of at most sag.
inline std::vector<double> cg_ring(const lay_poly_point *p, int n, double sag = 0.005)
{
    std::vector<double> xy;
    for (int i = 0; i < n; i++) {
        if (p[i].kind != 0)
            continue;
        xy.push_back(p[i].x);
        xy.push_back(p[i].y);
        int j = (i + 1) % n;
        if (p[j].kind == 0)
            continue;
        int e = (j + 1) % n;
        double cx = p[j].x, cy = p[j].y;
        double r = std::hypot(p[i].x - cx, p[i].y - cy);
        double a0 = std::atan2(p[i].y - cy, p[i].x - cx), a1 = std::atan2(p[e].y - cy, p[e].x - cx);
        int cw = p[j].kind == 2;
        double sw = cw ? a0 - a1 : a1 - a0;
        while (sw <= 1e-12)
            sw += 2 * M_PI;
        double step = r > sag ? 2 * std::acos(1 - sag / r) : sw;
        int k = std::max(1, (int)std::ceil(sw / step));
        for (int q = 1; q < k; q++) {
            double a = a0 + (cw ? -1 : 1) * sw * q / k;
            xy.push_back(cx + r * std::cos(a));
            xy.push_back(cy + r * std::sin(a));
        }
    }
    return xy;
}

inline GEOSGeometry *cg_poly(GEOSContextHandle_t h, const lay_poly_point *p, int n,
                             double sag = 0.005)
{
    std::vector<double> xy = cg_ring(p, n, sag);
    int m = (int)xy.size() / 2;
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, (unsigned)m + 1, 2);
    for (int i = 0; i <= m; i++) {
        GEOSCoordSeq_setX_r(h, s, (unsigned)i, xy[2 * (i % m)]);
        GEOSCoordSeq_setY_r(h, s, (unsigned)i, xy[2 * (i % m) + 1]);
    }
    GEOSGeometry *ring = GEOSGeom_createLinearRing_r(h, s);
    GEOSGeometry *g = GEOSGeom_createPolygon_r(h, ring, nullptr, 0);
    GEOSGeometry *v = GEOSMakeValid_r(h, g);
    GEOSGeom_destroy_r(h, g);
    return v;
}

// A path as a line string (arcs as chords).
inline GEOSGeometry *cg_line(GEOSContextHandle_t h, const lay_poly_point *p, int n)
{
    std::vector<double> xy;
    for (int i = 0; i < n; i++) {
        if (p[i].kind != 0)
            continue;
        xy.push_back(p[i].x);
        xy.push_back(p[i].y);
        if (i + 2 < n && p[i + 1].kind != 0) {
            lay_poly_point arc[3] = {p[i], p[i + 1], p[i + 2]};
            std::vector<double> a = cg_ring(arc, 3);
            // cg_ring closes back from the end to the start: keep the arc part
            for (size_t q = 2; q + 2 < a.size() && q / 2 < a.size() / 2; q += 2) {
                xy.push_back(a[q]);
                xy.push_back(a[q + 1]);
            }
        }
    }
    int m = (int)xy.size() / 2;
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, (unsigned)m, 2);
    for (int i = 0; i < m; i++) {
        GEOSCoordSeq_setX_r(h, s, (unsigned)i, xy[2 * i]);
        GEOSCoordSeq_setY_r(h, s, (unsigned)i, xy[2 * i + 1]);
    }
    if (m == 1)
        return GEOSGeom_createPoint_r(h, s);
    return GEOSGeom_createLineString_r(h, s);
}

// Union of a list of geometries (takes them over).
inline GEOSGeometry *cg_union(GEOSContextHandle_t h, std::vector<GEOSGeometry *> &gs)
{
    GEOSGeometry *c = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, gs.data(),
                                                  (unsigned)gs.size());
    gs.clear();
    GEOSGeometry *u = GEOSUnaryUnion_r(h, c);
    GEOSGeom_destroy_r(h, c);
    return u;
}

// Reference fill: opening(area minus the union of the obstacles, each grown by
// its distance) by ms. Obstacles are taken over.
inline GEOSGeometry *cg_reffill(GEOSContextHandle_t h, const GEOSGeometry *area,
                                std::vector<GEOSGeometry *> &obst, std::vector<double> &dist,
                                double ms)
{
    std::vector<GEOSGeometry *> grown;
    for (size_t i = 0; i < obst.size(); i++) {
        grown.push_back(GEOSBuffer_r(h, obst[i], dist[i], 16));
        GEOSGeom_destroy_r(h, obst[i]);
    }
    obst.clear();
    GEOSGeometry *u = cg_union(h, grown);
    GEOSGeometry *d = GEOSDifference_r(h, area, u);
    GEOSGeom_destroy_r(h, u);
    GEOSGeometry *e = GEOSBuffer_r(h, d, -ms, 16);
    GEOSGeom_destroy_r(h, d);
    GEOSGeometry *o = GEOSBuffer_r(h, e, ms, 16);
    GEOSGeom_destroy_r(h, e);
    return o;
}

#endif
