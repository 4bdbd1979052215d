// CAM processor: start-up, main loop, post-processing, the element load and
// the switches to the layout editor and the main menu.
#include "cam/camx/camx.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "cam/camaper.h"
#include "cam/camplot.h"
#include "cam/camset.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"

namespace camx {

char camlibpath[CAM_MAXPATH + 41];
char hpcurfilename[CAM_MAXPATH + 1], gbcurfilename[CAM_MAXPATH + 1];
char drcurfilename[CAM_MAXPATH + 1], dtcurfilename[CAM_MAXPATH + 1];
char inscurfilename[CAM_MAXPATH + 1];

// The settings stored with every element. The display ids are the layout
// editor's (the same settings), the program's own start at 3100.
ls_param_field camparsetfld[] = {
    {&gridxinp, LS_PTREAL, 3000, 0, 1},
    {&gridyinp, LS_PTREAL, 3001, 0, 1},
    {&gridxback, LS_PTREAL, 3002, 0, 1},
    {&gridyback, LS_PTREAL, 3003, 0, 1},
    {&cddispmode, LS_PTINT, 3007, 0, 0},
    {&widedrawwidth, LS_PTREAL, 3008, 0, 1},
    {reqcoltname, LS_PTSTR, 3018, VOG_MAXNAME, 0},
    {gbreqtabname, LS_PTSTR, 3100, VOG_MAXNAME, 0},
    {nullptr, -1, 0, 0, 0},
};

namespace {

const char *const banner[] = {
    "****************************",
    "*                          *",
    "*   Zandrok Cirquamaster   *",
    "*      CAM Prozessor       *",
    "*         CAM V4.0         *",
    "*                          *",
    "****************************",
    "",
};

int lasterrcnt = -1;
// The layout editor's autosave interval of the loaded parameter set: kept
// for storing the set back, while this program itself makes no backups.
int keptasave;

// The command line's element, loaded as a menu function with its
// post-processing.
void startupload(const char *file, const char *name)
{
    menufctactive++;
    int old = menufctentnum;
    menufctentnum = 603;
    eload(1, file, name);
    menufctentnum = old;
    menufctactive--;
    genpostproc();
}

// A file and an element name as typed or given: the file keeps its case.
void takenames(char *file, const char *f, char *name, const char *n)
{
    snprintf(file, CAM_MAXPATH + 1, "%s", f);
    vi_formfname(file);
    snprintf(name, VOG_MAXNAME + 1, "%s", n);
    vi_formname(name);
}

void loadreport(int r)
{
    switch (r) {
    case LAY_LDNOFONT:
        misscharfont();
        break;
    case LAY_LDMISSMAC:
        incompmacs();
        break;
    case LAY_LDPINDIFF:
        diffparts();
        break;
    }
}

// The common steps of both loads after the names are known: parameter set,
// tables, element, origin, airlines. The load result, or -1 after its
// report; *parfail is set when the parameter set could not be read (its
// status in *parerr).
int loadsteps(const char *file, int eclass, const char *name, int *parfail, int *parerr)
{
    dehlall();
    lastwzzoom = 0;
    // The frame's settings of the set are read too, so that storing them
    // at a switch writes back what the layout editor stored.
    *parfail = ls_loadlaypar(file, eclass, name, modparsetfld) != 0 ||
               ls_loadlaypar(file, eclass, name, camparsetfld) != 0;
    *parerr = d_errstat;
    keptasave = autosaveivl;
    autosaveivl = 0;
    pardepsetup();
    int r = vf_loadelem(file, eclass, name);
    if (r < 0) {
        vi_fileerr();
        return -1;
    }
    setdeforigin();
    lasterrcnt = -1;
    loadreport(r);
    return r;
}

} // namespace

void camdescribe()
{
    vf_program p = {};
    p.ulprefix = CAM_ULPREFIX;
    p.msgtab = cammsgtab;
    p.banner = banner;
    p.mpoint = 102;
    p.mgrid = 105;
    p.mdoclay = 106;
    p.mdocside = 107;
    p.mclass = 114;
    p.meclass = 115;
    p.postproc = [](void *) { return genpostproc(); };
    p.rundispmenu = [](void *) { rundispmenu(); };
    p.dispextra = [](void *) {
        if (planclass >= 0)
            disppltorg(2);
    };
    vf_setprogram(&p);
}

void initedstat()
{
    ::initedstat();
    // The program's own error colour; the other defaults are the frame's.
    coltbspc[9] = 8;
    selsubmenu = CAM_OOMPULLDOWN;
    snprintf(camlibpath, sizeof camlibpath, "%s%s", vs_progdir, CAM_DATFILE);
    hpcurfilename[0] = gbcurfilename[0] = drcurfilename[0] = 0;
    dtcurfilename[0] = inscurfilename[0] = 0;
    lasterrcnt = -1;
    keptasave = 0;
}

// ---- Start-up -----------------------------------------------------------------------------

int camstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    initmsgtab();
    ch_startargs(n, v, CAM_RUNMARKER, la_findmsg(cammsgtab, "MSGINVCALL"));
    camdescribe();
    if (la_loadlngtab("cammsg", cammsgtab) != 0)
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
    mc_initmincon();
    initedstat();
    vf_resetdisp();
    initwinzoom();
    ls_loadsetup();
    initlibpaths();
    prtcopyright();
    initplotstat();
    initplotlaytab();
    initgbmasktab();
    ulbind();
    if (n >= 4)
        snprintf(pfname, sizeof pfname, "%s", v[3]);
    if (vf_loadcoltab(VF_STDCOLTAB) != 0)
        d_errstat = 0;
    egbloadmasks(1, CAM_STDTAB);
    hg_clrdialog();
    return 0;
}

