// Line optimiser of the CAM view: rebuilds, for one D-code and one Gerber
// data set, the geometry that photoplot strokes describe. Duplicate strokes
// go, strokes that meet end to end become long line strings, collinear
// points go, runs of equal chords become true arcs, and strokes that paint
// an area become filled polygons: concentric point-symmetric rings of a
// round pen that leave no hole (painted pads), and side-by-side strokes with
// equal ends at most a pen width apart (stripe fills). Outlines, which leave
// a hole, stay outlines. The data is changed in place, so the display shows
// the optimised strokes.
//
// What it keeps (module-level, for one call): the record, the aperture
// width w (the smaller of its sizes), the index range of the set's line
// strings and the slots freed so far (the most recent last, taken by the
// next filled polygon). Duplicates and joins are found through a grid over
// the end points (a sort within each cell, of about a thousand ends on
// evenly spread data), and every pass over the points is linear, so a call
// takes n log n at most.
//
// Invariants while it runs:
//   1. A slot of the range holds a live string (2 or more points), a
//      removed one (count 0, no points) or a filled polygon (count -n).
//   2. The flag bit CV_FILLED on a string's first point marks a painted pad
//      found to be filled; it is cleared before the call returns.
#ifndef CAMVIEW_CVLINEOPT_H
#define CAMVIEW_CVLINEOPT_H

namespace camview {

#define CV_FILLED 16        // mark on the first point's kind: make it a filled polygon

// Optimises the line strings of D-code dcode in Gerber data set gbset
// (counting Gerber sets only). 0, also when there is nothing to do; -1 out
// of memory, with the message in cv_msg (the data then stays consistent
// but partly optimised).
int optlines(int dcode, int gbset);

// Test seam: the first two steps of optlines alone (duplicates removed,
// strings that meet end to end joined), so that tests can compare the joins
// with a plain model of them. Results as optlines.
int optjoin(int dcode, int gbset);

} // namespace camview

#endif
