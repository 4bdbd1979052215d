// Manual placement: a new or the next selected part placed by hand, a part
// moved or deleted.
#include "placement/sfix/sitefix.h"

#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogplace.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"

namespace sitefix {

namespace {

void dialogs(const char *key, const char *s)
{
    char t[160];
    snprintf(t, sizeof t, sfmsg(key), s);
    hg_prtdialog(t);
}

// The first selected unplaced part: its index, or -1.
int firstselected()
{
    for (int k = 0; k < cpartn; k++)
        if (cpartl[k]->work == 2)
            return k;
    return -1;
}

// Returns an empty string rather than null when the index is out of range, the pool entry has no
// data or it is not a macro, so callers can test the first character to learn whether a package is
// there.
const char *macname(int mac)
{
    if (mac < 0 || mac >= pooln || !pooll[mac]->data || pooll[mac]->type != LAY_PT_MACRO)
        return "";
    return static_cast<lay_macro_header *>(pooll[mac]->data)->name;
}

lay_figure_node *findnref(const char *name)
{
    lay_figure_node *at;
    return l_nrefsearch(name, &at) ? at : nullptr;
}

} // namespace

// Settles the name first, then the package, then places by hand with the default angle and
// mirroring. The result is 0 even when the user cancels or no part gets placed; beyond the refusal
// by illcall, only a failing placemacro gives -1.
int eplacepart(int next)
{
    if (planclass != DDB_CL_LAYOUT && (next || planclass != DDB_CL_PART))
        return illcall();
    l_savestate();
    char name[LAY_MAXNAME + 1] = "";
    if (!next && askrefname(name) != 0)
        return 0;
    // In a layout an empty typed name acts like next = 1 and takes the first selected part. Within
    // a part there is no netlist to choose from, so the empty name falls through to vi_badname.
    if (next || (!name[0] && planclass == DDB_CL_LAYOUT)) {
        int k = firstselected();
        if (k < 0) {
            sfdialog("MSGSFALLPLACED");
            return 0;
        }
        snprintf(name, sizeof name, "%s", cpartl[k]->name);
        dialogs("MSGSFPARTNAME", name);
    }
    if (!name[0]) {
        vi_badname();
        return 0;
    }
    // A reference name stands on the board once, so an existing reference has to go before the
    // same name is placed again, and only after the user agrees.
    if (lay_figure_node *old = findnref(name)) {
        if (!vi_confmsg(sfmsg("MSGSFMOVEOLD"))) {
            sfdialog("MSGSFOLDSTAYS");
            return 0;
        }
        remfigscr(old);
        l_delfiglist(old);
    }
    // Stays -1 for a name outside the netlist and for anything placed in a part element; the
    // package or padstack is then asked for below.
    int part = planclass == DDB_CL_LAYOUT ? l_findconpart(name) : -1;
    int eclass = planclass == DDB_CL_LAYOUT ? DDB_CL_PART : DDB_CL_PADSTACK;
    char elem[LAY_MAXNAME + 1];
    char lib[VOG_MAXPATH + 1];
    // Preset because a package known from the netlist skips the question, yet placemacro and
    // copypart still need a library name.
    snprintf(lib, sizeof lib, "%s", libfname);
    if (part >= 0 && macname(cpartl[part]->macro)[0]) {
        snprintf(elem, sizeof elem, "%s", macname(cpartl[part]->macro));
    } else if (vi_asksym(elem, lib, eclass, libpath, libfname, lastpartname, 0) != 0) {
        return 0;
    }
    int fromlib = 0;
    int mac = placemacro(eclass, elem, &fromlib, lib);
    if (mac < 0)
        return -1;
    snprintf(lastpartname, sizeof lastpartname, "%s", elem);
    if (part >= 0 && l_setconpinpool(part) != 0)
        diffparts();
    lay_figure_node *n = placeref(mac, 1, name, defrotangle, defmirrmode, 0);
    if (!n)
        return 0;
    // Runs only after a successful placement, so a cancelled one copies nothing from the library.
    if (fromlib)
        copypart(eclass, elem, lib);
    dispflist(n, 2);
    return 0;
}

// A move is a deletion followed by a new placement of the same macro under the same name, starting
// from the old angle, mirroring and layer.
int emovepart()
{
    if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return illcall();
    lay_figure_node *old;
    if (pickref(&old, 1) != 0)
        return 0;
    // Saved after the pick, so a cancelled pick leaves no undo state behind.
    l_savestate();
    int idx = old->poolidx;
    int mac = l_getrefmac(idx);
    // r points into the pool entry of the reference about to be deleted, so everything the new
    // placement needs is copied out first.
    const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[idx]->data);
    char name[LAY_MAXNAME + 1];
    snprintf(name, sizeof name, "%s", r->name);
    double angle = r->angle;
    int mirror = r->mirror, layer = r->layer;
    dialogs("MSGSFMACNAME", macname(mac));
    remfigscr(old);
    l_delfiglist(old);
    lay_figure_node *n = placeref(mac, 1, name, angle, mirror, layer);
    if (!n)
        return 0;
    transfattr(n, old);
    dispflist(n, 2);
    return 0;
}

// Works in every loaded element class; a negative planclass means none is loaded. The figure is
// taken off the screen before it leaves the list.
int edelpart()
{
    if (planclass < 0)
        return illcall();
    lay_figure_node *old;
    if (pickref(&old, planclass != DDB_CL_PADSTACK) != 0)
        return 0;
    l_savestate();
    remfigscr(old);
    l_delfiglist(old);
    return 0;
}

} // namespace sitefix
