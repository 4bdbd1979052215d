// Heap sort of 16-byte records beside std::sort on the same data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/qsort.h"

// Times two in-place sorts on identical records: the fixed seed gives both the same input for a
// given size, and each iteration sorts a fresh copy, whose cost is in both timings.
struct Rec {
    int key;
    int pad[3];
};

static std::vector<Rec> data(size_t n)
{
    std::mt19937 rng(1);
    std::vector<Rec> v(n);
    // Keys repeat: n = 1000 draws from 0 to 250, about four records per key. The + 1 keeps the
    // divisor above zero for n below 4.
    for (auto &r : v)
        r.key = static_cast<int>(rng() % (n / 4 + 1));
    return v;
}

static int cmp(const void *a, const void *b)
{
    int x = static_cast<const Rec *>(a)->key, y = static_cast<const Rec *>(b)->key;
    return x < y ? -1 : x > y;
}

static void BM_qs_qsort(benchmark::State &st)
{
    auto base = data(st.range(0));
    for (auto _ : st) {
        auto v = base;
        qs_qsort(v.data(), v.size(), sizeof(Rec), cmp);
        benchmark::DoNotOptimize(v.data());
    }
}

static void BM_std_sort_reference(benchmark::State &st)
{
    auto base = data(st.range(0));
    for (auto _ : st) {
        auto v = base;
        std::sort(v.begin(), v.end(), [](const Rec &a, const Rec &b) { return a.key < b.key; });
        benchmark::DoNotOptimize(v.data());
    }
}

BENCHMARK(BM_qs_qsort)->Arg(1000)->Arg(100000);
BENCHMARK(BM_std_sort_reference)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();
