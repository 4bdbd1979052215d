// The expression stack of the job record, the reading of constants and
// names as operands, initialiser lists, and the program end.
//
// Expression and statement code generation is not built yet: the actions
// below marked "pending" only keep the expression stack balanced (an
// operator replaces its operands by one run-time value of kind 11, a
// statement drops the value it consumes), so that declarations, macros and
// conditional directives work on whole sources. They emit no code.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

namespace compiler {

// ---- Expression stack ------------------------------------------------------------

int wuc_exstkpush(const expr_operand *op)
{
    wuc_prog *pp = curpp;
    expr_operand *r = static_cast<expr_operand *>(wuc_malloc(sizeof(expr_operand)));
    if (!r)
        return -1;
    memset(r, 0, sizeof *r);
    if (wuc_copyvalue(op, r) < 0 ||
        wuc_alloclistelem(&pp->exprl, &pp->exprn, &pp->maxexpr, sizeof(expr_operand *), 32) < 0) {
        wuc_freevalue(r);
        m_free(r);
        return -1;
    }
    pp->exprl[pp->exprn - 1] = r;
    return 0;
}

int wuc_exstkget1(expr_operand **top)
{
    wuc_prog *pp = curpp;
    if (pp->exprn < 1) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "wuc_exstkget1");
        return -1;
    }
    *top = pp->exprl[pp->exprn - 1];
    return 0;
}

void wuc_exstkpop()
{
    wuc_prog *pp = curpp;
    if (pp->exprn < 1)
        return;
    expr_operand *r = pp->exprl[--pp->exprn];
    wuc_freevalue(r);
    m_free(r);
}

// Replaces the top operand by a run-time value of its type.
static void wuc_toruntime()
{
    expr_operand *op;
    if (curpp->exprn < 1 || wuc_exstkget1(&op) < 0)
        return;
    wuc_freevalue(op);
    op->kind = WUC_KSTACK;
    op->pending = 0;
}

// ---- Constants and names -----------------------------------------------------------

static expr_operand lastconst;   // the constant token just converted

void wuc_exprinit()
{
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, 0);
}

int p_constnum(int)
{
    if (codesuspend)
        return 0;
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, 1);
    const char *t = s_scanstr;
    char *end;
    errno = 0;
    int hex = t[0] == '0' && t[1] == 'X';
    long long v = strtoll(t, &end, hex ? 16 : 10);
    if (*end == 0 && end != t) {
        if (errno || v > 0x7FFFFFFFLL)
            wuc_prterr(ERRNUMLEN, wuc_linenumber, t);
        lastconst.type = WUC_TINT;
        lastconst.ival = static_cast<int>(v);
        lastconst.dval = static_cast<double>(lastconst.ival);
        return 0;
    }
    double d = strtod(t, &end);
    if (*end != 0 || end == t || hex) {
        wuc_prterr(ERRNUMSYN, wuc_linenumber, t);
        d = 0;
    }
    lastconst.kind = lastconst.type = WUC_TDBL;
    lastconst.dval = d;
    lastconst.ival = static_cast<int>(d);
    return 0;
}

int p_conststr(int)
{
    if (codesuspend)
        return 0;
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, WUC_TSTR);
    lastconst.type = WUC_TSTR;
    if (*s_scanstr) {
        lastconst.sval = static_cast<char *>(wuc_malloc(strlen(s_scanstr) + 1));
        if (!lastconst.sval)
            return -1;
        strcpy(lastconst.sval, s_scanstr);
    }
    return 0;
}

int p_constchr(int)
{
    if (codesuspend)
        return 0;
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, WUC_TCHR);
    lastconst.type = WUC_TCHR;
    lastconst.cval = static_cast<signed char>(s_scanstr[0]);
    lastconst.ival = lastconst.cval;
    lastconst.dval = lastconst.cval;
    return 0;
}

static int wuc_pushconst()
{
    int r = wuc_exstkpush(&lastconst);
    wuc_freevalue(&lastconst);
    return r;
}

int p_numread(int)
{
    return codesuspend ? 0 : wuc_pushconst();
}

int p_chrread(int)
{
    return codesuspend ? 0 : wuc_pushconst();
}

int p_strread(int)
{
    return codesuspend ? 0 : wuc_pushconst();
}

int p_varread(int)
{
    if (codesuspend)
        return 0;
    expr_operand op;
    wuc_clearvalue(&op, WUC_KSTACK);
    if (wuc_varread(curident, &op) < 0)
        return -1;
    int r = wuc_exstkpush(&op);
    wuc_freevalue(&op);
    return r;
}

// ---- Initialiser lists ---------------------------------------------------------------

// Gives the element operand the type of member m of structure s (kind 11
// with number -1 when there is no such member).
static void wuc_memberelem(expr_operand *el, int s, int m)
{
    wuc_prog *pp = curpp;
    if (s < 0 || s >= pp->structn || m >= pp->structl[s]->membern) {
        el->kind = WUC_KSTACK;
        el->number = -1;
        return;
    }
    const wuc_member *mp = pp->structl[s]->memberl[m];
    el->type = static_cast<unsigned char>(mp->type);
    el->dim = mp->dim;
    el->ival = mp->idxnum;
}

