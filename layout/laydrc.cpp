// Design rule check: the full and the incremental check, the check of one
// figure node against every other, the mark list and the counters. The
// compare cases of a pair of items are in laydrcmp.cpp.
#include "layout/laydrc.h"

#include <stdlib.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/laydrc_int.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laypowsp.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/geometry/polycalc.h"

double chkttdist, chktcdist, chkccdist;
int lr_chkerrlist = -1;

int lr_oldhead = -1;
lr_drawcb lr_draw;
lay_figidx lr_idx;

static lr_work lr_w = [] {
    lr_work w{};
    w.ilevel = LAY_NOTSET;
    w.ipartref = -1;
    return w;
}();

#define POWSTACKSTEP 100        // growth of the split plane walk's stack

static lay_poly_point itextpts[4];     // rectangle of a text under test

// ---------------------------------------------------------------------------
// Nodes to check in an update.

// Growable arrays of nodes and slots, kept between checks.
static lay_figure_node **chg;   // nodes whose validity changed, history order
static int nchg, maxchg;
static lay_figure_node **flagged;   // valid nodes whose levels changed
static int nflagged, maxflagged;
static lay_figure_node **rejudge;   // nodes of the marks the update dropped
static int nrejudge, maxrejudge;
static int *fresh;              // slots to check, last node first
static int nfresh, maxfresh;
static int *rellist;            // the slots among them compared again
static int nrel;

static int pushnode(lay_figure_node ***arr, int *n, int *cap, lay_figure_node *nd)
{
    if (*n == *cap) {
        int c = *cap ? 2 * *cap : 64;
        lay_figure_node **p = static_cast<lay_figure_node **>(
            m_realloc(*arr, static_cast<size_t>(c) * sizeof(lay_figure_node *)));
        if (!p)
            return -1;
        *arr = p;
        *cap = c;
    }
    (*arr)[(*n)++] = nd;
    return 0;
}

static int relevel(const lay_figure_node *nd)
{
    return (nd->scanflags & (LAY_SF_RECHECK | LAY_SF_CHANGED)) != 0;
}

static int splitplane(const lay_figure_node *nd)
{
    const lay_pool_entry *e = nd->poolidx >= 0 ? pooll[nd->poolidx] : nullptr;
    return e && e->data && e->type == LAY_PT_POLY &&
           static_cast<const lay_poly_rec *>(e->data)->ptype == LAY_POLY_SPLIT;
}

static int validnow(const lay_figure_node *nd)
{
    return nd->insage <= fsaveage && fsaveage < nd->delage;
}

static void dropfresh(void)
{
    for (int i = 0; i < nfresh; i++)
        lr_idx.slots[fresh[i]].relevel = 0;
    nfresh = nrel = 0;
}

// Slot s joins the nodes to check (bit 2 of relevel marks it there); rel: it
// is also compared again (bit 1). 0, or -1 out of memory.
static int addfresh(int s, int rel)
{
    lay_fxslot *sl = &lr_idx.slots[s];
    if (rel)
        sl->relevel |= 1;
    if (sl->relevel & 2)
        return 0;
    if (nfresh == maxfresh) {
        int c = maxfresh ? 2 * maxfresh : 64;
        int *p = static_cast<int *>(m_realloc(fresh, static_cast<size_t>(c) * sizeof(int)));
        if (!p)
            return -1;
        fresh = p;
        int *q = static_cast<int *>(m_realloc(rellist, static_cast<size_t>(c) * sizeof(int)));
        if (!q)
            return -1;
        rellist = q;
        maxfresh = c;
    }
    sl->relevel |= 2;
    fresh[nfresh++] = s;
    return 0;
}

