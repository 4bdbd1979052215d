// CAM view line optimiser on 100k, 200k, 400k and 1M two-point strokes of a
// lattice (every inner point the end of four strokes, so nearly every stroke
// is joined), drawn in a shuffled order and direction, beside 200k strokes
// that meet nowhere. The summary prints the times and the growth from 100k
// to 1M strokes beside its target (at most 12 times for 10 times the
// strokes: n log n, not n squared).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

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
    for (const Stroke &k : s) {
        if (m_growlist(&r->lines, r->linen, &r->linecap, 100) != 0 ||
            m_growlist(&r->pcnt, r->pcntn, &r->pcntcap, 100) != 0)
            abort();
        lay_poly_point *q = static_cast<lay_poly_point *>(m_malloc(2 * sizeof(lay_poly_point)));
        q[0] = {k.x1, k.y1, 0};
        q[1] = {k.x2, k.y2, 0};
        r->lines[r->linen++] = q;
        r->pcnt[r->pcntn++] = 2;
    }
}

std::map<long, double> lattice, latticecpu;    // strokes -> ms
double disjointms = -1, disjointcpu = -1;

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

BENCHMARK(BM_optlines)
    ->Args({100000, 0})
    ->Args({200000, 0})
    ->Args({400000, 0})
    ->Args({1000000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                double ms = r.GetAdjustedRealTime(), cpu = r.GetAdjustedCPUTime();
                const std::string name = r.benchmark_name();
                size_t a = name.find('/'), b = name.find('/', a + 1);
                long n = atol(name.c_str() + a + 1);
                if (atol(name.c_str() + b + 1) == 1)
                    disjointms = ms, disjointcpu = cpu;
                else
                    lattice[n] = ms, latticecpu[n] = cpu;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary\n");
    for (const auto &kv : lattice)
        printf("%7ld lattice strokes: %8.1f ms (cpu %8.1f ms)\n", kv.first, kv.second,
               latticecpu[kv.first]);
    printf(" 200000 disjoint strokes: %8.1f ms (cpu %8.1f ms)\n", disjointms, disjointcpu);
    double a = lattice.count(100000) ? lattice[100000] : -1;
    double b = lattice.count(1000000) ? lattice[1000000] : -1;
    double ac = latticecpu.count(100000) ? latticecpu[100000] : -1;
    double bc = latticecpu.count(1000000) ? latticecpu[1000000] : -1;
    printf("growth from 100k to 1M strokes: %.2fx (cpu %.2fx; target at most 12x); 1M strokes "
           "in %.2f s (cpu %.2f s; target a few seconds)\n",
           a > 0 ? b / a : -1.0, ac > 0 ? bc / ac : -1.0, b / 1000, bc / 1000);
    cv_freeall();
    benchmark::Shutdown();
    return 0;
}
