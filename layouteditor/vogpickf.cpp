// Element picking of the layout programs: the nearest element of a kind to
// a point within a distance, the preferred layer first, hidden layers never.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polycalc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"

double pickxcoord, pickycoord;
double pickrlx, pickrly, pickrux, pickruy;
int picklaycode = -1, pickelemtyp;
double pickmaxdist;
lay_figure_node *pickcurelem;
char pickcurpin[LAY_MAXNAME + 1];
double pickcurwidth;
lay_figure_node *pickminelem;
double pickmindist;
int pickminlay, pickmintree;
double pickminwidth;
char pickminpin[LAY_MAXNAME + 1];
char pickmintext[VF_QRYLEN + 1];
double pickminsize;

namespace {

int pickfailed;     // out of memory during the scan
int pickpinlev;     // scan level of the pin being walked, 0 none

// Layer match of polygons and texts: equal, either all layers, or inner
// layers against a layer strictly between the first and the top one;
// paths only equal or all layers.
int laymatch(int cand, int req, int path)
{
    if (cand == req || cand == -1 || req == -1)
        return 1;
    if (path)
        return 0;
    auto inner = [](int l) { return l > 0 && l < cp.toplayer; };
    return (cand == -6 && inner(req)) || (req == -6 && inner(cand));
}

// Makes the node being scanned the best candidate.
void takebest(double d, int layer, int net, double width, const char *pin)
{
    pickminelem = pickcurelem;
    pickmindist = d;
    pickminlay = layer;
    pickmintree = net;
    pickminwidth = width;
    snprintf(pickminpin, sizeof pickminpin, "%s", pin ? pin : "");
}

// Offers a candidate by the rules of the preferred layer and the distance.
int offer(double d, int layer, int net, double width, const char *pin)
{
    if (d > pickmaxdist || laycolor(layer) == 0)
        return 0;
    int pref = layer == pickpreflay;
    if (pickminelem) {
        int bestpref = pickminlay == pickpreflay;
        if (bestpref && !pref)
            return 0;
        if (!(pref && !bestpref) && fabs(d) > fabs(pickmindist))
            return 0;
    }
    takebest(d, layer, net, width, pin);
    return 1;
}

int inpin()
{
    return pickpinlev > 0 && rstkcnt >= pickpinlev;
}

// Notes the pin being entered (a padstack reached through a named
// reference) with its routing width; the origin of a top-level reference
// is a candidate of kinds 0 and 1.
int tpkmac(lay_macro_header *mac, int, int, const char *refname, void *netrec, int *)
{
    if (pickpinlev > 0 && rstkcnt <= pickpinlev)
        pickpinlev = 0;
    if (mac->ddbclass == DDB_CL_PADSTACK && refname && !inpin()) {
        pickpinlev = rstkcnt;
        snprintf(pickcurpin, sizeof pickcurpin, "%s", refname);
        const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
        pickcurwidth = pin ? pin->width : 0;
    }
    if ((pickelemtyp == 0 || pickelemtyp == 1) && rstkcnt == scinirstkcnt + 1) {
        double x, y, angle;
        int mirror, layoff;
        l_maccoords(&x, &y, &angle, &mirror, &layoff);
        double d = hypot(x - pickxcoord, y - pickycoord);
        // The origin marks of references take the workspace colour.
        if (d < pickmaxdist && laycolor(VF_COLWS) != 0 &&
            !(pickminelem && pickminlay == pickpreflay) &&
            !(pickminelem && fabs(pickmindist) < d))
            takebest(d, -1, -1, -1, nullptr);
    }
    return 2;
}

int wantspoly(int ptype, int layer, int net)
{
    switch (pickelemtyp) {
    case 0:
    case 6:
        return ptype == 1 && inpin() && net >= 0;
    case 1:
        return ptype == 1;
    case 2:
        return ptype == 1 || ptype == 2 || ptype == 4 || (ptype >= 6 && ptype <= 9);
    case 5:
        return (ptype == 1 || ptype == 4) && (layer < 1024 || layer == -1 || layer == -6);
    default:
        return 0;
    }
}

int tpkpoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *)
{
    if (pickpinlev > 0 && rstkcnt < pickpinlev)
        pickpinlev = 0;
    if (!wantspoly(rec->ptype, layer, net))
        return 0;
    if (pickelemtyp >= 2 && !laymatch(layer, picklaycode, 0))
        return 0;
    int st = p_polydinit(pts, rec->npoints);
    if (st == -2) {
        pickfailed = 1;
        return 1;
    }
    if (st != 0)
        return 0;
    double d = p_polydist(pickxcoord, pickycoord);
    p_polydterm();
    int pin = rec->ptype == 1 && inpin() && net >= 0;
    offer(d, layer, rec->ptype == 7 ? rec->net : net, pin ? pickcurwidth : -1.0,
          inpin() ? pickcurpin : nullptr);
    return 0;
}

