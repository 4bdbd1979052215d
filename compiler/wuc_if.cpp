// Look-ups in the system function and index type tables; see wuc_if.h.
#include "compiler/wuc_if.h"

#include <string.h>

using compiler::ul_fcttab;
using compiler::ul_idxtab;

int wuc_findsfct(const char *name)
{
    int lo = 0, hi = UL_FCTMAX - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int n = ul_sysfctbyname[mid];
        int c = strcmp(name, ul_fcttab[n].name);
        if (c == 0)
            return n;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int wuc_findidx(const char *name)
{
    int lo = 0, hi = UL_IDXMAX - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int n = ul_sysidxbyname[mid];
        int c = strcmp(name, ul_idxtab[n].name);
        if (c == 0)
            return n;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int wuc_findivar(int idx, const char *name, int *type, int *idxtype)
{
    if (idx < 0 || idx >= UL_IDXMAX || !name || !*name)
        return -1;
    const ul_idxrow &t = ul_idxtab[idx];
    // The named members follow the unnamed ones in name order.
    int lo = 0, hi = t.membercount - 1;
    while (lo <= hi && !t.members[lo].name[0])
        lo++;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(name, t.members[mid].name);
        if (c == 0) {
            if (type)
                *type = t.members[mid].type;
            if (idxtype)
                *idxtype = t.members[mid].idxtype;
            return mid;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int wuc_isofidx(int outer, int inner)
{
    if (outer < 0 || outer >= UL_IDXMAX)
        return 0;
    const ul_idxrow &t = ul_idxtab[outer];
    for (int i = 0; i < t.membercount && !t.members[i].name[0]; i++)
        if (t.members[i].idxtype == inner)
            return 1;
    return 0;
}
