// Function calls: the stack of calls whose arguments are being read, the
// argument ends with their checks, the call, and the copy back of
// by-reference arguments.
//
// Machine stack of a call: the arguments are pushed in source order and
// reversed, so that the first lies on top; the call leaves one value above
// them (the result, or a spent value of a void function).
// An element or member argument that goes back keeps its index values on
// the stack below the arguments until the store after the call.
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

// The name of the innermost call's function, for messages.
static const char *wuc_fctname(const wuc_fctctl &f)
{
    if (f.number < 0)
        return "";
    return f.sys ? ul_fcttab[f.number].name : curpp->ufctl[f.number]->name;
}

// Whether an argument is a variable that can take a value back.
static int wuc_refarg(const expr_operand *op)
{
    return op->kind >= WUC_KGVAR && op->kind <= WUC_KPAR;
}

// Moves the block of q values below the top value under the p values below
// it: [P(p) Q(q) top] becomes [Q P top].
static int wuc_sinkblock(int p, int q)
{
    if (p == 0 || q == 0)
        return 0;
    for (int i = 0; i <= q; i++)
        if (stackxchg(p + q + 1) < 0)
            return -1;
    return stackswap(p) < 0 || stackswap(p + 1) < 0 ? -1 : 0;
}

// Loads the argument on top of the expression stack; its operand stays as
// it was named, for the copy back. An element or member that goes back
// keeps its index values: they sink below the values of the call's earlier
// arguments, so that the arguments stay together and each index is
// computed once.
static int wuc_loadarg(expr_operand *op, int goesback)
{
    expr_operand v;
    wuc_clearvalue(&v, WUC_KSTACK);
    if (wuc_copyvalue(op, &v) < 0)
        return -1;
    int keep = goesback && wuc_refarg(op) && op->pending > 0;
    int r = wuc_deref1(&v, !keep);
    wuc_freevalue(&v);
    if (r == 0 && keep)
        r = wuc_sinkblock(fctl[fctn - 1].argn, op->pending);
    return r;
}

// An operand standing for a parameter (or a function result) of a type.
static expr_operand wuc_typeop(int type, int idxnum, int dim)
{
    expr_operand t;
    wuc_clearvalue(&t, WUC_KSTACK);
    t.type = static_cast<unsigned char>(type);
    t.ival = idxnum;
    t.dim = dim;
    return t;
}

int funcpars()
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_fctctl &f = fctl[fctn - 1];
    const ul_fctrow &row = ul_fcttab[f.number];
    int k = f.argn;
    if (wuc_loadarg(op, k < row.parcount && row.pars[k].mode == UL_PASSREF) < 0)
        return -1;
    f.argn++;
    if (k >= row.parcount)
        return 0;
    const ul_fctpar &par = row.pars[k];
    const char *name = row.name;
    if (op->type != WUC_TFCT) {
        if (par.type != UL_TVOID) {
            expr_operand t = wuc_typeop(par.type, par.type == UL_TIDX ? par.rngidx : -1, 0);
            wuc_chkassign(&t, op, ERRFCTPARTYP, name);
            if (castassign(&t, op) < 0)
                return -1;
            if (passnum == 2 && par.type != UL_TIDX && par.rngidx != 0 &&
                wuc_chkparrange(op, par.type, par.rngidx, &par.range) < 0)
                wuc_prterr(ERRFCTPARRNG, wuc_linenumber, name);
        }
    } else if (op->number >= 0 && op->number < curpp->ufctn && par.type != UL_TVOID &&
               par.mode != UL_PASSFCT) {
        const wuc_ufct *u = curpp->ufctl[op->number];
        expr_operand t = wuc_typeop(par.type, -1, 0), s = wuc_typeop(u->type, u->idxnum, u->dim);
        wuc_chkassign(&t, &s, ERRFCTPARTYP, name);
    }
    if (passnum == 2 && par.mode == UL_PASSREF && !wuc_refarg(op))
        wuc_prtwrn(2, WRNFCTPARCON, 2, wuc_linenumber, name);
    return 0;
}

int funcparu()
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_fctctl &f = fctl[fctn - 1];
    if (f.number < 0) {
        wuc_exstkpop();
        return 0;
    }
    const wuc_ufct *u = curpp->ufctl[f.number];
    int k = f.argn;
    if (wuc_loadarg(op, k < u->parn && u->parl[k]->modified) < 0)
        return -1;
    f.argn++;
    if (k >= u->parn)
        return 0;
    const wuc_ufct_par *par = u->parl[k];
    expr_operand t = wuc_typeop(par->type, par->idxnum, par->dim);
    wuc_chkassign(&t, op, ERRFCTPARTYP, wuc_fctname(f));
    if (castassign(&t, op) < 0)
        return -1;
    if (passnum == 2 && par->modified && !wuc_refarg(op))
        wuc_prtwrn(2, WRNFCTPARCON, 2, wuc_linenumber, wuc_fctname(f));
    return 0;
}

