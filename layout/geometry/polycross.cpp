// Polygon crossing and containment; see polycalc.h.
//
// The test asks, in this order: does a corner of B lie inside or on A (its
// signed distance from A at most 0), does a corner of A lie inside or on B,
// does an edge of the larger polygon cross or touch an edge of the smaller
// one. The first yes answers; the crossing points of the edge test that
// answers stay in p_crp*.
//
// Small polygons are walked plainly: every corner queried through a
// distance table (with its index, pdindex.cpp), every edge pair tested.
// Larger ones get a box tree of their edges each (polytree.h), which the
// three questions share:
//   - Containment: for a polygon A of the kind pi_guard accepts, the corners
//     of B far from A's outline take the point-in-polygon answer, once per
//     stretch of B's outline that keeps away from A; only the corners near
//     A's outline are queried (polyinside.h). Any other A has every corner
//     of B queried.
//   - Edge test: an edge pair is only tested when the pair's boxes meet.
//     Every crossing point that a segment/segment, segment/arc or arc/arc
//     test reports lies on both edges (an arc taken as its whole circle), so
//     a pair whose boxes lie apart by more than the rounding of those tests
//     reports nothing and leaves p_crp* alone. The pairs that are tested run
//     in the order of the plain walk (edges of the larger polygon, for each
//     the edges of the smaller one), and the first one that reports points
//     decides.
// So the results, and the crossing points left in p_crp*, are exactly those
// of the plain walk.
#include <math.h>

#include "base/memalloc.h"
#include "layout/geometry/pdiststep.h"
#include "layout/geometry/polycalc.h"
#include "layout/geometry/polyinside.h"
#include "layout/geometry/polytree.h"

namespace {

#define CR_MINPOINTS 32         // fewer points are walked plainly
#define CR_MINGUARD 128         // fewer points have every corner queried
                                // (cheaper than the guard's pass)

inline bool finitebox(const pt_box *b)
{
    return isfinite(b->xmin) && isfinite(b->ymin) && isfinite(b->xmax) && isfinite(b->ymax);
}

int gcd(int a, int b)
{
    while (b != 0) {
        int c = a % b;
        a = b;
        b = c;
    }
    return a;
}

// 1 when a corner of b lies inside or on a, 0 when none does; table errors.
// Every corner is queried.
int cornerquery(const lay_poly_point *a, int na, const lay_poly_point *b, int nb)
{
    pdist_table t;
    int r = p_tabdinit(&t, a, na);
    if (r < 0)
        return r;
    pd_index ix;
    if (nb < 4 || pd_indexinit(&ix, &t) < 0)
        ix = {nullptr, &t};             // the plain walk
    // Any corner will do, so they are taken spread over the outline (a
    // stride prime to nb) rather than in order: where the outlines cross,
    // an inside corner then comes up after a few queries.
    int step = nb > 2 ? static_cast<int>(nb * 0.618) : 1;
    while (gcd(step, nb) != 1)
        step++;
    for (int k = 0, i = 0; k < nb && r == 0; k++, i = i + step >= nb ? i + step - nb : i + step)
        if (b[i].kind == P_CORNER && pd_indexdist(&ix, b[i].x, b[i].y) <= 0)
            r = 1;
    pd_indexterm(&ix);
    p_tabdterm(&t);
    return r;
}

// The two polygons of one test, their boxes, and the trees built so far.
// The node boxes of the trees and the guard's turning sums lie in the
// scratch memory (pt_scratch), carved when the trees are first needed.
struct crpair {
    const lay_poly_point *pl[2];
    int n[2];
    pt_box box[2];
    bool trees;                 // both are large and finite: trees may be built
    pt_fbox *nodes[2];          // null: not carved yet
    float *turn[2];
    pt_tree tree[2];
    bool built[2];
    int guard[2];               // pi_guard of the polygon, -1 not asked yet
    pi_poly gp[2];
};

// The tree of polygon i, built when first asked for; null when memory is
// short.
const pt_tree *treeof(crpair *c, int i)
{
    if (!c->nodes[0]) {
        // Corners can only be fewer than points; the carving takes points.
        size_t n0 = static_cast<size_t>(pt_nodes(c->n[0])), n1 = static_cast<size_t>(pt_nodes(c->n[1]));
        size_t size = sizeof(pt_fbox) * (n0 + n1) + sizeof(float) * static_cast<size_t>(c->n[0] + c->n[1]);
        char *p = static_cast<char *>(pt_scratch(size));
        if (!p)
            return nullptr;
        c->nodes[0] = reinterpret_cast<pt_fbox *>(p);
        c->nodes[1] = c->nodes[0] + n0;
        c->turn[0] = reinterpret_cast<float *>(c->nodes[1] + n1);
        c->turn[1] = c->turn[0] + c->n[0];
    }
    if (!c->built[i]) {
        double scale = pt_boxscale(&c->box[0]);
        double s1 = pt_boxscale(&c->box[1]);
        if (pt_build(&c->tree[i], c->pl[i], c->n[i], scale > s1 ? scale : s1, c->nodes[i]) < 0)
            return nullptr;
        c->built[i] = true;
    }
    return &c->tree[i];
}

// 1 when a corner of polygon b lies inside or on polygon a, 0 when none
// does; table errors.
int cornerinside(crpair *c, int a, int b)
{
    if (!c->trees || c->n[a] < CR_MINGUARD || c->n[b] < CR_MINGUARD)
        return cornerquery(c->pl[a], c->n[a], c->pl[b], c->n[b]);
    const pt_tree *ta = treeof(c, a);
    if (!ta)
        return -2;
    if (c->guard[a] < 0)
        c->guard[a] = pi_guard(&c->gp[a], ta, c->turn[a]);
    if (c->guard[a] < 0)
        return c->guard[a];
    if (c->guard[a] == 0)
        return cornerquery(c->pl[a], c->n[a], c->pl[b], c->n[b]);
    const pt_tree *tb = treeof(c, b);
    if (!tb)
        return -2;
    return pi_cornerinside(&c->gp[a], tb);
}

// The edge test: the edges of the outer polygon in order, each against the
// edges of the inner one in order. 1 at the first pair that reports
// crossing points, else 0; -2 when memory is short.
int crossedges(crpair *c, int out, int in)
{
    const pt_box *inbox = &c->box[in];
    const lay_poly_point *po = c->pl[out], *pi = c->pl[in];
    int nout = c->n[out], nin = c->n[in];
    if (!c->trees) {
        for (int i = 0; i < nout; i++) {
            if (po[i].kind != P_CORNER)
                continue;
            pt_edge eo;
            pt_box eb;
            pt_polyedge(po, nout, i, &eo);
            pt_edgebox(&eo, &eb);
            if (pt_apart(&eb, inbox))
                continue;
            for (int k = 0; k < nin; k++) {
                if (pi[k].kind != P_CORNER)
                    continue;
                pt_edge ei;
                pt_polyedge(pi, nin, k, &ei);
                if (pt_edgecross(&eo, &ei) > 0)
                    return 1;
            }
        }
        return 0;
    }
    const pt_tree *to = treeof(c, out), *ti = treeof(c, in);
    if (!to || !ti)
        return -2;
    // The outer edges in order; a subtree whose box lies apart from the
    // inner polygon's box holds no edge that the plain walk would test.
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        if (pt_fapart(&to->node[j], inbox))
            continue;
        if (j < to->size) {
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(to, j), hi = pt_leafhi(to, j); k < hi; k++) {
            pt_edge eo;
            pt_box eb;
            pt_treeedge(to, k, &eo);
            pt_edgebox(&eo, &eb);
            if (!pt_apart(&eb, inbox) && pt_treecross(ti, &eo, &eb))
                return 1;
        }
    }
    return 0;
}

