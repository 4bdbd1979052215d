// The plain join of airline groups (test support, not part of any program of
// the suite): the smallest group found by a walk over all groups, and each
// nearest partner by a walk outwards in x order. Quadratic for large nets;
// mc_spanjoin (layout/layairmst.h) must make the same joins in the same
// order, which tests check on random point sets.
#ifndef TESTSUPPORT_AIRWALK_H
#define TESTSUPPORT_AIRWALK_H

#include "layout/layairmst.h"

int bg_airplainjoin(int m, mc_upt *u, int n, int ng, const int *glevel, mc_joincb join,
                    void *ctx);

#endif
