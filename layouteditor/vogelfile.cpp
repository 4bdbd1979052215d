// Element functions shared by the layout programs without editor data of
// their own: load, save, undo and redo, the switch to the layout editor and
// to the main menu, and the element load and save of the User Language.
#include "layouteditor/vogelfile.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogmainloop.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"

namespace {

// Runs element load, save, undo, redo and program switch for programs that describe their
// differences in vf_prog. Menu and User Language loads meet in loadsteps, which drops the old
// highlighting, reads the parameter set and then the element, and hands back both results so that
// its caller decides how to report them. The two switches write unsaved changes first and run the
// program's preswitch step only once that write has succeeded. Callbacks left null in vf_prog are
// skipped, and a null partab falls back to modparsetfld.
ls_param_field *partab()
{
    return vf_prog.partab ? vf_prog.partab : modparsetfld;
}

int layloaded()
{
    return vf_prog.layloaded ? vf_prog.layloaded(vf_prog.ctx) : 0;
}

void preswitch()
{
    if (vf_prog.preswitch)
        vf_prog.preswitch(vf_prog.ctx);
}

// Both buffers belong to the caller and need VOG_MAXPATH + 1 and VOG_MAXNAME + 1 bytes; longer
// input is cut. The forming functions work in place, so they get the copies and not the const
// arguments.
void takenames(char *file, const char *f, char *name, const char *n)
{
    snprintf(file, VOG_MAXPATH + 1, "%s", f);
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

// The common steps of a load: 0..3 the load's result, -1 after its
// dialog; *parerr the parameter set's failure (0 none).
int loadsteps(const char *file, int eclass, const char *name, int *parerr)
{
    // Highlight entries are keyed by net number, so the old ones must go before another element
    // brings its own nets.
    dehlall();
    if (vf_prog.preload)
        vf_prog.preload(vf_prog.ctx);
    lastwzzoom = 0;
    startasaveclock();
    // A failed parameter load does not stop the element load. Its d_errstat is put aside at once
    // because later steps may overwrite it; the callers put it back before showing the error.
    int parres = ls_loadlaypar(file, eclass, name, partab());
    *parerr = parres != 0 ? d_errstat : 0;
    pardepsetup();
    int r = vf_loadelem(file, eclass, name);
    if (r < 0) {
        vi_fileerr();
        return -1;
    }
    loadreport(r);
    vf_updpartused();
    return r;
}

// Saves unsaved changes before a switch: 0, or -1 after the file error.
int saveforswitch()
{
    // With nothing unsaved or no element loaded there is nothing to write, and the switch may go
    // on. Otherwise the parameter set is written only after the element was saved.
    if (!unsavedplan || planclass < 0)
        return 0;
    if (l_saveelem(pfname, planname, 0, 0.0, 0.0) != 0 || ls_storelaypar(partab()) != 0) {
        vi_fileerr();
        return -1;
    }
    return 0;
}

} // namespace

int vf_elload(int given, const char *gfile, const char *gname)
{
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    int eclass = DDB_CL_LAYOUT;
    if (given) {
        takenames(file, gfile, name, gname);
    } else {
        int line = vf_menuline(vf_prog.mclass, 0);
        if (line != 0 && line != 1)
            return -1;
        eclass = line == 0 ? DDB_CL_LAYOUT : DDB_CL_PART;
        if (vi_askpfname(file, 1) != 0 || vi_askpname(name, file, eclass) != 0)
            return -1;
        if (unsavedplan && !vi_confirm())
            return 0;
    }
    int parerr;
    int r = loadsteps(file, eclass, name, &parerr);
    if (r < 0)
        return -1;
    // Only result 0 can lead to the done message; a higher one is left to the report that
    // loadreport shows.
    int ok = r == 0;
    if (planclass == DDB_CL_LAYOUT && layloaded() != 0)
        ok = 0;
    if (mc_minallcon(dispfix) != 0) {
        vi_sizeerr();
        ok = 0;
    }
    if (parerr) {
        d_errstat = parerr;
        vi_fileerr();
    } else if (ok) {
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    }
    return 0;
}

int vf_elsave()
{
    if (planclass < 0)
        return illcall();
    startasaveclock();
    // The save event runs before the write, so changes made by its program are saved too. That
    // program may also leave no element loaded, hence the second test of planclass.
    eusercall(VF_ULKEY, VF_EVSAVE);
    if (planclass < 0)
        return illcall();
    if (l_saveelem(pfname, planname, 0, 0.0, 0.0) != 0 || ls_storelaypar(partab()) != 0) {
        vi_fileerr();
        return -1;
    }
    hg_prtdialog(vogmsg("MSGSAVEDONE"));
    return 0;
}

int vf_elundostep(int redo)
{
    if (planclass < 0)
        return illcall();
    if (redo)
        l_redostate();
    else
        l_reststate();
    vf_genpostproc();
    if (vf_prog.laychanged)
        vf_prog.laychanged(vf_prog.ctx);
    updatescreen();
    return 0;
}

int vf_elundo()
{
    if (planclass < 0)
        return illcall();
    for (;;) {
        int line = vf_menuline(vf_prog.mundo, 0);
        if (line != 0 && line != 1)
            return 0;
        vf_elundostep(line);
    }
}

int vf_elvog()
{
    if (saveforswitch() != 0)
        return -1;
    // The unused slots stay null and end the argument list. With a layout loaded, slots 3 and 4
    // name it and slot 5 ends the list; otherwise slot 3 already ends it.
    const char *args[6] = {"vog", "*runvog*", "%pdir%", nullptr, nullptr, nullptr};
    if (planclass == DDB_CL_LAYOUT) {
        args[3] = pfname;
        args[4] = planname;
    }
    preswitch();
    return chainmod("vog", args);
}

int vf_elshell()
{
    if (saveforswitch() != 0)
        return -1;
    preswitch();
    return chainshell();
}

int vf_ulloadelem(const char *f, int eclass, const char *n)
{
    if (eclass != DDB_CL_LAYOUT && eclass != DDB_CL_PART)
        return -2;
    if (menufctactive != 0)
        return -1;
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    takenames(file, f, name, n);
    int parerr;
    int r = loadsteps(file, eclass, name, &parerr);
    if (r < 0)
        return -1;
    if (planclass == DDB_CL_LAYOUT && layloaded() != 0)
        return -1;
    if (mc_minallcon(dispfix) != 0) {
        vi_sizeerr();
        return -1;
    }
    // The load has set vf_newelem, so this call runs the after-change steps even when the
    // connectivity update finds nothing to do.
    if (vf_genpostproc() != 0)
        return -1;
    if (parerr) {
        d_errstat = parerr;
        vi_fileerr();
        return -1;
    }
    if (r == 0)
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    return r;
}

int vf_ulsaveelem(const char *file, const char *name)
{
    // The caller reads the reason from d_errstat; lack of memory takes precedence over a running
    // menu function.
    if (menufctactive != 0 || vi_outmemflag) {
        d_errstat = vi_outmemflag ? DDB_ENOMEM : DDB_EINVAL;
        return -1;
    }
    vf_genpostproc();
    eusercall(VF_ULKEY, VF_EVSAVE);
    if (l_saveelem(file, name, 0, 0.0, 0.0) != 0)
        return -1;
    // Only a layout has its parameter set stored with it; a part is finished once the element is
    // written.
    if (planclass == DDB_CL_LAYOUT && ls_storepar(file, name, partab()) != 0)
        return -1;
    return 0;
}

