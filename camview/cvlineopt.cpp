// Line optimiser; see cvlineopt.h.
#include "camview/cvlineopt.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>

#include "base/memalloc.h"
#include "base/memlist.h"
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
const double kCover = 0.01;                  // a point the pen just reaches
const long kMaxProbes = 1L << 20;            // grid points of one coverage test

struct optstate {
    dcode_record *rec;
    double w;                   // aperture width: the smaller size
    int first, n;               // the set's line strings: first .. first + n - 1
    int *freel, freen;          // removed slots, the most recent last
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


// A float as an unsigned key in the same order (-0 and 0 as one).
uint32_t floatkey(float f)
{
    if (f == 0)
        f = 0;
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u & 0x80000000u ? ~u : u | 0x80000000u;
}

// Points ordered by x, then y (exact values).
bool ptless(const lay_poly_point &a, const lay_poly_point &b)
{
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

// Removes a live string: its points freed, its slot free for the next
// filled polygon.
void delline(int i)
{
    m_free(st.rec->lines[i]);
    st.rec->lines[i] = nullptr;
    st.rec->pcnt[i] = 0;
    st.freel[st.freen++] = i;
}

// Stores a filled polygon (taking over p, n points) in the slot removed last.
void addpoly(lay_poly_point *p, int n)
{
    if (st.freen == 0) {        // every polygon replaces a removed string
        m_free(p);
        return;
    }
    int i = st.freel[--st.freen];
    st.rec->lines[i] = p;
    st.rec->pcnt[i] = -n;
}

lay_poly_point *newpoints(long n)
{
    lay_poly_point *p =
        static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * static_cast<size_t>(n)));
    if (!p)
        st.nomem = 1;
    return p;
}

template <typename T> T *newarray(long n)
{
    T *p = static_cast<T *>(m_malloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1)));
    if (!p)
        st.nomem = 1;
    return p;
}

// Asks for huge pages under a large array that is touched all over (only
// advice: the memory and its contents are the same either way). With small
// pages the join steps on a million strokes spend much of their time in
// page-table walks.
void hugepages(void *p, size_t bytes)
{
    const uintptr_t huge = 2u << 20;
    uintptr_t a = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
    uintptr_t b = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(huge - 1);
    if (p && b > a)
        madvise(reinterpret_cast<void *>(a), b - a, MADV_HUGEPAGE);
}

// The live strings of the range, in index order; null out of memory.
int *livestrings(int *n)
{
    int *s = newarray<int>(st.n);
    *n = 0;
    if (s)
        for (int i = st.first; i < st.first + st.n; i++)
            if (live(i))
                s[(*n)++] = i;
    return s;
}

// ---- Duplicates and joins --------------------------------------------------------

// Both steps work on the ends of the live strings, laid out in the cells of
// a grid over the end points: cell by cell, and within a cell in string
// order. Ends that meet lie in one cell, so each point's ends are found by
// a sort within a cell, of a size that does not grow with the data. Each end
// carries its point and its string's count, and a chain of joined strings is
// followed through one link per string, so chains of strokes are built from
// the ends alone.
//
// Which strings go and what each chain becomes are exactly as by a global
// sort of the ends: a duplicate goes unless it is the last of its kind in
// string order; at each point its ends, in string order, are paired (a
// waiting end meets the next end of another string); an open chain is
// built from the free end of its lower end string, a closed one from the
// start of its lowest string, into the slot of that string. The freed slots
// are listed in index order; their order matters nowhere, since each filled
// polygon takes the slot freed just before it.
struct jend {
    float x, y;                 // the end point as stored
    unsigned char kind;
    unsigned char paired;       // 1 when joined to another end
    unsigned char taken;        // 1 once the string is in a built chain
    int e;                      // 2k the start, 2k + 1 the end of the k-th live string
    int other;                  // position of the string's other end
    int next;                   // entered here, the string is left at its other
                                // end into the next one, entered at next; -1 none
    int cnt;                    // the string's points, 0 once removed as a duplicate
};

// An end keyed by its point, for the sort within a cell.
struct jkeyed {
    uint64_t key;
    int pos;
};

// A 2-point string at a point, by its lower and higher end.
struct jdup {
    uint64_t lo, hi;
    int pos;
};

// A built chain: the slot it goes to and its points.
struct jchain {
    int slot, n;
    lay_poly_point *p;
};

struct joinstate {
    int *s;                     // the live strings in index order
    int n;
    jend *ends;                 // their 2n ends in cell order
    int cells;
    int *cellend;               // end position of each cell's ends
    int *scratch;               // 2n: the ends' cells, then the chain in hand
    jkeyed *keyed;              // scratch of the largest cell
    jdup *dups;
    jend *cellends;
    int *rank;
    unsigned char *fate;        // per string: 0 stays, 1 goes, 2 takes its chain
    jchain *chains;
    int nchains, chaincap;
};

const long kCellEnds = 1024;     // ends per grid cell, on average

