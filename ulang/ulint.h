// Interpreter internals shared by the loader, the machine and the calling
// convention: the system-function table, the index-access set, the
// termination hooks and the instruction budget.
#ifndef ULANG_ULINT_H
#define ULANG_ULINT_H

#include "ulang/ulfct.h"

extern ul_sysfct_fn uli_fcttable[UL_FCTMAX];
extern ul_idxfcts uli_idxset;
extern long uli_budget;          // 0: no limit
extern long uli_budgetleft;      // what the current run has left

// Sets the function table to ul_0 and the index set to the built-in one.
void uli_fctreset();
// Frees the UL global variables.
void uli_varreset();
// Runs the code of img from img->pc until the program counter reaches the
// end of code, or, after a return, equals stoppc; 0, or -1 after an error
// (uli_errstat set, img->pc at the failing instruction).
int uli_exec(ul_program_image *img, int stoppc);
// Fused instructions of img->xop (beyond the 58 opcodes).
#define ULI_XCMPJ 64             // load, loadint, compare, jumpz
#define ULI_XINCS 65             // load, incr/decr, store into the same slot
#define ULI_XDROP 66             // load, incr/decr, popt
#define ULI_XLKOP 67             // load, loadint, add/sub/mul/div/divr
#define ULI_XLOP 68              // load, add/sub/mul (the top is the left side)
#define ULI_XKOP 69              // loadint, add/sub/mul/div/divr
#define ULI_XLLCMPJ 70           // load, load, compare, jumpz
#define ULI_XNIP 71              // xchgt, popt
#define ULI_XALOAD1 72           // loadint 1, loadav/loadas, xchgt, popt
#define ULI_XASTORE1 73          // loadint 1, storeav/storeas, popt
#define ULI_XJINC 74             // jump to: load, incr/decr, store, jump
#define ULI_XSTJ 75              // stores/storev, jump
#define ULI_XLALOAD 76           // load, loadint 1, loadav/loadas, xchgt, popt
#define ULI_XASTOREK 77          // load, loadint, loadint 1, storeav/storeas, popt
#define ULI_XLLOP 78             // load, load, add/sub/mul
#define ULI_XLLOPS 79            // load, load, add/sub/mul, stores/storev
#define ULI_XEND 80              // past the last cell: the run ends
// Decodes img's code into img->xop; 0, or -1 when out of memory.
int uli_fuse(ul_program_image *img);
// Pushes a frame (value-stack base, return address); -1 with error 7 at
// the frame limit or -1 out of memory.
int uli_pushframe(ul_program_image *img, int base, int retpc);

#endif
