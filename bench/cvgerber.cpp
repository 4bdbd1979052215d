// CAM view Gerber reader on a 20 MB photoplot file (draws, arcs, flashes and
// areas over 40 apertures), beside gerbv reading and exporting the same file
// in the same run. The summary prints both times and the ratio.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "bench/benchgerbv.h"
#include "camview/cvgerber.h"
#include "camview/cvmodel.h"

namespace {

std::string file;

void setup()
{
    file = bench_dir() + "/big.gbr";
    FILE *fp = fopen(file.c_str(), "w");
    if (!fp)
        exit(1);
    fputs("%FSLAX24Y24*%\n%MOIN*%\n", fp);
    for (int d = 10; d < 50; d++)
        fprintf(fp, "%%ADD%dC,%.4f*%%\n", d, 0.004 + 0.001 * d);
    fputs("G01*\nG75*\n", fp);
    unsigned s = 12345;
    auto rnd = [&s](int n) {
        s = s * 1103515245 + 12345;
        return static_cast<int>((s >> 8) % static_cast<unsigned>(n));
    };
    while (ftell(fp) < 20L * 1024 * 1024) {
        fprintf(fp, "G54D%d*\n", 10 + rnd(40));
        int x = rnd(100000), y = rnd(100000);
        fprintf(fp, "X%dY%dD02*\n", x, y);
        for (int k = 0; k < 20; k++) {
            x += rnd(2000) - 1000;
            fprintf(fp, "X%dY%dD01*\n", x, y + rnd(2000) - 1000);
        }
        fprintf(fp, "G03X%dY%dI%dJ0D01*\nG01*\n", x - 2000, y, -1000);
        for (int k = 0; k < 10; k++)
            fprintf(fp, "X%dY%dD03*\n", rnd(100000), rnd(100000));
        fprintf(fp, "G36*\nX%dY%dD02*\nX%dY%dD01*\nX%dY%dD01*\nX%dY%dD01*\nG37*\n", x, y,
                x + 500, y, x + 500, y + 500, x, y);
    }
    fputs("M02*\n", fp);
    fclose(fp);
}

void BM_read(benchmark::State &st)
{
    for (auto _ : st) {
        st.PauseTiming();
        camview::cv_freeall();
        camview::cv_initsettings();
        camview::cv_gbreset();
        camview::alcinigbdatatab();
        camview::initgbmasktab();
        st.ResumeTiming();
        if (camview::readgbset(file.c_str(), 0, 0) != 0) {
            st.SkipWithError(camview::cv_msg);
            return;
        }
    }
    struct stat sb;
    if (stat(file.c_str(), &sb) == 0)
        st.counters["bytes"] = static_cast<double>(sb.st_size);
}

void BM_gerbv(benchmark::State &st)
{
    bench_gerbv(st, file);
}

BENCHMARK(BM_read)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_gerbv)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    BenchCollect rep;
    bench_runall(&rep, &argc, argv, setup);
    bench_gerbvsummary(rep, "BM_read", "reading a 20 MB Gerber file", "it",
                       " (target at most 0.5)");
    camview::cv_freeall();
    benchmark::Shutdown();
    bench_removedir();
    return 0;
}
