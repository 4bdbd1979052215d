// World drawing: polygons with arc segments, lines, arcs, circles,
// rectangles and dot grids in world units (or text cells of the popup and
// toolbar), converted to pixels and clipped against the device's coordinate
// range before they reach it; clipped arcs whose centre leaves the range
// become chords; outlines can be dashed.
#include "graphics/hgrafmot.h"

#include "base/memalloc.h"
#include "base/memlist.h"

#include <math.h>
#include <string.h>

// Brings figures given as points and arc centres to the device. hg_drawpoly first converts the
// points straight to pixels; when a value leaves the coordinate range, it clips the figure in
// world units against one bound after another and converts the result. Dashed outlines are cut
// into short open polygons that take the same path, and lines, arcs and circles are built as small
// polygons for it. Rectangles and grids bypass it and call gr_fillrect. The viewport is selected
// before each output, since popup and work area have their own.
double dashlen = 37.795275590551185;

// Where converted polygons go: the device layer (tests may look at them).
void (*hg_polysink)(const gr_polypt *pts, int count, int mode, long wx, long wy, int col,
                    int func) = gr_drawpoly;

#define CONVBUF 50
// Shared by all conversions of up to CONVBUF points, so its content lasts until the next polygon;
// a sink that wants to keep the points has to copy them.
static gr_polypt convbuf[CONVBUF];

// A centre is an entry between the two ends of its arc, not a corner. Loops over the points have
// to treat it apart.
static inline int iscentre(const lay_poly_point &p)
{
    return p.kind == GR_CENTRECCW || p.kind == GR_CENTRECW;
}

// ---- Conversion ------------------------------------------------------------------------

struct conv {
    double sx, sy, ox, oy;  // pixel = (v - o) * s
    int shx, shy;           // popup shift subtracted after rounding
};

// Popup coordinates start at 0 and are shifted in whole pixels after rounding. World coordinates
// are taken relative to the window's lower bounds hg_wlx and hg_wly and need no shift.
static conv convof(int popup)
{
    if (popup)
        return {wpopxconv, wpopyconv, 0, 0, wpopareaxoff, wpopareavpy};
    return {wxconv, wyconv, hg_wlx, hg_wly, 0, 0};
}

// A NaN fails both comparisons and so counts as out of range.
static int inrange(double v)
{
    return v >= coordminval && v <= coordmaxval;
}

// Converts n points into out; with the range test, -1 as soon as a value
// (or an arc's extent around its centre) leaves the device range.
static int convert(const lay_poly_point *p, int n, const conv &c, int test, gr_polypt *out)
{
    for (int i = 0; i < n; i++) {
        // The range test looks at the unrounded value, before the popup shift, so an oversized
        // number is caught before it is rounded to a pixel.
        double x = (p[i].x - c.ox) * c.sx, y = (p[i].y - c.oy) * c.sy;
        if (test) {
            if (!inrange(x) || !inrange(y))
                return -1;
            if (iscentre(p[i])) {
                // The arc bulges up to its radius around the centre.
                const lay_poly_point &q = p[i ? i - 1 : n - 1];
                // The radius is the distance to the previous entry, the arc's start; for a centre
                // at index 0 that is the last entry. With centre (0,0), start (3,4) and scale 2
                // the radius is 5 and the extent 10 pixels.
                double r = hypot((double)q.x - p[i].x, (double)q.y - p[i].y);
                double rx = r * fabs(c.sx), ry = r * fabs(c.sy);
                if (!inrange(x - rx) || !inrange(x + rx) || !inrange(y - ry) || !inrange(y + ry))
                    return -1;
            }
        }
        out[i].x = hg_roundpix(x) - c.shx;
        out[i].y = hg_roundpix(y) - c.shy;
        out[i].kind = p[i].kind;
    }
    return 0;
}

static void selectview(int popup)
{
    if (popup)
        mpopviewport();
    else
        mworkviewport();
}

// ---- Clipping ----------------------------------------------------------------------------

struct cliplist {
    lay_poly_point *pl;
    int n, cap;
};

