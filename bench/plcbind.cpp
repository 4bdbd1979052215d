// The placement binding's feed of a loaded layout into the placement kernel
// (applc) and the storing of the placed parts into the layout (placepart
// through the output callback), on generated boards of about 50, 200 and
// 500 parts whose netlist parts are all unplaced, beside the kernel's own
// placement time (a_sitefix, full mode) of the same board in the same run.
// The program's frame runs on a memory raster. The output callbacks are
// timed through a wrapping callback table, so that the storing is taken
// out of the kernel's time. Target: feed plus storing at most 10 % of the
// placement time at 500 parts.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <time.h>

#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogstate.h"
#include "routerprog/aplc.h"
#include "routerprog/kolb/kolbrin.h"
#include "routerprog/plcbind/plcbind.h"
#include "testsupport/boardgen.h"

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double cbtime;
int stored;

// The binding's own storing (apsaveflag is set by the output's start).
int stpart(void *, int id, double x, double y, double angle, int mirror, int fixed)
{
    double t0 = now();
    int r = 0;
    if (apsaveflag && id >= 0 && id < cpartn && !fixed) {
        r = placepart(id, x, y, angle, mirror) != 0 ? -1 : 0;
        stored++;
    }
    cbtime += now() - t0;
    return r;
}

const a_hostfns wrap = {
    nullptr,
    nullptr,
    nullptr,
    [](void *, int store) {
        apsaveflag = store;
        return 0;
    },
    stpart,
    nullptr,
    [](void *) {
        apsaveflag = 0;
        return 0;
    },
};

void openraster(void *)
{
    if (gr_initraster(800, 600, 24) == 0) {
        grs.winxdim = 800;
        grs.winydim = 600;
    }
}

void setupframe()
{
    static bool done;
    if (done)
        return;
    done = true;
    kolbrin::initmsgtab();
    kolbrin::kbdescribe();
    hg_seams s = {};
    s.openwin = openraster;
    hg_defseams(&s);
    hg_init();
    hg_idle = {};
    l_hooknet();
    l_hookscan();
    l_hookrules();
    mc_initmincon();
    ls_loadsetup();
    initedstat();
    kolbrin::bldmainmenu();
}

// The generated board with every part reference taken out of the layout.
int unplacedboard(int parts)
{
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = parts * 16 / 3 + 4;
    p.update = 0;
    if (bg_build(&p, nullptr) != 0)
        return -1;
    for (lay_figure_node *n = figlist; n;) {
        lay_figure_node *next = n->next;
        if (pooll[n->poolidx]->type == LAY_PT_NREF)
            l_invrelfelem(n);
        n = next;
    }
    li_resetstate();
    return l_setupflist() < 0 ? -1 : 0;
}

void BM_FeedPlaceStore(benchmark::State &state)
{
    setupframe();
    double feed = 0, place = 0, store = 0;
    int runs = 0, parts = 0, unplaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        a_reset();
        if (unplacedboard((int)state.range(0)) != 0) {
            state.SkipWithError("board");
            return;
        }
        parts = cpartn;
        state.ResumeTiming();
        double t0 = now();
        if (applc() != 0) {
            state.SkipWithError("feed");
            return;
        }
        a_sethost(&wrap, nullptr);
        double t1 = now();
        cbtime = 0;
        stored = 0;
        if (a_sitefix(0, 0, 0, &unplaced) != 0) {
            state.SkipWithError("placement");
            return;
        }
        double t2 = now();
        a_term();
        feed += t1 - t0;
        store += cbtime;
        place += t2 - t1 - cbtime;
        runs++;
    }
    a_reset();
    feed /= runs;
    store /= runs;
    place /= runs;
    state.counters["parts"] = parts;
    state.counters["feed_ms"] = feed;
    state.counters["store_ms"] = store;
    state.counters["place_ms"] = place;
    state.counters["ratio"] = (feed + store) / place;
    printf("%d parts (%d stored, %d not placed): feed %.2f ms + storing %.2f ms = %.1f %% of "
           "the kernel's placement %.1f ms (target at most 10 %% at 500 parts)\n",
           parts, stored, unplaced, feed, store, 100 * (feed + store) / place, place);
}

BENCHMARK(BM_FeedPlaceStore)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
