// Contact tests between copper pieces for the connectivity levels
// (laylevel.h): polygons, widened path segments and their combinations.
#include "layout/laylevel.h"

#include <math.h>

#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polycalc.h"

// Results of the geometry calls: 1 contact, -1 a degenerate figure (no
// contact), below that an error.
static int crres(int r)
{
    if (r == 1)
        return 1;
    return r < -1 ? -1 : 0;
}

int lc_polypoly(const lay_poly_point *a, int na, const lay_poly_point *b, int nb)
{
    return crres(p_crosspoly(a, na, b, nb));
}

// The segment of a path that starts at corner i: *arc set when the next
// point is a centre, *end the index of its end corner; 0 when there is no
// segment at i.
static int pathseg(const lay_poly_point *p, int n, int i, int *arc, int *end)
{
    if (p[i].kind != 0 || i + 1 >= n)
        return 0;
    if (p[i + 1].kind == 0) {
        *arc = 0;
        *end = i + 1;
        return 1;
    }
    if (i + 2 >= n || p[i + 2].kind != 0)
        return 0;
    *arc = 1;
    *end = i + 2;
    return 1;
}

int lc_pathpoly(const lay_poly_point *path, int pn, double width, const lay_poly_point *poly,
                int n, int pathnew)
{
    if (pn < 1 || n < 1 || p_polyrange(poly, n) != 0)
        return 0;
    double h = width / 2;
    double bxl = p_polyxmin - h, byl = p_polyymin - h;
    double bxu = p_polyxmax + h, byu = p_polyymax + h;
    // An end point on the edge counts as inside; the polygon side takes a
    // small margin.
    double lim = pathnew ? 0.0 : 0.01;
    pdist_table t;
    int tab = p_tabdinit(&t, poly, n);
    if (tab == -2)
        return -1;
    int r = 0;
    for (int i = 0; i < pn && r == 0; i++) {
        int arc, e;
        if (!pathseg(path, pn, i, &arc, &e))
            continue;
        if (arc) {
            r = crres(pa_crpathpoly(poly, n, path, pn, i, width));
            continue;
        }
        double x1 = path[i].x, y1 = path[i].y, x2 = path[e].x, y2 = path[e].y;
        if ((x1 < bxl && x2 < bxl) || (y1 < byl && y2 < byl) || (x1 > bxu && x2 > bxu) ||
            (y1 > byu && y2 > byu))
            continue;
        if (tab == 0 && (p_tabdist(&t, x1, y1) <= lim || p_tabdist(&t, x2, y2) <= lim)) {
            r = 1;
            break;
        }
        r = crres(p_crlinepoly(poly, n, x1, y1, x2, y2, width));
    }
    if (tab == 0)
        p_tabdterm(&t);
    return r;
}

int lc_pathpath(const lay_poly_point *p1, int n1, double w1, const lay_poly_point *p2, int n2,
                double w2)
{
    double h = (w1 + w2) / 2;
    for (int i = 0; i < n1; i++) {
        int arc1, e1;
        if (!pathseg(p1, n1, i, &arc1, &e1))
            continue;
        for (int j = 0; j < n2; j++) {
            int arc2, e2;
            if (!pathseg(p2, n2, j, &arc2, &e2))
                continue;
            int r;
            if (arc1 || arc2) {
                r = crres(pa_crpathpath(p1, n1, i, w1, p2, n2, j, w2));
            } else {
                double ax = p1[i].x, ay = p1[i].y, bx = p1[e1].x, by = p1[e1].y;
                double cx = p2[j].x, cy = p2[j].y, dx = p2[e2].x, dy = p2[e2].y;
                if (fmax(ax, bx) < fmin(cx, dx) - h || fmin(ax, bx) > fmax(cx, dx) + h ||
                    fmax(ay, by) < fmin(cy, dy) - h || fmin(ay, by) > fmax(cy, dy) + h)
                    continue;
                r = p_crlineline(ax, ay, bx, by, w1, cx, cy, dx, dy, w2);
            }
            if (r != 0)
                return r;
        }
    }
    return 0;
}
