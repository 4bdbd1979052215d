// Layout binding of the rule system; see layrule.h.
#include "layout/layrule.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/chainli.h"
#include "base/ddbclass.h"

#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/rules/rulesys.h"
#include "layout/rules/rulesys_int.h"

// A zero here also marks the latch as empty; latinterr and latstring have a meaning only while it
// is nonzero.
static int latstat;             // latched rl_errstat, 0 none
static int latinterr;
static char latstring[RL_MAXNAME + 1];

void li_initrulesys(void)
{
    latstat = 0;
    latinterr = 0;
    latstring[0] = '\0';
    // The latch is emptied first, so a failure of this start is the one that gets latched and not
    // an error left from the model before.
    if ((rl_initdone ? rl_clearall() : rl_init()) < 0)
        li_struleerr();
}

int l_fetchrules(int report)
{
    char path[CH_MAXDIR + sizeof LAY_RULEFILE];
    // The two parts are joined without a separator, so vs_progdir has to end with one. The sizeof
    // of the file name already counts the terminating zero.
    snprintf(path, sizeof path, "%s%s", vs_progdir, LAY_RULEFILE);
    if (rl_fetchrules(path) == 0)
        return 0;
    if (report)
        li_struleerr();
    return -1;
}

void li_struleerr(void)
{
    if (latstat == 0 || rl_errstat == RL_ERRMEM) {
        latstat = rl_errstat;
        latinterr = rl_interr;
        memcpy(latstring, rl_errstring, sizeof latstring);
    }
}

int l_chkruleerr(void)
{
    if (latstat == 0)
        return 0;
    rl_errstat = latstat;
    rl_interr = latinterr;
    memcpy(rl_errstring, latstring, sizeof rl_errstring);
    // Emptying the latch after the copy makes a second call answer 0 until something new is
    // latched.
    latstat = 0;
    latinterr = 0;
    latstring[0] = '\0';
    return -1;
}

int l_ruleattrfunc(int objclass, int extid, const char *name, int kind, int *ival,
                   double *dval, const char **sval)
{
    if (objclass != RL_OBJFIGURE || planclass != DDB_CL_LAYOUT)
        return 0;
    // Rule object ids are not indexed, so every query walks the figure list until the id matches.
    lay_figure_node *n = figlist;
    while (n && n->ruleobj != extid)
        n = n->next;
    if (!n || n->poolidx < 0 || n->poolidx >= pooln)
        return 0;
    lay_pool_entry *e = pooll[n->poolidx];
    if (e->type != LAY_PT_NREF || !e->data)
        return 0;
    const char *ref = static_cast<lay_named_ref *>(e->data)->name;
    if (!ref[0])
        return 0;
    int part = l_findconpart(ref);
    const char *v;
    if (part < 0 || l_findpartattr(part, name, &v) < 0)
        return 0;
    switch (kind) {
    case 0: {
        // Clamps where long is wider than int: "3000000000" gives 2147483647. Text that does not
        // start with a number gives 0.
        long x = strtol(v, nullptr, 10);
        *ival = x > INT_MAX ? INT_MAX : x < INT_MIN ? INT_MIN : static_cast<int>(x);
        return 0;
    }
    case 1:
        *dval = strtod(v, nullptr);
        return 0;
    case 2:
        *sval = v;
        return 0;
    default:
        return -1;
    }
}

void li_unregrule(int objclass, int id)
{
    int r = objclass == LAY_RO_FIGURE ? rl_unregobject(-1, id)
                                      : rl_unregobject(RL_OBJPOOL, id);
    if (r == 0)
        return;
    // Most releases concern objects without rules; clearing the status keeps that ordinary case
    // from being taken for an error later.
    if (rl_errstat == RL_ERROBJNFND)
        rl_errstat = 0;
    else
        li_struleerr();
}

void l_hookrules(void)
{
    l_hooks.initrules = li_initrulesys;
    l_hooks.unregrule = li_unregrule;
}
