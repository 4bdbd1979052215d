// Connectivity update: derived data of the figure nodes and the incremental
// levels (laylevel.h).
#include "layout/laylevel.h"

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/layfigidx.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/laypowsp.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/geometry/polycalc.h"

static int validx(int idx)
{
    return idx >= 0 && idx < pooln;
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
                figlgen++;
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

// ---- Work state of the level assignment ------------------------------------
//
// One node is scanned at a time; its copper pieces are assigned one after the
// other through the pending slot. While a level is split, only the flagged
// members of that level take part and levels below the base are left alone.


// The work state of an update, handed to the scan callbacks as their
// context (one instance; an update is not re-entered).
struct lu_work {
    int err;                        // a callback failed: the update fails
    int *pend;                      // slot being assigned, null none
    int base;                       // first level of this assignment
    int assign;                     // value of the slots to assign
    int split;                      // a level is being split
    lay_figure_node *node;          // node being scanned
    int lay;                        // power layer of updpowlay
    lay_figure_node **mem;          // members of the level being split,
    int memn;                       // from the end of the figure list
    int psupd[LAY_NPOWLAY];         // split planes inside the layer changed:
                                    // its drill holes are connected again
    // The piece being assigned.
    int pkind;
    const lay_poly_point *ppts;
    int pn;
    double pwidth;
    int player;
    int ppart;                      // named reference of its part, -1
    int pslay;                      // power layer of a split plane
};

static lu_work lu_w;
static int lu_applied = -1;         // netlist changes applied by the running
                                    // update, most recent first, linked
                                    // through their next
static int lu_renets;               // the last update failed: derive every
                                    // net again

// Every node of the figure list by place, kept from one update to the next;
// its candidates of a window come in the order of the walk from the end of
// the figure list.
static lay_figidx lu_idx;
static lay_figure_node **lu_chg;    // nodes whose validity changed
static int lu_nchg, lu_maxchg;

lay_levwalk li_levwalk;

enum { PC_POLY, PC_PATH, PC_SPLIT };

// Work state at the start of an update.
static void startupd(lu_work *u)
{
    u->err = 0;
    u->pend = nullptr;
    u->base = 0;
    u->assign = LAY_NOTSET;
    u->split = 0;
    u->node = nullptr;
    for (int &f : u->psupd)
        f = 0;
}

void li_initlevupd(void)
{
    lu_work *u = &lu_w;
    startupd(u);
    lu_applied = -1;
    lu_renets = 0;
    li_fxfree(&lu_idx);
    m_free(lu_chg);
    lu_chg = nullptr;
    lu_nchg = lu_maxchg = 0;
}

// Brings the index to the figure list as it is now, the nodes that came
// entered with their boxes; a full update builds it afresh. 0, or -1 out of
// memory.
static int syncindex(int full)
{
    lu_idx.withbox = 1;
    if (full)
        return li_fxbuild(&lu_idx);
    int count = 0;
    unsigned long long sum = 0;
    lu_nchg = 0;
    for (lay_figure_node *n = figlold; n; n = n->hnext) {
        int now = l_cvalfelem(n), before = l_pvalfelem(n);
        if (before) {
            count++;
            sum += li_fxmixof(&lu_idx, n);
        }
        if (now == before)
            continue;
        if (lu_nchg == lu_maxchg) {
            int c = lu_maxchg ? 2 * lu_maxchg : 64;
            void *p = m_realloc(lu_chg, sizeof(lay_figure_node *) * static_cast<size_t>(c));
            if (!p)
                return -1;
            lu_chg = static_cast<lay_figure_node **>(p);
            lu_maxchg = c;
        }
        lu_chg[lu_nchg++] = n;
    }
    return li_fxsync(&lu_idx, lu_chg, lu_nchg, count, sum);
}

// Net tree number of power layer l, -1 none.
static int powlaynum(const lay_plan_header *h, int l)
{
    int t = h->powlaynet[l];
    return t >= 0 && t < ctreen ? ctreel[t]->treenum : -1;
}

static void dirtynet(int num)
{
    int t = l_gettreeidx(num);
    if (t >= 0)
        ctreel[t]->aldirty = 1;
}

// Merges two levels, the higher number into the lower, so that a split's own
// levels (at or above the base) keep numbers at or above it. Only the
// flagged nodes hold levels of the split, so the walk is restricted to them
// unless an older level takes part.
static void mergelev(lu_work *u, int x, int y)
{
    if (x == y || x < 0 || y < 0)
        return;
    int a = x > y ? x : y, b = x > y ? y : x;
    if (u->split && b >= u->base && u->mem)
        li_combinein(a, b, u->mem, u->memn);
    else
        combinelevels(a, b, 0);
}

// The pending slot touches level l.
static void joinlev(lu_work *u, int l)
{
    if (*u->pend == LAY_SLOTPEND) {
        *u->pend = l;
        levil[l] = LAY_LEVRECHECK;
    } else {
        mergelev(u, *u->pend, l);
    }
}

// The pending slot got no contact: a level of its own.
static void finishpend(lu_work *u)
{
    if (u->pend && *u->pend == LAY_SLOTPEND) {
        int l = getnewlevel();
        if (l < 0)
            u->err = 1;
        else
            *u->pend = l;
    }
    u->pend = nullptr;
}

// A candidate piece: it holds a level other than the pending one. During a
// split only flagged nodes are searched; a member that joined a level from
// outside the split (through a power layer) stays a candidate, so that the
// members touching it follow it into that level.
static int eligible(lu_work *u, const int *slot)
{
    return slot && *slot >= 0 && *slot != *u->pend;
}

static int takespart(int layer)
{
    return (layer >= 0 && layer < 100) || layer == LAY_LAYALL || layer == LAY_LAYINNER ||
           (layer >= LAY_POWLAY0 && layer < LAY_POWLAY0 + LAY_NPOWLAY);
}

// Layers on which two pieces touch: the same signal layer or all layers, or
// the inner layers against a signal layer between the outer ones. Power
// layers connect only through drill holes.
static int laymatch(int a, int b)
{
    if (a < 100 && b < 100 && (a == b || a == LAY_LAYALL || b == LAY_LAYALL))
        return 1;
    return (a == LAY_LAYINNER && b > 0 && b < cp.toplayer) ||
           (b == LAY_LAYINNER && a > 0 && a < cp.toplayer);
}

static int contact(lu_work *u, int r)
{
    if (r < 0) {
        u->err = 1;
        return 0;
    }
    return r;
}

// ---- Comparison callbacks: a candidate's pieces against the piece ----------

static int cmpmac(void *ctx, lay_macro_header *mac, int, int, const char *, void *, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (mac->ddbclass == DDB_CL_PADSTACK && slot && !eligible(u, slot))
        return 0;
    if (mac->sizeflag && l_macinrange(mac->lx, mac->ly, mac->ux, mac->uy) == 0)
        return 0;
    return 2;
}

static int cmppoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int,
                   int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (u->pkind == PC_SPLIT || !eligible(u, slot) || !laymatch(layer, u->player))
        return 0;
    int r;
    if (u->pkind == PC_POLY)
        r = lc_polypoly(u->ppts, u->pn, pts, rec->npoints);
    else
        r = lc_pathpoly(u->ppts, u->pn, u->pwidth, pts, rec->npoints, 1);
    if (contact(u, r))
        joinlev(u, *slot);
    return u->err ? -1 : 0;
}

