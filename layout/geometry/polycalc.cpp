// Polygon model, transforms, crossings and signed distance; see polycalc.h.
#include "layout/geometry/polycalc.h"

#include <math.h>

#include "base/memalloc.h"
#include "layout/geometry/pdiststep.h"
#include "layout/geometry/polytree.h"

double p_polyxmin, p_polyymin, p_polyxmax, p_polyymax;
lay_poly_point *p_polyl;
int p_polyn, maxpoly;

double p_crp1x, p_crp1y, p_crp2x, p_crp2y;

pdist_entry *pdistl;
int pdistn;
int pdiststat = 1;

static lay_poly_point stdpolybuf[P_STDPOLYN];   // result of the last rotation
static pdist_entry stdpdistbuf[P_STDPDISTN];    // current table when small

static inline int nextpt(int i, int n)
{
    return i + 1 >= n ? 0 : i + 1;
}

// ---------------------------------------------------------------------------
// Bounding box

struct pbox {
    double xmin, ymin, xmax, ymax;
};

static void boxpt(pbox *b, double x, double y)
{
    if (x < b->xmin)
        b->xmin = x;
    if (x > b->xmax)
        b->xmax = x;
    if (y < b->ymin)
        b->ymin = y;
    if (y > b->ymax)
        b->ymax = y;
}

// Quadrant of the vector to an arc's first point (counter-clockwise order).
// A start on an axis direction lies before that axis.
static int quadfirst(double dx, double dy)
{
    if (dy > P_EPS)
        return dx < -P_EPS ? 1 : 0;
    if (dy < -P_EPS)
        return dx > P_EPS ? 3 : 2;
    return dx > 0 ? 3 : 1;
}

// Quadrant of the vector to an arc's last point; an end on an axis direction
// lies beyond that axis.
static int quadlast(double dx, double dy)
{
    if (dy > P_EPS)
        return dx > P_EPS ? 0 : 1;
    if (dy < -P_EPS)
        return dx < -P_EPS ? 2 : 3;
    return dx < 0 ? 2 : 0;
}

// Extends the box by the axis extremes of the counter-clockwise arc from
// centre + (ax, ay) to centre + (bx, by), radius r.
static void arcbox(pbox *box, double cx, double cy, double ax, double ay,
                   double bx, double by, double r)
{
    int qa = quadfirst(ax, ay), qb = quadlast(bx, by);
    if (ax == bx && ay == by) {
        // Coinciding ends are a full circle, also when they lie on an axis
        // (where the two quadrant rules would make it a point).
        qb = qa + 4;
    } else if (qa == qb) {
        bool full;
        switch (qa) {
        case 0: full = bx >= ax || by <= ay; break;
        case 1: full = bx >= ax || by >= ay; break;
        case 2: full = bx <= ax || by >= ay; break;
        default: full = bx <= ax || by <= ay; break;
        }
        if (full)
            qb += 4;
    } else if (qa > qb) {
        qb += 4;
    }
    for (int k = qa + 1; k <= qb; k++) {
        switch (k & 3) {
        case 0: boxpt(box, cx + r, cy); break;
        case 1: boxpt(box, cx, cy + r); break;
        case 2: boxpt(box, cx - r, cy); break;
        default: boxpt(box, cx, cy - r); break;
        }
    }
}

static void polybox(const lay_poly_point *pl, int n, pbox *b)
{
    b->xmin = b->xmax = pl[0].x;
    b->ymin = b->ymax = pl[0].y;
    for (int i = 0; i < n; i++) {
        if (pl[i].kind != P_CORNER)
            continue;
        int j = nextpt(i, n);
        double x = pl[i].x, y = pl[i].y;
        if (pl[j].kind != P_CORNER) {
            int e = nextpt(j, n);
            double cx = pl[j].x, cy = pl[j].y;
            double sx = x - cx, sy = y - cy;
            double ex = pl[e].x - cx, ey = pl[e].y - cy;
            double r = sqrt(sx * sx + sy * sy);
            if (pl[j].kind == P_CCW)
                arcbox(b, cx, cy, sx, sy, ex, ey, r);
            else
                arcbox(b, cx, cy, ex, ey, sx, sy, r);
        }
        boxpt(b, x, y);
    }
}

