// The index of a distance table for many signed distance queries (the
// crossing test asks one for every corner of the other polygon near its
// outline); see pdiststep.h.
//
// Each query runs over a box tree (ctree) of the table entries, which
// keeps them in their order: a query visits them in that order and passes
// over a subtree only where nothing in it can change the answer, so the
// results are exactly those of the walk over every entry.
//
// The signed distance walk keeps a best candidate and lets each table entry
// in turn compete with it under biased comparisons (see pdiststep.h), so
// the order of the entries matters. Two facts allow skipping most of them:
//   - An entry whose candidate is not better than the best so far by the
//     walk's margins cannot win; every candidate of an entry is at least its
//     box distance less a small slack, so whole subtrees fall away once the
//     best is small.
//   - An entry whose candidate beats every candidate before it by those
//     margins wins whatever the walk held before it, and the best is then
//     that entry alone. The query finds such an entry near the point (a
//     nearest candidate, or the nearest one before it that no earlier one
//     comes close to), starts there and walks on in order.
#include <math.h>

#include "base/memalloc.h"
#include "layout/geometry/pdiststep.h"
#include "layout/geometry/polycalc.h"

namespace {

struct cbox {
    double xmin, ymin, xmax, ymax;
};

// Plain minimum and maximum for finite values (the library's fmin and fmax
// are calls that handle NaN).
inline double dmin(double a, double b)
{
    return a < b ? a : b;
}

inline double dmax(double a, double b)
{
    return a > b ? a : b;
}

inline bool finitebox(const cbox *b)
{
    return isfinite(b->xmin) && isfinite(b->ymin) && isfinite(b->xmax) && isfinite(b->ymax);
}

// Squared distance of the point from the box; 0 inside.
inline double boxdist2(const cbox *b, double x, double y)
{
    double dx = x < b->xmin ? b->xmin - x : x > b->xmax ? x - b->xmax : 0;
    double dy = y < b->ymin ? b->ymin - y : y > b->ymax ? y - b->ymax : 0;
    return dx * dx + dy * dy;
}


// ---------------------------------------------------------------------------
// Box tree

#define CT_LEAF 8               // items per leaf
#define CT_MINITEMS 32          // smaller tables are walked plainly
#define CT_STACK 64

// Items 0 .. n-1 in their order, CT_LEAF consecutive items to a leaf. Node 1
// is the root, node k has the children 2k and 2k + 1, and leaf j is node
// size + j. A node's box holds the boxes of all items below it; a node
// without items has an empty box (xmin > xmax) that lies apart from all.
struct ctree {
    int n;
    int size;                   // leaf slots, a power of two
    cbox *node;                 // 2 * size
    cbox *item;                 // n
};

void ctfree(ctree *t)
{
    m_free(t->node);
    m_free(t->item);
    t->node = t->item = nullptr;
}

// Allocates the tree for n items; the caller fills t->item and calls
// ctbuild. -2 when memory is short.
int ctalloc(ctree *t, int n)
{
    t->n = n;
    int leaves = (n + CT_LEAF - 1) / CT_LEAF;
    t->size = 1;
    while (t->size < leaves)
        t->size *= 2;
    t->node = static_cast<cbox *>(m_malloc(sizeof(cbox) * 2 * t->size));
    t->item = static_cast<cbox *>(m_malloc(sizeof(cbox) * (n > 0 ? n : 1)));
    if (!t->node || !t->item) {
        ctfree(t);
        return -2;
    }
    return 0;
}

void boxjoin(cbox *a, const cbox *b)
{
    a->xmin = dmin(a->xmin, b->xmin);
    a->ymin = dmin(a->ymin, b->ymin);
    a->xmax = dmax(a->xmax, b->xmax);
    a->ymax = dmax(a->ymax, b->ymax);
}

void ctbuild(ctree *t)
{
    const cbox empty = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int j = 0; j < t->size; j++) {
        cbox b = empty;
        for (int i = j * CT_LEAF; i < t->n && i < (j + 1) * CT_LEAF; i++)
            boxjoin(&b, &t->item[i]);
        t->node[t->size + j] = b;
    }
    for (int k = t->size - 1; k >= 1; k--) {
        t->node[k] = t->node[2 * k];
        boxjoin(&t->node[k], &t->node[2 * k + 1]);
    }
}

// Items of leaf node k.
inline int leaflo(const ctree *t, int k)
{
    return (k - t->size) * CT_LEAF;
}