// Appends a point to the list. A count of -1 marks a failed list, and later calls then fail at
// once, so callers may collect several results before they check.
static int store(cliplist *l, double x, double y, int kind)
{
    if (l->n < 0)
        return -1;
    // A point equal to the last one is dropped. hg_clippoly stores both ends of each edge and
    // relies on this to get a shared corner once.
    if (l->n > 0) {
        const lay_poly_point &last = l->pl[l->n - 1];
        if (fabs(last.x - x) <= 1e-20 && fabs(last.y - y) <= 1e-20)
            return 0;
    }
    if (m_growlist(&l->pl, l->n, &l->cap, 20) != 0) {
        // The array stays in l->pl for the caller to free.
        l->n = -1;
        return -1;
    }
    l->pl[l->n++] = {(float)x, (float)y, (unsigned char)kind};
    return 0;
}

// Sides 0 and 1 are the lower and upper x bound, 2 and 3 the lower and upper y bound. A point on
// the bound counts as inside.
static int inside(double x, double y, int side, double b)
{
    switch (side) {
    case 0: return x >= b;
    case 1: return x <= b;
    case 2: return y >= b;
    default: return y <= b;
    }
}

// Intersection of segment S-E with the bound line; 0 or -1.
static int hcrossl(double sx, double sy, double ex, double ey, int side, double b, double *ix,
                   double *iy)
{
    int acrossx = side < 2;
    double s = acrossx ? sx : sy, e = acrossx ? ex : ey;
    double d = e - s;
    // An edge parallel to the bound leaves here, before the division by d.
    if (fabs(d) <= 1e-20 || b < fmin(s, e) || b > fmax(s, e))
        return -1;
    // From (2,0) to (10,8) with the bound x = 4, t is 2/8 = 0.25 and the crossing is (4,2). The
    // coordinate across the bound is set to b itself, free of rounding.
    double t = (b - s) / d;
    if (acrossx) {
        *ix = b;
        *iy = sy + t * (ey - sy);
    } else {
        *ix = sx + t * (ex - sx);
        *iy = b;
    }
    return 0;
}

// Intersections of the arc S-C-E of kind k with the bound line: their count
// (0, 1, 2), points in (ix[i], iy[i]), I1 on S's side.
static int hcrarc(double sx, double sy, double cx, double cy, double ex, double ey, int k,
                  int side, double h, double *ix, double *iy)
{
    // The work is done in coordinates p along the bound and q across it, so that one set of cases
    // serves all four sides.
    int pq = side < 2;   // q across the bound: x for sides 0, 1
    auto P = [&](double x, double y) { return pq ? y : x; };
    auto Q = [&](double x, double y) { return pq ? x : y; };
    // For the x bounds p is y and q is x. Swapping the axes mirrors the picture, so the sense of
    // rotation flips.
    int ccw = (k == GR_CENTRECCW) != (side < 2);
    double pa, qa, pb, qb;
    // The ends are ordered so that the arc runs counterclockwise from a to b in the p-q plane; the
    // cases below depend on that.
    if (ccw) {
        pa = P(sx, sy), qa = Q(sx, sy), pb = P(ex, ey), qb = Q(ex, ey);
    } else {
        pa = P(ex, ey), qa = Q(ex, ey), pb = P(sx, sy), qb = Q(sx, sy);
    }
    double pc = P(cx, cy), qc = Q(cx, cy);
    // The bound meets the full circle at pc - d and pc + d; minus and plus tell which of the two
    // lie on the arc.
    int plus = 0, minus = 0;
    // Both ends are in the right half, where counterclockwise means rising q. If b is not below a,
    // the arc stays in that half; otherwise it goes round through the left half and takes in all
    // of it.
    if (pa > pc && pb > pc) {
        if (qb >= qa)
            plus = qa <= h && h <= qb;
        else {
            minus = 1;
            plus = h >= qa || h <= qb;
        }
    } else if (pa <= pc && pb <= pc) {
        // The mirror case: in the left half the arc runs towards falling q.
        if (qb <= qa)
            minus = qb <= h && h <= qa;
        else {
            plus = 1;
            minus = h <= qa || h >= qb;
        }
    } else if (pa > pc) {
        // From right to left over the top. With centre (0,0), a = (5,0), b = (0,5) and h = 3, plus
        // holds as 3 >= 0, minus fails as 3 < 5, and d = 4 gives the single crossing p = 4.
        plus = h >= qa;
        minus = h >= qb;
    } else {
        // From left to right through the bottom, so a crossing must lie below the end in its half.
        minus = h <= qa;
        plus = h <= qb;
    }
    double w = (pa - pc) * (pa - pc) + (qa - qc) * (qa - qc) - (h - qc) * (h - qc);
    // The bound passes the circle at more than its radius, and the root would have no real value.
    if (w < 0)
        return 0;
    double d = sqrt(w);
    // A bound that just touches the circle counts as no crossing.
    if (d <= 1e-20)
        return 0;
    double ps[2];
    int n = 0;
    if (minus)
        ps[n++] = pc - d;
    if (plus)
        ps[n++] = pc + d;
    if (n == 2 && P(sx, sy) > P(ex, ey)) {
        double t = ps[0];
        ps[0] = ps[1];
        ps[1] = t;
    }
    for (int i = 0; i < n; i++) {
        ix[i] = pq ? h : ps[i];
        iy[i] = pq ? ps[i] : h;
    }
    return n;
}

