// Polygon expansion and polygon distance; see polyext.h.
#include "layout/geometry/polyext.h"

#include <assert.h>
#include <math.h>

#include "layout/geometry/polybuf.h"

// The closing straightens arcs with a chord up to 1 unit. A corner arc of
// radius d with such a chord bulges up to 0.125/d from it, more than the
// clearance tolerance for small d; the expansion keeps arcs that bulge more
// than this.
#define PE_MAXBULGE 0.005

// One moved edge of the expansion.
struct pe_edge {
    int arc;                // 1 arc, 0 straight
    double sx, sy, ex, ey;  // moved start and end
    double cx, cy;          // arc centre
    int kind;               // arc sense, 1 or 2
    double len;             // straight: length
};

int crulline(double x1, double y1, double x2, double y2, double x3, double y3,
             double x4, double y4, double *rx, double *ry)
{
    double ax = x2 - x1, ay = y2 - y1, bx = x4 - x3, by = y4 - y3;
    double det = ax * by - ay * bx;
    if (det >= -1e-20 && det <= 1e-20)
        return 0;
    double t = ((x3 - x1) * by - (y3 - y1) * bx) / det;
    *rx = x1 + t * ax;
    *ry = y1 + t * ay;
    return 1;
}

// The edge that starts at corner i of a closed list: *c its centre (-1 when
// straight), *e its end corner. 0 when the end is not a corner.
static int pe_edgeof(const lay_poly_point *p, int n, int i, int *c, int *e)
{
    int j = (i + 1) % n;
    *c = -1;
    *e = j;
    if (p[j].kind != 0) {
        *c = j;
        *e = (j + 1) % n;
    }
    return p[*e].kind == 0;
}

// Joins at the crossing of two moved edges found by a crossing test: one
// point is appended; of two, allowed only where two is the outline's own
// shape (twoallowed), the one strictly nearer to (x, y), else the second;
// none asks for an arc join. Returns 0, -1 for two points where they are not
// allowed, -2 out of memory.
static int takecross(int cnt, int twoallowed, double x, double y, int *arcjoin)
{
    if (cnt == 1)
        return p_storepoly(p_crp1x, p_crp1y, 0);
    if (cnt == 2) {
        if (!twoallowed)
            return -1;
        double d1 = (p_crp1x - x) * (p_crp1x - x) + (p_crp1y - y) * (p_crp1y - y);
        double d2 = (p_crp2x - x) * (p_crp2x - x) + (p_crp2y - y) * (p_crp2y - y);
        if (d1 < d2)
            return p_storepoly(p_crp1x, p_crp1y, 0);
        return p_storepoly(p_crp2x, p_crp2y, 0);
    }
    *arcjoin = 1;
    return 0;
}

// State of one expansion walk.
struct pe_walk {
    const lay_poly_point *p;
    int n;
    double d;
    int cornerarcs;
    int sense;              // kind of the corner arcs
    double lim2;            // squared reach of a mitre with corner arcs
    int haveprev;           // prev holds a moved edge
    pe_edge prev;
    int prevcollapsed;      // an arc collapsed since prev
    double lastex, lastey;  // unmoved end of prev
};

