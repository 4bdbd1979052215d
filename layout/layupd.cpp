// Connectivity update: derived data of the figure nodes and the incremental
// levels (laylevel.h).
#include "layout/laylevel.h"

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "layout/layfigidx.h"
#include "layout/laykern.h"
#include "layout/laylevel_int.h"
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

// Box, layer and net number of node n when it has none yet.
static void nodebox(lay_figure_node *n)
{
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

// Box, layer and net number of every node that has none yet.
static void updboxes(void)
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        nodebox(n);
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
int li_levincr = 1;
int li_levtrack = 1;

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

static void freefast(void);
static void endlog(int ok);
static int lu_idxok;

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
    freefast();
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
    if (lh_on && !u->split) {
        // Any numbering will do outside a split: the level that is cheaper
        // to renumber (its holders, and the last level's that take its
        // number) goes.
        int last = levin - 1;
        long ca = lh_size(a) + (a == last ? 0 : lh_size(last));
        long cb = lh_size(b) + (b == last ? 0 : lh_size(last));
        if (cb < ca) {
            int t = a;
            a = b;
            b = t;
        }
        combinelevels(a, b, 0);
        return;
    }
    if (u->split && b >= u->base && u->mem)
        li_combinein(a, b, u->mem, u->memn);
    else
        combinelevels(a, b, 0);
}

// The pending slot touches level l. On the incremental path the level's
// net is not derived again from all its holders: the new holder's pins are
// folded into it at the end of the update.
static void joinlev(lu_work *u, int l)
{
    if (*u->pend == LAY_SLOTPEND) {
        *u->pend = l;
        if (!lh_on) {
            levil[l] = LAY_LEVRECHECK;
            if (lh_track)
                lh_add(l, u->node);
            return;
        }
        lh_add(l, u->node);
        if (!u->split)
            lh_flag(u->node, LAY_SF_RECHECK | LAY_SF_CHANGED);
    } else {
        mergelev(u, *u->pend, l);
    }
}

// A new level for slot *slot of the node being assigned.
static void newlevelfor(lu_work *u, int *slot)
{
    int l = getnewlevel();
    if (l < 0) {
        u->err = 1;
        return;
    }
    *slot = l;
    if (lh_on || lh_track)
        lh_add(l, u->node);
}

// The pending slot got no contact: a level of its own.
static void finishpend(lu_work *u)
{
    if (u->pend && *u->pend == LAY_SLOTPEND)
        newlevelfor(u, u->pend);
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
        if (n->levels[i] == u->assign || n->levels[i] == LAY_SLOTPEND)
            newlevelfor(u, &n->levels[i]);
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

// The members of a level being split (mem, n of them, from the end of the
// figure list) are assigned again among themselves.
static void splitmembers(lu_work *u, lay_figure_node **mem, int n)
{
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
    u->mem = nullptr;
    u->memn = 0;
    u->base = sb;
    u->assign = sa;
    u->split = ss;
}

static int heldmembers(int L, lay_figure_node ***out);

// Splits level L: its members are unassigned (flagged) and assigned again
// among themselves, so they end up in one level per connected piece.
static void reconlevel(lu_work *u, int L)
{
    if (L < 0 || L >= levin)
        return;
    lay_figure_node **held;
    int k = lh_track && lh_valid ? heldmembers(L, &held) : -1;
    if (k >= 0) {
        // The holder lists give the members: only the nodes that held L
        // are flagged by the unassignment, so they are the members, in the
        // order of the walk from the end of the figure list.
        lh_clearchanged();
        combinelevels(L, -1, 0);
        splitmembers(u, held, k);
        m_free(held);
        return;
    }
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
    splitmembers(u, mem, n);
    m_free(mem);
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
                lh_flag(n, LAY_SF_RECHECK);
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
        int was = v;
        if (v == LAY_LEVNONET)
            v = pin->netnum;
        else if (v != pin->netnum)
            v = LAY_LEVSHORT;
        if (lh_on && v != was)
            lh_note(*slot);
        dirtynet(pin->netnum);
    }
    return 0;
}

