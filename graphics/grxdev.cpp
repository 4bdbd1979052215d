// The X server as drawing device: the calls of the device seam on the one
// graphics context of the drawing window, and a second context for copies
// between window and pixmaps (copy function, all planes, no clip).
#include "graphics/grxdev.h"

#include <X11/Xlib.h>

// Turns the calls of the device table into Xlib requests. gr_xdevice must run first: it fills xd,
// which the x_ functions share, makes the copy context and returns the table. Drawing goes through
// the caller's gc, whose state x_setgc and x_setclip change, while x_copyarea uses copygc and so
// ignores that state. gr_xdevend ends the use of the table.
static struct {
    Display *dpy;
    Window win;
    GC gc, copygc;
    Font font;
    int depth;
} xd;

static void x_setgc(void *, unsigned long fg, unsigned long bg, int rop, unsigned long planes)
{
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    v.function = rop;
    v.plane_mask = planes;
    XChangeGC(xd.dpy, xd.gc, GCForeground | GCBackground | GCFunction | GCPlaneMask, &v);
}

static void x_setclip(void *, int x, int y, int w, int h)
{
    // A negative size becomes 0, which gives an empty rectangle and so clips away all drawing
    // instead of wrapping to a huge unsigned size.
    XRectangle r = {(short)x, (short)y, (unsigned short)(w > 0 ? w : 0),
                    (unsigned short)(h > 0 ? h : 0)};
    XSetClipRectangles(xd.dpy, xd.gc, 0, 0, &r, 1, Unsorted);
}

static void x_points(void *, unsigned long drw, const gr_xy *p, int n)
{
    // The cast relies on gr_xy having the same memory layout as XPoint; the polyline and polygon
    // calls rely on it too.
    XDrawPoints(xd.dpy, drw, xd.gc, (XPoint *)p, n, CoordModeOrigin);
}

// A single segment goes as a line: Xlib appends consecutive lines of one
// drawable and context to one request.
static void x_segments(void *, unsigned long drw, const gr_seg *s, int n)
{
    if (n == 1)
        XDrawLine(xd.dpy, drw, xd.gc, s->x1, s->y1, s->x2, s->y2);
    else
        XDrawSegments(xd.dpy, drw, xd.gc, (XSegment *)s, n);
}

static void x_lines(void *, unsigned long drw, const gr_xy *p, int n)
{
    XDrawLines(xd.dpy, drw, xd.gc, (XPoint *)p, n, CoordModeOrigin);
}

static void x_fillpoly(void *, unsigned long drw, const gr_xy *p, int n)
{
    // Complex lets the outline cross itself; Convex or Nonconvex would promise the server a
    // simpler shape.
    XFillPolygon(xd.dpy, drw, xd.gc, (XPoint *)p, n, Complex, CoordModeOrigin);
}

static void x_fillrect(void *, unsigned long drw, int x, int y, int w, int h)
{
    if (w > 0 && h > 0)
        XFillRectangle(xd.dpy, drw, xd.gc, x, y, (unsigned)w, (unsigned)h);
}

static void x_fillarc(void *, unsigned long drw, int x, int y, int w, int h)
{
    // Xlib counts angles in 64ths of a degree, so this is the full ellipse.
    XFillArc(xd.dpy, drw, xd.gc, x, y, (unsigned)w, (unsigned)h, 0, 360 * 64);
}

static void x_imagetext(void *, unsigned long drw, int x, int y, const char *s, int len)
{
    XDrawImageString(xd.dpy, drw, xd.gc, x, y, s, len);
}

static unsigned long x_newpixmap(void *, int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0;
    return XCreatePixmap(xd.dpy, xd.win, (unsigned)w, (unsigned)h, (unsigned)xd.depth);
}

static void x_freepixmap(void *, unsigned long drw)
{
    XFreePixmap(xd.dpy, drw);
}

static void x_copyarea(void *, unsigned long src, unsigned long dst, int sx, int sy, int w, int h,
                       int dx, int dy)
{
    if (w > 0 && h > 0)
        XCopyArea(xd.dpy, src, dst, xd.copygc, sx, sy, (unsigned)w, (unsigned)h, dx, dy);
}

static void x_flush(void *)
{
    XFlush(xd.dpy);
}

static gr_device xdevice = {nullptr,    x_setgc,     x_setclip,    x_points,   x_segments,
                            x_lines,    x_fillpoly,  x_fillrect,   x_fillarc,  x_imagetext,
                            x_newpixmap, x_freepixmap, x_copyarea, x_flush};

gr_device *gr_xdevice(Display *dpy, Window win, GC gc, int depth)
{
    xd.dpy = dpy;
    xd.win = win;
    xd.gc = gc;
    xd.depth = depth;
    XGCValues v;
    v.function = GXcopy;
    v.plane_mask = ~0UL;
    // Without this, copies through this context would put GraphicsExpose or NoExpose events in the
    // queue.
    v.graphics_exposures = False;
    xd.copygc = XCreateGC(dpy, win, GCFunction | GCPlaneMask | GCGraphicsExposures, &v);
    return &xdevice;
}

void gr_xdevend()
{
    // The display must still be open here. The drawing gc stays with the caller.
    if (xd.dpy && xd.copygc)
        XFreeGC(xd.dpy, xd.copygc);
    xd = {};
}