// Joins the moved edge t to the previous one at corner (vx, vy). Returns 0,
// -1 for an ambiguous crossing, -2 out of memory.
static int joinedge(pe_walk *w, const pe_edge *t, double vx, double vy)
{
    const pe_edge *q = &w->prev;
    int hascc = 1;
    double ccx = vx, ccy = vy;
    if (w->prevcollapsed) {
        hascc = fabs(vx - w->lastex) <= 0.01 && fabs(vy - w->lastey) <= 0.01;
        ccx = (vx + w->lastex) / 2;
        ccy = (vy + w->lastey) / 2;
    }
    int r = 0, arcjoin = 0;
    if (fabs(q->ex - t->sx) <= 0.01 && fabs(q->ey - t->sy) <= 0.01) {
        r = p_storepoly(t->sx, t->sy, 0);
    } else if (q->arc && t->arc) {
        int cnt = p_crarcarc(q->sx, q->sy, q->ex, q->ey, q->cx, q->cy, q->kind == 2,
                             t->sx, t->sy, t->ex, t->ey, t->cx, t->cy, t->kind == 2);
        r = takecross(cnt, w->n == 4, t->sx, t->sy, &arcjoin);
    } else if (t->arc) {
        int cnt = p_crsegarc(q->sx, q->sy, q->ex, q->ey, t->sx, t->sy, t->ex, t->ey,
                             t->cx, t->cy, t->kind == 2);
        r = takecross(cnt, w->n == 3, q->ex, q->ey, &arcjoin);
    } else if (q->arc) {
        int cnt = p_crsegarc(t->sx, t->sy, t->ex, t->ey, q->sx, q->sy, q->ex, q->ey,
                             q->cx, q->cy, q->kind == 2);
        r = takecross(cnt, w->n == 3, t->sx, t->sy, &arcjoin);
    } else {
        double ad = fabs(w->d);
        double ix, iy;
        if ((w->cornerarcs || w->prevcollapsed) && ad < q->len && ad < t->len) {
            if (p_crsegseg(q->sx, q->sy, q->ex, q->ey, t->sx, t->sy, t->ex, t->ey) > 0)
                r = p_storepoly(p_crp1x, p_crp1y, 0);
            else
                arcjoin = 1;
        } else if (!crulline(q->sx, q->sy, q->ex, q->ey, t->sx, t->sy, t->ex, t->ey, &ix, &iy)) {
            r = p_storepoly(t->sx, t->sy, 0);
        } else if ((!w->cornerarcs && !w->prevcollapsed) ||
                   (ix - q->ex) * (ix - q->ex) + (iy - q->ey) * (iy - q->ey) <= w->lim2) {
            r = p_storepoly(ix, iy, 0);
        } else {
            arcjoin = 1;
        }
    }
    if (arcjoin) {
        r = p_storepoly(q->ex, q->ey, 0);
        if (r == 0 && hascc)
            r = p_storepoly(ccx, ccy, w->sense);
        if (r == 0)
            r = p_storepoly(t->sx, t->sy, 0);
    }
    if (r == 0 && t->arc)
        r = p_storepoly(t->cx, t->cy, t->kind);
    return r;
}

// Moves the edge of corner i and joins it to the previous moved edge.
// Returns 1 when the edge was moved, 0 when it collapsed, -1 for a
// degenerate edge or a failed join, -2 out of memory.
static int moveedge(pe_walk *w, int i)
{
    const lay_poly_point *p = w->p;
    int c, e;
    if (!pe_edgeof(p, w->n, i, &c, &e))
        return -1;
    double vx = p[i].x, vy = p[i].y, ex = p[e].x, ey = p[e].y;
    double d = w->d;
    pe_edge t;
    if (c < 0) {
        double len = hypot(ex - vx, ey - vy);
        if (len <= 1e-20)
            return -1;
        double ox = d * (ey - vy) / len, oy = d * (vx - ex) / len;
        t = {0, vx + ox, vy + oy, ex + ox, ey + oy, 0, 0, 0, len};
    } else {
        double cx = p[c].x, cy = p[c].y;
        int kind = p[c].kind;
        double r1 = hypot(vx - cx, vy - cy), r2 = hypot(ex - cx, ey - cy);
        if (r1 <= 1e-20 || r2 <= 1e-20)
            return -1;
        if (kind == 1 ? (d <= -0.98 * r1 || d <= -0.98 * r2)
                      : (d >= 0.98 * r1 || d >= 0.98 * r2)) {
            w->prevcollapsed = 1;
            return 0;
        }
        double dd = kind == 1 ? d : -d;
        t = {1, vx + (vx - cx) * dd / r1, vy + (vy - cy) * dd / r1,
             ex + (ex - cx) * dd / r2, ey + (ey - cy) * dd / r2, cx, cy, kind, 0};
    }
    if (w->haveprev) {
        int r = joinedge(w, &t, vx, vy);
        if (r < 0)
            return r;
    }
    w->haveprev = 1;
    w->prev = t;
    w->prevcollapsed = 0;
    w->lastex = ex;
    w->lastey = ey;
    return 1;
}

