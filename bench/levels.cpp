// Connectivity levels on generated boards of 1,000, 5,000 and 20,000 figure
// nodes: the full level setup (every level assigned from scratch, as after a
// load without stored levels) against the incremental update after one edit
// (moving one part, adding one trace). The summary prints the times, the
// growth exponent of each against the board size, and the ratio of the
// incremental update to the full setup on the largest board (target: at most
// 1/50).
//
// The boards come from the board generator (parts, traces with arcs, vias,
// copper polygons, power layers and a split plane, documentary texts).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <map>
#include <random>
#include <string>

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/layrec.h"
#include "layout/laynet.h"
#include "layout/layelem.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "testsupport/boardgen.h"

static const float CELL = 50;   // the move of a part

static int newpath(int layer, float x1, float y1, float x2, float y2)
{
    const lay_poly_point pts[2] = {{x1, y1, 0}, {x2, y2, 0}};
    return li_newpath(20, layer, -1, pts, 2);
}

// A copy of the named reference at idx, moved by (dx, dy).
static int movedref(int idx, float dx, float dy)
{
    const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[idx]->data);
    return li_newnref(l_getrefmac(idx), r->name, r->x + dx, r->y + dy, r->angle, r->layer,
                      r->mirror);
}

// A generated board of n figure nodes, its levels not computed yet.
static void board(int n)
{
    static bool hooked;
    if (!hooked) {
        hooked = true;
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
    }
    delplanbuf();
    bg_params p;
    bg_defaults(&p);
    p.nodes = n;
    p.update = 0;
    if (bg_build(&p, nullptr) != 0)
        abort();
}

static void fullsetup()
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; i < n->levcnt; i++)
            n->levels[i] = LAY_NOTSET;
    m_free(levil);
    levil = nullptr;
    levin = maxlevi = 0;
    for (int &l : powlevel)
        l = LAY_NOTSET;
    figlchanged = 1;
    selsetup(1, 1, nullptr);
}

static int nodecount()
{
    int k = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        k++;
    return k;
}

static std::map<std::string, double> results;    // mean seconds per run

static double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static void BM_full(benchmark::State &st)
{
    board(static_cast<int>(st.range(0)));
    double t = 0;
    for (auto _ : st) {
        double a = now();
        fullsetup();
        t += now() - a;
    }
    st.counters["nodes"] = nodecount();
    st.counters["levels"] = levin;
    results["full/" + std::to_string(st.range(0))] = t / st.iterations();
}

// One edit in a new step and its update; the edit is undone outside the
// timing.
static void edit(benchmark::State &st, bool movepart)
{
    board(static_cast<int>(st.range(0)));
    fullsetup();
    lay_figure_node *p = figlist;
    for (int k = nodecount() / 2; k > 0 && p; k--)
        p = p->next;
    while (p && pooll[p->poolidx]->type != LAY_PT_NREF)
        p = p->prev;
    double t = 0;
    for (auto _ : st) {
        double a = now();
        l_savestate();
        if (movepart) {
            int idx = movedref(p->poolidx, CELL, 0);
            l_delfiglist(p);
            l_creafiglist(l_flinsptr(idx), idx);
        } else {
            l_creafiglist(figlend, newpath(0, 0, -CELL, CELL * 8, -CELL));
        }
        if (l_setupflist() != 1)
            st.SkipWithError("update failed");
        t += now() - a;
        st.PauseTiming();
        l_reststate();
        l_setupflist();
        st.ResumeTiming();
    }
    results[std::string(movepart ? "move" : "trace") + "/" + std::to_string(st.range(0))] =
        t / st.iterations();
}

static void BM_movepart(benchmark::State &st) { edit(st, true); }
static void BM_addtrace(benchmark::State &st) { edit(st, false); }

#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_full) SIZES;
BENCHMARK(BM_movepart) SIZES;
BENCHMARK(BM_addtrace) SIZES;

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printf("\nsummary (mean time per run; exponent = growth from 1,000 to 20,000 nodes)\n");
    for (const char *what : {"full", "move", "trace"}) {
        auto a = results.find(std::string(what) + "/1000");
        auto b = results.find(std::string(what) + "/20000");
        for (int n : {1000, 5000, 20000}) {
            auto r = results.find(std::string(what) + "/" + std::to_string(n));
            if (r != results.end())
                printf("%-6s n %6d: %12.3f ms\n", what, n, r->second * 1e3);
        }
        if (a != results.end() && b != results.end() && a->second > 0)
            printf("%-6s growth exponent %.2f\n", what, log(b->second / a->second) / log(20.0));
    }
    auto f = results.find("full/20000");
    for (const char *what : {"move", "trace"}) {
        auto r = results.find(std::string(what) + "/20000");
        if (f != results.end() && r != results.end() && r->second > 0)
            printf("%-6s on 20,000 nodes: 1/%.0f of the full setup (target 1/50 or less)\n", what,
                   f->second / r->second);
    }
    benchmark::Shutdown();
    return 0;
}
