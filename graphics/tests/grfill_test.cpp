// The scan-line fill on the memory raster, against the polygon fill of the
// window system's rules and against exact shapes with arcs: they agree
// except on edge pixels.
#include "graphics/tests/grtest.h"

#include <algorithm>
#include <stdlib.h>

namespace {

// pd is declared ahead of the raster call so that vs_progdir already names a fresh directory when
// gr_initraster runs, and it is destroyed only after gr_termraster. The check is an EXPECT because
// gtest's ASSERT returns from the function, which a constructor cannot do.
struct Raster {
    ProgDir pd;
    Raster(int w, int h) { EXPECT_EQ(gr_initraster(w, h, 24), 0); }
    ~Raster() { gr_termraster(); }
};

struct dpt {
    double x, y;
};

// The outline with its arcs traced finely (arcs as the stepper's curves).
std::vector<dpt> densify(const std::vector<gr_polypt> &p, double wx, double wy)
{
    std::vector<dpt> out;
    // p must not be empty. If the list opens with a centre, the walk starts at point 1 and meets
    // that centre last, between the final corner and point 1. guard ends the walk after n steps
    // should cur not come back to first.
    int n = (int)p.size(), first = p[0].kind ? 1 : 0, cur = first;
    for (int guard = 0; guard < n; guard++) {
        int j = (cur + 1) % n, e = p[j].kind ? (j + 1) % n : j;
        out.push_back({(double)p[cur].x, (double)p[cur].y});
        if (e != j) {
            const gr_polypt &s = p[cur], &c = p[j], &t = p[e];
            // The curve keeps dx^2 wy + dy^2 wx constant, so k from the start corner gives both
            // half axes. With weights 4 and 1 and a start 100 to the right of the centre, k is
            // 10000, a is 100 and b is 50.
            double dx = s.x - c.x, dy = s.y - c.y, k = dx * dx * wy + dy * dy * wx;
            double a = sqrt(k / wy), b = sqrt(k / wx);
            double ts = atan2(dy / b, dx / a), te = atan2((t.y - c.y) / b, (t.x - c.x) / a);
            // atan2 yields angles from -pi to pi, so the end is moved by a full turn where kind 1
            // would not run upwards or kind 2 not downwards. In the second half of a
            // counterclockwise circle ts is pi and te 0, which becomes 2 pi.
            if (c.kind == 1 && te <= ts)
                te += 2 * M_PI;
            if (c.kind == 2 && te >= ts)
                te -= 2 * M_PI;
            int steps = 2000;
            // Both ends are left out: the start corner is already in the list, and the end corner
            // is added as the next cur.
            for (int i = 1; i < steps; i++) {
                double u = ts + (te - ts) * i / steps;
                out.push_back({c.x + a * cos(u), c.y + b * sin(u)});
            }
        }
        cur = e;
        if (cur == first)
            break;
    }
    return out;
}

// Compares the window with the exact shape: every pixel that differs lies
// within tol of the outline. Returns the number of pixels inside.
int compareshape(const std::vector<dpt> &d, int w, int h, double tol, int *bad)
{
    uint32_t white = grs.colttab[15];
    int inside = 0;
    *bad = 0;
    for (int y = 0; y < h; y++) {
        std::vector<double> xs;
        for (size_t i = 0; i < d.size(); i++) {
            const dpt &a = d[i], &b = d[(i + 1) % d.size()];
            // The half-open test counts a corner once where the outline passes through the row,
            // and twice or not at all where it turns back, so the parity stays right. Horizontal
            // edges fail both halves, which keeps the division from a zero height.
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
                xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (int x = 0; x < w; x++) {
            int in = 0;
            for (double cx : xs)
                in ^= cx <= x;
            inside += in;
            // The search below visits the whole outline, thousands of points for an arc, so it
            // runs just for pixels where shape and window disagree.
            if (in == (vpixel(x, y) == white))
                continue;
            double dist = 1e30;
            for (size_t i = 0; i < d.size(); i++) {
                const dpt &a = d[i], &b = d[(i + 1) % d.size()];
                dist = fmin(dist, segdist(x, y, a.x, a.y, b.x, b.y));
            }
            if (dist > tol) {
                // At most five pixels are printed, but the count goes on, so a badly wrong fill
                // does not flood the log.
                if (*bad < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " off by " << dist;
                ++*bad;
            }
        }
    }
    return inside;
}

void fillscan(const std::vector<gr_polypt> &p, long wx = 1, long wy = 1)
{
    // gr_linefillpoly takes no colour and draws with the one in force. Clearing sets colour 0, so
    // colour 15 has to be selected after it.
    gr_fillrect(0, 0, grs.vpxsize - 1, grs.vpysize - 1, 0, 0);
    gr_setcolfunc(15, 0);
    gr_linefillpoly(p.data(), (int)p.size(), wx, wy);
}

} // namespace

TEST(ScanLineFill, AgreesWithThePolygonFillExceptOnEdgePixels)
{
    Raster r(120, 120);
    unsigned seed = 4711;
    // The seed is fixed and carried from one polygon to the next, so a reported polygon number
    // comes up again in every run that gets that far.
    int runs = getenv("KVB_SEEDS") ? atoi(getenv("KVB_SEEDS")) : 1000;
    for (int k = 0; k < runs; k++) {
        // Corner counts cycle from 3 to 22, few enough for gr_drawpoly to hand the polygon to the
        // server's fill. Radii up to 55 around (60, 60) keep it inside the 120 pixel window.
        std::vector<gr_polypt> p = starpoly(&seed, 3 + k % 20, 60, 60, 55);
        fillscan(p);
        std::vector<uint32_t> ours = windowpixels();
        gr_fillrect(0, 0, 119, 119, 0, 0);
        gr_drawpoly(p.data(), (int)p.size(), 1, 1, 1, 15, 0);   // the server's fill
        std::vector<uint32_t> theirs = windowpixels();
        for (int i = 0; i < 120 * 120; i++) {
            if (ours[i] == theirs[i])
                continue;
            // Raster rows run from the top and polygon coordinates from the bottom: index 250 is
            // row 2, column 10, hence x 10 and y 117.
            int x = i % 120, y = 119 - i / 120;
            ASSERT_LE(polydist(p, x, y), 1.5) << "polygon " << k << " pixel " << x << "," << y;
        }
    }
}

TEST(ScanLineFill, RectanglesAndHorizontalEdgesAreExact)
{
    Raster r(60, 40);
    // A rectangle covers its corners inclusive; a notch with horizontal
    // edges and a vertex touching a row from below.
    const struct { std::vector<gr_polypt> p; std::vector<const char *> rows; } cases[] = {
        {{{2, 1, 0}, {7, 1, 0}, {7, 3, 0}, {2, 3, 0}},
         {".........", "..######.", "..######.", "..######."}},
        {{{1, 0, 0}, {8, 0, 0}, {8, 3, 0}, {6, 3, 0}, {6, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
         {".########", ".########", ".###..###", ".###..###"}},
        {{{1, 0, 0}, {7, 0, 0}, {4, 3, 0}}, {".#######.", "..#####..", "...###...", "....#...."}},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; k++) {
        SCOPED_TRACE(k);
        fillscan(cases[k].p);
        // rows[0] is viewport row 0, the lowest, so the pictures stand upside down. No tolerance
        // applies here: edge pixels must match too.
        for (size_t y = 0; y < cases[k].rows.size(); y++)
            for (int x = 0; x < 9; x++)
                EXPECT_EQ(vpixel(x, (int)y) == grs.colttab[15], cases[k].rows[y][x] == '#')
                    << x << "," << y;
    }
}

TEST(ScanLineFill, ShapesWithArcsMatchTheirExactOutline)
{
    Raster r(300, 300);
    // The last two circles have their outlines far outside the window, so every pixel lies inside
    // and one left unfilled would fail the test.
    const struct { const char *name; std::vector<gr_polypt> p; long wx, wy; } cases[] = {
        {"circle", {{250, 150, 0}, {150, 150, 1}, {50, 150, 0}, {150, 150, 1}}, 1, 1},
        {"circle clockwise", {{250, 150, 0}, {150, 150, 2}, {50, 150, 0}, {150, 150, 2}}, 1, 1},
        {"ellipse", {{250, 150, 0}, {150, 150, 1}, {50, 150, 0}, {150, 150, 1}}, 4, 1},
        {"tall ellipse", {{190, 150, 0}, {150, 150, 1}, {110, 150, 0}, {150, 150, 1}}, 1, 9},
        {"slot", {{60, 100, 0}, {240, 100, 0}, {240, 140, 1}, {240, 180, 0}, {60, 180, 0}, {60, 140, 1}},
         1, 1},
        {"tall slot", {{130, 40, 0}, {170, 40, 1}, {210, 40, 0}, {210, 260, 0}, {170, 260, 1}, {130, 260, 0}},
         1, 1},
        {"bitten square",
         {{40, 40, 0}, {260, 40, 0}, {260, 260, 0}, {200, 260, 0}, {150, 260, 2}, {100, 260, 0}, {40, 260, 0}},
         1, 1},
        {"quarter", {{150, 150, 0}, {280, 150, 0}, {150, 150, 1}, {150, 280, 0}}, 1, 1},
        {"three quarters", {{150, 150, 0}, {150, 280, 0}, {150, 150, 1}, {280, 150, 0}}, 1, 1},
        {"start on the centre's vertical", {{150, 20, 0}, {150, 150, 1}, {150, 280, 0}}, 1, 1},
        {"circle 1024", {{1174, 150, 0}, {150, 150, 1}, {-874, 150, 0}, {150, 150, 1}}, 1, 1},
        {"circle 3000 beyond the viewport", {{3100, 150, 0}, {100, 150, 1}, {-2900, 150, 0}, {100, 150, 1}},
         1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fillscan(c.p, c.wx, c.wy);
        int bad;
        // The tolerance grows with the ratio of the half axes: 1.5 for circles, 3 for weights 4
        // and 1, and 4.5 for 1 and 9.
        int inside = compareshape(densify(c.p, (double)c.wx, (double)c.wy), 300, 300,
                                  1.5 * sqrt((double)std::max(c.wx, c.wy) / std::min(c.wx, c.wy)),
                                  &bad);
        EXPECT_EQ(bad, 0);
        EXPECT_GT(inside, 1000);
    }
}

TEST(ScanLineFill, LargePlainPolygonsAndOutOfViewBoxes)
{
    Raster r(300, 300);
    std::vector<gr_polypt> p(300);
    for (int i = 0; i < 300; i++)
        p[i] = {(int32_t)lround(150 + 120 * cos(i * 2 * M_PI / 300)),
                (int32_t)lround(150 + 120 * sin(i * 2 * M_PI / 300)), 0};
    // With 300 corners the polygon is past the 255 that the server's fill takes, so gr_drawpoly
    // itself has to choose the scan-line fill.
    gr_drawpoly(p.data(), 300, 1, 1, 1, 15, 0);
    std::vector<dpt> d;
    for (const auto &q : p)
        d.push_back({(double)q.x, (double)q.y});
    int bad;
    // The full disc has about 45,200 pixels (pi times 120 squared).
    EXPECT_GT(compareshape(d, 300, 300, 1.5, &bad), 40000);
    EXPECT_EQ(bad, 0);
    // Wholly outside the viewport: nothing, however large the box.
    for (auto &q : p)
        q.x += 1000;
    std::vector<uint32_t> before = windowpixels();
    gr_drawpoly(p.data(), 300, 1, 1, 1, 4, 0);
    EXPECT_TRUE(windowpixels() == before);
}

TEST(ScanLineFill, HeapBufferFailureSkipsTheFill)
{
    Raster r(100, 100);
    std::vector<gr_polypt> p(30);
    for (int i = 0; i < 30; i++)
        p[i] = {(int32_t)lround(50 + 40 * cos(i * 2 * M_PI / 30)), (int32_t)lround(50 + 40 * sin(i * 2 * M_PI / 30)),
                0};
    std::vector<uint32_t> before = windowpixels();
    // The limit is set once raster and snapshot exist and goes back to -1 before the comparison
    // and the teardown, so that nothing after the fill runs under it.
    m_setfaillimit(0);
    gr_setcolfunc(15, 0);
    gr_linefillpoly(p.data(), 30, 1, 1);
    m_setfaillimit(-1);
    EXPECT_TRUE(windowpixels() == before);
}
