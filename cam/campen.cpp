// Outlines, hatch fill and chords for pen output (see campen.h).
#include "cam/campen.h"

#include <math.h>
#include <stdlib.h>

#include "base/memalloc.h"
#include "cam/camset.h"
#include "layout/geometry/polyext.h"

namespace {

// Turns point lists into moves and draws through the callbacks of a cam_pen. In a list, an entry
// whose kind is not 0 is the centre of the arc between its neighbours, with kind 2 clockwise.
// drawpoly sends plain outlines to drawoutline; a filled area is shrunk once for the outline and
// again for the hatch, which lfillpoly draws as parallel strokes. drawarc makes chords for pens
// without an arc callback, and hcrarc finds where a hatch line meets an arc. Areas too narrow to
// shrink are still drawn, but set toosmall.
const double TINY = 1e-20;

// Exchanges x and y of a point when the hatch runs vertically.
struct Axis {
    int swap;
    double u(double x, double y) const { return swap ? y : x; }   // along the line
    double v(double x, double y) const { return swap ? x : y; }   // stacking
};

} // namespace

// Returns the number of crossings, 0 to 2, of the horizontal line at y with the arc. Only that
// many of x1 and x2 are set, the left one first.
int hcrarc(double sx, double sy, double ex, double ey, double cx, double cy, int cw, double y,
           double *x1, double *x2)
{
    // A clockwise arc covers the same points as the counter-clockwise arc from its end to its
    // start, so the cases below handle one direction only.
    if (cw) {
        double t = sx;
        sx = ex;
        ex = t;
        t = sy;
        sy = ey;
        ey = t;
    }
    double r = hypot(sx - cx, sy - cy);
    // Sides: 1 right, -1 left; a point on the vertical takes the other's side.
    int ss = fabs(sx - cx) <= TINY ? 0 : (sx > cx ? 1 : -1);
    int es = fabs(ex - cx) <= TINY ? 0 : (ex > cx ? 1 : -1);
    if (ss == 0)
        ss = es;
    if (es == 0)
        es = ss;
    bool right = false, left = false;
    if (ss == 0) {                      // both on the vertical
        right = sy < ey;
        left = sy > ey;
    } else if (ss > 0 && es < 0) {
        // Counter-clockwise from right to left passes over the top: the right half counts from the
        // start upward, the left half from the end upward.
        right = y >= sy;
        left = y >= ey;
    } else if (ss < 0 && es > 0) {
        left = y <= sy;
        right = y <= ey;
    } else if (ss > 0) {
        // Both ends on the right: either a short piece between them or the way round through the
        // whole left half. With centre 0,0, start 3,4 and end 4,3, the line y = 3.5 falls in the
        // gap on the right and returns only x = -3.57.
        if (ey >= sy) {
            right = sy <= y && y <= ey;
        } else {
            left = true;
            right = y >= sy || y <= ey;
        }
    } else {
        if (ey <= sy) {
            left = ey <= y && y <= sy;
        } else {
            right = true;
            left = y <= sy || y >= ey;
        }
    }
    double d2 = r * r - (y - cy) * (y - cy);
    if (d2 < 0)
        return 0;
    double d = sqrt(d2);
    // The line touches the top or bottom of the circle. Passing through there is no crossing, as
    // counting one would upset the pairing in lfillpoly; at an arc end it counts once.
    if (d <= 2e-20) {
        if (right && left) {
            bool atend = fabs(y - sy) <= TINY || fabs(y - ey) <= TINY;
            if (!atend)
                return 0;
        }
        if (!right && !left)
            return 0;
        *x1 = cx;
        return 1;
    }
    int n = 0;
    if (left)
        (n == 0 ? *x1 : *x2) = cx - d, n++;
    if (right)
        (n == 0 ? *x1 : *x2) = cx + d, n++;
    return n;
}

