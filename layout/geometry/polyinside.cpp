// Containment of the corners of one polygon in another; see polyinside.h.
//
// Why the point-in-polygon answer is the walk's answer far from the
// outline. The signed distance walk (pdiststep.h) lets every table entry
// offer a candidate -- an edge that covers the point, or a corner that no
// neighbouring edge covers -- and keeps a best one under biased
// comparisons; its sign is the winner's side (inside: the point left of
// the winning edge, or the winning corner reflex). For a polygon without
// arcs, the nearest candidate m is at most the point's distance D from the
// outline plus 0.01 (a skewed edge, one within P_EPS of an axis, is taken
// as lying on the axis through its first corner), and after that
// candidate's turn the best can only grow by corners that win by less than
// 0.0001 on the square each: the winner's value w stays below
// m + 0.0001 (1 + n) / (2 m) for n corners, which pi_far keeps at 0.02.
// A winner on the wrong side would then need one of:
//   - an edge that covers an outside point from its inner side: the segment
//     from the point to its foot enters the polygon just before the edge and
//     so crosses the outline within w - D + 0.03 (at most 0.05) of the
//     edge; that is an edge that does not meet this one closer than 0.08
//     (refused), or the neighbouring edge at a convex corner, where an edge
//     of at least 0.1 and a turn back of at most 120 degrees make the
//     neighbour's candidate or its far corner nearer by more than w - D;
//   - a reflex corner V that neither neighbouring edge covers, with the
//     point in the wedge behind V, inside the polygon near V: the outline
//     then crosses the line to the point within w - D of V (refused as
//     above);
//   - such a corner V with the point beyond the far end of a neighbouring
//     edge: that edge's other corner U is nearer by at least the square of
//     the edge's length, and U's candidate (the corner itself, or the edge
//     that covers the point there, comes right before or after V's in the
//     table) takes V's place -- unless that edge is a skewed edge ending at
//     U, whose value at the point exceeds the distance to U by up to its
//     skew. Then that skewed edge's value is within 0.03 of m.
// The same holds with inside and outside exchanged. So a far point at which
// no skewed edge can be among the nearest candidates has the sign of the
// point-in-polygon answer, and a point-in-polygon answer by crossings of a
// ray is exact there (every crossing lies farther away than the rounding
// of its abscissa).
#include "layout/geometry/polyinside.h"

#include <math.h>

#include <algorithm>

#include "base/memalloc.h"
#include "layout/geometry/pdiststep.h"

