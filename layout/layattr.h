// Attributes: named values on nets, parts and pins of the physical netlist,
// and texts of part macros that show an attribute's value.
//
// Both kinds live in the layout pool (laykern.h):
//   definition  type 9, data the attribute name. One per name, shared by
//               every owner; its count is the number of values and texts
//               that refer to it (a new one starts at 0, so the purge frees
//               it once nobody does).
//   value       type 8, data the value string, sub its definition (one
//               count). The values of one owner form a chain through next;
//               the owner keeps the pool index of the chain head (-1 none)
//               and so owns the whole chain.
// A text whose string begins with "$" (an attribute text) has as sub the
// definition named by the whole string, "$" included.
//
// The owners' chain heads are fields of the netlist records; the netlist
// module's calls for nets, parts and pins (li_addtreeattr, li_addpartattr,
// li_addpinattr, l_findtreeattr, l_findpartattr) pass those fields to
// li_addattr and l_findattr.
#ifndef LAYOUT_LAYATTR_H
#define LAYOUT_LAYATTR_H

// Pool index of the definition of `name`, created when missing; -1 when
// memory is exhausted.
int li_fcattrdef(const char *name);

// Puts a new value of attribute `name` at the head of the chain `*chain`, so
// that a chain lists its values in the reverse order of their adding. 0, or
// -1 when memory is exhausted; then the chain is unchanged and whatever was
// made for the value is left unowned for the next purge.
int li_addattr(int *chain, const char *name, const char *value);

// Binds an attribute text (pool type 18, text beginning with "$", no sub
// yet) to its definition. Any other entry is left alone. 0, or -1 when
// memory is exhausted.
int li_assattrdef(int idx);

// The first value of attribute `name` in the chain starting at `chain`: 0 and
// *value pointing at the value string (valid while the value exists), or -1
// when the chain has none.
int l_findattr(int chain, const char *name, const char **value);

#endif
