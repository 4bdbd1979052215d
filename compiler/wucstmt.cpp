// Statement code generation: if, switch, while, for, do, forall, break,
// continue and return. Conditions are operands on the expression stack; a
// constant one never produces a test: one that always holds produces no
// jump, one that never holds an unconditional jump, and with optimisation
// the code that can then never run is suppressed with the jumps into it.
#include <string.h>

#include "compiler/wuc_if.h"
#include "compiler/wuccode.h"
#include "compiler/wucexpr.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

namespace compiler {

// The loop variable of the forall being opened and its "of" index type.
static expr_operand curidxop;
static int curofidxtyp = -1;

// The innermost label of a kind, or the fatal ERRINTERN naming the action.
static int wuc_needlabel(int kind, const char *who)
{
    int i = findlabel(kind);
    if (i < 0)
        wuc_fatalerr(ERRINTERN, wuc_linenumber, who);
    return i;
}

// Tests the condition on top of the expression stack and pops it: 1 or 0
// for a constant (warned about), -1 when its value has been loaded.
static int wuc_condition(const char *text, int *cond)
{
    expr_operand *c;
    if (wuc_exstkget1(&c) < 0)
        return -1;
    wuc_chklogexpr(c, text);
    int r = 0;
    if (wuc_isconst(c)) {
        if (passnum == 2)
            wuc_prtwrn(2, WRNCONSTEXPR, 2, wuc_linenumber, text);
        *cond = !wuc_opiszero(c);
    } else {
        *cond = -1;
        r = wuc_deref1(c, 1);
    }
    wuc_exstkpop();
    sideeffect = 0;
    return r;
}

// A jump to a known address (a loop head).
static int wuc_jumpto(int address)
{
    return wuc_cmdstore2(UL_JUMP, address);
}

// ---- if ------------------------------------------------------------------------------

int p_ifexpr(int)
{
    if (codesuspend)
        return 0;
    int cond;
    if (wuc_condition("if", &cond) < 0)
        return -1;
    return wuc_exitjump(1, cond);
}

int p_ifelse(int)
{
    if (codesuspend)
        return 0;
    int l = wuc_needlabel(1, "p_ifelse");
    if (l < 0)
        return -1;
    int oldvalue = labell[l].value, oldflag = labell[l].flag;
    int constant = oldflag || oldvalue == -1;
    int cell = -1;
    if (!(optimlevel >= 1 && constant)) {
        cell = wuc_jumpcell();
        if (wuc_cmdstore2(UL_JUMP, -1) < 0)
            return -1;
    }
    if (reljmplab(1) < 0)
        return -1;
    // A condition that always holds makes the else part dead.
    return pushlabel(1, cell, oldvalue == -1 && !oldflag);
}

int p_ifend(int)
{
    if (codesuspend)
        return 0;
    return reljmplab(1) < 0 ? -1 : 0;
}

// ---- switch ------------------------------------------------------------------------------

int p_switchexpr(int)
{
    if (codesuspend)
        return 0;
    // The value stays on the machine stack for the whole switch; its operand
    // stays on the expression stack as it was named, for the case tests.
    expr_operand *e, v;
    if (wuc_exstkget1(&e) < 0)
        return -1;
    wuc_clearvalue(&v, WUC_KSTACK);
    if (wuc_copyvalue(e, &v) < 0)
        return -1;
    int r = wuc_deref1(&v, 1);
    wuc_freevalue(&v);
    if (r < 0)
        return -1;
    e->pending = 0;
    sideeffect = 0;
    return pushlabel(9, curpp->cmdn, 0) < 0 || pushlabel(16, -1, 0) < 0 ? -1 : 0;
}

// A jump into the body of the current case group.
static int wuc_casejump()
{
    if (pushlabel(10, wuc_jumpcell(), 0) < 0)
        return -1;
    return wuc_cmdstore2(UL_JUMP, -1);
}

int p_caseexpr(int)
{
    if (codesuspend)
        return 0;
    expr_operand *v, *e;
    if (wuc_exstkget2(&v, &e) < 0)
        return -1;
    wuc_chkcmpop(e, v, "case", 0);
    int r = 0;
    if (wuc_varsidentical(e, v) || (wuc_isconst(e) && wuc_isconst(v))) {
        if (passnum == 2)
            wuc_prtwrn(2, WRNCONSTEXPR, 2, wuc_linenumber, "case");
        if (!wuc_isconst(e) || wuc_compare(UL_CMPEQ, e, v))
            r = wuc_casejump();
    } else {
        r = wuc_deref1(v, 1);
        if (r == 0)
            r = pushlabel(10, wuc_jumpcell(), 0);
        if (r == 0)
            r = wuc_cmdstore2(UL_JUMPEQ, -1);
    }
    wuc_exstkpop();
    return r;
}

int p_casedefault(int)
{
    return codesuspend ? 0 : wuc_casejump();
}

int p_casecmd(int)
{
    if (codesuspend)
        return 0;
    if (pushlabel(11, wuc_jumpcell(), 0) < 0 || wuc_cmdstore2(UL_JUMP, -1) < 0)
        return -1;
    return removecases(10);
}

// Whether control can reach the current code count: the last instruction
// from address `from` on does not end the way on, or a jump targets here.
// Only pass 2 knows the cells; pass 1 takes every end as reachable.
static int wuc_reachable(int from)
{
    wuc_prog *pp = curpp;
    if (passnum != 2 || codesuppress)
        return 1;
    int last = -1, target = 0;
    for (int i = from; i >= 0 && i < pp->cmdn; i++) {
        const wuc_cmd &c = pp->cmdl[i];
        if (c.kind != UL_OKNONE || c.value < 0 || c.value >= UL_OPCOUNT)
            continue;
        last = c.value;
        if (ul_opctab[c.value].operand != UL_OKNONE) {
            if (ul_opctab[c.value].operand == UL_OKADDR && i + 1 < pp->cmdn &&
                pp->cmdl[i + 1].value == pp->cmdn)
                target = 1;
            i++;
        }
    }
    int ends = last == UL_JUMP || last == UL_RET || last == UL_STOP || last == UL_HLT;
    return target || !ends;
}

int p_caseend(int)
{
    if (codesuspend)
        return 0;
    int s = wuc_needlabel(9, "p_switch");
    if (s < 0)
        return -1;
    // A group whose end can be reached falls through into the statements
    // of the next group, whatever its last statement is.
    if (wuc_reachable(labell[s].value) && wuc_casejump() < 0)
        return -1;
    return removecases(11);
}

int p_switchend(int)
{
    if (codesuspend)
        return 0;
    if (wuc_needlabel(9, "p_switch") < 0 || removebreaks() < 0 || removecases(10) < 0 ||
        removecases(11) < 0)
        return -1;
    removelabel(findlabel(9));
    if (wuc_cmdstore1(UL_POPT, UL_OKNONE) < 0)
        return -1;
    wuc_exstkpop();
    return 0;
}

// ---- while, for, do ------------------------------------------------------------------------

int p_whileinit(int)
{
    if (codesuspend)
        return 0;
    int l1 = curpp->cmdn;
    return pushlabel(6, l1, 0) < 0 || pushlabel(14, l1, 0) < 0 || pushlabel(16, -1, 0) < 0 ? -1
                                                                                            : 0;
}

int p_whileexpr(int)
{
    if (codesuspend)
        return 0;
    int cond;
    if (wuc_condition("while", &cond) < 0)
        return -1;
    return wuc_exitjump(7, cond);
}

int p_whileend(int)
{
    if (codesuspend)
        return 0;
    int l = wuc_needlabel(6, "p_whileend");
    if (l < 0 || wuc_jumpto(labell[l].value) < 0 || reljmplab(7) < 0 || removebreaks() < 0 ||
        removeconts(-1) < 0)
        return -1;
    removelabel(findlabel(6));
    return 0;
}

int p_forinit(int)
{
    return codesuspend ? 0 : pushlabel(2, curpp->cmdn, 0);
}

// After the condition (or its absence): the jump to the body, then the
// increment starts, which "continue" targets.
static int wuc_forbody()
{
    if (pushlabel(5, wuc_jumpcell(), 0) < 0 || wuc_cmdstore2(UL_JUMP, -1) < 0)
        return -1;
    int l2 = curpp->cmdn;
    return pushlabel(4, l2, 0) < 0 || pushlabel(14, l2, 0) < 0 || pushlabel(16, -1, 0) < 0 ? -1
                                                                                            : 0;
}

int p_forwhile(int)
{
    if (codesuspend)
        return 0;
    int cond;
    if (wuc_condition("for-while", &cond) < 0 || wuc_exitjump(3, cond) < 0)
        return -1;
    return wuc_forbody();
}

int p_forwhilenon(int)
{
    if (codesuspend)
        return 0;
    if (pushlabel(3, -1, 0) < 0)
        return -1;
    return wuc_forbody();
}

int p_forinc(int)
{
    if (codesuspend)
        return 0;
    int l = wuc_needlabel(2, "p_forinc");
    if (l < 0 || wuc_needlabel(5, "p_forinc") < 0)
        return -1;
    if (wuc_jumpto(labell[l].value) < 0)
        return -1;
    return reljmplab(5) < 0 ? -1 : 0;
}

int p_forend(int)
{
    if (codesuspend)
        return 0;
    int l4 = wuc_needlabel(4, "p_forend");
    if (l4 < 0 || wuc_needlabel(2, "p_forend") < 0 || wuc_needlabel(3, "p_forend") < 0)
        return -1;
    if (wuc_jumpto(labell[l4].value) < 0 || reljmplab(3) < 0 || removebreaks() < 0 ||
        removeconts(-1) < 0)
        return -1;
    removelabel(findlabel(4));
    removelabel(findlabel(2));
    return 0;
}

int p_doinit(int)
{
    if (codesuspend)
        return 0;
    return pushlabel(8, curpp->cmdn, 0) < 0 || pushlabel(14, -1, 0) < 0 ||
                   pushlabel(16, -1, 0) < 0
               ? -1
               : 0;
}

int p_doexpr(int)
{
    if (codesuspend)
        return 0;
    // "continue" goes to the condition, which starts here.
    return removeconts(curpp->cmdn);
}

int p_doend(int)
{
    if (codesuspend)
        return 0;
    int l = wuc_needlabel(8, "p_doend");
    if (l < 0)
        return -1;
    int cond;
    if (wuc_condition("do-while", &cond) < 0)
        return -1;
    int head = labell[l].value;
    if (cond == 1 && wuc_jumpto(head) < 0)
        return -1;
    if (cond == -1 && wuc_cmdstore2(UL_JUMPNZ, head) < 0)
        return -1;
    if (removebreaks() < 0)
        return -1;
    removelabel(findlabel(8));
    return 0;
}

// ---- forall ------------------------------------------------------------------------------

int p_forallinit(int)
{
    if (!codesuspend)
        curofidxtyp = -1;
    return 0;
}

// Reads the current identifier as an index variable without dimensions;
// anything else is ERRNOTANIDX (pass 2) and 0.
static int wuc_idxvar(expr_operand *op)
{
    wuc_chkmacroid(curident);
    wuc_freevalue(op);
    wuc_clearvalue(op, WUC_KSTACK);
    if (wuc_varread(curident, op) < 0)
        return -1;
    if (op->type == WUC_TIDX && op->dim == 0 && op->kind >= WUC_KGVAR && op->kind <= WUC_KPAR)
        return 1;
    if (passnum == 2)
        wuc_prterr(ERRNOTANIDX, wuc_linenumber, curident);
    return 0;
}

int p_forallindex(int)
{
    if (codesuspend)
        return 0;
    int ok = wuc_idxvar(&curidxop);
    if (ok < 0)
        return -1;
    if (curidxop.kind == WUC_KLVAR && curufp && curidxop.number >= 0 &&
        curidxop.number < curufp->varn)
        curufp->varl[curidxop.number]->assigned = 1;
    if (wuc_cmdstore2(UL_LOADINT, -1) < 0 || wuc_ref1(&curidxop) < 0)
        return -1;
    int l1 = curpp->cmdn;
    if (pushlabel(12, l1, 0) < 0 || pushlabel(14, l1, 0) < 0)
        return -1;
    expr_operand x = curidxop;
    x.sval = nullptr;
    if (wuc_deref1(&x, 1) < 0)
        return -1;
    if (idxctrln >= WUC_MAXFORALL) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "p_forall");
        return -1;
    }
    wuc_idxctrl &e = idxctrll[idxctrln++];
    e.kind = ok ? curidxop.kind : -1;
    e.number = curidxop.number;
    e.idxtype = curidxop.ival;
    e.ofkind = e.ofnumber = e.ofidxtype = -1;
    return 0;
}

