// Scan-line fill of polygons with arcs and of large polygons. The bounding
// box (arcs as whole ellipses) is clipped to the viewport and scanned along
// its shorter side: rows when it is less high than wide, else columns, which
// swap x and y (and so the direction of the arcs and the two weights). Rows
// are visited in five interleaved passes so that the area fills evenly.
//
// For each row the edges are walked once round; each crossing goes into a
// buffer kept sorted by x with one entry per x and a flag byte:
//   bit 0  direction: 1 = the boundary moves toward larger y there
//   bit 1  crossing present
//   bit 2  the marker is a run start (else a run end)
//   bit 3  marker present (a line edge lying on the row)
// A second crossing at the same x in the same direction is dropped (a vertex
// where the boundary goes on); in the opposite direction both cancel (the
// boundary touches the row and turns back). Markers merge alike.
#include "graphics/mwingraf_int.h"

#include "base/memalloc.h"

#define CP_DIR 1
#define CP_CROSS 2
#define CP_RUNSTART 4
#define CP_MARK 8

#define STATPOINTS 20            // polygons up to this size use the static buffer
#define BUFCAP(n) (2 * (n) + 4)  // entries: at most two crossings per edge

// A crossing is kept at its exact position num / den (den > 0) and drawn at
// x. Two edges whose crossings round to the same pixel stay two entries in
// their true order; only crossings at the very same point merge.
struct fillent {
    int64_t num, den;
    int64_t x;
    uint8_t f;
};

static fillent istatcpbuf[BUFCAP(STATPOINTS)];

struct fpt {
    int64_t x, y;
    int kind;
};

struct fillwork {
    const fpt *p;
    int n;
    int64_t wx, wy;
    fillent *buf;
    int cnt, cap;
    int arcrow, linerow, emptied;
    int cols;                    // scanning columns: x and y are swapped
    int64_t lo, hi;              // extent of the clipped box along the rows
    int32_t spans[512];
    int nspans;
};

static int64_t muldiv(int64_t a, int64_t b, int64_t c)
{
    return (int64_t)((__int128)a * b / c);
}

static void flushspans(fillwork *w)
{
    if (w->nspans)
        gr_outsegs(w->spans, w->nspans);
    w->nspans = 0;
}

// Fills x a..b (inclusive) of row y, within the clipped box.
static void span(fillwork *w, int64_t y, int64_t a, int64_t b)
{
    if (b < w->lo || a > w->hi)
        return;
    if (a < w->lo)
        a = w->lo;
    if (b > w->hi)
        b = w->hi;
    int32_t *s = w->spans + 4 * w->nspans;
    if (w->cols) {
        s[0] = (int32_t)y;
        s[1] = (int32_t)a;
        s[2] = (int32_t)y;
        s[3] = (int32_t)b;
    } else {
        s[0] = (int32_t)a;
        s[1] = (int32_t)y;
        s[2] = (int32_t)b;
        s[3] = (int32_t)y;
    }
    if (++w->nspans == 128)
        flushspans(w);
}

// -1, 0, 1 as a/b is less than, equal to or greater than c/d (b, d > 0).
static int cmpfrac(int64_t a, int64_t b, int64_t c, int64_t d)
{
    __int128 l = (__int128)a * d, r = (__int128)c * b;
    return l < r ? -1 : l > r ? 1 : 0;
}

// The entry at num / den, inserted (flags 0, drawn at x) when missing; null
// when full.
static fillent *entry(fillwork *w, int64_t num, int64_t den, int64_t x)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int lo = 0, hi = w->cnt;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cmpfrac(w->buf[mid].num, w->buf[mid].den, num, den) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < w->cnt && cmpfrac(w->buf[lo].num, w->buf[lo].den, num, den) == 0)
        return &w->buf[lo];
    if (w->cnt == w->cap)
        return nullptr;
    for (int i = w->cnt; i > lo; i--)
        w->buf[i] = w->buf[i - 1];
    w->cnt++;
    w->buf[lo] = {num, den, x, 0};
    return &w->buf[lo];
}

// Merges a crossing (present = CP_CROSS, kind = CP_DIR) or a marker
// (CP_MARK, CP_RUNSTART) into an entry: a new one is set, the same kind is
// dropped, the other kind cancels both bits.
static void merge(fillwork *w, fillent *e, uint8_t present, uint8_t kind, int set)
{
    if (!e)
        return;
    uint8_t k = set ? kind : 0;
    if (!(e->f & present)) {
        e->f |= present | k;
    } else if ((e->f & kind) != k) {
        e->f &= ~(present | kind);
        if (!e->f)
            w->emptied = 1;
    }
}

