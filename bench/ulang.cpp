// The User Language interpreter beside lua5.4 on the same four programs:
// an integer loop, recursive function calls, string building and array work
// (a sieve). Both run in this process and are timed alike: the User Language
// programs, compiled by wuc beforehand, from load to unload; the Lua
// programs through lua5.4's C interface from a new state (libraries opened,
// text compiled) to its close. Prints the ratio of the two per program
// against the target of at most 2, of wall time and of the thread's
// processor time (the steadier one on a loaded machine), each the best of
// the runs.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <time.h>

#include <chrono>
#include <map>
#include <string>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "bench/benchdir.h"
#include "ulang/ulfct.h"

namespace {

struct Prog {
    const char *name;
    const char *ul;
    const char *lua;
};

// Each program leaves its result in "r" (UL: varset; Lua: the global r),
// so that both are seen to compute the same thing.
const Prog progs[] = {
    {"intloop",
     "main() { int i, s; s = 0;\n"
     "  for (i = 0; i < 3000000; i++) s = (s + i * 7) % 1000003;\n"
     "  varset(\"r\", s); }\n",
     "local s = 0\n"
     "for i = 0, 2999999 do s = (s + i * 7) % 1000003 end\n"
     "r = s\n"},
    {"calls",
     "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
     "main() { varset(\"r\", fib(27)); }\n",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "r = fib(27)\n"},
    {"strings",
     "main() { string s; int i, n, k; n = 0;\n"
     "  for (k = 0; k < 10; k++) { s = \"\";\n"
     "    for (i = 0; i < 6000; i++) s = s + \"ab\";\n"
     "    n = n + strlen(s); }\n"
     "  varset(\"r\", n); }\n",
     "local n = 0\n"
     "for k = 0, 9 do local s = ''\n"
     "  for i = 0, 5999 do s = s .. 'ab' end\n"
     "  n = n + #s end\n"
     "r = n\n"},
    {"arrays",
     "int a[];\n"
     "main() { int i, j, n, c; n = 400000;\n"
     "  for (i = 0; i <= n; i++) a[i] = 1;\n"
     "  for (i = 2; i * i <= n; i++) if (a[i]) for (j = i * i; j <= n; j = j + i) a[j] = 0;\n"
     "  c = 0; for (i = 2; i <= n; i++) c = c + a[i];\n"
     "  varset(\"r\", c); }\n",
     "local a = {}\n"
     "local n = 400000\n"
     "for i = 0, n do a[i] = 1 end\n"
     "local i = 2\n"
     "while i * i <= n do if a[i] ~= 0 then for j = i * i, n, i do a[j] = 0 end end i = i + 1 end\n"
     "local c = 0 for i = 2, n do c = c + a[i] end\n"
     "r = c\n"},
};

std::map<std::string, double> ultime, luatime, ulcpu, luacpu;
std::map<std::string, std::string> ulres, luares;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpunow()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// strlen(s) for the string program: the benchmark's own, not a library one.
int b_strlen(ul_program_image *img, ul_value *res)
{
    const ul_value *s = uli_exstkget(img, 1);
    uli_setint(res, s ? uli_strlen(s) : -1);
    return 0;
}

const ul_fctentry benchfcts[] = {{428, b_strlen}};

std::string dbfile()
{
    return bench_dir() + "/kprefs.dat";
}

bool compileall()
{
    static int done = 0;
    if (done)
        return done > 0;
    done = -1;
    for (const Prog &p : progs) {
        std::string src = bench_dir() + "/" + p.name + ".ul";
        FILE *f = fopen(src.c_str(), "w");
        if (!f)
            return false;
        fputs(p.ul, f);
        fclose(f);
        std::string cmd = "cd '" + bench_dir() + "' && " KVB_BIN_DIR "/wuc -O1 -ulp kprefs.dat " + p.name +
                          ".ul > wuc.out 2>&1";
        if (system(cmd.c_str()) != 0)
            return false;
    }
    done = 1;
    return true;
}

void BM_ul(benchmark::State &st, const Prog *p)
{
    if (!compileall()) {
        st.SkipWithError("wuc failed");
        return;
    }
    uli_reset(ULI_CALLER_TEST);
    uli_regfcts(benchfcts, 1);
    double best = 1e9, bestcpu = 1e9;
    for (auto _ : st) {
        double t0 = now(), c0 = cpunow();
        if (uli_progload(dbfile().c_str(), p->name) < 0 || uli_progrun(p->name) < 0) {
            st.SkipWithError("run failed");
            break;
        }
        uli_progunload(p->name);
        double t = now() - t0, c = cpunow() - c0;
        if (t < best)
            best = t;
        if (c < bestcpu)
            bestcpu = c;
    }
    ul_value v = {0.0, nullptr, 0, 0, UL_TVOID};
    if (ul_varget("r", &v) == 0)
        ulres[p->name] = std::to_string(v.i);
    uli_freevalue(&v);
    ultime[p->name] = best;
    ulcpu[p->name] = bestcpu;
}

void BM_lua(benchmark::State &st, const Prog *p)
{
    double best = 1e9, bestcpu = 1e9;
    std::string out;
    for (auto _ : st) {
        double t0 = now(), c0 = cpunow();
        lua_State *L = luaL_newstate();
        if (!L) {
            st.SkipWithError("no Lua state");
            break;
        }
        luaL_openlibs(L);
        if (luaL_loadstring(L, p->lua) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            st.SkipWithError(lua_tostring(L, -1));
            lua_close(L);
            break;
        }
        lua_getglobal(L, "r");
        out = std::to_string(static_cast<long long>(lua_tointeger(L, -1)));
        lua_close(L);
        double t = now() - t0, c = cpunow() - c0;
        if (t < best)
            best = t;
        if (c < bestcpu)
            bestcpu = c;
    }
    luares[p->name] = out;
    luatime[p->name] = best;
    luacpu[p->name] = bestcpu;
}

} // namespace

int main(int argc, char **argv)
{
    for (const Prog &p : progs) {
        benchmark::RegisterBenchmark((std::string("ul/") + p.name).c_str(), BM_ul, &p)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("lua/") + p.name).c_str(), BM_lua, &p)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\nsummary (best of 10; target: User Language at most 2x lua5.4)\n");
    for (const Prog &p : progs) {
        if (!ultime.count(p.name) || !luatime.count(p.name))
            continue;
        printf("%-8s  wall: ul %7.1f ms  lua5.4 %7.1f ms  ratio %.2f   cpu: ul %7.1f ms  lua5.4 %7.1f ms  "
               "ratio %.2f   results %s / %s\n",
               p.name, ultime[p.name] * 1e3, luatime[p.name] * 1e3, ultime[p.name] / luatime[p.name],
               ulcpu[p.name] * 1e3, luacpu[p.name] * 1e3, ulcpu[p.name] / luacpu[p.name], ulres[p.name].c_str(),
               luares[p.name].c_str());
    }
    uli_reset(ULI_CALLER_TEST);
    bench_removedir();
    return 0;
}
