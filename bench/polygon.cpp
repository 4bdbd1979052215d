// Signed point distance and polygon crossing on star-shaped polygons of 10
// to 10,000 corners, beside the same queries in Boost.Geometry on the same
// points. The distance is ours from a prepared table (built once per
// polygon, timed on its own as well) against Boost's distance to the outline
// plus its inside test; the crossing is p_crosspoly against Boost's
// intersects on four pairs: outlines that cross; boxes that overlap while
// the outlines stay apart (the case where every test has to run to the
// end); outlines that touch in one corner and nowhere else; and a small
// polygon inside a large one, passed first (so that every corner of the
// large one lies outside it). A summary with the ratios (CPU time, the least
// of the repetitions asked for) follows the table.
#include <benchmark/benchmark.h>

// Boost 1.74 rescales coordinates for robustness by default (later versions
// no longer do); its rescaling code trips GCC's may-be-uninitialised
// analysis, so the plain algorithms are used. The second switch quiets its
// note about a deprecated header of its own.
#define BOOST_GEOMETRY_NO_ROBUSTNESS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>

#include <math.h>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/benchcollect.h"
#include "layout/geometry/polycalc.h"

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPt>;
using BPoly = bg::model::polygon<BPt, false, true>;
using Poly = std::vector<lay_poly_point>;

static const double R = 1000;
static const int NPOINTS = 256;

// A wavy star of n corners round (cx, cy), radius s * R +- 20 %: simple and
// counter-clockwise, with its five dents (radius 0.8 s R) at 54 + k * 72
// degrees.
static Poly star(int n, double cx, double cy, double s = 1)
{
    Poly p(n);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n, r = s * R * (1 + 0.2 * sin(5 * t));
        p[i] = {static_cast<float>(cx + r * cos(t)), static_cast<float>(cy + r * sin(t)), P_CORNER};
    }
    return p;
}

static BLine outline(const Poly &p)
{
    BLine l;
    for (const auto &q : p)
        l.push_back(BPt(q.x, q.y));
    l.push_back(l.front());
    return l;
}

static BPoly area(const Poly &p)
{
    BPoly a;
    BLine l = outline(p);
    a.outer().assign(l.begin(), l.end());
    return a;
}

static std::vector<BPt> points()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.5 * R, 1.5 * R);
    std::vector<BPt> v;
    for (int i = 0; i < NPOINTS; i++)
        v.push_back(BPt(u(rng), u(rng)));
    return v;
}

enum Pair { CROSS, APART, TOUCH, INSIDE };

// The star mirrored at the vertical line through its rightmost corner, in
// counter-clockwise order again: the two outlines share that corner and
// keep apart everywhere else.
static Poly mirrored(const Poly &p)
{
    size_t r = 0;
    for (size_t i = 1; i < p.size(); i++)
        if (p[i].x > p[r].x)
            r = i;
    Poly q;
    for (size_t k = 0; k < p.size(); k++) {
        const lay_poly_point &v = p[(r + p.size() - k) % p.size()];
        q.push_back({2 * p[r].x - v.x, v.y, P_CORNER});
    }
    return q;
}

// The pair of n corners: CROSS the star and the same star shifted by R;
// APART a star a fifth the size in a dent of the first, inside its box and
// at least 0.05 R from its outline; TOUCH the star and its mirror image;
// INSIDE a star of 0.3 R round the centre, then the star itself.
static std::pair<Poly, Poly> pair(int n, Pair k)
{
    double t = 54 * M_PI / 180;
    Poly a = star(n, 0, 0);
    switch (k) {
    case CROSS: return {a, star(n, R, 0)};
    case APART: return {a, star(n, 1.15 * R * cos(t), 1.15 * R * sin(t), 0.2)};
    case TOUCH: return {a, mirrored(a)};
    default: return {star(n, 0, 0, 0.3), a};
    }
}

static void BM_distance_ours(benchmark::State &st)
{
    Poly p = star(st.range(0), 0, 0);
    std::vector<BPt> pts = points();
    p_polydinit(p.data(), p.size());
    for (auto _ : st)
        for (const BPt &q : pts)
            benchmark::DoNotOptimize(p_polydist(q.x(), q.y()));
    p_polydterm();
}