inline int leafhi(const ctree *t, int k)
{
    int hi = (k - t->size + 1) * CT_LEAF;
    return hi < t->n ? hi : t->n;
}

// Items below node k: [*lo, *hi).
inline void noderange(const ctree *t, int k, int *lo, int *hi)
{
    int level = 31 - __builtin_clz(static_cast<unsigned>(k));
    int span = t->size >> level;            // leaves below k
    *lo = (k - (1 << level)) * span * CT_LEAF;
    *hi = *lo + span * CT_LEAF;
    if (*hi > t->n)
        *hi = t->n;
}

// Slack for the rounding of computations on coordinates up to scale.
inline double roundslack(double scale)
{
    return 1e-9 * (1 + scale);
}

inline double boxscale(const cbox *b)
{
    return dmax(dmax(fabs(b->xmin), fabs(b->xmax)), dmax(fabs(b->ymin), fabs(b->ymax)));
}


// ---------------------------------------------------------------------------
// Signed distance over a tree of table entries

// Entry boxes: a straight edge's box from V along its direction and length,
// an arc's whole circle. Each candidate of an entry (its edge's value, its
// corner's distance) is at least the box distance less cover: a straight
// edge covers points up to P_EPS beyond its ends. (An axis-parallel edge
// that leans by up to P_EPS measures from V's coordinate, which its box
// holds.)
struct dtree {
    ctree t;
    const pdist_entry *ent;
    int n;
    double slack;               // cover and rounding
    double round;               // rounding alone
};

// 0; 1 when the plain walk must do; -2 when memory is short.
int dtreebuild(dtree *d, const pdist_entry *ent, int n)
{
    d->ent = ent;
    d->n = n;
    if (ctalloc(&d->t, n) < 0)
        return -2;
    double scale = 0;
    bool finite = true;
    for (int i = 0; i < n; i++) {
        const pdist_entry &e = ent[i];
        cbox &b = d->t.item[i];
        if (e.edgekind == PD_ARC) {
            b = {e.a - e.radius, e.b - e.radius, e.a + e.radius, e.b + e.radius};
        } else {
            double ex = e.vx + e.c * e.a, ey = e.vy + e.c * e.b;
            b = {dmin(e.vx, ex), dmin(e.vy, ey), dmax(e.vx, ex), dmax(e.vy, ey)};
        }
        finite = finite && finitebox(&b);
        scale = dmax(scale, boxscale(&b));
    }
    if (!finite) {
        ctfree(&d->t);
        return 1;
    }
    d->round = roundslack(scale);
    d->slack = P_EPS + d->round;
    ctbuild(&d->t);
    return 0;
}

// The candidate that entry i offers the walk at (x, y): 0 none, 1 its edge
// (evaluation in *v), 2 its corner; *key is the value squared.
int candof(const pdist_entry *t, int i, double x, double y, pd_edge *v, double *key,
           int prevcov = -1)
{
    pd_edgeeval(t[i], x, y, v);
    if (v->cov) {
        *key = v->cand * v->cand;
        return 1;
    }
    if (prevcov >= 0) {
        if (prevcov)
            return 0;
    } else if (i > 0) {
        pd_edge pv;
        pd_edgeeval(t[i - 1], x, y, &pv);
        if (pv.cov)
            return 0;
    }
    *key = pd_vertexd2(t[i], x, y);
    return 2;
}

// Pushes the children of node k, the one nearer to the point on top, so
// that a nearest search finds a small bound early.
void pushchildren(const ctree *t, int k, double x, double y, int *stack, int *sp)
{
    int a = 2 * k, b = 2 * k + 1;
    if (boxdist2(&t->node[b], x, y) < boxdist2(&t->node[a], x, y)) {
        a = b;
        b = 2 * k;
    }
    stack[(*sp)++] = b;
    stack[(*sp)++] = a;
}

// The key below which an earlier candidate may keep a candidate (sort 1 an
// edge of value cand, 2 a corner of squared distance key) from winning:
// a corner wins against anything not nearer, an edge against anything a
// little more than P_EPS farther.
double startcut(int sort, double key, double cand)
{
    if (sort == 2)
        return nextafter(key, HUGE_VAL);
    return (cand + 1.01 * P_EPS) * (cand + 1.01 * P_EPS) * (1 + 1e-12);
}

