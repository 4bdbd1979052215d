// The polygon crossing test against the plain walks of polywalk.h: on random
// polygon pairs the same results, and, where a crossing decided them, the
// same crossing points left behind; the signed distance of the tables, the
// plain walk over a table and the indexed one, against the plain distance
// from the outline. The polygons are built for ties: corners on small grids
// (shared corners, touching and collinear edges, equal distances),
// axis-parallel outlines, arcs of both senses, clockwise and self-crossing
// lists, and pairs made from one polygon shifted along the grid. Where a
// corner lies on the other outline the plain walk leaves the containment
// undecided; such pairs compare only what the edges decide. KVB_POLYCASES
// sets the number of pairs (default 1000).
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "layout/geometry/pdiststep.h"
#include "layout/geometry/polycalc.h"
#include "testsupport/polywalk.h"

namespace {

typedef std::vector<lay_poly_point> Poly;

int cases()
{
    const char *s = getenv("KVB_POLYCASES");
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : 1000;
}

lay_poly_point pt(double x, double y, int kind = P_CORNER)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<unsigned char>(kind)};
}

int irand(std::mt19937 &rng, int lo, int hi)
{
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

// A star of n corners round the origin on a grid of step g: radii from a few
// values, so that corners and edges of two such stars often coincide.
Poly gridstar(std::mt19937 &rng, int n, double g)
{
    Poly p;
    int r0 = irand(rng, 4, 12);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n, r = g * (r0 + irand(rng, 0, 2));
        p.push_back(pt(g * round(r * cos(t) / g), g * round(r * sin(t) / g)));
    }
    // Rounding may repeat a corner; the table expects none repeated.
    p.erase(std::unique(p.begin(), p.end(),
                        [](const lay_poly_point &a, const lay_poly_point &b) {
                            return a.x == b.x && a.y == b.y;
                        }),
            p.end());
    return p;
}

// A rectilinear outline: a row of columns of random heights on a grid,
// counter-clockwise, with collinear runs where neighbouring heights agree.
Poly columns(std::mt19937 &rng, int cols, double g)
{
    std::vector<int> h(cols);
    for (int &v : h)
        v = irand(rng, 1, 4);
    Poly p;
    p.push_back(pt(0, 0));
    p.push_back(pt(g * cols, 0));
    for (int c = cols - 1; c >= 0; c--) {
        p.push_back(pt(g * (c + 1), g * h[c]));
        p.push_back(pt(g * c, g * h[c]));
    }
    return p;
}

