// Layout editor: the file functions of pull-down 2 (load, save, new
// element, replace, delete, library update) and the element load and save
// of the User Language.
#include "layouteditor/vog/vog.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "base/fileacc.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"

namespace vog {

namespace {

// No key of the message table holds this report.
const char refusedref[] = "Element wird von '%s' referenziert!";

// A file and an element name as typed or given: the file keeps its case.
void takenames(char *file, const char *f, char *name, const char *n)
{
    // Both copies are cut to the maximum length, so file needs VOG_MAXPATH + 1 characters and name
    // VOG_MAXNAME + 1. Each is formatted in place after copying.
    snprintf(file, VOG_MAXPATH + 1, "%s", f);
    vi_formfname(file);
    snprintf(name, VOG_MAXNAME + 1, "%s", n);
    vi_formname(name);
}

// What loading or creating an element resets: error marks, highlighting
// and the last zoom window.
void resetview()
{
    // Called before the new element is loaded or created, so these are gone even if that then
    // fails.
    lr_delallerrmarks();
    dehlall();
    lastwzzoom = 0;
}

// The report of a partial load: 0 for a full one.
void loadreport(int r)
{
    // Values other than these three, 0 among them, show nothing.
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

// Closes handles after a failure with the failure's status kept.
void closekeep(ddb_handle a, ddb_handle b = -1)
{
    // f_close may set d_errstat itself, so the status of the first failure is kept and put back
    // for the report. A negative handle stands for a file that is not open and is skipped.
    int e = d_errstat;
    if (a >= 0)
        f_close(a);
    if (b >= 0)
        f_close(b);
    d_errstat = e;
}

// Shows the database error text, closing the handles: -1.
int fileerr(ddb_handle a, ddb_handle b = -1)
{
    // The files are closed before the message is shown, so none stays open while the user reads
    // it. The constant -1 lets callers return the call directly.
    closekeep(a, b);
    vi_fileerr();
    return -1;
}

// 1 when (eclass, name) is in the open file, 0 when not, -1 on an error.
int present(ddb_handle h, int eclass, const char *name)
{
    // A successful search leaves the element open, so it is ended at once; only its presence is
    // wanted. Failing to end it counts as an error, not as absence.
    if (f_search(h, eclass, name) == 0)
        return f_end(h) == 0 ? 1 : -1;
    if (d_errstat != DDB_ENOTFOUND)
        return -1;
    return 0;
}

// Classes whose elements may reference an element of eclass: layouts (and
// their traces) reference parts and padstacks, parts padstacks, padstacks
// pads.
int referers(int eclass, int *out)
{
    // out must have room for three classes. A class without a case gives 0, so referenced finds
    // nothing for it and its deletion is never refused on this ground.
    switch (eclass) {
    case DDB_CL_PART:
        out[0] = DDB_CL_LAYOUT;
        return 1;
    case DDB_CL_PADSTACK:
        out[0] = DDB_CL_LAYOUT;
        out[1] = DDB_CL_TRACKS;
        out[2] = DDB_CL_PART;
        return 3;
    case DDB_CL_PAD:
        out[0] = DDB_CL_PADSTACK;
        return 1;
    }
    return 0;
}

// The first element of the file that references (eclass, name): 1 with its
// name in who, 0 none, -1 on an error.
int referenced(ddb_handle h, int eclass, const char *name, char *who)
{
    int cls[3];
    int n = referers(eclass, cls);
    for (int c = 0; c < n; c++) {
        // f_first and f_next leave the element they find open, and each pass ends it before moving
        // on.
        int r = f_first(h, cls[c]);
        while (r == 0) {
            // The class and the name must both match, since elements of different classes can
            // share a name. An entry that cannot be read counts as no match.
            int found = 0, refs = f_getrefcount(h);
            for (int i = 0; i < refs && !found; i++) {
                int32_t ec;
                char rn[VOG_MAXNAME + 1];
                if (f_getrefentry(h, i, &ec, rn) == 0 && ec == eclass && strcmp(rn, name) == 0)
                    found = 1;
            }
            // The name is copied before f_end, while f_curkey still belongs to this element.
            if (found)
                snprintf(who, VOG_MAXNAME + 1, "%s", f_curkey);
            if (f_end(h) != 0)
                return -1;
            if (found)
                return 1;
            r = f_next(h);
        }
        // The loop ends on any nonzero result. Only "not found" means that the class is exhausted;
        // another status is a real failure.
        if (d_errstat != DDB_ENOTFOUND)
            return -1;
    }
    return 0;
}

// Deletes (eclass, name) when it is there: 0, or -1 on an error.
int delopt(ddb_handle h, int eclass, const char *name)
{
    // An element that is not there counts as success, so callers can go through a list of
    // companions without testing each one first.
    if (f_delete(h, eclass, name) == 0 || d_errstat == DDB_ENOTFOUND)
        return 0;
    return -1;
}

} // namespace

// ---- Load --------------------------------------------------------------------------

int eload(int given, const char *gfile, const char *gname)
{
    // With given set, the names come from the caller, the class is a layout and the question about
    // unsaved changes is left out. Otherwise everything is asked for.
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    int eclass = DDB_CL_LAYOUT;
    if (given) {
        takenames(file, gfile, name, gname);
    } else {
        eclass = askpclass(0);
        if (eclass < 0 || vi_askpfname(file, 1) != 0 || vi_askpname(name, file, eclass) != 0)
            return -1;
        // Asked after the names and before the first reset, so a refusal returns 0 with the
        // present element and view unchanged.
        if (unsavedplan && !vi_confirm())
            return 0;
    }
    resetview();
    startasaveclock();
    // The parameters are read before the element, but a failure does not stop the load. Its status
    // is saved because vf_loadelem can overwrite d_errstat, and it is reported at the end.
    int parres = ls_loadlaypar(file, eclass, name, modparsetfld), parerr = d_errstat;
    pardepsetup();
    int r = vf_loadelem(file, eclass, name);
    if (r < 0) {
        vi_fileerr();
        return -1;
    }
    loadreport(r);
    if (mc_minallcon(dispfix) != 0)
        vi_sizeerr();
    // The "done" message needs both a full load and loaded parameters. A partial load has had its
    // own report, and a parameter failure is shown with its saved status. All these cases still
    // return 0, as the element is in the editor.
    if (parres != 0) {
        d_errstat = parerr;
        vi_fileerr();
    } else if (r == 0) {
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    }
    return 0;
}

// ---- Save --------------------------------------------------------------------------

int esave(int ask)
{
    if (planclass < 0)
        return illcall();
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    if (ask) {
        if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, planclass) != 0)
            return -1;
        // Another element of that name is not overwritten unasked.
        int other = strcmp(file, pfname) != 0 || strcmp(name, planname) != 0;
        // The question comes only when file or name differs from the loaded element and the target
        // exists. Saving under the element's own names goes on without it.
        if (other && l_existselem(file, planclass, name) == 1 && !vi_confirm())
            return 0;
    } else {
        // The plain save takes the names of the loaded element. Only this branch restarts the
        // autosave clock.
        snprintf(file, sizeof file, "%s", pfname);
        snprintf(name, sizeof name, "%s", planname);
        startasaveclock();
    }
    // The program for the save event runs before the write, so what it changes is saved too. It
    // may also leave no element loaded, hence the second check of planclass.
    eusercall(VF_ULKEY, VF_EVSAVE);
    if (planclass < 0)
        return illcall();
    if (l_saveelem(file, name, 0, 0.0, 0.0) != 0) {
        vi_fileerr();
        return -1;
    }
    // After a save with asked names the parameters go to that file and name, and only for a
    // layout. The plain save uses ls_storelaypar, which needs no names.
    int r = 0;
    if (ask)
        r = planclass == DDB_CL_LAYOUT ? ls_storepar(file, name, modparsetfld) : 0;
    else
        r = ls_storelaypar(modparsetfld);
    if (r != 0) {
        vi_fileerr();
        return -1;
    }
    hg_prtdialog(vogmsg("MSGSAVEDONE"));
    return 0;
}

