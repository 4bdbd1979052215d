// kolbrin: start-up, its program description for the frame, and its main
// loop on the frame's.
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
#include "layouteditor/vogmainloop.h"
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

// The router's own defaults over the frame's (initedstat).
void initrouterstat()
{
    // Must run after initedstat, whose values for these four entries it replaces.
    coltbstd[0] = 4;
    coltbstd[1] = 2;
    coltbstd[2] = 5;
    coltbstd[3] = 3;
}

} // namespace

// Tells the frame the menu numbers, messages and hooks of this program. kbstart calls it before
// the message file is loaded and the screen is opened.
void kbdescribe()
{
    // Zeroed first, so that fields not set below are 0 or null.
    vf_program p = {};
    p.ulprefix = KB_ULPREFIX;
    p.msgtab = kbmsgtab;
    p.banner = banner;
    // These numbers tie the frame to menus built elsewhere: 136, 137, 138 and 140, for example,
    // are popups defined in bldsubmenu, and a change must be made in both places.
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
    // The router is ended before another layout is loaded or switched to, since its data was fed
    // from the old one.
    p.preload = [](void *) { termrouter(); };
    p.preswitch = [](void *) { termrouter(); };
    p.layloaded = [](void *) { return arfilepar(); };
    // Marks the layout as changed since the last routing output; cb_stterm clears the mark.
    p.laychanged = [](void *) { arlaydirty = 1; };
    vf_setprogram(&p);
}

// Returns the program to its start state without restarting it. The router is ended first, while
// the tables of the binding are still in place.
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
    // A placement feed counts as a layout change, just like the frame's laychanged hook.
    plcfeedhook = [] { arlaydirty = 1; };
}

int kbstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    // The message table must be set up first, because the next call already looks up a text in it.
    initmsgtab();
    ch_startargs(n, v, KB_RUNMARKER, la_findmsg(kbmsgtab, "MSGINVCALL"));
    kbdescribe();
    // Nothing has been opened on the screen yet, so a failure here can simply return.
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
    // Clears both flags, so that the next routing function does not rely on a kernel that is no
    // longer set up.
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
    // The file argument is the fourth entry, hence at least 4; a longer name is cut to fit pfname.
    if (n >= 4)
        snprintf(pfname, sizeof pfname, "%s", v[3]);
    eloadctab(1, VF_STDCOLTAB);
    return 0;
}

// Four arguments pass only a file, five also an element name and set the load flag. With argc 4
// the call is runmainmenu(0, argv[3], "").
void kbloop(int argc, char **argv)
{
    runmainmenu(argc == 5, argc >= 4 ? argv[3] : "", argc == 5 ? argv[4] : "");
}

// Ends the router while its callbacks are still registered, then withdraws them, and closes the
// graphics last.
void kbstop()
{
    termrouter();
    r_sethost(nullptr);
    hg_term();
}

// Runs start, loop and stop in that order. The optional started callback comes once all is set up
// but before the first input; after a failed start none of the later steps run.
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
    // Static, so the description outlives the call. 903 is the load code, which callfct answers
    // with eload.
    static const vf_mainloop loop = {
        KB_MAINMENU, 9, KB_CODEEND + 3, KB_OOMPULLDOWN, KB_CODEEND, KB_CODESAVE, 903,
        bldmainmenu,
        runmenufct,
        // Out of memory: the kernel's memory goes first.
        [] { termrouter(); },
    };
    vf_runmainloop(&loop, loadflag, file, name);
}

} // namespace kolbrin