static int cmppath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (u->pkind == PC_SPLIT || !eligible(u, slot) || !laymatch(layer, u->player))
        return 0;
    int r;
    if (u->pkind == PC_POLY) {
        r = lc_pathpoly(pts, rec->npoints, rec->width, u->ppts, u->pn, 0);
    } else {
        int part = l_getscpartrpidx();
        if (part >= 0 && part == u->ppart)
            return 0;
        r = lc_pathpath(u->ppts, u->pn, u->pwidth, pts, rec->npoints, rec->width);
    }
    if (contact(u, r))
        joinlev(u, *slot);
    return u->err ? -1 : 0;
}

// A drill hole of a candidate under the split plane being assigned.
static int cmpdrill(void *ctx, lay_drill_rec *, double x, double y, int, int net, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (u->pkind != PC_SPLIT || !eligible(u, slot) || net < 0)
        return 0;
    int *ps;
    int n = l_getpowspcon(x, y, u->pslay, &ps);
    if (n == -2)
        return -1;
    if (ps == u->pend && n == net)
        joinlev(u, *slot);
    return u->err ? -1 : 0;
}

// Compares the piece described in the piece fields with the candidates.

// Compares the piece with candidate node c when its coarse box overlaps the
// piece's and its layer can match.
static void compare(lu_work *u, lay_figure_node *c, const short *cb, const double *win)
{
    if (u->split && !(c->scanflags & LAY_SF_CHANGED))
        return;
    if (!l_compmgrid(c->lx, c->ux, cb[0], cb[1]) || !l_compmgrid(c->ly, c->uy, cb[2], cb[3]))
        return;
    int elig = 0;
    for (int i = 0; i < c->levcnt && !elig; i++)
        elig = eligible(u, &c->levels[i]);
    if (!elig)
        return;
    int type = validx(c->poolidx) ? pooll[c->poolidx]->type : -1;
    if (u->pkind == PC_SPLIT) {
        if (type != LAY_PT_UNREF && type != LAY_PT_NREF && type != LAY_PT_DRILL)
            return;
    } else if (c->layer != LAY_NOTSET && c->layer >= 0 && u->player >= 0 &&
               c->layer != u->player) {
        return;
    }
    scanrlx = win[0];
    scanrly = win[1];
    scanrux = win[2];
    scanruy = win[3];
    const lay_scancbs cbs{u, cmpmac, cmppoly, cmppath, nullptr, cmpdrill, nullptr, nullptr};
    if (li_scanflistc(c, 0, 0, 0, 0, u->pkind == PC_SPLIT, &cbs) != 0)
        u->err = 1;
}

