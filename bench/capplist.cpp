// Storing a plan of 2,000 parts with its plan netlist and its 2,000 part
// name lists (one element per part), beside storing the same number of
// bytes as one element, both into the same design file in the same run.
// The summary prints the ratio; target at most 3.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "testsupport/plangen/plangen.h"

using namespace schematic;

static const int kParts = 2000;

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

// Bytes of one stored element, 0 when missing.
static long elemsize(ddb_handle h, int cls, const char *name)
{
    if (d_setkeyclass(h, cls) != 0)
        return 0;
    int32_t addr = d_findkey(h, name);
    if (addr < 0)
        return 0;
    int32_t len = d_getstart(h, addr);
    d_getend(h);
    return len > 0 ? len : 0;
}

// The plan built once; the bytes one store writes.
static long build()
{
    static long bytes;
    pg_params p;
    pg_defaults(&p);
    p.symbols = kParts;
    p.name = "big";
    pg_report r;
    if (pg_build(&p, file().c_str(), &r) != 0 || c_saveelem(file().c_str(), "big", 0, 0, 0) != 0)
        abort();
    if (!bytes) {
        ddb_handle h = d_open(file().c_str(), 0);
        if (h < 0)
            abort();
        bytes = elemsize(h, DDB_CL_PLAN, "big") + elemsize(h, DDB_CL_PLANNET, "big");
        for (cap_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == CAP_PT_NREF)
                bytes += elemsize(h, DDB_CL_PARTNAMES,
                                  static_cast<cap_nref *>(pooll[n->poolidx]->data)->name);
        d_close(h);
    }
    return bytes;
}

static void BM_store_plan(benchmark::State &st)
{
    long bytes = build();
    for (auto _ : st)
        if (c_saveelem(file().c_str(), "big", 0, 0, 0) != 0)
            abort();
    st.counters["bytes"] = static_cast<double>(bytes);
    delplanbuf();
}

static void BM_store_one_element(benchmark::State &st)
{
    long bytes = build();
    delplanbuf();
    std::string chunk(40, 'x');
    for (auto _ : st) {
        ddb_handle h = f_open(file().c_str(), 1);
        if (h < 0 || f_storestart(h, DDB_CL_PLAN, "blob", 1) != 0)
            abort();
        // A string value takes its characters and a few bytes of tag and
        // length.
        for (long n = 0; n < bytes; n += 44)
            if (f_storestr(h, chunk.c_str(), 40) != 0)
                abort();
        if (f_end(h) != 0 || f_close(h) != 0)
            abort();
    }
    st.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_store_plan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_store_one_element)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    auto get = [&](const char *n) {
        auto it = rep.ms.find(n);
        return it == rep.ms.end() ? -1.0 : it->second;
    };
    double ours = get("BM_store_plan"), ref = get("BM_store_one_element");
    if (ours > 0 && ref > 0)
        printf("\nstore of %d parts with netlist and part name lists: ours %.2f ms, one element "
               "of the same bytes %.2f ms, ratio %.2f (target <= 3: %s)\n",
               kParts, ours, ref, ours / ref, ours / ref <= 3 ? "met" : "MISSED");
    bench_removedir();
    return 0;
}
