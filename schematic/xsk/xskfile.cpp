// Schematic editor: element files -- new, load, save, replace, delete,
// library update, colour tables --, the autosave clock with its ".bak"
// copy, the idle hook and the switch to the main menu program.
#include "schematic/xsk/xskview.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "base/chainli.h"
#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capsetup.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskedit.h"

namespace xsk {

namespace cs = schematic;
using schematic::pfname;
using schematic::planclass;
using schematic::planname;

// Carries out the file commands as dialogues that ask for class, file and name, check them, make
// the database calls and report the outcome in the dialog line. Loading and saving pass the
// editor's settings through the parameter set in namespace schematic: partoset fills it before it
// is read or stored, and parfromset takes it back after a load. Commands that open database files
// themselves end a failed call through dberr, which closes the handles and shows the error. The
// autosave clock below is restarted by a load or plain save and is tested from the idle hook.
long asavelasttime;
// Seconds that now() returns in place of the system time; any negative value, such as the initial
// -1, selects the system time.
static long clockset = -1;

// ---- Parameter set ---------------------------------------------------------------------

void partoset()
{
    // The two sides are separate variables with mostly the same names, so a setting added here
    // also needs its line in parfromset, or a load would not bring it back.
    cs::gridxinp = gridxinp;
    cs::gridyinp = gridyinp;
    cs::gridxback = gridxback;
    cs::gridyback = gridyback;
    cs::griddis = ::griddis;
    cs::anglockdis = ::anglockdis;
    cs::cddispmode = ::cddispmode;
    cs::defrotangle = defrotangle;
    cs::defmirrmode = defmirrmode;
    cs::deftapswap = deftapswap;
    cs::defsigruten = defsigruten;
    cs::deftextsize = deftextsize;
    cs::autosaveivl = autosaveivl;
    snprintf(cs::libfname, sizeof cs::libfname, "%s", libfname);
    snprintf(cs::reqcoltname, sizeof cs::reqcoltname, "%s", reqcoltname);
}

// The reverse of partoset. Both eload and the frame's parameter hook call pardepsetup right
// afterwards, so that what depends on the settings follows the new values.
void parfromset()
{
    gridxinp = cs::gridxinp;
    gridyinp = cs::gridyinp;
    gridxback = cs::gridxback;
    gridyback = cs::gridyback;
    ::griddis = cs::griddis;
    ::anglockdis = cs::anglockdis;
    ::cddispmode = cs::cddispmode;
    defrotangle = cs::defrotangle;
    defmirrmode = cs::defmirrmode;
    deftapswap = cs::deftapswap;
    defsigruten = cs::defsigruten;
    deftextsize = cs::deftextsize;
    autosaveivl = cs::autosaveivl;
    snprintf(libfname, sizeof libfname, "%s", cs::libfname);
    snprintf(reqcoltname, sizeof reqcoltname, "%s", cs::reqcoltname);
}

static int storecappar()
{
    // The stored set is the one in namespace schematic, so the editor's current values must be
    // copied there first.
    partoset();
    return cs::cs_storecappar(cs::modparsetfld);
}

// ---- Messages ----------------------------------------------------------------------------

static void done(const char *key)
{
    hg_prtdialog(xskmsg(key));
}

// The size of a new element: from the sheet table of its class, or width
// and height asked where the class has none. 0 or -1.
static int askelemsize(int eclass, double *w, double *h)
{
    switch (eclass) {
    case 800: return askxsksize(w, h);
    case 801: return asksymsize(w, h);
    case 803: return asklabsize(w, h);
    default: break;
    }
    *w = *h = 0;
    // A cancelled width skips the question for the height. Zero or negative sizes are not refused
    // here; enewelem checks them for every class.
    if (getdist(w, xskmsg("MSGNELWIDTH"), 0) != 0 || getdist(h, xskmsg("MSGNELHEIGH"), 0) != 0)
        return -1;
    return 0;
}

// The database error of a failed call; an open file is closed when the
// status is not a hard one.
static int dberr(ddb_handle h1, ddb_handle h2 = -1)
{
    // The status is kept aside because the f_close calls below may change d_errstat, and
    // vi_fileerr must report the original failure. Handles below 0 are skipped, so callers pass -1
    // for a file that is not open.
    int e = d_errstat;
    if (e >= DDB_ENOTFOUND) {
        if (h1 >= 0)
            f_close(h1);
        if (h2 >= 0)
            f_close(h2);
    }
    d_errstat = e;
    vi_fileerr();
    return -1;
}

// ---- New, load, save ---------------------------------------------------------------------

int enewelem()
{
    int eclass = askpclass();
    if (eclass < 0)
        return -1;
    char file[XSK_MAXPATH + 1], name[XSK_MAXNAME + 1];
    snprintf(file, sizeof file, "%s", pfname);
    if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, eclass) != 0)
        return -1;
    // Three outcomes: 1 means the name is taken, 0 means it is free, and anything else is a
    // database error. A new element therefore never replaces an existing one.
    int ex = cs::c_existselem(file, eclass, name);
    if (ex == 1) {
        done("MSGNELEXIST");
        return -1;
    }
    if (ex != 0) {
        vi_fileerr();
        return -1;
    }
    // Unsaved work is never dropped without the question.
    if (cs::unsavedplan && !vi_confirm())
        return -1;
    double w, h;
    if (askelemsize(eclass, &w, &h) != 0)
        return -1;
    // An element without area could never be drawn or edited.
    if (w <= 0 || h <= 0) {
        done("MSGBADBOUND");
        return -1;
    }
    // Highlighting and the remembered zoom window belong to the element about to be replaced, so
    // both are dropped before c_newelem.
    dehlall();
    lastwzzoom = 0;
    int r = cs::c_newelem(file, eclass, name, w, h);
    // Result 1 is only a warning about the font: the element exists and the command goes on. Other
    // nonzero results end it.
    if (r == 1) {
        done("MSGMISSFONT");
    } else if (r != 0) {
        vi_fileerr();
        return -1;
    }
    hg_defelemclass(eclass);
    eoverview();
    // This applies only to plans, and only when a default library is set. creajunctref shows its
    // own message on failure, so none is added here. The plan is then saved at once with the
    // marker in it.
    if (eclass == 800 && libfname[0]) {
        // the junction marker that every plan places
        if (creajunctref(junctionname) != 0)
            return -1;
        if (cs::c_saveelem(pfname, planname, 0, 0, 0) != 0) {
            vi_fileerr();
            return -1;
        }
    }
    // After a font warning the success text is left out, as it would replace the warning in the
    // dialog line.
    if (r == 0)
        done("MSGLOADDONE");
    return 0;
}

