// X device layer: start-up (display, shell, main window, drawing area,
// colour model, palette, cursors, graphics context, font), window
// measuring, event processing with redraw detection, key and pointer input,
// and the window system's error handler.
#include "graphics/grxdev.h"
#include "graphics/mwingraf_int.h"

#include "base/chainli.h"

#include <Xm/CascadeB.h>
#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/cursorfont.h>

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Turns X events into polled state: handleevents drains the queue, examine records keys, pointer,
// buttons and redraw requests in the shared grs, and calls such as c_kbhit, ms_getpos and
// gr_testrsize drain the queue first and then read that state. gr_initgraph has to run before any
// of this; it opens the display, builds the widgets, measures the window and sets up gr_dev, which
// does the drawing. gr_termgraph releases all this and nulls gr_dispid, the handle that the input
// functions test so that they do nothing without a display.
XtAppContext gr_appcontext;
Widget gr_toplevel, gr_mwin, gr_menubar, gr_dwin;
Display *gr_dispid;
int gr_msstat;
int gr_defwinxsize = 500;

// Pull-down menu mode, decided by the frame setup before gr_initgraph.
int hg_winmenu;

// X resources private to this layer. gr_initgraph fills them and gr_termgraph frees them and
// zeroes the struct; compose has to outlive a single key event because XLookupString carries a
// compose sequence from one call to the next.
static struct {
    Cursor cursarrow, curswait;
    GC gc;
    XFontStruct *font;
    Widget placeholder;
    XComposeStatus compose;
} xs;

#define X_GRABBUTTON 28     // request code whose errors are ignored

// Callers go on without a check of their own, so ch_exit must not return; coming back from a
// noreturn function is undefined behaviour.
[[noreturn]] static void fatal(const char *text)
{
    printf("GRAPHIK FEHLER: %s!\n", text);
    fflush(stdout);
    ch_exit(-1);
}

// ---- Error handler ---------------------------------------------------------------------

int gr_xerrnum(int code)
{
    // The printed numbers follow this table, not the protocol's own codes: BadWindow is 3 in X but
    // is reported as 1017.
    static const int codes[][2] = {
        {BadAccess, 1001},   {BadAlloc, 1002},    {BadAtom, 1003},   {BadColor, 1004},
        {BadCursor, 1005},   {BadDrawable, 1006}, {BadFont, 1007},   {BadGC, 1008},
        {BadIDChoice, 1009}, {BadImplementation, 1010}, {BadLength, 1011}, {BadMatch, 1012},
        {BadName, 1013},     {BadPixmap, 1014},   {BadRequest, 1015}, {BadValue, 1016},
        {BadWindow, 1017},
    };
    for (const auto &c : codes)
        if (c[0] == code)
            return c[1];
    return 1099;
}

// Xlib ignores the return value, and returning at all lets the program go on after an error, where
// Xlib's default handler would end it. The failed request simply has no effect.
int gr_xerrhandler(Display *, XErrorEvent *ev)
{
    if (ev->request_code == X_GRABBUTTON)
        return 0;
    if (ev->error_code == BadName && grs.fontloadact) {
        grs.fontloaderr = 1;
        return 0;
    }
    char text[80];
    snprintf(text, sizeof text, "X-Windows Grafik Kommunikationsfehler (%d) ",
             gr_xerrnum(ev->error_code));
    printf("GRAPHIK FEHLER: %s!\n", text);
    fflush(stdout);
    return 0;
}

// ---- Measuring and events ----------------------------------------------------------------

