// Polygon rasterisation of the router kernel on a 10 inch board at a pitch
// of 1/100 inch (about 1000 x 1000 cells, two layers): a copper area of a
// wavy star of 64 to 4096 corners and the board border, each beside the
// reference: the same marking decided by one signed distance per cell of the
// examined box. The summary gives the ratio per case.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "layout/geometry/polybuf.h"
#include "router/rkern_int.h"

using namespace router;

namespace {

using Poly = std::vector<lay_poly_point>;

// Seconds per iteration, keyed by shape, size and side, such as "star 64 ours" or "border4 ref";
// main has to rebuild the keys that run writes exactly.
std::map<std::string, double> results;

// The radius swings between 0.8 and 1.2 times r0 in five lobes, so with r0 = 14000 it runs from
// 11200 to 16800, which keeps the star inside the 48000 wide board.
Poly star(int n, double cx, double cy, double r0)
{
    Poly p(n);
    for (int i = 0; i < n; i++) {
        double t = 2 * M_PI * i / n, r = r0 * (1 + 0.2 * sin(5 * t));
        p[i] = {(float)(cx + r * cos(t)), (float)(cy + r * sin(t)), 0};
    }
    return p;
}

void startboard()
{
    r_resetkernel();
    p_polyreset();
    r_init(1.0 / 4800, 5, 8, 12, 2, 0, nullptr, 0);
    r_clrpoly();
    r_polypoint(0, 0, 0);
    r_polypoint(48000, 0, 0);
    r_polypoint(48000, 48000, 0);
    r_polypoint(0, 48000, 0);
    r_border();
}

// The reference: every cell of the box decided by its own distance.
void percell(const Poly &p, int border)
{
    pdist_table t;
    p_tabdinit(&t, p.data(), (int)p.size());
    int x0 = 0, y0 = 0, x1 = rv_xsize - 1, y1 = rv_ysize - 1;
    if (!border) {
        // Leaves the polygon's bounds in globals that the next four lines read. The box is widened
        // by rv_mingrdist because cells that close outside the outline are marked too, then
        // clamped to the grid.
        p_polyrange(p.data(), (int)p.size());
        x0 = std::max(0, (int)floor((p_polyxmin - rv_mingrdist) / rv_resol));
        y0 = std::max(0, (int)floor((p_polyymin - rv_mingrdist) / rv_resol));
        x1 = std::min(x1, (int)ceil((p_polyxmax + rv_mingrdist) / rv_resol));
        y1 = std::min(y1, (int)ceil((p_polyymax + rv_mingrdist) / rv_resol));
    }
    for (int l = 0; l < rv_siglays; l++)
        for (int x = x0; x <= x1; x++)
            for (int y = y0; y <= y1; y++) {
                double d = p_tabdist(&t, x * (double)rv_resol, y * (double)rv_resol);
                // The distance is negative inside the polygon. Copper marks the inside plus a rim
                // of rv_mingrdist; the border marks the outside plus a strip of rv_borderdist
                // within, so for a strip of 50, d = -30 is marked and d = -80 is not.
                int mark = border ? -d < rv_borderdist : d < rv_mingrdist;
                if (mark)
                    ru_psetlmat(x, y, l, border ? RC_BORDER : RC_AREA);
            }
    p_tabdterm(&t);
}

Poly shape(int n, int border)
{
    if (!border)
        return star(n, 24000 + rv_plxoff, 24000 + rv_plyoff, 14000);
    // The border case ignores n and copies the outline the kernel holds, so startboard must have
    // run first.
    return Poly(rv_areap[0]->poly, rv_areap[0]->poly + rv_areap[0]->n);
}

void run(benchmark::State &st, int border, int ref)
{
    // Board and polygon are set up before the clock starts; the iterations then mark the same grid
    // again without clearing it.
    startboard();
    Poly p = shape((int)st.range(0), border);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st)
        rk_frame([&] {
            if (ref)
                percell(p, border);
            else
                rd_plcpolyelem(p.data(), (int)p.size(), -1, border ? PP_BORDER : PP_COPPER, 0);
            return 0;
        });
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The library may call this function several times while it settles the iteration count; each
    // call overwrites the entry, so the last one stays.
    results[std::string(border ? "border" : "star ") + std::to_string(st.range(0)) +
            (ref ? " ref" : " ours")] = st.iterations() ? secs / (double)st.iterations() : 0;
    r_term();
}

void BM_StarOurs(benchmark::State &st) { run(st, 0, 0); }
void BM_StarPerCell(benchmark::State &st) { run(st, 0, 1); }
void BM_BorderOurs(benchmark::State &st) { run(st, 1, 0); }
void BM_BorderPerCell(benchmark::State &st) { run(st, 1, 1); }

BENCHMARK(BM_StarOurs)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarPerCell)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderOurs)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderPerCell)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("\nhierarchical raster against one distance per cell (speed-up):\n");
    for (const char *c : {"star 64", "star 4096", "border4"}) {
        double ours = results[std::string(c) + " ours"], ref = results[std::string(c) + " ref"];
        // A case left out by a benchmark filter reads as 0 here and is skipped, which also avoids
        // dividing by zero.
        if (ours > 0)
            printf("  %-10s %.1fx\n", c, ref / ours);
    }
    return 0;
}
