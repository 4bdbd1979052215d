// Schematic editor: the plan-level objects that give wires their meaning --
// net labels and module ports, the junction marker (without it no wire can
// be drawn), the marker placed for pins inside symbols and the plan's
// block name.
//
// The junction marker is the plan's internal reference of kind 0. The
// internal references form a run of consecutive figure nodes beginning at
// the first one (c_ireffirst); the junction is the first of kind 0 in that
// run, and a new one goes where the old one was, else after the run.
#include "schematic/xsk/xskedit.h"

#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capnet.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskprompt.h"
#include "schematic/xsk/xskview.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::pfname;
using schematic::planclass;
using schematic::pooll;

#define PORTELEM "port"
#define STDLABEL "standard"
#define BLOCKMENU 120
#define BASEBLOCKNAME "-"

namespace {

int irefkind(const cap_figure_node *n)
{
    if (!n || n->poolidx < 0 || !pooll[n->poolidx]->data ||
        pooll[n->poolidx]->type != CAP_PT_IREF)
        return -1;
    return static_cast<const cap_iref *>(pooll[n->poolidx]->data)->kind;
}

// The label element for a net: the class 803 element named like the net in
// the project file or the library, else the standard label. 0, or -1 after
// the file error message.
int labelelem(const char *net, char *elem)
{
    const char *files[] = {pfname, libfname};
    for (const char *f : files) {
        if (!f[0])
            continue;
        int e = c_existselem(f, DDB_CL_LABEL, net);
        if (e < 0) {
            vi_fileerr();
            return -1;
        }
        if (e == 1) {
            snprintf(elem, CAP_MAXNAME + 1, "%s", net);
            return 0;
        }
    }
    snprintf(elem, CAP_MAXNAME + 1, "%s", STDLABEL);
    return 0;
}

// The net number of a plan net of that name, -1 none.
int netnumber(const char *name)
{
    int i = c_findnet(name, -1);
    return i >= 0 && netlist[i] ? netlist[i]->number : -1;
}

} // namespace

// ---- Labels and module ports -------------------------------------------------------

int eplacelabel(int port, int repeat)
{
    if (!onplan())
        return -1;
    char net[CAP_MAXNAME + 1] = "";
    if (repeat) {
        if (!lastnetname[0]) {
            vi_badname();
            return -1;
        }
        snprintf(net, sizeof net, "%s", lastnetname);
    } else if (asknetname(net) != 0) {
        return -1;
    }
    c_savestate();
    char name[CAP_MAXNAME + 1], elem[CAP_MAXNAME + 1];
    if (port) {
        snprintf(name, sizeof name, "?%.39s", net);
        snprintf(elem, sizeof elem, "%s", PORTELEM);
    } else {
        snprintf(name, sizeof name, "%s", net);
        if (labelelem(net, elem) != 0)
            return -1;
    }
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    int mac = placemacro(DDB_CL_LABEL, elem, &fromlib, lib, 0);
    if (mac < 0)
        return -1;
    snprintf(lastnetname, sizeof lastnetname, "%s", net);
    // The net the label joins shows highlighted while the label is dragged.
    int hl = netnumber(net);
    if (hl >= 0)
        highlnet(hl, 1);
    cap_figure_node *n = placeref(mac, 1, name, defrotangle, defmirrmode, 0, 0, 0, 0, nullptr);
    if (hl >= 0)
        highlnet(hl, 0);
    if (!n)
        return 0;
    if (fromlib && copypart(DDB_CL_LABEL, elem, lib, 0) != 0)
        return -1;
    dispflist(n, 2);
    partlabplcstat = port ? 2 : 1;
    return 0;
}

// ---- Junction marker ------------------------------------------------------------------

cap_figure_node *jirefinsptr(int *found)
{
    if (found)
        *found = 0;
    cap_figure_node *last = nullptr;
    for (cap_figure_node *n = c_ireffirst(); n; n = n->next) {
        int k = irefkind(n);
        if (k < 0)
            break;
        if (k == 0) {
            if (found)
                *found = 1;
            return n;
        }
        last = n;
    }
    return last;
}

int getjnctmacidx()
{
    int found;
    cap_figure_node *n = jirefinsptr(&found);
    return found ? c_getrefmac(n->poolidx) : -1;
}

int creajunctref(const char *name)
{
    int fromlib = 0;
    char lib[CAP_MAXPATH + 1] = "";
    int mac = placemacro(DDB_CL_MARKER, name, &fromlib, lib, 0);
    if (mac < 0)
        return -1;
    int idx = ci_newiref(mac, 0);
    if (idx < 0) {
        c_purgepool();
        vi_sizeerr();
        return -1;
    }
    cap_figure_node *after = jirefinsptr(nullptr);
    cap_figure_node *n = c_creafiglist(after ? after : c_flinsptr(idx), idx);
    if (!n) {
        ci_poolrel(idx);
        c_purgepool();
        vi_sizeerr();
        return -1;
    }
    // A plan whose marker is missing from its own file could not be loaded
    // again: without the copy the reference goes.
    if (fromlib && copypart(DDB_CL_MARKER, name, lib, 0) != 0) {
        c_delfiglist(n);
        return -1;
    }
    return 0;
}

int edefjunct()
{
    if (!onplan())
        return -1;
    int found;
    cap_figure_node *old = jirefinsptr(&found);
    if (!found)
        old = nullptr;
    char name[CAP_MAXNAME + 1] = "";
    int mac = getjnctmacidx();
    if (mac >= 0)
        snprintf(name, sizeof name, "%s", static_cast<cap_macro *>(pooll[mac]->data)->name);
    if (getanyname(name, xskmsg("MSGASKJUNCT")) != 0)
        return -1;
    c_savestate();
    // The new marker is made first and goes in front of the old one, so that
    // a marker that cannot be loaded leaves the plan with the old one.
    if (creajunctref(name) != 0)
        return -1;
    if (old)
        c_delfiglist(old);
    hg_prtdialog(xskmsg("MSGJUNCTDONE"));
    updatescreen();
    return 0;
}

// ---- Pin marker and block name ------------------------------------------------------

int edefpmname()
{
    char name[CAP_MAXNAME + 1];
    snprintf(name, sizeof name, "%s", partmarkname);
    if (getanyname(name, xskmsg("MSGASKPMNAME")) != 0)
        return -1;
    snprintf(partmarkname, sizeof partmarkname, "%s", name);
    return 0;
}

int esetblockname()
{
    if (!onplan())
        return -1;
    int c;
    do
        c = stdmenumouse(BLOCKMENU, cp.baseblock ? 0 : 1, 0);
    while (c == XSK_CODEREPEAT);
    char name[CAP_MAXNAME + 1];
    if (c == 0) {
        strcpy(name, BASEBLOCKNAME);
    } else if (c == 1) {
        snprintf(name, sizeof name, "%s", cp.baseblock ? BASEBLOCKNAME : cp.blockname);
        if (getanyname(name, xskmsg("MSGASKBLKNAME")) != 0)
            return -1;
    } else {
        return 0;
    }
    c_savestate();
    if (strcmp(name, BASEBLOCKNAME) == 0) {
        cp.baseblock = 1;
        cp.blockname[0] = 0;
    } else {
        cp.baseblock = 0;
        snprintf(cp.blockname, sizeof cp.blockname, "%s", name);
    }
    c_updstate();
    return 0;
}

} // namespace xsk
