// CAM view: start-up, main loop, post-processing, the idle hook and the
// settings with their defaults.
#include "camview/pv/pv.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "camview/cvdrill.h"
#include "camview/cvmodel.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "ulang/ulhooks.h"

namespace plotsee {

int colassmode, borderline;
// While drawnonce is 0, afterread shows the overview; while reportshown is set, a resize redraws
// the report instead of the drawing.
int drawnonce, reportshown;
// Holds the fourth start parameter, cut to 200 characters, or stays empty; eshell hands it on
// before leaving for the shell.
char pv_projfname[201];

namespace {

const char *const banner[] = {
    "****************************",
    "*                          *",
    "*   Zandrok Cirquamaster   *",
    "*         CAM View         *",
    "*      PLOTSEE V4.0        *",
    "*                          *",
    "****************************",
    "",
};

} // namespace

void pvdescribe()
{
    vf_program p = {};
    p.ulprefix = PV_ULPREFIX;
    p.msgtab = pvmsgtab;
    p.banner = banner;
    // The frame's prompts that this program uses show its option menus.
    p.mpoint = 117;
    p.mgrid = 105;
    p.mlockang = 122;
    p.mcoordunit = 112;
    p.mclass = 115;
    // Both class prompts use menu 115, whose lines efiledir turns into class numbers.
    p.meclass = 115;
    p.postproc = [](void *) { return genpostproc(); };
    p.rundispmenu = [](void *) { rundispmenu(); };
    p.redraw = [](void *) { updatescreen(); };
    vf_setprogram(&p);
}

// Runs at start-up and again from pvreset. Because drawnonce is cleared, the next read shows the
// whole workspace again.
void initsettings()
{
    camview::cv_initsettings();
    colassmode = 0;
    borderline = 0;
    drawnonce = 0;
    reportshown = 0;
    widedrawwidth = 1.5 * VF_MMPERDSU;
    // 48 units are 1/20 inch or 1.27 mm, for the input and the background grid in both directions.
    gridxinp = gridyinp = gridxback = gridyback = 48.0;
    griddis = anglockdis = 0;
    // The CAM view's own colour defaults: drill holes and error marks.
    static const int spc[VOG_NSPCCOL] = {6, 9, 0, 13, 0, 6, 15, 1, 15, 8, 8};
    memcpy(coltbspc, spc, sizeof spc);
}

// ---- Start-up -------------------------------------------------------------------

int pvstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    // The built-in texts have to be in place before the parameters are checked, since the error
    // message is taken from them.
    initmsgtab();
    // Counting the program itself, three entries are required and a fourth, the project name, is
    // optional.
    if (n < 3 || n > 4) {
        printf("%s", la_findmsg(pvmsgtab, "MSGINVCALL"));
        fflush(stdout);
        ch_exit(-1);
    }
    ch_startargs(n, v, PV_RUNMARKER, la_findmsg(pvmsgtab, "MSGINVCALL"));
    pvdescribe();
    if (la_loadlngtab("plotseemsg", pvmsgtab) != 0)
        return -1;
    snprintf(pv_projfname, sizeof pv_projfname, "%s", n == 4 ? v[3] : "");
    if (vi_init(pv_projfname, "") != 0)
        return -1;
    hg_idle = {nullptr, pv_idle};
    hg_init();
    l_initlay();
    initedstat();
    initsettings();
    vf_resetdisp();
    ls_loadsetup();
    initlibpaths();
    l_readfont("standard");
    if (camview::alcinigbdatatab() != 0) {
        vi_sizeerr();
        return -1;
    }
    camview::initgbmasktab();
    pv_defbounds();
    curzoom = 1.0;
    hg_defzoom(1.0);
    // The start window is centred on the workspace bounds, so pv_defbounds must have run before
    // this.
    curwinx = (camview::pwslx + camview::pwsux) / 2;
    curwiny = (camview::pwsly + camview::pwsuy) / 2;
    hg_defwindow(curwinx, curwiny);
    if (ulbind() != 0)
        return -1;
    prtcopyright();
    // A missing colour or aperture table is only reported; the program starts without it. The
    // failures above end the start instead.
    if (vf_loadcoltab("standard") != 0)
        vi_fileerr();
    char cam[CH_MAXDIR + 16];
    snprintf(cam, sizeof cam, "%scam.dat", vs_progdir);
    if (camview::egbloadmasks(cam, "standard") != 0)
        hg_prtdialog(camview::cv_msg);
    return 0;
}

void pvloop()
{
    runmainmenu();
}

void pvstop()
{
    hg_term();
}

int pvmain(int argc, char **argv, void (*started)(void *ctx), void *ctx)
{
    // After a failed start neither the loop nor pvstop runs. The started hook is called between
    // the two phases, when everything is set up but no menu has been read.
    if (pvstart(argc, argv) != 0)
        return -1;
    if (started)
        started(ctx);
    pvloop();
    pvstop();
    return 0;
}

// ---- Main loop -----------------------------------------------------------------

void runmainmenu()
{
    bldmainmenu();
    menufctactive = 0;
    menufctentnum = -1;
    selsubmenu = 2;
    hg_setdefmenusel(PV_MAINMENU, 200);
    hg_showmenu(selsubmenu);
    runulstartup();
    for (;;) {
        // Once memory has run out, the menu is held on one pull-down and each selection except
        // PV_CODEEND is dropped, so the user can only leave.
        if (vi_outmemflag)
            selsubmenu = PV_OOMPULLDOWN;
        hg_showmenu(selsubmenu);
        int code = vi_outmemflag ? hg_getmainmenusel(0) : stdmenumouse(PV_MAINMENU, -1, 1);
        if (vi_outmemflag && code != PV_CODEEND)
            continue;
        hg_clrdialog();
        int r = runmenufct(code, 0);
        // A menu function returns 1 to end the program and 0 when done; other values show the
        // message for a missing function.
        if (r == 1)
            return;
        if (r != 0)
            hg_prtdialog(pvmsg("MSGNOTIMPL"));
    }
}

int genpostproc()
{
    pv_defbounds();
    // Bounds are always renewed, but the redraw is made only when text covers the workspace and
    // that text is not the report.
    if (hg_wtextflag && !reportshown)
        updatescreen();
    return 0;
}

void pv_idle(void *)
{
    hg_waitevent();
    if (hg_testresize()) {
        hg_resize();
        // After a resize a report is laid out again and a drawing is redrawn; other text on the
        // workspace is left alone, as a redraw would wipe a list still waiting for an answer.
        if (reportshown)
            dispreport();
        else if (!hg_wtextflag)
            updatescreen();
    }
    if (hg_testrepos())
        pv_setwinmid(hg_rcx, hg_rcy);
}

void pvreset()
{
    vf_resetdisp();
    // Data sets and tool table are freed before the settings go back to their defaults, so nothing
    // loaded remains under the fresh settings.
    camview::cv_freeall();
    camview::freetooltab();
    initsettings();
}

} // namespace plotsee
