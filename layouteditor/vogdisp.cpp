// Display of the layout programs: window state, and the redraw of new and
// short-circuit-marked figure elements after a change.
#include "layouteditor/vogdisp.h"

#include "graphics/hgrafmot.h"
#include "layout/laydrc.h"
#include "layout/laysize.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"

double curzoom = 1.0, curwinx, curwiny;
int curwinall;
double lastwzx, lastwzy, lastwzzoom;
double actwzx, actwzy, actwzzoom;
int bannergone;
const double zoomtab[VF_NZOOM] = {0.01, 0.05, 0.1, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 10.0, 20.0, -1.0};

void vf_resetdisp()
{
    curzoom = 1.0;
    curwinx = curwiny = 0;
    curwinall = 0;
    lastwzx = lastwzy = lastwzzoom = 0;
    actwzx = actwzy = actwzzoom = 0;
    bannergone = 0;
    dehlall();
    vf_resetvisidx();
    vf_clrairlhide();
}

// The zoom event of the User Language, after a change of the view while an
// element is loaded.
static void zoomevent()
{
    if (planclass >= 0)
        eusercall(1, VF_EVZOOM);
}

// Reads the window bounds of the graphics layer, so it has to run after a change of zoom, centre
// or size and before the redraw that relies on curwinall. The comparisons are strict: a workspace
// edge lying exactly on the window edge gives 0.
void upddispstat()
{
    curwinall = cp.wslx > hg_wlx && cp.wsux < hg_wux && cp.wsly > hg_wly && cp.wsuy < hg_wuy;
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

void initwinzoom()
{
    dehlall();
    curzoom = 1.0;
    // The zoom is set directly instead of through setzoom, so that setwinmid does the one redraw
    // and raises the one zoom event. A workspace from 0 to 200 is centred at 100.
    hg_defzoom(1.0);
    setwinmid((cp.wslx + cp.wsux) / 2, (cp.wsly + cp.wsuy) / 2);
}

void rebuildscreen()
{
    hg_resize();
    upddispstat();
    if (!hg_wtextflag)
        updatescreen();
}

void vf_wincells(short *xl, short *xh, short *yl, short *yh)
{
    l_convmgrid(hg_wlx, hg_wux, xl, xh);
    l_convmgrid(hg_wly, hg_wuy, yl, yh);
}

int vf_nodevisible(const lay_figure_node *n, short xl, short xh, short yl, short yh)
{
    // A node without a coarse box counts as visible, since there is nothing to compare; otherwise
    // the boxes must overlap in both x and y.
    return curwinall || n->layer == LAY_NOTSET ||
           (l_compmgrid(n->lx, n->ux, xl, xh) && l_compmgrid(n->ly, n->uy, yl, yh));
}

void updnewelemdisp()
{
    if (!dispnewflag)
        return;
    // Drawn are the nodes valid now that were not valid before; clearing the flag afterwards lets
    // a repeated call return at once.
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (l_cvalfelem(n) && !l_pvalfelem(n))
            dispflist(n, 2);
    dispnewflag = 0;
}

void updshcirdisp()
{
    short xl, xh, yl, yh;
    vf_wincells(&xl, &xh, &yl, &yh);
    for (lay_figure_node *n = figlend; n; n = n->prev) {
        int shorted = lr_shcirelem(n);
        // The flag bit is reduced to 0 or 1 so that it can be compared with shorted; nodes whose
        // marking agrees are passed over.
        if (shorted == ((n->flags & LAY_FL_SHORT) != 0))
            continue;
        if (vf_nodevisible(n, xl, xh, yl, yh)) {
            dispflist(n, 0);
            dispflist(n, 2);
        }
    }
}
