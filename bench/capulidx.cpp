// A User Language forall over the figure list of the capture model: every
// step of C_FIGURE through cap_getidx with the member X loaded, as a
// program's loop does it, on plans of 1,000 and 10,000 items, beside a
// plain walk of the figure list reading the same coordinate. The steps
// continue from the remembered node, so the cost per item must not grow
// with the plan: the summary prints both per item with their ratio and the
// target, at most twice the per-item time of 1,000 items at 10,000.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "bench/benchcollect.h"
#include "compiler/ultables.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"
#include "schematic/ulfct/ulfctcapidx.h"
#include "ulang/ulvalue.h"

using namespace schematic;

// A plan of n text items.
static void textplan(int n)
{
    c_initcap();
    cap_idxreset();
    planclass = DDB_CL_PLAN;
    for (int i = 0; i < n; i++)
        if (!c_creafiglist(figlend, ci_newtext("t", static_cast<float>(i), 0, 0, 1, 0, 0, 0, -1)))
            abort();
    ci_resetstate();
}

static int memberx()
{
    for (int k = 0; k < ul_sysidx[CAP_IX_FIGURE].membercount; k++)
        if (strcmp(ul_sysidx[CAP_IX_FIGURE].members[k].name, "X") == 0)
            return k;
    abort();
}

static void BM_forall_ours(benchmark::State &st)
{
    textplan(static_cast<int>(st.range(0)));
    int mx = memberx();
    ul_value v{};
    for (auto _ : st) {
        double sum = 0;
        int c = -1;
        for (;;) {
            cap_getidx(nullptr, CAP_IX_FIGURE, c, &c);
            if (c < 0)
                break;
            cap_loadiv(nullptr, CAP_IX_FIGURE, c, mx, &v);
            sum += v.d;
        }
        benchmark::DoNotOptimize(sum);
    }
    uli_freevalue(&v);
    delplanbuf();
}

static void BM_forall_walk(benchmark::State &st)
{
    textplan(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        double sum = 0;
        for (cap_figure_node *n = figlist; n; n = n->next)
            sum += static_cast<cap_text *>(pooll[n->poolidx]->data)->x * CAP_UL_DSU2M;
        benchmark::DoNotOptimize(sum);
    }
    delplanbuf();
}

BENCHMARK(BM_forall_ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_forall_walk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (per item; ratio = ours / plain walk)\n");
    double per[2] = {-1, -1};
    int k = 0;
    for (int n : {1000, 10000}) {
        double o = rep.get("BM_forall_ours", n), r = rep.get("BM_forall_walk", n);
        if (o < 0 || r < 0)
            continue;
        per[k++] = o * 1e6 / n;
        printf("forall over %5d items: ours %8.1f ns   walk %8.1f ns   ratio %6.2f\n", n,
               o * 1e6 / n, r * 1e6 / n, o / r);
    }
    if (k == 2)
        printf("per-item time at 10000 / at 1000: %.2f   target <= 2: %s\n", per[1] / per[0],
               per[1] <= 2 * per[0] ? "met" : "MISSED");
    return 0;
}
