// Operand machinery of the compiler: the compile-time expression stack of the
// job record, the operator routines that fold constant operands at compile
// time or emit the instructions that compute the result at run time, the
// loads and stores of operands, and the type checks of operators,
// assignments and system-function arguments.
//
// An operand (expr_operand, compiler/wucsym.h) is reached by its kind:
//   1 int, 2 double, 3 char, 4 string, 5 index, 6 struct constant
//   7 user-function reference (number -1: NULL)
//   8 global, 9 local variable, 10 parameter (number = position)
//   11 a value already on the machine stack
// Kinds 7 to 11 are variables, 1 to 6 constants.
//
// Invariants:
//   1. A constant carries its value in every representation at once, and its
//      kind equals its type (wuc_castvalue); an empty string has no text.
//   2. A variable's pending count is the number of index values it has on
//      the machine stack below whatever was pushed after it; loading the
//      element (collapsing) removes them.
//   3. An operand whose value a routine drops leaves nothing of it on the
//      machine stack (its value and its pending indices are popped).
//   4. For the checks, a char with n > 0 dimensions is a string with n - 1,
//      and a string with -1 dimensions (one character of it) a char with 0.
#ifndef COMPILER_WUCALU_H
#define COMPILER_WUCALU_H

#include "compiler/ultables.h"
#include "compiler/wucsym.h"

#define WUC_KINT 1
#define WUC_KDBL 2
#define WUC_KCHR 3
#define WUC_KSTR 4
#define WUC_KIDX 5
#define WUC_KSTRUCT 6

namespace compiler {

// ---- Expression stack of curpp ----------------------------------------------------
// Pushes a normalised copy: 0 or -1 (memory).
int wuc_exstkpush(const expr_operand *op);
// The top (and the second) record; too few: fatal ERRINTERN, -1.
int wuc_exstkget1(expr_operand **top);
int wuc_exstkget2(expr_operand **top, expr_operand **second);
// Removes and frees the top record; nothing on an empty stack.
void wuc_exstkpop();

// ---- Operands ------------------------------------------------------------------------
// Makes a constant's representations agree with its type and its kind equal
// to its type; a non-constant loses its text. A type above 7 is ERRINTERN
// and the operand becomes int 0.
void wuc_castvalue(expr_operand *op);
int wuc_isconst(const expr_operand *op);
int wuc_isvar(const expr_operand *op);
int wuc_opiszero(const expr_operand *op);
int wuc_opisnonzero(const expr_operand *op);
int wuc_opisone(const expr_operand *op);
int wuc_opisminusone(const expr_operand *op);
int wuc_varsidentical(const expr_operand *a, const expr_operand *b);
// Byte comparison; no text is the empty string.
int wuc_strcmp(const char *a, const char *b);
// The type and dimensions the checks see (invariant 4).
void wuc_normtype(const expr_operand *op, int *type, int *dim);
int wuc_ntype(const expr_operand *op);
int wuc_ndim(const expr_operand *op);

// ---- Machine stack instructions (nothing below the threshold) ------------------------
int stackpush(int n);    // n >= 1: push n
int stackpop(int n);     // 1: popt; n >= 2: pop n
int stackswap(int n);    // 2: xchgt; n >= 3: swap n
int stackxchg(int n);    // 2: xchgt; n >= 3: xchg n

// ---- Loads and stores ------------------------------------------------------------------
// Emits the load of the operand. With collapse, an indexed element leaves only
// itself on the stack and the operand becomes kind 11 without pending
// indices; without, the indices stay below it and the operand is unchanged.
int wuc_deref1(expr_operand *op, int collapse);
// Loads left and right of a binary operation so that left lies below right.
int wuc_deref2(expr_operand *left, expr_operand *right, int commutative);
// On the top operand: loads a pending element. flag 1: the operand becomes the
// loaded value; flag 0: it stays (an assignment target) and the value is
// pushed above it as a second operand.
int wuc_aryderef(int flag);
// Stores the value on top of the machine stack into the operand.
int wuc_ref1(expr_operand *op);
// Pops what an operand holds on the machine stack: its value (kind 11, not
// void) and its pending indices.
int wuc_discard(const expr_operand *op);

// ---- Operators (operands on the expression stack; 0, or -1 when emitting fails) ----
int wuc_alu_or();
int wuc_alu_xor();
int wuc_alu_and();
int wuc_alu_shl();
int wuc_alu_shr();
int wuc_alu_add();
int wuc_alu_addstr();
int wuc_alu_sub();
int wuc_alu_mul();
int wuc_alu_div();
int wuc_alu_divr();
int wuc_alu_cmp(int opcode, int commutative, const char *text);
int wuc_alu_neg();
int wuc_alu_not();
int wuc_alu_bnot();
int wuc_alu_incr(int postfix, int *stored);
int wuc_alu_decr(int postfix, int *stored);
// Constant comparison primitives (left l, right r).
int wuc_alu_cmpeq(const expr_operand *l, const expr_operand *r);
int wuc_alu_cmpge(const expr_operand *l, const expr_operand *r);
int wuc_alu_cmpgt(const expr_operand *l, const expr_operand *r);
// A constant comparison by opcode (cmpeq .. cmpne): 1 or 0; another opcode is
// ERRINTERN "wuc_compare" and 0.
int wuc_compare(int opcode, const expr_operand *l, const expr_operand *r);

// ---- Checks (pass 2; report and go on) ---------------------------------------------------
void wuc_chklogexpr(const expr_operand *op, const char *text);
void wuc_chklogop(const expr_operand *op, const char *text);
void wuc_chkarithop(const expr_operand *op, const char *text);
void wuc_chkcmpop(const expr_operand *l, const expr_operand *r, const char *text, int arrays);
// Reports msg with arg when source cannot be assigned to target; returns 0.
int wuc_chkassign(const expr_operand *target, const expr_operand *source, int msg,
                  const char *arg);
// 0 when structures s1 and s2 are assignment compatible, else -1.
int chkstructassign(int s1, int s2);
// -1 when a constant argument lies outside a parameter's range.
int wuc_chkparrange(const expr_operand *op, int partype, int flags, const ul_parrange *range);

} // namespace compiler

#endif
