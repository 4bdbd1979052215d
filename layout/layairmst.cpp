// Joining the groups of airline end points; see layairmst.h.
#include "layout/layairmst.h"

#include <math.h>

#include <algorithm>

#include "base/memalloc.h"

#define LEAFPTS 8               // points per leaf of the k-d tree

namespace {

// Metric of the mode (1..4) for coordinate differences ax, ay >= 0, in
// doubles. Rounding keeps it monotone in ax and ay, so a box's nearest
// differences bound every point inside from below.
template <int M> inline double metric(double ax, double ay)
{
    switch (M) {
    case 1:
        return 10 * ax + ay;
    case 2:
        return ax + 10 * ay;
    case 3:
        return ax + ay;
    default:
        return ax * ax + ay * ay;
    }
}

struct kd_node {
    double x0, y0, x1, y1;      // box of the node's points
    int lo, hi;                 // its points: perm[lo .. hi)
    int left, right;            // children, -1 for a leaf
    int parent;
    int minj;                   // lowest point index below
    int uni;                    // group of all its points, -1 mixed
};

struct kd_tree {
    const mc_upt *u;
    int *perm;                  // point indices, grouped by node
    int *leafof;                // leaf of each point
    kd_node *nodes;
    int nn;
};

int build(kd_tree *t, int lo, int hi, int parent)
{
    int k = t->nn++;
    kd_node *nd = &t->nodes[k];
    const mc_upt *u = t->u;
    nd->lo = lo;
    nd->hi = hi;
    nd->parent = parent;
    nd->left = nd->right = -1;
    nd->x0 = nd->x1 = u[t->perm[lo]].x;
    nd->y0 = nd->y1 = u[t->perm[lo]].y;
    nd->minj = t->perm[lo];
    for (int a = lo + 1; a < hi; a++) {
        const mc_upt *p = &u[t->perm[a]];
        nd->x0 = std::min(nd->x0, p->x);
        nd->x1 = std::max(nd->x1, p->x);
        nd->y0 = std::min(nd->y0, p->y);
        nd->y1 = std::max(nd->y1, p->y);
        nd->minj = std::min(nd->minj, t->perm[a]);
    }
    if (hi - lo <= LEAFPTS) {
        for (int a = lo; a < hi; a++)
            t->leafof[t->perm[a]] = k;
        return k;
    }
    int mid = lo + (hi - lo) / 2;
    if (nd->x1 - nd->x0 >= nd->y1 - nd->y0)
        std::nth_element(t->perm + lo, t->perm + mid, t->perm + hi,
                         [u](int a, int b) { return u[a].x < u[b].x; });
    else
        std::nth_element(t->perm + lo, t->perm + mid, t->perm + hi,
                         [u](int a, int b) { return u[a].y < u[b].y; });
    int l = build(t, lo, mid, k);
    int r = build(t, mid, hi, k);
    t->nodes[k].left = l;
    t->nodes[k].right = r;
    return k;
}

// Group of all points of node k, or -1.
int nodeuni(const kd_tree *t, int k)
{
    const kd_node *nd = &t->nodes[k];
    if (nd->left >= 0) {
        int a = t->nodes[nd->left].uni;
        return a >= 0 && a == t->nodes[nd->right].uni ? a : -1;
    }
    int g = t->u[t->perm[nd->lo]].group;
    for (int a = nd->lo + 1; a < nd->hi; a++)
        if (t->u[t->perm[a]].group != g)
            return -1;
    return g;
}

void setuni(kd_tree *t, int k)
{
    if (t->nodes[k].left >= 0) {
        setuni(t, t->nodes[k].left);
        setuni(t, t->nodes[k].right);
    }
    t->nodes[k].uni = nodeuni(t, k);
}

// After point a changed its group: its leaf and the nodes above, up to the
// first that stays as it was.
void regroup(kd_tree *t, int a)
{
    for (int k = t->leafof[a]; k >= 0; k = t->nodes[k].parent) {
        int v = nodeuni(t, k);
        if (v == t->nodes[k].uni)
            break;
        t->nodes[k].uni = v;
    }
}

template <int M> double boxbound(const kd_node *nd, double x, double y)
{
    double ax = std::max(0.0, std::max(nd->x0 - x, x - nd->x1));
    double ay = std::max(0.0, std::max(nd->y0 - y, y - nd->y1));
    return metric<M>(ax, ay);
}

struct query {
    double x, y;
    int group;
    int bj;                     // best partner so far, -1 none
    double bd;
};

// A node whose points cannot beat the best pair: all longer, or equal and
// later in the list.
inline bool beaten(const query *q, const kd_node *nd, double lb)
{
    return q->bj >= 0 && (lb > q->bd || (lb == q->bd && nd->minj > q->bj));
}

template <int M> void search(const kd_tree *t, int k, double lb, query *q)
{
    const kd_node *nd = &t->nodes[k];
    if (nd->uni == q->group || beaten(q, nd, lb))
        return;
    if (nd->left < 0) {
        for (int a = nd->lo; a < nd->hi; a++) {
            int j = t->perm[a];
            const mc_upt *p = &t->u[j];
            if (p->group == q->group)
                continue;
            double d = metric<M>(fabs(p->x - q->x), fabs(p->y - q->y));
            if (q->bj < 0 || d < q->bd || (d == q->bd && j < q->bj)) {
                q->bj = j;
                q->bd = d;
            }
        }
        return;
    }
    const kd_node *l = &t->nodes[nd->left], *r = &t->nodes[nd->right];
    double ll = boxbound<M>(l, q->x, q->y), lr = boxbound<M>(r, q->x, q->y);
    if (lr < ll) {
        search<M>(t, nd->right, lr, q);
        search<M>(t, nd->left, ll, q);
    } else {
        search<M>(t, nd->left, ll, q);
        search<M>(t, nd->right, lr, q);
    }
}

// Nearest partner of point i in another group: the shortest pair, the
// lowest index among equals; *j = -1 when there is none.
template <int M> void nearest(const kd_tree *t, int i, int *j, double *d)
{
    query q{t->u[i].x, t->u[i].y, t->u[i].group, -1, 0.0};
    search<M>(t, 0, boxbound<M>(&t->nodes[0], q.x, q.y), &q);
    *j = q.bj;
    *d = q.bd;
}

// Groups waiting to be joined, smallest first; an entry whose count is no
// longer its group's is stale and passed over.
struct gentry {
    int count, level, group;
};

inline bool before(const gentry &a, const gentry &b)
{
    return a.count < b.count || (a.count == b.count && a.level < b.level);
}

void heappush(gentry *h, int *n, gentry e)
{
    int k = (*n)++;
    while (k > 0 && before(e, h[(k - 1) / 2])) {
        h[k] = h[(k - 1) / 2];
        k = (k - 1) / 2;
    }
    h[k] = e;
}

gentry heappop(gentry *h, int *n)
{
    gentry top = h[0], e = h[--*n];
    int k = 0;
    for (;;) {
        int c = 2 * k + 1;
        if (c >= *n)
            break;
        if (c + 1 < *n && before(h[c + 1], h[c]))
            c++;
        if (!before(h[c], e))
            break;
        h[k] = h[c];
        k = c;
    }
    h[k] = e;
    return top;
}

// Each group keeps its points in a pairing heap by (partner metric, point
// index). A stored metric is a lower bound of the point's present one: a
// point is searched first, and its partner, once in the point's own group,
// again only when the point comes to the top; the partner can only move
// further away.
struct pheap {
    const double *key;          // per point: the metric of its partner
    int *child, *sibling;       // per point; -1 none
    int *pass;                  // scratch of the pairing passes
};

inline bool pless(const pheap *h, int a, int b)
{
    return h->key[a] < h->key[b] || (h->key[a] == h->key[b] && a < b);
}

int pmeld(pheap *h, int a, int b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    if (pless(h, b, a)) {
        int t = a;
        a = b;
        b = t;
    }
    h->sibling[b] = h->child[a];
    h->child[a] = b;
    return a;
}

// The heap without its top point (which it leaves detached).
int ppop(pheap *h, int top)
{
    int n = 0;
    for (int c = h->child[top]; c >= 0;) {
        int next = h->sibling[c];
        h->sibling[c] = -1;
        h->pass[n++] = c;
        c = next;
    }
    h->child[top] = -1;
    int k = 0;
    for (int a = 0; a + 1 < n; a += 2)
        h->pass[k++] = pmeld(h, h->pass[a], h->pass[a + 1]);
    if (n % 2)
        h->pass[k++] = h->pass[n - 1];
    int root = -1;
    while (k > 0)
        root = pmeld(h, root, h->pass[--k]);
    return root;
}

template <int M>
int join(mc_upt *u, int n, int ng, const int *glevel, mc_joincb cb, void *ctx)
{
    int *gcount = static_cast<int *>(m_malloc(sizeof(int) * ng));
    int *groot = static_cast<int *>(m_malloc(sizeof(int) * ng));
    gentry *heap = static_cast<gentry *>(m_malloc(sizeof(gentry) * 2 * ng));
    int *nnj = static_cast<int *>(m_malloc(sizeof(int) * n));
    double *nnd = static_cast<double *>(m_malloc(sizeof(double) * n));
    pheap ph{nnd, static_cast<int *>(m_malloc(sizeof(int) * n)),
             static_cast<int *>(m_malloc(sizeof(int) * n)),
             static_cast<int *>(m_malloc(sizeof(int) * n))};
    kd_tree t{u, static_cast<int *>(m_malloc(sizeof(int) * n)),
              static_cast<int *>(m_malloc(sizeof(int) * n)),
              static_cast<kd_node *>(m_malloc(sizeof(kd_node) * 2 * n)), 0};
    // Points of a joined group, for the tree's group marks.
    int *moved = static_cast<int *>(m_malloc(sizeof(int) * n));
    int ret = 0;
    if (!gcount || !groot || !heap || !nnj || !nnd || !ph.child || !ph.sibling || !ph.pass ||
        !t.perm || !t.leafof || !t.nodes || !moved)
        ret = -1;
    if (ret == 0) {
        for (int a = 0; a < n; a++)
            t.perm[a] = a;
        build(&t, 0, n, -1);
        setuni(&t, 0);
        for (int g = 0; g < ng; g++) {
            gcount[g] = 0;
            groot[g] = -1;
        }
        for (int a = 0; a < n; a++) {
            // Not searched yet: 0 bounds every metric from below.
            ph.child[a] = ph.sibling[a] = -1;
            nnj[a] = -2;
            nnd[a] = 0;
            int g = u[a].group;
            gcount[g]++;
            groot[g] = pmeld(&ph, groot[g], a);
        }
        int hn = 0;
        for (int g = 0; g < ng; g++)
            if (gcount[g] > 0)
                heappush(heap, &hn, gentry{gcount[g], glevel[g], g});
        while (hn > 0) {
            gentry e = heappop(heap, &hn);
            int h = e.group;
            if (gcount[h] != e.count)
                continue;
            // The top point with a partner outside the group (-1 when there
            // is no other group left).
            int bi;
            for (;;) {
                bi = groot[h];
                if (nnj[bi] == -1 || (nnj[bi] >= 0 && u[nnj[bi]].group != h))
                    break;
                groot[h] = ppop(&ph, bi);
                nearest<M>(&t, bi, &nnj[bi], &nnd[bi]);
                groot[h] = pmeld(&ph, groot[h], bi);
            }
            if (nnj[bi] < 0)
                break;
            int gj = u[nnj[bi]].group;
            // The points of h, found through its heap, join gj.
            int nm = 0;
            moved[nm++] = groot[h];
            for (int k = 0; k < nm; k++) {
                int a = moved[k];
                u[a].group = gj;
                for (int c = ph.child[a]; c >= 0; c = ph.sibling[c])
                    moved[nm++] = c;
            }
            for (int k = 0; k < nm; k++)
                regroup(&t, moved[k]);
            groot[gj] = pmeld(&ph, groot[gj], groot[h]);
            groot[h] = -1;
            gcount[gj] += gcount[h];
            gcount[h] = 0;
            heappush(heap, &hn, gentry{gcount[gj], glevel[gj], gj});
            if (cb(ctx, bi, nnj[bi]) != 0) {
                ret = -1;
                break;
            }
        }
    }
    m_free(gcount);
    m_free(groot);
    m_free(heap);
    m_free(nnj);
    m_free(nnd);
    m_free(ph.child);
    m_free(ph.sibling);
    m_free(ph.pass);
    m_free(t.perm);
    m_free(t.leafof);
    m_free(t.nodes);
    m_free(moved);
    return ret;
}

}   // namespace

int mc_spanjoin(int m, mc_upt *u, int n, int ng, const int *glevel, mc_joincb cb, void *ctx)
{
    if (n < 2 || ng < 2)
        return 0;
    switch (m) {
    case 1:
        return join<1>(u, n, ng, glevel, cb, ctx);
    case 2:
        return join<2>(u, n, ng, glevel, cb, ctx);
    case 3:
        return join<3>(u, n, ng, glevel, cb, ctx);
    default:
        return join<4>(u, n, ng, glevel, cb, ctx);
    }
}