struct lu_visit {
    lu_work *u;
    const short *cb;
    const double *win;
};

static int visitone(void *ctx, lay_figure_node *c)
{
    lu_visit *v = static_cast<lu_visit *>(ctx);
    compare(v->u, c, v->cb, v->win);
    return v->u->err;
}

// The plain walk: every node from the end of the figure list to its start,
// or in a split down to the node being assigned.
static void plainwalk(lay_figure_node *stop, lay_levvisit visit, void *ctx)
{
    for (lay_figure_node *c = figlend; c; c = c->prev)
        if (visit(ctx, c) || c == stop)
            return;
}

// Compares the piece described in the piece fields with the candidates, in
// the order of the plain walk: the index gives the nodes whose box meets
// the window, and in a split those from the end down to the node being
// assigned. A window too large for the index walks the list.
static void search(lu_work *u, double lx, double ly, double ux, double uy)
{
    short cb[4];
    l_convmgrid(lx, ux, &cb[0], &cb[1]);
    l_convmgrid(ly, uy, &cb[2], &cb[3]);
    double win[4] = {lx, ly, ux, uy};
    double sv[4] = {scanrlx, scanrly, scanrux, scanruy};
    lay_figure_node *stop = u->split ? u->node : nullptr;
    lu_visit v{u, cb, win};
    int q = li_levwalk ? -1 : li_fxquery(&lu_idx, cb[0], cb[1], cb[2], cb[3]);
    int s = stop && q >= 0 ? li_fxfind(&lu_idx, stop) : -1;
    if (q >= 0 && (!stop || s >= 0)) {
        long long last = stop ? lu_idx.slots[s].key : 0;
        for (int i = 0; i < q && !u->err; i++) {
            const lay_fxslot *sl = &lu_idx.slots[lu_idx.cand[i]];
            if (stop && sl->key < last)
                break;
            compare(u, sl->node, cb, win);
        }
    } else {
        (li_levwalk ? li_levwalk : plainwalk)(stop, visitone, &v);
    }
    scanrlx = sv[0];
    scanrly = sv[1];
    scanrux = sv[2];
    scanruy = sv[3];
}