namespace {

#define PI_MINEDGE2 0.01        // shortest edge, squared
#define PI_THICK 0.08           // edges that do not meet keep this apart
#define PI_GENTLE 0.9599        // 55 degrees: the turning of a stretch whose
                                // edges keep PI_THICK apart by themselves
#define PI_MAXSCALE 1e6         // coordinates beyond leave too little room
                                // for the margins above
#define PI_SKEWKEEP 512         // skewed edges noted by the guard's pass

inline double dmin(double a, double b)
{
    return a < b ? a : b;
}

inline double dmax(double a, double b)
{
    return a > b ? a : b;
}

inline double fboxdist2(const pt_fbox *a, const pt_fbox *b)
{
    pt_box bb = {b->xmin, b->ymin, b->xmax, b->ymax};
    return pt_fboxdist2(a, &bb);
}

// ---------------------------------------------------------------------------
// The kind of polygon

// Turning of stretches of consecutive edges: turn[k] sums a bound of the
// turning angle at the corners 1..k (corner v lies between edges v - 1 and
// v); t0 is the bound at corner 0.
struct gwork {
    const pt_tree *t;
    float *turn;
    double t0;
};

// The diamond angle of direction (dx, dy), 0..4 for a full turn.
inline float diamond(float dx, float dy)
{
    if (dy >= 0)
        return dx >= 0 ? dy / (dx + dy) : 1 - dx / (dy - dx);
    return dx < 0 ? 2 - dy / (-dx - dy) : 3 + dx / (dx - dy);
}

// Turning of the edges lo, lo + 1, ..., hi (indices modulo m, lo != hi):
// the corners between them.
double stretchturn(const gwork *g, int lo, int hi)
{
    if (lo < hi)
        return static_cast<double>(g->turn[hi]) - g->turn[lo];
    int m = g->t->m;
    return static_cast<double>(g->turn[m - 1]) - g->turn[lo] + g->t0 + g->turn[hi];
}

// Edges lo..hi (cyclic) turn so little that no two of them that do not
// meet come closer than PI_THICK: their directions lie within 55 degrees,
// so along the middle direction every edge advances at least 0.1 cos 27.5.
bool gentle(const gwork *g, int lo, int hi)
{
    return stretchturn(g, lo, hi) < PI_GENTLE;
}

void corner(const pt_tree *t, int k, double *x, double *y)
{
    const lay_poly_point &p = t->pl[k >= t->m ? k - t->m : k];
    *x = p.x;
    *y = p.y;
}

double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

double ptseg2(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double u = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    u = u < 0 ? 0 : u > 1 ? 1 : u;
    double ex = ax + u * dx - px, ey = ay + u * dy - py;
    return ex * ex + ey * ey;
}

// Edges j and k come closer than PI_THICK.
bool tooclose(const pt_tree *t, int j, int k)
{
    double a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y;
    corner(t, j, &a1x, &a1y);
    corner(t, j + 1, &a2x, &a2y);
    corner(t, k, &b1x, &b1y);
    corner(t, k + 1, &b2x, &b2y);
    pt_box ba = {dmin(a1x, a2x), dmin(a1y, a2y), dmax(a1x, a2x), dmax(a1y, a2y)};
    pt_box bb = {dmin(b1x, b2x), dmin(b1y, b2y), dmax(b1x, b2x), dmax(b1y, b2y)};
    if (pt_boxdist2(&ba, &bb) >= PI_THICK * PI_THICK)
        return false;
    double o1 = orient(a1x, a1y, a2x, a2y, b1x, b1y), o2 = orient(a1x, a1y, a2x, a2y, b2x, b2y);
    double o3 = orient(b1x, b1y, b2x, b2y, a1x, a1y), o4 = orient(b1x, b1y, b2x, b2y, a2x, a2y);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
        return true;
    double d = dmin(dmin(ptseg2(a1x, a1y, b1x, b1y, b2x, b2y), ptseg2(a2x, a2y, b1x, b1y, b2x, b2y)),
                    dmin(ptseg2(b1x, b1y, a1x, a1y, a2x, a2y), ptseg2(b2x, b2y, a1x, a1y, a2x, a2y)));
    return d < PI_THICK * PI_THICK;
}

// Two edges j < k that do not meet, and whose stretch either way round
// turns too much to keep them apart by itself.
bool pairbad(const gwork *g, int j, int k)
{
    int m = g->t->m;
    if (k - j < 2 || (j == 0 && k == m - 1))
        return false;
    if (gentle(g, j, k) || gentle(g, k, j))
        return false;
    return tooclose(g->t, j, k);
}

// Every pair of edges that do not meet keeps PI_THICK apart: pairs of
// nodes, the first node's edges before the second's, are passed over when
// their boxes lie farther apart or when they form one gentle stretch.
bool thick(const gwork *g)
{
    const pt_tree *t = g->t;
    int m = t->m;
    struct pr {
        int a, b;
    };
    pr stack[4 * PT_STACK];
    int sp = 0;
    stack[sp++] = {1, 1};
    while (sp > 0) {
        pr p = stack[--sp];
        if (fboxdist2(&t->node[p.a], &t->node[p.b]) >= PI_THICK * PI_THICK)
            continue;
        int alo, ahi, blo, bhi;
        pt_noderange(t, p.a, &alo, &ahi);
        pt_noderange(t, p.b, &blo, &bhi);
        if (alo >= ahi || blo >= bhi)
            continue;
        if (p.a == p.b) {
            if (ahi - alo < 2 || gentle(g, alo, ahi - 1))
                continue;
        } else if ((ahi == blo && gentle(g, alo, bhi - 1)) ||
                   (alo == 0 && bhi == m && gentle(g, blo, ahi - 1))) {
            continue;
        }
        bool aleaf = p.a >= t->size, bleaf = p.b >= t->size;
        if (aleaf && bleaf) {
            for (int j = alo; j < ahi; j++)
                for (int k = p.a == p.b ? j + 1 : blo; k < bhi; k++)
                    if (pairbad(g, j, k))
                        return false;
            continue;
        }
        if (sp + 3 > 4 * PT_STACK)
            return false;               // deeper than any tree built here
        if (p.a == p.b) {
            stack[sp++] = {2 * p.a, 2 * p.a};
            stack[sp++] = {2 * p.a, 2 * p.a + 1};
            stack[sp++] = {2 * p.a + 1, 2 * p.a + 1};
        } else if (!aleaf && (bleaf || ahi - alo >= bhi - blo)) {
            stack[sp++] = {2 * p.a, p.b};
            stack[sp++] = {2 * p.a + 1, p.b};
        } else {
            stack[sp++] = {p.a, 2 * p.b};
            stack[sp++] = {p.a, 2 * p.b + 1};
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Queries on the tree of a polygon without arcs

// Some edge box of t lies within d of box q.
bool near(const pt_tree *t, const pt_box *q, double d)
{
    double d2 = d * d;
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        if (pt_fboxdist2(&t->node[j], q) > d2)
            continue;
        if (j < t->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(t, j), hi = pt_leafhi(t, j); k < hi; k++) {
            pt_edge e;
            pt_box b;
            pt_treeedge(t, k, &e);
            pt_widebox(t, &e, &b);
            if (pt_boxdist2(&b, q) <= d2)
                return true;
        }
    }
    return false;
}

// Squared distance from (x, y) to the nearest edge box of t.
double nearest2(const pt_tree *t, double x, double y)
{
    pt_box q = {x, y, x, y};
    double best = HUGE_VAL;
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        if (pt_fboxdist2(&t->node[j], &q) >= best)
            continue;
        if (j < t->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(t, j), hi = pt_leafhi(t, j); k < hi; k++) {
            pt_edge e;
            pt_box b;
            pt_treeedge(t, k, &e);
            pt_widebox(t, &e, &b);
            best = dmin(best, pt_boxdist2(&b, &q));
        }
    }
    return best;
}

// Whether (x, y) lies inside the polygon of t, by the crossings of the ray
// towards +x (an edge counts when its ends lie on different sides of y,
// the upper side open). Exact for a point far from every edge.
bool inpoly(const pt_tree *t, double x, double y)
{
    bool odd = false;
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        const pt_fbox &b = t->node[j];
        if (b.ymax <= y || b.ymin > y || b.xmax < x)
            continue;
        if (j < t->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(t, j), hi = pt_leafhi(t, j); k < hi; k++) {
            double x1, y1, x2, y2;
            corner(t, k, &x1, &y1);
            corner(t, k + 1, &x2, &y2);
            if ((y1 > y) == (y2 > y))
                continue;
            double xi = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
            if (xi > x)
                odd = !odd;
        }
    }
    return odd;
}

// Whether some edge of t (the segment itself) comes closer than r to
// (x, y).
bool within(const pt_tree *t, double x, double y, double r)
{
    pt_box q = {x, y, x, y};
    double r2 = r * r;
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        if (pt_fboxdist2(&t->node[j], &q) >= r2)
            continue;
        if (j < t->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(t, j), hi = pt_leafhi(t, j); k < hi; k++) {
            double x1, y1, x2, y2;
            corner(t, k, &x1, &y1);
            corner(t, k + 1, &x2, &y2);
            if (ptseg2(x, y, x1, y1, x2, y2) < r2)
                return true;
        }
    }
    return false;
}

