// The result collector of every benchmark: a console reporter that also
// keeps the real time per iteration of every run, in milliseconds whatever
// the run's unit, keyed by the run's name such as "BM_place/200", for the
// summary that a benchmark prints after its table beside its reference.
#ifndef BENCH_BENCHCOLLECT_H
#define BENCH_BENCHCOLLECT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class BenchCollect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    // Set before the runs: keep the processor time instead, the least over
    // the repetitions of a run (--benchmark_repetitions), for figures that
    // must hold on a machine shared with other work.
    bool cpumin = false;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                double t = (cpumin ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime()) * 1e3 /
                           benchmark::GetTimeUnitMultiplier(r.time_unit);
                auto it = ms.find(r.benchmark_name());
                if (!cpumin || it == ms.end() || t < it->second)
                    ms[r.benchmark_name()] = t;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the run `name`, or of the first one whose name continues
    // it with its settings ("BM_plot/iterations:3"); -1 when none ran.
    double get(const std::string &name) const
    {
        auto it = ms.lower_bound(name);
        if (it != ms.end() && (it->first == name || it->first.compare(0, name.size() + 1,
                                                                      name + "/") == 0))
            return it->second;
        it = ms.lower_bound(name + "/");
        if (it != ms.end() && it->first.compare(0, name.size() + 1, name + "/") == 0)
            return it->second;
        return -1.0;
    }
    double get(const char *name, int arg) const
    {
        return get(std::string(name) + "/" + std::to_string(arg));
    }
};

// The start of a benchmark program: Google Benchmark takes its arguments,
// setup() prepares the data, and every registered benchmark runs into rep.
template <typename F>
inline void bench_runall(BenchCollect *rep, int *argc, char **argv, F setup)
{
    benchmark::Initialize(argc, argv);
    setup();
    benchmark::RunSpecifiedBenchmarks(rep);
}

#endif
