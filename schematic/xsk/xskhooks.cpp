// Schematic editor: the program-frame hooks, the User Language binding and
// the editor's index access.
#include "schematic/xsk/xskhooks.h"

#include <stdio.h>
#include <string.h>

#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capfont.h"
#include "schematic/capkern.h"
#include "schematic/capsetup.h"
#include "schematic/ulfct/ulfctcapidx.h"
#include "schematic/ulfct/ulfctcap.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskulfct.h"
#include "schematic/xsk/xskview.h"
#include "ulang/ulfct.h"
#include "ulang/ulstd.h"

namespace xsk {

// Connects the schematic editor to the program frame and to the User Language. xskhookset fills
// the frame's hook table with thin adapters that convert units and pass calls on to the editor or
// the capture model. Screen actions go through xskdisp, whose entries may be null; every call
// tests its entry first, so loading and saving also work without a display. xskulinit registers
// the language functions and index access, and xskhooksreset empties xskdisp again.
xsk_dispfns xskdisp;

namespace {

// ---- Hooks -------------------------------------------------------------------------

int hookmenufct(void *, int, int code, int ulflag)
{
    return runmenufct(code, ulflag);
}

// The loaded element as the kvb_ functions read it: the capture model's.
void hookelemstate(void *, uif_elemstate *st)
{
    st->planclass = schematic::planclass;
    st->planname = schematic::planname;
    st->pfname = schematic::pfname;
    st->unsavedplan = schematic::unsavedplan;
    st->fontname = schematic::fontname;
    st->fontcharcnt = schematic::fontcharcnt;
}

int hookloadcoltab(void *, const char *name)
{
    if (!xskdisp.loadcoltab) {
        d_errstat = 7;
        return -1;
    }
    return xskdisp.loadcoltab(name);
}

// A nonzero which selects the input grid, zero the background grid. setgrid follows the same rule
// with the inverse factor.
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
    return schematic::c_readfont(name);
}

double planws(void *, int which)
{
    const schematic::cap_plan_header &p = schematic::cp;
    // The order must match the UIF_WSLX to UIF_WSNY codes, which index this array directly. A code
    // outside that range yields 0.0.
    const double v[] = {p.xl, p.yl, p.xu, p.yu, p.nx, p.ny};
    return which >= UIF_WSLX && which <= UIF_WSNY ? v[which] * UIF_DSU2M : 0.0;
}

// Converts to editor units for the prompt and back. The caller's value is written only on success,
// so a cancelled prompt leaves it exactly as it was, without rounding.
int askdist(void *, double *v, const char *prompt, int mode)
{
    double d = *v * UIF_M2DSU;
    int r = getdist(&d, prompt, mode == 1 ? 1 : 0);
    if (r == 0)
        *v = d * UIF_DSU2M;
    return r;
}

void clearws(void *)
{
    hg_clrwstext();
}

void prtwsstr(void *, const char *text)
{
    hg_prtwstermstr(text);
}

void hookupdatescreen(void *)
{
    // A negative class means there is no element to draw. hookrebuildscreen makes no such test.
    if (schematic::planclass >= 0 && xskdisp.updatescreen)
        xskdisp.updatescreen();
}

void hookrebuildscreen(void *)
{
    if (xskdisp.rebuildscreen)
        xskdisp.rebuildscreen();
}

} // namespace

// ---- The hooks as functions ------------------------------------------------------------

int xskgetcolor(int item)
{
    return item >= 0 && item < XSK_NITEMCOL ? itemcoltab[item] : 0;
}

// An unknown item is ignored, also with result 0. Colours are limited to 0 to 15, so 20 becomes 15
// and -3 becomes 0. No redraw happens while hg_wtextflag is set.
int xsksetcolor(int item, int col)
{
    if (item < 0 || item >= XSK_NITEMCOL)
        return 0;
    itemcoltab[item] = col < 0 ? 0 : col > 15 ? 15 : col;
    if (!hg_wtextflag && xskdisp.updatescreen)
        xskdisp.updatescreen();
    return 0;
}

// Returns -1 without a display function or when no point was entered; xo and yo are then not
// written.
int xskinpoint(double x, double y, double *xo, double *yo, int rubber)
{
    if (!xskdisp.inpoint)
        return -1;
    const schematic::cap_plan_header &p = schematic::cp;
    double sx = x * UIF_M2DSU, sy = y * UIF_M2DSU;
    // Only the start point is forced into the workspace; the entered point is returned as it
    // comes.
    sx = sx < p.xl ? p.xl : sx > p.xu ? p.xu : sx;
    sy = sy < p.yl ? p.yl : sy > p.yu ? p.yu : sy;
    if (xskdisp.inpoint(sx, sy, rubber) != 0)
        return -1;
    *xo = hg_mswsx * UIF_DSU2M;
    *yo = hg_mswsy * UIF_DSU2M;
    return 0;
}