// Turns some straight edges into arcs whose centre lies on the edge's
// perpendicular bisector (both ends on the circle), bulging either way.
Poly witharcs(std::mt19937 &rng, const Poly &p, int percent)
{
    Poly q;
    int n = p.size();
    for (int i = 0; i < n; i++) {
        q.push_back(p[i]);
        const lay_poly_point &a = p[i], &b = p[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y;
        if (irand(rng, 0, 99) >= percent || hypot(dx, dy) < 0.5)
            continue;
        double off = irand(rng, 0, 3) * 0.5;
        double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        q.push_back(pt(mx - dy * off, my + dx * off, irand(rng, 0, 1) ? P_CCW : P_CW));
    }
    return q;
}

Poly randpts(std::mt19937 &rng, int n, double size)
{
    Poly p;
    for (int i = 0; i < n; i++)
        p.push_back(pt(irand(rng, 0, 20) * size / 20, irand(rng, 0, 20) * size / 20));
    return p;
}

Poly shifted(const Poly &p, double dx, double dy)
{
    Poly q = p;
    for (auto &v : q) {
        v.x = static_cast<float>(v.x + dx);
        v.y = static_cast<float>(v.y + dy);
    }
    return q;
}

// A random polygon on a grid of step *g.
Poly randpoly(std::mt19937 &rng, double *g)
{
    *g = irand(rng, 0, 3) ? 1 : 0.01;                // a grid at the tolerance
    Poly p;
    switch (irand(rng, 0, 5)) {
    case 0:
    case 1: p = gridstar(rng, irand(rng, 3, 120), *g); break;
    case 2: p = columns(rng, irand(rng, 1, 50), *g); break;
    case 3: p = witharcs(rng, gridstar(rng, irand(rng, 3, 80), *g), 40); break;
    case 4: p = witharcs(rng, columns(rng, irand(rng, 1, 40), *g), 30); break;
    default: p = randpts(rng, irand(rng, 3, 60), 12 * *g); break;
    }
    if (irand(rng, 0, 7) == 0)
        chgpolyori(p.data(), p.size());
    return p;
}

std::string dump(const Poly &p)
{
    std::ostringstream s;
    s.precision(9);
    for (const auto &v : p)
        s << v.x << ' ' << v.y << ' ' << int(v.kind) << ", ";
    return s.str();
}

const double SENT = -12345.678;

void sentinels()
{
    p_crp1x = p_crp1y = p_crp2x = p_crp2y = SENT;
}

struct After {
    int r;
    double crp[4], box[4];
};

After call(int (*f)(const lay_poly_point *, int, const lay_poly_point *, int),
           const Poly &a, const Poly &b)
{
    sentinels();
    After w;
    w.r = f(a.data(), a.size(), b.data(), b.size());
    double crp[4] = {p_crp1x, p_crp1y, p_crp2x, p_crp2y};
    double box[4] = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    memcpy(w.crp, crp, sizeof crp);
    memcpy(w.box, box, sizeof box);
    return w;
}

After plaincall(const Poly &a, const Poly &b, int contain, int *unsure)
{
    sentinels();
    After w;
    w.r = bg_crosspolywalk(a.data(), a.size(), b.data(), b.size(), contain, unsure);
    double crp[4] = {p_crp1x, p_crp1y, p_crp2x, p_crp2y};
    double box[4] = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    memcpy(w.crp, crp, sizeof crp);
    memcpy(w.box, box, sizeof box);
    return w;
}

void expect_same(const After &got, const After &want, const char *what)
{
    EXPECT_EQ(got.r, want.r) << what;
    EXPECT_EQ(memcmp(got.crp, want.crp, sizeof got.crp), 0)
        << what << ": crossing points " << got.crp[0] << ' ' << got.crp[1] << ' ' << got.crp[2]
        << ' ' << got.crp[3] << ", before " << want.crp[0] << ' ' << want.crp[1] << ' '
        << want.crp[2] << ' ' << want.crp[3];
    EXPECT_EQ(memcmp(got.box, want.box, sizeof got.box), 0) << what << ": box";
}

TEST(PolyCross, SameResultsAndCrossingPointsAsThePlainWalk)
{
    std::mt19937 rng(55);
    int n = cases(), hits = 0, apart = 0, withpoints = 0, large = 0, unsure = 0;
    for (int c = 0; c < n; c++) {
        double g, gb;
        Poly a = randpoly(rng, &g), b;
        switch (irand(rng, 0, 3)) {
        case 0:                 // the same outline moved along its grid
            b = shifted(a, g * irand(rng, -6, 6), g * irand(rng, -6, 6));
            break;
        case 1:                 // the same outline, reversed
            b = a;
            chgpolyori(b.data(), b.size());
            b = shifted(b, g * irand(rng, -2, 2), 0);
            break;
        default:
            b = randpoly(rng, &gb);
            b = shifted(b, g * irand(rng, -12, 12), g * irand(rng, -12, 12));
            break;
        }
        if (irand(rng, 0, 1))
            std::swap(a, b);
        SCOPED_TRACE("case " + std::to_string(c) + "\nA " + dump(a) + "\nB " + dump(b));
        // Without containment the walks meet the same edge pairs in the
        // same order: everything agrees to the bit.
        After pwant = plaincall(a, b, 0, nullptr), pgot = call(p_purecrosspolychk, a, b);
        expect_same(pgot, pwant, "pure crossing");
        int u;
        After want = plaincall(a, b, 1, &u), got = call(p_crosspoly, a, b);
        if (!u) {
            expect_same(got, want, "crossing");
        } else if (pwant.r == 1) {
            EXPECT_EQ(got.r, 1) << "crossing edges";
        } else {
            unsure++;
        }
        if (HasFailure())
            return;
        hits += want.r == 1;
        apart += want.r == 0;
        withpoints += pwant.crp[0] != SENT;
        large += std::min(a.size(), b.size()) >= 40;
    }
    // The mix reaches every outcome and the indexed paths, and many pairs
    // are decided by the plain walk.
    EXPECT_GT(hits, n / 5);
    EXPECT_GT(apart, n / 10);
    EXPECT_GT(withpoints, n / 5);
    EXPECT_GT(large, n / 5);
    EXPECT_LT(unsure, n / 3);
}

// Large polygons, where the crossing test answers containment from the
// box trees: smooth outlines (with edges within the tolerance of an axis,
// which the distance table takes as lying on it), rectilinear ones, long
// bars, outlines with thin spikes and sharp turns, outlines with arcs,
// clockwise ones; each
// against a second one placed apart at distances around the one where
// corners stop counting as near, touching in a corner, crossing, nested
// either way, or far off along an axis. KVB_POLYLARGE sets the number of
// pairs (default 40).
int largecases()
{
    const char *s = getenv("KVB_POLYLARGE");
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : 40;
}

double urand(std::mt19937 &rng, double lo, double hi)
{
    return lo + (hi - lo) * (rng() % 1000003) / 1000003.0;
}

// A wavy outline of n corners round (cx, cy), radius r: f waves of relative
// height a; spikes adds that many thin spikes of twice the radius.
Poly wavy(std::mt19937 &rng, int n, double r, double cx, double cy, int spikes)
{
    double a = urand(rng, 0, 0.3), ph = urand(rng, 0, 6.28);
    int f = irand(rng, 2, 7);
    Poly p;
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n, rr = r * (1 + a * sin(f * t + ph));
        if (spikes > 0 && irand(rng, 0, n / spikes) == 0)
            rr *= 2;
        p.push_back(pt(cx + rr * cos(t), cy + rr * sin(t)));
    }
    return p;
}