int p_forallofindex(int)
{
    if (codesuspend)
        return 0;
    expr_operand y;
    wuc_clearvalue(&y, WUC_KSTACK);
    int ok = wuc_idxvar(&y);
    if (ok <= 0 || idxctrln < 1)
        return ok < 0 ? -1 : 0;
    wuc_idxctrl &e = idxctrll[idxctrln - 1];
    e.ofkind = y.kind;
    e.ofnumber = y.number;
    e.ofidxtype = y.ival;
    curofidxtyp = y.ival;
    // y may itself be the loop variable of an enclosing forall with "of";
    // only the enclosing entries are looked at for that.
    expr_operand named = y;
    named.sval = nullptr;
    idxctrln--;
    int r = wuc_deref1(&y, 1);
    if (r == 0)
        r = castassign(&named, &named);
    idxctrln++;
    if (r == 0)
        r = wuc_cmdstore2(UL_LOADINT, e.ofidxtype);
    return r;
}

int p_forall(int)
{
    if (codesuspend)
        return 0;
    int xt = curidxop.ival;
    if (curofidxtyp < 0) {
        if (wuc_cmdstore2(UL_GETIDX, xt) < 0)
            return -1;
    } else {
        if (passnum == 2 && !wuc_isofidx(curofidxtyp, xt))
            wuc_prterr(ERRNOTANOIDX, wuc_linenumber,
                       curofidxtyp < UL_IDXMAX ? ul_idxtab[curofidxtyp].name : "");
        if (wuc_cmdstore2(UL_GETIDXOF, xt) < 0)
            return -1;
    }
    if (wuc_cmdstore1(UL_XCHGT, UL_OKNONE) < 0 || wuc_ref1(&curidxop) < 0)
        return -1;
    if (pushlabel(13, wuc_jumpcell(), 0) < 0)
        return -1;
    return wuc_cmdstore2(UL_JUMPZ, -1);
}