static void BM_distance_boost(benchmark::State &st)
{
    Poly p = star(st.range(0), 0, 0);
    BLine l = outline(p);
    BPoly a = area(p);
    std::vector<BPt> pts = points();
    for (auto _ : st)
        for (const BPt &q : pts) {
            double d = bg::distance(q, l);
            benchmark::DoNotOptimize(bg::within(q, a) ? -d : d);
        }
}

static void BM_dtable_build(benchmark::State &st)
{
    Poly p = star(st.range(0), 0, 0);
    for (auto _ : st) {
        p_polydinit(p.data(), p.size());
        benchmark::DoNotOptimize(pdistl);
        p_polydterm();
    }
}

static void crossing_ours(benchmark::State &st, Pair k)
{
    auto [a, b] = pair(st.range(0), k);
    int want = k == APART ? 0 : 1;
    for (auto _ : st)
        if (p_crosspoly(a.data(), a.size(), b.data(), b.size()) != want)
            st.SkipWithError("wrong result");
}

static void crossing_boost(benchmark::State &st, Pair k)
{
    auto [pa, pb] = pair(st.range(0), k);
    BPoly a = area(pa), b = area(pb);
    bool want = k != APART;
    for (auto _ : st)
        if (bg::intersects(a, b) != want)
            st.SkipWithError("wrong result");
}

static void BM_cross_ours(benchmark::State &st) { crossing_ours(st, CROSS); }
static void BM_cross_boost(benchmark::State &st) { crossing_boost(st, CROSS); }
static void BM_apart_ours(benchmark::State &st) { crossing_ours(st, APART); }
static void BM_apart_boost(benchmark::State &st) { crossing_boost(st, APART); }
static void BM_touch_ours(benchmark::State &st) { crossing_ours(st, TOUCH); }
static void BM_touch_boost(benchmark::State &st) { crossing_boost(st, TOUCH); }
static void BM_inside_ours(benchmark::State &st) { crossing_ours(st, INSIDE); }
static void BM_inside_boost(benchmark::State &st) { crossing_boost(st, INSIDE); }

#define SIZES ->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_distance_ours) SIZES;
BENCHMARK(BM_distance_boost) SIZES;
BENCHMARK(BM_dtable_build) SIZES;
BENCHMARK(BM_cross_ours) SIZES;
BENCHMARK(BM_cross_boost) SIZES;
BENCHMARK(BM_apart_ours) SIZES;
BENCHMARK(BM_apart_boost) SIZES;
BENCHMARK(BM_touch_ours) SIZES;
BENCHMARK(BM_touch_boost) SIZES;
BENCHMARK(BM_inside_ours) SIZES;
BENCHMARK(BM_inside_boost) SIZES;


int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // CPU time, the least over --benchmark_repetitions: the figures hold on a
    // machine shared with other work.
    BenchCollect rep;
    rep.cpumin = true;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = ours / boost; distance per query, crossing per call)\n");
    const struct { const char *what, *ours, *boost; double per; } rows[] = {
        {"distance", "BM_distance_ours", "BM_distance_boost", NPOINTS},
        {"crossing, outlines cross", "BM_cross_ours", "BM_cross_boost", 1},
        {"crossing, outlines apart", "BM_apart_ours", "BM_apart_boost", 1},
        {"crossing, outlines touch", "BM_touch_ours", "BM_touch_boost", 1},
        {"crossing, one inside", "BM_inside_ours", "BM_inside_boost", 1},
    };
    for (const auto &r : rows)
        for (int n : {10, 100, 1000, 10000}) {
            double o = rep.get(r.ours, n), b = rep.get(r.boost, n);
            if (o < 0 || b < 0)
                continue;
            printf("%-26s n %5d:  ours %12.3f us   boost %12.3f us   ratio %8.2f\n", r.what, n,
                   o * 1e3 / r.per, b * 1e3 / r.per, o / b);
        }
    double t = rep.get("BM_dtable_build", 10000);
    if (t >= 0)
        printf("distance table of 10000 corners built in %.1f us\n", t * 1e3);
    benchmark::Shutdown();
    return 0;
}