// ---- Level callbacks: the pieces of the node being assigned ------------------

// Before a piece: 1 when it is to be compared now, 0 when it is passed over.
static int prepiece(lu_work *u, int *slot)
{
    if (!slot)
        return 0;
    if (slot == u->pend)
        return 1;
    if (*slot >= 0) {
        finishpend(u);
        return 0;
    }
    if (*slot != u->assign)
        return 0;
    finishpend(u);
    u->pend = slot;
    *slot = LAY_SLOTPEND;
    return 1;
}

static int ownmac(void *ctx, lay_macro_header *mac, int, int, const char *, void *, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (mac->ddbclass == DDB_CL_PADSTACK && slot && slot != u->pend && *slot != u->assign) {
        if (*slot >= 0)
            finishpend(u);
        return u->err ? -1 : 0;
    }
    return 2;
}

static int ownpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int,
                   int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (!prepiece(u, slot))
        return u->err ? -1 : 0;
    if (!takespart(layer) || rec->npoints < 1)
        return 0;
    if (p_polyrange(pts, rec->npoints) != 0)
        return 0;
    double lx = p_polyxmin, ly = p_polyymin, ux = p_polyxmax, uy = p_polyymax;
    u->ppts = pts;
    u->pn = rec->npoints;
    u->player = layer;
    u->pwidth = 0;
    if (rec->ptype == LAY_POLY_SPLIT) {
        if (layer < LAY_POWLAY0 || layer >= LAY_POWLAY0 + LAY_NPOWLAY)
            return 0;
        u->pkind = PC_SPLIT;
        u->pslay = layer - LAY_POWLAY0;
    } else {
        u->pkind = PC_POLY;
    }
    search(u, lx, ly, ux, uy);
    return u->err ? -1 : 0;
}

static int ownpath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (!prepiece(u, slot))
        return u->err ? -1 : 0;
    if (!takespart(layer) || rec->npoints < 1)
        return 0;
    if (p_polyrange(pts, rec->npoints) != 0)
        return 0;
    double h = rec->width / 2;
    double lx = p_polyxmin - h, ly = p_polyymin - h, ux = p_polyxmax + h, uy = p_polyymax + h;
    u->pkind = PC_PATH;
    u->ppts = pts;
    u->pn = rec->npoints;
    u->player = layer;
    u->pwidth = rec->width;
    u->ppart = l_getscpartrpidx();
    search(u, lx, ly, ux, uy);
    return u->err ? -1 : 0;
}

// A drill hole joins the power layers of its net: the layer itself, or on a
// layer with split planes the area under the hole when it carries that net.
static int owndrill(void *ctx, lay_drill_rec *, double x, double y, int, int net, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (!prepiece(u, slot))
        return u->err ? -1 : 0;
    if (net < 0)
        return 0;
    for (int l = 0; l < LAY_NPOWLAY && !u->err; l++) {
        if (powsppidx[l] < 0) {
            if (powlaynum(&cp, l) == net && powlevel[l] >= 0 && powlevel[l] != *u->pend)
                joinlev(u, powlevel[l]);
            continue;
        }
        int *ps;
        int n = l_getpowspcon(x, y, l, &ps);
        if (n == -2)
            return -1;
        if (n == net && ps && *ps >= 0 && *ps != *u->pend)
            joinlev(u, *ps);
    }
    return u->err ? -1 : 0;
}

static int hasvalue(const lay_figure_node *n, int v)
{
    for (int i = 0; i < n->levcnt; i++)
        if (n->levels[i] == v)
            return 1;
    return 0;
}