// With cmdline set, file and name come from the arguments, the class is 800 and no question is
// asked, not even about unsaved work. Otherwise all three are asked for. A missing font or macro
// is reported but still counts as loaded, with result 0.
int eload(int cmdline, const char *argfile, const char *argname)
{
    char file[XSK_MAXPATH + 1], name[XSK_MAXNAME + 1];
    int eclass = 800;
    if (cmdline) {
        snprintf(file, sizeof file, "%s", argfile);
        snprintf(name, sizeof name, "%s", argname);
        vi_formfname(file);
        vi_formname(name);
    } else {
        eclass = askpclass();
        if (eclass < 0)
            return -1;
        snprintf(file, sizeof file, "%s", pfname);
        if (vi_askpfname(file, 1) != 0 || vi_askpname(name, file, eclass) != 0)
            return -1;
        if (cs::unsavedplan && !vi_confirm())
            return -1;
    }
    dehlall();
    lastwzzoom = 0;
    // A set that is not there leaves the settings as they are: the table
    // starts from them.
    partoset();
    int pr = cs::cs_loadcappar(file, eclass, name, cs::modparsetfld);
    // The status is saved because c_loadelem and the calls after it can overwrite d_errstat; it is
    // judged only at the end.
    int pst = d_errstat;
    parfromset();
    // This has to follow parfromset, since the clock start depends on the interval just taken
    // over.
    startasaveclock();
    pardepsetup();
    int r = cs::c_loadelem(file, eclass, name, 0, 0, 0, 0, 0);
    if (r == CAP_LDNOFONT) {
        done("MSGMISSFONT");
    } else if (r == CAP_LDMISSMAC) {
        done("MSGMISSMAC");
    } else if (r != 0) {
        vi_fileerr();
        // A negative planclass means that no element is loaded after the failure, so the class
        // setting and the screen are reset to the empty state.
        if (planclass < 0) {
            hg_defelemclass(-1);
            updatescreen();
        }
        return -1;
    }
    int old = menufctentnum;
    // The load event and the overview run under function number 101, the overview's own selection
    // code; the caller's number is put back afterwards.
    menufctentnum = 101;
    eusercall(XSK_ULKEY, XSK_EVLOAD);
    eoverview();
    hg_defelemclass(planclass);
    menufctentnum = old;
    // A missing parameter set or file is normal and stays silent. Any other read error is shown
    // even though the element itself was loaded.
    if (pr != 0 && pst != DDB_ENOTFOUND && pst != DDB_ENOFILE) {
        d_errstat = pst;
        vi_fileerr();
    } else if (r == 0) {
        done("MSGLOADDONE");
    }
    return 0;
}

