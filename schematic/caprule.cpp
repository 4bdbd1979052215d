// Capture model binding of the rule system; see caprule.h.
#include "schematic/caprule.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/chainli.h"
#include "base/ddbclass.h"
#include "layout/rules/rulesys_int.h"
#include "schematic/capattr.h"
#include "schematic/capkern.h"

namespace schematic {

// Ties the capture model to the rule system: starts it, loads the rule file, answers its questions
// about symbol attributes and drops objects. These variables keep a rule error from ci_struleerr
// until c_chkruleerr puts it back into the rl_ variables and clears it.
int ci_rlerrflag;
int ci_rlerrstat;
int ci_rlinterr;
char ci_rlerrstr[RL_MAXNAME + 1];

void ci_initrulesys(void)
{
    ci_rlerrflag = 0;
    ci_rlerrstat = 0;
    ci_rlinterr = 0;
    ci_rlerrstr[0] = '\0';
    // A system already running is only emptied, not set up again.
    if ((rl_initdone ? rl_clearall() : rl_init()) < 0)
        ci_struleerr();
}

void ci_struleerr(void)
{
    // The first error is kept; only a memory error replaces it.
    if (ci_rlerrflag && rl_errstat != RL_ERRMEM)
        return;
    ci_rlerrflag = 1;
    ci_rlerrstat = rl_errstat;
    ci_rlinterr = rl_interr;
    memcpy(ci_rlerrstr, rl_errstring, sizeof ci_rlerrstr);
}

int c_chkruleerr(void)
{
    if (!ci_rlerrflag)
        return 0;
    rl_errstat = ci_rlerrstat;
    rl_interr = ci_rlinterr;
    memcpy(rl_errstring, ci_rlerrstr, sizeof rl_errstring);
    ci_rlerrflag = 0;
    ci_rlerrstat = 0;
    ci_rlinterr = 0;
    ci_rlerrstr[0] = '\0';
    return -1;
}

int c_fetchrules(int report)
{
    char path[CH_MAXDIR + sizeof CAP_RULEFILE];
    snprintf(path, sizeof path, "%s%s", vs_progdir, CAP_RULEFILE);
    if (rl_fetchrules(path) == 0)
        return 0;
    if (report)
        ci_struleerr();
    return -1;
}

int c_ruleattrfunc(int objclass, int objid, const char *name, int kind, int *ival,
                   double *dval, const char **sval)
{
    // Answering 0 without touching the outputs means no value was found.
    if (objclass != RL_OBJFIGURE || planclass != DDB_CL_PLAN)
        return 0;
    cap_figure_node *n = figlist;
    while (n && n->ruleid != objid)
        n = n->next;
    if (!n || !ci_validslot(n->poolidx) || pooll[n->poolidx]->type != CAP_PT_NREF ||
        !pooll[n->poolidx]->data)
        return 0;
    const char *v;
    if (c_findsymattr(n->poolidx, name, &v) != 0)
        return 0;
    switch (kind) {
    case 0: {
        // Limits the value where long is wider than int: "3000000000" gives INT_MAX.
        long x = strtol(v, nullptr, 10);
        *ival = x > INT_MAX ? INT_MAX : x < INT_MIN ? INT_MIN : static_cast<int>(x);
        return 0;
    }
    case 1:
        *dval = strtod(v, nullptr);
        return 0;
    // Passes on the pointer from c_findsymattr; no copy is made here.
    case 2:
        *sval = v;
        return 0;
    default:
        return -1;
    }
}

void ci_unregrule(int objclass, int id)
{
    if (rl_unregobject(objclass, id) == 0)
        return;
    // An object that was not registered needs no removal, so this status is cleared.
    if (rl_errstat == RL_ERROBJNFND)
        rl_errstat = 0;
    else
        ci_struleerr();
}

} // namespace schematic
