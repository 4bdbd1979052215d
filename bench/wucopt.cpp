// The User Language compiler with and without the optimiser: generated
// sources of 10,000 and 50,000 lines (many functions) and one function of
// 10,000 statements, compiled at -O0 and -O1, beside `luac5.4 -p` on the
// same code written in Lua. Prints lines per second, the optimiser's share
// and its time against the two parser passes (target: at most 3 times), and
// how the optimiser's time grows from 10,000 to 50,000 lines (target: no
// worse than n log n).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <map>
#include <string>

#include "bench/benchdir.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"

using namespace compiler;

namespace {

// Times are processor seconds: parse and optim are means per iteration, luac is the mean per
// luac5.4 run and stays 0 where that program can't be run. New map entries start out zeroed.
struct figures {
    double lines, parse, optim, luac;
};
// Keyed by source name plus " -O0" or " -O1". main() looks entries up and recognises the level by
// exactly these strings.
std::map<std::string, figures> results;

// Processor time of this thread: the machine may be shared, and wall time
// would count the others' work.
double now()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor time of the finished child processes (luac5.4).
double childtime()
{
    rusage u;
    // RUSAGE_CHILDREN accumulates over all children already waited for, so only the difference of
    // two calls means anything. system() waits, so its shell and luac5.4 are both counted by the
    // time it returns.
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int countlines(const std::string &s)
{
    // Counts newlines, so a last line without one would be missed; the generated texts all end in
    // a newline.
    int n = 0;
    for (char c : s)
        n += c == '\n';
    return n;
}

// Functions that call the one before, with constant locals, loops, equal
// branches, dead loops, switches and algebra with constants; the Lua text
// says the same.
void functions(int lines, std::string *ul, std::string *lua)
{
    *ul = "int total;\nint f0(int a, int b) { return a + b; }\n";
    *lua = "total = 0\nfunction f0(a, b) return a + b end\n";
    int i = 1;
    // n counts the lines written so far: two for the header, then 16 per function, which is the
    // length of both templates below. Change a template's length and this step must follow. For
    // 10,000 the loop makes f1 to f624, 9,986 lines, and the closing line brings it to 9,987.
    for (int n = 2; n < lines - 16; i++, n += 16) {
        char b[2048];
        snprintf(b, sizeof b,
                 "int f%d(int a, int b)\n{\n    int i, n, k;\n    n = %d;\n    k = 0;\n"
                 "    for (i = 0; i < n; i++) {\n        if (a > i * 1 + 0)\n"
                 "            k = k + f%d(a - 1, b);\n        else\n            k = k - 1;\n"
                 "        if (k) total = total + k; else total = total + k;\n    }\n"
                 "    while (0) k = 1;\n"
                 "    switch (b) { case 1: k = 2; break; case 2: k = 3; break; default: k = 4; }\n"
                 "    return k + n * 2;\n}\n",
                 i, i % 97, i - 1);
        *ul += b;
        // Line for line the same length as the User Language text, so one line count serves both.
        // Lua's for includes its upper limit, hence n - 1.
        snprintf(b, sizeof b,
                 "function f%d(a, b)\n    local i, n, k\n    n = %d\n    k = 0\n"
                 "    for i = 0, n - 1 do\n        if a > i * 1 + 0 then\n"
                 "            k = k + f%d(a - 1, b)\n        else\n            k = k - 1\n"
                 "        end\n"
                 "        if k ~= 0 then total = total + k else total = total + k end\n    end\n"
                 "    while false do k = 1 end\n"
                 "    if b == 1 then k = 2 elseif b == 2 then k = 3 else k = 4 end\n"
                 "    return k + n * 2\nend\n",
                 i, i % 97, i - 1);
        *lua += b;
    }
    char b[256];
    // The loop leaves i one past the last function, so i - 1 names it; if no function was made,
    // that is f0.
    snprintf(b, sizeof b, "void main() { printf(\"%%d\", f%d(3, 1)); }\n", i - 1);
    *ul += b;
    snprintf(b, sizeof b, "print(f%d(3, 1))\n", i - 1);
    *lua += b;
}

// One function of that many statements on five locals.
void onefunction(int stmts, std::string *ul, std::string *lua)
{
    *ul = "int total;\nvoid main()\n{\n    int a, b, c, d, e;\n    c = 0; d = 1; e = 2;\n";
    *lua = "total = 0\nfunction main()\n    local a, b, c, d, e\n    c = 0 d = 1 e = 2\n";
    for (int i = 0; i < stmts; i++) {
        char b[256], l[256];
        // One line per statement in both languages. With the five lines before and two after,
        // 10,000 statements give 10,007 lines.
        switch (i % 5) {
        case 0:
            snprintf(b, sizeof b, "    a = %d;\n", i);
            snprintf(l, sizeof l, "    a = %d\n", i);
            break;
        case 1:
            snprintf(b, sizeof b, "    b = a + 1 - 0;\n");
            snprintf(l, sizeof l, "    b = a + 1 - 0\n");
            break;
        case 2:
            snprintf(b, sizeof b, "    if (b > c) c = b; else c = c * 1 + d;\n");
            snprintf(l, sizeof l, "    if b > c then c = b else c = c * 1 + d end\n");
            break;
        case 3:
            snprintf(b, sizeof b, "    while (c > 1000) c = c / 2;\n");
            // Lua's / always yields a float; // keeps the halving an integer division, as it is on
            // the int locals of the other text.
            snprintf(l, sizeof l, "    while c > 1000 do c = c // 2 end\n");
            break;
        default:
            snprintf(b, sizeof b, "    total = total + c + e;\n");
            snprintf(l, sizeof l, "    total = total + c + e\n");
            break;
        }
        *ul += b;
        *lua += l;
    }
    *ul += "    printf(\"%d\", total);\n}\n";
    *lua += "    print(total)\nend\nmain()\n";
}

// Compiles one source at one level and files the means under results. The library may call this
// several times while it settles the iteration count; each call overwrites the entry, so the last
// one stands.
void BM_compile(benchmark::State &st, const std::string &name, const std::string &ul,
                const std::string &lua, int level)
{
    std::string luafile = bench_dir() + "/" + name + ".lua";
    FILE *f = fopen(luafile.c_str(), "w");
    fputs(lua.c_str(), f);
    fclose(f);
    double parse = 0, optim = 0;
    for (auto _ : st) {
        wuc_parseinit();
        warnlevel = 0;
        wuc_prog *pp = wuc_newprog(2, "bench.ul");
        optimlevel = level;
        // The clock is read after the set-up and again before the clean-up, so neither is in parse
        // or optim. The library's own table does include them.
        double t0 = now();
        if (wuc_progtext(pp, ul.c_str()) < 0) {
            st.SkipWithError("compile failed");
            wuc_deljob(pp);
            break;
        }
        double t1 = now();
        // At level 0 nothing runs between the two readings, and optim is only the cost of reading
        // the clock.
        if (level > 0)
            wuc_optimize(pp, nullptr, 0);
        double t2 = now();
        parse += t1 - t0;
        optim += t2 - t1;
        benchmark::DoNotOptimize(pp->cmdn);
        wuc_deljob(pp);
        s_reset();
    }
    double n = static_cast<double>(st.iterations());
    figures &r = results[name + (level ? " -O1" : " -O0")];
    r.lines = countlines(ul);
    r.parse = parse / n;
    r.optim = optim / n;
    // The quotes are needed because the benchmark names, and so the file names, contain spaces.
    // With -p luac only parses and writes no output.
    std::string cmd = "luac5.4 -p '" + luafile + "'";
    if (system("luac5.4 -v >/dev/null 2>&1") == 0) {
        // Read after the probe above, so that the probe's own process isn't charged to the three
        // runs.
        double t0 = childtime();
        int runs = 3;
        for (int k = 0; k < runs; k++)
            if (system(cmd.c_str()) != 0)
                st.SkipWithError("luac5.4 failed");
        r.luac = (childtime() - t0) / runs;
    }
    // Uses the processor times measured here, not the library's: 9,987 lines in 0.05 s would show
    // as 199,740.
    st.counters["lines/s"] = r.lines / (r.parse + r.optim);
}

void registerall()
{
    // Static because the registered lambdas read these texts only when the benchmarks run, after
    // this function has returned. First index is the source, second the language: 0 User Language,
    // 1 Lua.
    static std::string src[3][2];
    functions(10000, &src[0][0], &src[0][1]);
    functions(50000, &src[1][0], &src[1][1]);
    onefunction(10000, &src[2][0], &src[2][1]);
    const char *names[3] = {"10000 lines", "50000 lines", "one function"};
    for (int k = 0; k < 3; k++)
        for (int level : {0, 1})
            benchmark::RegisterBenchmark(
                (std::string("compile/") + names[k] + (level ? "/O1" : "/O0")).c_str(),
                [k, level, names](benchmark::State &st) {
                    BM_compile(st, names[k], src[k][0], src[k][1], level);
                })
                ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    registerall();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\nsummary (processor time; lines/s: whole compile; luac5.4 -p includes starting "
           "the process)\n");
    // The map is sorted by name, so each source's -O0 line comes just before its -O1 line.
    // Benchmarks left out by a filter have no entry.
    for (auto &[name, r] : results) {
        double total = r.parse + r.optim;
        printf("%-20s %6.0f lines: %8.2f ms, %9.0f lines/s", name.c_str(), r.lines, total * 1e3,
               r.lines / total);
        // The size test comes first because size() - 3 is unsigned and would wrap on a shorter
        // name, making compare() throw.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "-O1") == 0)
            printf(", optimiser %.1f%% (%.2f x parse, target at most 3)", 100 * r.optim / total,
                   r.optim / r.parse);
        if (r.luac > 0)
            printf("; luac5.4 -p %.2f ms, %.0f lines/s", r.luac * 1e3, r.lines / r.luac);
        printf("\n");
    }
    // Tested with count() because operator[] would insert a zeroed entry for a benchmark that
    // didn't run, and the ratios would divide by zero.
    if (results.count("10000 lines -O1") && results.count("50000 lines -O1")) {
        const figures &a = results["10000 lines -O1"], &b = results["50000 lines -O1"];
        double grow = b.optim / a.optim, n = b.lines / a.lines;
        // The base of the logarithm cancels out. From 9,987 to 49,987 lines n is 5.01 and the log
        // ratio 1.175, giving x5.88; a measured growth at or below that meets the target.
        double nlogn = n * std::log(b.lines) / std::log(a.lines);
        printf("optimiser growth from %.0f to %.0f lines: x%.2f (n log n: x%.2f, linear x%.2f)\n",
               a.lines, b.lines, grow, nlogn, n);
    }
    // Comes after the runs, since luac5.4 reads the Lua sources from bench_dir().
    bench_removedir();
    return 0;
}