static void getwinsizedim(int first)
{
    // Measures the window and stores its position. The first call compares the real geometry with
    // the requested one still held in grs and keeps the differences as offsets; later calls
    // subtract the position offsets. If 100 was requested and the window manager's frame puts the
    // drawing area at 105, winxbordoff is 5, and a later reading of 105 gives 100 again, so the
    // window does not creep by the frame's width from start to start.
    Display *d = gr_dispid;
    int scr = DefaultScreen(d);
    int swpx = DisplayWidth(d, scr), shpx = DisplayHeight(d, scr);
    int swmm = DisplayWidthMM(d, scr), shmm = DisplayHeightMM(d, scr);
    Window root, child;
    int x, y, rx, ry;
    unsigned w, h, bw, depth;
    if (!XGetGeometry(d, grs.winid, &root, &x, &y, &w, &h, &bw, &depth))
        return;
    XTranslateCoordinates(d, grs.winid, root, 0, 0, &rx, &ry, &child);
    // Has to come before the assignments below, which overwrite the requested values with the
    // measured ones.
    if (first) {
        grs.winxbordoff = rx - grs.winxcoord;
        grs.winybordoff = ry - grs.winycoord;
        grs.winxsizeoff = (int)w - grs.winxsize;
        grs.winysizeoff = (int)h - grs.winysize;
    }
    grs.winxcoord = rx - grs.winxbordoff;
    grs.winycoord = ry - grs.winybordoff;
    grs.winxsize = (int)w;
    grs.winysize = (int)h;
    // In buffered mode the drawing size stays that of the backing pixmap, even when the window
    // itself has changed.
    if (grs.bufdcnt == 0) {
        grs.windxsize = grs.winxsize;
        grs.windysize = grs.winysize;
    }
    // Size of the drawing in whole millimetres, rounded down: 500 pixels on a screen of 1920
    // pixels and 344 mm give 89. A screen that reports no pixels gives 0 instead of a division by
    // zero.
    grs.winxdim = swpx ? swmm * grs.windxsize / swpx : 0;
    grs.winydim = shpx ? shmm * grs.windysize / shpx : 0;
    gr_storewinpos();
}

// Answers an expose or a size change. Without buffering it only raises resizecmd, which
// gr_testrsize later reports to the program; with buffering it repairs the window at once from the
// pixmap, and bufwchg notes that window and pixmap differ in size.
static void checkredraw()
{
    if (grs.bufdcnt == 0) {
        grs.windxsize = grs.winxsize;
        grs.windysize = grs.winysize;
        grs.resizecmd = 1;
        return;
    }
    getwinsizedim(0);
    if (grs.winxsize != grs.windxsize || grs.winysize != grs.windysize)
        grs.bufwchg = 1;
    if (grs.bufpmid)
        gr_dev->copyarea(gr_dev->ctx, grs.bufpmid, gr_devwindow, 0, 0, grs.windxsize,
                         grs.windysize, 0, 0);
    // The part of a grown window that the pixmap does not cover.
    gr_dev->setclip(gr_dev->ctx, 0, 0, grs.winxsize, grs.winysize);
    // This sets the graphics context directly and not through gr_setcolfunc, so the colour cache
    // must be forgotten right after it, or a later drawing could trust a stale colour. The two
    // strips do not overlap: with a 600x550 window and a 500x500 pixmap they are 100x550 at the
    // right and 500x50 at the bottom.
    gr_dev->setgc(gr_dev->ctx, grs.colttab[0], grs.colttab[0], GXcopy, ~0UL);
    gr_resetcolcache();
    if (grs.winxsize > grs.windxsize)
        gr_dev->fillrect(gr_dev->ctx, gr_devwindow, grs.windxsize, 0, grs.winxsize - grs.windxsize,
                         grs.winysize);
    if (grs.winysize > grs.windysize)
        gr_dev->fillrect(gr_dev->ctx, gr_devwindow, 0, grs.windysize, grs.windxsize,
                         grs.winysize - grs.windysize);
    // The clip was widened to the whole window for the strips; later drawing relies on the
    // viewport clip again.
    gr_setvpclip();
}

// The key code of a key press: function keys F1..F20 as 0x8000 + (n-1)*256,
// other keys their one character, 0 for none.
static int keycode(XKeyEvent *ev)
{
    char buf[8];
    KeySym sym;
    // F1 gives 0x8000 and F20 gives 0x9300, above any character code. Keys that yield no text,
    // such as Shift alone, or more than one byte give 0; the cast keeps characters from 128 up
    // positive.
    int n = XLookupString(ev, buf, sizeof buf, &sym, &xs.compose);
    if (sym >= XK_F1 && sym <= XK_F20)
        return 0x8000 + (int)(sym - XK_F1) * 256;
    return n == 1 ? (unsigned char)buf[0] : 0;
}

