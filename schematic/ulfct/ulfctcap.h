// User Language capture functions cap_*: the questions about the loaded
// plan, the scans with callbacks into the program's own functions, the
// library elements loaded for scanning, vector text through a callback and
// the rules of the plan and its figure elements, for programs running in
// the schematic editor (caller type 128).
//
// Values cross in User Language units: metres (database units times
// CAP_UL_DSU2M) and radians; text sizes as the text height (stored size
// times 96). A figure index is the pool index of a node of the current
// figure list; a pool index names a live pool slot.
//
// Module state:
//   scanpolyp/scanpolypl  the polygon whose callback runs and its points in
//            plan coordinates, so that its point members read what the
//            callback sees; null otherwise.
//   cap_ulscanbusy  the number of scans whose callbacks run.
//   the library elements that each running program loaded (cap_macload),
//            one entry per count taken, with the pool block it took.
//
// Invariants:
//   1. cap_macload, cap_macrelease and the rule attach and detach functions
//      change nothing while the editor permits no change (uif_chkchgpermit,
//      a menu function drags an element) or while a scan callback runs
//      (the pool and figure list are being walked); they give their
//      negative result instead.
//   2. cap_macrelease gives back only a count that cap_macload took for
//      the same program run on the same pool block, never a hold of a
//      placement; counts still held when the run ends stay held.
//   3. A pool or figure index is followed only when it names a live pool
//      slot (and, for a figure index, a current figure node); anything else
//      gives the function's negative result.
#ifndef SCHEMATIC_ULFCT_ULFCTCAP_H
#define SCHEMATIC_ULFCT_ULFCTCAP_H

#include "schematic/capkern.h"

namespace schematic {

#define CAP_UL_M2DSU 37795.27559055118          // database units per metre
#define CAP_UL_DSU2M 0.000026458333333333334    // metres per database unit
#define CAP_UL_M2TEXT 393.7007874015748         // metres to stored text size

extern cap_polygon *scanpolyp;
extern lay_poly_point *scanpolypl;

// Scans of cap_ functions whose callbacks are running (nesting counts):
// above 0, every function that purges the pool, opens an undo step or
// creates or deletes figure elements refuses.
extern int cap_ulscanbusy;

// Enters the cap_ functions for the interpreter's caller type (after
// uli_init and uli_regcommon) and resets the module state: 0 or -1.
int cap_regfcts(void);

// The current figure node whose item is pool slot idx; null when idx is no
// live slot or no current node holds it.
cap_figure_node *cap_figofpool(int idx);

} // namespace schematic

#endif
