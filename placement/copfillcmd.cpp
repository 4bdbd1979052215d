// The fill and empty commands over one picked or every fill area.
#include <cmath>

#include "base/memalloc.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/geometry/polycalc.h"
#include "placement/copfill.h"
#include "placement/copfill_int.h"

// Hands type 7 polygons, from the whole figure list or from the one picked node, to the fill layer
// by layer or to the test that deletes the copper inside them. Both commands check planclass, save
// the undo state before the first change and run l_setupflist after the last. The island pass
// reads the levels of the nodes, so it follows that run and repeats it only after a deletion. New
// polygons enter through cf_enterpoly: the pool owns a record once l_creapool succeeds, so a later
// failure only drops its reference count.
int cf_enterpoly(lay_poly_rec *rec)
{
    int idx = l_creapool(rec, LAY_PT_POLY);
    if (idx < 0) {
        m_free(rec);
        return -1;
    }
    lay_figure_node *node = l_creafiglist(l_flinsptr(idx), idx);
    if (!node) {
        pooll[idx]->refs = 0;   // freed by the next purge
        return -1;
    }
    if (cf_drawhook)
        cf_drawhook(cf_drawctx, node, 0);
    return 0;
}

void cf_delnode(lay_figure_node *node)
{
    if (cf_drawhook)
        cf_drawhook(cf_drawctx, node, 1);
    l_delfiglist(node);
}

void cf_layrange(int layer, int *lo, int *hi)
{
    if (layer == LAY_LAYTOP)
        layer = cp.toplayer;
    *lo = 1;
    *hi = 0;
    // With toplayer 3 the inner code gives 1..2; with toplayer 1 the preset 1..0 stays and the
    // caller's loop runs zero times.
    if (layer >= 0) {
        *lo = *hi = layer;
    } else if (layer == LAY_LAYALL) {
        *lo = 0;
        *hi = cp.toplayer;
    } else if (layer == LAY_LAYINNER && cp.toplayer >= 2) {
        *lo = 1;
        *hi = cp.toplayer - 1;
    }
}

// The polygon record of a node, or null.
static lay_poly_rec *nodepoly(const lay_figure_node *f)
{
    if (!f || f->poolidx < 0 || f->poolidx >= pooln)
        return nullptr;
    lay_pool_entry *e = pooll[f->poolidx];
    if (e->type != LAY_PT_POLY || !e->data)
        return nullptr;
    return static_cast<lay_poly_rec *>(e->data);
}

// The distance is the larger of the net's mindist and cf_isodist: 0.5 mm for the net against a
// setting of 0.3 mm gives 0.5 mm. Without a net or a tree entry cf_isodist alone counts.
static int fillarea(lay_poly_rec *rec)
{
    int net = rec->net < 0 ? -1 : rec->net;
    double nd = 0.0;
    int t = net >= 0 ? l_gettreeidx(net) : -1;
    if (t >= 0)
        nd = ctreel[t]->mindist;
    double fd = nd > cf_isodist ? nd : cf_isodist;
    int lo, hi;
    cf_layrange(rec->layer, &lo, &hi);
    for (int l = lo; l <= hi; l++)
        if (fillcop(rec->points, rec->npoints, fd, l, net))
            return -1;
    return 0;
}

// An island: a polygon of type 4 made in this step whose only level belongs
// to no net.
static int island(const lay_figure_node *f)
{
    lay_poly_rec *r = nodepoly(f);
    if (!r || r->ptype != 4 || l_pvalfelem(f))
        return 0;
    // A polygon without exactly one level counts as an island too.
    if (f->levcnt != 1 || !f->levels)
        return 1;
    int v = f->levels[0];
    return v < 0 || v >= levin || levil[v] < 0;
}

int ecopfill(int all, lay_figure_node *picked)
{
    cf_errstat = 0;
    if (planclass != 100 && planclass != 101) {
        cf_errstat = CF_ECLASS;
        return -1;
    }
    l_savestate();
    int r = 0;
    if (all) {
        for (lay_figure_node *f = figlist; f && !r; f = f->next) {
            lay_poly_rec *p = nodepoly(f);
            if (p && p->ptype == 7)
                r = fillarea(p);
        }
    } else {
        lay_poly_rec *p = nodepoly(picked);
        if (p && p->ptype == 7)
            r = fillarea(p);
    }
    if (r) {
        cf_message(CF_MEMMSG);
        // Layers filled before the failure keep their copper, so the list is still brought up to
        // date.
        l_setupflist();
        cf_errstat = CF_EMEM;
        return -1;
    }
    int u = l_setupflist();
    if (u != 0 && u != 1) {
        cf_message(CF_MEMMSG);
        cf_errstat = CF_EMEM;
        return -1;
    }
    if (cf_islandmode == 1 && planclass == 100) {
        int any = 0;
        for (lay_figure_node *f = figlist, *n; f; f = n) {
            n = f->next;
            if (island(f)) {
                cf_delnode(f);
                any = 1;
            }
        }
        if (any && l_setupflist() < 0) {
            cf_message(CF_MEMMSG);
            cf_errstat = CF_EMEM;
            return -1;
        }
    }
    return 0;
}

// Deletes the copper inside one fill area.
static void cleararea(const lay_poly_rec *fa)
{
    int layer = fa->layer == LAY_LAYTOP ? cp.toplayer : fa->layer;
    pdist_table t;
    if (p_tabdinit(&t, fa->points, fa->npoints)) {
        p_tabdterm(&t);
        return;
    }
    double lim = cf_minstruct + 0.01;
    for (lay_figure_node *f = figlist, *n; f; f = n) {
        n = f->next;
        lay_poly_rec *p = nodepoly(f);
        if (!p || (p->ptype != 4 && p->ptype != 1 && p->ptype != 8))
            continue;
        if (!(p->layer == layer || layer == LAY_LAYALL ||
              (layer == LAY_LAYINNER && p->layer > 0 && p->layer < cp.toplayer)))
            continue;
        if (!(p->net == fa->net || (p->ptype == 1 && fa->net < 0) || p->ptype == 8))
            continue;
        int outside = 0;
        // Only corners (kind 0) are measured, since an arc's centre can lie outside the area
        // although the arc itself does not. One corner farther off than lim keeps the whole
        // polygon.
        for (int i = 0; i < p->npoints && !outside; i++)
            outside = p->points[i].kind == 0 && p_tabdist(&t, p->points[i].x, p->points[i].y) > lim;
        if (!outside)
            cf_delnode(f);
    }
    p_tabdterm(&t);
}

int ecopclear(int all, lay_figure_node *picked)
{
    cf_errstat = 0;
    if (planclass != 100 && planclass != 101) {
        cf_errstat = CF_ECLASS;
        return -1;
    }
    l_savestate();
    if (all) {
        // The successor is read after cleararea, which may have deleted the former one; f itself
        // is type 7 and is not deleted there.
        for (lay_figure_node *f = figlist; f; f = f->next) {
            lay_poly_rec *p = nodepoly(f);
            if (p && p->ptype == 7)
                cleararea(p);
        }
    } else {
        lay_poly_rec *p = nodepoly(picked);
        if (p && p->ptype == 7)
            cleararea(p);
    }
    if (l_setupflist() < 0) {
        cf_message(CF_MEMMSG);
        cf_errstat = CF_EMEM;
        return -1;
    }
    return 0;
}
