// Connectivity levels: the slot count of an item and the level table; see
// laylevel.h.
#include "layout/laylevel.h"

#include <assert.h>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "base/memlist.h"
#include "layout/laykern.h"
#include "layout/laylevel_int.h"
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

// ---- Holders of the levels -----------------------------------------------------

struct lh_list {
    lay_figure_node **n;
    int cnt, cap;
};

int lh_valid;
int lh_on;
int lh_track;
static lh_list *lhl;                // per level
static int lhn, lhcap;              // lists in use, allocated
static lay_figure_node **lhout;     // result of lh_holders
static int lhoutcap;
static lay_figure_node **lhwork;    // nodes a merge renumbers
static int lhworkcap;
static lay_figure_node **lhflg;     // nodes with work flags
static int lhnflg, lhflgcap;
static lay_figure_node **lhchg;     // nodes given LAY_SF_CHANGED since it
static int lhnchg, lhchgcap;        // was last cleared
static int *lhvc;                   // noted levels
static int lhnvc, lhvccap;

#define LH_MARK 0x40                // a node taken once by lh_holders

static int growarr(lay_figure_node ***arr, int *cap, int need)
{
    if (need <= *cap)
        return 0;
    int c = *cap ? *cap : 64;
    while (c < need)
        c *= 2;
    void *p = m_realloc(*arr, sizeof(lay_figure_node *) * static_cast<size_t>(c));
    if (!p)
        return -1;
    *arr = static_cast<lay_figure_node **>(p);
    *cap = c;
    return 0;
}

int li_levcombine(int a, int b)
{
    if (a == LAY_LEVNONET || a == LAY_LEVRECHECK)
        return b == LAY_LEVRECHECK ? LAY_LEVNONET : b;
    if (b == LAY_LEVNONET || b == LAY_LEVRECHECK)
        return a;
    return a == b ? a : LAY_LEVSHORT;
}

// The list of level l, empty when it is new.
static lh_list *lhlist(int l)
{
    if (l >= lhcap) {
        int c = lhcap ? lhcap : 128;
        while (c <= l)
            c *= 2;
        void *p = m_realloc(lhl, sizeof(lh_list) * static_cast<size_t>(c));
        if (!p)
            return nullptr;
        lhl = static_cast<lh_list *>(p);
        for (int i = lhcap; i < c; i++)
            lhl[i] = {nullptr, 0, 0};
        lhcap = c;
    }
    while (lhn <= l)
        lhl[lhn++].cnt = 0;
    return &lhl[l];
}

int lh_add(int l, lay_figure_node *n)
{
    lh_list *L = lhlist(l);
    if (!L || growarr(&L->n, &L->cap, L->cnt + 1) != 0) {
        lh_valid = 0;
        return -1;
    }
    L->n[L->cnt++] = n;
    return 0;
}

int lh_size(int l)
{
    return l >= 0 && l < lhn ? lhl[l].cnt : 0;
}

int lh_raw(int l, lay_figure_node ***out)
{
    if (l < 0 || l >= lhn) {
        *out = nullptr;
        return 0;
    }
    *out = lhl[l].n;
    return lhl[l].cnt;
}

int lh_holds(const lay_figure_node *n, int l)
{
    for (int i = 0; n->levels && i < n->levcnt; i++)
        if (n->levels[i] == l)
            return 1;
    return 0;
}

int lh_holders(int l, lay_figure_node ***out)
{
    *out = lhout;
    if (l < 0 || l >= lhn)
        return 0;
    lh_list *L = &lhl[l];
    if (growarr(&lhout, &lhoutcap, L->cnt) != 0)
        return -1;
    *out = lhout;
    int k = 0;
    for (int i = 0; i < L->cnt; i++) {
        lay_figure_node *n = L->n[i];
        if ((n->scanflags & LH_MARK) || !lh_holds(n, l))
            continue;
        n->scanflags |= LH_MARK;
        lhout[k++] = n;
    }
    for (int i = 0; i < k; i++) {
        lhout[i]->scanflags &= ~LH_MARK;
        L->n[i] = lhout[i];
    }
    L->cnt = k;
    return k;
}

int lh_rebuild(void)
{
    lh_clear();
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; n->levels && i < n->levcnt; i++) {
            int v = n->levels[i];
            if (v < 0 || v >= levin)
                continue;
            lh_list *L = lhlist(v);
            if (L && L->cnt > 0 && L->n[L->cnt - 1] == n)
                continue;
            if (lh_add(v, n) != 0)
                return -1;
        }
    lhlist(levin > 0 ? levin - 1 : 0);
    lh_valid = 1;
    return 0;
}

void lh_clear(void)
{
    for (int i = 0; i < lhn; i++)
        lhl[i].cnt = 0;
    lhn = 0;
    lh_valid = 0;
}

