// The layout programs' User Language functions over the loaded element:
// settings, layer questions, net highlights, group selection, the polygon
// point buffer, element creation from coordinates, part package and name
// changes, net attributes, picking and the changes of figure elements.
//
// The layout editor enters them as vog_<suffix>; the router program enters
// the ones it offers under its own prefix (ar_<suffix>) from the same table.
//
// What it keeps: nothing of its own; it works on the loaded element
// (layout/laykern.h), the netlist, the point buffer and the editing state.
//
// Guards: a function that changes the element, the point buffer or the group
// answers -1 without effect while the program frame permits no change
// (vf_chkchgpermit); one that creates, deletes or copies figure elements
// answers -1 as well while a lay_ scan callback runs, because the scan walks
// the figure list it would change. Out of memory stops the program (status
// -1).
#ifndef LAYOUTEDITOR_VOG_VOGULFCT_H
#define LAYOUTEDITOR_VOG_VOGULFCT_H

#include "ulang/ulfct.h"

namespace vog {

struct ulelemfct {
    const char *suffix;         // name after the program's prefix
    ul_sysfct_fn fn;
};

extern const ulelemfct ulelemfcts[];
extern const int ulelemfctn;

// The function of suffix (the name without "vog_" or "ar_"), null when the
// table has none.
ul_sysfct_fn ulelemfctof(const char *suffix);

// The netlist part's pending rename or package change of the current undo
// step: -1 when part is no netlist part or one is recorded; else 0.
int chkdblchg(int part);

} // namespace vog

#endif