// Distance from the point to a trace segment's outline (negative inside).
double segdist(const lay_poly_point &a, const lay_poly_point &b, double width)
{
    double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 1e-20 ? ((pickxcoord - a.x) * dx + (pickycoord - a.y) * dy) / l2 : 0;
    t = fmin(fmax(t, 0), 1);
    double px = a.x + t * dx - pickxcoord, py = a.y + t * dy - pickycoord;
    return sqrt(px * px + py * py) - width / 2;
}

// Of two signed distances the one nearer to the outline.
double absmin(double a, double b)
{
    return fabs(b) < fabs(a) ? b : a;
}

int tpkpath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    if ((pickelemtyp != 3 && pickelemtyp != 5) || !laymatch(layer, picklaycode, 1))
        return 0;
    if (pickelemtyp == 5 && layer >= 1024)
        return 0;
    double best = HUGE_VAL;
    double hw = rec->width / 2;
    for (int i = 0; i + 1 < rec->npoints; i++) {
        const lay_poly_point &a = pts[i];
        if (a.kind != 0)
            continue;
        if (pts[i + 1].kind != 0) {
            // An arc through the centre pts[i + 1]: measured against its band
            // when the circle's box meets the pick box.
            const lay_poly_point &m0 = pts[i + 1];
            double r = hypot(a.x - m0.x, a.y - m0.y) + hw;
            if (m0.x + r < pickrlx || m0.x - r > pickrux || m0.y + r < pickrly ||
                m0.y - r > pickruy)
                continue;
            lay_poly_point *band;
            int m;
            pa_psegpoly(pts, rec->npoints, i, rec->width, &band, &m);
            int st = m > 0 ? p_polydinit(band, m) : -1;
            if (st == -2) {
                pickfailed = 1;
                return 1;
            }
            if (st == 0) {
                best = absmin(best, p_polydist(pickxcoord, pickycoord));
                p_polydterm();
            }
            continue;
        }
        const lay_poly_point &b = pts[i + 1];
        if (fmax(a.x, b.x) + hw < pickrlx || fmin(a.x, b.x) - hw > pickrux ||
            fmax(a.y, b.y) + hw < pickrly || fmin(a.y, b.y) - hw > pickruy)
            continue;
        best = absmin(best, segdist(a, b, rec->width));
    }
    if (best < HUGE_VAL)
        offer(best, layer, rec->net, rec->width, nullptr);
    return 0;
}

// Signed distance of (px, py) from the box (negative inside).
double boxdist(double px, double py, double lx, double ly, double ux, double uy)
{
    if (px >= lx && px <= ux && py >= ly && py <= uy)
        return -fmin(fmin(px - lx, ux - px), fmin(py - ly, uy - py));
    double dx = fmax(fmax(lx - px, 0), px - ux), dy = fmax(fmax(ly - py, 0), py - uy);
    return sqrt(dx * dx + dy * dy);
}

