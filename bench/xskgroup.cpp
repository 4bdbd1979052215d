// Moving and copying a group of 1,000 items in the schematic editor on
// generated plans of 2,000 and 5,000 symbols: the group stored into the
// temporary element, dragged without input of its own (two queued points),
// merged back (and, for a move, the old items deleted), then the
// post-processing; the graphics layer draws into a memory raster. Beside
// it, as the reference of the same run, the load of the same plan. Target:
// under 1 s at 5,000 symbols.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/ddbclass.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"

using namespace schematic;

static const int kSizes[] = {2000, 5000};
static const int kGroup = 1000;

static void openraster(void *)
{
    if (gr_initraster(800, 600, 24) == 0) {
        grs.winxdim = 800;
        grs.winydim = 600;
    }
}

static void initeditor()
{
    static int done;
    if (done)
        return;
    done = 1;
    if (chdir(bench_dir().c_str()) != 0)
        abort();
    xsk::initmsgtab();
    hg_seams s = {};
    s.openwin = openraster;
    hg_defseams(&s);
    hg_init();
    c_initcap();
    xsk::initedstat();
    xsk::xskviewreset();
    xsk::bldmainmenu();
}

static std::string planfile(int n)
{
    char b[64];
    snprintf(b, sizeof b, "%s/g%d.ddb", bench_dir().c_str(), n);
    return b;
}

// The plan of n symbols loaded, its first kGroup named placements the group.
static void loadplan(int n)
{
    initeditor();
    std::string f = planfile(n);
    if (access(f.c_str(), F_OK) != 0) {
        pg_params p;
        pg_defaults(&p);
        p.symbols = n;
        p.tags = 0;
        if (pg_writefile(&p, f.c_str(), nullptr) != 0)
            abort();
    }
    c_initcap();
    if (c_loadelem(f.c_str(), DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0) < 0)
        abort();
    xsk::genpostproc();
    xsk::eoverview();
    int k = 0;
    for (cap_figure_node *nd = schematic::figlist; nd && k < kGroup; nd = nd->next)
        if (schematic::pooll[nd->poolidx]->type == CAP_PT_NREF) {
            nd->flags |= CAP_FL_GROUP;
            k++;
        }
}

static int parts()
{
    int k = 0;
    for (cap_figure_node *nd = schematic::figlist; nd; nd = nd->next)
        k += schematic::pooll[nd->poolidx]->type == CAP_PT_NREF;
    return k;
}

static void run(benchmark::State &st, int copy)
{
    int n = static_cast<int>(st.range(0));
    loadplan(n);
    int base = parts();
    double bx = (schematic::cp.xl + schematic::cp.xu) / 2, by = (schematic::cp.yl + schematic::cp.yu) / 2;
    for (auto _ : st) {
        st.PauseTiming();
        hg_storeiactitem(HG_IACTPOINT, 1, bx, by, nullptr, 0, 0, 16);
        hg_storeiactitem(HG_IACTPOINT, 1, bx + 378, by, nullptr, 0, 0, 16);
        st.ResumeTiming();
        if (xsk::grpmovecopy(copy) != 0 || xsk::genpostproc() != 0)
            abort();
        st.PauseTiming();
        // a copy adds the group's parts, a move keeps their number
        if (parts() != base + (copy ? kGroup : 0))
            abort();
        c_reststate();
        xsk::genpostproc();
        st.ResumeTiming();
    }
    delplanbuf();
}

static void BM_group_move(benchmark::State &st)
{
    run(st, 0);
}

static void BM_group_copy(benchmark::State &st)
{
    run(st, 1);
}

static void BM_load(benchmark::State &st)
{
    int n = static_cast<int>(st.range(0));
    loadplan(n);
    std::string f = planfile(n);
    for (auto _ : st)
        if (c_loadelem(f.c_str(), DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0) < 0)
            abort();
    delplanbuf();
}

BENCHMARK(BM_group_move)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_group_copy)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_load)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (a group of %d items; reference: loading the same plan)\n", kGroup);
    for (int n : kSizes) {
        double l = rep.get("BM_load", n);
        for (const char *b : {"BM_group_move", "BM_group_copy"}) {
            double t = rep.get(b, n);
            if (t < 0)
                continue;
            printf("%-11s %5d symbols: ours %9.2f ms   load %9.2f ms", b + 3, n, t, l);
            if (n == 5000)
                printf("   target < 1000 ms: %s", t < 1000 ? "met" : "MISSED");
            printf("\n");
        }
    }
    hg_term();
    bench_removedir();
    return 0;
}
