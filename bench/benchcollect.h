// A console reporter that also keeps the real time per iteration of every
// benchmark run (milliseconds for benchmarks in that unit), keyed by the
// run's name such as "BM_place/200", for the summary that a benchmark
// prints after its table.
#ifndef BENCH_BENCHCOLLECT_H
#define BENCH_BENCHCOLLECT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BenchCollect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of one run, -1 when it did not run.
    double get(const char *name, int arg) const
    {
        auto it = ms.find(std::string(name) + "/" + std::to_string(arg));
        return it == ms.end() ? -1.0 : it->second;
    }
};

#endif
