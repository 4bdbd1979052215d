// Connectivity levels on generated boards of 1,000, 5,000, 20,000 and 50,000
// figure nodes: the full level setup (every level assigned from scratch, as
// after a load without stored levels) and the incremental update after one
// edit (moving a part with power pins, moving a two-pin part, adding one
// trace), each with the update's index
// and, up to 20,000 nodes, with the plain walk of the level search beside
// it. An edit's figure is the update alone; the whole step -- opening the
// undo step, the edit, the update -- is timed beside it ("step"), since
// opening a step renumbers the ages of every node of the history. The
// summary prints the times, the growth exponents against the board size,
// and the targets: the full setup grows no faster than n^1.3 and takes at
// most 1/20 of the plain walk at 20,000 nodes; the update after moving one
// part takes at 50,000 nodes at most 3 times its time at 1,000; each
// incremental update takes at most 1/50 of the full setup.
//
// The boards come from the board generator (parts, traces with arcs, vias,
// copper polygons, power layers and a split plane, documentary texts).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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
#include "testsupport/levwalk.h"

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

// CPU time of this thread: the figures hold on a machine shared with other
// work.
static double now()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Range 1 set: the search takes the plain walk.
static std::string label(const char *what, benchmark::State &st)
{
    li_levwalk = st.range(1) ? bg_levplainwalk : nullptr;
    return std::string(what) + (st.range(1) ? "-walk/" : "/") + std::to_string(st.range(0));
}

static void BM_full(benchmark::State &st)
{
    std::string key = label("full", st);
    board(static_cast<int>(st.range(0)));
    double t = 0;
    for (auto _ : st) {
        double a = now();
        fullsetup();
        t += now() - a;
    }
    st.counters["nodes"] = nodecount();
    st.counters["levels"] = levin;
    results[key] = t / st.iterations();
    li_levwalk = nullptr;
}

// One edit in a new step and its update; the edit is undone outside the
// timing.
// What: 'U' moves a four-pin part (two signal pins, a GND and a VCC pin),
// 'R' a two-pin part (signal pins only), 'T' adds a trace.
static void edit(benchmark::State &st, char what)
{
    bool movepart = what != 'T';
    std::string key = label(what == 'U' ? "move" : what == 'R' ? "move2" : "trace", st);
    board(static_cast<int>(st.range(0)));
    fullsetup();
    lay_figure_node *p = figlist;
    for (int k = nodecount() / 2; k > 0 && p; k--)
        p = p->next;
    while (movepart && p &&
           (pooll[p->poolidx]->type != LAY_PT_NREF ||
            static_cast<lay_named_ref *>(pooll[p->poolidx]->data)->name[0] != what))
        p = p->prev;
    if (movepart && !p) {
        st.SkipWithError("no such part");
        return;
    }
    double t = 0, ts = 0;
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
        double b = now();
        if (l_setupflist() != 1)
            st.SkipWithError("update failed");
        double c = now();
        t += c - b;
        ts += c - a;
        st.PauseTiming();
        l_reststate();
        l_setupflist();
        st.ResumeTiming();
    }
    results[key] = t / st.iterations();
    results["step-" + key] = ts / st.iterations();
    li_levwalk = nullptr;
}

static void BM_movepart(benchmark::State &st) { edit(st, 'U'); }
static void BM_move2pin(benchmark::State &st) { edit(st, 'R'); }
static void BM_addtrace(benchmark::State &st) { edit(st, 'T'); }

#define SIZES                                                                            \
    ->Args({1000, 0})->Args({1000, 1})->Args({5000, 0})->Args({5000, 1})->Args({20000, 0})     \
        ->Args({20000, 1})                                                                      \
        ->Args({50000, 0})                                                                      \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_full) SIZES;
BENCHMARK(BM_movepart) SIZES;
BENCHMARK(BM_move2pin) SIZES;
BENCHMARK(BM_addtrace) SIZES;

static const int NS[] = {1000, 5000, 20000, 50000};

static double get(const std::string &k)
{
    auto r = results.find(k);
    return r == results.end() ? -1 : r->second;
}

static double expo(double a, double b, int na, int nb)
{
    return a > 0 && b > 0 ? log(b / a) / log(static_cast<double>(nb) / na) : NAN;
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printf("\nsummary (mean CPU time per run, ms; exponent = growth against the smaller size)\n");
    for (const char *what : {"full", "move", "move2", "trace", "step-move", "step-move2",
                             "step-trace"}) {
        for (const char *how : {"", "-walk"}) {
            std::string name = std::string(what) + how;
            printf("%-11s", name.c_str());
            for (int n : NS) {
                double t = get(name + "/" + std::to_string(n));
                if (t >= 0)
                    printf("  n %5d: %10.3f", n, t * 1e3);
            }
            printf("\n%-11s", "  exponent");
            for (int i = 1; i < 4; i++) {
                double e = expo(get(name + "/" + std::to_string(NS[i - 1])),
                                get(name + "/" + std::to_string(NS[i])), NS[i - 1], NS[i]);
                if (!isnan(e))
                    printf("  %5d-%5d: %5.2f", NS[i - 1], NS[i], e);
            }
            double e = expo(get(name + "/1000"), get(name + "/50000"), 1000, 50000);
            if (!isnan(e))
                printf("  1000-50000: %5.2f", e);
            printf("\n");
        }
    }
    double f = get("full/20000"), fw = get("full-walk/20000");
    if (f > 0 && fw > 0)
        printf("full on 20,000 nodes: 1/%.0f of the plain walk (target 1/20 or less)\n", fw / f);
    double e = expo(get("full/1000"), get("full/50000"), 1000, 50000);
    printf("full growth 1,000 to 50,000 nodes: n^%.2f (target n^1.3 or less)\n", e);
    for (const char *what : {"move", "move2"}) {
        double m1 = get(std::string(what) + "/1000"), m50 = get(std::string(what) + "/50000");
        if (m1 > 0 && m50 > 0)
            printf("%-6s on 50,000 nodes: %.2f times its time on 1,000 (target 3 or less)\n",
                   what, m50 / m1);
        m1 = get(std::string("step-") + what + "/1000");
        m50 = get(std::string("step-") + what + "/50000");
        if (m1 > 0 && m50 > 0)
            printf("%-6s whole step on 50,000 nodes: %.2f times its time on 1,000\n", what,
                   m50 / m1);
    }
    for (const char *what : {"move", "move2", "trace"}) {
        double r = get(std::string(what) + "/50000"), fl = get("full/50000");
        if (fl > 0 && r > 0)
            printf("%-6s on 50,000 nodes: 1/%.0f of the full setup (target 1/50 or less)\n", what,
                   fl / r);
    }
    benchmark::Shutdown();
    return 0;
}
