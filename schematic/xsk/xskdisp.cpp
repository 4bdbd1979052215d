// Schematic editor: zoom and window state and the display menu functions.
#include "schematic/xsk/xskview.h"

#include <math.h>
#include <stdio.h>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capnet.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

#define OVERVIEWFILL 0.95       // part of the window the overview fills
#define MINWINDOW 1e-20         // a zoom window must be wider and higher

// The centre and scale of the current view. Code that changes them must also pass them on with
// hg_defwindow and hg_defzoom, or the layer and these copies drift apart.
double curzoom = 1.0, curwinx, curwiny;
// The lastwz values are the view ezoomlw goes back to. The actwz values are the view last set by
// ewinzoom, and a zoom of 0 means there has been none.
double lastwzx, lastwzy, lastwzzoom, actwzx, actwzy, actwzzoom;
int curwinall, bannergone, disphlatrmask;
// Must stay in ascending order with a negative last entry, because ezoomout stops at the first
// value that is not positive and keeps the last match.
const double zoomtab[XSK_NZOOM] = {0.01, 0.05, 0.1, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 10.0, 20.0, -1.0};

void prtzoom()
{
    char t[40];
    snprintf(t, sizeof t, xskmsg("MSGNEWZOOM"), curzoom);
    hg_setdyntext(XSK_STATMENU, 0, t);
    hg_setdyntext(XSK_STATMENU, 1, "");
    hg_showmenu(XSK_STATMENU);
}

static void zoomevent()
{
    if (planclass >= 0)
        eusercall(XSK_ULKEY, XSK_EVZOOM);
}

// Sets curwinall when the whole workspace lies strictly inside the window. drawnode hands that
// flag to the scan, so call this after every change of zoom, window or workspace and before
// redrawing.
void upddispstat()
{
    curwinall = cp.xl > hg_wlx && cp.yl > hg_wly && cp.xu < hg_wux && cp.yu < hg_wuy;
}

void setwinmid(double x, double y)
{
    curwinx = x;
    curwiny = y;
    hg_defwindow(x, y);
    upddispstat();
    updatescreen();
    zoomevent();
}

void setzoom(double z)
{
    curzoom = z;
    hg_defzoom(z);
    upddispstat();
    updatescreen();
    zoomevent();
}

// Resets the view without drawing or raising the zoom event; the caller has to redraw.
void initwinzoom()
{
    disphlatrmask = 0;
    curzoom = 1.0;
    hg_defzoom(1.0);
    curwinx = (cp.xl + cp.xu) / 2;
    curwiny = (cp.yl + cp.yu) / 2;
    hg_defwindow(curwinx, curwiny);
    upddispstat();
}

void rebuildscreen()
{
    hg_resize();
    upddispstat();
    // updatescreen would end a text display that is still up, so the redraw is left out while one
    // is shown.
    if (!hg_wtextflag)
        updatescreen();
}

// ---- Menu functions ----------------------------------------------------------------

static void keepactive()
{
    // Copies the last zoom window, not the view on the screen. After windows A and B ezoomlw
    // returns to A; after window B and an overview it returns to B.
    lastwzx = actwzx;
    lastwzy = actwzy;
    lastwzzoom = actwzzoom;
}

// The window extents at zoom 1.
static void unitwindow(double *w, double *h)
{
    // Leaves the layer at zoom 1 around the origin, so a caller must set its own zoom and window
    // afterwards.
    hg_defzoom(1.0);
    hg_defwindow(0, 0);
    *w = hg_wux - hg_wlx;
    *h = hg_wuy - hg_wly;
}

static void cursortocentre()
{
    hg_mswsx = curwinx;
    hg_mswsy = curwiny;
    hg_setwsmouse(curwinx, curwiny);
}

int eredraw()
{
    updatescreen();
    return 0;
}

int eoverview()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    keepactive();
    hg_defelembounds(cp.xl, cp.yl, cp.xu, cp.yu);
    double ww, wh;
    unitwindow(&ww, &wh);
    double w = cp.xu - cp.xl, h = cp.yu - cp.yl;
    // An element without extent (never made by the editor) keeps zoom 1
    // instead of dividing by zero.
    double zx = w > MINWINDOW ? OVERVIEWFILL * ww / w : HUGE_VAL;
    // The smaller factor wins so that both directions fit. With a unit window of 1000 by 800 and
    // an element of 2000 by 1000, zx is 0.475 and zy is 0.76, giving zoom 0.475.
    double zy = h > MINWINDOW ? OVERVIEWFILL * wh / h : HUGE_VAL;
    double z = fmin(zx, zy);
    curzoom = isfinite(z) ? z : 1.0;
    hg_defzoom(curzoom);
    setwinmid((cp.xl + cp.xu) / 2, (cp.yl + cp.yu) / 2);
    prtzoom();
    return 0;
}

int ezoomlw()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    if (lastwzzoom <= 1e-20)
        return eoverview();
    // The present view is saved before setwinmid overwrites it and then becomes the last one, so
    // repeated calls switch between two views.
    double x = curwinx, y = curwiny, z = curzoom;
    curzoom = lastwzzoom;
    hg_defzoom(curzoom);
    setwinmid(lastwzx, lastwzy);
    cursortocentre();
    lastwzx = x;
    lastwzy = y;
    lastwzzoom = z;
    prtzoom();
    return 0;
}

