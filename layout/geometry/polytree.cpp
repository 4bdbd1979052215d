// Box trees over the edges of a polygon; see polytree.h.
#include "layout/geometry/polytree.h"

#include <math.h>

#include "base/memalloc.h"

namespace {

inline int nextpt(int i, int n)
{
    return i + 1 >= n ? 0 : i + 1;
}

inline double dmin(double a, double b)
{
    return a < b ? a : b;
}

inline double dmax(double a, double b)
{
    return a > b ? a : b;
}

// A float at or below v, and one at or above v: v moved by more than the
// float's rounding before it is converted.
inline float fdown(double v)
{
    // A float conversion is off by at most about 6e-8 of v, so 2.5e-7 of v outweighs it; the 1e-30
    // does the same where v is 0 or tiny.
    return static_cast<float>(v - fabs(v) * 2.5e-7 - 1e-30);
}

inline float fup(double v)
{
    return static_cast<float>(v + fabs(v) * 2.5e-7 + 1e-30);
}

// Grows a to hold b as well. An empty box (infinite minima, minus infinite maxima) loses each
// comparison, so joining one changes nothing.
void fjoin(pt_fbox *a, const pt_fbox *b)
{
    a->xmin = a->xmin < b->xmin ? a->xmin : b->xmin;
    a->ymin = a->ymin < b->ymin ? a->ymin : b->ymin;
    a->xmax = a->xmax > b->xmax ? a->xmax : b->xmax;
    a->ymax = a->ymax > b->ymax ? a->ymax : b->ymax;
}

} // namespace

double pt_boxscale(const pt_box *b)
{
    return dmax(dmax(fabs(b->xmin), fabs(b->xmax)), dmax(fabs(b->ymin), fabs(b->ymax)));
}

// Point i must be a corner. With corner 0, centre 1, corner 2, the edge at 0 runs from point 0
// round point 1 to point 2; both steps wrap, so a centre at the end of the list leads back to
// point 0.
void pt_polyedge(const lay_poly_point *pl, int n, int i, pt_edge *e)
{
    int j = nextpt(i, n);
    e->x1 = pl[i].x;
    e->y1 = pl[i].y;
    e->cx = e->cy = 0;
    e->cw = 0;
    e->arc = pl[j].kind != P_CORNER;
    if (e->arc) {
        e->cx = pl[j].x;
        e->cy = pl[j].y;
        e->cw = pl[j].kind == P_CW;
        j = nextpt(j, n);
    }
    e->x2 = pl[j].x;
    e->y2 = pl[j].y;
}

void pt_edgebox(const pt_edge *e, pt_box *b)
{
    if (e->arc) {
        double dx = e->x1 - e->cx, dy = e->y1 - e->cy;
        // The radius comes from the start point alone; the end point and direction play no part,
        // as the box takes the whole circle.
        double r = sqrt(dx * dx + dy * dy);
        b->xmin = e->cx - r;
        b->xmax = e->cx + r;
        b->ymin = e->cy - r;
        b->ymax = e->cy + r;
    } else {
        b->xmin = dmin(e->x1, e->x2);
        b->xmax = dmax(e->x1, e->x2);
        b->ymin = dmin(e->y1, e->y2);
        b->ymax = dmax(e->y1, e->y2);
    }
}

int pt_edgecross(const pt_edge *a, const pt_edge *b)
{
    if (!a->arc && !b->arc)
        return p_crsegseg(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2);
    if (!a->arc)
        return p_crsegarc(a->x1, a->y1, a->x2, a->y2, b->x1, b->y1, b->x2, b->y2,
                          b->cx, b->cy, b->cw);
    // The mixed test takes its segment first, so the two edges trade places here.
    if (!b->arc)
        return p_crsegarc(b->x1, b->y1, b->x2, b->y2, a->x1, a->y1, a->x2, a->y2,
                          a->cx, a->cy, a->cw);
    return p_crarcarc(a->x1, a->y1, a->x2, a->y2, a->cx, a->cy, a->cw,
                      b->x1, b->y1, b->x2, b->y2, b->cx, b->cy, b->cw);
}

static void *scratch;
static size_t scratchn;

void *pt_scratch(size_t size)
{
    if (size > scratchn) {
        m_free(scratch);
        // The size goes to 0 before the allocation, so that after a failure the next call tries
        // again instead of trusting the old size. The old contents are not carried over.
        scratchn = 0;
        scratch = m_malloc(size);
        if (!scratch)
            return nullptr;
        scratchn = size;
    }
    return scratch;
}

void pt_scratchfree(void)
{
    m_free(scratch);
    scratch = nullptr;
    scratchn = 0;
}

// Releases node boxes only when the tree allocated them; a caller's block is merely forgotten. The
// point list belongs to the caller throughout.
void pt_free(pt_tree *t)
{
    if (t->ownnode)
        m_free(t->node);
    m_free(t->corner);
    t->node = nullptr;
    t->corner = nullptr;
    t->ownnode = 0;
}

// Rounds the leaf count up to a power of two: 20 edges need 3 leaves and get 4 slots, hence 8 node
// boxes, of which box 0 stays unused. The result is at least 1, so a root exists.
static int leafslots(int m)
{
    int leaves = (m + PT_LEAF - 1) / PT_LEAF, size = 1;
    while (size < leaves)
        size *= 2;
    return size;
}

int pt_nodes(int m)
{
    return 2 * leafslots(m);
}

