// The batch router's load of a router job and of the layout's trace element
// into the router kernel, on generated boards of about 1,000 and 5,000
// pins, beside the kernel fed the same calls from a text script (rj_replay)
// that is written from the same two elements, in the same run; and the
// storing of one result output of the 5,000-pin board as the trace element
// (the output callbacks from the start of the output to its end). Targets:
// the load at most 1.5 times the script feed; the store under 1 s.
#include <benchmark/benchmark.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "bench/benchdir.h"
#include "classicrouter/pwcore.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogjob.h"
#include "router/rkern.h"
#include "router/testhost/rjobgen.h"
#include "routerprog/rparam/rparam.h"
#include "testsupport/boardgen.h"

namespace {

// Milliseconds on the monotonic clock, so that a change of the system time can't distort a
// difference: 2 s and 500,000 ns give 2000.5.
double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// ---- The script of a job and a trace element -------------------------------------------
// The same kernel calls as the load, in the script's unit of 1/4800 inch.

const double S = 5.0;

// Reads one element value by value and collects the script text in s. A failed read clears ok for
// good; from then on the getters return 0 or an empty string without touching the file, so counts
// become 0 and the tag loops in jobscript end.
struct scriptwriter {
    ddb_handle h;
    std::string s;
    // Padstack name to the number its record gave it. The vias refer to a padstack by name, the
    // script by number, so the padstack records have to be read before the vias.
    std::map<std::string, int> stacks;
    bool ok = true;
    int gi()
    {
        int v = 0;
        ok = ok && f_loadint(h, &v) == 0;
        return v;
    }
    double gd()
    {
        double v = 0;
        ok = ok && f_loaddbl(h, &v) == 0;
        return v;
    }
    std::string gs()
    {
        char b[41] = "";
        ok = ok && f_loadstr(h, b, 40) == 0;
        return b;
    }
    // Appends one script line. The format attribute counts the implicit this as argument 1, hence
    // 2 and 3. The buffer limits a line to 255 characters; vsnprintf cuts what is longer.
    void line(const char *fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char b[256];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(b, sizeof b, fmt, ap);
        va_end(ap);
        s += b;
        s += '\n';
    }
    // Turns one trace record into clrpath, its points and conpath. The id is 0 for traces of the
    // job and -1 for those of the trace element.
    void path(int fixed, int id)
    {
        int n = gi(), layer = gi();
        double w = gd();
        int net = gi();
        // A negative layer is never passed to trutlay. With pos negative the record yields no
        // script line, yet its points are still read below, since the next record starts right
        // after them.
        int pos = layer >= 0 ? trutlay(layer) : -1;
        if (pos >= 0)
            line("clrpath");
        for (int i = 0; i < n; i++) {
            int k = gi();
            double x = gd(), y = gd();
            if (pos >= 0)
                line("path %.6g %.6g %d", x * S, y * S, k);
        }
        if (pos >= 0)
            line("conpath %d %d %d %.6g %d", net < 0 ? -1 : net, id, pos, w * S, fixed);
    }
    // A simple via record lacks the two integers behind the third double. They and that double
    // have no place in the script but must be read to reach the net number.
    void via(int simple, int fixed, int id)
    {
        double x = gd(), y = gd();
        gd();
        if (!simple) {
            gi();
            gi();
        }
        int net = gi();
        int32_t cls;
        char name[41];
        ok = ok && f_loadref(h, &cls, name) == 0;
        line("convia %d %d %.6g %.6g %d %d", net < 0 ? -1 : net, id, x * S, y * S, stacks[name],
             fixed);
    }
};

// Translates the job element and then the trace element of the file. The layer mapping, resolution
// and standard widths come from the router's global parameters, not from the records, so
// BM_JobLoad calls start first. An empty result means failure.
std::string jobscript(const char *file)
{
    scriptwriter w;
    w.h = f_open(file, 0);
    if (w.h < 0 || f_search(w.h, DDB_CL_ROUTJOB, "board") != 0)
        return "";
    // Tag 0 ends the job; a failed read also returns 0.
    for (int tag = w.gi(); w.ok && tag != 0; tag = w.gi()) {
        switch (tag) {
        case 1: {
            int n = w.gi();
            w.line("clrpoly");
            for (int i = 0; i < n; i++) {
                int k = w.gi();
                // Values are read into variables in separate declarations because the evaluation
                // order of function arguments is unspecified; two reads inside one call to line
                // could swap x and y.
                double x = w.gd(), y = w.gd();
                w.line("poly %.6g %.6g %d", x * S, y * S, k);
            }
            break;
        }
        case 2:
            w.line("border");
            break;
        case 3: {
            int id = w.gi();
            std::string name = w.gs();
            double dx = w.gd(), dy = w.gd(), dr = w.gd();
            w.stacks[name] = id;
            // Only a positive dr is a length to be scaled: 8 becomes 40, while 0 or -1 passes
            // unchanged.
            w.line("padstack %d %.6g %.6g %.6g", id, dx * S, dy * S, dr > 0 ? dr * S : dr);
            break;
        }
        case 4: {
            int id = w.gi(), pos = trutlay(w.gi());
            // Here -1 is passed on to the script and only lower results drop the record, unlike in
            // path, where each negative position drops it.
            if (pos >= 0 || pos == -1)
                w.line("paddef %d %d", id, pos);
            break;
        }
        case 5: {
            double x = w.gd(), y = w.gd();
            int off = w.gi();
            double a = w.gd();
            int mir = w.gi(), pin = w.gi(), stk = w.gi();
            double wd = w.gd();
            // A pin without a width of its own takes the standard width and flag 0: with wd 0 and
            // bstdwidth 8 the line ends in "40 0", with wd 10 in "50 1".
            int own = wd > 1e-20;
            w.line("pin %d %d -1 %.6g %.6g %d %.9g %d %d %.6g %d", pin, pin, x * S, y * S, off, a,
                   mir, stk, (own ? wd : bstdwidth) * S, own);
            break;
        }
        case 6: {
            int net = w.gi(), prio = w.gi();
            double d = w.gd();
            int pin = w.gi();
            w.line("con %d %d %.6g 1 %d", net, prio, d * S, pin);
            break;
        }
        case 7:
        case 8: {
            int pos = trutlay(w.gi()), net = w.gi();
            if (pos >= 0 || pos == -1)
                w.line("%s %d %d", tag == 7 ? "jctcop" : "copper", pos, net);
            break;
        }
        case 9: {
            int pos = trutlay(w.gi());
            if (pos >= 0 || pos == -1)
                w.line("farea %d", pos);
            break;
        }
        case 10:
            w.line("viastack %d", w.gi());
            break;
        case 11: {
            int n = w.gi();
            // The net numbers follow their count on the init line: nets 3 and 7 give "2 3 7 1" at
            // its end.
            std::string nets;
            for (int i = 0; i < n; i++) {
                char b[16];
                snprintf(b, sizeof b, " %d", w.gi());
                nets += b;
            }
            w.line("init %d %.6g %.6g %d %d%s 1", bresol, bmindist * S, bstdwidth * S, bsiglayers,
                   n, nets.c_str());
            break;
        }
        case 12:
            // Tags 12 and 13 produce no script line; their value is read only to get to the next
            // tag.
            w.gi();
            break;
        case 13:
            w.gs();
            break;
        case 14: {
            int p = w.gi(), net = w.gi();
            w.line("powarea %d %d", p, net);
            break;
        }
        case 15:
            w.path(1, 0);
            break;
        case 16:
            w.via(0, 1, 0);
            break;
        }
    }
    f_end(w.h);
    // The trace element is optional: without it the script holds the job alone.
    if (f_search(w.h, DDB_CL_TRACKS, "board") == 0) {
        for (int code = w.gi(); w.ok && code != 0; code = w.gi()) {
            // Bit 64 marks a fixed item and is removed before the code is compared: 81 is a fixed
            // 17, a trace.
            int fixed = (code & 64) != 0;
            code &= ~64;
            if (code == 17)
                w.path(fixed, -1);
            else if (code == 2 || code == 5)
                w.via(code == 2, fixed, -1);
        }
        f_end(w.h);
    }
    f_close(w.h);
    // One failed read discards the whole script, so a partial feed is never timed against the full
    // load.
    return w.ok ? w.s : "";
}

// ---- Boards ----------------------------------------------------------------------------

struct board {
    // Empty until getboard has chosen the file, which is how it recognizes a new entry.
    std::string file;
    int pins = 0;
};

// A generated board of at least `pins` pins with its traces, and its job.
board &getboard(int pins)
{
    static std::map<int, board> boards;
    // References to map entries stay valid when further boards are inserted, so callers may keep
    // the result.
    board &b = boards[pins];
    if (!b.file.empty())
        return b;
    b.file = bench_dir() + "/pathwiz" + std::to_string(pins) + ".ddb";
    unlink(b.file.c_str());
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.seed = 7;
    p.nodes = pins * 2;
    p.update = 1;
    if (bg_writefile(&p, b.file.c_str(), nullptr) != 0)
        return b;
    // Counts the pins actually present, before l_initlay below starts a new layout; the requested
    // number only sets the node count.
    for (int i = 0; i < cpartn; i++)
        b.pins += cpartl[i]->pinn;
    vog::initmsgtab();
    // Puts the job into the same file as the board, where jobscript looks for it.
    vog::writerouterjob(b.file.c_str(), "board");
    l_initlay();
    return b;
}

// Sets up the router's state and parameters for a board. It runs before every load, so that no
// iteration builds on the previous one.
void start(const board &b)
{
    pathwiz::pw_reset();
    initroutpar();
    rp_notrouted = -5;
    snprintf(pathwiz::dfilename, sizeof pathwiz::dfilename, "%s", b.file.c_str());
    snprintf(pathwiz::dboardname, sizeof pathwiz::dboardname, "board");
    initlaytab(2);
    pathwiz::readlaypar(b.file.c_str(), "board");
    pathwiz::setintarpar();
}

// Host callbacks that do nothing: the feed alone is timed.
r_hostcalls quiet = {
    nullptr,
    [](void *, int, int, int, int, int, int, int, int, int, int, int) { return 0; },
    [](void *) { return 0; },
    [](void *, int) { return 0; },
    [](void *) { return 0; },
    [](void *, int, int, int, int, double, int, double, double, int) { return 0; },
    [](void *, double, double, int) { return 0; },
    [](void *) { return 0; },
    [](void *, int, int, int, int, int, double, double) { return 0; },
    [](void *, int, int, int, int) { return 0; },
    [](void *, int, int, int, double, double, double) { return 0; },
    [](void *, int, int, int, int) { return 0; },
    [](void *, double, double, int) { return 0; },
    [](void *) { return 0; },
};

// Times load and replay with its own clock, since the benchmark's time per iteration also covers
// start and the terminations. The script is built once, outside both figures.
void BM_JobLoad(benchmark::State &st)
{
    board &b = getboard((int)st.range(0));
    start(b);
    std::string script = jobscript(b.file.c_str());
    if (script.empty()) {
        st.SkipWithError("no script");
        return;
    }
    r_sethost(&quiet);
    double load = 0, replay = 0;
    int n = 0;
    for (auto _ : st) {
        start(b);
        double t0 = now();
        int r = pathwiz::loadcore(1);
        load += now() - t0;
        // Ends the loaded job before the replay feeds the kernel again; r_term below does the same
        // for the replayed one.
        pathwiz::termcore();
        int status;
        t0 = now();
        int l = rj_replay(script, &status);
        replay += now() - t0;
        r_term();
        if (r != 0 || l != 0) {
            st.SkipWithError("load or replay failed");
            break;
        }
        n++;
    }
    r_sethost(nullptr);
    // Without a completed iteration there is nothing to divide by.
    if (!n)
        return;
    st.counters["pins"] = b.pins;
    st.counters["load_ms"] = load / n;
    st.counters["replay_ms"] = replay / n;
    // Both sums cover the same iterations, so they need no averaging: 30 ms against 24 ms gives
    // 1.25.
    st.counters["ratio"] = load / replay;
    st.counters["target_ratio"] = 1.5;
}
BENCHMARK(BM_JobLoad)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The output callbacks of the program from r_stclear (store) to r_stterm,
// timed inside a full run on the loaded and evaluated (already routed)
// board.
double storestart, storetime;
// The program's own callback table. The replaced entries are plain function pointers and can't
// capture, so they reach it through this variable.
const r_hostcalls *prog;
r_hostcalls timed;

void BM_ResultStore(benchmark::State &st)
{
    board &b = getboard((int)st.range(0));
    prog = pathwiz::pw_hosttable();
    // Copies the whole table and replaces two entries, so the other callbacks run without a
    // detour.
    timed = *prog;
    timed.r_stclear = [](void *c, int store) {
        // Only a call with store 1 starts the clock; other values are just passed on.
        if (store == 1)
            storestart = now();
        return prog->r_stclear(c, store);
    };
    timed.r_stterm = [](void *c) {
        int r = prog->r_stterm(c);
        // Read after the program's callback returns, so that its closing work counts as part of
        // the store.
        storetime += now() - storestart;
        return r;
    };
    double total = 0;
    int n = 0;
    for (auto _ : st) {
        st.PauseTiming();
        start(b);
        r_sethost(&timed);
        if (pathwiz::loadcore(1) != 0 || r_evalpaths() != 0) {
            st.SkipWithError("load failed");
            break;
        }
        // Cleared after loading and evaluating, so that only output during r_route is counted.
        storetime = 0;
        st.ResumeTiming();
        // The board is routed already: the run outputs the result.
        int r = r_route();
        st.PauseTiming();
        total += storetime;
        pathwiz::termcore();
        st.ResumeTiming();
        if (r != 0) {
            st.SkipWithError("the run failed");
            break;
        }
        n++;
    }
    r_sethost(nullptr);
    if (!n)
        return;
    st.counters["pins"] = b.pins;
    st.counters["store_ms"] = total / n;
    // One second, in the unit of store_ms. The targets are reported beside the result; nothing
    // here fails when one is missed.
    st.counters["target_ms"] = 1000;
}
BENCHMARK(BM_ResultStore)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
