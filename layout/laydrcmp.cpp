// Design rule check: the compare cases of the item under test with the items
// of a compared node, called from that node's scan. Polygon against polygon
// measures the gap between outlines (a violation already when it equals the
// clearance); a path is tested segment by segment as the outline a pen of
// its width plus twice the clearance sweeps, which against a polygon counts
// touching and against another path does not.
#include "layout/laydrc_int.h"

#include <math.h>

#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polycalc.h"
#include "layout/geometry/polyext.h"

#define BOXSLACK 1.0            // margin of the box rejection of segment pairs

static lay_poly_point ctextpts[4];     // rectangle of a compared text

// Clearance of the pair for a class clearance.
static double clr(lr_work *w, double base, double cnetdist)
{
    double m = base > w->inetdist ? base : w->inetdist;
    return m > cnetdist ? m : cnetdist;
}

static void widen(double *b, double d)
{
    b[0] -= d;
    b[1] -= d;
    b[2] += d;
    b[3] += d;
}

// Box of the path segment that starts at corner i (an arc: its whole circle);
// 1 for an arc, 0 straight, -1 when no segment starts at i.
static int segbox(const lay_poly_point *p, int n, int i, double *b)
{
    if (p[i].kind != P_CORNER || i + 1 >= n)
        return -1;
    if (p[i + 1].kind == P_CORNER) {
        b[0] = p[i].x < p[i + 1].x ? p[i].x : p[i + 1].x;
        b[1] = p[i].y < p[i + 1].y ? p[i].y : p[i + 1].y;
        b[2] = p[i].x > p[i + 1].x ? p[i].x : p[i + 1].x;
        b[3] = p[i].y > p[i + 1].y ? p[i].y : p[i + 1].y;
        return 0;
    }
    if (i + 2 >= n || p[i + 2].kind != P_CORNER)
        return -1;
    double dx = static_cast<double>(p[i].x) - p[i + 1].x;
    double dy = static_cast<double>(p[i].y) - p[i + 1].y;
    double r = sqrt(dx * dx + dy * dy);
    b[0] = p[i + 1].x - r;
    b[1] = p[i + 1].y - r;
    b[2] = p[i + 1].x + r;
    b[3] = p[i + 1].y + r;
    return 1;
}

// 1 when both ends of the straight segment lie beyond one side of the box.
static int beyond(const lay_poly_point *p, int i, const double *b)
{
    const lay_poly_point &a = p[i], &c = p[i + 1];
    return (a.x < b[0] && c.x < b[0]) || (a.x > b[2] && c.x > b[2]) ||
           (a.y < b[1] && c.y < b[1]) || (a.y > b[3] && c.y > b[3]);
}

// Segments of a path against a polygon, each widened to width; the polygon's
// box is pbox. For every violating segment calls mark with its box. 0, or -1.
static int segspoly(lr_work *w, const lay_poly_point *path, int pn, const lay_poly_point *poly,
                    int n, const double *pbox, double width, int pathisitem)
{
    double h = width / 2;
    double rej[4] = {pbox[0], pbox[1], pbox[2], pbox[3]};
    widen(rej, h);
    for (int i = 0; i + 1 < pn; i++) {
        double sb[4];
        int k = segbox(path, pn, i, sb);
        if (k < 0)
            continue;
        int r;
        if (k == 1) {
            r = pa_crpathpoly(poly, n, path, pn, i, width);
            if (r == -1)
                r = 0;                  // an arc too small to widen
        } else {
            if (beyond(path, i, rej))
                continue;
            r = p_crlinepoly(poly, n, path[i].x, path[i].y, path[i + 1].x, path[i + 1].y, width);
        }
        if (r < 0)
            return -1;
        if (r == 0)
            continue;
        double pb[4] = {pbox[0], pbox[1], pbox[2], pbox[3]};
        widen(pb, h);
        widen(sb, h);
        if ((pathisitem ? lr_setmark(w, pb, sb) : lr_setmark(w, sb, pb)) < 0)
            return -1;
    }
    return 0;
}

// Compared polygon (or text rectangle) against the item under test.
static int withpoly(lr_work *w, const lay_poly_point *pts, int n, int ptype, double cnetdist)
{
    double cb[4];
    if (w->ikind == LR_KPATH) {
        lr_polybox(pts, n, cb);
        return segspoly(w, w->ipts, w->ipn, pts, n, cb, 2 * clr(w, chktcdist, cnetdist) + w->iwidth,
                        1);
    }
    if (w->ilayer < LAY_DOCLAY0) {
        if (ptype == LR_POLYKEEPOUT && (w->iptype == LR_POLYKEEPOUT || w->nodenref))
            return 0;
        if (w->iptype == LR_POLYKEEPOUT && w->cnodenref)
            return 0;
        double d;
        if (pe_minpolypolydist(pts, n, w->ipts, w->ipn, &d) < 0)
            return -1;
        if (d > clr(w, chkccdist, cnetdist))
            return 0;
    } else {
        if (ptype != LR_POLYKEEPOUT || w->iptype != LR_POLYKEEPOUT || w->cnode == w->node)
            return 0;
        int r = p_crosspoly(pts, n, w->ipts, w->ipn);
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
    }
    double ib[4] = {w->ilx, w->ily, w->iux, w->iuy};
    lr_polybox(pts, n, cb);
    widen(cb, chkccdist);
    widen(ib, chkccdist);
    return lr_setmark(w, cb, ib);
}

