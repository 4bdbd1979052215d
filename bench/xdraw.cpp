// Pixel drawing under a private Xvfb (24-bit): 100,000 segments drawn one
// polygon call each through the device layer (in runs of 1,000 of one
// colour) beside XDrawSegments on the same data and colour runs, and 10,000 filled circles handed to the server's filled
// arc (four-point circles) and drawn by the scan-line fill (eight-point
// circles of four quarter arcs) beside XFillArc on the same circles. Every
// run ends with a round trip, so the server's drawing is in the time. A
// summary with the ratios follows the table.
#include <benchmark/benchmark.h>

#include "graphics/xtest/xvfbfix.h"

#include "base/chainli.h"
#include "base/fileacc.h"
#include "bench/benchcollect.h"
#include "bench/benchdir.h"
#include "graphics/mwingraf_int.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

namespace {

#define NSEGS 100000
#define NARCS 10000
#define WIN 1000
#define RUN 1000     // segments of one colour in a row, as a layer's traces

std::vector<gr_polypt> segs;        // pairs, viewport pixels
std::vector<XSegment> xsegs;        // the same in window pixels
std::vector<gr_polypt> circles;     // centre x, y and radius in kind's place
GC refgc;

void makedata()
{
    unsigned seed = 42;
    for (int i = 0; i < NSEGS; i++) {
        gr_polypt a = {rand_r(&seed) % WIN, rand_r(&seed) % WIN, 0};
        gr_polypt b = {a.x + rand_r(&seed) % 81 - 40, a.y + rand_r(&seed) % 81 - 40, 0};
        segs.push_back(a);
        segs.push_back(b);
        xsegs.push_back({(short)a.x, (short)(WIN - 1 - a.y), (short)b.x, (short)(WIN - 1 - b.y)});
    }
    for (int i = 0; i < NARCS; i++)
        circles.push_back({rand_r(&seed) % WIN, rand_r(&seed) % WIN, 0});
}

int radius(int i)
{
    return 3 + (i * 7919) % 120;
}

void BM_segments_ours(benchmark::State &st)
{
    for (auto _ : st) {
        for (int i = 0; i < NSEGS; i++)
            gr_drawpoly(&segs[2 * i], 2, 2, 1, 1, i / RUN % 16, 0);
        XSync(gr_dispid, False);
    }
}

void BM_segments_xlib(benchmark::State &st)
{
    for (auto _ : st) {
        // The same colour runs.
        for (int i = 0; i < NSEGS; i += RUN) {
            XSetForeground(gr_dispid, refgc, grs.colttab[i / RUN % 16]);
            XDrawSegments(gr_dispid, grs.winid, refgc, xsegs.data() + i, RUN);
        }
        XSync(gr_dispid, False);
    }
}

void BM_fillarcs_ours(benchmark::State &st)
{
    for (auto _ : st) {
        for (int i = 0; i < NARCS; i++) {
            const gr_polypt &c = circles[i];
            int r = radius(i);
            gr_polypt p[4] = {{c.x + r, c.y, 0}, {c.x, c.y, 1}, {c.x - r, c.y, 0}, {c.x, c.y, 1}};
            gr_drawpoly(p, 4, 1, 1, 1, i % 16, 0);
        }
        XSync(gr_dispid, False);
    }
}

void BM_scanfill_ours(benchmark::State &st)
{
    for (auto _ : st) {
        for (int i = 0; i < NARCS; i++) {
            const gr_polypt &c = circles[i];
            int r = radius(i);
            gr_polypt p[8] = {{c.x + r, c.y, 0}, {c.x, c.y, 1}, {c.x, c.y + r, 0}, {c.x, c.y, 1},
                              {c.x - r, c.y, 0}, {c.x, c.y, 1}, {c.x, c.y - r, 0}, {c.x, c.y, 1}};
            gr_drawpoly(p, 8, 1, 1, 1, i % 16, 0);
        }
        XSync(gr_dispid, False);
    }
}

void BM_fillarcs_xlib(benchmark::State &st)
{
    for (auto _ : st) {
        for (int i = 0; i < NARCS; i++) {
            const gr_polypt &c = circles[i];
            int r = radius(i);
            XSetForeground(gr_dispid, refgc, grs.colttab[i % 16]);
            XFillArc(gr_dispid, grs.winid, refgc, c.x - r, WIN - 1 - c.y - r, 2 * r, 2 * r, 0, 360 * 64);
        }
        XSync(gr_dispid, False);
    }
}

BENCHMARK(BM_segments_ours)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_segments_xlib)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_fillarcs_ours)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_scanfill_ours)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_fillarcs_xlib)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XvfbFixture x(24, WIN + 100, WIN + 100);
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::string dir = bench_dir();
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.c_str());
    // The window: WIN x WIN at the screen's corner.
    ddb_handle h = f_open((dir + "/kvbxwin.dat").c_str(), 1);
    f_storestart(h, 550, "$", 1);
    for (int v : {1, 0, 0, WIN, WIN, 0})
        f_storeint(h, v);
    f_end(h);
    f_close(h);
    gr_initgraph();
    refgc = XCreateGC(gr_dispid, grs.winid, 0, nullptr);
    XSetForeground(gr_dispid, refgc, grs.colttab[9]);
    makedata();

    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ratio = ours / Xlib, same data, server time included)\n");
    const struct { const char *what, *ours, *ref; } rows[] = {
        {"100000 segments", "BM_segments_ours", "BM_segments_xlib"},
        {"10000 circles, filled arc", "BM_fillarcs_ours", "BM_fillarcs_xlib"},
        {"10000 circles, scan-line", "BM_scanfill_ours", "BM_fillarcs_xlib"},
    };
    for (const auto &r : rows) {
        double o = rep.get(r.ours), b = rep.get(r.ref);
        if (o < 0 || b < 0)
            continue;
        printf("%-28s ours %9.2f ms   Xlib %9.2f ms   ratio %6.2f\n", r.what, o, b, o / b);
    }
    XFreeGC(gr_dispid, refgc);
    gr_termgraph();
    bench_removedir();
    benchmark::Shutdown();
    return 0;
}
