// Picking and part dragging of the layout editor on generated boards of
// 1,000, 20,000 and 50,000 figure nodes, each beside a brute-force scan of
// every node in the same run:
//   pick   pickfelem of routing copper (kind 5) at zoom 4 at random points
//          near the board's items, against a scan of every node measuring
//          the same distances (no index, no box test); both must choose the
//          same node
//   drag   one pointer event of a dragged part of 100 pins on the board's
//          nets in dynamic mode: the update of the nearest pins of two pins
//          (updplcconplist) after a move that asks every pin for a new
//          search, against two searches that scan every node for the pins
//          of the net; the part's own drawing is the same on every board
//          and is left out; the start of a drag (pin list and candidates)
//          is timed on its own
// Targets: a pick under 5 ms and a drag event under 16 ms at 50,000 nodes,
// each at most 3 times its time at 1,000 nodes. The summary takes the least
// processor time of the repetitions (run with --benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "bench/benchcollect.h"
#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polycalc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/laynet_int.h"
#include "layout/layrec.h"
#include "layout/layscan.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplcin.h"
#include "layouteditor/vogstate.h"
#include "testsupport/boardgen.h"

namespace {

const int DRAGPINS = 100;

int built = -1;
int dragref = -1;
std::vector<std::pair<double, double>> points;

// The dragged part: macro "BGDRAG" of 100 through-hole pins in two rows,
// netlist part "ZZDRAG" whose pins take the board's nets in turn.
void makedrag()
{
    int ps = getmacidx(DDB_CL_PADSTACK, "BGTH");
    int mac = getmacidx(DDB_CL_PART, "BGDRAG");
    int last = mac;
    char name[16];
    for (int i = 0; i < DRAGPINS; i++) {
        snprintf(name, sizeof name, "P%03d", i);
        int r = li_newnref(ps, name, (float)(100 * (i % 50)), (float)(300 * (i / 50)), 0, 0, 0);
        pooll[last]->next = r;
        last = r;
    }
    static_cast<lay_macro_header *>(pooll[mac]->data)->loadstate = LAY_MAC_READ;
    lay_con_part *p = li_newpart("ZZDRAG");
    p->macro = mac;
    l_poolref(mac);
    p->pinn = DRAGPINS;
    p->pins = static_cast<lay_con_pin **>(m_malloc(DRAGPINS * sizeof(lay_con_pin *)));
    for (int i = 0; i < DRAGPINS; i++) {
        snprintf(name, sizeof name, "P%03d", i);
        p->pins[i] = li_newpin(name);
        p->pins[i]->netnum = ctreel[(7 * i) % ctreen]->treenum;
    }
    if (li_appendpart(p) != 0 || l_setconpinpool(cpartn - 1) != 0) {
        fprintf(stderr, "drag part not made\n");
        exit(1);
    }
    dragref = li_newnref(mac, "ZZDRAG", 0, 0, 0, 0, 0);
}

void build(int nodes)
{
    if (built == nodes)
        return;
    static bool hooked = false;
    if (!hooked) {
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        hooked = true;
    }
    vf_resetplcin();
    vf_resetvisidx();
    delcon();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = nodes;
    if (bg_build(&p, nullptr) != 0) {
        fprintf(stderr, "board of %d nodes not built\n", nodes);
        exit(1);
    }
    initcoltabs();
    curzoom = 4;
    partairlmode = 2;
    makedrag();
    // Points near items: a random node's box corner region.
    std::mt19937 rng(7);
    std::vector<lay_figure_node *> nodesv;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx >= 0 && pooll[n->poolidx]->type == LAY_PT_PATH)
            nodesv.push_back(n);
    points.clear();
    for (int i = 0; i < 256; i++) {
        const lay_path_rec *r =
            static_cast<const lay_path_rec *>(pooll[nodesv[rng() % nodesv.size()]->poolidx]->data);
        const lay_poly_point &q = r->points[rng() % r->npoints];
        points.push_back({q.x + (int)(rng() % 40) - 20, q.y + (int)(rng() % 40) - 20});
    }
    built = nodes;
}

// ---- Brute force ---------------------------------------------------------------------

double bx, by, bbest;
lay_figure_node *bcur, *bnode;
int bpref;

void offer(double d, int layer)
{
    if (d > picktolerance() || laycolor(layer) == 0)
        return;
    int pref = layer == pickpreflay;
    if (bnode && bpref && !pref)
        return;
    if (bnode && !(pref && !bpref) && fabs(d) > fabs(bbest))
        return;
    bnode = bcur;
    bbest = d;
    bpref = pref;
}

int bpoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    if ((rec->ptype != 1 && rec->ptype != 4) || !(layer < 1024 || layer == -1 || layer == -6))
        return 0;
    if (p_polydinit(pts, rec->npoints) != 0)
        return 0;
    double d = p_polydist(bx, by);
    p_polydterm();
    offer(d, layer);
    return 0;
}

