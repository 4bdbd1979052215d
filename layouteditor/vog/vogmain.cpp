// Layout editor: start-up, main loop and post-processing.
#include "layouteditor/vog/vog.h"

#include <stdio.h>

#include "base/chainli.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"

namespace vog {

namespace {

int startupload(const char *file, const char *name)
{
    // The load runs with the function counter raised and entry number 200 set, as if called from
    // the menu. Both are put back before genpostproc, which also runs after a failed load; the
    // result returned is that of the load.
    menufctactive++;
    int old = menufctentnum;
    menufctentnum = 200;
    int r = eload(1, file, name);
    menufctentnum = old;
    menufctactive--;
    genpostproc();
    return r;
}

const char *const banner[] = {
    "****************************",
    "*                          *",
    "*   Zandrok Cirquamaster   *",
    "*      Layout Editor       *",
    "*         VOG V4.0         *",
    "*                          *",
    "****************************",
    "",
};

} // namespace

// The main loop loads through this pointer, so the start-up load can be replaced before the loop
// begins. Null turns it off.
int (*startload)(const char *file, const char *name) = startupload;

void vogdescribe()
{
    // Starts zeroed, so a field not set below is 0 or null. The two callbacks are lambdas without
    // captures, which convert to plain function pointers; they ignore their context argument.
    vf_program p = {};
    p.ulprefix = VOG_ULPREFIX;
    p.msgtab = vogmsgtab;
    p.banner = banner;
    p.mlayer = 100;
    p.msigpowlay = 107;
    p.mpurelay = 106;
    p.mtlayer = 135;
    p.mdslayer = 118;
    p.mpoint = 103;
    p.mpowlay = 129;
    p.mgrid = 104;
    p.mdefang = 105;
    p.mmincon = 109;
    p.mgrpelemall = 113;
    p.mgrpelem = 114;
    p.mgrpmode = 115;
    p.mstdwidth = 119;
    p.mlockang = 120;
    p.mundo = 122;
    p.mdoclay = 123;
    p.mdocside = 124;
    p.mpartairl = 125;
    p.mcoordunit = 126;
    p.mtrcitem = 127;
    p.mclass = 130;
    p.meclass = 131;
    p.mmirrvis = 132;
    p.maltph = 136;
    p.mquery = 200;
    p.postproc = [](void *) { return genpostproc(); };
    p.rundispmenu = [](void *) { rundispmenu(); };
    vf_setprogram(&p);
}

// ---- Start-up -------------------------------------------------------------------------

int vogstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    // The order matters: the message table must be set up before ch_startargs, which gets its text
    // for an invalid call from it. The translated texts come in later through la_loadlngtab.
    initmsgtab();
    // No message table is loaded yet: the built-in text.
    ch_startargs(n, v, VOG_RUNMARKER, la_findmsg(vogmsgtab, "MSGINVCALL"));
    vogdescribe();
    if (la_loadlngtab("vogmsg", vogmsgtab) != 0)
        return -1;
    pfname[0] = 0;
    if (vi_init(pfname, planname) != 0)
        return -1;
    hg_idle = {nullptr, vf_idle};
    hg_init();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    lr_initdrc();
    mc_initmincon();
    initedstat();
    vf_resetdisp();
    initwinzoom();
    ls_loadsetup();
    ulbind();
    prtcopyright();
    initlibpaths();
    // Taken over late, after vi_init, which is handed pfname as well and would otherwise come
    // after it. A longer path is cut to the size of the buffer.
    if (n >= 4)
        snprintf(pfname, sizeof pfname, "%s", v[3]);
    eloadctab(1, VF_STDCOLTAB);
    return 0;
}

void vogloop(int argc, char **argv)
{
    // Five arguments are program, marker, program directory, design file and element name, and ask
    // for a load. With four the file is passed along but nothing is loaded; with fewer both
    // strings are empty.
    runmainmenu(argc == 5, argc >= 4 ? argv[3] : "", argc == 5 ? argv[4] : "");
}