// The entry in [lo, hi) with the smallest candidate key below cut: its index
// (key in *key), or -1 when no candidate there comes below cut.
int rangemin(const dtree *d, int lo, int hi, double x, double y, double cut, double *key)
{
    const ctree *t = &d->t;
    int found = -1;
    double lim = isinf(cut) ? HUGE_VAL : sqrt(cut) + d->slack;
    int stack[CT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int k = stack[--sp];
        int klo, khi;
        noderange(t, k, &klo, &khi);
        if (khi <= lo || klo >= hi || boxdist2(&t->node[k], x, y) > lim * lim)
            continue;
        if (k >= t->size) {
            for (int i = klo > lo ? klo : lo, e = khi < hi ? khi : hi; i < e; i++) {
                if (boxdist2(&t->item[i], x, y) > lim * lim)
                    continue;
                pd_edge v;
                double kk;
                if (candof(d->ent, i, x, y, &v, &kk) && kk < cut) {
                    found = i;
                    cut = *key = kk;
                    lim = sqrt(cut) + d->slack;
                }
            }
            continue;
        }
        pushchildren(t, k, x, y, stack, &sp);
    }
    return found;
}

// The distance below which a candidate may still beat b.
double winlimit(const pd_best *b)
{
    switch (b->sort) {
    case PD_BEST_NONE: return HUGE_VAL;
    case PD_BEST_VERTEX: return sqrt(b->best + 0.0001);
    case PD_BEST_ARC: return sqrt(b->best * b->best + 0.0001);
    default: return b->best + P_EPS;
    }
}

// The query in three passes over the tree: a nearest candidate, the start
// entry before it, the walk on from there.
double treedistfull(const dtree *d, double x, double y)
{
    const pdist_entry *t = d->ent;
    int n = d->n;
    // A start entry: one whose candidate wins against anything before it.
    double key;
    int j = rangemin(d, 0, n, x, y, HUGE_VAL, &key);
    pd_edge v;
    int sort = 0;
    while (j > 0) {
        sort = candof(t, j, x, y, &v, &key);
        double cut = startcut(sort, key, v.cand);
        double k2;
        int e = rangemin(d, 0, j, x, y, cut, &k2);
        if (e < 0)
            break;
        j = e;
    }
    if (j < 0)
        return 0;
    sort = candof(t, j, x, y, &v, &key);
    pd_best b;
    pd_bestinit(&b);
    if (sort == 1)
        pd_edgetake(&b, t, n, j, v);
    else
        pd_vertextake(&b, t[j], j, key);
    // On in table order from j, over what may still win.
    int last = j;               // the last entry whose edge was evaluated
    bool lastcov = v.cov;
    double lim = winlimit(&b) + d->slack;
    const ctree *tr = &d->t;
    int stack[CT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int k = stack[--sp];
        int klo, khi;
        noderange(tr, k, &klo, &khi);
        if (khi <= j + 1 || boxdist2(&tr->node[k], x, y) > lim * lim)
            continue;
        if (k < tr->size) {
            stack[sp++] = 2 * k + 1;
            stack[sp++] = 2 * k;
            continue;
        }
        for (int i = klo > j + 1 ? klo : j + 1; i < khi; i++) {
            if (boxdist2(&tr->item[i], x, y) > lim * lim)
                continue;
            pd_edge ev;
            pd_edgeeval(t[i], x, y, &ev);
            bool prevcov = lastcov;
            if (last != i - 1) {
                pd_edge pv;
                pd_edgeeval(t[i - 1], x, y, &pv);
                prevcov = pv.cov;
            }
            last = i;
            lastcov = ev.cov;
            if (ev.cov) {
                if (!pd_edgewins(&b, t[i].edgekind == PD_ARC, ev.cand, i, n))
                    continue;
                pd_edgetake(&b, t, n, i, ev);
            } else {
                if (prevcov)
                    continue;
                double d2 = pd_vertexd2(t[i], x, y);
                if (!pd_vertexwins(&b, d2))
                    continue;
                pd_vertextake(&b, t[i], i, d2);
            }
            lim = winlimit(&b) + d->slack;
        }
    }
    return pd_result(&b);
}

#define CT_NEAR 0.035         // width of the band of near candidates
#define CT_NEARMAX 256

struct nearcand {
    int i;
    int sort;                   // 1 edge, 2 corner
    double key;
    pd_edge v;
};

