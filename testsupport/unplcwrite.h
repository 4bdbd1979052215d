// Writer of generated layouts with unplaced parts (test support): the board
// of the generator (boardgen.h) written into a design file with the
// references of its netlist parts taken out of the layout, so that the
// parts are in the netlist only, as before a placement.
#ifndef TESTSUPPORT_UNPLCWRITE_H
#define TESTSUPPORT_UNPLCWRITE_H

#include "testsupport/boardgen.h"

// Writes the board as bg_writefile does, then keeps the references of the
// first `keep` netlist parts (in name order; the first of them marked
// fixed) and takes every other part reference out; with unrouted also the
// traces on signal layers and the vias. The layout is saved again under
// its name. The model must hold no element; afterwards it holds the saved
// layout. 0, or -1 with bg_errstat.
int bg_writeunplaced(const bg_params *p, const char *file, int keep, int unrouted,
                     bg_report *r);

#endif