// Looks at an event without consuming it; handleevents still dispatches it to the widgets
// afterwards.
static void examine(XEvent *ev)
{
    switch (ev->type) {
    case KeyPress:
        if (ev->xkey.window == grs.winid) {
            int k = keycode(&ev->xkey);
            // The buffer holds one key: a newer key replaces an unread one, while a key without a
            // code leaves it alone.
            if (k)
                grs.keybuf = k;
        }
        break;
    case ButtonPress:
    case ButtonRelease: {
        int press = ev->type == ButtonPress;
        gr_msstat = press;
        // A press in another window, such as a menu, also claims the next release, wherever that
        // one arrives. Otherwise letting go of the button over the drawing area would change
        // msbstat as if the click had been made there.
        if (press && ev->xbutton.window != grs.winid) {
            grs.releaseskip = 1;
            break;
        }
        if (!press && grs.releaseskip) {
            grs.releaseskip = 0;
            break;
        }
        if (ev->xbutton.window == grs.winid) {
            // X reports the button mask as it stood just before the event. A single left click
            // therefore gives 0 at the press and 1 at the release. The bits are 1 left, 2 right
            // and 4 middle.
            unsigned st = ev->xbutton.state;
            grs.msbstat = (st & Button1Mask ? 1 : 0) | (st & Button3Mask ? 2 : 0) |
                          (st & Button2Mask ? 4 : 0);
        }
        break;
    }
    case MotionNotify:
        if (ev->xmotion.window == grs.winid) {
            grs.winmsx = ev->xmotion.x;
            grs.winmsy = ev->xmotion.y;
        }
        break;
    case Expose:
        if (ev->xexpose.window == grs.winid)
            checkredraw();
        break;
    case ConfigureNotify:
        // The shell is checked as well as the drawing window, since a size change by the window
        // manager reaches the shell first.
        if (ev->xconfigure.window == grs.winid || ev->xconfigure.window == grs.topwinid)
            checkredraw();
        break;
    }
}

// Runs until nothing is pending. Timers and other non-X sources go straight to the toolkit; X
// events are taken off the queue by hand so that examine sees each one before the widgets'
// callbacks run.
static void handleevents()
{
    if (!gr_dispid)
        return;
    XtInputMask m;
    while ((m = XtAppPending(gr_appcontext)) != 0) {
        if (!(m & XtIMXEvent)) {
            XtAppProcessEvent(gr_appcontext, m);
            continue;
        }
        XEvent ev;
        XtAppNextEvent(gr_appcontext, &ev);
        examine(&ev);
        XtDispatchEvent(&ev);
    }
}

void gr_syncevents()
{
    if (!gr_dispid)
        return;
    // Waits until the server has handled all requests sent so far, so that the events they cause
    // are already in the queue; False keeps the queued events.
    XSync(gr_dispid, False);
    handleevents();
}

// Called from the polls c_kbhit and ms_getpos, so a shape chosen with grw_setcursshp shows at the
// next poll.
static void showcursor()
{
    if (gr_dispid && grs.cursval)
        XDefineCursor(gr_dispid, grs.winid, grs.cursshp ? xs.curswait : xs.cursarrow);
}

// ---- Start ------------------------------------------------------------------------------------

// Waits until the drawing window is viewable (the window manager, if any,
// has mapped its frame), one second at most. A fixed wait of a second would
// hold up every start, although the window is mapped at once without a
// window manager and within milliseconds under most.
static void waitmapped()
{
    // Looks again every 2 ms. The monotonic clock keeps the limit right even when the system time
    // is changed meanwhile.
    struct timespec t0, now, step = {0, 2000000};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        XWindowAttributes a;
        if (XGetWindowAttributes(gr_dispid, grs.winid, &a) && a.map_state == IsViewable)
            return;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - t0.tv_sec) * 1000000000L + (now.tv_nsec - t0.tv_nsec) >= 1000000000L)
            return;
        nanosleep(&step, nullptr);
    }
}

// Returns 0 when the name is unknown, so that the caller can try another one. The graphics context
// must already exist, because the font is set in it.
static int loadfont(const char *name)
{
    grs.fontloadact = 1;
    grs.fontloaderr = 0;
    Font f = XLoadFont(gr_dispid, name);
    // XLoadFont returns an id before the server has looked at the name. The sync makes a BadName
    // error arrive while fontloadact is still set, so that gr_xerrhandler notes it instead of
    // printing it.
    XSync(gr_dispid, False);
    grs.fontloadact = 0;
    if (!f || grs.fontloaderr)
        return 0;
    XSetFont(gr_dispid, xs.gc, f);
    xs.font = XQueryFont(gr_dispid, f);
    if (!xs.font)
        fatal("Der Menue-Zeichensatz ist fehlerhaft");
    return 1;
}