// ---- New element -------------------------------------------------------------------

int enewelem()
{
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    int eclass = askpclass(0);
    if (eclass < 0 || vi_askpfname(file, 0) != 0 || vi_askpname(name, file, eclass) != 0)
        return -1;
    // 1 means that the element exists, 0 that it does not, and anything else is a database error.
    // An existing element is never replaced here; the function ends with a message.
    int e = l_existselem(file, eclass, name);
    if (e == 1) {
        hg_prtdialog(vogmsg("MSGNELEXIST"));
        return -1;
    }
    if (e != 0) {
        vi_fileerr();
        return -1;
    }
    // Unsaved changes are not dropped unasked.
    if (unsavedplan && !vi_confirm())
        return 0;
    double w = 0, h = 0;
    if (getdist(&w, vogmsg("MSGNELWIDTH"), 0) != 0 || getdist(&h, vogmsg("MSGNELHEIGH"), 0) != 0)
        return -1;
    // Both extents must be greater than 0.01; a width of exactly 0.01 is refused. The check comes
    // before resetview, so bad input leaves the present element alone.
    if (w <= 0.01 || h <= 0.01)
        return badbound();
    resetview();
    int r = l_newelem(file, eclass, name, w, h);
    if (r < 0) {
        vi_fileerr();
        // A failed creation can leave no element loaded. Menu and screen are then switched to the
        // empty state, or they would go on showing the old one.
        if (planclass < 0) {
            hg_defelemclass(-1);
            updatescreen();
        }
        return -1;
    }
    vf_newelem = 1;
    hg_defelemclass(eclass);
    eoverview();
    // A result of 1 means that the element was created but its font is missing, so that report
    // takes the place of the "done" message.
    if (r == 1)
        misscharfont();
    else
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    return 0;
}