// With ask 0 the element is saved under its present file and name; with ask set both are asked
// for, with the present file as the proposal.
int esave(int ask)
{
    if (planclass < 0) {
        illcall();
        return -1;
    }
    char file[XSK_MAXPATH + 1], name[XSK_MAXNAME + 1];
    snprintf(file, sizeof file, "%s", pfname);
    snprintf(name, sizeof name, "%s", planname);
    if (ask) {
        if (vi_askpfname(file, 0) != 0 || vi_askpname(name, file, planclass) != 0)
            return -1;
        // Another element of that name is not replaced without the question.
        int same = strcmp(file, pfname) == 0 && strcmp(name, planname) == 0;
        if (!same) {
            int ex = cs::c_existselem(file, planclass, name);
            if (ex == 1 && !vi_confirm())
                return -1;
        }
    } else {
        // A plain save restarts the interval, so the next backup comes a full interval later.
        // Saving under an asked name leaves the clock alone.
        startasaveclock();
    }
    // The save event comes before the write, so changes it makes to the element are still saved.
    // The target file and name were copied earlier and stay as chosen.
    eusercall(XSK_ULKEY, XSK_EVSAVE);
    if (cs::c_saveelem(file, name, 0, 0, 0) != 0) {
        vi_fileerr();
        return -1;
    }
    int pr = 0;
    if (ask) {
        // A save under an asked name stores the settings for plans only, addressed by the new file
        // and name; the plain save stores them through storecappar for every class.
        if (planclass == 800) {
            partoset();
            pr = cs::cs_storepar(file, name, cs::modparsetfld);
        }
    } else {
        pr = storecappar();
    }
    if (pr != 0) {
        vi_fileerr();
        return -1;
    }
    done("MSGSAVEDONE");
    return 0;
}

// ---- Replace, delete, update --------------------------------------------------------------

int ereplelem()
{
    int eclass = askpclass();
    if (eclass < 0)
        return -1;
    char dst[XSK_MAXPATH + 1], src[XSK_MAXPATH + 1], name[XSK_MAXNAME + 1];
    snprintf(dst, sizeof dst, "%s", pfname);
    if (vi_askpfname(dst, 1) != 0 || vi_askpname(name, dst, eclass) != 0)
        return -1;
    src[0] = 0;
    if (vi_asksfname(src) != 0)
        return -1;
    // The names are compared as text before either file is opened, so one file is not used as
    // source and destination at once.
    if (strcmp(src, dst) == 0) {
        done("MSGSAMEFNAME");
        return -1;
    }
    ddb_handle hs = f_open(src, 0);
    if (hs < 0)
        return dberr(-1);
    // The search only proves that the source holds the element. f_end releases it again before the
    // copy, and nothing has been changed if it is missing.
    if (f_search(hs, eclass, name) != 0 || f_end(hs) != 0)
        return dberr(hs);
    ddb_handle hd = f_open(dst, 1);
    if (hd < 0)
        return dberr(hs);
    if (f_search(hd, eclass, name) == 0) {
        f_end(hd);
        if (!vi_confirm()) {
            f_close(hs);
            f_close(hd);
            return -1;
        }
    }
    if (f_refcopy(hd, hs, eclass, name, 1) != 0)
        return dberr(hs, hd);
    // A plan has a companion entry of the same name in class DDB_CL_PLANNET, which is copied
    // along. A source without one is accepted.
    if (eclass == 800 && f_refcopy(hd, hs, DDB_CL_PLANNET, name, 1) != 0 &&
        d_errstat != DDB_ENOTFOUND)
        return dberr(hs, hd);
    if (f_close(hs) != 0) {
        f_close(hd);
        return dberr(-1);
    }
    if (f_close(hd) != 0)
        return dberr(-1);
    done("MSGREPLDONE");
    return 0;
}

