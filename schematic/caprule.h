// The capture model's side of the rule system (layout/rules/rulesys.h) as
// far as the kernel needs it: starting the rule system with the model,
// unregistering the objects the kernel releases, and noting errors that
// happen where nobody can report them (releases during a purge, discarding
// an element) for the editor's post-processing to report once.
//
// Objects of a schematic element: a figure node carrying rules is a rule
// object whose object id is kept in the node's `ruleid`; a pool slot
// carrying rules is object class 2 with the slot index as external id.
//
// The noted error: the first one is kept, except that running out of
// memory (status 1) always replaces it.
#ifndef SCHEMATIC_CAPRULE_H
#define SCHEMATIC_CAPRULE_H

#include "layout/rules/rulesys.h"

namespace schematic {

#define CAP_RO_POOL 2           // rule object class of a pool slot
#define CAP_RULEFILE "krules.dat"  // the rule database in the program directory

extern int ci_rlerrflag;        // 1 while an error is noted
extern int ci_rlerrstat;        // its rl_errstat
extern int ci_rlinterr;         // its rl_interr
extern char ci_rlerrstr[RL_MAXNAME + 1];

// Clears the note and starts the rule system (emptying it when it runs
// already, so that a new model starts without registrations); a failure is
// noted.
void ci_initrulesys(void);
// Notes the rule system's current error (see above).
void ci_struleerr(void);
// -1 when an error is noted: it is put back into rl_errstat, rl_interr and
// rl_errstring and the note is cleared; 0 otherwise.
int c_chkruleerr(void);
// Loads the registered rules from the rule database "krules.dat" of the
// program directory: 0, or -1 (the error noted when report is set).
int c_fetchrules(int report);
// Attribute callback of figure objects (class 1) while a plan is loaded:
// the value of attribute `name` of the part whose figure node has the rule
// object id objid, as kind 0 int (decimal), 1 double or 2 its text (valid
// until the part changes). 0 without a result when there is no such node,
// part or attribute; -1 for another kind.
int c_ruleattrfunc(int objclass, int objid, const char *name, int kind, int *ival,
                   double *dval, const char **sval);
// Removes the registration of a released figure node (objclass -1 with its
// object id) or pool slot (CAP_RO_POOL with its index). An object that is
// not registered is no error; other failures are noted.
void ci_unregrule(int objclass, int id);

} // namespace schematic

#endif
