// Graphics layer start-up: the frame setup, opening the window, the screen
// areas with their text grids and base scale, the area frames, resizing,
// the scroll bars of pull-down mode and the small event entry points.
#include "graphics/hgrafmot.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/mwingraf_int.h"

#include "base/chainli.h"
#include "base/fileacc.h"

#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

// Start-up and layout code that turns the setup file, window size and character size into the
// pixel areas, text grids and scale shared through these globals. hg_init reads the setup, opens
// the window, then has initwindim compute the areas and mprepscreen paint their frames; hg_resize
// repeats the last two for a new size. The mode flag hg_winmenu decides which of two layouts is
// used and whether scroll bars exist. Viewport changes are cached in curview, so code that moves
// an area has to invalidate it before the next switch.
int wareax1, wareay1, wareax2, wareay2;
int mareax1, mareay1, mareax2, mareay2;
int dareax1, dareay1, dareax2, dareay2;
int tareax1, tareay1, tareax2, tareay2;
int pareax1, pareay1, pareax2, pareay2;
int grafxrange, grafyrange;
int hg_charxsize, hg_charysize;
int scrrealxdim, scrrealydim;
int coordminval, coordmaxval;
int wsxrange, wsyrange;
int hg_twcols, hg_twrows;
int hg_mtpcols, hg_mtprows;
int hg_tbcols, hg_tbrows, hg_tbatt;
int tareaygap;
int dcolrange, mrowrange;
double wsxdotsfl, wsydotsfl;
long lpjxsqr, lpjysqr;
int curview = -1;

int dialogcol, wstextcol, emarkbrdcol, dmarkbrdcol, emarkfilcol, dmarkfilcol;
int poptextcol, popbuttcol, popbackcol, popframecol, popfillcol;
int dialogbcol, popbutbcol;
hg_msection msectab[HG_NSECTIONS];
char hg_projrootname[HG_MAXPROJROOT + 1];
int winbordx, winbordy, winframex, winframey;
int hg_msextevtnum, hg_exteventflag, hg_idleactive;
Widget hg_hscroll, hg_vscroll;

// What the last pull-down layout was computed for: window size and toolbar
// text size as they stood after that layout.
static struct {
    int w, h, tc, tr;
} lastpd;

// ---- Seams -------------------------------------------------------------------------

static void openx(void *) { gr_initgraph(); }
static void busyx(void *) { grw_setcursshp(1); }
static void mouseinitx(void *)
{
    initmouse();
    msmarkrow = -1;
}
static void menuinitx(void *) { initmenu(); }
static void mouseresetx(void *)
{
    redrawmouse();
    msmarkrow = -1;
}
static void menuredrawx(void *) { restmenu(1); }
static void queueclearx(void *) { hg_clriactqueue(); }
static int waitkeyx(void *) { return hg_waitkey(); }
static void crosserasedx(void *) { mcrosserased(); }

static const hg_seams defseams = {nullptr,     openx,      mouseinitx, menuinitx,    mouseresetx,
                                  menuredrawx, queueclearx, waitkeyx,  crosserasedx, busyx};
hg_seams hg_seam = defseams;

// Each call starts again from the defaults, so nothing from an earlier installation survives. The
// caller's ctx is also handed to defaults that stay in place, which is harmless because they
// ignore it.
void hg_defseams(const hg_seams *s)
{
    hg_seam = defseams;
    if (!s)
        return;
    hg_seam.ctx = s->ctx;
#define TAKE(f) if (s->f) hg_seam.f = s->f
    TAKE(openwin);
    TAKE(mouseinit);
    TAKE(menuinit);
    TAKE(mousereset);
    TAKE(menuredraw);
    TAKE(queueclear);
    TAKE(waitkey);
    TAKE(crosserased);
    TAKE(busycursor);
#undef TAKE
}

// ---- Frame setup ---------------------------------------------------------------------

