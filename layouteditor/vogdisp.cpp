// Display of the layout programs: window state, redraws, and the redraw of
// new and short-circuit-marked figure elements.
#include "layouteditor/vogdisp.h"

#include "graphics/hgrafmot.h"
#include "layout/laydrc.h"
#include "layout/laysize.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"

double curzoom = 1.0, curwinx, curwiny;
int curwinall;
int bannergone;

void vf_resetdisp()
{
    curzoom = 1.0;
    curwinx = curwiny = 0;
    curwinall = 0;
    bannergone = 0;
}

// The zoom event of the User Language, after a change of the view while an
// element is loaded.
static void zoomevent()
{
    if (planclass >= 0)
        eusercall(1, VF_EVZOOM);
}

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
    curzoom = 1.0;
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

void updatescreen()
{
    uif_ultextflag = 0;
    if (planclass < 0 && !bannergone) {
        prtcopyright();
        return;
    }
    bannergone = 1;
    hg_clearws();
}

void dispflist(lay_figure_node *, int)
{
}

int dispfix(int, int)
{
    return 0;
}

void disperrmark(int, int)
{
}

void updnewelemdisp()
{
    if (!dispnewflag)
        return;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (l_cvalfelem(n) && !l_pvalfelem(n))
            dispflist(n, 2);
    dispnewflag = 0;
}

void updshcirdisp()
{
    short xl, xh, yl, yh;
    l_convmgrid(hg_wlx, hg_wux, &xl, &xh);
    l_convmgrid(hg_wly, hg_wuy, &yl, &yh);
    for (lay_figure_node *n = figlend; n; n = n->prev) {
        int shorted = lr_shcirelem(n);
        if (shorted == ((n->flags & LAY_FL_SHORT) != 0))
            continue;
        int visible = curwinall || n->layer == LAY_NOTSET ||
                      (l_compmgrid(n->lx, n->ux, xl, xh) && l_compmgrid(n->ly, n->uy, yl, yh));
        if (visible) {
            dispflist(n, 0);
            dispflist(n, 2);
        }
    }
}
