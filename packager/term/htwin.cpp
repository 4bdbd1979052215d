// Window layer of the text terminal on plain Xlib: the display, one window
// with the 16-colour palette and the fixed-pitch font, keys, and the
// rebuild after exposure. It fills the graphics layer's state (grs) and
// device so that the pixel primitives draw into this window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/chainli.h"
#include "graphics/grxdev.h"
#include "graphics/mwingraf_int.h"
#include "packager/term/hterm.h"

namespace packager {

// Opens the display and one window, measures window and character cell into grs, and then serves
// keys and exposures to the terminal's loops. gr_initgraph must come first, since it clears xs and
// grs and opens the connection the window calls work on. Events stay in Xlib's queue until their
// reader comes: gr_waitevent leaves key presses to c_kbhit and c_getch, and exposes to
// checkredraw, whose request gr_testrsize hands on.
long ht_wxdots, ht_wydots;

namespace {

struct {
    Display *dpy;
    GC gc;
    XFontStruct *font;
    Cursor arrow, wait;
    int reqx, reqy;             // requested position, for the border offset
    int rsizecalls;             // calls of the rebuild test
    int firstreq;               // the first rebuild request is dropped
    int heldreq;                // a request held back by saved areas
} xs;

[[noreturn]] void fatal(const char *text)
{
    printf("GRAPHIK FEHLER: %s!\n", text);
    fflush(stdout);
    ch_exit(-1);
}

// SIGALRM would end the process by default; a handler, even an empty one, makes pause return
// instead.
void onalarm(int)
{
}

int loadfont(const char *name)
{
    grs.fontloadact = 1;
    grs.fontloaderr = 0;
    // XLoadFont returns an id even for a name the server does not have. The error comes later, so
    // XSync brings it in while fontloadact is still set, and the caller can then try another name.
    Font f = XLoadFont(xs.dpy, name);
    XSync(xs.dpy, False);
    grs.fontloadact = 0;
    if (!f || grs.fontloaderr)
        return 0;
    XSetFont(xs.dpy, xs.gc, f);
    xs.font = XQueryFont(xs.dpy, f);
    if (!xs.font)
        fatal("Der Menue-Zeichensatz ist fehlerhaft");
    return 1;
}

void setcolours(Colormap cmap, Visual *vis)
{
    if (grs.truecol) {
        for (int i = 0; i < 16; i++)
            grs.colttab[i] =
                gr_truepixel(gr_truepal[i], vis->red_mask, vis->green_mask, vis->blue_mask);
        grs.colpmask = ~0UL;
        grs.ncolours = 16;
        return;
    }
    unsigned long planes[4] = {0, 0, 0, 0}, base;
    if (!XAllocColorCells(xs.dpy, cmap, False, planes, 4, &base, 1) &&
        !XAllocColorCells(xs.dpy, cmap, False, planes, 3, &base, 1))
        fatal("Zu wenige Farbplanes sind verfuegbar");
    gr_planepixels(base, planes);
    for (int i = 0; i < 16; i++) {
        XColor c;
        c.pixel = grs.colttab[i];
        c.red = static_cast<unsigned short>(gr_pseudopal[i][0] * 256);
        c.green = static_cast<unsigned short>(gr_pseudopal[i][1] * 256);
        c.blue = static_cast<unsigned short>(gr_pseudopal[i][2] * 256);
        c.flags = DoRed | DoGreen | DoBlue;
        XStoreColor(xs.dpy, cmap, &c);
    }
}

// Handles the pending expose events; a rebuild is requested once they
// came, except the first time after the window was made.
void checkredraw()
{
    XEvent ev;
    int seen = 0;
    // Taking the whole run of waiting exposes turns a burst into one request and lets gr_waitevent
    // block again.
    while (XCheckTypedWindowEvent(xs.dpy, grs.winid, Expose, &ev))
        seen = 1;
    if (!seen)
        return;
    if (xs.firstreq) {
        xs.firstreq = 0;
        return;
    }
    xs.heldreq = 1;
}

} // namespace

void getwinsizedim(int first)
{
    Display *d = xs.dpy;
    int scr = DefaultScreen(d);
    int swpx = DisplayWidth(d, scr), shpx = DisplayHeight(d, scr);
    int swmm = DisplayWidthMM(d, scr), shmm = DisplayHeightMM(d, scr);
    Window root, child;
    int x, y, rx, ry;
    unsigned w, h, bw, depth;
    if (!XGetGeometry(d, grs.winid, &root, &x, &y, &w, &h, &bw, &depth))
        return;
    // A window manager may put the window into a frame of its own, and XGetGeometry then gives a
    // position relative to that frame; the place on the screen has to be asked for separately.
    XTranslateCoordinates(d, grs.winid, root, 0, 0, &rx, &ry, &child);
    if (first) {
        // Requested at 100 and found at 104, the border offset is 4, and a later 304 is stored as
        // 300. More than 50 pixels is taken as a window placed elsewhere, not as a border, and
        // gives offset 0.
        grs.winxbordoff = rx - xs.reqx;
        grs.winybordoff = ry - xs.reqy;
        if (grs.winxbordoff > 50 || grs.winxbordoff < -50 || grs.winybordoff > 50 ||
            grs.winybordoff < -50)
            grs.winxbordoff = grs.winybordoff = 0;
    }
    grs.winxcoord = rx - grs.winxbordoff;
    grs.winycoord = ry - grs.winybordoff;
    grs.winxsize = grs.windxsize = static_cast<int>(w);
    grs.winysize = grs.windysize = static_cast<int>(h);
    grs.winxdim = swpx ? swmm * grs.windxsize / swpx : 0;
    grs.winydim = shpx ? shmm * grs.windysize / shpx : 0;
    gr_storewinpos();
}

// The order matters: the palette comes before the GC, which takes its colours and plane mask, the
// GC before loadfont, which sets the font in it, and the font before the cell size.
void gr_initgraph()
{
    memset(&grs, 0, sizeof grs);
    memset(&xs, 0, sizeof xs);
    gr_resetdraw();
    grs.rop2 = 7;
    XSetErrorHandler(gr_xerrhandler);
    xs.dpy = XOpenDisplay(nullptr);
    if (!xs.dpy)
        fatal("Grafik Verbindung kann nicht aufgebaut werden");
    gr_dispid = xs.dpy;
    int scr = DefaultScreen(xs.dpy);
    Visual *vis = DefaultVisual(xs.dpy, scr);
    if (vis->c_class != PseudoColor && vis->c_class != TrueColor && vis->c_class != GrayScale)
        fatal("Es ist keine Farbpalette installiert");
    grs.truecol = vis->c_class == TrueColor;
    grs.scrdepth = DefaultDepth(xs.dpy, scr);

    int sw = DisplayWidth(xs.dpy, scr), sh = DisplayHeight(xs.dpy, scr);
    // Three quarters of the screen, centred: a width of 1920 gives 1440 at x 240. The requested
    // position is noted after gr_loadwinpos, so that it is the one the window is really created
    // with.
    grs.winxsize = sw * 3 / 4;
    grs.winysize = sh * 3 / 4;
    grs.winxcoord = (sw - grs.winxsize) / 2;
    grs.winycoord = (sh - grs.winysize) / 2;
    gr_loadwinpos();
    xs.reqx = grs.winxcoord;
    xs.reqy = grs.winycoord;

    XSetWindowAttributes a;
    a.background_pixel = 0;
    a.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | FocusChangeMask;
    grs.winid = grs.topwinid = XCreateWindow(
        xs.dpy, RootWindow(xs.dpy, scr), grs.winxcoord, grs.winycoord,
        static_cast<unsigned>(grs.winxsize), static_cast<unsigned>(grs.winysize), 0,
        grs.scrdepth, InputOutput, vis, CWBackPixel | CWEventMask, &a);
    setcolours(DefaultColormap(xs.dpy, scr), vis);

    XSizeHints hints;
    memset(&hints, 0, sizeof hints);
    hints.flags = USPosition | USSize;
    hints.x = grs.winxcoord;
    hints.y = grs.winycoord;
    hints.width = grs.winxsize;
    hints.height = grs.winysize;
    XSetWMNormalHints(xs.dpy, grs.winid, &hints);
    XColor fg = {}, bg = {};
    const unsigned char(*pal)[3] = grs.truecol ? gr_truepal : gr_pseudopal;
    fg.red = static_cast<unsigned short>(pal[15][0] * 256);
    fg.green = static_cast<unsigned short>(pal[15][1] * 256);
    fg.blue = static_cast<unsigned short>(pal[15][2] * 256);
    xs.arrow = XCreateFontCursor(xs.dpy, 34);
    xs.wait = XCreateFontCursor(xs.dpy, 150);
    XRecolorCursor(xs.dpy, xs.arrow, &fg, &bg);
    XRecolorCursor(xs.dpy, xs.wait, &fg, &bg);
    XDefineCursor(xs.dpy, grs.winid, xs.wait);
    XStoreName(xs.dpy, grs.winid, "Zandrok Cirquamaster");
    XMapRaised(xs.dpy, grs.winid);

    XGCValues v;
    v.function = GXcopy;
    v.plane_mask = grs.colpmask;
    v.foreground = grs.colttab[15];
    v.background = grs.colttab[0];
    v.line_width = 0;
    v.cap_style = CapRound;
    v.join_style = JoinRound;
    v.graphics_exposures = False;
    xs.gc = XCreateGC(xs.dpy, grs.winid,
                      GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth |
                          GCCapStyle | GCJoinStyle | GCGraphicsExposures,
                      &v);
    if (!loadfont("*-COURIER-*-14-*-M-*") && !loadfont("system19"))
        fatal("Der Menue-Zeichensatz wurde nicht gefunden");
    grs.charxsize = xs.font->max_bounds.width;
    // One less than ascent plus descent: 12 and 4 give a cell 15 pixels high.
    grs.charysize = xs.font->max_bounds.ascent + xs.font->max_bounds.descent - 1;
    grs.charydesc = xs.font->max_bounds.descent - 1;
    gr_dev = gr_xdevice(xs.dpy, grs.winid, xs.gc, grs.scrdepth);
    gr_devwindow = grs.winid;
    gr_resetcolcache();

    XMoveWindow(xs.dpy, grs.winid, grs.winxcoord, grs.winycoord);
    XSync(xs.dpy, False);
    // One second for the window to be mapped.
    struct sigaction sa, old;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onalarm;
    sigaction(SIGALRM, &sa, &old);
    alarm(1);
    pause();
    sigaction(SIGALRM, &old, nullptr);
    // Measured after the pause, so that the border offset comes from the place the window manager
    // gave the window.
    getwinsizedim(1);
    xs.firstreq = 1;
    gr_viewport(0, 0, grs.windxsize - 1, grs.windysize - 1);
    gr_clearwindow();
    XSync(xs.dpy, False);
}

// Server resources are freed while the connection is still open. Clearing dpy makes a second call
// return at once, which pk_progmain needs when ch_dochain comes back.
void gr_termgraph()
{
    if (!xs.dpy)
        return;
    gr_freedrawing();
    gr_clearwindow();
    XUnmapWindow(xs.dpy, grs.winid);
    XDestroyWindow(xs.dpy, grs.winid);
    if (xs.font)
        XFreeFont(xs.dpy, xs.font);
    XFreeGC(xs.dpy, xs.gc);
    gr_xdevend();
    XCloseDisplay(xs.dpy);
    xs.dpy = nullptr;
    gr_dispid = nullptr;
    gr_dev = nullptr;
}

void gr_waitevent()
{
    XEvent ev;
    for (;;) {
        // Peeking leaves key presses and exposes in the queue. Other events must be taken out
        // below, or the same one would stay at the head and the loop would spin.
        XPeekEvent(xs.dpy, &ev);
        if (ev.type == KeyPress || ev.type == Expose)
            return;
        // Focus changes, pointer and mapping events are of no use here.
        XNextEvent(xs.dpy, &ev);
    }
}

void gr_testrsize(int *flag)
{
    // The queue is looked at on each thirtieth call. Until then gr_waitevent returns at once for a
    // waiting Expose, so the idle loop gets there without a further event. *flag is not cleared
    // here; the caller sets it to 0 first.
    if (++xs.rsizecalls >= 30) {
        xs.rsizecalls = 0;
        checkredraw();
    }
    if (xs.heldreq && grs.pareacnt == 0) {
        xs.heldreq = 0;
        *flag = 1;
    }
}

int getcharcode(void *xkeyevent)
{
    XKeyEvent *ev = static_cast<XKeyEvent *>(xkeyevent);
    char buf[8];
    KeySym ks;
    int n = XLookupString(ev, buf, sizeof buf, &ks, nullptr);
    // F1 gives 128 * 256 = 32768 and F3 gives 33280, above any character code. The unsigned cast
    // below keeps a byte such as 228 from turning negative.
    if (ks >= XK_F1 && ks <= XK_F20)
        return (128 + static_cast<int>(ks - XK_F1)) * 256;
    return n == 1 ? static_cast<unsigned char>(buf[0]) : 0;
}

// Holds one key in grs.keybuf for c_getch, so repeated calls take no further key. Keys without a
// code, such as Shift, are taken from the queue and dropped.
int c_kbhit()
{
    if (grs.keybuf)
        return 1;
    XEvent ev;
    while (XCheckTypedWindowEvent(xs.dpy, grs.winid, KeyPress, &ev)) {
        int c = getcharcode(&ev.xkey);
        if (c) {
            grs.keybuf = c;
            return 1;
        }
    }
    return 0;
}

int c_getch()
{
    if (grs.keybuf) {
        int c = grs.keybuf;
        grs.keybuf = 0;
        return c;
    }
    XEvent ev;
    // Blocks until a key press; a key without a code gives 0 here, so the loops wait for c_kbhit
    // first.
    XWindowEvent(xs.dpy, grs.winid, KeyPressMask, &ev);
    return getcharcode(&ev.xkey);
}

} // namespace packager