// The first element of class rclass in the open file that references
// (eclass, name), into by: 1 found, 0 none, -1 error.
static int findreferrer(ddb_handle h, int rclass, int eclass, const char *name, char *by)
{
    // f_curkey is copied at once because the calls that follow move the current element. Each
    // element is then opened again by name to read its references, and released on every path
    // before the function returns.
    int r = f_first(h, rclass);
    while (r == 0) {
        char elem[XSK_MAXNAME + 1];
        snprintf(elem, sizeof elem, "%s", f_curkey);
        if (f_end(h) != 0)
            return -1;
        if (f_search(h, rclass, elem) != 0)
            return -1;
        int n = f_getrefcount(h), hit = 0;
        for (int i = 0; i < n && !hit; i++) {
            int32_t c;
            char rn[XSK_MAXNAME + 1];
            if (f_getrefentry(h, i, &c, rn) != 0) {
                f_end(h);
                return -1;
            }
            hit = c == eclass && strcmp(rn, name) == 0;
        }
        if (f_end(h) != 0)
            return -1;
        if (hit) {
            snprintf(by, XSK_MAXNAME + 1, "%s", elem);
            return 1;
        }
        // f_next goes on after the element ended last
        if (f_search(h, rclass, elem) != 0 || f_end(h) != 0)
            return -1;
        r = f_next(h);
    }
    // The loop ends when f_first or f_next fails, and the status tells a finished list from a real
    // error. A class without elements thus gives 0.
    return d_errstat == DDB_ENOTFOUND ? 0 : -1;
}

int edelelem()
{
    int eclass = askeclass();
    if (eclass < 0)
        return -1;
    char file[XSK_MAXPATH + 41], name[XSK_MAXNAME + 1];
    if (eclass == XSK_COLCLASS) {
        snprintf(file, sizeof file, "%s", xsklibpath);
    } else {
        snprintf(file, sizeof file, "%s", pfname);
        if (vi_askpfname(file, 1) != 0)
            return -1;
    }
    if (vi_askpname(name, file, eclass) != 0)
        return -1;
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return dberr(-1);
    if (f_search(h, eclass, name) != 0 || f_end(h) != 0)
        return dberr(h);
    // The classes whose elements may reference the one to delete, each list ended by 0. A class
    // 801 element is looked for in plans only, a class 802 element in 800, 803 and 801; other
    // classes are not checked. Only the opened file is searched, so references from other files do
    // not count.
    static const int symref[] = {800, 0};
    static const int markref[] = {800, 803, 801, 0};
    const int *refs = eclass == 801 || eclass == 803 ? symref : eclass == 802 ? markref : nullptr;
    for (int i = 0; refs && refs[i]; i++) {
        char by[XSK_MAXNAME + 1];
        int r = findreferrer(h, refs[i], eclass, name, by);
        if (r < 0)
            return dberr(h);
        if (r == 1) {
            f_close(h);
            char t[120];
            snprintf(t, sizeof t, xskmsg("MSGELEMREF"), by);
            hg_prtdialog(t);
            return -1;
        }
    }
    // The question comes after the reference check, so it is asked only for an element that can be
    // deleted.
    if (!vi_confirm()) {
        f_close(h);
        return -1;
    }
    if (f_delete(h, eclass, name) != 0)
        return dberr(h);
    // Entries deleted along with their owner under the same name: a class 800 element takes its
    // DDB_CL_PLANNET and 402 entries with it, a class 200 element its 201 entry. A companion that
    // does not exist is no error.
    struct {
        int owner, cls;
    } const companions[] = {{800, DDB_CL_PLANNET}, {800, 402}, {200, 201}};
    for (const auto &c : companions)
        if (c.owner == eclass && f_delete(h, c.cls, name) != 0 && d_errstat != DDB_ENOTFOUND)
            return dberr(h);
    if (f_close(h) != 0)
        return dberr(-1);
    done("MSGDELDONE");
    return 0;
}

// The project file is opened and the element found in it before the library is asked for, so each
// later exit, a cancelled question included, has to close hd.
int eupdlib()
{
    int eclass = askpclass();
    if (eclass < 0)
        return -1;
    char file[XSK_MAXPATH + 1], lib[XSK_MAXPATH + 1], name[XSK_MAXNAME + 1];
    snprintf(file, sizeof file, "%s", pfname);
    if (vi_askpfname(file, 1) != 0 || vi_askpname(name, file, eclass) != 0)
        return -1;
    ddb_handle hd = f_open(file, 1);
    if (hd < 0)
        return dberr(-1);
    if (f_search(hd, eclass, name) != 0 || f_end(hd) != 0)
        return dberr(hd);
    lib[0] = 0;
    if (vi_asksfname(lib) != 0) {
        f_close(hd);
        return -1;
    }
    if (strcmp(lib, file) == 0) {
        done("MSGSAMEFNAME");
        f_close(hd);
        return -1;
    }
    ddb_handle hs = f_open(lib, 0);
    if (hs < 0)
        return dberr(hd);
    if (f_refupdate(hd, hs, eclass, name, 1) != 0)
        return dberr(hd, hs);
    if (f_close(hs) != 0) {
        f_close(hd);
        return dberr(-1);
    }
    if (f_close(hd) != 0)
        return dberr(-1);
    done("MSGLUPDDONE");
    return 0;
}