// Compared path against the item under test.
static int withpath(lr_work *w, const lay_poly_point *pts, int n, double width, double cnetdist,
                    int partref)
{
    if (w->ikind == LR_KPOLY) {
        double ib[4] = {w->ilx, w->ily, w->iux, w->iuy};
        return segspoly(w, pts, n, w->ipts, w->ipn, ib, 2 * clr(w, chktcdist, cnetdist) + width, 0);
    }
    if (w->ipartref != -1 && partref == w->ipartref)
        return 0;
    double j = 2 * clr(w, chkttdist, cnetdist) + width;
    double k = (j + w->iwidth) / 2;
    for (int a = 0; a + 1 < w->ipn; a++) {
        double ab[4];
        int ka = segbox(w->ipts, w->ipn, a, ab);
        if (ka < 0)
            continue;
        for (int b = 0; b + 1 < n; b++) {
            double bb[4];
            int kb = segbox(pts, n, b, bb);
            if (kb < 0)
                continue;
            double gap = k + BOXSLACK;
            if (bb[0] - ab[2] > gap || ab[0] - bb[2] > gap || bb[1] - ab[3] > gap ||
                ab[1] - bb[3] > gap)
                continue;
            int r;
            if (ka == 0 && kb == 0) {
                r = p_crlineline(w->ipts[a].x, w->ipts[a].y, w->ipts[a + 1].x, w->ipts[a + 1].y,
                                 w->iwidth, pts[b].x, pts[b].y, pts[b + 1].x, pts[b + 1].y, j);
            } else {
                r = pa_crpathpath(w->ipts, w->ipn, a, w->iwidth, pts, n, b, j);
                if (r == -1)
                    r = 0;              // an arc too small to widen
            }
            if (r < 0)
                return -1;
            if (r == 0)
                continue;
            double b1[4] = {bb[0], bb[1], bb[2], bb[3]};
            double b2[4] = {ab[0], ab[1], ab[2], ab[3]};
            widen(b1, k);
            widen(b2, k);
            if (lr_setmark(w, b1, b2) < 0)
                return -1;
        }
    }
    return 0;
}

static int atlevel(lr_work *w, const int *slot)
{
    return w->ilevel != LAY_NOTSET && slot && *slot == w->ilevel;
}

int lr_cmpmac(void *ctx, lay_macro_header *mac, int, int flag, const char *, void *, int *slot)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (atlevel(w, slot))
        return 0;
    if (flag)
        return 1;
    return l_macinrange(mac->lx, mac->ly, mac->ux, mac->uy);
}

static int inner(int layer)
{
    return (layer >= 1 && layer < cp.toplayer) ||
           (layer >= LAY_POWLAY0 && layer < LAY_POWLAY0 + LAY_NPOWLAY);
}

int lr_cmplayer(void *ctx, int a)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    int c = w->ilayer;
    if (a == LAY_LAYINNER && inner(c))
        return 1;
    if (c == LAY_LAYINNER && inner(a))
        return 1;
    if (a >= LAY_DOCLAY0)
        return a == c;
    if (c >= LAY_DOCLAY0)
        return 0;
    return a == LAY_LAYALL || c == LAY_LAYALL || a == c;
}

int lr_cmppolycb(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *slot)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (!lr_drcpoly(rec->ptype))
        return 0;
    if (atlevel(w, slot) || rec->npoints <= 0)
        return 0;
    return withpoly(w, pts, rec->npoints, rec->ptype, lr_netdist(net)) < 0 ? -1 : 0;
}

int lr_cmppathcb(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int, int, int *slot)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (atlevel(w, slot))
        return 0;
    return withpath(w, pts, rec->npoints, rec->width, lr_netdist(rec->net), l_getscpartrpidx()) < 0
               ? -1
               : 0;
}

int lr_cmptextcb(void *ctx, lay_text_rec *, double x, double y, double angle, int mirror, int layer,
                 double size, const char *text, int)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (w->itext || layer >= LAY_DOCLAY0)
        return 0;
    if (lr_textrect(ctextpts, x, y, angle, mirror, size, text) != 0)
        return 0;
    return withpoly(w, ctextpts, 4, LR_POLYCOPPER, 0) < 0 ? -1 : 0;
}
