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
#include "bench/benchgerberfile.h"
#include "camview/cvgerber.h"
#include "camview/cvmodel.h"

namespace {

std::string file;

void setup()
{
    file = bench_dir() + "/big.gbr";
    if (bench_biggerber(file) != 0)
        exit(1);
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
