// Connectivity levels on generated boards of 1,000, 5,000 and 20,000 figure
// nodes: the full level setup (every level assigned from scratch, as after a
// load without stored levels) against the incremental update after one edit
// (moving one part, adding one trace). The summary prints the times, the
// growth exponent of each against the board size, and the ratio of the
// incremental update to the full setup on the largest board (target: at most
// 1/50).
//
// The board: parts of two or three pins on a grid of 100-unit cells, each
// row of parts wired by traces on two layers with vias between them, so that
// the board has many nets of a few items each, like a real one.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <map>
#include <random>
#include <string>

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laysize.h"

static const float CELL = 100;

static int newpoly(int layer, float x, float y, float h)
{
    lay_poly_rec *p = static_cast<lay_poly_rec *>(
        l_dimdatablk(4, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    p->layer = layer;
    p->net = -1;
    p->ptype = 1;
    p->mirvis = 0;
    p->npoints = 4;
    p->points[0] = {x - h, y - h, 0};
    p->points[1] = {x + h, y - h, 0};
    p->points[2] = {x + h, y + h, 0};
    p->points[3] = {x - h, y + h, 0};
    return l_creapool(p, LAY_PT_POLY);
}

static int newpath(int layer, float x1, float y1, float x2, float y2)
{
    lay_path_rec *p = static_cast<lay_path_rec *>(
        l_dimdatablk(2, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    p->width = 20;
    p->layer = layer;
    p->net = -1;
    p->npoints = 2;
    p->points[0] = {x1, y1, 0};
    p->points[1] = {x2, y2, 0};
    return l_creapool(p, LAY_PT_PATH);
}

static void chain(int *last, int idx)
{
    pooll[*last]->next = idx;
    *last = idx;
}

static int newref(int type, const char *name, int mac, float x, float y)
{
    void *blk;
    if (type == LAY_PT_NREF) {
        int len = static_cast<int>(strlen(name));
        lay_named_ref *r = static_cast<lay_named_ref *>(
            l_dimdatablk(len + 1, sizeof(lay_named_ref), 1));
        r->x = x;
        r->y = y;
        r->angle = 0;
        r->layer = 0;
        r->mirror = 0;
        memcpy(r->name, name, len + 1);
        blk = r;
    } else {
        lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(m_malloc(sizeof(lay_unnamed_ref)));
        *r = lay_unnamed_ref{x, y, 0, -1, 0, 0};
        blk = r;
    }
    int idx = l_creapool(blk, type);
    pooll[idx]->sub = mac;
    pooll[mac]->refs++;
    return idx;
}

static int via, part;

// A board of about n figure nodes: per cell column pair a part of three pins
// on a via padstack, a trace from each pin going up on alternating layers,
// and a via at every other trace end.
static void board(int n)
{
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_initlay();
    planclass = 100;
    via = getmacidx(102, "via");
    static_cast<lay_macro_header *>(pooll[via]->data)->loadstate = LAY_MAC_READ;
    int last = via;
    chain(&last, newpoly(-1, 0, 0, 15));
    lay_drill_rec *d = static_cast<lay_drill_rec *>(m_malloc(sizeof(lay_drill_rec)));
    *d = lay_drill_rec{0, 0, 5, 0};
    chain(&last, l_creapool(d, LAY_PT_DRILL));
    part = getmacidx(101, "dip3");
    static_cast<lay_macro_header *>(pooll[part]->data)->loadstate = LAY_MAC_READ;
    last = part;
    for (int i = 0; i < 3; i++) {
        char nm[4] = {static_cast<char>('1' + i), 0};
        chain(&last, newref(LAY_PT_NREF, nm, via, CELL * i, 0));
    }
    pooll[via]->refs++;
    pooll[part]->refs++;
    li_adjmacsizes();
    // One part and its wiring is 1 + 3 traces + 2 vias = 6 nodes in a block
    // of 4 x 4 cells.
    int blocks = n / 6, side = static_cast<int>(ceil(sqrt(blocks)));
    int made = 0;
    std::mt19937 rng(5);
    for (int b = 0; b < blocks; b++) {
        float x = CELL * 4 * (b % side), y = CELL * 4 * (b / side);
        char nm[16];
        snprintf(nm, sizeof nm, "U%d", b);
        int r = newref(LAY_PT_NREF, nm, part, x, y);
        l_creafiglist(l_flinsptr(r), r);
        for (int i = 0; i < 3; i++) {
            int layer = (b + i) % 2;
            float px = x + CELL * i, len = CELL * (1 + rng() % 3);
            int t = newpath(layer, px, y, px, y + len);
            l_creafiglist(figlend, t);
            if (i != 1) {
                int v = newref(LAY_PT_UNREF, "", via, px, y + len);
                l_creafiglist(figlend, v);
            }
        }
        made += 6;
    }
    (void)made;
    li_resetstate();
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
            lay_named_ref *r = static_cast<lay_named_ref *>(pooll[p->poolidx]->data);
            int idx = newref(LAY_PT_NREF, r->name, part, r->x + CELL, r->y);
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
