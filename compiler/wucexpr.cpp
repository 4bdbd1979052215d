// Expression code generation: literals and names, operators, assignments,
// the conditional and short-circuit operators, subscripts and members, and
// initialiser lists; see wucexpr.h.
#include "compiler/wucexpr.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuc_if.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"
#include "compiler/wucwrite.h"

namespace compiler {

int curexprlev;
int sideeffect;
wuc_idxctrl idxctrll[WUC_MAXFORALL];
int idxctrln;

static expr_operand lastconst;   // the constant token just converted

void wuc_exprinit()
{
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, 0);
    curexprlev = 0;
    sideeffect = 0;
    idxctrln = 0;
    m_free(fctl);
    fctl = nullptr;
    fctn = maxfct = 0;
}

// The operand cell of a jump about to be emitted, or -1 when no code is
// stored (the label then resolves nothing).
int wuc_jumpcell()
{
    return codesuppress ? -1 : curpp->cmdn + 1;
}

// A forward exit taken when a condition fails (cond -1: its value is on the
// stack; 1 or 0: a constant): jumpz for a tested one, nothing for one that
// always holds, a jump for one that never holds (whose label is flagged:
// the code that follows is dead).
int wuc_exitjump(int kind, int cond)
{
    if (cond == 1)
        return pushlabel(kind, -1, 0);
    if (cond == 0) {
        if (pushlabel(kind, optimlevel >= 1 ? -1 : wuc_jumpcell(), 1) < 0)
            return -1;
        return wuc_cmdstore2(UL_JUMP, -1);
    }
    if (pushlabel(kind, wuc_jumpcell(), 0) < 0)
        return -1;
    return wuc_cmdstore2(UL_JUMPZ, -1);
}

// ---- Literal converters ----------------------------------------------------------------

void remspaces(char *text)
{
    size_t n = strlen(text), i = 0;
    while (i < n && isspace(static_cast<unsigned char>(text[i])))
        i++;
    while (n > i && isspace(static_cast<unsigned char>(text[n - 1])))
        n--;
    memmove(text, text + i, n - i);
    text[n - i] = 0;
}

int isoctconst(const char *text)
{
    if (strlen(text) < 2 || text[0] != '0')
        return 0;
    for (const char *p = text; *p; p++)
        if (*p < '0' || *p > '7')
            return 0;
    return 1;
}

int ishexconst(const char *text)
{
    if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || !text[2])
        return 0;
    for (const char *p = text + 2; *p; p++)
        if (!isxdigit(static_cast<unsigned char>(*p)))
            return 0;
    return 1;
}

// Digits in a base, wrapping like the machine's int arithmetic.
static int wuc_digits(const char *p, unsigned base)
{
    unsigned v = 0;
    for (; *p; p++) {
        unsigned d = isdigit(static_cast<unsigned char>(*p))
                         ? static_cast<unsigned>(*p - '0')
                         : static_cast<unsigned>(tolower(static_cast<unsigned char>(*p)) - 'a' + 10);
        v = v * base + d;
    }
    return static_cast<int>(v);
}

int wuc_atonum(const char *text, int *type, int *ival, double *dval)
{
    if (strlen(text) > WUC_MAXIDENT)
        return -1;
    char t[WUC_MAXIDENT + 1];
    strcpy(t, text);
    remspaces(t);
    for (char *p = t; *p; p++)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    *type = WUC_TINT;
    *ival = 0;
    *dval = 0;
    if (isoctconst(t)) {
        *ival = wuc_digits(t, 8);
    } else if (ishexconst(t)) {
        *ival = wuc_digits(t + 2, 16);
    } else {
        int dot = 0, exp = 0, digit = 0;
        for (const char *p = t; *p; p++) {
            if (isdigit(static_cast<unsigned char>(*p))) {
                digit = 1;
            } else if (*p == '.' && !dot && !exp) {
                dot = 1;
            } else if (*p == 'e' && !exp && digit) {
                exp = 1;
                if (p[1] == '+' || p[1] == '-')
                    p++;
            } else {
                return -2;
            }
        }
        if (!digit)
            return -2;
        if (dot || exp) {
            *type = WUC_TDBL;
            *dval = strtod(t, nullptr);
        } else {
            *ival = wuc_digits(t, 10);
        }
    }
    if (*type == WUC_TINT)
        *dval = *ival;
    return 0;
}

