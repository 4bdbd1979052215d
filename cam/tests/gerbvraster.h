// Rasterising GEOS polygons onto the pixel grid of a PNG export, for the
// tests that compare another renderer's picture (gerbv's) with geometry
// taken from the layout: a pixel is set when its centre lies inside.
#ifndef CAM_TESTS_GERBVRASTER_H
#define CAM_TESTS_GERBVRASTER_H

#include <geos_c.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// A bitmap of whole pixels: pixel (i, r) has its centre at
// x0 + (i + 0.5) / dpi, y0 + (h - r - 0.5) / dpi.
struct Raster {
    int w, h;
    double x0, y0, dpi;
    std::vector<char> px;
};

inline void ringedges(GEOSContextHandle_t h, const GEOSGeometry *ring,
                      std::vector<std::array<double, 4>> *edges)
{
    const GEOSCoordSequence *s = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(h, s, &n);
    for (unsigned i = 0; i + 1 < n; i++) {
        double ax, ay, bx, by;
        GEOSCoordSeq_getXY_r(h, s, i, &ax, &ay);
        GEOSCoordSeq_getXY_r(h, s, i + 1, &bx, &by);
        edges->push_back({ax, ay, bx, by});
    }
}

// Sets the pixels whose centres lie inside the polygons of g (even-odd rule
// over each polygon's rings).
inline void rasterise(GEOSContextHandle_t h, const GEOSGeometry *g, Raster *r)
{
    int n = GEOSGetNumGeometries_r(h, g);
    for (int k = 0; k < n; k++) {
        const GEOSGeometry *poly = GEOSGetGeometryN_r(h, g, k);
        if (GEOSGeomTypeId_r(h, poly) != GEOS_POLYGON || GEOSisEmpty_r(h, poly))
            continue;
        std::vector<std::array<double, 4>> edges;
        ringedges(h, GEOSGetExteriorRing_r(h, poly), &edges);
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, poly); i++)
            ringedges(h, GEOSGetInteriorRingN_r(h, poly, i), &edges);
        double ly, uy;
        GEOSGeom_getYMin_r(h, poly, &ly);
        GEOSGeom_getYMax_r(h, poly, &uy);
        int rlo = std::max(0, (int)std::floor(r->h - (uy - r->y0) * r->dpi - 0.5));
        int rhi = std::min(r->h - 1, (int)std::ceil(r->h - (ly - r->y0) * r->dpi - 0.5));
        std::vector<double> xs;
        for (int row = rlo; row <= rhi; row++) {
            double y = r->y0 + (r->h - row - 0.5) / r->dpi;
            xs.clear();
            for (const auto &e : edges)
                if ((e[1] <= y) != (e[3] <= y))
                    xs.push_back(e[0] + (y - e[1]) * (e[2] - e[0]) / (e[3] - e[1]));
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                int a = std::max(0, (int)std::ceil((xs[i] - r->x0) * r->dpi - 0.5));
                int b = std::min(r->w - 1, (int)std::floor((xs[i + 1] - r->x0) * r->dpi - 0.5));
                for (int c = a; c <= b; c++)
                    r->px[static_cast<size_t>(row) * r->w + c] = 1;
            }
        }
    }
}

#endif
