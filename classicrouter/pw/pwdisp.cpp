// The batch router's display: zoom, colours, the drawing of the kernel's
// paths and polygons, the status menu of a run and the stop by key.
#include "classicrouter/pw/pw.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "classicrouter/pwcore.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf.h"
#include "graphics/visifmot.h"
#include "layout/geometry/pathcalc.h"
#include "layout/laycoltab.h"
#include "router/rkern.h"
#include "routerprog/rparam/rparam.h"

namespace pathwiz {

// setview keeps curzoom equal to the zoom given to the graphics layer, and disppath multiplies
// trace widths by it. widedrawwidth is the limit for that product, so at zoom 2 traces from a
// width of about 28.35 are drawn filled.
double curzoom = 1.0, widedrawwidth = 56.69291338582678;
// Ascending, with -1 as the end mark: nextzoom stops at the first entry that is not positive and
// relies on the order.
const double zoomtab[PW_NZOOM + 1] = {0.01, 0.05, 0.1, 0.5, 1, 2, 3, 4, 5, 10, 20, -1};
// coltbstd is indexed by the layer from 0. In coltbspc, entry 1 colours the polygons of types 2
// and 4, and entry 3 the paths without a layer.
int coltbstd[PW_NLAYCOL], coltbspc[PW_NSPCCOL];
char voglibpath[260];

namespace {

// The lines must be equally long, since showbanner centres them all by the length of the first.
const char *const banner[] = {
    "****************************",
    "*                          *",
    "*   Zandrok Cirquamaster   *",
    "*     Batch Autorouter     *",
    "*    Pathwiz Router V4.0   *",
    "*                          *",
    "****************************",
};

// Values of the status menu shown last; statnew: the menu was just built.
int statshown[6], statstate, statnew = 1;

// Changes of the lasting view go through here; setting the zoom directly would leave curzoom stale
// and make disppath choose the wrong drawing style.
void setview(double z, double x, double y)
{
    curzoom = z;
    hg_defzoom(z);
    hg_defwindow(x, y);
}

// Clears the work area and has the kernel draw the job through the hooks below. routactive is set
// meanwhile so that pwidle returns at once and starts no second redraw. It ends at 0, not at its
// former value, so this must not be called from within a run; afterpopup sees to that.
int redrawnow()
{
    hg_clearws();
    routactive = 1;
    int r = r_redraw();
    routactive = 0;
    if (r != 0) {
        ruterr();
        rp_clearkernerr();
        return -1;
    }
    return 0;
}

void showzoom()
{
    pwdialogf("MSGNEWZOOM", curzoom);
}

// ---- Callbacks of the core ------------------------------------------------------------

int uicurstat(int cons, int routed, int best, int pins, int vias, int deepest, int code,
              int phase, int vialimit, int level, int)
{
    // Reports that arrive while pwidle redraws are dropped, so a repaint does not disturb the
    // status menu or the dialog line.
    if (redrawactive)
        return 0;
    routactive = 1;
    if (statnew || code == -3)
        statstate = 3;
    int st = statstate;
    if (phase == -1) {
        if (code == -4)
            st = 2;
        else if (code == -3)
            st = 3;
    } else if (phase == -2) {
        st = 1;
    } else if (phase == -3) {
        st = 4;
    } else if (phase == -5) {
        st = 5;
    } else {
        st = 0;
    }
    // level and deepest are shown one higher, and a negative phase or via limit as 0. Level 0,
    // deepest 4, phase -2, via limit -1 and 12 routed give 1, 5, 0, 0, 12.
    const int vals[5] = {level + 1, deepest + 1, phase < 0 ? 0 : phase,
                         vialimit < 0 ? 0 : vialimit, routed};
    static const char *const keys[5] = {"MSGST2", "MSGST3", "MSGST4", "MSGST5", "MSGST6"};
    char t[HG_MAXDIALTEXT + 1];
    // Rows 0, 1 and 7 do not change during a run, so they are written only for a new menu.
    if (statnew) {
        hg_setdyntext(PW_STATMENU, 0, pwmsg("MSGST0"));
        hg_setdyntext(PW_STATMENU, 1, "");
        hg_setdyntext(PW_STATMENU, 7, "");
    }
    // Only changed values are formatted again, value i going to row 2 + i. A new menu needs them
    // all, because statshown may still match values of an earlier run.
    for (int i = 0; i < 5; i++) {
        if (!statnew && statshown[i] == vals[i])
            continue;
        statshown[i] = vals[i];
        snprintf(t, sizeof t, pwmsg(keys[i]), vals[i]);
        hg_setdyntext(PW_STATMENU, 2 + i, t);
    }
    if (statnew || st != statstate) {
        char key[16];
        snprintf(key, sizeof key, "MSGSTATE%d", st);
        hg_setdyntext(PW_STATMENU, 8, pwmsg(key));
    }
    statstate = st;
    statnew = 0;
    hg_showmenu(PW_STATMENU);
    // The message text is the format: it must take four ints in this order, which is not the order
    // of the parameters.
    snprintf(t, sizeof t, pwmsg("MSGSTLINE"), best, cons, pins, vias);
    hg_prtdialog(t);
    routactive = 0;
    return 0;
}

// Polled during a run: 0 goes on, 1 stops, 3 asks for a redraw. A pending redraw goes first, and a
// key pressed meanwhile stays waiting for a later call.
int uistoproute()
{
    // With this set, the afterpopup inside confirm only raises redrawflag instead of starting a
    // redraw in the middle of the run.
    routactive = 1;
    int r = 0;
    if (hg_testresize())
        redrawflag = 1;
    if (redrawflag) {
        redrawflag = 0;
        r = 3;
    } else if (c_kbhit()) {
        // Any key leads to the question; it is read here so that it does not count again at the
        // next call.
        c_getch();
        // The confirmation covers the work area: its redraw is asked for
        // by the next call.
        if (confirm()) {
            mstopflag = 1;
            r = 1;
        }
    }
    routactive = 0;
    return r;
}

void uiclear()
{
    hg_clearws();
}

// Draws a path in its layer's colour, or in coltbspc[3] for a negative layer. Colour 0 means
// invisible, whatever the mode.
void uipath(const lay_poly_point *p, int n, int layer, double width, int, int mode)
{
    int col = layer >= 0 ? laycolor(layer) : coltbspc[3];
    if (col <= 0 || n < 1)
        return;
    // A single point has no segment to draw: on a layer it is skipped, without a layer it becomes
    // a diagonal cross reaching PW_MMPERUNIT to each side.
    if (n == 1) {
        if (layer >= 0)
            return;
        double d = PW_MMPERUNIT;
        hg_wsline(p[0].x - d, p[0].y - d, p[0].x + d, p[0].y + d, col, 0);
        hg_wsline(p[0].x - d, p[0].y + d, p[0].x + d, p[0].y - d, col, 0);
        return;
    }
    disppath(p, n, width, col, mode);
}

// The type picks colour and filling: 0 is a layer outline, 1 and 3 are filled layer areas, 2 and 4
// outlines in coltbspc[1]. Other types draw nothing.
void uipoly(const lay_poly_point *p, int n, int layer, int type, int mode)
{
    int col, fill;
    switch (type) {
    case 0:
        col = laycolor(layer);
        fill = 0;
        break;
    case 1:
    case 3:
        col = laycolor(layer);
        fill = 1;
        break;
    case 2:
    case 4:
        col = coltbspc[1];
        fill = 0;
        break;
    default:
        return;
    }
    // Unlike in uipath, mode 0 is let through even with colour 0.
    if (col <= 0 && mode != 0)
        return;
    hg_wspoly(p, n, fill, col, 0);
}

void uimsg(const char *key)
{
    pwdialog(key);
}

} // namespace

void pwsetuihooks()
{
    pw_uihooks.dialog = hg_prtdialog;
    pw_uihooks.msg = uimsg;
    pw_uihooks.curstat = uicurstat;
    pw_uihooks.stoproute = uistoproute;
    pw_uihooks.clearws = uiclear;
    pw_uihooks.path = uipath;
    pw_uihooks.poly = uipoly;
    // A loaded job gets its overview set but not drawn. jobshown keeps pwidle from bringing the
    // banner back later.
    pw_uihooks.loaded = [] {
        jobshown = 1;
        eoverview(0);
    };
    statnew = 1;
}

// Layers 0 to 99 read coltbstd, -1 to -4 read coltbspc[0] to [3]. Layers outside these ranges and
// negative table entries give 0, which callers treat as invisible.
int laycolor(int layer)
{
    int c = 0;
    if (layer >= 0 && layer < PW_NLAYCOL)
        c = coltbstd[layer];
    else if (layer <= -1 && layer >= -PW_NSPCCOL)
        c = coltbspc[-layer - 1];
    return c < 0 ? 0 : c;
}

// voglibpath must be set before; pwmain does so ahead of loading "standard".
int loadcoltab(const char *name)
{
    // The router keeps the signal layers and the first special items; the
    // documentary and power layers of the table are read and dropped.
    const lay_coltabs tabs = {coltbstd, PW_NLAYCOL, coltbspc, PW_NSPCCOL, nullptr, 0, nullptr, 0};
    return lay_loadcoltab(voglibpath, name, &tabs);
}

void disppath(const lay_poly_point *p, int n, double width, int col, int mode)
{
    (void)mode;
    // With the start limit of about 56.69, a trace of width 20 is filled at zoom 3 (60) but drawn
    // as a plain line at zoom 2 (40). Filled traces are built segment by segment.
    if (width * curzoom >= widedrawwidth) {
        for (int i = 0; i + 1 < n; i++) {
            lay_poly_point *seg;
            int sn = 0;
            pa_psegpoly(p, n, i, width, &seg, &sn);
            // Fewer than three corners enclose no area.
            if (sn > 2)
                hg_wspoly(seg, sn, 1, col, 0);
        }
        return;
    }
    hg_wspoly(p, n, 2, col, 0);
}

void showbanner()
{
    int nl = (int)(sizeof banner / sizeof banner[0]);
    int width = (int)strlen(banner[0]);
    hg_clrwstext();
    // Centres the block: 28 characters in 80 columns start at column 26. If the area is too small
    // the result is negative, and the banner starts at the edge instead.
    int row = (hg_twrows - nl) / 2, col = (hg_twcols - width) / 2;
    for (int i = 0; i < nl; i++)
        hg_prtwstext(row < 0 ? i : row + i, col < 0 ? 0 : col, banner[i]);
    hg_wtextflag = 0;
}

// Repairs the work area after something covered it. During a run only the flag is raised, which
// uistoproute picks up; without a job the area is just cleared.
void afterpopup()
{
    if (loaddone) {
        if (routactive)
            redrawflag = 1;
        else
            redrawnow();
    } else {
        hg_clearws();
    }
}

int eredraw()
{
    if (!loaddone)
        return notloadedmsg();
    return redrawnow();
}

// Fits the whole board into the work area, first loading the placement if no job is there. With
// redraw 0 the view is set and nothing drawn.
int eoverview(int redraw)
{
    if (!loaddone && loadplace(0) != 0)
        return -1;
    hg_defelembounds(r_bdxmin, r_bdymin, r_bdxmax, r_bdymax);
    // At zoom 1 the window's extent divided by the board's is directly the zoom needed. A window
    // of 400 x 300 and a board of 100 x 100 give 0.95 * min(4, 3) = 2.85. An empty extent keeps
    // zoom 1.
    hg_defzoom(1.0);
    hg_defwindow(0, 0);
    double ww = hg_wux - hg_wlx, wh = hg_wuy - hg_wly;
    double bw = r_bdxmax - r_bdxmin, bh = r_bdymax - r_bdymin;
    double z = 1.0;
    if (bw > 0 && bh > 0)
        z = 0.95 * fmin(ww / bw, wh / bh);
    setview(z, (r_bdxmin + r_bdxmax) / 2, (r_bdymin + r_bdymax) / 2);
    if (!redraw)
        return 0;
    redrawnow();
    showzoom();
    return 0;
}

// The overview's zoom may lie between steps: 2.85 goes up to 3 and down to 2. The tolerance keeps
// a step equal to z from counting as its own neighbour; 20 upwards stays 20.
double nextzoom(double z, int up)
{
    double r = z;
    for (int i = 0; zoomtab[i] > 0; i++) {
        if (up && zoomtab[i] > z + 1e-9)
            return zoomtab[i];
        if (!up && zoomtab[i] < z - 1e-9)
            r = zoomtab[i];
    }
    return r;
}

int ezoomin()
{
    if (!loaddone)
        return notloadedmsg();
    hg_crosshair(1);
    int b;
    // Waits for one of three button bits; only 16 zooms, the others leave the view as it is.
    do
        b = hg_wsmouse();
    while (!(b & (16 | 32 | 64)));
    hg_crosshair(0);
    if (!(b & 16))
        return 0;
    double x = hg_mswsx, y = hg_mswsy;
    // A centre outside the board is refused before the view is touched.
    if (x < r_bdxmin || x > r_bdxmax || y < r_bdymin || y > r_bdymax) {
        pwdialog("MSGBADPOS");
        return -1;
    }
    setview(nextzoom(curzoom, 1), x, y);
    redrawnow();
    showzoom();
    return 0;
}

int ezoomout()
{
    if (!loaddone)
        return notloadedmsg();
    // No position is asked for, unlike in ezoomin.
    setview(nextzoom(curzoom, 0), hg_rcx, hg_rcy);
    redrawnow();
    showzoom();
    return 0;
}

int esetcolor()
{
    char ans[6];
    hg_readtext(pwmsg("MSGASKCOLLAY"), ans, 5);
    for (char *c = ans; *c; c++)
        *c = (char)tolower((unsigned char)*c);
    int *slot = nullptr;
    if (strcmp(ans, "a") == 0) {
        slot = &coltbspc[0];
    } else if (strcmp(ans, "u") == 0) {
        slot = &coltbspc[1];
    } else if (strcmp(ans, "f") == 0) {
        slot = &coltbspc[3];
    } else {
        // Layers are typed from 1, so "1" changes coltbstd[0] and "100" the last entry.
        int l = strtocard(ans);
        if (l >= 1 && l <= PW_NLAYCOL)
            slot = &coltbstd[l - 1];
    }
    if (!slot) {
        vi_badvalue();
        return -1;
    }
    // The bar of the 16 colours across the work area.
    double lx = hg_wlx + 0.05 * (hg_wux - hg_wlx), ux = hg_wlx + 0.95 * (hg_wux - hg_wlx);
    double ly = hg_wly + 0.70 * (hg_wuy - hg_wly), uy = hg_wly + 0.85 * (hg_wuy - hg_wly);
    double fw = (ux - lx) / 16;
    for (int c = 0; c < 16; c++) {
        lay_poly_point f[4] = {{(float)(lx + c * fw), (float)ly, 0},
                               {(float)(lx + (c + 1) * fw), (float)ly, 0},
                               {(float)(lx + (c + 1) * fw), (float)uy, 0},
                               {(float)(lx + c * fw), (float)uy, 0}};
        hg_wspoly(f, 4, 1, c, 0);
        // The frame in colour 15 marks off each field, whatever its own colour.
        hg_wspoly(f, 4, 0, 15, 0);
    }
    int b;
    do
        b = hg_wsmouse();
    while (!(b & (16 | 32 | 64)));
    int r = 0;
    if ((b & 16) && hg_mswsx >= lx && hg_mswsx <= ux && hg_mswsy >= ly && hg_mswsy <= uy) {
        // With a bar from 8 to 152 each field is 9 wide, so a click at 30 gives floor(22 / 9) = 2.
        // The right edge itself would give 16 and is held at 15.
        int c = (int)floor((hg_mswsx - lx) / fw);
        *slot = c < 0 ? 0 : c > 15 ? 15 : c;
    } else if (b & 16) {
        pwdialog("MSGNOPICK");
        r = -1;
    }
    // The bar lies over the drawing, so it is removed even when no colour was picked.
    if (loaddone)
        redrawnow();
    else
        hg_clearws();
    return r;
}

int eloadcoltab()
{
    char name[PW_MAXNAME + 1];
    hg_readtext(pwmsg("MSGASKCTAB"), name, PW_MAXNAME);
    vi_formname(name);
    // The name is tested after vi_formname, so one that is empty by then is refused as well.
    if (!name[0]) {
        vi_badname();
        return -1;
    }
    if (loadcoltab(name) != 0) {
        vi_fileerr();
        return -1;
    }
    pwdialog("MSGCTABLOADED");
    if (loaddone)
        redrawnow();
    return 0;
}

int ewidewidth()
{
    // Works on a copy, so a refused or abandoned entry leaves the limit unchanged.
    double v = widedrawwidth;
    if (getdist(&v, pwmsg("MSGASKWIDE"), 0) != 0)
        return 0;
    widedrawwidth = v;
    if (loaddone)
        redrawnow();
    return 0;
}

int notloadedmsg()
{
    pwdialog("MSGNOTLOADED");
    return -1;
}

void statreset()
{
    statnew = 1;
}

} // namespace pathwiz