// The tree keeps the pointer pl, so the list must outlive it unchanged. On -2 no block of the
// tree's own remains allocated.
int pt_build(pt_tree *t, const lay_poly_point *pl, int n, double scale, pt_fbox *nodes)
{
    t->pl = pl;
    t->n = n;
    t->m = 0;
    t->arcs = 0;
    t->corner = nullptr;
    t->node = nodes;
    t->ownnode = 0;
    for (int i = 0; i < n; i++) {
        if (pl[i].kind == P_CORNER)
            t->m++;
        else
            t->arcs = 1;
    }
    t->size = leafslots(t->m);
    if (!t->node) {
        t->node = static_cast<pt_fbox *>(m_malloc(sizeof(pt_fbox) * 2 * t->size));
        if (!t->node)
            return -2;
        t->ownnode = 1;
    }
    if (t->arcs) {
        t->corner = static_cast<int *>(m_malloc(sizeof(int) * (t->m > 0 ? t->m : 1)));
        if (!t->corner) {
            pt_free(t);
            return -2;
        }
        for (int i = 0, k = 0; i < n; i++)
            if (pl[i].kind == P_CORNER)
                t->corner[k++] = i;
    }
    // The widening covers the rounding on every coordinate the edges reach
    // (arcs: their whole circles).
    for (int k = 0; t->arcs && k < t->m; k++) {
        // This needs the corner table filled above. A circle can reach past all the points: start
        // (0, 0) and centre (10, 0) give x up to 20.
        pt_edge e;
        pt_box b;
        pt_treeedge(t, k, &e);
        pt_edgebox(&e, &b);
        scale = dmax(scale, pt_boxscale(&b));
    }
    for (int i = 0; i < n; i++)
        scale = dmax(scale, dmax(fabs(pl[i].x), fabs(pl[i].y)));
    t->widen = pt_roundslack(scale);
    const pt_fbox empty = {HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (int j = 0; j < t->size; j++) {
        int lo = j * PT_LEAF, hi = lo + PT_LEAF < t->m ? lo + PT_LEAF : t->m;
        if (lo >= t->m) {
            // Stored directly, since the outward rounding would turn an infinity into NaN, and
            // comparisons with NaN would no longer keep the box apart.
            t->node[t->size + j] = empty;
            continue;
        }
        pt_box b = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        if (!t->arcs) {
            // edges lo..hi - 1 run over the points lo..hi
            for (int k = lo; k <= hi; k++) {
                // Index n stands for point 0, the end of the closing edge: with 20 corners the
                // last leaf holds edges 16 to 19 and reads points 16 to 19, then 0.
                const lay_poly_point &p = pl[k < n ? k : 0];
                b.xmin = dmin(b.xmin, p.x);
                b.ymin = dmin(b.ymin, p.y);
                b.xmax = dmax(b.xmax, p.x);
                b.ymax = dmax(b.ymax, p.y);
            }
        } else {
            for (int k = lo; k < hi; k++) {
                pt_edge e;
                pt_box eb;
                pt_treeedge(t, k, &e);
                pt_edgebox(&e, &eb);
                b.xmin = dmin(b.xmin, eb.xmin);
                b.ymin = dmin(b.ymin, eb.ymin);
                b.xmax = dmax(b.xmax, eb.xmax);
                b.ymax = dmax(b.ymax, eb.ymax);
            }
        }
        double w = t->widen;
        t->node[t->size + j] = {fdown(b.xmin - w), fdown(b.ymin - w), fup(b.xmax + w),
                                fup(b.ymax + w)};
    }
    // Runs downwards because the children 2j and 2j + 1 must be complete before j. With a single
    // leaf the root is that leaf and nothing is joined.
    for (int j = t->size - 1; j >= 1; j--) {
        t->node[j] = t->node[2 * j];
        fjoin(&t->node[j], &t->node[2 * j + 1]);
    }
    return 0;
}

void pt_noderange(const pt_tree *t, int j, int *lo, int *hi)
{
    // The highest set bit of j is its depth, so j must be at least 1. With 4 slots and 20 edges,
    // node 3 has level 1 and span 2, giving 16 to 32, cut to 20. For a node without edges lo may
    // exceed hi.
    int level = 31 - __builtin_clz(static_cast<unsigned>(j));
    int span = t->size >> level;            // leaves below j
    *lo = (j - (1 << level)) * span * PT_LEAF;
    *hi = *lo + span * PT_LEAF;
    if (*hi > t->m)
        *hi = t->m;
}

int pt_treecross(const pt_tree *t, const pt_edge *e, const pt_box *eb)
{
    // Each inner node popped adds one entry net, so the stack grows by one per level, far below
    // PT_STACK for an int edge count.
    int stack[PT_STACK];
    int sp = 0;
    stack[sp++] = 1;
    while (sp > 0) {
        int j = stack[--sp];
        if (pt_fapart(&t->node[j], eb))
            continue;
        if (j < t->size) {
            // The right child is pushed first so that the left one is popped first, which keeps
            // the edges in order.
            stack[sp++] = 2 * j + 1;
            stack[sp++] = 2 * j;
            continue;
        }
        for (int k = pt_leaflo(t, j), hi = pt_leafhi(t, j); k < hi; k++) {
            pt_edge ei;
            pt_box ib;
            pt_treeedge(t, k, &ei);
            pt_widebox(t, &ei, &ib);
            // The cheap box test spares most exact tests within a leaf; returning at once keeps
            // later edges from overwriting the crossing points.
            if (!pt_apart(&ib, eb) && pt_edgecross(e, &ei) > 0)
                return 1;
        }
    }
    return 0;
}
