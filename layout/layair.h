// Airlines (minimum connections): for every net, the straight connections
// still to be routed between the pieces of its copper that are already
// connected (one connectivity level each, laylevel.h). They are joined by
// the shortest lines between them in the metric of the airline mode, so the
// airlines of a net form a minimum spanning tree over its groups.
//
// Airline modes (`mc_mcclass`, default 7), with ax = |dx|, ay = |dy| of the
// two ends:
//   mode   end points          metric
//   0      none: no airlines   -
//   1      pins                10 ax + ay
//   2      pins                ax + 10 ay
//   3      pins                ax + ay
//   4      pins                dx^2 + dy^2
//   5..8   pins and corners    as modes 1..4
// Corners are the points of the traces and copper polygons (types 1 and 9)
// of a level that holds a pin.
//
// An airline is a path record (pool type 17) of width 0 on layer -4 with the
// net's number and two points of kind 0: from the point of the group being
// connected to the point of the group it joins. The airlines of a net are a
// chain through the pool entry's next, newest first; the net's `airline`
// entry (laynet.h) holds the newest and owns the chain. They live only in
// memory and are never stored.
//
// Invariants:
//   1. A net whose `aldirty` flag is clear has the airlines of its current
//      levels (or none in mode 0).
//   2. Every airline of a net's chain has the net's tree number.
#ifndef LAYOUT_LAYAIR_H
#define LAYOUT_LAYAIR_H

#define MC_LAYER -4             // layer of airlines
#define MC_MODES 9              // modes 0..8
#define MC_DEFMODE 7            // pins and corners, ax + ay
#define MC_PTSTEP 50            // growth step of the point list

extern int mc_mcclass;          // airline mode 0..8

// Draw callback: (pool index of a net's newest airline, mode) with mode 1
// erase the net's chain from the display, 2 draw it. The result is ignored.
typedef int (*mc_drawcb)(int idx, int mode);

// Mode 7.
void mc_initmincon(void);

// Recomputes the airlines of every net whose `aldirty` flag is set, in
// netlist order, clears the flag and purges the pool. draw may be null.
// 0, or -1 out of memory (the nets not reached keep their flag).
int mc_minallcon(mc_drawcb draw);

// Open connections: the number of airlines that all nets hold now (0 in
// mode 0), which is the sum over the nets of their groups with a pin minus
// one.
int mc_opencount(void);

#endif
