// Polygon buffer and closing; see polybuf.h.
#include "layout/geometry/polybuf.h"

#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/memlist.h"

// Work values of the closing: for every corner the sum of the radii of the
// arcs that start or end there; it widens the tolerance of the self-crossing
// test at corners joined by large arcs.
#define PB_STDWORK 50
static double stdworkbuf[PB_STDWORK];

void p_clearpoly(void)
{
    if (p_polyn > 0)
        m_free(p_polyl);
    p_polyl = nullptr;
    p_polyn = 0;
    maxpoly = 0;
}

int p_storepoly(double x, double y, int kind)
{
    if (kind < 0 || kind > 2)
        return -1;
    if (kind != 0 && p_polyn > 0 && p_polyl[p_polyn - 1].kind != 0)
        return -1;
    int i = m_alloclistelem(&p_polyl, &p_polyn, &maxpoly, sizeof(lay_poly_point), PB_STEP);
    if (i < 0) {
        p_polyl = nullptr;
        maxpoly = 0;
        return -2;
    }
    p_polyl[i].x = static_cast<float>(x);
    p_polyl[i].y = static_cast<float>(y);
    p_polyl[i].kind = static_cast<unsigned char>(kind);
    return 0;
}

int p_termpoly(void)
{
    return p_termredpoly(0.01);
}

// Removes point j; later points move down by one.
static void removept(int j)
{
    memmove(&p_polyl[j], &p_polyl[j + 1], sizeof(lay_poly_point) * (p_polyn - j - 1));
    p_polyn--;
}

static int within(const lay_poly_point &a, const lay_poly_point &b, double tol)
{
    return fabs(static_cast<double>(a.x) - b.x) <= tol &&
           fabs(static_cast<double>(a.y) - b.y) <= tol;
}

// Pass A: drops repeated and straight corners and joins two arcs in a row
// around one centre. Returns 0, or -1 for a centre on top of its neighbour
// or fewer than three points left.
static int pass_dups(double tol, double ang)
{
    lay_poly_point *p;
    int merge = 0;
    int i = 0;
    while (i < p_polyn) {
        if (p_polyn < 3)
            return -1;
        p = p_polyl;
        int n = p_polyn;
        int j = (i + 1) % n, k = (j + 1) % n;
        if (merge) {
            // second centre of a merged pair: the first arc now runs on to
            // the second arc's end
            removept(j);
            merge = 0;
            continue;
        }
        int ci = p[i].kind != 0, cj = p[j].kind != 0, ck = p[k].kind != 0;
        int eqij = within(p[i], p[j], tol);
        if (eqij && (ci || cj))
            return -1;
        int eqjk = within(p[j], p[k], tol);
        if (eqjk && (cj || ck))
            return -1;
        if (eqij || eqjk) {
            removept(j);
            continue;
        }
        if (!ci && !cj && !ck) {
            double ax = static_cast<double>(p[j].x) - p[i].x;
            double ay = static_cast<double>(p[j].y) - p[i].y;
            double bx = static_cast<double>(p[k].x) - p[j].x;
            double by = static_cast<double>(p[k].y) - p[j].y;
            double cross = ax * by - ay * bx;
            if (cross * cross <= ang * ang * (ax * ax + ay * ay) * (bx * bx + by * by)) {
                removept(j);
                continue;
            }
        }
        if (ci && ck && !cj && n > 4 && within(p[k], p[i], tol)) {
            removept(j);
            merge = 1;
            continue;
        }
        i++;
    }
    if (merge)
        removept(0);
    return p_polyn < 3 ? -1 : 0;
}

// Largest distance of the arc from corner i round centre c to corner k from
// its chord: the sagitta, or radius plus the centre's distance for an arc
// beyond a half circle.
static double arcbulge(const lay_poly_point &pi, const lay_poly_point &c, const lay_poly_point &pk)
{
    double ax = static_cast<double>(pi.x) - c.x, ay = static_cast<double>(pi.y) - c.y;
    double bx = static_cast<double>(pk.x) - c.x, by = static_cast<double>(pk.y) - c.y;
    double r = sqrt(ax * ax + ay * ay);
    double hx = (bx - ax) / 2, hy = (by - ay) / 2;
    double h = sqrt(fmax(0.0, r * r - hx * hx - hy * hy));
    double cross = ax * by - ay * bx;
    int minor = c.kind == 1 ? cross >= 0 : cross <= 0;
    return minor ? r - h : r + h;
}