// ---- Replace, delete, library update ----------------------------------------------

int ereplelem()
{
    // Copies an element with what it references from the source file to the destination file,
    // under the same name.
    char dst[VOG_MAXPATH + 1], src[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    int eclass = askpclass(0);
    if (eclass < 0 || vi_askpfname(dst, 0) != 0 || vi_askpname(name, dst, eclass) != 0 ||
        vi_asksfname(src) != 0)
        return -1;
    if (strcmp(dst, src) == 0) {
        hg_prtdialog(vogmsg("MSGSAMEFNAME"));
        return -1;
    }
    // The source is opened for reading and the element looked up there before the destination is
    // opened, so a wrong name ends the function with the destination untouched.
    ddb_handle hs = f_open(src, 0);
    if (hs < 0)
        return fileerr(-1);
    if (f_search(hs, eclass, name) != 0 || f_end(hs) != 0)
        return fileerr(hs);
    ddb_handle hd = f_open(dst, 1);
    if (hd < 0)
        return fileerr(hs);
    int there = present(hd, eclass, name);
    if (there < 0)
        return fileerr(hs, hd);
    // Nothing has been written to the destination yet, so a refusal only closes both files and
    // returns 0.
    if (there && !vi_confirm()) {
        f_close(hs);
        f_close(hd);
        return 0;
    }
    if (l_deledcon(hd) != 0 || f_refcopy(hd, hs, eclass, name, 1) != 0)
        return fileerr(hs, hd);
    // A layout brings along the netlist, traces and routing parameters of the same name. Those
    // missing in the source are skipped, while a failed lookup or copy ends the whole function.
    if (eclass == DDB_CL_LAYOUT) {
        for (int c : {DDB_CL_NETLIST, DDB_CL_TRACKS, DDB_CL_ROUTPARAM}) {
            int has = present(hs, c, name);
            if (has < 0 || (has && f_refcopy(hd, hs, c, name, 1) != 0))
                return fileerr(hs, hd);
        }
    }
    // The source is closed first. If that fails, only the destination is still to be closed, and
    // after that no handle is left, which is why the next call passes -1.
    if (f_close(hs) != 0)
        return fileerr(hd);
    if (f_close(hd) != 0)
        return fileerr(-1);
    hg_prtdialog(vogmsg("MSGREPLDONE"));
    return 0;
}

int edelelem()
{
    // Sized like voglibpath because that path is copied into it for the colour table class.
    char file[sizeof voglibpath], name[VOG_MAXNAME + 1];
    int eclass = askeclass(0);
    if (eclass < 0)
        return -1;
    if (eclass == VF_COLCLASS)
        snprintf(file, sizeof file, "%s", voglibpath);
    else if (vi_askpfname(file, 1) != 0)
        return -1;
    if (vi_askpname(name, file, eclass) != 0)
        return -1;
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return fileerr(-1);
    // Makes sure the element exists before the longer search for references and before the user is
    // asked to confirm.
    if (f_search(h, eclass, name) != 0 || f_end(h) != 0)
        return fileerr(h);
    char who[VOG_MAXNAME + 1];
    // A pad still used by a padstack of the same file is refused, for example, with the padstack
    // named in the message. Only this file is searched, so references from other files do not
    // count.
    int ref = referenced(h, eclass, name, who);
    if (ref < 0)
        return fileerr(h);
    if (ref) {
        f_close(h);
        char t[HG_MAXDIALTEXT + 1];
        snprintf(t, sizeof t, refusedref, who);
        hg_prtdialog(t);
        return -1;
    }
    if (!vi_confirm()) {
        f_close(h);
        return 0;
    }
    if (f_delete(h, eclass, name) != 0)
        return fileerr(h);
    // Companions carry the element's name and go with it: a layout loses five further classes
    // where present, a netlist its package information. The element itself is deleted first, so a
    // failure in this part leaves companions behind.
    if (eclass == DDB_CL_LAYOUT) {
        for (int c : {DDB_CL_LEVELS, DDB_CL_TRACKS, DDB_CL_ROUTJOB, DDB_CL_ROUTPARAM, DDB_CL_PARAM})
            if (delopt(h, c, name) != 0)
                return fileerr(h);
    } else {
        if (l_deledcon(h) != 0 ||
            (eclass == DDB_CL_NETLIST && delopt(h, DDB_CL_PACKINFO, name) != 0))
            return fileerr(h);
    }
    if (f_close(h) != 0)
        return fileerr(-1);
    hg_prtdialog(vogmsg("MSGDELDONE"));
    return 0;
}

int eupdlib()
{
    char file[VOG_MAXPATH + 1], src[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    int eclass = askpclass(0);
    if (eclass < 0 || vi_askpfname(file, 1) != 0 || vi_askpname(name, file, eclass) != 0)
        return -1;
    ddb_handle hd = f_open(file, 1);
    if (hd < 0)
        return fileerr(-1);
    // The element must exist in the destination before the source file is even asked for. From
    // here on every way out has to close hd, including a cancelled question.
    if (f_search(hd, eclass, name) != 0 || f_end(hd) != 0)
        return fileerr(hd);
    if (vi_asksfname(src) != 0) {
        f_close(hd);
        return -1;
    }
    if (strcmp(file, src) == 0) {
        f_close(hd);
        hg_prtdialog(vogmsg("MSGSAMEFNAME"));
        return -1;
    }
    ddb_handle hs = f_open(src, 0);
    if (hs < 0)
        return fileerr(hd);
    if (l_deledcon(hd) != 0 || f_refupdate(hd, hs, eclass, name, 1) != 0)
        return fileerr(hd, hs);
    // The traces are updated when the destination holds them; ereplelem, by contrast, looks in the
    // source. Without traces there the step is skipped.
    if (eclass == DDB_CL_LAYOUT) {
        int has = present(hd, DDB_CL_TRACKS, name);
        if (has < 0 || (has && f_refupdate(hd, hs, DDB_CL_TRACKS, name, 1) != 0))
            return fileerr(hd, hs);
    }
    if (f_close(hs) != 0)
        return fileerr(hd);
    if (f_close(hd) != 0)
        return fileerr(-1);
    hg_prtdialog(vogmsg("MSGLUPDDONE"));
    return 0;
}

// ---- User Language -------------------------------------------------------------------

int ulloadelem(const char *f, int eclass, const char *n)
{
    // A range test, so it relies on the numeric order of the class codes. The separate value -2
    // tells a wrong class from a failed load.
    if (eclass < DDB_CL_LAYOUT || eclass > DDB_CL_PAD)
        return -2;
    // Refused while a menu function is active, since that function may still be working on the
    // present element.
    if (menufctactive != 0)
        return -1;
    char file[VOG_MAXPATH + 1], name[VOG_MAXNAME + 1];
    takenames(file, f, name, n);
    resetview();
    startasaveclock();
    // The same order as in eload: parameters first, their status kept, then the element.
    int parres = ls_loadlaypar(file, eclass, name, modparsetfld), parerr = d_errstat;
    pardepsetup();
    int r = vf_loadelem(file, eclass, name);
    if (r < 0) {
        vi_fileerr();
        return -1;
    }
    loadreport(r);
    // Stricter than eload: a failure here, in the post-processing or in the parameters returns -1,
    // although the new element is already loaded.
    if (mc_minallcon(dispfix) != 0) {
        vi_sizeerr();
        return -1;
    }
    // This load does not pass through runmenufct, so the post-processing has to be called here.
    if (genpostproc() != 0)
        return -1;
    if (parres != 0) {
        d_errstat = parerr;
        vi_fileerr();
        return -1;
    }
    if (r == 0)
        hg_prtdialog(vogmsg("MSGLOADDONE"));
    // 0 for a full load; a positive value is the kind of partial load that loadreport has already
    // shown.
    return r;
}

int ulsaveelem(const char *file, const char *name)
{
    // d_errstat is set by hand because no database call has been made that could have set it. Lack
    // of memory takes precedence over an active menu function.
    if (menufctactive != 0 || vi_outmemflag) {
        d_errstat = vi_outmemflag ? DDB_ENOMEM : DDB_EINVAL;
        return -1;
    }
    // Pending processing is finished before the save event and the write, so both work on the
    // processed element.
    genpostproc();
    eusercall(VF_ULKEY, VF_EVSAVE);
    int r = l_saveelem(file, name, 0, 0.0, 0.0);
    // The result is passed on unchanged and no message is shown; reporting is left to the caller.
    if (r != 0)
        return r;
    if (planclass == DDB_CL_LAYOUT && ls_storepar(file, name, modparsetfld) != 0)
        return -1;
    return 0;
}

// ---- Program switches ----------------------------------------------------------------

int ecam()
{
    // Nothing of the element is left behind: a failed save keeps the editor.
    if (planclass >= 0 && unsavedplan && esave(0) != 0)
        return -1;
    // Only a layout is handed over by file and name. For any other class, or with no element, the
    // program is started without them. Both lists must end with the null pointer, which marks
    // their end.
    if (planclass == DDB_CL_LAYOUT) {
        const char *const args[] = {"cam", "*runcam*", "%pdir%", pfname, planname, nullptr};
        return chainmod("cam", args);
    }
    const char *const args[] = {"cam", "*runcam*", "%pdir%", nullptr};
    return chainmod("cam", args);
}

} // namespace vog