uint64_t ptkey(float x, float y)
{
    return static_cast<uint64_t>(floatkey(x)) << 32 | floatkey(y);
}

lay_poly_point endpoint(const jend &r)
{
    return lay_poly_point{r.x, r.y, r.kind};
}

// The grid: gx by gy cells over the box of the finite end points. Equal
// points (0 and -0 too) fall into one cell; NaN and infinities into a border
// cell.
struct jgrid {
    double lx, ly, sx, sy;      // cells per unit, 0 across a flat box
    int gx, gy;
};

int cellof(const jgrid &g, const lay_poly_point &p)
{
    double fx = (p.x - g.lx) * g.sx, fy = (p.y - g.ly) * g.sy;
    int cx = fx >= 0 ? (fx < g.gx ? static_cast<int>(fx) : g.gx - 1) : 0;
    int cy = fy >= 0 ? (fy < g.gy ? static_cast<int>(fy) : g.gy - 1) : 0;
    return cy * g.gx + cx;
}

jgrid makegrid(const joinstate &js)
{
    double lx = HUGE_VAL, ly = HUGE_VAL, ux = -HUGE_VAL, uy = -HUGE_VAL;
    for (int k = 0; k < js.n; k++) {
        const lay_poly_point *e[2] = {&startpt(js.s[k]), &endpt(js.s[k])};
        for (const lay_poly_point *p : e) {
            if (isfinite(p->x))
                lx = std::min(lx, static_cast<double>(p->x)), ux = std::max(ux, static_cast<double>(p->x));
            if (isfinite(p->y))
                ly = std::min(ly, static_cast<double>(p->y)), uy = std::max(uy, static_cast<double>(p->y));
        }
    }
    jgrid g{lx, ly, 0, 0, 1, 1};
    long cells = std::min(2L * js.n / kCellEnds, 1L << 24);
    double wx = ux - lx, wy = uy - ly;      // negative when no value was finite
    bool flatx = !(wx > 0), flaty = !(wy > 0);
    if (cells < 2 || (flatx && flaty))
        return g;
    if (flaty) {
        g.gx = static_cast<int>(cells);
    } else if (flatx) {
        g.gy = static_cast<int>(cells);
    } else {
        double gx = floor(sqrt(cells * wx / wy) + 0.5);
        g.gx = static_cast<int>(std::min(static_cast<double>(cells), std::max(1.0, gx)));
        g.gy = static_cast<int>(std::max(1L, cells / g.gx));
    }
    g.sx = flatx ? 0 : g.gx / wx;
    g.sy = flaty ? 0 : g.gy / wy;
    return g;
}

// Lays the ends out in cell order. False out of memory.
bool layends(joinstate &js)
{
    jgrid g = makegrid(js);
    js.cells = g.gx * g.gy;
    int *cell = js.scratch;
    js.cellend = newarray<int>(js.cells);
    if (!js.cellend)
        return false;
    memset(js.cellend, 0, sizeof(int) * static_cast<size_t>(js.cells));
    for (int k = 0; k < js.n; k++) {
        cell[2 * k] = cellof(g, startpt(js.s[k]));
        cell[2 * k + 1] = cellof(g, endpt(js.s[k]));
        js.cellend[cell[2 * k]]++;
        js.cellend[cell[2 * k + 1]]++;
    }
    // Cell starts; each advances to the cell's end as its ends are placed.
    int largest = 0;
    for (int c = 0, at = 0; c < js.cells; c++) {
        int m = js.cellend[c];
        largest = std::max(largest, m);
        js.cellend[c] = at;
        at += m;
    }
    for (int k = 0; k < js.n; k++) {
        int i = js.s[k], d0 = js.cellend[cell[2 * k]]++, d1 = js.cellend[cell[2 * k + 1]]++;
        const lay_poly_point &a = startpt(i), &b = endpt(i);
        js.ends[d0] = jend{a.x, a.y, a.kind, 0, 0, 2 * k, d1, -1, cnt(i)};
        js.ends[d1] = jend{b.x, b.y, b.kind, 0, 0, 2 * k + 1, d0, -1, cnt(i)};
    }
    js.keyed = newarray<jkeyed>(largest);
    js.dups = newarray<jdup>(largest);
    js.cellends = newarray<jend>(largest);
    js.rank = newarray<int>(largest);
    return js.keyed && js.dups && js.cellends && js.rank;
}

