// The schematic editor's drawing under a private Xvfb (24-bit, 1000 x 1000
// window): a full redraw of generated plans of 500, 2,000 and 5,000 symbols
// at the overview, beside a replay of the very primitives that redraw sent
// to the device (recorded once through the device seam) with plain Xlib
// calls on one graphics context; and an HP-GL plot of a plan holding a
// filled area of 100 x 100 mm hatched with a 0.1 mm pen. Every timed
// redraw ends with a round trip, so the server's drawing is in the time. A
// summary with the ratios follows the table.
#include <benchmark/benchmark.h>

#include "graphics/xtest/xvfbfix.h"

#include <stdio.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "bench/xreplay.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

namespace {

using namespace xreplay;

#define WIN 1000
#define MM 37.795275590551185

const int sizes[] = {500, 2000, 5000};
int loaded = -1;
std::map<int, size_t> opcount;

std::string planfile(int n)
{
    char name[32];
    snprintf(name, sizeof name, "p%d.ddb", n);
    return name;
}

void makeplans()
{
    for (int n : sizes) {
        schematic::c_initcap();
        pg_params p;
        pg_defaults(&p);
        p.seed = 7;
        p.symbols = n;
        if (pg_writefile(&p, planfile(n).c_str(), nullptr) != 0) {
            fprintf(stderr, "plan of %d symbols not written: %d %d\n", n, pg_errstat, d_errstat);
            abort();
        }
    }
    schematic::c_initcap();
}

void loadplan(int n)
{
    if (loaded == n)
        return;
    if (xsk::eload(1, planfile(n).c_str(), "plan") != 0 || schematic::planclass != 800)
        abort();
    xsk::genpostproc();
    xsk::eoverview();
    loaded = n;
    XSync(gr_dispid, False);
}

void BM_redraw(benchmark::State &st, int n)
{
    loadplan(n);
    for (auto _ : st) {
        xsk::updatescreen();
        XSync(gr_dispid, False);
    }
}

void BM_replay(benchmark::State &st, int n)
{
    loadplan(n);
    std::vector<op> v = record(xsk::updatescreen);
    opcount[n] = v.size();
    for (auto _ : st) {
        replay(v);
        XSync(gr_dispid, False);
    }
}

void BM_hpglarea(benchmark::State &st)
{
    if (loaded != 0) {
        // a symbol holding the area (made once: the benchmark calls again)
        schematic::c_initcap();
        loaded = 0;
        if (schematic::c_newelem("area.ddb", 801, "area", 120 * MM, 120 * MM) < 0)
            abort();
        float a = (float)(10 * MM), b = (float)(110 * MM);
        lay_poly_point sq[4] = {{a, a, 0}, {b, a, 0}, {b, b, 0}, {a, b, 0}};
        int slot = schematic::ci_newpoly(0, CAP_POLY_AREA, sq, 4);
        if (slot < 0 || !schematic::c_creafiglist(schematic::c_flinsptr(slot), slot))
            abort();
    }
    xsk::hpcurpenwidth = 0.1 * MM;
    for (auto _ : st)
        if (xsk::plothpgl("area.plt", 1) != 0)
            abort();
}


} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XvfbFixture x(24, WIN + 300, WIN + 100);
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::string dir = bench_dir();
    // The window: WIN x WIN plus the menu column at the screen's corner.
    progdata(KVB_BIN_DIR, dir, WIN, WIN);
    if (chdir(dir.c_str()) != 0)
        return 1;

    std::string pdir = dir + "/";
    std::vector<std::string> args = {"xsk", "*runxsk*", pdir};
    std::vector<char *> av;
    for (auto &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    if (xsk::xskstart((int)args.size(), av.data()) != 0) {
        fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    xsk::bldmainmenu();
    makeplans();
    hg_idle = {};
    refgc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);
    refcopygc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);

    for (int n : sizes) {
        std::string l = std::to_string(n);
        benchmark::RegisterBenchmark(("redraw/" + l).c_str(), BM_redraw, n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
        benchmark::RegisterBenchmark(("xlib_replay/" + l).c_str(), BM_replay, n)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
    }
    benchmark::RegisterBenchmark("hpgl_area_100mm_pen_0.1mm", BM_hpglarea)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);

    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = editor redraw / Xlib replay of its primitives, server time "
           "included)\n");
    for (int n : sizes) {
        std::string l = std::to_string(n);
        double o = rep.get("redraw/" + l), b = rep.get("xlib_replay/" + l);
        if (o < 0 || b < 0)
            continue;
        printf("%5d symbols %8zu primitives  redraw %9.2f ms  Xlib %9.2f ms  ratio %5.2f  "
               "(target <= 2)\n",
               n, opcount[n], o, b, o / b);
    }
    double p = rep.get("hpgl_area_100mm_pen_0.1mm");
    if (p >= 0)
        printf("HP-GL plot of a 100 x 100 mm area, 0.1 mm pen: %.1f ms (target < 2000 ms)\n", p);
    XFreeGC(gr_dispid, refgc);
    XFreeGC(gr_dispid, refcopygc);
    xsk::xskstop();
    bench_removedir();
    benchmark::Shutdown();
    return 0;
}
