// All airlines of boards of 1,000, 5,000 and 20,000 figure nodes in the
// default mode (pins and corners, ax + ay), beside a dense Prim over the same
// connection points per net (the textbook minimum spanning tree, O(n^2) per
// net), on the same boards in the same run. Each board has parts of 32
// through-hole pins on a grid, signal nets of 2 to 5 pins, a ground net of
// 2,000 pins, and traces (some with a via) that join part of the
// connections; the nodes left over after the parts are traces and vias. The
// levels are set as the traces join the pins, so no connectivity update runs.
// The same is timed on the board generator's boards of those sizes with one
// open connection per 40 nodes, whose levels come from the connectivity
// update (their power nets are whole through their planes).
// The ground net is also timed alone, as after an edit that touches it, and
// so are ground nets of 2,000, 8,000 and 16,000 pins on boards of 20,000
// nodes. The summary also checks that both computations weigh the same.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/benchcollect.h"
#include "base/memalloc.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/layrec.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laynet_int.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

namespace {

const int PINS = 32;            // pins per part, 2 rows of 16
const int GNDPINS = 2000;       // ground pins of the boards by size
const int NETNODES = 20000;     // nodes of the boards by ground net size

struct Pt {
    float x, y;
    int set;                    // union-find element, then the level
};

struct Board {
    int nodes = 0, parts = 0, nets = 0, traces = 0, vias = 0, levels = 0;
    std::vector<std::vector<Pt>> netpts;    // per tree index: usable points
};


int up(std::vector<int> &u, int a)
{
    while (u[a] != a)
        a = u[a] = u[u[a]];
    return a;
}

int newref(int type, const char *name, int mac, float x, float y, int net)
{
    return type == LAY_PT_NREF ? li_newnref(mac, name, x, y, 0, 0, 0)
                               : li_newuref(mac, x, y, 0, 0, 0, net);
}

int newpath(int net, const std::vector<Pt> &pts)
{
    int n = static_cast<int>(pts.size());
    int idx = li_newpath(8, 0, net, nullptr, n);
    lay_path_rec *p = static_cast<lay_path_rec *>(pooll[idx]->data);
    for (int i = 0; i < n; i++)
        p->points[i] = lay_poly_point{pts[i].x, pts[i].y, 0};
    return idx;
}

lay_figure_node *place(lay_figure_node *after, int idx, int nslots, int netnum)
{
    lay_figure_node *n = l_creafiglist(after, idx);
    n->levcnt = nslots;
    n->levels = nslots > 1 ? static_cast<int *>(m_malloc(sizeof(int) * nslots)) : &n->inlevel;
    n->netnum = netnum;
    return n;
}

// The board of `nodes` figure nodes as the loaded layout.
void build(int nodes, Board *b, int gndpins = GNDPINS)
{
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_hookscan();
    l_initlay();
    planclass = 100;
    std::mt19937 rng(static_cast<unsigned>(nodes));
    int parts = nodes / 8;
    int cols = static_cast<int>(ceil(sqrt(parts)));
    int gper = (gndpins + parts - 1) / parts;

    // Pins: part p, pin j at the grid position; net of each pin.
    std::vector<Pt> pin(parts * PINS);
    std::vector<int> pinnet(parts * PINS, -1);
    for (int p = 0; p < parts; p++)
        for (int j = 0; j < PINS; j++)
            pin[p * PINS + j] = Pt{static_cast<float>((p % cols) * 1000 + (j % 16) * 50),
                                   static_cast<float>((p / cols) * 1000 + (j / 16) * 300),
                                   p * PINS + j};
    // Net 0 is the ground net: the first pins of each part up to 2,000. The
    // signal nets take 2 to 5 pins of one pin number in consecutive parts.
    std::vector<std::vector<int>> members(1);
    int gnd = 0;
    for (int p = 0; p < parts; p++)
        for (int j = 0; j < gper && gnd < gndpins; j++, gnd++) {
            pinnet[p * PINS + j] = 0;
            members[0].push_back(p * PINS + j);
        }
    for (int j = 0; j < PINS; j++)
        for (int p = 0; p < parts;) {
            int size = 2 + static_cast<int>(rng() % 4);
            std::vector<int> m;
            for (; p < parts && static_cast<int>(m.size()) < size; p++)
                if (pinnet[p * PINS + j] < 0)
                    m.push_back(p * PINS + j);
            if (m.size() < 2)
                break;
            for (int i : m)
                pinnet[i] = static_cast<int>(members.size());
            members.push_back(m);
        }
    b->nets = static_cast<int>(members.size());

    // Routed connections: each join of neighbouring members in turn with a
    // chance, until the node budget is spent; every tenth gets a via.
    struct Route {
        int net, a, c;          // pins
        bool via;
    };
    std::vector<Route> routes;
    int budget = nodes - parts;
    std::vector<int> u(pin.size());
    std::iota(u.begin(), u.end(), 0);
    for (int round = 0; round < 3 && budget > 0; round++)
        for (size_t n = 0; n < members.size() && budget > 0; n++)
            for (size_t i = 0; i + 1 < members[n].size() && budget > 0; i++) {
                int a = members[n][i], c = members[n][i + 1];
                if (up(u, a) == up(u, c) || rng() % 3 != 0)
                    continue;
                bool via = routes.size() % 10 == 9 && budget >= 3;
                budget -= via ? 3 : 1;
                u[up(u, a)] = up(u, c);
                routes.push_back(Route{static_cast<int>(n), a, c, via});
            }
    // Levels: one per connected group of pins.
    std::map<int, int> levof;
    for (size_t i = 0; i < pin.size(); i++) {
        int r = up(u, static_cast<int>(i));
        if (!levof.count(r))
            levof[r] = static_cast<int>(levof.size());
        pin[i].set = levof[r];
    }
    b->levels = static_cast<int>(levof.size());
    for (int i = 0; i < b->levels; i++)
        getnewlevel();

    // Netlist: nets by name ("gnd", then "n00001" ...), parts with pins.
    char name[32];
    for (int n = 0; n < b->nets; n++) {
        if (n == 0)
            snprintf(name, sizeof name, "gnd");
        else
            snprintf(name, sizeof name, "n%05d", n);
        lay_con_tree *t = li_newtree(name);
        t->treenum = n;
        t->aldirty = 1;
        li_appendtree(t);
    }
    li_endtrees();
    int ps = getmacidx(102, "ps");
    static_cast<lay_macro_header *>(pooll[ps]->data)->loadstate = LAY_MAC_READ;
    int mac = getmacidx(101, "dip32");
    lay_macro_header *mh = static_cast<lay_macro_header *>(pooll[mac]->data);
    mh->loadstate = LAY_MAC_READ;
    int last = mac;
    for (int j = 0; j < PINS; j++) {
        snprintf(name, sizeof name, "%02d", j + 1);
        int r = newref(LAY_PT_NREF, name, ps, pin[j].x, pin[j].y, -1);
        pooll[last]->next = r;
        last = r;
    }
    lay_figure_node *after = nullptr;
    for (int p = 0; p < parts; p++) {
        snprintf(name, sizeof name, "p%05d", p);
        lay_con_part *cp_ = li_newpart(name);
        cp_->macro = mac;
        l_poolref(mac);
        cp_->pinn = PINS;
        cp_->pins = static_cast<lay_con_pin **>(m_malloc(PINS * sizeof(lay_con_pin *)));
        for (int j = 0; j < PINS; j++) {
            char pn[8];
            snprintf(pn, sizeof pn, "%02d", j + 1);
            cp_->pins[j] = li_newpin(pn);
            cp_->pins[j]->netnum = pinnet[p * PINS + j];
        }
        li_appendpart(cp_);
        l_setconpinpool(p);
        float px = pin[p * PINS].x, py = pin[p * PINS].y;
        after = place(after, newref(LAY_PT_NREF, name, mac, px, py, -1), PINS, -2);
        for (int j = 0; j < PINS; j++)
            after->levels[j] = pin[p * PINS + j].set;
    }
    li_endparts();
    b->parts = parts;

    // Traces and vias; the points every net offers in the default mode.
    b->netpts.assign(b->nets, {});
    for (size_t i = 0; i < pin.size(); i++)
        if (pinnet[i] >= 0)
            b->netpts[pinnet[i]].push_back(pin[i]);
    for (const Route &r : routes) {
        const Pt &a = pin[r.a], &c = pin[r.c];
        int lev = a.set;
        Pt bend{c.x, a.y, lev};
        std::vector<std::vector<Pt>> paths;
        if (r.via) {
            lay_figure_node *v = place(figlend, newref(LAY_PT_UNREF, "", ps, bend.x, bend.y,
                                                       r.net), 1, r.net);
            v->levels[0] = lev;
            b->netpts[r.net].push_back(bend);
            b->vias++;
            paths = {{a, bend}, {bend, c}};
        } else {
            paths = {{a, bend, c}};
        }
        for (const auto &pts : paths) {
            place(figlend, newpath(r.net, pts), 1, r.net)->levels[0] = lev;
            for (Pt q : pts) {
                q.set = lev;
                b->netpts[r.net].push_back(q);
            }
            b->traces++;
        }
    }
    for (lay_figure_node *n = figlist; n; n = n->next)
        b->nodes++;
}

// Generated boards: the board generator's layout after its connectivity
// update; the points of each net as a walk of every node finds them.
const int GEN = 1, OWN = 0, NET = 2;   // NET: own board of NETNODES nodes
                                        // whose ground net has `nodes` pins
std::vector<std::vector<Pt>> *genpts;

void genpoint(int net, double x, double y, int level, bool pin)
{
    int t = l_gettreeidx(net);
    if (t >= 0 && level >= 0 && level < levin)
        (*genpts)[t].push_back(Pt{static_cast<float>(x), static_cast<float>(y),
                                  pin ? level : -1 - level});
}

int genmac(lay_macro_header *mac, int, int, const char *refname, void *netrec, int *slot)
{
    if (mac->ddbclass != 102)
        return 2;
    const lay_con_pin *pin = static_cast<lay_con_pin *>(netrec);
    if (pin && slot) {
        double x, y, a;
        int m, l;
        l_maccoords(&x, &y, &a, &m, &l);
        genpoint(pin->netnum, x, y, *slot, refname != nullptr);
    }
    return 0;
}

int genpoly(lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *slot)
{
    if (slot && (rec->ptype == 1 || rec->ptype == 9))
        for (int i = 0; i < rec->npoints; i++)
            genpoint(net >= 0 ? net : rec->net, pts[i].x, pts[i].y, *slot, false);
    return 0;
}

int genpath(lay_path_rec *rec, lay_poly_point *pts, int, int, int *slot)
{
    if (slot)
        for (int i = 0; i < rec->npoints; i++)
            genpoint(rec->net, pts[i].x, pts[i].y, *slot, false);
    return 0;
}

void buildgen(int nodes, Board *b)
{
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_hookscan();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.nodes = nodes;
    p.ndef[BG_OPEN] = nodes / 40;   // open connections to make airlines of
    bg_report r;
    if (bg_build(&p, &r) != 0) {
        fprintf(stderr, "board generator failed: %d\n", bg_errstat);
        exit(1);
    }
    b->nodes = r.nodes;
    b->parts = r.parts;
    b->nets = ctreen;
    b->traces = r.traces;
    b->vias = r.vias;
    b->levels = levin;
    bg_freereport(&r);
    // Pins keep their level; corners carry -1 - level until their level is
    // known to hold a pin of the net.
    std::vector<std::vector<Pt>> all(ctreen);
    genpts = &all;
    for (lay_figure_node *n = figlist; n; n = n->next)
        l_scanflist(n, 0, 0, 0, 0, 1, genmac, genpoly, genpath, nullptr, nullptr, nullptr,
                    nullptr);
    b->netpts.assign(ctreen, {});
    for (int t = 0; t < ctreen; t++) {
        std::vector<char> pinlev(levin, 0);
        for (const Pt &q : all[t])
            if (q.set >= 0)
                pinlev[q.set] = 1;
        for (Pt q : all[t]) {
            if (q.set < 0)
                q.set = -1 - q.set;
            if (pinlev[q.set])
                b->netpts[t].push_back(q);
        }
    }
}

std::map<std::pair<int, int>, Board> boards;
std::pair<int, int> inmodel{-1, 0};

// The board's data; the model holds some board, not necessarily this one.
Board &data(int kind, int nodes)
{
    auto key = std::make_pair(kind, nodes);
    auto it = boards.find(key);
    if (it != boards.end())
        return it->second;
    delcon();
    Board &b = boards[key];
    if (kind == GEN)
        buildgen(nodes, &b);
    else if (kind == NET)
        build(NETNODES, &b, nodes);
    else
        build(nodes, &b);
    inmodel = key;
    return b;
}

// The board, held by the model.
Board &board(int kind, int nodes)
{
    auto key = std::make_pair(kind, nodes);
    if (inmodel != key) {
        boards.erase(key);
        return data(kind, nodes);
    }
    return data(kind, nodes);
}

void dirtyall()
{
    for (int i = 0; i < ctreen; i++)
        ctreel[i]->aldirty = 1;
}

double metric(const Pt &a, const Pt &b)
{
    return fabs(a.x - b.x) + fabs(a.y - b.y);
}

// Dense Prim over the points of one net, the points of one level joined
// at no cost: the weight of the tree.
double prim(const std::vector<Pt> &p)
{
    size_t n = p.size();
    if (n < 2)
        return 0;
    std::vector<double> key(n, HUGE_VAL);
    std::vector<char> in(n, 0);
    double w = 0;
    key[0] = 0;
    for (size_t added = 0; added < n;) {
        size_t best = n;
        for (size_t i = 0; i < n; i++)
            if (!in[i] && (best == n || key[i] < key[best]))
                best = i;
        w += key[best];
        // The whole level of the chosen point joins with it.
        int lev = p[best].set;
        for (size_t i = 0; i < n; i++)
            if (!in[i] && (i == best || p[i].set == lev)) {
                in[i] = 1;
                added++;
                for (size_t k = 0; k < n; k++)
                    if (!in[k] && metric(p[i], p[k]) < key[k])
                        key[k] = metric(p[i], p[k]);
            }
    }
    return w;
}

double allprim(const Board &b)
{
    double w = 0;
    for (const auto &pts : b.netpts)
        w += prim(pts);
    return w;
}

double ourweight()
{
    double w = 0;
    for (int t = 0; t < ctreen; t++)
        for (int a = ctreel[t]->airline; a >= 0; a = pooll[a]->next) {
            const lay_path_rec *r = static_cast<lay_path_rec *>(pooll[a]->data);
            w += fabs(r->points[0].x - r->points[1].x) + fabs(r->points[0].y - r->points[1].y);
        }
    return w;
}

void allours(benchmark::State &st, int kind)
{
    board(kind, static_cast<int>(st.range(0)));
    mc_initmincon();
    for (auto _ : st) {
        dirtyall();
        if (mc_minallcon(nullptr) != 0)
            st.SkipWithError("out of memory");
    }
}

void BM_airlines_ours(benchmark::State &st) { allours(st, OWN); }
void BM_airlines_prim(benchmark::State &st)
{
    const Board &b = data(OWN, static_cast<int>(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(allprim(b));
}

// The ground net alone, as after an edit that touches it.
void gndours(benchmark::State &st, int kind)
{
    board(kind, static_cast<int>(st.range(0)));
    mc_initmincon();
    for (auto _ : st) {
        ctreel[0]->aldirty = 1;
        if (mc_minallcon(nullptr) != 0)
            st.SkipWithError("out of memory");
    }
}

void gndprim(benchmark::State &st, int kind)
{
    const Board &b = data(kind, static_cast<int>(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(prim(b.netpts[0]));
}

void BM_gnd_ours(benchmark::State &st) { gndours(st, OWN); }
void BM_gnd_prim(benchmark::State &st) { gndprim(st, OWN); }

// A ground net of 2,000, 8,000 and 16,000 pins alone on a board of 20,000
// nodes.
void BM_net_ours(benchmark::State &st) { gndours(st, NET); }
void BM_net_prim(benchmark::State &st) { gndprim(st, NET); }

void BM_generated_ours(benchmark::State &st) { allours(st, GEN); }
void BM_generated_prim(benchmark::State &st)
{
    const Board &b = data(GEN, static_cast<int>(st.range(0)));
    for (auto _ : st)
        benchmark::DoNotOptimize(allprim(b));
}

#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_airlines_ours) SIZES;
BENCHMARK(BM_airlines_prim) SIZES;
BENCHMARK(BM_gnd_ours) SIZES;
BENCHMARK(BM_gnd_prim) SIZES;
#define NETSIZES ->Arg(2000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_net_ours) NETSIZES;
BENCHMARK(BM_net_prim) NETSIZES;
BENCHMARK(BM_generated_ours) SIZES;
BENCHMARK(BM_generated_prim) SIZES;

}   // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BenchCollect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary: all airlines, mode %d (ratio = ours / dense Prim)\n", MC_DEFMODE);
    auto ms = [&](const char *name, int n) { return rep.get(name, n); };
    for (int kind : {OWN, GEN})
        for (int n : {1000, 5000, 20000}) {
            double o = ms(kind == OWN ? "BM_airlines_ours" : "BM_generated_ours", n);
            double p = ms(kind == OWN ? "BM_airlines_prim" : "BM_generated_prim", n);
            if (o < 0 || p < 0)
                continue;
            const Board &b = board(kind, n);
            mc_initmincon();
            dirtyall();
            mc_minallcon(nullptr);
            double wo = ourweight(), wp = allprim(b);
            printf("%s %6d nodes (%d parts, %d nets, %d levels, %d traces, %d vias, %d airlines):\n"
                   "    ours %10.2f ms   prim %10.2f ms   ratio %6.2f   weights %s\n",
                   kind == OWN ? "own board, gnd of 2000 pins," : "generated board,", b.nodes,
                   b.parts, b.nets, b.levels, b.traces, b.vias, mc_opencount(), o, p, o / p,
                   fabs(wo - wp) <= 1e-9 * (1 + wp) ? "equal" : "DIFFER");
            double go = ms("BM_gnd_ours", n), gp = ms("BM_gnd_prim", n);
            if (kind == OWN && go >= 0 && gp >= 0)
                printf("    ground net alone (%zu points): ours %8.2f ms   prim %8.2f ms   ratio "
                       "%6.2f\n",
                       b.netpts[0].size(), go, gp, go / gp);
        }
    for (int n : {2000, 8000, 16000}) {
        double o = ms("BM_net_ours", n), p = ms("BM_net_prim", n);
        if (o < 0 || p < 0)
            continue;
        const Board &b = board(NET, n);
        mc_initmincon();
        dirtyall();
        mc_minallcon(nullptr);
        double wo = 0;
        for (int a = ctreel[0]->airline; a >= 0; a = pooll[a]->next) {
            const lay_path_rec *r = static_cast<lay_path_rec *>(pooll[a]->data);
            wo += fabs(r->points[0].x - r->points[1].x) + fabs(r->points[0].y - r->points[1].y);
        }
        double wp = prim(b.netpts[0]);
        printf("ground net of %5d pins (%zu points, %d nodes): ours %8.2f ms   prim %9.2f ms   "
               "ratio %7.4f (1/%.0f)   weights %s\n",
               n, b.netpts[0].size(), b.nodes, o, p, o / p, p / o,
               fabs(wo - wp) <= 1e-9 * (1 + wp) ? "equal" : "DIFFER");
    }
    benchmark::Shutdown();
    return 0;
}