void initsetup()
{
    // popbutbcol and dialogbcol are not set here: hg_init derives them once the mode and
    // popbackcol are known.
    dialogcol = 2;
    wstextcol = 12;
    emarkbrdcol = 2;
    dmarkbrdcol = 4;
    emarkfilcol = 0;
    dmarkfilcol = 0;
    poptextcol = 9;
    popbuttcol = 4;
    popbackcol = 7;
    popframecol = 4;
    popfillcol = 1;
    for (auto &s : msectab) {
        s.textcol = 7;
        s.backcol = 0;
    }
    hg_projrootname[0] = 0;
    hg_winmenu = 0;
}

// The frame colour of a setup id, null for ids that this layer does not keep.
static int *framecolour(int id)
{
    // Ids 4 to 6 and those above 13 give null, which lets readframe consume the value pair and
    // drop it, keeping the read position on the next key.
    switch (id) {
    case 0: return &dialogcol;
    case 1: return &wstextcol;
    case 2: return &emarkbrdcol;
    case 3: return &dmarkbrdcol;
    case 7: return &emarkfilcol;
    case 8: return &dmarkfilcol;
    case 9: return &poptextcol;
    case 10: return &popbuttcol;
    case 11: return &popbackcol;
    case 12: return &popframecol;
    case 13: return &popfillcol;
    default: return nullptr;
    }
}

// Reads the keyed values of an open element; 0 at key 0, -1 on anything else.
static int readframe(ddb_handle h)
{
    for (;;) {
        int key, a, b;
        if (f_loadint(h, &key) != 0)
            return -1;
        switch (key) {
        case 0:
            return 0;
        case 9:
            if (f_loadint(h, &a) != 0 || f_loadint(h, &b) != 0)
                return -1;
            if (int *c = framecolour(a))
                *c = b;
            break;
        case 10:
        case 12:
            if (f_loadint(h, &a) != 0 || f_loadint(h, &b) != 0)
                return -1;
            // Both numbers have been read by now, so a section outside 0..9 is skipped without
            // losing step with the element. Keys 10 and 12 share the code and differ only in the
            // field they fill.
            if (a >= 0 && a < HG_NSECTIONS)
                (key == 10 ? msectab[a].textcol : msectab[a].backcol) = b;
            break;
        case 14:
            if (f_loadstr(h, hg_projrootname, HG_MAXPROJROOT) != 0)
                return -1;
            break;
        case 16:
            if (f_loadint(h, &a) != 0)
                return -1;
            // Stored as exactly 0 or 1, whatever non-zero value the file holds.
            hg_winmenu = a != 0;
            break;
        default:
            // The length of an unknown key's value cannot be known, so there is no way to skip it
            // and go on reading.
            return -1;
        }
    }
}

int framesetup()
{
    // Defaults go in first because an element need not contain every key; whatever it leaves out
    // keeps these values.
    initsetup();
    char path[CH_MAXDIR + sizeof HG_SETUPFILE + 1];
    // The two parts are joined with no separator between them, so vs_progdir has to end with its
    // own.
    snprintf(path, sizeof path, "%s%s", vs_progdir, HG_SETUPFILE);
    ddb_handle h = f_open(path, 0);
    if (h < 0) {
        initsetup();
        return -1;
    }
    // A failed search skips the reading, but the element and the file are still closed below. An
    // error from either close also rejects the values.
    int ok = f_search(h, HG_SETUPCLASS, "frmsetup") == 0 && readframe(h) == 0;
    if (f_end(h) != 0)
        ok = 0;
    if (f_close(h) != 0)
        ok = 0;
    if (!ok) {
        // readframe stores values as it goes, so a failure halfway leaves a mix of file values and
        // defaults; this wipes the mix.
        initsetup();
        return -1;
    }
    return 0;
}

// ---- Viewports and device drawing -------------------------------------------------

void mfullviewport()
{
    gr_viewport(0, 0, grafxrange - 1, grafyrange - 1);
    curview = -1;
}

static void setview(int view, int x1, int y1, int x2, int y2)
{
    // The device call is skipped when the area is already current. The test compares only the area
    // number, not its rectangle, so after a layout change curview must be -1 or the old rectangle
    // would stay in force. initwindim ensures this through mfullviewport.
    if (curview == view)
        return;
    gr_viewport(x1, y1, x2, y2);
    curview = view;
}

