// Rule code: what the rule loader (ruleload.cpp) and the evaluator
// (ruleeval.cpp) share. The loader builds expression trees from a rule's
// postfix program on the expression stack; the evaluator walks the same
// trees on the same stack.
//
// Node links (fields of rl_node_des, see rulesys_int.h):
//   type                  value type          first / next
//   20 intval             0                   - (ival and dval hold the value)
//   21 dblval             1                   -
//   22 strval             2                   - (index: string id)
//   23 varref             the variable's      - (index: variable id)
//   24 entry head         -1                  first field / next of the chain
//   25 condition          6                   condition root (shared, no parent)
//                                             / next of the chain
//   26 field              expression's        expression / next field
//   27 query              6                   first field (index: predicate,
//                                             ival: field count)
//   28 query variable     variable's          - / next field (index: variable)
//   29 query expression   expression's        expression / next field
//   32, 33 lor, land      6                   left / right
//   34, 35, 36, 38        6                   operand
//   37 lcut               6                   -
//   39..55 two operands   common (int for     left / right
//                         40..43)
//   46, 51, 52, 56, 57    operand's, cast or  operand
//                         attribute type
// Operator nodes (from 39 on) cache their value in ival, dval and index (a
// string result holds one reference) while `evaluated` is set; a change of
// a variable below clears the marks up the parent links.
#ifndef LAYOUT_RULECODE_INT_H
#define LAYOUT_RULECODE_INT_H

#include "layout/rules/rulesys_int.h"

#define RL_FORMAT 12            // format version of a rule element
#define RL_STRMAX 250           // characters of a string value in a rule
#define RL_EXSTKMAX 50          // expression stack
#define RL_RBSTKMAX 50          // block stack of the loader
#define RL_VLSTEP 20            // growth of the load variable map

// Opcodes of the rule program (node types where they make nodes).
enum {
    RL_OP_END = 0, RL_OP_SUBJ = 1, RL_OP_VDEF = 2, RL_OP_PRDEF = 3, RL_OP_PRDAT = 4,
    RL_OP_PREND = 5, RL_OP_PRFOR = 6, RL_OP_PRBLK = 7, RL_OP_PRBEND = 8,
    RL_OP_NOP = 16, RL_OP_SEP = 17, RL_OP_FNCEND = 18, RL_OP_SWAP = 19,
    RL_OP_INTVAL = 20, RL_OP_DBLVAL = 21, RL_OP_STRVAL = 22, RL_OP_VARREF = 23,
    RL_OP_PQUERY = 27, RL_OP_PQSET = 28, RL_OP_PQEXPR = 29,
    RL_OP_LOR = 32, RL_OP_LAND = 33, RL_OP_LNOT = 34, RL_OP_LMIN = 35, RL_OP_LMAX = 36,
    RL_OP_LCUT = 37, RL_OP_LEXPR = 38, RL_OP_ASSIGN = 39,
    RL_OP_CMPEQ = 40, RL_OP_CMPNE = 41, RL_OP_CMPGT = 42, RL_OP_CMPGE = 43,
    RL_OP_BOR = 44, RL_OP_BAND = 45, RL_OP_BNOT = 46, RL_OP_ADD = 47, RL_OP_SUB = 48,
    RL_OP_MUL = 49, RL_OP_DIV = 50, RL_OP_CHGSGN = 51, RL_OP_CAST = 52, RL_OP_MOD = 53,
    RL_OP_AMIN = 54, RL_OP_AMAX = 55, RL_OP_ONOT = 56, RL_OP_ATTR = 57,
    RL_OP_LAST = 57
};

// Data format errors of a rule element (status 135, number in rl_interr).
#define RL_FE_TAG 1000          // a value with another tag than expected
#define RL_FE_OLDFMT 1001       // element in the old untagged format
#define RL_FE_OPCODE 1002       // unknown opcode
#define RL_FE_NOSUBJ 1003       // an opcode before the first subject
#define RL_FE_VARTWICE 1004     // a load number defined twice
#define RL_FE_VARUNDEF 1005     // a load number this rule did not define
#define RL_FE_OPERANDS 1006     // two-operand opcode without two operands of one type
#define RL_FE_NOPRED 1007       // prdat outside a predicate definition
#define RL_FE_NOENTRY 1008      // a field to close without a current entry
#define RL_FE_PQSET 1009        // pqset outside a query
#define RL_FE_PQEXPR 1010       // pqexpr outside a query
#define RL_FE_LNOT 1011         // lnot without a logical operand
#define RL_FE_LOGIC 1012        // lor, land without logical operands
#define RL_FE_FUNC 1013         // pending function without a value operand
#define RL_FE_COND 1014         // prblk after prfor without a logical condition
#define RL_FE_ATTR 1015         // attr without a string operand
#define RL_FE_NOOPND 1016       // an opcode finds no operand on the stack
#define RL_FE_TYPE 1017         // a variable, cast or attribute type outside 0..2

