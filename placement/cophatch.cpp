// Hatching of copper areas: a copper polygon becomes a hatched copper
// polygon (type 8) whose slot chains hatch paths at 45 degrees (and at 135
// degrees for grid hatch) on a grid of the line spacing anchored at the
// element origin, so that the hatches of neighbouring areas line up.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memalloc.h"
#include "layout/geometry/polyext.h"
#include "placement/copfill.h"
#include "placement/copfill_int.h"

// Turns a picked copper polygon into a type 8 copy with its hatch lines as separate path records.
// ehatcharea makes the copy, polyhatch cuts a family of parallel lines against the shrunk outline
// for each layer and angle, and chainhatpath hangs every resulting piece on the copy's pool slot.
// The slot must exist before the hatching starts, while the figure node is made only after all
// paths are chained. The picked area is deleted last, so a failure on the way leaves it in place.
double ch_spacing = 48.0;
double ch_width = 0.3 * 37.795275590551185;
int ch_mode;

// A hatch path of n points chained at the head of the polygon slot's hatch
// chain (chainhatpath). 0 or -1.
static int chainhatpath(int polyslot, const lay_poly_point *pts, int n, double width, int layer)
{
    lay_path_rec *p =
        static_cast<lay_path_rec *>(l_dimdatablk(n, sizeof(lay_path_rec), sizeof(lay_poly_point)));
    if (!p)
        return -1;
    p->width = (float)width;
    p->layer = layer;
    p->net = -1;
    p->npoints = n;
    memcpy(p->points, pts, (size_t)n * sizeof *pts);
    int idx = l_creapool(p, LAY_PT_PATH);
    if (idx < 0) {
        m_free(p);
        return -1;
    }
    // The new path goes in front of the former head, so the chain holds the paths in reverse order
    // of creation.
    pooll[idx]->next = pooll[polyslot]->sub;
    pooll[polyslot]->sub = idx;
    return 0;
}

int polyhatch(int polyslot, const lay_poly_point *pts, int n, double ox, double oy,
              double angle, double spacing, double width, int layer, int outline)
{
    if (n < 3 || spacing <= 0)
        return 0;
    double x0 = pts[0].x, y0 = pts[0].y;
    double s = sin(angle), c = cos(angle);
    double ac = fabs(c), as = fabs(s);
    // The larger of the two components becomes the divisor below. It is at least about 0.7, so
    // lines parallel to an axis cause no division by zero.
    int alongx = ac > as;
    lay_poly_point *sh = nullptr;
    int sn = 0;
    // Shrinking by half the line width keeps the edges of the drawn lines within the original
    // outline. An area too narrow for that yields no hatch and counts as success.
    int r = pe_expredpoly(&sh, &sn, pts, n, -width / 2, 1, PE_CHKFULL);
    if (r == -1 || (r == 0 && sn <= 0)) {
        m_free(sh);
        return 0;
    }
    if (r) {
        cf_message(CF_MEMMSG);
        return -1;
    }
    p_polyrange(pts, n);
    double bx[2] = {p_polyxmin, p_polyxmax}, by[2] = {p_polyymin, p_polyymax};
    double dmin = HUGE_VAL, dmax = -HUGE_VAL;
    for (double x : bx)
        for (double y : by) {
            // Signed distance of a box corner from the line through (ox, oy) at the given angle;
            // the smallest and largest value bound the lines needed.
            double d = (y - oy) * c - (x - ox) * s;
            dmin = std::min(dmin, d);
            dmax = std::max(dmax, d);
        }
    // Line k lies at distance k * spacing from the origin, whatever the polygon. For a box 0..96
    // in x and y, origin 0, 45 degrees and spacing 48, d runs from -67.9 to 67.9, which gives k
    // from -3 to 3 with one spare line at each end.
    long kfirst = (long)floor(dmin / spacing) - 1, klast = (long)ceil(dmax / spacing) + 1;
    double *par = nullptr;
    int parn = 0, parmax = 0;
    int rc = 0;
    for (long k = kfirst; k <= klast && !rc; k++) {
        double t = (double)k * spacing;
        double xr = ox - t * s, yr = oy + t * c;
        double sx, sy, ex, ey;
        if (alongx) {
            sx = bx[0];
            sy = yr + s * (bx[0] - xr) / ac;
            ex = bx[1];
            ey = yr + s * (bx[1] - xr) / ac;
        } else {
            sx = xr + c * (by[0] - yr) / as;
            sy = by[0];
            ex = xr + c * (by[1] - yr) / as;
            ey = by[1];
        }
        parn = 0;
        for (int i = 0; i < sn && !rc; i++) {
            if (sh[i].kind != 0)
                continue;
            // An edge runs from corner to corner; a centre between them makes it an arc. The
            // modulo closes the outline, also when the centre of the last arc sits at index 0.
            int j = (i + 1) % sn, m = -1;
            if (sh[j].kind != 0) {
                m = j;
                j = (j + 1) % sn;
            }
            int cn = m < 0 ? p_crsegseg(sx, sy, ex, ey, sh[i].x, sh[i].y, sh[j].x, sh[j].y)
                           : p_crsegarc(sx, sy, ex, ey, sh[i].x, sh[i].y, sh[j].x, sh[j].y,
                                        sh[m].x, sh[m].y, sh[m].kind == 2);
            // The crossing points arrive in globals that the next crossing call may overwrite, so
            // they are copied first.
            double cx[2] = {p_crp1x, p_crp2x}, cy[2] = {p_crp1y, p_crp2y};
            for (int q = 0; q < cn; q++) {
                if (parn == parmax) {
                    double *np =
                        static_cast<double *>(m_realloc(par, (size_t)(parmax + 100) * sizeof *par));
                    if (!np) {
                        cf_message(CF_MEMMSG);
                        rc = -1;
                        break;
                    }
                    par = np;
                    parmax += 100;
                }
                // The position is stored as a length along the line from (sx, sy), so that
                // crossings can be sorted by one number and turned back into points.
                par[parn++] = alongx ? (cx[q] - sx) / ac : (cy[q] - sy) / as;
            }
        }
        // An odd number of crossings cannot be paired into inside stretches, so such a line gets
        // no hatch.
        if (rc || parn == 0 || parn % 2)
            continue;
        std::sort(par, par + parn);
        // Sorted crossings alternate between entering and leaving the copper: 10, 40, 60, 90 give
        // the pieces 10 to 40 and 60 to 90, with the gap left open.
        for (int q = 0; q + 1 < parn && !rc; q += 2) {
            lay_poly_point seg[2];
            for (int e = 0; e < 2; e++) {
                double p = par[q + e];
                double px = alongx ? sx + p * ac : sx + p * c;
                double py = alongx ? sy + p * s : sy + p * as;
                seg[e] = {(float)(px - x0), (float)(py - y0), 0};
            }
            rc = chainhatpath(polyslot, seg, 2, width, layer);
        }
    }
    m_free(par);
    if (!rc && outline) {
        // The outline path has to start at a corner. If index 0 is an arc centre, the copy starts
        // at 1 and ends with points 0 and 1, which closes the last arc; either way it holds sn + 1
        // points.
        int first = sh[0].kind != 0 ? 1 : 0;
        int on = sn - first + 1 + first;
        lay_poly_point *o = static_cast<lay_poly_point *>(m_malloc((size_t)on * sizeof *o));
        if (!o) {
            rc = -1;
        } else {
            int k = 0;
            for (int i = first; i < sn; i++)
                o[k++] = sh[i];
            o[k++] = sh[0];
            if (first)
                o[k++] = sh[1];
            for (int i = 0; i < k; i++) {
                o[i].x = (float)(o[i].x - x0);
                o[i].y = (float)(o[i].y - y0);
            }
            rc = chainhatpath(polyslot, o, k, width, layer);
            m_free(o);
        }
    }
    m_free(sh);
    return rc;
}