// One walk of the history finds the nodes whose validity changed and the
// valid nodes whose levels changed, and whether the update may have split
// levels: a node with levels left, a split power plane came or went, or the
// top layer or a power layer's net changed. The index, when it still holds
// the figure list of the age before the last step, loses the nodes that
// left and gains those that came; else it is built again. The nodes to
// check are those that came and those to compare again among themselves:
// after a step that may have split levels every node whose levels changed,
// else only the nodes of the marks the update dropped (rejudge). 0, or -1
// out of memory.
static int updbuild(void)
{
    dropfresh();
    nchg = nflagged = 0;
    int split = cp.toplayer != lpcptr->toplayer;
    for (int l = 0; l < LAY_NPOWLAY; l++)
        split |= cp.powlaynet[l] != lpcptr->powlaynet[l];
    int fa = fsaveage, la = flastage, count = 0;
    unsigned long long sum = 0;
    for (lay_figure_node *nd = figlold; nd; nd = nd->hnext) {
        int ins = nd->insage, del = nd->delage;
        int now = ins <= fa && fa < del, before = ins <= la && la < del;
        if (before) {
            count++;
            sum += li_fxmixof(&lr_idx, nd);
        }
        if (now != before) {
            if (splitplane(nd) || (before && nd->levcnt > 0))
                split = 1;
            if (pushnode(&chg, &nchg, &maxchg, nd) < 0)
                return -1;
        }
        if (now && relevel(nd) && pushnode(&flagged, &nflagged, &maxflagged, nd) < 0)
            return -1;
    }
    if (li_fxsync(&lr_idx, chg, nchg, count, sum) < 0)
        return -1;
    for (int i = 0; i < nchg; i++) {
        int s = validnow(chg[i]) ? li_fxfind(&lr_idx, chg[i]) : -1;
        if (s >= 0 && addfresh(s, 0) < 0)
            return -1;
    }
    lay_figure_node **rel = split ? flagged : rejudge;
    int nr = split ? nflagged : nrejudge;
    for (int i = 0; i < nr; i++) {
        int s = li_fxfind(&lr_idx, rel[i]);
        if (s >= 0 && addfresh(s, 1) < 0)
            return -1;
    }
    li_fxsort(&lr_idx, fresh, nfresh);
    for (int i = 0; i < nfresh; i++)
        if (lr_idx.slots[fresh[i]].relevel & 1)
            rellist[nrel++] = fresh[i];
    return 0;
}

// ---------------------------------------------------------------------------
// Helpers of the compare cases.

double lr_netdist(int net)
{
    int t = l_gettreeidx(net);
    return t < 0 ? 0.0 : ctreel[t]->mindist;
}

int lr_textrect(lay_poly_point *out, double x, double y, double angle, int mirror, double size,
                const char *text)
{
    double s = size < 0 ? -size : size;
    size_t n = strlen(text);
    if (n == 0 || s == 0)
        return 1;
    float w = static_cast<float>(64.0 * s * static_cast<double>(n));
    float h = static_cast<float>(96.0 * s);
    lay_poly_point r[4] = {{0, 0, P_CORNER}, {w, 0, P_CORNER}, {w, h, P_CORNER},
                           {0, h, P_CORNER}};
    lay_poly_point *res;
    if (p_rotmirrpoly(&res, r, 4, angle, mirror, 1) != 0)
        return 1;                       // a copy of four points never fails
    for (int i = 0; i < 4; i++) {
        out[i].x = static_cast<float>(res[i].x + x);
        out[i].y = static_cast<float>(res[i].y + y);
        out[i].kind = P_CORNER;
    }
    return 0;
}

static int pairmatch(lr_work *w, const lay_drc_mark *m)
{
    return m->count == 2 && ((m->nodes[0] == w->cnode && m->nodes[1] == w->node) ||
                             (m->nodes[0] == w->node && m->nodes[1] == w->cnode));
}

static void enlarge(lay_drc_mark *m, double lx, double ly, double ux, double uy)
{
    if (lx < m->lx)
        m->lx = static_cast<float>(lx);
    if (ly < m->ly)
        m->ly = static_cast<float>(ly);
    if (ux > m->ux)
        m->ux = static_cast<float>(ux);
    if (uy > m->uy)
        m->uy = static_cast<float>(uy);
}