// A via or trace with one slot takes the net of its level into its node and
// its record; a level without net or with a short changes nothing.
static void updtracevia(lay_figure_node *n)
{
    if (n->levcnt != 1 || n->levels[0] < 0 || n->levels[0] >= levin || !validx(n->poolidx))
        return;
    int type = pooll[n->poolidx]->type;
    if (type != LAY_PT_UNREF && type != LAY_PT_PATH)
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
//
// A change's node carries whether the netlist holds it (LAY_FL_APPLIED, set
// by markapplied once the update succeeded): a second update in the same
// step (a program's menu call, then further changes) sees the change still
// differ from the age before the step, and must not apply it once more --
// that would take a rename or a package change back.
static int applychanges(int *splitchg)
{
    int pend = -1, r = 0;
    for (lay_figure_node *n = figlold; n && r == 0; n = n->hnext) {
        if (!validx(n->poolidx) || !pooll[n->poolidx]->data)
            continue;
        lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_CONCHG) {
            if (l_cvalfelem(n) != ((n->flags & LAY_FL_APPLIED) != 0)) {
                if (l_cvalfelem(n)) {
                    r = applyone(n->poolidx);
                } else {
                    e->next = pend;
                    pend = n->poolidx;
                }
            }
            if (r == 0 && l_permfelem(n))
                l_invrelfelem(n);
        } else if (l_cvalfelem(n) != l_pvalfelem(n) && e->type == LAY_PT_POLY &&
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

// After a successful update every change's node says whether the netlist
// now holds it.
static void markapplied(void)
{
    for (lay_figure_node *n = figlold; n; n = n->hnext) {
        if (!validx(n->poolidx) || !pooll[n->poolidx]->data ||
            pooll[n->poolidx]->type != LAY_PT_CONCHG)
            continue;
        if (l_cvalfelem(n))
            n->flags |= LAY_FL_APPLIED;
        else
            n->flags &= static_cast<unsigned char>(~LAY_FL_APPLIED);
    }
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
    lu_idxok = 0;
    lh_valid = 0;
    lh_track = 0;
    endlog(0);
    endapplied(1);
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        for (int i = 0; i < n->levcnt; i++)
            if (n->levels[i] == LAY_SLOTSPLIT || n->levels[i] == LAY_SLOTPEND)
                n->levels[i] = LAY_NOTSET;
    u->pend = nullptr;
    lu_renets = 1;
    return -1;
}

// ---- The incremental path ------------------------------------------------------
//
// A step that only added and removed items -- no netlist change, no split
// power plane coming or going, the top layer and the power layers' nets as
// they were -- is brought up to date from the nodes that came and went, as
// the kernel reports them (figchange), without walking the figure list:
//   - a level that a node leaves stays whole when the node was a leaf of it
//     (at most one other piece of copper of the level comes near its own),
//     or when every piece of the level near it reaches a power layer of the
//     level through a drill hole of its own; either way every other piece
//     still reaches the rest without it. A level held by the node alone
//     goes. Any other level the node held is split as always, over its
//     holders;
//   - the nodes that came are assigned levels as always; a merge renumbers
//     only the holders it concerns (laylevel_int.h);
//   - a level's net follows from the pins that come and go, instead of being
//     derived again from all its holders; when it changes, the level's
//     holders are flagged and its vias and traces take it.
// The levels, their nets and the nets of vias and traces come out as the
// full procedure makes them; only the numbers of the levels may differ, and
// holders of levels whose pieces and net did not change keep their work
// flags clear (the rule check has nothing to compare again there).

static lay_figure_node **lu_log;    // nodes the kernel reported since the
static int lu_nlog, lu_maxlog;      // last update
#define LU_MAXLOG 1024              // more changes take the full procedure;
                                    // the log stays short, so that dropping
                                    // a node (figdrop) costs little
static int lu_logok;                // the log holds every change since then
                                    // (lu_idxok, above: lu_idx holds the
                                    // figure list of the last update)
static lay_figure_node **lu_nobox;  // valid nodes without a box, which every
static int lu_nnobox, lu_maxnobox;  // update tries again

static lay_figure_node **lu_came, **lu_went;
static int lu_ncame, lu_maxcame, lu_nwent, lu_maxwent;

#define LU_SEEN 0x20                // a node taken from the log once

static int pushnode(lay_figure_node ***arr, int *n, int *cap, lay_figure_node *nd)
{
    if (*n == *cap) {
        int c = *cap ? 2 * *cap : 64;
        void *p = m_realloc(*arr, sizeof(lay_figure_node *) * static_cast<size_t>(c));
        if (!p)
            return -1;
        *arr = static_cast<lay_figure_node **>(p);
        *cap = c;
    }
    (*arr)[(*n)++] = nd;
    return 0;
}

static void figchange(lay_figure_node *n)
{
    if (!n) {
        // Every node is gone: nothing recorded of them may be touched, and
        // the index is built afresh.
        lu_logok = 0;
        lu_idxok = 0;
        lh_valid = 0;
        lh_dropflags();
        lu_nlog = lu_nnobox = 0;
        li_fxfree(&lu_idx);
        return;
    }
    if (lu_logok && (lu_nlog >= LU_MAXLOG || pushnode(&lu_log, &lu_nlog, &lu_maxlog, n) != 0)) {
        lu_logok = 0;
        lu_nlog = 0;
    }
}

static void figdrop(lay_figure_node *n)
{
    for (int i = 0; i < lu_nlog; i++)
        if (lu_log[i] == n)
            lu_log[i] = nullptr;
    lh_forget(n);
}

// The log starts afresh: every change from now on is reported.
static void startlog(void)
{
    if (l_hooks.figchange != figchange) {
        // Changes went unreported meanwhile, the figure list may even have
        // been emptied: nothing recorded of its nodes may be touched.
        l_hooks.figchange = figchange;
        l_hooks.figdrop = figdrop;
        figchange(nullptr);
    }
}

static void endlog(int ok)
{
    lu_nlog = 0;
    lu_logok = ok && l_hooks.figchange == figchange;
}

// An internal reference (a via type) has no copper of its own and never
// gets a box; it is not tried again.
static int intref(const lay_figure_node *n)
{
    return validx(n->poolidx) && pooll[n->poolidx]->type == LAY_PT_INTREF;
}

static int newlyvalid(const lay_figure_node *n)
{
    return l_cvalfelem(n) && !l_pvalfelem(n);
}

// A split plane tree node whose figure node no longer carries its plane, or
// one marked for reconnection: the step is not one for the incremental path.
static int psbusy(int idx, int l)
{
    for (; idx >= 0; idx = pooll[idx]->next) {
        lay_powsp_node *d = static_cast<lay_powsp_node *>(pooll[idx]->data);
        if (d->reconnect)
            return 1;
        lay_figure_node *f = d->fnode;
        if (f) {
            lay_pool_entry *e = validx(f->poolidx) ? pooll[f->poolidx] : nullptr;
            const lay_poly_rec *p =
                e && e->type == LAY_PT_POLY ? static_cast<lay_poly_rec *>(e->data) : nullptr;
            if (!p || p->ptype != LAY_POLY_SPLIT || p->layer != LAY_POWLAY0 + l)
                return 1;
        }
        if (psbusy(pooll[idx]->sub, l))
            return 1;
    }
    return 0;
}

// The nodes of the log that came (valid now, not in the index) and went
// (in the index, not valid now). 1 when the step suits the incremental path,
// 0 when not, -1 out of memory.
static int stepnodes(void)
{
    lu_ncame = lu_nwent = 0;
    int r = 1;
    int k = 0;
    for (int i = 0; i < lu_nlog; i++) {
        lay_figure_node *n = lu_log[i];
        if (!n || (n->scanflags & LU_SEEN))
            continue;
        n->scanflags |= LU_SEEN;
        lu_log[k++] = n;
    }
    lu_nlog = k;
    for (int i = 0; i < lu_nlog && r == 1; i++) {
        lay_figure_node *n = lu_log[i];
        lay_pool_entry *e = validx(n->poolidx) ? pooll[n->poolidx] : nullptr;
        if (!e || !e->data || e->type == LAY_PT_CONCHG ||
            (e->type == LAY_PT_POLY &&
             static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_SPLIT)) {
            r = 0;
            break;
        }
        int now = l_cvalfelem(n), had = li_fxfind(&lu_idx, n) >= 0;
        if (now && !had)
            r = !newlyvalid(n) ? 0 : pushnode(&lu_came, &lu_ncame, &lu_maxcame, n) ? -1 : 1;
        else if (!now && had)
            r = !l_pvalfelem(n) ? 0 : pushnode(&lu_went, &lu_nwent, &lu_maxwent, n) ? -1 : 1;
    }
    for (int i = 0; i < lu_nlog; i++)
        lu_log[i]->scanflags &= ~LU_SEEN;
    return r;
}

// What the levels that node x leaves need of it, from one scan: the
// windows of its pieces (coarse grid), each with the slot it belongs to --
// a copper piece of another node can only touch a piece of x, either way
// round, where its node's box meets that piece's window -- and for each
// slot whether a pin with a net sits in it. Too many pieces take the node's
// own box. The candidates near x come from one query of the index.
#define LU_MAXWIN 32

struct lu_xinfo {
    lay_figure_node *x;
    int n;                          // windows; -1: too many, the node's box
    short w[LU_MAXWIN][4];
    int ws[LU_MAXWIN];              // slot index of each window
    unsigned char *pin;             // per slot: a pin with a net
    lay_figure_node **cand;         // nodes whose boxes meet x's
    int ncand;
};

static unsigned char *lu_pinbuf;
static int lu_pincap;
static lay_figure_node **lu_candbuf;
static int lu_candcap;

static int xslot(const lu_xinfo *xi, const int *slot)
{
    long i = slot ? slot - xi->x->levels : -1;
    return slot && *slot >= 0 && i >= 0 && i < xi->x->levcnt ? static_cast<int>(i) : -1;
}

static void addwin(lu_xinfo *xi, int i, double lx, double ly, double ux, double uy)
{
    if (i < 0 || xi->n < 0)
        return;
    if (xi->n == LU_MAXWIN) {
        xi->n = -1;
        return;
    }
    short *b = xi->w[xi->n];
    xi->ws[xi->n++] = i;
    l_convmgrid(lx - P_EPS, ux + P_EPS, &b[0], &b[1]);
    l_convmgrid(ly - P_EPS, uy + P_EPS, &b[2], &b[3]);
}

static int winpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int, int, int, int *slot)
{
    lu_xinfo *xi = static_cast<lu_xinfo *>(ctx);
    int i = xslot(xi, slot);
    if (i >= 0 && rec->npoints > 0 && p_polyrange(pts, rec->npoints) == 0)
        addwin(xi, i, p_polyxmin, p_polyymin, p_polyxmax, p_polyymax);
    return 0;
}

static int winpath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int, int, int *slot)
{
    lu_xinfo *xi = static_cast<lu_xinfo *>(ctx);
    int i = xslot(xi, slot);
    if (i >= 0 && rec->npoints > 0 && p_polyrange(pts, rec->npoints) == 0) {
        double h = rec->width / 2;
        addwin(xi, i, p_polyxmin - h, p_polyymin - h, p_polyxmax + h, p_polyymax + h);
    }
    return 0;
}

static int windrill(void *ctx, lay_drill_rec *rec, double x, double y, int, int, int *slot)
{
    lu_xinfo *xi = static_cast<lu_xinfo *>(ctx);
    addwin(xi, xslot(xi, slot), x - rec->radius, y - rec->radius, x + rec->radius,
           y + rec->radius);
    return 0;
}

static int winmac(void *ctx, lay_macro_header *mac, int, int, const char *, void *netrec,
                  int *slot)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    lu_xinfo *xi = static_cast<lu_xinfo *>(ctx);
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    int i = xslot(xi, slot);
    if (i >= 0 && pin && pin->netnum >= 0)
        xi->pin[i] = 1;
    return 2;
}