// Assigns the slots of the node that hold u->assign. A slot that no piece of
// the scan reached (a padstack without copper, a polygon hidden by its
// mirror visibility) gets a level of its own, so that every slot of a valid
// node holds a level.
static void assignnode(lu_work *u, lay_figure_node *n)
{
    u->node = n;
    u->pend = nullptr;
    const lay_scancbs cbs{u, ownmac, ownpoly, ownpath, nullptr, owndrill, nullptr, nullptr};
    if (li_scanflistc(n, 0, 0, 0, 0, 1, &cbs) != 0)
        u->err = 1;
    finishpend(u);
    for (int i = 0; i < n->levcnt && !u->err; i++)
        if (n->levels[i] == u->assign || n->levels[i] == LAY_SLOTPEND) {
            int l = getnewlevel();
            if (l < 0)
                u->err = 1;
            else
                n->levels[i] = l;
        }
    u->node = nullptr;
}

// Each power layer whose level is `value` gets a new level, which the other
// power layers of the same net join.
static void asspowlaylev(lu_work *u, int value)
{
    for (int l = 0; l < LAY_NPOWLAY && !u->err; l++) {
        if (powlevel[l] != value)
            continue;
        int nl = getnewlevel();
        if (nl < 0) {
            u->err = 1;
            return;
        }
        powlevel[l] = nl;
        int t = cp.powlaynet[l];
        if (t < 0 || t >= ctreen)
            continue;
        for (int m = 0; m < LAY_NPOWLAY; m++)
            if (m != l && cp.powlaynet[m] == t && powlevel[m] >= 0)
                mergelev(u, powlevel[m], powlevel[l]);
    }
}

static void clearflag2(void)
{
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        n->scanflags &= ~LAY_SF_CHANGED;
}

// Splits level L: its members are unassigned (flagged) and assigned again
// among themselves, so they end up in one level per connected piece.
static void reconlevel(lu_work *u, int L)
{
    if (L < 0 || L >= levin)
        return;
    clearflag2();
    combinelevels(L, -1, 0);
    int n = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        n += (f->scanflags & LAY_SF_CHANGED) != 0;
    lay_figure_node **mem =
        static_cast<lay_figure_node **>(m_malloc(sizeof(lay_figure_node *) * (n ? n : 1)));
    if (!mem) {
        u->err = 1;
        return;
    }
    n = 0;
    for (lay_figure_node *f = figlend; f; f = f->prev)
        if (f->scanflags & LAY_SF_CHANGED)
            mem[n++] = f;
    int sb = u->base, sa = u->assign, ss = u->split;
    u->base = levin;
    u->assign = -1;
    u->split = 1;
    u->mem = mem;
    u->memn = n;
    asspowlaylev(u, -1);
    for (int k = 0; k < n && !u->err; k++)
        if (hasvalue(mem[k], -1))
            assignnode(u, mem[k]);
    m_free(mem);
    u->mem = nullptr;
    u->memn = 0;
    u->base = sb;
    u->assign = sa;
    u->split = ss;
}

// A drill hole of a via or part on power layer u->lay joins the layer's
// level, or the level of the split plane area under it, when the nets agree.
static int upddrill(void *ctx, lay_drill_rec *, double x, double y, int, int net, int *slot)
{
    lu_work *u = static_cast<lu_work *>(ctx);
    if (!slot || *slot < 0 || net < 0)
        return 0;
    if (powsppidx[u->lay] < 0) {
        if (powlaynum(&cp, u->lay) == net)
            mergelev(u, *slot, powlevel[u->lay]);
        return 0;
    }
    int *ps;
    int n = l_getpowspcon(x, y, u->lay, &ps);
    if (n == -2)
        return -1;
    if (n == net && ps)
        mergelev(u, *slot, *ps);
    return 0;
}

static int passpoly(void *, lay_poly_rec *, lay_poly_point *, int, int, int, int *)
{
    return 0;
}

static int passpath(void *, lay_path_rec *, lay_poly_point *, int, int, int *)
{
    return 0;
}

static int passdrill(void *, lay_drill_rec *, double, double, int, int, int *)
{
    return 0;
}

