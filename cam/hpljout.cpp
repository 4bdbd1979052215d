// LaserJet raster driver (see hpljout.h).
#include "cam/hpljout.h"

#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/memalloc.h"
#include "cam/devioux.h"

// Builds a plot page as a one-bit dot image in memory and writes it to a file as raster data.
// bp_open allocates the image and opens the file, the drawing calls set dots, and bp_close sends
// the image and releases both, while bp_abort releases them without writing. bitmapbuf and prtfile
// carry this state between the calls, and no dot is set while bitmapbuf is null. Polygons enter
// through bp_drawpoly, which walks their outline and, for filled ones, first scans a flattened
// copy of it. Clipping happens where dots are set, so shapes may reach over the page edges.
unsigned char **bitmapbuf;
// Stays -1 while no plot file is open; bp_abort and bp_close put it back.
int prtfile = -1;

namespace {

// Resetting bitmapbuf to null makes a second call harmless and turns later dot calls into no-ops.
void freebitmap()
{
    if (!bitmapbuf)
        return;
    for (int x = 0; x < BP_XSIZE; x++)
        m_free(bitmapbuf[x]);
    m_free(bitmapbuf);
    bitmapbuf = nullptr;
}

// Writes all of buf: 0 or -1.
int writeall(int fd, const void *buf, size_t n)
{
    const char *p = static_cast<const char *>(buf);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        // A short write just continues with the rest. A result of 0 counts as failure too, since
        // the loop would otherwise never end.
        if (w <= 0)
            return -1;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

} // namespace

// ---- Open and close ---------------------------------------------------------

int bp_open(const char *path)
{
    // A plot still open is dropped first, so its columns and descriptor do not leak.
    bp_abort();
    bitmapbuf = static_cast<unsigned char **>(m_malloc(sizeof(unsigned char *) * BP_XSIZE));
    if (!bitmapbuf)
        return -2;
    // The table is cleared before the columns are allocated, because freebitmap walks all BP_XSIZE
    // entries even when only some of them were filled.
    memset(bitmapbuf, 0, sizeof(unsigned char *) * BP_XSIZE);
    for (int x = 0; x < BP_XSIZE; x++) {
        bitmapbuf[x] = static_cast<unsigned char *>(m_malloc(BP_YCHARS));
        if (!bitmapbuf[x]) {
            freebitmap();
            return -2;
        }
        memset(bitmapbuf[x], 0, BP_YCHARS);
    }
    // Headroom for the plot's own allocations.
    void *spare = m_malloc(16 * 1024);
    if (!spare) {
        freebitmap();
        return -2;
    }
    m_free(spare);
    // The file is opened only after all memory is there, so a memory shortage (-2) leaves an
    // existing file untouched, while O_TRUNC empties it from here on.
    prtfile = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (prtfile < 0) {
        freebitmap();
        return -1;
    }
    if (dv_setdevmode(prtfile) != 0) {
        // The file is open by now, so freeing the bitmap alone would not be enough.
        bp_abort();
        return -1;
    }
    return 0;
}

// Works in any state, including half open or not open. The file itself stays on disk with whatever
// it holds.
void bp_abort()
{
    freebitmap();
    if (prtfile >= 0)
        close(prtfile);
    prtfile = -1;
}

// Writes the header, one raster row per x and the trailer. After the first failed write the rest
// is skipped, but the file is still closed and the bitmap freed, so a new bp_open is needed either
// way.
int bp_close()
{
    static const char head[] = "\033E\033&l0O\033&l1X\033&l1H\033*t150R\033&l0.16C\033&k0.4H"
                               "\033&l0E\033&a0L\033&a112r0C";
    int r = 0;
    if (prtfile < 0 || !bitmapbuf) {
        bp_abort();
        return -1;
    }
    if (writeall(prtfile, head, sizeof head - 1) != 0)
        r = -1;
    unsigned char row[32 + BP_YCHARS];
    for (int x = 0; x < BP_XSIZE && r == 0; x++) {
        // The row prefix carries the byte count in decimal. n leaves out the terminating NUL, so
        // the column's bytes overwrite it and follow the prefix directly.
        int n = snprintf(reinterpret_cast<char *>(row), 32, "%c%c%c%c%c%c%c%c%d%c", 27, 42, 114,
                         49, 65, 27, 42, 98, BP_YCHARS, 87);
        memcpy(row + n, bitmapbuf[x], BP_YCHARS);
        if (writeall(prtfile, row, static_cast<size_t>(n) + BP_YCHARS) != 0)
            r = -1;
    }
    if (r == 0 && writeall(prtfile, "\f\033E", 3) != 0)
        r = -1;
    // Some write errors only show up at close, so its result counts as well.
    if (close(prtfile) != 0)
        r = -1;
    prtfile = -1;
    freebitmap();
    return r;
}

void bp_getbmsize(int *x, int *y)
{
    *x = BP_XSIZE;
    *y = BP_YSIZE;
}

// ---- Dots -------------------------------------------------------------------

int bp_getdot(int x, int y)
{
    if (!bitmapbuf || x < 0 || x >= BP_XSIZE || y < 0 || y >= BP_YSIZE)
        return 0;
    return (bitmapbuf[x][y >> 3] & (0x80 >> (y & 7))) != 0;
}

void bp_setpoint(int x, int y)
{
    if (!bitmapbuf || x < 0 || x >= BP_XSIZE || y < 0 || y >= BP_YSIZE)
        return;
    // Each x has its own byte column, with eight y dots to a byte and the lowest y in the top bit:
    // y = 10 is byte 1, mask 0x20.
    bitmapbuf[x][y >> 3] |= static_cast<unsigned char>(0x80 >> (y & 7));
}

// Orders a run a..b and clips it to 0 .. size - 1: false when nothing is
// left.
static bool cliprun(int *a, int *b, int size)
{
    if (*a > *b)
        std::swap(*a, *b);
    *a = std::max(*a, 0);
    *b = std::min(*b, size - 1);
    // A run wholly outside ends up reversed: -5..-1 becomes 0..-1 and is refused.
    return *a <= *b;
}

void bp_fillline(int x1, int x2, int y)
{
    if (!bitmapbuf || y < 0 || y >= BP_YSIZE || !cliprun(&x1, &x2, BP_XSIZE))
        return;
    // The row's bit is the same in each column, so one mask serves the whole run.
    unsigned char m = static_cast<unsigned char>(0x80 >> (y & 7));
    for (int x = x1; x <= x2; x++)
        bitmapbuf[x][y >> 3] |= m;
}

void bp_fillcol(int x, int y1, int y2)
{
    if (!bitmapbuf || x < 0 || x >= BP_XSIZE || !cliprun(&y1, &y2, BP_YSIZE))
        return;
    unsigned char *col = bitmapbuf[x];
    int b1 = y1 >> 3, b2 = y2 >> 3;
    // The masks cover the run's part of its first and last byte. For 3..12 they are 0x1f in byte 0
    // and 0xf8 in byte 1.
    unsigned char first = static_cast<unsigned char>(0xff >> (y1 & 7));
    unsigned char last = static_cast<unsigned char>(0xff << (7 - (y2 & 7)));
    // Both ends in one byte need the overlap of the masks: 2..5 gives 0x3f & 0xfc = 0x3c. Setting
    // them one after the other would fill the whole byte.
    if (b1 == b2) {
        col[b1] |= first & last;
        return;
    }
    col[b1] |= first;
    for (int b = b1 + 1; b < b2; b++)
        col[b] = 0xff;
    col[b2] |= last;
}

// ---- Lines and arcs ---------------------------------------------------------

void bp_drawline(int x1, int y1, int x2, int y2)
{
    // Only lines wholly beyond one edge are dropped here; others are walked in full and clipped
    // dot by dot.
    if ((x1 < 0 && x2 < 0) || (x1 >= BP_XSIZE && x2 >= BP_XSIZE) || (y1 < 0 && y2 < 0) ||
        (y1 >= BP_YSIZE && y2 >= BP_YSIZE))
        return;
    if (y1 == y2) {
        bp_fillline(x1, x2, y1);
        return;
    }
    if (x1 == x2) {
        bp_fillcol(x1, y1, y2);
        return;
    }
    long dx = labs(static_cast<long>(x2) - x1), dy = labs(static_cast<long>(y2) - y1);
    if (dx == dy) {
        int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
        for (long i = 0; i <= dx; i++)
            bp_setpoint(x1 + static_cast<int>(i) * sx, y1 + static_cast<int>(i) * sy);
        return;
    }
    // Along the longer axis (a), from its smaller end, the other (b)
    // following the error term.
    bool xmajor = dx > dy;
    int a1 = xmajor ? x1 : y1, b1 = xmajor ? y1 : x1, a2 = xmajor ? x2 : y2, b2 = xmajor ? y2 : x2;
    long da = xmajor ? dx : dy, db = xmajor ? dy : dx;
    // Starting at the smaller end gives the same dots whichever way round the line is passed.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    int sb = b2 > b1 ? 1 : -1, b = b1;
    // Starting at half of da centres the steps. From (0,0) to (5,2), err starts at 2 and y runs 0,
    // 0, 1, 1, 2, 2 for x = 0..5.
    long err = da / 2;
    for (int a = a1; a <= a2; a++) {
        if (xmajor)
            bp_setpoint(a, b);
        else
            bp_setpoint(b, a);
        err -= db;
        if (err < 0) {
            b += sb;
            err += da;
        }
    }
}

void bp_drawarc(int sx, int sy, int ex, int ey, int cx, int cy, int cw)
{
    // A clockwise arc is the counter-clockwise one from its end to its start, so the walk below
    // needs only one direction.
    if (cw) {
        std::swap(sx, ex);
        std::swap(sy, ey);
    }
    long long u = sx - cx, v = sy - cy;
    const long long eu = ex - cx, ev = ey - cy;
    // Corners and centre are rounded to dots each on its own, so the end
    // may lie a dot nearer or farther than the start: the walk keeps to
    // the mean radius, which is also the one the area fill uses.
    const double rm = (sqrt(double(u * u + v * v)) + sqrt(double(eu * eu + ev * ev))) / 2;
    const double r2 = rm * rm;
    // Bounds the walk if the end direction is never met. A start on the centre gives 0 steps,
    // leaving just the two end dots.
    long long limit = 8 * (llabs(u) + llabs(v));
    bp_setpoint(sx, sy);
    long long prevcross = u * ev - v * eu;
    for (long long step = 0; step < limit; step++) {
        // The counter-clockwise tangent is (-v, u): step along its larger
        // component, then move the other coordinate towards the circle.
        if (llabs(u) > llabs(v)) {
            v += u > 0 ? 1 : -1;
            long long best = u;
            double berr = fabs(double(u * u + v * v) - r2);
            // The old value wins unless a neighbour lies strictly closer to the circle. With
            // radius 5 from (5,0), u stays 5 for v = 1 and 2, then becomes 4 at v = 3, where 16 +
            // 9 hits 25 exactly.
            for (long long c : {u - 1, u + 1}) {
                double e = fabs(double(c * c + v * v) - r2);
                if (e < berr) {
                    berr = e;
                    best = c;
                }
            }
            u = best;
        } else {
            u += v > 0 ? -1 : 1;
            long long best = v;
            double berr = fabs(double(u * u + v * v) - r2);
            for (long long c : {v - 1, v + 1}) {
                double e = fabs(double(u * u + c * c) - r2);
                if (e < berr) {
                    berr = e;
                    best = c;
                }
            }
            v = best;
        }
        // Positive while the end lies less than half a turn ahead. With equal start and end it
        // begins at 0 and turns negative, so the walk goes once round.
        long long cross = u * ev - v * eu;
        // The end direction is reached when the end stops lying ahead
        // (counter-clockwise) of the walk on its own side of the centre.
        if (step > 0 && prevcross > 0 && cross <= 0 && u * eu + v * ev > 0)
            break;
        bp_setpoint(static_cast<int>(cx + u), static_cast<int>(cy + v));
        prevcross = cross;
    }
    // The walk follows the mean radius and may miss the rounded end by a dot, so the end is set
    // explicitly.
    bp_setpoint(ex, ey);
}

// ---- Point lists ------------------------------------------------------------

namespace {

// Draws the outline of a point list (closed, or open for type BP_OPEN).
void outline(const bitmap_poly_point *p, int n, int type)
{
    // An entry with nonzero kind is an arc centre standing between the arc's two corners. If the
    // list begins with one, it belongs to the closing arc from the last corner to p[1], so the
    // walk starts at p[1].
    int start = p[0].kind != 0 ? 1 : 0;
    int cur = start;
    for (int guard = 0; guard <= n; guard++) {
        int nx = (cur + 1) % n;
        // An index that does not advance has wrapped round, which an open line must not do.
        if (type == BP_OPEN && nx <= cur)
            break;
        int centre = -1;
        if (p[nx].kind != 0) {
            centre = nx;
            nx = (nx + 1) % n;
            if (type == BP_OPEN && nx <= cur)
                break;
        }
        if (centre >= 0)
            bp_drawarc(p[cur].x, p[cur].y, p[nx].x, p[nx].y, p[centre].x, p[centre].y,
                       p[centre].kind == 2);
        else
            bp_drawline(p[cur].x, p[cur].y, p[nx].x, p[nx].y);
        cur = nx;
        if (cur == start)
            break;
    }
}

struct FPt {
    double x, y;
};

// A growable list with a static start, released by its owner.
template <typename T, int N> struct Buf {
    T fixed[N];
    T *p = fixed;
    int cap = N, n = 0;
    ~Buf()
    {
        if (p != fixed)
            m_free(p);
    }
    bool push(const T &v)
    {
        if (n == cap) {
            int nc = cap * 2;
            T *q = static_cast<T *>(m_malloc(sizeof(T) * nc));
            // On failure the old storage and its contents stay valid for the destructor.
            if (!q)
                return false;
            memcpy(q, p, sizeof(T) * n);
            if (p != fixed)
                m_free(p);
            p = q;
            cap = nc;
        }
        p[n++] = v;
        return true;
    }
    // Raises the capacity only; n and the stored elements stay as they are.
    bool reserve(int want)
    {
        if (want <= cap)
            return true;
        T *q = static_cast<T *>(m_malloc(sizeof(T) * want));
        if (!q)
            return false;
        memcpy(q, p, sizeof(T) * n);
        if (p != fixed)
            m_free(p);
        p = q;
        cap = want;
        return true;
    }
};

// The closed boundary as corners: arcs become chords no further than a
// quarter dot from the circle of the mean of the start and end radii (as
// the outline walks it). false when out of memory.
bool flatten(const bitmap_poly_point *p, int n, Buf<FPt, 64> *out)
{
    int start = p[0].kind != 0 ? 1 : 0;
    int cur = start;
    if (!out->push({double(p[start].x), double(p[start].y)}))
        return false;
    for (int guard = 0; guard <= n; guard++) {
        int nx = (cur + 1) % n, centre = -1;
        if (p[nx].kind != 0) {
            centre = nx;
            nx = (nx + 1) % n;
        }
        if (centre >= 0) {
            double cx = p[centre].x, cy = p[centre].y;
            double a0 = atan2(p[cur].y - cy, p[cur].x - cx);
            double a1 = atan2(p[nx].y - cy, p[nx].x - cx);
            double r = (hypot(p[cur].x - cx, p[cur].y - cy) + hypot(p[nx].x - cx, p[nx].y - cy)) / 2;
            double sweep = p[centre].kind == 2 ? a0 - a1 : a1 - a0;
            // Brings the sweep into a positive turn. Equal start and end angles become a full
            // circle, so a corner followed by just a centre describes one.
            while (sweep <= 1e-12)
                sweep += 2 * M_PI;
            // A chord spanning angle t strays r * (1 - cos(t / 2)) from its circle; this solves
            // for a quarter dot. For r = 10 the step is about 0.448, so a quarter circle takes 4
            // chords. Tiny radii get a fixed quarter turn, as the acos argument would drop below
            // -1 for r under 0.125.
            double stepmax = r > 0.5 ? 2 * acos(1 - 0.25 / r) : M_PI / 2;
            int m = static_cast<int>(ceil(sweep / stepmax));
            if (m < 2)
                m = 2;
            double dir = p[centre].kind == 2 ? -1 : 1;
            for (int i = 1; i < m; i++) {
                double a = a0 + dir * sweep * i / m;
                if (!out->push({cx + r * cos(a), cy + r * sin(a)}))
                    return false;
            }
        }
        if (!out->push({double(p[nx].x), double(p[nx].y)}))
            return false;
        cur = nx;
        if (cur == start)
            break;
    }
    return true;
}

// Scan-line fill by the even-odd rule: crossings are sorted and the dots between each pair are
// set. Both -2 returns come before the first dot, so running out of memory leaves the image
// unchanged.
int fillpoly(const bitmap_poly_point *p, int n)
{
    Buf<FPt, 64> v;
    if (!flatten(p, n, &v))
        return -2;
    double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
    for (int i = 0; i < v.n; i++) {
        lx = fmin(lx, v.p[i].x);
        ux = fmax(ux, v.p[i].x);
        ly = fmin(ly, v.p[i].y);
        uy = fmax(uy, v.p[i].y);
    }
    if (ux < 0 || uy < 0 || lx >= BP_XSIZE || ly >= BP_YSIZE)
        return 0;
    long bx1 = lround(fmax(floor(lx), 0)), bx2 = lround(fmin(ceil(ux), BP_XSIZE - 1));
    long by1 = lround(fmax(floor(ly), 0)), by2 = lround(fmin(ceil(uy), BP_YSIZE - 1));
    // Rows when the box is much wider than high; columns (whole bytes) else.
    bool rows = 3 * (by2 - by1) < bx2 - bx1;
    Buf<double, 20> cr;
    // Each edge adds at most one crossing per scan line, so this capacity lets the loop store
    // without a check.
    if (!cr.reserve(v.n))
        return -2;
    long s1 = rows ? by1 : bx1, s2 = rows ? by2 : bx2;
    for (long s = s1; s <= s2; s++) {
        cr.n = 0;
        for (int i = 0; i + 1 < v.n; i++) {
            const FPt &a = v.p[i], &b = v.p[i + 1];
            double sa = rows ? a.y : a.x, sb = rows ? b.y : b.x;
            double pa = rows ? a.x : a.y, pb = rows ? b.x : b.y;
            // Half-open in the scan coordinate: a corner on the scan line
            // counts once, an edge along it not at all.
            double lo = fmin(sa, sb), hi = fmax(sa, sb);
            // This also drops edges with sa == sb, which keeps the division below from dividing by
            // zero.
            if (s < lo || s >= hi)
                continue;
            cr.p[cr.n++] = pa + (s - sa) * (pb - pa) / (sb - sa);
        }
        std::sort(cr.p, cr.p + cr.n);
        for (int i = 0; i + 1 < cr.n; i += 2) {
            // Only dots between the crossings are taken: 2.3 and 6.8 give 3..6, while 2.3 and 2.8
            // give 3..2 and are skipped.
            long a = lround(ceil(cr.p[i])), b = lround(floor(cr.p[i + 1]));
            if (a > b)
                continue;
            // The limits lie one dot outside the page on purpose. The fill calls swap reversed
            // ends, so a run -50..-10 limited to 0 would become -10..0 and set dot 0; with -1 it
            // stays outside and vanishes.
            if (rows)
                bp_fillline(static_cast<int>(fmax(a, -1)), static_cast<int>(fmin(b, BP_XSIZE)),
                            static_cast<int>(s));
            else
                bp_fillcol(static_cast<int>(s), static_cast<int>(fmax(a, -1)),
                           static_cast<int>(fmin(b, BP_YSIZE)));
        }
    }
    // The boundary's own dots belong to the area.
    outline(p, n, BP_CLOSED);
    return 0;
}

} // namespace

// Returns 0, or -2 when a fill runs out of memory. Fewer than two points or no open bitmap draw
// nothing and still count as success.
int bp_drawpoly(const bitmap_poly_point *pts, int n, int type)
{
    if (n < 2 || !bitmapbuf)
        return 0;
    if (type == BP_FILLED)
        return fillpoly(pts, n);
    outline(pts, n, type);
    return 0;
}