int drawarc(cam_pen *pen, double sx, double sy, double ex, double ey, double cx, double cy,
            int cw)
{
    double r = hypot(sx - cx, sy - cy);
    if (r <= 0.01 || hypot(ex - cx, ey - cy) <= 0.01 * r)
        return 0;
    // Chords span an arc length of pi/8 times CAM_MM, but no more than pi/16 of angle. At radius 4
    // * CAM_MM the step is pi/32; below 2 * CAM_MM the limit applies, 32 chords to a circle.
    double step = (CAM_MM / r) * M_PI / 8;
    if (step > M_PI / 16)
        step = M_PI / 16;
    double a0 = atan2(sy - cy, sx - cx);
    double sweep = atan2(ey - cy, ex - cx) - a0;
    if (cw) {
        while (sweep > 0)
            sweep -= 2 * M_PI;
    } else {
        // Gives the sweep the sign of the direction. Counter-clockwise from 170 to -170 degrees is
        // first -340 and becomes 20.
        while (sweep < 0)
            sweep += 2 * M_PI;
    }
    int steps = static_cast<int>(fabs(sweep) / step);
    double dir = cw ? -1 : 1;
    for (int k = 1; k <= steps; k++) {
        double a = k * step;
        if (a >= fabs(sweep) - 1e-9)
            break;
        double ang = a0 + dir * a;
        if (pen->draw(pen->ctx, cx + r * cos(ang), cy + r * sin(ang)) != 0)
            return -1;
    }
    // The last chord goes to the given end point itself, so rounding in cos and sin cannot leave a
    // gap before the next side.
    return pen->draw(pen->ctx, ex, ey);
}

// Draws the outline; an open line stops before returning to the start.
static int drawoutline(cam_pen *pen, const lay_poly_point *p, int n, int open)
{
    int start = p[0].kind != 0 ? 1 : 0;
    if (pen->move(pen->ctx, p[start].x, p[start].y) != 0)
        return -1;
    int cur = start;
    // Counts list entries used, centres included, so the loop ends after one round even if the
    // start index is not met again.
    for (int done = 0; done < n;) {
        int nx = cur + 1, centre = -1;
        if (open && nx >= n)
            break;
        nx %= n;
        if (p[nx].kind != 0) {
            centre = nx;
            nx = nx + 1;
            if (open && nx >= n)
                break;
            nx %= n;
            done++;
        }
        done++;
        const lay_poly_point &a = p[cur], &b = p[nx];
        int r;
        if (centre >= 0) {
            const lay_poly_point &c = p[centre];
            int cw = c.kind == 2;
            r = pen->arc ? pen->arc(pen->ctx, a.x, a.y, b.x, b.y, c.x, c.y, cw)
                         : drawarc(pen, a.x, a.y, b.x, b.y, c.x, c.y, cw);
        } else {
            r = pen->draw(pen->ctx, b.x, b.y);
        }
        if (r != 0)
            return -1;
        cur = nx;
        if (cur == start)
            break;
    }
    return 0;
}

// Shrinks the area by d; -1 when nothing is left. The offset can hand back a
// turned-over outline for a polygon narrower than 2 d: that counts as gone.
int cam_shrinkpoly(lay_poly_point **res, int *resn, const lay_poly_point *pts, int n, double d)
{
    // On 0 the caller owns the new list and releases it with m_free.
    double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
    for (int i = 0; i < n; i++)
        if (pts[i].kind == 0) {
            lx = fmin(lx, pts[i].x);
            ux = fmax(ux, pts[i].x);
            ly = fmin(ly, pts[i].y);
            uy = fmax(uy, pts[i].y);
        }
    bool hasarc = false;
    for (int i = 0; i < n; i++)
        hasarc |= pts[i].kind != 0;
    // Corner points bound the area only when there are no arcs, which may bulge beyond them. With
    // d = 5, a polygon 10 wide is already gone.
    if (!hasarc && (ux - lx <= 2 * d || uy - ly <= 2 * d))
        return -1;
    int r = pe_expredpoly(res, resn, pts, n, -d, 1, PE_CHKNONE);
    if (r != 0)
        return r;
    double area = 0;        // twice the signed area, arcs included
    const lay_poly_point *q = *res;
    int qn = *resn;
    for (int i = 0; i < qn; i++) {
        if (q[i].kind != 0)
            continue;
        int j = (i + 1) % qn, c = -1;
        if (q[j].kind != 0) {
            c = j;
            j = (j + 1) % qn;
        }
        // Counter-clockwise outlines add up positive, so one turned over by the offset shows as a
        // negative total. A square of side 10 gives 200.
        area += static_cast<double>(q[i].x) * q[j].y - static_cast<double>(q[j].x) * q[i].y;
        if (c >= 0) {
            double ax = q[i].x - q[c].x, ay = q[i].y - q[c].y;
            double bx = q[j].x - q[c].x, by = q[j].y - q[c].y;
            // Counter-clockwise sweep in 0..2pi, clockwise in -2pi..0.
            double sweep = atan2(ax * by - ay * bx, ax * bx + ay * by);
            if (q[c].kind == 1 && sweep <= 0)
                sweep += 2 * M_PI;
            if (q[c].kind == 2 && sweep >= 0)
                sweep -= 2 * M_PI;
            double r2 = ax * ax + ay * ay;
            // Adds twice the segment between chord and arc, negative for clockwise. A half circle
            // of radius 2 adds 4 pi, twice its area of 2 pi.
            area += r2 * (sweep - sin(sweep));
        }
    }
    if (area <= 0 || *resn < 3) {
        m_free(*res);
        *res = nullptr;
        return -1;
    }
    return 0;
}