// The information of went node x. 0, or -1 out of memory.
static int xinfo(lay_figure_node *x, lu_xinfo *xi)
{
    xi->x = x;
    xi->n = 0;
    xi->ncand = 0;
    if (x->levcnt > lu_pincap) {
        void *p = m_realloc(lu_pinbuf, static_cast<size_t>(x->levcnt));
        if (!p)
            return -1;
        lu_pinbuf = static_cast<unsigned char *>(p);
        lu_pincap = x->levcnt;
    }
    xi->pin = lu_pinbuf;
    for (int i = 0; i < x->levcnt; i++)
        xi->pin[i] = 0;
    const lay_scancbs cbs{xi, winmac, winpoly, winpath, nullptr, windrill, nullptr, nullptr};
    if (li_scanflistc(x, 0, 0, 0, 0, 1, &cbs) != 0) {
        xi->n = -1;
        for (int i = 0; i < x->levcnt; i++)
            xi->pin[i] = 1;
    }
    xi->cand = lu_candbuf;
    if (x->layer == LAY_NOTSET)
        return 0;
    int q = li_fxquery(&lu_idx, x->lx, x->ux, x->ly, x->uy);
    if (q < 0) {
        xi->ncand = -1;
        return 0;
    }
    if (q > lu_candcap) {
        void *p = m_realloc(lu_candbuf, sizeof(lay_figure_node *) * static_cast<size_t>(q));
        if (!p)
            return -1;
        lu_candbuf = static_cast<lay_figure_node **>(p);
        lu_candcap = q;
    }
    xi->cand = lu_candbuf;
    for (int i = 0; i < q; i++)
        xi->cand[i] = lu_idx.slots[lu_idx.cand[i]].node;
    xi->ncand = q;
    return 0;
}

// The pieces of a node near the pieces of node x in level L (windows w),
// slot by slot: near[i] when a piece of slot i in L meets a window,
// anchor[i] when a drill hole of slot i joins one of the level's power
// layers (`layers`).
struct lu_near {
    lay_figure_node *node;
    int level;
    const lu_xinfo *xi;
    unsigned layers;
    unsigned char *near, *anchor;
};

