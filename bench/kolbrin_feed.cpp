// The interactive router's feed of a loaded layout into the router kernel
// and the write-back of the routed result into the layout, on unrouted
// layouts of the router kernel's generated boards of Eurocard density with
// about 1,000 and 5,000 pins, beside the kernel's own routing time of the
// same board in the same run. The program's frame runs on a
// memory raster. The routing run is the full router (r_route) after the
// feed; its host callbacks are timed through a wrapping callback table, so
// that the write-back (the output callbacks storing traces and vias) is
// taken out of the kernel's time. Target: feed plus write-back at most 10 %
// of the routing time.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <time.h>

#include <string>

#include "bench/benchdir.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogstate.h"
#include "router/rkern.h"
#include "routerprog/kolb/kolbfeed.h"
#include "routerprog/kolb/kolbrin.h"
#include "routerprog/rparam/rparam.h"
#include "testsupport/routerboards/rlboard.h"

namespace {

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Time spent inside the output callbacks; the output end (post-processing
// of the layout: connectivity and airlines, the backup file) apart.
double cbtime, termtime;
const r_hostcalls *inner;

#define TIMED(call)                                                                        \
    double t0 = now();                                                                     \
    int r = call;                                                                          \
    cbtime += now() - t0;                                                                  \
    return r

r_hostcalls wrap = {
    nullptr,
    [](void *c, int a, int b, int d, int e, int f, int g, int h, int i, int j, int k, int l) {
        return inner->r_curstat(c, a, b, d, e, f, g, h, i, j, k, l);
    },
    [](void *c) { return inner->r_stoproute(c); },
    [](void *c, int s) { TIMED(inner->r_stclear(c, s)); },
    [](void *c) {
        double t0 = now();
        int r = inner->r_stterm(c);
        termtime += now() - t0;
        return r;
    },
    [](void *c, int a, int b, int d, int e, double w, int f, double x, double y, int k) {
        TIMED(inner->r_stfpoint(c, a, b, d, e, w, f, x, y, k));
    },
    [](void *c, double x, double y, int k) { TIMED(inner->r_stnpoint(c, x, y, k)); },
    [](void *c) { TIMED(inner->r_stlpoint(c)); },
    [](void *c, int a, int b, int d, int e, int f, double x, double y) {
        TIMED(inner->r_stvia(c, a, b, d, e, f, x, y));
    },
    [](void *c, int a, int b, int d, int e) { TIMED(inner->r_stpinswap(c, a, b, d, e)); },
    [](void *c, int a, int b, int d, double r, double x, double y) {
        return inner->r_stpower(c, a, b, d, r, x, y);
    },
    [](void *c, int a, int b, int d, int e) { return inner->r_stspoly(c, a, b, d, e); },
    [](void *c, double x, double y, int k) { return inner->r_stppoly(c, x, y, k); },
    [](void *c) { return inner->r_stlpoly(c); },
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

int pincount()
{
    int n = 0;
    for (int i = 0; i < cpartn; i++)
        n += cpartl[i]->pinn;
    return n;
}

void BM_FeedAndWriteBack(benchmark::State &state)
{
    setupframe();
    std::string file = bench_dir() + "/board.ddb";
    l_initlay();
    if (rlb_writefile(rj_eurodensity((int)state.range(0)), file.c_str(), "board", 1, nullptr) !=
        0) {
        state.SkipWithError("board");
        return;
    }
    double feed = 0, route = 0, back = 0, term = 0;
    int pins = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l_initlay();
        kolbrin::kbreset();
        initroutpar();
        initlaytab(2);
        inner = kolbrin::kb_hosttable();
        r_sethost(&wrap);
        kolbrin::eload(1, file.c_str(), "board");
        kolbrin::genpostproc();
        pins = pincount();
        state.ResumeTiming();
        double t0 = now();
        if (kolbrin::initrouter(0) != 0) {
            state.SkipWithError("feed");
            return;
        }
        double t1 = now();
        cbtime = termtime = 0;
        r_route();
        double t2 = now();
        feed += t1 - t0;
        back += cbtime;
        term += termtime;
        route += t2 - t1 - cbtime - termtime;
        runs++;
    }
    kolbrin::termrouter();
    r_sethost(nullptr);
    feed /= runs;
    back /= runs;
    route /= runs;
    term /= runs;
    state.counters["pins"] = pins;
    state.counters["feed_ms"] = feed;
    state.counters["writeback_ms"] = back;
    state.counters["route_ms"] = route;
    state.counters["outputend_ms"] = term;
    state.counters["ratio"] = (feed + back) / route;
    printf("%d pins: feed %.1f ms + write-back %.1f ms = %.1f %% of the kernel's routing "
           "%.1f ms (target at most 10 %%); output end (post-processing, backup) %.1f ms\n",
           pins, feed, back, 100 * (feed + back) / route, route, term);
}

// Parts of the boards: about 1,000 and 5,000 pins.
BENCHMARK(BM_FeedAndWriteBack)->Arg(83)->Arg(417)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_removedir();
    return 0;
}
