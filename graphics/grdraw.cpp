// Pixel drawing: viewport, rectangles, texts, polygons with arcs (the arc
// stepper), saved areas, buffered mode and the toolbar pixmap. Every
// primitive is drawn into the window, into the backing pixmap while buffered
// mode is on and into the toolbar pixmap while toolbar mode is on.
#include "graphics/mwingraf_int.h"

#include "base/memalloc.h"

#include <stdlib.h>
#include <string.h>

// Primitives take viewport pixels with y up, ask gettargets for the drawables in force, convert
// the coordinates for each and call through gr_dev. All modes, sizes and pixmap handles are shared
// in grs, so a change of viewport or mode affects the next primitive. The graphics context
// normally carries the viewport clip: toolbar drawing swaps in its own clip and puts the
// viewport's back. Colour and function are cached by gr_setcolfunc, so code that sets the context
// directly resets that cache. gr_resetdraw builds the free list that saved areas need, and
// gr_freedrawing must run while gr_dev is still set.
gr_state grs;
gr_device *gr_dev;
unsigned long gr_devwindow;

// ---- Targets ---------------------------------------------------------------------

// Where a primitive lands: drawable x = xoff + x, y = ybase - y.
struct target {
    unsigned long drw;
    int xoff, ybase;
    int toolbar;
};

// The window is always entry 0 and the toolbar, if on, comes last, so callers get one to three
// targets. With a window 480 high and vpybase 100, ybase is 379: viewport y 0 lands on row 379 and
// y 10 on row 369.
static int gettargets(target t[3])
{
    int n = 0;
    int ybase = grs.windysize - 1 - grs.vpybase;
    t[n++] = {gr_devwindow, grs.vpxbase, ybase, 0};
    if (grs.bufdcnt > 0 && grs.bufpmid)
        t[n++] = {grs.bufpmid, grs.vpxbase, ybase, 0};
    if (grs.tbflag && grs.tbpmid)
        t[n++] = {grs.tbpmid, grs.tbxoff, grs.tbaysize - 1 - grs.tbyoff, 1};
    return n;
}

// The toolbar clip is kept from the bottom up, while the device wants its top edge. Height 40,
// offset 5 and clip height 20 give top 15, so rows 15..34; row 34 is also where gettargets puts y
// 0.
static void settbclip()
{
    gr_dev->setclip(gr_dev->ctx, grs.tbxoff, grs.tbaysize - grs.tbyoff - grs.tbcysize,
                    grs.tbcxsize, grs.tbcysize);
}

// Device points hold 16-bit coordinates. Saturating keeps a far point on its own side: 40000
// becomes 32767, where a plain cast would wrap to a negative value.
static int16_t c16(long v)
{
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Scratch of converted points, grown as needed and kept.
static gr_xy *scratch;
// Capacity in points, not bytes.
static int scratchcap;

// There is one shared buffer, so the result holds only until the next call that grows it. If
// growing fails, the old buffer and its capacity stay valid.
static gr_xy *getscratch(int n)
{
    if (n > scratchcap) {
        gr_xy *p = (gr_xy *)m_realloc(scratch, (size_t)n * sizeof *p);
        if (!p)
            return nullptr;
        scratch = p;
        scratchcap = n;
    }
    return scratch;
}

// OUTLINES and OUTOPENLINES differ only in the toolbar copy, where the open form gets one more
// point.
enum { OUTPOINTS, OUTSEGS, OUTLINES, OUTOPENLINES, OUTFILL };

// Draws n points (or n / 2 segments) given as viewport pixels (y up).
static void outxy(int op, const int32_t *xy, int n)
{
    target t[3];
    int nt = gettargets(t);
    // The spare entry is for the point that OUTOPENLINES appends for the toolbar.
    gr_xy *p = getscratch(n + 1);
    if (!p)
        return;
    for (int k = 0; k < nt; k++) {
        // Converted afresh for each target, because offsets differ and the source must stay in
        // viewport pixels.
        for (int i = 0; i < n; i++)
            p[i] = {c16((long)t[k].xoff + xy[2 * i]), c16((long)t[k].ybase - xy[2 * i + 1])};
        if (t[k].toolbar)
            settbclip();
        int m = n;
        switch (op) {
        case OUTPOINTS: gr_dev->points(gr_dev->ctx, t[k].drw, p, m); break;
        // Two consecutive gr_xy have the layout of one gr_seg, four 16-bit values, so n points
        // serve as n / 2 segments.
        case OUTSEGS: gr_dev->segments(gr_dev->ctx, t[k].drw, (const gr_seg *)p, m / 2); break;
        case OUTOPENLINES:
            // The toolbar copy of an open polyline ends with a step to the
            // pixel right of and above its last point.
            if (t[k].toolbar) {
                p[m] = {c16(p[m - 1].x + 1), c16(p[m - 1].y - 1)};
                m++;
            }
            gr_dev->lines(gr_dev->ctx, t[k].drw, p, m);
            break;
        case OUTLINES: gr_dev->lines(gr_dev->ctx, t[k].drw, p, m); break;
        case OUTFILL: gr_dev->fillpoly(gr_dev->ctx, t[k].drw, p, m); break;
        }
        if (t[k].toolbar)
            gr_setvpclip();
    }
}

void gr_outsegs(const int32_t *xy, int nseg)
{
    outxy(OUTSEGS, xy, 2 * nseg);
}

static void outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int32_t xy[4] = {x1, y1, x2, y2};
    outxy(OUTSEGS, xy, 2);
}

