// Widened path segments; see pathcalc.h.
#include "layout/geometry/pathcalc.h"

#include <math.h>

static lay_poly_point widelbuf[PA_WIDELN];      // pa_widelpoly
static lay_poly_point widearcbuf[PA_WIDEARCN];  // pa_widearcpoly
static lay_poly_point copybuf[PA_WIDEARCN];     // pa_crpathpath: first outline
static lay_poly_point crlinebuf[PA_WIDELN];     // p_crlinepoly

// Prepared segment of linedist.
static double ld_x1, ld_y1, ld_x2, ld_y2;
static double ld_len, ld_ux, ld_uy;
static int ld_degen = 1;

static void setpt(lay_poly_point *p, double x, double y, int kind)
{
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->kind = static_cast<unsigned char>(kind);
}

// Length used to widen a segment. Axis-parallel and 45-degree segments take
// the cheap forms; the 45-degree factor is the fixed 1.414, which stored
// outlines depend on.
static double widelen(double dx, double dy)
{
    double ax = fabs(dx), ay = fabs(dy);
    if (ax <= 0.01)
        return ay;
    if (ay <= 0.01)
        return ax;
    if (fabs(ax - ay) <= 0.01)
        return 1.414 * ax;
    return sqrt(dx * dx + dy * dy);
}

// Stadium of P1-P2 into buf: P1 - n, P2 - n, P2 (cap centre), P2 + n, P1 + n,
// P1 (cap centre), with n the left normal of half the width. Returns 0 when
// the segment is too short for an outline, else 6.
static int stadium(lay_poly_point *buf, double x1, double y1, double x2, double y2,
                   double width)
{
    double dx = x2 - x1, dy = y2 - y1;
    double len = widelen(dx, dy);
    if (len <= 0.01)
        return 0;
    double f = width / 2 / len;
    double nx = -dy * f, ny = dx * f;
    setpt(&buf[0], x1 - nx, y1 - ny, 0);
    setpt(&buf[1], x2 - nx, y2 - ny, 0);
    setpt(&buf[2], x2, y2, 1);
    setpt(&buf[3], x2 + nx, y2 + ny, 0);
    setpt(&buf[4], x1 + nx, y1 + ny, 0);
    setpt(&buf[5], x1, y1, 1);
    return PA_WIDELN;
}

int pa_widelpoly(double x1, double y1, double x2, double y2, double width,
                 lay_poly_point **res, int *n)
{
    *res = widelbuf;
    *n = stadium(widelbuf, x1, y1, x2, y2, width);
    return 0;
}

int pa_widearcpoly(double sx, double sy, double ex, double ey, double cx, double cy,
                   int cw, double width, lay_poly_point **res, int *n)
{
    *res = widearcbuf;
    *n = 0;
    double r = hypot(sx - cx, sy - cy);
    if (r <= 0.01)
        return 0;
    // Both offsets are scaled by the start radius: an end off the circle keeps
    // its own distance plus the half width along its ray.
    double f = width / 2 / r;
    double osx = (sx - cx) * f, osy = (sy - cy) * f;
    double oex = (ex - cx) * f, oey = (ey - cy) * f;
    int k1 = 1, k2 = 2;
    if (cw) {
        osx = -osx;
        osy = -osy;
        oex = -oex;
        oey = -oey;
        k1 = 2;
        k2 = 1;
    }
    lay_poly_point *b = widearcbuf;
    setpt(&b[0], sx + osx, sy + osy, 0);
    setpt(&b[1], cx, cy, k1);
    setpt(&b[2], ex + oex, ey + oey, 0);
    setpt(&b[3], ex, ey, 1);
    setpt(&b[4], ex - oex, ey - oey, 0);
    setpt(&b[5], cx, cy, k2);
    setpt(&b[6], sx - osx, sy - osy, 0);
    setpt(&b[7], sx, sy, 1);
    *n = PA_WIDEARCN;
    return 0;
}

// Finds the segment of a path that starts at corner idx: *c receives the
// index of its centre (-1 for a straight segment) and *e that of its end.
// Returns 0 when there is no such segment (idx or the end on a centre, or
// outside the path).
static int pathseg(const lay_poly_point *path, int pn, int idx, int *c, int *e)
{
    if (idx < 0 || idx + 1 >= pn || path[idx].kind != 0)
        return 0;
    *c = -1;
    *e = idx + 1;
    if (path[*e].kind != 0) {
        *c = *e;
        *e = *c + 1;
        if (*e >= pn || path[*e].kind != 0)
            return 0;
    }
    return 1;
}

