// The User Language parser: generating its tables from the grammar text
// beside bison on the same grammar (without actions), and parsing a
// generated 50,000-line source with the generated tables. Prints the ratio
// of the two generators and the parsing rate against their targets
// (generation under 50 ms, parsing at least 1 million tokens per second).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "bench/benchdir.h"
#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfout.h"
#include "compiler/ulsyntax/bnfread.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wuctab.h"

namespace {

// Mean wall seconds per iteration under "generate", "bison" and "parse", but a plain count under
// "tokens". The library may call a benchmark several times while it settles the iteration count,
// and each call overwrites its entry, so main prints the last one. A benchmark that was filtered
// out leaves no key, which main tests with count().
std::map<std::string, double> results;

std::string grammarpath()
{
    // Cuts the compile-time path at its last "bench/", so "/src/bench/ulparse.cpp" yields
    // "/src/compiler/ulsyntax/grammar/ulgrammar.bnf". If the compiler was given a relative path,
    // the program must run from that same directory.
    std::string f = __FILE__;
    return f.substr(0, f.rfind("bench/")) + "compiler/ulsyntax/grammar/ulgrammar.bnf";
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_generate(benchmark::State &st)
{
    std::string g = grammarpath();
    double t0 = now();
    for (auto _ : st) {
        if (bnf_readfile(g.c_str()) < 0)
            st.SkipWithError(bnf_errtext());
        benchmark::DoNotOptimize(bnf_g.nstates);
    }
    results["generate"] = (now() - t0) / st.iterations();
    st.counters["states"] = bnf_g.nstates;
}

void BM_bison(benchmark::State &st)
{
    std::string g = grammarpath();
    std::string y = bench_dir() + "/ul.y", c = bench_dir() + "/ul.c";
    // This read fills the grammar that bnf_emitbison writes out below; it stays outside the timed
    // loop.
    if (bnf_readfile(g.c_str()) < 0) {
        st.SkipWithError(bnf_errtext());
        return;
    }
    FILE *f = fopen(y.c_str(), "w");
    bnf_emitbison(f, "ulb");
    fclose(f);
    std::string cmd = "bison -Wno-conflicts-sr -o '" + c + "' '" + y + "' 2>/dev/null";
    // Probed before timing, so that without bison no "bison" entry is stored and the summary drops
    // the comparison.
    if (system("bison --version >/dev/null 2>&1") != 0) {
        st.SkipWithError("bison not installed");
        return;
    }
    // The time covers the shell and the start of the bison process, whereas the generator runs
    // in-process.
    double t0 = now();
    for (auto _ : st)
        if (system(cmd.c_str()) != 0)
            st.SkipWithError("bison failed");
    results["bison"] = (now() - t0) / st.iterations();
}

int noop(void *, int, int)
{
    return 0;
}

// A source of about 50,000 lines: functions with declarations, loops,
// conditions, calls and expressions.
const std::string &source()
{
    // Built once and kept, so repeated calls of BM_parse reuse the text and pointers into it stay
    // valid.
    static std::string s;
    if (!s.empty())
        return s;
    s = "int total;\nstring names[];\n";
    // The two header lines plus 13 per function reach exactly 50,000 lines after 3,846 functions.
    for (int i = 0; s.size() < 1 || std::count(s.begin(), s.end(), '\n') < 50000; i++) {
        char buf[1024];
        snprintf(buf, sizeof buf,
                 "int f%d(int a, string b)\n{\n    int i, n = %d;\n    double d = 1.5E-3;\n"
                 "    for (i = 0; i < n; i++) {\n        if (a %% 2 == 0 && i != 3)\n"
                 "            total += g(a, b, i * 2 + 1);\n        else\n"
                 "            names[i] = b + \"x\";\n    }\n    while (a > 0) a = a >> 1;\n"
                 "    return total ? a : -1;\n}\n",
                 i, i % 97);
        s += buf;
    }
    return s;
}

void BM_parse(benchmark::State &st)
{
    const std::string &src = source();
    s_reset();
    s_settables(&wuctab, nullptr);
    // An action that does nothing keeps semantic work out of the parsing time.
    s_setactcall(noop, nullptr);
    s_setcomeoln("//");
    long tokens = 0;
    // A separate, untimed scan counts the tokens of one pass; the rates below scale this count.
    s_scanopen(src.c_str());
    while (s_scantoken() > 0)
        tokens++;
    double t0 = now();
    for (auto _ : st)
        if (s_parsestring(src.c_str()) != 0)
            st.SkipWithError("parse failed");
    double t = (now() - t0) / st.iterations();
    results["parse"] = t;
    results["tokens"] = (double)tokens;
    st.counters["tokens"] = (double)tokens;
    // The library divides this total by its own measured time, while the summary's rate uses the
    // mean taken with now().
    st.counters["tokens/s"] = benchmark::Counter((double)tokens * st.iterations(),
                                                 benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_generate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bison)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parse)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\nsummary\n");
    if (results.count("generate")) {
        printf("table generation: %.2f ms (target under 50 ms)\n", results["generate"] * 1e3);
        if (results.count("bison"))
            printf("bison on the same grammar: %.2f ms, ratio bison/generator %.1f\n",
                   results["bison"] * 1e3, results["bison"] / results["generate"]);
    }
    // For example, 500,000 tokens in 0.25 s print as 250.00 ms and 2.00 million tokens/s.
    if (results.count("parse"))
        printf("parsing %.0f tokens: %.2f ms, %.2f million tokens/s (target at least 1)\n",
               results["tokens"], results["parse"] * 1e3,
               results["tokens"] / results["parse"] / 1e6);
    bnf_reset();
    s_reset();
    bench_removedir();
    return 0;
}
