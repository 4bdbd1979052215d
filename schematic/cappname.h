// Part name lists: one element of class 850 per part name in use in a
// design file, named after the part, saying which plan holds the part and
// carrying the part's attribute values, pin attribute values and tag
// assignments, which the plan's own stream does not hold. A part is a
// named placement of a symbol on a plan; a part named "#" (one that could
// not get a name) has no list.
//
// Element of class 850, after the element header of the element layer;
// each record an int code and its fields, strings at most 40 characters:
//   code  record            fields
//   1     plan              string plan name (always the first record)
//   2     part attribute    string attribute name ("$..."), string value
//   3     pin attribute     string pin name, string "$", string value
//   4     tag               int mode (1 symbol, 2 pin, 3 net tag), string
//                           tag pin, string destination (part, or net for
//                           mode 3), string destination pin (mode 2)
//   0     end               -
// Records 2 to 4 follow the placement's modifier chain, newest first.
//
// The logical library utilities (ll_storepartplan, loglutil.h) rewrite a
// list keeping its records; this writer replaces every record from the
// model instead, which is what a store of the plan means, hence a writer
// of its own.
//
// In memory a record 2 becomes an attribute value whose ref is the
// definition of its name, a record 3 one whose ref is the pin's named
// placement, a record 4 a tag link whose ref is the tag pin; they are put
// in front of the placement's modifier chain in the order of the list, so
// that a load and a store give the list back as it was. Records naming a pin that the
// symbol does not have, a record 3 whose marker is not "$", and a tag whose
// pin has another tag pin type are dropped.
#ifndef SCHEMATIC_CAPPNAME_H
#define SCHEMATIC_CAPPNAME_H

#include "base/filesys.h"
#include "schematic/capkern.h"

namespace schematic {

#define CAP_PNDEFPAT "n????"    // name pattern of a symbol without one

// 1 and planbuf (CAP_MAXNAME + 1 bytes) the plan of the part's list; 0 no
// list (status 128); -1 error (status 6 when the first record is not 1).
int c_getpartplan(ddb_handle fh, const char *partname, char *planbuf);
// Writes (replacing) the list of partname with the current plan's name
// and nothing else: 0 or -1.
int ci_alcpartname(ddb_handle fh, const char *partname);
// The records 2 to 4 of the placement in slot: 0 or -1.
int writepattr(ddb_handle fh, int slot);
// One record 2, 3 or 4 after its code into the placement of slot (node):
// 0 (also for a record that is dropped) or -1.
int readvapart(ddb_handle fh, int slot);
int readvapin(ddb_handle fh, int slot);
int readtagra(ddb_handle fh, cap_figure_node *node);
// Writes the lists of all parts of the figure list (with grouponly only of
// those with the group flag) as parts of plan `plan`: 0 or -1; the lists
// written before a failure stay.
int ci_writeplst(ddb_handle fh, int grouponly, const char *plan);
// Applies the lists of the file to the parts of the figure list; with
// `old` (a record of the nodes before a merge) only to the nodes not in
// it. A part without a list stays without attributes. 0, or -1 (6 a
// damaged list, 1 memory, or the element layer's status).
int ci_readplst(ddb_handle fh, const cap_flsnap *old);
// After a merge, with the project file open for writing: every merged part
// (a node not in `old`) whose name is free is registered for this plan;
// one whose name another plan holds gets a new name from its symbol's
// pattern (CAP_PNDEFPAT without one), numbered one above the highest such
// name in use, or "#" when the pattern has no name left. 0 or -1.
int assrefnames(ddb_handle fh, const cap_flsnap *old);

} // namespace schematic

#endif