int lr_setmark(lr_work *w, const double *b1, const double *b2)
{
    double lx = b1[0] > b2[0] ? b1[0] : b2[0];
    double ly = b1[1] > b2[1] ? b1[1] : b2[1];
    double ux = b1[2] < b2[2] ? b1[2] : b2[2];
    double uy = b1[3] < b2[3] ? b1[3] : b2[3];
    int infront = 1;
    for (int m = lr_chkerrlist, prev = -1; m != -1; prev = m, m = pooll[m]->next) {
        if (m == lr_oldhead)
            infront = 0;
        lay_drc_mark *mk = static_cast<lay_drc_mark *>(pooll[m]->data);
        if (!pairmatch(w, mk))
            continue;
        if (infront) {
            enlarge(mk, lx, ly, ux, uy);
            return 0;
        }
        if (lr_draw)
            lr_draw(m, LR_ERASE);
        enlarge(mk, lx, ly, ux, uy);
        int next = pooll[m]->next;
        if (prev == -1)
            lr_chkerrlist = next;
        else
            pooll[prev]->next = next;
        if (m == lr_oldhead)
            lr_oldhead = next;
        pooll[m]->next = lr_chkerrlist;
        lr_chkerrlist = m;
        return 0;
    }
    lay_drc_mark *mk = static_cast<lay_drc_mark *>(
        l_dimdatablk(2, sizeof(lay_drc_mark), sizeof(lay_figure_node *)));
    if (!mk)
        return -1;
    mk->lx = static_cast<float>(lx);
    mk->ly = static_cast<float>(ly);
    mk->ux = static_cast<float>(ux);
    mk->uy = static_cast<float>(uy);
    mk->count = 2;
    mk->nodes[0] = w->cnode;
    mk->nodes[1] = w->node;
    int idx = l_creapool(mk, LAY_PT_DRCMARK);
    if (idx < 0) {
        m_free(mk);
        return -1;
    }
    pooll[idx]->next = lr_chkerrlist;
    lr_chkerrlist = idx;
    return 0;
}

// ---------------------------------------------------------------------------
// Checking one element.

static int nodrill(void *, lay_drill_rec *, double, double, int, int, int *)
{
    return 0;
}

static int nodenref(const lay_figure_node *nd)
{
    return nd->poolidx >= 0 && pooll[nd->poolidx]->type == LAY_PT_NREF;
}

// Compares the item under test with node nd (coarse box and layer given)
// when the layer and the box can meet the coarse window. 0, or -1.
static int compnode(lr_work *w, const lay_figure_node *nd, short lx, short ux, short ly,
                    short uy, short layer, short wxl, short wxu, short wyl, short wyu)
{
    if (layer >= 0 && w->ilayer >= 0 && layer != w->ilayer)
        return 0;
    // most nodes lie apart from the window on x without wrapping
    if (lx <= ux && wxl <= wxu && (ux < wxl || wxu < lx))
        return 0;
    if (!l_compmgrid(lx, ux, wxl, wxu) || !l_compmgrid(ly, uy, wyl, wyu))
        return 0;
    w->cnode = const_cast<lay_figure_node *>(nd);
    w->cnodenref = nodenref(nd);
    const lay_scancbs cbs{w,       lr_cmpmac, lr_cmppolycb, lr_cmppathcb,
                          lr_cmptextcb, nodrill,   lr_cmplayer,  nullptr};
    return li_scanflistc(w->cnode, 0, 0, 0, 0, 1, &cbs) < 0 ? -1 : 0;
}

// Compares the item under test with every node that can come near it:
// the window is its box widened by d.
static int search(lr_work *w, double d)
{
    scanrlx = w->ilx - d;
    scanrly = w->ily - d;
    scanrux = w->iux + d;
    scanruy = w->iuy + d;
    short wxl, wxu, wyl, wyu;
    l_convmgrid(scanrlx, scanrux, &wxl, &wxu);
    l_convmgrid(scanrly, scanruy, &wyl, &wyu);
    int q = li_fxquery(&lr_idx, wxl, wxu, wyl, wyu);
    if (q >= 0) {
        for (int i = 0; i < q; i++) {
            const lay_fxslot *sl = &lr_idx.slots[lr_idx.cand[i]];
            if (w->relonly && !(sl->relevel & 1))
                continue;
            // a node whose box was not known when it was entered: its own
            const lay_figure_node *nd = sl->node;
            int r = sl->layer == LAY_NOTSET
                        ? compnode(w, nd, nd->lx, nd->ux, nd->ly, nd->uy, nd->layer, wxl, wxu, wyl,
                                   wyu)
                        : compnode(w, nd, sl->lx, sl->ux, sl->ly, sl->uy, sl->layer, wxl, wxu, wyl,
                                   wyu);
            if (r < 0)
                return -1;
        }
    } else if (w->relonly) {
        for (int i = 0; i < nrel; i++) {
            const lay_figure_node *nd = lr_idx.slots[rellist[i]].node;
            if (compnode(w, nd, nd->lx, nd->ux, nd->ly, nd->uy, nd->layer, wxl, wxu, wyl, wyu) < 0)
                return -1;
        }
    } else {
        for (const lay_figure_node *nd = figlend; nd; nd = nd->prev)
            if (compnode(w, nd, nd->lx, nd->ux, nd->ly, nd->uy, nd->layer, wxl, wxu, wyl, wyu) < 0)
                return -1;
    }
    return 0;
}