// Connects the drill holes to the power layers whose planes or net changed.
static void updpowlay(lu_work *u)
{
    for (int l = 0; l < LAY_NPOWLAY && !u->err; l++) {
        int netchg = cp.powlaynet[l] != lpcptr->powlaynet[l];
        if (!li_powconchg[l] && !u->psupd[l] && !(netchg && powlevel[l] >= 0))
            continue;
        u->lay = l;
        for (lay_figure_node *n = figlend; n && !u->err; n = n->prev) {
            int type = validx(n->poolidx) ? pooll[n->poolidx]->type : -1;
            if (n->levcnt <= 0 ||
                (type != LAY_PT_UNREF && type != LAY_PT_NREF && type != LAY_PT_DRILL))
                continue;
            const lay_scancbs cbs{u,       nullptr,  passpoly, passpath,
                                  nullptr, upddrill, nullptr,  nullptr};
            if (li_scanflistc(n, 0, 0, 0, 0, 1, &cbs) != 0)
                u->err = 1;
        }
        li_powconchg[l] = 0;
    }
}

static int hasassign(const lay_figure_node *n)
{
    return hasvalue(n, LAY_NOTSET);
}

// Assigns every unassigned slot of the figure list.
static void updatelevels(lu_work *u, lay_progcb cb, int total)
{
    u->assign = LAY_NOTSET;
    u->base = 0;
    u->split = 0;
    asspowlaylev(u, LAY_NOTSET);
    if (u->err)
        return;
    if (cb && cb(0, total) != 0) {
        u->err = 1;
        return;
    }
    int i = 0;
    for (lay_figure_node *n = figlend; n && !u->err; n = n->prev) {
        if (hasassign(n))
            assignnode(u, n);
        if (cb && cb(++i, total) != 0)
            u->err = 1;
    }
    if (!u->err)
        updpowlay(u);
}

// Flags (re-check) the holders of every level marked -3 and sets those
// levels to -2.
static void markrecheck(void)
{
    int any = 0;
    for (int i = 0; i < levin && !any; i++)
        any = levil[i] == LAY_LEVRECHECK;
    if (!any)
        return;
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        for (int i = 0; i < n->levcnt; i++)
            if (n->levels[i] >= 0 && levil[n->levels[i]] == LAY_LEVRECHECK)
                n->scanflags |= LAY_SF_RECHECK;
    for (int i = 0; i < levin; i++)
        if (levil[i] == LAY_LEVRECHECK)
            levil[i] = LAY_LEVNONET;
}

// ---- Nets of levels ----------------------------------------------------------

// Macro callback over a part: each padstack of a pin with a net gives that
// net to its level, or makes the level a short between nets.
static int pintreemac(void *, lay_macro_header *mac, int, int, const char *, void *netrec,
                      int *slot)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    if (pin && pin->netnum >= 0 && slot && *slot >= 0 && *slot < levin) {
        int &v = levil[*slot];
        if (v == LAY_LEVNONET)
            v = pin->netnum;
        else if (v != pin->netnum)
            v = LAY_LEVSHORT;
        dirtynet(pin->netnum);
    }
    return 0;
}

// A via or trace with one slot takes the net of its level into its node and
// its record; a level without net or with a short changes nothing.
static void updtracevia(lay_figure_node *n)
{
    if (n->levcnt != 1 || n->levels[0] < 0 || n->levels[0] >= levin)
        return;
    int v = levil[n->levels[0]];
    if (v < 0 || v == n->netnum)
        return;
    n->netnum = v;
    lay_pool_entry *e = pooll[n->poolidx];
    if (e->type == LAY_PT_UNREF)
        static_cast<lay_unnamed_ref *>(e->data)->net = v;
    else
        static_cast<lay_path_rec *>(e->data)->net = v;
}

// The nets whose airlines change with the node.
static void dirtynode(const lay_figure_node *n)
{
    if (!validx(n->poolidx) || !pooll[n->poolidx]->data)
        return;
    lay_pool_entry *e = pooll[n->poolidx];
    if (e->type == LAY_PT_NREF) {
        int p = l_findconpart(static_cast<lay_named_ref *>(e->data)->name);
        for (int i = 0; p >= 0 && i < cpartl[p]->pinn; i++)
            dirtynet(cpartl[p]->pins[i]->netnum);
    } else if (n->netnum >= 0) {
        dirtynet(n->netnum);
    }
}

