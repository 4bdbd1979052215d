// Off-grid adjustment of routed paths (gridless mode). A path leaves the
// wave on grid points; where a pin centre lies just beside a grid line, the
// path starts with a short jog from the centre onto the grid. The adjustment
// pushes that jog along the path, so that the trace runs straight out of the
// pin, as far as every shifted segment keeps the minimum distance to copper
// of other nets (asked of the object tree). Short back-and-forth notches of
// less than a grid step are flattened. The path is output from the adjusted
// list from then on.
#include <math.h>
#include <string.h>

#include "router/rkern_int.h"

namespace router {

void rs_regobj(int kind, int index, int row)
{
    if (rv_grlessmode)
        rs_insptglobj(kind, index, row);
}

void rk_insptpath(int path)
{
    if (!rv_grlessmode)
        return;
    for (int r = 0; r < rv_lpathl[path]->tptn; r++)
        rs_insptglobj(GO_PATH, path, r);
}

void rk_remptpath(int path)
{
    if (!rv_grlessmode)
        return;
    for (int r = 0; r < rv_lpathl[path]->tptn; r++)
        rs_remptglobj(GO_PATH, path, r);
}

// The answers of the via test are kept per via definition (the first few)
// and cell until the trees or the net change: a wave asks a cell once for
// every layer on which it reaches it. An entry is its generation times two
// plus the answer.
#define OG_MEMOVIAS 4
static uint32_t *og_memo[OG_MEMOVIAS];
static uint32_t og_gen;
static unsigned og_treegen;
static int og_net = -2;

void rs_relviamemo(void)
{
    for (uint32_t *&m : og_memo) {
        ru_mc_relblk(m);
        m = nullptr;
    }
    og_gen = 0;
    og_net = -2;
}

static int og_viatest(int vd, int x, int y, int net)
{
    double d = net >= 0 ? rv_lec[net]->mindist : rv_minisdist;
    return !rs_globjcrchk(GO_VIADEF, vd, 0, d, x * (double)rv_resol + rv_viaxoff,
                          y * (double)rv_resol + rv_viayoff, net);
}

int rs_grlessviaok(int vd, int x, int y, int net)
{
    if (vd < 0 || vd >= OG_MEMOVIAS || ru_tpoint(x, y, 0))
        return og_viatest(vd, x, y, net);
    size_t cells = (size_t)rv_xsize * (size_t)rv_ysize;
    if (!og_memo[vd]) {
        og_memo[vd] = static_cast<uint32_t *>(ru_mc_dim(sizeof(uint32_t) * cells));
        memset(og_memo[vd], 0, sizeof(uint32_t) * cells);
    }
    if (og_gen == 0 || net != og_net || rs_treegen != og_treegen) {
        if (++og_gen >= 0x7fffffffu) {
            for (uint32_t *m : og_memo)
                if (m)
                    memset(m, 0, sizeof(uint32_t) * cells);
            og_gen = 1;
        }
        og_net = net;
        og_treegen = rs_treegen;
    }
    uint32_t &e = og_memo[vd][(size_t)x * (size_t)rv_ysize + (size_t)y];
    if (e >> 1 != og_gen)
        e = og_gen << 1 | (uint32_t)og_viatest(vd, x, y, net);
    return (int)(e & 1);
}

static inline int og_via(const rt_trace_point &t)
{
    return (t.flags & 112) == 64;
}

// State of one adjustment: the path leaves the object tree before its first
// change.
struct og_adj {
    int path, changed;
    void change()
    {
        if (!changed)
            rk_remptpath(path);
        changed = 1;
    }
};

// Pushes the jog at the start of the list (the destination end) along the
// first trace run.
static void og_startjog(og_adj &a)
{
    rt_path *p = rv_lpathl[a.path];
    rt_trace_point *t = p->tpts;
    int n = p->tptn;
    if (p->dstkind != IK_PIN || n < 2 || !(t[0].flags & 16) || og_via(t[0]))
        return;
    double dx = t[1].x - t[0].x, dy = t[1].y - t[0].y, m = rv_minisdist;
    int horiz = fabs(dx) <= m && fabs(dy) <= 0.01 && fabs(dx) > 0.01;
    int vert = !horiz && fabs(dy) <= m && fabs(dx) <= 0.01 && fabs(dy) > 0.01;
    if (!horiz && !vert)
        return;
    for (int j = 1; j < n - 1; j++) {
        if ((t[j].flags & 32) || (t[j + 1].flags & 16) || og_via(t[j + 1]))
            break;
        double sx = t[j + 1].x - t[j].x, sy = t[j + 1].y - t[j].y;
        if (horiz ? fabs(sy) <= 0.01 : fabs(sx) <= 0.01)
            break;
        if (rs_globjcrchk(GO_PATH, a.path, j, m, horiz ? -dx : 0, horiz ? 0 : -dy, p->net))
            break;
        a.change();
        t[j].x = (float)(t[j + 1].x - (horiz ? dx : 0));
        t[j].y = (float)(t[j + 1].y - (horiz ? 0 : dy));
    }
}

// The same at the end of the list (the source end), backward along the last
// trace run.
static void og_endjog(og_adj &a)
{
    rt_path *p = rv_lpathl[a.path];
    rt_trace_point *t = p->tpts;
    int n = p->tptn;
    if (p->srckind != IK_PIN || n < 2 || !(t[n - 1].flags & 32) || og_via(t[n - 1]))
        return;
    double dx = t[n - 2].x - t[n - 1].x, dy = t[n - 2].y - t[n - 1].y, m = rv_minisdist;
    int horiz = fabs(dx) <= m && fabs(dy) <= 0.01 && fabs(dx) > 0.01;
    int vert = !horiz && fabs(dy) <= m && fabs(dx) <= 0.01 && fabs(dy) > 0.01;
    if (!horiz && !vert)
        return;
    for (int i = n - 2; i >= 1; i--) {
        if ((t[i].flags & 16) || og_via(t[i - 1]))
            break;
        double sx = t[i].x - t[i - 1].x, sy = t[i].y - t[i - 1].y;
        if (horiz ? fabs(sy) <= 0.01 : fabs(sx) <= 0.01)
            break;
        if (rs_globjcrchk(GO_PATH, a.path, i - 1, m, horiz ? -dx : 0, horiz ? 0 : -dy, p->net))
            break;
        a.change();
        t[i].x = (float)(t[i - 1].x - (horiz ? dx : 0));
        t[i].y = (float)(t[i - 1].y - (horiz ? 0 : dy));
    }
}

// Flattens reversals with a leg shorter than a grid step.
static void og_notches(og_adj &a)
{
    rt_path *p = rv_lpathl[a.path];
    rt_trace_point *t = p->tpts;
    int n = p->tptn;
    double r = rv_resol;
    for (int i = n - 2; i >= 1; i--) {
        if ((t[i].flags & 48) || og_via(t[i]) || og_via(t[i - 1]) || og_via(t[i + 1]))
            continue;
        double ix = t[i].x - t[i - 1].x, iy = t[i].y - t[i - 1].y;
        double ox = t[i + 1].x - t[i].x, oy = t[i + 1].y - t[i].y;
        double mx, my;
        if (fabs(iy) > 0.01 && fabs(oy) > 0.01 && iy * oy < 0 && (fabs(iy) < r || fabs(oy) < r)) {
            if (fabs(iy) < fabs(oy))
                mx = ix, my = -iy;
            else
                mx = -ox, my = oy;
        } else if (fabs(ix) > 0.01 && fabs(ox) > 0.01 && ix * ox < 0 &&
                   (fabs(ix) < r || fabs(ox) < r)) {
            if (fabs(ix) < fabs(ox))
                mx = -ix, my = iy;
            else
                mx = ox, my = -oy;
        } else {
            continue;
        }
        a.change();
        t[i].x = (float)(t[i].x + mx);
        t[i].y = (float)(t[i].y + my);
    }
}

void rs_adjoffgridpath(int path)
{
    rt_path *p = rv_lpathl[path];
    if (!rv_grlessmode || !rk_pathlive(p))
        return;
    ro_creatracepointl(path, 2);
    p->fromgrid = 0;
    rs_adjpathlist(path);
}

void rs_adjpathlist(int path)
{
    og_adj a = {path, 0};
    og_startjog(a);
    og_endjog(a);
    og_notches(a);
    if (a.changed)
        rk_insptpath(path);
}

} // namespace router
