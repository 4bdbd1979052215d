// User Language glue to the rule system that the models' rule functions
// share (the capture model's cap_ and the layout model's lay_ families):
// rule names from program values, the query format of a rule query, the
// count and query calls on an object and the error report. The model part
// stays with each family: which objects exist and how a program's (class,
// id) turns into the rule system's form (a conversion function passed in).
//
// Keeps nothing between calls. Every function follows the calling
// convention of ulfct.h: 0, or -1 to stop the run (out of memory,
// uli_errstat -1); ordinary failures set the result -1 and rl_errstat.
#ifndef ULANG_ULRULE_H
#define ULANG_ULRULE_H

#include "layout/rules/rulequery.h"
#include "ulang/ulfct.h"

// The rule names of a string or an array of strings, checked and
// lower-cased (empty ones skipped); the blocks are freed with the value.
struct ulr_names {
    char (*buf)[RL_MAXNAME + 1] = nullptr;
    const char **ptr = nullptr;
    int n = 0;
    ~ulr_names();
};

// Turns a program's object (class, id) into the rule system's form: 0, or
// -1 with rl_errstat set. An object that exists but carries no rules
// becomes (-1, -1).
typedef int (*ulr_convfn)(int *cls, int *id);

// An object that exists but carries no rules, as a conversion gives it.
inline bool ulr_unregistered(int cls, int id)
{
    return cls < 0 && id < 0;
}

// Checks and lower-cases one rule name into buf (RL_MAXNAME + 1 bytes): 0,
// or -1 for an empty, too long or blank-holding name.
int ulr_formname(const char *s, char *buf);
// Reads the names of v: 0; -1 with rl_errstat 3 (missing value, bad name or
// element type) or 1 (out of memory).
int ulr_getnames(const ul_value *v, ulr_names *rn);
// Result of a failed rule call: result -1; rl_errstat 1 stops the program.
int ulr_fail(ul_value *res);
// Reads a query format into items (room for one per character and the
// end): 0 with the sign and the index of the asked item (-1 none), or -1
// for a bad format or a missing argument. Given values come from the
// arguments from first on.
int ulr_parsequery(ul_program_image *img, const char *f, int first, rl_query_item *items,
                   int *maxflag, int *asked);
// getrulecnt(int class, int id): the number of rules of the object; 0 for one
// without rules.
int ulr_count(ul_program_image *img, ul_value *res, ulr_convfn conv);
// rulequery(int class, int id, string subj, string pred, string fmt,
// &answer, given values ...): the number of hits, and the asked field's
// value into answer when there are hits.
int ulr_query(ul_program_image *img, ul_value *res, ulr_convfn conv);
// ruleerr(int &status, string &text): the rule system's status (after the
// model's check) and its text, then clears the status.
int ulr_err(ul_program_image *img, int (*chk)(void));

#endif
