// Stores of the rule system, shared by the registry (rulesys.cpp), the rule
// loader and the evaluator.
//
// Identifier tables. Every kind of descriptor lives in one `rl_idtab`: a
// pointer table kept sorted by the kind's key, and an id table mapping each
// stable id to the descriptor's current position (-1 a free id).
// Descriptors refer to each other only by id. A new descriptor takes the
// lowest free id (or the id table grows by one) and is inserted at its
// sorted position; deleting one frees its id and closes the gap.
//
//   kind         key                                    table (pointer, id)
//   subject      name                                   subjtab (subjl, sjidxl)
//   string       text                                   strtab  (stringl, stidxl)
//   rule         name                                   ruletab (rulel, rlidxl)
//   predicate    subject id, name, rule id              predtab (predl, pridxl)
//   variable     subject id, name                       vartab  (varl, vaidxl)
//   node         type; int, double, string (by its      nodetab (nodel, noidxl)
//                position in strtab) values; the
//                variable id of a reference (23)
//   object       bucket, class, external id             objtab  (objectl, obidxl)
//   combination  rule id list, a prefix sorting first   combtab (combl, coidxl)
// Names and texts compare in byte order (strcmp). Nodes of one type with
// equal keys sit in creation order.
//
// Subjects, strings, rules, predicates and variables are heap blocks (head
// and name). Nodes, objects and combinations are slots of 200-slot blocks:
// a block holds the slots, its links (previous, next), its free count, the
// head of its free chain and an in-use byte per slot; every slot knows its
// block's index in `smeml`. The blocks with free slots form a list ordered
// by ascending free count headed by `smemfreeidx`, so a slot is taken from
// the fullest block that has room, and a block goes back to the heap as soon
// as all its slots are free.
//
// Object directory: objhashtab[h] is the position in objtab where bucket h
// begins (bucket 522 ends at the end of the table); the bucket of (class c,
// external id e) is (c' * 7253 + e' * 2503) mod 523 with c', e' the low 16
// bits taken unsigned. Lookups binary-search one bucket's range.
//
// Reference counts: a subject counts its predicates and variables; a string
// every node (type 22, and an evaluated operator of value type string) and
// query result holding it; a rule the combinations containing it; a variable
// the nodes referring to it (types 23, 28) and the query that created it.
// Subjects, strings and variables whose count drops to 0 are deleted.
//
// Invariants:
//   1. tab.idxl[d->id] is the position of d in tab.ptrl; the pointer table
//      is sorted by the kind's key.
//   2. The predicates of one subject and name are contiguous and share one
//      group id, the id of one of them.
//   3. A combination's rule ids and object ids are ascending, without
//      repeats; every object of a combination names it.
//   4. objhashtab is non-decreasing and objtab sorted by bucket first.
#ifndef LAYOUT_RULESYS_INT_H
#define LAYOUT_RULESYS_INT_H

#include "base/filesys.h"
#include "layout/rules/rulesys.h"

#define RL_TABSTEP 20           // growth of the pointer and id tables
#define RL_BLKSLOTS 200         // slots per block
#define RL_BLKTABSTEP 100       // growth of smeml
#define RL_NBUCKETS 523         // object directory
#define RL_COMBOBJSTEP 10       // growth of a combination's object list

// Internal error numbers of the stores and the registry.
#define RL_IE_NOSLOT 1000       // head block without a free slot
#define RL_IE_BADSLOT 1001      // slot not in its block or not in use
#define RL_IE_NODES 1002        // an id that names no descriptor
#define RL_IE_UNREGCOMB 1003    // unregistering: the combination step failed
#define RL_IE_UNREGOBJ 1004     // unregistering: the object step failed

// Node types (the rule opcodes that make nodes).
#define RL_NT_INT 20
#define RL_NT_DBL 21
#define RL_NT_STR 22
#define RL_NT_VARREF 23
#define RL_NT_HEAD 24
#define RL_NT_COND 25
#define RL_NT_FIELD 26
#define RL_NT_QUERY 27
#define RL_NT_QSET 28
#define RL_NT_QEXPR 29
#define RL_NT_OPER 40           // operators from here on cache their value

// Value types.
#define RL_VT_NONE -1
#define RL_VT_INT 0
#define RL_VT_DBL 1
#define RL_VT_STR 2
#define RL_VT_LOGIC 6

struct rl_idtab {
    void **ptrl;                // descriptors in key order
    int ptrn, ptrcap;
    int *idxl;                  // id -> position, -1 free
    int idxn, idxcap;
    int inspos;                 // where the last failed lookup would insert
};

struct rl_subj_des {
    int id;
    int refs;                   // predicates and variables of the subject
    char name[1];
};

struct rl_str_des {
    int id;
    int refs;
    char text[1];
};

struct rl_rule_des {
    int id;
    int firstpred;              // head of the rule's predicate list, -1
    int refs;                   // combinations holding the rule
    unsigned char loaded;
    char name[1];
};

struct rl_pred_des {
    int id;
    int plain;                  // first plain entry (node id), -1
    int cond;                   // first conditional entry (node id), -1
    int subj;
    int rule;                   // -1: the temporary predicate of a query
    int group;                  // id of one predicate of the same subject
                                // and name
    int next, prev;             // predicate list of the rule
    unsigned char selected;
    char name[1];
};

struct rl_var_des {
    int id;
    int refs;
    int value;                  // node id of the current value, -1 unbound
    int type;                   // -1 unknown, else a value type
    int subj;
    int depth;                  // values on the chain
    char name[1];
};

