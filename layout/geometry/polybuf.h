// Polygon buffer and closing: every polygon that enters the layout model is
// collected here point by point (p_clearpoly, p_storepoly ...) and then
// closed (p_termpoly), which turns the raw list into a normalised polygon or
// rejects it.
//
// A normalised polygon has at least three points, no corner repeated, runs
// counter-clockwise, does not cross itself, and every arc end lies on the
// circle through the arc's start.
//
// The buffer (p_polyl, p_polyn points, maxpoly slots, declared with the point
// model in polycalc.h) is a growable list that grows by 10 points. With
// p_polyn 0 the next store starts a fresh block, so a caller takes the array
// over by copying the pointer and setting p_polyn to 0; p_clearpoly frees the
// array only while it holds points.
//
// The closing measures its orientation with a distance table of its own, so
// a caller's current table stays as it was.
//
// After a successful closing p_polyxmin .. p_polyymax hold the polygon's box,
// in which every arc counts with its whole circle. A failed closing leaves
// whatever the passes produced; callers discard it.
//
// Closing results: 0 normalised, -1 not a valid polygon, -2 out of memory
// (the buffer is then undefined).
#ifndef LAYOUT_POLYBUF_H
#define LAYOUT_POLYBUF_H

#include "layout/geometry/polycalc.h"

#define PB_STEP 10  // growth of the polygon buffer, in points

// Frees the buffer when it holds points; count 0.
void p_clearpoly(void);

// Appends a point: 0; -1 for a kind above 2 or a centre after a centre;
// -2 out of memory.
int p_storepoly(double x, double y, int kind);

// Closes the buffer with the default tolerance of 0.01.
int p_termpoly(void);

// Closes the buffer. The tolerance decides which points count as equal, which
// arcs are too short to keep (chord up to max(tolerance, 1)) and which
// corners are straight (sine of the turn up to max(tolerance/10, 0.0001)).
int p_termredpoly(double tolerance);

// The closing with a limit on straightening: a short arc stays when it
// bulges more than maxbulge from its chord. The expansion closes with it, so
// that the corner arcs of a small distance keep their clearance.
int p_termbulgepoly(double tolerance, double maxbulge);

#endif
