// Connectivity levels: the slot count of an item and the level table; see
// laylevel.h.
#include "layout/laylevel.h"

#include <assert.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/laykern.h"
#include "layout/laynet.h"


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
            if (static_cast<lay_macro_header *>(e->data)->ddbclass == DDB_CL_PADSTACK)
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

// ---- Level table -------------------------------------------------------------


int getnewlevel(void)
{
    if (m_growlist(&levil, levin, &maxlevi, LAY_LEVSTEP) != 0)
        return -1;
    levil[levin] = LAY_LEVNONET;
    return levin++;
}

// The number a level or slot value has after level a went into b and the
// last level took number a.
static int renumber(int v, int a, int b, int last)
{
    if (v == a)
        v = b;
    return v == last ? a : v;
}

// Level a has gone into b and the last level takes number a: the slots of
// the node follow, and a node that held a or b is flagged.
static void relabel(lay_figure_node *n, int a, int b, int last)
{
    for (int i = 0; n->levels && i < n->levcnt; i++) {
        int v = n->levels[i];
        if (v == a || (b >= 0 && v == b))
            n->scanflags |= LAY_SF_RECHECK | LAY_SF_CHANGED;
        n->levels[i] = renumber(v, a, b, last);
    }
}

// The table part of a merge: b (a level) has its net derived again, the last
// level moves into number a, the power layer levels follow. Returns the
// number of the last level before the merge.
static int mergetable(int a, int b)
{
    int last = levin - 1;
    if (b >= 0)
        levil[b] = LAY_LEVNONET;
    levil[a] = levil[last];
    for (int i = 0; i < LAY_NPOWLAY; i++)
        powlevel[i] = renumber(powlevel[i], a, b, last);
    return last;
}

static void droplast(void)
{
    if (--levin == 0) {
        m_free(levil);
        levil = nullptr;
        maxlevi = 0;
    }
}

void combinelevels(int a, int b, int flagged)
{
    if (a == b || levin == 0)
        return;
    assert(a >= 0 && a < levin && b < levin);
    int last = mergetable(a, b);
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        if (!flagged || (n->scanflags & LAY_SF_CHANGED))
            relabel(n, a, b, last);
    droplast();
}

void li_combinein(int a, int b, lay_figure_node **nodes, int n)
{
    if (a == b || levin == 0)
        return;
    assert(a >= 0 && a < levin && b < levin);
    int last = mergetable(a, b);
    for (int i = 0; i < n; i++)
        if (nodes[i]->scanflags & LAY_SF_CHANGED)
            relabel(nodes[i], a, b, last);
    droplast();
}

void li_frcreconelem(lay_figure_node *node)
{
    for (int i = 0; node->levels && i < node->levcnt; i++)
        if (node->levels[i] >= 0)
            combinelevels(node->levels[i], LAY_NOTSET, 0);
}

// ---- Top layer dependence ------------------------------------------------------

static int onlaytop(int layer)
{
    return layer == LAY_LAYTOP || layer == LAY_LAYINNER;
}

static int depchain(int idx, int depth)
{
    for (int i = idx; validx(i); i = pooll[i]->next) {
        lay_pool_entry *e = pooll[i];
        if (!e->data)
            continue;
        switch (e->type) {
        case LAY_PT_UNREF:
        case LAY_PT_NREF: {
            int mirror, layer;
            if (e->type == LAY_PT_UNREF) {
                lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(e->data);
                mirror = r->mirror;
                layer = r->layer;
            } else {
                lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
                mirror = r->mirror;
                layer = r->layer;
            }
            if (mirror || onlaytop(layer))
                return 1;
            if (depth < LAY_LEVDEPTH && depchain(e->sub, depth + 1))
                return 1;
            break;
        }
        case LAY_PT_POLY: {
            lay_poly_rec *p = static_cast<lay_poly_rec *>(e->data);
            if ((p->ptype == 1 || p->ptype == 4) && onlaytop(p->layer))
                return 1;
            break;
        }
        case LAY_PT_PATH:
            if (onlaytop(static_cast<lay_path_rec *>(e->data)->layer))
                return 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

int pslaydep(int idx)
{
    return depchain(idx, 0);
}
