// Drill path sorting and data set moving of the CAM view.
//
// Sorting (sortdrills): for every tool and every drill data set on its own
// (the holes from the set's boundary up to the next), the holes are put in
// the order of a nearest-neighbour walk from (0, 0) by Manhattan distance.
// Of candidates equally near (within CV_SORTTOL) the one whose step repeats
// the previous step best is taken, so an equally spaced row is drilled in
// row order. Milling paths keep their order.
//
// Moving (movedataset): every item of one data set moves by a vector --
// Gerber: the line string points and flashes of all D-codes in that set's
// boundaries; drill: the holes and milling path points of every tool in
// that set's boundaries -- the set's offsets grow by it, and the workspace
// grows around every moved point.
#ifndef CAMVIEW_CVSORT_H
#define CAMVIEW_CVSORT_H

namespace camview {

#define CV_SORTTOL 0.01

// Sorts the holes of every tool, per drill data set.
void sortdrills();
// Moves data set idx (0-based in setl) by (dx, dy): 0, or -1 for an index
// outside the list.
int movedataset(int idx, double dx, double dy);

} // namespace camview

#endif
