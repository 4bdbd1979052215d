// The copper that one Gerber data set of the CAM view model puts on film, as
// a GEOS geometry, and the share of pixels on which two such images agree:
// strokes buffered by half their aperture (square apertures sweep a
// square), filled areas and optimiser polygons as they are, flashes as
// their aperture shape.
#ifndef CAMVIEW_TESTS_CVCOPPER_H
#define CAMVIEW_TESTS_CVCOPPER_H

#include <geos_c.h>

#include <vector>

#include "camview/cvmodel.h"
#include "placement/tests/cfgeos.h"

// Items of record r that belong to data set s: [*from, *to).
inline void cv_setrange(const int *bounds, int nbounds, int total, int s, int *from, int *to)
{
    *from = s < nbounds ? bounds[s] : total;
    *to = s + 1 < nbounds ? bounds[s + 1] : total;
}

inline GEOSGeometry *cv_box(GEOSContextHandle_t h, double x, double y, double sx, double sy)
{
    lay_poly_point p[4] = {
        {static_cast<float>(x - sx / 2), static_cast<float>(y - sy / 2), 0},
        {static_cast<float>(x + sx / 2), static_cast<float>(y - sy / 2), 0},
        {static_cast<float>(x + sx / 2), static_cast<float>(y + sy / 2), 0},
        {static_cast<float>(x - sx / 2), static_cast<float>(y + sy / 2), 0},
    };
    return cg_poly(h, p, 4);
}

// The film image of Gerber data set s.
inline GEOSGeometry *cv_copper(GEOSContextHandle_t h, int s)
{
    using namespace camview;
    std::vector<GEOSGeometry *> parts;
    for (int d = CV_AREA; d < CV_DCODES; d++) {
        const dcode_record *r = aper[d];
        if (d > CV_AREA && d < 10)
            continue;
        int from, to;
        cv_setrange(r->lsetb, r->lsetbn, r->linen, s, &from, &to);
        for (int i = from; i < to; i++) {
            int n = r->pcnt[i];
            if (n < 0 || (d == CV_AREA && n >= 3)) {
                parts.push_back(cg_poly(h, r->lines[i], n < 0 ? -n : n));
            } else if (n >= 1 && d != CV_AREA) {
                GEOSGeometry *l = cg_line(h, r->lines[i], n);
                if (r->shape == CVS_SQUARE)
                    parts.push_back(GEOSBufferWithStyle_r(h, l, r->sizex / 2, 8,
                                                          GEOSBUF_CAP_SQUARE,
                                                          GEOSBUF_JOIN_MITRE, 5));
                else
                    parts.push_back(GEOSBuffer_r(h, l, r->sizex / 2, 16));
                GEOSGeom_destroy_r(h, l);
            }
        }
        if (d == CV_AREA)
            continue;
        cv_setrange(r->fsetb, r->fsetbn, r->flashn, s, &from, &to);
        for (int i = from; i < to; i++) {
            double x = r->flash[i].x, y = r->flash[i].y;
            if (r->shape == CVS_ROUND || r->shape == CVS_THERMAL) {
                GEOSGeometry *p = GEOSGeom_createPointFromXY_r(h, x, y);
                parts.push_back(GEOSBuffer_r(h, p, r->sizex / 2, 16));
                GEOSGeom_destroy_r(h, p);
            } else {
                parts.push_back(cv_box(h, x, y, r->sizex, r->shape == CVS_SQUARE ? r->sizex
                                                                                  : r->sizey));
            }
        }
    }
    return cg_union(h, parts);
}

// Share of the pixels (square, `pixel` dsu, centres tested) copper in a or
// in b on which both agree; 1 when neither has copper.
inline double cv_pixelagree(GEOSContextHandle_t h, const GEOSGeometry *a, const GEOSGeometry *b,
                            double pixel)
{
    GEOSGeometry *u = GEOSUnion_r(h, a, b);
    double lx, ly, ux, uy;
    if (GEOSisEmpty_r(h, u) || !GEOSGeom_getXMin_r(h, u, &lx) || !GEOSGeom_getYMin_r(h, u, &ly) ||
        !GEOSGeom_getXMax_r(h, u, &ux) || !GEOSGeom_getYMax_r(h, u, &uy)) {
        GEOSGeom_destroy_r(h, u);
        return 1;
    }
    GEOSGeom_destroy_r(h, u);
    const GEOSPreparedGeometry *pa = GEOSPrepare_r(h, a), *pb = GEOSPrepare_r(h, b);
    long either = 0, both = 0;
    for (double y = ly + pixel / 2; y < uy; y += pixel)
        for (double x = lx + pixel / 2; x < ux; x += pixel) {
            GEOSGeometry *pt = GEOSGeom_createPointFromXY_r(h, x, y);
            bool ina = GEOSPreparedContains_r(h, pa, pt) == 1;
            bool inb = GEOSPreparedContains_r(h, pb, pt) == 1;
            GEOSGeom_destroy_r(h, pt);
            either += ina || inb;
            both += ina && inb;
        }
    GEOSPreparedGeom_destroy_r(h, pa);
    GEOSPreparedGeom_destroy_r(h, pb);
    return either ? static_cast<double>(both) / either : 1;
}

#endif
