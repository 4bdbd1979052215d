// Containment of the corners of one large polygon in another, answered
// from the box trees of both (polytree.h) instead of a signed distance per
// corner. Internal to the polygon code.
//
// The question is the one the crossing test asks of every corner b of
// polygon B: is the signed distance of b from polygon A (p_tabdist) at most
// 0? Far from A's outline, for a polygon A of the kind pi_guard accepts,
// the answer is the point-in-polygon answer, which stays the same along
// B's outline as long as the outline keeps away from A's; the exception
// are points near which an edge of A that the distance table takes as
// axis-parallel without being so comes among the nearest. The corners of B
// near A's outline, and those exceptions, are asked one by one.
#ifndef LAYOUT_POLYINSIDE_H
#define LAYOUT_POLYINSIDE_H

#include "layout/geometry/polytree.h"

// The strip of a skewed edge -- one within P_EPS of an axis without lying
// on it, which the distance table takes as lying on the axis through its
// first corner: the points that the edge covers, on the side towards which
// its far end leaves that axis. Strips of edges near the x axis run along
// y (lo..hi are x values, `at` the y of the axis), the others along x.
struct pi_strip {
    double lo, hi;
    double at;
    int side;                   // 1: the points above (right of) at, -1 below
    int k;                      // the edge
};

// A polygon prepared for the test.
struct pi_poly {
    const pt_tree *t;
    pi_strip *strip[2];         // [0] edges near the x axis, [1] near the y
                                // axis; each sorted by lo; null when none
    int nstrip[2];
    double widest[2];           // the largest hi - lo of each
};

// 1 when the polygon of the tree is of the kind for which a point far from
// its outline has a signed distance of the sign of the point-in-polygon
// answer, away from the skewed edges; 0 when it is not; -2 when memory is
// short. The polygon must have no arcs, no edge shorter than 0.1, no turn
// back of more than 120 degrees at a corner, no two edges that do not meet
// closer than 0.08, and it must run counter-clockwise. On 1, g holds what the
// test needs (pi_free releases it). turn: room for one float per corner.
int pi_guard(pi_poly *g, const pt_tree *t, float *turn);
void pi_free(pi_poly *g);

// The distance from the outline of a polygon of m corners beyond which a
// point counts as far.
double pi_far(int m);

// 1 when a corner of the polygon of tb lies inside or on the polygon of ga
// (signed distance at most 0), 0 when none does; -2 when memory is short.
int pi_cornerinside(const pi_poly *ga, const pt_tree *tb);

#endif
