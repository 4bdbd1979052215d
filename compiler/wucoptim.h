// The optimiser: rewrites the code list and symbol tables of a compiled job
// in place after both passes, before the caller mask, the listing, the checks
// and the store. It repeats a fixed sweep of passes until none reports a
// change, then merges equal constants and drops unused constants, structures
// and dynamically linked libraries.
//
// Boundaries of a job's lists:
//   first own cell (function, global, structure): the first item that does not
//       belong to a dynamically linked library (area of kind 0). No pass
//       touches items before it.
//   start of own code: pp->libcmdbase; cells between the first own cell and it
//       are the code of statically linked libraries.
//
// Module state (valid while wuc_optimize runs; reset by wuc_optinit):
//   the job, the boundaries above, read counts of globals and locals and use
//   counts of parameters (ints: the one-byte flags of the records are too
//   small), the function of every cell, the function-start mark of every
//   cell, and the number of cells removed but not yet squeezed out.
//
// Invariants between passes:
//   1. The code list holds no removed cell: every removal of a pass is
//      squeezed out (addresses, function ranges and the start of own code
//      renumbered) before the pass returns.
//   2. A cell's work word is the number of code-address operands, from the
//      first own cell on, that name it (its jump-target count).
//   3. Counts equal what a fresh count of the code gives: reads of a global
//      follow loadv or loadav from the first own cell on (every global of a
//      library output starts at 1, as all are exported); reads of a local
//      follow loads or loadas inside its function; a parameter's uses are its
//      operands inside its function.
// Within a pass, removed cells carry the kind WUC_DEADCELL; a jump to a
// removed cell lands on the next remaining one, and that cell already holds
// the removed cell's jump-target count.
#ifndef COMPILER_WUCOPTIM_H
#define COMPILER_WUCOPTIM_H

#include "compiler/wucprog.h"

#define WUC_DEADCELL 0xFF       // kind of a removed cell until the pass ends