// The value of a backslash escape at p (after the backslash): the character
// and how many characters the escape takes, or 0 when it is none.
static int wuc_escape(const char *p, int *c)
{
    switch (*p) {
    case '\'':
    case '\\':
    case '"':
        *c = *p;
        return 1;
    case 'b':
        *c = 8;
        return 1;
    case 'f':
        *c = 12;
        return 1;
    case 'n':
        *c = 10;
        return 1;
    case 'r':
        *c = 13;
        return 1;
    case 't':
        *c = 9;
        return 1;
    default:
        break;
    }
    int n = 0, v = 0;
    while (n < 3 && p[n] >= '0' && p[n] <= '7')
        v = v * 8 + (p[n++] - '0');
    *c = v % 256;
    return n;
}

int wuc_atochr(const char *text, signed char *c)
{
    size_t n = strlen(text);
    *c = 0;
    if (n == 0)
        return 0;
    if (n == 1) {
        *c = static_cast<signed char>(text[0]);
        return 0;
    }
    if (text[0] != '\\' || n > 4 || text[1] == '"')
        return -1;
    int v, k = wuc_escape(text + 1, &v);
    if (k == 0 || static_cast<size_t>(k) != n - 1)
        return -1;
    *c = static_cast<signed char>(v);
    return 0;
}

// ---- Constants and names -----------------------------------------------------------

int p_constnum(int)
{
    if (codesuspend)
        return 0;
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, WUC_KINT);
    int type, iv;
    double dv;
    int r = wuc_atonum(s_scanstr, &type, &iv, &dv);
    if (r == -2)
        wuc_prterr(ERRNUMSYN, wuc_linenumber, s_scanstr);
    else if (r == -1)
        wuc_prterr(ERRNUMLEN, wuc_linenumber, s_scanstr);
    if (r < 0) {
        type = WUC_TINT;
        iv = 0;
        dv = 0;
    }
    lastconst.kind = lastconst.type = static_cast<unsigned char>(type);
    lastconst.ival = iv;
    lastconst.dval = dv;
    wuc_castvalue(&lastconst);
    return 0;
}

int p_conststr(int)
{
    if (codesuspend)
        return 0;
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, WUC_KSTR);
    lastconst.type = WUC_TSTR;
    // The constant keeps the text as written: its escapes are resolved once,
    // when the program is stored, and a library keeps this form.
    size_t n = strlen(s_scanstr);
    if (n > WUC_MAXSTRING) {
        wuc_prterr(ERRSTRLEN, wuc_linenumber, s_scanstr);
        n = WUC_MAXSTRING;
    }
    char *t = static_cast<char *>(wuc_malloc(n + 1));
    if (!t)
        return -1;
    memcpy(t, s_scanstr, n);
    t[n] = 0;
    lastconst.sval = t;
    wuc_castvalue(&lastconst);
    return 0;
}

int p_constchr(int)
{
    if (codesuspend)
        return 0;
    wuc_freevalue(&lastconst);
    wuc_clearvalue(&lastconst, WUC_KCHR);
    lastconst.type = WUC_TCHR;
    if (wuc_atochr(s_scanstr, &lastconst.cval) < 0)
        wuc_prterr(ERRCHRLEN, wuc_linenumber, s_scanstr);
    wuc_castvalue(&lastconst);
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

// ---- Expression levels and ends ------------------------------------------------------------

int p_exprlevel(int open)
{
    if (codesuspend)
        return 0;
    if (open) {
        curexprlev++;
        return pushlabel(18, curpp->cmdn, 0) < 0 || pushlabel(20, curpp->cmdn, 0) < 0 ? -1 : 0;
    }
    curexprlev--;
    int a = findlabel(20), o = findlabel(18);
    if (a < 0 || o < 0) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "p_exprlevel");
        return -1;
    }
    removelabel(a > o ? a : o);
    removelabel(a > o ? o : a);
    return 0;
}

int p_exprend(int)
{
    if (codesuspend)
        return 0;
    if (fctn > 0 && fctl[fctn - 1].level == curexprlev)
        return fctl[fctn - 1].sys ? funcpars() : funcparu();
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    if (wuc_discard(op) < 0)
        return -1;
    if (passnum == 2 && op->type != WUC_TVOID && !sideeffect)
        wuc_prtwrn(2, WRNNOSIDEEF, 2, wuc_linenumber, "");
    wuc_exstkpop();
    sideeffect = 0;
    return 0;
}

