// Look-ups in the system function and index type tables; see wuc_if.h.
#include "compiler/wuc_if.h"

#include <string.h>

#include "compiler/wucsearch.h"

using compiler::ul_fcttab;
using compiler::ul_idxtab;

// Search for a name over positions lo .. hi whose names (nameof) ascend in
// byte order: the position, or -1.
template <typename NameOf>
static int wuc_searchname(const char *name, int lo, int hi, NameOf nameof)
{
    if (!name)
        return -1;
    return compiler::wuc_bsearch(lo, hi, [&](int k) { return strcmp(name, nameof(k)); });
}

int wuc_findsfct(const char *name)
{
    int i = wuc_searchname(name, 0, UL_FCTMAX - 1,
                           [](int k) { return ul_fcttab[ul_sysfctbyname[k]].name; });
    return i < 0 ? -1 : ul_sysfctbyname[i];
}

int wuc_findidx(const char *name)
{
    int i = wuc_searchname(name, 0, UL_IDXMAX - 1,
                           [](int k) { return ul_idxtab[ul_sysidxbyname[k]].name; });
    return i < 0 ? -1 : ul_sysidxbyname[i];
}

int wuc_findivar(int idx, const char *name, int *type, int *idxtype)
{
    if (idx < 0 || idx >= UL_IDXMAX || !name || !*name)
        return -1;
    const ul_idxrow &t = ul_idxtab[idx];
    // The named members follow the unnamed ones in name order.
    int first = 0;
    while (first < t.membercount && !t.members[first].name[0])
        first++;
    int m = wuc_searchname(name, first, t.membercount - 1,
                           [&t](int k) { return t.members[k].name; });
    if (m < 0)
        return -1;
    if (type)
        *type = t.members[m].type;
    if (idxtype)
        *idxtype = t.members[m].idxtype;
    return m;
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
