// Rule system: named design rules attached to objects of the loaded element.
// A rule is a compiled element of class 1400 in the rule database
// "krules.dat"; it defines subjects, and under a subject predicates whose
// entries hold one value per field, possibly under a condition. An object
// (the element as a whole, a figure element or a pool entry) carries a set of
// rule names; every object with the same set shares one rule combination.
//
// One module with module-level state, shared by the layout programs and the
// schematic editor, each binding it to its own model (layrule.h is the
// layout's binding). The stores that the rule loader and the evaluator work
// on are in rulesys_int.h.
//
// Queries over the loaded rules are in rulequery.h.
//
// Lifecycle: not initialised -> rl_init -> initialised (empty) ->
// registrations and fetches fill the stores -> rl_clearall empties them ->
// rl_term -> not initialised. A rule's descriptor lives from the first
// registration that names it until the last combination holding it goes; its
// content from its fetch until then. A loaded rule is never reloaded while it
// exists.
//
// Objects are named either by (class >= 0, external id >= 0) or by (-1,
// object id), the id that registration returned.
//
// Every call returns 0 (or the stated value) on success and -1 on failure
// with the status in rl_errstat; every call but rl_init fails with status 3
// while the system is not initialised.
#ifndef LAYOUT_RULESYS_H
#define LAYOUT_RULESYS_H

#define RL_MAXNAME 40           // rule, subject, predicate and variable names

// rl_errstat codes.
#define RL_ERRMEM 1             // out of memory
#define RL_ERRINT 2             // internal error, number in rl_interr
#define RL_ERRPAR 3             // bad argument or name, or call order
#define RL_ERRFCR 128           // rule database could not be created
#define RL_ERRFRW 129           // rule database read or write failed
#define RL_ERRNODDB 130         // the file is no design database
#define RL_ERRFSTRUCT 131       // the file's structure is damaged
#define RL_ERRNFILE 132         // rule database not found
#define RL_ERRFOTH 133          // other file error
#define RL_ERRRULNFND 134       // rule not in the database, name in rl_errstring
#define RL_ERRRULBFMT 135       // data format error in a rule, number in rl_interr
#define RL_ERROBJNFND 136       // object not registered (or no valid reference)
#define RL_ERROBJDBLD 137       // object already registered
#define RL_ERRINCVAR 138        // a shared variable given another type, name in
                                // rl_errstring
#define RL_ERRRULDVER 139       // rule of another format version, name in
                                // rl_errstring
#define RL_ERRATTR 140          // an attribute callback failed in a query

#define RL_OBJELEM 0            // object classes of the layout: the element,
#define RL_OBJFIGURE 1          // a figure element,
#define RL_OBJPOOL 2            // a pool entry

extern int rl_errstat;
extern int rl_interr;
extern char rl_errstring[RL_MAXNAME + 1];

// Attribute callback of an object: the value of attribute `name` of the
// object (class, external id) as kind 0 int, 1 double or 2 string. The rule
// system presets the outputs to 0, 0.0 and null; a callback that does not
// know the attribute leaves them. 0 on success; anything else fails the
// query with status 140.
typedef int (*rl_attrfunc)(int objclass, int extid, const char *name, int kind, int *ival,
                           double *dval, const char **sval);

// Empty stores and object directory; a second call gives status 3. Clears
// rl_errstat, rl_interr and rl_errstring.
int rl_init(void);
// Releases everything and starts again with empty stores (still initialised).
int rl_clearall(void);
// Releases everything; the system is not initialised afterwards.
int rl_term(void);

// Registers object (class, extid) with the rules names[0..count-1] (1 to 40
// characters each; repeats count once). extid -1 takes the lowest free
// object id as external id. Returns in *objid (may be null) the object id.
// 3 bad arguments, 137 the object has rules already, 1 memory (what was
// created so far stays).
int rl_regobject(int objclass, int extid, const char *const *names, int count, rl_attrfunc fn,
                 int *objid);
// Removes the object's registration. A combination left without objects is
// deleted, and with it every rule that no other combination holds (its
// content must be fetched again when it is named again).
int rl_unregobject(int objclass, int id);
// The object's rule names in ascending rule id order: *names a new heap
// array (the caller frees it with m_free; null when *count is 0) of pointers
// into the rule descriptors, valid while the rules exist.
int rl_getobjrules(int objclass, int id, const char ***names, int *count);
// Registers (newclass, newextid) with the combination and callback of the
// existing object (objclass, id); newextid -1 as in rl_regobject.
int rl_copyobjreg(int newclass, int newextid, int objclass, int id, int *objid);
// Loads every registered rule that is not loaded yet from the rule database
// at path; the file is opened only when a rule needs loading. Rules missing
// from the file give 134 with the first missing name, after the others have
// been loaded.
int rl_fetchrules(const char *path);

#endif
