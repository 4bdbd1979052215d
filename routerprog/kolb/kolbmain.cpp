// kolbrin: start-up, main loop and post-processing.
#include "routerprog/kolb/kolbrin.h"

#include <stdio.h>

#include "base/chainli.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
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
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "router/rkern.h"
#include "routerprog/kolb/kolbfeed.h"
#include "routerprog/plcbind/plcbind.h"
#include "routerprog/rparam/rparam.h"

namespace kolbrin {

namespace {

const char *const banner[] = {
    "****************************",
    "*                          *",
    "*   Zandrok Cirquamaster   *",
    "*   Interaktiver Router    *",
    "*    Vexial Router V4.0    *",
    "*                          *",
    "****************************",
    "",
};

int startupload(const char *file, const char *name)
{
    menufctactive++;
    int old = menufctentnum;
    menufctentnum = 903;
    int r = eload(1, file, name);
    menufctentnum = old;
    menufctactive--;
    genpostproc();
    return r;
}

// The router's own defaults over the frame's (initedstat).
void initrouterstat()
{
    coltbstd[0] = 4;
    coltbstd[1] = 2;
    coltbstd[2] = 5;
    coltbstd[3] = 3;
}

} // namespace

void kbdescribe()
{
    vf_program p = {};
    p.ulprefix = KB_ULPREFIX;
    p.msgtab = kbmsgtab;
    p.banner = banner;
    p.mlayer = 100;
    p.msigpowlay = 107;
    p.mpurelay = 106;
    p.mtlayer = 138;
    p.mdslayer = 118;
    p.mpoint = 103;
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
    p.mtrcitem = 121;
    p.mclass = 127;
    p.meclass = 128;
    p.mmirrvis = 137;
    p.maltph = 136;
    p.mquery = 140;
    p.postproc = [](void *) { return genpostproc(); };
    p.rundispmenu = [](void *) { rundispmenu(); };
    vf_setprogram(&p);
}

void kbreset()
{
    termrouter();
    kb_resetbind();
    initroutpar();
    initpasstab();
    vf_resetdisp();
    vf_resetprompts();
    vf_resetpalette();
    vf_resetfile();
    plcreset();
    plcfeedhook = [] { arlaydirty = 1; };
}

int kbstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    initmsgtab();
    ch_startargs(n, v, KB_RUNMARKER, la_findmsg(kbmsgtab, "MSGINVCALL"));
    kbdescribe();
    if (la_loadlngtab("kolbrinmsg", kbmsgtab) != 0)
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
    initrouterstat();
    kb_resetbind();
    initroutpar();
    rp_notrouted = -12;
    rp_onterm = [] {
        // A failing kernel table call ended the run.
        arinitdone = arloaddone = 0;
        rp_freeswap();
    };
    initlaytab(2);
    initpasstab();
    kbhostregister();
    vf_resetdisp();
    initwinzoom();
    ls_loadsetup();
    ulbind();
    prtcopyright();
    initlibpaths();
    if (n >= 4)
        snprintf(pfname, sizeof pfname, "%s", v[3]);
    eloadctab(1, VF_STDCOLTAB);
    return 0;
}

void kbloop(int argc, char **argv)
{
    runmainmenu(argc == 5, argc >= 4 ? argv[3] : "", argc == 5 ? argv[4] : "");
}

void kbstop()
{
    termrouter();
    r_sethost(nullptr);
    hg_term();
}

int kbmain(int argc, char **argv, void (*started)(void *ctx), void *ctx)
{
    if (kbstart(argc, argv) != 0)
        return -1;
    if (started)
        started(ctx);
    kbloop(argc, argv);
    kbstop();
    return 0;
}

void runmainmenu(int loadflag, const char *file, const char *name)
{
    bldmainmenu();
    menufctactive = 0;
    menufctentnum = -1;
    selsubmenu = 9;
    hg_setdefmenusel(KB_MAINMENU, KB_CODEEND + 3);
    rangerelflag = 0;
    hg_showmenu(selsubmenu);
    runulstartup();
    for (;;) {
        rangerelflag = 0;
        if (vi_outmemflag)
            selsubmenu = KB_OOMPULLDOWN;
        hg_showmenu(selsubmenu);
        if (loadflag) {
            loadflag = 0;
            startupload(file, name);
        }
        int code = vi_outmemflag ? hg_getmainmenusel(0) : stdmenumouse(KB_MAINMENU, -1, 1);
        if (!vi_outmemflag) {
            hg_clrdialog();
        } else {
            // Out of memory: the kernel's memory goes first, then only the
            // end of the program and the save are taken.
            termrouter();
            if (code != KB_CODEEND && code != KB_CODESAVE)
                continue;
        }
        int r = runmenufct(code, 0);
        if (r == 1)
            return;
        if (r != 0)
            kbdialog("MSGNOTIMPL");
    }
}

void updpartused()
{
    for (int i = 0; i < cpartn; i++)
        if (cpartl[i]->work == 1)
            cpartl[i]->work = 2;
    int hint = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0)
            break;
        lay_pool_entry *e = pooll[f->poolidx];
        if (e->type == LAY_PT_NREF) {
            const lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
            int i = l_findnextpart(r->name, hint);
            if (i >= 0) {
                cpartl[i]->work = 1;
                hint = i;
            }
        } else if (!(e->type == LAY_PT_POLY &&
                     static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE) &&
                   e->type != LAY_PT_INTREF) {
            break;
        }
    }
}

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
        arlaydirty = 1;
        hg_defelembounds(cp.wslx, cp.wsly, cp.wsux, cp.wsuy);
        updpartused();
        if (mc_minallcon(dispfix) != 0) {
            vi_sizeerr();
            return -1;
        }
        updnewelemdisp();
    } else if (r != 0) {
        vi_sizeerr();
        return -1;
    }
    if (l_chkruleerr() != 0)
        ruleerr();
    return 0;
}

} // namespace kolbrin