void mworkviewport() { setview(0, wareax1, wareay1, wareax2, wareay2); }
void mmenuviewport() { setview(1, mareax1, mareay1, mareax2, mareay2); }
void mdialogviewport() { setview(2, dareax1, dareay1, dareax2, dareay2); }

void mdrawline(int x1, int y1, int x2, int y2, int col, int mode)
{
    gr_polypt p[2] = {{x1, y1, GR_CORNER}, {x2, y2, GR_CORNER}};
    // lpjxsqr and lpjysqr come from initwindim, so lines can be drawn only after the first layout.
    gr_drawpoly(p, 2, 2, lpjxsqr, lpjysqr, col, mode);
}

void mdrawrect(int x1, int y1, int x2, int y2, int col, int mode)
{
    mdrawline(x1, y1, x2, y1, col, mode);
    mdrawline(x2, y1, x2, y2, col, mode);
    mdrawline(x2, y2, x1, y2, col, mode);
    mdrawline(x1, y2, x1, y1, col, mode);
}

// ---- Scroll bars -------------------------------------------------------------------

static void scrollmoved(Widget, XtPointer ctx, XtPointer)
{
    *static_cast<int *>(ctx) = 1;
}

static Widget makescrollbar(const char *name, int x, int y, int w, int h, int horizontal,
                            int slider)
{
    Arg a[10];
    int n = 0;
    // XtSetArg is a macro that evaluates its first argument more than once, so the increment has
    // to stand apart from it.
    XtSetArg(a[n], XmNx, x); n++;
    XtSetArg(a[n], XmNy, y); n++;
    // Xt refuses to realize a widget of zero width or height, so a tiny window still gets a bar of
    // one pixel.
    XtSetArg(a[n], XmNwidth, w > 0 ? w : 1); n++;
    XtSetArg(a[n], XmNheight, h > 0 ? h : 1); n++;
    XtSetArg(a[n], XmNorientation, horizontal ? XmHORIZONTAL : XmVERTICAL); n++;
    XtSetArg(a[n], XmNminimum, 0); n++;
    XtSetArg(a[n], XmNmaximum, 10000); n++;
    // Motif requires the value to lie between the minimum and maximum minus slider size. With the
    // slider held to 1..10000, the starting value 0 is valid even when the slider fills the bar.
    XtSetArg(a[n], XmNsliderSize, slider < 1 ? 1 : slider > 10000 ? 10000 : slider); n++;
    XtSetArg(a[n], XmNvalue, 0); n++;
    Widget sb = XmCreateScrollBar(gr_dwin, (char *)name, a, n);
    // The callbacks only raise reposreq. The new position is picked up later by polling, so no
    // drawing happens inside toolkit dispatch, and many drag events collapse into one request.
    XtAddCallback(sb, XmNvalueChangedCallback, scrollmoved, &reposreq);
    XtAddCallback(sb, XmNdragCallback, scrollmoved, &reposreq);
    XtManageChild(sb);
    return sb;
}

static void buildscrollbars()
{
    // Without a drawing widget there is no parent for the bars, and both handles keep their
    // values.
    if (!gr_dwin)
        return;
    if (hg_hscroll)
        XtDestroyWidget(hg_hscroll);
    if (hg_vscroll)
        XtDestroyWidget(hg_vscroll);
    int ww = wareax2 - wareax1 + 1, wh = wareay2 - wareay1 + 1;
    // Widgets count y downwards from the top, the areas upwards from the bottom. With H = 800 and
    // wareay1 = 58 the bar starts at 800 - 58 + 2 = 744, just below the work area's frame at 742.
    hg_hscroll = makescrollbar("hscroll", wareax1 - 2, grafyrange - wareay1 + 2, ww + 4,
                               hg_charysize, 1, scrollxsize);
    hg_vscroll = makescrollbar("vscroll", wareax2 + 3, grafyrange - wareay2 - 3, hg_charysize,
                               wh + 4, 0, scrollysize);
    // Creating the bars resizes the drawing area in the toolkit's eyes; that
    // notice is ours, not the user's.
    gr_syncevents();
    int flag;
    gr_testrsize(&flag);
}

// ---- Screen areas --------------------------------------------------------------------

