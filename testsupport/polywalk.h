// The plain polygon crossing test (test support, not part of any program of
// the suite): every edge of the larger polygon against every edge of the
// smaller one, and containment by the signed distance of every corner of
// one polygon from the other, each query a walk over the whole distance
// table. Quadratic for large polygons; p_crosspoly and p_purecrosspolychk
// (layout/geometry/polycalc.h) must give the same results and leave the same
// crossing points behind, which tests check on random polygon pairs.
#ifndef TESTSUPPORT_POLYWALK_H
#define TESTSUPPORT_POLYWALK_H

#include "layout/geometry/polycalc.h"

// As p_crosspoly (contain 1) or p_purecrosspolychk (contain 0).
int bg_crosspolywalk(const lay_poly_point *a, int na, const lay_poly_point *b, int nb,
                     int contain);

// The signed distance of (x, y) from the polygon of table t by the plain
// walk over every entry.
double bg_tabdistwalk(const pdist_table *t, double x, double y);

#endif