// The query in one pass: the candidates within CT_NEAR of the nearest one
// are gathered, and the start entry and the walk on from it are taken from
// them alone as long as nothing farther could take part; otherwise the
// three-pass query answers.
double treedist(const dtree *d, double x, double y)
{
    const pdist_entry *t = d->ent;
    int n = d->n;
    const ctree *tr = &d->t;
    nearcand nc[CT_NEARMAX];
    int m = 0;
    double best2 = HUGE_VAL;            // nearest key so far
    double rad = HUGE_VAL;              // gathering radius
    int stack[CT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int k = stack[--sp];
        double lim = rad + d->slack;
        if (boxdist2(&tr->node[k], x, y) > lim * lim)
            continue;
        if (k >= tr->size) {
            int prevcov = -1;           // coverage of the entry before i when known
            for (int i = leaflo(tr, k), hi = leafhi(tr, k); i < hi; i++) {
                if (boxdist2(&tr->item[i], x, y) > lim * lim) {
                    prevcov = -1;
                    continue;
                }
                nearcand c;
                c.i = i;
                c.sort = candof(t, i, x, y, &c.v, &c.key, prevcov);
                prevcov = c.v.cov;
                if (!c.sort || c.key > rad * rad)
                    continue;
                if (m == CT_NEARMAX)
                    return treedistfull(d, x, y);
                nc[m++] = c;
                if (c.key < best2) {
                    best2 = c.key;
                    rad = sqrt(best2) + CT_NEAR;
                    lim = rad + d->slack;
                }
            }
            continue;
        }
        pushchildren(tr, k, x, y, stack, &sp);
    }
    // Every candidate up to rad away is gathered (a pruned entry lies
    // farther than rad when it was pruned, and rad only shrinks).
    int w = 0;
    for (int k = 0; k < m; k++)
        if (nc[k].key <= rad * rad)
            nc[w++] = nc[k];
    m = w;
    if (m == 0)
        return treedistfull(d, x, y);
    for (int k = 1; k < m; k++) {           // table order
        nearcand c = nc[k];
        int l = k;
        for (; l > 0 && nc[l - 1].i > c.i; l--)
            nc[l] = nc[l - 1];
        nc[l] = c;
    }
    // The start entry, as in the three-pass query.
    int js = 0;
    for (int k = 1; k < m; k++)
        if (nc[k].key < nc[js].key)
            js = k;
    for (;;) {
        const nearcand &c = nc[js];
        double cut = startcut(c.sort, c.key, c.v.cand);
        if (c.i == 0)
            break;
        if (sqrt(cut) + d->round > rad)
            return treedistfull(d, x, y);
        int e = -1;
        for (int k = 0; k < js; k++)
            if (nc[k].key < cut && (e < 0 || nc[k].key < nc[e].key))
                e = k;
        if (e < 0)
            break;
        js = e;
    }
    pd_best b;
    pd_bestinit(&b);
    if (nc[js].sort == 1)
        pd_edgetake(&b, t, n, nc[js].i, nc[js].v);
    else
        pd_vertextake(&b, t[nc[js].i], nc[js].i, nc[js].key);
    for (int k = js + 1; k < m; k++) {
        if (winlimit(&b) + d->round > rad)
            return treedistfull(d, x, y);
        const nearcand &c = nc[k];
        if (c.sort == 1) {
            if (pd_edgewins(&b, t[c.i].edgekind == PD_ARC, c.v.cand, c.i, n))
                pd_edgetake(&b, t, n, c.i, c.v);
        } else if (pd_vertexwins(&b, c.key)) {
            pd_vertextake(&b, t[c.i], c.i, c.key);
        }
    }
    if (winlimit(&b) + d->round > rad)
        return treedistfull(d, x, y);
    return pd_result(&b);
}
} // namespace

int pd_indexinit(pd_index *ix, const pdist_table *t)
{
    ix->tree = nullptr;
    ix->tab = t;
    if (t->n < CT_MINITEMS)
        return 0;
    dtree *d = static_cast<dtree *>(m_malloc(sizeof(dtree)));
    if (!d)
        return -2;
    int r = dtreebuild(d, t->ent, t->n);
    if (r != 0) {
        m_free(d);
        return r < 0 ? r : 0;
    }
    ix->tree = d;
    return 0;
}

double pd_indexdist(const pd_index *ix, double x, double y)
{
    if (!ix->tree || !isfinite(x) || !isfinite(y))
        return p_tabdist(ix->tab, x, y);
    return treedist(static_cast<const dtree *>(ix->tree), x, y);
}

void pd_indexterm(pd_index *ix)
{
    if (ix->tree) {
        dtree *d = static_cast<dtree *>(ix->tree);
        ctfree(&d->t);
        m_free(d);
    }
    ix->tree = nullptr;
}