int p_deref(int flag)
{
    return codesuspend ? 0 : wuc_aryderef(flag);
}

// ---- Assignment ------------------------------------------------------------------------------

int wuc_findloopidx(const expr_operand *op)
{
    if (op->type != WUC_TIDX || op->pending != 0)
        return -1;
    for (int i = idxctrln - 1; i >= 0; i--)
        if (idxctrll[i].kind == op->kind && idxctrll[i].number == op->number &&
            idxctrll[i].idxtype == op->ival)
            return i;
    return -1;
}

// Loads the "of" variable of forall entry e as a plain index value (itself
// converted when it is the loop variable of an enclosing forall with "of"),
// then its index type: the two values that castoiv and loadoiv read below
// the position.
static int wuc_loadof(int e)
{
    expr_operand of;
    wuc_clearvalue(&of, idxctrll[e].ofkind);
    of.type = WUC_TIDX;
    of.number = idxctrll[e].ofnumber;
    of.ival = idxctrll[e].ofidxtype;
    int outer = wuc_findloopidx(&of);
    if (wuc_deref1(&of, 1) < 0)
        return -1;
    if (outer >= 0 && outer < e && idxctrll[outer].ofidxtype >= 0 &&
        (wuc_loadof(outer) < 0 || wuc_cmdstore2(UL_CASTOIV, idxctrll[e].ofidxtype) < 0))
        return -1;
    return wuc_cmdstore2(UL_LOADINT, idxctrll[e].ofidxtype);
}

int castassign(const expr_operand *target, const expr_operand *source)
{
    int tt = wuc_ntype(target), st = wuc_ntype(source);
    if (tt != st) {
        if (tt >= WUC_TINT && tt <= WUC_TIDX)
            return wuc_cmdstore2(UL_CAST, tt);
        return 0;
    }
    if (tt == WUC_TIDX) {
        int e = wuc_findloopidx(source);
        if (e >= 0 && idxctrll[e].ofidxtype >= 0)
            return wuc_loadof(e) < 0 ? -1 : wuc_cmdstore2(UL_CASTOIV, source->ival);
    }
    return 0;
}

void chkloopidxdest(const expr_operand *target)
{
    if (passnum == 2 && target->type == WUC_TIDX && wuc_findloopidx(target) >= 0)
        wuc_prterr(ERRINVIDXASS, wuc_linenumber, "");
}

// The name of a variable or parameter operand, for messages.
static const char *wuc_opname(const expr_operand *op)
{
    if (op->number < 0)
        return "";
    if (op->kind == WUC_KGVAR && op->number < curpp->gvarn)
        return curpp->gvarl[op->number]->name;
    if (op->kind == WUC_KLVAR && curufp && op->number < curufp->varn)
        return curufp->varl[op->number]->name;
    if (op->kind == WUC_KPAR && curufp && op->number < curufp->parn)
        return curufp->parl[op->number]->name;
    return "";
}

int p_assign(int)
{
    if (codesuspend)
        return 0;
    sideeffect = 1;
    expr_operand *val, *tgt;
    if (wuc_exstkget2(&val, &tgt) < 0)
        return -1;
    // The value as it was named: a forall loop variable is recognised by it.
    expr_operand named = *val;
    named.sval = nullptr;
    if (wuc_deref1(val, 1) < 0)
        return -1;
    chkloopidxdest(tgt);
    int storable = tgt->kind >= WUC_KGVAR && tgt->kind <= WUC_KPAR;
    if (passnum == 2) {
        if (wuc_isconst(tgt) || tgt->kind == WUC_KFCT ||
            (tgt->kind == WUC_KSTACK && tgt->number >= 0))
            wuc_prterr(ERRINVASSIGN, wuc_linenumber, "");
        else if (storable)
            wuc_chkassign(tgt, val, tgt->kind == WUC_KPAR ? ERRINVPARASS : ERRINVVARASS,
                          wuc_opname(tgt));
    }
    if (storable) {
        if (castassign(tgt, &named) < 0 || wuc_ref1(tgt) < 0)
            return -1;
    } else if (wuc_discard(val) < 0) {
        // Nothing can hold the value (a surplus initialiser element, an
        // invalid target): it leaves the machine stack again.
        return -1;
    }
    wuc_exstkpop();
    return 0;
}