// ---- Viewport, rectangles, text ------------------------------------------------

void gr_viewport(int x1, int y1, int x2, int y2)
{
    // Setting a viewport ends toolbar mode, so grw_settoolbarmode has to come after it. Both
    // corners are inclusive: 10..19 is 10 pixels, and reversed corners give size 0 instead of a
    // negative one.
    grs.tbflag = 0;
    grs.vpxbase = x1;
    grs.vpybase = y1;
    grs.vpxsize = x2 - x1 + 1 > 0 ? x2 - x1 + 1 : 0;
    grs.vpysize = y2 - y1 + 1 > 0 ? y2 - y1 + 1 : 0;
    gr_setvpclip();
}

// Corners may come in any order and are inclusive. Because y is flipped, the upper edge on the
// drawable comes from the larger y: with ybase 379, y 10..14 starts at row 365 and is 5 high.
void gr_fillrect(int x1, int y1, int x2, int y2, int col, int func)
{
    gr_setcolfunc(col, func);
    int xl = x1 < x2 ? x1 : x2, xh = x1 < x2 ? x2 : x1;
    int yl = y1 < y2 ? y1 : y2, yh = y1 < y2 ? y2 : y1;
    target t[3];
    int nt = gettargets(t);
    for (int k = 0; k < nt; k++) {
        if (t[k].toolbar)
            settbclip();
        gr_dev->fillrect(gr_dev->ctx, t[k].drw, c16((long)t[k].xoff + xl), c16((long)t[k].ybase - yh),
                         xh - xl + 1, yh - yl + 1);
        if (t[k].toolbar)
            gr_setvpclip();
    }
}

void gr_printtext(int x, int y, const char *text, int fg, int bg)
{
    if (!text || !*text || fg < 0 || fg >= GR_NCOLOURS || bg >= GR_NCOLOURS)
        return;
    // A negative background stands for colour 0; the text cell is still painted.
    if (bg < 0)
        bg = 0;
    // gr_setcolfunc has no free choice of background, so the context is set directly. The cache
    // must then be reset, or the next primitive in the cached colour would skip its setgc and draw
    // with the text's settings.
    gr_dev->setgc(gr_dev->ctx, grs.colttab[fg], grs.colttab[bg], GXcopy, grs.colpmask);
    gr_resetcolcache();
    int len = (int)strlen(text);
    target t[3];
    int nt = gettargets(t);
    for (int k = 0; k < nt; k++) {
        if (t[k].toolbar)
            settbclip();
        gr_dev->imagetext(gr_dev->ctx, t[k].drw, c16((long)t[k].xoff + x),
                          c16((long)t[k].ybase - (y + grs.charydesc)), text, len);
        if (t[k].toolbar)
            gr_setvpclip();
    }
    gr_dev->flush(gr_dev->ctx);
}

// ---- Arc stepper -------------------------------------------------------------------

