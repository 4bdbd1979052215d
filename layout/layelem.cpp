// Element load, merge, new element and discard; see layelem.h.
#include "layout/layelem.h"

#include <string.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/memalloc.h"
#include "layout/layfont.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/laysize.h"
#include "layout/rules/rulesys.h"


// Work mark of a node that the running merge created, in its scan flags
// (which the connectivity update clears before it uses them).
#define MERGENEW 0x80

void delplanbuf(void)
{
    delcon();
    if (rl_clearall() != 0)
        li_struleerr();
    for (lay_figure_node *n = figlist; n;) {
        lay_figure_node *nx = n->next;
        l_delfiglist(n);
        n = nx;
    }
    li_resetstate();
    planclass = -1;
}

static int fail(int status)
{
    d_errstat = status;
    return -1;
}

// 1 when the loaded element carries rules of its own.
static int elemhasrules(void)
{
    int st = rl_errstat;
    const char **names;
    int n;
    int has = rl_getobjrules(RL_OBJELEM, 0, &names, &n) == 0 && n > 0;
    if (has)
        m_free(names);
    rl_errstat = st;
    return has;
}

// Reads the items of one element from the handle's position to the end
// code into the figure list: appended in file order, or for a merge
// inserted at their ordered place as group members, with the offsets.
static int readitems(ddb_handle h, int tracks, int merge, double xo, double yo)
{
    // A merged element's own rules go to the loaded element, unless that
    // has rules already: a second registration would only be refused.
    li_rulectx = tracks || (merge && elemhasrules()) ? LI_RULENONE : LI_RULEELEM;
    for (;;) {
        int r = tracks ? loadpitem(h, xo, yo, merge) : loaditem(h, xo, yo, merge, 0);
        if (r == LI_ENDITEMS)
            break;
        if (r == LI_NOITEM) {
            li_rulectx = LI_RULENONE;
            continue;
        }
        if (r < 0)
            return -1;
        lay_figure_node *n = l_creafiglist(merge ? l_flinsptr(r) : figlend, r);
        if (!n) {
            l_poolrel(r);
            return fail(DDB_ENOMEM);
        }
        if (li_itemfixed)
            n->flags |= LAY_FL_FIXED;
        if (merge) {
            n->flags |= LAY_FL_GROUP;
            n->scanflags |= MERGENEW;
        }
        li_rulectx = LI_RULEFIG;
    }
    li_rulectx = LI_RULENONE;
    return 0;
}

// Finds (eclass, name) and leaves the handle loading at its first value.
// 1 found, 0 not there (when missing is allowed), -1 error.
static int findelem(ddb_handle h, int eclass, const char *name, int missingok)
{
    int f = l_seekelem(h, eclass, name);
    return f == 0 && !missingok ? -1 : f;
}

// Ends the read of an element, keeping the status of a failure.
static int endelem(ddb_handle h, int r)
{
    d_keeperr([&] { f_end(h); });
    return r;
}

static int readnetlist(ddb_handle h, const char *name)
{
    int f = findelem(h, LAY_NETCLASS, name, 1);
    if (f <= 0)
        return f;
    return endelem(h, readcon(h) == 0 ? 0 : -1);
}

// The element itself: the six reals, then its items. Without merge they
// become the workspace and origin; with merge the origin moves to (x, y).
static int readmain(ddb_handle h, int eclass, const char *name, int merge, double x, double y,
                    double *xo, double *yo)
{
    if (findelem(h, eclass, name, 0) < 0)
        return -1;
    double v[6];
    for (double &d : v)
        if (f_loaddbl(h, &d) != 0)
            return endelem(h, -1);
    if (merge) {
        *xo = x - v[4];
        *yo = y - v[5];
    } else {
        li_initpspool();
        cp.wslx = v[0];
        cp.wsly = v[1];
        cp.wsux = v[2];
        cp.wsuy = v[3];
        cp.wsox = v[4];
        cp.wsoy = v[5];
        *xo = *yo = 0.0;
    }
    return endelem(h, readitems(h, 0, merge, *xo, *yo));
}

static int readtracks(ddb_handle h, const char *name, int merge, double xo, double yo)
{
    int f = findelem(h, DDB_CL_TRACKS, name, 1);
    if (f <= 0)
        return f;
    return endelem(h, readitems(h, 1, merge, xo, yo));
}

// Binds the netlist pins to the part macros: 0, or 1 when a pin has no
// counterpart.
static int bindpins(void)
{
    int diff = 0;
    for (int i = 0; i < cpartn; i++)
        if (l_setconpinpool(i) != 0)
            diff = 1;
    return diff;
}

// Removes the nodes that a failed merge added; the next step of the
// history drops them for good.
static void dropmerged(void)
{
    for (lay_figure_node *n = figlist; n;) {
        lay_figure_node *nx = n->next;
        if (n->scanflags & MERGENEW)
            l_invrelfelem(n);
        n = nx;
    }
}

static void clearmerged(void)
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        n->scanflags &= ~MERGENEW;
}

static int nodecount(void)
{
    int n = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        n++;
    return n;
}