int ehatcharea(lay_figure_node *picked)
{
    cf_errstat = 0;
    if (!picked || picked->poolidx < 0 || picked->poolidx >= pooln)
        return 1;
    lay_pool_entry *e = pooll[picked->poolidx];
    if (e->type != LAY_PT_POLY || !e->data)
        return 1;
    const lay_poly_rec *src = static_cast<const lay_poly_rec *>(e->data);
    if (src->ptype != 1 && src->ptype != 4)
        return 1;
    l_savestate();
    lay_poly_rec *cpy = static_cast<lay_poly_rec *>(
        l_copydatablk(src, src->npoints, sizeof(lay_poly_rec), sizeof(lay_poly_point)));
    if (!cpy) {
        cf_message(CF_MEMMSG);
        cf_errstat = CF_EMEM;
        return -1;
    }
    cpy->ptype = 8;
    if (cpy->layer == LAY_LAYTOP)
        cpy->layer = cp.toplayer;
    int slot = l_creapool(cpy, LAY_PT_POLY);
    if (slot < 0) {
        m_free(cpy);
        cf_message(CF_MEMMSG);
        cf_errstat = CF_EMEM;
        return -1;
    }
    int lo, hi;
    cf_layrange(cpy->layer, &lo, &hi);
    int r = 0;
    for (int l = lo; l <= hi && !r; l++) {
        // Only this first pass asks for the outline, so grid hatch does not chain it twice.
        r = polyhatch(slot, cpy->points, cpy->npoints, cp.wsox, cp.wsoy, M_PI / 4, ch_spacing,
                      ch_width, l, 1);
        if (!r && ch_mode == 1)
            r = polyhatch(slot, cpy->points, cpy->npoints, cp.wsox, cp.wsoy, 3 * M_PI / 4,
                          ch_spacing, ch_width, l, 0);
    }
    lay_figure_node *node = nullptr;
    if (!r) {
        node = l_creafiglist(l_flinsptr(slot), slot);
        if (!node)
            cf_message(CF_MEMMSG);
    }
    if (!node) {
        pooll[slot]->refs = 0;  // the copy and its paths go with the next purge
        cf_errstat = CF_EMEM;
        return -1;
    }
    cf_delnode(picked);
    if (cf_drawhook)
        cf_drawhook(cf_drawctx, node, 0);
    return 0;
}