// Pass B: an arc whose chord is at most chord long becomes a straight edge,
// unless it bulges more than maxbulge from that chord. Returns 1 when it
// removed a centre, 0 when not, -1 for fewer than three points.
static int pass_shortarcs(double chord, double maxbulge)
{
    int changed = 0;
    int i = 0;
    while (i < p_polyn) {
        lay_poly_point *p = p_polyl;
        int n = p_polyn;
        int j = (i + 1) % n, k = (j + 1) % n;
        if (p[j].kind != 0) {
            double dx = static_cast<double>(p[k].x) - p[i].x;
            double dy = static_cast<double>(p[k].y) - p[i].y;
            if (dx * dx + dy * dy <= chord * chord && arcbulge(p[i], p[j], p[k]) <= maxbulge) {
                removept(j);
                changed = 1;
                if (p_polyn < 3)
                    return -1;
                continue;
            }
        }
        i++;
    }
    return p_polyn < 3 ? -1 : changed;
}

// The edge that starts at corner i: *c its centre (-1 when straight), *e its
// end corner. Returns 0 when the list is broken (an end on a centre).
static int edgeof(int i, int *c, int *e)
{
    int n = p_polyn;
    int j = (i + 1) % n;
    *c = -1;
    *e = j;
    if (p_polyl[j].kind != 0) {
        *c = j;
        *e = (j + 1) % n;
        if (p_polyl[*e].kind != 0)
            return 0;
    }
    return 1;
}

// Number of points in which the edges of corners i and m meet (crossing
// points in p_crp1x .. p_crp2y).
static int edgecross(int i, int ci, int e, int m, int cm, int f)
{
    return p_credges(p_polyl, i, e, ci, p_polyl, m, f, cm);
}

// A crossing point near corner v: Manhattan distance within 0.1 plus 2 % of
// the radii of the arcs at v.
static int nearcorner(double x, double y, int v, const double *work)
{
    return fabs(x - p_polyl[v].x) + fabs(y - p_polyl[v].y) <= 0.02 * work[v] + 0.1;
}

// Returns 0 when no two edges cross (contacts at shared corners are fine),
// -1 otherwise.
static int selfcross(const double *work)
{
    int n = p_polyn;
    for (int i = 0; i < n; i++) {
        int ci, e;
        if (p_polyl[i].kind != 0)
            continue;
        if (!edgeof(i, &ci, &e))
            return -1;
        for (int m = i + 1; m < n; m++) {
            int cm, f;
            if (p_polyl[m].kind != 0)
                continue;
            if (!edgeof(m, &cm, &f))
                return -1;
            int cnt = edgecross(i, ci, e, m, cm, f);
            if (cnt == 0)
                continue;
            double x1 = p_crp1x, y1 = p_crp1y, x2 = p_crp2x, y2 = p_crp2y;
            int fine = 0;
            if (cnt == 1) {
                if (m == e)
                    fine = (f == i && nearcorner(x1, y1, i, work)) ||
                           (f != i && nearcorner(x1, y1, e, work));
                else
                    fine = f == i && nearcorner(x1, y1, i, work);
            } else if (cnt == 2) {
                fine = m == e && f == i &&
                       ((nearcorner(x1, y1, i, work) && nearcorner(x2, y2, e, work)) ||
                        (nearcorner(x1, y1, e, work) && nearcorner(x2, y2, i, work)));
            }
            if (!fine && ci < 0 && cm < 0) {
                // straight edges that touch at a corner (two loops meeting in
                // one point) are accepted
                const int v[4] = {m, f, i, e};
                for (int t = 0; t < 4 && !fine; t++)
                    fine = fabs(x1 - p_polyl[v[t]].x) <= 0.01 && fabs(y1 - p_polyl[v[t]].y) <= 0.01;
            }
            if (!fine)
                return -1;
        }
    }
    return 0;
}