static unsigned char *lu_nearbuf;   // 2 bytes per slot of the node scanned
static int lu_nearcap;

static int slotindex(const lu_near *n, const int *slot)
{
    if (!slot || *slot != n->level)
        return -1;
    long i = slot - n->node->levels;
    return i >= 0 && i < n->node->levcnt ? static_cast<int>(i) : -1;
}

static void nearbox(lu_near *n, int i, double lx, double ly, double ux, double uy)
{
    if (n->near[i])
        return;
    const lu_xinfo *xi = n->xi;
    if (xi->n < 0) {
        n->near[i] = 1;
        return;
    }
    short cx0, cx1, cy0, cy1;
    l_convmgrid(lx, ux, &cx0, &cx1);
    l_convmgrid(ly, uy, &cy0, &cy1);
    for (int k = 0; k < xi->n && !n->near[i]; k++)
        n->near[i] = xi->x->levels[xi->ws[k]] == n->level &&
                     l_compmgrid(cx0, cx1, xi->w[k][0], xi->w[k][1]) &&
                     l_compmgrid(cy0, cy1, xi->w[k][2], xi->w[k][3]);
}

static int nearpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int, int, int, int *slot)
{
    lu_near *n = static_cast<lu_near *>(ctx);
    int i = slotindex(n, slot);
    if (i >= 0 && rec->npoints > 0 && p_polyrange(pts, rec->npoints) == 0)
        nearbox(n, i, p_polyxmin, p_polyymin, p_polyxmax, p_polyymax);
    return 0;
}

static int nearpath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int, int, int *slot)
{
    lu_near *n = static_cast<lu_near *>(ctx);
    int i = slotindex(n, slot);
    if (i >= 0 && rec->npoints > 0 && p_polyrange(pts, rec->npoints) == 0) {
        double h = rec->width / 2;
        nearbox(n, i, p_polyxmin - h, p_polyymin - h, p_polyxmax + h, p_polyymax + h);
    }
    return 0;
}

static int neardrill(void *ctx, lay_drill_rec *rec, double x, double y, int, int net, int *slot)
{
    lu_near *n = static_cast<lu_near *>(ctx);
    int i = slotindex(n, slot);
    if (i < 0)
        return 0;
    nearbox(n, i, x - rec->radius, y - rec->radius, x + rec->radius, y + rec->radius);
    for (int l = 0; l < LAY_NPOWLAY && net >= 0 && !n->anchor[i]; l++) {
        if (!(n->layers & (1u << l)))
            continue;
        if (powsppidx[l] < 0) {
            n->anchor[i] = powlaynum(&cp, l) == net;
            continue;
        }
        int *ps;
        if (l_getpowspcon(x, y, l, &ps) == net && ps == &powlevel[l])
            n->anchor[i] = 1;
    }
    return 0;
}

// ---- Anchor probe: a piece of a power layer's level that reaches the plane
// without the node that went ------------------------------------------------
//
// A piece near the node that went, without a drill hole of its own onto the
// level's power layers, may still reach one through a few other pieces of
// the level (a trace to a via, a polygon to its via). The probe walks the
// pieces of the level that touch, as the level assignment finds contact,
// from that piece, over the nodes in the index only (neither the node that
// went nor the ones still to go are in it), and stops at the first drill
// hole onto one of the power layers or after LU_PROBEMAX pieces. A contact
// it misses only makes the level split in full, never joins what is apart.

enum { LU_PROBEMAX = 64 };

struct lu_probe {
    int level;
    unsigned layers;
    lay_figure_node *node[LU_PROBEMAX];     // pieces reached: node and slot
    int slot[LU_PROBEMAX];
    int n;
    int full;                               // more than LU_PROBEMAX reached
    int anchored;
    int err;
    lay_figure_node *cur;                   // node of the piece expanded
    const int *curslot;
    // The piece expanded.
    int pkind;
    const lay_poly_point *ppts;
    int pn;
    double pwidth;
    int player;
    int ppart;
    lay_figure_node *cand;                  // candidate node being scanned
};

static lay_figure_node **lu_prbuf;          // candidates of one query
static int lu_prcap;

static void probereach(lu_probe *p, lay_figure_node *c, const int *slot)
{
    long i = slot - c->levels;
    if (i < 0 || i >= c->levcnt)
        return;
    for (int k = 0; k < p->n; k++)
        if (p->node[k] == c && p->slot[k] == i)
            return;
    if (p->n == LU_PROBEMAX) {
        p->full = 1;
        return;
    }
    p->node[p->n] = c;
    p->slot[p->n++] = static_cast<int>(i);
}

static int prcmpmac(void *ctx, lay_macro_header *mac, int, int, const char *, void *, int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (mac->ddbclass == DDB_CL_PADSTACK && slot && *slot != p->level)
        return 0;
    if (mac->sizeflag && l_macinrange(mac->lx, mac->ly, mac->ux, mac->uy) == 0)
        return 0;
    return 2;
}

static int prcmppoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int,
                     int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (!slot || *slot != p->level || !laymatch(layer, p->player))
        return 0;
    int r;
    if (p->pkind == PC_POLY)
        r = lc_polypoly(p->ppts, p->pn, pts, rec->npoints);
    else
        r = lc_pathpoly(p->ppts, p->pn, p->pwidth, pts, rec->npoints, 1);
    if (r < 0)
        p->err = 1;
    else if (r)
        probereach(p, p->cand, slot);
    return 0;
}

static int prcmppath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int,
                     int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (!slot || *slot != p->level || !laymatch(layer, p->player))
        return 0;
    int r;
    if (p->pkind == PC_POLY) {
        r = lc_pathpoly(pts, rec->npoints, rec->width, p->ppts, p->pn, 0);
    } else {
        int part = l_getscpartrpidx();
        if (part >= 0 && part == p->ppart)
            return 0;
        r = lc_pathpath(p->ppts, p->pn, p->pwidth, pts, rec->npoints, rec->width);
    }
    if (r < 0)
        p->err = 1;
    else if (r)
        probereach(p, p->cand, slot);
    return 0;
}

