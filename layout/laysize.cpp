// Element sizes, workspace and coarse grid; see laysize.h.
#include "layout/laysize.h"

#include <math.h>
#include <string.h>

#include "layout/laykern.h"
#include "layout/layscan.h"
#include "layout/geometry/polycalc.h"

// One accumulator serves all measurements: li_clrerange empties it, the scan callbacks add boxes
// through upderange, and the caller must read the result before anything clears it again. The four
// bounds mean something only while li_erngdef is 1.
double li_erngxl, li_erngyl, li_erngxu, li_erngyu;
int li_erngdef;

void li_clrerange(void)
{
    li_erngxl = li_erngyl = li_erngxu = li_erngyu = 0.0;
    li_erngdef = 0;
}

void upderange(double lx, double ly, double ux, double uy)
{
    // The first box is copied, not merged. The zeros left by li_clrerange would otherwise count as
    // a point: a first box (5, 5)-(8, 8) would come out as (0, 0)-(8, 8).
    if (!li_erngdef) {
        li_erngxl = lx;
        li_erngyl = ly;
        li_erngxu = ux;
        li_erngyu = uy;
        li_erngdef = 1;
        return;
    }
    li_erngxl = fmin(li_erngxl, lx);
    li_erngyl = fmin(li_erngyl, ly);
    li_erngxu = fmax(li_erngxu, ux);
    li_erngyu = fmax(li_erngyu, uy);
}

// ---------------------------------------------------------------------------
// Measuring

static int sizemac(lay_macro_header *h, int, int, const char *, void *, int *)
{
    if (h->loadstate & LAY_MAC_READ) {
        double x, y, a, lx, ly, ux, uy;
        int m, lo;
        l_maccoords(&x, &y, &a, &m, &lo);
        if (l_tfrectbound(x, y, a, m, lo, h->ox, h->oy, h->lx, h->ly, h->ux, h->uy, &lx, &ly,
                          &ux, &uy) != 0)
            return -1;
        upderange(lx, ly, ux, uy);
    }
    // With the size flag set, the box just added already encloses the content and 0 keeps the scan
    // out of it. Otherwise 2 lets the scan descend, so the content is added item by item on top of
    // the stored box.
    return h->sizeflag ? 0 : 2;
}

static int sizepoly(lay_poly_rec *p, lay_poly_point *pts, int, int, int, int *)
{
    // p_polyrange leaves its result in the shared p_poly bounds, which must be used before the
    // next call overwrites them.
    if (p_polyrange(pts, p->npoints) != 0)
        return -1;
    upderange(p_polyxmin, p_polyymin, p_polyxmax, p_polyymax);
    return 0;
}

// A path covers its points with their arcs (an arc can bulge beyond its
// corners), widened by half the width.
static int sizepath(lay_path_rec *p, lay_poly_point *pts, int, int, int *)
{
    // A path without points adds nothing and the scan goes on, so it cannot make the whole
    // measurement fail.
    if (p->npoints <= 0)
        return 0;
    if (p_polyrange(pts, p->npoints) != 0)
        return -1;
    double w = p->width / 2.0;
    upderange(p_polyxmin - w, p_polyymin - w, p_polyxmax + w, p_polyymax + w);
    return 0;
}

static int sizetext(lay_text_rec *, double x, double y, double angle, int mirror, int,
                    double size, const char *text, int)
{
    double lx, ly, ux, uy;
    if (l_gettextbound(x, y, angle, mirror, size, text, &lx, &ly, &ux, &uy) != 0)
        return -1;
    upderange(lx, ly, ux, uy);
    return 0;
}

static int sizedrill(lay_drill_rec *d, double x, double y, int, int, int *)
{
    upderange(x - d->radius, y - d->radius, x + d->radius, y + d->radius);
    return 0;
}