void lh_flag(lay_figure_node *n, unsigned char flags)
{
    if (!(n->scanflags & (LAY_SF_RECHECK | LAY_SF_CHANGED))) {
        if (growarr(&lhflg, &lhflgcap, lhnflg + 1) != 0)
            lh_valid = 0;           // the next update clears the whole list
        else
            lhflg[lhnflg++] = n;
    }
    if ((flags & LAY_SF_CHANGED) && !(n->scanflags & LAY_SF_CHANGED)) {
        if (growarr(&lhchg, &lhchgcap, lhnchg + 1) != 0)
            lh_valid = 0;
        else
            lhchg[lhnchg++] = n;
    }
    n->scanflags |= flags;
}

void lh_clearchanged(void)
{
    for (int i = 0; i < lhnchg; i++)
        lhchg[i]->scanflags &= ~LAY_SF_CHANGED;
    lhnchg = 0;
}

int lh_flagged(lay_figure_node ***out)
{
    *out = lhflg;
    return lhnflg;
}

void lh_dropflags(void)
{
    lhnflg = lhnchg = 0;
}

void lh_clearflags(void)
{
    for (int i = 0; i < lhnflg; i++)
        lhflg[i]->scanflags &= ~(LAY_SF_RECHECK | LAY_SF_CHANGED);
    lhnflg = lhnchg = 0;
}

void lh_forget(lay_figure_node *n)
{
    // A node can be listed twice (flagged again after lh_clearchanged).
    for (int i = 0; i < lhnflg;)
        if (lhflg[i] == n)
            lhflg[i] = lhflg[--lhnflg];
        else
            i++;
    for (int i = 0; i < lhnchg;)
        if (lhchg[i] == n)
            lhchg[i] = lhchg[--lhnchg];
        else
            i++;
    if (n->levels && n->levcnt > 0)
        lh_valid = 0;
}

void lh_note(int l)
{
    if (lhnvc == lhvccap) {
        int c = lhvccap ? 2 * lhvccap : 32;
        void *p = m_realloc(lhvc, sizeof(int) * static_cast<size_t>(c));
        if (!p) {
            lh_valid = 0;           // the caller's update falls back
            return;
        }
        lhvc = static_cast<int *>(p);
        lhvccap = c;
    }
    lhvc[lhnvc++] = l;
}

int lh_notes(int **out)
{
    *out = lhvc;
    return lhnvc;
}

void lh_clearnotes(void)
{
    lhnvc = 0;
}

void lh_free(void)
{
    m_free(lhvc);
    lhvc = nullptr;
    lhnvc = lhvccap = 0;
    for (int i = 0; i < lhcap; i++)
        m_free(lhl[i].n);
    m_free(lhl);
    m_free(lhout);
    m_free(lhwork);
    m_free(lhflg);
    m_free(lhchg);
    lhl = nullptr;
    lhout = lhwork = lhflg = lhchg = nullptr;
    lhn = lhcap = lhoutcap = lhworkcap = lhnflg = lhflgcap = lhnchg = lhchgcap = 0;
    lh_valid = lh_on = lh_track = 0;
}

// ---- Level table -------------------------------------------------------------


int getnewlevel(void)
{
    if (m_growlist(&levil, levin, &maxlevi, LAY_LEVSTEP) != 0)
        return -1;
    if (lh_valid && !lhlist(levin))
        lh_valid = 0;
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
            lh_flag(n, LAY_SF_RECHECK | LAY_SF_CHANGED);
        n->levels[i] = renumber(v, a, b, last);
    }
}

// The table part of a merge: b (a level) has its net derived again, the last
// level moves into number a, the power layer levels follow. Returns the
// number of the last level before the merge.
static int mergetable(int a, int b)
{
    int last = levin - 1;
    if (b >= 0 && lh_on) {
        int v = li_levcombine(levil[a], levil[b]);
        if (v != levil[b])
            lh_note(b);
        levil[b] = v;
    } else if (b >= 0) {
        levil[b] = LAY_LEVNONET;
    }
    levil[a] = levil[last];
    for (int i = 0; i < LAY_NPOWLAY; i++)
        powlevel[i] = renumber(powlevel[i], a, b, last);
    for (int i = 0; i < lhnvc; i++)
        lhvc[i] = renumber(lhvc[i], a, b, last);
    return last;
}

static void droplast(void)
{
    if (levin <= lhn) {
        lhl[levin - 1].cnt = 0;
        lhn = levin - 1;
    }
    if (--levin == 0) {
        m_free(levil);
        levil = nullptr;
        maxlevi = 0;
    }
}

