// Connection store: the orthogonal wires of a schematic. All wire segments
// on one vertical line (fixed x) or one horizontal line (fixed y) form one
// connection line element (pool type 18, cap_connection) with its own
// figure node. The store inserts segments (merging them with what the line
// holds and forming junctions), splits lines where other wires end on
// them, deletes segments (joining lines again where a junction goes away),
// answers questions about segments, turns levels into buses and carries
// bus taps over when a line element is replaced.
//
// A line element is never changed in place: every change builds a new
// block in a new slot and node next to the old node, which is deleted at
// the current age, so that undo sees the old line again.
//
// All coordinates are integers in 0.1 mm; a line runs from CAP_LINEMIN to
// CAP_LINEMAX, and wire ends outside that range are cut to it.
//
// Invariants:
//   1. At most one current line element exists per orientation and
//      coordinate.
//   2. Its segments ascend and do not overlap, and from < to for each; two
//      segments touch (the first's to is the second's from) only where a
//      perpendicular line has, or had when they were made, a segment end at
//      that point (a junction or corner); an insertion on the line merges
//      every other touching pair.
//   3. A bus tap of a current line sits on the segment its segidx names.
//
// Display callback: every function that replaces a line element calls fn
// (ctx, node, 1) for the old node before deleting it (erase) and fn (ctx,
// node, 2) for the new one (draw); fn may be null. Every function returns
// -1 when memory runs out, leaving the element it was replacing as it was.
#ifndef SCHEMATIC_CAPCON_H
#define SCHEMATIC_CAPCON_H

#include "schematic/capkern.h"

namespace schematic {

#define CAP_LINEMIN -32512
#define CAP_LINEMAX 32512
#define CAP_DRAW_ERASE 1
#define CAP_DRAW_DRAW 2

typedef void (*cap_drawfn)(void *ctx, cap_figure_node *node, int mode);

// Inserts the wire (x1, y1)-(x2, y2): vertical when x1 = x2, horizontal when
// y1 = y2; a diagonal or a point inserts nothing (node null, 0). *node is
// the new line node.
int c_insconseg(int x1, int y1, int x2, int y2, cap_figure_node **node, cap_drawfn fn,
                void *ctx);
// Inserts the segment from..to (from < to; else nothing, node null) on a
// line with the bus flag.
int ci_insdcseg(int vertical, int coord, int from, int to, int busflag, cap_figure_node **node,
                cap_drawfn fn, void *ctx);
// Deletes segment segidx of the line of node (-1 for an index out of range
// or a node that is not current); with join the junctions that only
// existed for it are removed.
int c_delconseg(cap_figure_node *node, int segidx, int join, cap_drawfn fn, void *ctx);
// End points of a segment, lower end first: 0, or -1 out of range.
int c_getsegcoord(cap_figure_node *node, int segidx, int *x1, int *y1, int *x2, int *y2);
// Segment ends and passages at the point: each line through it adds 1 when
// a segment contains the point, 2 when the point joins two of its
// segments; with the result 1 the segment is returned.
int c_searchconseg(int x, int y, cap_figure_node **node, int *segidx);
// Segments of the line of the orthogonal segment that overlap or touch it
// and whose level is not `level` (-1: any): their number, 0 for a
// diagonal; with 1 the segment is returned.
int c_alctestconseg(int x1, int y1, int x2, int y2, int level, cap_figure_node **node,
                    int *segidx);
// Makes the level of connection point index of node a bus: every current
// line with a segment in that level is replaced with those segments' bus
// flag set.
int c_defsegbus(cap_figure_node *node, int index, cap_drawfn fn, void *ctx);
// Copies the bus taps of oldnode's line (those on segment segidx, all for
// -1) onto the line of newnode.
int c_copybustaps(cap_figure_node *newnode, cap_figure_node *oldnode, int segidx);
// The same from an old line slot: each tap goes to the first segment
// holding its position (which becomes a bus) or is dropped; the copies
// lead the new line's tap chain in their old order.
int ci_cpplbustaps(cap_figure_node *node, int oldslot, int segidx);

// Internal steps.
cap_figure_node *ci_findcone(int vertical, int coord);
int findconseg(const cap_connection *c, int pos);
int splitconseg(int vertical, int coord, int pos, cap_drawfn fn, void *ctx);
int splitcblkseg(cap_connection **block, int pos);
int joinconseg(int vertical, int coord, int pos, int split, cap_drawfn fn, void *ctx);
int remconseg(cap_figure_node *node, int segidx, int join, cap_drawfn fn, void *ctx);
int testconcorner(int vertical, int coord, int pos);

} // namespace schematic

#endif