// The pieces of the level that touch the piece expanded (box given).
static void probesearch(lu_probe *p, double lx, double ly, double ux, double uy)
{
    short cb[4];
    l_convmgrid(lx, ux, &cb[0], &cb[1]);
    l_convmgrid(ly, uy, &cb[2], &cb[3]);
    int q = li_fxquery(&lu_idx, cb[0], cb[1], cb[2], cb[3]);
    if (q < 0) {
        p->err = 1;
        return;
    }
    if (q > lu_prcap) {
        void *m = m_realloc(lu_prbuf, sizeof(lay_figure_node *) * static_cast<size_t>(q));
        if (!m) {
            p->err = 1;
            return;
        }
        lu_prbuf = static_cast<lay_figure_node **>(m);
        lu_prcap = q;
    }
    for (int i = 0; i < q; i++)
        lu_prbuf[i] = lu_idx.slots[lu_idx.cand[i]].node;
    const lay_scancbs cbs{p, prcmpmac, prcmppoly, prcmppath, nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < q && !p->err && !p->full; i++) {
        lay_figure_node *c = lu_prbuf[i];
        if (c == p->cur || c->levcnt <= 0 || !l_compmgrid(c->lx, c->ux, cb[0], cb[1]) ||
            !l_compmgrid(c->ly, c->uy, cb[2], cb[3]) || !lh_holds(c, p->level))
            continue;
        if (c->layer != LAY_NOTSET && c->layer >= 0 && p->player >= 0 && c->layer != p->player)
            continue;
        p->cand = c;
        double sv[4] = {scanrlx, scanrly, scanrux, scanruy};
        scanrlx = lx;
        scanrly = ly;
        scanrux = ux;
        scanruy = uy;
        if (li_scanflistc(c, 0, 0, 0, 0, 0, &cbs) != 0)
            p->err = 1;
        scanrlx = sv[0];
        scanrly = sv[1];
        scanrux = sv[2];
        scanruy = sv[3];
    }
}

static int prownmac(void *ctx, lay_macro_header *mac, int, int, const char *, void *, int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (mac->ddbclass == DDB_CL_PADSTACK && slot && slot != p->curslot)
        return 0;
    return 2;
}

static int prownpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int,
                     int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (slot != p->curslot || p->anchored || p->err || p->full || rec->ptype == LAY_POLY_SPLIT ||
        !takespart(layer) || rec->npoints < 1 || p_polyrange(pts, rec->npoints) != 0)
        return 0;
    double lx = p_polyxmin, ly = p_polyymin, ux = p_polyxmax, uy = p_polyymax;
    p->pkind = PC_POLY;
    p->ppts = pts;
    p->pn = rec->npoints;
    p->pwidth = 0;
    p->player = layer;
    probesearch(p, lx, ly, ux, uy);
    return 0;
}

static int prownpath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int,
                     int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (slot != p->curslot || p->anchored || p->err || p->full || !takespart(layer) ||
        rec->npoints < 1 || p_polyrange(pts, rec->npoints) != 0)
        return 0;
    double h = rec->width / 2;
    double lx = p_polyxmin - h, ly = p_polyymin - h, ux = p_polyxmax + h, uy = p_polyymax + h;
    p->pkind = PC_PATH;
    p->ppts = pts;
    p->pn = rec->npoints;
    p->pwidth = rec->width;
    p->player = layer;
    p->ppart = l_getscpartrpidx();
    probesearch(p, lx, ly, ux, uy);
    return 0;
}

// A drill hole of the piece expanded onto one of the level's power layers.
static int prowndrill(void *ctx, lay_drill_rec *, double x, double y, int, int net, int *slot)
{
    lu_probe *p = static_cast<lu_probe *>(ctx);
    if (slot != p->curslot || net < 0)
        return 0;
    for (int l = 0; l < LAY_NPOWLAY && !p->anchored; l++) {
        if (!(p->layers & (1u << l)))
            continue;
        if (powsppidx[l] < 0) {
            p->anchored = powlaynum(&cp, l) == net;
            continue;
        }
        int *ps;
        int n = l_getpowspcon(x, y, l, &ps);
        if (n == -2) {
            p->err = 1;
            return 0;
        }
        if (n == net && ps == &powlevel[l])
            p->anchored = 1;
    }
    return 0;
}

// Whether slot i of node c (in level L, which holds the power layers
// `layers`) reaches one of them through pieces of the level in the index.
static int probeanchor(lay_figure_node *c, int i, int L, unsigned layers)
{
    lu_probe p{};
    p.level = L;
    p.layers = layers;
    p.node[0] = c;
    p.slot[0] = i;
    p.n = 1;
    const lay_scancbs own{&p, prownmac, prownpoly, prownpath, nullptr, prowndrill, nullptr,
                          nullptr};
    for (int k = 0; k < p.n && !p.anchored && !p.err && !p.full; k++) {
        p.cur = p.node[k];
        p.curslot = &p.cur->levels[p.slot[k]];
        // The drill holes first: an anchored piece needs no search.
        const lay_scancbs drills{&p, prownmac, passpoly, passpath, nullptr, prowndrill,
                                 nullptr, nullptr};
        if (li_scanflistc(p.cur, 0, 0, 0, 0, 1, &drills) != 0 ||
            (!p.anchored && li_scanflistc(p.cur, 0, 0, 0, 0, 1, &own) != 0))
            p.err = 1;
    }
    return p.anchored && !p.err;
}

