// Test host of the kvb_ and console functions: memory raster, menus and
// stub hooks.
#include "ulang/testhost/ulkvbhost.h"
#include "ulang/testhost/ulrun.h"

#include <stdio.h>
#include <string.h>

#include "base/filesys.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "layout/geometry/polybuf.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

// Answers the screen, menu and input calls of User Language programs without a window system.
// ulkvb_start opens the raster through a seam, resets the shared state (hs, the plan and font
// globals, ulkvb_lastmenu) and installs the stub hooks. ulkvb_run then runs a program, whose calls
// reach those stubs; values they set stay in hs or the globals, where later calls find them.
// ulkvb_stop clears the queues and takes seams and hooks out again.
int ulkvb_lastmenu = -1;

namespace {

struct hoststate {
    int colours[100];
    double grid[2][2];
};
hoststate hs;

void openraster(void *)
{
    if (gr_initraster(800, 600, 24) == 0) {
        grs.winxdim = 800;
        grs.winydim = 600;
    }
}

void definemenus(void *)
{
    ulkvb_definemenus();
}

int runmenu(void *, int, int code, int)
{
    // Stored before the answer is chosen, so ulkvb_lastmenu also shows 999, the one code answered
    // with 255.
    ulkvb_lastmenu = code;
    return code == 999 ? 255 : 0;
}

int loadcol(void *, const char *name)
{
    d_errstat = 3;
    return strcmp(name, "standard") == 0 ? 0 : -1;
}

int getcol(void *, int item)
{
    return item >= 0 && item < 100 ? hs.colours[item] : 0;
}

int setcol(void *, int item, int col)
{
    // A colour outside -16 to 15 is stored as 0, so setting 16 reads back as 0. An item outside 0
    // to 99 changes nothing, yet the answer is still 0.
    if (item >= 0 && item < 100)
        hs.colours[item] = col < -16 || col > 15 ? 0 : col;
    return 0;
}

// The row is picked without a check, so which must be 0 or 1; the same holds for setgrid.
void getgrid(void *, int which, double *x, double *y)
{
    *x = hs.grid[which][0];
    *y = hs.grid[which][1];
}

void setgrid(void *, int which, double x, double y)
{
    hs.grid[which][0] = x;
    hs.grid[which][1] = y;
}

int loadelem(void *, const char *file, int cls, const char *name)
{
    // Checked before anything is written, so a refused class leaves the plan globals as they were.
    if (cls < 100 || cls > 103)
        return -2;
    planclass = cls;
    snprintf(planname, sizeof planname, "%s", name);
    snprintf(pfname, sizeof pfname, "%s", file);
    return 0;
}

int saveelem(void *, const char *file, const char *)
{
    if (strcmp(file, "full.ddb") == 0) {
        d_errstat = 1;
        return -1;
    }
    return 0;
}

int loadfont(void *, const char *name)
{
    if (strcmp(name, "std") == 0) {
        snprintf(fontname, sizeof fontname, "%s", name);
        fontcharcnt = 96;
        return 0;
    }
    d_errstat = strcmp(name, "nomem") == 0 ? 1 : 3;
    return -1;
}

double planws(void *, int which)
{
    // Lower x and y, upper x and y, then the origin's x and y; which must be 0 to 5.
    static const double ws[] = {0, 0, 0.1, 0.08, 0.01, 0.02};
    return ws[which];
}

int inpoint(void *, double x, double y, double *xo, double *yo, int line)
{
    if (!line)
        return -1;
    *xo = x + 0.001;
    *yo = y + 0.002;
    return 0;
}

int getdist(void *, double *v, const char *, int mode)
{
    // A value of -3 becomes -6 in mode 1; in another mode the call returns -1 and leaves *v alone.
    if (*v < 0 && mode != 1)
        return -1;
    *v *= 2;
    return 0;
}

void prtwsstr(void *, const char *text)
{
    if (FILE *f = fopen("ws.txt", "ab")) {
        fputs(text, f);
        fclose(f);
    }
}

void rebuild(void *)
{
    initwindim();
}

// The user answers every wait that found nothing queued with Escape: the
// wait is cancelled, and so are the next few (the layer's cancel request).
void cancelwait(void *)
{
    grs.keybuf = 27;
}

} // namespace

void ulkvb_definemenus()
{
    hg_startdef(0);
    hg_defmenu(50, 1);
    const char *mains[] = {"&Datei", "&Ansicht", "&Ende", "", "", ""};
    for (int i = 0; i < 6; i++)
        hg_dmenutext(i, mains[i]);
    hg_dmenuend();
    hg_defmenu(52, 3);
    for (int i = 0; i < 15; i++)
        hg_dmenudyn(i);
    hg_dmenuend();
    hg_enddef();
}

int ulkvb_start()
{
    // The seam has to be set before hg_init, which opens the window through it. openraster returns
    // nothing, so a failed raster shows only in the gr_rasterof check below.
    hg_seams s = {};
    s.openwin = openraster;
    hg_defseams(&s);
    hg_init();
    if (!gr_rasterof(gr_devwindow))
        return -1;
    hg_idle = {nullptr, cancelwait};
    uif_reset();
    hs = {};
    for (int i = 0; i < 100; i++)
        hs.colours[i] = i % 16;
    planclass = -1;
    planname[0] = pfname[0] = fontname[0] = 0;
    fontcharcnt = 0;
    unsavedplan = 0;
    ulkvb_lastmenu = -1;
    uif_hookset h = {};
    h.runmenufct = runmenu;
    h.bldmainmenu = definemenus;
    h.loadcoltab = loadcol;
    h.getcolor = getcol;
    h.setcolor = setcol;
    h.getgrid = getgrid;
    h.setgrid = setgrid;
    h.loadelem = loadelem;
    h.saveelem = saveelem;
    h.loadfont = loadfont;
    h.planws = planws;
    h.inpoint = inpoint;
    h.getdist = getdist;
    h.prtwsstr = prtwsstr;
    h.rebuildscreen = rebuild;
    uif_sethooks(&h);
    definemenus(nullptr);
    return 0;
}

void ulkvb_stop()
{
    usp_reset();
    p_clearpoly();
    hg_clriactqueue();
    // A cancel request or an Escape left over from cancelwait would otherwise cancel the first
    // waits after the next start.
    mcancelreqcnt = 0;
    grs.keybuf = 0;
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
    hg_clrtoolbar(1);
    hg_endwstext();
    initmenu();
    gr_termraster();
    hg_defseams(nullptr);
    hg_idle = {};
    uif_sethooks(nullptr);
    uif_reset();
    planclass = -1;
}

int ulkvb_run(const char *file, const char *name, int *errstat, int *pc)
{
    return ulrun_prog(file, name, ULKVB_CALLER, errstat, pc);
}
