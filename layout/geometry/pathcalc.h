// Widened path segments: a trace segment of a given full width is the area
// a round pen of that width sweeps along it. A straight segment becomes a
// stadium (6 points: two corners, an end cap, two corners, a start cap), an
// arc segment an arc band (8 points: outer arc, end cap, inner arc, start
// cap); both are counter-clockwise polygons of the point model.
//
// The outlines are built in static buffers so that clearance loops allocate
// nothing:
//   - pa_widelpoly:   6 points, valid until its next call;
//   - pa_widearcpoly: 8 points, valid until its next call;
//   - p_crlinepoly:   its own 6-point stadium;
//   - pa_crpathpath:  an 8-point copy of its first outline, because widening
//                     the second segment overwrites the first.
//
// The segment distance keeps one prepared segment (linedinit) that linedist
// measures against; p_crlineline prepares its own segments and so replaces it.
//
// Lengths up to 0.01 database units are degenerate: no outline, no overlap.
#ifndef LAYOUT_PATHCALC_H
#define LAYOUT_PATHCALC_H

#include "layout/geometry/polycalc.h"

#define PA_WIDELN 6     // points of a stadium
#define PA_WIDEARCN 8   // points of an arc band

// Stadium of the segment P1-P2 into the static buffer; *n = 0 for a segment
// of length <= 0.01. Returns 0.
int pa_widelpoly(double x1, double y1, double x2, double y2, double width,
                 lay_poly_point **res, int *n);

// Arc band of the arc from start to end around the centre (clockwise when cw
// is set) into the static buffer; *n = 0 for a radius <= 0.01. Returns 0.
int pa_widearcpoly(double sx, double sy, double ex, double ey, double cx, double cy,
                   int cw, double width, lay_poly_point **res, int *n);

// Outline of the path segment that starts at corner idx (an arc when the
// next point is a centre); *n = 0 when idx or the segment's end is a centre
// or lies outside the path. Returns 0.
int pa_psegpoly(const lay_poly_point *path, int pn, int idx, double width,
                lay_poly_point **res, int *n);

// 1 when the widened path segment and the polygon cross, touch or contain
// one another, else 0 (also for idx on a centre); -1 for a degenerate arc;
// negative errors of the polygon crossing test.
int pa_crpathpoly(const lay_poly_point *poly, int polyn, const lay_poly_point *path,
                  int pn, int idx, double width);

// 1 when the two widened path segments overlap, else 0 (also when an index
// or an end is a centre); -1 for a degenerate segment when an arc is involved.
int pa_crpathpath(const lay_poly_point *path1, int n1, int idx1, double width1,
                  const lay_poly_point *path2, int n2, int idx2, double width2);

// 1 when the widened straight segment and the polygon meet, 0 when not or for
// a segment of length <= 0.01; errors of the polygon crossing test.
int p_crlinepoly(const lay_poly_point *poly, int polyn, double x1, double y1,
                 double x2, double y2, double width);

// 1 when the two widened straight segments overlap (exact touching does not
// count), else 0.
int p_crlineline(double x1, double y1, double x2, double y2, double width1,
                 double x3, double y3, double x4, double y4, double width2);

// Prepares the segment for linedist; 1 when it is degenerate (length <= 0.01),
// then linedist measures from the start point.
int linedinit(double x1, double y1, double x2, double y2);

// Distance of the point from the prepared segment.
double linedist(double x, double y);

// Forgets the prepared segment (tests).
void pa_reset(void);

#endif