// Whether edge k lies within P_EPS of an axis without lying on it.
bool skewed(const pt_tree *t, int k)
{
    double x1, y1, x2, y2;
    corner(t, k, &x1, &y1);
    corner(t, k + 1, &x2, &y2);
    double dx = x2 - x1, dy = y2 - y1;
    return fabs(dx) <= P_EPS ? dx != 0 : fabs(dy) <= P_EPS && dy != 0;
}

// Whether corner k is reflex, as the distance table decides it for a
// corner between two straight edges.
bool reflexat(const pt_tree *t, int k)
{
    int m = t->m;
    double px, py, vx, vy, nx, ny;
    corner(t, (k + m - 1) % m, &px, &py);
    corner(t, k % m, &vx, &vy);
    corner(t, (k + 1) % m, &nx, &ny);
    double ax = px - vx, ay = py - vy, bx = nx - vx, by = ny - vy;
    return ay * bx - ax * by < -P_EPS;
}

// The strip of edge k when the edge is skewed and its exception can give
// a far point in the strip the wrong sign: 0 or 1 for the direction of the
// strip (the strip in *st), -1 when not. The exception's winner is corner
// k + 2, whose candidate beats the skewed edge's inflated one; it harms only
// when that corner's side differs from the side the points of the strip
// lie on (the edge's inner side: inside).
int harmful(const pt_tree *t, int k, pi_strip *st)
{
    if (!skewed(t, k))
        return -1;
    double x1, y1, x2, y2;
    corner(t, k, &x1, &y1);
    corner(t, k + 1, &x2, &y2);
    // the table's own choice: within P_EPS of x first means the y axis
    int d = fabs(x2 - x1) <= P_EPS ? 1 : 0;
    double a1 = d == 0 ? x1 : y1, a2 = d == 0 ? x2 : y2;
    double o = d == 0 ? y2 - y1 : x2 - x1;
    st->lo = dmin(a1, a2) - P_EPS;
    st->hi = dmax(a1, a2) + P_EPS;
    st->at = d == 0 ? y1 : x1;
    st->side = o > 0 ? 1 : -1;
    st->k = k;
    int inner = d == 0 ? (x2 - x1 >= 0 ? 1 : -1) : (y2 - y1 >= 0 ? -1 : 1);
    bool reflex = reflexat(t, (k + 2) % t->m);
    return (st->side == inner ? !reflex : reflex) ? d : -1;
}

