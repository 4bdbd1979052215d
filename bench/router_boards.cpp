// Full routing runs of the router kernel on generated boards with the
// default parameters: the three boards of the routing quality test (a
// 2-layer board of 16 parts, a 2-layer Eurocard of 100 parts and a 4-layer
// board of 180 SMD parts with two split planes), the same boards reduced to
// parts, pads, the keep-out and the signal nets, the Eurocard density series
// (25, 50 and 100 parts, reduced), and the 4-layer board in gridless mode.
// The timed run is the full run (processor time); a second run of the same
// job calls the phases one by one (initial passes, rip-up, optimiser
// passes, final pass) to time them. The summary prints completion, vias,
// total trace length, the times and the process's peak memory per board,
// then the figures that are compared: reduced against full, the growth of
// the density series, gridless against the grid. Beside the reduced boards
// runs pcb-rnd's autorouter on the same boards (bench/pcbrndpeer.h): its
// completion by its own connectivity check, its rule check, vias, length
// and processor time are printed beside the kernel's.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/benchdir.h"
#include "bench/pcbrndpeer.h"
#include "router/rkern_int.h"
#include "router/testhost/rechost.h"
#include "router/testhost/rjobgen.h"

using namespace router;

namespace {

struct Board {
    const char *name;
    rj_board board;
    int gridless;
};
const Board boards[] = {
    {"2 layers, 16 parts", rj_boards[RJ_SMALL], 0},
    {"2 layers, Eurocard, 100 parts", rj_boards[RJ_EUROCARD], 0},
    {"4 layers, 180 SMD parts, 2 split planes", rj_boards[RJ_SMD4], 0},
    {"reduced: 2 layers, 16 parts", rj_reduced(rj_boards[RJ_SMALL]), 0},
    {"reduced: 2 layers, Eurocard, 100 parts", rj_reduced(rj_boards[RJ_EUROCARD]), 0},
    {"reduced: 4 layers, 180 SMD parts", rj_reduced(rj_boards[RJ_SMD4]), 0},
    {"Eurocard density, 25 parts", rj_eurodensity(25), 0},
    {"Eurocard density, 50 parts", rj_eurodensity(50), 0},
    {"gridless: 4 layers, 180 SMD parts, 2 split planes", rj_boards[RJ_SMD4], 1},
};
const int nboards = sizeof boards / sizeof boards[0];
enum { B_SMALL, B_EURO, B_SMD4, B_RSMALL, B_REURO, B_RSMD4, B_D25, B_D50, B_GLSMD4 };

struct Result {
    int parts = 0, pins = 0, cons = 0, routed = 0, vias = 0;
    double length = 0;          // inch
    double total = 0;           // ms of the full run
    double phase[4] = {};       // initial, rip-up, optimiser, final, ms
    long peakkb = 0;
    int done = 0;
};
Result results[nboards];

// Processor time of the process, ms.
double cpums()
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Trace length of the last result output of the host's log, in inch.
double tracelength(const std::string &log)
{
    size_t from = log.rfind("stclear 1");
    std::istringstream in(from == std::string::npos ? log : log.substr(from));
    std::string line;
    double len = 0, lx = 0, ly = 0;
    int fixed = 0, layer = 0;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k;
        ls >> k;
        if (k == "stfpoint") {
            int net, id, disp;
            double w;
            ls >> net >> id >> disp >> layer >> w >> fixed >> lx >> ly;
        } else if (k == "stnpoint") {
            double x, y;
            ls >> x >> y;
            if (!fixed && layer >= 0)
                len += hypot(x - lx, y - ly);
            lx = x, ly = y;
        }
    }
    return len / 4800.0;
}

r_rechost host;

int load(const Board &b, rj_stats *st)
{
    r_resetkernel();
    host = r_rechost{};
    rh_register(&host);
    r_setpar(36, b.gridless);
    int status;
    return rj_replay(rj_generateboard(b.board, st), &status);
}

