// Helpers of the graphics tests: a program directory of their own, pixels of
// the memory raster by viewport position, and the distance of a pixel from a
// polygon's boundary for comparisons that allow edge pixels to differ.
#ifndef GRAPHICS_TESTS_GRTEST_H
#define GRAPHICS_TESTS_GRTEST_H

#include <gtest/gtest.h>

#include "base/chainli.h"
#include "base/tests/testdir.h"
#include "graphics/mwingraf_int.h"

#include <math.h>
#include <stdio.h>
#include <vector>

// vs_progdir set to a fresh directory for the test's data files.
struct ProgDir {
    TestDir dir;
    ProgDir() { snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str()); }
    ~ProgDir() { vs_progdir[0] = 0; }
    std::string file(const char *name) const { return dir.file(name); }
};

// The window pixel of the memory raster at viewport pixel (x, y), y up.
inline uint32_t vpixel(int x, int y)
{
    const gr_raster *r = gr_rasterof(gr_devwindow);
    int wx = grs.vpxbase + x, wy = grs.windysize - 1 - (grs.vpybase + y);
    return r->pix[(size_t)wy * r->w + wx];
}

inline std::vector<uint32_t> windowpixels()
{
    const gr_raster *r = gr_rasterof(gr_devwindow);
    return std::vector<uint32_t>(r->pix, r->pix + (size_t)r->w * r->h);
}

// Distance of point (px, py) from the segment a-b.
inline double segdist(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
    double t = l > 0 ? ((px - ax) * dx + (py - ay) * dy) / l : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return hypot(px - ax - t * dx, py - ay - t * dy);
}

// Distance of (px, py) from the outline of a corner-only polygon.
inline double polydist(const std::vector<gr_polypt> &p, double px, double py)
{
    double d = 1e30;
    for (size_t i = 0; i < p.size(); i++) {
        const gr_polypt &a = p[i], &b = p[(i + 1) % p.size()];
        d = fmin(d, segdist(px, py, a.x, a.y, b.x, b.y));
    }
    return d;
}

// A simple polygon: n corners at random angles and radii around (cx, cy).
inline std::vector<gr_polypt> starpoly(unsigned *seed, int n, int cx, int cy, int rmax)
{
    std::vector<double> ang(n);
    for (int i = 0; i < n; i++)
        ang[i] = 6.283185307 * rand_r(seed) / RAND_MAX;
    std::sort(ang.begin(), ang.end());
    std::vector<gr_polypt> p(n);
    for (int i = 0; i < n; i++) {
        double r = 3 + (rmax - 3) * (double)rand_r(seed) / RAND_MAX;
        p[i] = {(int32_t)lround(cx + r * cos(ang[i])), (int32_t)lround(cy + r * sin(ang[i])), 0};
    }
    return p;
}

#endif
