// In-memory raster device and the recorder: the drawing calls of the device
// seam carried out on pixel arrays with the window system's rules, so that
// the drawing code is tested without a server and its pixels compare with
// the server's. The recorder logs each call as a text line and then draws.
//
// Drawables are numbered from 1 (the window); each is a w x h array of pixel
// values. The graphics context holds foreground, background, raster
// operation, plane mask and one clip rectangle.
#include "graphics/mwingraf_int.h"

#include "base/memalloc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAXRASTERS 80    // window, 64 saved areas, backing and toolbar pixmaps

struct rasterdev {
    gr_raster *r[MAXRASTERS];
    unsigned long fg, bg, planes;
    int rop;
    int cx, cy, cw, ch;
    uint32_t depthmask;
    int charw, charasc, chardesc;
    // Recorder.
    int record;
    char *log;
    size_t loglen, logcap;
};

static rasterdev rd;
static gr_device rasterdevice;

static gr_raster *getr(unsigned long drw)
{
    return drw >= 1 && drw <= MAXRASTERS ? rd.r[drw - 1] : nullptr;
}

static uint32_t ropval(int rop, uint32_t s, uint32_t d)
{
    switch (rop) {
    case 0: return 0;
    case 1: return s & d;
    case 2: return s & ~d;
    case 3: return s;
    case 4: return ~s & d;
    case 5: return d;
    case 6: return s ^ d;
    case 7: return s | d;
    case 8: return ~(s | d);
    case 9: return ~(s ^ d);
    case 10: return ~d;
    case 11: return s | ~d;
    case 12: return ~s;
    case 13: return ~s | d;
    case 14: return ~(s & d);
    default: return ~0u;
    }
}

static void plotc(gr_raster *r, int x, int y, uint32_t src)
{
    if (x < rd.cx || y < rd.cy || x >= rd.cx + rd.cw || y >= rd.cy + rd.ch)
        return;
    if (x < 0 || y < 0 || x >= r->w || y >= r->h)
        return;
    uint32_t &d = r->pix[(size_t)y * r->w + x];
    uint32_t pm = (uint32_t)rd.planes & rd.depthmask;
    d = ((d & ~pm) | (ropval(rd.rop, src, d) & pm)) & rd.depthmask;
}

static void plot(gr_raster *r, int x, int y)
{
    plotc(r, x, y, (uint32_t)rd.fg);
}

// ---- Log ----------------------------------------------------------------------------

static void logf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#include <stdarg.h>
static void logf(const char *fmt, ...)
{
    if (!rd.record)
        return;
    char line[200];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (n >= (int)sizeof line)
        n = sizeof line - 1;
    if (rd.loglen + n + 2 > rd.logcap) {
        size_t cap = (rd.logcap + n + 2) * 2;
        char *p = (char *)m_realloc(rd.log, cap);
        if (!p)
            return;
        rd.log = p;
        rd.logcap = cap;
    }
    memcpy(rd.log + rd.loglen, line, n);
    rd.loglen += n;
    rd.log[rd.loglen++] = '\n';
    rd.log[rd.loglen] = 0;
}

// ---- Device calls ---------------------------------------------------------------------

static void r_setgc(void *, unsigned long fg, unsigned long bg, int rop, unsigned long planes)
{
    logf("setgc %lx %lx %d %lx", fg, bg, rop, planes);
    rd.fg = fg;
    rd.bg = bg;
    rd.rop = rop;
    rd.planes = planes;
}

static void r_setclip(void *, int x, int y, int w, int h)
{
    logf("setclip %d %d %d %d", x, y, w, h);
    rd.cx = x;
    rd.cy = y;
    rd.cw = w;
    rd.ch = h;
}

static void r_points(void *, unsigned long drw, const gr_xy *p, int n)
{
    logf("points %lu %d", drw, n);
    gr_raster *r = getr(drw);
    if (r)
        for (int i = 0; i < n; i++)
            plot(r, p[i].x, p[i].y);
}

