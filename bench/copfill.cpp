// Copper fill of a 100 x 160 mm area with 1,000 obstacles of other nets
// (pads and traces), beside the same computation with GEOS (obstacles grown
// by their clearance, union, difference from the area, opening by the
// minimum structure size) on the same data. A summary with the ratio follows
// the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/benchcollect.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "placement/copfill.h"
#include "placement/tests/cfgeos.h"

namespace {

const double MM = 37.795275590551185;
const double AW = 100 * MM, AH = 160 * MM;

// One obstacle, kept apart from both libraries: buildmodel turns it into a pool record,
// BM_fill_geos into a GEOS geometry. The width is set and read for traces only.
struct item {
    int path;                   // 0 square pad, 1 trace
    std::vector<lay_poly_point> pts;
    double width;
};

std::vector<item> items;
std::vector<lay_poly_point> area;

// Both benchmarks call this for themselves; the fixed seed gives them the same obstacles.
void makedata(int n)
{
    std::mt19937 rng(7);
    // Start points keep 2 mm from the edges, but a trace may be up to 6 mm long and so can run
    // past the right or upper edge.
    std::uniform_real_distribution<double> ux(2 * MM, AW - 2 * MM), uy(2 * MM, AH - 2 * MM);
    std::uniform_real_distribution<double> ul(1 * MM, 6 * MM);
    items.clear();
    for (int i = 0; i < n; i++) {
        double x = ux(rng), y = uy(rng);
        item it;
        it.path = i % 2;
        if (it.path) {
            double l = ul(rng);
            // Traces have odd i, so i / 2 % 3 cycles through the directions: i = 1 runs along x, 3
            // along y, 5 diagonally. The factor 0.7071 keeps a diagonal trace about l long.
            int dir = i / 2 % 3;
            double ex = dir == 0 ? x + l : dir == 1 ? x : x + l * 0.7071;
            double ey = dir == 0 ? y : dir == 1 ? y + l : y + l * 0.7071;
            it.pts = {{(float)x, (float)y, 0}, {(float)ex, (float)ey, 0}};
            it.width = 0.25 * MM;
        } else {
            // Half the side: pads are 0.8 mm squares around (x, y).
            double h = 0.4 * MM;
            it.pts = {{(float)(x - h), (float)(y - h), 0}, {(float)(x + h), (float)(y - h), 0},
                      {(float)(x + h), (float)(y + h), 0}, {(float)(x - h), (float)(y + h), 0}};
        }
        items.push_back(it);
    }
    area = {{0, 0, 0}, {(float)AW, 0, 0}, {(float)AW, (float)AH, 0}, {0, (float)AH, 0}};
}

void buildmodel(void)
{
    // The table is emptied before the two hook calls, since assigning it later would wipe whatever
    // they had entered.
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_hookscan();
    l_initlay();
    planclass = 100;
    cp.toplayer = 1;
    cf_init();
    for (const item &it : items) {
        int n = (int)it.pts.size();
        int idx;
        if (it.path) {
            // The block is requested for n points behind the record, which the loop below fills.
            lay_path_rec *r = static_cast<lay_path_rec *>(
                l_dimdatablk(n, sizeof(lay_path_rec), sizeof(lay_poly_point)));
            r->width = (float)it.width;
            r->layer = 0;
            r->net = 7;
            r->npoints = n;
            for (int i = 0; i < n; i++)
                r->points[i] = it.pts[i];
            idx = l_creapool(r, LAY_PT_PATH);
        } else {
            lay_poly_rec *r = static_cast<lay_poly_rec *>(
                l_dimdatablk(n, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
            r->layer = 0;
            r->net = 7;
            r->ptype = 4;
            r->mirvis = 0;
            r->npoints = n;
            for (int i = 0; i < n; i++)
                r->points[i] = it.pts[i];
            idx = l_creapool(r, LAY_PT_POLY);
        }
        // The pool index must exist first: it is needed both to find the insertion place and to
        // make the list node.
        l_creafiglist(l_flinsptr(idx), idx);
    }
    l_setupflist();
}

void BM_fill_ours(benchmark::State &st)
{
    makedata((int)st.range(0));
    buildmodel();
    for (auto _ : st) {
        // Remembers the list's tail, so that the nodes behind it after the fill are this run's
        // result. With an empty list, last is null and the result starts at figlist.
        lay_figure_node *last = figlend;
        if (fillcop(area.data(), (int)area.size(), cf_isodist, 0, 3))
            st.SkipWithError("fill failed");
        st.PauseTiming();
        int made = 0;
        for (lay_figure_node *f = last ? last->next : figlist, *n; f; f = n) {
            // The successor is read before f is given up, so the loop does not touch f afterwards.
            n = f->next;
            l_invrelfelem(f);
            made++;
        }
        // The clean-up is untimed and lets the next iteration start from the obstacles alone.
        l_purgepool();
        st.counters["polygons"] = made;
        st.ResumeTiming();
    }
    l_initlay();
}

void BM_fill_geos(benchmark::State &st)
{
    makedata((int)st.range(0));
    cf_init();
    cg_ctx g;
    double ms = cf_minstruct;
    for (auto _ : st) {
        // Unlike the model above, the GEOS geometries are built inside the timed loop.
        std::vector<GEOSGeometry *> obst;
        std::vector<double> dist;
        for (const item &it : items) {
            if (it.path) {
                GEOSGeometry *l = cg_line(g.h, it.pts.data(), (int)it.pts.size());
                obst.push_back(l);
                // A trace is passed as its centre line, so half its width is added to the
                // clearance: 0.125 mm for a 0.25 mm trace. A pad is passed as its outline and
                // needs the clearance only.
                dist.push_back(cf_isodist + it.width / 2);
            } else {
                obst.push_back(cg_poly(g.h, it.pts.data(), (int)it.pts.size()));
                dist.push_back(cf_isodist);
            }
        }
        GEOSGeometry *a = cg_poly(g.h, area.data(), (int)area.size());
        GEOSGeometry *r = cg_reffill(g.h, a, obst, dist, ms);
        benchmark::DoNotOptimize(r);
        GEOSGeom_destroy_r(g.h, r);
        GEOSGeom_destroy_r(g.h, a);
    }
}

BENCHMARK(BM_fill_ours)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fill_geos)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double o = rep.get("BM_fill_ours", 1000), g = rep.get("BM_fill_geos", 1000);
    printf("\nsummary: 100 x 160 mm area, 1000 obstacles\n");
    // The ratio is printed as 0.00 when there is no positive GEOS time to divide by.
    printf("fill %10.2f ms   GEOS %10.2f ms   ratio %6.2f (target at most 2)\n", o, g,
           g > 0 ? o / g : 0.0);
    benchmark::Shutdown();
    return 0;
}