// A staircase on a grid of step g: up the right, down the left.
Poly stairs(std::mt19937 &rng, int steps, double g, double cx, double cy)
{
    Poly p;
    double x = cx, y = cy;
    std::vector<lay_poly_point> up;
    for (int i = 0; i < steps; i++) {
        up.push_back(pt(x, y));
        x += g * irand(rng, 1, 3);
        up.push_back(pt(x, y));
        y += g * irand(rng, 1, 3);
    }
    p = up;
    p.push_back(pt(x, y));
    p.push_back(pt(cx - g * irand(rng, 1, 5), y));
    return p;
}

// A long bar along x from x0 to x1 at height y, thickness h, its long
// sides cut into many edges.
Poly bar(double x0, double x1, double y, double h, int n)
{
    Poly p;
    for (int i = 0; i <= n; i++)
        p.push_back(pt(x0 + (x1 - x0) * i / n, y));
    for (int i = n; i >= 0; i--)
        p.push_back(pt(x0 + (x1 - x0) * i / n, y + h));
    return p;
}

Poly largepoly(std::mt19937 &rng, double r, double cx, double cy)
{
    switch (irand(rng, 0, 6)) {
    case 6: return witharcs(rng, wavy(rng, irand(rng, 128, 400), r, cx, cy, 0), 20);
    case 0:
    case 1: return wavy(rng, irand(rng, 32, 600), r, cx, cy, 0);
    case 2: return wavy(rng, irand(rng, 64, 400), r, cx, cy, irand(rng, 1, 6));
    case 3: return stairs(rng, irand(rng, 16, 200), r / 50, cx - r / 2, cy - r / 2);
    case 4: {
        Poly p = wavy(rng, irand(rng, 32, 300), r, cx, cy, 0);
        for (auto &v : p) {                 // snapped to a grid: exact axes
            v.x = static_cast<float>(round(v.x));
            v.y = static_cast<float>(round(v.y));
        }
        p.erase(std::unique(p.begin(), p.end(),
                            [](const lay_poly_point &a, const lay_poly_point &b) {
                                return a.x == b.x && a.y == b.y;
                            }),
                p.end());
        return p;
    }
    default: return bar(cx - r, cx + r, cy, urand(rng, 0.2, r / 4), irand(rng, 16, 300));
    }
}

