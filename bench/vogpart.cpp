// Part and group moves of the layout editor, on a memory raster and
// generated boards of 1,000, 20,000 and 50,000 figure nodes: the
// post-processing after one part is moved (the part has a pin on a ground
// net of 2,000 pins), and the move of a group of 2,000 nodes with the
// post-processing after it. The summary prints the figures beside their
// targets: one part at 50,000 nodes under 50 ms and at most 3x its time at
// 1,000 nodes; the group move under 1 s.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <map>
#include <string>

#include "graphics/grdevice.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogstate.h"
#include "testsupport/boardgen.h"

namespace {

std::map<std::string, double> results;     // mean seconds per run

double now()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void openraster(void *)
{
    if (gr_initraster(800, 600, 24) == 0) {
        grs.winxdim = 800;
        grs.winydim = 600;
    }
}

void frame()
{
    static bool done;
    if (done)
        return;
    done = true;
    vog::initmsgtab();
    vog::vogdescribe();
    hg_seams s = {};
    s.openwin = openraster;
    hg_defseams(&s);
    hg_init();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    ls_loadsetup();
    initedstat();
}

// The generated board with the first 2,000 netlist pins (or every pin of a
// smaller board) on one ground net, set up and post-processed once. The
// part whose first pin is on it.
lay_figure_node *board(int n)
{
    delplanbuf();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = n;
    p.update = 0;
    if (bg_build(&p, nullptr) != 0 || ctreen == 0)
        abort();
    int gnd = ctreel[0]->treenum, pins = 0;
    for (int i = 0; i < cpartn && pins < 2000; i++)
        for (int k = 0; k < cpartl[i]->pinn && pins < 2000; k++, pins++)
            cpartl[i]->pins[k]->netnum = gnd;
    figlchanged = 1;
    selsetup(1, 1, nullptr);
    vog::genpostproc();
    l_savestate();
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (pooll[f->poolidx]->type == LAY_PT_NREF &&
            l_findconpart(static_cast<lay_named_ref *>(pooll[f->poolidx]->data)->name) == 0)
            return f;
    abort();
}

// A part moved as the editor moves it: the old node out, a copy 48 units
// to the right in, flags and rules carried over.
void movepart(lay_figure_node *old)
{
    l_savestate();
    int idx = old->poolidx;
    auto *r = static_cast<lay_named_ref *>(pooll[idx]->data);
    int ni = li_newnref(l_getrefmac(idx), r->name, r->x + 48, r->y, r->angle, r->layer,
                        r->mirror);
    lay_figure_node *n = l_creafiglist(old, ni);
    transfattr(n, old);
    l_delfiglist(old);
}

void BM_movepart(benchmark::State &st)
{
    frame();
    lay_figure_node *part = board(static_cast<int>(st.range(0)));
    double t = 0;
    for (auto _ : st) {
        st.PauseTiming();
        movepart(part);
        st.ResumeTiming();
        double a = now();
        if (vog::genpostproc() != 0)
            st.SkipWithError("post-processing failed");
        t += now() - a;
        st.PauseTiming();
        l_reststate();
        vog::genpostproc();
        st.ResumeTiming();
    }
    results["part/" + std::to_string(st.range(0))] = t / st.iterations();
}

// 2,000 nodes of the board (outlines and via definitions aside) in the
// group, moved by 96 units: the move, and the move with its
// post-processing.
void BM_groupmove(benchmark::State &st)
{
    frame();
    board(static_cast<int>(st.range(0)));
    int c = 0;
    for (lay_figure_node *f = figlist; f && c < 2000; f = f->next) {
        int t = pooll[f->poolidx]->type;
        if (t == LAY_PT_INTREF || t == LAY_PT_CONCHG ||
            (t == LAY_PT_POLY &&
             static_cast<lay_poly_rec *>(pooll[f->poolidx]->data)->ptype == LAY_POLY_OUTLINE))
            continue;
        f->flags |= LAY_FL_GROUP;
        c++;
    }
    double tm = 0, tp = 0;
    for (auto _ : st) {
        double a = now();
        l_savestate();
        vog::grpxbase = vog::grpybase = 0;
        vog::grpxnew = 96, vog::grpynew = 0;
        vog::grpmirror = 0, vog::grpquad = -1;
        vog::grpsetang(0);
        if (vog::grpmoverotmirr() != 0)
            st.SkipWithError("group move failed");
        double b = now();
        if (vog::genpostproc() != 0)
            st.SkipWithError("post-processing failed");
        double e = now();
        tm += b - a;
        tp += e - a;
        st.PauseTiming();
        l_reststate();
        vog::genpostproc();
        st.ResumeTiming();
    }
    st.counters["members"] = c;
    results["grp/" + std::to_string(st.range(0))] = tm / st.iterations();
    results["grppost/" + std::to_string(st.range(0))] = tp / st.iterations();
}

} // namespace

BENCHMARK(BM_movepart)->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_groupmove)->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    double small = results["part/1000"];
    for (int n : {1000, 20000, 50000}) {
        std::string k = std::to_string(n);
        double part = results["part/" + k];
        printf("%6d nodes: one part moved, post-processing %.2f ms (%.1fx the 1,000-node time)%s\n",
               n, part * 1e3, small > 0 ? part / small : 0.0,
               n == 50000 ? " (target < 50 ms and at most 3x)" : "");
        printf("%6d nodes: group of 2,000 nodes moved %.2f ms, with post-processing %.2f ms "
               "(target < 1 s)\n",
               n, results["grp/" + k] * 1e3, results["grppost/" + k] * 1e3);
    }
    return 0;
}