static void setcolours(Colormap cmap, Visual *vis)
{
    unsigned char pal[16][3];
    gr_loadpalette(grs.truecol, pal);
    // With TrueColor a pixel follows directly from the channel masks, and no colour cells are
    // needed.
    if (grs.truecol) {
        for (int i = 0; i < 16; i++)
            grs.colttab[i] = gr_truepixel(pal[i], vis->red_mask, vis->green_mask, vis->blue_mask);
        grs.colpmask = ~0UL;
        grs.ncolours = 16;
        return;
    }
    unsigned long planes[4] = {0, 0, 0, 0}, base;
    // Four planes on one base pixel give 16 colours. If the map has no room for them, three give
    // 8, and the fourth plane stays 0 from the initialisation, as gr_planepixels allows.
    if (!XAllocColorCells(gr_dispid, cmap, False, planes, 4, &base, 1) &&
        !XAllocColorCells(gr_dispid, cmap, False, planes, 3, &base, 1))
        fatal("Zu wenige Farbplanes sind verfuegbar");
    gr_planepixels(base, planes);
    for (int i = 0; i < grs.ncolours; i++) {
        XColor c;
        c.pixel = grs.colttab[i];
        // X intensities have 16 bits, so a component of 255 becomes 65280.
        c.red = (unsigned short)(pal[i][0] * 256);
        c.green = (unsigned short)(pal[i][1] * 256);
        c.blue = (unsigned short)(pal[i][2] * 256);
        c.flags = DoRed | DoGreen | DoBlue;
        XStoreColor(gr_dispid, cmap, &c);
    }
}