// Whether node c (not x) keeps level L whole without x in its pieces near
// the pieces of x: with power layers, every such piece reaches one through
// a drill hole of its own; without, at most one such piece in all (*near
// counts them). Pieces of one node are apart unless their copper touches.
// 1 fine, 0 not, -1 out of memory.
static int nearpieces(lay_figure_node *c, const lu_xinfo *xi, int L, unsigned layers, int *near)
{
    const lay_figure_node *x = xi->x;
    if (c == x || c->layer == LAY_NOTSET || c->levcnt <= 0 ||
        !l_compmgrid(c->lx, c->ux, x->lx, x->ux) || !l_compmgrid(c->ly, c->uy, x->ly, x->uy) ||
        !lh_holds(c, L))
        return 1;
    if (2 * c->levcnt > lu_nearcap) {
        void *p = m_realloc(lu_nearbuf, static_cast<size_t>(2 * c->levcnt));
        if (!p)
            return -1;
        lu_nearbuf = static_cast<unsigned char *>(p);
        lu_nearcap = 2 * c->levcnt;
    }
    lu_near n{c, L, xi, layers, lu_nearbuf, lu_nearbuf + c->levcnt};
    for (int i = 0; i < 2 * c->levcnt; i++)
        lu_nearbuf[i] = 0;
    const lay_scancbs cbs{&n, nullptr, nearpoly, nearpath, nullptr, neardrill, nullptr, nullptr};
    if (li_scanflistc(c, 0, 0, 0, 0, 1, &cbs) != 0)
        return 0;
    for (int i = 0; i < c->levcnt; i++)
        if (c->levels[i] == L && n.near[i] &&
            (layers ? !n.anchor[i] && !probeanchor(c, i, L, layers) : ++*near > 1))
            return 0;
    return 1;
}

// What becomes of level L when node x (not valid now, its slots still set)
// leaves it, the went nodes after position `from` still holding their
// slots: 1 it stays one piece; 2 it was x's alone; 0 it must be split; -1
// out of memory.
static int staysjoined(const lu_xinfo *xi, int L, int from)
{
    unsigned layers = 0;
    int net = -1;
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        if (powlevel[l] != L)
            continue;
        int t = powlaynum(&cp, l);
        if (t < 0 || (net >= 0 && t != net))
            return 0;               // power layers of two nets: only x may
                                    // join them
        net = t;
        layers |= 1u << l;
    }
    if (xi->x->layer == LAY_NOTSET || xi->ncand < 0)
        return 0;
    int near = 0;
    for (int i = 0; i < xi->ncand; i++) {
        int r = nearpieces(xi->cand[i], xi, L, layers, &near);
        if (r <= 0)
            return r;
    }
    for (int i = from; i < lu_nwent; i++) {
        int r = nearpieces(lu_went[i], xi, L, layers, &near);
        if (r <= 0)
            return r;
    }
    // Without a power layer, a level that no other holder comes near held
    // only x: another holder would reach x through one that does.
    return layers || near ? 1 : 2;
}

struct lu_pins {
    int level;
    int net;                        // the net looked for, -1 any
    int found;
};

static int pinin(void *ctx, lay_macro_header *mac, int, int, const char *, void *netrec, int *slot)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    lu_pins *p = static_cast<lu_pins *>(ctx);
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    if (pin && pin->netnum >= 0 && slot && *slot == p->level &&
        (p->net < 0 || pin->netnum == p->net))
        p->found = 1;
    return 0;
}

// Whether named reference n has a pin in level L (of net `net`, -1 any).
static int haspin(lay_figure_node *n, int L, int net)
{
    if (!validx(n->poolidx) || pooll[n->poolidx]->type != LAY_PT_NREF)
        return 0;
    lu_pins p{L, net, 0};
    const lay_scancbs cbs{&p, pinin, passpoly, passpath, nullptr, passdrill, nullptr, nullptr};
    li_scanflistc(n, 0, 0, 0, 0, 1, &cbs);
    return p.found;
}

// Folds the pins of named reference n into the nets of their levels.
static int foldpins(lu_work *u, lay_figure_node *n)
{
    if (!validx(n->poolidx) || pooll[n->poolidx]->type != LAY_PT_NREF)
        return 0;
    const lay_scancbs cbs{u, pintreemac, passpoly, passpath, nullptr, passdrill, nullptr, nullptr};
    return li_scanflistc(n, 0, 0, 0, 0, 1, &cbs) != 0 ? -1 : 0;
}

struct lu_nets {
    int level;
    int first;                      // net of the first pin found, -1 none
    int two;                        // a pin of another net found
};

static int netsin(void *ctx, lay_macro_header *mac, int, int, const char *, void *netrec,
                  int *slot)
{
    if (mac->ddbclass != DDB_CL_PADSTACK)
        return 2;
    lu_nets *p = static_cast<lu_nets *>(ctx);
    const lay_con_pin *pin = static_cast<const lay_con_pin *>(netrec);
    if (!pin || pin->netnum < 0 || !slot || *slot != p->level)
        return 0;
    if (p->first < 0)
        p->first = pin->netnum;
    else if (pin->netnum != p->first)
        p->two = 1;
    return 0;
}

// Whether holders of level L other than x have pins of two nets in it: a
// short that x leaves stays one then, and nothing about it changes.
static int twonets(const lay_figure_node *x, int L)
{
    lu_nets p{L, -1, 0};
    const lay_scancbs cbs{&p, netsin, passpoly, passpath, nullptr, passdrill, nullptr, nullptr};
    lay_figure_node **h;
    int k = lh_raw(L, &h);
    for (int i = 0; i < k && !p.two; i++)
        if (h[i] != x && l_cvalfelem(h[i]) && lh_holds(h[i], L) && validx(h[i]->poolidx) &&
            pooll[h[i]->poolidx]->type == LAY_PT_NREF &&
            li_scanflistc(h[i], 0, 0, 0, 0, 1, &cbs) != 0)
            return 0;
    return p.two;
}

// Level L lost node x and stays one piece: its net is what the pins of the
// other holders make.
static int lostpins(lu_work *u, const lu_xinfo *xi, int L)
{
    lay_figure_node *x = xi->x;
    int v = levil[L];
    int had = 0;
    for (int i = 0; i < x->levcnt && !had; i++)
        had = x->levels[i] == L && xi->pin[i];
    if (v == LAY_LEVNONET || !had)
        return 0;
    lay_figure_node **h;
    if (v >= 0) {
        // Every pin of the level has net v: another one keeps it.
        int k = lh_raw(L, &h);
        for (int i = 0; i < k; i++)
            if (h[i] != x && l_cvalfelem(h[i]) && lh_holds(h[i], L) && haspin(h[i], L, v))
                return 0;
        levil[L] = LAY_LEVNONET;
        lh_note(L);
        return 0;
    }
    // A short: the remaining pins decide.
    if (v == LAY_LEVSHORT && twonets(x, L))
        return 0;
    int k = lh_holders(L, &h);
    if (k < 0)
        return -1;
    levil[L] = LAY_LEVNONET;
    for (int i = 0; i < k; i++)
        if (h[i] != x && l_cvalfelem(h[i]) && foldpins(u, h[i]) != 0)
            return -1;
    if (levil[L] != v)
        lh_note(L);
    return 0;
}