static double max3(double a, double b, double c)
{
    double m = a > b ? a : b;
    return m > c ? m : c;
}

int lr_polybox(const lay_poly_point *pts, int n, double *b)
{
    if (p_polyrange(pts, n) < 0)
        return -1;
    b[0] = p_polyxmin;
    b[1] = p_polyymin;
    b[2] = p_polyxmax;
    b[3] = p_polyymax;
    return 0;
}

static int itemlayer(void *, int layer)
{
    return layer >= 0 || layer == LAY_LAYALL || layer == LAY_LAYINNER;
}

// Makes pts the item under test (a text: not yet marked as one) and sets
// its box. 0, or -1 when it has no points.
static int setitem(lr_work *w, int kind, int ptype, const lay_poly_point *pts, int n, int layer,
                   int level, double width, double netdist)
{
    double b[4];
    if (lr_polybox(pts, n, b) < 0)
        return -1;
    w->ilx = b[0];
    w->ily = b[1];
    w->iux = b[2];
    w->iuy = b[3];
    w->ikind = kind;
    w->itext = 0;
    w->iptype = ptype;
    w->ilayer = layer;
    w->ilevel = level;
    w->ipartref = l_getscpartrpidx();
    w->iwidth = width;
    w->ipts = pts;
    w->ipn = n;
    w->inetdist = netdist;
    return 0;
}

static int itempoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net,
                    int *slot)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (!lr_drcpoly(rec->ptype))
        return 0;
    if (setitem(w, LR_KPOLY, rec->ptype, pts, rec->npoints, layer, slot ? *slot : LAY_NOTSET, 0,
                lr_netdist(net)) < 0)
        return 0;                       // no points: nothing to compare
    return search(w, max3(chktcdist, chkccdist, maxctreerdist));
}

static int itempath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (setitem(w, LR_KPATH, 0, pts, rec->npoints, layer, slot ? *slot : LAY_NOTSET, rec->width,
                lr_netdist(rec->net)) < 0)
        return 0;
    return search(w, max3(chkttdist, chktcdist, maxctreerdist) + rec->width / 2);
}

static int itemtext(void *ctx, lay_text_rec *, double x, double y, double angle, int mirror,
                    int layer, double size, const char *text, int)
{
    lr_work *w = static_cast<lr_work *>(ctx);
    if (layer >= LAY_DOCLAY0)
        return 0;
    if (lr_textrect(itextpts, x, y, angle, mirror, size, text) != 0)
        return 0;
    setitem(w, LR_KPOLY, LR_POLYCOPPER, itextpts, 4, layer, LAY_NOTSET, 0, 0);
    w->itext = 1;
    return search(w, max3(chktcdist, chkccdist, maxctreerdist));
}

static void drawnew(void)
{
    if (!lr_draw)
        return;
    for (int m = lr_chkerrlist; m != -1 && m != lr_oldhead; m = pooll[m]->next)
        lr_draw(m, LR_DRAW);
}