int bpath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    if (layer >= 1024)
        return 0;
    double best = HUGE_VAL;
    for (int i = 0; i + 1 < rec->npoints; i++) {
        const lay_poly_point &a = pts[i], &b = pts[i + 1];
        if (a.kind)
            continue;
        if (b.kind) {
            lay_poly_point *band;
            int m;
            pa_psegpoly(pts, rec->npoints, i, rec->width, &band, &m);
            if (m > 0 && p_polydinit(band, m) == 0) {
                double d = p_polydist(bx, by);
                p_polydterm();
                if (fabs(d) < fabs(best))
                    best = d;
            }
            continue;
        }
        double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 1e-20 ? fmin(fmax(((bx - a.x) * dx + (by - a.y) * dy) / l2, 0), 1) : 0;
        double d = hypot(a.x + t * dx - bx, a.y + t * dy - by) - rec->width / 2;
        if (fabs(d) < fabs(best))
            best = d;
    }
    if (best < HUGE_VAL)
        offer(best, layer);
    return 0;
}

lay_figure_node *brutepick(double x, double y)
{
    bx = x;
    by = y;
    bnode = nullptr;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        bcur = n;
        l_scanflist(n, 0, 0, 0, 0, 1, nullptr, bpoly, bpath, nullptr, nullptr, nullptr, nullptr);
    }
    return bnode;
}

int bnet, bcount;
double bd;

int bmac(lay_macro_header *mac, int, int, const char *, void *netrec, int *)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    if (pin && pin->netnum == bnet) {
        double x, y, a;
        int m, l;
        l_maccoords(&x, &y, &a, &m, &l);
        bd = fmin(bd, hypot(x - bx, y - by));
        bcount++;
    }
    return 0;
}

void brutenear(double x, double y, int net)
{
    bx = x;
    by = y;
    bnet = net;
    bd = HUGE_VAL;
    bcount = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        l_scanflist(n, 0, 0, 0, 0, 1, bmac, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int mismatches;

// ---- Runs ----------------------------------------------------------------------------

void BM_pick(benchmark::State &st)
{
    build((int)st.range(0));
    size_t i = 0;
    for (auto _ : st) {
        auto &p = points[i++ % points.size()];
        lay_figure_node *n = nullptr;
        benchmark::DoNotOptimize(
            pickfelem(p.first, p.second, -1, 5, picktolerance(), &n, nullptr, nullptr, nullptr));
    }
    for (auto &p : points) {
        lay_figure_node *n = nullptr;
        pickfelem(p.first, p.second, -1, 5, picktolerance(), &n, nullptr, nullptr, nullptr);
        mismatches += n != brutepick(p.first, p.second);
    }
}

void BM_pickbrute(benchmark::State &st)
{
    build((int)st.range(0));
    size_t i = 0;
    for (auto _ : st) {
        auto &p = points[i++ % points.size()];
        benchmark::DoNotOptimize(brutepick(p.first, p.second));
    }
}

void BM_dragstart(benchmark::State &st)
{
    build((int)st.range(0));
    for (auto _ : st) {
        getconplist(dragref);
        vf_plccache(1);
    }
}

void BM_drag(benchmark::State &st)
{
    build((int)st.range(0));
    getconplist(dragref);
    vf_plccache(1);
    updplcconplist(0, 0, 2, 1, 0, 0);
    int k = 0;
    for (auto _ : st) {
        // every move crosses the board, so that every pin asks for a search
        double x = (k++ & 1) ? cp.wsux / 2 : cp.wslx;
        updplcconplist(x, cp.wsly, VF_PLCUPDPINS, 0, 0, 0);
    }
    vf_resetplcin();
}

void BM_dragbrute(benchmark::State &st)
{
    build((int)st.range(0));
    getconplist(dragref);
    int k = 0;
    for (auto _ : st) {
        double x = (k++ & 1) ? cp.wsux / 2 : cp.wslx;
        for (int j = 0; j < VF_PLCUPDPINS; j++) {
            const vf_plccon &c = plcconpl[(2 * k + j) % plcconpn];
            brutenear(x + c.ox, cp.wsly + c.oy, c.net);
        }
    }
    vf_resetplcin();
}

#define SIZES ->Arg(1000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_pick) SIZES;
BENCHMARK(BM_pickbrute) SIZES;
BENCHMARK(BM_dragstart) SIZES;
BENCHMARK(BM_drag) SIZES;
BENCHMARK(BM_dragbrute) SIZES;

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    // The figures must hold on a shared machine: the least processor time
    // over the repetitions (--benchmark_repetitions).
    rep.cpumin = true;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary (ms per pick or pointer event)\n");
    for (int n : {1000, 20000, 50000})
        printf("n %6d: pick %8.4f  brute %8.4f (%.1fx)   drag event %8.4f  brute %8.4f (%.1fx)"
               "   drag start %8.3f\n",
               n, rep.get("BM_pick", n), rep.get("BM_pickbrute", n),
               rep.get("BM_pickbrute", n) / rep.get("BM_pick", n), rep.get("BM_drag", n),
               rep.get("BM_dragbrute", n), rep.get("BM_dragbrute", n) / rep.get("BM_drag", n),
               rep.get("BM_dragstart", n));
    printf("pick 50,000 / 1,000: %.2f   drag event 50,000 / 1,000: %.2f   targets <= 3, "
           "pick < 5 ms, drag event < 16 ms\n",
           rep.get("BM_pick", 50000) / rep.get("BM_pick", 1000),
           rep.get("BM_drag", 50000) / rep.get("BM_drag", 1000));
    printf("picks that differ from the brute-force choice: %d (must be 0)\n", mismatches);
    benchmark::Shutdown();
    return 0;
}
