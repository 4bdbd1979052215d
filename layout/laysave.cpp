// Element save, and the file-level helpers of loading and saving; see
// layelem.h.
#include "layout/layelem.h"

#include <string.h>
#include <sys/stat.h>

#include "base/ddbclass.h"
#include "base/errkeep.h"
#include "base/fileacc.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laysize.h"


// 1 when both names lead to the same file: equal names, or the same file
// system object when both exist.
static int samefile(const char *a, const char *b)
{
    if (strcmp(a, b) == 0)
        return 1;
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Closes h keeping the status of the failure that led here.
static int failclose(ddb_handle h)
{
    d_keeperr([&] { f_close(h); });
    return -1;
}

static int member(const lay_figure_node *n, int group)
{
    return !group || (n->flags & LAY_FL_GROUP);
}

// The figure nodes (only the group members with group) through the item
// writer `store`, then the end code; ends the element.
static int storenodes(ddb_handle h, int group, int (*store)(ddb_handle, int, int, int))
{
    clrrtidx();
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (member(n, group) && store(h, n->poolidx, n->ruleobj, n->flags & LAY_FL_FIXED) != 0)
            return -1;
    if (f_storeint(h, LI_CEND) != 0)
        return -1;
    return f_end(h);
}

// The element itself: workspace (or the group's extent) and origin, its own
// part, then its items in figure-list order.
static int storeelem(ddb_handle h, const char *name, int group, const double *box)
{
    if (f_storestart(h, planclass, name, 1) != 0)
        return -1;
    for (int i = 0; i < 6; i++)
        if (f_storedbl(h, box[i]) != 0)
            return -1;
    if (storeitem(h, -1, -1, 0) != 0)
        return -1;
    return storenodes(h, group, storeitem);
}

static int storetracks(ddb_handle h, const char *name, int group)
{
    if (f_storestart(h, DDB_CL_TRACKS, name, 1) != 0)
        return -1;
    return storenodes(h, group, storepitem);
}

// Extent of the group members widened to (x, y): 0, 1 when the group has no
// extent, -1 when a member cannot be measured.
static int groupbox(double x, double y, double *box)
{
    li_clrerange();
    for (lay_figure_node *n = figlist; n; n = n->next)
        if ((n->flags & LAY_FL_GROUP) && li_getelemsize(n->poolidx) != 0) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
    if (!li_erngdef)
        return 1;
    upderange(x, y, x, y);
    box[0] = li_erngxl;
    box[1] = li_erngyl;
    box[2] = li_erngxu;
    box[3] = li_erngyu;
    box[4] = x;
    box[5] = y;
    return 0;
}

int l_saveelem(const char *file, const char *name, int group, double x, double y)
{
    if (planclass < 0) {
        d_errstat = LAY_ENOELEM;
        return -1;
    }
    int own = samefile(file, pfname) && strcmp(name, planname) == 0;
    double box[6] = {cp.wslx, cp.wsly, cp.wsux, cp.wsuy, cp.wsox, cp.wsoy};
    if (group) {
        // A group stored over the loaded element would replace the element
        // by a part of it.
        if (own) {
            d_errstat = DDB_EEXISTS;
            return -1;
        }
        int r = groupbox(x, y, box);
        if (r != 0)
            return r < 0 ? -1 : 0;
    }
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    if (planclass != DDB_CL_LAYOUT && l_deledcon(h) != 0)
        return failclose(h);
    if (planclass == DDB_CL_LAYOUT && !group && l_hascon()) {
        if (f_storestart(h, LAY_NETCLASS, name, 1) != 0 || writecon(h) != 0 || f_end(h) != 0)
            return failclose(h);
    }
    if (storeelem(h, name, group, box) != 0)
        return failclose(h);
    if (planclass == DDB_CL_LAYOUT) {
        if (storetracks(h, name, group) != 0)
            return failclose(h);
        if (!group && l_storelevels(h, name) != 0)
            return failclose(h);
    }
    if (f_close(h) != 0)
        return -1;
    if (own && !group)
        unsavedplan = 0;
    return 0;
}

int l_existselem(const char *file, int eclass, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return d_errstat == DDB_ENOFILE ? 0 : -1;
    int r = l_seekelem(h, eclass, name);
    if (r > 0)
        f_end(h);
    int st = d_errstat;
    f_close(h);
    if (r > 0)
        return 1;
    d_errstat = st;
    return r;
}

int l_seekelem(ddb_handle h, int eclass, const char *name)
{
    if (f_search(h, eclass, name) == 0)
        return 1;
    int st = d_errstat;
    if (st != DDB_ENOTFOUND)
        f_end(h);               // a damaged header leaves the handle loading
    d_errstat = st;
    return st == DDB_ENOTFOUND ? 0 : -1;
}