int pe_expredpoly(lay_poly_point **res, int *resn, const lay_poly_point *pts, int n,
                  double d, int cornerarcs, int check)
{
    pe_walk w;
    w.p = pts;
    w.n = n;
    w.d = d;
    w.cornerarcs = cornerarcs;
    w.sense = d >= 0 ? 1 : 2;
    w.lim2 = (fabs(d) + 0.01) * (fabs(d) + 0.01);
    w.haveprev = 0;
    w.prevcollapsed = 0;
    w.lastex = w.lastey = 0;
    assert(pts != p_polyl || p_polyn == 0);    // the input must not be the buffer
    p_clearpoly();
    if (n < 3)
        return -1;

    // First lap: every edge; the first moved edge is joined on the second
    // lap, which runs up to it again and so closes the outline.
    int first = -1;
    for (int i = 0; i < n; i++) {
        if (pts[i].kind != 0)
            continue;
        int r = moveedge(&w, i);
        if (r < 0)
            return r;
        if (r == 1 && first < 0)
            first = i;
    }
    if (first < 0)
        return -1;
    for (int i = 0; i <= first; i++) {
        if (pts[i].kind != 0)
            continue;
        int r = moveedge(&w, i);
        if (r < 0)
            return r;
    }

    int r = p_termbulgepoly(0.01, PE_MAXBULGE);
    if (r < 0)
        return r;
    if (check != PE_CHKNONE && (d > 1e-20 || d < -1e-20)) {
        int quick = check == PE_CHKQUICK;
        int c = d > 0 ? chkpolyinside(p_polyl, p_polyn, pts, n, d, quick)
                      : chkpolyinside(pts, n, p_polyl, p_polyn, -d, quick);
        if (c == 0)
            return -1;
        if (c != 1)
            return -2;
    }
    *res = p_polyl;
    *resn = p_polyn;
    p_polyn = 0;
    p_polyl = nullptr;
    maxpoly = 0;
    return 0;
}

// Every corner of q has a signed distance from t's polygon of at most lim
// (side < 0) or at least lim (side > 0).
static int cornerson(const pdist_table *t, const lay_poly_point *q, int nq, double lim,
                     int side)
{
    for (int i = 0; i < nq; i++) {
        if (q[i].kind != 0)
            continue;
        double s = p_tabdist(t, q[i].x, q[i].y);
        if (side < 0 ? s > lim : s < lim)
            return 0;
    }
    return 1;
}

int chkpolyinside(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                  double d, int quick)
{
    pdist_table t;
    int r = p_tabdinit(&t, a, na);
    if (r < 0)
        return r == -1 ? 0 : -2;
    int res = cornerson(&t, b, nb, 0.01 - d, -1);
    p_tabdterm(&t);
    if (res == 0 || quick)
        return res;
    if (!p_concavepoly(a, na) && !p_concavepoly(b, nb))
        return 1;
    r = p_tabdinit(&t, b, nb);
    if (r < 0)
        return r == -1 ? 0 : -2;
    res = cornerson(&t, a, na, d - 0.01, 1);
    p_tabdterm(&t);
    return res;
}

int pe_polyinside(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                  double d)
{
    return chkpolyinside(a, na, b, nb, d, 0);
}

// State of the polygon distance, shared by both directions.
struct pe_dist {
    double best;    // smallest distance so far
    int havebest;
    int cross;      // the outlines cross
};

// Distance candidate at (x, y) on the outline of a: its signed distance from
// b (table t). A side other than that of a's first corner means
// the outlines cross.
static void candidate(pe_dist *st, const pdist_table *t, double x, double y, int inside)
{
    double s = p_tabdist(t, x, y);
    if ((s < 0) != (inside != 0))
        st->cross = 1;
    if (!st->havebest || fabs(s) < st->best)
        st->best = fabs(s);
    st->havebest = 1;
}

