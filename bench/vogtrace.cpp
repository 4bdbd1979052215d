// Trace editing of the layout editor, on a memory raster: collecting and
// rebuilding a trace of 1,000 segments (ten layer changes with their vias),
// and the editor's post-processing after one trace is added on generated
// boards of 1,000, 20,000 and 50,000 figure nodes, beside the full
// connectivity setup of the same board in the same run. The summary prints
// the figures beside their targets: collect and rebuild under 20 ms; the
// post-processing at 50,000 nodes under 50 ms and at most 1/50 of the full
// setup.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <map>
#include <string>

#include "base/memalloc.h"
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
#include "layouteditor/vogstate.h"
#include "layouteditor/vogtrace.h"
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

// The editor's frame on a memory raster and an empty model.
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

// A board of 1,000 two-point paths end to end, zigzagging, on layers 0
// and 1 by turns of 100 segments with a via at each change; the via type
// is a padstack with pads on both layers. The first path.
lay_figure_node *longtrace()
{
    delplanbuf();
    l_initlay();
    planclass = 100;
    cp.toplayer = 1;
    int mac = getmacidx(102, "v");
    lay_macro_header *h = static_cast<lay_macro_header *>(pooll[mac]->data);
    h->loadstate = LAY_MAC_READ;
    int last = mac;
    for (int l = 0; l < 2; l++) {
        lay_poly_point sq[4] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
        int p = li_newpoly(l, -1, 1, 0, sq, 4);
        pooll[last]->next = p;
        last = p;
    }
    l_creafiglist(nullptr, li_newiref(mac, 0));
    lay_figure_node *first = nullptr;
    for (int i = 0; i < 1000; i++) {
        float x0 = static_cast<float>(i * 50), x1 = static_cast<float>((i + 1) * 50);
        float y0 = static_cast<float>((i % 2) * 50), y1 = static_cast<float>(((i + 1) % 2) * 50);
        lay_poly_point pts[2] = {{x0, y0, 0}, {x1, y1, 0}};
        int layer = (i / 100) % 2;
        lay_figure_node *n = l_creafiglist(figlend, li_newpath(20, layer, 3, pts, 2));
        if (!first)
            first = n;
        if (i % 100 == 99 && i < 999)
            l_creafiglist(figlend, li_newuref(mac, x1, y1, 0, 0, 0, 3));
    }
    cp.wslx = cp.wsly = -1000;
    cp.wsux = 60000;
    cp.wsuy = 1000;
    l_updstate();
    li_resetstate();
    return first;
}

void BM_collect(benchmark::State &st)
{
    frame();
    double t = 0;
    int paths = 0;
    for (auto _ : st) {
        st.PauseTiming();
        lay_figure_node *first = longtrace();
        st.ResumeTiming();
        double a = now();
        int m;
        if (scantrace(first, 0, &m) != 0 || curtpn < 1000)
            st.SkipWithError("collect failed");
        remredtrpoints();
        lay_figure_node *made = nullptr;
        if (placetrace(3, &made, -1, 0) != 0)
            st.SkipWithError("build failed");
        freetplist();
        t += now() - a;
        paths = 0;
        for (lay_figure_node *n = made; n; n = n->next)
            paths++;
    }
    st.counters["elements"] = paths;
    results["collect"] = t / st.iterations();
}

void board(int n)
{
    delplanbuf();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = n;
    if (bg_build(&p, nullptr) != 0)
        abort();
}

void fullsetup()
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

void BM_full(benchmark::State &st)
{
    frame();
    board(static_cast<int>(st.range(0)));
    double t = 0;
    for (auto _ : st) {
        double a = now();
        fullsetup();
        t += now() - a;
    }
    results["full/" + std::to_string(st.range(0))] = t / st.iterations();
}

// In a new undo step, one trace with a layer change built through the
// trace list below the board.
int addtrace()
{
    l_savestate();
    freetplist();
    const float y = static_cast<float>(cp.wsly - 200);
    const trace_point pts[3] = {{0, y, 20, 0, -1, 0, 0, 0},
                                {400, y, 20, 1, -1, 0, 0, 0},
                                {800, y, 20, 1, -1, 0, 0, 0}};
    for (const trace_point &p : pts) {
        if (alloctrpoint() < 0)
            return -1;
        curtpl[curtpn - 1] = p;
    }
    int r = placetrace(-1, nullptr, -1, 0);
    freetplist();
    return r;
}

// The post-processing after adding the trace; undone outside the timing.
void BM_postproc(benchmark::State &st)
{
    frame();
    board(static_cast<int>(st.range(0)));
    // The first post-processing after the build computes every airline and
    // the whole rule check: one untimed round first.
    addtrace();
    vog::genpostproc();
    l_reststate();
    vog::genpostproc();
    double t = 0;
    for (auto _ : st) {
        st.PauseTiming();
        if (addtrace() != 0)
            st.SkipWithError("build failed");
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
    results["post/" + std::to_string(st.range(0))] = t / st.iterations();
}

} // namespace

BENCHMARK(BM_collect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_full)->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_postproc)->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printf("\ncollect and rebuild, 1,000 segments: %.2f ms (target < 20 ms)\n",
           results["collect"] * 1e3);
    for (int n : {1000, 20000, 50000}) {
        std::string k = std::to_string(n);
        double post = results["post/" + k], full = results["full/" + k];
        printf("%6d nodes: post-processing %.2f ms, full setup %.2f ms, ratio 1/%.0f%s\n", n,
               post * 1e3, full * 1e3, post > 0 ? full / post : 0.0,
               n == 50000 ? " (target < 50 ms and at most 1/50)" : "");
    }
    return 0;
}