int ezoomout()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    keepactive();
    // Finds the largest table step below the current zoom: 25 gives 20, 20 gives 10 and 0.475
    // gives 0.1. At 0.01 nothing is smaller, z stays -1 and the zoom is kept.
    double z = -1;
    if (curzoom > 20.0)
        z = 20.0;
    else
        for (int i = 0; zoomtab[i] > 0; i++)
            if (zoomtab[i] < curzoom)
                z = zoomtab[i];
    if (z > 0)
        setzoom(z);
    prtzoom();
    return 0;
}

int ewinzoom()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    hg_prtdialog(xskmsg("MSGPLCFCORN"));
    if (puregrinpick() != XSK_INPOINT)
        return 0;
    double x1 = hg_mswsx, y1 = hg_mswsy;
    hg_prtdialog(xskmsg("MSGPLCSCORN"));
    int keep = griddis;
    // Set only while the second corner is being read, and put back before the result is tested so
    // that a cancelled pick restores it too.
    griddis = 1;
    int r = puregraphin(-2, x1, y1, XSK_NOCOL, 0, 0, XSK_NOCOL);
    griddis = keep;
    if (r != XSK_INPOINT)
        return 0;
    // Absolute differences let the two corners be given in any order.
    double dx = fabs(hg_mswsx - x1), dy = fabs(hg_mswsy - y1);
    if (dx <= MINWINDOW || dy <= MINWINDOW) {
        hg_prtdialog(xskmsg("MSGINVWIN"));
        return -1;
    }
    keepactive();
    double ww, wh;
    unitwindow(&ww, &wh);
    curzoom = fmin(OVERVIEWFILL * ww / dx, OVERVIEWFILL * wh / dy);
    hg_defzoom(curzoom);
    setwinmid((x1 + hg_mswsx) / 2, (y1 + hg_mswsy) / 2);
    cursortocentre();
    actwzx = curwinx;
    actwzy = curwiny;
    actwzzoom = curzoom;
    prtzoom();
    return 0;
}

int ewinmid()
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    if (puregrinpick() != XSK_INPOINT)
        return 0;
    keepactive();
    setwinmid(hg_mswsx, hg_mswsy);
    prtzoom();
    return 0;
}

int esearchpart()
{
    if (planclass != 800 && planclass != 801) {
        illcall();
        return -1;
    }
    char name[XSK_MAXNAME + 1];
    int r = askrefname(name);
    if (r != 0)
        return r;
    cap_figure_node *n = name[0] ? c_nreffind(name) : nullptr;
    if (n && n->poolidx >= 0 &&
        pooll[n->poolidx]->data && pooll[n->poolidx]->type == CAP_PT_NREF) {
        const cap_nref *ref = static_cast<const cap_nref *>(pooll[n->poolidx]->data);
        setwinmid(ref->x, ref->y);
        prtzoom();
        return 0;
    }
    vi_badname();
    return -1;
}

// The net of the wire or pin nearest the cursor: its net number, -1 none.
static int picknet(double x, double y)
{
    // Dividing by the zoom keeps the catch distance constant on the screen; at zoom 2 it is about
    // 56.7 units.
    const double tol = 113.38582677165356 / curzoom;
    int best = -1;
    double bestd = tol;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || pooll[n->poolidx]->type != CAP_PT_CON || !n->levels)
            continue;
        const cap_connection *c = static_cast<const cap_connection *>(pooll[n->poolidx]->data);
        for (int s = 0; s < c->sn && s < n->levcount; s++) {
            double a = c->coord * CAP_DSU01, lo = c->seg[s].from * CAP_DSU01,
                   hi = c->seg[s].to * CAP_DSU01;
            double u = c->vertical ? y : x, v = c->vertical ? x : y;
            // du is the distance past the nearer end, 0 beside the segment. For a run from 0 to
            // 100, a point at 130 and 40 off the line has du 30 and d 50.
            double du = u < lo ? lo - u : u > hi ? u - hi : 0, d = hypot(du, v - a);
            int lv = n->levels[s];
            // Only a segment that leads to a valid net narrows bestd, so one without a net cannot
            // hide a slightly farther one. On equal distance the later segment wins.
            if (d <= bestd && lv >= 0 && lv < levcnt && levlist[lv] && levlist[lv]->cnn > 0) {
                int ni = levlist[lv]->nets[0];
                if (ni >= 0 && ni < netcnt && netlist[ni]) {
                    bestd = d;
                    best = netlist[ni]->number;
                }
            }
        }
    }
    return best;
}

int ehighlnet()
{
    if (planclass != 800) {
        illcall();
        return -1;
    }
    while (grinpick() == XSK_INPOINT) {
        int net = picknet(hg_mswsx, hg_mswsy);
        // The value -1 makes highlnet toggle, so picking the same net again removes its highlight.
        // The loop runs until the pick returns something other than a point.
        if (net < 0)
            hg_prtdialog(xskmsg("MSGNOPICK"));
        else
            highlnet(net, -1);
    }
    return 0;
}

} // namespace xsk
