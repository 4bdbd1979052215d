// Output of the generated tables (bnfgen.h): as a C++ table module for a
// program's own parser, as a bison grammar without actions (for checks
// against an independent generator), as the listing of the compiler, and as
// the stored records of a program element.
//
// Stored layout (integer and string records of the element stream):
//   ints    state count, reduction count, action count, keyword count,
//           two-character operator count, one-character operator count,
//           comment pair count (at least 1)
//   per state:
//     int   entry count (transitions plus one)
//     per terminal transition, in terminal order: terminal, target, action
//     per rule transition, in rule order: terminal count + rule, target,
//           action
//     ints  -1, -(reduction index + 1), reduction action
//   per reduction: int length, int left side (terminal count + rule, -1
//           accept, -2 syntax error)
//   per action: int library, int function number, int parameter
//   strings keywords in number order, then the two-character operators
//           (each at most 1025 characters)
//   string  all one-character operators in number order
//   per comment pair: string start, string end (the default pair when none
//           was declared)
#ifndef COMPILER_BNFOUT_H
#define COMPILER_BNFOUT_H

#include <stdio.h>

#include "base/fileacc.h"

// The table module: `tabname` is the parser_tables object, tabname_actnames
// the routine name of each action entry; `origin` says how it was made. The
// header declares both and TABNAME_ROUTINES(X), X(routine) per action entry
// in action order, for building the routine array. -1 on a write error.
int bnf_emitcpp(FILE *out, const char *tabname, const char *header, const char *origin);
int bnf_emitheader(FILE *out, const char *tabname, const char *origin);

// The grammar without actions as a bison input: token i is T<i> with number
// 300 + i, rule r is n_<name>, the prefix of the parser's names is `prefix`.
int bnf_emitbison(FILE *out, const char *prefix);

// The listing of the tables. -1 on a write error.
int bnf_list(FILE *out);

// Where an action's function lives: library reference number (-1 for the
// program's own code) and function number; -1 when not found.
typedef int (*bnf_funclookup)(void *ctx, const char *name, int *library, int *function);

// Writes the stored tables; -1 on a write error (d_errstat says why) or a
// function that cannot be found (bnf_errstat internal error).
int bnf_store(ddb_handle h, bnf_funclookup lookup, void *ctx);

#endif