// Appends the corners of a chord line between P and Q, without P and Q themselves, which the
// caller stores. It turns a unit vector from P's direction step by step round the centre. The list
// may move while growing, so pointer, count and capacity are handed back together, also on
// failure, where the count is -1.
int hg_arcchords(double px, double py, double qx, double qy, double cx, double cy, int k,
                 lay_poly_point **list, int *n, int *cap)
{
    cliplist l = {*list, *n, *cap};
    double r = hypot(px - cx, py - cy);
    if (r <= 0.01 || k == 0)
        return *n;
    double tx = (qx - cx) / r, ty = (qy - cy) / r;
    if (fabs(tx) <= 0.01 && fabs(ty) <= 0.01)
        return *n;
    // The end's direction as a unit vector, also when the end lies off the
    // start's circle: the walk then stops at the end's angle.
    double tl = hypot(tx, ty);
    tx /= tl;
    ty /= tl;
    // Each step covers usrcumm * pi/8 along the arc, but at most pi/16, so a full circle has at
    // least 32 chords. The cap holds up to a radius of 2 * usrcumm; at 4 * usrcumm the step is
    // pi/32.
    double a = fmin(usrcumm / r * M_PI / 8, M_PI / 16);
    if (k == GR_CENTRECW)
        a = -a;
    // The angle is constant, so sine and cosine are needed once and each step is a plain rotation
    // of (ux, uy).
    double ca = cos(a), sa = sin(a);
    double ux = (px - cx) / r, uy = (py - cy) / r;
    // At most one full turn, whatever rounding does to the end test.
    double turn = ceil(2 * M_PI / fabs(a)) + 1;
    // A count too large for int, or infinite because the step is 0, is held at the largest int;
    // converting it would be undefined.
    int maxsteps = turn < 2147483647.0 ? (int)turn : 2147483647;
    for (int step = 0; step < maxsteps; step++) {
        double nx = ux * ca - uy * sa, ny = ux * sa + uy * ca;
        double o, nv, t;
        int applies;
        // The end is reached when the step passes its smaller component, the one that changes
        // fastest there. For the end direction (1,0) that is y passing 0; the sign test on x keeps
        // the walk from stopping at (-1,0), where y passes 0 too.
        if (fabs(ty) < fabs(tx)) {
            applies = (nx >= 0) == (tx >= 0);
            o = uy, nv = ny, t = ty;
        } else {
            applies = (ny >= 0) == (ty >= 0);
            o = ux, nv = nx, t = tx;
        }
        // The test comes before the store, so the point at or past the end is not added.
        if (applies && t >= fmin(o, nv) - 0.01 && t <= fmax(o, nv) + 0.01)
            break;
        if (store(&l, cx + r * nx, cy + r * ny, GR_CORNER) < 0) {
            *list = l.pl;
            *n = -1;
            *cap = l.cap;
            return -1;
        }
        ux = nx;
        uy = ny;
    }
    *list = l.pl;
    *n = l.n;
    *cap = l.cap;
    return l.n;
}