namespace compiler {

// Set before libraries are loaded; the loader clears it when a statically
// linked library was stored without optimisation, and the constant passes
// then also rewrite that library code.
extern int allslloptim;

// The grammar section of the job being compiled, kept by the grammar
// compiler: whether there is one, and an action's index by function name and
// parameter (-2 when only the name is known, -1 when it is unknown).
extern int wuc_bnfflag;
int wuc_bnfgetactidx(const char *name, int param);

struct wuc_optstate {
    wuc_prog *pp;
    int firstcmd, firstufct, firstgvar, firststruct;
    int ndead;
    int *gread;           // per global
    int *lbase;           // per function: index of its first local in lread
    int *lread;           // reads of every function's locals, function by function
    int *pbase;           // per function: index of its first parameter in puse
    int *puse;
    int *cellfct;         // per cell: the function whose range holds it, -1
    unsigned char *fstart; // per cell: a function starts there
    int cap;              // cells the per-cell arrays hold
};
extern wuc_optstate wuc_opt;

// The job being optimised and one of its cells.
inline wuc_prog *wuc_optjob()
{
    return wuc_opt.pp;
}
inline wuc_cmd &wuc_optcell(int i)
{
    return wuc_opt.pp->cmdl[i];
}

// Clears the module state (freeing its arrays).
void wuc_optinit();

// The whole optimiser on a compiled job; progs lists the loaded programs and
// libraries of the run (to find the libraries a library names).
void wuc_optimize(wuc_prog *pp, wuc_prog **progs, int progn);

// ---- Reference bookkeeping (the job of wuc_opt) ---------------------------
// Counts every read, use and jump target afresh; 0, or -1 when memory ran
// out (reported).
int initrefs();
// Marks the referenced functions into ref (one byte per function): roots
// (non-static functions of a library output, grammar actions), functions
// named outside every function, and those named inside referenced ones.
// 0, or -1 when memory ran out.
int initufctrefs(const wuc_prog *pp, unsigned char *ref);
// Undoes the contribution of one cell: a global or local read, a parameter
// use, a jump target.
void removeref(int cell);
// Adds the contribution of one cell (the reverse of removeref).
void addref(int cell);

// ---- Removal ------------------------------------------------------------------
// Removes cells first .. last: references undone, jump-target counts handed
// to the next remaining cell. Deferred: the cells are squeezed out by
// wuc_squeeze. -1 (fatal internal error) for a cell before the first own one.
int wuc_removecmdrng(int first, int last);
int wuc_removecmd(int cell);
// Removes the instruction starting at cell with its operand.
int wuc_removeinstr(int cell);
// Rewrites the instruction at cell to opcode op with, when op takes one, the
// operand kind and value in its old operand cell (an instruction never
// grows); references follow.
void wuc_setinstr(int cell, int op, int kind, int value);
// Squeezes removed cells out of the list, renumbering addresses, function
// ranges and the start of own code, and counts afresh. 0 or -1.
int wuc_squeeze();
// Removes every nop opcode cell of own code.
int wuc_removenops();

// ---- Cell walking (removed cells are skipped) --------------------------------
// The first remaining cell at or after cell (the count when none).
int wuc_live(int cell);
// The instruction after the one starting at cell, the count at the end.
int wuc_nextinstr(int cell);
// The instruction before the one starting at cell, -1 before the first own cell.
int wuc_previnstr(int cell);
// The operand cell of the instruction at cell, -1 when its opcode has none.
int wuc_operand(int cell);
// Instruction at cell: opcode op.
bool wuc_isop(int cell, int op);
// Jump-target count of a cell.
int wuc_target(int cell);
// A function starts at the cell.
bool wuc_isfstart(int cell);

// ---- Searches ---------------------------------------------------------------
int wuc_findcmd1(const wuc_prog *pp, int kind, int value, int from, int to);
int wuc_findcmd2(const wuc_prog *pp, int opcode, int operand, int from, int to);
// Whether a code-address operand in cells from .. to targets a cell in low .. high.
bool findjumpinto(const wuc_prog *pp, int low, int high, int from, int to);
// Whether a cell in from .. to is a jump target (work word).
bool findjumpto(const wuc_prog *pp, int from, int to);
// The function that starts at the cell, -1.
int wuc_ufctstart(const wuc_prog *pp, int cell);
// Whether the instruction at cell loads a constant; *nonzero tells whether
// the constant is not 0, 0.0 or the empty string.
bool wuc_isloadconst(const wuc_prog *pp, int cell, int *nonzero);
// Compares the constant operand cells a and b (left, right) into *result
// (sign: below, equal, above): numbers by value, texts (a char as its
// one-character text) byte-wise; false when they are not comparable.
bool wuc_cmprefs(const wuc_prog *pp, int a, int b, int *result);
// The truth of comparison op (cmpeq .. cmpne; jumpeq tests equality) of the
// constant operand cells a and b (left, right) as the machine decides it at
// run time: a string on the left compares texts with a string or char and
// is false against anything else, a string on the right only is false, a
// double on either side gives the left value the tolerance |left| / 10^7,
// ints and chars compare exactly. False when op is no comparison.
bool wuc_cmpconst(const wuc_prog *pp, int a, int b, int op, int *truth);

// ---- Passes (each returns its number of changes) ------------------------------
int unrefbnf();
int unreffct();
int unreffctpars();
int unreffctvars();
int unrefgvars();
int constprop_ufct();
int constprop_gvars();
int constprop_lvars();
int unrefstruct();
int unrefdll(wuc_prog **progs, int progn);
int stepjumps();
int joinjumps();
int unreached_stmts();
int redundantpops();
int joinpops();
int joinpushes();
int redundantstkchg();
int redundantxchgt();
int constprop_jumps();
int constprop_cmps();
int algebraicopt();
int foldblocks();
// Merges equal string and double constants, then drops those no operand names.
void wuc_optconsts();

// Removes local i of function f, rewriting its instructions; the number of
// rewritten instructions.
int removelvar(int f, int i);

} // namespace compiler

#endif