// combinelevels over the holder lists: the holders of a and of the last
// level are renumbered, and the lists follow.
static void combineheld(int a, int b)
{
    int last = levin - 1;
    lay_figure_node **h;
    int na = lh_holders(a, &h);
    if (na < 0 || growarr(&lhwork, &lhworkcap, na) != 0) {
        lh_valid = 0;
        na = 0;
    }
    for (int i = 0; i < na; i++)
        lhwork[i] = h[i];
    int nl = last != a ? lh_holders(last, &h) : 0;
    if (nl < 0) {
        lh_valid = 0;
        nl = 0;
    }
    mergetable(a, b);
    // The holders of the last level that hold a too are among a's.
    for (int i = 0; i < na; i++)
        lhwork[i]->scanflags |= LH_MARK;
    for (int i = 0; i < nl; i++)
        if (!(h[i]->scanflags & LH_MARK))
            relabel(h[i], a, b, last);
    for (int i = 0; i < na; i++) {
        lhwork[i]->scanflags &= ~LH_MARK;
        relabel(lhwork[i], a, b, last);
    }
    // a's list: the last level's holders (and a's own when b was the last
    // level, whose number a takes); b's list gains a's holders.
    lh_list *la = &lhl[a];
    if (last != a) {
        lh_list *ll = &lhl[last];
        lh_list t = *la;
        *la = *ll;
        *ll = t;
        ll->cnt = 0;
    } else {
        la->cnt = 0;
    }
    int into = b == last ? a : b;
    for (int i = 0; into >= 0 && i < na; i++)
        lh_add(into, lhwork[i]);
}

// combinelevels as the walk of the history does it, over the holders of a,
// b and the last level (the only nodes whose slots or flags it changes);
// the lists follow. -1 when the holders could not be gathered (nothing
// changed then).
static int combinetracked(int a, int b, int flagged)
{
    int last = levin - 1;
    int lv[3] = {a, last != a ? last : -1, b >= 0 && b != a && b != last ? b : -1};
    int n = 0;
    for (int j = 0; j < 3; j++) {
        if (lv[j] < 0)
            continue;
        lay_figure_node **h;
        int k = lh_holders(lv[j], &h);
        if (k < 0 || growarr(&lhwork, &lhworkcap, n + k) != 0) {
            for (int i = 0; i < n; i++)
                lhwork[i]->scanflags &= ~LH_MARK;
            lh_valid = 0;
            return -1;
        }
        for (int i = 0; i < k; i++)
            if (!(h[i]->scanflags & LH_MARK)) {
                h[i]->scanflags |= LH_MARK;
                lhwork[n++] = h[i];
            }
    }
    for (int i = 0; i < n; i++)
        lhwork[i]->scanflags &= ~LH_MARK;
    mergetable(a, b);
    for (int i = 0; i < n; i++)
        if (!flagged || (lhwork[i]->scanflags & LAY_SF_CHANGED))
            relabel(lhwork[i], a, b, last);
    // The lists of a and of the last level are made again from the nodes
    // taken; b's keeps its holders and gains those of a.
    lhl[a].cnt = 0;
    lhl[last].cnt = 0;
    for (int i = 0; i < n; i++) {
        lay_figure_node *nd = lhwork[i];
        int pa = 0, pb = 0;
        for (int s = 0; nd->levels && s < nd->levcnt; s++) {
            int v = nd->levels[s];
            if (v == a && !pa) {
                pa = 1;
                lh_add(a, nd);
            } else if (b >= 0 && v == b && b < last && !pb) {
                pb = 1;
                lh_add(b, nd);
            }
        }
    }
    return 0;
}

void combinelevels(int a, int b, int flagged)
{
    if (a == b || levin == 0)
        return;
    assert(a >= 0 && a < levin && b < levin);
    if (lh_on && lh_valid) {
        combineheld(a, b);
        droplast();
        return;
    }
    if (lh_track && lh_valid && combinetracked(a, b, flagged) == 0) {
        droplast();
        return;
    }
    int last = mergetable(a, b);
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        if (!flagged || (n->scanflags & LAY_SF_CHANGED))
            relabel(n, a, b, last);
    lh_valid = 0;
    droplast();
}

void li_combinein(int a, int b, lay_figure_node **nodes, int n)
{
    if (a == b || levin == 0)
        return;
    if ((lh_on || lh_track) && lh_valid) {
        // Only nodes of nodes[] hold a, b and the last level here.
        combinelevels(a, b, 1);
        return;
    }
    assert(a >= 0 && a < levin && b < levin);
    int last = mergetable(a, b);
    for (int i = 0; i < n; i++)
        if (nodes[i]->scanflags & LAY_SF_CHANGED)
            relabel(nodes[i], a, b, last);
    lh_valid = 0;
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
