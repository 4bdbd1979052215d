// Signed point distance and polygon crossing on star-shaped polygons of 10
// to 10,000 corners, beside the same queries in Boost.Geometry on the same
// points. The distance is ours from a prepared table (built once per
// polygon, timed on its own as well) against Boost's distance to the outline
// plus its inside test; the crossing is p_crosspoly against Boost's
// intersects, once for two polygons whose outlines cross and once for two
// whose boxes overlap while the outlines stay apart (the case where every
// test has to run to the end). A summary with the ratios follows the table.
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

// The second polygon of a crossing pair: the same star shifted by R
// (outlines cross), or one a fifth the size in a dent of the first, inside
// its box and at least 0.05 R from its outline.
static Poly partner(int n, bool apart)
{
    double t = 54 * M_PI / 180;
    return apart ? star(n, 1.15 * R * cos(t), 1.15 * R * sin(t), 0.2) : star(n, R, 0);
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

static void crossing_ours(benchmark::State &st, bool apart)
{
    Poly a = star(st.range(0), 0, 0), b = partner(st.range(0), apart);
    int want = apart ? 0 : 1;
    for (auto _ : st)
        if (p_crosspoly(a.data(), a.size(), b.data(), b.size()) != want)
            st.SkipWithError("wrong result");
}

static void crossing_boost(benchmark::State &st, bool apart)
{
    BPoly a = area(star(st.range(0), 0, 0)), b = area(partner(st.range(0), apart));
    bool want = !apart;
    for (auto _ : st)
        if (bg::intersects(a, b) != want)
            st.SkipWithError("wrong result");
}

static void BM_cross_ours(benchmark::State &st) { crossing_ours(st, false); }
static void BM_cross_boost(benchmark::State &st) { crossing_boost(st, false); }
static void BM_apart_ours(benchmark::State &st) { crossing_ours(st, true); }
static void BM_apart_boost(benchmark::State &st) { crossing_boost(st, true); }

#define SIZES ->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_distance_ours) SIZES;
BENCHMARK(BM_distance_boost) SIZES;
BENCHMARK(BM_dtable_build) SIZES;
BENCHMARK(BM_cross_ours) SIZES;
BENCHMARK(BM_cross_boost) SIZES;
BENCHMARK(BM_apart_ours) SIZES;
BENCHMARK(BM_apart_boost) SIZES;

// Keeps the real time per iteration of every run for the summary.

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = ours / boost; distance per query, crossing per call)\n");
    const struct { const char *what, *ours, *boost; double per; } rows[] = {
        {"distance", "BM_distance_ours", "BM_distance_boost", NPOINTS},
        {"crossing, outlines cross", "BM_cross_ours", "BM_cross_boost", 1},
        {"crossing, outlines apart", "BM_apart_ours", "BM_apart_boost", 1},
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
