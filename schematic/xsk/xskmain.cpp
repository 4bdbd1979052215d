// Schematic editor: start-up, main loop and post-processing.
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "schematic/caprule.h"
#include "schematic/capsetup.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

namespace xsk {

namespace {

// Starts the schematic editor, runs its main menu and brings the display up to date after changes.
// xskmain calls xskstart, an optional callback, xskloop and xskstop in that order. xskloop enters
// runmainmenu, which takes codes from stdmenumouse and hands them to runmenufct until that returns
// 1. stdmenumouse also serves the submenus of the placing functions and runs User Language
// programs on the way. genpostproc rebuilds the figure list and redraws what changed.
const char *const banner[] = {
    "******************************",
    "*                            *",
    "*    Zandrok Cirquamaster    *",
    "*     Schematic  Editor      *",
    "*          XSK V4.0          *",
    "*                            *",
    "******************************",
    nullptr,
};

} // namespace

// Load function for an element named on the command line. While it is null, runmainmenu opens the
// menu without loading.
int (*startload)(const char *file, const char *name) = nullptr;

// The banner is centred from its line count and its longest line: 7 lines of 30 columns in a
// window of 25 by 80 start at row 9, column 25. A window smaller than the banner starts at 0.
void prtcopyright()
{
    int n = 0, width = 0;
    for (; banner[n]; n++) {
        int l = (int)strlen(banner[n]);
        if (l > width)
            width = l;
    }
    hg_clrwstext();
    int row = (hg_twrows - n) / 2, col = (hg_twcols - width) / 2;
    if (row < 0)
        row = 0;
    if (col < 0)
        col = 0;
    for (int i = 0; i < n; i++)
        hg_prtwstext(row + i, col, banner[i]);
    // With the flag cleared, genpostproc does not take the banner for text output that has to be
    // painted over.
    hg_wtextflag = 0;
}

// ---- Start-up -------------------------------------------------------------------------

int xskstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    initmsgtab();
    // No message table is loaded yet: the built-in text.
    ch_startargs(n, v, XSK_RUNMARKER, xskmsg("MSGINVCALL"));
    if (la_loadlngtab("xskmsg", xskmsgtab) != 0)
        return -1;
    schematic::pfname[0] = 0;
    // Both error returns up to here come before hg_init, so xskmain can leave without xskstop.
    if (vi_init(schematic::pfname, schematic::planname) != 0)
        return -1;
    hg_init();
    schematic::c_initcap();
    initedstat();
    schematic::cs_loadsetup();
    ulbind();
    prtcopyright();
    initlibpaths();
    initplotstat();
    initwinzoom();
    eloadctab(1, XSK_STDCOLTAB);
    // The project file is known from here on even if no element is to be loaded with it.
    if (n >= 4)
        snprintf(schematic::pfname, sizeof schematic::pfname, "%s", v[3]);
    return 0;
}

void xskloop(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    // Exactly five parameters request a load of element v[4] from file v[3]; four just pass the
    // file name on.
    runmainmenu(n == 5, n >= 4 ? v[3] : "", n == 5 ? v[4] : "");
}

void xskstop()
{
    hg_term();
}

// Returns -1 without the callback and without xskstop if the start fails. The callback runs once,
// after the set-up and before the main menu.
int xskmain(int argc, char **argv, void (*started)(void *ctx), void *ctx)
{
    if (xskstart(argc, argv) != 0)
        return -1;
    if (started)
        started(ctx);
    xskloop(argc, argv);
    xskstop();
    return 0;
}

// ---- Main loop ------------------------------------------------------------------------

int stdmenumouse(int menu, int defcode, int dispflag)
{
    if (menu != XSK_MAINMENU)
        hg_setdefmenusel(menu, defcode);
    int code;
    for (;;) {
        code = menu == XSK_MAINMENU ? hg_getmainmenusel(3) : hg_getsubmenusel(menu, 3);
        // No selection gives the default code. A submenu remembers a real selection as its new
        // default, so it is preset when the loop shows the menu again.
        if (code < 0)
            code = defcode;
        else if (menu != XSK_MAINMENU)
            hg_setdefmenusel(menu, code);
        if (hg_msextevtnum >= 0)
            continue;
        if (hg_msmenuchar > 0) {
            int key = hg_msmenuchar;
            if (usp_isulkey(key)) {
                eusercall(XSK_ULKEY, key);
            } else if (menu == XSK_MAINMENU && (key == XSK_UNDOKEY || key == XSK_REDOKEY)) {
                // Straight to the dispatcher: a key program would open an
                // undo step of its own first and so drop the step to undo
                // or the redo history.
                code = key == XSK_UNDOKEY ? XSK_CODEUNDO : XSK_CODEREDO;
                break;
            }
            continue;
        }
        if ((hg_msmenustat & XSK_DISPBUTTON) && dispflag) {
            rundispmenu();
            continue;
        }
        break;
    }
    // The main menu hands User Language codes on to its caller. In a submenu the program runs
    // here, and XSK_CODEREPEAT tells the caller to ask again.
    if (code < UL_MENUSELBASE || menu == XSK_MAINMENU)
        return code;
    if (usp_isulselcode(code))
        eusercall(XSK_ULMENU, code);
    return XSK_CODEREPEAT;
}

void runmainmenu(int loadflag, const char *file, const char *name)
{
    bldmainmenu();
    menufctactive = 0;
    menufctentnum = -1;
    selsubmenu = XSK_FILEPULLDOWN;
    hg_setdefmenusel(XSK_MAINMENU, XSK_CODELOAD);
    hg_showmenu(selsubmenu);
    runulstartup();
    for (;;) {
        rangerelflag = 0;
        if (vi_outmemflag)
            selsubmenu = XSK_OOMPULLDOWN;
        hg_showmenu(selsubmenu);
        if (loadflag) {
            loadflag = 0;
            if (startload)
                startload(file, name);
        }
        // Out of memory, the menu is read directly, which bypasses the User Language keys and the
        // display menu of stdmenumouse.
        int code = vi_outmemflag ? hg_getmainmenusel(0) : stdmenumouse(XSK_MAINMENU, -1, 1);
        if (!vi_outmemflag) {
            hg_clrdialog();
        } else if (code != XSK_CODEEND && code != XSK_CODESAVE && code != XSK_CODESAVEAS) {
            // Out of memory: only the end and the saves, so that work can be
            // kept and the program ended in order.
            continue;
        }
        int r = runmenufct(code, 0);
        if (r == 1)
            return;
        if (r != 0)
            hg_prtdialog(xskmsg("MSGNOTIMPL"));
    }
}

// ---- Post-processing ---------------------------------------------------------------------

int genpostproc()
{
    if (hg_wtextflag) {
        if (schematic::planclass < 0)
            prtcopyright();
        else
            updatescreen();
    }
    // 0 means nothing to redraw, 1 a changed list, and other values end in the size error message.
    int r = schematic::c_setupflist();
    if (r == 1) {
        // What the change touched is drawn again: the figures whose net
        // markers changed, then those marked for redisplay.
        hg_defelembounds(schematic::cp.xl, schematic::cp.yl, schematic::cp.xu,
                         schematic::cp.yu);
        if (schematic::planclass == 800)
            updmarkscr();
        updredisp();
    } else if (r != 0) {
        vi_sizeerr();
        return -1;
    }
    if (schematic::c_chkruleerr() != 0)
        ruleerr();
    return 0;
}

int geterrcnt()
{
    int n = 0;
    for (int i = 0; i < schematic::levcnt; i++)
        if (schematic::levlist[i]->errflag)
            n++;
    return n;
}

} // namespace xsk
