// Element picking of the layout programs: the nearest polygon or trace to a
// point within a distance, the preferred layer first, hidden layers never.
#include <math.h>
#include <string.h>

#include "layout/geometry/polycalc.h"
#include "layout/laykern.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"

namespace {

// The pick state of one pickfelem call.
struct pickstate {
    double x, y, maxdist;
    int layer, kind;
    lay_figure_node *cur;
    lay_figure_node *best;
    double bestdist;
    int bestlay, bestnet, bestwidth;
    int failed;
};

pickstate pk;

// Layer match of polygons: equal, either all layers, or inner layers
// against a layer strictly between the first and the top one.
int laymatch(int cand, int req, int path)
{
    if (cand == req || cand == -1 || req == -1)
        return 1;
    if (path)
        return 0;
    auto inner = [](int l) { return l > 0 && l < cp.toplayer; };
    return (cand == -6 && inner(req)) || (req == -6 && inner(cand));
}

// Offers a candidate by the rules of the preferred layer and the distance.
void offer(double d, int layer, int net, int width)
{
    if (d > pk.maxdist || laycolor(layer) == 0)
        return;
    int pref = layer == pickpreflay;
    if (pk.best) {
        int bestpref = pk.bestlay == pickpreflay;
        if (bestpref && !pref)
            return;
        if (!(pref && !bestpref) && fabs(d) > fabs(pk.bestdist))
            return;
    }
    pk.best = pk.cur;
    pk.bestdist = d;
    pk.bestlay = layer;
    pk.bestnet = net;
    pk.bestwidth = width;
}

int wantspoly(int ptype, int layer)
{
    switch (pk.kind) {
    case 2:
        return ptype == 1 || ptype == 2 || ptype == 4 || (ptype >= 6 && ptype <= 9);
    case 5:
        return (ptype == 1 || ptype == 4) && (layer < 1024 || layer == -1 || layer == -6);
    default:
        return 0;
    }
}

int polycb(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *)
{
    if (!wantspoly(rec->ptype, layer) || !laymatch(layer, pk.layer, 0))
        return 0;
    int st = p_polydinit(pts, rec->npoints);
    if (st == -2) {
        pk.failed = 1;
        return 1;
    }
    if (st != 0)
        return 0;
    double d = p_polydist(pk.x, pk.y);
    p_polydterm();
    offer(d, layer, rec->ptype == 7 ? rec->net : net, -1);
    return 0;
}

// Distance from the point to a trace segment's outline (negative inside).
double segdist(const lay_poly_point &a, const lay_poly_point &b, double width)
{
    double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 1e-20 ? ((pk.x - a.x) * dx + (pk.y - a.y) * dy) / l2 : 0;
    t = fmin(fmax(t, 0), 1);
    double px = a.x + t * dx - pk.x, py = a.y + t * dy - pk.y;
    return sqrt(px * px + py * py) - width / 2;
}

int pathcb(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    if ((pk.kind != 3 && pk.kind != 5) || !laymatch(layer, pk.layer, 1))
        return 0;
    if (pk.kind == 5 && layer >= 1024)
        return 0;
    double best = HUGE_VAL;
    for (int i = 0; i + 1 < rec->npoints; i++)
        if (pts[i].kind == 0 && pts[i + 1].kind == 0)
            best = fmin(best, segdist(pts[i], pts[i + 1], rec->width));
    if (best < HUGE_VAL)
        offer(best, layer, rec->net, (int)lround(rec->width));
    return 0;
}

} // namespace

int pickfelem(double x, double y, int layer, int kind, double maxdist, lay_figure_node **node,
              int *outlay, int *net, int *width)
{
    pk = {};
    pk.x = x;
    pk.y = y;
    pk.layer = layer;
    pk.kind = kind;
    pk.maxdist = maxdist;
    pk.bestdist = maxdist;
    pk.bestwidth = -1;
    short lx, ux, ly, uy;
    l_convmgrid(x - maxdist, x + maxdist, &lx, &ux);
    l_convmgrid(y - maxdist, y + maxdist, &ly, &uy);
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (!l_compmgrid(lx, ux, n->lx, n->ux) || !l_compmgrid(ly, uy, n->ly, n->uy))
            continue;
        pk.cur = n;
        if (l_scanflist(n, 0, 0, 0, 0, 1, nullptr, polycb, pathcb, nullptr, nullptr, nullptr,
                        nullptr) != 0 &&
            pk.failed)
            return -1;
    }
    if (!pk.best)
        return 0;
    if (node)
        *node = pk.best;
    if (outlay)
        *outlay = pk.bestlay;
    if (net)
        *net = pk.bestnet;
    if (width)
        *width = pk.bestwidth;
    return 1;
}
