// Design rule check: the full check on boards of 1,000, 5,000 and 20,000
// figure nodes, and the incremental check after moving one part and after
// adding one trace. The summary prints the growth exponent of the full
// check against 1.3 and the incremental checks against 1/100 of the full.
//
// Board: a grid of cells 500 x 480, each a part of two pins (padstacks of
// one 50 x 50 pad on all layers), a trace on layer 0 from its second pin to
// the first pin of the next cell, a copper polygon on layer 1 and a copper
// text; documentary texts fill up to the node count. The connectivity
// update gives the nodes their boxes and slots; pieces of copper that touch
// share a level.
#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "base/memalloc.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/drcgeo.h"

namespace {

int built = -1;                 // node count of the board in the model
int partnode = -1;              // pool index of the part that is moved

int mkpoly(int layer, float lx, float ly, float ux, float uy)
{
    lay_poly_rec *p = static_cast<lay_poly_rec *>(
        l_dimdatablk(4, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    p->layer = layer;
    p->net = -1;
    p->ptype = 1;
    p->mirvis = 0;
    p->npoints = 4;
    p->points[0] = {lx, ly, 0};
    p->points[1] = {ux, ly, 0};
    p->points[2] = {ux, uy, 0};
    p->points[3] = {lx, uy, 0};
    return l_creapool(p, LAY_PT_POLY);
}

int mkpath(int layer, float w, float x1, float y1, float x2, float y2)
{
    lay_path_rec *p = static_cast<lay_path_rec *>(
        l_dimdatablk(2, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    p->width = w;
    p->layer = layer;
    p->net = -1;
    p->npoints = 2;
    p->points[0] = {x1, y1, 0};
    p->points[1] = {x2, y2, 0};
    return l_creapool(p, LAY_PT_PATH);
}

int mktext(const char *s, int layer, float x, float y, float size)
{
    int len = static_cast<int>(strlen(s));
    lay_text_rec *t = static_cast<lay_text_rec *>(l_dimdatablk(len + 1, sizeof(lay_text_rec), 1));
    *t = lay_text_rec{x, y, 0, size, layer, 0, 0, {0}};
    memcpy(t->text, s, len + 1);
    return l_creapool(t, LAY_PT_TEXT);
}

int mknref(const char *name, int mac, float x, float y)
{
    int len = static_cast<int>(strlen(name));
    lay_named_ref *r = static_cast<lay_named_ref *>(
        l_dimdatablk(len + 1, sizeof(lay_named_ref), 1));
    r->x = x;
    r->y = y;
    r->angle = 0;
    r->layer = 0;
    r->mirror = 0;
    memcpy(r->name, name, len + 1);
    int idx = l_creapool(r, LAY_PT_NREF);
    pooll[idx]->sub = mac;
    pooll[mac]->refs++;
    return idx;
}

int mkmac(int ddbclass, const char *name)
{
    int idx = getmacidx(ddbclass, name);
    static_cast<lay_macro_header *>(pooll[idx]->data)->loadstate = LAY_MAC_READ;
    return idx;
}

// The pad of a padstack: a reference to the pad macro, whose content is a
// copper pad 50 x 50 on all layers.
int mkref(int pad)
{
    lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(m_malloc(sizeof(lay_unnamed_ref)));
    *r = lay_unnamed_ref{0, 0, 0, -1, 0, 0};
    int idx = l_creapool(r, LAY_PT_UNREF);
    pooll[idx]->sub = pad;
    pooll[pad]->refs++;
    pooll[pad]->next = mkpoly(-1, -25, -25, 25, 25);
    return idx;
}

void place(int idx)
{
    l_creafiglist(l_flinsptr(idx), idx);
}

// Levels for every node whose slots are unassigned: one new level each.
void newlevels()
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; n->levels && i < n->levcnt; i++)
            if (n->levels[i] == LAY_NOTSET)
                n->levels[i] = getnewlevel();
}

void build(int nodes)
{
    if (built == nodes)
        return;
    lr_initdrc();
    delcon();
    l_initlay();
    lr_initdrc();
    planclass = 100;
    cp.toplayer = 1;
    l_updstate();
    int pad = mkmac(103, "pad");
    int ps = mkmac(102, "ps");
    pooll[ps]->next = mkref(pad);
    int part = mkmac(101, "part");
    int pin1 = mknref("1", ps, -100, 0), pin2 = mknref("2", ps, 100, 0);
    pooll[part]->next = pin1;
    pooll[pin1]->next = pin2;
    int cells = nodes / 4;
    int cols = static_cast<int>(ceil(sqrt(cells * 480.0 / 500.0)));
    int made = 0;
    for (int c = 0; c < cells; c++) {
        float cx = (c % cols) * 500.0f, cy = (c / cols) * 480.0f;
        char name[16];
        snprintf(name, sizeof name, "P%06d", c);
        int ref = mknref(name, part, cx + 250, cy + 240);
        place(ref);
        if (c == cells / 2)
            partnode = ref;
        made++;
        if (c % cols != cols - 1 && c + 1 < cells) {
            place(mkpath(0, 10, cx + 350, cy + 240, cx + 650, cy + 240));
            made++;
        }
        place(mkpoly(1, cx + 60, cy + 20, cx + 440, cy + 70));
        place(mktext("T", 0, cx + 60, cy + 300, 0.5f));
        made += 2;
    }
    for (int i = 0; made < nodes; i++, made++)
        place(mktext("doc", 1024, (i % 100) * 50.0f, -200.0f - (i / 100) * 30.0f, 0.2f));
    li_adjmacsizes();
    figlchanged = 1;
    selsetup(0, 1, nullptr);
    dg::ownlevels();
    li_resetstate();
    built = nodes;
}

void setup(const benchmark::State &state)
{
    static bool hooked = false;
    if (!hooked) {
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        hooked = true;
    }
    build(static_cast<int>(state.range(0)));
}

// Moves the part, or adds a trace, as a new step.
void edit(int move)
{
    l_savestate();
    if (move) {
        lay_figure_node *old = nullptr;
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (n->poolidx == partnode)
                old = n;
        const lay_named_ref *r = static_cast<const lay_named_ref *>(pooll[partnode]->data);
        int idx = mknref(r->name, pooll[partnode]->sub, r->x + 37, r->y + 11);
        l_delfiglist(old);
        place(idx);
    } else {
        const lay_named_ref *r = static_cast<const lay_named_ref *>(pooll[partnode]->data);
        place(mkpath(0, 10, r->x - 200, r->y + 100, r->x + 200, r->y + 120));
    }
    selsetup(0, 0, nullptr);
    newlevels();
}

void BM_full(benchmark::State &state)
{
    setup(state);
    for (auto _ : state)
        if (lr_newdrc(nullptr, nullptr) != 0)
            state.SkipWithError("check failed");
    state.counters["marks"] = lr_getdviolcnt();
}

void incr(benchmark::State &state, int move)
{
    setup(state);
    lr_newdrc(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        edit(move);
        state.ResumeTiming();
        if (lr_updatedrc(nullptr) != 0)
            state.SkipWithError("check failed");
        state.PauseTiming();
        l_reststate();
        lr_updatedrc(nullptr);
        state.ResumeTiming();
    }
}

void BM_movepart(benchmark::State &state)
{
    incr(state, 1);
}

void BM_addtrace(benchmark::State &state)
{
    incr(state, 0);
}

}  // namespace


#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_full) SIZES;
BENCHMARK(BM_movepart) SIZES;
BENCHMARK(BM_addtrace) SIZES;

// Keeps the real time per iteration of every run for the summary.
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> us;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                us[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    printf("\nsummary\n");
    auto t = [&](const char *b, int n) {
        char k[64];
        snprintf(k, sizeof k, "%s/%d", b, n);
        auto it = rep.us.find(k);
        return it == rep.us.end() ? -1.0 : it->second;
    };
    for (int n : {1000, 5000, 20000})
        printf("n %6d: full %10.1f us   move part %8.1f us (%.4f of full)   add trace %8.1f us "
               "(%.4f of full)   target <= 0.01\n",
               n, t("BM_full", n), t("BM_movepart", n), t("BM_movepart", n) / t("BM_full", n),
               t("BM_addtrace", n), t("BM_addtrace", n) / t("BM_full", n));
    if (t("BM_full", 1000) > 0 && t("BM_full", 20000) > 0)
        printf("growth exponent of the full check, 1,000 to 20,000 nodes: %.3f   target <= 1.3\n",
               log(t("BM_full", 20000) / t("BM_full", 1000)) / log(20.0));
    benchmark::Shutdown();
    return 0;
}
