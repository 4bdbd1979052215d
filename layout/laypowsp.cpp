// Split power plane trees (laypowsp.h).
#include "layout/laypowsp.h"

#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/geometry/polycalc.h"
#include "layout/geometry/polyext.h"
#include "layout/laysize.h"

#define LAY_PSSTACKSTEP 100     // growth of the walk's stack of parents

static lay_powsp_node *psnode(int idx)
{
    return static_cast<lay_powsp_node *>(pooll[idx]->data);
}

// The split plane polygon of a tree node, null when it has none.
static lay_poly_rec *pspoly(int idx)
{
    lay_figure_node *f = psnode(idx)->fnode;
    if (!f || f->poolidx < 0 || f->poolidx >= pooln || pooll[f->poolidx]->type != LAY_PT_POLY)
        return nullptr;
    return static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
}

// The figure node's polygon is new since the last step.
static int psnew(const lay_figure_node *f)
{
    return f && l_cvalfelem(f) && !l_pvalfelem(f);
}

// 1 when polygon b lies inside polygon a, 0 when not, -1 when the test fails.
static int psinside(const lay_poly_rec *a, const lay_poly_rec *b)
{
    int r = pe_polyinside(a->points, a->npoints, b->points, b->npoints, 0.0);
    return r < 0 ? -1 : r == 1;
}

int sortpowsplist(int *nodes, int n, int layer, int *first)
{
    *first = -1;
    if (n <= 0)
        return 0;
    int *parent = static_cast<int *>(m_malloc(sizeof(int) * n));
    if (!parent)
        return -1;
    for (int i = 0; i < n; i++)
        parent[i] = -1;
    const lay_poly_rec *board = nullptr;
    if (li_borderexists())
        board = static_cast<lay_poly_rec *>(pooll[figlist->poolidx]->data);

    // Passes until no parent moves: the first hangs each plane under one
    // that contains it, later ones move a plane into a sibling that
    // contains it. A plane sinks at most n levels, which bounds the passes.
    int changed = 1;
    for (int pass = 0; changed && pass <= n + 1; pass++) {
        changed = 0;
        for (int i = 0; i < n; i++) {
            lay_poly_rec *pi = pspoly(nodes[i]);
            if (!pi)
                continue;
            for (int j = i + 1; j < n; j++) {
                lay_poly_rec *pj = pspoly(nodes[j]);
                if (!pj)
                    continue;
                int samei = parent[i] < 0 || parent[i] == parent[j];
                int samej = parent[j] < 0 || parent[j] == parent[i];
                int iinj = 0, jini = 0;
                if (pass == 0 || samei)
                    iinj = psinside(pj, pi);
                if (iinj >= 0 && (pass == 0 || samej))
                    jini = psinside(pi, pj);
                if (iinj < 0 || jini < 0) {
                    m_free(parent);
                    return -1;
                }
                if (iinj && !jini) {
                    if (samei && parent[i] != j) {
                        parent[i] = j;
                        changed = 1;
                    }
                } else if (jini && !iinj) {
                    if (samej && parent[j] != i) {
                        parent[j] = i;
                        changed = 1;
                    }
                } else if (pass == 0) {
                    int c = p_crosspoly(pi->points, pi->npoints, pj->points, pj->npoints);
                    if (c == -2) {
                        m_free(parent);
                        return -1;
                    }
                    if (c == 1 || c == -1)
                        psnode(nodes[i])->crossing = psnode(nodes[j])->crossing = 1;
                }
            }
            if (pass == 0 && board) {
                int in = psinside(board, pi);
                if (in < 0) {
                    m_free(parent);
                    return -1;
                }
                if (!in)
                    psnode(nodes[i])->outside = 1;
            }
        }
    }

    // Linked in list order, each node in front of the ones linked before.
    for (int i = 0; i < n; i++) {
        lay_pool_entry *e = pooll[nodes[i]];
        int isnew = psnew(psnode(nodes[i])->fnode);
        if (parent[i] < 0) {
            e->next = *first;
            *first = nodes[i];
            if (isnew)
                li_powconchg[layer] = 1;
        } else {
            lay_pool_entry *p = pooll[nodes[parent[i]]];
            e->next = p->sub;
            p->sub = nodes[i];
            if (isnew)
                psnode(nodes[parent[i]])->reconnect = 1;
        }
    }
    m_free(parent);
    return 0;
}

// ---------------------------------------------------------------------------
// Rebuilding

// Every node of the tree of layer l in depth-first order into *list (heap,
// grown in steps); its count in *n. 0, or -1 out of memory.
static int pscollect(int l, int **list, int *n)
{
    int cap = 0;
    *list = nullptr;
    *n = 0;
    for (int idx = powsppidx[l], sp = 0, *stack = nullptr;;) {
        if (idx < 0) {
            if (sp == 0) {
                m_free(stack);
                return 0;
            }
            idx = pooll[(*list)[stack[--sp]]]->next;
            continue;
        }
        if (*n == cap || sp == cap) {
            cap += LAY_PSSTACKSTEP;
            int *nl = static_cast<int *>(m_realloc(*list, sizeof(int) * cap));
            if (nl)
                *list = nl;
            int *ns = nl ? static_cast<int *>(m_realloc(stack, sizeof(int) * cap)) : nullptr;
            if (!ns) {
                m_free(stack);
                m_free(*list);
                *list = nullptr;
                *n = 0;
                return -1;
            }
            stack = ns;
        }
        stack[sp++] = *n;
        (*list)[(*n)++] = idx;
        idx = pooll[idx]->sub;
    }
}