// Compound assignments: the operator on the target's value, then the store.
#define WUC_COMPOUND(name, op)     \
    int name(int)                  \
    {                              \
        if (codesuspend)           \
            return 0;              \
        if (op < 0)                \
            return -1;             \
        return p_assign(0);        \
    }
WUC_COMPOUND(p_exorassign, wuc_alu_or())
WUC_COMPOUND(p_exxorassign, wuc_alu_xor())
WUC_COMPOUND(p_exandassign, wuc_alu_and())
WUC_COMPOUND(p_exshlassign, wuc_alu_shl())
WUC_COMPOUND(p_exshrassign, wuc_alu_shr())
WUC_COMPOUND(p_exaddassign, wuc_alu_add())
WUC_COMPOUND(p_exsubassign, wuc_alu_sub())
WUC_COMPOUND(p_exmulassign, wuc_alu_mul())
WUC_COMPOUND(p_exdivassign, wuc_alu_div())
WUC_COMPOUND(p_exdivrassign, wuc_alu_divr())
#undef WUC_COMPOUND

// ---- Operators -----------------------------------------------------------------------------

#define WUC_OPERATOR(name, op) \
    int name(int) { return codesuspend ? 0 : op; }
WUC_OPERATOR(p_exor, wuc_alu_or())
WUC_OPERATOR(p_exxor, wuc_alu_xor())
WUC_OPERATOR(p_exand, wuc_alu_and())
WUC_OPERATOR(p_exeq, wuc_alu_cmp(UL_CMPEQ, 1, "=="))
WUC_OPERATOR(p_exne, wuc_alu_cmp(UL_CMPNE, 1, "!="))
WUC_OPERATOR(p_exlt, wuc_alu_cmp(UL_CMPLT, 0, "<"))
WUC_OPERATOR(p_exle, wuc_alu_cmp(UL_CMPLE, 0, "<="))
WUC_OPERATOR(p_exgt, wuc_alu_cmp(UL_CMPGT, 0, ">"))
WUC_OPERATOR(p_exge, wuc_alu_cmp(UL_CMPGE, 0, ">="))
WUC_OPERATOR(p_exshl, wuc_alu_shl())
WUC_OPERATOR(p_exshr, wuc_alu_shr())
WUC_OPERATOR(p_exadd, wuc_alu_add())
WUC_OPERATOR(p_exsub, wuc_alu_sub())
WUC_OPERATOR(p_exmul, wuc_alu_mul())
WUC_OPERATOR(p_exdiv, wuc_alu_div())
WUC_OPERATOR(p_exdivr, wuc_alu_divr())
WUC_OPERATOR(p_exneg, wuc_alu_neg())
WUC_OPERATOR(p_exnot, wuc_alu_not())
WUC_OPERATOR(p_exbnot, wuc_alu_bnot())
#undef WUC_OPERATOR

int p_exincr(int postfix)
{
    if (codesuspend)
        return 0;
    int stored;
    sideeffect = 1;
    return wuc_alu_incr(postfix, &stored);
}

int p_exdecr(int postfix)
{
    if (codesuspend)
        return 0;
    int stored;
    sideeffect = 1;
    return wuc_alu_decr(postfix, &stored);
}

// ---- Conditional operator ------------------------------------------------------------------

// Reports a constant condition of a construct.
static void wuc_constcond(const char *text)
{
    if (passnum == 2)
        wuc_prtwrn(2, WRNCONSTEXPR, 2, wuc_linenumber, text);
}

int p_condexpr(int)
{
    if (codesuspend)
        return 0;
    expr_operand *c;
    if (wuc_exstkget1(&c) < 0)
        return -1;
    wuc_chklogexpr(c, "?:");
    int cond = -1;
    if (wuc_isconst(c)) {
        wuc_constcond("?:");
        cond = !wuc_opiszero(c);
    } else if (wuc_deref1(c, 1) < 0) {
        return -1;
    }
    return wuc_exitjump(25, cond);
}