// Steps of a load that read the file: netlist, element, tracks, macros,
// rules, pin binding. *missing and *pindiff report what was found missing.
static int readall(const char *file, int eclass, const char *name, int merge, double x,
                   double y, int *missing, int *pindiff)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return -1;
    double xo = 0.0, yo = 0.0;
    int r = 0;
    if (!merge && eclass == DDB_CL_LAYOUT)
        r = readnetlist(h, name);
    if (r == 0)
        r = readmain(h, eclass, name, merge, x, y, &xo, &yo);
    if (r == 0 && eclass == DDB_CL_LAYOUT)
        r = readtracks(h, name, merge, xo, yo);
    if (r == 0) {
        r = complmacs(h, -1, -1);
        if (r == LAY_MACMISSING) {
            *missing = 1;
            r = 0;
        }
    }
    int st = d_errstat;
    if (f_close(h) != 0 && r == 0)
        return -1;
    d_errstat = st;
    if (r != 0)
        return -1;
    l_fetchrules(1);
    if (planclass == DDB_CL_LAYOUT)
        *pindiff = bindpins();
    return 0;
}

// Derived data of a loaded element: sizes, font, the permanent state, then
// the connectivity update, for a layout from its stored levels when they
// fit. *nofont reports a missing font; *recomputed stored levels that were
// missing or did not fit.
static int derive(const char *file, const char *name, lay_progcb progress, int *nofont,
                  int *recomputed)
{
    if (l_adjwssize() != 0)
        return D_DAMAGED();
    if (l_readfont(li_reqfont) != 0)
        *nofont = 1;
    li_resetstate();
    figlchanged = 1;
    if (selsetup(0, 0, nullptr) < 0)
        return fail(DDB_ENOMEM);
    int stored = 1;
    if (planclass == DDB_CL_LAYOUT) {
        ddb_handle h = f_open(file, 0);
        if (h < 0)
            return -1;
        stored = l_loadlevels(h, name);
        int st = d_errstat;
        f_close(h);
        if (stored < 0)
            return fail(st);
    }
    figlchanged = 1;
    if (selsetup(1, 1, stored ? nullptr : progress) < 0)
        return fail(DDB_ENOMEM);
    if (stored && progress)
        progress(-1, nodecount());
    *recomputed = !stored;
    return 0;
}

int l_loadelem(const char *file, int eclass, const char *name, lay_progcb progress,
               int merge, double x, double y)
{
    if (strlen(file) > LAY_MAXPATH || strlen(name) > LAY_MAXNAME)
        return fail(DDB_EINVAL);
    if (l_existselem(file, eclass, name) != 1) {
        if (d_errstat == 0)
            d_errstat = DDB_ENOTFOUND;
        return -1;
    }
    int missing = 0, pindiff = 0, nofont = 0, recomputed = 0;
    if (merge) {
        if (planclass < 0)
            return fail(LAY_ENOELEM);
        if (readall(file, eclass, name, 1, x, y, &missing, &pindiff) != 0) {
            d_keeperr([&] { dropmerged(); });
            return -1;
        }
        clearmerged();
    } else {
        delplanbuf();
        li_inititem();
        planclass = eclass;
        strcpy(planname, name);
        strcpy(pfname, file);
        if (readall(file, eclass, name, 0, x, y, &missing, &pindiff) != 0 ||
            derive(file, name, progress, &nofont, &recomputed) != 0) {
            d_keeperr([&] { delplanbuf(); });
            return -1;
        }
        unsavedplan = recomputed;
    }
    if (nofont)
        return LAY_LDNOFONT;
    if (pindiff)
        return LAY_LDPINDIFF;
    return missing ? LAY_LDMISSMAC : 0;
}

int l_newelem(const char *file, int eclass, const char *name, double width, double height)
{
    if (strlen(file) > LAY_MAXPATH || strlen(name) > LAY_MAXNAME)
        return fail(DDB_EINVAL);
    int e = l_existselem(file, eclass, name);
    if (e != 0)
        return e > 0 ? fail(DDB_EEXISTS) : -1;
    delplanbuf();
    li_inititem();
    planclass = eclass;
    strcpy(planname, name);
    li_initwsbound(width, height, eclass);
    li_initpspool();
    strcpy(pfname, file);
    li_resetstate();
    int nofont = 0;
    if (!fontname[0] && l_readfont("standard") != 0)
        nofont = 1;
    // The update first, so that a layout is stored with valid levels.
    figlchanged = 1;
    int r = selsetup(1, 1, nullptr) < 0 ? fail(DDB_ENOMEM) : l_saveelem(file, name, 0, 0.0, 0.0);
    if (r == 0 && eclass == DDB_CL_LAYOUT) {
        r = l_loadelem(file, eclass, name, nullptr, 0, 0.0, 0.0);
        if (r > 0)
            r = 0;
    }
    if (r != 0) {
        d_keeperr([&] { delplanbuf(); });
        return -1;
    }
    unsavedplan = 0;
    return nofont ? 1 : 0;
}