static int chkelem(lr_work *w, lay_figure_node *nd)
{
    lr_oldhead = lr_chkerrlist;
    w->node = nd;
    w->nodenref = nodenref(nd);
    const lay_scancbs cbs{w,        nullptr, itempoly,  itempath,
                          itemtext, nodrill, itemlayer, nullptr};
    int r = li_scanflistc(nd, 0, 0, 0, 0, 1, &cbs);
    drawnew();
    return r < 0 ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Mark list and checks.

void lr_initdrc(void)
{
    lr_work *w = &lr_w;
    chkttdist = chktcdist = chkccdist = LR_DEFDIST;
    lr_chkerrlist = -1;
    lr_oldhead = -1;
    w->node = w->cnode = nullptr;
    lr_draw = nullptr;
    nfresh = nrel = 0;
    li_fxfree(&lr_idx);
    m_free(rejudge);
    m_free(chg);
    m_free(flagged);
    m_free(fresh);
    m_free(rellist);
    rejudge = chg = flagged = nullptr;
    fresh = rellist = nullptr;
    nrejudge = maxrejudge = nchg = maxchg = nflagged = maxflagged = maxfresh = 0;
}

void lr_delallerrmarks(void)
{
    if (lr_chkerrlist != -1)
        l_poolrel(lr_chkerrlist);
    lr_chkerrlist = -1;
    l_purgepool();
}

int lr_newdrc(lr_drawcb draw, lr_progcb progress)
{
    lr_work *w = &lr_w;
    int total = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next)
        total++;
    if (draw)
        for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next)
            draw(m, LR_ERASE);
    lr_delallerrmarks();
    if (progress && progress(0, total) != 0)
        return -1;
    lr_draw = draw;
    w->relonly = 0;
    dropfresh();
    int r = li_fxbuild(&lr_idx);
    int k = 0;
    for (lay_figure_node *nd = figlend; r == 0 && nd; nd = nd->prev) {
        if (chkelem(w, nd) < 0)
            r = -1;
        else if (progress && progress(++k, total) != 0)
            r = -1;
    }
    return r;
}

static int addrejudge(lay_figure_node *nd)
{
    return pushnode(&rejudge, &nrejudge, &maxrejudge, nd);
}

// The incremental check. Besides the nodes that are new at this step, the
// levels of old nodes may have changed in the connectivity update that
// preceded it (it leaves scan flags on them). Joined levels can only end
// violations: a mark between two such nodes is dropped and its nodes are
// compared again with each other. Split levels can begin violations between
// pieces that shared a level: after a step that may have split levels, every
// node whose levels changed is compared again with every other such node. A
// node whose levels did not change keeps its relation to every other node,
// and so its marks.
int lr_updatedrc(lr_drawcb draw)
{
    lr_work *w = &lr_w;
    if (planclass != DDB_CL_LAYOUT && planclass != DDB_CL_PART)
        return 0;
    int dropped = 0, r = 0;
    nrejudge = 0;
    for (int m = lr_chkerrlist, prev = -1; m != -1;) {
        lay_drc_mark *mk = static_cast<lay_drc_mark *>(pooll[m]->data);
        int next = pooll[m]->next;
        int valid = 1, rel = 0;
        for (int i = 0; i < mk->count; i++) {
            if (!l_cvalfelem(mk->nodes[i]))
                valid = 0;
            rel += relevel(mk->nodes[i]);
        }
        if (valid && rel < mk->count) {
            prev = m;
        } else {
            if (draw)
                draw(m, LR_ERASE);
            if (prev == -1)
                lr_chkerrlist = next;
            else
                pooll[prev]->next = next;
            pooll[m]->next = -1;
            l_poolrel(m);
            dropped = 1;
            for (int i = 0; valid && i < mk->count; i++)
                if (addrejudge(mk->nodes[i]) < 0)
                    r = -1;
        }
        m = next;
    }
    if (dropped)
        l_purgepool();          // nothing else of the check leaves counts at 0
    if (r < 0)
        return -1;
    lr_draw = draw;
    if (updbuild() < 0)
        return -1;
    for (int i = 0; i < nfresh; i++) {
        lay_figure_node *nd = lr_idx.slots[fresh[i]].node;
        w->relonly = l_pvalfelem(nd);
        int c = chkelem(w, nd);
        w->relonly = 0;
        if (c < 0) {
            r = -1;
            break;
        }
    }
    dropfresh();
    return r;
}

// ---------------------------------------------------------------------------
// Short circuits and counters.