int p_polyrange(const lay_poly_point *pl, int n)
{
    if (n <= 0)
        return -1;
    pbox b;
    polybox(pl, n, &b);
    p_polyxmin = b.xmin;
    p_polyymin = b.ymin;
    p_polyxmax = b.xmax;
    p_polyymax = b.ymax;
    return 0;
}

void p_addoffpoly(double dx, double dy)
{
    for (int i = 0; i < p_polyn; i++) {
        p_polyl[i].x = static_cast<float>(p_polyl[i].x + dx);
        p_polyl[i].y = static_cast<float>(p_polyl[i].y + dy);
    }
    p_polyxmin += dx;
    p_polyxmax += dx;
    p_polyymin += dy;
    p_polyymax += dy;
}

// ---------------------------------------------------------------------------
// Transforms

int p_angclass(double ang)
{
    double a = fabs(ang);
    double n = a / M_PI_2 + 0.5;
    if (!(n < 32767))                   // also a NaN
        return -1;
    int k = static_cast<int>(n);
    if (fabs(a - k * M_PI_2) > P_ANGEPS)
        return -1;
    return ang >= 0 ? k % 4 : (4 - k % 4) % 4;
}

void chgpolyori(lay_poly_point *pl, int n)
{
    for (int i = 1, j = n - 1; i < j; i++, j--) {
        lay_poly_point t = pl[i];
        pl[i] = pl[j];
        pl[j] = t;
    }
}

int p_rotmirrpoly(lay_poly_point **res, lay_poly_point *pl, int n, double ang,
                  int mirror, int copy)
{
    int cls = p_angclass(ang);
    if (cls == 0 && !mirror && !copy) {
        *res = pl;
        return 0;
    }
    double s = 0, c = 1;
    if (cls < 0) {
        s = sin(ang);
        c = cos(ang);
    }
    lay_poly_point *out = stdpolybuf;
    int ret = 0;
    if (n > P_STDPOLYN) {
        out = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * n));
        if (!out) {
            *res = nullptr;
            return -2;
        }
        ret = 1;
    }
    for (int i = 0; i < n; i++) {
        double x = pl[i].x, y = pl[i].y, rx, ry;
        if (mirror)
            y = -y;
        switch (cls) {
        case 0: rx = x; ry = y; break;
        case 1: rx = -y; ry = x; break;
        case 2: rx = -x; ry = -y; break;
        case 3: rx = y; ry = -x; break;
        default: rx = x * c - y * s; ry = x * s + y * c; break;
        }
        out[i].x = static_cast<float>(rx);
        out[i].y = static_cast<float>(ry);
        out[i].kind = pl[i].kind;
    }
    if (mirror)
        chgpolyori(out, n);
    *res = out;
    return ret;
}

