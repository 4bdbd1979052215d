// System functions: how the machine's `calls` instruction reaches the
// functions of the interpreter and of the host program, how they read their
// arguments, give their result, write reference arguments, fail and call
// back into the User Language program; the index-type access functions; the
// UL global variables, which outlive every program run.
//
// Function table: UL_FCTMAX entries by function number (the numbers and the
// parameter rows are the shared tables of compiler/ultabdata.h, ul_sysfct).
// uli_init makes every entry unavailable (error 10 when called) except the
// interpreter's own functions of the UL global variables (vardelete 454,
// varget 455, varset 456), which it enters itself. A family of
// functions enters itself with uli_regfcts; an entry is taken only when the
// shared row offers the function to the running program's caller type
// (ul_sysfct[n].callermask & uli_callertype), so a program never reaches a
// function its host does not offer. uli_regcommon enters the families that
// every interactive program and the test host offer.
//
// Calling a system function f (instruction calls):
//   1. The arguments lie on the value stack, the first on top. Argument k
//      (1-based) is uli_exstkget(img, k); null beyond the bottom of the
//      stack. There is no count of the arguments actually passed: a varargs
//      function (fprintf, sprintf, ...) knows its count from its own
//      arguments (the format). Pointers from uli_exstkget stay valid for
//      the whole call, across pushes and callbacks.
//   2. The result is prepared as int 0 and passed in; the function sets it
//      with the uli_set* functions of ulvalue.h. It is then converted to
//      the row's result type and pushed (a string result's block moves).
//   3. A reference parameter (mode UL_PASSREF) is changed in place with the
//      uli_set* functions on its argument value; after the call the machine
//      converts it back to the declared type (an int parameter set to a
//      double comes back truncated), and the compiled code stores it back
//      into the variable.
//   4. The function returns 0 (ordinary failures go into the result, mostly
//      int -1), or -1 to stop the run: uli_errstat set by the function
//      (-1 out of memory, 17..19 file errors, ...), or left 0, which becomes
//      error 9. uli_curpc records the program counter.
//   5. A callback parameter (mode UL_PASSFCT) holds a user-function number.
//      uli_callback checks it and calls it with int arguments (or
//      uli_fctcall after pushing arguments of any type).
#ifndef ULANG_ULFCT_H
#define ULANG_ULFCT_H

#include "compiler/ultabdata.h"
#include "ulang/uliutil.h"

// A system function: the running image and the prepared result.
typedef int (*ul_sysfct_fn)(ul_program_image *img, ul_value *result);

struct ul_fctentry {
    int number;                  // function number 0 .. UL_FCTMAX - 1
    ul_sysfct_fn fn;
};

// Enters n functions of a family. 0, or -1 (uli_errstat -2) when a number
// is out of range (nothing entered then).
int uli_regfcts(const ul_fctentry *tab, int n);
// The function of number f in the current table (ul_0 when unavailable).
ul_sysfct_fn uli_getfct(int f);
// The unavailable function: sets uli_errstat 10 and returns -1.
int ul_0(ul_program_image *img, ul_value *result);
// Enters the families common to all programs (standard functions and the
// others every program offers); hosts call it after uli_init.
int uli_regcommon();

// ---- Stack access -------------------------------------------------------------

// The n-th value from the top (1 = top), null when n < 1 or n > count.
ul_value *uli_exstkget(ul_program_image *img, int n);
// Pushes a copy of the value converted to its type byte: 0; -1 out of
// memory; -2 with uli_errstat 7 when the stack is full.
int uli_exstkpush(ul_program_image *img, const ul_value *v);
// Pops and releases the top value (nothing when empty).
void uli_exstkpop(ul_program_image *img);
// Pops n values.
void uli_popstack(ul_program_image *img, int n);
// Values on the stack.
int uli_stackcount(ul_program_image *img);

// ---- Callbacks ----------------------------------------------------------------

// Runs user function f: the caller has pushed its arguments (the first on
// top); the result is left on top. 0, or -1 with uli_errstat (12 no such
// function, 6 too few values, or the error of the run).
int uli_fctcall(ul_program_image *img, int f);
// Checks a callback number for a function that passes nargs values:
// 1 usable; 0 absent (outside the program's function table); -1 with
// uli_errstat 13 (result type not int) or 14 (more parameters than nargs).
int uli_checkcallback(ul_program_image *img, int f, int nargs);
// Calls callback f with the nargs values of args (args[0] its first
// parameter), reads its int result into *result and pops everything it
// pushed. 0, or -1 with uli_errstat (12, 13, 14 or the error of the run).
int uli_callback(ul_program_image *img, int f, int nargs, const ul_value *args, int *result);

// ---- Index types ----------------------------------------------------------------

// The five index-access functions of the host program (the layout set, the
// schematic set, or the built-in set that serves only GLOBALVAR). Each
// returns 0, or -1 to stop the run. ctx is the pointer given with the set.
//   castoiv  (outer type, outer index, target type, value, result)
//   getidx   (type, cursor, result): the next index after cursor (a
//            negative cursor starts), -1 when none
//   getidxof (outer type, outer index, inner type, cursor, result)
//   loadiv   (type, index, member, value): fills the member's value
//   loadoiv  (outer type, outer index, inner type, inner index, member,
//            value)
// The machine gives the filled value the member's type from the shared
// index-type rows (ul_sysidx) and converts it.
struct ul_idxfcts {
    int (*castoiv)(void *ctx, int ot, int oi, int tt, int v, int *res);
    int (*getidx)(void *ctx, int t, int cursor, int *res);
    int (*getidxof)(void *ctx, int ot, int oi, int it, int cursor, int *res);
    int (*loadiv)(void *ctx, int t, int i, int member, ul_value *v);
    int (*loadoiv)(void *ctx, int ot, int oi, int it, int ii, int member, ul_value *v);
    void *ctx;
};
// Installs the host's set (copied); null restores the built-in set.
void uli_setidxfcts(const ul_idxfcts *set);

// ---- UL global variables ------------------------------------------------------

// Sorted by name; they survive program runs, loads and unloads and are
// emptied by uli_init.
// 0; -1 missing or empty name; -2 a type other than int, double, char or
// string (nothing stored).
int ul_varset(const char *name, const ul_value *v);
// 0 and *v a copy of the stored value; -1 no such variable; -2 v is not
// void and of another type (v unchanged).
int ul_varget(const char *name, ul_value *v);
// 0 when removed, -1 when there was none.
int ul_vardelete(const char *name);
// Index type GLOBALVAR: member 0 NAME (string), 1 TYP (int); an index
// outside the list leaves the value as it is. 0.
int idx_loadglobalvar(int index, int member, ul_value *v);
// Number of UL global variables.
int uli_globvarcount();

#endif
