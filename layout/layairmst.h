// Joining the groups of a net's airline end points: the step rule of the
// airlines (layair.h) over a list of usable points, in near-linear time.
//
// Each step takes the group with the fewest points (the lowest level number
// among equals) and its shortest pair (i in the group, j in another), the
// first i in list order among equal pairs and for it the first j; the group
// of i joins the group of j. The points come in list order; their groups
// are numbered 0 .. ng - 1 and every group holds at least one point.
//
// How: every point keeps its nearest partner in another group, which stays
// right until the partner comes into the point's own group (groups only
// grow, so the set of partners only shrinks and a partner only moves
// away). Each group keeps its points in a pairing heap by (partner metric,
// point index); a point is searched, or searched again when its partner
// went stale, only when it comes to the top of its group's heap, and a join
// melds the two heaps. The search runs in a k-d tree over the points whose
// nodes know their box, the lowest point index below them and the group
// when all their points share one, so the point's own group is passed over
// whole. The smallest group comes from a heap of the groups by size. A
// point is searched only while its group is the smallest, once at most,
// and the join at least doubles the group: each point at most log2(n)
// times.
//
// Invariants (during a join):
//   1. A tree node's `uni` is the group of all its points, or -1 when they
//      differ.
//   2. A point's cached partner, when set, is the shortest pair to a point
//      of another group as of the last search; it stays the shortest while
//      that point lies in another group. The metric a point is kept under in
//      its group's heap never exceeds that of its present partner.
#ifndef LAYOUT_LAYAIRMST_H
#define LAYOUT_LAYAIRMST_H

// A usable point while the groups are joined.
struct mc_upt {
    double x, y;
    long long ix, iy;           // integer position, when intvalid
    int group;                  // 0 .. ng - 1; changes as groups join
    int intvalid;
};

// Called for each join in order, from point i (of the group being joined) to
// point j; nonzero stops the joining with -1.
typedef int (*mc_joincb)(void *ctx, int i, int j);

// Joins the groups of the n points u (modified: groups change) in mode m
// (1..4, the metric; see layair.h); glevel[g] is the level number that
// stands for group g. 0, or -1 when memory is short or join failed.
int mc_spanjoin(int m, mc_upt *u, int n, int ng, const int *glevel, mc_joincb join,
                void *ctx);

#endif
