// Plain airline joins (test support, not part of any program of the suite),
// written from the definitions and sharing no code with the layout model:
//   - the weight of a minimum spanning tree over the groups of a point set
//     (points of one group joined at no cost), by a dense Prim over the
//     points: quadratic;
//   - the next join of the step rule of layairmst.h: the group with the
//     fewest points (the lowest level among equals), and its shortest pair
//     to a point of another group (the first point in list order among equal
//     pairs, and for it the first partner), by trying every pair.
// The metrics of the modes (1..4) are those of layair.h: 10 dx + dy, dx +
// 10 dy, dx + dy and dx^2 + dy^2. mc_spanjoin must make joins whose metrics
// add up to the tree's weight, each the one the step rule takes, which
// tests check on random point sets.
#ifndef TESTSUPPORT_AIRWALK_H
#define TESTSUPPORT_AIRWALK_H

#include "layout/layairmst.h"

// The metric of mode m between two points.
double bg_airmetric(int m, const mc_upt *a, const mc_upt *b);

// The weight of a minimum spanning tree over the ng groups of the n points
// (the group of point k is grp[k]); -1 when memory is short.
double bg_airprimweight(int m, const mc_upt *u, int n, const int *grp, int ng);

// The join the step rule takes next while point k is in group grp[k], the
// group g standing for level glevel[g]: *i in the smallest group, *j its
// partner. 0, or -1 when every point is in one group.
int bg_airnextjoin(int m, const mc_upt *u, int n, const int *grp, int ng, const int *glevel,
                   int *i, int *j);

#endif