// The arc from P to Q: its centre when that is inside, else chords. An arc
// from a point to itself (both ends on the bound, the arc beyond it) adds
// nothing.
static int arcpart(cliplist *l, double px, double py, double qx, double qy, double cx,
                   double cy, int k, int inc)
{
    double r = hypot(px - cx, py - cy);
    // The tolerance grows with the radius, as the rounding error of computed crossings does.
    if (fabs(px - qx) <= 1e-9 * fmax(1, r) && fabs(py - qy) <= 1e-9 * fmax(1, r))
        return 0;
    // The stored centre lies between the two ends that the caller stores around this call, and so
    // the part remains a true arc.
    if (inc)
        return store(l, cx, cy, k);
    // The count returned on success is turned into 0, because callers combine the results with |=.
    return hg_arcchords(px, py, qx, qy, cx, cy, k, &l->pl, &l->n, &l->cap) < 0 ? -1 : 0;
}

static int samept(double ax, double ay, double bx, double by)
{
    double tol = 1e-9 * fmax(1, fmax(fabs(ax), fabs(ay)));
    return fabs(ax - bx) <= tol && fabs(ay - by) <= tol;
}

// The two crossings of an arc are its own end points.
static int endsonbound(double sx, double sy, double ex, double ey, const double *ix,
                       const double *iy)
{
    // Reads both crossings, so it may be called only after hcrarc has returned 2.
    return samept(sx, sy, ix[0], iy[0]) && samept(ex, ey, ix[1], iy[1]);
}

// Whether the middle of the arc S-C-E of kind k lies on the kept side.
static int midinside(double sx, double sy, double cx, double cy, double ex, double ey, int k,
                     int side, double b)
{
    double as = atan2(sy - cy, sx - cx), ae = atan2(ey - cy, ex - cx);
    // The sweep is brought to the sign of the direction, and equal angles mean a full turn.
    // Clockwise from 0 to 90 degrees gives -270, so the middle is at -135.
    double sweep = ae - as;
    if (k == GR_CENTRECCW) {
        while (sweep <= 0)
            sweep += 2 * M_PI;
    } else {
        while (sweep >= 0)
            sweep -= 2 * M_PI;
    }
    double r = hypot(sx - cx, sy - cy), am = as + sweep / 2;
    return inside(cx + r * cos(am), cy + r * sin(am), side, b);
}

