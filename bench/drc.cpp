// Design rule check: the full check on generated boards of 1,000, 5,000 and
// 20,000 figure nodes, and the incremental check after moving one part and
// after adding one trace. The summary prints the growth exponent of the full
// check against 1.3 and the incremental checks against 1/100 of the full.
//
// Boards: the board generator's clean boards (parts, traces with arcs, vias,
// copper polygons, texts, power planes), with their connectivity levels
// from a full connectivity update. Each edit is followed by the update and
// undone (with its update and check) outside the timing.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>

#include "bench/benchcollect.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/layrec.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

namespace {

int built = -1;                 // node count of the board in the model
lay_figure_node *partnode;      // the part that is moved
double vx, vy;                  // a via that the new trace starts at

void build(int nodes)
{
    if (built == nodes)
        return;
    static bool hooked = false;
    if (!hooked) {
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        hooked = true;
    }
    lr_initdrc();
    delcon();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = nodes;
    if (bg_build(&p, nullptr) != 0) {
        fprintf(stderr, "board of %d nodes not built\n", nodes);
        exit(1);
    }
    int parts = 0, k = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        parts += pooll[n->poolidx]->type == LAY_PT_NREF;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        int t = pooll[n->poolidx]->type;
        if (t == LAY_PT_NREF && k++ == parts / 2)
            partnode = n;
        if (t == LAY_PT_UNREF && k > parts / 2 && vx == 0) {
            const lay_unnamed_ref *u =
                static_cast<const lay_unnamed_ref *>(pooll[n->poolidx]->data);
            vx = u->x;
            vy = u->y;
        }
    }
    built = nodes;
}

// Moves the part, or adds a trace at a via, as a new step, with its
// connectivity update.
void edit(int move)
{
    l_savestate();
    if (move) {
        const lay_named_ref *r =
            static_cast<const lay_named_ref *>(pooll[partnode->poolidx]->data);
        int idx = li_newnref(-1, r->name, r->x + 37, r->y + 11, r->angle, r->layer, r->mirror);
        pooll[idx]->sub = pooll[partnode->poolidx]->sub;
        l_poolref(pooll[idx]->sub);
        l_delfiglist(partnode);
        l_creafiglist(l_flinsptr(idx), idx);
    } else {
        const lay_poly_point pts[2] = {{static_cast<float>(vx), static_cast<float>(vy), 0},
                                       {static_cast<float>(vx + 60), static_cast<float>(vy + 90), 0}};
        int idx = li_newpath(8, 0, -1, pts, 2);
        l_creafiglist(l_flinsptr(idx), idx);
    }
    l_setupflist();
}

void setup(const benchmark::State &state)
{
    build(static_cast<int>(state.range(0)));
}

void BM_full(benchmark::State &state)
{
    setup(state);
    for (auto _ : state)
        if (lr_newdrc(nullptr, nullptr) != 0)
            state.SkipWithError("check failed");
    state.counters["marks"] = lr_getdviolcnt();
}

void incr(benchmark::State &state, int move)
{
    setup(state);
    lr_newdrc(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        edit(move);
        state.ResumeTiming();
        if (lr_updatedrc(nullptr) != 0)
            state.SkipWithError("check failed");
        state.PauseTiming();
        l_reststate();
        l_setupflist();
        lr_updatedrc(nullptr);
        state.ResumeTiming();
    }
}

void BM_movepart(benchmark::State &state)
{
    incr(state, 1);
}

void BM_addtrace(benchmark::State &state)
{
    incr(state, 0);
}

}  // namespace


#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_full) SIZES;
// The untimed connectivity updates of each edit and undo cost far more than
// the timed check: a fixed number of iterations keeps the run short.
BENCHMARK(BM_movepart) SIZES->Iterations(30);
BENCHMARK(BM_addtrace) SIZES->Iterations(30);

// Keeps the real time per iteration of every run for the summary.

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary\n");
    auto t = [&](const char *b, int n) {
        double ms = rep.get(b, n);
        return ms < 0 ? ms : ms * 1e3;
    };
    for (int n : {1000, 5000, 20000})
        printf("n %6d: full %10.1f us   move part %8.1f us (%.4f of full)   add trace %8.1f us "
               "(%.4f of full)   target <= 0.01\n",
               n, t("BM_full", n), t("BM_movepart", n), t("BM_movepart", n) / t("BM_full", n),
               t("BM_addtrace", n), t("BM_addtrace", n) / t("BM_full", n));
    if (t("BM_full", 1000) > 0 && t("BM_full", 20000) > 0)
        printf("growth exponent of the full check, 1,000 to 20,000 nodes: %.3f   target <= 1.3\n",
               log(t("BM_full", 20000) / t("BM_full", 1000)) / log(20.0));
    benchmark::Shutdown();
    return 0;
}