// Whether a skewed edge of A can be among the nearest candidates of a point
// of box q that lies in its strip: unless some edge of A comes nearer to
// q's centre than the skewed edge's box less half q's diagonal, the skew,
// the margin of the exception (0.03) and of the edge's cover (0.02).
bool risky(const pi_poly *g, const pt_box *q)
{
    double cx = (q->xmin + q->xmax) / 2, cy = (q->ymin + q->ymax) / 2;
    double hd = -1;
    for (int d = 0; d < 2; d++) {
        const pi_strip *st = g->strip[d];
        int n = g->nstrip[d];
        if (n == 0)
            continue;
        double qlo = d == 0 ? q->xmin : q->ymin, qhi = d == 0 ? q->xmax : q->ymax;
        double alo = d == 0 ? q->ymin : q->xmin, ahi = d == 0 ? q->ymax : q->xmax;
        // the strips with lo <= qhi, from the last one down to lo < qlo - widest
        int lo = 0, hi = n;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (st[mid].lo <= qhi)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (int i = lo - 1; i >= 0 && st[i].lo >= qlo - g->widest[d]; i--) {
            const pi_strip &s = st[i];
            if (s.hi < qlo || (s.side > 0 ? ahi <= s.at : alo >= s.at))
                continue;
            if (hd < 0)
                hd = hypot(q->xmax - q->xmin, q->ymax - q->ymin) / 2;
            pt_edge e;
            pt_box b;
            pt_treeedge(g->t, s.k, &e);
            pt_widebox(g->t, &e, &b);
            double r = sqrt(pt_boxdist2(&b, q)) - hd - P_EPS - 0.1;
            if (r <= 0 || !within(g->t, cx, cy, r))
                return true;
        }
    }
    return false;
}