int p_initdimup(int)
{
    if (codesuspend)
        return 0;
    expr_operand *dest;
    if (wuc_exstkget1(&dest) < 0)
        return -1;
    if (wuc_cmdstore2(UL_LOADINT, 0) < 0 || pushlabel(24, 0, 0) < 0)
        return -1;
    expr_operand el;
    wuc_clearvalue(&el, WUC_KSTACK);
    if (wuc_copyvalue(dest, &el) < 0)
        return -1;
    int structdest = el.type == WUC_TSTRUCT && el.dim <= 0;
    el.dim--;
    el.pending++;
    if (structdest)
        wuc_memberelem(&el, el.ival, 0);
    int r = wuc_exstkpush(&el);
    wuc_freevalue(&el);
    return r;
}

int p_initidxup(int)
{
    if (codesuspend)
        return 0;
    if (wuc_cmdstore1(UL_INCR, UL_OKNONE) < 0)
        return -1;
    int l = findlabel(24);
    if (l < 0) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "p_initidxup");
        return -1;
    }
    labell[l].value++;
    // The destination of the list sits below the element.
    wuc_prog *pp = curpp;
    if (pp->exprn >= 2) {
        const expr_operand *dest = pp->exprl[pp->exprn - 2];
        if (dest->type == WUC_TSTRUCT && dest->dim <= 0)
            wuc_memberelem(pp->exprl[pp->exprn - 1], dest->ival, labell[l].value);
    }
    return 0;
}

int p_initdimdown(int)
{
    if (codesuspend)
        return 0;
    if (wuc_cmdstore1(UL_POPT, UL_OKNONE) < 0)
        return -1;
    wuc_exstkpop();
    int l = findlabel(24);
    if (l < 0) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "p_initdimdown");
        return -1;
    }
    removelabel(l);
    return 0;
}

// ---- Program end -------------------------------------------------------------------------

int maincall()
{
    if (curpp->kind != 2)
        return wuc_cmdstore1(UL_NOP, UL_OKNONE);
    int i = wuc_findufct("main", 0, nullptr);
    if (i < 0)
        i = wuc_findufct("main", 1, nullptr);
    if (i >= 0) {
        int n = curpp->ufctl[i]->parn;
        if (n > 0 && wuc_cmdstore2(UL_PUSH, n) < 0)
            return -1;
        if (wuc_cmdstore2(UL_CALLU, i) < 0)
            return -1;
        if (n == 0 ? wuc_cmdstore1(UL_POPT, UL_OKNONE) < 0 : wuc_cmdstore2(UL_POP, n + 1) < 0)
            return -1;
    }
    return wuc_cmdstore1(UL_HLT, UL_OKNONE);
}

// ---- Pending: expression and statement code generation ---------------------------------

// Actions whose operands are already on the stack and that leave one value.
static int wuc_pendbinary(int)
{
    if (!codesuspend && curpp->exprn >= 2) {
        wuc_exstkpop();
        wuc_toruntime();
    }
    return 0;
}

static int wuc_pendunary(int)
{
    if (!codesuspend)
        wuc_toruntime();
    return 0;
}

// Actions that consume the value on top.
static int wuc_pendconsume(int)
{
    if (!codesuspend)
        wuc_exstkpop();
    return 0;
}

static int wuc_pendnone(int)
{
    return 0;
}

// An assignment leaves its destination as the value.
int p_assign(int)
{
    if (!codesuspend && curpp->exprn >= 2)
        wuc_exstkpop();
    return 0;
}

int p_funccall(int)
{
    if (codesuspend)
        return 0;
    expr_operand op;
    wuc_clearvalue(&op, WUC_KSTACK);
    op.type = WUC_TINT;
    return wuc_exstkpush(&op);
}

#define WUC_PEND(name, how) \
    int name(int param) { return how(param); }