int tpktext(lay_text_rec *, double x, double y, double angle, int mirror, int layer,
            double size, const char *text, int)
{
    if (pickelemtyp != 4 || !laymatch(layer, picklaycode, 0))
        return 0;
    // The pick point in the text's own coordinates: back through the
    // rotation, then the mirror (which negates y).
    double dx = pickxcoord - x, dy = pickycoord - y, px, py;
    double q = angle / (M_PI / 2), k = floor(q + 0.5);
    if (fabs(q - k) * (M_PI / 2) < 0.0001) {
        switch (((long)k % 4 + 4) % 4) {
        case 0: px = dx; py = dy; break;
        case 1: px = dy; py = -dx; break;
        case 2: px = -dx; py = -dy; break;
        default: px = -dy; py = dx; break;
        }
    } else {
        double c = cos(angle), s = sin(angle);
        px = c * dx + s * dy;
        py = -s * dx + c * dy;
    }
    if (mirror)
        py = -py;
    double lx, ly, ux, uy;
    if (l_gettextbound(0, 0, 0, 0, size, text, &lx, &ly, &ux, &uy) != 0)
        return 0;
    if (offer(boxdist(px, py, lx, ly, ux, uy), layer, -1, -1, nullptr)) {
        snprintf(pickmintext, sizeof pickmintext, "%s", text);
        pickminsize = size;
    }
    return 0;
}

int scannedkind(const lay_figure_node *n)
{
    if (pickelemtyp > 1)
        return 1;
    if (n->poolidx < 0 || !pooll[n->poolidx]->data)
        return 0;
    return pooll[n->poolidx]->type == (pickelemtyp == 0 ? LAY_PT_NREF : LAY_PT_UNREF);
}

} // namespace

int pickfelem(double x, double y, int layer, int kind, double maxdist, lay_figure_node **node,
              int *outlay, int *net, int *width)
{
    pickxcoord = x;
    pickycoord = y;
    pickrlx = x - maxdist;
    pickrly = y - maxdist;
    pickrux = x + maxdist;
    pickruy = y + maxdist;
    picklaycode = layer;
    pickelemtyp = kind;
    pickmaxdist = maxdist;
    pickminelem = nullptr;
    pickmindist = maxdist;
    pickminlay = -1;
    pickmintree = -1;
    pickminwidth = -1;
    pickminpin[0] = 0;
    pickmintext[0] = 0;
    pickminsize = 0;
    pickcurpin[0] = 0;
    pickcurwidth = 0;
    pickfailed = 0;
    short lx, ux, ly, uy;
    l_convmgrid(pickrlx, pickrux, &lx, &ux);
    l_convmgrid(pickrly, pickruy, &ly, &uy);
    // 1 when the scan of a node ran out of memory.
    auto visit = [&](lay_figure_node *node) {
        if (!l_compmgrid(lx, ux, node->lx, node->ux) || !l_compmgrid(ly, uy, node->ly, node->uy) ||
            !scannedkind(node))
            return 0;
        pickcurelem = node;
        pickpinlev = 0;
        int r = l_scanflist(node, 0, 0, 0, 0, 1, tpkmac, tpkpoly,
                            kind == 3 || kind == 5 ? tpkpath : nullptr,
                            kind == 4 ? tpktext : nullptr, nullptr, nullptr, nullptr);
        return r != 0 && pickfailed ? 1 : 0;
    };
    // The candidates by place, in the order of the figure list (the index
    // gives them last first); the whole list when there is no index.
    int q = vf_figquery(lx, ux, ly, uy);
    if (q >= 0) {
        for (int i = q - 1; i >= 0; i--)
            if (visit(vf_figcand(i)))
                return -1;
    } else {
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (visit(n))
                return -1;
    }
    pickcurelem = nullptr;
    if (!pickminelem)
        return 0;
    if (node)
        *node = pickminelem;
    if (outlay)
        *outlay = pickminlay;
    if (net)
        *net = pickmintree;
    if (width)
        *width = pickminwidth < 0 ? -1 : (int)lround(pickminwidth);
    return 1;
}