// Whether (x, y) is a corner of t. Such a point has the signed distance 0
// for a polygon that passed the guard: the edge that starts there offers
// the value 0, which wins, and no later candidate comes below it (other
// corners lie at least 0.1 away).
bool onacorner(const pt_tree *t, double x, double y)
{
    pt_box q = {x, y, x, y};
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        if (pt_fapart(&t->node[j], &q))
            continue;
        if (j < t->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(t, j), hi = pt_leafhi(t, j); k < hi; k++)
            if (t->pl[k].x == x && t->pl[k].y == y)
                return true;
    }
    return false;
}

struct nearcorner {
    int k;
    double d2;
};

// The walk along the edges of B. A far edge (no edge of A within delta)
// carries the point-in-polygon answer of its corners along; where a
// stretch of far edges starts, that answer is asked. The corners between
// two near edges, and far corners where a skewed edge of A may be among the
// nearest, are kept for the exact question.
struct walk {
    const pi_poly *ga;
    const pt_tree *tb;
    double delta;
    bool prevfar;               // the edge before the next one was far
    bool prevrisky;             // ... and a skewed edge may be near it
    bool chainin;               // the stretch of far edges lies inside A
    bool inside;                // a far corner lies inside A: the answer
    nearcorner *nc;
    int nnc, capnc;
    bool oom;
};

void pointof(const pt_tree *t, int k, double *x, double *y)
{
    const lay_poly_point &p = t->pl[t->corner ? t->corner[k] : k];
    *x = p.x;
    *y = p.y;
}

// Corner k of B is to be asked exactly -- unless it is a corner of A, which
// answers at once.
void addexact(walk *w, int k)
{
    double x, y;
    pointof(w->tb, k, &x, &y);
    if (onacorner(w->ga->t, x, y)) {
        w->inside = true;
        return;
    }
    if (w->nnc == w->capnc) {
        int c = w->capnc ? 2 * w->capnc : 64;
        void *p = m_realloc(w->nc, sizeof(nearcorner) * static_cast<size_t>(c));
        if (!p) {
            w->oom = true;
            return;
        }
        w->nc = static_cast<nearcorner *>(p);
        w->capnc = c;
    }
    w->nc[w->nnc++] = {k, 0};
}

// Edges lo..hi - 1 of B, all far (risky: a skewed edge of A may be near)
// or all near. Corner k is taken with edge k, the corner that ends a far
// stretch with the near edge after it; corner 0 comes last.
void edges(walk *w, int lo, int hi, bool far, bool risky)
{
    if (far) {
        if (!w->prevfar) {
            double x, y;
            pointof(w->tb, lo, &x, &y);
            w->chainin = inpoly(w->ga->t, x, y);
        }
        if (!risky && w->chainin)
            w->inside = true;
        for (int k = risky ? (lo > 0 ? lo : 1) : hi; k < hi; k++)
            addexact(w, k);
        w->prevfar = true;
        w->prevrisky = risky;
        return;
    }
    for (int k = lo; k < hi; k++) {
        if (k > 0 && (!w->prevfar || w->prevrisky))
            addexact(w, k);
        w->prevfar = false;
    }
}