// The order of the steps matters: widgets are realized before their windows are used, colours are
// allocated before the graphics context that takes pixels from them, and the font and the device
// come after that context.
void gr_initgraph()
{
    // Zeroes alone are no valid drawing state, since the free list ends with -1 and an unknown
    // cache entry is -1; gr_resetdraw has to follow.
    memset(&grs, 0, sizeof grs);
    gr_resetdraw();
    gr_msstat = 0;
    grs.firstexpose = 1;
    grs.cursshp = 1;
    grs.cursval = 1;
    XSetErrorHandler(gr_xerrhandler);
    gr_loadwinpos();
    // Both sizes are still 0 only when gr_loadwinpos supplied none.
    if (grs.winxsize == 0 && grs.winysize == 0) {
        grs.winxsize = gr_defwinxsize > 0 ? gr_defwinxsize : 500;
        grs.winysize = 500;
        grs.winxcoord = grs.winycoord = 100;
    }

    char geometry[64];
    // The wanted place goes to the toolkit as a command-line option, for example 500x500+100+100,
    // which Xt turns into the shell's geometry.
    snprintf(geometry, sizeof geometry, "%dx%d+%d+%d", grs.winxsize, grs.winysize, grs.winxcoord,
             grs.winycoord);
    static char a0[] = "Zandrok Cirquamaster", a1[] = "-geometry";
    char *argv[4] = {a0, a1, geometry, nullptr};
    int argc = 3;
    XtToolkitInitialize();
    gr_appcontext = XtCreateApplicationContext();
    gr_dispid = XtOpenDisplay(gr_appcontext, nullptr, a0, "kvb", nullptr, 0, &argc, argv);
    if (!gr_dispid)
        fatal("Grafik Verbindung kann nicht aufgebaut werden");
    Arg args[4];
    XtSetArg(args[0], XmNallowShellResize, True);
    gr_toplevel = XtAppCreateShell(nullptr, "kvb", applicationShellWidgetClass, gr_dispid, args, 1);
    if (!gr_toplevel)
        fatal("Grafik Verbindung kann nicht aufgebaut werden");

    gr_mwin = XmCreateMainWindow(gr_toplevel, (char *)"mainwindow", nullptr, 0);
    XtManageChild(gr_mwin);
    gr_menubar = nullptr;
    if (hg_winmenu) {
        XtSetArg(args[0], XmNresizeWidth, False);
        gr_menubar = XmCreateMenuBar(gr_mwin, (char *)"menubar", args, 1);
        XtManageChild(gr_menubar);
        // A menu bar without entries would have no proper height. The placeholder button gives it
        // one until the height is frozen at the end of the start.
        xs.placeholder = XmCreateCascadeButton(gr_menubar, (char *)" ", nullptr, 0);
        XtManageChild(xs.placeholder);
    }

    int scr = DefaultScreen(gr_dispid);
    Visual *vis = DefaultVisual(gr_dispid, scr);
    // setcolours can either compute pixels (TrueColor) or store colours in writable cells
    // (PseudoColor, GrayScale); the other visual classes offer neither in the form it needs.
    if (vis->c_class != PseudoColor && vis->c_class != TrueColor && vis->c_class != GrayScale)
        fatal("Es ist keine Farbpalette installiert");
    grs.truecol = vis->c_class == TrueColor;
    grs.scrdepth = DefaultDepth(gr_dispid, scr);

    XtSetArg(args[0], XmNresizePolicy, XmRESIZE_NONE);
    XtSetArg(args[1], XmNmarginHeight, 0);
    XtSetArg(args[2], XmNmarginWidth, 0);
    gr_dwin = XmCreateDrawingArea(gr_mwin, (char *)"drawingarea", args, 3);
    XtManageChild(gr_dwin);
    XmMainWindowSetAreas(gr_mwin, gr_menubar, nullptr, nullptr, nullptr, gr_dwin);
    // The X windows exist only from here on; XtWindow would give no id before.
    XtRealizeWidget(gr_toplevel);
    grs.winid = XtWindow(gr_dwin);
    grs.topwinid = XtWindow(gr_toplevel);
    // FocusChangeMask is needed for the wake-up event that ms_setpos sends to this window.
    XSelectInput(gr_dispid, grs.winid,
                 KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     ExposureMask | FocusChangeMask);

    setcolours(DefaultColormap(gr_dispid, scr), vis);
    XSetWindowBackground(gr_dispid, grs.winid, grs.colttab[0]);
    Pixel wc[6];
    XtVaGetValues(gr_dwin, XmNborderColor, &wc[0], XmNbottomShadowColor, &wc[1], XmNbackground,
                  &wc[2], XmNforeground, &wc[3], nullptr);
    wc[4] = wc[2];
    wc[5] = wc[3];
    for (int i = 0; i < 6; i++)
        grs.colttab[16 + i] = wc[i];

    // Cursors in palette white on black.
    const unsigned char(*pal)[3] = grs.truecol ? gr_truepal : gr_pseudopal;
    XColor fg = {}, bg = {};
    fg.red = (unsigned short)(pal[15][0] * 256);
    fg.green = (unsigned short)(pal[15][1] * 256);
    fg.blue = (unsigned short)(pal[15][2] * 256);
    bg.red = (unsigned short)(pal[0][0] * 256);
    bg.green = (unsigned short)(pal[0][1] * 256);
    bg.blue = (unsigned short)(pal[0][2] * 256);
    // Despite its name, cursarrow is a crosshair.
    xs.cursarrow = XCreateFontCursor(gr_dispid, XC_crosshair);
    xs.curswait = XCreateFontCursor(gr_dispid, XC_watch);
    XRecolorCursor(gr_dispid, xs.cursarrow, &fg, &bg);
    XRecolorCursor(gr_dispid, xs.curswait, &fg, &bg);
    XDefineCursor(gr_dispid, grs.winid, xs.curswait);

    XGCValues v;
    v.function = GXcopy;
    v.plane_mask = grs.colpmask;
    v.foreground = grs.colttab[15];
    v.background = grs.colttab[0];
    v.line_width = 0;
    v.line_style = LineSolid;
    v.cap_style = CapRound;
    v.join_style = JoinRound;
    v.fill_style = FillSolid;
    v.fill_rule = EvenOddRule;
    v.arc_mode = ArcChord;
    // Otherwise copies from pixmaps or within the window would queue exposure or NoExpose events,
    // and each of them would end a gr_waitevent.
    v.graphics_exposures = False;
    xs.gc = XCreateGC(gr_dispid, grs.winid,
                      GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth |
                          GCLineStyle | GCCapStyle | GCJoinStyle | GCFillStyle | GCFillRule |
                          GCArcMode | GCGraphicsExposures,
                      &v);

    if (!loadfont("*-COURIER-*-14-*-M-*") && !loadfont("system19"))
        fatal("Der Menue-Zeichensatz wurde nicht gefunden");
    grs.charxsize = xs.font->max_bounds.width;
    // One pixel less than the font's full height: an ascent of 11 and a descent of 3 give a
    // charysize of 13 and a charydesc of 2.
    grs.charysize = xs.font->max_bounds.ascent + xs.font->max_bounds.descent - 1;
    grs.charydesc = xs.font->max_bounds.descent - 1;

    gr_dev = gr_xdevice(gr_dispid, grs.winid, xs.gc, grs.scrdepth);
    gr_devwindow = grs.winid;
    gr_resetcolcache();
    grs.winmsx = grs.winmsy = 0;
    grs.mousesyncreq = 0;
    grs.keybuf = 0;
    XSync(gr_dispid, False);
    // The first measurement needs the final frame, so the window must be mapped and its events
    // handled before. Those events only set resizecmd here, as no buffering is on yet, and leave
    // the requested geometry intact for the comparison.
    waitmapped();
    handleevents();
    getwinsizedim(1);
    if (gr_menubar) {
        // The height is fixed before the placeholder goes; in the other order the bar could
        // shrink.
        XtVaSetValues(gr_menubar, XmNresizeHeight, False, nullptr);
        XtUnmanageChild(xs.placeholder);
    }
    gr_clearwindow();
    XSync(gr_dispid, False);
}

