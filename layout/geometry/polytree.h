// Box trees over the edges of a polygon, for the crossing and containment
// tests of large polygons. Internal to the polygon code.
//
// A tree keeps the edges of one point list in their order: edge k starts
// at the k-th corner of the list and runs to the next corner, round the
// centre between them when there is one. PT_LEAF consecutive edges make a
// leaf; node 1 is the root, node j has the children 2j and 2j + 1, and leaf
// i is node size + i, so that a walk that goes left before right meets the
// edges in their order. A node's box holds the boxes of all edges below
// it; a node without edges has an empty box (xmin > xmax), apart from
// every box.
//
// Only the node boxes are kept (floats, rounded outwards); the box of an
// edge is computed again when its leaf is visited: a segment's box, or the
// whole circle of an arc. Every edge box is widened by `widen`, a margin for
// the rounding of the tests that run on the edges, so that two edges whose
// widened boxes lie apart can be passed over unseen.
#ifndef LAYOUT_POLYTREE_H
#define LAYOUT_POLYTREE_H

#include <stddef.h>

#include "layout/geometry/polycalc.h"

#define PT_LEAF 8               // edges per leaf
#define PT_STACK 64

struct pt_box {
    double xmin, ymin, xmax, ymax;
};

struct pt_fbox {
    float xmin, ymin, xmax, ymax;
};

// One edge: from (x1, y1) to (x2, y2), round (cx, cy) when arc is set.
struct pt_edge {
    double x1, y1, x2, y2;
    double cx, cy;
    int arc;                    // 0 straight, else 1
    int cw;                     // arc: 1 for a clockwise arc
};

struct pt_tree {
    const lay_poly_point *pl;
    int n;                      // points
    int m;                      // edges (the corners of the list)
    int *corner;                // point index of the corner of edge k; null
                                // when every point is a corner (k itself)
    int arcs;                   // the list has centres
    int size;                   // leaf slots, a power of two
    pt_fbox *node;              // 2 * size
    int ownnode;                // node is a heap block of the tree
    double widen;
};

// The number of node boxes the tree of a list of m corners has.
int pt_nodes(int m);

// Builds the tree of the point list (at least one corner, every coordinate
// finite), its edge boxes widened by the rounding of coordinates up to the
// larger of `scale` and the list's own. The node boxes go to `nodes`
// (pt_nodes of them), or to a block of the tree's own when it is null. 0,
// or -2 when memory is short.
int pt_build(pt_tree *t, const lay_poly_point *pl, int n, double scale, pt_fbox *nodes);
void pt_free(pt_tree *t);

// Scratch memory of at least `size` bytes, kept from one call to the next
// so that the tests on large polygons do not take fresh pages each time
// (valid until the next call); null when memory is short. pt_scratchfree
// releases it (the polygon module's reset).
void *pt_scratch(size_t size);
void pt_scratchfree(void);

// Slack for the rounding of computations on coordinates up to scale.
inline double pt_roundslack(double scale)
{
    return 1e-9 * (1 + scale);
}

// The largest absolute coordinate of a box.
double pt_boxscale(const pt_box *b);

inline bool pt_apart(const pt_box *a, const pt_box *b)
{
    return a->xmax < b->xmin || b->xmax < a->xmin || a->ymax < b->ymin || b->ymax < a->ymin;
}

inline bool pt_fapart(const pt_fbox *a, const pt_box *b)
{
    return a->xmax < b->xmin || b->xmax < a->xmin || a->ymax < b->ymin || b->ymax < a->ymin;
}

// Squared distance between two boxes; 0 when they meet.
inline double pt_fboxdist2(const pt_fbox *a, const pt_box *b)
{
    double dx = a->xmin > b->xmax ? a->xmin - b->xmax : b->xmin > a->xmax ? b->xmin - a->xmax : 0;
    double dy = a->ymin > b->ymax ? a->ymin - b->ymax : b->ymin > a->ymax ? b->ymin - a->ymax : 0;
    return dx * dx + dy * dy;
}

inline double pt_boxdist2(const pt_box *a, const pt_box *b)
{
    double dx = a->xmin > b->xmax ? a->xmin - b->xmax : b->xmin > a->xmax ? b->xmin - a->xmax : 0;
    double dy = a->ymin > b->ymax ? a->ymin - b->ymax : b->ymin > a->ymax ? b->ymin - a->ymax : 0;
    return dx * dx + dy * dy;
}

// The edge that starts at point i of a closed list of n points.
void pt_polyedge(const lay_poly_point *pl, int n, int i, pt_edge *e);

// Box of an edge: the segment's box, or the whole circle of an arc.
void pt_edgebox(const pt_edge *e, pt_box *b);

// The crossing test of two edges (segment/segment, segment/arc or
// arc/arc): the number of crossing points, in p_crp*.
int pt_edgecross(const pt_edge *a, const pt_edge *b);

// Edge k of the tree, and its widened box.
inline void pt_treeedge(const pt_tree *t, int k, pt_edge *e)
{
    pt_polyedge(t->pl, t->n, t->corner ? t->corner[k] : k, e);
}

inline void pt_widebox(const pt_tree *t, const pt_edge *e, pt_box *b)
{
    pt_edgebox(e, b);
    b->xmin -= t->widen;
    b->ymin -= t->widen;
    b->xmax += t->widen;
    b->ymax += t->widen;
}

// Edges of leaf node j.
inline int pt_leaflo(const pt_tree *t, int j)
{
    return (j - t->size) * PT_LEAF;
}

inline int pt_leafhi(const pt_tree *t, int j)
{
    int hi = (j - t->size + 1) * PT_LEAF;
    return hi < t->m ? hi : t->m;
}

// Edges below node j: [*lo, *hi).
void pt_noderange(const pt_tree *t, int j, int *lo, int *hi);

// 1 when an edge of the tree crosses or touches e (box eb, unwidened),
// testing the edges in their order, so that the crossing points left in
// p_crp* are those of the first edge that reports; else 0.
int pt_treecross(const pt_tree *t, const pt_edge *e, const pt_box *eb);

#endif
