// Plain polygon geometry; see polywalk.h.
#include "testsupport/polywalk.h"

#include <math.h>

#include "base/memalloc.h"

namespace {

// One edge: from a corner to the next corner, through the centre when an
// arc centre stands between them.
struct pedge {
    double x1, y1, x2, y2;
    double cx, cy;
    int arc, cw;
};

// The edges of an outline, one per corner in list order (the last one
// closing it); null and 0 when memory is short.
pedge *edges(const lay_poly_point *p, int n, int *m)
{
    pedge *e = static_cast<pedge *>(m_malloc(sizeof(pedge) * static_cast<size_t>(n > 0 ? n : 1)));
    *m = 0;
    if (!e)
        return nullptr;
    for (int i = 0; i < n; i++) {
        if (p[i].kind != P_CORNER)
            continue;
        const lay_poly_point &mid = p[(i + 1) % n];
        const lay_poly_point &end = mid.kind == P_CORNER ? mid : p[(i + 2) % n];
        e[(*m)++] = pedge{p[i].x, p[i].y, end.x, end.y, mid.x, mid.y, mid.kind != P_CORNER,
                          mid.kind == P_CW};
    }
    return e;
}

int edgecross(const pedge *a, const pedge *b)
{
    if (!a->arc && !b->arc)
        return p_crsegseg(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2);
    if (!a->arc)
        return p_crsegarc(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2, b->cx, b->cy,
                          b->cw);
    if (!b->arc)
        return p_crsegarc(b->x1, b->y1, b->x2, b->y2, a->x1, a->y1, a->x2, a->y2, a->cx, a->cy,
                          a->cw);
    return p_crarcarc(a->x1, a->y1, a->x2, a->y2, a->cx, a->cy, a->cw, b->x1, b->y1, b->x2,
                      b->y2, b->cx, b->cy, b->cw);
}

// Sweep of an arc from its start, in its own sense, in (0, 2 pi].
double sweep(const pedge *e)
{
    double a0 = atan2(e->y1 - e->cy, e->x1 - e->cx), a1 = atan2(e->y2 - e->cy, e->x2 - e->cx);
    double s = e->cw ? a0 - a1 : a1 - a0;
    while (s <= 0)
        s += 2 * M_PI;
    while (s > 2 * M_PI)
        s -= 2 * M_PI;
    return s;
}

// Direction of travel at the start (end 0) or the end (end 1) of an edge.
void tangent(const pedge *e, int end, double *dx, double *dy)
{
    if (!e->arc) {
        *dx = e->x2 - e->x1;
        *dy = e->y2 - e->y1;
        return;
    }
    double rx = (end ? e->x2 : e->x1) - e->cx, ry = (end ? e->y2 : e->y1) - e->cy;
    *dx = e->cw ? ry : -ry;
    *dy = e->cw ? -rx : rx;
}

// The features of the outline offered to a point, in two passes: the first
// finds the nearest and its side (-1 inner, 1 outer, 0 no opinion); the
// second lets features within the tolerance of equal coordinates of it
// decide a side it has no opinion on, and leaves the side undecided when
// they disagree, as the outline's own tolerances may pick either; side 2
// marks a place where the outline's rules take a side of their own.
struct nearest {
    int pass;
    int any;
    double d;
    int side;
    int clash;
};

void offer(nearest *nb, double d, int side)
{
    if (nb->pass == 0) {
        if (!nb->any || d < nb->d) {
            nb->any = 1;
            nb->d = d;
            nb->side = side;
        }
        return;
    }
    if (d > nb->d + 2 * P_EPS || side == 0)
        return;
    if (side == 2 || (nb->side != 0 && side != nb->side))
        nb->clash = 1;
    else
        nb->side = side;
}

// The side that a corner decides: reflex corners have their nearest points
// inside, the others outside; a straight corner decides nothing.
int cornerside(const pedge *in, const pedge *out)
{
    double ux, uy, vx, vy;
    tangent(in, 1, &ux, &uy);
    tangent(out, 0, &vx, &vy);
    double c = ux * vy - uy * vx;
    if (fabs(c) <= 2 * P_EPS * (1 + hypot(ux, uy) * hypot(vx, vy)))
        return 0;
    return c < 0 ? -1 : 1;
}

// Offers the nearest point of edge e (whose corners are shared with the
// edges before and after it) to (x, y).
void edgenear(const pedge *prev, const pedge *e, const pedge *next, double x, double y,
              nearest *nb)
{
    if (e->arc) {
        double rx = x - e->cx, ry = y - e->cy, r = hypot(e->x1 - e->cx, e->y1 - e->cy);
        double pr = hypot(rx, ry);
        if (pr > 0) {
            double a0 = atan2(e->y1 - e->cy, e->x1 - e->cx), a = atan2(ry, rx);
            double t = e->cw ? a0 - a : a - a0;
            while (t < 0)
                t += 2 * M_PI;
            while (t >= 2 * M_PI)
                t -= 2 * M_PI;
            if (t <= sweep(e)) {
                int inner = e->cw ? pr > r : pr < r;
                offer(nb, fabs(pr - r), pr == r ? 0 : inner ? -1 : 1);
                // On the line through the centre and an end, the side of an
                // arc that meets a straight edge there is the outline's
                // rule, on either side of the centre.
                double tol = 1e-4 * r * (fabs(rx) + fabs(ry));
                double c1 = rx * (e->y1 - e->cy) - ry * (e->x1 - e->cx);
                double c2 = rx * (e->y2 - e->cy) - ry * (e->x2 - e->cx);
                if (nb->pass == 1 && (fabs(c1) <= tol || fabs(c2) <= tol))
                    offer(nb, fabs(pr - r), 2);
            }
        }
    } else {
        double dx = e->x2 - e->x1, dy = e->y2 - e->y1, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((x - e->x1) * dx + (y - e->y1) * dy) / l2 : -1;
        double len = sqrt(l2), slack = len > 0 ? P_EPS / len : 0;
        // Within the tolerance beyond its ends the edge's line may decide
        // too: only a rival there, never the nearest.
        if ((t > 0 && t < 1) || (nb->pass == 1 && t > -slack && t < 1 + slack)) {
            double c = dx * (y - e->y1) - dy * (x - e->x1);
            offer(nb, fabs(c) / len, c > 0 ? -1 : c < 0 ? 1 : 0);
        }
    }
    int s0 = cornerside(prev, e), s1 = cornerside(e, next);
    offer(nb, hypot(x - e->x1, y - e->y1), s0 < 0 ? -1 : s0 > 0 ? 1 : 0);
    offer(nb, hypot(x - e->x2, y - e->y2), s1 < 0 ? -1 : s1 > 0 ? 1 : 0);
}

double signeddist(const lay_poly_point *p, int n, double x, double y, int *unsure)
{
    int m;
    pedge *e = edges(p, n, &m);
    nearest nb{0, 0, 0, 0, 0};
    for (nb.pass = 0; nb.pass < 2; nb.pass++)
        for (int k = 0; k < m; k++)
            edgenear(&e[(k + m - 1) % m], &e[k], &e[(k + 1) % m], x, y, &nb);
    m_free(e);
    if (unsure)
        *unsure = !nb.any || nb.clash || nb.side == 0 || nb.d < BG_WALKNEAR;
    return nb.side < 0 ? -nb.d : nb.d;
}

// 1 for a plain outline: every edge at least ten times the tolerance of
// equal coordinates long, and no two edges crossing besides neighbours at
// their common corner. The crossing points of the tests are given back.
int plainoutline(const lay_poly_point *p, int n)
{
    int m, r = 1;
    pedge *e = edges(p, n, &m);
    if (!e)
        return 0;
    const double crp[4] = {p_crp1x, p_crp1y, p_crp2x, p_crp2y};
    for (int i = 0; i < m && r; i++)
        r = hypot(e[i].x2 - e[i].x1, e[i].y2 - e[i].y1) >= 10 * P_EPS;
    for (int i = 0; i < m && r; i++)
        for (int k = i + 1; k < m && r; k++) {
            int c = edgecross(&e[i], &e[k]);
            int next = k == i + 1 || (i == 0 && k == m - 1);
            r = next ? c < 2 || (!e[i].arc && !e[k].arc) : c == 0;
        }
    p_crp1x = crp[0];
    p_crp1y = crp[1];
    p_crp2x = crp[2];
    p_crp2y = crp[3];
    m_free(e);
    return r;
}

// 1 when a corner of b lies inside or on a; *unsure when a corner that
// decided nothing for certain was met before (any corner, when a is no
// plain outline: its inside is then what its table's rules make it).
int cornerinside(const lay_poly_point *a, int na, const lay_poly_point *b, int nb, int *unsure)
{
    if (!plainoutline(a, na)) {
        *unsure = 1;
        return 0;
    }
    for (int i = 0; i < nb; i++) {
        if (b[i].kind != P_CORNER)
            continue;
        int u;
        double d = signeddist(a, na, b[i].x, b[i].y, &u);
        if (u)
            *unsure = 1;
        else if (d <= 0)
            return 1;
    }
    return 0;
}

}   // namespace

