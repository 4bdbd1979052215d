// Rule compiler internals shared by its program module (normsmit.cpp: the
// descriptor lists, the cells, the expression stack, reading and writing)
// and its language module (rulelang.cpp: the action routines).
#ifndef COMPILERS_NORMSMIT_INT_H
#define COMPILERS_NORMSMIT_INT_H

#include "compilers/normsmit.h"

namespace compilers {

// Finds or creates the rule, the subject; its id, or -1 after reporting
// memory exhaustion (the parse must stop).
int ns_gcrule(ns_state *st, const char *name);
int ns_gcsubj(ns_state *st, const char *name);
// The variable (subject, name), or null.
ns_var *ns_findvar(ns_state *st, int subj, const char *name);
// The variable of an id, or null.
ns_var *ns_getvar(ns_state *st, int id);
// Finds or creates it (a new one is undefined and unbound); null after
// reporting memory exhaustion.
ns_var *ns_gcvar(ns_state *st, int subj, const char *name);

// Appends a cell stamped with the current rule, subject and source line (a
// string is copied). In constant mode nothing is emitted: the first
// emission of a constant's expression is reported instead. 0, or -1 after
// reporting memory exhaustion.
int ns_emit(ns_state *st, int type, int ival, double dval, const char *sval);
int ns_emitop(ns_state *st, int op);

// The expression stack. ns_push takes over v's string; a full stack or a
// failed copy is reported and gives -1 (v's string is then freed). ns_pop
// hands over the top value, or the null value when the stack is empty.
int ns_push(ns_state *st, ns_value v);
ns_value ns_pop(ns_state *st);
void ns_freeval(ns_value *v);

// Reports a semantic error (item as the message's "%s") and lets the parse
// go on: 0. ns_stop reports and stops the parse: -1 with s_errstat marked
// as reported. ns_memerr reports memory exhaustion and stops.
int ns_err(const char *key, const char *item);
int ns_stop(const char *key, const char *item);
int ns_memerr(void);

// The parser's action dispatch, context an ns_state.
int ns_dispatch(void *ctx, int action, int param);

} // namespace compilers

#endif
