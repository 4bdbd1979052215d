// Gerber plot of a generated board of 20,000 figure nodes with a table of 40
// apertures, in the multi-aperture fill mode with arcs, the spool paging
// through its swap file; beside it, gerbv reading and exporting the written
// file in the same run. The summary prints both times, the ratio and the
// swap traffic of the plot.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "bench/benchgerbv.h"
#include "cam/camaper.h"
#include "cam/camgerber.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/camswap.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

namespace {

std::string plotfile;
long swapwrites, swapreads;

void setup()
{
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_hookscan();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = 20000;
    p.update = 0;
    if (bg_build(&p, nullptr) != 0) {
        fprintf(stderr, "board not built\n");
        exit(1);
    }
    initplotstat();
    initgbmasktab();
    pltxorg = cp.wslx;
    pltyorg = cp.wsly;
    gbextmode = 1;
    gbarcmode = 1;
    gbmultifill = 1;
    // 40 apertures: rounds of 0.1 to 3.0 mm, the generated pad squares and
    // a few more squares, rectangles and thermals.
    int row = 0;
    auto add = [&row](int shape, double x, double y, int mode) {
        gbmtab[row] = aperture_entry{x, y, 0, 0, 10 + row, static_cast<unsigned char>(shape),
                                     static_cast<unsigned char>(mode)};
        row++;
    };
    for (int i = 1; i <= 30; i++)
        add(GBM_ROUND, i * 0.1 * CAM_MM, i * 0.1 * CAM_MM, GBM_ALL);
    add(GBM_SQUARE, 50, 50, GBM_ALL);
    add(GBM_SQUARE, 30, 30, GBM_ALL);
    for (int i = 1; i <= 4; i++)
        add(GBM_SQUARE, i * 0.5 * CAM_MM, i * 0.5 * CAM_MM, GBM_ALL);
    add(GBM_RECT, 2 * CAM_MM, 1 * CAM_MM, GBM_FLASH);
    add(GBM_RECT, 1 * CAM_MM, 2 * CAM_MM, GBM_FLASH);
    add(GBM_THERMAL, 2 * (pltpowhtmdist + 12 + pltpowhtrange / 2), 0, GBM_FLASH);
    add(GBM_THERMAL, 2 * (pltpowhtmdist + 8 + pltpowhtrange / 2), 0, GBM_FLASH);
    plotfile = bench_dir() + "/board.gbr";
}

void BM_plot(benchmark::State &st)
{
    for (auto _ : st) {
        if (cam_plotgerber(plotfile.c_str(), 0, -1, 0) != 0) {
            st.SkipWithError(cam_errmsg);
            return;
        }
        swapwrites = sw_writecnt;
        swapreads = sw_readcnt;
    }
    struct stat sb;
    if (stat(plotfile.c_str(), &sb) == 0)
        st.counters["bytes"] = static_cast<double>(sb.st_size);
    st.counters["swap_pages_out"] = static_cast<double>(swapwrites);
    st.counters["swap_pages_in"] = static_cast<double>(swapreads);
}

// gerbv reads the same file and exports it again (renamed thermal macro).
void BM_gerbv(benchmark::State &st)
{
    std::string copy = bench_dir() + "/copy.gbr";
    std::string sed = "sed 's/^%AMT\\*/%AMTHERM*/; s/^\\(%ADD[0-9]*\\)T,/\\1THERM,/' '" +
                      plotfile + "' >'" + copy + "'";
    if (system(sed.c_str()) != 0) {
        st.SkipWithError("copy failed");
        return;
    }
    bench_gerbv(st, copy);
}

BENCHMARK(BM_plot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_gerbv)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    BenchCollect rep;
    bench_runall(&rep, &argc, argv, setup);
    bench_gerbvsummary(rep, "BM_plot", "Gerber plot of 20,000 nodes", "the file", "");
    printf("swap traffic of one plot: %ld pages out, %ld pages in (16 KB each)\n", swapwrites,
           swapreads);
    benchmark::Shutdown();
    bench_removedir();
    return 0;
}
