// Helpers shared by the fill, the empty command and the hatching.
#ifndef PLACEMENT_COPFILL_INT_H
#define PLACEMENT_COPFILL_INT_H

#include "layout/laykern.h"

// Shows a dialog-line text through the message seam.
void cf_message(const char *msg);

// Enters a polygon record (taking it over) in the pool and the figure list
// and draws it. 0, or -1 out of memory (the record is freed).
int cf_enterpoly(lay_poly_rec *rec);

// Erases a node through the draw seam and deletes it into the undo history.
void cf_delnode(lay_figure_node *node);

// The signal layers that a layer code stands for: -5 the top layer, -1 every
// layer 0..top, -6 the inner layers (top at least 2); first and last into
// *lo, *hi (lo > hi: none).
void cf_layrange(int layer, int *lo, int *hi);

#endif
