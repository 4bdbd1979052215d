// Plain polygon geometry (test support, not part of any program of the
// suite), written from the definitions and sharing no code with the
// geometry module besides the three edge crossing primitives
// (p_crsegseg, p_crsegarc, p_crarcarc) and p_polyrange:
//   - the crossing test: every edge of one polygon against every edge of
//     the other (the one with more points outside, A on a tie), after the
//     containment of any corner of one polygon inside or on the other;
//   - the signed distance of a point from an outline: the distance to the
//     nearest point of any edge, negative when the point lies on the inner
//     (left) side of that edge, or, when the nearest point is a corner, when
//     that corner is reflex.
// Both are quadratic or linear walks; p_crosspoly, p_purecrosspolychk and
// the signed distance tables (layout/geometry/polycalc.h) must agree with
// them, which tests check on random polygon pairs.
#ifndef TESTSUPPORT_POLYWALK_H
#define TESTSUPPORT_POLYWALK_H

#include "layout/geometry/polycalc.h"

// Distances below this leave the side of a point undecided.
#define BG_WALKNEAR 1e-6

// 1 for a plain outline: every edge at least ten times the tolerance of
// equal coordinates long, and no two edges crossing (neighbours aside, at
// their common corner). The signed distance below is the tables' for such
// outlines (a clockwise one has every sign reversed); for others, with
// edges at the scale of the tolerance or crossing ones, the tables give
// what their rules give.
int bg_polyplain(const lay_poly_point *p, int n);

// As p_crosspoly (contain 1) or p_purecrosspolychk (contain 0), leaving the
// same crossing points and box behind. *unsure (may be null) is set when
// the containment of a corner decided nothing for certain: one of the
// outlines is not plain, or a corner's side is undecided (below).
int bg_crosspolywalk(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                     int contain, int *unsure);

// The signed distance of (x, y) from the outline p (n points, closed).
// *unsure (may be null) is set when the sign is not decided: the point lies
// within BG_WALKNEAR of the outline, features within the tolerance of equal
// coordinates of the nearest disagree on the side, or the point lies on the
// line through an arc's centre and one of its ends, where the outline's own
// rule for arcs that meet straight edges takes a side (on both sides of the
// centre).
double bg_polydistwalk(const lay_poly_point *p, int n, double x, double y, int *unsure);

#endif
