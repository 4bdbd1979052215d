// Attributes and tags of placed parts.
//
// Attributes: an attribute definition (pool type 7) is the attribute name
// with its leading "$", one slot per name, held only by what refers to it;
// an attribute value (type 6) sits in a placement's modifier chain and
// refers to its definition (a part attribute) or to a pin's named placement
// inside the symbol (a pin attribute). A text of a library element that
// begins with "$" refers to the definition of its name, so that a placed
// part shows its value there (capscan.h).
//
// Tags: a tag pin is a pin of a symbol whose tag pin type is 1 (symbol
// tag), 2 (pin tag) or 3 (net tag); it connects to nothing by geometry. The
// part's tag link (type 8, cap_tag_link) in its modifier chain, referring
// to the tag pin, names the destination: a part (modes 1 and 2), a pin of
// that part (mode 2) or a plan net (mode 3). A destination is resolved to
// a figure node and a point when a scan asks for the tag line:
//   mode 1  the midpoint of the destination part's symbol box
//   mode 2  the position of the destination part's pin of that name
//   mode 3  the point nearest to the tag pin (sum of the coordinate
//           differences) on a wire of the net; the first line node in the
//           figure list wins a tie
// An unresolved tag is tried again at every such scan. The netlist writes
// for a tag pin the net number of its destination: mode 2 the number of
// the destination pin's level, mode 3 the number of the net, mode 1 none.
#ifndef SCHEMATIC_CAPATTR_H
#define SCHEMATIC_CAPATTR_H

#include "schematic/capkern.h"

namespace schematic {

// The definition of that name, created (count 0) when missing; -1 out of
// memory.
int fcattrdef(const char *name);
// A text item beginning with "$" whose ref is not set refers to its
// definition from now on: 0, or -1 out of memory.
int ci_assattrdef(int slot);
// The value of attribute `name` among the placement's modifiers: 0 and
// *value its text, or -1.
int c_findsymattr(int slot, const char *name, const char **value);
// The named placement `pinname` along the chain from the placement's ref
// (its modifiers, its macro and the symbol's items), -1 none.
int c_findpinref(int slot, const char *pinname);

// Resolves an unresolved tag link for a tag pin at (sx, sy): 0 (also when
// nothing is found), -1 out of memory.
int asstagdest(int tagslot, double sx, double sy);
// For the pin at the top of the scan stack: *tagptyp its tag pin type (-1
// not a pin); *linked 1 when its tag link has a destination, with the pin's
// position (px, py) and the destination point (dx, dy). An unresolved tag
// is resolved first, unless relostflag is given and it lost its
// destination: then the old destination point is given once, for erasing
// the old tag line. 0 or -1.
int c_mactaglink(int *tagptyp, int *linked, double *px, double *py, double *dx, double *dy,
                 int relostflag);
// 1 when the top frame is a pin with a tag pin type other than 0.
int c_mactagpinflag(void);
// 0 not a tag pin (*net -1); 1 a tag pin, *net the net number of its
// destination (-1 none); -1 error.
int c_mactagdestnet(int *net);
// The net number of a tag link's destination into *net (-1 none): 0 or -1.
int findtagdestnet(int tagslot, int *net);

} // namespace schematic

#endif
