// Net classes: one record per net number used anywhere in the kernel (power
// layers, areas, pins, fixed paths), chained by descending net number from
// rv_lecmin. A net class hands out the tree serial numbers of its elements.
#include "router/rkern_int.h"

namespace router {

int rn_getnetclass(int netnum)
{
    int prev = -1;
    for (int i = rv_lecmin; i >= 0; i = rv_lec[i]->next) {
        int n = rv_lec[i]->netnum;
        if (n == netnum)
            return i;
        if (n < netnum)
            break;
        prev = i;
    }
    rt_net_class *c = ru_mc_alcptrlelem(rv_lec, 100);
    int idx = rv_lec.n - 1;
    c->mindist = (float)rv_minisdist;
    c->firstpin = c->firstpath = c->firstfix = c->firstrect = -1;
    c->firstcop = c->firstspa = c->firstcon = -1;
    c->netnum = netnum;
    c->serial = 1;
    c->treeflag = 1;
    if (prev < 0) {
        c->next = rv_lecmin;
        rv_lecmin = idx;
    } else {
        c->next = rv_lec[prev]->next;
        rv_lec[prev]->next = idx;
    }
    return idx;
}

} // namespace router
