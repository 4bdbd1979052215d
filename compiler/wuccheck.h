// Last steps before a compiled job is stored: the caller mask (in which
// interactive programs the result may run) and the checks of the final code
// (structure and stack depth, division by a constant zero, functions that
// never return, unconditional self-recursion).
//
// The caller mask is the AND of the masks of every system function, index
// type and index member that live code uses; 0xFFFF when nothing restricts
// it. Live code is every cell outside functions and every cell of a
// function that is referenced: called or named by a live cell, or "main".
// The work word of each cell holds its live flag while the mask is computed.
#ifndef COMPILER_WUCCHECK_H
#define COMPILER_WUCCHECK_H

#include "compiler/wucprog.h"

#define WUC_MAXSTACKDEPTH 0xFFFFF    // simulated stack depth of the check

namespace compiler {

// Computes the caller mask into pp->callermask.
void wuc_proggetcaller(wuc_prog *pp);

// All checks in order; 0, or -1 after an error has been reported.
int wuc_progcheck(wuc_prog *pp);
int wuc_checkdivzero(wuc_prog *pp);
int wuc_checkloops(wuc_prog *pp);
int wuc_checkreccall(wuc_prog *pp);

// The function whose start-to-end range holds the cell, or -1.
int pcinufct(const wuc_prog *pp, int cell);
// Sets the source name of messages to the name of the cell's code area
// (empty when the cell or its area is out of range).
void setsfname(const wuc_prog *pp, int cell);

} // namespace compiler

#endif