int drawpoly(cam_pen *pen, const lay_poly_point *pts, int n, int type, double penwidth)
{
    if (n < 2)
        return 0;
    // Without a pen width there is neither an inset nor a line spacing to work with, so only the
    // outline is drawn.
    if (type != CAM_FILLED || penwidth == 0)
        return drawoutline(pen, pts, n, type == CAM_OPEN);
    lay_poly_point *inset = nullptr;
    int insetn = 0;
    int toosmall = 0;
    // Half a pen width inward puts the outer edge of the stroke on the true outline.
    int r = cam_shrinkpoly(&inset, &insetn, pts, n, penwidth / 2);
    if (r == -1) {
        toosmall = 1;
        inset = nullptr;
    } else if (r != 0) {
        return -2;
    }
    const lay_poly_point *outl = inset ? inset : pts;
    int outn = inset ? insetn : n;
    r = drawoutline(pen, outl, outn, 0);
    if (r == 0) {
        lay_poly_point *hatch = nullptr;
        int hatchn = 0;
        int e = -1;
        if (!toosmall) {
            // Measured from the original outline, not from the inset. With pen width 10 the
            // outline stroke runs at depth 5 and covers 0 to 10, while hatch strokes end at depth
            // 7 and overlap it.
            e = cam_shrinkpoly(&hatch, &hatchn, pts, n, 0.7 * penwidth);
            if (e != 0 && e != -1) {
                m_free(inset);
                return -2;
            }
        }
        if (e == 0) {
            r = lfillpoly(pen, hatch, hatchn, penwidth);
            m_free(hatch);
        } else {
            // No room for a separate hatch area: the strokes run up to the outline just drawn, and
            // the caller learns of it through toosmall.
            toosmall = 1;
            r = lfillpoly(pen, outl, outn, penwidth);
        }
    }
    m_free(inset);
    if (toosmall)
        pen->toosmall = 1;
    return r;
}