// A second call does nothing, since gr_dispid is null by then.
void gr_termgraph()
{
    if (!gr_dispid)
        return;
    // Has to happen while the window still exists: this stores its last position and size for the
    // next start.
    getwinsizedim(0);
    gr_freedrawing();
    gr_clearwindow();
    XtUnmapWidget(gr_toplevel);
    XtDestroyWidget(gr_toplevel);
    if (xs.font)
        XFreeFont(gr_dispid, xs.font);
    XFreeCursor(gr_dispid, xs.cursarrow);
    XFreeCursor(gr_dispid, xs.curswait);
    // The device was built on this graphics context, so it ends before the context is freed; the
    // display closes after everything that was created on it.
    gr_xdevend();
    XFreeGC(gr_dispid, xs.gc);
    XtCloseDisplay(gr_dispid);
    XtDestroyApplicationContext(gr_appcontext);
    xs = {};
    gr_dispid = nullptr;
    gr_appcontext = nullptr;
    gr_toplevel = gr_mwin = gr_menubar = gr_dwin = nullptr;
    gr_dev = nullptr;
    gr_devwindow = 0;
}

// ---- Keyboard focus -------------------------------------------------------------------

static int isviewable(Window w)
{
    XWindowAttributes a;
    // For a window that no longer exists the query returns 0, and the program goes on because
    // gr_xerrhandler returns.
    return w != None && XGetWindowAttributes(gr_dispid, w, &a) && a.map_state == IsViewable;
}

// The caller must clear f->taken before the first poll. A result of 0 means try again: X refuses
// the focus to a window that is not viewable with a BadMatch error.
int gr_takefocus(gr_focus *f, Window w)
{
    if (f->taken)
        return 1;
    if (!gr_dispid || !isviewable(w))
        return 0;
    XGetInputFocus(gr_dispid, &f->prev, &f->revert);
    XSetInputFocus(gr_dispid, w, RevertToParent, CurrentTime);
    XFlush(gr_dispid);
    f->taken = 1;
    return 1;
}

void gr_givefocus(gr_focus *f)
{
    if (!f->taken || !gr_dispid)
        return;
    f->taken = 0;
    // PointerRoot and None are focus modes and not windows, so they are restored without the
    // viewability test.
    if (f->prev == PointerRoot || f->prev == None || isviewable(f->prev))
        XSetInputFocus(gr_dispid, f->prev, f->revert, CurrentTime);
    XFlush(gr_dispid);
}

// ---- Device interface ---------------------------------------------------------------------------