// Returns -2 for a class outside 800 to 803, -1 on failure, 0 when all is loaded, and CAP_LDNOFONT
// or CAP_LDMISSMAC when the element is loaded but a font or macros are missing.
int xskloadelem(const char *file, int cls, const char *name)
{
    if (cls < 800 || cls > 803)
        return -2;
    if (menufctactive != 0)
        return -1;
    // Local copies, because vi_formname changes the names in place. A null name becomes an empty
    // one, and one that is too long is cut off.
    char f[XSK_MAXPATH + 1], n[XSK_MAXNAME + 1];
    snprintf(f, sizeof f, "%s", file ? file : "");
    snprintf(n, sizeof n, "%s", name ? name : "");
    vi_formname(f);
    vi_formname(n);
    if (xskdisp.grpclearhl)
        xskdisp.grpclearhl();
    if (xskdisp.autosaverestart)
        xskdisp.autosaverestart();
    // A set that is not there leaves the settings as they are.
    partoset();
    int par = schematic::cs_loadcappar(f, cls, n, schematic::modparsetfld);
    // Saved because the calls that follow may overwrite d_errstat. The parameter error is held
    // back to the end, so it does not keep the element from being loaded.
    int parerr = d_errstat;
    if (xskdisp.pardepsetup)
        xskdisp.pardepsetup();
    int r = schematic::c_loadelem(f, cls, n, 0, 0.0, 0.0, 0.0, 0);
    if (r == CAP_LDNOFONT) {
        misscharfont();
    } else if (r == CAP_LDMISSMAC) {
        incompmacs();
    } else if (r != 0) {
        vi_fileerr();
        return -1;
    }
    int old = menufctentnum;
    // The entry number is changed just for the load event and the steps tied to it, and must be
    // restored before genpostproc.
    menufctentnum = 101;
    eusercall(XSK_ULKEY, XSK_EVLOAD);
    if (xskdisp.overview)
        xskdisp.overview();
    hg_defelemclass(cls);
    menufctentnum = old;
    if (genpostproc() != 0)
        return -1;
    if (par != 0) {
        d_errstat = parerr;
        vi_fileerr();
        return -1;
    }
    // The other results have already shown their own message above.
    if (r == 0)
        hg_prtdialog(xskmsg("MSGLOADDONE"));
    return r;
}

// Refuses with d_errstat set while a menu function is active or after memory ran out; the memory
// case decides the code if both hold. The save event runs before the element is written, so
// changes made by its program are saved too.
int xsksaveelem(const char *file, const char *name)
{
    if (menufctactive > 0 || vi_outmemflag) {
        d_errstat = vi_outmemflag ? 1 : 7;
        return -1;
    }
    if (genpostproc() != 0)
        return -1;
    eusercall(XSK_ULKEY, XSK_EVSAVE);
    int r = schematic::c_saveelem(file, name, 0, 0.0, 0.0);
    if (r != 0)
        return r;
    // Parameters are stored for class 800 only, and after the element itself. partoset must come
    // first, as it brings modparsetfld up to date.
    if (schematic::planclass == 800) {
        partoset();
        if (schematic::cs_storepar(file, name, schematic::modparsetfld) != 0)
            return -1;
    }
    return 0;
}

// Clears the whole table first, so a hook not set here is empty rather than left over. The lambdas
// merely drop the context pointer, which no hook in this table uses.
void xskhookset(uif_hookset *h)
{
    *h = {};
    h->runmenufct = hookmenufct;
    h->bldmainmenu = [](void *) { bldmainmenu(); };
    h->loadcoltab = hookloadcoltab;
    h->getcolor = [](void *, int item) { return xskgetcolor(item); };
    h->setcolor = [](void *, int item, int col) { return xsksetcolor(item, col); };
    h->getgrid = getgrid;
    h->setgrid = setgrid;
    h->loadelem = [](void *, const char *f, int c, const char *n) { return xskloadelem(f, c, n); };
    h->saveelem = [](void *, const char *f, const char *n) { return xsksaveelem(f, n); };
    h->loadfont = loadfont;
    h->planws = planws;
    h->inpoint = [](void *, double x, double y, double *xo, double *yo, int line) {
        return xskinpoint(x, y, xo, yo, line);
    };
    h->getdist = askdist;
    h->clearws = clearws;
    h->prtwsstr = prtwsstr;
    h->updatescreen = hookupdatescreen;
    h->rebuildscreen = hookrebuildscreen;
    h->chkchgpermit = [](void *) { return chkchgpermit(); };
    h->elemstate = hookelemstate;
}

// Index access is installed only when both function sets are registered; otherwise the result is
// -1.
int xskulinit()
{
    if (schematic::cap_regfcts() < 0 || xskulfctinit() < 0)
        return -1;
    schematic::cap_idxreset();
    // Static, so the table stays valid after the return, since its address is handed over.
    static const ul_idxfcts set = {schematic::cap_castoiv, schematic::cap_getidx,
                                   schematic::cap_getidxof, schematic::cap_loadiv,
                                   schematic::cap_loadoiv, nullptr};
    uli_setidxfcts(&set);
    return 0;
}

void xskhooksreset()
{
    // From here on the hooks take their null paths: xskinpoint returns -1, loading a colour table
    // fails, and screen updates do nothing.
    xskdisp = {};
}

} // namespace xsk
