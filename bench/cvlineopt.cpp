// CAM view line optimiser on 100k, 200k, 400k and 1M two-point strokes of a
// lattice (every inner point the end of four strokes, so nearly every stroke
// is joined), drawn in a shuffled order and direction, beside 200k strokes
// that meet nowhere. The summary prints the times and the growth from 100k
// to 1M strokes beside its target (at most 12 times for 10 times the
// strokes: n log n, not n squared). On a shared machine wall time jumps with
// the load of others, so every size runs several times (KVB_BENCH_REPEATS,
// default 5) and the growth is taken from the medians of processor time.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <vector>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "camview/cvlineopt.h"
#include "camview/cvmodel.h"

namespace {

using namespace camview;

struct Stroke {
    float x1, y1, x2, y2;
};

// About n strokes: a lattice of 1 mm pitch, or (disjoint) short strokes
// 0.5 mm long in rows 1 mm apart.
std::vector<Stroke> strokes(long n, bool disjoint)
{
    std::vector<Stroke> s;
    unsigned v = 4711;
    auto rnd = [&v]() {
        v = v * 1103515245 + 12345;
        return v >> 8;
    };
    const float p = static_cast<float>(CV_MM);
    if (disjoint) {
        long k = static_cast<long>(sqrt(static_cast<double>(n))) + 1;
        for (long i = 0; i < k && static_cast<long>(s.size()) < n; i++)
            for (long j = 0; j < k && static_cast<long>(s.size()) < n; j++)
                s.push_back({i * p, j * p, i * p + p / 2, j * p});
    } else {
        long k = static_cast<long>(sqrt(n / 2.0)) + 1;
        for (long i = 0; i < k; i++)
            for (long j = 0; j < k; j++) {
                if (i + 1 < k)
                    s.push_back({i * p, j * p, (i + 1) * p, j * p});
                if (j + 1 < k)
                    s.push_back({i * p, j * p, i * p, (j + 1) * p});
            }
    }
    for (size_t i = s.size(); i > 1; i--) {
        std::swap(s[i - 1], s[rnd() % i]);
        if (rnd() & 1)
            s[i - 1] = {s[i - 1].x2, s[i - 1].y2, s[i - 1].x1, s[i - 1].y1};
    }
    return s;
}

void load(const std::vector<Stroke> &s)
{
    cv_freeall();
    cv_initsettings();
    if (alcinigbdatatab() != 0 || cv_addgbbounds() != 0)
        abort();
    dcode_record *r = aper[10];
    r->shape = CVS_ROUND;
    r->sizex = r->sizey = 0.2 * CV_MM;
    int n = static_cast<int>(s.size());
    if (m_growlist(&r->lines, r->linen, &r->linecap, n) != 0 ||
        m_growlist(&r->pcnt, r->pcntn, &r->pcntcap, n) != 0)
        abort();
    for (const Stroke &k : s) {
        lay_poly_point *q = static_cast<lay_poly_point *>(m_malloc(2 * sizeof(lay_poly_point)));
        q[0] = {k.x1, k.y1, 0};
        q[1] = {k.x2, k.y2, 0};
        r->lines[r->linen++] = q;
        r->pcnt[r->pcntn++] = 2;
    }
    malloc_trim(0);
}

// Strokes (0: the disjoint set) -> the times of its runs in ms.
std::map<long, std::vector<double>> walltimes, cputimes;

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

int repeats()
{
    const char *s = getenv("KVB_BENCH_REPEATS");
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : 5;
}

void BM_optlines(benchmark::State &st)
{
    bool disjoint = st.range(1) != 0;
    std::vector<Stroke> s = strokes(st.range(0), disjoint);
    long left = 0;
    for (auto _ : st) {
        st.PauseTiming();
        load(s);
        st.ResumeTiming();
        if (optlines(10, 0) != 0) {
            st.SkipWithError(cv_msg);
            return;
        }
        st.PauseTiming();
        left = 0;
        for (int i = 0; i < aper[10]->linen; i++)
            left += aper[10]->pcnt[i] != 0;
        st.ResumeTiming();
    }
    st.counters["strokes"] = static_cast<double>(s.size());
    st.counters["strings"] = static_cast<double>(left);
}


class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                double ms = r.GetAdjustedRealTime(), cpu = r.GetAdjustedCPUTime();
                const std::string name = r.benchmark_name();
                size_t a = name.find('/'), b = name.find('/', a + 1);
                long n = atol(name.c_str() + b + 1) == 1 ? 0 : atol(name.c_str() + a + 1);
                walltimes[n].push_back(ms);
                cputimes[n].push_back(cpu);
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    // Registered here so that the repeat count can come from the
    // environment; the sizes are interleaved, so that a spell of load on
    // the machine does not fall on one size alone.
    benchmark::RegisterBenchmark("BM_optlines", BM_optlines)
        ->Args({100000, 0})
        ->Args({200000, 0})
        ->Args({400000, 0})
        ->Args({1000000, 0})
        ->Args({200000, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(repeats());
    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (medians of %d runs; wall time, processor time)\n", repeats());
    for (const auto &kv : cputimes)
        if (kv.first > 0)
            printf("%7ld lattice strokes: %8.1f ms (cpu %8.1f ms)\n", kv.first, median(walltimes[kv.first]),
                   median(kv.second));
    if (cputimes.count(0))
        printf(" 200000 disjoint strokes: %8.1f ms (cpu %8.1f ms)\n", median(walltimes[0]), median(cputimes[0]));
    double a = median(walltimes[100000]), b = median(walltimes[1000000]);
    double ac = median(cputimes[100000]), bc = median(cputimes[1000000]);
    printf("growth from 100k to 1M strokes: cpu %.2fx (wall %.2fx; target at most 12x); 1M strokes in cpu "
           "%.2f s (wall %.2f s; target a few seconds)\n",
           ac > 0 && bc > 0 ? bc / ac : -1.0, a > 0 && b > 0 ? b / a : -1.0, bc / 1000, b / 1000);
    cv_freeall();
    benchmark::Shutdown();
    return 0;
}