int64_t gr_lsqrt(int64_t a)
{
    // Integer root by two Newton steps from a power-of-two estimate, with -1 for negative input.
    // For 100 the loop ends with k = 3, the estimate is (8 + 12) / 2 = 10, and it stays 10. The
    // result is close but not always rounded down: 8 gives 3.
    if (a < 0)
        return -1;
    if (a == 0)
        return 0;
    int k = 1;
    for (int64_t t = a / 2; t >= 4; t /= 4)
        k++;
    int64_t x = (((int64_t)1 << k) + (a >> k)) / 2;
    x = (x + a / x) / 2;
    x = (x + a / x) / 2;
    return x;
}

static int sgn(int64_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Pixels of the stepper, collected and sent in batches; pixels outside
// the viewport (and the toolbar clip) are dropped here.
struct pixbatch {
    // Room for 256 x, y pairs; pbset flushes on the 256th, so the index stays in range.
    int32_t xy[512];
    int n;
    int32_t x0, y0, x1, y1;      // keep box, inclusive
};

// Targets and colour are those in force now, not when the pixels were collected, so a batch must
// be flushed before either changes.
static void pbflush(pixbatch *b)
{
    if (b->n)
        outxy(OUTPOINTS, b->xy, b->n);
    b->n = 0;
}

// One batch serves all targets, so the keep box is the larger of viewport and toolbar clip in each
// direction. Each drawable's own clip does the exact cutting.
static void pbinit(pixbatch *b)
{
    b->n = 0;
    b->x0 = 0;
    b->y0 = 0;
    b->x1 = grs.vpxsize - 1;
    b->y1 = grs.vpysize - 1;
    if (grs.tbflag && grs.tbpmid) {
        if (grs.tbcxsize - 1 > b->x1)
            b->x1 = grs.tbcxsize - 1;
        if (grs.tbcysize - 1 > b->y1)
            b->y1 = grs.tbcysize - 1;
    }
}

// The range test comes before the narrowing to 32 bits, so what is stored is within the keep box.
static void pbset(pixbatch *b, int64_t x, int64_t y)
{
    if (x < b->x0 || x > b->x1 || y < b->y0 || y > b->y1)
        return;
    b->xy[2 * b->n] = (int32_t)x;
    b->xy[2 * b->n + 1] = (int32_t)y;
    if (++b->n == 256)
        pbflush(b);
}

// Traces the arc from s to e around c, counterclockwise (y up) unless cw,
// on the curve dx*dx*wy + dy*dy*wx = its value at the start. The squared
// terms are 64-bit: they pass 32 bits from a radius of about 1,743 pixels.
static void drawarc(pixbatch *b, const gr_polypt &s0, const gr_polypt &c, const gr_polypt &e0, int cw,
                    int64_t wx, int64_t wy)
{
    // A clockwise arc is the same set of pixels traced counterclockwise from its other end, so the
    // ends are swapped and the loop knows one direction only.
    const gr_polypt &s = cw ? e0 : s0;
    const gr_polypt &e = cw ? s0 : e0;
    int64_t dx = (int64_t)s.x - c.x, dy = (int64_t)s.y - c.y;
    int64_t ex = (int64_t)e.x - c.x, ey = (int64_t)e.y - c.y;
    int64_t target = dx * dx * wy + dy * dy * wx;
    // A bound that ends the walk even if the end ray is never recognised. A start 10 pixels right
    // of the centre allows 80 steps.
    int64_t limit = 8 * (llabs(dx) + llabs(dy));
    pbset(b, c.x + dx, c.y + dy);
    // The sign is positive while the end ray lies less than half a turn ahead counterclockwise:
    // start (10, 0) and end (0, 10) give +1. A zero or changed sign later means that the ray's
    // line was reached.
    int prev = sgn(ey * dx - ex * dy);
    int first = 1;
    for (int64_t step = 0; (dx || dy) && step < limit; step++) {
        int64_t adx = llabs(dx), ady = llabs(dy);
        int stepx;
        // Step along the axis in which the curve moves faster, so no gaps appear. On a tie the
        // octant being entered decides: at (7, 7) with equal weights x is stepped, at (-7, 7) y.
        if (wx * ady != wy * adx)
            stepx = wx * ady > wy * adx;
        else
            stepx = (dx <= 0) != (dy > 0);
        int64_t *o = stepx ? &dy : &dx;     // the other coordinate
        if (stepx)
            dx += dy > 0 ? -1 : 1;
        else
            dy += dx > 0 ? 1 : -1;
        int64_t val = dx * dx * wy + dy * dy * wx;
        // Try moving the other coordinate by one towards the curve and keep that only if it gets
        // strictly nearer. From (5, 0) with weights 1 the target is 25: at y 1 and y 2 the trial x
        // 4 is farther off, so x stays 5; at y 3, 16 + 9 hits 25 and the pixel is (4, 3).
        if (val != target && *o != 0) {
            int64_t keep = *o;
            *o += (val < target) == (*o > 0) ? 1 : -1;   // outward inside, inward outside
            int64_t nval = dx * dx * wy + dy * dy * wx;
            if (llabs(nval - target) >= llabs(val - target))
                *o = keep;
        }
        pbset(b, c.x + dx, c.y + dy);
        int cross = sgn(ey * dx - ex * dy);
        // A start on the end's ray goes the full circle: the first step
        // leaving it is no end.
        if (!(first && prev == 0) && (cross == 0 || cross != prev)) {
            // The sign also changes on the ray opposite the end. Comparing signs in the end's
            // larger coordinate tells the two apart, so the walk goes on past the opposite one.
            int side = llabs(ex) >= llabs(ey) ? sgn(dx) == sgn(ex) : sgn(dy) == sgn(ey);
            if (side)
                break;
        }
        first = 0;
        prev = cross;
    }
}

// Outline segment by segment: lines between corners, arcs around centres.
static void outlinepoly(const gr_polypt *p, int n, int mode, int64_t wx, int64_t wy)
{
    // When the list opens with a centre, that centre belongs to the last segment, so the walk
    // starts at the corner after it.
    int start = p[0].kind != GR_CORNER ? 1 : 0;
    int cur = start;
    pixbatch b;
    pbinit(&b);
    // The guard ends the walk after n segments even if the start index is never met again.
    for (int guard = 0; guard < n; guard++) {
        int j = (cur + 1) % n;
        // A centre is not an end point itself: the arc runs from the current point to the one
        // after the centre.
        int e = p[j].kind != GR_CORNER ? (j + 1) % n : j;
        int last = e == start;                  // the segment back to the start
        if (last && mode == 2)
            break;
        if (e != j)
            drawarc(&b, p[cur], p[j], p[e], p[j].kind == GR_CENTRECW, wx, wy);
        else
            outline(p[cur].x, p[cur].y, p[e].x, p[e].y);
        if (last)
            break;
        cur = e;
    }
    // Lines went out at once, but arc pixels may still be waiting in the batch.
    pbflush(&b);
}

// The filled circle of a four-point polygon: corners and centres alternate,
// both centres are the same point and both corners lie at its radius. Gives
// the centre and radius, or 0.
static int fourpointcircle(const gr_polypt *p, gr_polypt *c, int64_t *r)
{
    int k = p[0].kind != GR_CORNER ? 0 : 1;     // index of the first centre
    // Centres must sit at the indices with the parity of k, corners at the others. With k = 1 the
    // centres are 1 and 3 and the corners 0 and 2, which is what 1 - k and 3 - k pick below.
    for (int i = 0; i < 4; i++)
        if ((p[i].kind != GR_CORNER) != ((i & 1) == k))
            return 0;
    const gr_polypt &c0 = p[k], &c1 = p[k + 2];
    if (c0.x != c1.x || c0.y != c1.y)
        return 0;
    int64_t d0x = (int64_t)p[1 - k].x - c0.x, d0y = (int64_t)p[1 - k].y - c0.y;
    int64_t d1x = (int64_t)p[3 - k].x - c0.x, d1y = (int64_t)p[3 - k].y - c0.y;
    int64_t r0 = gr_lsqrt(d0x * d0x + d0y * d0y);
    // Radii are compared as integer roots. A radius of 1024 or more is refused and the caller
    // falls back to the scan-line fill.
    if (r0 >= 1024 || gr_lsqrt(d1x * d1x + d1y * d1y) != r0)
        return 0;
    *c = c0;
    *r = r0;
    return 1;
}

// The device takes the enclosing rectangle: centre (100, 50) and radius 10 with xoff 0 and ybase
// 379 give corner (90, 319) and size 20 by 20.
static void fillcircle(const gr_polypt &c, int64_t r)
{
    target t[3];
    int nt = gettargets(t);
    for (int k = 0; k < nt; k++) {
        if (t[k].toolbar)
            settbclip();
        gr_dev->fillarc(gr_dev->ctx, t[k].drw, c16(t[k].xoff + c.x - r), c16(t[k].ybase - c.y - r),
                        (int)(2 * r), (int)(2 * r));
        if (t[k].toolbar)
            gr_setvpclip();
    }
}

// Mode 0 is a closed outline, 1 a filled area, 2 an open outline. Plain corners go to the device
// in one call where they fit the local array; arcs and larger polygons go to the stepper or the
// scan-line fill.
void gr_drawpoly(const gr_polypt *pts, int count, int mode, long wx, long wy, int col, int func)
{
    gr_setcolfunc(col, func);
    if (!pts || count < 2 || mode < 0 || mode > 2)
        return;
    if (wx <= 0 || wy <= 0)
        wx = wy = 1;           // no weights: arcs are round in pixels
    int arcs = 0;
    for (int i = 0; i < count; i++)
        arcs |= pts[i].kind != GR_CORNER;
    // Two corners make a single segment in every mode, so a closed outline does not run back over
    // its own pixels.
    if (!arcs && count == 2) {
        outline(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
        return;
    }
    if (!arcs && mode != 1) {
        // The limit is 254 because closing repeats the first point, which fills the 255 entries.
        // The filled case below adds nothing and can take 255.
        if (count > 254) {
            outlinepoly(pts, count, mode, wx, wy);
            return;
        }
        int32_t xy[2 * 255];
        for (int i = 0; i < count; i++) {
            xy[2 * i] = pts[i].x;
            xy[2 * i + 1] = pts[i].y;
        }
        int n = count;
        if (mode == 0) {
            xy[2 * n] = pts[0].x;
            xy[2 * n + 1] = pts[0].y;
            n++;
        }
        outxy(mode == 2 ? OUTOPENLINES : OUTLINES, xy, n);
        return;
    }
    if (!arcs) {
        if (count > 255) {
            gr_linefillpoly(pts, count, wx, wy);
            return;
        }
        int32_t xy[2 * 255];
        for (int i = 0; i < count; i++) {
            xy[2 * i] = pts[i].x;
            xy[2 * i + 1] = pts[i].y;
        }
        outxy(OUTFILL, xy, count);
        return;
    }
    gr_polypt c;
    int64_t r;
    if (mode == 1 && count == 4 && fourpointcircle(pts, &c, &r))
        fillcircle(c, r);
    else if (mode == 1)
        gr_linefillpoly(pts, count, wx, wy);
    else
        outlinepoly(pts, count, mode, wx, wy);
}

// ---- Saved areas -----------------------------------------------------------------------

void gr_savearea(int x1, int y1, int x2, int y2, int *index)
{
    *index = -1;
    // The index stays -1 for an empty area, a full list or a failed pixmap, and the restore and
    // free calls ignore -1.
    if (x2 < x1 || y2 < y1 || grs.arfree < 0)
        return;
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    // The pixmap is obtained before a slot is unlinked, so a failure leaves the free list
    // untouched.
    unsigned long pm = gr_dev->newpixmap(gr_dev->ctx, w, h);
    if (!pm)
        return;
    int i = grs.arfree;
    gr_area &a = grs.arlist[i];
    a.pmid = pm;
    // Position is stored in window pixels, so a later viewport change does not move the restored
    // area. The top row comes from y2, the upper edge with y up.
    a.x = grs.vpxbase + x1;
    a.y = grs.windysize - 1 - (grs.vpybase + y2);
    a.w = w;
    a.h = h;
    a.inuse = 1;
    grs.arfree = a.next;
    a.next = -1;
    grs.pareacnt++;
    gr_dev->copyarea(gr_dev->ctx, gr_devwindow, pm, a.x, a.y, w, h, 0, 0);
    *index = i;
}

// The slot stays in use afterwards, so an area can be restored repeatedly until gr_freearea
// releases it.
void gr_restarea(int index)
{
    if (index < 0 || index >= GR_NAREAS || !grs.arlist[index].inuse)
        return;
    const gr_area &a = grs.arlist[index];
    gr_dev->copyarea(gr_dev->ctx, a.pmid, gr_devwindow, 0, 0, a.w, a.h, a.x, a.y);
    // The backing pixmap holds what the popup drew; it gets the old pixels
    // back too, or leaving buffered mode would bring the popup back.
    if (grs.bufdcnt > 0 && grs.bufpmid)
        gr_dev->copyarea(gr_dev->ctx, a.pmid, grs.bufpmid, 0, 0, a.w, a.h, a.x, a.y);
    gr_dev->flush(gr_dev->ctx);
}

// The inuse test makes a second free do nothing; otherwise the slot would be linked twice and
// handed out to two owners. The freed slot is the next one reused.
void gr_freearea(int index)
{
    if (index < 0 || index >= GR_NAREAS || !grs.arlist[index].inuse)
        return;
    gr_area &a = grs.arlist[index];
    gr_dev->freepixmap(gr_dev->ctx, a.pmid);
    a.pmid = 0;
    a.inuse = 0;
    a.next = grs.arfree;
    grs.arfree = index;
    grs.pareacnt--;
}

// ---- Buffered mode -----------------------------------------------------------------------

void grw_setbuffer(int flag)
{
    // After the graphics closed there is no window to buffer.
    if (!gr_dev) {
        grs.bufdcnt = 0;
        grs.bufpmid = 0;
        return;
    }
    if (flag) {
        // Calls nest, and only the outermost creates the pixmap, starting from the window's
        // present contents. If that fails the count still rises, and drawing goes to the window
        // alone.
        if (grs.bufdcnt++ == 0) {
            grs.bufpmid = gr_dev->newpixmap(gr_dev->ctx, grs.windxsize, grs.windysize);
            if (grs.bufpmid)
                gr_dev->copyarea(gr_dev->ctx, gr_devwindow, grs.bufpmid, 0, 0, grs.windxsize,
                                 grs.windysize, 0, 0);
            grs.bufwchg = 0;
        }
    } else if (grs.bufdcnt > 0) {
        // This must happen while the count is still 1, before the pixmap is given up.
        if (grs.bufdcnt == 1) {
            // Exposures still come in buffered: they are repaired from the
            // pixmap and a size change is noted.
            for (int i = 0; i < 5; i++)
                gr_syncevents();
        }
        if (--grs.bufdcnt == 0) {
            // After a size change the pixmap no longer matches the window, so it is dropped
            // uncopied, the new size is taken over and resizecmd is set.
            if (grs.bufwchg) {
                grs.resizecmd = 1;
                grs.windxsize = grs.winxsize;
                grs.windysize = grs.winysize;
            } else if (grs.bufpmid) {
                gr_dev->copyarea(gr_dev->ctx, grs.bufpmid, gr_devwindow, 0, 0, grs.windxsize,
                                 grs.windysize, 0, 0);
            }
            if (grs.bufpmid)
                gr_dev->freepixmap(gr_dev->ctx, grs.bufpmid);
            grs.bufpmid = 0;
        }
    }
    gr_resetcolcache();
    // The clip depends on windysize, which may just have changed.
    gr_setvpclip();
}

// ---- Toolbar pixmap ------------------------------------------------------------------------

static void filldrawable(unsigned long drw, int w, int h, int col)
{
    // The clip is opened to the whole drawable, since the viewport's would cut the fill. The cache
    // reset makes gr_setcolfunc set the context even if the colour is the cached one.
    gr_dev->setclip(gr_dev->ctx, 0, 0, w, h);
    gr_resetcolcache();
    gr_setcolfunc(col, 0);
    gr_dev->fillrect(gr_dev->ctx, drw, 0, 0, w, h);
    gr_setvpclip();
}

void grw_settoolbar(int width, int height, int col)
{
    if (width <= 0 || height <= 0) {
        if (grs.tbpmid)
            gr_dev->freepixmap(gr_dev->ctx, grs.tbpmid);
        grs.tbpmid = 0;
        grs.tbxsize = grs.tbysize = grs.tbaxsize = grs.tbaysize = 0;
        grs.tbflag = 0;
        return;
    }
    // The pixmap only grows, each side separately: 300 x 20 followed by 200 x 40 gives 300 x 40. A
    // smaller request keeps it and changes just the active size.
    if (width > grs.tbxsize || height > grs.tbysize) {
        int nw = width > grs.tbxsize ? width : grs.tbxsize;
        int nh = height > grs.tbysize ? height : grs.tbysize;
        unsigned long pm = gr_dev->newpixmap(gr_dev->ctx, nw, nh);
        if (!pm)
            return;
        // The new pixmap is filled first, then the old picture is copied to its top left, so the
        // added part shows the fill colour. The old sizes are needed for that copy and are updated
        // afterwards.
        filldrawable(pm, nw, nh, col);
        if (grs.tbpmid) {
            gr_dev->copyarea(gr_dev->ctx, grs.tbpmid, pm, 0, 0, grs.tbxsize, grs.tbysize, 0, 0);
            gr_dev->freepixmap(gr_dev->ctx, grs.tbpmid);
        }
        grs.tbpmid = pm;
        grs.tbxsize = nw;
        grs.tbysize = nh;
        grs.tbcxsize = nw;
        grs.tbcysize = nh;
    }
    grs.tbaxsize = width;
    grs.tbaysize = height;
    grs.tbxoff = grs.tbyoff = 0;
}

// Without a pixmap the mode stays off whatever the flag.
void grw_settoolbarmode(int flag)
{
    grs.tbflag = flag && grs.tbpmid ? 1 : 0;
}

// x and y count from the bottom left of the active toolbar and also become the origin of drawing
// into it, as gettargets uses them.
void grw_settoolbarclip(int x, int y, int width, int height)
{
    grs.tbxoff = x;
    grs.tbyoff = y;
    grs.tbcxsize = width;
    grs.tbcysize = height;
}

void grw_clrtoolbar(int col)
{
    if (!grs.tbpmid)
        return;
    // Covers the full allocated size, which can exceed the active one.
    filldrawable(grs.tbpmid, grs.tbxsize, grs.tbysize, col);
    grs.tbxoff = grs.tbyoff = 0;
    grs.tbcxsize = grs.tbxsize;
    grs.tbcysize = grs.tbysize;
}

void grw_redrawtoolbar()
{
    if (!grs.tbpmid)
        return;
    // The active height is set on the viewport's bottom edge: window 480, vpybase 100 and height
    // 40 start at row 340, so the last active row is 379, viewport y 0.
    gr_dev->copyarea(gr_dev->ctx, grs.tbpmid, gr_devwindow, 0, 0, grs.tbxsize, grs.tbysize,
                     grs.vpxbase, grs.windysize - grs.vpybase - grs.tbaysize);
    gr_dev->flush(gr_dev->ctx);
}

// ---- State ---------------------------------------------------------------------------------

void gr_resetdraw()
{
    // Chains all slots in index order, with -1 ending the list. Handles are zeroed without being
    // freed, so existing pixmaps have to go through gr_freedrawing first.
    for (int i = 0; i < GR_NAREAS; i++) {
        grs.arlist[i].pmid = 0;
        grs.arlist[i].inuse = 0;
        grs.arlist[i].next = i + 1 < GR_NAREAS ? i + 1 : -1;
    }
    grs.arfree = 0;
    grs.pareacnt = 0;
    grs.bufdcnt = grs.bufwchg = 0;
    grs.bufpmid = 0;
    grs.tbpmid = 0;
    grs.tbxsize = grs.tbysize = grs.tbaxsize = grs.tbaysize = 0;
    grs.tbxoff = grs.tbyoff = grs.tbcxsize = grs.tbcysize = grs.tbflag = 0;
    gr_resetcolcache();
}

void gr_freedrawing()
{
    // Slots not in use are skipped inside gr_freearea, so no test is needed here.
    for (int i = 0; i < GR_NAREAS; i++)
        gr_freearea(i);
    if (grs.bufpmid)
        gr_dev->freepixmap(gr_dev->ctx, grs.bufpmid);
    if (grs.tbpmid)
        gr_dev->freepixmap(gr_dev->ctx, grs.tbpmid);
    grs.bufpmid = grs.tbpmid = 0;
    grs.bufdcnt = 0;
    m_free(scratch);
    scratch = nullptr;
    // Pointer and capacity are cleared together, or getscratch would return null for a size it
    // believes it has.
    scratchcap = 0;
}
