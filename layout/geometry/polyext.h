// Polygon expansion and polygon distance on whole outlines with arcs.
//
// Both work on normalised polygons (counter-clockwise, so the right-hand
// normal of an edge points outwards and a positive distance enlarges).
//
// Expansion moves every edge by the distance: straight edges along their
// outer normal, arcs concentrically (an arc that would shrink to 2 % of its
// radius or less disappears). Neighbouring moved edges are joined at their
// crossing, or, where they part, by a corner arc of radius |d| around the
// original corner (corner-arc flag) or at the crossing of the moved lines (a
// mitre). The result is built in the polygon buffer (polybuf.h), closed there
// and handed to the caller, who frees it with m_free; the buffer is left
// empty.
//
// Results: 0 done; -1 invalid input or result, or a failed check; -2 out of
// memory or a check that could not run.
//
// No state of its own besides the polygon buffer; the distance tables it
// needs are its own, so a caller's current table stays as it was.
#ifndef LAYOUT_POLYEXT_H
#define LAYOUT_POLYEXT_H

#include "layout/geometry/polycalc.h"

// check modes of pe_expredpoly
#define PE_CHKNONE 0
#define PE_CHKFULL 1
#define PE_CHKQUICK 2

// Expands (d > 0) or shrinks (d < 0) the polygon; *res and *resn receive the
// new polygon, a heap array that the caller owns. The check mode tests the
// result against the given polygon with chkpolyinside. The input must not be
// the polygon buffer itself, which the expansion clears.
int pe_expredpoly(lay_poly_point **res, int *resn, const lay_poly_point *pts, int n,
                  double d, int cornerarcs, int check);

// chkpolyinside in full mode.
int pe_polyinside(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                  double d);

// 1 when B lies inside A at least d deep (0.01 tolerance): every corner of B
// at least d inside A, and, unless quick is set or both are convex, every
// corner of A at least d outside B. 0 otherwise or when a polygon is too small
// for a distance table; -2 out of memory.
int chkpolyinside(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                  double d, int quick);

// 1 and the crossing of the infinite lines P1P2 and P3P4 in *rx, *ry; 0 for
// parallel lines (determinant within +-1e-20).
int crulline(double x1, double y1, double x2, double y2, double x3, double y3,
             double x4, double y4, double *rx, double *ry);

// 0 and the smallest distance between the outlines of A and B in *dist (when
// not null), 0 when they cross or one lies inside the other; -1 when a polygon
// has no corner; negative errors of the distance table and crossing test.
int pe_minpolypolydist(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                       double *dist);

#endif
