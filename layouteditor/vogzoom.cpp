// Display of the layout programs: the menu functions of the display menu
// (redraw, overview, last window, zoom out, zoom window, window centre, wide
// drawing, part search, element query).
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"

#include <math.h>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

#define OVERVIEWFILL 0.95       // part of the window the overview fills
#define MINWINDOW 0.01          // a zoom window must be wider and higher


// The window before a change of the view becomes the window "Zoom alt"
// returns to.
static void keepactive()
{
    lastwzx = actwzx;
    lastwzy = actwzy;
    lastwzzoom = actwzzoom;
}

// Zoom 1 at the origin: the extents of the window at that zoom.
static void unitwindow(double *w, double *h)
{
    hg_defzoom(1.0);
    hg_defwindow(0, 0);
    *w = hg_wux - hg_wlx;
    *h = hg_wuy - hg_wly;
}

// The cursor on the window centre.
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
    if (planclass < 0)
        return illcall();
    keepactive();
    hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
    double ww, wh;
    unitwindow(&ww, &wh);
    double w = cp.wsux - cp.wslx, h = cp.wsuy - cp.wsly;
    // A workspace without extent in one direction is fitted in the other;
    // one without any keeps zoom 1.
    double zx = w > MINWINDOW ? OVERVIEWFILL * ww / w : HUGE_VAL;
    double zy = h > MINWINDOW ? OVERVIEWFILL * wh / h : HUGE_VAL;
    double z = fmin(zx, zy);
    curzoom = isfinite(z) ? z : 1.0;
    hg_defzoom(curzoom);
    setwinmid((cp.wslx + cp.wsux) / 2, (cp.wsly + cp.wsuy) / 2);
    prtzoom();
    return 0;
}

int ezoomlw()
{
    if (planclass < 0)
        return illcall();
    if (lastwzzoom <= 1e-20)
        return eoverview();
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
    if (planclass < 0)
        return illcall();
    keepactive();
    int i = 0;
    while (i < VF_NZOOM && zoomtab[i] > 0 && zoomtab[i] < curzoom)
        i++;
    if (i > 0)
        setzoom(zoomtab[i - 1]);
    prtzoom();
    return 0;
}

int ewinzoom()
{
    if (planclass < 0)
        return illcall();
    hg_prtdialog(vogmsg("MSGPLCFCORN"));
    int r = puregrinpick();
    if (r != 0)
        return r;
    double x1 = hg_mswsx, y1 = hg_mswsy;
    hg_prtdialog(vogmsg("MSGPLCSCORN"));
    int keep = griddis;
    griddis = 1;
    r = puregraphin(-2, x1, y1, LAY_NOTSET, 0, 0, LAY_NOTSET);
    griddis = keep;
    if (r != 0)
        return r;
    double dx = hg_mswsx - x1, dy = hg_mswsy - y1;
    if (fabs(dx) <= MINWINDOW || fabs(dy) <= MINWINDOW) {
        hg_prtdialog(vogmsg("MSGINVWIN"));
        return -1;
    }
    keepactive();
    double ww, wh;
    unitwindow(&ww, &wh);
    curzoom = fmin(OVERVIEWFILL * ww / fabs(dx), OVERVIEWFILL * wh / fabs(dy));
    hg_defzoom(curzoom);
    setwinmid(x1 + dx / 2, y1 + dy / 2);
    cursortocentre();
    actwzx = curwinx;
    actwzy = curwiny;
    actwzzoom = curzoom;
    prtzoom();
    return 0;
}

int ewinmid()
{
    if (planclass < 0)
        return illcall();
    int r = puregrinpick();
    if (r != 0)
        return r;
    keepactive();
    setwinmid(hg_mswsx, hg_mswsy);
    return 0;
}

int ewidewidth()
{
    if (getdist(&widedrawwidth, vogmsg("MSGWIDEDISP"), 0) == 0)
        updatescreen();
    return 0;
}

static int layoutorpart()
{
    return planclass == 100 || planclass == 101;
}

int esearchpart()
{
    if (!layoutorpart())
        return illcall();
    char name[VOG_MAXNAME + 1];
    int r = askrefname(name);
    if (r != 0)
        return r;
    lay_figure_node *n;
    if (name[0] && l_nrefsearch(name, &n) == 1 && n && n->poolidx >= 0 &&
        pooll[n->poolidx]->data) {
        const lay_named_ref *ref = static_cast<const lay_named_ref *>(pooll[n->poolidx]->data);
        setwinmid(ref->x, ref->y);
        return 0;
    }
    vi_badname();
    return -1;
}

int equeryitem()
{
    if (!layoutorpart())
        return illcall();
    int shown = -1;
    while (puregrinpick() == 0) {
        int menu = querycoord();
        if (menu >= 0) {
            fillqueryinfo(menu);
        } else {
            menu = vf_prog.mquery;
        }
        hg_showmenu(menu);
        shown = menu;
    }
    if (shown >= 0)
        hg_remmenu(shown);
    return 0;
}
