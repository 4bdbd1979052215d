// Element load and save of generated boards of 1,000, 5,000 and 20,000
// figure nodes, with and without stored connectivity levels (class 151),
// beside the bare stream read of the same elements in the same run.
//
// The files are written once by the board generator (library elements,
// layout, traces and vias, levels, netlist); the copy without levels has its
// class 151 element deleted, so that every load computes the levels (and,
// as opening never rewrites a file, stays without them). A save writes the
// loaded board into a file that holds the library. The reference reads
// every value of the board's elements (netlist, layout, traces and vias,
// levels) with the element layer and builds nothing.
//
// Prints, after the benchmark table, one line per board:
//   <nodes> nodes: load with levels, load without, save, generate in memory
//   (the items, without the connectivity update), stream read, and load
//   with levels / stream read
#include <benchmark/benchmark.h>

#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

namespace {

// The model with its hooks and a font file holding "standard", once.
void setupmodel()
{
    static bool done;
    if (done)
        return;
    done = true;
    std::string dir = bench_dir();
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.c_str());
    int h = f_open((dir + "/" LAY_FONTFILE).c_str(), 2);
    if (h < 0 || f_storestart(h, LAY_FONTCLASS, "standard", 1) != 0 || f_storeint(h, 1) != 0 ||
        f_storeint(h, 0) != 0 || f_end(h) != 0 || f_close(h) != 0)
        abort();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    li_initfont();
}

struct Board {
    std::string levels, nolevels, target;
};

const Board &board(int nodes)
{
    static std::map<int, Board> boards;
    auto it = boards.find(nodes);
    if (it != boards.end())
        return it->second;
    setupmodel();
    Board b;
    std::string base = bench_dir() + "/b" + std::to_string(nodes);
    b.levels = base + ".ddb";
    b.nolevels = base + "n.ddb";
    b.target = base + "s.ddb";
    bg_params p;
    bg_defaults(&p);
    p.nodes = nodes;
    delplanbuf();
    if (bg_writefile(&p, b.levels.c_str(), nullptr) != 0)
        abort();
    delplanbuf();
    if (bg_writefile(&p, b.nolevels.c_str(), nullptr) != 0)
        abort();
    delplanbuf();
    int h = f_open(b.nolevels.c_str(), 1);
    if (h < 0 || l_deledcon(h) != 0 || f_close(h) != 0)
        abort();
    if (bg_writelib(&p, b.target.c_str()) != 0)
        abort();
    return boards[nodes] = b;
}

void load(const std::string &file)
{
    if (l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0, 0) < 0)
        abort();
}

void BM_load_levels(benchmark::State &st)
{
    const Board &b = board(static_cast<int>(st.range(0)));
    for (auto _ : st)
        load(b.levels);
}

void BM_load_nolevels(benchmark::State &st)
{
    const Board &b = board(static_cast<int>(st.range(0)));
    for (auto _ : st)
        load(b.nolevels);
}

void BM_save(benchmark::State &st)
{
    const Board &b = board(static_cast<int>(st.range(0)));
    load(b.levels);
    for (auto _ : st)
        if (l_saveelem(b.target.c_str(), "board", 0, 0, 0) != 0)
            abort();
}

void BM_generate(benchmark::State &st)
{
    setupmodel();
    bg_params p;
    bg_defaults(&p);
    p.nodes = static_cast<int>(st.range(0));
    p.update = 0;
    for (auto _ : st) {
        delplanbuf();
        if (bg_build(&p, nullptr) != 0)
            abort();
    }
}

// Every value of one element, whatever its kind.
long readall(int h, int eclass)
{
    if (f_search(h, eclass, "board") != 0)
        abort();
    f_loadbufmode(h, 1);
    long n = 0;
    for (;;) {
        int t = f_gettype(h), i;
        double x;
        char s[41];
        int32_t c;
        int r = t == F_TYPEINT    ? f_loadint(h, &i)
                : t == F_TYPEREAL ? f_loaddbl(h, &x)
                : t == F_TYPESTR  ? f_loadstr(h, s, 40)
                : t == F_TYPEREF  ? f_loadref(h, &c, s)
                                  : -1;
        if (r != 0)
            break;
        n++;
    }
    f_end(h);
    return n;
}

void BM_stream(benchmark::State &st)
{
    const Board &b = board(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        int h = f_open(b.levels.c_str(), 0);
        if (h < 0)
            abort();
        long n = 0;
        for (int c : {200, 100, 150, 151})
            n += readall(h, c);
        f_close(h);
        benchmark::DoNotOptimize(n);
    }
}

#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_load_levels) SIZES;
BENCHMARK(BM_load_nolevels) SIZES;
BENCHMARK(BM_save) SIZES;
BENCHMARK(BM_generate) SIZES;
BENCHMARK(BM_stream) SIZES;

// Keeps the real time per iteration of every run for the summary, in ms.

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ms per board; ratio = load with levels / stream read)\n");
    for (int n : {1000, 5000, 20000}) {
        auto get = [&](const char *what) { return rep.get(what, n); };
        double stream = get("BM_stream");
        printf("%5d nodes:  load with levels %8.2f  without %8.2f  save %8.2f  generate %8.2f"
               "  stream read %8.2f  ratio %6.2f\n",
               n, get("BM_load_levels"), get("BM_load_nolevels"), get("BM_save"),
               get("BM_generate"), stream, stream > 0 ? get("BM_load_levels") / stream : 0);
    }
    delplanbuf();
    bench_removedir();
    benchmark::Shutdown();
    return 0;
}
