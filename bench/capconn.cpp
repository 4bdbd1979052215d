// Connectivity of the capture model on generated plans of 500, 2,000 and
// 5,000 symbols: c_setupflist after one wire inserted (a stub on a gate's
// output pin, which joins the level of its chain) and after one deleted
// (the middle of a chain, which splits its level), beside a full
// recomputation of the levels of the same plan in the same run; and the
// load of those plans from a design file. The summary prints each update
// with its ratio to the full recomputation and the targets: an update at
// 5,000 symbols at most 1/20 of the full recomputation, loading 5,000
// symbols under 1 s.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "base/ddbclass.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "testsupport/plangen/plangen.h"

using namespace schematic;

static const int kSizes[] = {500, 2000, 5000};

// The library and every plan, stored once per run.
static std::string file()
{
    static std::string f;
    if (f.empty()) {
        f = bench_dir() + "/plans.ddb";
        c_initcap();
        if (pg_writelib(f.c_str()) != 0)
            abort();
    }
    return f;
}

// The plan of n symbols is named "p<n>".
static std::string benchplan(int n)
{
    char b[24];
    snprintf(b, sizeof b, "p%d", n);
    return b;
}

static pg_report build(int n)
{
    static std::map<int, pg_report> stored;
    pg_params p;
    pg_defaults(&p);
    p.symbols = n;
    std::string name = benchplan(n);
    p.name = name.c_str();
    pg_report r;
    if (pg_build(&p, file().c_str(), &r) != 0)
        abort();
    if (!stored.count(n)) {
        if (c_saveelem(file().c_str(), p.name, 0, 0, 0) != 0)
            abort();
        stored[n] = r;
    }
    return r;
}

// A gate cell whose output runs on to the next cell (the middle of its
// chain is there), picked in turn.
static int gatecell(const pg_report &r, int *k)
{
    for (;;) {
        int c = (*k)++ % (r.cols * r.rows);
        int x = PG_X0 + (c % r.cols) * PG_CELLW + 450, y = PG_Y0 + (c / r.cols) * PG_CELLH;
        cap_figure_node *n;
        int s;
        if (c_searchconseg(x, y + 110, &n, &s) == 1)
            return c;
    }
}

static void cellxy(const pg_report &r, int c, int *x, int *y)
{
    *x = PG_X0 + (c % r.cols) * PG_CELLW;
    *y = PG_Y0 + (c / r.cols) * PG_CELLH;
}

static void BM_insert_update(benchmark::State &st)
{
    pg_report r = build(static_cast<int>(st.range(0)));
    int k = 0;
    for (auto _ : st) {
        st.PauseTiming();
        int x, y;
        cellxy(r, gatecell(r, &k), &x, &y);
        c_savestate();
        cap_figure_node *n;
        if (c_insconseg(x + 200, y + 120, x + 200, y + 60, &n, nullptr, nullptr) != 0)
            abort();
        st.ResumeTiming();
        if (c_setupflist() != 1)
            abort();
        st.PauseTiming();
        c_reststate();
        c_setupflist();
        st.ResumeTiming();
    }
    delplanbuf();
}

static void BM_delete_update(benchmark::State &st)
{
    pg_report r = build(static_cast<int>(st.range(0)));
    int k = 0;
    for (auto _ : st) {
        st.PauseTiming();
        int x, y, s;
        cellxy(r, gatecell(r, &k), &x, &y);
        c_savestate();
        cap_figure_node *n;
        if (c_searchconseg(x + 450, y + 110, &n, &s) != 1 ||
            c_delconseg(n, s, 1, nullptr, nullptr) != 0)
            abort();
        st.ResumeTiming();
        if (c_setupflist() != 1)
            abort();
        st.PauseTiming();
        c_reststate();
        c_setupflist();
        st.ResumeTiming();
    }
    delplanbuf();
}

static void BM_full_levels(benchmark::State &st)
{
    build(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        freecon();
        figlchanged = 1;
        st.ResumeTiming();
        if (c_setupflist() != 1)
            abort();
    }
    delplanbuf();
}

static void BM_load(benchmark::State &st)
{
    int n = static_cast<int>(st.range(0));
    build(n);
    std::string name = benchplan(n);
    for (auto _ : st)
        if (c_loadelem(file().c_str(), DDB_CL_PLAN, name.c_str(), 0, 0, 0, 0, 0) < 0)
            abort();
    delplanbuf();
}

BENCHMARK(BM_insert_update)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delete_update)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_full_levels)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = update / full recomputation)\n");
    for (int n : kSizes) {
        double full = rep.get("BM_full_levels", n);
        for (const char *b : {"BM_insert_update", "BM_delete_update"}) {
            double u = rep.get(b, n);
            if (u < 0 || full < 0)
                continue;
            printf("%-17s %5d symbols: ours %9.4f ms   full %9.4f ms   ratio %7.4f", b + 3, n, u,
                   full, u / full);
            if (n == 5000)
                printf("   target <= 0.05: %s", u / full <= 0.05 ? "met" : "MISSED");
            printf("\n");
        }
        double l = rep.get("BM_load", n);
        if (l >= 0) {
            printf("load              %5d symbols: %9.2f ms", n, l);
            if (n == 5000)
                printf("   target < 1000 ms: %s", l < 1000 ? "met" : "MISSED");
            printf("\n");
        }
    }
    bench_removedir();
    return 0;
}
