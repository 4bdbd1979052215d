// Helpers of the graphics tests: a program directory of their own, pixels of
// the memory raster by viewport position, and the distance of a pixel from a
// polygon's boundary for comparisons that allow edge pixels to differ.
#ifndef GRAPHICS_TESTS_GRTEST_H
#define GRAPHICS_TESTS_GRTEST_H

#include <gtest/gtest.h>

#include "base/chainli.h"
#include "base/tests/testdir.h"
#include "graphics/mwingraf_int.h"
#include "base/memalloc.h"

#include <algorithm>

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

inline int64_t orient(const gr_polypt &a, const gr_polypt &b, const gr_polypt &c)
{
    int64_t v = (int64_t)(b.x - a.x) * (c.y - a.y) - (int64_t)(b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

inline bool onseg(const gr_polypt &a, const gr_polypt &b, const gr_polypt &c)
{
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
}

// No two edges meet except neighbours at their shared corner.
inline bool simplepoly(const std::vector<gr_polypt> &p)
{
    size_t n = p.size();
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++) {
            const gr_polypt &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
            bool adj = j == i + 1 || (i == 0 && j == n - 1);
            int64_t o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
            if (adj) {
                // Neighbours may only share the corner: not fold back on each other.
                const gr_polypt &far = j == i + 1 ? d : c, &mid = j == i + 1 ? b : a;
                const gr_polypt &other = j == i + 1 ? a : b;
                if (orient(other, mid, far) == 0 && (onseg(other, mid, far) || onseg(mid, far, other)))
                    return false;
                continue;
            }
            if (o1 != o2 && o3 != o4)
                return false;
            if ((o1 == 0 && onseg(a, b, c)) || (o2 == 0 && onseg(a, b, d)) ||
                (o3 == 0 && onseg(c, d, a)) || (o4 == 0 && onseg(c, d, b)))
                return false;
        }
    return true;
}

// A simple polygon: n corners at random angles and radii around (cx, cy).
inline std::vector<gr_polypt> starpoly(unsigned *seed, int n, int cx, int cy, int rmax)
{
    for (;;) {
        std::vector<double> ang(n);
        for (int i = 0; i < n; i++)
            ang[i] = 6.283185307 * rand_r(seed) / RAND_MAX;
        std::sort(ang.begin(), ang.end());
        std::vector<gr_polypt> p(n);
        for (int i = 0; i < n; i++) {
            double r = 3 + (rmax - 3) * (double)rand_r(seed) / RAND_MAX;
            p[i] = {(int32_t)lround(cx + r * cos(ang[i])), (int32_t)lround(cy + r * sin(ang[i])), 0};
        }
        if (simplepoly(p))
            return p;
    }
}

#endif