int p_condtrue(int)
{
    if (codesuspend)
        return 0;
    wuc_prog *pp = curpp;
    int l = findlabel(25);
    if (l < 0 || pp->exprn < 2) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "p_condtrue");
        return -1;
    }
    // With a constant condition the chosen value stays an operand (and may
    // fold); otherwise both values are computed onto the machine stack.
    if (!wuc_isconst(pp->exprl[pp->exprn - 2]) && wuc_deref1(pp->exprl[pp->exprn - 1], 1) < 0)
        return -1;
    int oldvalue = labell[l].value, oldflag = labell[l].flag;
    int cell = -1;
    if (!(optimlevel >= 1 && (oldvalue == -1 || oldflag))) {
        cell = wuc_jumpcell();
        if (wuc_cmdstore2(UL_JUMP, -1) < 0)
            return -1;
    }
    if (reljmplab(25) < 0)
        return -1;
    return pushlabel(25, cell, oldvalue == -1 && !oldflag);
}

int p_condfalse(int)
{
    if (codesuspend)
        return 0;
    wuc_prog *pp = curpp;
    if (pp->exprn < 3) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "p_condfalse");
        return -1;
    }
    expr_operand *b = pp->exprl[pp->exprn - 1], *a = pp->exprl[pp->exprn - 2],
                 *c = pp->exprl[pp->exprn - 3];
    int cconst = wuc_isconst(c);
    if (!cconst && wuc_deref1(b, 1) < 0)
        return -1;
    if (reljmplab(25) < 0)
        return -1;
    wuc_chkcmpop(a, b, "?:", 1);
    const expr_operand *res = cconst && wuc_opiszero(c) ? b : a;
    if (wuc_copyvalue(res, c) < 0)
        return -1;
    wuc_castvalue(c);
    wuc_exstkpop();
    wuc_exstkpop();
    return 0;
}

// ---- Short-circuit chains ---------------------------------------------------------------------

// Index of the chain mark of the current level; -1 at level 0 (the bottom).
static int wuc_chainmark(int markkind)
{
    return curexprlev > 0 ? findlabel(markkind) : -1;
}

// One operand of a chain: jumpkind 19 ("||", jumpnz) or 21 ("&&", jumpz). A
// constant that decides the chain (non-zero for "||", zero for "&&") jumps
// to the result and makes the rest of the chain dead; one that does not is
// dropped, leaving a mark without jump so that the chain is still seen.
static int wuc_chainop(int jumpkind, const char *text)
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_chklogexpr(op, text);
    int r = 0;
    if (wuc_isconst(op)) {
        wuc_constcond(text);
        int deciding = jumpkind == 19 ? !wuc_opiszero(op) : wuc_opiszero(op);
        if (!deciding) {
            r = pushlabel(jumpkind, -1, 0);
        } else if ((r = pushlabel(jumpkind, -1, 1)) == 0) {
            labell[labeln - 1].value = wuc_jumpcell();
            r = wuc_cmdstore2(UL_JUMP, -1);
        }
    } else {
        r = wuc_deref1(op, 1);
        if (r == 0)
            r = pushlabel(jumpkind, wuc_jumpcell(), 0);
        if (r == 0)
            r = wuc_cmdstore2(jumpkind == 19 ? UL_JUMPNZ : UL_JUMPZ, -1);
    }
    wuc_exstkpop();
    return r;
}

// The end of a chain: the last operand like the others, then the result:
// a constant when the chain is decided at compile time; otherwise the value
// `fallthrough` is pushed when no jump was taken, and the other one at the
// jump target.
static int wuc_chainend(int markkind, int jumpkind, const char *text, int fallthrough)
{
    int mark = wuc_chainmark(markkind);
    int seen = 0;
    for (int i = labeln - 1; i > mark; i--)
        seen |= labell[i].kind == jumpkind;
    if (!seen)
        return 0;
    if (wuc_chainop(jumpkind, text) < 0)
        return -1;
    // The chain is decided at compile time unless an operand that is tested
    // at run time comes before the first deciding constant.
    int runtime = 0, decided = 0;
    for (int i = mark + 1; i < labeln && !runtime && !decided; i++)
        if (labell[i].kind == jumpkind) {
            decided = labell[i].flag;
            runtime = !decided && labell[i].value >= 0;
        }
    expr_operand res;
    wuc_clearvalue(&res, WUC_KSTACK);
    res.type = WUC_TINT;
    if (!runtime) {
        // Every jump of the chain (only ones that skip dead code) goes to
        // its end; nothing is pushed.
        int r = jumpkind == 19 ? removecondors() : removecondands();
        if (r < 0)
            return -1;
        res.kind = WUC_KINT;
        res.ival = decided ? !fallthrough : fallthrough;
        return wuc_exstkpush(&res);
    }
    if (wuc_exstkpush(&res) < 0 || wuc_cmdstore2(UL_LOADINT, fallthrough) < 0 ||
        wuc_cmdstore2(UL_JUMP, curpp->cmdn + 4) < 0)
        return -1;
    if ((jumpkind == 19 ? removecondors() : removecondands()) < 0)
        return -1;
    return wuc_cmdstore2(UL_LOADINT, !fallthrough);
}

