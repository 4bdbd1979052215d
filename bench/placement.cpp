// Automatic placement of generated boards of 50, 200 and 500 parts: a full
// run (cluster placement from the outline's centre) and then the swap
// passes (a_multiswap, two passes), each timed on its own. The summed net
// box size (width + height of every net's box, database units) is printed
// before and after the swaps, beside the reference of the generator's own
// placement (parts in a grid, each net joining neighbours) and that
// placement after the same swap passes. The growth exponent k of t ~ n^k
// follows from the smallest and the largest board.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <map>
#include <string>

#include "bench/benchcollect.h"
#include "routerprog/aplc.h"
#include "routerprog/aplc_int.h"
#include "routerprog/tests/support/plcfeed.h"

namespace {

#define SIZES ->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)

struct figures {
    int parts = 0, unplaced = 0;
    double before = 0, after = 0;           // ours, around the swaps
    double refbefore = 0, refafter = 0;     // the generator's placement
};
std::map<int, figures> fig;

void feed(int n, pf_mode mode, benchmark::State &st)
{
    a_reset();
    pf_board b;
    if (pf_feed(1, n, mode, &b) != 0) {
        st.SkipWithError("feed failed");
        return;
    }
    fig[n].parts = static_cast<int>(b.parts.size());
}

void BM_place(benchmark::State &st)
{
    int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        feed(n, PF_UNPLACED, st);
        st.ResumeTiming();
        if (a_sitefix(0, 0, 0, &fig[n].unplaced) != 0)
            st.SkipWithError("placement failed");
    }
    fig[n].before = routerprog::ak_plcnetdist(0);
    a_reset();
}

void BM_swap(benchmark::State &st)
{
    int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        feed(n, PF_UNPLACED, st);
        a_sitefix(0, 0, 0, nullptr);
        st.ResumeTiming();
        if (a_multiswap() != 0)
            st.SkipWithError("swaps failed");
    }
    fig[n].after = routerprog::ak_plcnetdist(0);
    // The reference: the generator's placement, with the same swaps.
    feed(n, PF_ASBUILT, st);
    fig[n].refbefore = routerprog::ak_plcnetdist(0);
    a_multiswap();
    fig[n].refafter = routerprog::ak_plcnetdist(0);
    a_reset();
}

BENCHMARK(BM_place) SIZES;
BENCHMARK(BM_swap) SIZES;

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    auto ms = [&](const char *name, int n) { return rep.get(name, n); };
    printf("\nsummary: placement and swaps (net size = sum of net box width + height, db units;"
           " reference = the generator's grid placement)\n");
    for (int n : {50, 200, 500}) {
        const figures &f = fig[n];
        printf("%4d parts (%d unplaced): place %9.2f ms  swaps %9.2f ms   net size ours %10.0f ->"
               " %10.0f   reference %10.0f -> %10.0f   ratio %5.2f\n",
               f.parts, f.unplaced, ms("BM_place", n), ms("BM_swap", n), f.before, f.after,
               f.refbefore, f.refafter, f.refafter > 0 ? f.after / f.refafter : 0.0);
    }
    const figures &lo = fig[50], &hi = fig[500];
    for (const char *b : {"BM_place", "BM_swap"}) {
        double t0 = ms(b, 50), t1 = ms(b, 500);
        if (t0 > 0 && t1 > 0 && lo.parts > 0 && hi.parts > lo.parts)
            printf("growth exponent of %s: %.2f (t ~ n^k from %d to %d parts)\n", b + 3,
                   log(t1 / t0) / log(double(hi.parts) / lo.parts), lo.parts, hi.parts);
    }
    benchmark::Shutdown();
    return 0;
}