// Clips the figure against one bound and returns the number of points in *out, which the caller
// frees with m_free; 0 means nothing is left and -1 that memory ran out, both with *out null. It
// walks from corner to corner and stores the kept part of each edge, so that neighbouring
// crossings become joined by a straight run along the bound.
int hg_clippoly(const lay_poly_point *p, int n, int open, int side, double b,
                lay_poly_point **out)
{
    cliplist l = {nullptr, 0, 0};
    *out = nullptr;
    if (n < 1)
        return 0;
    // The walk must start on a corner; a leading centre belongs to the arc from the last point to
    // the second entry.
    int start = iscentre(p[0]) && n >= 2 ? 1 : 0;
    int si = start;
    int rc = 0;
    // Each step moves at least one point on; a list of arc centres in a row
    // could step over the start, so the walk is bounded by the count too.
    int steps = 0;
    do {
        double sx = p[si].x, sy = p[si].y;
        int ni = (si + 1) % n;
        int ci = -1;
        if (iscentre(p[ni])) {
            ci = ni;
            ni = (ni + 1) % n;
        }
        // An open figure has no edge from its last point back to the start.
        if (open && ni == start)
            break;
        double ex = p[ni].x, ey = p[ni].y;
        int ins = inside(sx, sy, side, b), ine = inside(ex, ey, side, b);
        if (ci < 0) {
            double ix, iy;
            // An edge with both ends outside lies wholly beyond the bound and adds nothing.
            if (ins && ine) {
                rc |= store(&l, sx, sy, 0);
                rc |= store(&l, ex, ey, 0);
            } else if (ins != ine && hcrossl(sx, sy, ex, ey, side, b, &ix, &iy) == 0) {
                // One end inside: the part from it to the crossing stays.
                rc |= store(&l, ins ? sx : ix, ins ? sy : iy, 0);
                rc |= store(&l, ins ? ix : ex, ins ? iy : ey, 0);
            }
        } else {
            double cx = p[ci].x, cy = p[ci].y;
            int k = p[ci].kind;
            int inc = inside(cx, cy, side, b);
            double ix[2], iy[2];
            int ni2 = hcrarc(sx, sy, cx, cy, ex, ey, k, side, b, ix, iy);
            // Arcs are sorted by which ends are inside and by the number of crossings. Each kept
            // part is stored as start, arcpart, end, in this order, since arcpart adds just what
            // lies between.
            if (ins && ine && ni2 == 0) {
                rc |= store(&l, sx, sy, 0);
                rc |= arcpart(&l, sx, sy, ex, ey, cx, cy, k, inc);
                rc |= store(&l, ex, ey, 0);
            } else if (ins && !ine && ni2 == 1) {
                rc |= store(&l, sx, sy, 0);
                rc |= arcpart(&l, sx, sy, ix[0], iy[0], cx, cy, k, inc);
                rc |= store(&l, ix[0], iy[0], 0);
            } else if (!ins && ine && ni2 == 1) {
                rc |= store(&l, ix[0], iy[0], 0);
                rc |= arcpart(&l, ix[0], iy[0], ex, ey, cx, cy, k, inc);
                rc |= store(&l, ex, ey, 0);
            } else if (ins && ine && ni2 == 2 && endsonbound(sx, sy, ex, ey, ix, iy) &&
                       !midinside(sx, sy, cx, cy, ex, ey, k, side, b)) {
                // Both ends on the bound and the arc beyond it: only the
                // straight run between the ends is left.
                rc |= store(&l, sx, sy, 0);
                rc |= store(&l, ex, ey, 0);
            } else if (ins && ine && ni2 == 2 && endsonbound(sx, sy, ex, ey, ix, iy)) {
                rc |= store(&l, sx, sy, 0);
                rc |= arcpart(&l, sx, sy, ex, ey, cx, cy, k, inc);
                rc |= store(&l, ex, ey, 0);
            } else if (ins && ine && ni2 == 2) {
                // The arc leaves and comes back: two arcs remain, joined by a straight run between
                // the crossings.
                rc |= store(&l, sx, sy, 0);
                rc |= arcpart(&l, sx, sy, ix[0], iy[0], cx, cy, k, inc);
                rc |= store(&l, ix[0], iy[0], 0);
                rc |= store(&l, ix[1], iy[1], 0);
                rc |= arcpart(&l, ix[1], iy[1], ex, ey, cx, cy, k, inc);
                rc |= store(&l, ex, ey, 0);
            } else if (!ins && !ine && ni2 == 2) {
                // Both ends are outside but the arc reaches in, so just the part between the
                // crossings stays.
                rc |= store(&l, ix[0], iy[0], 0);
                rc |= arcpart(&l, ix[0], iy[0], ix[1], iy[1], cx, cy, k, inc);
                rc |= store(&l, ix[1], iy[1], 0);
            }
        }
        // A failed store leaves rc nonzero; the partial list is given up here because *out is
        // still null.
        if (rc || l.n < 0) {
            m_free(l.pl);
            return -1;
        }
        si = ni;
    } while (si != start && ++steps < n);
    // In a closed figure the last edge ends on the first point, which is already in the list.
    if (!open && l.n > 1 && fabs(l.pl[0].x - l.pl[l.n - 1].x) <= 1e-20 &&
        fabs(l.pl[0].y - l.pl[l.n - 1].y) <= 1e-20)
        l.n--;
    if (l.n == 0) {
        m_free(l.pl);
        return 0;
    }
    *out = l.pl;
    return l.n;
}

// ---- Polygon drawing ---------------------------------------------------------------------

static void output(const lay_poly_point *p, int n, int mode, int col, int func, int noclip,
                   int popup, const conv &c)
{
    (void)noclip;
    gr_polypt *buf = n <= CONVBUF ? convbuf : (gr_polypt *)m_malloc(sizeof(gr_polypt) * n);
    if (!buf)
        return;
    // The range test is off because the points have been clipped by now.
    convert(p, n, c, 0, buf);
    selectview(popup);
    // The low two bits select the kind of figure; the dash style in bits 4 and 8 is stripped.
    hg_polysink(buf, n, mode & 3, lpjxsqr, lpjysqr, col, func);
    if (buf != convbuf)
        m_free(buf);
}

