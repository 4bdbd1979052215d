// Host program hooks: the installed set, its defaults and the calls the
// shared modules make through it.
#include "ulang/ulhooks.h"

#include "base/filesys.h"
#include "ulang/ulfctkvb.h"

// Passes calls of the shared code to the installed hook set with its context pointer, or answers
// with a fixed default when the hook is null. The set is one global, so a change through
// uif_sethooks takes effect at the next call. Text output also depends on uif_ultextflag: the
// first print clears the workspace and sets it, later prints add to that text, and a screen update
// lowers it again.
int anglockdis, griddis, cddispmode;
int menufctentnum = -1;
int uif_ultextflag;

uif_hookset uif_hooks;

void uif_sethooks(const uif_hookset *h)
{
    // A null argument gives a value-initialised set with all hooks null, which selects the
    // defaults below.
    uif_hooks = h ? *h : uif_hookset{};
}

void uif_reset()
{
    anglockdis = griddis = cddispmode = 0;
    menufctentnum = -1;
    uif_ultextflag = 0;
}

int runmenufct(int prev, int code, int ulflag)
{
    // 255 lies outside the hook's own results 0, 1 and -1, so a caller can tell that no menu
    // exists.
    if (!uif_hooks.runmenufct)
        return 255;
    return uif_hooks.runmenufct(uif_hooks.ctx, prev, code, ulflag);
}

void uif_bldmainmenu()
{
    if (uif_hooks.bldmainmenu)
        uif_hooks.bldmainmenu(uif_hooks.ctx);
}

int loadcoltab(const char *name)
{
    if (!uif_hooks.loadcoltab) {
        // The hook's contract is -1 with d_errstat set, so the default must set it too.
        d_errstat = 4;
        return -1;
    }
    return uif_hooks.loadcoltab(uif_hooks.ctx, name);
}

int uif_getcolor(int item)
{
    return uif_hooks.getcolor ? uif_hooks.getcolor(uif_hooks.ctx, item) : 0;
}

int uif_setcolor(int item, int col)
{
    return uif_hooks.setcolor ? uif_hooks.setcolor(uif_hooks.ctx, item, col) : 0;
}

static void getgrid(int which, double *x, double *y)
{
    *x = *y = 0;
    // Both results are zeroed beforehand, so without a hook the caller reads 0 and not stale
    // values.
    if (uif_hooks.getgrid)
        uif_hooks.getgrid(uif_hooks.ctx, which, x, y);
}

void uif_getbackgrid(double *x, double *y)
{
    getgrid(0, x, y);
}

void uif_getinpgrid(double *x, double *y)
{
    getgrid(1, x, y);
}

void uif_setbackgrid(double x, double y)
{
    if (uif_hooks.setgrid)
        uif_hooks.setgrid(uif_hooks.ctx, 0, x, y);
}

void uif_setinpgrid(double x, double y)
{
    if (uif_hooks.setgrid)
        uif_hooks.setgrid(uif_hooks.ctx, 1, x, y);
}

int uif_loadelem(const char *file, int cls, const char *name)
{
    // The default -2 is the hook's code for a class that is not editable, distinct from a failed
    // load (-1).
    return uif_hooks.loadelem ? uif_hooks.loadelem(uif_hooks.ctx, file, cls, name) : -2;
}

int uif_saveelem(const char *file, const char *name)
{
    if (!uif_hooks.saveelem) {
        d_errstat = 7;
        return -1;
    }
    return uif_hooks.saveelem(uif_hooks.ctx, file, name);
}

int uif_loadfont(const char *name)
{
    if (!uif_hooks.loadfont) {
        d_errstat = 4;
        return -1;
    }
    return uif_hooks.loadfont(uif_hooks.ctx, name);
}

static double planws(int which)
{
    return uif_hooks.planws ? uif_hooks.planws(uif_hooks.ctx, which) : 0.0;
}

double uif_planwslx()
{
    return planws(UIF_WSLX);
}

double uif_planwsly()
{
    return planws(UIF_WSLY);
}

double uif_planwsux()
{
    return planws(UIF_WSUX);
}

double uif_planwsuy()
{
    return planws(UIF_WSUY);
}

double uif_planwsnx()
{
    return planws(UIF_WSNX);
}

double uif_planwsny()
{
    return planws(UIF_WSNY);
}

int uif_inpoint(double x, double y, double *xo, double *yo, int line)
{
    if (!uif_hooks.inpoint)
        return -1;
    return uif_hooks.inpoint(uif_hooks.ctx, x, y, xo, yo, line);
}

int uif_getdist(double *v, const char *prompt, int mode)
{
    if (!uif_hooks.getdist)
        return -1;
    return uif_hooks.getdist(uif_hooks.ctx, v, prompt, mode);
}

// Metres to database units: 0.0254 m (one inch) gives 960.
void uif_convmspos(double x, double y, double *xo, double *yo)
{
    *xo = x * UIF_M2DSU;
    *yo = y * UIF_M2DSU;
}

double uif_m2dsu()
{
    return UIF_M2DSU;
}

double uif_dsu2m()
{
    return UIF_DSU2M;
}

void uif_clearws()
{
    // Raised even without a hook, so that uif_prtwsstr does not clear again before each further
    // text.
    uif_ultextflag = 1;
    if (uif_hooks.clearws)
        uif_hooks.clearws(uif_hooks.ctx);
}

void uif_prtwsstr(const char *text)
{
    if (!uif_ultextflag)
        uif_clearws();
    if (uif_hooks.prtwsstr)
        uif_hooks.prtwsstr(uif_hooks.ctx, text);
}

void uif_updatescreen()
{
    uif_ultextflag = 0;
    if (uif_hooks.updatescreen)
        uif_hooks.updatescreen(uif_hooks.ctx);
}

void uif_rebuildscreen()
{
    if (uif_hooks.rebuildscreen)
        uif_hooks.rebuildscreen(uif_hooks.ctx);
}

int uif_chkchgpermit()
{
    if (uif_hooks.chkchgpermit)
        return uif_hooks.chkchgpermit(uif_hooks.ctx);
    // The condition groups as a whole before the ?: so -1 (no menu function) and 100 to 199 allow
    // the change, while 50 or 200 refuse it.
    return menufctentnum < 0 || (menufctentnum >= 100 && menufctentnum <= 199) ? 0 : -1;
}

int ul_reghost()
{
    // Stops at the first failure: ul_regosc is not called when ul_regkvb fails.
    return ul_regkvb() < 0 || ul_regosc() < 0 ? -1 : 0;
}

void uif_getelemstate(uif_elemstate *st)
{
    if (uif_hooks.elemstate) {
        uif_hooks.elemstate(uif_hooks.ctx, st);
        return;
    }
    *st = uif_elemstate{planclass, planname, pfname, unsavedplan, fontname, fontcharcnt};
}