int p_condorexpr(int)
{
    return codesuspend ? 0 : wuc_chainop(19, "||");
}

int p_excondor(int)
{
    return codesuspend ? 0 : wuc_chainend(18, 19, "||", 0);
}

int p_condandexpr(int)
{
    return codesuspend ? 0 : wuc_chainop(21, "&&");
}

int p_excondand(int)
{
    return codesuspend ? 0 : wuc_chainend(20, 21, "&&", 1);
}

// ---- Subscripts -------------------------------------------------------------------------------

int p_adrcalc(int)
{
    if (codesuspend)
        return 0;
    expr_operand *x;
    if (wuc_exstkget1(&x) < 0)
        return -1;
    if (passnum == 2 && x->accstart < 0)
        x->accstart = curpp->cmdn;
    return 0;
}

// After an error the operand stands for a value of its type on the stack.
static void wuc_stackvalue(expr_operand *x)
{
    wuc_freevalue(x);
    x->kind = WUC_KSTACK;
    x->pending = 0;
    if (x->dim < 0)
        x->dim = 0;
}

static int aryaccess(expr_operand *x, expr_operand *i)
{
    int it, idim, xt, xd;
    wuc_normtype(i, &it, &idim);
    int idxok = (it == WUC_TINT || it == WUC_TCHR) && idim == 0;
    if (x->kind == WUC_KSTR) {
        // Positions count the run-time characters, not the text as written.
        char *run = wuc_strrun(x->sval);
        if (!run)
            return -1;
        size_t len = strlen(run);
        int c = wuc_isconst(i) && i->ival >= 0 && static_cast<size_t>(i->ival) < len ? run[i->ival] : 0;
        m_free(run);
        if (!idxok) {
            if (passnum == 2)
                wuc_prterr(ERRINVARYIDX, wuc_linenumber, "");
        } else if (wuc_isconst(i)) {
            if (i->ival >= 0 && static_cast<size_t>(i->ival) < len) {
                wuc_freevalue(x);
                x->kind = x->type = WUC_TCHR;
                x->cval = static_cast<signed char>(c);
                wuc_castvalue(x);
                return 0;
            }
            if (passnum == 2)
                wuc_prterr(ERRRNGARYIDX, wuc_linenumber, "");
        } else if (len == 0) {
            if (passnum == 2)
                wuc_prterr(ERRRNGARYIDX, wuc_linenumber, "");
        } else {
            if (wuc_deref2(x, i, 0) < 0 || wuc_cmdstore1(UL_GETARY, UL_OKNONE) < 0)
                return -1;
        }
        wuc_stackvalue(x);
        x->type = WUC_TCHR;
        return 0;
    }
    wuc_normtype(x, &xt, &xd);
    if ((xt != WUC_TSTR && xd <= 0) || (xt == WUC_TSTR && xd < 0)) {
        if (passnum == 2)
            wuc_prterr(ERRNOTANARY, wuc_linenumber, "");
        wuc_stackvalue(x);
        return 0;
    }
    if (!idxok) {
        if (passnum == 2)
            wuc_prterr(ERRINVARYIDX, wuc_linenumber, "");
        wuc_stackvalue(x);
        return 0;
    }
    if (x->kind >= WUC_KGVAR && x->kind <= WUC_KPAR) {
        if (wuc_deref1(i, 1) < 0)
            return -1;
        if (passnum == 2)
            x->accend = curpp->cmdn;
        x->dim--;
        x->pending++;
        return 0;
    }
    if (wuc_deref2(x, i, 0) < 0 || wuc_cmdstore1(UL_GETARY, UL_OKNONE) < 0)
        return -1;
    wuc_freevalue(x);
    x->kind = WUC_KSTACK;
    if (xt == WUC_TSTR && xd == 0) {
        x->type = WUC_TCHR;
        x->dim = 0;
    } else {
        x->dim--;
    }
    return 0;
}