int lr_shcirelem(const lay_figure_node *nd)
{
    if (!nd->levels || nd->levcnt <= 0)
        return 0;
    for (int i = 0; i < nd->levcnt; i++) {
        int v = nd->levels[i];
        if (v >= 0 && v < levin && levil[v] == LAY_LEVSHORT)
            return 1;
    }
    return 0;
}

void lr_chkflshcir(void)
{
    for (lay_figure_node *nd = figlold; nd; nd = nd->hnext) {
        if (lr_shcirelem(nd))
            nd->flags |= LAY_FL_SHORT;
        else
            nd->flags &= static_cast<unsigned char>(~LAY_FL_SHORT);
    }
}

static int cmpint(const void *a, const void *b)
{
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return (x > y) - (x < y);
}

// Every piece of a net beyond its first is an open connection. Each net is
// counted by its own levels: a level shorted to another net is a short, and
// a net without copper has no piece, so neither hides an open elsewhere (a
// board-wide "levels minus nets" let every short swallow one open).
int lr_getunrcnt(void)
{
    int n = 0;
    for (int i = 0; i < levin; i++)
        n += levil[i] >= 0;
    if (n < 2)
        return 0;
    int *v = static_cast<int *>(m_malloc(sizeof(int) * n));
    if (!v)
        return 0;
    n = 0;
    for (int i = 0; i < levin; i++)
        if (levil[i] >= 0)
            v[n++] = levil[i];
    qsort(v, n, sizeof(int), cmpint);
    int open = 0;
    for (int i = 1; i < n; i++)
        open += v[i] == v[i - 1];
    m_free(v);
    return open;
}

int lr_getshortcnt(void)
{
    int n = 0;
    for (int i = 0; i < levin; i++)
        n += levil[i] == LAY_LEVSHORT;
    return n;
}

int lr_getdviolcnt(void)
{
    int n = 0;
    for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next)
        n++;
    return n;
}

int lr_getpowlayerrcnt(void)
{
    int *stack = nullptr;
    int top = 0, cap = 0, n = 0;
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        if (powsppidx[l] < 0)
            continue;
        top = 0;
        int cur = powsppidx[l];
        for (;;) {
            if (cur >= 0 && pooll[cur]->data) {
                const lay_powsp_node *p = static_cast<const lay_powsp_node *>(pooll[cur]->data);
                n += p->crossing || p->outside;
                if (pooll[cur]->next >= 0) {
                    if (m_growlist(&stack, top, &cap, POWSTACKSTEP) != 0) {
                        m_free(stack);
                        return -1;
                    }
                    stack[top++] = pooll[cur]->next;
                }
                cur = pooll[cur]->sub;
                continue;
            }
            if (top == 0)
                break;
            cur = stack[--top];
        }
    }
    m_free(stack);
    return n;
}

// Walks the leading outlines and internal references and the named
// references of a layout and marks the netlist part of each named reference
// placed. want 0: the number of parts left unplaced; 1: the number of named
// references whose macro differs from their part's.
static int placewalk(int want)
{
    if (planclass != DDB_CL_LAYOUT)
        return 0;
    for (int i = 0; i < cpartn; i++)
        cpartl[i]->work = 0;
    int hint = -1, wrong = 0;
    for (lay_figure_node *nd = figlist; nd; nd = nd->next) {
        if (nd->poolidx < 0 || !pooll[nd->poolidx]->data)
            break;
        lay_pool_entry *e = pooll[nd->poolidx];
        if (e->type == LAY_PT_INTREF ||
            (e->type == LAY_PT_POLY &&
             static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE))
            continue;
        if (e->type != LAY_PT_NREF)
            break;
        int p = l_findnextpart(static_cast<lay_named_ref *>(e->data)->name, hint);
        if (p < 0)
            continue;
        hint = p;
        cpartl[p]->work = 1;
        wrong += l_getrefmac(nd->poolidx) != cpartl[p]->macro;
    }
    if (want)
        return wrong;
    int n = 0;
    for (int i = 0; i < cpartn; i++)
        n += cpartl[i]->work == 0;
    return n;
}

int lr_getunplccnt(void)
{
    return placewalk(0);
}

int lr_getwrongmaccnt(void)
{
    return placewalk(1);
}