// ---- Colour tables ------------------------------------------------------------------------

static int asktabname(char *name)
{
    if (vi_askpname(name, xsklibpath, XSK_COLCLASS) != 0) {
        if (hg_wtextflag)
            updatescreen();
        return -1;
    }
    return 0;
}

// With given set the name comes from the caller, and neither the redraw nor the success message
// follows; a failed load is reported in both cases.
int eloadctab(int given, const char *gname)
{
    char name[XSK_MAXNAME + 1];
    if (given)
        snprintf(name, sizeof name, "%s", gname);
    else if (asktabname(name) != 0)
        return -1;
    if (loadcoltab(name) != 0) {
        vi_fileerr();
        return -1;
    }
    if (!given) {
        updatescreen();
        done("MSGCLLDDONE");
    }
    return 0;
}

int esavectab()
{
    char name[XSK_MAXNAME + 1];
    if (asktabname(name) != 0)
        return -1;
    if (savecoltab(name) != 0) {
        vi_fileerr();
        return -1;
    }
    done("MSGCLSVDONE");
    return 0;
}

// ---- Autosave -----------------------------------------------------------------------------

void xsk_setclock(long t)
{
    clockset = t;
}

static long now()
{
    return clockset >= 0 ? clockset : (long)time(nullptr);
}

void startasaveclock()
{
    // With autosave off the time is 0, which is harmless because checkautosave returns before
    // using it.
    asavelasttime = autosaveivl > 0 ? now() : 0;
}

void bakname(const char *pf, char *out)
{
    char base[XSK_MAXPATH + 1];
    snprintf(base, sizeof base, "%s", pf);
    vi_remext(base);
    // The base is cut to 196 characters, so the result has at most 200 with the extension; out
    // must hold XSK_MAXPATH + 1 bytes. For example, "plans.ddb" becomes "plans.bak".
    snprintf(out, XSK_MAXPATH + 1, "%.196s.bak", base);
}

int savebakfile()
{
    char bak[XSK_MAXPATH + 1], file[XSK_MAXPATH + 1];
    // c_saveelem takes the written file as the element's own and changes the unsaved mark. Both
    // are saved here and restored even when the backup fails; otherwise the next plain save would
    // go to the backup file.
    int unsaved = cs::unsavedplan;
    snprintf(file, sizeof file, "%s", pfname);
    bakname(pfname, bak);
    int r = cs::c_saveelem(bak, planname, 0, 0, 0);
    // the backup is another file: the element stays what it was
    snprintf(pfname, sizeof pfname, "%s", file);
    cs::unsavedplan = unsaved;
    if (r != 0) {
        vi_fileerr();
        return -1;
    }
    return 0;
}

void checkautosave()
{
    // While figlchanged is set the backup is put off without moving the clock, so one that is due
    // is made at the first idle call after the flag clears.
    if (autosaveivl <= 0 || planclass < 0 || schematic::figlchanged)
        return;
    long t = now();
    // The interval is in minutes and the clock in seconds: with 5 minutes and a last time of 1000,
    // the backup is due from 1300 on.
    if (t - asavelasttime >= autosaveivl * 60L) {
        // The time is set before the save, so a failing backup is tried again, and its message
        // shown again, only after another full interval.
        asavelasttime = t;
        savebakfile();
    }
}

void xskidle(void *)
{
    // The wait comes first, so autosave is tested only after hg_waitevent returns, and the clock
    // alone starts no backup.
    hg_waitevent();
    checkautosave();
    if (hg_testresize())
        rebuildscreen();
    if (hg_testrepos())
        setwinmid(hg_rcx, hg_rcy);
}

// ---- Program switch -----------------------------------------------------------------------

int chainshell()
{
    // Settings that cannot be stored are reported but do not stop the switch.
    if (storecappar() != 0)
        vi_fileerr();
    ch_setprojfn(pfname);
    // Preparation comes before the graphics are shut down, so after a failure the editor can show
    // the error and carry on.
    if (ch_prepshell() != 0) {
        chainerr();
        return -1;
    }
    hg_term();
    // No return value follows, so this function relies on ch_dochain not coming back.
    ch_dochain();
}

} // namespace xsk
