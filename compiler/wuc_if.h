// The compiler's view of the system function and index type tables
// (rows in compiler/ultables.h, generated from compiler/sysfuncs.tab).
//
// `ul_fcttab` holds the rows in function number order: a row's position is
// the number that `calls` carries. Names are found through a separate index
// sorted by name, so the numbering never depends on the names. `ul_idxtab`
// holds the index types in their fixed order; they too are found by name
// through an index of their own. Both tables are constant; the look-ups keep
// no state.
#ifndef COMPILER_WUC_IF_H
#define COMPILER_WUC_IF_H

#include "compiler/ultabdata.h"

namespace compiler {

inline constexpr const ul_fctrow *ul_fcttab = ul_sysfct;
inline constexpr const ul_idxrow *ul_idxtab = ul_sysidx;

} // namespace compiler

// Number of the system function with that name, or -1.
int wuc_findsfct(const char *name);
// Number of the index type with that name, or -1.
int wuc_findidx(const char *name);
// Number of member `name` of index type idx with its type and index type
// (either out pointer may be null), or -1 when idx is outside 0 .. 54 or the
// type has no such member. Unnamed members are never found by name.
int wuc_findivar(int idx, const char *name, int *type, int *idxtype);
// 1 when index type outer has an unnamed member of index type inner, that is
// when "forall (t of r)" may step a t of type inner through an r of type outer.
int wuc_isofidx(int outer, int inner);

#endif
