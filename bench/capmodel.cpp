// The capture model's edit costs: inserting one wire segment on a line that
// holds 10,000 segments (the line element is copied, filled, cut and merged
// and replaces the old one), beside a plain interval set that changes in
// place; and an undo step -- c_savestate followed by one undo and one redo --
// on plans of 1,000 and 10,000 items, beside a model that copies the whole
// figure list at every step. The summary prints both with their ratio and
// the targets: an insertion under 1 ms, a save-state with undo and redo
// under 5 ms at 10,000 items.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "base/ddbclass.h"
#include "bench/benchcollect.h"
#include "schematic/capcon.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"

using namespace schematic;

static const int kSegs = 10000;

// A plan whose one vertical line at x = 0 holds kSegs segments 4i..4i+2.
static void bigline()
{
    c_initcap();
    planclass = DDB_CL_PLAN;
    std::vector<cap_segment> segs(kSegs);
    for (int i = 0; i < kSegs; i++)
        segs[i] = cap_segment{4 * i - 20000, 4 * i - 19998, 0, 0, 0, 0};
    int slot = ci_newcon(1, 0, segs.data(), kSegs);
    if (slot < 0 || !c_creafiglist(nullptr, slot))
        abort();
    ci_resetstate();
}

// Each insertion fills one gap and merges its two neighbours; the step is
// undone outside the timing, so every insertion finds the same line.
static void BM_insert_ours(benchmark::State &st)
{
    bigline();
    int j = 0;
    for (auto _ : st) {
        st.PauseTiming();
        c_savestate();
        int at = 4 * (j++ % (kSegs - 1)) - 20000;
        st.ResumeTiming();
        cap_figure_node *n;
        if (ci_insdcseg(1, 0, at + 1, at + 5, 0, &n, nullptr, nullptr) != 0)
            abort();
        st.PauseTiming();
        c_reststate();
        st.ResumeTiming();
    }
    delplanbuf();
}

// The same insertions into a map of disjoint intervals, changed in place.
static void BM_insert_intervals(benchmark::State &st)
{
    std::map<int, int> line;
    for (int i = 0; i < kSegs; i++)
        line[4 * i - 20000] = 4 * i - 19998;
    int j = 0;
    for (auto _ : st) {
        int at = 4 * (j++ % (kSegs - 1)) - 20000;
        auto copy = line;   // what undo needs back: the map as it was
        int from = at + 1, to = at + 5;
        auto it = copy.upper_bound(from);
        if (it != copy.begin() && std::prev(it)->second >= from)
            it = std::prev(it);
        while (it != copy.end() && it->first <= to) {
            from = std::min(from, it->first);
            to = std::max(to, it->second);
            it = copy.erase(it);
        }
        copy[from] = to;
        benchmark::DoNotOptimize(copy.size());
    }
}

// A plan of n text items.
static std::vector<cap_figure_node *> plan(int n)
{
    c_initcap();
    planclass = DDB_CL_PLAN;
    std::vector<cap_figure_node *> nodes;
    for (int i = 0; i < n; i++)
        nodes.push_back(c_creafiglist(figlend, ci_newtext("t", static_cast<float>(i), 0, 0, 1,
                                                           0, 0, 0, -1)));
    ci_resetstate();
    return nodes;
}

// Per step one item is replaced (outside the timing); timed are the new
// step, its undo and its redo.
static void BM_undostep_ours(benchmark::State &st)
{
    std::vector<cap_figure_node *> nodes = plan(static_cast<int>(st.range(0)));
    size_t k = 0;
    for (auto _ : st) {
        c_savestate();
        st.PauseTiming();
        cap_figure_node *&old = nodes[k++ % nodes.size()];
        cap_figure_node *n = c_creafiglist(old, ci_newtext("u", 0, 0, 0, 1, 0, 0, 0, -1));
        c_delfiglist(old);
        old = n;
        st.ResumeTiming();
        c_reststate();
        c_redostate();
    }
    delplanbuf();
}

// The model that copies the figure list: one copy per new step, one list
// rebuilt per undo and per redo.
static void BM_undostep_copies(benchmark::State &st)
{
    std::vector<cap_figure_node *> nodes = plan(static_cast<int>(st.range(0)));
    std::vector<std::vector<cap_figure_node *>> ring(CAP_MAXAGE + 1, nodes);
    size_t k = 0;
    for (auto _ : st) {
        ring.erase(ring.begin());
        ring.push_back(ring.back());
        ring.back()[k++ % nodes.size()] = nullptr;
        std::vector<cap_figure_node *> cur = ring[CAP_MAXAGE - 1];
        benchmark::DoNotOptimize(cur.data());
        cur = ring[CAP_MAXAGE];
        benchmark::DoNotOptimize(cur.data());
    }
    delplanbuf();
}

BENCHMARK(BM_insert_ours)->Arg(kSegs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_insert_intervals)->Arg(kSegs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_undostep_ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_undostep_copies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = ours / reference)\n");
    double o = rep.get("BM_insert_ours", kSegs), r = rep.get("BM_insert_intervals", kSegs);
    if (o >= 0 && r >= 0)
        printf("insert on a line of %d segments: ours %8.4f ms   intervals %8.4f ms   ratio %6.2f"
               "   target < 1 ms: %s\n",
               kSegs, o, r, o / r, o < 1.0 ? "met" : "MISSED");
    for (int n : {1000, 10000}) {
        o = rep.get("BM_undostep_ours", n);
        r = rep.get("BM_undostep_copies", n);
        if (o < 0 || r < 0)
            continue;
        printf("save-state, undo, redo on %5d items: ours %8.4f ms   copies %8.4f ms   ratio %6.2f",
               n, o, r, o / r);
        if (n == 10000)
            printf("   target < 5 ms: %s", o < 5.0 ? "met" : "MISSED");
        printf("\n");
    }
    return 0;
}
