// The plain polygon crossing test; see polywalk.h.
#include "testsupport/polywalk.h"

#include <math.h>

namespace {

inline int nextpt(int i, int n)
{
    return i + 1 >= n ? 0 : i + 1;
}

struct pbox {
    double xmin, ymin, xmax, ymax;
};

enum { BEST_NONE, BEST_LINE, BEST_ARC, BEST_VERTEX };

// The signed distance query over a table, as p_tabdist gave it.
double dtabdist(const pdist_entry *t, int n, double x, double y)
{
    if (n <= 0)
        return 0;
    double best = 0;                // a squared distance for a vertex
    int sort = BEST_NONE;
    bool inside = false;
    bool best0 = false;             // best is the vertex of entry 0
    bool covered = false;           // the previous entry's edge covered P
    for (int i = 0; i < n; i++) {
        const pdist_entry &e = t[i];
        bool cov;
        double cand = 0, perp = 0, q = 0, c1 = 0, c2 = 0, tol = 0;
        double dx, dy;
        if (e.edgekind == PD_ARC) {
            dx = x - e.a;
            dy = y - e.b;
            tol = 0.0001 * e.radius * (fabs(dx) + fabs(dy));
            c1 = dx * e.d - dy * e.c;
            c2 = dx * e.f - dy * e.e;
            bool s = c1 <= tol, p = c2 < -tol;
            if (s != p) {
                cov = s;
            } else {
                double ed = e.e * dx + e.f * dy, sd = e.c * dx + e.d * dy;
                cov = s ? ed < sd : ed >= sd;
            }
            if (cov) {
                q = sqrt(dx * dx + dy * dy) - e.radius;
                cand = fabs(q);
            }
        } else {
            dx = x - e.vx;
            dy = y - e.vy;
            double along;
            switch (e.edgekind) {
            case PD_RIGHT: along = dx; perp = dy; break;
            case PD_LEFT: along = -dx; perp = -dy; break;
            case PD_UP: along = dy; perp = -dx; break;
            case PD_DOWN: along = -dy; perp = dx; break;
            default:
                along = dx * e.a + dy * e.b;
                perp = e.a * dy - e.b * dx;
                break;
            }
            cov = -P_EPS <= along && along <= e.c + P_EPS;
            cand = fabs(perp);
        }
        if (cov) {
            bool isarc = e.edgekind == PD_ARC;
            bool win;
            if (sort == BEST_NONE)
                win = true;
            else if (sort == BEST_VERTEX)
                win = cand * cand <= best - (best0 && i == n - 1 ? 0 : 0.0001);
            else if (sort == BEST_ARC)
                win = isarc ? cand <= best : cand <= best - P_EPS;
            else
                win = isarc ? cand <= best + P_EPS : cand <= best;
            if (win) {
                best = cand;
                best0 = false;
                if (!isarc) {
                    sort = BEST_LINE;
                    inside = perp > 0;
                } else {
                    sort = BEST_ARC;
                    bool ccw = !e.swapped;
                    inside = ccw ? q < 0 : q >= 0;
                    if (q > 0) {
                        // Near the end of an arc that meets a straight edge
                        // at a junction the arc decides the side.
                        int fs = e.junction, fe = t[i + 1 < n ? i + 1 : 0].junction;
                        if (e.swapped) {
                            int f = fs;
                            fs = fe;
                            fe = f;
                        }
                        if ((fs && fabs(c1) <= tol) || (fe && fabs(c2) <= tol))
                            inside = ccw;
                    }
                }
            }
            covered = true;
            continue;
        }
        if (!covered) {
            dx = x - e.vx;
            dy = y - e.vy;
            double d2 = dx * dx + dy * dy;
            double b2 = sort == BEST_VERTEX ? best : best * best;
            if (sort == BEST_NONE || d2 < b2 + 0.0001) {
                best = d2;
                sort = BEST_VERTEX;
                inside = e.reflex;
                best0 = i == 0;
            }
        }
        covered = false;
    }
    if (sort == BEST_VERTEX)
        best = sqrt(best);
    return inside ? -best : best;
}

// One edge of a polygon: from the corner (x1, y1) to the next corner, through
// the centre when it is an arc.
struct pedge {
    double x1, y1, x2, y2;
    double cx, cy;
    int arc;                    // 0 straight, else 1
    int cw;                     // arc: 1 for a clockwise arc
};

void polyedge(const lay_poly_point *pl, int n, int i, pedge *e)
{
    int j = nextpt(i, n);
    e->x1 = pl[i].x;
    e->y1 = pl[i].y;
    e->cx = e->cy = 0;
    e->cw = 0;
    e->arc = pl[j].kind != P_CORNER;
    if (e->arc) {
        e->cx = pl[j].x;
        e->cy = pl[j].y;
        e->cw = pl[j].kind == P_CW;
        j = nextpt(j, n);
    }
    e->x2 = pl[j].x;
    e->y2 = pl[j].y;
}

// Box of an edge: the segment's box, or the whole circle of an arc.
void edgebox(const pedge *e, pbox *b)
{
    if (e->arc) {
        double dx = e->x1 - e->cx, dy = e->y1 - e->cy;
        double r = sqrt(dx * dx + dy * dy);
        b->xmin = e->cx - r;
        b->xmax = e->cx + r;
        b->ymin = e->cy - r;
        b->ymax = e->cy + r;
    } else {
        b->xmin = fmin(e->x1, e->x2);
        b->xmax = fmax(e->x1, e->x2);
        b->ymin = fmin(e->y1, e->y2);
        b->ymax = fmax(e->y1, e->y2);
    }
}

bool boxapart(const pbox *a, const pbox *b)
{
    return a->xmax < b->xmin || b->xmax < a->xmin || a->ymax < b->ymin || b->ymax < a->ymin;
}

int edgecross(const pedge *a, const pedge *b)
{
    if (!a->arc && !b->arc)
        return p_crsegseg(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2);
    if (!a->arc)
        return p_crsegarc(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2,
                          b->cx, b->cy, b->cw);
    if (!b->arc)
        return p_crsegarc(b->x1, b->y1, b->x2, b->y2, a->x1, a->y1, a->x2, a->y2,
                          a->cx, a->cy, a->cw);
    return p_crarcarc(a->x1, a->y1, a->x2, a->y2, a->cx, a->cy, a->cw,
                      b->x1, b->y1, b->x2, b->y2, b->cx, b->cy, b->cw);
}

// 1 when a corner of b lies inside or on a, 0 when none does; table errors.
int cornerinside(const lay_poly_point *a, int na, const lay_poly_point *b, int nb)
{
    pdist_table t;
    int r = p_tabdinit(&t, a, na);
    if (r < 0)
        return r;
    for (int i = 0; i < nb && r == 0; i++)
        if (b[i].kind == P_CORNER && dtabdist(t.ent, t.n, b[i].x, b[i].y) <= 0)
            r = 1;
    p_tabdterm(&t);
    return r;
}

int crosspoly(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                     bool contain)
{
    if (p_polyrange(a, na) < 0)
        return -1;
    pbox ba = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    if (p_polyrange(b, nb) < 0)
        return -1;
    pbox bb = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    if (boxapart(&ba, &bb))
        return 0;
    if (contain) {
        int r = cornerinside(a, na, b, nb);
        if (r == 0)
            r = cornerinside(b, nb, a, na);
        if (r != 0)
            return r;
    }
    const lay_poly_point *out = a, *in = b;
    int nout = na, nin = nb;
    const pbox *inbox = &bb;
    if (nb > na) {
        out = b, in = a;
        nout = nb, nin = na;
        inbox = &ba;
    }
    for (int i = 0; i < nout; i++) {
        if (out[i].kind != P_CORNER)
            continue;
        pedge eo;
        pbox eb;
        polyedge(out, nout, i, &eo);
        edgebox(&eo, &eb);
        if (boxapart(&eb, inbox))
            continue;
        for (int k = 0; k < nin; k++) {
            if (in[k].kind != P_CORNER)
                continue;
            pedge ei;
            polyedge(in, nin, k, &ei);
            if (edgecross(&eo, &ei) > 0)
                return 1;
        }
    }
    return 0;
}

} // namespace

int bg_crosspolywalk(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                     int contain)
{
    return crosspoly(a, na, b, nb, contain != 0);
}

double bg_tabdistwalk(const pdist_table *t, double x, double y)
{
    return dtabdist(t->ent, t->n, x, y);
}