namespace {

struct Crossing {
    double u;
};

int cmpcross(const void *a, const void *b)
{
    double x = static_cast<const Crossing *>(a)->u, y = static_cast<const Crossing *>(b)->u;
    // Compares instead of subtracting, since a difference below 1 would be lost in the int result.
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

void cam_polybox(const lay_poly_point *p, int n, double *lx, double *ly, double *ux, double *uy)
{
    *lx = *ly = 1e300;
    *ux = *uy = -1e300;
    for (int i = 0; i < n; i++) {
        double rad = 0;
        if (p[i].kind != 0) {
            // An arc counts with its full circle, the radius taken from the entry before the
            // centre. The box may therefore be larger than the area, which costs lfillpoly only
            // lines without crossings.
            const lay_poly_point &q = p[(i + n - 1) % n];
            rad = hypot(q.x - p[i].x, q.y - p[i].y);
        }
        *lx = fmin(*lx, p[i].x - rad);
        *ux = fmax(*ux, p[i].x + rad);
        *ly = fmin(*ly, p[i].y - rad);
        *uy = fmax(*uy, p[i].y + rad);
    }
}

int lfillpoly(cam_pen *pen, const lay_poly_point *p, int n, double penwidth)
{
    if (n < 2 || penwidth <= 0)
        return 0;
    double lx, ly, ux, uy;
    cam_polybox(p, n, &lx, &ly, &ux, &uy);
    // Strokes follow the longer side to need fewer of them: 100 by 40 is hatched horizontally, a
    // square vertically.
    Axis ax{!(ux - lx > uy - ly + 0.01)};
    double vmin = ax.swap ? lx : ly, vmax = ax.swap ? ux : uy;
    double first = vmin + 0.01, last = vmax - 0.01;
    if (last < first)
        return 0;
    // Rounding the count up keeps the spacing at or below 0.7 pen widths. For 20 units between
    // first and last and a pen of 10, 20 / 7 gives 3 gaps of 6.67, so four strokes.
    int lines = static_cast<int>(ceil((last - first) / (0.7 * penwidth)));
    double spacing = lines > 0 ? (last - first) / lines : 0;

    Crossing stat[20];
    Crossing *cl = stat;
    int cap = 20;
    int result = 0;
    for (int k = 0; k <= lines && result == 0; k++) {
        double s = first + k * spacing;
        // A line exactly through a corner would count it twice or not at
        // all: move it by a negligible amount.
        for (int i = 0; i < n; i++)
            if (p[i].kind == 0 && fabs(ax.v(p[i].x, p[i].y) - s) < 1e-7) {
                s += 2e-7;
                // Starts the scan again, because the shifted line may now lie on another corner.
                i = -1;
            }
        int cn = 0;
        for (int i = 0; i < n; i++) {
            if (p[i].kind != 0)
                continue;
            int j = (i + 1) % n, c = -1;
            if (p[j].kind != 0) {
                c = j;
                j = (j + 1) % n;
            }
            double found[2];
            int nf = 0;
            double au = ax.u(p[i].x, p[i].y), av = ax.v(p[i].x, p[i].y);
            double bu = ax.u(p[j].x, p[j].y), bv = ax.v(p[j].x, p[j].y);
            if (c < 0) {
                // True only if exactly one end lies below the line. A side parallel to it never
                // qualifies, so the division cannot be by zero.
                if ((av < s) != (bv < s))
                    found[nf++] = au + (s - av) * (bu - au) / (bv - av);
            } else {
                double cu = ax.u(p[c].x, p[c].y), cv = ax.v(p[c].x, p[c].y);
                int cw = p[c].kind == 2;
                if (ax.swap)
                    cw = !cw;       // exchanging the axes reverses the sense
                nf = hcrarc(au, av, bu, bv, cu, cv, cw, s, &found[0], &found[1]);
            }
            for (int f = 0; f < nf; f++) {
                if (cn == cap) {
                    Crossing *nl = static_cast<Crossing *>(m_malloc(sizeof(Crossing) * cap * 2));
                    if (!nl) {
                        // The break leaves only the inner loop; the test after the corner loop
                        // stops the fill before an incomplete list is sorted.
                        result = -2;
                        break;
                    }
                    for (int q = 0; q < cn; q++)
                        nl[q] = cl[q];
                    // The first buffer is on the stack and must not be freed.
                    if (cl != stat)
                        m_free(cl);
                    cl = nl;
                    cap *= 2;
                }
                cl[cn++].u = found[f];
            }
        }
        if (result != 0)
            break;
        qsort(cl, cn, sizeof(Crossing), cmpcross);
        // Sorted crossings alternate between entering and leaving the area: 0, 30, 50, 80 give
        // strokes from 0 to 30 and from 50 to 80, leaving the notch open.
        for (int q = 0; q + 1 < cn; q += 2) {
            double a = cl[q].u, b = cl[q + 1].u;
            if (b - a <= 1e-20)
                continue;
            double x1 = ax.swap ? s : a, y1 = ax.swap ? a : s;
            double x2 = ax.swap ? s : b, y2 = ax.swap ? b : s;
            if (pen->move(pen->ctx, x1, y1) != 0 || pen->draw(pen->ctx, x2, y2) != 0) {
                result = -1;
                break;
            }
        }
    }
    // Reached after success and after errors alike, so a grown buffer is released in either case.
    if (cl != stat)
        m_free(cl);
    return result;
}
