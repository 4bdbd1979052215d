// Test point generation of the layout editor, on a memory raster: boards of
// 250, 500, 1,000 and 2,000 pins (two-pin parts on a lattice, a trace end
// in every first pin) with a 300 x 300 grid over the largest, in the grid
// modes 0, 2 and 3 and in scan mode, placing every test point part. Two
// layouts: "pads" where every pad holds a grid point (45 units pitch), and
// "search" where the pins lie half a pitch off the grid rows with a tiny
// pad radius (60 units pitch), so that every pin goes through the search.
// The summary prints each time at 2,000 pins beside its target (under
// 10 s) and the growth exponent over 250 to 2,000 pins beside its bound
// (2, quadratic).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <time.h>

#include <map>
#include <string>

#include "bench/benchdir.h"
#include "graphics/grdevice.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogtestp.h"
#include "layouteditor/vogstate.h"
#include "testsupport/boardgen.h"

namespace {

const int pinsizes[] = {250, 500, 1000, 2000};
struct layoutkind {
    const char *name;
    double pitch, padrad, yoff, clear;  // database units
} kinds[] = {{"pads", 45, 10, 0, 5}, {"search", 60, 2, 30, 0}};
std::map<std::string, double> results;  // mean seconds per run, "mode/pins"
std::string file;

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

// The editor's frame on a memory raster; the library file with the part
// "BGR2" and the test point part "TPPT".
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
    file = bench_dir() + "/tp.ddb";
    bg_params p;
    bg_defaults(&p);
    if (bg_writelib(&p, file.c_str()) != 0 || l_newelem(file.c_str(), 101, "TPPT", 200, 200) < 0)
        abort();
}

// A fresh layout of pins / 2 parts on a lattice of 32 columns (400 x 300
// database units apart) with a trace from the west into every first pin;
// levels set up.
void board(int pins, const layoutkind &lk)
{
    static int nboard;
    char name[32];
    snprintf(name, sizeof name, "b%d", ++nboard);
    if (l_newelem(file.c_str(), 100, name, 14000, 14000) < 0)
        abort();
    planclass = 100;
    chkccdist = lk.clear;
    int mac = l_loadmacro(file.c_str(), 101, "BGR2", -1);
    for (int k = 0; k < pins / 2; k++) {
        double x = 300 + 400 * (k % 32), y = 300 + 300 * (k / 32) + lk.yoff;
        char pn[16];
        snprintf(pn, sizeof pn, "R%d", k + 1);
        int idx = li_newnref(mac, pn, static_cast<float>(x), static_cast<float>(y), 0, 0, 0);
        if (idx < 0 || !l_creafiglist(l_flinsptr(idx), idx))
            abort();
        lay_poly_point pts[2] = {{static_cast<float>(x - 180), static_cast<float>(y), 0},
                                 {static_cast<float>(x - 100), static_cast<float>(y), 0}};
        int t = li_newpath(10, 0, -1, pts, 2);
        if (t < 0 || !l_creafiglist(figlend, t))
            abort();
    }
    if (selsetup(1, 1, nullptr) < 0)
        abort();
}

void BM_testpoints(benchmark::State &st)
{
    frame();
    int mode = static_cast<int>(st.range(0)), pins = static_cast<int>(st.range(1));
    const layoutkind &lk = kinds[st.range(2)];
    std::string bot = bench_dir() + "/bot.txt", top = bench_dir() + "/top.txt";
    double t = 0;
    int placed = 0;
    for (auto _ : st) {
        st.PauseTiming();
        board(pins, lk);
        st.ResumeTiming();
        double a = now();
        vog::tp_params p = {lk.pitch * LAY_UL_DSU2M, 300, 300, lk.padrad * LAY_UL_DSU2M,
                            mode == 1 ? "TP%d_%d" : "TP%d", "TPPT", mode, 0, 0,
                            bot.c_str(), top.c_str(), "x"};
        if (vog::gentestpoints(&p) != 0)
            st.SkipWithError("gentestpoints failed");
        t += now() - a;
        placed = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            placed += pooll[n->poolidx]->type == LAY_PT_NREF;
        placed -= pins / 2;
    }
    st.counters["points"] = placed;
    char key[32];
    snprintf(key, sizeof key, "%s/%d/%d", lk.name, mode, pins);
    results[key] = t / static_cast<double>(st.iterations());
}

void args(benchmark::internal::Benchmark *b)
{
    for (int k = 0; k < 2; k++)
        for (int mode : {0, 2, 3, 1})
            for (int pins : pinsizes)
                b->Args({mode, pins, k});
}

BENCHMARK(BM_testpoints)->Apply(args)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\ntest points, 2,000 pins on a 300 x 300 grid (target: each under 10 s, growth "
           "exponent at most 2):\n");
    for (const layoutkind &lk : kinds)
    for (int mode : {0, 2, 3, 1}) {
        char k0[48], k1[48];
        snprintf(k0, sizeof k0, "%s/%d/%d", lk.name, mode, pinsizes[0]);
        snprintf(k1, sizeof k1, "%s/%d/%d", lk.name, mode, pinsizes[3]);
        if (!results.count(k0) || !results.count(k1))
            continue;
        double t0 = results[k0], t1 = results[k1];
        double e = t0 > 0 ? log(t1 / t0) / log(static_cast<double>(pinsizes[3]) / pinsizes[0])
                          : 0.0;
        printf("  %-6s mode %d%s: %8.3f s at 2,000 pins (target < 10 s)  growth exponent %.2f "
               "(bound 2)  %s\n",
               lk.name, mode, mode == 1 ? " (scan)" : "       ", t1, e,
               t1 < 10.0 && e <= 2.0 ? "met" : "MISSED");
    }
    bench_removedir();
    return 0;
}
