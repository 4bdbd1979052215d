// BNF parser generator: builds, from rules given one symbol at a time, the
// tables of an LR(0) automaton with one default entry per state, of the kind
// the table-driven parser (ulsyntax.h) runs.
//
// What it keeps (module-level, one grammar at a time):
//   - identifier table: rule name -> rule index (>= 0), or a temporary
//     negative number (-2, -3, ...) for a name used before its rule;
//   - rules in order of definition (rule 0 is the start rule), each with its
//     alternatives (forms) of symbols {number, class, action, nonterminal};
//     a terminal's class is 0 (fixed token classes 0..7, number = class),
//     1 keyword, 2 two-character operator, 3 one-character operator, with the
//     number counted within the class until the final numbering;
//   - terminal texts in order of first appearance, per class;
//   - actions as (function name, parameter) pairs, numbered from 1 in order
//     of first use;
//   - comment pairs (start, end; an empty end runs to the end of the line);
//   - after generation: states (items, a transition per terminal and per
//     rule {target or -1, action}, reduction or -1, reduction action) and
//     reductions {length, left side: rule index, -1 accept, -2 the shared
//     syntax-error reduction}.
//
// Final numbering (bnf_end): class-0 terminals keep 0..7; keyword k becomes
// 8+k, two-character operator d 8+K+d, one-character operator s 8+K+D+s; the
// terminal count is 8 plus the number of distinct texts; rule r is symbol
// terminal count + r.
//
// State numbering: state 0 holds the start rule's alternatives; states are
// expanded in number order; a state's transitions create new states in the
// order its items meet their symbols; a new state whose item list equals an
// earlier one's (same items, same order) is dropped and the last state takes
// its slot. Stored tables carry these numbers, so the order is fixed.
//
// Every call returns 0 (or a count or index) on success and -1 on failure
// with the reason in bnf_errstat, its message key in bnf_errkey and the text
// for the message's %s in bnf_errarg. A failure marked "ends" in the list of
// codes means the grammar cannot be used any further.
#ifndef COMPILER_BNFGEN_H
#define COMPILER_BNFGEN_H

#include <stdio.h>

#include "compiler/ulsyntax/ulsyntax.h"

#define BNF_MAXTERM 20     // characters of a terminal text
#define BNF_MAXFUNC 40     // characters of an action's function name
#define BNF_MAXNAME 80     // characters of a rule name

// bnf_errstat codes.
#define BNF_ERRMEM 1       // memory exhausted
#define BNF_ERRMULPROD 2   // rule defined twice (ends)
#define BNF_ERRINVTER 3    // invalid terminal text (ends)
#define BNF_ERRUNKSYM 4    // rule name used but never defined (ends)
#define BNF_ERRINVDIR 5    // invalid comment delimiter (ends)
#define BNF_ERRMULDIR 6    // comment start declared twice (ends)
#define BNF_ERRNOPROD 7    // no rules: a warning, level 1 (ends)
#define BNF_ERRRRCONF 8    // two reductions in one state (ends)
#define BNF_ERRINTERN 9    // broken internal invariant (ends)
#define BNF_ERRIDLEN 10    // function name too long (ends)
#define BNF_ERRORDER 11    // call out of order (symbol before any rule)
#define BNF_ERRPARSE 12    // the BNF text did not parse: s_errstat says why

struct bnf_symbol {
    int num;       // terminal number, rule index, or temporary number
    int cls;       // terminal class 0..3; unused for nonterminals
    int action;    // action after the symbol, 0 none
    int nonterm;
};

struct bnf_form {
    bnf_symbol *syms;
    int n, cap;
};

struct bnf_rule {
    int ident;          // its entry in the identifier table
    bnf_form *forms;
    int n, cap;
    int pending;        // action carried into the rule during a closure
    int mark;           // 0 none, 1 to expand, 2 expanded
};

struct bnf_term {
    char text[BNF_MAXTERM + 1];
    int cls;
    int num;            // within its class
};

struct bnf_action {
    char name[BNF_MAXFUNC + 1];
    int param;          // -1 when none
};

struct bnf_item {
    int rule, form, pos, action;
};

struct bnf_trans {
    int target;         // state, or -1 for none
    int action;
};

struct bnf_state {
    bnf_item *items;
    int nitems, cap;
    bnf_trans *term;    // per terminal number
    bnf_trans *nont;    // per rule
    int red;            // reduction index, -1 none
    int redact;
};

struct bnf_reduction {
    int len;
    int lhs;            // rule index, -1 accept, -2 syntax error
};

// The grammar and the generated tables (read-only for callers).
struct bnf_grammar {
    bnf_rule *rules;
    int nrules, caprules;
    bnf_term *terms;
    int nterms, capterms;
    int classcount[4];          // terminals per class (class 0: 8)
    bnf_action *actions;
    int nactions, capactions;
    s_compair *comments;
    int ncomments, capcomments; // declared pairs (0: the default pair)
    bnf_state *states;
    int nstates, capstates;
    bnf_reduction *reds;
    int nreds, capreds;
    int errred;                 // index of the error reduction, -1 none yet
    int termcount;              // 8 + distinct terminal texts
    int generated;              // bnf_end succeeded
};

extern bnf_grammar bnf_g;
extern int bnf_errstat;
extern const char *bnf_errkey;
extern char bnf_errarg[BNF_MAXNAME + 1];

// Clears everything; the default comment pair "/*" "*/" applies until
// pairs are declared.
void bnf_reset(void);

// The grammar, one call per element, in the order of the text.
int bnf_rulename(const char *name);      // a new rule and its first form
int bnf_nextform(void);                   // the next alternative
int bnf_nonterm(const char *name);        // a rule name as symbol
int bnf_userterm(const char *text);       // a quoted terminal
int bnf_specialterm(int cls);             // a fixed token class 0..7
int bnf_storefunc(const char *name, int param);   // action after the symbol
int bnf_checkdelim(const char *text);     // a valid comment delimiter?
int bnf_storecomment(const char *start, const char *end);

// Ends the grammar: every used name defined, final numbering, generation.
int bnf_end(void);

// Action number (from 1) of (name, param); -2 when only the name is known,
// -1 when the name is unknown.
int bnf_getactidx(const char *name, int param);

// Name of rule r as written.
const char *bnf_rulename_of(int r);

// The message text of the last failure with its argument filled in.
const char *bnf_errtext(void);

// Generated tables as a parser_tables set, owned by the returned block
// (free with bnf_freetables); null with bnf_errstat on failure.
parser_tables *bnf_maketables(void);
void bnf_freetables(parser_tables *t);

#endif
