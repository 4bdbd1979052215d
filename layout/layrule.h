// The layout model's binding of the rule system (rulesys.h).
//
// Objects of a layout element: the element itself is class 0, external id 0,
// without callback; a figure element carrying rules is class 1 with a new
// object id as external id, kept in its node's ruleobj, and the callback
// l_ruleattrfunc; a pool entry carrying rules is class 2 with its pool index
// as external id. Releasing a node or an entry unregisters it (through the
// kernel hook li_unregrule); discarding the element calls rl_clearall.
//
// Error latch: errors that happen where nobody can report them (releases
// during a purge, registrations while loading) are latched by li_struleerr;
// the first one is kept, except that running out of memory replaces it.
// l_chkruleerr hands it back for the report.
#ifndef LAYOUT_LAYRULE_H
#define LAYOUT_LAYRULE_H

#define LAY_RULEFILE "krules.dat"   // the rule database in the program directory

// Clears the latch and starts the rule system (empties it when it runs
// already, so that a new model starts without registrations); a failure is
// latched.
void li_initrulesys(void);
// Loads the registered rules from the rule database of the program
// directory; on failure latches the status when report is set. 0 or -1.
int l_fetchrules(int report);
// Latches rl_errstat, rl_interr and rl_errstring (see above).
void li_struleerr(void);
// -1 when an error is latched: it is copied back into rl_errstat, rl_interr
// and rl_errstring and the latch is cleared; else 0.
int l_chkruleerr(void);
// Attribute callback of figure elements: for class 1 while a layout is
// loaded, the attribute `name` of the netlist part whose placed reference is
// the figure element with rule object id extid, as kind 0 int, 1 double or 2
// the text itself (valid until the netlist changes). Outputs stay untouched
// when any of these is not found (result 0); an unknown kind gives -1.
int l_ruleattrfunc(int objclass, int extid, const char *name, int kind, int *ival,
                   double *dval, const char **sval);
// The kernel's unregrule hook: removes the registration of a released figure
// node (LAY_RO_FIGURE, its rule object id) or pool entry (LAY_RO_POOL, its
// index). Not registered is no error; other failures are latched.
void li_unregrule(int objclass, int id);
// Hooks the binding into the layout kernel (l_hooks.initrules and
// l_hooks.unregrule); call once at program start, before l_initlay.
void l_hookrules(void);

#endif
