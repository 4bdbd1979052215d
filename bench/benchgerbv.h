// gerbv as the reference of the Gerber benchmarks: it reads a Gerber file
// and exports it again into the run's scratch folder, once per iteration.
#ifndef BENCH_BENCHGERBV_H
#define BENCH_BENCHGERBV_H

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "bench/benchcollect.h"
#include "bench/benchdir.h"

// The state skips when gerbv is not installed or fails on the file.
inline void bench_gerbv(benchmark::State &st, const std::string &gerber)
{
    if (system("gerbv --version >/dev/null 2>&1") != 0) {
        st.SkipWithError("gerbv not installed");
        return;
    }
    std::string cmd =
        "gerbv -x rs274x -o '" + bench_dir() + "/back.gbr' '" + gerber + "' >/dev/null 2>&1";
    for (auto _ : st)
        if (system(cmd.c_str()) != 0) {
            st.SkipWithError("gerbv failed");
            return;
        }
}

// The summary of a Gerber benchmark: its run `ours` (the work `what`)
// beside the gerbv run BM_gerbv (`reference` says what gerbv read) and the
// ratio, with a note after it.
inline void bench_gerbvsummary(const BenchCollect &rep, const char *ours, const char *what,
                               const char *reference, const char *note)
{
    double o = rep.get(ours), g = rep.get("BM_gerbv");
    printf("\nsummary\n%s: %.1f ms   gerbv reading %s: %.1f ms   ratio %.3f%s\n", what, o,
           reference, g, g > 0 ? o / g : -1.0, note);
}

#endif