int p_arrayaccess(int)
{
    if (codesuspend)
        return 0;
    expr_operand *i, *x;
    if (wuc_exstkget2(&i, &x) < 0)
        return -1;
    if (aryaccess(x, i) < 0)
        return -1;
    wuc_castvalue(x);
    wuc_exstkpop();
    return 0;
}

// ---- Members ------------------------------------------------------------------------------------

static int structaccess(expr_operand *x)
{
    wuc_prog *pp = curpp;
    int s = x->ival;
    if (wuc_ndim(x) != 0 || s < 0 || s >= pp->structn) {
        if (passnum == 2)
            wuc_prterr(ERRSTRUCTACC, wuc_linenumber, curident);
        wuc_stackvalue(x);
        return 0;
    }
    int m = wuc_findmember(pp->structl[s], curident);
    if (m < 0) {
        if (passnum == 2)
            wuc_prterr(ERRUNDEFSVAR, wuc_linenumber, curident);
        wuc_stackvalue(x);
        return 0;
    }
    const wuc_member *mp = pp->structl[s]->memberl[m];
    if (x->kind >= WUC_KGVAR && x->kind <= WUC_KPAR) {
        if (passnum == 2 && x->accstart < 0)
            x->accstart = pp->cmdn;
        if (wuc_cmdstore2(UL_LOADINT, m) < 0)
            return -1;
        if (passnum == 2)
            x->accend = pp->cmdn;
        x->pending++;
    } else {
        // A structure value already computed: the member is its element.
        if (wuc_deref1(x, 1) < 0 || wuc_cmdstore2(UL_LOADINT, m) < 0 ||
            wuc_cmdstore1(UL_GETARY, UL_OKNONE) < 0)
            return -1;
    }
    x->type = static_cast<unsigned char>(mp->type);
    x->dim = mp->dim;
    x->ival = mp->idxnum;
    return 0;
}

static int idxvaraccess(expr_operand *x)
{
    int t = x->ival;
    if (wuc_ndim(x) != 0 || t < 0 || t >= UL_IDXMAX) {
        if (passnum == 2)
            wuc_prterr(ERRSTRUCTACC, wuc_linenumber, curident);
        wuc_stackvalue(x);
        return 0;
    }
    int mtype = WUC_TINT, midx = -1;
    int m = wuc_findivar(t, curident, &mtype, &midx);
    if (m < 0) {
        if (passnum == 2)
            wuc_prterr(ERRUNDEFIVAR, wuc_linenumber, curident);
        mtype = WUC_TINT;
        midx = -1;
    }
    int e = wuc_findloopidx(x);
    if (e >= 0 && idxctrll[e].ofidxtype >= 0) {
        if (wuc_loadof(e) < 0 || wuc_deref1(x, 1) < 0 || wuc_cmdstore2(UL_LOADINT, t) < 0 ||
            wuc_cmdstore2(UL_LOADOIV, m) < 0)
            return -1;
    } else if (wuc_deref1(x, 1) < 0 || wuc_cmdstore2(UL_LOADINT, t) < 0 ||
               wuc_cmdstore2(UL_LOADIV, m) < 0) {
        return -1;
    }
    x->kind = WUC_KSTACK;
    x->type = static_cast<unsigned char>(mtype);
    x->ival = midx;
    x->dim = 0;
    return 0;
}

int p_memberread(int)
{
    if (codesuspend)
        return 0;
    expr_operand *x;
    if (wuc_exstkget1(&x) < 0)
        return -1;
    wuc_chkmacroid(curident);
    int t = wuc_ntype(x);
    int r = 0;
    if (t == WUC_TSTRUCT)
        r = structaccess(x);
    else if (t == WUC_TIDX)
        r = idxvaraccess(x);
    else if (passnum == 2)
        wuc_prterr(ERRSTRUCTACC, wuc_linenumber, curident);
    if (r == 0)
        wuc_castvalue(x);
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

} // namespace compiler