TEST(PolyCross, LargePolygonsGiveTheResultsOfThePlainWalk)
{
    std::mt19937 rng(57);
    int n = largecases(), hits = 0, apart = 0, unsure = 0;
    for (int c = 0; c < n; c++) {
        double ra = urand(rng, 5, 400);
        Poly a = largepoly(rng, ra, 0, 0), b;
        double rb = urand(rng, 2, 400);
        double dir = urand(rng, 0, 2 * M_PI);
        switch (irand(rng, 0, 5)) {
        case 0:                 // apart, at a distance round the near limit
            b = largepoly(rng, rb, 0, 0);
            b = shifted(b, (1.2 * ra + 1.2 * rb + urand(rng, 0, 40)) * cos(dir),
                        (1.2 * ra + 1.2 * rb + urand(rng, 0, 40)) * sin(dir));
            break;
        case 1:                 // crossing or near
            b = shifted(largepoly(rng, rb, 0, 0), ra * cos(dir), ra * sin(dir));
            break;
        case 2:                 // nested either way
            b = largepoly(rng, urand(rng, 0.05, 3) * ra, urand(rng, -0.2, 0.2) * ra, 0);
            break;
        case 3: {               // touching in a corner: A mirrored at its rightmost one
            size_t r = 0;
            for (size_t i = 1; i < a.size(); i++)
                if (a[i].x > a[r].x)
                    r = i;
            for (size_t k = 0; k < a.size(); k++) {
                const lay_poly_point &v = a[(r + a.size() - k) % a.size()];
                b.push_back(pt(2.0 * a[r].x - v.x, v.y));
            }
            std::rotate(b.begin(), b.begin() + irand(rng, 0, static_cast<int>(b.size()) - 1),
                        b.end());
            break;
        }
        case 4:                 // far off along an axis, over the strips of A's edges
            b = bar(-2 * ra, 2 * ra, urand(rng, 1.1, 40) * ra * (irand(rng, 0, 1) ? 1 : -1),
                    urand(rng, 0.2, 5), irand(rng, 32, 400));
            if (irand(rng, 0, 1))
                for (auto &v : b)
                    std::swap(v.x, v.y);
            break;
        default:                // a second wavy outline round the same centre
            b = wavy(rng, irand(rng, 32, 600), urand(rng, 0.5, 1.5) * ra, 0, 0, 0);
            break;
        }
        if (irand(rng, 0, 9) == 0)
            chgpolyori(a.data(), a.size());
        if (irand(rng, 0, 1))
            std::swap(a, b);
        SCOPED_TRACE("case " + std::to_string(c) + "\nA " + dump(a) + "\nB " + dump(b));
        After pwant = plaincall(a, b, 0, nullptr), pgot = call(p_purecrosspolychk, a, b);
        expect_same(pgot, pwant, "pure crossing");
        int u;
        After want = plaincall(a, b, 1, &u), got = call(p_crosspoly, a, b);
        if (!u)
            expect_same(got, want, "crossing");
        else if (pwant.r == 1)
            EXPECT_EQ(got.r, 1) << "crossing edges";
        else
            unsure++;
        if (HasFailure())
            return;
        hits += want.r == 1;
        apart += want.r == 0;
    }
    EXPECT_GT(hits, n / 5);
    EXPECT_GT(apart, n / 10);
    EXPECT_LT(unsure, n / 3);
}

