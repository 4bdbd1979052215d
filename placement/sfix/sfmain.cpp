// sitefix: start-up, its program description for the frame, and its main
// loop on the frame's.
#include "placement/sfix/sitefix.h"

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
#include "placement/copfill.h"
#include "routerprog/aplc.h"
#include "routerprog/plcbind/plcbind.h"

namespace sitefix {

namespace {

const char *const banner[] = {
    "****************************",
    "*                          *",
    "*   Zandrok Cirquamaster   *",
    "*      Autoplacement       *",
    "*    Vexial Placer V4.0    *",
    "*                          *",
    "****************************",
    "",
};

// The fill library reports and draws through the frame.
void cfmessage(void *, const char *msg)
{
    hg_prtdialog(msg);
}

// Erasing is display mode 1 of dispflist and drawing is mode 2.
void cfdraw(void *, lay_figure_node *node, int erase)
{
    dispflist(node, erase ? 1 : 2);
}

// The part name popup shows a part by its status mark: placed, selected,
// or neither.
const char *partentry(void *, int part)
{
    // The marks are the ones the matrix commands use: eplcmatrix takes parts with 2 and sets them
    // to 1, and epgrpsetres switches between 0 and 2.
    switch (cpartl[part]->work) {
    case 1:
        return sfmsg("MSGTLAY01");
    case 2:
        return sfmsg("MSGTLAY02");
    }
    return sfmsg("MSGSFPOPFREE");
}

} // namespace

// The numbers are those of the popups, so they must agree with the ones bldsubmenu defines, for
// example 136, 138, 139 and 140. The preload hook switches the matrix off, so that one from the
// previous plan does not stay on.
void sfdescribe()
{
    // Everything not set below stays zero or null.
    vf_program p = {};
    p.ulprefix = SF_ULPREFIX;
    p.msgtab = sfmsgtab;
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
    p.mmirrvis = 139;
    p.maltph = 136;
    p.mquery = 140;
    p.postproc = [](void *) { return genpostproc(); };
    p.rundispmenu = [](void *) { rundispmenu(); };
    p.dispextra = [](void *) { dispmatrix(); };
    p.partab = sfparsetfld;
    p.preload = [](void *) { sfmat.on = 0; };
    p.partentry = partentry;
    vf_setprogram(&p);
}

// Puts the settings of the frame, the placement binding, the matrix and the copper fill back to
// their defaults. sfstart calls it before ls_loadsetup, so values from the setup are not
// overwritten.
void sfreset()
{
    vf_resetdisp();
    vf_resetprompts();
    vf_resetpalette();
    vf_resetfile();
    plcreset();
    sfmat = sf_matrix{};
    cf_init();
    // The hooks are set after cf_init, so nothing that call sets up can displace them. Neither
    // hook function uses its context, hence the null pointers.
    cf_msghook = cfmessage;
    cf_msgctx = nullptr;
    cf_drawhook = cfdraw;
    cf_drawctx = nullptr;
}

// Brings the program up in a fixed order and returns -1 if the messages or the graphics cannot be
// started; sfmain then skips both the loop and sfstop.
int sfstart(int argc, char **argv)
{
    int n;
    char **v;
    ch_getprgparams(argc, argv, &n, &v);
    // The table must be filled before the next line looks up its usage text. That text is the
    // built-in one, as the message database is loaded only further down.
    initmsgtab();
    ch_startargs(n, v, SF_RUNMARKER, la_findmsg(sfmsgtab, "MSGINVCALL"));
    sfdescribe();
    if (la_loadlngtab("sitefixmsg", sfmsgtab) != 0)
        return -1;
    // vi_init sees an empty file name; a design file from the command line is copied in only near
    // the end of the start-up.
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
    sfreset();
    initwinzoom();
    ls_loadsetup();
    ulbind();
    prtcopyright();
    initlibpaths();
    // Element 3 is the design file, after the program name, the run marker and the program
    // directory. A name too long for pfname is cut.
    if (n >= 4)
        snprintf(pfname, sizeof pfname, "%s", v[3]);
    eloadctab(1, VF_STDCOLTAB);
    return 0;
}

// With five arguments both file and layout are named and the load flag is set. With four only the
// file name is passed on, and with fewer both names are empty.
void sfloop(int argc, char **argv)
{
    runmainmenu(argc == 5, argc >= 4 ? argv[3] : "", argc == 5 ? argv[4] : "");
}

// a_term runs while its host is still set, and the graphics go down last.
void sfstop()
{
    a_term();
    a_sethost(nullptr, nullptr);
    hg_term();
}

// The optional started callback runs once, after a complete start-up and before the loop takes
// over.
int sfmain(int argc, char **argv, void (*started)(void *ctx), void *ctx)
{
    if (sfstart(argc, argv) != 0)
        return -1;
    if (started)
        started(ctx);
    sfloop(argc, argv);
    sfstop();
    return 0;
}

void runmainmenu(int loadflag, const char *file, const char *name)
{
    // The frame's loop comes back through bldmainmenu to build the menus and through runmenufct to
    // run a code; 803 is the code that callfct turns into eload.
    static const vf_mainloop loop = {
        SF_MAINMENU, 8, SF_CODEEND, SF_OOMPULLDOWN, SF_CODEEND, SF_CODESAVE, 803,
        bldmainmenu,
        runmenufct,
        nullptr,
    };
    vf_runmainloop(&loop, loadflag, file, name);
}

} // namespace sitefix