// The 2-point strings with an end at one point (ends g[0 .. m-1]): of those
// with the same lower and higher end, all but the last in string order go.
// A string's two ends lie at two points; the first of them to be looked at
// finds all its duplicates.
void dropdups(joinstate &js, const jkeyed *g, int m)
{
    int nd = 0;
    for (int j = 0; j < m; j++) {
        const jend &r = js.ends[g[j].pos];
        if (r.cnt != 2)
            continue;
        const jend &o = js.ends[r.other];
        uint64_t ko = ptkey(o.x, o.y);
        bool atend = (r.e & 1) != 0;
        if (atend && ko == g[j].key)
            continue;           // the far end of a stroke of no length
        lay_poly_point here = endpoint(r), there = endpoint(o);
        bool herelow = ptless(atend ? there : here, atend ? here : there) == atend;
        js.dups[nd++] = herelow ? jdup{g[j].key, ko, g[j].pos} : jdup{ko, g[j].key, g[j].pos};
    }
    if (nd < 2)
        return;
    std::sort(js.dups, js.dups + nd, [](const jdup &a, const jdup &b) {
        if (a.lo != b.lo)
            return a.lo < b.lo;
        return a.hi != b.hi ? a.hi < b.hi : a.pos < b.pos;
    });
    for (int j = 1; j < nd; j++)
        if (js.dups[j - 1].lo == js.dups[j].lo && js.dups[j - 1].hi == js.dups[j].hi) {
            jend &r = js.ends[js.dups[j - 1].pos];
            r.cnt = js.ends[r.other].cnt = 0;
            js.fate[r.e >> 1] = 1;
        }
}

// Sorts the ends of the cell from b on (m of them) by point and string
// order, the positions of their other ends following.
void sortcell(joinstate &js, int b, int m)
{
    for (int j = 0; j < m; j++)
        js.keyed[j] = jkeyed{ptkey(js.ends[b + j].x, js.ends[b + j].y), b + j};
    std::sort(js.keyed, js.keyed + m, [](const jkeyed &x, const jkeyed &y) {
        return x.key != y.key ? x.key < y.key : x.pos < y.pos;
    });
    for (int j = 0; j < m; j++) {
        js.cellends[j] = js.ends[js.keyed[j].pos];
        js.rank[js.keyed[j].pos - b] = j;
        js.keyed[j].pos = b + j;
    }
    // An other end in a later cell is moved there in its turn, and then
    // corrects this one's link in the same way.
    for (int j = 0; j < m; j++) {
        int o = js.cellends[j].other;
        if (o >= b && o < b + m)
            js.cellends[j].other = b + js.rank[o - b];
        else
            js.ends[o].other = b + j;
    }
    memcpy(js.ends + b, js.cellends, sizeof(jend) * static_cast<size_t>(m));
}

// Removes the duplicates and pairs the ends at each point, cell by cell;
// a pair links the strings that meet there.
void pairends(joinstate &js)
{
    for (int c = 0, b = 0; c < js.cells; b = js.cellend[c++]) {
        int m = js.cellend[c] - b;
        sortcell(js, b, m);
        for (int g = 0, h; g < m; g = h) {
            for (h = g + 1; h < m && js.keyed[h].key == js.keyed[g].key; h++)
                ;
            if (h - g < 2)
                continue;
            dropdups(js, js.keyed + g, h - g);
            int wait[2], nw = 0;
            for (int j = g; j < h; j++) {
                int q = js.keyed[j].pos;
                if (js.ends[q].cnt == 0)
                    continue;
                if (nw > 0 && js.ends[wait[nw - 1]].e >> 1 != js.ends[q].e >> 1) {
                    int w = wait[--nw];
                    js.ends[q].paired = js.ends[w].paired = 1;
                    js.ends[js.ends[q].other].next = w;
                    js.ends[js.ends[w].other].next = q;
                } else if (nw < 2) {
                    wait[nw++] = q;
                }
            }
        }
    }
}

// Copies string i into out at k, reversed (arc directions swapped) when rev,
// leaving out its first point in that order when skipfirst; the new k.
long append(lay_poly_point *out, long k, int i, bool rev, bool skipfirst)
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

lay_poly_point turned(lay_poly_point p, bool rev)
{
    if (rev && arckind(p))
        p.kind = static_cast<unsigned char>((p.kind & ~3) | (3 - (p.kind & 3)));
    return p;
}

// Builds the chain of len strings in seq (entered at those ends), taken
// from seq[first] on in direction dir (-1: backwards, each string entered at
// its other end), into a new string for the slot of its first string.
// False out of memory.
bool buildchain(joinstate &js, const int *seq, int len, int first, int dir)
{
    long total = 1;
    for (int j = 0; j < len; j++)
        total += js.ends[seq[j]].cnt - 1;
    if (m_growlist(&js.chains, js.nchains, &js.chaincap, std::max(64, js.chaincap)) != 0) {
        st.nomem = 1;
        return false;
    }
    lay_poly_point *p = newpoints(total);
    if (!p)
        return false;
    long at = 0;
    for (int t = 0, j = first; t < len; t++, j += dir) {
        if (j == len)
            j = 0;
        else if (j < 0)
            j = len - 1;
        jend &r = js.ends[dir > 0 ? seq[j] : js.ends[seq[j]].other];
        r.taken = js.ends[r.other].taken = 1;
        int k = r.e >> 1;
        bool rev = (r.e & 1) != 0;
        if (r.cnt == 2) {
            if (t == 0)
                p[at++] = turned(endpoint(r), rev);
            p[at++] = turned(endpoint(js.ends[r.other]), rev);
        } else {
            at = append(p, at, js.s[k], rev, t > 0);
        }
        if (t == 0)
            js.chains[js.nchains++] = jchain{js.s[k], 0, p};
        js.fate[k] = t == 0 ? 2 : 1;
    }
    js.chains[js.nchains - 1].n = static_cast<int>(at);
    return true;
}