// Candidate on the edge of a that starts at corner i, nearest to the circle
// of b's arc around (cbx, cby) with radius rb; returns 1 and the point when
// there is one that counts.
static int arccandidate(const lay_poly_point *a, int na, int i, double cbx, double cby,
                        double rb, double best, double *x, double *y)
{
    int c, e;
    if (!pe_edgeof(a, na, i, &c, &e))
        return 0;
    if (c >= 0) {
        double cax = a[c].x, cay = a[c].y;
        double ra = hypot(a[e].x - cax, a[e].y - cay);
        double dc = hypot(cbx - cax, cby - cay);
        if (dc <= 1e-20)
            return 0;
        double g = fabs(dc - rb) - ra;
        if (g < 0 || g - 0.01 >= best)
            return 0;
        double f = ra / dc;
        if (dc < rb)
            f = -f;
        *x = cax + f * (cbx - cax);
        *y = cay + f * (cby - cay);
        // on the arc: the ray from the centre through the point meets it
        return p_crsegarc(cax, cay, cax + 2 * (*x - cax), cay + 2 * (*y - cay), a[i].x,
                          a[i].y, a[e].x, a[e].y, cax, cay, a[c].kind == 2) > 0;
    }
    double vx = a[i].x, vy = a[i].y, ex = a[e].x, ey = a[e].y;
    double len = hypot(ex - vx, ey - vy);
    if (len <= 1e-20)
        return 0;
    double nx = (vy - ey) / len, ny = (ex - vx) / len;
    double m = (cbx - vx) * nx + (cby - vy) * ny;
    if (m - rb - 0.01 >= best)
        return 0;
    *x = cbx - m * nx;
    *y = cby - m * ny;
    return *x >= fmin(vx, ex) && *x <= fmax(vx, ex) && *y >= fmin(vy, ey) &&
           *y <= fmax(vy, ey);
}

// One direction of the polygon distance: the corners of a and the points of
// a nearest to the arcs of b, measured against b. *inside receives whether
// a's first corner lies inside b. Returns 0, -1 when a has no corner, or a
// table error.
static int distdir(pe_dist *st, const lay_poly_point *a, int na, const lay_poly_point *b,
                   int nb, int *inside)
{
    pdist_table t;
    int r = p_tabdinit(&t, b, nb);
    if (r < 0)
        return r;
    int first = 1;
    for (int i = 0; i < na && !st->cross; i++) {
        if (a[i].kind != 0)
            continue;
        double s = p_tabdist(&t, a[i].x, a[i].y);
        if (first)
            *inside = s < 0;
        else if ((s < 0) != (*inside != 0))
            st->cross = 1;
        first = 0;
        if (!st->havebest || fabs(s) < st->best)
            st->best = fabs(s);
        st->havebest = 1;
    }
    if (first) {
        p_tabdterm(&t);
        return -1;
    }
    for (int j = 0; j < nb && !st->cross; j++) {
        if (b[j].kind == 0)
            continue;
        const lay_poly_point &nx = b[(j + 1) % nb];
        double rb = hypot(nx.x - b[j].x, nx.y - b[j].y);
        for (int i = 0; i < na && !st->cross; i++) {
            double x, y;
            if (a[i].kind != 0)
                continue;
            if (arccandidate(a, na, i, b[j].x, b[j].y, rb, st->best, &x, &y))
                candidate(st, &t, x, y, *inside);
        }
    }
    p_tabdterm(&t);
    return 0;
}

int pe_minpolypolydist(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                       double *dist)
{
    pe_dist st = {0, 0, 0};
    int ainside = 0, binside = 0;
    int r = distdir(&st, a, na, b, nb, &ainside);
    if (r < 0)
        return r;
    if (!st.cross) {
        r = distdir(&st, b, nb, a, na, &binside);
        if (r < 0)
            return r;
    }
    if (!st.cross && !(ainside && binside)) {
        r = p_purecrosspolychk(a, na, b, nb);
        if (r < 0)
            return r;
        if (r == 1)
            st.cross = 1;
    }
    if (dist)
        *dist = st.cross || ainside || binside ? 0 : st.best;
    return 0;
}
