// Connectivity levels: the slot count of an item; see laylevel.h.
#include "layout/laylevel.h"

#include "layout/laykern.h"

#define PADSTACKCLASS 102

static int validx(int idx)
{
    return idx >= 0 && idx < pooln;
}

// Counts the chain starting at idx; depth is the number of references
// entered to reach it.
static int cntchain(int idx, int depth)
{
    int n = 0;
    for (int i = idx; validx(i); i = pooll[i]->next) {
        lay_pool_entry *e = pooll[i];
        if (!e->data)
            continue;
        switch (e->type) {
        case LAY_PT_MACRO:
            if (static_cast<lay_macro_header *>(e->data)->ddbclass == PADSTACKCLASS)
                return n + 1;   // one piece of copper; its pads share the slot
            break;              // the content follows through next
        case LAY_PT_UNREF:
        case LAY_PT_NREF:
            if (depth < LAY_LEVDEPTH)
                n += cntchain(e->sub, depth + 1);
            break;
        case LAY_PT_POLY: {
            int t = static_cast<lay_poly_rec *>(e->data)->ptype;
            if (t == 1 || t == 4 || t == 9)
                n++;
            else if (t == 8 && depth < LAY_LEVDEPTH)
                n += cntchain(e->sub, depth + 1);
            break;
        }
        case LAY_PT_PATH:
        case LAY_PT_DRILL:
            n++;
            break;
        default:
            break;
        }
    }
    return n;
}

int li_conlevelcnt(int idx)
{
    return cntchain(idx, 0);
}