// Puts every arc end on the circle through the arc's start, computes the box
// (arcs with their whole circle) and sums the arc radii per corner into work.
// Returns -1 for an arc of radius <= 0.01 at either end.
static int arcends(double *work)
{
    lay_poly_point *p = p_polyl;
    int n = p_polyn;
    double xmin = p[0].x, xmax = p[0].x, ymin = p[0].y, ymax = p[0].y;
    for (int i = 0; i < n; i++) {
        int c, e;
        if (p[i].kind != 0)
            continue;
        if (!edgeof(i, &c, &e))
            return -1;
        if (c < 0) {
            xmin = fmin(xmin, p[i].x);
            xmax = fmax(xmax, p[i].x);
            ymin = fmin(ymin, p[i].y);
            ymax = fmax(ymax, p[i].y);
            continue;
        }
        double cx = p[c].x, cy = p[c].y;
        double r1 = hypot(p[i].x - cx, p[i].y - cy);
        double r2 = hypot(p[e].x - cx, p[e].y - cy);
        if (r1 <= 0.01 || r2 <= 0.01)
            return -1;
        p[e].x = static_cast<float>(cx + (p[e].x - cx) * r1 / r2);
        p[e].y = static_cast<float>(cy + (p[e].y - cy) * r1 / r2);
        xmin = fmin(xmin, cx - r1);
        xmax = fmax(xmax, cx + r1);
        ymin = fmin(ymin, cy - r1);
        ymax = fmax(ymax, cy + r1);
        work[i] += r1;
        work[e] += r1;
    }
    p_polyxmin = xmin;
    p_polyymin = ymin;
    p_polyxmax = xmax;
    p_polyymax = ymax;
    return 0;
}

// A clockwise outline gives negative distances at points far outside; such a
// list is reversed and its arc senses exchanged.
static int orient(void)
{
    pdist_table t;
    int r = p_tabdinit(&t, p_polyl, p_polyn);
    if (r < 0)
        return r;
    double w = p_polyxmax - p_polyxmin, h = p_polyymax - p_polyymin;
    const double px[4] = {p_polyxmin - w, p_polyxmax + w, p_polyxmin - w, p_polyxmax + w};
    const double py[4] = {p_polyymin - h, p_polyymin - h, p_polyymax + h, p_polyymax + h};
    int neg = 0;
    for (int k = 0; k < 4; k++)
        if (p_tabdist(&t, px[k], py[k]) < 0)
            neg++;
    p_tabdterm(&t);
    if (neg > 1) {
        chgpolyori(p_polyl, p_polyn);
        for (int i = 0; i < p_polyn; i++)
            if (p_polyl[i].kind != 0)
                p_polyl[i].kind = static_cast<unsigned char>(3 - p_polyl[i].kind);
    }
    return 0;
}

// Expands a circle given by two points (a corner and its centre) into two
// half arcs of the given sense.
static int twopointcircle(void)
{
    for (int t = 0; t < 2; t++) {
        lay_poly_point q = p_polyl[t], c = p_polyl[1 - t];
        int r = q.kind != 0 ? p_storepoly(q.x, q.y, q.kind)
                            : p_storepoly(2.0 * c.x - q.x, 2.0 * c.y - q.y, 0);
        if (r < 0)
            return r;
    }
    return 0;
}

int p_termredpoly(double tolerance)
{
    return p_termbulgepoly(tolerance, HUGE_VAL);
}

int p_termbulgepoly(double tolerance, double maxbulge)
{
    if (p_polyn == 3 && p_polyl[0].kind == 0 && p_polyl[1].kind != 0 &&
        p_polyl[2].kind == 0 && within(p_polyl[2], p_polyl[0], 0.01))
        p_polyn = 2;
    if (p_polyn == 2 && (p_polyl[0].kind != 0) != (p_polyl[1].kind != 0)) {
        int r = twopointcircle();
        if (r < 0)
            return r;
    }
    if (p_polyn < 3 || (p_polyl[0].kind != 0 && p_polyl[p_polyn - 1].kind != 0))
        return -1;

    double tol = fmax(tolerance, 0.01);
    double chord = fmax(tol, 1.0);
    double ang = fmax(0.1 * tol, 0.0001);
    for (;;) {
        if (pass_dups(tol, ang) < 0)
            return -1;
        int r = pass_shortarcs(chord, maxbulge);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
    }

    if (m_termlist(&p_polyl, &p_polyn, &maxpoly, sizeof(lay_poly_point)) < 0) {
        m_free(p_polyl);
        p_polyl = nullptr;
        maxpoly = 0;
        return -2;
    }
    double *work = stdworkbuf;
    if (p_polyn > PB_STDWORK) {
        work = static_cast<double *>(m_malloc(sizeof(double) * p_polyn));
        if (!work)
            return -2;
    }
    for (int i = 0; i < p_polyn; i++)
        work[i] = 0;

    int r = arcends(work);
    if (r == 0)
        r = selfcross(work);
    if (r == 0)
        r = orient();
    if (work != stdworkbuf)
        m_free(work);
    return r;
}