// Query points where the walk's margins decide: corners and points within
// the tolerances of corners, edge ends and midpoints, grid points, and
// points far off.
std::vector<std::pair<double, double>> probes(std::mt19937 &rng, const Poly &p)
{
    std::vector<std::pair<double, double>> q;
    const double offs[] = {0, 0.005, -0.005, 0.01, -0.01, 0.0101, 0.02, 0.5, -1};
    for (size_t i = 0; i < p.size(); i++) {
        const lay_poly_point &a = p[i], &b = p[(i + 1) % p.size()];
        for (int k = 0; k < 4; k++) {
            double ox = offs[rng() % 9], oy = offs[rng() % 9];
            q.push_back({a.x + ox, a.y + oy});
        }
        double ox = offs[rng() % 9], oy = offs[rng() % 9];
        q.push_back({(a.x + b.x) / 2 + oy, (a.y + b.y) / 2 + ox});
    }
    if (p_polyrange(p.data(), p.size()) == 0) {
        double x0 = floor(p_polyxmin) - 2, y0 = floor(p_polyymin) - 2;
        double w = p_polyxmax - p_polyxmin + 4, h = p_polyymax - p_polyymin + 4;
        for (int k = 0; k < 100; k++)     // grid and half-grid points: equal distances
            q.push_back({x0 + round(2 * w * (rng() % 1000) / 1000) / 2,
                         y0 + round(2 * h * (rng() % 1000) / 1000) / 2});
        q.push_back({x0 - 50 * w, y0 + h / 2});
        q.push_back({x0 + w / 2, y0 + 70 * h});
    }
    return q;
}

// The indexed query gives the plain table walk's value to the bit; both
// agree with the distance from the outline: within the tolerance of equal
// coordinates (a point that close to an edge's end counts as on the edge),
// and on the side wherever the point is a few times that away from the
// outline.
TEST(PolyCross, IndexedDistanceEqualsThePlainWalk)
{
    std::mt19937 rng(56);
    int n = cases() / 4 + 1, indexed = 0, sided = 0;
    for (int c = 0; c < n; c++) {
        double g;
        Poly p = randpoly(rng, &g);
        pdist_table t;
        if (p_tabdinit(&t, p.data(), p.size()) < 0)
            continue;
        pd_index ix;
        ASSERT_EQ(pd_indexinit(&ix, &t), 0);
        indexed += ix.tree != nullptr;
        bool plainpoly = bg_polyplain(p.data(), p.size());
        for (const auto &q : probes(rng, p)) {
            double walk = p_tabdist(&t, q.first, q.second);
            double got = pd_indexdist(&ix, q.first, q.second);
            ASSERT_EQ(memcmp(&got, &walk, sizeof got), 0)
                << "point " << q.first << ' ' << q.second << ": " << got << " against " << walk
                << "\npolygon " << dump(p);
            int u;
            double plain = bg_polydistwalk(p.data(), p.size(), q.first, q.second, &u);
            ASSERT_NEAR(fabs(walk), fabs(plain), 2 * P_EPS + 1e-6 * fabs(plain))
                << "point " << q.first << ' ' << q.second << "\npolygon " << dump(p);
            if (plainpoly && !u && fabs(plain) > 5 * P_EPS) {
                sided++;
                ASSERT_EQ(walk < 0, plain < 0)
                    << "point " << q.first << ' ' << q.second << ": " << walk << " against "
                    << plain << "\npolygon " << dump(p);
            }
        }
        pd_indexterm(&ix);
        p_tabdterm(&t);
    }
    EXPECT_GT(indexed, n / 4);
    EXPECT_GT(sided, n * 20);
}

} // namespace