int li_getelemsize(int idx)
{
    return l_scanpool(idx, 0, 0, 0, 0, 0, sizemac, sizepoly, sizepath, sizetext, sizedrill,
                      nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Macro boxes and workspace

static lay_macro_header *macdata(int idx)
{
    // Null for a negative or stale index lets callers pass the result of l_getrefmac unchecked.
    if (idx < 0 || idx >= pooln || pooll[idx]->type != LAY_PT_MACRO)
        return nullptr;
    return static_cast<lay_macro_header *>(pooll[idx]->data);
}

int testadjelem(int idx)
{
    // Entries for which macdata finds no macro do not hold the chain back, and an empty chain (idx
    // -1) counts as ready.
    for (int i = idx; i >= 0 && i < pooln; i = pooll[i]->next) {
        lay_macro_header *h = macdata(l_getrefmac(i));
        if (h && !h->sizeflag)
            return 0;
    }
    return 1;
}

int li_adjmacsizes(void)
{
    l_purgepool();
    int changed;
    // Each pass finishes the macros whose references are all finished. If entry 0 uses 1 and 1
    // uses 2, the passes flag 2, then 1, then 0, and a fourth finds nothing and ends the loop. A
    // macro that refers to an unflagged, unread one stays unflagged, without keeping the loop
    // running.
    do {
        changed = 0;
        for (int i = 0; i < pooln; i++) {
            lay_macro_header *h = macdata(i);
            if (!h || h->sizeflag || !(h->loadstate & LAY_MAC_READ) || !testadjelem(i))
                continue;
            li_clrerange();
            if (pooll[i]->next >= 0 && li_getelemsize(pooll[i]->next) != 0)
                return -1;
            // An empty macro leaves the accumulator empty and keeps its stored box, but is still
            // flagged so that macros using it can proceed.
            if (li_erngdef) {
                h->lx = static_cast<float>(fmin(h->lx, li_erngxl));
                h->ly = static_cast<float>(fmin(h->ly, li_erngyl));
                h->ux = static_cast<float>(fmax(h->ux, li_erngxu));
                h->uy = static_cast<float>(fmax(h->uy, li_erngyu));
            }
            h->sizeflag = 1;
            changed = 1;
        }
    } while (changed);
    return 0;
}

void li_expwsrange(void)
{
    // An empty accumulator holds zeros, which would pull the origin into the workspace.
    if (!li_erngdef)
        return;
    cp.wslx = fmin(cp.wslx, li_erngxl);
    cp.wsly = fmin(cp.wsly, li_erngyl);
    cp.wsux = fmax(cp.wsux, li_erngxu);
    cp.wsuy = fmax(cp.wsuy, li_erngyu);
}

int l_adjwssize(void)
{
    // Macro boxes come first, so that placed macros are then measured by their finished boxes. If
    // an item fails below, the workspace is still untouched.
    if (li_adjmacsizes() != 0)
        return -1;
    li_clrerange();
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (li_getelemsize(n->poolidx) != 0)
            return -1;
    li_expwsrange();
    return 0;
}

int l_poollaynum(int idx)
{
    if (idx < 0 || idx >= pooln || !pooll[idx]->data)
        return -1;
    void *d = pooll[idx]->data;
    switch (pooll[idx]->type) {
    case LAY_PT_POLY:
        return static_cast<lay_poly_rec *>(d)->layer;
    case LAY_PT_PATH:
        return static_cast<lay_path_rec *>(d)->layer;
    case LAY_PT_TEXT:
        return static_cast<lay_text_rec *>(d)->layer;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Coarse grid

static short cellmod(double v)
{
    // Taking the floor keeps negative cells in 0..16383, which fits a short: cell -1 becomes
    // 16383, where a plain remainder would stay negative.
    return static_cast<short>(v - floor(v / LAY_MGRIDN) * LAY_MGRIDN);
}

void l_convmgrid(double lo, double hi, short *clo, short *chi)
{
    // The margin puts a coordinate on a cell border into both cells: 9.6..19.2 gives cells 0..2. A
    // range across zero wraps: -9.6..0 gives -2..0, stored as (16382, 0).
    double a = floor(lo / LAY_MGRID - 0.01), b = floor(hi / LAY_MGRID + 0.01);
    // A value beyond the precision of a double (or not finite) cannot be
    // placed in a cell; it gets every cell.
    if (!isfinite(a) || !isfinite(b) || b - a >= LAY_MGRIDN || a + 1 == a || b + 1 == b) {
        *clo = 1;
        *chi = 0;
        return;
    }
    *clo = cellmod(a);
    *chi = cellmod(b);
}

int l_compmgrid(short alo, short ahi, short blo, short bhi)
{
    int awrap = alo > ahi, bwrap = blo > bhi;
    // Two wrapping ranges both contain cells 16383 and 0, so they always meet.
    if (awrap && bwrap)
        return 1;
    // With one range wrapping, reaching either of its ends is enough: (16380, 3) meets (2, 10)
    // because 3 >= 2, but misses (10, 20).
    if (awrap || bwrap)
        return ahi >= blo || bhi >= alo;
    return ahi >= blo && bhi >= alo;
}

// ---------------------------------------------------------------------------
// Texts and placed macros against the workspace

int l_gettextbound(double x, double y, double angle, int mirror, double size,
                   const char *text, double *lx, double *ly, double *ux, double *uy)
{
    double s = fabs(size);
    double n = static_cast<double>(strlen(text));
    return l_tfrectbound(x, y, angle, mirror, 0, 0, 0, 0, 0, 64 * s * n, 96 * s, lx, ly, ux,
                         uy);
}

static int inws(double lx, double ly, double ux, double uy)
{
    return lx >= cp.wslx && ly >= cp.wsly && ux <= cp.wsux && uy <= cp.wsuy;
}

int l_chktextbound(double x, double y, double angle, int mirror, double size,
                   const char *text)
{
    double lx, ly, ux, uy;
    if (l_gettextbound(x, y, angle, mirror, size, text, &lx, &ly, &ux, &uy) != 0)
        return 0;
    // A box that could not be computed has already returned 0 above, so callers cannot tell it
    // from a text outside the workspace.
    return inws(lx, ly, ux, uy);
}

int l_chkmacbound(double x, double y, double angle, int mirror, int layoff, int idx)
{
    // The test uses the header's box alone, so for a macro that li_adjmacsizes has not yet
    // enlarged, content outside the stored box goes unnoticed.
    lay_macro_header *h = macdata(idx);
    if (!h)
        return 0;
    double lx, ly, ux, uy;
    if (l_tfrectbound(x, y, angle, mirror, layoff, h->ox, h->oy, h->lx, h->ly, h->ux, h->uy,
                      &lx, &ly, &ux, &uy) != 0)
        return 0;
    return inws(lx, ly, ux, uy);
}
