// Registration of the standard functions: every family names its functions
// by the suite-wide numbers of the shared function table.
#include <string.h>

#include "base/memalloc.h"
#include "ulang/ulstd.h"

int ul_regnamed(const ul_stdentry *tab, int n)
{
    ul_fctentry *e = static_cast<ul_fctentry *>(m_malloc(sizeof(ul_fctentry) * (n > 0 ? n : 1)));
    if (!e) {
        uli_errstat = -1;
        return -1;
    }
    for (int k = 0; k < n; k++) {
        // Halving search over the function numbers in name order.
        int lo = 0, hi = UL_FCTMAX - 1, f = -1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = strcmp(tab[k].name, ul_sysfct[ul_sysfctbyname[mid]].name);
            if (c == 0) {
                f = ul_sysfctbyname[mid];
                break;
            }
            if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        if (f < 0) {
            m_free(e);
            uli_errstat = -2;
            return -1;
        }
        e[k].number = f;
        e[k].fn = tab[k].fn;
    }
    int r = uli_regfcts(e, n);
    m_free(e);
    return r;
}

int ul_regstd()
{
    int r = 0;
    r |= ul_regstdprog();
    r |= ul_regstdstr();
    r |= ul_regstdfmt();
    r |= ul_regstdnum();
    r |= ul_regstdtime();
    r |= ul_regstdfile();
    r |= ul_regstddir();
    r |= ul_regstdddb();
    return r ? -1 : 0;
}