// Draws the figure directly if it fits the device range and clips it otherwise. The common case
// thus needs one conversion and no list. With noclip set the range is not tested, so the caller
// must know that the points fit. Fewer than two points, or a failed allocation, draw nothing.
void hg_drawpoly(const lay_poly_point *p, int n, int mode, int col, int func, int noclip,
                 int popup)
{
    if (n < 2)
        return;
    conv c = convof(popup);
    gr_polypt *buf = n <= CONVBUF ? convbuf : (gr_polypt *)m_malloc(sizeof(gr_polypt) * n);
    if (!buf)
        return;
    int ok = convert(p, n, c, !noclip, buf) == 0;
    if (ok) {
        selectview(popup);
        hg_polysink(buf, n, mode & 3, lpjxsqr, lpjysqr, col, func);
    }
    if (buf != convbuf)
        m_free(buf);
    if (ok)
        return;

    // Bounding box, arcs with their whole circle.
    double minx = HUGE_VAL, maxx = -HUGE_VAL, miny = HUGE_VAL, maxy = -HUGE_VAL;
    for (int i = 0; i < n; i++) {
        double x = p[i].x, y = p[i].y, r = 0;
        // The whole circle may be larger than the arc, so the box can cause a needless clip but
        // does not miss a needed one.
        if (iscentre(p[i])) {
            const lay_poly_point &q = p[i ? i - 1 : n - 1];
            r = hypot((double)q.x - x, (double)q.y - y);
        }
        minx = fmin(minx, x - r);
        maxx = fmax(maxx, x + r);
        miny = fmin(miny, y - r);
        maxy = fmax(maxy, y + r);
    }
    double wlx, wly, wux, wuy;
    if (popup) {
        // The corners are inclusive, hence the + 1. Dividing by the scale turns pixels into popup
        // units: 200 pixels at 8 per unit are 25.
        int w = wpoparea ? tareax2 - tareax1 + 1 : pareax2 - pareax1 + 1;
        int h = wpoparea ? tareay2 - tareay1 + 1 : pareay2 - pareay1 + 1;
        wlx = wly = 0;
        wux = w / wpopxconv;
        wuy = h / wpopyconv;
    } else {
        wlx = hg_wlx, wly = hg_wly, wux = hg_wux, wuy = hg_wuy;
    }
    // A figure wholly beyond one edge of the visible area needs no clipping.
    if (minx > wux || maxx < wlx || miny > wuy || maxy < wly)
        return;
    // The conversion solved for v: with scale 2, origin 10 and a pixel limit of 100 the bound is
    // 100/2 + 10 = 60.
    double bnd[4] = {coordminval / c.sx + c.ox, coordmaxval / c.sx + c.ox,
                     coordminval / c.sy + c.oy, coordmaxval / c.sy + c.oy};
    // Sides that the bounding box does not cross are left out.
    int skip[4] = {minx >= bnd[0], maxx <= bnd[1], miny >= bnd[2], maxy <= bnd[3]};
    int open = (mode & 3) == 2;
    const lay_poly_point *cur = p;
    int cn = n;
    lay_poly_point *owned = nullptr;
    for (int side = 0; side < 4; side++) {
        if (skip[side])
            continue;
        lay_poly_point *next;
        // Each pass reads the result of the one before, so the old list is freed after the call.
        // owned is null on the first pass, which keeps the caller's p from being freed.
        int nn = hg_clippoly(cur, cn, open, side, bnd[side], &next);
        m_free(owned);
        owned = next;
        if (nn <= 0) {
            m_free(owned);
            return;
        }
        cur = next;
        cn = nn;
    }
    output(cur, cn, mode, col, func, noclip, popup, c);
    m_free(owned);
}

// ---- Styled outlines ----------------------------------------------------------------------

static void styledline(double x1, double y1, double x2, double y2, int col, int func, int noclip,
                       int popup)
{
    lay_poly_point l[2] = {{(float)x1, (float)y1, 0}, {(float)x2, (float)y2, 0}};
    hg_drawpoly(l, 2, 2, col, func, noclip, popup);
}

