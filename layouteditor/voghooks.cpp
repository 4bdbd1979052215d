// Hooks of the layout programs.
#include "layouteditor/voghooks.h"

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"

// Connects the User Language's hook set to the frame through small adapters. Most pass the call
// on, converting between the metres of the hooks and the database units of the frame where lengths
// are involved. vf_framehooks installs them, the change guard decides whether a program may alter
// the element now, and vf_idle does the work due while the program waits.
int vf_chkchgpermit()
{
    if (menufctactive == 0)
        return 0;
    // Code 101, which vf_loadelem sets around the load event, passes when it is the one active
    // function; code 207 is refused, and so is any code while two functions are active.
    return menufctactive == 1 && menufctentnum >= 100 && menufctentnum <= 199 ? 0 : -1;
}

namespace {

int chkchgpermit(void *)
{
    return vf_chkchgpermit();
}

// A nonzero which selects the input grid, zero the background grid; setgrid follows the same rule.
void getgrid(void *, int which, double *x, double *y)
{
    *x = (which ? gridxinp : gridxback) * UIF_DSU2M;
    *y = (which ? gridyinp : gridyback) * UIF_DSU2M;
}

void setgrid(void *, int which, double x, double y)
{
    (which ? gridxinp : gridxback) = x * UIF_M2DSU;
    (which ? gridyinp : gridyback) = y * UIF_M2DSU;
}

int loadfont(void *, const char *name)
{
    return l_readfont(name);
}

double planws(void *, int which)
{
    // The order of this table must match the numbering of the UIF_WS constants, since which is
    // used as its index after the range test.
    const double v[] = {cp.wslx, cp.wsly, cp.wsux, cp.wsuy, cp.wsox, cp.wsoy};
    return which >= UIF_WSLX && which <= UIF_WSNY ? v[which] * UIF_DSU2M : 0.0;
}

int askdist(void *, double *v, const char *prompt, int mode)
{
    double d = *v * UIF_M2DSU;
    // A cancelled prompt leaves the caller's value as it was.
    if (getdist(&d, prompt, mode == 1 ? 1 : 0) != 0)
        return -1;
    *v = d * UIF_DSU2M;
    return 0;
}

// A point for a User Language program: metres, from (x, y), with a line
// from there in the preferred layer's colour when line is set.
int hookinpoint(void *, double x, double y, double *xo, double *yo, int line)
{
    double rx = x * UIF_M2DSU, ry = y * UIF_M2DSU;
    // The chosen point is taken from hg_mswsx and hg_mswsy, and only after a result of 0.
    int r = inpointlay(-1, rx, ry, line ? pickpreflay : LAY_NOTSET);
    if (r != 0)
        return -1;
    *xo = hg_mswsx * UIF_DSU2M;
    *yo = hg_mswsy * UIF_DSU2M;
    return 0;
}

void clearws(void *)
{
    hg_clrwstext();
}

void prtwsstr(void *, const char *text)
{
    hg_prtwstermstr(text);
}

int hookloadcoltab(void *, const char *name)
{
    return vf_loadcoltab(name);
}

int getcolor(void *, int code)
{
    return laypurecolcode(code);
}

int hooksetcolor(void *, int code, int col)
{
    if (setcolor(code, col) == 0 && !hg_wtextflag)
        updatescreen();
    return 0;
}

void hookupdatescreen(void *)
{
    if (planclass >= 0)
        updatescreen();
}

void hookrebuildscreen(void *)
{
    rebuildscreen();
}

} // namespace

// Overwrites these members whatever they held, so a program that wants its own version of one must
// set it after this call.
void vf_framehooks(uif_hookset *h)
{
    h->loadcoltab = hookloadcoltab;
    h->getcolor = getcolor;
    h->setcolor = hooksetcolor;
    h->updatescreen = hookupdatescreen;
    h->rebuildscreen = hookrebuildscreen;
    h->getgrid = getgrid;
    h->setgrid = setgrid;
    h->loadfont = loadfont;
    h->planws = planws;
    h->getdist = askdist;
    h->inpoint = hookinpoint;
    h->clearws = clearws;
    h->prtwsstr = prtwsstr;
    h->chkchgpermit = chkchgpermit;
}

void vf_idle(void *)
{
    hg_waitevent();
    checkautosave();
    if (hg_testresize())
        rebuildscreen();
    if (hg_testrepos())
        setwinmid(hg_rcx, hg_rcy);
}
