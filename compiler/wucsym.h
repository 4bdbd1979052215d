// Symbol records of the compiler's job record and the look-ups and creators
// that work on them: global and local variables, user functions with their
// parameters, type definitions, structures with their members, macros, and
// the compile-time operand record that variables and macros carry as value.
//
// Declarations are entered in pass 1 only; pass 2 finds them again and only
// completes the per-symbol flags and addresses.
//
// Invariants (all on the job record curpp):
//   1. Own globals (from libgvarbase on) are sorted by (storage class, name)
//      and own functions (from libufctbase on) likewise; their pos field
//      equals their index in the list.
//   2. Global typedefs, macros, locals and local typedefs are sorted by name;
//      a macro's pos equals its index.
//   3. Structures are appended: a structure's number is its position.
//      Parameters and members keep declaration order.
//   4. Every symbol names the code area in which it was declared; an area
//      below the first own area belongs to a library.
#ifndef COMPILER_WUCSYM_H
#define COMPILER_WUCSYM_H

#include "compiler/wucprog.h"

#define WUC_MAXIDENT 40          // characters of an identifier
#define WUC_NOADDR 0x100000      // start and end address until known

// Type codes of values and operands.
#define WUC_TVOID 0
#define WUC_TINT 1
#define WUC_TDBL 2
#define WUC_TCHR 3
#define WUC_TSTR 4
#define WUC_TIDX 5
#define WUC_TSTRUCT 6
#define WUC_TFCT 7               // function reference or NULL

// Operand kinds.
#define WUC_KNONE 0              // no value (a macro without value)
#define WUC_KFCT 7
#define WUC_KGVAR 8
#define WUC_KLVAR 9
#define WUC_KPAR 10
#define WUC_KSTACK 11            // on the run-time stack (also: a stand-in)

namespace compiler {

struct expr_operand {
    double dval;
    char *sval;              // owned text; empty is null
    int dim;                 // dimensions still to index
    int pending;             // index values pushed for a pending access
    int accstart, accend;    // code positions of an indexed access (-1 none)
    int number;              // variable/parameter/function number, pool index
    int ival;                // int value; index type or structure number
    signed char cval;
    unsigned char type;
    unsigned char kind;
};

struct wuc_var {
    expr_operand val;        // type, kind, dim, ival (index/struct number), number = pos
    int storeclass;          // 1 static (locals carry 1)
    int area;
    unsigned char assigned;
    char name[1];
};

struct wuc_ufct_par {
    int idxnum;              // index type or structure number, -1
    int cleared;
    int dim;
    unsigned char declared;
    unsigned char type;
    unsigned char modified;
    char name[1];
};

struct wuc_typedef {
    int type;
    int idxnum;
    int dim;
    char name[1];
};

struct wuc_ufct {
    wuc_ufct_par **parl;     int maxpar, parn;
    wuc_var **varl;          int maxvar, varn;
    wuc_typedef **typedefl;  int maxtypedef, typedefn;
    int area;
    int storeclass;
    int start, end;          // WUC_NOADDR until known
    int idxnum;              // result index type or structure number, -1
    int dim;
    unsigned char defined;
    unsigned char type;      // result type, 1 until set
    char name[1];
};

struct wuc_member {
    int type;
    int idxnum;
    int cleared;
    int dim;
    char name[1];
};

struct wuc_struct {
    wuc_member **memberl;    int maxmember, membern;
    int number;
    int cleared;
    unsigned char referenced;
    int area;
    char name[1];
};

struct wuc_macro {
    expr_operand val;        // kind 0: no value
    int pos;
    unsigned char defined;
    char name[1];
};

// ---- Operands --------------------------------------------------------------
// Frees the operand's text.
void wuc_freevalue(expr_operand *op);
// An empty operand of that kind (number -1, access positions -1).
void wuc_clearvalue(expr_operand *op, int kind);
// Copies every field, the text duplicated. 0 or -1.
int wuc_copyvalue(const expr_operand *from, expr_operand *to);

// ---- Look-ups (position or -1) -----------------------------------------------
int wuc_findgvar(const char *name, int storeclass, int *pos);
int wuc_findufct(const char *name, int storeclass, int *pos);
int wuc_findufctpar(const char *name, const wuc_ufct *fp);
int wuc_findufctvar(const char *name, const wuc_ufct *fp, int *pos);
int wuc_findltypedef(const char *name, const wuc_ufct *fp, int *pos);
int wuc_findgtypedef(const char *name, int *pos);
int wuc_findstruct(const char *name);
int wuc_findmember(const wuc_struct *sp, const char *name);
int wuc_findmacro(const char *name, int *pos);
// A system function (*sys 1), else a user function, non-static before static.
int wuc_findfct(const char *name, int *sys);

// ---- Creators (pass 1; no error reports) -----------------------------------
// Each returns the record's position, or -1 after a fatal memory or list error.
int wuc_gcgvar(const char *name, int storeclass);
int wuc_gcufct(const char *name, int storeclass);
int wuc_gcufctpar(wuc_ufct *fp, const char *name);
int wuc_gcufctvar(wuc_ufct *fp, const char *name);
int wuc_gcgtypedef(const char *name, int type, int idxnum, int dim);
int wuc_gcltypedef(wuc_ufct *fp, const char *name, int type, int idxnum, int dim);
int wuc_gcstruct(const char *name);
int wuc_gcmember(wuc_struct *sp, const char *name, int type, int idxnum, int dim);
int wuc_gcmacro(const char *name);

// ---- Job list ----------------------------------------------------------------
// A job list is sorted by (kind, name); a (kind, name) pair occurs once.
// Binary search: the position or -1, *pos where it would be inserted.
int wuc_findprog(int kind, const char *name, wuc_prog *const *list, int count, int *pos);
// The position of the record of that kind and name, inserted when new; kind
// above 9 is the fatal ERRINTERN "wuc_gcprog". -1 on failure.
int wuc_gcprog(wuc_prog ***list, int *count, int *capacity, int kind, const char *name);
// Frees the record at pos with everything it owns and closes the gap.
void wuc_delprog(wuc_prog **list, int *count, int pos);

// Frees a function record with its parameters, locals and typedefs.
void wuc_freeufct(wuc_ufct *f);

// Frees every symbol record of the job (the linker gives each source its own
// copies of the library symbols), emptying the lists.
void wuc_freesymbols(wuc_prog *pp);

} // namespace compiler

#endif