// Follows every chain of linked strings, the open ones from a free end
// first, then the closed ones, and builds it from where it starts: an open
// one from the free end of its lower end string, a closed one from the
// start of its lowest string.
void walkchains(joinstate &js)
{
    int *seq = js.scratch;
    for (int pass = 0; pass < 2; pass++)
        for (int q = 0; q < 2 * js.n; q++) {
            const jend &r = js.ends[q];
            if (r.cnt == 0 || (pass == 0) == (r.paired != 0) || r.taken)
                continue;
            int len = 0, low = 0, lowe = r.e;
            for (int at = q; at >= 0 && (at != q || len == 0); at = js.ends[at].next) {
                if (js.ends[at].e < lowe)
                    low = len, lowe = js.ends[at].e;
                seq[len++] = at;
            }
            if (len < 2)
                continue;
            bool ok;
            if (pass == 0) {
                bool back = js.ends[seq[len - 1]].e < r.e;
                ok = buildchain(js, seq, len, back ? len - 1 : 0, back ? -1 : 1);
            } else {
                ok = buildchain(js, seq, len, low, lowe & 1 ? -1 : 1);
            }
            if (!ok)
                return;
        }
}

// Duplicates go and strings that meet end to end become one (see above).
// Out of memory the chains built so far are kept.
void joinall()
{
    joinstate js{};
    js.s = livestrings(&js.n);
    js.ends = newarray<jend>(2L * js.n);
    js.scratch = newarray<int>(2L * js.n);
    js.fate = newarray<unsigned char>(js.n);
    hugepages(js.ends, sizeof(jend) * 2 * static_cast<size_t>(js.n));
    hugepages(js.scratch, sizeof(int) * 2 * static_cast<size_t>(js.n));
    if (js.s && js.ends && js.scratch && js.fate && js.n > 0 && layends(js)) {
        memset(js.fate, 0, static_cast<size_t>(js.n));
        pairends(js);
        walkchains(js);
        // The strings that went or were joined, in index order, so that
        // their memory is freed in the order it was taken.
        for (int k = 0; k < js.n; k++) {
            if (!js.fate[k])
                continue;
            int i = js.s[k];
            m_free(st.rec->lines[i]);
            st.rec->lines[i] = nullptr;
            st.rec->pcnt[i] = 0;
            if (js.fate[k] == 1)
                st.freel[st.freen++] = i;
        }
        for (int c = 0; c < js.nchains; c++) {
            st.rec->lines[js.chains[c].slot] = js.chains[c].p;
            st.rec->pcnt[js.chains[c].slot] = js.chains[c].n;
        }
    }
    m_free(js.s), m_free(js.ends), m_free(js.scratch), m_free(js.fate), m_free(js.chains);
    m_free(js.cellend), m_free(js.keyed), m_free(js.dups), m_free(js.cellends), m_free(js.rank);
}

// ---- Loops and points ---------------------------------------------------------

