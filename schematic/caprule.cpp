// Capture model binding of the rule system; see caprule.h.
#include "schematic/caprule.h"

#include <string.h>

#include "layout/rules/rulesys_int.h"

namespace schematic {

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
    if ((rl_initdone ? rl_clearall() : rl_init()) < 0)
        ci_struleerr();
}

void ci_struleerr(void)
{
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

void ci_unregrule(int objclass, int id)
{
    if (rl_unregobject(objclass, id) == 0)
        return;
    if (rl_errstat == RL_ERROBJNFND)
        rl_errstat = 0;
    else
        ci_struleerr();
}

} // namespace schematic
