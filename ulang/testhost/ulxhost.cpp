// ulxhost: window, menus, hooks and the menu loop.
#include "ulang/testhost/ulxhost.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "ulang/testhost/ulkvbhost.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

namespace {

// Runs User Language programs from a real window. ulx_open sets up window, hooks, menus and
// interpreter in that order; ulx_mainloop then sends keys straight to ulx_runprog and menu codes
// through runmenufct to runmenu, which may call ulx_runprog in turn. A program can itself ask for
// a menu function, so runmenu is re-entered, and depth and menufctentnum track the nesting.
int depth;          // menu functions running

void definemenus(void *)
{
    ulkvb_definemenus();
    hg_showmenu(50);
}

int runmenu(void *, int, int code, int)
{
    // Only one nested call is allowed, and only for codes 1 to 199: a program started from a menu
    // entry (depth 1) may ask for 120, but a further call at depth 2 gets -1.
    if (depth > 0 && (code < 1 || code > 199 || depth > 1))
        return -1;
    int old = menufctentnum, r = 0;
    menufctentnum = code;
    depth++;
    if (code == ULX_END) {
        r = 1;
    } else if (code == ULX_CONFIRM) {
        ul_value v = nullval;
        uli_setint(&v, vi_confirm());
        ul_varset("confirm", &v);
    } else if (code >= UL_MENUSELBASE && usp_isulselcode(code)) {
        // The result is dropped because ulx_runprog has already shown any error in the dialog
        // line.
        ulx_runprog(code, -1, 0);
    } else {
        r = 255;
    }
    depth--;
    menufctentnum = old;
    hg_clriactqueue();
    return r;
}

void prtwsstr(void *, const char *text)
{
    hg_prtwstermstr(text);
}

void clearws(void *)
{
    hg_clrwstext();
}

void updatescreen(void *)
{
    hg_endwstext();
    hg_clearws();
}

void rebuild(void *)
{
    initwindim();
    mprepscreen();
    hg_showmenu(50);
}

int inpoint(void *, double, double, double *xo, double *yo, int)
{
    int code = hg_wsmouse();
    // Without this bit the input counts as cancelled, and *xo and *yo stay unset.
    if (!(code & 16))
        return -1;
    *xo = hg_mswsx * uif_dsu2m();
    *yo = hg_mswsy * uif_dsu2m();
    return 0;
}

} // namespace

int ulx_open()
{
    hg_defseams(nullptr);
    hg_init();
    if (!gr_dispid)
        return -1;
    uif_reset();
    uif_hookset h = {};
    h.runmenufct = runmenu;
    h.bldmainmenu = definemenus;
    h.prtwsstr = prtwsstr;
    h.clearws = clearws;
    h.updatescreen = updatescreen;
    h.rebuildscreen = rebuild;
    h.inpoint = inpoint;
    uif_sethooks(&h);
    definemenus(nullptr);
    uli_reset(ULKVB_CALLER);
    return uli_regcommon();
}

int ulx_runprog(int sel, int key, int startup)
{
    char name[UL_MAXPRGNAME + 1];
    if (usp_getprgname(sel, key, startup, ULX_SHORTNAME, name) != 0)
        return 0;
    char file[CH_MAXDIR + 16];
    // No separator is added, so vs_progdir must end in a slash: "/t/" gives "/t/kprefs.dat".
    snprintf(file, sizeof file, "%skprefs.dat", vs_progdir);
    if (uli_progload(file, name) < 0) {
        int e = uli_errstat;
        uli_progunload(name);
        if (e == 3)
            return 0;          // no such program: nothing to run
        char msg[80];
        snprintf(msg, sizeof msg, "UL(%4d): Programm '%.20s' nicht ladbar!", e, name);
        hg_prtdialog(msg);
        return -1;
    }
    int r = uli_progrun(name);
    // Both are copied before uli_progunload, which could change them.
    int e = uli_errstat, pc = uli_curpc;
    uli_progunload(name);
    if (r < 0) {
        char msg[80];
        snprintf(msg, sizeof msg, "UL(%4d): Fehler %d!", pc < 0 ? 0 : pc, e);
        hg_prtdialog(msg);
        return -1;
    }
    return 0;
}

int ulx_mainloop()
{
    ulx_runprog(-1, -1, 1);
    for (;;) {
        if (uif_ultextflag == 0)
            hg_showmenu(50);
        int code = hg_getmainmenusel(1);
        // A key press, not a menu choice: code is ignored, and a key without a program does
        // nothing.
        if (hg_msmenuchar > 0 && hg_msmenustat == 0) {
            if (usp_isulkey(hg_msmenuchar))
                ulx_runprog(-1, hg_msmenuchar, 0);
            continue;
        }
        if (code < 0 || code == HG_CANCELSEL)
            continue;
        // runmenu answers 1 for ULX_END alone; errors and unknown codes keep the loop going.
        if (runmenufct(code, code, 0) == 1)
            break;
        hg_clriactqueue();
    }
    return 0;
}

void ulx_close()
{
    usp_reset();
    hg_clriactqueue();
    initmenu();
    if (gr_dispid)
        hg_term();
    hg_defseams(nullptr);
    uif_sethooks(nullptr);
    uif_reset();
    uli_reset(ULKVB_CALLER);
}