double dist(const lay_poly_point &a, const lay_poly_point &b)
{
    return hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// A closed string starting inside a run of equal chords is turned to start
// at a corner: the start moves on one point at a time while neither its
// second nor its next-to-last point is an arc centre and the first and last
// segments are of equal length, at most as many times as it has points. The
// number of steps is found first and the string turned once.
void rotateloops()
{
    for (int i = st.first; i < st.first + st.n && !st.nomem; i++) {
        int n = cnt(i);
        if (n < 4)
            continue;
        lay_poly_point *p = pts(i);
        if (fabs(p[0].x - p[n - 1].x) > kLoop || fabs(p[0].y - p[n - 1].y) > kLoop)
            continue;
        // After r >= 1 steps the string is q[r-1], .., q[m-1], q[0], ..,
        // q[r-1] over the m = n - 1 points q = p[1 .. n-1].
        int m = n - 1;
        auto q = [&](long k) -> const lay_poly_point & { return p[1 + ((k % m) + m) % m]; };
        auto holds = [&](long r) {
            if (r == 0)
                return !arckind(p[1]) && !arckind(p[n - 2]) &&
                       fabs(dist(p[0], p[1]) - dist(p[n - 2], p[n - 1])) <= kEqual;
            const lay_poly_point &a = q(r - 1), &b = q(r), &z = q(r - 2);
            return !arckind(b) && !arckind(z) && fabs(dist(a, b) - dist(z, a)) <= kEqual;
        };
        long r = 0;
        while (r < n && holds(r))
            r++;
        if (r == 0)
            continue;
        lay_poly_point *t = newpoints(n);
        if (!t)
            return;
        for (int k = 0; k < m; k++)
            t[k] = q(r - 1 + k);
        t[m] = t[0];
        m_free(p);
        st.rec->lines[i] = t;
    }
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

// One pass over string i: collinear points removed, runs of equal chords
// turned into arcs. The triple A, B, C is the last point kept, the point in
// question and the next one read; the string is compacted in place, so a
// pass takes time linear in its points. True when it changed.
bool straighten(int i)
{
    lay_poly_point *p = pts(i);
    int n = cnt(i);
    int out = 1, b = 1;         // p[0 .. out-1] kept; p[b] in question
    bool changed = false;
    while (b + 1 < n) {
        const lay_poly_point a = p[out - 1], bb = p[b], c = p[b + 1];
        if (arckind(a) || arckind(bb) || arckind(c)) {
            p[out++] = p[b++];
            continue;
        }
        double t = turn(a, bb, c);
        if (fabs(t - M_PI) <= kStraight) {
            b++;                // B dropped, C in question
            changed = true;
            continue;
        }
        double chord = dist(a, bb), cx, cy;
        if (fabs(t - M_PI) > kBend || fabs(dist(bb, c) - chord) > kEqual ||
            !circumcentre(a, bb, c, &cx, &cy)) {
            p[out++] = p[b++];
            continue;
        }
        // The run: every further point on an equal chord with an equal turn,
        // up to a point back at the run's start; last is its end. The input
        // from b on is still as read (the kept points never pass it).
        double sx = cx, sy = cy;
        int triples = 1, last = b + 1;
        while (last + 1 < n) {
            const lay_poly_point &prev = p[last - 1];
            const lay_poly_point &d = p[last + 1];
            if (arckind(d) || fabs(dist(p[last], d) - chord) > kEqual ||
                fabs(turn(prev, p[last], d) - t) > kSameTurn ||
                !circumcentre(prev, p[last], d, &cx, &cy) ||
                (fabs(d.x - a.x) <= kLoop && fabs(d.y - a.y) <= kLoop))
                break;
            sx += cx, sy += cy;
            triples++;
            last++;
        }
        if (triples < 2) {
            p[out++] = p[b++];
            continue;
        }
        double mx = sx / triples, my = sy / triples;
        const lay_poly_point q = p[last];
        double r1 = hypot(a.x - mx, a.y - my), r2 = hypot(q.x - mx, q.y - my);
        double dx = static_cast<double>(q.x) - a.x, dy = static_cast<double>(q.y) - a.y;
        double cl = hypot(dx, dy), h2 = (r1 + r2) * (r1 + r2) - cl * cl;
        if (cl <= 0) {
            p[out++] = p[b++];
            continue;
        }
        double s = 0.5 * sqrt(h2 > 0 ? h2 : 0) / cl;
        double midx = (a.x + q.x) / 2.0, midy = (a.y + q.y) / 2.0;
        double c1x = midx + s * dy, c1y = midy - s * dx, c2x = midx - s * dy, c2y = midy + s * dx;
        // The candidate nearer to the mean centre. (Comparing only x first
        // takes the wrong side of a nearly horizontal chord, whose two
        // candidates differ in x by less than the spread of the centres,
        // and the arc then runs the long way round.)
        bool one = hypot(c1x - mx, c1y - my) <= hypot(c2x - mx, c2y - my);
        p[out++] = lay_poly_point{static_cast<float>(one ? c1x : c2x),
                                  static_cast<float>(one ? c1y : c2y),
                                  static_cast<unsigned char>(t > M_PI ? 2 : 1)};
        p[out++] = q;
        b = last + 1;
        changed = true;
    }
    while (b < n)
        p[out++] = p[b++];
    st.rec->pcnt[i] = out;
    return changed;
}

// ---- Painted pads ----------------------------------------------------------------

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

void mark(int i)
{
    pts(i)[0].kind |= CV_FILLED;
}

// A ring: the string, its centre, and its outline as a normalised polygon
// with its box (arcs with their whole circles).
struct ring {
    int i, n;
    double mx, my;
    long qx, qy;                // centre on a grid of the centre tolerance
    lay_poly_point *poly;
    int polyn;
    double lx, ly, ux, uy;
};

bool boxinside(const ring &a, const ring &b)
{
    return a.lx > b.lx && a.ux < b.ux && a.ly > b.ly && a.uy < b.uy;
}

// The outline of string i as a normalised polygon (its closing point left
// out). 0, -1 when it is none, -2 out of memory.
int normalise(int i, ring *r)
{
    const lay_poly_point *p = pts(i);
    int n = cnt(i) - 1;
    p_clearpoly();
    for (int k = 0; k < n; k++)
        if (p_storepoly(p[k].x, p[k].y, p[k].kind & 3) == -2) {
            p_clearpoly();
            return -2;
        }
    int rc = p_termpoly();
    if (rc != 0) {
        p_clearpoly();
        return rc == -2 ? -2 : -1;
    }
    r->poly = p_polyl;
    r->polyn = p_polyn;
    r->lx = p_polyxmin, r->ly = p_polyymin, r->ux = p_polyxmax, r->uy = p_polyymax;
    p_polyn = 0;                // the array is the ring's now
    p_polyl = nullptr;
    maxpoly = 0;
    return 0;
}

// Whether the pen of width w along ring a (and along ring b inside it, whose
// inside is painted already; null for none) paints every point inside a: no
// point of a lies deeper than w/2 inside it and farther than w/2 from b.
// Tested on grids of falling pitch down to w/8, so an outline with a hole
// fails early. 1 painted, 0 not (or too large to test), -2 out of memory.
int painted(const ring &a, const ring *b)
{
    double reach = st.w / 2 + kCover;
    if (st.w <= 0)
        return 0;
    pdist_table ta, tb;
    if (p_tabdinit(&ta, a.poly, a.polyn) != 0)
        return -2;
    if (b && p_tabdinit(&tb, b->poly, b->polyn) != 0) {
        p_tabdterm(&ta);
        return -2;
    }
    auto hole = [&](double x, double y) {
        return p_tabdist(&ta, x, y) < -reach && (!b || p_tabdist(&tb, x, y) > reach);
    };
    double wx = a.ux - a.lx, wy = a.uy - a.ly, fine = st.w / 8;
    int result = 1;
    if ((wx / fine + 1) * (wy / fine + 1) > kMaxProbes) {
        result = 0;
    } else {
        for (double h = std::max(wx, wy) / 4; result && h >= fine / 2; h /= 2) {
            double step = std::max(h, fine);
            for (double y = a.ly + step / 2; result && y < a.uy; y += step)
                for (double x = a.lx + step / 2; x < a.ux; x += step)
                    if (hole(x, y)) {
                        result = 0;
                        break;
                    }
            if (step == fine)
                break;
        }
    }
    p_tabdterm(&ta);
    if (b)
        p_tabdterm(&tb);
    return result;
}

// Point-symmetric rings around one centre with the same number of points:
// the pen that draws them paints a pad when the innermost ring leaves no
// hole and each further ring is near enough to the one inside it. The rings
// of such a run become its outermost ring, marked filled; rings that leave
// a hole stay outlines.
void paintedpads()
{
    // The pen's path grown by w/2 is what it paints only for a round pen.
    if (st.rec->shape != CVS_ROUND)
        return;
    int n;
    int *s = livestrings(&n);
    ring *rs = newarray<ring>(n);
    int *order = newarray<int>(n);
    int nr = 0;
    for (int k = 0; s && rs && order && k < n && !st.nomem; k++) {
        ring r{};
        r.i = s[k];
        if (!symmetric(r.i, &r.mx, &r.my))
            continue;
        int rc = normalise(r.i, &r);
        if (rc == -2)
            st.nomem = 1;
        if (rc != 0)
            continue;
        r.n = cnt(r.i);
        r.qx = lround(r.mx / kCentre);
        r.qy = lround(r.my / kCentre);
        rs[nr++] = r;
    }
    // Groups of one centre: a union over the rings whose centres lie in
    // neighbouring cells of the centre grid.
    int *up = newarray<int>(nr);
    if (s && rs && order && up && !st.nomem) {
        for (int k = 0; k < nr; k++)
            order[k] = k, up[k] = k;
        auto cellless = [&](int a, int b) {
            const ring &ra = rs[a], &rb = rs[b];
            if (ra.n != rb.n)
                return ra.n < rb.n;
            if (ra.qx != rb.qx)
                return ra.qx < rb.qx;
            return ra.qy < rb.qy;
        };
        std::sort(order, order + nr, cellless);
        auto root = [&](int k) {
            while (up[k] != k)
                k = up[k] = up[up[k]];
            return k;
        };
        for (int k = 0; k < nr; k++) {
            const ring &r = rs[k];
            for (long dx = -1; dx <= 1; dx++)
                for (long dy = -1; dy <= 1; dy++) {
                    ring key = r;
                    key.qx += dx, key.qy += dy;
                    int lo = 0, hi = nr;
                    while (lo < hi) {       // first ring of the cell
                        int mid = (lo + hi) / 2;
                        const ring &m = rs[order[mid]];
                        bool less = m.n != key.n ? m.n < key.n
                                    : m.qx != key.qx ? m.qx < key.qx
                                                     : m.qy < key.qy;
                        if (less)
                            lo = mid + 1;
                        else
                            hi = mid;
                    }
                    for (; lo < nr; lo++) {
                        const ring &o = rs[order[lo]];
                        if (o.n != key.n || o.qx != key.qx || o.qy != key.qy)
                            break;
                        if (fabs(o.mx - r.mx) <= kCentre && fabs(o.my - r.my) <= kCentre)
                            up[root(order[lo])] = root(k);
                    }
                }
        }
        // Each group from its smallest ring outwards.
        for (int k = 0; k < nr; k++)
            order[k] = k;
        std::sort(order, order + nr, [&](int a, int b) {
            int ga = root(a), gb = root(b);
            if (ga != gb)
                return ga < gb;
            double sa = rs[a].ux - rs[a].lx + rs[a].uy - rs[a].ly;
            double sb = rs[b].ux - rs[b].lx + rs[b].uy - rs[b].ly;
            return sa != sb ? sa < sb : a < b;
        });
        int prev = -1;
        bool filled = false;
        for (int q = 0; q < nr && !st.nomem; q++) {
            int c = order[q];
            if (prev >= 0 && root(prev) != root(c))
                prev = -1, filled = false;
            int pc = 0;
            if (prev >= 0 && filled && boxinside(rs[prev], rs[c])) {
                pc = painted(rs[c], &rs[prev]);
                if (pc == 1) {
                    delline(rs[prev].i);
                    mark(rs[c].i);
                }
            }
            if (pc == 0) {
                pc = painted(rs[c], nullptr);
                filled = pc == 1;
                if (filled)
                    mark(rs[c].i);
            }
            if (pc == -2)
                st.nomem = 1;
            prev = c;
        }
    }
    for (int k = 0; rs && k < nr; k++)
        m_free(rs[k].poly);
    m_free(s), m_free(rs), m_free(order), m_free(up);
}

// ---- Filled polygons and stripe fills ----------------------------------------

// The filled polygon of n points: normalised and, when expand, grown by
// half the aperture width (with round corners for a round aperture; the
// normalised polygon itself when it cannot grow). 0 and the new array in
// *res, -1 when the points make no polygon, -2 out of memory.
int makefilled(const lay_poly_point *p, int n, bool expand, lay_poly_point **res, int *resn)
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
    if (!expand) {
        *res = norm, *resn = nn;
        return 0;
    }
    int e = pe_expredpoly(res, resn, norm, nn, st.w / 2, st.rec->shape == CVS_ROUND, PE_CHKNONE);
    if (e == 0) {
        m_free(norm);
        return 0;
    }
    if (e == -1) {
        *res = norm, *resn = nn;
        return 0;
    }
    m_free(norm);
    return -2;
}

void filledpolygons()
{
    for (int s = st.first; s < st.first + st.n && !st.nomem; s++) {
        if (!live(s) || !(startpt(s).kind & CV_FILLED))
            continue;
        pts(s)[0].kind &= static_cast<unsigned char>(~CV_FILLED);
        double mx, my;
        if (!symmetric(s, &mx, &my))
            continue;
        lay_poly_point *res;
        int resn, rc = makefilled(pts(s), cnt(s) - 1, true, &res, &resn);
        if (rc == -2)
            st.nomem = 1;
        if (rc != 0)
            continue;       // no polygon: the ring stays as it is
        delline(s);
        addpoly(res, resn);
    }
}

// Stripe fills: 2-point strokes across the stacking axis (vertical ones for
// yaxis 0, horizontal ones for yaxis 1), side by side at most w apart and
// with the same ends, become one filled polygon: exactly the area that the
// pen paints. A square pen paints the rectangle of the strokes grown by w/2;
// a round one the strokes' band with a scalloped rim, the arcs of the pen
// around each end up to where they meet the neighbour's. (Strokes whose
// ends differ leave a rim the polygon would not follow; they stay strokes.)
// The strokes are sorted by their place along the axis and their low end,
// so each finds its neighbour by a search among those at most w further on.
void stripes(int yaxis)
{
    struct stroke {
        int i;
        float along, lo, hi;
    };
    bool round = st.rec->shape == CVS_ROUND;
    if (!round && st.rec->shape != CVS_SQUARE)
        return;
    auto along = [&](const lay_poly_point &p) { return yaxis ? p.y : p.x; };
    auto across = [&](const lay_poly_point &p) { return yaxis ? p.x : p.y; };
    int n;
    int *s = livestrings(&n);
    stroke *sk = newarray<stroke>(n);
    int *member = newarray<int>(n);
    int m = 0;
    for (int k = 0; s && sk && k < n; k++) {
        const lay_poly_point &a = startpt(s[k]), &b = endpt(s[k]);
        if (cnt(s[k]) == 2 && along(a) == along(b) && across(a) != across(b))
            sk[m++] = stroke{s[k], along(a), std::min(across(a), across(b)),
                             std::max(across(a), across(b))};
    }
    std::sort(sk, sk + m, [](const stroke &a, const stroke &b) {
        if (a.along != b.along)
            return a.along < b.along;
        return a.lo != b.lo ? a.lo < b.lo : a.i < b.i;
    });
    lay_poly_point *poly = newpoints(8L * m + 8);
    auto pt = [&](double a, double c, int kind) {
        return yaxis ? lay_poly_point{static_cast<float>(c), static_cast<float>(a),
                                      static_cast<unsigned char>(kind)}
                     : lay_poly_point{static_cast<float>(a), static_cast<float>(c),
                                      static_cast<unsigned char>(kind)};
    };
    // Going clockwise in (along, across); a fill across y is its mirror.
    const int cw = yaxis ? 1 : 2;
    const double r = st.w / 2;
    for (int k = 0; k < m && member && poly && !st.nomem; k++) {
        if (!live(sk[k].i))
            continue;
        double cur = sk[k].along, lo = sk[k].lo, hi = sk[k].hi;
        int nm = 0;
        member[nm++] = k;
        for (int q = k + 1;;) {
            // The first stroke strictly further on, at most w away, with the
            // same ends.
            while (q < m && sk[q].along <= cur)
                q++;
            int found = -1;
            for (int t = q; t < m && sk[t].along <= cur + st.w; t++)
                if (live(sk[t].i) && fabs(sk[t].lo - lo) <= kCentre &&
                    fabs(sk[t].hi - hi) <= kCentre) {
                    found = t;
                    break;
                }
            if (found < 0)
                break;
            member[nm++] = found;
            cur = sk[found].along;
        }
        if (nm < 2)
            continue;
        int pn = 0;
        const stroke &f = sk[member[0]], &l = sk[member[nm - 1]];
        if (!round) {
            poly[pn++] = pt(f.along, lo, 0), poly[pn++] = pt(f.along, hi, 0);
            poly[pn++] = pt(l.along, hi, 0), poly[pn++] = pt(l.along, lo, 0);
        } else {
            // Up the first stroke's side, over the arcs around the high
            // ends, down the last side, back under the arcs around the low
            // ends.
            poly[pn++] = pt(f.along - r, lo, 0);
            poly[pn++] = pt(f.along - r, hi, 0);
            for (int j = 0; j < nm; j++) {
                double a = sk[member[j]].along;
                poly[pn++] = pt(a, hi, cw);
                if (j + 1 < nm) {
                    double b = sk[member[j + 1]].along, h = r * r - (b - a) * (b - a) / 4;
                    poly[pn++] = pt((a + b) / 2, hi + sqrt(h > 0 ? h : 0), 0);
                } else {
                    poly[pn++] = pt(a + r, hi, 0);
                }
            }
            poly[pn++] = pt(l.along + r, lo, 0);
            for (int j = nm - 1; j >= 0; j--) {
                double a = sk[member[j]].along;
                poly[pn++] = pt(a, lo, cw);
                if (j > 0) {
                    double b = sk[member[j - 1]].along, h = r * r - (b - a) * (b - a) / 4;
                    poly[pn++] = pt((a + b) / 2, lo - sqrt(h > 0 ? h : 0), 0);
                }
            }
        }
        lay_poly_point *res;
        int resn, rc = makefilled(poly, pn, !round, &res, &resn);
        if (rc == -2)
            st.nomem = 1;
        if (rc != 0)
            continue;       // no polygon: the strokes stay
        for (int j = 0; j < nm; j++)
            delline(sk[member[j]].i);
        addpoly(res, resn);
    }
    m_free(poly);
    m_free(member);
    m_free(sk);
    m_free(s);
}

void clearmarks()
{
    for (int i = st.first; i < st.first + st.n; i++)
        if (live(i))
            pts(i)[0].kind &= static_cast<unsigned char>(~CV_FILLED);
}

} // namespace