// The nodes of the figure list that hold level L, from its end to its start,
// in *out (to be freed); their number, or -1 when the lists can't tell
// (out of memory, or a holder not in the index).
static int heldmembers(int L, lay_figure_node ***out)
{
    lay_figure_node **h;
    int k = lh_holders(L, &h);
    if (k < 0)
        return -1;
    int *slots = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(k ? k : 1)));
    lay_figure_node **mem = static_cast<lay_figure_node **>(
        m_malloc(sizeof(lay_figure_node *) * static_cast<size_t>(k ? k : 1)));
    if (!slots || !mem) {
        m_free(slots);
        m_free(mem);
        return -1;
    }
    int n = 0;
    for (int i = 0; i < k; i++) {
        if (!l_cvalfelem(h[i]))
            continue;
        int s = li_fxfind(&lu_idx, h[i]);
        if (s < 0) {
            m_free(slots);
            m_free(mem);
            return -1;
        }
        slots[n++] = s;
    }
    li_fxsort(&lu_idx, slots, n);
    for (int i = 0; i < n; i++)
        mem[i] = lu_idx.slots[slots[i]].node;
    m_free(slots);
    *out = mem;
    return n;
}

// Splits level L over its holders, as reconlevel does over the figure list.
static int splitheld(lu_work *u, int L)
{
    lay_figure_node **h;
    int k = lh_holders(L, &h);
    if (k < 0)
        return -1;
    int *slots = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(k ? k : 1)));
    lay_figure_node **mem =
        static_cast<lay_figure_node **>(m_malloc(sizeof(lay_figure_node *) * static_cast<size_t>(k ? k : 1)));
    if (!slots || !mem) {
        m_free(slots);
        m_free(mem);
        return -1;
    }
    int n = 0;
    for (int i = 0; i < k; i++) {
        int s = l_cvalfelem(h[i]) ? li_fxfind(&lu_idx, h[i]) : -1;
        if (s >= 0)
            slots[n++] = s;
    }
    li_fxsort(&lu_idx, slots, n);
    for (int i = 0; i < n; i++)
        mem[i] = lu_idx.slots[slots[i]].node;
    m_free(slots);
    lh_clearchanged();
    combinelevels(L, -1, 0);
    splitmembers(u, mem, n);
    // The members' levels take their nets from the members' pins.
    for (int i = 0; i < n && !u->err; i++)
        if (foldpins(u, mem[i]) != 0)
            u->err = 1;
    m_free(mem);
    return u->err ? -1 : 0;
}

// Enters the nodes that came into the index with the others of their runs
// in the figure list. 0, or -1 out of memory.
static int entercame(void)
{
    int rebuild = 0;
    for (int i = 0; i < lu_ncame && !rebuild; i++) {
        lay_figure_node *n = lu_came[i];
        if (li_fxfind(&lu_idx, n) >= 0)
            continue;
        while (n->prev && newlyvalid(n->prev) && li_fxfind(&lu_idx, n->prev) < 0)
            n = n->prev;
        int r = li_fxcome(&lu_idx, n);
        if (r < 0)
            return -1;
        rebuild = r;
    }
    return rebuild ? li_fxbuild(&lu_idx) : 0;
}

// The holders of the levels whose nets changed are flagged, as the full
// procedure flags them, and the vias and traces among them, the nodes whose
// slots were renumbered and the nodes that came take their levels' nets.
static int tracesfollow(void)
{
    lay_figure_node **f;
    int k = lh_flagged(&f);
    for (int i = 0; i < k; i++)
        if (l_cvalfelem(f[i]) && (f[i]->scanflags & LAY_SF_RECHECK))
            updtracevia(f[i]);
    for (int i = 0; i < lu_ncame; i++)
        updtracevia(lu_came[i]);
    int *notes;
    int nn = lh_notes(&notes);
    for (int i = 0; i < nn; i++) {
        int l = notes[i];
        if (l < 0 || l >= levin)
            continue;
        int dup = 0;
        for (int j = 0; j < i && !dup; j++)
            dup = notes[j] == l;
        if (dup)
            continue;
        lay_figure_node **h;
        int m = lh_holders(l, &h);
        if (m < 0)
            return -1;
        for (int j = 0; j < m; j++)
            if (l_cvalfelem(h[j])) {
                lh_flag(h[j], LAY_SF_RECHECK | LAY_SF_CHANGED);
                updtracevia(h[j]);
            }
    }
    lh_clearnotes();
    return 0;
}

