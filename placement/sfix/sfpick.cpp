// sitefix's polygon picking: pads of pins, copper areas and fill areas at a
// point, by the program's own rule (the later candidate wins a tie).
#include "placement/sfix/sitefix.h"

#include <math.h>
#include <stdio.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/geometry/polycalc.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

namespace sitefix {

char sfpickpin[LAY_MAXNAME + 1];

namespace {

struct pickstate {
    double x, y, maxdist;
    int layer, kind;
    lay_figure_node *cur;       // top-level node being scanned
    int pinlev;                 // scan level of the pin being walked, 0 none
    char curpin[LAY_MAXNAME + 1];
    lay_figure_node *best;
    double bestd;
    int bestlay;
    int failed;                 // out of memory in the distance table
};

int inpin(const pickstate *s)
{
    return s->pinlev > 0 && rstkcnt >= s->pinlev;
}

// Notes the pin being entered: a padstack reached through a named
// reference that is not itself inside a pin.
int pkmac(void *ctx, lay_macro_header *mac, int, int, const char *refname, void *, int *)
{
    pickstate *s = static_cast<pickstate *>(ctx);
    if (s->pinlev > 0 && rstkcnt <= s->pinlev)
        s->pinlev = 0;
    if (mac->ddbclass == DDB_CL_PADSTACK && refname && !inpin(s)) {
        s->pinlev = rstkcnt;
        snprintf(s->curpin, sizeof s->curpin, "%s", refname);
    }
    return 2;
}

// Whether a polygon of type ptype is of the kind picked. Copper and fill
// areas are items of the layout itself: a pad or area inside a placed part
// would make the pick answer the part, which no area command can take.
int wanted(const pickstate *s, int ptype, int net)
{
    switch (s->kind) {
    case 1:
        return ptype == 1 && inpin(s);
    case 2:
        return (ptype == 1 || ptype == 4) && rstkcnt == scinirstkcnt;
    case 3:
        return ptype == 7 && rstkcnt == scinirstkcnt;
    default:
        return ptype == 1 && inpin(s) && net >= 0;
    }
}

// One candidate polygon at the pick point.
int tpkpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *)
{
    pickstate *s = static_cast<pickstate *>(ctx);
    if (s->pinlev > 0 && rstkcnt < s->pinlev)
        s->pinlev = 0;
    if (!wanted(s, rec->ptype, net))
        return 0;
    if (layer != s->layer && layer != -1 && s->layer != -1)
        return 0;
    int st = p_polydinit(pts, rec->npoints);
    if (st == -2) {
        s->failed = 1;
        return 1;
    }
    if (st != 0)
        return 0;
    double d = p_polydist(s->x, s->y);
    p_polydterm();
    if (d > s->maxdist || laycolor(layer) == 0)
        return 0;
    int pref = layer == pickpreflay;
    if (s->best) {
        int bestpref = s->bestlay == pickpreflay;
        if (bestpref && !pref)
            return 0;
        if (pref == bestpref && fabs(d) > fabs(s->bestd))
            return 0;
    }
    s->best = s->cur;
    s->bestd = d;
    s->bestlay = layer;
    if (rec->ptype == 1 && net >= 0 && inpin(s))
        snprintf(sfpickpin, sizeof sfpickpin, "%s", s->curpin);
    else
        sfpickpin[0] = 0;
    return 0;
}

} // namespace

int pickpolyat(double x, double y, int layer, int kind, double maxdist, lay_figure_node **node)
{
    sfpickpin[0] = 0;
    if (kind > 4)
        return 0;
    pickstate s = {};
    s.x = x;
    s.y = y;
    s.maxdist = maxdist;
    s.layer = layer;
    s.kind = kind;
    lay_scancbs cbs = {};
    cbs.ctx = &s;
    cbs.mac = pkmac;
    cbs.poly = tpkpoly;
    short lx, ux, ly, uy;
    l_convmgrid(x - maxdist, x + maxdist, &lx, &ux);
    l_convmgrid(y - maxdist, y + maxdist, &ly, &uy);
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0 || !l_compmgrid(lx, ux, f->lx, f->ux) ||
            !l_compmgrid(ly, uy, f->ly, f->uy))
            continue;
        s.cur = f;
        s.pinlev = 0;
        if (li_scanflistc(f, 0, 0, 0, 0, 1, &cbs) != 0 && s.failed)
            return -1;
    }
    if (!s.best)
        return 0;
    *node = s.best;
    return 1;
}

int pickpolykind(int kind, lay_figure_node **node)
{
    if (grinpick() != 0)
        return -1;
    int r = pickpolyat(hg_mswsx, hg_mswsy, -1, kind, picktolerance(), node);
    if (r < 0) {
        vi_sizeerr();
        return -1;
    }
    if (r == 0) {
        emptypickerr();
        return -1;
    }
    return 0;
}

} // namespace sitefix
