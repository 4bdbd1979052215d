// Line optimiser; see cvlineopt.h.
#include "camview/cvlineopt.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "base/memalloc.h"
#include "camview/cvmodel.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polyext.h"

namespace camview {

namespace {

const double kEqual = 0.37795275590551186;   // chords of equal length: 0.01 mm
const double kLoop = 0.01;                   // a loop's closing point
const double kSymmetry = 0.1;                // point symmetry of a painted pad
const double kCentre = 0.01;                 // rings around one centre
const double kStraight = 0.0001;             // a straight turn
const double kBend = 0.35;                   // the turns of a polygonised arc
const double kSameTurn = 0.1;
const double kNoCentre = 0.01;               // circumcentre denominator

struct optstate {
    dcode_record *rec;
    double w;                   // aperture width: the smaller size
    int first, n;               // the set's line strings: first .. first + n - 1
    int *sl, *el;               // start and end list (record indices)
    int yaxis;                  // the start list sorts on y first
    int nomem;
};

optstate st;

int cnt(int i)
{
    return st.rec->pcnt[i];
}

bool live(int i)
{
    return cnt(i) >= 2;
}

lay_poly_point *pts(int i)
{
    return st.rec->lines[i];
}

const lay_poly_point &startpt(int i)
{
    return st.rec->lines[i][0];
}

const lay_poly_point &endpt(int i)
{
    return st.rec->lines[i][cnt(i) - 1];
}

bool arckind(const lay_poly_point &p)
{
    return (p.kind & 3) != 0;
}

int cmpf(float a, float b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int cmp2(float a1, float a2, float b1, float b2)
{
    int c = cmpf(a1, b1);
    return c ? c : cmpf(a2, b2);
}

// A string's start point against (x, y) in the start list's axis order.
int cmpstart(int i, float x, float y)
{
    const lay_poly_point &p = startpt(i);
    return st.yaxis ? cmp2(p.y, p.x, y, x) : cmp2(p.x, p.y, x, y);
}

int cmpend(int i, float x, float y)
{
    const lay_poly_point &p = endpt(i);
    return cmp2(p.x, p.y, x, y);
}

// The full sort orders; strings that are not live come first.
bool startless(int a, int b)
{
    if (live(a) != live(b))
        return !live(a);
    if (!live(a))
        return false;
    int c = cmpstart(a, startpt(b).x, startpt(b).y);
    if (c == 0)
        c = st.yaxis ? cmp2(endpt(a).y, endpt(a).x, endpt(b).y, endpt(b).x)
                     : cmp2(endpt(a).x, endpt(a).y, endpt(b).x, endpt(b).y);
    return c < 0;
}

bool endless(int a, int b)
{
    if (live(a) != live(b))
        return !live(a);
    if (!live(a))
        return false;
    int c = cmpend(a, endpt(b).x, endpt(b).y);
    if (c == 0)
        c = cmp2(startpt(a).x, startpt(a).y, startpt(b).x, startpt(b).y);
    return c < 0;
}

void sortlists()
{
    std::stable_sort(st.sl, st.sl + st.n, startless);
    std::stable_sort(st.el, st.el + st.n, endless);
}

// Position of the first live string of a list.
int firstlive(const int *list)
{
    int lo = 0, hi = st.n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (live(list[mid]))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// A string's start point (in the start list's axis order) or end point
// against (x, y).
int cmppoint(int i, bool start, float x, float y)
{
    return start ? cmpstart(i, x, y) : cmpend(i, x, y);
}

// First position of a live string whose start (end) point is not below
// (x, y) in the start (end) list.
int lowerbound(bool start, float x, float y)
{
    const int *list = start ? st.sl : st.el;
    int lo = firstlive(list), hi = st.n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cmppoint(list[mid], start, x, y) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int lowerstart(float x, float y)
{
    return lowerbound(true, x, y);
}

int lowerend(float x, float y)
{
    return lowerbound(false, x, y);
}

// Position of live string i in the start (end) list: a binary search on its
// point, then a scan among the strings with the same point.
int locate(const int *list, int i, bool start)
{
    const lay_poly_point &p = start ? startpt(i) : endpt(i);
    int k = lowerbound(start, p.x, p.y);
    for (; k < st.n && cmppoint(list[k], start, p.x, p.y) == 0; k++)
        if (list[k] == i)
            return k;
    for (k = 0; k < st.n; k++)     // not reached while the lists are sorted
        if (list[k] == i)
            return k;
    return -1;
}

void tofront(int *list, int pos)
{
    int v = list[pos];
    memmove(list + 1, list, sizeof(int) * static_cast<size_t>(pos));
    list[0] = v;
}

// Moves the dead entry at pos to just before position q (q > pos).
void moveto(int *list, int pos, int q)
{
    int v = list[pos];
    memmove(list + pos, list + pos + 1, sizeof(int) * static_cast<size_t>(q - 1 - pos));
    list[q - 1] = v;
}

// Removes a live string: its points freed, its index to the front of both
// lists.
void delline(int i)
{
    int ps = locate(st.sl, i, true), pe = locate(st.el, i, false);
    tofront(st.sl, ps);
    tofront(st.el, pe);
    m_free(st.rec->lines[i]);
    st.rec->lines[i] = nullptr;
    st.rec->pcnt[i] = 0;
}

// The most recently removed slot: its position in the start list, -1 none.
int freeslot()
{
    for (int k = 0; k < st.n && !live(st.sl[k]); k++)
        if (cnt(st.sl[k]) == 0)
            return k;
    return -1;
}

// Adds a string (taking over p, n points) in the slot removed last, sorted
// into both lists before strings with the same start (end) point.
void addline(lay_poly_point *p, int n)
{
    int ps = freeslot();
    if (ps < 0) {           // every join removes two strings first
        m_free(p);
        return;
    }
    int slot = st.sl[ps], pe = 0;
    while (st.el[pe] != slot)
        pe++;
    // The places are found while the slot is still dead, in the front part.
    int qs = lowerstart(p[0].x, p[0].y), qe = lowerend(p[n - 1].x, p[n - 1].y);
    st.rec->lines[slot] = p;
    st.rec->pcnt[slot] = n;
    moveto(st.sl, ps, qs);
    moveto(st.el, pe, qe);
}

// Stores a filled polygon in the slot removed last.
void addpoly(lay_poly_point *p, int n)
{
    int ps = freeslot();
    if (ps < 0) {
        m_free(p);
        return;
    }
    st.rec->lines[st.sl[ps]] = p;
    st.rec->pcnt[st.sl[ps]] = -n;
}

lay_poly_point *newpoints(int n)
{
    lay_poly_point *p = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * static_cast<size_t>(n)));
    if (!p)
        st.nomem = 1;
    return p;
}

// Appends string i to out at k, reversed (arc directions swapped) when rev,
// leaving out its first point when skipfirst. Returns the new k.
int append(lay_poly_point *out, int k, int i, bool rev, bool skipfirst)
{
    int n = cnt(i);
    for (int j = skipfirst ? 1 : 0; j < n; j++) {
        lay_poly_point p = pts(i)[rev ? n - 1 - j : j];
        if (rev && arckind(p))
            p.kind = static_cast<unsigned char>((p.kind & ~3) | (3 - (p.kind & 3)));
        out[k++] = p;
    }
    return k;
}

// Joins a (reversed when reva) and b (reversed when revb, without its first
// point in the joined order) into one string replacing both. 0 or -1.
int join(int a, bool reva, int b, bool revb)
{
    int n = cnt(a) + cnt(b) - 1;
    lay_poly_point *p = newpoints(n);
    if (!p)
        return -1;
    int k = append(p, 0, a, reva, false);
    append(p, k, b, revb, true);
    delline(a);
    delline(b);
    addline(p, n);
    return 0;
}

bool samepoint(const lay_poly_point &a, const lay_poly_point &b)
{
    return a.x == b.x && a.y == b.y;
}

// ---- Duplicates and joining ----------------------------------------------------

void duplicates()
{
    for (int p = firstlive(st.sl); p + 1 < st.n; p++) {
        int a = st.sl[p], b = st.sl[p + 1];
        if (cnt(a) == 2 && cnt(b) == 2 && samepoint(startpt(a), startpt(b)) &&
            samepoint(endpt(a), endpt(b)))
            delline(a);
    }
}

// The live strings of the start list in their order now.
int *snapshot(int *n)
{
    int *s = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(st.n)));
    if (!s) {
        st.nomem = 1;
        return nullptr;
    }
    *n = 0;
    for (int k = firstlive(st.sl); k < st.n; k++)
        s[(*n)++] = st.sl[k];
    return s;
}

void reversedduplicates()
{
    int n;
    int *order = snapshot(&n);
    if (!order)
        return;
    for (int k = 0; k < n; k++) {
        int s = order[k];
        if (cnt(s) != 2)
            continue;
        lay_poly_point a = startpt(s), b = endpt(s);
        for (bool again = true; again;) {
            again = false;
            for (int q = lowerend(a.x, a.y); q < st.n && cmpend(st.el[q], a.x, a.y) == 0; q++) {
                int u = st.el[q];
                if (u != s && cnt(u) == 2 && samepoint(startpt(u), b)) {
                    delline(u);
                    again = true;
                    break;
                }
            }
        }
    }
    m_free(order);
}

// One round of joining; the number of joins, -1 out of memory.
int joinround()
{
    int joins = 0;
    // Strings with the same start point.
    for (int p = firstlive(st.sl); p + 1 < st.n;) {
        int a = st.sl[p], b = st.sl[p + 1];
        if (live(a) && live(b) && samepoint(startpt(a), startpt(b))) {
            if (join(a, true, b, false) != 0)
                return -1;
            joins++;
        } else {
            p++;
        }
    }
    // Strings with the same end point.
    for (int p = firstlive(st.el); p + 1 < st.n;) {
        int a = st.el[p], b = st.el[p + 1];
        if (live(a) && live(b) && samepoint(endpt(a), endpt(b))) {
            if (join(a, false, b, true) != 0)
                return -1;
            joins++;
        } else {
            p++;
        }
    }
    // A string whose end is another's start.
    for (int p = firstlive(st.sl); p < st.n;) {
        int t = st.sl[p], u = -1;
        if (!live(t)) {     // a join moved the dead part over p
            p++;
            continue;
        }
        const lay_poly_point s = startpt(t);
        for (int q = lowerend(s.x, s.y); q < st.n && cmpend(st.el[q], s.x, s.y) == 0; q++)
            if (st.el[q] != t) {
                u = st.el[q];
                break;
            }
        if (u < 0) {
            p++;
            continue;
        }
        if (join(u, false, t, false) != 0)
            return -1;
        joins++;
    }
    return joins;
}

// ---- Loops and points ---------------------------------------------------------

double dist(const lay_poly_point &a, const lay_poly_point &b)
{
    return hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// A closed string starting inside a run of equal chords is turned to start
// at a corner.
void rotateloops()
{
    for (int k = firstlive(st.sl); k < st.n; k++) {
        int i = st.sl[k], n = cnt(i);
        lay_poly_point *p = pts(i);
        if (n < 4 || fabs(p[0].x - p[n - 1].x) > kLoop || fabs(p[0].y - p[n - 1].y) > kLoop)
            continue;
        for (int r = 0; r < n && !arckind(p[1]) && !arckind(p[n - 2]) &&
                        fabs(dist(p[0], p[1]) - dist(p[n - 2], p[n - 1])) <= kEqual;
             r++) {
            memmove(p, p + 1, sizeof(lay_poly_point) * static_cast<size_t>(n - 1));
            p[n - 1] = p[0];
        }
    }
    sortlists();
}

// The angle from BC to BA counter-clockwise, in [0, 2 pi).
double turn(const lay_poly_point &a, const lay_poly_point &b, const lay_poly_point &c)
{
    double t = atan2(static_cast<double>(a.y) - b.y, static_cast<double>(a.x) - b.x) -
               atan2(static_cast<double>(c.y) - b.y, static_cast<double>(c.x) - b.x);
    while (t < 0)
        t += 2 * M_PI;
    while (t >= 2 * M_PI)
        t -= 2 * M_PI;
    return t;
}

// Circumcentre of a, b, c from the perpendicular bisectors; false when the
// points are too near a line.
bool circumcentre(const lay_poly_point &a, const lay_poly_point &b, const lay_poly_point &c,
                  double *x, double *y)
{
    double ux = static_cast<double>(a.x) - b.x, uy = static_cast<double>(a.y) - b.y;
    double vx = static_cast<double>(c.x) - b.x, vy = static_cast<double>(c.y) - b.y;
    double d = 2 * (ux * vy - uy * vx);
    if (fabs(d) <= kNoCentre)
        return false;
    double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    *x = b.x + (vy * uu - uy * vv) / d;
    *y = b.y + (ux * vv - vx * uu) / d;
    return true;
}

void droppoints(int i, int from, int count)
{
    lay_poly_point *p = pts(i);
    memmove(p + from, p + from + count,
            sizeof(lay_poly_point) * static_cast<size_t>(cnt(i) - from - count));
    st.rec->pcnt[i] -= count;
}

// One pass over string i: collinear points removed, runs of equal chords
// turned into arcs. True when it changed.
bool straighten(int i)
{
    bool changed = false;
    for (int j = 0; j + 2 < cnt(i);) {
        lay_poly_point *p = pts(i);
        const lay_poly_point &a = p[j], &b = p[j + 1], &c = p[j + 2];
        if (arckind(a) || arckind(b) || arckind(c)) {
            j++;
            continue;
        }
        double t = turn(a, b, c);
        if (fabs(t - M_PI) <= kStraight) {
            droppoints(i, j + 1, 1);
            changed = true;
            continue;
        }
        double chord = dist(a, b), cx, cy;
        if (fabs(t - M_PI) > kBend || fabs(dist(b, c) - chord) > kEqual ||
            !circumcentre(a, b, c, &cx, &cy)) {
            j++;
            continue;
        }
        // The run: every further point on an equal chord with an equal turn,
        // up to a point back at the run's start.
        double sx = cx, sy = cy;
        int triples = 1, last = j + 2;
        while (last + 1 < cnt(i)) {
            const lay_poly_point &d = p[last + 1];
            if (arckind(d) || fabs(dist(p[last], d) - chord) > kEqual ||
                fabs(turn(p[last - 1], p[last], d) - t) > kSameTurn ||
                !circumcentre(p[last - 1], p[last], d, &cx, &cy) ||
                (fabs(d.x - a.x) <= kLoop && fabs(d.y - a.y) <= kLoop))
                break;
            sx += cx, sy += cy;
            triples++;
            last++;
        }
        if (triples < 2) {
            j++;
            continue;
        }
        double mx = sx / triples, my = sy / triples;
        const lay_poly_point &pp = p[j], &q = p[last];
        double r1 = hypot(pp.x - mx, pp.y - my), r2 = hypot(q.x - mx, q.y - my);
        double dx = static_cast<double>(q.x) - pp.x, dy = static_cast<double>(q.y) - pp.y;
        double cl = hypot(dx, dy), h2 = (r1 + r2) * (r1 + r2) - cl * cl;
        if (cl <= 0) {
            j++;
            continue;
        }
        double s = 0.5 * sqrt(h2 > 0 ? h2 : 0) / cl;
        double midx = (pp.x + q.x) / 2.0, midy = (pp.y + q.y) / 2.0;
        double c1x = midx + s * dy, c1y = midy - s * dx, c2x = midx - s * dy, c2y = midy + s * dx;
        bool one = fabs(c1x - mx) != fabs(c2x - mx) ? fabs(c1x - mx) < fabs(c2x - mx)
                                                    : fabs(c1y - my) <= fabs(c2y - my);
        p[j + 1] = lay_poly_point{static_cast<float>(one ? c1x : c2x),
                                  static_cast<float>(one ? c1y : c2y),
                                  static_cast<unsigned char>(t > M_PI ? 2 : 1)};
        droppoints(i, j + 2, last - j - 2);
        changed = true;
        j += 2;
    }
    return changed;
}

// ---- Painted pads and stripe fills ---------------------------------------------

struct box {
    double lx, ly, ux, uy;
};

// Whether string i is a point-symmetric ring: an even number n >= 4 of
// points before its closing point, each point and the one n/2 further on
// mirrored through their mean, with the same arc kind. Its mean in *mx, *my.
bool symmetric(int i, double *mx, double *my)
{
    int n = cnt(i) - 1;
    if (n < 4 || n % 2 != 0)
        return false;
    const lay_poly_point *p = pts(i);
    double sx = 0, sy = 0;
    for (int k = 0; k < n; k++)
        sx += p[k].x, sy += p[k].y;
    *mx = sx / n;
    *my = sy / n;
    for (int k = 0; k < n / 2; k++) {
        const lay_poly_point &a = p[k], &b = p[k + n / 2];
        if (fabs(a.x + b.x - 2 * *mx) > kSymmetry || fabs(a.y + b.y - 2 * *my) > kSymmetry ||
            (a.kind & 3) != (b.kind & 3))
            return false;
    }
    return true;
}

box boxof(int i)
{
    const lay_poly_point *p = pts(i);
    box b = {p[0].x, p[0].y, p[0].x, p[0].y};
    for (int k = 1; k < cnt(i); k++) {
        b.lx = std::min<double>(b.lx, p[k].x), b.ux = std::max<double>(b.ux, p[k].x);
        b.ly = std::min<double>(b.ly, p[k].y), b.uy = std::max<double>(b.uy, p[k].y);
    }
    return b;
}

// a strictly inside b on all four sides.
bool inside(const box &a, const box &b)
{
    return a.lx > b.lx && a.ux < b.ux && a.ly > b.ly && a.uy < b.uy;
}

void mark(int i)
{
    pts(i)[0].kind |= CV_FILLED;
}

// Concentric rings of one pad become one ring marked filled; a ring too
// small to leave a hole is marked filled itself.
void paintedpads()
{
    int n;
    int *order = snapshot(&n);
    if (!order)
        return;
    for (int k = 0; k < n; k++) {
        int s = order[k];
        double mx, my;
        if (!live(s) || !symmetric(s, &mx, &my))
            continue;
        box bs = boxof(s);
        if (bs.ux - bs.lx < 3 * st.w || bs.uy - bs.ly < 3 * st.w)
            mark(s);
        for (int q = k + 1; q < n; q++) {
            int l = order[q];
            double lx, ly;
            if (!live(l) || cnt(l) != cnt(s) || !symmetric(l, &lx, &ly) ||
                fabs(lx - mx) > kCentre || fabs(ly - my) > kCentre)
                continue;
            box bl = boxof(l);
            if (inside(bl, bs)) {
                delline(l);
                mark(s);
            } else if (inside(bs, bl)) {
                mark(l);
                delline(s);
                break;
            }
        }
    }
    m_free(order);
}

// Normalises the n points and expands them by half the aperture width into
// a new filled polygon in the slot removed last. 0; -1 when they make no
// polygon (nothing stored); -2 out of memory.
int storefilled(const lay_poly_point *p, int n)
{
    p_clearpoly();
    for (int k = 0; k < n; k++)
        if (p_storepoly(p[k].x, p[k].y, p[k].kind & 3) == -2) {
            p_clearpoly();
            return -2;
        }
    int r = p_termpoly();
    if (r != 0) {
        p_clearpoly();
        return r == -2 ? -2 : -1;
    }
    lay_poly_point *norm = p_polyl;
    int nn = p_polyn;
    p_polyn = 0;    // the array is ours now
    p_polyl = nullptr;
    maxpoly = 0;
    lay_poly_point *res = nullptr;
    int resn = 0;
    int e = pe_expredpoly(&res, &resn, norm, nn, st.w / 2, st.rec->shape == CVS_ROUND,
                          PE_CHKNONE);
    if (e == 0) {
        m_free(norm);
        addpoly(res, resn);
        return 0;
    }
    if (e == -1) {      // cannot expand: the polygon itself
        addpoly(norm, nn);
        return 0;
    }
    m_free(norm);
    return -2;
}

void filledpolygons()
{
    int n;
    int *order = snapshot(&n);
    if (!order)
        return;
    for (int k = 0; k < n && !st.nomem; k++) {
        int s = order[k];
        if (!live(s) || !(startpt(s).kind & CV_FILLED))
            continue;
        pts(s)[0].kind &= static_cast<unsigned char>(~CV_FILLED);
        double mx, my;
        if (!symmetric(s, &mx, &my))
            continue;
        int m = cnt(s) - 1;
        lay_poly_point *copy = newpoints(m);
        if (!copy)
            break;
        memcpy(copy, pts(s), sizeof(lay_poly_point) * static_cast<size_t>(m));
        delline(s);
        if (storefilled(copy, m) == -2)
            st.nomem = 1;
        m_free(copy);
    }
    m_free(order);
}

// Stripe fills: 2-point strokes across the stacking axis (vertical ones for
// yaxis 0, horizontal ones for yaxis 1), side by side less than w apart
// with ends within w of each other, become one filled polygon.
void stripes(int yaxis)
{
    st.yaxis = yaxis;
    sortlists();
    int n;
    int *order = snapshot(&n);
    if (!order)
        return;
    // along: the stacking axis; across: the stroke's own axis.
    auto along = [&](const lay_poly_point &p) { return yaxis ? p.y : p.x; };
    auto across = [&](const lay_poly_point &p) { return yaxis ? p.x : p.y; };
    auto stripe = [&](int i) {
        return live(i) && cnt(i) == 2 && along(startpt(i)) == along(endpt(i));
    };
    lay_poly_point *front = newpoints(n + 1), *back = newpoints(n + 1), *poly = newpoints(2 * n + 2);
    for (int k = 0; k < n && front && back && poly && !st.nomem; k++) {
        int v = order[k];
        if (!stripe(v))
            continue;
        double cur = along(startpt(v));
        double lo = std::min(across(startpt(v)), across(endpt(v)));
        double hi = std::max(across(startpt(v)), across(endpt(v)));
        // front: the ends on the high side (x-wise) or the low side
        // (y-wise), which the polygon lists in reverse; back: the others.
        auto pt = [&](double a, double c) {
            return yaxis ? lay_poly_point{static_cast<float>(c), static_cast<float>(a), 0}
                         : lay_poly_point{static_cast<float>(a), static_cast<float>(c), 0};
        };
        int nf = 0, nb = 0;
        front[nf++] = pt(cur, yaxis ? lo : hi);
        back[nb++] = pt(cur, yaxis ? hi : lo);
        for (int q = k + 1; q < n; q++) {
            int l = order[q];
            if (!live(l))
                continue;
            if (along(startpt(l)) > cur + st.w)
                break;
            if (!stripe(l))
                continue;
            double a = along(startpt(l));
            double llo = std::min(across(startpt(l)), across(endpt(l)));
            double lhi = std::max(across(startpt(l)), across(endpt(l)));
            if (a <= cur || fabs(llo - lo) >= st.w || fabs(lhi - hi) >= st.w)
                continue;
            front[nf++] = pt(a, yaxis ? llo : lhi);
            back[nb++] = pt(a, yaxis ? lhi : llo);
            delline(l);
            cur = a, lo = llo, hi = lhi;
        }
        if (nf < 2)
            continue;
        int m = 0;
        for (int f = nf - 1; f >= 0; f--)
            poly[m++] = front[f];
        for (int b = 0; b < nb; b++)
            poly[m++] = back[b];
        delline(v);
        if (storefilled(poly, m) == -2)
            st.nomem = 1;
    }
    m_free(front);
    m_free(back);
    m_free(poly);
    m_free(order);
}

void clearmarks()
{
    for (int i = st.first; i < st.first + st.n; i++)
        if (live(i))
            pts(i)[0].kind &= static_cast<unsigned char>(~CV_FILLED);
}

} // namespace

int optlines(int dcode, int gbset)
{
    if (!aper || dcode < 0 || dcode >= CV_DCODES)
        return 0;
    dcode_record *rec = aper[dcode];
    if (gbset < 0 || gbset >= rec->lsetbn)
        return 0;
    int first = rec->lsetb[gbset];
    int end = gbset + 1 < rec->lsetbn ? rec->lsetb[gbset + 1] : rec->linen;
    if (end - first < 2)
        return 0;
    st = optstate{rec, std::min(rec->sizex, rec->sizey), first, end - first, nullptr, nullptr, 0, 0};
    st.sl = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(st.n)));
    st.el = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(st.n)));
    if (st.sl && st.el) {
        for (int k = 0; k < st.n; k++)
            st.sl[k] = st.el[k] = first + k;
        sortlists();
        duplicates();
        reversedduplicates();
        while (!st.nomem) {
            int j = joinround();
            if (j < 0)
                st.nomem = 1;
            if (j <= 0)
                break;
        }
        if (!st.nomem) {
            rotateloops();
            for (bool again = true; again;) {
                again = false;
                for (int i = first; i < end; i++)
                    if (live(i) && cnt(i) >= 4 && straighten(i))
                        again = true;
            }
            paintedpads();
        }
        if (!st.nomem)
            filledpolygons();
        if (!st.nomem)
            stripes(0);
        if (!st.nomem)
            stripes(1);
        clearmarks();
    } else {
        st.nomem = 1;
    }
    m_free(st.sl);
    m_free(st.el);
    int nomem = st.nomem;
    st = optstate{};
    if (nomem) {
        snprintf(cv_msg, sizeof cv_msg, "Nicht genug Speicher!");
        return -1;
    }
    return 0;
}

} // namespace camview
