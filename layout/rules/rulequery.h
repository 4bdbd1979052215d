// Rule queries: asks one predicate of a subject for an object, over every
// rule the object carries. The answer is the number of matching entries
// (hits) and, for each asked field, its largest or smallest value over the
// hits.
//
// An entry is a fact with one value per field; an entry inside a conditional
// block holds once for every solution of the block's condition. Conditions
// ask other predicates and test values with or, and, negation as failure and
// a cut; the search backtracks through them like a small logic engine.
//
// Query item list (one item per field of the predicate, in field order,
// ended by an item of kind 0):
//   kind   meaning          value fields
//   1      given int        ival
//   2      given double     dval
//   3      given string     sval
//   4      asked int        answer in ival, and as double in dval
//   5      asked double     answer in dval
//   6      asked string     answer in sval: a heap copy the caller frees with
//                           m_free, null when nothing matched
// Given values match an entry's field of the same type: ints when equal,
// doubles within 0.01, strings when equal.
#ifndef LAYOUT_RULEQUERY_H
#define LAYOUT_RULEQUERY_H

#include "layout/rules/rulesys.h"

#define RL_QEND 0
#define RL_QINT 1
#define RL_QDBL 2
#define RL_QSTR 3
#define RL_QASKINT 4
#define RL_QASKDBL 5
#define RL_QASKSTR 6

struct rl_query_item {
    int kind;
    int ival;
    double dval;
    char *sval;
};

// Runs the query on object (class, id) (addressed as for rl_unregobject):
// predicate `pred` of subject `subj`, fields as in items. maxflag not 0:
// asked fields answer the largest value over the hits, else the smallest.
// *hits receives the number of hits. When the object's rules do not know
// the subject the answer is 0 hits with the items unchanged.
// Statuses: 3 bad argument, 136 no such object, 1 memory, 2 internal, 140
// an attribute callback failed. A failed query leaves nothing behind (no
// bindings, marks or stack); its answers are then undefined, asked strings
// null.
int rl_queryobjpred(int objclass, int id, const char *subj, const char *pred,
                    rl_query_item *items, int maxflag, int *hits);

#endif