// Toolbar and work area of side-menu mode, by the toolbar's side.
static void sidelayout(int W, int H, int cx, int cy, int tc, int tr)
{
    mareax2 = W - 5;
    // The menu is 18 characters wide. With W = 1000 and cx = 8 it covers x 852 to 995, and the
    // dialog line ends at 848.
    mareax1 = mareax2 - 18 * cx + 1;
    mareay1 = 4;
    mareay2 = H - 5;
    dareax1 = 4;
    dareax2 = mareax1 - 4;
    dareay1 = 4;
    dareay2 = cy + 3;
    switch (hg_tbatt) {
    default:
    case 0:
        tareax1 = dareax1;
        tareax2 = dareax2;
        // Without rows the toolbar collapses to y 0..0. With cy = 16 and two rows it spans 23 to
        // 55, and the work area starts at 59; without it the work area starts at 21, leaving one
        // pixel for mprepscreen's dividing line.
        tareay1 = tr ? dareay2 + 4 : 0;
        tareay2 = tr ? tareay1 + tr * cy : 0;
        wareax1 = 4;
        wareax2 = mareax1 - 4;
        wareay1 = tr ? tareay2 + 4 : dareay2 + 2;
        wareay2 = H - 5;
        break;
    case 1:
        tareax2 = mareax1 - 4;
        tareax1 = tc ? tareax2 - tc * cx : 0;
        wareax1 = 4;
        wareax2 = (tc ? tareax1 : mareax1) - 4;
        tareay1 = tr ? dareay2 + 4 : 0;
        tareay2 = H - 5;
        wareay1 = dareay2 + 4;
        wareay2 = H - 5;
        break;
    case 2:
        tareax1 = dareax1;
        tareax2 = dareax2;
        wareax1 = 4;
        wareax2 = mareax1 - 4;
        tareay2 = H - 5;
        tareay1 = tr ? tareay2 - tr * cy : 0;
        wareay1 = dareay2 + 4;
        wareay2 = tr ? tareay1 - 4 : H - 5;
        break;
    case 3:
        tareax1 = 4;
        tareax2 = tc ? 4 + tc * cx : 0;
        wareax1 = tc ? tareax2 + 4 : 4;
        wareax2 = mareax1 - 4;
        tareay1 = tr ? dareay2 + 4 : 0;
        tareay2 = H - 5;
        wareay1 = dareay2 + 4;
        wareay2 = H - 5;
        break;
    }
}

// The same for pull-down mode, with a strip of cy pixels for each scroll bar.
static void pulllayout(int W, int H, int cx, int cy, int tc, int tr)
{
    dareax1 = 4;
    dareax2 = W - 5;
    dareay1 = 4;
    dareay2 = cy + 3;
    mareax1 = 4;
    mareax2 = W - 5;
    mareay1 = dareay2 + 2;
    mareay2 = mareay1 + cy - 1;
    switch (hg_tbatt) {
    default:
    case 0:
        tareax1 = dareax1;
        tareax2 = dareax2;
        tareay1 = tr ? mareay2 + 4 : 0;
        tareay2 = tr ? tareay1 + tr * cy : 0;
        wareax1 = 4;
        wareax2 = W - cy - 5;
        // Room is left for the horizontal bar under the work area. With cy = 16 the menu line ends
        // at 36, so without a toolbar the work area starts at 36 + 16 + 6 = 58.
        wareay1 = (tr ? tareay2 : mareay2) + cy + 6;
        wareay2 = H - 5;
        break;
    case 1:
        tareax2 = W - 5;
        tareax1 = tc ? tareax2 - tc * cx : 0;
        wareax1 = 4;
        // The vertical bar sits between work area and toolbar. With W = 1000, cx = 8, cy = 16 and
        // four columns, the toolbar starts at 963, the work area ends at 939 and the bar covers
        // 942 to 957.
        wareax2 = tc ? tareax1 - cy - 8 : W - cy - 5;
        tareay1 = tr ? mareay2 + cy + 6 : 0;
        tareay2 = H - 5;
        wareay1 = mareay2 + cy + 6;
        wareay2 = H - 5;
        break;
    case 2:
        tareax1 = dareax1;
        tareax2 = dareax2;
        wareax1 = 4;
        wareax2 = W - cy - 5;
        tareay2 = H - 5;
        tareay1 = tr ? tareay2 - tr * cy : 0;
        wareay1 = mareay2 + cy + 6;
        wareay2 = tr ? tareay1 - 4 : H - 5;
        break;
    case 3:
        tareax1 = 4;
        tareax2 = tc ? 4 + tc * cx : 0;
        // Two pixels more than in side-menu mode, because the horizontal bar begins two pixels
        // left of the work area and must clear the toolbar's border.
        wareax1 = tc ? tareax2 + 6 : 4;
        wareax2 = W - cy - 5;
        tareay1 = tr ? mareay2 + cy + 6 : 0;
        tareay2 = H - 5;
        wareay1 = mareay2 + cy + 6;
        wareay2 = H - 5;
        break;
    }
}

