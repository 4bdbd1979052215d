// The layout editor's drawing under a private Xvfb (24-bit, 1000 x 1000
// window): a full redraw of generated boards of 1,000, 20,000 and 50,000
// figure nodes at the overview and at zoom 4 (window on the board's
// centre), beside a replay of the very primitives that redraw sent to the
// device (recorded once through the device seam) with plain Xlib calls on
// one graphics context; a zoom step on the 50,000-node board (zoom 4 to 3
// and back, each with its redraw); and, measured once before the rest, the
// start of the editor in-process (its start-up, the menus, the load of the
// 20,000-node board with airlines and rule check) to the first picture on
// the server. Every timed run ends with a round trip, so the server's
// drawing is in the time. A summary with the ratios follows the table.
#include <benchmark/benchmark.h>

#include "graphics/xtest/xvfbfix.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "bench/benchdir.h"
#include "graphics/grdevice.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/hginput.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogdisp.h"
#include "testsupport/boardgen.h"
#include "bench/xreplay.h"

namespace {

using namespace xreplay;

#define WIN 1000

// ---- Boards and views -----------------------------------------------------------------

const int sizes[] = {1000, 20000, 50000};
std::map<int, std::string> files;
int loaded = -1;
std::map<std::string, size_t> opcount;

std::string boardfile(int nodes)
{
    char n[32];
    snprintf(n, sizeof n, "b%d.ddb", nodes);
    return n;
}

void makeboards()
{
    l_hooknet();
    l_hookscan();
    l_hookrules();
    for (int n : sizes) {
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.seed = 7;
        p.nodes = n;
        p.siglayers = 4;
        if (bg_writefile(&p, boardfile(n).c_str(), nullptr) != 0) {
            fprintf(stderr, "board of %d nodes not written: %d %d\n", n, bg_errstat, d_errstat);
            abort();
        }
    }
    l_initlay();
}

void loadboard(int nodes)
{
    if (loaded == nodes)
        return;
    if (vog::startload(boardfile(nodes).c_str(), "board") < 0 || planclass != DDB_CL_LAYOUT)
        abort();
    unsavedplan = 0;
    loaded = nodes;
}

// view 0: the overview; view 4: zoom 4 on the workspace centre.
void setview(int view)
{
    eoverview();
    if (view == 4) {
        curzoom = 4;
        hg_defzoom(4);
        setwinmid((cp.wslx + cp.wsux) / 2, (cp.wsly + cp.wsuy) / 2);
    }
    XSync(gr_dispid, False);
}

std::string label(int nodes, int view)
{
    return std::to_string(nodes) + (view ? "/zoom4" : "/overview");
}

void BM_redraw(benchmark::State &st, int nodes, int view)
{
    loadboard(nodes);
    setview(view);
    for (auto _ : st) {
        updatescreen();
        XSync(gr_dispid, False);
    }
}

void BM_replay(benchmark::State &st, int nodes, int view)
{
    loadboard(nodes);
    setview(view);
    std::vector<op> v = record(updatescreen);
    opcount[label(nodes, view)] = v.size();
    for (auto _ : st) {
        replay(v);
        XSync(gr_dispid, False);
    }
}

void BM_zoomstep(benchmark::State &st)
{
    loadboard(50000);
    setview(4);
    int k = 0;
    for (auto _ : st) {
        setzoom(k++ % 2 ? 4.0 : 3.0);
        XSync(gr_dispid, False);
    }
}

class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XvfbFixture x(24, WIN + 300, WIN + 100);
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::string dir = bench_dir();
    // The window: WIN x WIN plus the menu column at the screen's corner.
    progdata(KVB_BIN_DIR, dir, WIN, WIN);
    if (chdir(dir.c_str()) != 0)
        return 1;
    makeboards();

    // Start to the first picture: start-up, menus, load of the board.
    std::string pdir = dir + "/";
    std::vector<std::string> args = {"vog", "*runvog*", pdir};
    std::vector<char *> av;
    for (auto &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    if (vog::vogstart((int)args.size(), av.data()) != 0) {
        fprintf(stderr, "the editor did not start\n");
        return 1;
    }
    vog::bldmainmenu();
    hg_showmenu(2);
    loadboard(20000);
    XSync(gr_dispid, False);
    double startms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    hg_idle = {};

    refgc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);
    refcopygc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);

    for (int n : sizes)
        for (int v : {0, 4}) {
            benchmark::RegisterBenchmark(("redraw/" + label(n, v)).c_str(), BM_redraw, n, v)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1);
            benchmark::RegisterBenchmark(("xlib_replay/" + label(n, v)).c_str(), BM_replay, n, v)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1);
        }
    benchmark::RegisterBenchmark("zoomstep/50000", BM_zoomstep)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);

    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = editor redraw / Xlib replay of its primitives, server time "
           "included)\n");
    for (int n : sizes)
        for (int v : {0, 4}) {
            std::string l = label(n, v);
            auto o = rep.ms.find("redraw/" + l), b = rep.ms.find("xlib_replay/" + l);
            if (o == rep.ms.end() || b == rep.ms.end())
                continue;
            printf("%-16s %8zu primitives  redraw %9.2f ms  Xlib %9.2f ms  ratio %5.2f  "
                   "(target <= 2)\n",
                   l.c_str(), opcount[l], o->second, b->second, o->second / b->second);
        }
    auto z = rep.ms.find("zoomstep/50000");
    if (z != rep.ms.end())
        printf("zoom step, 50000 nodes: %.2f ms (target < 150 ms)\n", z->second);
    printf("start to first picture, 20000 nodes (in-process start-up, menus, load with "
           "airlines and rule check): %.0f ms (target < 1000 ms)\n",
           startms);
    XFreeGC(gr_dispid, refgc);
    XFreeGC(gr_dispid, refcopygc);
    vog::vogstop();
    bench_removedir();
    benchmark::Shutdown();
    return 0;
}
