// Expression code generation: the parse actions of literals, names,
// operators, assignments, the conditional and short-circuit operators,
// subscripts and members, and the state that statements and calls share
// with them.
//
// Module state (reset by wuc_exprinit at the start of each pass):
//   curexprlev     expression level: raised by every parenthesis and
//                  argument list; each level has its own "||" and "&&"
//                  chains, marked by labels of kind 18 and 20
//   sideeffect     the expression has an assignment, call or increment;
//                  cleared at each expression end
//   idxctrll       one entry per enclosing forall statement, innermost last
//                  (at most WUC_MAXFORALL)
//   fctl           one record per function call whose arguments are being
//                  read, innermost last
//
// Invariant: a chain label (kind 19 or 21) of a level lies above that
// level's mark; at level 0 the bottom of the label stack is the mark.
#ifndef COMPILER_WUCEXPR_H
#define COMPILER_WUCEXPR_H

#include "compiler/wucalu.h"

#define WUC_MAXFORALL 19         // nested forall statements
#define WUC_MAXSTRING 1024       // characters of a string literal

namespace compiler {

struct wuc_idxctrl {
    int kind, number, idxtype;         // loop variable
    int ofkind, ofnumber, ofidxtype;   // "of" variable; ofidxtype -1: none
};

struct wuc_fctctl {
    int number;              // function number, -1 when not found
    int argn;                // arguments read so far
    int level;               // expression level of the argument list
    unsigned char sys;       // a system function
};

extern int curexprlev;
extern int sideeffect;
extern wuc_idxctrl idxctrll[WUC_MAXFORALL];
extern int idxctrln;
extern wuc_fctctl *fctl;
extern int fctn, maxfct;

// Clears the expression state (and frees the call stack).
void wuc_exprinit();

// Literal converters. wuc_atonum: 0, -1 (more than 40 characters) or -2
// (syntax); *type 1 int or 2 double. wuc_atochr: 0 or -1.
int wuc_atonum(const char *text, int *type, int *ival, double *dval);
int wuc_atochr(const char *text, signed char *c);
int isoctconst(const char *text);
int ishexconst(const char *text);
// Removes leading and trailing blanks in place.
void remspaces(char *text);

// The operand cell of a jump about to be emitted, or -1 when no code is
// stored (its label then resolves nothing).
int wuc_jumpcell();
// The exit of a condition: a label of the kind for a jump taken when the
// condition (cond -1: tested at run time, 1 or 0: constant) fails; a
// condition that never holds flags its label (the code after it is dead).
int wuc_exitjump(int kind, int cond);

// The forall entry whose loop variable the operand is (kind, number, index
// type), innermost first, or -1.
int wuc_findloopidx(const expr_operand *op);
// Converts the value on top of the stack for a store into target (pass 2):
// `cast` when the types differ, the position conversion of a forall loop
// variable with "of" when an index value is stored.
int castassign(const expr_operand *target, const expr_operand *source);
// Reports an assignment to the loop variable of an enclosing forall.
void chkloopidxdest(const expr_operand *target);

// Machine stack value records of function calls.
int pushfunction(int number, int argn, int sys, int level);
void popfunction(int *number, int *argn, int *sys);

// Argument ends of calls (wuccall.cpp).
int funcpars();
int funcparu();

} // namespace compiler

#endif