int p_concavepoly(const lay_poly_point *pl, int n)
{
    for (int i = 0; i < n; i++) {
        int j = nextpt(i, n), k = nextpt(j, n);
        if (pl[j].kind != P_CORNER) {
            if (pl[j].kind != P_CCW)
                return 1;
            continue;
        }
        double ax = pl[i].x - pl[j].x, ay = pl[i].y - pl[j].y;
        double bx = pl[k].x - pl[j].x, by = pl[k].y - pl[j].y;
        double f = P_CONCEPS * (bx * bx + by * by);
        double cross = bx * ay - by * ax;
        double dot = ax * bx + ay * by;
        bool ci = pl[i].kind != P_CORNER, ck = pl[k].kind != P_CORNER;
        if (!ci && !ck) {
            if (cross < -f)
                return 1;
        } else if (ci != ck) {              // a straight edge meets an arc
            if (dot < -f)
                return 1;
        } else {                            // two arcs meet
            if (cross > f)
                return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Crossings

int p_crsegseg(double x1, double y1, double x2, double y2,
               double x3, double y3, double x4, double y4)
{
    if (fmax(x1, x2) < fmin(x3, x4) || fmax(x3, x4) < fmin(x1, x2) ||
        fmax(y1, y2) < fmin(y3, y4) || fmax(y3, y4) < fmin(y1, y2))
        return 0;
    double det = (x3 - x4) * (y2 - y1) - (y4 - y3) * (x1 - x2);
    if (fabs(det) <= P_EPS)
        return 0;
    // The point on line 1 at parameter s. Written so that s comes out exactly
    // 0 or 1 when the lines meet in an end point of segment 1 that is also an
    // end point of segment 2; the point is then that end point exactly.
    double s = ((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / det;
    double x = x1 + s * (x2 - x1), y = y1 + s * (y2 - y1);
    auto onseg = [x, y](double ax, double ay, double bx, double by) {
        if (fabs(bx - ax) > fabs(by - ay))
            return fmin(ax, bx) <= x && x <= fmax(ax, bx);
        return fmin(ay, by) <= y && y <= fmax(ay, by);
    };
    if (!onseg(x1, y1, x2, y2) || !onseg(x3, y3, x4, y4))
        return 0;
    p_crp1x = x;
    p_crp1y = y;
    return 1;
}

// Which of the two points where a line meets a circle the counter-clockwise
// arc from F to G passes. Frame of the line: "along" it, "perp" to its left;
// the centre lies at along t0, the points at t1 <= t2. Counter-clockwise the
// circle passes t2, the part above the line, t1, the part below. An end on
// the line within P_EPS counts as including the point it lies on. Bit 0: the
// arc passes t1, bit 1: it passes t2.
static int arcpasses(double fa, double fp, double ga, double gp, double t0)
{
    bool fbelow = fa <= t0 ? fp < -P_EPS : fp < P_EPS;
    bool gbelow = ga <= t0 ? gp < P_EPS : gp < -P_EPS;
    if (!fbelow && gbelow)
        return 1;
    if (fbelow && !gbelow)
        return 2;
    // Both ends in one half: both points when the arc runs once around.
    // On either side of t0 the perp coordinate is monotonic along the circle.
    bool around;
    if ((fa < t0) == (ga < t0))
        around = fp <= gp ? fa < t0 : !(fa < t0);
    else if (fa < ga)
        around = !fbelow;
    else
        around = fbelow;
    return around ? 3 : 0;
}

int p_crsegarc(double x1, double y1, double x2, double y2,
               double sx, double sy, double ex, double ey, double cx, double cy, int cw)
{
    double dx = x2 - x1, dy = y2 - y1;
    double len = sqrt(dx * dx + dy * dy);
    if (len <= P_EPS)
        return 0;
    double ux = dx / len, uy = dy / len;
    double r2 = (sx - cx) * (sx - cx) + (sy - cy) * (sy - cy);
    double t0 = (cx - x1) * ux + (cy - y1) * uy;
    double d = ux * (cy - y1) - uy * (cx - x1);
    if (d * d > r2)
        return 0;
    double h = sqrt(r2 - d * d);
    double t1 = t0, t2 = t0;
    if (h > P_EPS) {
        t1 = t0 - h;
        t2 = t0 + h;
    }
    bool on1 = 0 <= t1 && t1 <= len, on2 = 0 <= t2 && t2 <= len;
    if (!on1 && !on2)
        return 0;
    // F and G: the arc's ends in counter-clockwise order.
    double fx = cw ? ex : sx, fy = cw ? ey : sy;
    double gx = cw ? sx : ex, gy = cw ? sy : ey;
    double fa = (fx - x1) * ux + (fy - y1) * uy, fp = ux * (fy - y1) - uy * (fx - x1);
    double ga = (gx - x1) * ux + (gy - y1) * uy, gp = ux * (gy - y1) - uy * (gx - x1);
    int pass = arcpasses(fa, fp, ga, gp, t0);
    double t[2];
    int n = 0;
    if ((pass & 1) && on1)
        t[n++] = t1;
    if ((pass & 2) && on2)
        t[n++] = t2;
    if (n == 0)
        return 0;
    p_crp1x = x1 + t[0] * ux;
    p_crp1y = y1 + t[0] * uy;
    if (n == 1)
        return 1;
    p_crp2x = x1 + t[1] * ux;
    p_crp2y = y1 + t[1] * uy;
    return h > P_EPS ? 2 : 1;
}

int p_crarcarc(double s1x, double s1y, double e1x, double e1y, double c1x, double c1y, int cw1,
               double s2x, double s2y, double e2x, double e2y, double c2x, double c2y, int cw2)
{
    double ra2 = (s1x - c1x) * (s1x - c1x) + (s1y - c1y) * (s1y - c1y);
    double rb2 = (s2x - c2x) * (s2x - c2x) + (s2y - c2y) * (s2y - c2y);
    double bx = c2x - c1x, by = c2y - c1y;
    double dist = sqrt(bx * bx + by * by);
    if (dist <= P_EPS)
        return 0;
    double m = (dist * dist + ra2 - rb2) / (2 * dist);
    if (m * m > ra2)
        return 0;
    double h = ra2 - m * m > P_EPS ? sqrt(ra2 - m * m) : 0;
    // Frame: origin at centre 1, x towards centre 2. The circles meet at
    // (m, -h) and (m, h). Both circles are split by the line x = m, taken
    // upwards, so that its "along" is frame y and its "perp" is m - x; both
    // centres lie at along 0.
    double ux = bx / dist, uy = by / dist;
    auto passes = [&](double sx, double sy, double ex, double ey, int cw) {
        double fx = (cw ? ex : sx) - c1x, fy = (cw ? ey : sy) - c1y;
        double gx = (cw ? sx : ex) - c1x, gy = (cw ? sy : ey) - c1y;
        double fa = -fx * uy + fy * ux, fp = m - (fx * ux + fy * uy);
        double ga = -gx * uy + gy * ux, gp = m - (gx * ux + gy * uy);
        return arcpasses(fa, fp, ga, gp, 0);
    };
    int both = passes(s1x, s1y, e1x, e1y, cw1) & passes(s2x, s2y, e2x, e2y, cw2);
    if (!both)
        return 0;
    double mx = c1x + m * ux, my = c1y + m * uy;
    double lx = mx + h * uy, ly = my - h * ux;      // (m, -h)
    double hx = mx - h * uy, hy = my + h * ux;      // (m, h)
    if (both == 3) {
        p_crp1x = lx;
        p_crp1y = ly;
        p_crp2x = hx;
        p_crp2y = hy;
        return 2;
    }
    p_crp1x = both == 1 ? lx : hx;
    p_crp1y = both == 1 ? ly : hy;
    return 1;
}

int p_credges(const lay_poly_point *a, int i, int ea, int ca,
              const lay_poly_point *b, int k, int eb, int cb)
{
    if (ca < 0 && cb < 0)
        return p_crsegseg(a[i].x, a[i].y, a[ea].x, a[ea].y, b[k].x, b[k].y, b[eb].x, b[eb].y);
    if (ca < 0)
        return p_crsegarc(a[i].x, a[i].y, a[ea].x, a[ea].y, b[k].x, b[k].y, b[eb].x, b[eb].y,
                          b[cb].x, b[cb].y, b[cb].kind == 2);
    if (cb < 0)
        return p_crsegarc(b[k].x, b[k].y, b[eb].x, b[eb].y, a[i].x, a[i].y, a[ea].x, a[ea].y,
                          a[ca].x, a[ca].y, a[ca].kind == 2);
    return p_crarcarc(a[i].x, a[i].y, a[ea].x, a[ea].y, a[ca].x, a[ca].y, a[ca].kind == 2,
                      b[k].x, b[k].y, b[eb].x, b[eb].y, b[cb].x, b[cb].y, b[cb].kind == 2);
}

// ---------------------------------------------------------------------------
// Distance tables

// Builds the table of a polygon into buf (P_STDPDISTN entries) or, for more
// corners, into a new heap block (*heap = 1).
static int dtabbuild(const lay_poly_point *pl, int n, pdist_entry *buf,
                     pdist_entry **ent, int *count, int *heap)
{
    *ent = nullptr;
    *count = 0;
    *heap = 0;
    if (n <= 2)
        return -1;
    int m = 0;
    for (int i = 0; i < n; i++)
        if (pl[i].kind == P_CORNER)
            m++;
    pdist_entry *t = buf;
    if (m > P_STDPDISTN) {
        t = static_cast<pdist_entry *>(m_malloc(sizeof(pdist_entry) * m));
        if (!t)
            return -2;
        *heap = 1;
    }
    int k = 0;
    for (int i = 0; i < n; i++) {
        int v = nextpt(i, n);
        if (pl[v].kind != P_CORNER)
            continue;
        const lay_poly_point &prev = pl[i], &vp = pl[v];
        int ni = nextpt(v, n);
        const lay_poly_point &np = pl[ni];
        const lay_poly_point &ep = np.kind != P_CORNER ? pl[nextpt(ni, n)] : np;
        pdist_entry &e = t[k++];
        double vx = vp.x, vy = vp.y;
        e = pdist_entry{};
        e.vx = vx;
        e.vy = vy;
        bool arc = np.kind != P_CORNER;
        double bx, by;                  // b of the vertex flags
        if (!arc) {
            double dx = ep.x - vx, dy = ep.y - vy;
            if (fabs(dx) <= P_EPS) {
                e.edgekind = dy >= 0 ? PD_UP : PD_DOWN;
                e.c = fabs(dy);
                e.b = dy >= 0 ? 1 : -1;
            } else if (fabs(dy) <= P_EPS) {
                e.edgekind = dx >= 0 ? PD_RIGHT : PD_LEFT;
                e.c = fabs(dx);
                e.a = dx >= 0 ? 1 : -1;
            } else {
                e.edgekind = PD_SLANT;
                e.c = sqrt(dx * dx + dy * dy);
                e.a = dx / e.c;
                e.b = dy / e.c;
            }
            bx = dx;
            by = dy;
        } else {
            double cx = np.x, cy = np.y;
            e.edgekind = PD_ARC;
            e.a = cx;
            e.b = cy;
            e.radius = sqrt((vx - cx) * (vx - cx) + (vy - cy) * (vy - cy));
            double svx = vx - cx, svy = vy - cy;
            double evx = ep.x - cx, evy = ep.y - cy;
            if (np.kind == P_CCW) {
                e.c = svx, e.d = svy, e.e = evx, e.f = evy;
            } else {
                e.c = evx, e.d = evy, e.e = svx, e.f = svy;
                e.swapped = 1;
            }
            bx = cx - vx;
            by = cy - vy;
        }
        double ax = prev.x - vx, ay = prev.y - vy;
        double dot = ax * bx + ay * by;
        double cr = ay * bx - ax * by;
        bool prevarc = prev.kind != P_CORNER;
        if (!prevarc && !arc) {
            e.reflex = cr < -P_EPS;
        } else if (prevarc != arc) {
            int kk = arc ? np.kind : prev.kind;
            if (kk == P_CCW)
                e.reflex = cr < 0 ? dot < P_EPS * fabs(cr) : dot < -P_EPS;
            else
                e.reflex = cr <= 0 ? dot > P_EPS : dot > P_EPS * cr;
            // Junction: beyond the circle, the ray from the arc's centre
            // through V lies on the other side than the arc alone says:
            // inside for a counter-clockwise arc when the interior angle at V
            // is 270 degrees or more, outside for a clockwise arc when it is
            // below 90 degrees. Both have cr on the tested side and dot <= 0.
            // With dot > 0 the corner is the opposite extreme (sharp convex
            // for a counter-clockwise arc, sharp reflex for a clockwise one)
            // and the arc's own sign is right there, at any distance from V.
            e.junction = ((kk == P_CCW) != (cr > 0)) && !(dot > 0);
        } else {
            double tol = P_EPS * (fabs(bx) + fabs(by));
            e.reflex = prev.kind == np.kind ? cr > tol : cr < -tol;
        }
    }
    *ent = t;
    *count = k;
    return 0;
}

// The signed distance query over a table; see p_polydist.
static double dtabdist(const pdist_entry *t, int n, double x, double y)
{
    pd_best b;
    pd_bestinit(&b);
    bool covered = false;           // the previous entry's edge covered P
    for (int i = 0; i < n; i++) {
        pd_edge v;
        pd_edgeeval(t[i], x, y, &v);
        if (v.cov) {
            if (pd_edgewins(&b, t[i].edgekind == PD_ARC, v.cand, i, n))
                pd_edgetake(&b, t, n, i, v);
            covered = true;
            continue;
        }
        if (!covered) {
            double d2 = pd_vertexd2(t[i], x, y);
            if (pd_vertexwins(&b, d2))
                pd_vertextake(&b, t[i], i, d2);
        }
        covered = false;
    }
    return pd_result(&b);
}

int p_polydinit(const lay_poly_point *pl, int n)
{
    int heap;
    int r = dtabbuild(pl, n, stdpdistbuf, &pdistl, &pdistn, &heap);
    pdiststat = heap ? 0 : 1;
    return r;
}

double p_polydist(double x, double y)
{
    return dtabdist(pdistl, pdistn, x, y);
}

void p_polydterm(void)
{
    if (pdiststat == 0)
        m_free(pdistl);
    pdistl = nullptr;
    pdistn = 0;
    pdiststat = 1;
}

pdist_handle *p_polydget(void)
{
    if (pdistn <= 0)
        return nullptr;
    pdist_handle *h = static_cast<pdist_handle *>(m_malloc(sizeof(pdist_handle)));
    if (!h)
        return nullptr;
    if (pdiststat == 0) {
        h->entries = pdistl;                    // the module's block changes hands
    } else {
        // The static buffer, or the table of an installed handle, which that
        // handle still owns: the new handle gets a copy of its own.
        h->entries = static_cast<pdist_entry *>(m_malloc(sizeof(pdist_entry) * pdistn));
        if (!h->entries) {
            m_free(h);
            return nullptr;
        }
        m_bytecopy(h->entries, pdistl, sizeof(pdist_entry) * pdistn);
    }
    h->count = pdistn;
    pdistl = nullptr;
    pdistn = 0;
    pdiststat = 1;
    return h;
}

void p_polydput(pdist_handle *h)
{
    if (pdiststat == 0)
        m_free(pdistl);
    pdistl = h ? h->entries : nullptr;
    pdistn = h ? h->count : 0;
    pdiststat = 1;
}

void p_polydfree(pdist_handle *h)
{
    if (!h)
        return;
    if (pdiststat == 1 && pdistl == h->entries) {
        pdistl = nullptr;
        pdistn = 0;
    }
    m_free(h->entries);
    m_free(h);
}

int p_tabdinit(pdist_table *t, const lay_poly_point *pl, int n)
{
    return dtabbuild(pl, n, t->buf, &t->ent, &t->n, &t->heap);
}

double p_tabdist(const pdist_table *t, double x, double y)
{
    return dtabdist(t->ent, t->n, x, y);
}

void p_tabdterm(pdist_table *t)
{
    if (t->heap)
        m_free(t->ent);
    t->ent = nullptr;
    t->n = 0;
    t->heap = 0;
}

// ---------------------------------------------------------------------------

void p_polyreset(void)
{
    p_polydterm();
    pt_scratchfree();
    if (p_polyn > 0)
        m_free(p_polyl);
    p_polyl = nullptr;
    p_polyn = maxpoly = 0;
    p_polyxmin = p_polyymin = p_polyxmax = p_polyymax = 0;
    p_crp1x = p_crp1y = p_crp2x = p_crp2y = 0;
}
