// The router kernel's search on a 1,000 x 1,000 x 2 grid (pitch 1/100 inch,
// a tenth of the cells blocked, one-cell vias): dot queue reads per second,
// and whole waves per second (every reachable cell visited, then the purge)
// beside a plain breadth-first search over the same cells and vias, in the
// same run. Times are processor times, each rate from the fastest of its
// iterations, so that a shared machine blurs the figures less. The summary
// prints the rates side by side and the wave's time as a multiple of the
// plain search's.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <time.h>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

using namespace router;

namespace {

std::map<std::string, double> rate;
const int N = 1000;

// Processor time of the process in seconds: the machine may be shared.
double cpusecs()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

int nostop(void *)
{
    return 0;
}
r_hostcalls host;

void startboard()
{
    r_resetkernel();
    p_polyreset();
    host.r_stoproute = nostop;
    r_sethost(&host);
    r_init(1.0 / 4800, 5, 8, 12, 2, 0, nullptr, 0);
    double e = (N - 5) * 48.0;
    r_clrpoly();
    r_polypoint(0, 0, 0);
    r_polypoint(e, 0, 0);
    r_polypoint(e, e, 0);
    r_polypoint(0, e, 0);
    r_border();
    rk_frame([] {
        std::mt19937 rng(5);
        for (int l = 0; l < 2; l++)
            for (int x = 0; x < rv_xsize; x++)
                for (int y = 0; y < rv_ysize; y++)
                    ru_psetlmat(x, y, l, rng() % 10 == 0 ? RC_BLOCKED : 0);
        // A via of one cell on both layers.
        rt_shape *s = ru_mc_alcptrlelem(rv_shape, 5);
        s->dotn = 2;
        s->dots = static_cast<rt_shape_dot *>(ru_mc_dim(2 * sizeof(rt_shape_dot)));
        s->dots[0] = {0, 0, 0, 0};
        s->dots[1] = {0, 0, 1, 0};
        rt_via_def *v = ru_mc_alcptrlelem(rv_viadef, 10);
        v->padlay[0] = v->padlay[1] = v->conlay[0] = v->conlay[1] = 1;
        v->paddots = v->routedots = s->dots;
        v->paddotn = v->routedotn = 2;
        return 0;
    });
}

void BM_QueueReads(benchmark::State &st)
{
    startboard();
    long reads = 0;
    double t0 = cpusecs();
    for (auto _ : st)
        rk_frame([&] {
            ru_clrdotb();
            for (int i = 0; i < 100000; i++)
                ru_insdotb(i % 7)->x = (int16_t)(i & 0x3fff);
            for (int i = 0; i < 1000000; i++) {
                int x = ru_readdotb()->x;
                ru_insdotb((x + i) % 11)->x = (int16_t)x;
                reads++;
            }
            return 0;
        });
    double secs = cpusecs() - t0;
    rate["queue reads"] = reads / secs;
    st.counters["reads/s"] = benchmark::Counter((double)reads, benchmark::Counter::kIsRate);
    r_term();
}

void runwave(benchmark::State &st, int mode)
{
    startboard();
    int nc = rk_frame([] { return rn_getnetclass(1); });
    double best = 1e30;
    for (auto _ : st) {
        double t0 = cpusecs();
        rk_frame([&] {
            ru_clrdotb();
            rv_lmat[0][N / 2][N / 2] = 0;
            addinidot(N / 2, N / 2, 0, 0, -1);
            int r = rf_fillmat(nc, -1, 0, 50, 0, mode, 0, 0, 0, -1, -1);
            benchmark::DoNotOptimize(r);
            purgemat();
            return 0;
        });
        best = std::min(best, cpusecs() - t0);
    }
    rate[mode ? "wave, cost word 1157" : "wave, mode word 0"] = 1 / best;
    r_term();
}

void BM_WaveMode0(benchmark::State &st) { runwave(st, 0); }
void BM_WaveMode1157(benchmark::State &st) { runwave(st, 1157); }

// The reference: breadth-first over the same free cells (the same margin of
// two cells), a via to the other layer where that cell is free too.
void BM_PlainBfs(benchmark::State &st)
{
    startboard();
    int w = rv_xsize, h = rv_ysize;
    std::vector<unsigned char> seen((size_t)(2 * w * h));
    std::vector<int> q((size_t)(2 * w * h));
    double best = 1e30;
    for (auto _ : st) {
        double t0 = cpusecs();
        std::fill(seen.begin(), seen.end(), 0);
        size_t head = 0, tail = 0;
        auto id = [&](int x, int y, int l) { return (l * w + x) * h + y; };
        q[tail++] = id(N / 2, N / 2, 0);
        seen[(size_t)q[0]] = 1;
        while (head < tail) {
            int n = q[head++];
            int l = n / (w * h), x = (n % (w * h)) / h, y = n % h;
            static const int dx[4] = {0, 0, -1, 1}, dy[4] = {1, -1, 0, 0};
            for (int k = 0; k < 5; k++) {
                int tx = k < 4 ? x + dx[k] : x, ty = k < 4 ? y + dy[k] : y;
                int tl = k < 4 ? l : 1 - l;
                if (tx < 2 || ty < 2 || tx >= w - 2 || ty >= h - 2)
                    continue;
                int m = id(tx, ty, tl);
                if (seen[(size_t)m] || rv_lmat[tl][tx][ty] != 0)
                    continue;
                seen[(size_t)m] = 1;
                q[tail++] = m;
            }
        }
        benchmark::DoNotOptimize(tail);
        best = std::min(best, cpusecs() - t0);
    }
    rate["plain BFS"] = 1 / best;
    r_term();
}

BENCHMARK(BM_QueueReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveMode0)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WaveMode1157)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainBfs)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\nsearch on 1,000 x 1,000 x 2 cells (processor time):\n");
    printf("  queue reads per second     %.3g\n", rate["queue reads"]);
    for (const char *k : {"wave, mode word 0", "wave, cost word 1157", "plain BFS"})
        printf("  %-26s %.2f waves/s\n", k, rate[k]);
    for (const char *k : {"wave, mode word 0", "wave, cost word 1157"})
        if (rate[k] > 0)
            printf("  %-26s %.2f x the plain BFS (at most 3)\n", k, rate["plain BFS"] / rate[k]);
    return 0;
}
