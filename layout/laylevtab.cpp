// Connectivity levels: the stored level table (class 151); see laylevel.h.
#include "layout/laylevel.h"

#include "base/errkeep.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"


// Vias and traces go after every other item, as in class 150.
static int istrackitem(const lay_figure_node *n)
{
    if (n->poolidx < 0 || n->poolidx >= pooln)
        return 0;
    int t = pooll[n->poolidx]->type;
    return t == LAY_PT_UNREF || t == LAY_PT_PATH;
}

static int slotcnt(const lay_figure_node *n)
{
    return n->levels && n->levcnt > 0 ? n->levcnt : 0;
}

// Writes the slots of the nodes of one group (tracks or the rest).
static int storegroup(ddb_handle h, int tracks)
{
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (istrackitem(n) != tracks)
            continue;
        for (int i = 0; i < slotcnt(n); i++)
            if (f_storeint(h, n->levels[i]) != 0)
                return -1;
    }
    return 0;
}

int l_storelevels(ddb_handle h, const char *name)
{
    if (f_storestart(h, LAY_LEVCLASS, name, 1) != 0)
        return -1;
    int ok = f_storeint(h, LAY_LEVMARK) == 0;
    for (int i = 0; ok && i < LAY_NPOWLAY; i++)
        ok = f_storeint(h, powlevel[i]) == 0;
    ok = ok && storegroup(h, 0) == 0 && storegroup(h, 1) == 0;
    ok = ok && f_storeint(h, LAY_NOTSET) == 0;
    if (!ok) {
        d_keeperr([&] { f_end(h); });   // an unfinished store must not stay open
        return -1;
    }
    return f_end(h);
}

static void freetable(void)
{
    m_free(levil);
    levil = nullptr;
    levin = maxlevi = 0;
}

// Every slot and power layer level unassigned, no levels.
static void unassignall(void)
{
    freetable();
    for (int i = 0; i < LAY_NPOWLAY; i++)
        powlevel[i] = LAY_NOTSET;
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; i < slotcnt(n); i++)
            n->levels[i] = LAY_NOTSET;
}

// One stored level: 0 and above, and below `limit` (no level has no
// member, so there are never more levels than slots and power layers).
static int loadlevel(ddb_handle h, int limit, int *v)
{
    return f_loadint(h, v) == 0 && *v >= 0 && *v < limit ? 0 : -1;
}

static int loadgroup(ddb_handle h, int tracks, int limit, int *maxlev)
{
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (istrackitem(n) != tracks)
            continue;
        for (int i = 0; i < slotcnt(n); i++) {
            if (loadlevel(h, limit, &n->levels[i]) != 0)
                return -1;
            if (n->levels[i] > *maxlev)
                *maxlev = n->levels[i];
        }
    }
    return 0;
}

// Reads the whole stream; 0 when it fits the figure list, else -1.
static int loadstream(ddb_handle h, int *maxlev)
{
    long limit = LAY_NPOWLAY;
    for (lay_figure_node *n = figlist; n; n = n->next)
        limit += slotcnt(n);
    if (limit > 0x7fffffff)
        return -1;
    int lim = static_cast<int>(limit);
    int v;
    if (f_loadint(h, &v) != 0 || v != LAY_LEVMARK)
        return -1;
    *maxlev = -1;
    for (int i = 0; i < LAY_NPOWLAY; i++) {
        if (loadlevel(h, lim, &powlevel[i]) != 0)
            return -1;
        if (powlevel[i] > *maxlev)
            *maxlev = powlevel[i];
    }
    if (loadgroup(h, 0, lim, maxlev) != 0 || loadgroup(h, 1, lim, maxlev) != 0)
        return -1;
    if (f_loadint(h, &v) != 0 || v != LAY_NOTSET)
        return -1;
    return 0;
}

int l_loadlevels(ddb_handle h, const char *name)
{
    freetable();
    if (f_search(h, LAY_LEVCLASS, name) != 0) {
        int st = d_errstat;
        if (st != DDB_ENOTFOUND)
            f_end(h);           // a damaged header leaves the handle loading
        unassignall();
        d_errstat = st;
        return st == DDB_ENOMEM ? -1 : 0;
    }
    int maxlev = -1;
    d_errstat = 0;
    int fits = loadstream(h, &maxlev) == 0;
    int st = d_errstat;
    f_end(h);
    if (!fits) {
        unassignall();
        d_errstat = st;
        return st == DDB_ENOMEM ? -1 : 0;
    }
    int n = maxlev + 1;
    int cap = (n + LAY_LEVSTEP - 1) / LAY_LEVSTEP * LAY_LEVSTEP;
    if (cap > 0) {
        levil = static_cast<int *>(m_malloc(sizeof(int) * cap));
        if (!levil) {
            unassignall();
            d_errstat = DDB_ENOMEM;
            return -1;
        }
    }
    for (int i = 0; i < n; i++)
        levil[i] = LAY_LEVNONET;
    levin = n;
    maxlevi = cap;
    return 1;
}
