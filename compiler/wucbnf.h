// The grammar section of the job being compiled ("#bnf"): its parse actions
// are among the generated routines (wucparse.h); the generator's state lives
// in ulsyntax/bnfgen.h. wuc_bnfflag and wuc_bnfgetactidx are declared with
// the optimiser, which uses them.
#ifndef COMPILER_WUCBNF_H
#define COMPILER_WUCBNF_H

#include <stdio.h>

#include "base/fileacc.h"
#include "compiler/wucoptim.h"
#include "compiler/wucprog.h"

namespace compiler {

// No section, no tables: called at the start of every job.
void wuc_bnfinit();

// The listing of the tables (states, actions, keywords, operators, comment
// pairs). -1 on a write error.
int wuc_bnflist(FILE *out);

// Writes the stored tables of the section into the open element: 0; -1 on a
// write error (d_errstat says why, nothing reported); -2 after an action
// function that the job does not hold (reported as a fatal internal error).
int wuc_bnfstore(ddb_handle h, const wuc_prog *pp);

} // namespace compiler

#endif
