// Schematic editor: the User Language functions of the editor's own family
// (xsk_) over the loaded element -- the default library names, the point
// list, elements created from coordinates (graphic lines and areas, wires,
// texts, symbols and markers, labels, module ports and bus taps), changes
// of figure elements through an undoable copy, deletion, picking, bus
// definition, part attribute values and group membership.
//
// What it keeps: nothing of its own. It works on the capture model's
// element (schematic/capkern.h), the polygon point store of the layout
// model (layout/geometry/polybuf.h), which the programs fill and which the
// creations read without changing it, and the editor's state (xsk.h).
//
// Index values: a figure element is named by the pool index of its item
// (a current node of the figure list must hold it); a wire segment by its
// running number, the segments of all connection lines counted in figure
// list order.
//
// Guards: a function that changes the element or the point list answers -1
// without effect while the program frame permits no change
// (chkchgpermit). Bad arguments, refused changes and missing elements give
// negative results without a message; out of memory stops the program
// (interpreter status -1).
//
// Invariants:
//   1. A changed element is a copy in a new slot and node right behind the
//      old node, which is deleted at the current age, so that an undo step
//      gives the old element back; the program's index variable then names
//      the copy.
//   2. Nothing is drawn while the work area shows text output.
#ifndef SCHEMATIC_XSK_XSKULFCT_H
#define SCHEMATIC_XSK_XSKULFCT_H

namespace xsk {

// Enters the xsk_ functions into the interpreter's table (after uli_init):
// 0, or -1 with uli_errstat.
int xskulfctinit();

} // namespace xsk

#endif