static void updnets(lu_work *u, int full)
{
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        if (l_cvalfelem(n) != l_pvalfelem(n))
            dirtynode(n);
    for (lay_figure_node *n = figlist; n && !u->err; n = n->next) {
        if (!full && !(n->scanflags & LAY_SF_RECHECK) && l_pvalfelem(n))
            continue;
        if (!validx(n->poolidx) || !pooll[n->poolidx]->data)
            continue;
        int type = pooll[n->poolidx]->type;
        if (type == LAY_PT_NREF) {
            const lay_scancbs cbs{u,       pintreemac, passpoly, passpath,
                                  nullptr, passdrill,  nullptr,  nullptr};
            if (li_scanflistc(n, 0, 0, 0, 0, 1, &cbs) != 0)
                u->err = 1;
        } else if (type == LAY_PT_UNREF || type == LAY_PT_PATH) {
            updtracevia(n);
        }
    }
    if (full)
        for (int t = 0; t < ctreen; t++)
            ctreel[t]->aldirty = 1;
}

// ---- The update ----------------------------------------------------------------

// Tree nodes whose figure node no longer carries their split plane (it was
// dropped and recycled for another item) lose it. 1 when one did.
static int psrecycled(int idx, int l)
{
    int chg = 0;
    for (; idx >= 0; idx = pooll[idx]->next) {
        lay_powsp_node *d = static_cast<lay_powsp_node *>(pooll[idx]->data);
        lay_figure_node *f = d->fnode;
        if (f) {
            lay_pool_entry *e = validx(f->poolidx) ? pooll[f->poolidx] : nullptr;
            const lay_poly_rec *p =
                e && e->type == LAY_PT_POLY ? static_cast<lay_poly_rec *>(e->data) : nullptr;
            if (!p || p->ptype != LAY_POLY_SPLIT || p->layer != LAY_POWLAY0 + l) {
                d->fnode = nullptr;
                chg = 1;
            }
        }
        chg |= psrecycled(pooll[idx]->sub, l);
    }
    return chg;
}

// Splits the levels of split planes of power layer l whose reconnect mark
// is set (a plane inside changed). A plane that went can uncover planes
// inside it, so the layer's drill holes are connected again afterwards.
static void psreconnect(lu_work *u, int idx, int l)
{
    for (; idx >= 0 && !u->err; idx = pooll[idx]->next) {
        lay_powsp_node *d = static_cast<lay_powsp_node *>(pooll[idx]->data);
        if (d->reconnect) {
            d->reconnect = 0;
            u->psupd[l] = 1;
            lay_figure_node *f = d->fnode;
            if (f && l_cvalfelem(f) && f->levcnt > 0 && f->levels[0] >= 0)
                reconlevel(u, f->levels[0]);
        }
        psreconnect(u, pooll[idx]->sub, l);
    }
}

static int applyone(int idx)
{
    if (conlchange(idx) != 0)
        return -1;
    pooll[idx]->next = lu_applied;
    lu_applied = idx;
    return 0;
}

// Empties the chain of applied changes; with `revert`, applies each again.
static void endapplied(int revert)
{
    while (lu_applied >= 0) {
        int next = pooll[lu_applied]->next;
        pooll[lu_applied]->next = -1;
        if (revert)
            conlchange(lu_applied);
        lu_applied = next;
    }
}