// Draws the outline edge by edge, each straight one cut into equal pieces. Style 4 leaves out
// every second piece; styles 8 and 12 shorten every second one to its middle fifth, 8 starting
// with a short piece and 12 with a full one. Arcs are drawn solid.
void hg_drawdashpoly(const lay_poly_point *p, int n, int mode, int col, int func, int noclip,
                     int popup)
{
    int style = mode & 12, open = (mode & 3) == 2;
    for (int i = 0; i < n; i++) {
        if (iscentre(p[i]))
            continue;
        int d = (i + 1) % n;
        int e = iscentre(p[d]) ? (d + 1) % n : d;
        // The end index has wrapped round, so this would be the closing edge, which an open
        // outline lacks.
        if (open && e <= i)
            return;
        if (iscentre(p[d])) {
            lay_poly_point a[3] = {p[i], p[d], p[e]};
            a[0].kind = a[2].kind = 0;
            hg_drawpoly(a, 3, 2, col, func, noclip, popup);
            continue;
        }
        double sx = p[i].x, sy = p[i].y, ex = p[e].x, ey = p[e].y;
        double len = hypot(ex - sx, ey - sy);
        // An odd number of pieces makes the pattern begin and end alike. Length 10 with dashlen 3
        // gives 4, raised to 5 pieces of length 2; an edge of length 0 gives 1 piece.
        int pieces = (int)ceil(len / dashlen);
        if (pieces % 2 == 0)
            pieces++;
        double dx = (ex - sx) / pieces, dy = (ey - sy) / pieces;
        for (int j = 0; j < pieces; j++) {
            double a = 0, b = 1;   // part of the piece drawn
            int even = j % 2 == 0;
            if (style == 4 && !even)
                continue;
            if ((style == 8 && even) || (style == 12 && !even))
                a = 0.4, b = 0.6;
            styledline(sx + (j + a) * dx, sy + (j + a) * dy, sx + (j + b) * dx, sy + (j + b) * dy,
                       col, func, noclip, popup);
        }
    }
}

// ---- The drawing calls ----------------------------------------------------------------

static void poly(const lay_poly_point *p, int n, int mode, int col, int func, int noclip)
{
    if (mode & 12)
        hg_drawdashpoly(p, n, mode, col, func, noclip, 0);
    else
        hg_drawpoly(p, n, mode, col, func, noclip, 0);
}

void hg_wspoly(const lay_poly_point *p, int n, int mode, int col, int func)
{
    poly(p, n, mode, col, func, 0);
}

// Skips the range test, so the points must already lie in the device's coordinate range; the other
// vis calls ask the same.
void hg_wsvispoly(const lay_poly_point *p, int n, int mode, int col, int func)
{
    poly(p, n, mode, col, func, 1);
}

static void line(double x1, double y1, double x2, double y2, int col, int func, int noclip)
{
    lay_poly_point l[2] = {{(float)x1, (float)y1, 0}, {(float)x2, (float)y2, 0}};
    hg_drawpoly(l, 2, 2, col, func, noclip, 0);
}

void hg_wsline(double x1, double y1, double x2, double y2, int col, int func)
{
    line(x1, y1, x2, y2, col, func, 0);
}

void hg_visline(double x1, double y1, double x2, double y2, int col, int func)
{
    line(x1, y1, x2, y2, col, func, 1);
}

static void arc(double x1, double y1, double x2, double y2, double xc, double yc, int cw,
                int col, int func, int noclip)
{
    // Start, centre, end: the order in which convert and hg_clippoly expect an arc.
    lay_poly_point a[3] = {{(float)x1, (float)y1, 0},
                           {(float)xc, (float)yc, (unsigned char)(cw ? GR_CENTRECW : GR_CENTRECCW)},
                           {(float)x2, (float)y2, 0}};
    hg_drawpoly(a, 3, 2, col, func, noclip, 0);
}

void hg_wsarc(double x1, double y1, double x2, double y2, double xc, double yc, int cw, int col,
              int func)
{
    arc(x1, y1, x2, y2, xc, yc, cw, col, func, 0);
}

void hg_visarc(double x1, double y1, double x2, double y2, double xc, double yc, int cw, int col,
               int func)
{
    arc(x1, y1, x2, y2, xc, yc, cw, col, func, 1);
}

static void circle(double x, double y, double xc, double yc, int mode, int col, int func,
                   int noclip)
{
    // Two half circles: the second corner is the first mirrored at the centre, so (5,0) round
    // (2,0) gives (-1,0). The last centre leads back to the first corner, which is why the figure
    // must be drawn closed.
    lay_poly_point c[4] = {{(float)x, (float)y, 0},
                           {(float)xc, (float)yc, GR_CENTRECCW},
                           {(float)(2 * xc - x), (float)(2 * yc - y), 0},
                           {(float)xc, (float)yc, GR_CENTRECCW}};
    hg_drawpoly(c, 4, mode, col, func, noclip, 0);
}