int p_forallwhere(int)
{
    if (codesuspend)
        return 0;
    int l = wuc_needlabel(12, "p_forallwhere");
    if (l < 0)
        return -1;
    int cond;
    if (wuc_condition("where", &cond) < 0)
        return -1;
    if (cond == 0)
        return wuc_jumpto(labell[l].value);
    if (cond == -1)
        return wuc_cmdstore2(UL_JUMPZ, labell[l].value);
    return 0;
}

int p_forallcmd(int)
{
    return codesuspend ? 0 : pushlabel(16, -1, 0);
}

int p_forallend(int)
{
    if (codesuspend)
        return 0;
    int l = wuc_needlabel(12, "p_forallend");
    if (l < 0 || wuc_needlabel(13, "p_forallend") < 0)
        return -1;
    if (wuc_jumpto(labell[l].value) < 0 || reljmplab(13) < 0 || removebreaks() < 0 ||
        removeconts(-1) < 0)
        return -1;
    removelabel(findlabel(12));
    if (idxctrln > 0)
        idxctrln--;
    return 0;
}

// ---- break, continue, return ------------------------------------------------------------

int p_break(int)
{
    if (codesuspend)
        return 0;
    if (findlabel(16) < 0) {
        wuc_prterr(ERRBREAKPLC, wuc_linenumber, "");
        return 0;
    }
    if (pushlabel(17, wuc_jumpcell(), 0) < 0)
        return -1;
    return wuc_cmdstore2(UL_JUMP, -1);
}