int li_buildpowsptree(int all)
{
    int changed[LAY_NPOWLAY] = {};

    // 1. Nodes whose plane is gone, no longer valid, or new again (it gets
    //    a fresh node below) are dropped; their parent must reconnect.
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        int *list, n;
        if (pscollect(l, &list, &n) != 0)
            return -1;
        for (int k = 0; k < n; k++) {
            lay_powsp_node *d = psnode(list[k]);
            if (d->fnode && (all || psnew(d->fnode)))
                d->fnode = nullptr;
            if (!d->fnode || !l_cvalfelem(d->fnode)) {
                changed[l] = 1;
                // The parent: the nearest node before this one in the
                // depth-first list whose children chain holds it.
                int par = -1;
                for (int q = k - 1; q >= 0 && par < 0; q--)
                    for (int c = pooll[list[q]]->sub; c >= 0; c = pooll[c]->next)
                        if (c == list[k]) {
                            par = list[q];
                            break;
                        }
                if (par >= 0)
                    psnode(par)->reconnect = 1;
                else
                    li_powconchg[l] = 1;
            }
        }
        m_free(list);
    }

    // 2. A fresh node for every split plane new since the last step.
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (!all && l_pvalfelem(f))
            continue;
        if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_POLY)
            continue;
        const lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[f->poolidx]->data);
        int l = p->layer - LAY_POWLAY0;
        if (p->ptype != LAY_POLY_SPLIT || l < 0 || l >= LAY_NPOWLAY)
            continue;
        lay_powsp_node *d = static_cast<lay_powsp_node *>(m_malloc(sizeof(lay_powsp_node)));
        if (!d)
            return -1;
        *d = lay_powsp_node{f, 0, 0, 0};
        int idx = l_creapool(d, LAY_PT_POWSPT);
        if (idx < 0) {
            m_free(d);
            return -1;
        }
        pooll[idx]->next = powsppidx[l];
        powsppidx[l] = idx;
        changed[l] = 1;
    }

    // 3. Changed layers are linked anew from the nodes that stay.
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        if (!changed[l])
            continue;
        int *list, n;
        if (pscollect(l, &list, &n) != 0)
            return -1;
        int keep = 0;
        for (int k = 0; k < n; k++) {
            lay_pool_entry *e = pooll[list[k]];
            lay_powsp_node *d = psnode(list[k]);
            e->next = e->sub = -1;
            if (d->fnode && l_cvalfelem(d->fnode)) {
                e->refs = 1;
                d->crossing = d->outside = 0;
                list[keep++] = list[k];
            } else {
                e->refs = 0;
            }
        }
        int r = sortpowsplist(list, keep, l, &powsppidx[l]);
        if (r != 0) {
            // Unsorted, the nodes stay reachable as one top-level chain, so
            // that the next rebuild finds every one of them.
            powsppidx[l] = -1;
            for (int k = keep - 1; k >= 0; k--) {
                pooll[list[k]]->next = powsppidx[l];
                powsppidx[l] = list[k];
            }
        }
        m_free(list);
        if (r != 0)
            return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Net at a point

int l_getpowspcon(double x, double y, int layer, int **slot)
{
    if (layer < 0 || layer >= LAY_NPOWLAY)
        return -1;
    int net = -1;
    int ti = cp.powlaynet[layer];
    if (ti >= 0 && ti < ctreen)
        net = ctreel[ti]->treenum;
    int *lev = &powlevel[layer];
    short xlo, xhi, ylo, yhi;
    l_convmgrid(x, x, &xlo, &xhi);
    l_convmgrid(y, y, &ylo, &yhi);
    for (int idx = powsppidx[layer]; idx >= 0;) {
        lay_figure_node *f = psnode(idx)->fnode;
        const lay_poly_rec *p = pspoly(idx);
        int inside = 0;
        if (p && p->ptype == LAY_POLY_SPLIT && l_compmgrid(f->lx, f->ux, xlo, xhi) &&
            l_compmgrid(f->ly, f->uy, ylo, yhi)) {
            int r = p_polydinit(p->points, p->npoints);
            if (r == -2)
                return -2;
            if (r == 0) {
                inside = p_polydist(x, y) < 0.0;
                p_polydterm();
            }
        }
        if (!inside) {
            idx = pooll[idx]->next;
            continue;
        }
        net = p->net;
        lev = f->levels && f->levcnt > 0 ? f->levels : nullptr;
        if (net < 0)
            break;
        idx = pooll[idx]->sub;
    }
    if (slot)
        *slot = lev;
    return net;
}