int pa_psegpoly(const lay_poly_point *path, int pn, int idx, double width,
                lay_poly_point **res, int *n)
{
    int c, e;
    *n = 0;
    if (!pathseg(path, pn, idx, &c, &e)) {
        *res = widelbuf;
        return 0;
    }
    const lay_poly_point &s = path[idx], &t = path[e];
    if (c < 0)
        return pa_widelpoly(s.x, s.y, t.x, t.y, width, res, n);
    return pa_widearcpoly(s.x, s.y, t.x, t.y, path[c].x, path[c].y, path[c].kind != 1,
                          width, res, n);
}

int p_crlinepoly(const lay_poly_point *poly, int polyn, double x1, double y1,
                 double x2, double y2, double width)
{
    if (width < 1e-10)
        width = 1e-10;
    int n = stadium(crlinebuf, x1, y1, x2, y2, width);
    if (n == 0)
        return 0;
    return p_crosspoly(poly, polyn, crlinebuf, n);
}

int pa_crpathpoly(const lay_poly_point *poly, int polyn, const lay_poly_point *path,
                  int pn, int idx, double width)
{
    int c, e;
    if (!pathseg(path, pn, idx, &c, &e))
        return 0;
    const lay_poly_point &s = path[idx], &t = path[e];
    if (c < 0)
        return p_crlinepoly(poly, polyn, s.x, s.y, t.x, t.y, width);
    lay_poly_point *band;
    int n;
    pa_widearcpoly(s.x, s.y, t.x, t.y, path[c].x, path[c].y, path[c].kind != 1, width,
                   &band, &n);
    if (n == 0)
        return -1;
    return p_crosspoly(poly, polyn, band, n);
}

int pa_crpathpath(const lay_poly_point *path1, int n1, int idx1, double width1,
                  const lay_poly_point *path2, int n2, int idx2, double width2)
{
    int c1, e1, c2, e2;
    if (!pathseg(path1, n1, idx1, &c1, &e1) || !pathseg(path2, n2, idx2, &c2, &e2))
        return 0;
    if (c1 < 0 && c2 < 0) {
        const lay_poly_point &a = path1[idx1], &b = path1[e1];
        const lay_poly_point &c = path2[idx2], &d = path2[e2];
        return p_crlineline(a.x, a.y, b.x, b.y, width1, c.x, c.y, d.x, d.y, width2);
    }
    lay_poly_point *o;
    int on, cn;
    pa_psegpoly(path1, n1, idx1, width1, &o, &on);
    if (on == 0)
        return -1;
    for (int i = 0; i < on; i++)
        copybuf[i] = o[i];
    cn = on;
    pa_psegpoly(path2, n2, idx2, width2, &o, &on);
    if (on == 0)
        return -1;
    return p_crosspoly(copybuf, cn, o, on);
}

int p_crlineline(double x1, double y1, double x2, double y2, double width1,
                 double x3, double y3, double x4, double y4, double width2)
{
    linedinit(x1, y1, x2, y2);
    double u = linedist(x3, y3);
    double v = linedist(x4, y4);
    if (v < u)
        u = v;
    linedinit(x3, y3, x4, y4);
    v = linedist(x1, y1);
    if (v < u)
        u = v;
    v = linedist(x2, y2);
    if (v < u)
        u = v;
    if ((width1 + width2) / 2 > u)
        return 1;
    // Centre lines that cross have all four ends far from the other segment.
    return p_crsegseg(x1, y1, x2, y2, x3, y3, x4, y4) > 0 ? 1 : 0;
}

int linedinit(double x1, double y1, double x2, double y2)
{
    ld_x1 = x1;
    ld_y1 = y1;
    ld_x2 = x2;
    ld_y2 = y2;
    double dx = x2 - x1, dy = y2 - y1;
    ld_len = sqrt(dx * dx + dy * dy);
    ld_degen = ld_len <= 0.01;
    if (ld_degen) {
        ld_ux = ld_uy = 0;
        return 1;
    }
    ld_ux = dx / ld_len;
    ld_uy = dy / ld_len;
    return 0;
}

double linedist(double x, double y)
{
    if (ld_degen)
        return hypot(x - ld_x1, y - ld_y1);
    double t = (x - ld_x1) * ld_ux + (y - ld_y1) * ld_uy;
    if (t > ld_len)
        return hypot(x - ld_x2, y - ld_y2);
    if (t < 0)
        return hypot(x - ld_x1, y - ld_y1);
    return fabs(-(x - ld_x1) * ld_uy + (y - ld_y1) * ld_ux);
}

void pa_reset(void)
{
    ld_x1 = ld_y1 = ld_x2 = ld_y2 = 0;
    ld_len = ld_ux = ld_uy = 0;
    ld_degen = 1;
}