int crosspoly(const lay_poly_point *a, int na, const lay_poly_point *b, int nb, bool contain)
{
    crpair c;
    c.pl[0] = a;
    c.pl[1] = b;
    c.n[0] = na;
    c.n[1] = nb;
    if (p_polyrange(a, na) < 0)
        return -1;
    c.box[0] = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    if (p_polyrange(b, nb) < 0)
        return -1;
    c.box[1] = {p_polyxmin, p_polyymin, p_polyxmax, p_polyymax};
    if (pt_apart(&c.box[0], &c.box[1]))
        return 0;
    c.trees = na >= CR_MINPOINTS && nb >= CR_MINPOINTS && finitebox(&c.box[0]) &&
              finitebox(&c.box[1]);
    c.built[0] = c.built[1] = false;
    c.nodes[0] = c.nodes[1] = nullptr;
    c.guard[0] = c.guard[1] = -1;
    int r = 0;
    if (contain) {
        r = cornerinside(&c, 0, 1);
        if (r == 0)
            r = cornerinside(&c, 1, 0);
    }
    // The polygon with more points is the outer one (A on a tie).
    if (r == 0)
        r = nb > na ? crossedges(&c, 1, 0) : crossedges(&c, 0, 1);
    for (int i = 0; i < 2; i++) {
        if (c.guard[i] == 1)
            pi_free(&c.gp[i]);
        if (c.built[i])
            pt_free(&c.tree[i]);
    }
    return r;
}

} // namespace

int p_crosspoly(const lay_poly_point *a, int na, const lay_poly_point *b, int nb)
{
    return crosspoly(a, na, b, nb, true);
}

int p_purecrosspolychk(const lay_poly_point *a, int na, const lay_poly_point *b, int nb)
{
    return crosspoly(a, na, b, nb, false);
}
