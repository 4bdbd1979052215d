// Rule compiler: reads a design rule source (".rul") and compiles every rule
// into a rule element of class 1400 in the rule database "krules.dat" of the
// program directory, one element per rule, and on request a listing (".lst")
// of the compiled code. The layout programs' rule system loads the elements
// by rule name and runs their code.
//
// What it keeps (ns_state, module-level in the program as ns_cur and handed
// to the action routines as their context):
//   - rules {id, name} and subjects {id, name}, each in a list sorted by name
//     with an index from id to list position; ids are given in order of
//     first appearance and never reused; a name seen again continues the
//     same rule or subject; one subject list serves all rules;
//   - variables and constants keyed by (subject id, name), sorted by subject
//     id then name, with an id index: {value, address (= the id), subject,
//     defined flag, binding level (-1 unbound), binding count, name};
//   - the code cells in emission order, each stamped with the rule, the
//     subject and the source line at which it was emitted;
//   - the expression stack of NS_STACKMAX values, the block level and the
//     alternative count of the condition being compiled, and the constant
//     mode of a "const" definition.
//
// Invariants:
//   1. A descriptor's id indexes its list position: tab.idx[id] < tab.n and
//      the descriptor there carries that id.
//   2. A value or cell owns its string (a heap copy) or holds none.
//   3. Every binding level is -1 or between 1 and the block level.
//
// Rule element (class 1400, named after the rule, written with replace):
//   int    12                    format version
//   per subject in subject id order that holds code of this rule:
//     int    1                   subj
//     string name (40)
//     per defined variable (not constant) of the subject, in id order:
//       int    2                 vdef
//       string name (40)
//       int    address
//       int    type (0 int, 1 double, 2 string)
//     the rule's code cells of the subject, in emission order, one value
//     each: int (int, opcode, address, typecode cells), float (double
//     cells), string (string cells, cut to 250 characters)
//   int    0                     end
//
// Opcodes and their operands (the cell that follows the opcode's cell):
//   0 end  1 subj str  2 vdef str int int  3 prdef str  4 prdat  5 prend
//   6 prfor  7 prblk  8 prbend  16 nop  17 sep  18 fncend  19 swap
//   20 intval int  21 dblval double  22 strval str  23 varref addr
//   27 pquery str  28 pqset addr  29 pqexpr  32 lor  33 land  34 lnot
//   35 lmin  36 lmax  37 lcut  38 lexpr  39 assign  40 cmpeq  41 cmpne
//   42 cmpgt  43 cmpge  44 bor  45 band  46 bnot  47 add  48 sub  49 mul
//   50 div  51 chgsgn  52 cast typecode  53 mod  54 amin  55 amax  56 onot
//   57 attr typecode
// Operators are postfix: they follow the code of their operands.
#ifndef COMPILERS_NORMSMIT_H
#define COMPILERS_NORMSMIT_H

#include <stdio.h>

#include "compilers/cmdframe.h"