static void registertoolbar(int background)
{
    // A clip area set for the old toolbar size means nothing for the new one, so its record is
    // cleared and the device clip is opened to the whole toolbar.
    tiareaflag = txoff = tyoff = txdim = tydim = 0;
    int w = tareax2 - tareax1 + 1, h = tareay2 - tareay1 + 1;
    grw_settoolbar(w, h, background);
    grw_settoolbarclip(0, 0, w, h);
}

void initwindim()
{
    // Taken before the layout overwrites the toolbar rectangle; the choice areas are shifted by
    // the difference at the end.
    int oldtbh = tareay2 - tareay1 + 1;
    gr_scrsize(&grafxrange, &grafyrange);
    gr_charsize(&hg_charxsize, &hg_charysize);
    gr_scrrealdim(&scrrealxdim, &scrrealydim);
    gr_workrange(&coordminval, &coordmaxval);
    mfullviewport();
    int W = grafxrange, H = grafyrange, cx = hg_charxsize, cy = hg_charysize;
    int tc = hg_tbcols, tr = hg_tbrows;
    int present = tc && tr;

    if (!hg_winmenu) {
        sidelayout(W, H, cx, cy, tc, tr);
        if (present)
            registertoolbar(7);
        // Only side-menu mode needs a row count from the height: 792 pixels at cy = 16 give 49
        // rows. The pull-down menu area is a single text line.
        mrowrange = (mareay2 - mareay1 + 1) / cy;
    } else if (W != lastpd.w || H != lastpd.h || tc != lastpd.tc || tr != lastpd.tr) {
        pulllayout(W, H, cx, cy, tc, tr);
        if (present)
            registertoolbar(popbackcol);
        buildscrollbars();
        lastpd.w = W;
        lastpd.h = H;
    } else {
        // Areas, grids and scale still hold from the previous layout. The viewport, however, has
        // already been reset to the full drawing area.
        return;
    }

    initpopdim();
    dcolrange = (dareax2 - dareax1 + 1) / cx;
    wsxrange = wareax2 - wareax1 + 1;
    wsyrange = wareay2 - wareay1 + 1;
    hg_twcols = wsxrange / cx;
    hg_twrows = wsyrange / cy;

    int ix1, iy1, ix2, iy2;
    hg_popinner(&ix1, &iy1, &ix2, &iy2);
    hg_mtpcols = (ix2 - ix1 + 1) / cx;
    hg_mtprows = (iy2 - iy1 + 1) / cy;

    // A toolbar along the bottom or top keeps its requested rows and takes as many columns as its
    // width allows; one at a side keeps its columns and gets its rows from the height. Thus 845
    // pixels at cx = 8 become 105 columns.
    if ((hg_tbatt == 0 || hg_tbatt == 2) && tr > 0)
        hg_tbcols = (tareax2 - tareax1 + 1) / cx;
    if ((hg_tbatt == 1 || hg_tbatt == 3) && tc > 0)
        hg_tbrows = (tareay2 - tareay1 + 1) / cy;
    // Pixels left over above the last whole row. A side toolbar from y 23 to 795 with cy = 16
    // holds 48 rows, which leaves 795 - (23 + 768) = 4.
    tareaygap = tareay2 - (tareay1 + hg_tbrows * cy);
    if (wpoparea == 1) {
        wpopareacols = hg_tbcols;
        wpoparearows = hg_tbrows;
    }
    // A later layout with the same window and toolbar keeps this one: the
    // toolbar size is remembered as the recomputation above left it.
    if (hg_winmenu) {
        lastpd.tc = hg_tbcols;
        lastpd.tr = hg_tbrows;
    }

    wpopxconv = cx;
    wpopyconv = cy;

    // A display that reports no physical size would otherwise cause a division by zero.
    double rx = scrrealxdim > 0 ? scrrealxdim : 1, ry = scrrealydim > 0 ? scrrealydim : 1;
    // Pixels per world unit at zoom 1. A window 1000 pixels and 250 mm wide with usrcumm = 1 gives
    // 4.
    wsxdotsfl = W / (usrcumm * rx);
    wsydotsfl = H / (usrcumm * ry);
    double sx2 = wsxdotsfl * wsxdotsfl, sy2 = wsydotsfl * wsydotsfl;
    double r = sqrt(sx2 * sx2 + sy2 * sy2);
    // The squared scales are normalised to a vector of length 1000, keeping only their ratio as
    // integers. Equal scales give 707 and 707.
    lpjxsqr = r > 0 ? (long)(1000 * sx2 / r) : 1;
    lpjysqr = r > 0 ? (long)(1000 * sy2 / r) : 1;

    // Choice areas are measured from the toolbar's lower left corner, so when the height changes
    // they move by the difference and stay at the same distance from the top. Growing from 33 to
    // 49 pixels moves them up by 16.
    int dh = (tareay2 - tareay1 + 1) - oldtbh;
    for (int i = 0; i < tselitn; i++) {
        tselitl[i].y1 += dh;
        tselitl[i].y2 += dh;
    }
}