static int fastwork(lu_work *u)
{
    for (int i = 0; i < lu_ncame; i++) {
        lay_figure_node *n = lu_came[i];
        n->scanflags &= ~(LAY_SF_RECHECK | LAY_SF_CHANGED);
        nodebox(n);
        if (n->layer == LAY_NOTSET && !intref(n) &&
            pushnode(&lu_nobox, &lu_nnobox, &lu_maxnobox, n) != 0)
            return -1;
    }
    for (int i = 0; i < lu_nwent; i++)
        li_fxgo(&lu_idx, lu_went[i]);
    if (entercame() != 0)
        return -1;
    // Levels that the nodes that went leave.
    for (int i = 0; i < lu_nwent && !u->err; i++) {
        lay_figure_node *x = lu_went[i];
        lu_xinfo xi;
        if (x->levcnt > 0 && xinfo(x, &xi) != 0)
            u->err = 1;
        for (int j = 0; j < x->levcnt && !u->err; j++) {
            int L = x->levels[j];
            if (L < 0)
                continue;
            int sj = staysjoined(&xi, L, i + 1);
            if (sj < 0)
                u->err = 1;
            else if (sj == 2)
                combinelevels(L, LAY_SLOTSPLIT, 0);
            else if (sj == 1 ? lostpins(u, &xi, L) != 0 : splitheld(u, L) != 0)
                u->err = 1;
        }
        if (!u->err)
            freeslots(x);
    }
    if (u->err)
        return -1;
    // Slots of the nodes that came, assigned from the end of the figure list.
    int *slots = static_cast<int *>(m_malloc(sizeof(int) * static_cast<size_t>(lu_ncame + 1)));
    if (!slots)
        return -1;
    int n = 0;
    for (int i = 0; i < lu_ncame; i++) {
        lay_figure_node *c = lu_came[i];
        if (c->layer != LAY_NOTSET && c->levcnt == LAY_NOTSET) {
            int cnt = li_conlevelcnt(c->poolidx);
            int *p = &c->inlevel;
            if (cnt > 1 && !(p = static_cast<int *>(m_malloc(sizeof(int) * cnt)))) {
                m_free(slots);
                return -1;
            }
            for (int k = 0; k < cnt; k++)
                p[k] = LAY_NOTSET;
            c->levels = p;
            c->levcnt = cnt;
        }
        int s = li_fxfind(&lu_idx, c);
        if (s >= 0)
            slots[n++] = s;
    }
    li_fxsort(&lu_idx, slots, n);
    l_updstate();
    u->assign = LAY_NOTSET;
    u->base = 0;
    u->split = 0;
    for (int i = 0; i < n && !u->err; i++) {
        lay_figure_node *c = lu_idx.slots[slots[i]].node;
        if (hasassign(c))
            assignnode(u, c);
    }
    m_free(slots);
    if (u->err)
        return -1;
    // Nets: the pins that came, then the vias and traces.
    for (int i = 0; i < lu_ncame; i++)
        if (foldpins(u, lu_came[i]) != 0)
            return -1;
    if (tracesfollow() != 0)
        return -1;
    for (int i = 0; i < lu_nwent; i++)
        dirtynode(lu_went[i]);
    for (int i = 0; i < lu_ncame; i++)
        dirtynode(lu_came[i]);
    return lh_valid ? 0 : -1;
}

static void freefast(void)
{
    m_free(lu_log);
    m_free(lu_came);
    m_free(lu_went);
    m_free(lu_nobox);
    m_free(lu_nearbuf);
    m_free(lu_pinbuf);
    m_free(lu_candbuf);
    m_free(lu_prbuf);
    lu_prbuf = nullptr;
    lu_prcap = 0;
    lu_nearbuf = lu_pinbuf = nullptr;
    lu_candbuf = nullptr;
    lu_nearcap = lu_pincap = lu_candcap = 0;
    lu_log = lu_came = lu_went = lu_nobox = nullptr;
    lu_nlog = lu_maxlog = lu_ncame = lu_maxcame = lu_nwent = lu_maxwent = 0;
    lu_nnobox = lu_maxnobox = 0;
    lu_logok = lu_idxok = 0;
    lh_free();
}

// The update on the incremental path: 1 done, 0 when the step is not one for
// it (nothing changed yet), -1 failed.
static int fastupdate(lu_work *u)
{
    if (!lu_logok || !lh_valid || !lu_idxok || lu_renets || planclass != DDB_CL_LAYOUT ||
        cp.toplayer != lpcptr->toplayer)
        return 0;
    // Nodes without a box are tried again; one that gets a box now takes the
    // full procedure.
    int k = 0;
    for (int i = 0; i < lu_nnobox; i++) {
        lay_figure_node *n = lu_nobox[i];
        if (!l_cvalfelem(n) || n->poolidx < 0)
            continue;
        nodebox(n);
        if (n->layer != LAY_NOTSET)
            return 0;
        lu_nobox[k++] = n;
    }
    lu_nnobox = k;
    for (int l = 0; l < LAY_NPOWLAY; l++)
        if (cp.powlaynet[l] != lpcptr->powlaynet[l] || li_powconchg[l] || powlevel[l] < 0 ||
            psbusy(powsppidx[l], l))
            return 0;
    int r = stepnodes();
    if (r <= 0)
        return r;
    lh_on = 1;
    lh_clearnotes();
    r = fastwork(u);
    lh_on = 0;
    if (r != 0) {
        lu_idxok = 0;
        lh_valid = 0;
        endlog(0);
        return failupd(u);
    }
    endlog(1);
    // The pool is left to the next purge (the next step opened, the rule
    // check and the airlines purge it): this step released no count.
    unsavedplan = 1;
    figlchanged = 0;
    return 1;
}

int selsetup(int levels, int full, lay_progcb cb)
{
    lu_work *u = &lu_w;
    if (!figlchanged)
        return 0;
    startupd(u);
    startlog();
    lh_clearflags();
    if (levels && !full && !cb && li_levincr) {
        int r = fastupdate(u);
        if (r != 0)
            return r;
    }
    int total = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        n->scanflags = 0;
        total++;
    }
    if (cb && cb(-1, total) != 0)
        return -1;
    // The holder lists of the last update follow the merges of this one,
    // so that a split or merge touches only the nodes concerned.
    lh_track = levels && !full && lh_valid && li_levtrack;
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
    if (levels)
        markapplied();
    endapplied(0);
    lu_renets = 0;
    l_purgepool();
    unsavedplan = 1;
    figlchanged = 0;
    // What the incremental path of the next update starts from.
    lu_idxok = levels;
    lu_nnobox = 0;
    for (lay_figure_node *n = figlist; n && lu_idxok; n = n->next)
        if (n->layer == LAY_NOTSET && !intref(n) &&
            pushnode(&lu_nobox, &lu_nnobox, &lu_maxnobox, n) != 0)
            lu_idxok = 0;
    lh_track = 0;
    if (!levels || lh_rebuild() != 0)
        lh_valid = 0;
    endlog(levels);
    return 1;
}

int l_setupflist(void)
{
    return selsetup(1, 0, nullptr);
}