namespace {

// Sets up the state for the line strings of D-code dcode in Gerber set
// gbset; false when there is nothing to do.
bool begin(int dcode, int gbset)
{
    if (!aper || dcode < 0 || dcode >= CV_DCODES)
        return false;
    dcode_record *rec = aper[dcode];
    if (gbset < 0 || gbset >= rec->lsetbn)
        return false;
    int first = rec->lsetb[gbset];
    int end = gbset + 1 < rec->lsetbn ? rec->lsetb[gbset + 1] : rec->linen;
    if (end - first < 2)
        return false;
    st = optstate{rec, std::min(rec->sizex, rec->sizey), first, end - first, nullptr, 0, 0};
    st.freel = newarray<int>(st.n);
    return true;
}

int finish()
{
    clearmarks();
    m_free(st.freel);
    int nomem = st.nomem;
    st = optstate{};
    if (nomem) {
        snprintf(cv_msg, sizeof cv_msg, "Nicht genug Speicher!");
        return -1;
    }
    return 0;
}

} // namespace

int optlines(int dcode, int gbset)
{
    if (!begin(dcode, gbset))
        return 0;
    if (!st.nomem)
        joinall();
    if (!st.nomem) {
        rotateloops();
        for (bool again = !st.nomem; again;) {
            again = false;
            for (int i = st.first; i < st.first + st.n; i++)
                if (live(i) && cnt(i) >= 4 && straighten(i))
                    again = true;
        }
    }
    if (!st.nomem)
        paintedpads();
    if (!st.nomem)
        filledpolygons();
    if (!st.nomem)
        stripes(0);
    if (!st.nomem)
        stripes(1);
    return finish();
}

int optjoin(int dcode, int gbset)
{
    if (!begin(dcode, gbset))
        return 0;
    if (!st.nomem)
        joinall();
    return finish();
}

} // namespace camview