void hg_forgettbsize()
{
    // No real size equals -1, so the next initwindim in pull-down mode lays out again even if
    // nothing else changed.
    lastpd.tc = lastpd.tr = -1;
}

// ---- Area frames -------------------------------------------------------------------

void mprepscreen()
{
    mfullviewport();
    int present = hg_tbcols && hg_tbrows;
    if (hg_winmenu) {
        mdrawrect(wareax1 - 1, wareay1 - 1, wareax2 + 1, wareay2 + 1, 7, 0);
        gr_fillrect(dareax1 - 1, dareay1 - 1, dareax2 + 1, dareay2 + 1, popbackcol, 0);
        gr_fillrect(mareax1 - 1, mareay1 - 1, mareax2 + 1, mareay2 + 1, popbackcol, 0);
        if (present) {
            gr_fillrect(tareax1 - 1, tareay1 - 1, tareax2 + 1, tareay2 + 1, popbackcol, 0);
            gr_viewport(tareax1, tareay1, tareax2, tareay2);
            grw_redrawtoolbar();
            // The toolbar viewport was set directly, without going through curview, so it must be
            // undone before the next area switch.
            mfullviewport();
        }
        return;
    }
    gr_fillrect(0, 0, grafxrange - 1, grafyrange - 1, 0, 0);
    if (present) {
        mdrawrect(wareax1 - 1, wareay1 - 1, wareax2 + 1, wareay2 + 1, 7, 0);
        mdrawrect(dareax1 - 1, dareay1 - 1, dareax2 + 1, dareay2 + 1, 7, 0);
        gr_fillrect(tareax1 - 1, tareay1 - 1, tareax2 + 1, tareay2 + 1, 7, 0);
        gr_viewport(tareax1, tareay1, tareax2, tareay2);
        grw_redrawtoolbar();
        mfullviewport();
    } else {
        // Without a toolbar, dialog line and work area share one frame, divided by a single line
        // just above the dialog line.
        mdrawrect(dareax1 - 1, dareay1 - 1, wareax2 + 1, wareay2 + 1, 7, 0);
        mdrawline(dareax1 - 1, dareay2 + 1, wareax2 + 1, dareay2 + 1, 7, 0);
    }
    mdrawrect(mareax1 - 1, mareay1 - 1, mareax2 + 1, mareay2 + 1, 7, 0);
}

