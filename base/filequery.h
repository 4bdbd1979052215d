// Query evaluation of the relational tables: the condition and the field
// list that the SQL parser builds for a select or delete, their resolution
// against the statement's tables (filerel.h), type checks and folding of
// constant arithmetic, index access, nested-loop joins and the delivery of
// selected fields to the statement's callback.
//
// Building (in the parser's order): operands go onto the term stack
// (du_arend(0) after the pending value or du_settermfield), operators take
// the top term as their left side (du_arop) and their right side when they
// close (du_arend(op)); a comparison takes the single term on the stack as
// its left side (du_cmpop) and then its right side (du_cmpend); finished
// comparisons go onto the condition stack (du_exprend(1)), which AND, OR and
// NOT combine in the same way. The stacks grow as needed: how deep a
// statement may nest is the parser's limit.
//
// Selection: an index answer is a list of candidate rows, never taken on
// trust: every candidate is checked against the whole condition before it
// is delivered or deleted. NEXTTO and PREVTO hold only through an index: a
// comparison of that kind is true for a candidate row exactly when its own
// index answer lists the row, and false when the condition is evaluated row
// by row.
//
// Invariants:
//   1. curtermn and curexprn are the top indexes of the stacks, -1 empty; a
//      statement's condition is complete when the term stack is empty and
//      the condition stack holds one node.
//   2. After du_resolve, every field leaf names (table position, field
//      position) of tabl, and no operator node has a literal on each side.
#ifndef BASE_FILEQUERY_H
#define BASE_FILEQUERY_H

#include "base/filerel.h"

// A field named by a statement, resolved to positions in tabl.
struct du_fieldref {
    char table[DDB_MAXNAME + 1];    // qualifier, empty for none
    char field[DDB_MAXNAME + 1];
    int tpos, fpos;                 // -1 until resolved
};

// Term node: a value leaf (op 0: a literal, or a field when isfield) or an
// operator DU_OPADD..DU_OPLOWER (UPPER and LOWER use the left side only).
struct du_term {
    int op;
    du_term *left, *right;
    du_value val;                   // a literal's value; an operator's last result
    int isfield;
    du_fieldref ref;
    int kind;                       // DU_T* after the type check
    int strcap;                     // bytes held at val.str by an operator's results
};

// Comparison: DU_CMP* ("<" and "<=" stored turned around as ">" and ">=").
struct du_comp {
    int op;
    du_term *left, *right;
};

// Condition node.
#define DU_XCOMP 1
#define DU_XAND 2
#define DU_XOR 3
#define DU_XNOT 4
struct du_expr {
    int kind;
    du_expr *left, *right;          // NOT uses the left
    du_comp comp;                   // of a DU_XCOMP node
    du_itemlist list;               // index answer: candidate rows of tabl[listtab]
    int listtab;                    // -1: no list
};

extern du_term **curterm;
extern int curtermn, curtermcap;
extern du_expr **curexpr;
extern int curexprn, curexprcap;
extern du_comp curcomp;
extern du_fieldref curfield;
extern du_fieldref *sell;           // selected fields; none selects every field
extern int selln, sellcap;

// ---- Building ---------------------------------------------------------------

// The pending field name (table may be null or empty).
int du_setfield(const char *table, const char *field);
// Appends the pending field to the selection list.
int du_addselfield();
// The pending field becomes the pending operand.
int du_settermfield();
// op 0: pushes a leaf with the pending operand; DU_OPADD..DU_OPMOD: the top
// term becomes the right side of the operator below it; UPPER, LOWER: nothing.
int du_arend(int op);
// A new operator node takes the top term as its left side and its place.
int du_arop(int op);
// The single term on the stack becomes the pending comparison's left side
// (status 1 with more or fewer terms), then its right side.
int du_cmpop(int op);
int du_cmpend();
// op 1 pushes the pending comparison; DU_XAND, DU_XOR: the top condition
// becomes the right side of the node below it.
int du_exprend(int op);
// DU_XAND, DU_XOR: a new node takes the top condition as its left side;
// DU_XNOT wraps the top condition.
int du_exprop(int op);

void du_freeexpression();
void du_freeselection();

// ---- Running ----------------------------------------------------------------

// Resolves the fields of the condition and the selection list, checks the
// types and folds constant arithmetic (statuses 260 to 263).
int du_resolve();
// Selects the rows of the statement's tables that the condition (if any)
// holds for and hands every selected field of each to the callback.
int du_outtabs(ddb_handle h);
// Deletes the rows of the statement's only table that the condition holds
// for (259 with more tables, 268 when there is none).
int du_delwhere(ddb_handle h);

// Frees everything built (tests).
void du_queryreset();

#endif
