// The plain walk of the level search (test support, not part of any program
// of the suite): every node from the end of the figure list towards its
// start, in a split down to the node being assigned. The connectivity
// update's index must give the same candidates in the same order; tests and
// benchmarks set it as li_levwalk (laylevel.h) to compute the reference.
#ifndef TESTSUPPORT_LEVWALK_H
#define TESTSUPPORT_LEVWALK_H

#include "layout/laylevel.h"

void bg_levplainwalk(lay_figure_node *stop, lay_levvisit visit, void *ctx);

#endif