// ---- Start, end, resize ----------------------------------------------------------------

void hg_init()
{
    // The result can be ignored because a failure leaves usable defaults. It has to come first,
    // since hg_winmenu selects the colours, border widths and layout below.
    framesetup();
    if (hg_winmenu) {
        // These fixed colours replace whatever the setup file gave for the same items; in
        // side-menu mode the file's values stand.
        popframecol = 17;
        popbackcol = 18;
        poptextcol = 19;
        popbutbcol = 20;
        popbuttcol = 21;
        dialogcol = 19;
        dialogbcol = 18;
        // The popup frame's widths enter the popup's inner rectangle, so
        // they are set before the first layout.
        winbordx = winbordy = 1;
        winframex = winframey = 4;
    } else {
        popbutbcol = popbackcol;
        dialogbcol = 0;
        winbordx = winbordy = winframex = winframey = 0;
    }
    // Handles and layout record from an earlier window are dropped, so buildscrollbars does not
    // destroy dead widgets and the first layout is not mistaken for a repeat.
    hg_hscroll = hg_vscroll = nullptr;
    lastpd = {};
    curview = -1;
    hg_seam.openwin(hg_seam.ctx);

    initpopup();
    inittext();
    // initwindim divides by usrcumm, so the world state has to be set up before it.
    hg_initworld();
    initwindim();
    for (auto &s : msectab) {
        s.first = 0;
        s.last = -1;
    }
    mprepscreen();
    hg_seam.mouseinit(hg_seam.ctx);
    hg_seam.menuinit(hg_seam.ctx);

    hg_defelembounds(0, 0, 1, 1);
    wxmid = wymid = 0;
    // Comes after the layout because the conversion factors are the zoom times the base scale
    // computed there.
    hg_defzoom(1);

    hg_clrtselitems();
    hg_clrselitems();
    hg_seam.queueclear(hg_seam.ctx);
    hg_msextevtnum = hg_exteventflag = 0;
    hg_idleactive = 0;
}

int hg_term()
{
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
    // The bars are children of the drawing area and go with it, so only the handles are cleared.
    hg_hscroll = hg_vscroll = nullptr;
    // The text window and its backing buffer go with the window.
    wtextmodeflag = 0;
    hg_wtextflag = 0;
    gr_termgraph();
    return 0;
}

// Ends workspace text output that the program has left while the backing
// buffer is still held.
static void leavetext()
{
    // wtextmodeflag marks the buffer as held and hg_wtextflag marks text output as still going on;
    // the buffer is released only when the first is set without the second.
    if (wtextmodeflag && !hg_wtextflag) {
        grw_setbuffer(0);
        wtextmodeflag = 0;
    }
}

void hg_resize()
{
    leavetext();
    gr_resize();
    // The area rectangles are about to change, so the remembered viewport no longer counts.
    curview = -1;
    initwindim();
    mprepscreen();
    hg_seam.mousereset(hg_seam.ctx);
    // The zoom stays the same but the base scale may not, so the conversion factors are
    // recomputed. At zoom 2, a base scale going from 4 to 5 takes wxconv from 8 to 10.
    hg_defzoom(wzoom);
    hg_seam.menuredraw(hg_seam.ctx);
    resttext();
    hg_clrselitems();
    // The saved background belongs to the old window contents, so it is discarded rather than
    // copied back over the fresh screen.
    hg_droppop();
}

int hg_testresize()
{
    leavetext();
    int flag = 0;
    gr_testrsize(&flag);
    return flag;
}

int hg_waitevent()
{
    // A pending external event returns 0 at once instead of blocking. The flag is left set, so
    // calls keep returning 0 until the event is taken.
    if (hg_exteventflag)
        return 0;
    gr_waitevent();
    return 1;
}

void hg_extevent(int n)
{
    // There is room for one event only: a second one arriving before the flag is cleared replaces
    // the number.
    hg_msextevtnum = n;
    hg_exteventflag = 1;
    ms_setpos(-1, -1);
}

void hg_idleevent()
{
    ms_setpos(-1, -1);
}

int hg_winswcode()
{
    return hg_winmenu ? 4 : 3;
}