// A zero-width line: the pixels of the Bresenham walk along the major axis
// from the first point; where the minor coordinate is exactly halfway
// between two pixels the step is taken. Without the last point when notlast
// is set.
static void bline(gr_raster *r, int x1, int y1, int x2, int y2, int notlast)
{
    int dx = abs(x2 - x1), dy = abs(y2 - y1);
    int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    if (dx >= dy) {
        // error = 2 * dy * i - dx * (2 * k + 1) compares the exact minor
        // coordinate with the midpoint between pixel rows.
        int64_t e = 2 * (int64_t)dy - dx;
        int y = y1;
        for (int i = 0; i <= dx; i++) {
            if (i == dx && notlast)
                break;
            plot(r, x1 + i * sx, y);
            if (e >= 0) {
                y += sy;
                e -= 2 * (int64_t)dx;
            }
            e += 2 * (int64_t)dy;
        }
    } else {
        int64_t e = 2 * (int64_t)dx - dy;
        int x = x1;
        for (int i = 0; i <= dy; i++) {
            if (i == dy && notlast)
                break;
            plot(r, x, y1 + i * sy);
            if (e >= 0) {
                x += sx;
                e -= 2 * (int64_t)dy;
            }
            e += 2 * (int64_t)dx;
        }
    }
}

static void r_segments(void *, unsigned long drw, const gr_seg *s, int n)
{
    logf("segments %lu %d", drw, n);
    gr_raster *r = getr(drw);
    if (r)
        for (int i = 0; i < n; i++)
            bline(r, s[i].x1, s[i].y1, s[i].x2, s[i].y2, 0);
}

// A polyline draws every pixel once: each segment without its last point,
// and the end point unless it closes on the start.
static void r_lines(void *, unsigned long drw, const gr_xy *p, int n)
{
    logf("lines %lu %d", drw, n);
    gr_raster *r = getr(drw);
    if (!r || n < 1)
        return;
    for (int i = 0; i + 1 < n; i++)
        bline(r, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, 1);
    if (n < 3 || p[n - 1].x != p[0].x || p[n - 1].y != p[0].y)
        plot(r, p[n - 1].x, p[n - 1].y);
}

// Even-odd fill as the window system fills polygons: pixel (i, j) is in
// when the point (i, j) is inside; a point on a left edge or a top edge is
// in, on a right or bottom edge out.
static void r_fillpoly(void *, unsigned long drw, const gr_xy *p, int n)
{
    logf("fillpoly %lu %d", drw, n);
    gr_raster *r = getr(drw);
    if (!r || n < 3)
        return;
    int ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < n; i++) {
        ymin = p[i].y < ymin ? p[i].y : ymin;
        ymax = p[i].y > ymax ? p[i].y : ymax;
    }
    if (ymin < 0)
        ymin = 0;
    if (ymax > r->h)
        ymax = r->h;
    int64_t *xs = (int64_t *)m_malloc((size_t)n * sizeof *xs);
    if (!xs)
        return;
    for (int y = ymin; y < ymax; y++) {
        // Each edge with y in [upper end, lower end) crosses the row; the
        // first pixel at or right of the crossing, rounded up exactly.
        int m = 0;
        for (int i = 0; i < n; i++) {
            const gr_xy &a = p[i], &b = p[(i + 1) % n];
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
                int64_t num = (int64_t)a.x * (b.y - a.y) + (int64_t)(y - a.y) * (b.x - a.x);
                int64_t den = b.y - a.y;
                if (den < 0) {
                    num = -num;
                    den = -den;
                }
                xs[m++] = num >= 0 ? (num + den - 1) / den : -((-num) / den);
            }
        }
        for (int i = 1; i < m; i++)
            for (int j = i; j > 0 && xs[j - 1] > xs[j]; j--) {
                int64_t t = xs[j];
                xs[j] = xs[j - 1];
                xs[j - 1] = t;
            }
        for (int i = 0; i + 1 < m; i += 2)
            for (int64_t x = xs[i]; x < xs[i + 1]; x++)
                if (x >= 0 && x < r->w)
                    plot(r, (int)x, y);
    }
    m_free(xs);
}

