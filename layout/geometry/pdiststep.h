// The steps of the signed distance walk over a distance table, shared by the
// plain walk (every entry in table order) and the indexed walk of the
// polygon crossing test (which skips entries that cannot win). Internal to
// the polygon code.
//
// The walk keeps the best candidate so far (pd_best). Each entry, in table
// order, offers one candidate or none:
//   - its edge, when the edge covers the point (value |perp| or |q|);
//   - else its corner, when the previous entry's edge did not cover the
//     point either (value the squared distance);
//   - else nothing.
// Whether a candidate wins depends only on the candidate, its entry index
// and the best so far; a win replaces the whole best. So an entry that
// cannot win may be skipped without changing the result.
#ifndef LAYOUT_PDISTSTEP_H
#define LAYOUT_PDISTSTEP_H

#include <math.h>

#include "layout/geometry/polycalc.h"

enum { PD_BEST_NONE, PD_BEST_LINE, PD_BEST_ARC, PD_BEST_VERTEX };

struct pd_best {
    double best;                // the value; squared for a vertex
    int sort;                   // PD_BEST_*
    bool inside;
    bool best0;                 // best is the vertex of entry 0
};

// An entry's edge seen from the point.
struct pd_edge {
    bool cov;                   // the edge covers the point
    double cand;                // covered: the candidate value
    double perp, q, c1, c2, tol;
};

static inline void pd_bestinit(pd_best *b)
{
    b->best = 0;
    b->sort = PD_BEST_NONE;
    b->inside = false;
    b->best0 = false;
}

static inline void pd_edgeeval(const pdist_entry &e, double x, double y, pd_edge *v)
{
    v->cand = v->perp = v->q = v->c1 = v->c2 = v->tol = 0;
    if (e.edgekind == PD_ARC) {
        double dx = x - e.a, dy = y - e.b;
        v->tol = 0.0001 * e.radius * (fabs(dx) + fabs(dy));
        v->c1 = dx * e.d - dy * e.c;
        v->c2 = dx * e.f - dy * e.e;
        bool s = v->c1 <= v->tol, p = v->c2 < -v->tol;
        if (s != p) {
            v->cov = s;
        } else {
            double ed = e.e * dx + e.f * dy, sd = e.c * dx + e.d * dy;
            v->cov = s ? ed < sd : ed >= sd;
        }
        if (v->cov) {
            v->q = sqrt(dx * dx + dy * dy) - e.radius;
            v->cand = fabs(v->q);
        }
        return;
    }
    double dx = x - e.vx, dy = y - e.vy;
    double along;
    switch (e.edgekind) {
    case PD_RIGHT: along = dx; v->perp = dy; break;
    case PD_LEFT: along = -dx; v->perp = -dy; break;
    case PD_UP: along = dy; v->perp = -dx; break;
    case PD_DOWN: along = -dy; v->perp = dx; break;
    default:
        along = dx * e.a + dy * e.b;
        v->perp = e.a * dy - e.b * dx;
        break;
    }
    v->cov = -P_EPS <= along && along <= e.c + P_EPS;
    v->cand = fabs(v->perp);
}

// Whether the covering edge of entry i (of n) beats the best so far.
static inline bool pd_edgewins(const pd_best *b, bool isarc, double cand, int i, int n)
{
    if (b->sort == PD_BEST_NONE)
        return true;
    if (b->sort == PD_BEST_VERTEX)
        return cand * cand <= b->best - (b->best0 && i == n - 1 ? 0 : 0.0001);
    if (b->sort == PD_BEST_ARC)
        return isarc ? cand <= b->best : cand <= b->best - P_EPS;
    return isarc ? cand <= b->best + P_EPS : cand <= b->best;
}

// Makes the covering edge of entry i the best.
static inline void pd_edgetake(pd_best *b, const pdist_entry *t, int n, int i, const pd_edge &v)
{
    const pdist_entry &e = t[i];
    b->best = v.cand;
    b->best0 = false;
    if (e.edgekind != PD_ARC) {
        b->sort = PD_BEST_LINE;
        b->inside = v.perp > 0;
        return;
    }
    b->sort = PD_BEST_ARC;
    bool ccw = !e.swapped;
    b->inside = ccw ? v.q < 0 : v.q >= 0;
    if (v.q > 0) {
        // Near the end of an arc that meets a straight edge at a junction
        // the arc decides the side.
        int fs = e.junction, fe = t[i + 1 < n ? i + 1 : 0].junction;
        if (e.swapped) {
            int f = fs;
            fs = fe;
            fe = f;
        }
        if ((fs && fabs(v.c1) <= v.tol) || (fe && fabs(v.c2) <= v.tol))
            b->inside = ccw;
    }
}

// Whether the corner of an entry, at squared distance d2, beats the best.
static inline bool pd_vertexwins(const pd_best *b, double d2)
{
    double b2 = b->sort == PD_BEST_VERTEX ? b->best : b->best * b->best;
    return b->sort == PD_BEST_NONE || d2 < b2 + 0.0001;
}

static inline void pd_vertextake(pd_best *b, const pdist_entry &e, int i, double d2)
{
    b->best = d2;
    b->sort = PD_BEST_VERTEX;
    b->inside = e.reflex;
    b->best0 = i == 0;
}

static inline double pd_vertexd2(const pdist_entry &e, double x, double y)
{
    double dx = x - e.vx, dy = y - e.vy;
    return dx * dx + dy * dy;
}

// An index over a distance table for many queries of one table (the
// containment test asks for every corner of the other polygon): the same
// results as p_tabdist, walking only the entries that may win. Small tables,
// and tables with coordinates that are not finite, are walked plainly.
struct pd_index {
    void *tree;                 // null: the plain walk
    const pdist_table *tab;
};

// 0, or -2 when memory is short; the table must outlive the index.
int pd_indexinit(pd_index *ix, const pdist_table *t);
double pd_indexdist(const pd_index *ix, double x, double y);
void pd_indexterm(pd_index *ix);

static inline double pd_result(const pd_best *b)
{
    double best = b->sort == PD_BEST_VERTEX ? sqrt(b->best) : b->best;
    return b->inside ? -best : best;
}

#endif