void walkedges(walk *w)
{
    const pt_tree *tb = w->tb;
    const pt_tree *ta = w->ga->t;
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0 && !w->inside && !w->oom) {
        int j = stack[--sp];
        int lo, hi;
        pt_noderange(tb, j, &lo, &hi);
        if (lo >= hi)
            continue;
        const pt_fbox &f = tb->node[j];
        pt_box nb = {f.xmin, f.ymin, f.xmax, f.ymax};
        bool far = !near(ta, &nb, w->delta);
        if (far && !risky(w->ga, &nb)) {
            edges(w, lo, hi, true, false);
            continue;
        }
        if (j < tb->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = lo; k < hi && !w->inside && !w->oom; k++) {
            pt_edge e;
            pt_box b;
            pt_treeedge(tb, k, &e);
            pt_widebox(tb, &e, &b);
            bool f1 = far || !near(ta, &b, w->delta);
            edges(w, k, k + 1, f1, f1 && risky(w->ga, &b));
        }
    }
}

} // namespace

double pi_far(int m)
{
    return dmax(1.0, 2.5e-3 * (1.0 + m));
}

void pi_free(pi_poly *g)
{
    for (int d = 0; d < 2; d++) {
        m_free(g->strip[d]);
        g->strip[d] = nullptr;
        g->nstrip[d] = 0;
    }
}

int pi_guard(pi_poly *g, const pt_tree *t, float *turn)
{
    g->t = t;
    for (int d = 0; d < 2; d++) {
        g->strip[d] = nullptr;
        g->nstrip[d] = 0;
        g->widest[d] = 0;
    }
    int m = t->m;
    if (t->arcs || m < 3)
        return 0;
    const lay_poly_point *pl = t->pl;
    gwork w;
    w.t = t;
    w.t0 = 0;
    w.turn = turn;
    // One pass over the corners: corner v lies between edge v - 1 (u) and
    // edge v (e).
    double ox = pl[0].x, oy = pl[0].y, ext = 0, area2 = 0, sum = 0;
    double ux = ox - pl[m - 1].x, uy = oy - pl[m - 1].y;
    float pu = diamond(static_cast<float>(ux), static_cast<float>(uy));
    int nskew = 0;
    int skewk[PI_SKEWKEEP];             // the first skewed edges
    bool ok = true;
    w.turn[0] = 0;
    for (int v = 0; v < m && ok; v++) {
        double x1 = pl[v].x, y1 = pl[v].y;
        const lay_poly_point &q = pl[v + 1 < m ? v + 1 : 0];
        double ex = q.x - x1, ey = q.y - y1;
        double l2e = ex * ex + ey * ey;
        if (dmax(fabs(x1), fabs(y1)) > PI_MAXSCALE || l2e < PI_MINEDGE2) {
            ok = false;
            break;
        }
        if (fabs(ex) <= P_EPS ? ex != 0 : fabs(ey) <= P_EPS && ey != 0) {
            if (nskew < PI_SKEWKEEP)
                skewk[nskew] = v;
            nskew++;
        }
        area2 += (x1 - ox) * (q.y - oy) - (q.x - ox) * (y1 - oy);
        ext = dmax(ext, dmax(fabs(x1 - ox), fabs(y1 - oy)));
        double dot = ux * ex + uy * ey;
        double l2 = (ux * ux + uy * uy) * l2e;
        if (dot < 0 && dot * dot > 0.25 * l2)
            ok = false;                 // turns back by more than 120 degrees
        // The turn by the diamond angles of the two edges: within a
        // quadrant the angle grows at most twice as fast as the diamond
        // angle, so twice the difference bounds the turn (a margin covers
        // the rounding of float arithmetic).
        float pe = diamond(static_cast<float>(ex), static_cast<float>(ey));
        float dp = fabsf(pe - pu);
        double tb = dot > 0 ? 2.0002 * static_cast<double>(dp > 2 ? 4 - dp : dp) + 1e-5 : 4.0;
        pu = pe;
        if (v == 0) {
            w.t0 = tb;
        } else {
            sum += tb;
            w.turn[v] = static_cast<float>(sum);
        }
        ux = ex;
        uy = ey;
    }
    ok = ok && area2 > 1e-12 * m * (1 + ext * ext) && thick(&w);
    if (!ok)
        return 0;
    bool all = nskew > PI_SKEWKEEP;     // too many noted: every edge asked
    for (int i = 0, d; i < (all ? m : nskew); i++) {
        int k = all ? i : skewk[i];
        pi_strip st;
        if ((d = harmful(t, k, &st)) < 0)
            continue;
        if (g->nstrip[d] % 64 == 0) {
            void *p = m_realloc(g->strip[d], sizeof(pi_strip) * static_cast<size_t>(g->nstrip[d] + 64));
            if (!p) {
                pi_free(g);
                return -2;
            }
            g->strip[d] = static_cast<pi_strip *>(p);
        }
        g->strip[d][g->nstrip[d]++] = st;
        g->widest[d] = dmax(g->widest[d], st.hi - st.lo);
    }
    for (int d = 0; d < 2; d++)
        std::sort(g->strip[d], g->strip[d] + g->nstrip[d],
                  [](const pi_strip &a, const pi_strip &b) { return a.lo < b.lo; });
    return 1;
}

