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
// Removes the registration of a released figure node (objclass -1 with its
// object id) or pool slot (CAP_RO_POOL with its index). An object that is
// not registered is no error; other failures are noted.
void ci_unregrule(int objclass, int id);

} // namespace schematic

#endif