int bg_crosspolywalk(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                     int contain, int *unsure)
{
    int u = 0;
    if (unsure)
        *unsure = 0;
    if (p_polyrange(a, na) < 0)
        return -1;
    double ba[4] = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    if (p_polyrange(b, nb) < 0)
        return -1;
    double bb[4] = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    if (ba[2] < bb[0] || bb[2] < ba[0] || ba[3] < bb[1] || bb[3] < ba[1])
        return 0;
    if (contain && (cornerinside(a, na, b, nb, &u) || cornerinside(b, nb, a, na, &u))) {
        if (unsure)
            *unsure = u;
        return 1;
    }
    if (unsure)
        *unsure = u;
    // Every edge of the polygon with more points against every edge of
    // the other, in list order.
    const lay_poly_point *out = a, *in = b;
    int nout = na, nin = nb;
    if (nb > na) {
        out = b, in = a;
        nout = nb, nin = na;
    }
    int mo, mi, r = 0;
    pedge *eo = edges(out, nout, &mo), *ei = edges(in, nin, &mi);
    for (int i = 0; i < mo && r == 0; i++)
        for (int k = 0; k < mi && r == 0; k++)
            r = edgecross(&eo[i], &ei[k]) > 0;
    m_free(eo);
    m_free(ei);
    return r;
}

double bg_polydistwalk(const lay_poly_point *p, int n, double x, double y, int *unsure)
{
    return signeddist(p, n, x, y, unsure);
}

int bg_polyplain(const lay_poly_point *p, int n)
{
    return plainoutline(p, n);
}