int pi_cornerinside(const pi_poly *ga, const pt_tree *tb)
{
    const pt_tree *ta = ga->t;
    walk w;
    w.ga = ga;
    w.tb = tb;
    w.delta = pi_far(ta->m);
    w.inside = false;
    w.chainin = false;
    w.nc = nullptr;
    w.nnc = w.capnc = 0;
    w.oom = false;
    // A few corners spread over B first: where the outlines cross or B
    // lies inside A, one of them is a far corner inside.
    for (int p = 0; p < 4; p++) {
        double x, y;
        pointof(tb, static_cast<int>(static_cast<long long>(p) * tb->m / 4), &x, &y);
        pt_box q = {x, y, x, y};
        if (!near(ta, &q, w.delta) && !risky(ga, &q) && inpoly(ta, x, y))
            return 1;
    }
    w.prevfar = w.prevrisky = false;
    walkedges(&w);
    if (!w.inside && !w.oom) {
        // Corner 0, between edge m - 1 and edge 0: on a far stretch that
        // starts at edge 0 it was asked already; else it is near, or ends
        // the stretch of edge m - 1.
        pt_edge e;
        pt_box b;
        pt_treeedge(tb, 0, &e);
        pt_widebox(tb, &e, &b);
        bool far0 = !near(ta, &b, w.delta);
        if (far0 ? risky(ga, &b) : (!w.prevfar || w.prevrisky))
            addexact(&w, 0);
        else if (!far0 && w.chainin)
            w.inside = true;
    }
    int r = w.oom ? -2 : w.inside ? 1 : 0;
    if (r == 0 && w.nnc > 0) {
        // The corners to ask, nearest first: where the outlines touch, the
        // corner that touches comes up first.
        for (int i = 0; i < w.nnc; i++) {
            double x, y;
            pointof(tb, w.nc[i].k, &x, &y);
            w.nc[i].d2 = nearest2(ta, x, y);
        }
        std::sort(w.nc, w.nc + w.nnc, [](const nearcorner &a, const nearcorner &b) {
            return a.d2 < b.d2 || (a.d2 == b.d2 && a.k < b.k);
        });
        pdist_table tab;
        r = p_tabdinit(&tab, ta->pl, ta->n);
        if (r == 0) {
            pd_index ix;
            r = pd_indexinit(&ix, &tab);
            for (int i = 0; r == 0 && i < w.nnc; i++) {
                double x, y;
                pointof(tb, w.nc[i].k, &x, &y);
                if (pd_indexdist(&ix, x, y) <= 0)
                    r = 1;
            }
            pd_indexterm(&ix);
            p_tabdterm(&tab);
        }
    }
    m_free(w.nc);
    return r;
}
