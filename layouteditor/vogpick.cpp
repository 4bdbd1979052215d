// Picking of the layout programs: tolerance, hit tests and layer texts.
#include "layouteditor/vogpick.h"

#include <math.h>
#include <stdio.h>

#include "layouteditor/vogdisp.h"

// Tests points against segments, corners and drill holes with a tolerance that shrinks as the zoom
// grows, and turns layer codes and angles into display values. The hit tests return the first
// match in index order, not the nearest.
double picktolerance()
{
    return VF_PICKSCREEN / curzoom;
}

static int hitsegment(double ax, double ay, double bx, double by, double x, double y, double tol)
{
    double dx = bx - ax, dy = by - ay, len = sqrt(dx * dx + dy * dy);
    if (len <= 1e-20)
        return 0;
    // t is the position along the segment and d the signed distance from its line: for (0, 0) to
    // (10, 0) the point (4, 1) gives t 4 and d 1.
    double t = ((x - ax) * dx + (y - ay) * dy) / len;
    double d = ((y - ay) * dx - (x - ax) * dy) / len;
    return t >= 0 && t <= len && fabs(d) <= tol;
}

int hitseg(const lay_poly_point *p, int n, int closed, double x, double y)
{
    double tol = picktolerance();
    // Two points never get a closing segment, as it would repeat the only one.
    int segs = closed && n > 2 ? n : n - 1;
    for (int i = 0; i < segs; i++) {
        const lay_poly_point &a = p[i], &b = p[(i + 1) % n];
        if (hitsegment(a.x, a.y, b.x, b.y, x, y, tol))
            return i;
    }
    return -1;
}

int hitpoint(const lay_poly_point *p, int n, double x, double y)
{
    double tol = picktolerance();
    for (int i = 0; i < n; i++)
        if (fabs(p[i].x - x) <= tol && fabs(p[i].y - y) <= tol)
            return i;
    return -1;
}

int hitdrill(const lay_drill_rec *d, double x, double y)
{
    double tol = picktolerance();
    return fabs(d->x - x) <= tol && fabs(d->y - y) <= tol;
}

void fillquerylayer(int layer, char *text)
{
    const size_t size = 16;
    text[0] = 0;
    if (layer >= 0 && layer < 768)
        snprintf(text, size, "%d", layer + 1);
    else if (layer >= 768 && layer <= 779)
        snprintf(text, size, "Power %d", layer - 767);
    else if (layer == -1)
        snprintf(text, size, "Alle");
    else if (layer == -6)
        snprintf(text, size, "Innenl.");
    else if (layer >= 1024) {
        // Code 1057 gives n 3 and side 1, shown as "D. 3/2".
        int n = (layer - 1024) / 16 + 1, side = layer % 16;
        if (side == 2)
            snprintf(text, size, "D. %d/B", n);
        else
            snprintf(text, size, "D. %d/%d", n, side + 1);
    }
}

int getnangnum(double angle)
{
    // floor keeps negative angles in the right quadrant: -90 degrees gives -1, returned as 3.
    int q = (int)floor((angle + M_PI / 4) / (M_PI / 2)) % 4;
    return q < 0 ? q + 4 : q;
}