static void addcross(fillwork *w, int64_t num, int64_t den, int64_t x, int dir)
{
    merge(w, entry(w, num, den, x), CP_CROSS, CP_DIR, dir);
}

static void addmark(fillwork *w, int64_t x, int start)
{
    merge(w, entry(w, x, 1, x), CP_MARK, CP_RUNSTART, start);
}

static void lineedge(fillwork *w, const fpt &a, const fpt &b, int64_t y)
{
    if (a.y != b.y) {
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y))
            return;
        int64_t dy = b.y - a.y, t = (y - a.y) * (b.x - a.x);
        addcross(w, a.x * dy + t, dy, a.x + t / dy, b.y > a.y);
    } else if (a.y == y && a.x != b.x) {
        w->linerow = 1;
        addcross(w, a.x, 1, a.x, 0);
        addcross(w, b.x, 1, b.x, 1);
        addmark(w, a.x < b.x ? a.x : b.x, 1);
        addmark(w, a.x < b.x ? b.x : a.x, 0);
    }
}

static int sgn(int64_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Which of the two crossings of row y with the circle of a counterclockwise
// arc from s to e around c lie on the arc. The right half of the circle is
// travelled upward, the left half downward.
static void arcsides(const fpt &s, const fpt &c, const fpt &e, int64_t y, int *rok, int *lok)
{
    int ss = sgn(s.x - c.x), es = sgn(e.x - c.x);
    *rok = *lok = 0;
    if (ss > 0 && es < 0) {
        *rok = y >= s.y;
        *lok = y >= e.y;
    } else if (ss < 0 && es > 0) {
        *lok = y <= s.y;
        *rok = y <= e.y;
    } else if (ss > 0 && es > 0) {
        if (e.y > s.y) {
            *rok = y >= s.y && y <= e.y;        // the short way up
        } else {
            *rok = y >= s.y || y <= e.y;        // the long way round
            *lok = 1;
        }
    } else if (ss < 0 && es < 0) {
        if (e.y < s.y) {
            *lok = y <= s.y && y >= e.y;
        } else {
            *lok = y <= s.y || y >= e.y;
            *rok = 1;
        }
    } else if (ss == 0) {
        if (s.y < c.y) {                        // starts at the bottom
            *rok = es > 0 ? y <= e.y : 1;
            *lok = es < 0 ? y >= e.y : 0;
        } else {                                // starts at the top
            *lok = es < 0 ? y >= e.y : 1;
            *rok = es > 0 ? y <= e.y : 0;
        }
    } else if (ss > 0) {                        // ends on the vertical
        *rok = y >= s.y;
        *lok = e.y < c.y;
    } else {
        *lok = y <= s.y;
        *rok = e.y > c.y;
    }
}

static void arcedge(fillwork *w, const fpt &s0, const fpt &c, const fpt &e0, int64_t y)
{
    int cw = c.kind == GR_CENTRECW;
    const fpt &s = cw ? e0 : s0, &e = cw ? s0 : e0;
    int64_t dx0 = s.x - c.x, dy0 = s.y - c.y, t = y - c.y;
    int64_t rad = dx0 * dx0 + muldiv(dy0 * dy0 - t * t, w->wx, w->wy);
    if (rad < 0)
        return;
    int64_t v = gr_lsqrt(rad);
    int rok, lok;
    arcsides(s, c, e, y, &rok, &lok);
    int chord = s0.y < e0.y;
    if (v == 0) {
        if (rok && lok) {
            int atend = (c.x == s.x && y == s.y) || (c.x == e.x && y == e.y);
            if (!atend)
                return;
        } else if (!rok && !lok) {
            return;
        }
        addcross(w, c.x, 1, c.x, chord);
        w->arcrow = 1;
        return;
    }
    if (rok && lok) {
        addcross(w, c.x - v, 1, c.x - v, cw);
        addcross(w, c.x + v, 1, c.x + v, !cw);
        w->arcrow = 1;
    } else if (rok || lok) {
        int64_t x = rok ? c.x + v : c.x - v;
        addcross(w, x, 1, x, chord);
        w->arcrow = 1;
    }
}

static void fillrow(fillwork *w, int64_t y)
{
    w->cnt = 0;
    w->arcrow = w->linerow = w->emptied = 0;
    const fpt *p = w->p;
    int n = w->n;
    int first = p[0].kind != GR_CORNER ? 1 : 0;
    int cur = first;
    for (int guard = 0; guard < n; guard++) {
        int j = (cur + 1) % n;
        int e = j;
        if (p[j].kind != GR_CORNER) {
            e = (j + 1) % n;
            arcedge(w, p[cur], p[j], p[e], y);
        } else {
            lineedge(w, p[cur], p[e], y);
        }
        cur = e;
        if (cur == first)
            break;
    }
    if (!w->arcrow && !w->linerow && !w->emptied && w->cnt % 2 == 0) {
        for (int i = 0; i + 1 < w->cnt; i += 2)
            span(w, y, w->buf[i].x, w->buf[i + 1].x);
        return;
    }
    int inside = 0, seg = 0, lastdir = -1;
    int64_t from = 0;
    for (int i = 0; i < w->cnt; i++) {
        const fillent &en = w->buf[i];
        int was = inside || seg;
        if (en.f & CP_CROSS) {
            int dir = en.f & CP_DIR;
            if (lastdir < 0 || dir != lastdir) {
                inside = !inside;
                lastdir = dir;
            }
        }
        if (en.f & CP_MARK)
            seg = (en.f & CP_RUNSTART) != 0;
        int now = inside || seg;
        if (!was && now)
            from = en.x;
        else if (was && !now)
            span(w, y, from, en.x);
        else if (!was && !now)
            span(w, y, en.x, en.x);
    }
}

void gr_linefillpoly(const gr_polypt *pts, int n, long wx, long wy)
{
    if (n < 2)
        return;
    // Bounding box; an arc centre brings the box of its whole ellipse.
    int64_t bx0 = INT64_MAX, by0 = INT64_MAX, bx1 = INT64_MIN, by1 = INT64_MIN;
    for (int i = 0; i < n; i++) {
        int64_t x = pts[i].x, y = pts[i].y, hw = 0, hh = 0;
        if (pts[i].kind != GR_CORNER) {
            const gr_polypt &q = pts[i ? i - 1 : n - 1];
            int64_t dx = x - q.x, dy = y - q.y;
            hw = gr_lsqrt(dx * dx + muldiv(dy * dy, wx, wy)) + 1;
            hh = gr_lsqrt(dy * dy + muldiv(dx * dx, wy, wx)) + 1;
        }
        if (x - hw < bx0) bx0 = x - hw;
        if (x + hw > bx1) bx1 = x + hw;
        if (y - hh < by0) by0 = y - hh;
        if (y + hh > by1) by1 = y + hh;
    }
    if (bx1 < 0 || by1 < 0 || bx0 >= grs.vpxsize || by0 >= grs.vpysize)
        return;
    if (bx0 < 0) bx0 = 0;
    if (by0 < 0) by0 = 0;
    if (bx1 > grs.vpxsize - 1) bx1 = grs.vpxsize - 1;
    if (by1 > grs.vpysize - 1) by1 = grs.vpysize - 1;

    fillwork w;
    w.cols = !(by1 - by0 < bx1 - bx0);
    w.wx = w.cols ? wy : wx;
    w.wy = w.cols ? wx : wy;
    w.n = n;
    w.nspans = 0;
    w.cap = BUFCAP(n);
    w.buf = n <= STATPOINTS ? istatcpbuf : (fillent *)m_malloc((size_t)w.cap * sizeof(fillent));
    fpt *p = (fpt *)m_malloc((size_t)n * sizeof(fpt));
    if (!w.buf || !p) {
        if (w.buf != istatcpbuf)
            m_free(w.buf);
        m_free(p);
        return;
    }
    for (int i = 0; i < n; i++) {
        int k = pts[i].kind;
        if (w.cols) {
            // Swapping the axes mirrors the plane: arcs turn the other way.
            p[i] = {pts[i].y, pts[i].x, k == GR_CENTRECCW ? GR_CENTRECW : k == GR_CENTRECW ? GR_CENTRECCW : k};
        } else {
            p[i] = {pts[i].x, pts[i].y, k};
        }
    }
    w.p = p;
    int64_t r0 = w.cols ? bx0 : by0, r1 = w.cols ? bx1 : by1;
    w.lo = w.cols ? by0 : bx0;
    w.hi = w.cols ? by1 : bx1;
    for (int pass = 0; pass < 5; pass++)
        for (int64_t y = r0 + pass; y <= r1; y += 5)
            fillrow(&w, y);
    flushspans(&w);
    if (w.buf != istatcpbuf)
        m_free(w.buf);
    m_free(p);
}