void gr_waitevent()
{
    if (!gr_dispid)
        return;
    // waitactive is set only while the peek blocks; it tells ms_setpos, called from a timeout
    // callback for instance, that someone is waiting. The peek leaves the event in the queue for
    // handleevents.
    grs.waitactive = 1;
    XEvent ev;
    XtAppPeekEvent(gr_appcontext, &ev);
    grs.waitactive = 0;
    handleevents();
}

// Takes over the new window size, then clears the window for a fresh drawing.
void gr_resize()
{
    if (gr_dispid)
        getwinsizedim(0);
    gr_clearwindow();
}

// Sets the flag to 1 when the program has to redraw. With saved areas in use the request moves to
// predraw, and the flag stays 0 until a call finds pareacnt back at 0.
void gr_testrsize(int *flag)
{
    handleevents();
    *flag = 0;
    // Drops the first request after the start, which the mapping of the new window causes.
    if (grs.resizecmd && grs.firstexpose) {
        grs.firstexpose = 0;
        grs.resizecmd = 0;
    }
    if (grs.resizecmd) {
        grs.resizecmd = 0;
        if (grs.pareacnt > 0) {
            grs.predraw = 1;
            return;
        }
        *flag = 1;
    } else if (grs.predraw && grs.pareacnt == 0) {
        grs.predraw = 0;
        *flag = 1;
    }
}

void gr_scrsize(int *x, int *y)
{
    *x = grs.windxsize;
    *y = grs.windysize;
}

void gr_charsize(int *x, int *y)
{
    *x = grs.charxsize;
    *y = grs.charysize;
}

void gr_scrrealdim(int *x, int *y)
{
    *x = grs.winxdim;
    *y = grs.winydim;
}

void gr_workrange(int *lo, int *hi)
{
    *lo = -GR_WORKRANGE;
    *hi = GR_WORKRANGE;
}

void grw_setcursshp(int shape)
{
    grs.cursshp = shape ? 1 : 0;
}

// Nothing to set up here, as gr_initgraph already resets the pointer state.
void ms_init()
{
}

int ms_getmode()
{
    return 0;
}

void ms_getpos(int *x, int *y)
{
    // After ms_setpos the motion event of the warp may still be under way; the sync brings it in,
    // so that the new position is read and not the old one. X counts rows from the top, the result
    // from the bottom: with a height of 500, row 0 becomes 499.
    if (gr_dispid && grs.mousesyncreq) {
        XSync(gr_dispid, False);
        grs.mousesyncreq = 0;
    }
    handleevents();
    showcursor();
    *x = grs.winmsx;
    *y = grs.windysize - grs.winmsy - 1;
}

// Moves the pointer to a position counted from the lower left corner. A negative coordinate moves
// nothing, but during gr_waitevent it sends the window a FocusIn event, which ends the blocking
// peek.
void ms_setpos(int x, int y)
{
    if (!gr_dispid)
        return;
    if (x >= 0 && y >= 0) {
        XWarpPointer(gr_dispid, None, grs.winid, 0, 0, 0, 0, x, grs.windysize - y - 1);
        grs.mousesyncreq = 1;
    } else if (grs.waitactive) {
        XEvent ev = {};
        ev.xfocus.type = FocusIn;
        ev.xfocus.display = gr_dispid;
        ev.xfocus.window = grs.winid;
        ev.xfocus.mode = NotifyNormal;
        ev.xfocus.detail = NotifyDetailNone;
        XSendEvent(gr_dispid, grs.winid, False, FocusChangeMask, &ev);
        XFlush(gr_dispid);
    }
}

int ms_keystat()
{
    handleevents();
    return grs.msbstat;
}

// Only tells whether a key is waiting; c_getch takes it out of the buffer.
int c_kbhit()
{
    if (gr_dispid && grs.mousesyncreq) {
        XSync(gr_dispid, False);
        grs.mousesyncreq = 0;
    }
    handleevents();
    showcursor();
    return grs.keybuf != 0;
}

int c_getch()
{
    handleevents();
    // Blocks until an event arrives and looks again, since most events bring no key. Without a
    // display the loop is skipped, and an empty buffer gives 0.
    while (!grs.keybuf && gr_dispid) {
        XEvent ev;
        XtAppPeekEvent(gr_appcontext, &ev);
        handleevents();
    }
    int k = grs.keybuf;
    grs.keybuf = 0;
    return k;
}