void hg_wscircle(double x, double y, double xc, double yc, int col, int func)
{
    circle(x, y, xc, yc, 0, col, func, 0);
}

void hg_viscircle(double x, double y, double xc, double yc, int col, int func)
{
    circle(x, y, xc, yc, 0, col, func, 1);
}

void hg_wsfillcircle(double x, double y, double xc, double yc, int col, int func)
{
    circle(x, y, xc, yc, 1, col, func, 0);
}

void hg_visfillcircle(double x, double y, double xc, double yc, int col, int func)
{
    circle(x, y, xc, yc, 1, col, func, 1);
}

void hg_wsrect(double x1, double y1, double x2, double y2, int col, int func)
{
    if ((x1 < hg_wlx && x2 < hg_wlx) || (x1 > hg_wux && x2 > hg_wux) ||
        (y1 < hg_wly && y2 < hg_wly) || (y1 > hg_wuy && y2 > hg_wuy))
        return;
    // The corners may come in any order; they are sorted after conversion to pixels.
    int a = clxftodot(x1), b = clxftodot(x2), c = clyftodot(y1), d = clyftodot(y2);
    mworkviewport();
    gr_fillrect(a < b ? a : b, c < d ? c : d, a < b ? b : a, c < d ? d : c, col, func);
}

void hg_wsgrid(double x0, double y0, double dx, double dy, int col, int func)
{
    // Dots no more than a pixel apart in x, or less than one in y, are not drawn. With positive
    // scales this also keeps 0 and negative steps from the divisions below.
    if (dx <= 1 / wxconv || dy < 1 / wyconv)
        return;
    // Shifts the origin into the first cell: x0 = -3 with dx = 5 gives -3 + 5 = 2.
    double ox = x0 - floor(x0 / dx) * dx, oy = y0 - floor(y0 / dy) * dy;
    double xlo = floor(hg_wlx / dx - 1) * dx + ox, xhi = ceil(hg_wux / dx + 1) * dx + ox;
    double ylo = floor(hg_wly / dy - 1) * dy + oy, yhi = ceil(hg_wuy / dy + 1) * dy + oy;
    double cnt = ceil((xhi - xlo) / dx) + 1;
    if (cnt <= 1)
        return;
    // Columns lie more than a pixel apart, so the window's width bounds the number that can show;
    // the cap also keeps the conversion to int in range.
    if (cnt > wsxrange + 4.0)
        cnt = wsxrange + 4.0;
    int n = (int)cnt;
    int *cols = (int *)m_malloc(sizeof(int) * n);
    if (!cols)
        return;
    int nc = 0;
    // The half step allows for rounding that adds up in x, and nc < n guards the array. The
    // columns are worked out once and reused for each row.
    for (double x = xlo; x <= xhi + dx / 2 && nc < n; x += dx) {
        int px = hg_roundpix((x - hg_wlx) * wxconv);
        if (px >= 0 && px < wsxrange)
            cols[nc++] = px;
    }
    mworkviewport();
    for (double y = ylo; y <= yhi + dy / 2; y += dy) {
        int py = hg_roundpix((y - hg_wly) * wyconv);
        if (py < 0 || py >= wsyrange)
            continue;
        for (int i = 0; i < nc; i++)
            gr_fillrect(cols[i], py, cols[i], py, col, func);
    }
    m_free(cols);
}

void hg_clearws()
{
    mworkviewport();
    // Has to be read before the flag is reset at the end of this function.
    if (wtextmodeflag)
        grw_setbuffer(0);
    gr_fillrect(0, 0, wsxrange - 1, wsyrange - 1, 0, 0);
    hg_seam.crosserased(hg_seam.ctx);
    hg_clrselitems();
    hg_droppop();
    wtextmodeflag = 0;
    hg_wtextflag = 0;
}

void hg_defdashlen(double u)
{
    // hg_drawdashpoly divides by dashlen, so zero, negative and tiny values are ignored and the
    // old length stays.
    if (u > 1e-20)
        dashlen = u;
}