int p_continue(int)
{
    if (codesuspend)
        return 0;
    int l = findlabel(14);
    if (l < 0) {
        wuc_prterr(ERRCONTPLC, wuc_linenumber, "");
        return 0;
    }
    // The values of the switches left on the way stay behind otherwise.
    int switches = 0;
    for (int i = labeln - 1; i > l; i--)
        switches += labell[i].kind == 9;
    if (stackpop(switches) < 0)
        return -1;
    int target = labell[l].value;
    if (pushlabel(15, wuc_jumpcell(), 0) < 0)
        return -1;
    return wuc_cmdstore2(UL_JUMP, target);
}

int p_return(int)
{
    if (codesuspend)
        return 0;
    if (!curufp || curufp->type == WUC_TVOID)
        return wuc_cmdstore1(UL_STOP, UL_OKNONE);
    if (passnum == 2 && !codesuppress && (curufp->dim > 0 || curufp->type == WUC_TSTRUCT))
        wuc_prterr(ERRMISRETVAL, wuc_linenumber, curufp->name);
    if (wuc_pushempty(curufp->type) < 0)
        return -1;
    return wuc_cmdstore1(UL_RET, UL_OKNONE);
}

int p_returnexpr(int)
{
    if (codesuspend)
        return 0;
    expr_operand *e;
    if (wuc_exstkget1(&e) < 0)
        return -1;
    sideeffect = 0;
    if (!curufp || curufp->type == WUC_TVOID) {
        wuc_prterr(ERRVOIDRET, wuc_linenumber, curufp ? curufp->name : "");
        if (wuc_discard(e) < 0)
            return -1;
        wuc_exstkpop();
        return wuc_cmdstore1(UL_STOP, UL_OKNONE);
    }
    expr_operand named = *e;
    named.sval = nullptr;
    if (wuc_deref1(e, 1) < 0)
        return -1;
    expr_operand res;
    wuc_clearvalue(&res, WUC_KSTACK);
    res.type = curufp->type;
    res.ival = curufp->idxnum;
    res.dim = curufp->dim;
    wuc_chkassign(&res, e, ERRINVFCTASS, curufp->name);
    if (castassign(&res, &named) < 0)
        return -1;
    wuc_exstkpop();
    return wuc_cmdstore1(UL_RET, UL_OKNONE);
}

} // namespace compiler
