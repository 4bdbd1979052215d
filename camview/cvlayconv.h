// Conversion of the loaded photoplot and drill data into a layout that the
// layout editor loads: the layout element (class 100) with board outline,
// copper areas and documentary graphics, its traces and vias (class 150),
// and the padstacks (102) and pads (103) that vias reference.
//
// Placement mode (CV_PLACEMENT) draws the flashes as documentary outlines
// and turns the flashes of the via D-code into vias. Connectivity mode
// (CV_CONNECTIVITY) first runs the line optimiser over every Gerber data
// set, makes a padstack per flashed aperture and layer, and merges the
// flashes at each drill hole with the hole into one drill padstack.
//
// Element names: pad of D-code n "d%03d", its padstack on layer L
// "d%03dl%x" (L in hexadecimal), the via padstack and pad "via", drill
// padstacks and their pads "stk%d". A name already held in the design file
// by an element that this conversion did not write (another layout's
// padstack or pad) is never replaced: the conversion takes the first free
// name "<name>_<k>" instead and references that.
//
// What it keeps while it runs (module-level): the sorted flash list
// (connectivity mode: every flash of D-codes 10..999 with its set's flash
// layer, sorted by x, y, layer, D-code), the drill padstack list (one
// entry per distinct drill padstack: tool, diameter and the (layer, D-code)
// pairs of its flash pads; the entries of one tool contiguous) and the
// names given out. All of it is freed before writelayout returns.
#ifndef CAMVIEW_CVLAYCONV_H
#define CAMVIEW_CVLAYCONV_H

#include "layout/laypoint.h"

namespace camview {

#define CV_PLACEMENT 0
#define CV_CONNECTIVITY 1
#define CV_FLASHTOL 0.5769291338582677     // flash at a hole: about 0.015 mm

// The outline of an aperture of shape (round, thermal, square, rectangle,
// SMD, diamond) and sizes flashed at (x, y) into out (4 points; round ones
// as two half arcs); the point count, 0 for a shape without an outline.
int shapepoly(double x, double y, int shape, double sx, double sy, lay_poly_point *out);

// The checks of the data sets before a conversion in mode: 0, or -1 with
// the reason in cv_msg.
int cv_convcheck(int mode);

// Writes the layout `layout` and its elements into the design file. 0, or
// -1 with d_errstat (the file keeps what was written) or, out of memory,
// with the message in cv_msg. cv_warnn counts the flashes of undefined
// apertures skipped in placement mode (cv_warnmsg: "Undefinierte Blende
// verwendet!").
int writelayout(const char *file, const char *layout, int mode);

} // namespace camview

#endif
