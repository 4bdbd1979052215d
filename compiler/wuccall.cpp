// Function calls: the stack of calls whose arguments are being read, the
// argument ends and the call itself.
//
// Pending: the checks of arguments against their parameters and the copy
// back of by-reference arguments are not built yet; a call passes its
// arguments by value, calls the function and leaves its result.
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccode.h"
#include "compiler/wucexpr.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

namespace compiler {

wuc_fctctl *fctl;
int fctn, maxfct;

int pushfunction(int number, int argn, int sys, int level)
{
    int i = wuc_alloclistelem(&fctl, &fctn, &maxfct, sizeof(wuc_fctctl), WUC_TYPESTEP);
    if (i < 0)
        return -1;
    fctl[i].number = number;
    fctl[i].argn = argn;
    fctl[i].level = level;
    fctl[i].sys = static_cast<unsigned char>(sys ? 1 : 0);
    return 0;
}

void popfunction(int *number, int *argn, int *sys)
{
    if (fctn < 1) {
        *number = -1;
        *argn = 0;
        *sys = 0;
        return;
    }
    fctn--;
    *number = fctl[fctn].number;
    *argn = fctl[fctn].argn;
    *sys = fctl[fctn].sys;
}

int p_funcinit(int)
{
    if (codesuspend)
        return 0;
    wuc_chkmacroid(curident);
    int sys = 0;
    int n = wuc_findfct(curident, &sys);
    if (n < 0 && passnum == 2)
        wuc_prterr(ERRUNKNFCT, wuc_linenumber, curident);
    if (pushfunction(n, 0, sys, curexprlev + 1) < 0)
        return -1;
    return p_exprlevel(1);
}

// An argument end: its value is loaded and counted; the operand stays on
// the expression stack until the call.
static int wuc_argend()
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_fctctl &f = fctl[fctn - 1];
    if (f.number < 0 && !f.sys) {
        wuc_exstkpop();
        return 0;
    }
    if (wuc_deref1(op, 1) < 0)
        return -1;
    f.argn++;
    return 0;
}

int funcpars()
{
    return wuc_argend();
}

int funcparu()
{
    return wuc_argend();
}

int p_funccall(int)
{
    if (codesuspend)
        return 0;
    if (p_exprlevel(0) < 0)
        return -1;
    sideeffect = 1;
    int number, argn, sys;
    popfunction(&number, &argn, &sys);
    expr_operand res;
    wuc_clearvalue(&res, WUC_KSTACK);
    res.type = WUC_TINT;
    if (number < 0) {
        for (int i = 0; i < argn; i++)
            wuc_exstkpop();
        return wuc_exstkpush(&res);
    }
    int restype;
    if (sys) {
        restype = ul_fcttab[number].restype;
        res.ival = ul_fcttab[number].residx;
    } else {
        const wuc_ufct *f = curpp->ufctl[number];
        restype = f->type;
        res.ival = f->idxnum;
        res.dim = f->dim;
    }
    res.type = static_cast<unsigned char>(restype);
    if (stackswap(argn) < 0 ||
        wuc_cmdstore2(sys ? UL_CALLS : UL_CALLU, number) < 0)
        return -1;
    int drop = argn;
    if (restype != WUC_TVOID) {
        if (stackxchg(argn + 1) < 0)
            return -1;
    } else {
        drop++;
    }
    if (stackpop(drop) < 0)
        return -1;
    for (int i = 0; i < argn; i++)
        wuc_exstkpop();
    return wuc_exstkpush(&res);
}

} // namespace compiler
