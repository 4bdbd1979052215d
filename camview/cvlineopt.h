// Line optimiser of the CAM view: rebuilds, for one D-code and one Gerber
// data set, the geometry that photoplot strokes describe. Duplicate strokes
// go, strokes that meet end to end become long line strings, collinear
// points go, runs of equal chords become true arcs, painted pads (concentric
// point-symmetric rings) and stripe fills become filled polygons. The data
// is changed in place, so the display shows the optimised strokes.
//
// What it keeps (module-level, for one call): the record, the aperture
// width w (the smaller of its sizes), the index range of the set's line
// strings, and two index lists over that range: the start list (sorted by
// start point, on the x axis first or on the y axis first) and the end list
// (sorted by end point). Strings with fewer than two points (removed ones
// and polygons) stand at the front of both lists, the most recently removed
// first; live strings follow in their sort order, a string added by a join
// before others with the same start (end) point.
//
// Invariants while it runs:
//   1. Both lists hold every index of the range once.
//   2. The live part of the start list is sorted by start point in the
//      current axis order, that of the end list by end point; binary
//      searches by point rely on it.
//   3. The flag bit CV_FILLED on a string's first point marks a painted pad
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

} // namespace camview

#endif