// Netlist changes of the step: changes that became valid are applied at
// once, undone ones afterwards in reverse order. 0, or -1 when one fails.
// *splitchg is set when a split plane came or went.
static int applychanges(int *splitchg)
{
    int pend = -1, r = 0;
    for (lay_figure_node *n = figlold; n && r == 0; n = n->hnext) {
        if (!validx(n->poolidx) || !pooll[n->poolidx]->data)
            continue;
        lay_pool_entry *e = pooll[n->poolidx];
        int chg = l_cvalfelem(n) != l_pvalfelem(n);
        if (e->type == LAY_PT_CONCHG) {
            if (chg) {
                if (l_cvalfelem(n)) {
                    r = applyone(n->poolidx);
                } else {
                    e->next = pend;
                    pend = n->poolidx;
                }
            }
            if (r == 0 && l_permfelem(n))
                l_invrelfelem(n);
        } else if (chg && e->type == LAY_PT_POLY &&
                   static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_SPLIT) {
            *splitchg = 1;
        }
    }
    while (pend >= 0) {
        int next = pooll[pend]->next;
        pooll[pend]->next = -1;
        if (r == 0)
            r = applyone(pend);
        pend = next;
    }
    if (lu_applied >= 0)
        markrecheck();
    return r;
}

static void freeslots(lay_figure_node *n)
{
    if (n->levcnt > 1)
        m_free(n->levels);
    n->levels = nullptr;
    n->levcnt = LAY_NOTSET;
}

// Steps of the update that keep the levels before the new nodes get slots.
static int splitlevels(lu_work *u, int full, int splitchg)
{
    for (int l = 0; l < LAY_NPOWLAY; l++)
        if (psrecycled(powsppidx[l], l))
            splitchg = 1;
    if ((splitchg || full) && li_buildpowsptree(full) != 0)
        return -1;
    for (int l = 0; l < LAY_NPOWLAY && !u->err; l++)
        if ((cp.powlaynet[l] != lpcptr->powlaynet[l] || li_powconchg[l]) && powlevel[l] >= 0)
            reconlevel(u, powlevel[l]);
    for (int l = 0; l < LAY_NPOWLAY && !u->err; l++)
        psreconnect(u, powsppidx[l], l);
    if (cp.toplayer != lpcptr->toplayer)
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (n->levcnt > 0 && pslaydep(n->poolidx))
                li_frcreconelem(n);
    for (lay_figure_node *n = figlold; n && !u->err; n = n->hnext) {
        if (l_cvalfelem(n) || n->levcnt == LAY_NOTSET)
            continue;
        for (int i = 0; i < n->levcnt && !u->err; i++)
            if (n->levels[i] >= 0)
                reconlevel(u, n->levels[i]);
        if (!u->err)
            freeslots(n);
    }
    return u->err ? -1 : 0;
}

// A failed update leaves a state that the retry can finish: the netlist
// changes it applied are taken back, slots caught between values (-1 split,
// -2 being assigned) become unassigned, and the retry derives every net.

static int failupd(lu_work *u)
{
    endapplied(1);
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        for (int i = 0; i < n->levcnt; i++)
            if (n->levels[i] == LAY_SLOTSPLIT || n->levels[i] == LAY_SLOTPEND)
                n->levels[i] = LAY_NOTSET;
    u->pend = nullptr;
    lu_renets = 1;
    return -1;
}

int selsetup(int levels, int full, lay_progcb cb)
{
    lu_work *u = &lu_w;
    if (!figlchanged)
        return 0;
    startupd(u);
    int total = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        n->scanflags = 0;
        total++;
    }
    if (cb && cb(-1, total) != 0)
        return -1;
    int splitchg = 0;
    if (levels && applychanges(&splitchg) != 0)
        return failupd(u);
    updboxes();
    if (levels && syncindex(full) != 0)
        return failupd(u);
    if (levels && splitlevels(u, full, splitchg) != 0)
        return failupd(u);
    if (allocslots() != 0)
        return failupd(u);
    l_updstate();
    if (levels) {
        updatelevels(u, cb, total);
        if (u->err)
            return failupd(u);
        markrecheck();
        if (planclass == DDB_CL_LAYOUT) {
            updnets(u, full || lu_renets);
            if (u->err)
                return failupd(u);
        }
    }
    endapplied(0);
    lu_renets = 0;
    l_purgepool();
    unsavedplan = 1;
    figlchanged = 0;
    return 1;
}

int l_setupflist(void)
{
    return selsetup(1, 0, nullptr);
}