static void r_fillrect(void *, unsigned long drw, int x, int y, int w, int h)
{
    logf("fillrect %lu %d %d %d %d", drw, x, y, w, h);
    gr_raster *r = getr(drw);
    if (!r)
        return;
    for (int j = y > 0 ? y : 0; j < y + h && j < r->h; j++)
        for (int i = x > 0 ? x : 0; i < x + w && i < r->w; i++)
            plot(r, i, j);
}

// A filled ellipse as the window system fills it: pixel (i, j) is in when
// the point (i, j) lies inside the ellipse centred on (x + w/2, y + h/2);
// on the ellipse itself the left half and the top point are in.
static void r_fillarc(void *, unsigned long drw, int x, int y, int w, int h)
{
    logf("fillarc %lu %d %d %d %d", drw, x, y, w, h);
    gr_raster *r = getr(drw);
    if (!r || w <= 0 || h <= 0)
        return;
    int64_t W = w, H = h, lim = W * W * H * H;
    for (int j = y > 0 ? y : 0; j <= y + h && j < r->h; j++)
        for (int i = x > 0 ? x : 0; i <= x + w && i < r->w; i++) {
            int64_t u = 2 * (int64_t)(i - x) - W, v = 2 * (int64_t)(j - y) - H;
            int64_t l = u * u * H * H + v * v * W * W;
            if (l < lim || (l == lim && (u < 0 || (u == 0 && v < 0))))
                plot(r, i, j);
        }
}

// The memory device has no glyphs: a text is its cell background.
static void r_imagetext(void *, unsigned long drw, int x, int y, const char *s, int len)
{
    logf("imagetext %lu %d %d %.*s", drw, x, y, len, s);
    gr_raster *r = getr(drw);
    if (!r)
        return;
    int savedrop = rd.rop;
    rd.rop = GXcopy;
    for (int j = y - rd.charasc; j < y + rd.chardesc; j++)
        for (int i = x; i < x + len * rd.charw; i++)
            if (i >= 0 && j >= 0 && i < r->w && j < r->h)
                plotc(r, i, j, (uint32_t)rd.bg);
    rd.rop = savedrop;
}

static unsigned long r_newpixmap(void *, int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0;
    for (int i = 0; i < MAXRASTERS; i++) {
        if (rd.r[i])
            continue;
        gr_raster *r = (gr_raster *)m_malloc(sizeof *r);
        uint32_t *pix = (uint32_t *)m_malloc((size_t)w * h * sizeof *pix);
        if (!r || !pix) {
            m_free(r);
            m_free(pix);
            return 0;
        }
        memset(pix, 0, (size_t)w * h * sizeof *pix);
        *r = {w, h, pix};
        rd.r[i] = r;
        logf("newpixmap %d %d %d", i + 1, w, h);
        return (unsigned long)i + 1;
    }
    return 0;
}

static void r_freepixmap(void *, unsigned long drw)
{
    logf("freepixmap %lu", drw);
    gr_raster *r = getr(drw);
    if (!r)
        return;
    m_free(r->pix);
    m_free(r);
    rd.r[drw - 1] = nullptr;
}

static void r_copyarea(void *, unsigned long src, unsigned long dst, int sx, int sy, int w, int h,
                       int dx, int dy)
{
    logf("copyarea %lu %lu %d %d %d %d %d %d", src, dst, sx, sy, w, h, dx, dy);
    gr_raster *s = getr(src), *d = getr(dst);
    if (!s || !d)
        return;
    // Rows are copied through a temporary so that overlapping copies within
    // one drawable come out right.
    uint32_t *row = (uint32_t *)m_malloc((size_t)(w > 0 ? w : 1) * sizeof *row);
    if (!row)
        return;
    for (int j = 0; j < h; j++) {
        int ys = sy + j, yd = dy + j;
        if (ys < 0 || ys >= s->h || yd < 0 || yd >= d->h)
            continue;
        for (int i = 0; i < w; i++) {
            int xs = sx + i;
            row[i] = xs >= 0 && xs < s->w ? s->pix[(size_t)ys * s->w + xs] : 0;
        }
        for (int i = 0; i < w; i++) {
            int xs = sx + i, xd = dx + i;
            if (xs >= 0 && xs < s->w && xd >= 0 && xd < d->w)
                d->pix[(size_t)yd * d->w + xd] = row[i];
        }
    }
    m_free(row);
}