// Internal errors of the loader and the evaluator (status 2).
#define RL_IE_LDELCOND 1011     // deleting an unused condition failed
#define RL_IE_LVAR 1012         // a mapped variable no longer exists
#define RL_IE_QCOMB 1007        // the queried object's combination is gone
#define RL_IE_QDELNODE 1008     // deleting the query's nodes failed
#define RL_IE_QDELPRED 1009     // taking the query's predicate out of its tables failed
#define RL_IE_QDELPSUBJ 1010    // releasing the subject of the query's predicate failed
#define RL_IE_QDELVAR 1022      // releasing the query's variables failed
#define RL_IE_QRESULT 1017      // a query variable without a value of its type
#define RL_IE_QITEM 1018        // an asked item of an unknown kind
#define RL_IE_CMPNODE 1019      // matching: not a query and an entry head
#define RL_IE_CMPLEN 1021       // matching: field lists of different length
#define RL_IE_SELRULE 1024      // selecting: a rule that does not exist
#define RL_IE_SELPRED 1025      // selecting: a broken predicate list
#define RL_IE_BINDTYPE 1029     // binding a value of unknown type
#define RL_IE_UNBIND 1031       // unbinding an unbound variable
#define RL_IE_EVALNODE 1038     // a node the evaluator cannot compute
#define RL_IE_NOTEVAL 1042      // an operator read before it was computed
#define RL_IE_UNBOUND 1043      // reading an unbound variable
#define RL_IE_INTOP 1044        // no such operator on ints
#define RL_IE_DBLOP 1045        // no such operator on doubles
#define RL_IE_STROP 1046        // no such operator on strings
#define RL_IE_BTKIND 1050       // backtrack entry of unknown kind
#define RL_IE_NOPARENT 1058     // a success to report without a parent
#define RL_IE_PARENT 1059       // a success reported to an unfit parent
#define RL_IE_STARTNODE 1062    // starting a node that is no query or operator
#define RL_IE_OPNODE 1065       // an operator entry that is no logical operator
#define RL_IE_LOR 1066          // a success reported to lor by a stranger
#define RL_IE_LAND 1067
#define RL_IE_LNOT 1068
#define RL_IE_LMIN 1069
#define RL_IE_LMAX 1070
#define RL_IE_LCUT 1071
#define RL_IE_LEXPR 1093
#define RL_IE_ATTRNAME 1094     // an attribute name that is no string

// One entry of the expression stack: a node and its evaluation state.
struct rl_exent {
    int node;
    int state;
};
extern rl_exent exstk[RL_EXSTKMAX];
extern int exstkn;

// Where the loader reads a rule program from: each call delivers the next
// value, or returns -1 with rl_errstat set (135 with 1000 for a value of
// another kind). The element layer is one source (ruleload.cpp); tests feed
// lists of values.
struct rl_loadsrc {
    int (*getint)(void *ctx, int *v);
    int (*getdbl)(void *ctx, double *x);
    int (*getstr)(void *ctx, char *buf, int limit);     // buf holds limit + 1
    void *ctx;
};

// Reads the version and the opcodes of rule `rule` from src and builds its
// content. 0 when `end` is reached. On failure -1 with the status, and what
// the load had added to the stores is removed again.
int rl_loadprog(const rl_loadsrc *src, rl_rule_des *rule);

// Loads rule `rule` from its class 1400 element in the open rule database
// h (the loader of rl_fetchrules). 134 with the name when the element is
// missing, 139 for another format version, 135 for damaged content, the
// mapped database status otherwise.
int rl_loadrule(ddb_handle h, rl_rule_des *rule);

// Deletes node id and every node below it (through first and next).
int rl_deltree(int id);

// Sets status 135 with format error number n; returns -1.
int rl_fmterr(int n);

#endif