WUC_PEND(p_exorassign, wuc_pendbinary)
WUC_PEND(p_exxorassign, wuc_pendbinary)
WUC_PEND(p_exandassign, wuc_pendbinary)
WUC_PEND(p_exaddassign, wuc_pendbinary)
WUC_PEND(p_exsubassign, wuc_pendbinary)
WUC_PEND(p_exmulassign, wuc_pendbinary)
WUC_PEND(p_exdivassign, wuc_pendbinary)
WUC_PEND(p_exdivrassign, wuc_pendbinary)
WUC_PEND(p_exshlassign, wuc_pendbinary)
WUC_PEND(p_exshrassign, wuc_pendbinary)
WUC_PEND(p_excondor, wuc_pendbinary)
WUC_PEND(p_excondand, wuc_pendbinary)
WUC_PEND(p_exor, wuc_pendbinary)
WUC_PEND(p_exxor, wuc_pendbinary)
WUC_PEND(p_exand, wuc_pendbinary)
WUC_PEND(p_exeq, wuc_pendbinary)
WUC_PEND(p_exne, wuc_pendbinary)
WUC_PEND(p_exlt, wuc_pendbinary)
WUC_PEND(p_exle, wuc_pendbinary)
WUC_PEND(p_exgt, wuc_pendbinary)
WUC_PEND(p_exge, wuc_pendbinary)
WUC_PEND(p_exshl, wuc_pendbinary)
WUC_PEND(p_exshr, wuc_pendbinary)
WUC_PEND(p_exadd, wuc_pendbinary)
WUC_PEND(p_exsub, wuc_pendbinary)
WUC_PEND(p_exmul, wuc_pendbinary)
WUC_PEND(p_exdiv, wuc_pendbinary)
WUC_PEND(p_exdivr, wuc_pendbinary)
WUC_PEND(p_condfalse, wuc_pendbinary)
WUC_PEND(p_arrayaccess, wuc_pendconsume)
WUC_PEND(p_exincr, wuc_pendunary)
WUC_PEND(p_exdecr, wuc_pendunary)
WUC_PEND(p_exneg, wuc_pendunary)
WUC_PEND(p_exnot, wuc_pendunary)
WUC_PEND(p_exbnot, wuc_pendunary)
WUC_PEND(p_memberread, wuc_pendunary)
WUC_PEND(p_exprend, wuc_pendconsume)
WUC_PEND(p_condexpr, wuc_pendconsume)
WUC_PEND(p_ifexpr, wuc_pendconsume)
WUC_PEND(p_switchexpr, wuc_pendconsume)
WUC_PEND(p_caseexpr, wuc_pendconsume)
WUC_PEND(p_whileexpr, wuc_pendconsume)
WUC_PEND(p_forwhile, wuc_pendconsume)
WUC_PEND(p_doend, wuc_pendconsume)
WUC_PEND(p_returnexpr, wuc_pendconsume)
WUC_PEND(p_forallwhere, wuc_pendconsume)
WUC_PEND(p_deref, wuc_pendnone)
WUC_PEND(p_condtrue, wuc_pendnone)
WUC_PEND(p_condorexpr, wuc_pendnone)
WUC_PEND(p_condandexpr, wuc_pendnone)
WUC_PEND(p_exprlevel, wuc_pendnone)
WUC_PEND(p_funcinit, wuc_pendnone)
WUC_PEND(p_adrcalc, wuc_pendnone)
WUC_PEND(p_break, wuc_pendnone)
WUC_PEND(p_continue, wuc_pendnone)
WUC_PEND(p_ifend, wuc_pendnone)
WUC_PEND(p_ifelse, wuc_pendnone)
WUC_PEND(p_switchend, wuc_pendnone)
WUC_PEND(p_casecmd, wuc_pendnone)
WUC_PEND(p_caseend, wuc_pendnone)
WUC_PEND(p_casedefault, wuc_pendnone)
WUC_PEND(p_forinit, wuc_pendnone)
WUC_PEND(p_forinc, wuc_pendnone)
WUC_PEND(p_forend, wuc_pendnone)
WUC_PEND(p_forwhilenon, wuc_pendnone)
WUC_PEND(p_whileinit, wuc_pendnone)
WUC_PEND(p_whileend, wuc_pendnone)
WUC_PEND(p_doinit, wuc_pendnone)
WUC_PEND(p_doexpr, wuc_pendnone)
WUC_PEND(p_forallinit, wuc_pendnone)
WUC_PEND(p_forallindex, wuc_pendnone)
WUC_PEND(p_forall, wuc_pendnone)
WUC_PEND(p_forallcmd, wuc_pendnone)
WUC_PEND(p_forallend, wuc_pendnone)
WUC_PEND(p_forallofindex, wuc_pendnone)
WUC_PEND(p_return, wuc_pendnone)
// Grammar sections of programs (parser generator).
WUC_PEND(p_bnfstart, wuc_pendnone)
WUC_PEND(p_bnfend, wuc_pendnone)
WUC_PEND(p_nextform, wuc_pendnone)
WUC_PEND(p_rulename, wuc_pendnone)
WUC_PEND(p_funcname, wuc_pendnone)
WUC_PEND(p_storefunc, wuc_pendnone)
WUC_PEND(p_funcparam, wuc_pendnone)
WUC_PEND(p_nonterm, wuc_pendnone)
WUC_PEND(p_userterm, wuc_pendnone)
WUC_PEND(p_specialterm, wuc_pendnone)
WUC_PEND(p_comstart, wuc_pendnone)
WUC_PEND(p_storecomment, wuc_pendnone)
WUC_PEND(p_comend, wuc_pendnone)
WUC_PEND(p_dirsym, wuc_pendnone)
#undef WUC_PEND

} // namespace compiler