void BM_route(benchmark::State &state)
{
    int i = (int)state.range(0);
    Result &r = results[i];
    for (auto _ : state) {
        state.PauseTiming();
        rj_stats st;
        if (load(boards[i], &st) != 0) {
            state.SkipWithError("job not fed");
            return;
        }
        state.ResumeTiming();
        double t0 = cpums();
        int rc = r_route();
        r.total = cpums() - t0;
        state.PauseTiming();
        if (rc != 0) {
            state.SkipWithError("routing failed");
            return;
        }
        r.parts = st.parts, r.pins = st.pins;
        r.cons = rv_lconn, r.routed = rv_lroutes, r.vias = rv_lvias;
        r.length = tracelength(host.log);
        r_term();
        // The phases one by one.
        load(boards[i], &st);
        double t = cpums();
        r_croute();
        r.phase[0] = cpums() - t, t = cpums();
        r_ruroute();
        r.phase[1] = cpums() - t, t = cpums();
        for (int k = 0; k < rv_optcount; k++)
            r_optimize();
        r.phase[2] = cpums() - t, t = cpums();
        r_iroute(0, rv_maxviacnt);
        r.phase[3] = cpums() - t;
        r_term();
        struct rusage u;
        getrusage(RUSAGE_SELF, &u);
        r.peakkb = u.ru_maxrss;
        r.done = 1;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_route)->DenseRange(0, nboards - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peer on the reduced boards.
const int peerboards[] = {B_RSMALL, B_REURO, B_RSMD4, B_D25, B_D50};
rnd_result peers[nboards];

void BM_peer(benchmark::State &state)
{
    int i = (int)state.range(0);
    for (auto _ : state) {
        if (system("command -v pcb-rnd > /dev/null 2>&1") != 0) {
            state.SkipWithError("pcb-rnd is not installed");
            return;
        }
        rj_stats st;
        std::string dir = bench_dir() + "/peer" + std::to_string(i);
        if (system(("mkdir -p '" + dir + "'").c_str()) != 0) {
            state.SkipWithError("no folder");
            return;
        }
        peers[i] = rnd_route(rj_generateboard(boards[i].board, &st), dir);
        if (!peers[i].ran)
            state.SkipWithError("pcb-rnd failed");
    }
}
BENCHMARK(BM_peer)
    ->Arg(B_RSMALL)
    ->Arg(B_REURO)
    ->Arg(B_RSMD4)
    ->Arg(B_D25)
    ->Arg(B_D50)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// "a / b = ratio (target)", when both ran; a target of 0 is none.
void ratio(const char *what, int a, int b, double target)
{
    if (!results[a].done || !results[b].done)
        return;
    double q = results[a].total / results[b].total;
    printf("  %-52s %8.0f / %8.0f ms = %5.2f", what, results[a].total, results[b].total, q);
    if (target > 0)
        printf(" (at most %.0f)%s", target, q <= target ? "" : "  OVER");
    printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printf("\nRouting runs (default parameters, processor time); phases timed in a second "
           "run:\n");
    for (int i = 0; i < nboards; i++) {
        const Result &r = results[i];
        if (!r.done)
            continue;
        printf("%s: %d parts, %d pins\n", boards[i].name, r.parts, r.pins);
        printf("  routed %d of %d connections (%.2f %%), %d vias, trace length %.1f inch\n",
               r.routed, r.cons, 100.0 * r.routed / (r.cons ? r.cons : 1), r.vias, r.length);
        printf("  full run %.0f ms; initial %.0f ms, rip-up %.0f ms, optimiser %.0f ms, final "
               "%.0f ms\n",
               r.total, r.phase[0], r.phase[1], r.phase[2], r.phase[3]);
        printf("  process peak memory %.1f MB\n", r.peakkb / 1024.0);
    }
    printf("\nCompared:\n");
    ratio("reduced / full, 16 parts", B_RSMALL, B_SMALL, 1);
    ratio("reduced / full, Eurocard", B_REURO, B_EURO, 1);
    ratio("reduced / full, 4 layers SMD", B_RSMD4, B_SMD4, 1);
    ratio("Eurocard density, 50 / 25 parts", B_D50, B_D25, 0);
    ratio("Eurocard density, 100 / 50 parts", B_REURO, B_D50, 4);
    ratio("gridless / grid, 4 layers SMD", B_GLSMD4, B_SMD4, 3);
    printf("\nReduced boards beside pcb-rnd's autorouter (its completion by its own "
           "connectivity check after reloading its result):\n");
    printf("  %-40s %-9s %9s %6s %8s %9s  %s\n", "board", "router", "routed", "vias", "inch",
           "ms", "its rule check");
    for (int i : peerboards) {
        const Result &r = results[i];
        const rnd_result &p = peers[i];
        if (r.done)
            printf("  %-40s %-9s %4d/%-4d %6d %8.1f %9.0f\n", boards[i].name, "kernel", r.routed,
                   r.cons, r.vias, r.length, r.total);
        if (p.ran)
            printf("  %-40s %-9s %4d/%-4d %6d %8.1f %9.0f  %d violations%s\n", "", "pcb-rnd",
                   p.rats - p.left, p.rats, p.vias, p.length, p.cpums, p.drc,
                   p.shorted ? ", shorted nets" : "");
    }
    bench_removedir();
    benchmark::Shutdown();
    return 0;
}