// Stores the value on top of the stack back into the argument's variable,
// converted to the argument's type. Below it lie `between` values (the
// result and the earlier arguments); an element's index values lie below
// those and are brought up for the store, then removed.
static int refparam(const expr_operand *arg, int partype, int between)
{
    int n = arg->pending;
    if (wuc_sinkblock(n, between) < 0)
        return -1;
    int at = wuc_ntype(arg);
    if (partype != at && !(partype == UL_TVOID && wuc_ndim(arg) > 0) &&
        wuc_cmdstore2(UL_CAST, at) < 0)
        return -1;
    expr_operand a = *arg;
    a.sval = nullptr;
    return wuc_ref1(&a) < 0 ? -1 : stackpop(n);
}

// The arguments after the call, from the last to the first (the top operand
// each time): those to be copied back are stored, the others removed; the
// result (or the spent value of a void function) is left alone and then
// moved to the top, or removed for a void function. `removed` values lie
// above the arguments (missing arguments supplied as empty values); copy(k)
// tells whether argument k goes back and with which parameter type.
template <typename F>
static int wuc_copyback(int argn, int removed, int hasresult, F copy)
{
    int total = argn + removed;
    int counted = removed, first = 1;
    for (int k = argn - 1; k >= 0; k--) {
        expr_operand *arg;
        if (wuc_exstkget1(&arg) < 0)
            return -1;
        int partype;
        if (!copy(k, arg, &partype)) {
            counted++;
        } else {
            if (first && stackswap(total + 1) < 0)
                return -1;
            first = 0;
            if (stackpop(counted) < 0 || refparam(arg, partype, k + 1) < 0)
                return -1;
            counted = 0;
        }
        wuc_exstkpop();
    }
    if (first && hasresult && stackxchg(total + 1) < 0)
        return -1;
    if (!hasresult)
        counted++;
    return stackpop(counted);
}

static int funccalls(int number, int argn, expr_operand *res)
{
    const ul_fctrow &row = ul_fcttab[number];
    if (passnum == 2) {
        if (argn < row.parcount)
            wuc_prterr(ERRFCTPARUNF, wuc_linenumber, row.name);
        else if (argn > row.parcount && !row.varargs)
            wuc_prtwrn(2, WRNFCTPAROVF, 1, wuc_linenumber, row.name);
    }
    if (stackswap(argn) < 0 || wuc_cmdstore2(UL_CALLS, number) < 0)
        return -1;
    int r = wuc_copyback(argn, 0, row.restype != UL_TVOID,
                         [&](int k, const expr_operand *arg, int *partype) {
                             *partype = k < row.parcount ? row.pars[k].type : 0;
                             return k < row.parcount && row.pars[k].mode == UL_PASSREF &&
                                    wuc_refarg(arg);
                         });
    res->type = static_cast<unsigned char>(row.restype);
    res->ival = row.residx;
    return r;
}

static int funccallu(int number, int argn, expr_operand *res)
{
    const wuc_ufct *u = curpp->ufctl[number];
    int missing = argn < u->parn ? u->parn - argn : 0;
    if (passnum == 2) {
        if (missing)
            wuc_prterr(ERRFCTPARUNF, wuc_linenumber, u->name);
        else if (argn > u->parn)
            wuc_prtwrn(2, WRNFCTPAROVF, 1, wuc_linenumber, u->name);
    }
    if (stackpush(missing) < 0 || stackswap(argn + missing) < 0 ||
        wuc_cmdstore2(UL_CALLU, number) < 0)
        return -1;
    int r = wuc_copyback(argn, missing, u->type != WUC_TVOID,
                         [&](int k, const expr_operand *arg, int *partype) {
                             *partype = k < u->parn ? u->parl[k]->type : 0;
                             if (k >= u->parn || !u->parl[k]->modified || !wuc_refarg(arg))
                                 return 0;
                             chkloopidxdest(arg);
                             return 1;
                         });
    res->type = u->type;
    res->ival = u->idxnum;
    res->dim = u->dim;
    return r;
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
    res.number = number;
    int r = 0;
    if (number < 0) {
        for (int i = 0; i < argn; i++)
            wuc_exstkpop();
    } else {
        r = sys ? funccalls(number, argn, &res) : funccallu(number, argn, &res);
    }
    if (r < 0)
        return -1;
    return wuc_exstkpush(&res);
}

} // namespace compiler
