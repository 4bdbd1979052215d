// Connectivity update: derived data of the figure nodes and the incremental
// levels (laylevel.h).
#include "layout/laylevel.h"

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/laysize.h"

static int validx(int idx)
{
    return idx >= 0 && idx < pooln;
}

void li_initlevupd(void)
{
}

int pooltreenum(int idx)
{
    if (!validx(idx) || !l_hascon())
        return -1;
    lay_pool_entry *e = pooll[idx];
    if (!e->data)
        return -1;
    switch (e->type) {
    case LAY_PT_UNREF:
        return static_cast<lay_unnamed_ref *>(e->data)->net;
    case LAY_PT_POLY:
        return static_cast<lay_poly_rec *>(e->data)->net;
    case LAY_PT_PATH:
        return static_cast<lay_path_rec *>(e->data)->net;
    case LAY_PT_NREF:
        return -2;
    default:
        return -1;
    }
}

// Box, layer and net number of every node that has none yet.
static void updboxes(void)
{
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (n->layer == LAY_NOTSET) {
            li_clrerange();
            if (li_getelemsize(n->poolidx) == 0 && li_erngdef) {
                l_convmgrid(li_erngxl, li_erngxu, &n->lx, &n->ux);
                l_convmgrid(li_erngyl, li_erngyu, &n->ly, &n->uy);
                n->layer = static_cast<short>(l_poollaynum(n->poolidx));
                li_expwsrange();
            }
        }
        if (n->netnum == LAY_NOTSET)
            n->netnum = pooltreenum(n->poolidx);
    }
}

// Level slots for every node with a layer that has none: all unassigned.
// 0, or -1 out of memory.
static int allocslots(void)
{
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (n->levcnt != LAY_NOTSET || n->layer == LAY_NOTSET)
            continue;
        int c = li_conlevelcnt(n->poolidx);
        if (c > 1) {
            int *p = static_cast<int *>(m_malloc(sizeof(int) * c));
            if (!p)
                return -1;
            for (int i = 0; i < c; i++)
                p[i] = LAY_NOTSET;
            n->levels = p;
        } else {
            n->inlevel = LAY_NOTSET;
            n->levels = &n->inlevel;
        }
        n->levcnt = c;
    }
    return 0;
}

int selsetup(int levels, int full, lay_progcb cb)
{
    (void)full;
    if (!figlchanged)
        return 0;
    int total = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        n->scanflags = 0;
        total++;
    }
    if (cb && cb(-1, total) != 0)
        return -1;
    (void)levels;
    updboxes();
    if (allocslots() != 0)
        return -1;
    l_updstate();
    l_purgepool();
    unsavedplan = 1;
    figlchanged = 0;
    return 1;
}

int l_setupflist(void)
{
    return selsetup(1, 0, nullptr);
}