struct rl_node_des {
    double dval;
    int ival;
    int index;                  // string id (22), variable id (23, 28),
                                // predicate id (27), cached string of an
                                // evaluated operator
    int type;
    int vtype;
    int id;
    int rule;                   // the rule that loaded it, -1 a query's
    int next;                   // following entry, right operand
    int first;                  // left or only operand, first field
    int parent;                 // user of this node, -1
    int evaluated;
};

struct rl_obj_des {
    int extid;
    int objclass;
    int id;
    int comb;                   // combination id, -1 none
    rl_attrfunc attrfn;
};

struct rl_comb_des {
    int *rulel;                 // ascending rule ids (owned)
    int rulen;
    int *objl;                  // ascending object ids (owned)
    int objn, objcap;
    int id;
};

// One slot of a slot block; a free slot's first int links the next free
// slot (-1 ends the chain).
struct rl_slot {
    union {
        rl_node_des node;
        rl_obj_des obj;
        rl_comb_des comb;
        int freenext;
    } u;
    int blk;                    // index of the slot's block in smeml
};

struct rl_smemblk {
    rl_slot slot[RL_BLKSLOTS];
    int prev, next;             // list of blocks with free slots
    int nfree;
    int firstfree;              // head of the free chain, -1
    unsigned char inuse[RL_BLKSLOTS];
};

extern int rl_initdone;
extern rl_idtab subjtab, strtab, ruletab, predtab, vartab, nodetab, objtab, combtab;
extern rl_smemblk **smeml;      // null entries are empty
extern int smemn;
extern int smemfreeidx;         // fullest block with a free slot, -1 none
extern int objhashtab[RL_NBUCKETS];

// Status helpers: set rl_errstat (and rl_interr) and return -1.
int rl_memerr(void);
int rl_interror(int number);

// Identifier tables.
void *rl_tabget(const rl_idtab *tab, int id);   // descriptor of id, or null

// Slots: a zeroed slot, or null with status 1 or 2; 0, or -1 with status 2.
void *allocsmemblk(void);
int freesmemblk(void *slot);

// Lookups: position in the table, or -1 (tab.inspos then says where the key
// would go). get-or-create: the existing descriptor or a new one (count 0),
// null with status 1 when memory is exhausted.
int findsubj(const char *name);
rl_subj_des *gcsubjdes(const char *name);
int findstr(const char *text);
rl_str_des *gcstrdes(const char *text);
int findrule(const char *name);
rl_rule_des *gcruledes(const char *name);
int findpred(int subj, const char *name, int rule);
// A new predicate joins the group of its subject and name (or starts one),
// goes to the head of its rule's predicate list and counts on its subject.
rl_pred_des *gcpreddes(int subj, const char *name, int rule);
int findvar(int subj, const char *name);
// A new variable has type -1, no value and counts on its subject.
rl_var_des *gcvardes(int subj, const char *name);
int findobj(int objclass, int extid);
// A new object takes objid (a free id; -1: the lowest free one), the
// callback and no combination.
rl_obj_des *gcobjdes(int objclass, int extid, int objid, rl_attrfunc fn);
int findcomb(const int *rulel, int rulen);
// A new combination copies the list and counts on each of its rules.
rl_comb_des *gccombdes(const int *rulel, int rulen);
// Any node of this type and key (the key fields that the type sorts by).
int findnode(int type, int ival, double dval, int index);
// A new node inserted at its sorted place; it takes the reference that its
// type holds (string of 22, variable of 23 and 28). next, first and parent
// -1, not evaluated.
rl_node_des *rl_newnode(int type, int vtype, int rule, int ival, double dval, int index);

// Lowest id that a new descriptor of the table would take.
int rl_lowfreeid(const rl_idtab *tab);

// Releases and deletions: 0, or -1 with status 2 when the id names nothing.
int rl_relsubj(int id);         // one count less; deleted at 0
int rl_relstr(int id);
int rl_relvar(int id);          // deleted at 0 with its value chain
int delpred(int id);            // out of its rule's list and its group
int unlinkpred(int id, int *subj);  // delpred without releasing its subject (*subj)
int rl_delnode(int id);         // releases what the node holds
int delrule(int id);            // its predicates, its nodes, the descriptor
int delcomb(int id);            // rules it held alone go with it
int delobj(int id);
int regcombobj(rl_comb_des *c, int objid);      // 0, or -1 status 1
int unregcombobj(rl_comb_des *c, int objid);    // 0, or -1 status 2

// Maps the element layer's d_errstat to rl_errstat (and rl_interr); -1.
//   1 -> 1, 2 -> 128, 3 -> 129, 5 -> 130, 6 -> 131, 8 -> 135 (1000),
//   9 -> 135 (1001), 130 -> 132, any other -> 133
int rl_dberr(void);

// The object named by (class >= 0, external id >= 0) or (-1, object id); null
// with status 3 for any other pair, 136 when nothing is registered so.
rl_obj_des *rl_addrobj(int objclass, int id);

// Empties every store (tables, slot blocks, directory).
void rl_freestores(void);

// Loads the content of rule `rule` from the open rule database h: positions
// on its class 1400 element, reads it and ends it. 0, or -1 with rl_errstat
// (134 with the name in rl_errstring when the element is missing). The rule
// loader rl_loadrule (rulecode_int.h) unless a test puts another in; while
// it is null, rl_fetchrules fails with status 3 as soon as a rule needs
// loading.
extern int (*rl_loadrulefn)(ddb_handle h, rl_rule_des *rule);

#endif