static void r_flush(void *)
{
}

// ---- Set-up -------------------------------------------------------------------------

void gr_termraster()
{
    if (gr_dev == &rasterdevice)
        gr_freedrawing();
    for (int i = 0; i < MAXRASTERS; i++)
        if (rd.r[i]) {
            m_free(rd.r[i]->pix);
            m_free(rd.r[i]);
            rd.r[i] = nullptr;
        }
    m_free(rd.log);
    rd.log = nullptr;
    rd.loglen = rd.logcap = 0;
    rd.record = 0;
    if (gr_dev == &rasterdevice)
        gr_dev = nullptr;
}

const gr_raster *gr_rasterof(unsigned long drw)
{
    return gr_dev == &rasterdevice ? getr(drw) : nullptr;
}

int gr_initraster(int w, int h, int depth)
{
    gr_termraster();
    rasterdevice = {nullptr,     r_setgc,     r_setclip,   r_points,      r_segments,
                    r_lines,     r_fillpoly,  r_fillrect,  r_fillarc,     r_imagetext,
                    r_newpixmap, r_freepixmap, r_copyarea, r_flush};
    gr_dev = &rasterdevice;
    memset(&grs, 0, sizeof grs);
    gr_resetdraw();
    grs.firstexpose = 1;
    grs.cursshp = 1;
    grs.cursval = 1;
    grs.truecol = depth == 24;
    grs.scrdepth = depth == 24 ? 24 : 8;
    rd.depthmask = depth == 24 ? 0xffffffu : 0xffu;
    rd.cx = rd.cy = 0;
    rd.cw = w;
    rd.ch = h;
    rd.planes = ~0UL;
    gr_devwindow = r_newpixmap(nullptr, w, h);
    if (!gr_devwindow)
        return -1;

    unsigned char pal[16][3];
    gr_loadpalette(grs.truecol, pal);
    if (grs.truecol) {
        for (int i = 0; i < 16; i++)
            grs.colttab[i] = gr_truepixel(pal[i], 0xff0000, 0xff00, 0xff);
        grs.colpmask = ~0UL;
        grs.ncolours = 16;
        const unsigned long widget[6] = {0x000000, 0x7e7e7e, 0xc4c4c4, 0x000000, 0xc4c4c4, 0x000000};
        memcpy(grs.colttab + 16, widget, sizeof widget);
    } else {
        const unsigned long planes[4] = {0x02, 0x08, 0x20, depth == 3 ? 0UL : 0x40};
        gr_planepixels(0x81, planes);
        const unsigned long widget[6] = {0x00, 0x04, 0x10, 0x00, 0x10, 0x00};
        memcpy(grs.colttab + 16, widget, sizeof widget);
    }
    rd.charw = 9;
    rd.charasc = 12;
    rd.chardesc = 3;
    grs.charxsize = rd.charw;
    grs.charysize = rd.charasc + rd.chardesc - 1;
    grs.charydesc = rd.chardesc - 1;
    grs.winxcoord = grs.winycoord = 0;
    grs.winxsize = grs.windxsize = w;
    grs.winysize = grs.windysize = h;
    gr_clearwindow();
    return 0;
}

int gr_initrecord(int w, int h, int depth)
{
    if (gr_initraster(w, h, depth) < 0)
        return -1;
    rd.record = 1;
    return 0;
}

const char *gr_reclog(int clear)
{
    static const char empty[] = "";
    if (clear) {
        rd.loglen = 0;
        if (rd.log)
            rd.log[0] = 0;
    }
    return rd.log ? rd.log : empty;
}

void gr_termrecord()
{
    gr_termraster();
}