namespace compilers {

#define NS_RULECLASS 1400
#define NS_RULEFILE "krules.dat"
#define NS_FORMAT 12
#define NS_MAXNAME 40          // identifiers, rule and subject names
#define NS_MAXNUM 40           // characters of a number
#define NS_MAXSTR 250          // characters of a stored string
#define NS_MAXFNAME 196        // characters of the source name
#define NS_STACKMAX 50         // values on the expression stack
#define NS_CELLSTEP 32         // growth of the cell list
#define NS_TABSTEP 20          // growth of the descriptor lists

// Value types and kinds.
enum { NS_INT = 0, NS_DBL = 1, NS_STR = 2 };
enum { NS_CONST = 0, NS_VAR = 1, NS_COMPUTED = 2 };

// Cell types.
enum { NS_CINT = 0, NS_CDBL = 1, NS_CSTR = 2, NS_COPC = 3, NS_CADDR = 4, NS_CTYPE = 5 };

// Opcodes.
enum {
    NS_OP_END = 0, NS_OP_SUBJ = 1, NS_OP_VDEF = 2, NS_OP_PRDEF = 3, NS_OP_PRDAT = 4,
    NS_OP_PREND = 5, NS_OP_PRFOR = 6, NS_OP_PRBLK = 7, NS_OP_PRBEND = 8, NS_OP_NOP = 16,
    NS_OP_SEP = 17, NS_OP_FNCEND = 18, NS_OP_SWAP = 19, NS_OP_INTVAL = 20,
    NS_OP_DBLVAL = 21, NS_OP_STRVAL = 22, NS_OP_VARREF = 23, NS_OP_PQUERY = 27,
    NS_OP_PQSET = 28, NS_OP_PQEXPR = 29, NS_OP_LOR = 32, NS_OP_LAND = 33, NS_OP_LNOT = 34,
    NS_OP_LMIN = 35, NS_OP_LMAX = 36, NS_OP_LCUT = 37, NS_OP_LEXPR = 38, NS_OP_ASSIGN = 39,
    NS_OP_CMPEQ = 40, NS_OP_CMPNE = 41, NS_OP_CMPGT = 42, NS_OP_CMPGE = 43, NS_OP_BOR = 44,
    NS_OP_BAND = 45, NS_OP_BNOT = 46, NS_OP_ADD = 47, NS_OP_SUB = 48, NS_OP_MUL = 49,
    NS_OP_DIV = 50, NS_OP_CHGSGN = 51, NS_OP_CAST = 52, NS_OP_MOD = 53, NS_OP_AMIN = 54,
    NS_OP_AMAX = 55, NS_OP_ONOT = 56, NS_OP_ATTR = 57, NS_OP_LAST = 57
};

// A value: a constant, a variable (its address in ival) or a computed
// value whose code has been emitted. The null value is all zero.
struct ns_value {
    double dval;
    int ival;
    char *sval;
    int type;
    int kind;
};

struct ns_rule {
    int id;
    char name[NS_MAXNAME + 1];
};

struct ns_subject {
    int id;
    char name[NS_MAXNAME + 1];
};

struct ns_var {
    ns_value val;              // constants: the value; variables: kind 1
    int addr;
    int subj;
    int defined;
    int level;                 // binding level, -1 unbound
    int count;                 // bindings in the current condition
    char name[NS_MAXNAME + 1];
};

struct ns_cell {
    double dval;
    int ival;
    char *sval;
    int type;
    int rule, subj, line;
};

// A sorted descriptor list with its id index.
struct ns_table {
    void **ptr;                // descriptors in key order
    int n, cap;
    int *idx;                  // id -> position in ptr
    int nidx, capidx;
};

struct ns_state {
    ns_table rules, subjects, vars;
    ns_cell *cells;
    int ncells, capcells;
    ns_value stack[NS_STACKMAX];
    int sp;
    int currule, cursubj;      // -1 before the first
    int blklevel, altcount;
    int constmode;
    int constreported;         // the constant's expression emitted code
    char constname[NS_MAXNAME + 1];
    char ident[NS_MAXNAME + 1]; // the name read last
};

extern ns_state ns_cur;

// The program's description for the frame.
extern const cf_program ns_program;

// Frees everything the state holds and empties it (current rule and
// subject -1).
void ns_reset(ns_state *st);

// Compiles the source file at path (or the text) into st: resets st,
// parses, prints every error. 0, or -1 after the error lines (nothing is to
// be written then).
int ns_readfile(ns_state *st, const char *path);
int ns_readtext(ns_state *st, const char *text);

// Writes the listing of st to f. 0, or -1 when a write failed.
int ns_listing(const ns_state *st, FILE *f);
// Writes one element per rule into the rule database at path (opened
// read/write, created when missing); elements of other rules stay. 0, or -1
// with d_errstat.
int ns_writerules(const ns_state *st, const char *path);

// Lookups for the writers and the tests: the descriptor of an id, or null.
const ns_rule *ns_rulebyid(const ns_state *st, int id);
const ns_subject *ns_subjbyid(const ns_state *st, int id);
const ns_var *ns_varbyid(const ns_state *st, int id);

// Names of opcodes and value types as the listing prints them; "?" for an
// unknown one.
const char *ns_opname(int op);
const char *ns_typename(int type);

// The rule compiler's own name check: the first blank-separated word, lower
// case; empty when any character is a control character, '.', '?', '*' or
// '$'.
void formename(char *name);

// The whole program: banner, arguments, read, listing, rules, closing line.
// 0 or -1.
int ns_main(int argc, char **argv);

} // namespace compilers

#endif