void vogstop()
{
    hg_term();
}

int vogmain(int argc, char **argv, void (*started)(void *ctx), void *ctx)
{
    // A failed start returns at once, without the callback, the loop or hg_term. The callback runs
    // once everything is set up but before the main menu, and so before the start-up load.
    if (vogstart(argc, argv) != 0)
        return -1;
    if (started)
        started(ctx);
    vogloop(argc, argv);
    vogstop();
    return 0;
}

// ---- Main loop ------------------------------------------------------------------------

void runmainmenu(int loadflag, const char *file, const char *name)
{
    bldmainmenu();
    menufctactive = 0;
    menufctentnum = -1;
    selsubmenu = 2;
    hg_setdefmenusel(VOG_MAINMENU, 200);
    rangerelflag = 0;
    hg_showmenu(selsubmenu);
    runulstartup();
    for (;;) {
        rangerelflag = 0;
        if (vi_outmemflag)
            selsubmenu = VOG_OOMPULLDOWN;
        hg_showmenu(selsubmenu);
        // Cleared before the load, so that it happens once, in the first round, when the menu is
        // already on the screen.
        if (loadflag) {
            loadflag = 0;
            if (startload)
                startload(file, name);
        }
        // When memory has run out, the code comes from the reduced main menu, and the dialog line
        // is not cleared.
        int code = vi_outmemflag ? hg_getmainmenusel(0) : stdmenumouse(VOG_MAINMENU, -1, 1);
        if (!vi_outmemflag) {
            hg_clrdialog();
        } else if (code != VOG_CODEEND && code != VOG_CODESAVE && code != VOG_CODESAVEAS) {
            // Out of memory: only the end and the saves, so that work can be
            // kept and the program ended in order.
            continue;
        }
        // A result of 1 ends the loop and with it the program, 0 means done, and other values
        // bring up the message that the function is not implemented.
        int r = runmenufct(code, 0);
        if (r == 1)
            return;
        if (r != 0)
            hg_prtdialog(vogmsg("MSGNOTIMPL"));
    }
}

// ---- Post-processing ---------------------------------------------------------------------

int genpostproc()
{
    if (hg_wtextflag) {
        if (planclass < 0)
            prtcopyright();
        else
            updatescreen();
    }
    lr_chkflshcir();
    // 0 means that nothing needs to be worked out again, 1 that the connections, rule check and
    // display below must be brought up to date; other values are failures.
    int r = l_setupflist();
    // A loaded or new element: its rule check is a whole one.
    int whole = vf_newelem;
    vf_newelem = 0;
    // A new element goes through the full pass even if the figure list reports no change.
    if (r == 0 && whole)
        r = 1;
    if (r == 1) {
        hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
        if (mc_minallcon(dispfix) != 0) {
            vi_sizeerr();
            return -1;
        }
        updnewelemdisp();
        // The whole check is for a new element; otherwise the existing result is updated. It comes
        // after mc_minallcon, and the error counts below are read once it is done.
        if ((whole ? lr_newdrc(disperrmark, nullptr) : lr_updatedrc(disperrmark)) != 0) {
            vi_sizeerr();
            return -1;
        }
        updshcirdisp();
        // A negative count is a failure and has to be caught before the sum, where it would just
        // lower the total. Two shorts, three distance violations and one power layer error show as
        // 6.
        int powerr = lr_getpowlayerrcnt();
        if (powerr < 0) {
            vi_sizeerr();
            return -1;
        }
        prterrcnt(lr_getshortcnt() + lr_getdviolcnt() + powerr);
    } else if (r != 0) {
        vi_sizeerr();
        return -1;
    }
    // Reached with and without a recalculation, so rule errors are reported in both cases.
    if (l_chkruleerr() != 0)
        ruleerr();
    return 0;
}

} // namespace vog