void camloop(int argc, char **argv)
{
    runmainmenu(argc == 5, argc >= 4 ? argv[3] : "", argc == 5 ? argv[4] : "");
}

void camstop()
{
    hg_term();
}

int cammain(int argc, char **argv, void (*started)(void *ctx), void *ctx)
{
    if (camstart(argc, argv) != 0)
        return -1;
    if (started)
        started(ctx);
    camloop(argc, argv);
    camstop();
    return 0;
}

// ---- Main loop -------------------------------------------------------------------------------

void runmainmenu(int loadflag, const char *file, const char *name)
{
    bldmainmenu();
    menufctactive = 0;
    menufctentnum = -1;
    selsubmenu = CAM_OOMPULLDOWN;
    hg_setdefmenusel(CAM_MAINMENU, 603);
    hg_showmenu(selsubmenu);
    runulstartup();
    for (;;) {
        rangerelflag = 0;
        if (vi_outmemflag)
            selsubmenu = CAM_OOMPULLDOWN;
        hg_showmenu(selsubmenu);
        if (loadflag) {
            loadflag = 0;
            startupload(file, name);
        }
        int code = vi_outmemflag ? hg_getmainmenusel(0) : stdmenumouse(CAM_MAINMENU, -1, 1);
        if (!vi_outmemflag)
            hg_clrdialog();
        else if (code != CAM_CODEEND)
            continue;
        int r = runmenufct(code, 0);
        if (r == 1)
            return;
        if (r != 0)
            hg_prtdialog(vogmsg("MSGNOTIMPL"));
    }
}

// ---- Post-processing ---------------------------------------------------------------------------

int genpostproc()
{
    if (hg_wtextflag) {
        if (planclass < 0)
            prtcopyright();
        else
            updatescreen();
    }
    int r = l_setupflist();
    int whole = vf_newelem;
    vf_newelem = 0;
    if (r == 0 && whole)
        r = 1;
    if (r == 1) {
        hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
        if (mc_minallcon(dispfix) != 0) {
            vi_sizeerr();
            return -1;
        }
        int cnt = 0;
        for (int i = 0; i < levin; i++)
            cnt += levil[i] == -1;
        prterrcnt(cnt);
        if (cnt != lasterrcnt && lasterrcnt >= 0 && laycolor(VF_COLERROR) != 0)
            updatescreen();
        lasterrcnt = cnt;
    } else if (r != 0) {
        vi_sizeerr();
        return -1;
    }
    if (l_chkruleerr() != 0)
        ruleerr();
    return 0;
}

// ---- Element load -------------------------------------------------------------------------------

void pardepsetup()
{
    ::pardepsetup();
    if (gbreqtabname[0] && strcmp(gbreqtabname, gbmasktabname) != 0) {
        char req[VOG_MAXNAME + 1];
        snprintf(req, sizeof req, "%s", gbreqtabname);
        egbloadmasks(1, req);
    }
}

int eload(int given, const char *gfile, const char *gname)
{
    char file[CAM_MAXPATH + 1], name[VOG_MAXNAME + 1];
    int eclass = DDB_CL_LAYOUT;
    if (given) {
        takenames(file, gfile, name, gname);
    } else {
        eclass = askpclass(0);
        if (eclass < 0 || vi_askpfname(file, 1) != 0 || vi_askpname(name, file, eclass) != 0)
            return -1;
        if (unsavedplan && !vi_confirm())
            return 0;
    }
    int parfail, parerr;
    int r = loadsteps(file, eclass, name, &parfail, &parerr);
    if (r < 0)
        return -1;
    if (mc_minallcon(dispfix) != 0)
        vi_sizeerr();
    if (parfail) {
        d_errstat = parerr;
        vi_fileerr();
    } else if (r == 0) {
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    }
    return 0;
}

int ulloadelem(const char *f, int eclass, const char *n)
{
    if (eclass < DDB_CL_LAYOUT || eclass > DDB_CL_PAD)
        return -2;
    if (menufctactive != 0)
        return -1;
    char file[CAM_MAXPATH + 1], name[VOG_MAXNAME + 1];
    takenames(file, f, name, n);
    int parfail, parerr;
    int r = loadsteps(file, eclass, name, &parfail, &parerr);
    if (r < 0)
        return -1;
    if (mc_minallcon(dispfix) != 0) {
        vi_sizeerr();
        return -1;
    }
    if (genpostproc() != 0)
        return -1;
    if (parfail) {
        d_errstat = parerr;
        vi_fileerr();
        return -1;
    }
    if (r == 0)
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    return r;
}

// ---- Program switches ----------------------------------------------------------------------------

// The element's settings are stored before a switch; a failure is shown
// and the switch goes on.
static void storepar()
{
    autosaveivl = keptasave;
    if (planclass >= 0 && ls_storelaypar(camparsetfld) != 0)
        vi_fileerr();
}

int evog()
{
    storepar();
    if (planclass == DDB_CL_LAYOUT) {
        const char *const args[] = {"vog", "*runvog*", "%pdir%", pfname, planname, nullptr};
        return chainmod("vog", args);
    }
    const char *const args[] = {"vog", "*runvog*", "%pdir%", nullptr};
    return chainmod("vog", args);
}

int eshell()
{
    storepar();
    return chainshell();
}

} // namespace camx
