// Operand machinery: expression stack, loads and stores, constant folding and
// operator code, operand checks; see wucalu.h.
#include "compiler/wucalu.h"

#include <math.h>
#include <string.h>

#include "base/memalloc.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"
#include "compiler/wucwrite.h"

namespace compiler {

// ---- Expression stack ------------------------------------------------------------

int wuc_exstkpush(const expr_operand *op)
{
    // The stack holds its own record for each operand, so the caller keeps ownership of op and may
    // free it afterwards. A failure returns -1 with the stack unchanged.
    wuc_prog *pp = curpp;
    expr_operand *r = static_cast<expr_operand *>(wuc_malloc(sizeof(expr_operand)));
    if (!r)
        return -1;
    memset(r, 0, sizeof *r);
    // Growing the list comes last among the steps that can fail, because a grown list already
    // counts the new slot exprn - 1, which is filled just below.
    if (wuc_copyvalue(op, r) < 0 ||
        wuc_alloclistelem(&pp->exprl, &pp->exprn, &pp->maxexpr, sizeof(expr_operand *), 32) < 0) {
        wuc_freevalue(r);
        m_free(r);
        return -1;
    }
    // Brings the int, double, char and text forms of a constant into step, so that later folding
    // can read whichever form it needs.
    wuc_castvalue(r);
    pp->exprl[pp->exprn - 1] = r;
    return 0;
}

// Hands out the record on the stack itself, not a copy: changes made through the pointer change
// the stack, and the pointer is dead once the record is popped. An empty stack is an internal
// error.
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

// Top is the right operand of a binary operator and second the left one, since operands are pushed
// in source order. With fewer than two records neither pointer is set.
int wuc_exstkget2(expr_operand **top, expr_operand **second)
{
    wuc_prog *pp = curpp;
    if (pp->exprn < 2) {
        wuc_fatalerr(ERRINTERN, wuc_linenumber, "wuc_exstkget2");
        return -1;
    }
    *top = pp->exprl[pp->exprn - 1];
    *second = pp->exprl[pp->exprn - 2];
    return 0;
}

// Frees the record together with its text, so pointers obtained from wuc_exstkget1 or
// wuc_exstkget2 for it must not be used afterwards. An empty stack is left as it is.
void wuc_exstkpop()
{
    wuc_prog *pp = curpp;
    if (pp->exprn < 1)
        return;
    expr_operand *r = pp->exprl[--pp->exprn];
    wuc_freevalue(r);
    m_free(r);
}

// ---- Operands --------------------------------------------------------------------

int wuc_isconst(const expr_operand *op)
{
    // A range test: it relies on the constant kinds being numbered without a gap from WUC_KINT to
    // WUC_KSTRUCT, so a new kind must not be put between them unless it is a constant.
    return op->kind >= WUC_KINT && op->kind <= WUC_KSTRUCT;
}

// Also true for function references and for values already on the machine stack, so code that
// needs a storable variable has to test for WUC_KGVAR to WUC_KPAR instead.
int wuc_isvar(const expr_operand *op)
{
    return op->kind >= WUC_KFCT && op->kind <= WUC_KSTACK;
}

// The int of a double, truncated toward zero and held within the int range.
static int wuc_dbltoint(double d)
{
    // A NaN is the one value unequal to itself; it becomes 0. The limits are tested before the
    // cast because converting a double outside the int range is undefined in C++.
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}

// Keeps the rule the folding code depends on: the member that belongs to op->type is the master,
// and the other forms are derived from it. Whoever changes a constant's value must call this
// afterwards, as wuc_setint and its relatives do.
void wuc_castvalue(expr_operand *op)
{
    // An unknown type is reported and then repaired to an int 0, so that the steps that follow
    // still meet a valid operand.
    if (op->type > WUC_TFCT) {
        wuc_prterr(ERRINTERN, wuc_linenumber, "wuc_castvalue");
        wuc_freevalue(op);
        op->type = WUC_TINT;
        op->ival = 0;
        op->dval = 0;
        op->cval = 0;
        if (wuc_isconst(op))
            op->kind = WUC_KINT;
        return;
    }
    // Variables and machine stack values have no value known at compile time, so a text left in
    // the record is dropped.
    if (!wuc_isconst(op)) {
        wuc_freevalue(op);
        return;
    }
    switch (op->type) {
    case WUC_TVOID:
        wuc_freevalue(op);
        op->ival = 0;
        op->dval = 0;
        op->cval = 0;
        return;
    case WUC_TDBL:
        wuc_freevalue(op);
        // For example 300.7 gives ival 300 and cval 44, the low byte of 300; 3e9 is held at
        // 2147483647 and gives cval -1.
        op->ival = wuc_dbltoint(op->dval);
        op->cval = static_cast<signed char>(op->ival);
        break;
    case WUC_TCHR:
        wuc_freevalue(op);
        op->ival = op->cval;
        op->dval = op->cval;
        // The char 0 gets no text, in line with strings, where an empty text is dropped as well.
        if (op->cval) {
            op->sval = static_cast<char *>(wuc_malloc(2));
            if (op->sval) {
                op->sval[0] = op->cval;
                op->sval[1] = 0;
            }
        }
        break;
    case WUC_TSTR:
        // An empty string is held without a text, so code that reads sval has to accept null as
        // the empty string.
        if (op->sval && !*op->sval)
            wuc_freevalue(op);
        op->ival = 0;
        op->dval = 0;
        op->cval = 0;
        break;
    default:
        wuc_freevalue(op);
        // The double form is what lets mixed arithmetic fold directly: in 2 + 0.5 the int operand
        // is read through dval as 2.0.
        op->dval = op->ival;
        op->cval = static_cast<signed char>(op->ival);
        break;
    }
    // For these types the kind and type numbers coincide, so a constant whose type was changed
    // gets the matching kind here.
    if (op->type >= WUC_TINT && op->type <= WUC_TSTRUCT)
        op->kind = op->type;
}

// True only for constants known to be zero. A 0 result means "not zero or not known", so it must
// not be read as nonzero; wuc_opisnonzero answers that question.
int wuc_opiszero(const expr_operand *op)
{
    if (!wuc_isconst(op))
        return 0;
    switch (op->type) {
    case WUC_TINT:
        return op->ival == 0;
    case WUC_TDBL:
        return op->dval == 0.0;
    case WUC_TCHR:
        return op->cval == 0;
    case WUC_TSTR: {
        // Only an escape can stand for an empty text ("\0").
        if (!op->sval || !*op->sval)
            return 1;
        // A text that does not start with a backslash has at least one run-time character, which
        // saves the conversion. Otherwise the escapes must be resolved first, since the written
        // text is longer than what it stands for.
        if (*op->sval != '\\')
            return 0;
        char *t = wuc_strrun(op->sval);
        int z = !t || !*t;
        m_free(t);
        return z;
    }
    default:
        return 0;
    }
}

// Not the plain negation of wuc_opiszero: variables, and constants of index or structure type,
// answer 0 to both questions.
int wuc_opisnonzero(const expr_operand *op)
{
    if (!wuc_isconst(op))
        return 0;
    switch (op->type) {
    case WUC_TINT:
    case WUC_TDBL:
    case WUC_TCHR:
    case WUC_TSTR:
        return !wuc_opiszero(op);
    default:
        return 0;
    }
}

int wuc_opisone(const expr_operand *op)
{
    if (!wuc_isconst(op))
        return 0;
    return (op->type == WUC_TINT && op->ival == 1) || (op->type == WUC_TDBL && op->dval == 1.0) ||
           (op->type == WUC_TCHR && op->cval == 1);
}

// Accepts int and double constants only, so a char constant of -1 takes the general path of the
// operators.
int wuc_opisminusone(const expr_operand *op)
{
    if (!wuc_isconst(op))
        return 0;
    return (op->type == WUC_TINT && op->ival == -1) || (op->type == WUC_TDBL && op->dval == -1.0);
}

// Lets the operators simplify without loading anything, for example x - x to 0 or x & x to x.
// Machine stack values are excluded because two of them share a kind without being the same value.
int wuc_varsidentical(const expr_operand *a, const expr_operand *b)
{
    // Pending indices may differ between two accesses of one array, so only
    // whole variables count as identical.
    return wuc_isvar(a) && wuc_isvar(b) && a->kind != WUC_KSTACK && b->kind != WUC_KSTACK &&
           a->kind == b->kind && a->number == b->number && a->dim == b->dim && a->pending == 0 &&
           b->pending == 0;
}

// Null counts as an empty text, which matches how wuc_castvalue leaves empty strings.
int wuc_strcmp(const char *a, const char *b)
{
    return strcmp(a ? a : "", b ? b : "");
}

// The run-time characters of a string or char constant: a string's text is
// held as written, a char's as the char. A block of its own (m_free), null
// when memory fails.
static char *wuc_consttext(const expr_operand *op)
{
    // The written text and the run-time text differ in length and content wherever an escape
    // occurs, so comparing or joining the written forms would give other results than the running
    // program.
    if (op->type == WUC_TSTR)
        return wuc_strrun(op->sval);
    char *t = static_cast<char *>(wuc_malloc(2));
    if (t) {
        t[0] = op->type == WUC_TCHR ? op->cval : 0;
        t[1] = 0;
    }
    return t;
}

// Byte comparison of the run-time texts of two string or char constants.
static int wuc_cmptext(const expr_operand *a, const expr_operand *b)
{
    char *s = wuc_consttext(a), *t = wuc_consttext(b);
    int r = wuc_strcmp(s, t);
    m_free(s);
    m_free(t);
    return r;
}

// Gives the two spellings of a text one form: a char array of dimension 1 becomes a string of
// dimension 0, and a string of dimension -1, a single character of it, becomes a char. The checks
// and operators compare these normalised pairs, never the raw fields, so that the two spellings
// are treated alike.
void wuc_normtype(const expr_operand *op, int *type, int *dim)
{
    *type = op->type;
    *dim = op->dim;
    if (*type == WUC_TCHR && *dim > 0) {
        *type = WUC_TSTR;
        (*dim)--;
    } else if (*type == WUC_TSTR && *dim == -1) {
        *type = WUC_TCHR;
        *dim = 0;
    }
}

int wuc_ntype(const expr_operand *op)
{
    int t, d;
    wuc_normtype(op, &t, &d);
    return t;
}

int wuc_ndim(const expr_operand *op)
{
    int t, d;
    wuc_normtype(op, &t, &d);
    return d;
}

// ---- Machine stack instructions ----------------------------------------------------

int stackpush(int n)
{
    // Counts below 1 emit nothing and succeed, so callers can pass a computed count without
    // testing it first.
    return n >= 1 ? wuc_cmdstore2(UL_PUSH, n) : 0;
}

// One value goes with the short instruction, two or more with the counted one, and 0 emits
// nothing. wuc_discard and wuc_deref1 rely on the latter when an operand has nothing to remove.
int stackpop(int n)
{
    if (n == 1)
        return wuc_cmdstore1(UL_POPT, UL_OKNONE);
    return n >= 2 ? wuc_cmdstore2(UL_POP, n) : 0;
}

int stackswap(int n)
{
    if (n == 2)
        return wuc_cmdstore1(UL_XCHGT, UL_OKNONE);
    return n >= 3 ? wuc_cmdstore2(UL_SWAP, n) : 0;
}

// For n = 1 nothing is emitted, as the top is already in place. wuc_alu_step uses this with n + 1
// when a variable has no indices.
int stackxchg(int n)
{
    if (n == 2)
        return wuc_cmdstore1(UL_XCHGT, UL_OKNONE);
    return n >= 3 ? wuc_cmdstore2(UL_XCHG, n) : 0;
}

// ---- Loads and stores ------------------------------------------------------------------

// Pool numbers of constants: pass 1 enters them (unless no code is stored),
// pass 2 finds them again.
static int wuc_dblnum(double v, int *num)
{
    int pos;
    *num = -1;
    // A constant not found in pass 2 falls through and is entered after all, unless code is
    // suppressed.
    if (passnum == 2 && (*num = wuc_findcdbl(v, &pos)) >= 0)
        return 0;
    // Suppressed code needs no pool entry: the number stays -1 and this is not a failure.
    if (codesuppress)
        return 0;
    *num = wuc_gccdbl(v);
    return *num < 0 ? -1 : 0;
}

static int wuc_strnum(const char *s, int *num)
{
    int pos;
    *num = -1;
    // An empty string may be held as null, so it is given a real text before the pool is searched.
    if (!s)
        s = "";
    if (passnum == 2 && (*num = wuc_findcstr(s, &pos)) >= 0)
        return 0;
    if (codesuppress)
        return 0;
    *num = wuc_gccstr(s);
    return *num < 0 ? -1 : 0;
}

// The frame slot of a local (number + 1) or a parameter (-(number + 1)).
static int wuc_slot(const expr_operand *op)
{
    // The sign tells locals from parameters, and adding 1 keeps number 0 apart on both sides:
    // local 0 is slot 1, parameter 0 is slot -1, and slot 0 is never produced.
    return op->kind == WUC_KLVAR ? op->number + 1 : -(op->number + 1);
}

// Warns once about a local read before anything was stored into it.
static void wuc_chkinit(const expr_operand *op)
{
    // Only pass 1 warns, so that the second pass does not repeat the message. The flag is set by
    // wuc_ref1 as stores are generated, so "before" means earlier in the order of compilation, not
    // of execution.
    if (passnum != 1 || !curufp || op->number < 0 || op->number >= curufp->varn)
        return;
    wuc_var *v = curufp->varl[op->number];
    if (!v->assigned) {
        wuc_prtwrn(1, WRNNOINITVAR, 4, wuc_linenumber, v->name);
        // Marking the variable as assigned stops further warnings about it.
        v->assigned = 1;
    }
}

// Emits the load of an operand as it stands; indexed elements leave their
// indices below the element.
static int wuc_emitload(const expr_operand *op)
{
    // For an indexed variable the n index values already lie on the machine stack; their count is
    // pushed on top of them, and the array instruction takes it from there. With n = 0 the plain
    // load is used.
    int n = op->pending, num;
    switch (op->kind) {
    case WUC_KINT:
        return wuc_cmdstore2(UL_LOADINT, op->ival);
    case WUC_KDBL:
        return wuc_dblnum(op->dval, &num) < 0 ? -1 : wuc_cmdstore2(UL_LOADDBL, num);
    case WUC_KCHR:
        return wuc_cmdstore2(UL_LOADCHR, op->cval);
    case WUC_KSTR:
        return wuc_strnum(op->sval, &num) < 0 ? -1 : wuc_cmdstore2(UL_LOADSTR, num);
    case WUC_KIDX:
        return wuc_cmdstore2(UL_LOADINT, -1);
    case WUC_KSTRUCT:
        // A structure constant has no load instruction, so reaching this is an internal error; it
        // still returns 0 and compilation goes on.
        wuc_prterr(ERRINTERN, wuc_linenumber, "wuc_deref1");
        return 0;
    case WUC_KFCT:
        return op->number >= 0 ? wuc_cmdstore2(UL_LOADUREF, op->number)
                               : wuc_cmdstore2(UL_LOADINT, -1);
    case WUC_KGVAR:
        if (n > 0)
            return wuc_cmdstore2(UL_LOADINT, n) < 0 ? -1 : wuc_cmdstore2(UL_LOADAV, op->number);
        return wuc_cmdstore2(UL_LOADV, op->number);
    case WUC_KLVAR:
    case WUC_KPAR:
        if (op->kind == WUC_KLVAR)
            wuc_chkinit(op);
        if (n > 0)
            return wuc_cmdstore2(UL_LOADINT, n) < 0 ? -1 : wuc_cmdstore2(UL_LOADAS, wuc_slot(op));
        return wuc_cmdstore2(UL_LOADS, wuc_slot(op));
    default:
        return 0;
    }
}

// The operand becomes the value on the machine stack.
static void wuc_onstack(expr_operand *op)
{
    // The type is normalised before the record changes, so a char array element or string
    // character is described on the stack by its normal form.
    int t, d;
    wuc_normtype(op, &t, &d);
    wuc_freevalue(op);
    op->kind = WUC_KSTACK;
    op->pending = 0;
    op->type = static_cast<unsigned char>(t);
    op->dim = d;
}

// With collapse 0 the record is left unchanged and the indices stay on the machine stack, so that
// the same element can be stored into or loaded again. With collapse 1 just the value remains and
// the record becomes a stack value.
int wuc_deref1(expr_operand *op, int collapse)
{
    if (op->kind == WUC_KSTACK && op->pending == 0)
        return 0;
    if (wuc_emitload(op) < 0)
        return -1;
    if (!collapse)
        return 0;
    // With two indices the stack holds i1, i2 and the element; the exchange over three places
    // brings the element to the bottom, and popping two leaves it alone.
    int n = op->pending;
    if (op->kind >= WUC_KGVAR && op->kind <= WUC_KPAR && n > 0 &&
        (stackxchg(n + 1) < 0 || stackpop(n) < 0))
        return -1;
    wuc_onstack(op);
    return 0;
}

// Ends with the left value below the right one, as the non-commutative instructions need. The
// right operand has to be the top of the expression stack, because that is the record wuc_aryderef
// collapses.
int wuc_deref2(expr_operand *left, expr_operand *right, int commutative)
{
    if (wuc_aryderef(1) < 0)
        return -1;
    // Where the values lie is noted before the loads, since wuc_deref1 turns both records into
    // stack values and the information would be lost.
    int lon = left->kind == WUC_KSTACK, ron = right->kind == WUC_KSTACK;
    if (wuc_deref1(left, 1) < 0 || wuc_deref1(right, 1) < 0)
        return -1;
    // In 5 - f() the result of f is already on the stack when 5 is loaded above it, so the two are
    // exchanged. In the other cases the loads come out in order, and a commutative instruction
    // does not care.
    if (!commutative && ron && !lon)
        return wuc_cmdstore1(UL_XCHGT, UL_OKNONE);
    return 0;
}

// With a nonzero flag the top operand, if indexed, is collapsed to its value. With flag 0 a second
// record for the value is pushed, while the record below keeps naming the variable and its
// indices, so that it can still be stored into.
int wuc_aryderef(int flag)
{
    expr_operand *top;
    if (wuc_exstkget1(&top) < 0)
        return -1;
    int indexed = top->pending > 0 && top->kind >= WUC_KGVAR && top->kind <= WUC_KPAR;
    if (flag)
        return indexed ? wuc_deref1(top, 1) : 0;
    expr_operand copy;
    wuc_clearvalue(&copy, WUC_KSTACK);
    if (wuc_copyvalue(top, &copy) < 0)
        return -1;
    int r = 0;
    // An indexed element has to be loaded now, above its indices; a plain variable or a constant
    // is just pushed again and loaded when it is needed.
    if (indexed) {
        r = wuc_emitload(top);
        wuc_onstack(&copy);
    }
    if (r == 0)
        r = wuc_exstkpush(&copy);
    wuc_freevalue(&copy);
    return r;
}

// Stores the machine stack's top value into the variable. The indices of an element have to lie
// directly below that value, and they are not popped by the code emitted here, so the caller
// removes them or uses them again. Kinds without a home, such as constants, emit nothing.
int wuc_ref1(expr_operand *op)
{
    int n = op->pending;
    switch (op->kind) {
    case WUC_KGVAR:
        if (n > 0 ? (wuc_cmdstore2(UL_LOADINT, n) < 0 || wuc_cmdstore2(UL_STOREAV, op->number) < 0)
                  : wuc_cmdstore2(UL_STOREV, op->number) < 0)
            return -1;
        // The marks record real stores, so they are left alone while code is suppressed.
        if (!codesuppress && op->number >= 0 && op->number < curpp->gvarn)
            curpp->gvarl[op->number]->assigned = 1;
        return 0;
    case WUC_KLVAR:
    case WUC_KPAR:
        if (n > 0 ? (wuc_cmdstore2(UL_LOADINT, n) < 0 ||
                     wuc_cmdstore2(UL_STOREAS, wuc_slot(op)) < 0)
                  : wuc_cmdstore2(UL_STORES, wuc_slot(op)) < 0)
            return -1;
        if (!codesuppress && curufp && op->number >= 0) {
            if (op->kind == WUC_KLVAR && op->number < curufp->varn)
                curufp->varl[op->number]->assigned = 1;
            else if (op->kind == WUC_KPAR && op->number < curufp->parn)
                curufp->parl[op->number]->modified = 1;
        }
        return 0;
    default:
        return 0;
    }
}

// Counts what the operand has on the machine stack: its pending indices, and one more for a loaded
// value. A void result has left no value. An unindexed variable or a constant counts 0, and
// nothing is emitted.
int wuc_discard(const expr_operand *op)
{
    int n = op->pending;
    if (op->kind == WUC_KSTACK && op->type != WUC_TVOID)
        n++;
    return stackpop(n);
}

// ---- Checks ------------------------------------------------------------------------------

void wuc_chklogexpr(const expr_operand *op, const char *text)
{
    // The type checks in this group run in pass 2 only, so one mistake gives one message.
    if (passnum != 2)
        return;
    int t, d;
    wuc_normtype(op, &t, &d);
    // A string is accepted as a condition here, while wuc_chklogop below stops short of strings.
    // Both tests depend on the order of the type numbers.
    if (d != 0 || t < WUC_TINT || t > WUC_TSTR)
        wuc_prterr(ERRINVEXPR, wuc_linenumber, text);
}

void wuc_chklogop(const expr_operand *op, const char *text)
{
    if (passnum != 2)
        return;
    int t, d;
    wuc_normtype(op, &t, &d);
    if (d != 0 || t < WUC_TINT || t > WUC_TCHR)
        wuc_prterr(ERRINVALUOP, wuc_linenumber, text);
}

void wuc_chkarithop(const expr_operand *op, const char *text)
{
    if (passnum != 2)
        return;
    int t, d;
    wuc_normtype(op, &t, &d);
    // The types are listed one by one so that index values are admitted while strings are not.
    if (d != 0 || !(t == WUC_TINT || t == WUC_TDBL || t == WUC_TCHR || t == WUC_TIDX))
        wuc_prterr(ERRINVALUOP, wuc_linenumber, text);
}

// The operands need equal dimensions; without `arrays` set, arrays and structures are refused
// altogether. A string goes only with a string or a char, and function values are never
// comparable.
void wuc_chkcmpop(const expr_operand *l, const expr_operand *r, const char *text, int arrays)
{
    if (passnum != 2)
        return;
    int lt, ld, rt, rd;
    wuc_normtype(l, &lt, &ld);
    wuc_normtype(r, &rt, &rd);
    int bad = ld != rd;
    if (!arrays && (ld != 0 || rd != 0 || lt == WUC_TSTRUCT || rt == WUC_TSTRUCT))
        bad = 1;
    if (lt == WUC_TFCT || rt == WUC_TFCT)
        bad = 1;
    // For index and structure types ival carries the number of the type, so two records of
    // different index types are refused although their type codes agree.
    if (lt == rt && (lt == WUC_TIDX || lt == WUC_TSTRUCT) && l->ival != r->ival)
        bad = 1;
    if (lt != rt && ((lt == WUC_TSTR && rt != WUC_TCHR) || (rt == WUC_TSTR && lt != WUC_TCHR)))
        bad = 1;
    if (bad)
        wuc_prterr(ERRINVALUOPS, wuc_linenumber, text);
}

// Assignment compatibility of a type (index or structure number, dimensions)
// pair, both already normalised.
static int wuc_assignable(int tt, int tnum, int td, int st, int snum, int sd)
{
    // Dimensions must agree exactly; the normalisation done by the callers has already made a
    // one-dimensional char array equal to a string.
    if (td != sd)
        return 0;
    switch (tt) {
    case WUC_TVOID:
        return st != WUC_TVOID;
    case WUC_TINT:
    case WUC_TDBL:
    case WUC_TCHR:
        return (st >= WUC_TINT && st <= WUC_TIDX) || sd == -1;
    case WUC_TSTR:
        return st == WUC_TCHR || st == WUC_TSTR;
    case WUC_TIDX:
        return st == WUC_TIDX && snum == tnum;
    case WUC_TSTRUCT:
        // Structures are compared member by member, and chkstructassign calls back here for each
        // pair, so nested structures are followed to their plain members.
        return st == WUC_TSTRUCT && chkstructassign(tnum, snum) == 0;
    default:
        return 0;
    }
}

// The result is 0 even when the pair is refused; the refusal shows only in the message, whose
// number and text the caller chooses.
int wuc_chkassign(const expr_operand *target, const expr_operand *source, int msg, const char *arg)
{
    if (passnum != 2)
        return 0;
    int tt, td, st, sd;
    wuc_normtype(target, &tt, &td);
    wuc_normtype(source, &st, &sd);
    if (!wuc_assignable(tt, target->ival, td, st, source->ival, sd))
        wuc_prterr(msg, wuc_linenumber, arg);
    return 0;
}

// Returns 0 when a structure s2 can be assigned to s1, else -1. Members are paired by position and
// their names play no part. The test has a direction: {int, string} takes {int, char}, since a
// string accepts a char.
int chkstructassign(int s1, int s2)
{
    wuc_prog *pp = curpp;
    if (s1 < 0 || s2 < 0 || s1 >= pp->structn || s2 >= pp->structn)
        return -1;
    if (s1 == s2)
        return 0;
    const wuc_struct *a = pp->structl[s1], *b = pp->structl[s2];
    if (a->membern != b->membern)
        return -1;
    for (int i = 0; i < a->membern; i++) {
        // Temporary operands serve to pass the members' types through wuc_normtype.
        expr_operand ma, mb;
        wuc_clearvalue(&ma, WUC_KSTACK);
        wuc_clearvalue(&mb, WUC_KSTACK);
        ma.type = static_cast<unsigned char>(a->memberl[i]->type);
        ma.dim = a->memberl[i]->dim;
        mb.type = static_cast<unsigned char>(b->memberl[i]->type);
        mb.dim = b->memberl[i]->dim;
        int tt, td, st, sd;
        wuc_normtype(&ma, &tt, &td);
        wuc_normtype(&mb, &st, &sd);
        if (!wuc_assignable(tt, a->memberl[i]->idxnum, td, st, b->memberl[i]->idxnum, sd))
            return -1;
    }
    return 0;
}

// Returns -1 only for a constant proven outside the range. Anything unknown at compile time, or
// without a range, passes with 0. A void parameter type means that the operand's own type decides.
int wuc_chkparrange(const expr_operand *op, int partype, int flags, const ul_parrange *rg)
{
    if (!wuc_isconst(op) || !rg || flags == 0)
        return 0;
    int type = partype != UL_TVOID ? partype : op->type;
    switch (type) {
    case WUC_TCHR:
        // With a text given, the range of a char is a set: UL_RNGGE demands membership and
        // UL_RNGGT forbids it. The char 0 is excluded first because strchr would find the
        // terminating null and report it as a member.
        if (rg->text1 && *rg->text1) {
            int in = op->cval != 0 && strchr(rg->text1, op->cval) != nullptr;
            return ((flags & UL_RNGGE) && !in) || ((flags & UL_RNGGT) && in) ? -1 : 0;
        }
        [[fallthrough]];
    case WUC_TINT: {
        // A char without a set is compared by its number against the int bounds.
        int v = type == WUC_TCHR ? op->cval : op->ival;
        return ((flags & UL_RNGGE) && v < rg->imin) || ((flags & UL_RNGGT) && v <= rg->imin) ||
                       ((flags & UL_RNGLE) && v > rg->imax) || ((flags & UL_RNGLT) && v >= rg->imax)
                   ? -1
                   : 0;
    }
    case WUC_TDBL: {
        // The tolerance of the constant comparisons, in the value's favour:
        // a bound itself is always inside an inclusive range.
        double v = op->dval, t = fabs(v) / 1e7;
        // With dmax 10 and v 10.0000005 the tolerance is about 0.000001, so v - t is below 10 and
        // an inclusive bound accepts it. At an exclusive bound the tolerance works against the
        // value: 10 itself, and values within that distance of it, are refused.
        return ((flags & UL_RNGGE) && v + t < rg->dmin) ||
                       ((flags & UL_RNGGT) && v - t <= rg->dmin) ||
                       ((flags & UL_RNGLE) && v - t > rg->dmax) ||
                       ((flags & UL_RNGLT) && v + t >= rg->dmax)
                   ? -1
                   : 0;
    }
    case WUC_TSTR: {
        // The lower bound is text1 and the upper one text2. The order is that of the bytes, so "B"
        // comes before "a".
        char *s = wuc_strrun(op->sval);
        int out = ((flags & UL_RNGGE) && wuc_strcmp(s, rg->text1) < 0) ||
                          ((flags & UL_RNGGT) && wuc_strcmp(s, rg->text1) <= 0) ||
                          ((flags & UL_RNGLE) && wuc_strcmp(s, rg->text2) > 0) ||
                          ((flags & UL_RNGLT) && wuc_strcmp(s, rg->text2) >= 0)
                      ? -1
                      : 0;
        m_free(s);
        return out;
    }
    default:
        return 0;
    }
}

// ---- Results ---------------------------------------------------------------------------

// The operand becomes an int (or another plain type) constant.
static void wuc_setint(expr_operand *op, int type, int v)
{
    // Both ival and cval are set because the given type decides which one wuc_castvalue takes as
    // the master. The old text is freed first, and number -1 cuts the link to a former variable.
    wuc_freevalue(op);
    op->kind = op->type = static_cast<unsigned char>(type);
    op->ival = v;
    op->cval = static_cast<signed char>(v);
    op->dim = op->pending = 0;
    op->number = -1;
    wuc_castvalue(op);
}

static void wuc_setdbl(expr_operand *op, double v)
{
    wuc_freevalue(op);
    op->kind = op->type = WUC_TDBL;
    op->dval = v;
    op->dim = op->pending = 0;
    op->number = -1;
    wuc_castvalue(op);
}

static void wuc_setchr(expr_operand *op, int v)
{
    wuc_freevalue(op);
    op->kind = op->type = WUC_TCHR;
    // The value is narrowed to a signed char: 200 becomes -56, and wuc_castvalue then gives ival
    // the same -56.
    op->cval = static_cast<signed char>(v);
    op->dim = op->pending = 0;
    op->number = -1;
    wuc_castvalue(op);
}

// A constant of the result type with the value v.
static void wuc_setnum(expr_operand *op, int restype, double v)
{
    // Int results travel through a double without loss, as a double holds every 32-bit int
    // exactly.
    if (restype == WUC_TDBL)
        wuc_setdbl(op, v);
    else
        wuc_setint(op, WUC_TINT, static_cast<int>(v));
}

// Loads the operand and brings it to the result type (int, double or string)
// when it has another one; the operand becomes that value.
static int wuc_convert(expr_operand *op, int restype)
{
    // An operand that already fits stays as it is, possibly not even loaded, so callers that need
    // it on the machine stack must call wuc_deref1 themselves.
    if (wuc_ntype(op) == restype && wuc_ndim(op) == 0)
        return 0;
    if (wuc_deref1(op, 1) < 0 || wuc_cmdstore2(UL_CAST, restype) < 0)
        return -1;
    op->type = static_cast<unsigned char>(restype);
    op->dim = 0;
    return 0;
}

// Binary result: the left record (second on the stack) takes the result,
// the right one is popped.
static void wuc_binend()
{
    // The right record is freed here, so this has to be the last step; r is not to be touched
    // after it.
    wuc_exstkpop();
}

// The result is operand `kept` (the left or the right one) whole, converted
// when it lacks the result type; the other operand's machine values go.
static int wuc_keep(expr_operand *l, expr_operand *r, int keepright, int restype)
{
    expr_operand *kept = keepright ? r : l, *other = keepright ? l : r;
    // The unwanted value has to go first. In 0 << f() the kept 0 is not loaded yet; converting and
    // loading it before the pop would make the pop remove the wrong value.
    if (wuc_discard(other) < 0 || wuc_convert(kept, restype) < 0)
        return -1;
    // The result must sit in the left record because the right one is popped next.
    if (keepright && wuc_copyvalue(r, l) < 0)
        return -1;
    wuc_binend();
    return 0;
}

// The result is a constant: both operands' machine values go.
static int wuc_constres(expr_operand *l, expr_operand *r, int restype, double v)
{
    // The right operand lies above the left one and is popped first. Code already emitted stays:
    // in f() * 0 the call still runs and just its value is dropped.
    if (wuc_discard(r) < 0 || wuc_discard(l) < 0)
        return -1;
    wuc_setnum(l, restype, v);
    wuc_binend();
    return 0;
}

// The result is computed from one operand by instructions: load it, bring it
// to the result type, emit the opcodes (-1 ends the list).
static int wuc_unaryres(expr_operand *l, expr_operand *r, int useright, int restype, int op1,
                        int op2 = -1)
{
    // The explicit load is needed because wuc_convert emits nothing for an operand of the right
    // type. The conversion precedes the opcodes, so that x + 1.0 with an int x is stepped as a
    // double.
    expr_operand *src = useright ? r : l, *other = useright ? l : r;
    if (wuc_discard(other) < 0 || wuc_deref1(src, 1) < 0 || wuc_convert(src, restype) < 0)
        return -1;
    if (wuc_cmdstore1(op1, UL_OKNONE) < 0 || (op2 >= 0 && wuc_cmdstore1(op2, UL_OKNONE) < 0))
        return -1;
    src->type = static_cast<unsigned char>(restype);
    if (useright && wuc_copyvalue(r, l) < 0)
        return -1;
    wuc_binend();
    return 0;
}

// Both operands are loaded and the instruction computes the result.
static int wuc_loadboth(expr_operand *l, expr_operand *r, int comm, int opcode, int restype)
{
    // The instruction replaces two machine values by one, and the expression stack mirrors this:
    // the left record becomes the result and the right one is popped.
    if (wuc_deref2(l, r, comm) < 0 || wuc_cmdstore1(opcode, UL_OKNONE) < 0)
        return -1;
    l->type = static_cast<unsigned char>(restype);
    l->dim = 0;
    wuc_binend();
    return 0;
}

// ---- Binary operators -------------------------------------------------------------------

static unsigned wuc_u(int v)
{
    // Int folding goes through unsigned numbers, which wrap around, whereas overflow of a signed
    // int is undefined: 2147483647 + 1 folds to -2147483648.
    return static_cast<unsigned>(v);
}

static int wuc_i(unsigned v)
{
    return static_cast<int>(v);
}

// One double operand makes the result double; everything else, chars included, computes as int.
static int wuc_arithtype(const expr_operand *l, const expr_operand *r)
{
    return wuc_ntype(l) == WUC_TDBL || wuc_ntype(r) == WUC_TDBL ? WUC_TDBL : WUC_TINT;
}

enum wuc_bitop { WUC_BOR, WUC_BXOR, WUC_BAND };

static int wuc_alu_bit(int which, const char *text, int opcode)
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    // The operands are checked before any simplification, so that an invalid operand is reported
    // even when the operator leaves no code.
    wuc_chklogop(l, text);
    wuc_chklogop(r, text);
    if (wuc_isconst(l) && wuc_isconst(r)) {
        unsigned a = wuc_u(l->ival), b = wuc_u(r->ival);
        unsigned v = which == WUC_BOR ? (a | b) : which == WUC_BXOR ? (a ^ b) : (a & b);
        return wuc_constres(l, r, WUC_TINT, wuc_i(v));
    }
    // One side is not constant here. A neutral operand is dropped (x | 0, x ^ 0, x | x, x & x give
    // x as an int), and an absorbing case gives the constant 0 (x & 0, x ^ x).
    int lz = wuc_opiszero(l), rz = wuc_opiszero(r), same = wuc_varsidentical(l, r);
    switch (which) {
    case WUC_BOR:
        if (lz)
            return wuc_keep(l, r, 1, WUC_TINT);
        if (rz || same)
            return wuc_keep(l, r, 0, WUC_TINT);
        break;
    case WUC_BXOR:
        if (lz)
            return wuc_keep(l, r, 1, WUC_TINT);
        if (rz)
            return wuc_keep(l, r, 0, WUC_TINT);
        if (same)
            return wuc_constres(l, r, WUC_TINT, 0);
        break;
    default:
        if (lz || rz)
            return wuc_constres(l, r, WUC_TINT, 0);
        if (same)
            return wuc_keep(l, r, 0, WUC_TINT);
        break;
    }
    return wuc_loadboth(l, r, 1, opcode, WUC_TINT);
}

int wuc_alu_or()
{
    return wuc_alu_bit(WUC_BOR, "|", UL_OR);
}

int wuc_alu_xor()
{
    return wuc_alu_bit(WUC_BXOR, "^", UL_XOR);
}

int wuc_alu_and()
{
    return wuc_alu_bit(WUC_BAND, "&", UL_AND);
}

static int wuc_alu_shift(int left, const char *text, int opcode)
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    wuc_chklogop(l, text);
    wuc_chklogop(r, text);
    // The result keeps the type of the left operand, unlike the other bit operators, which give an
    // int.
    int restype = wuc_ntype(l);
    if (wuc_isconst(l) && wuc_isconst(r)) {
        // The count goes through ul_shiftcount first, as C++ leaves shifts by a negative count or
        // by the full width undefined. A left shift works on the unsigned form; a right shift
        // works on the signed one and keeps the sign, so -8 >> 1 gives -4.
        int n = ul_shiftcount(r->ival);
        int base = restype == WUC_TCHR ? l->cval : l->ival;
        int v = left ? wuc_i(wuc_u(base) << n) : base >> n;
        if (wuc_discard(r) < 0)
            return -1;
        // Stored back in the left type, so the char 100 << 1 gives 200 narrowed to -56. A double
        // is shifted by its int form: 2.9 << 1 gives 4.0.
        if (restype == WUC_TCHR)
            wuc_setchr(l, v);
        else if (restype == WUC_TDBL)
            wuc_setdbl(l, v);
        else
            wuc_setint(l, restype == WUC_TIDX ? WUC_TIDX : WUC_TINT, v);
        wuc_binend();
        return 0;
    }
    // A zero stays zero under any shift, and a count of zero changes nothing; in both cases the
    // left operand is the result.
    if (wuc_opiszero(l) || wuc_opiszero(r))
        return wuc_keep(l, r, 0, restype);
    if (wuc_deref2(l, r, 0) < 0 || wuc_cmdstore1(opcode, UL_OKNONE) < 0)
        return -1;
    l->type = static_cast<unsigned char>(restype);
    l->dim = 0;
    wuc_binend();
    return 0;
}

int wuc_alu_shl()
{
    return wuc_alu_shift(1, "<<", UL_SHL);
}

int wuc_alu_shr()
{
    return wuc_alu_shift(0, ">>", UL_SHR);
}

// A string joined with a char or string, neither of them an array.
static int wuc_isconcat(const expr_operand *l, const expr_operand *r)
{
    // Two chars do not join: 'a' + 'b' is arithmetic and gives 195. A one-dimensional char array
    // counts as a string here because of the normalised type.
    int lt = wuc_ntype(l), rt = wuc_ntype(r);
    if (wuc_ndim(l) > 0 || wuc_ndim(r) > 0)
        return 0;
    return (lt == WUC_TSTR && (rt == WUC_TCHR || rt == WUC_TSTR)) ||
           (rt == WUC_TSTR && lt == WUC_TCHR);
}

// A constant that adds no characters.
static int wuc_isemptytext(const expr_operand *op)
{
    // The type test is needed because wuc_opiszero also accepts the numbers 0 and 0.0, which are
    // not texts.
    return wuc_isconst(op) && (op->type == WUC_TSTR || op->type == WUC_TCHR) && wuc_opiszero(op);
}

int wuc_alu_addstr()
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    if (wuc_isconst(l) && wuc_isconst(r)) {
        // Joined on their run-time characters and held as written again, so
        // that no escape forms across the seam ("\\1" and "2").
        char *a = wuc_consttext(l), *b = wuc_consttext(r), *j = nullptr, *t = nullptr;
        if (a && b && (j = static_cast<char *>(wuc_malloc(strlen(a) + strlen(b) + 1)))) {
            strcpy(j, a);
            strcat(j, b);
            t = wuc_strsource(j);
        }
        m_free(a);
        m_free(b);
        m_free(j);
        // Nothing in the operands has been changed up to here, so a memory failure leaves both
        // records intact.
        if (!t)
            return -1;
        // The joined text is complete before the left one is freed. Constants have nothing on the
        // machine stack, so no code is needed to remove them.
        wuc_freevalue(l);
        l->sval = t;
        l->kind = l->type = WUC_TSTR;
        l->dim = 0;
        l->number = -1;
        wuc_castvalue(l);
        wuc_binend();
        return 0;
    }
    // Adding an empty text still has an effect on a char: the kept operand is cast to a string.
    if (wuc_isemptytext(r))
        return wuc_keep(l, r, 0, WUC_TSTR);
    if (wuc_isemptytext(l))
        return wuc_keep(l, r, 1, WUC_TSTR);
    return wuc_loadboth(l, r, 0, UL_ADDSTR, WUC_TSTR);
}

int wuc_alu_add()
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    // Joining is decided before the arithmetic checks, which would report the strings as invalid
    // operands.
    if (wuc_isconcat(l, r))
        return wuc_alu_addstr();
    wuc_chkarithop(l, "+");
    wuc_chkarithop(r, "+");
    int rt = wuc_arithtype(l, r);
    if (wuc_isconst(l) && wuc_isconst(r))
        return rt == WUC_TDBL ? wuc_constres(l, r, rt, l->dval + r->dval)
                              : wuc_constres(l, r, rt, wuc_i(wuc_u(l->ival) + wuc_u(r->ival)));
    // From here on at most one side is constant. Zero drops out, 1 and -1 become a single step
    // instruction on the other operand, and what remains is loaded and added; its order does not
    // matter.
    if (wuc_opiszero(l))
        return wuc_keep(l, r, 1, rt);
    if (wuc_opiszero(r))
        return wuc_keep(l, r, 0, rt);
    if (wuc_opisone(l))
        return wuc_unaryres(l, r, 1, rt, UL_INCR);
    if (wuc_opisone(r))
        return wuc_unaryres(l, r, 0, rt, UL_INCR);
    if (wuc_opisminusone(l))
        return wuc_unaryres(l, r, 1, rt, UL_DECR);
    if (wuc_opisminusone(r))
        return wuc_unaryres(l, r, 0, rt, UL_DECR);
    return wuc_loadboth(l, r, 1, UL_ADD, rt);
}

int wuc_alu_sub()
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    wuc_chkarithop(l, "-");
    wuc_chkarithop(r, "-");
    int rt = wuc_arithtype(l, r);
    if (wuc_isconst(l) && wuc_isconst(r))
        return rt == WUC_TDBL ? wuc_constres(l, r, rt, l->dval - r->dval)
                              : wuc_constres(l, r, rt, wuc_i(wuc_u(l->ival) - wuc_u(r->ival)));
    // With the constant on the left the other operand is negated first and then stepped: for x =
    // 5, 1 - x runs -5, -4 and -1 - x runs -5, -6.
    if (wuc_opiszero(l))
        return wuc_unaryres(l, r, 1, rt, UL_NEG);
    if (wuc_opiszero(r))
        return wuc_keep(l, r, 0, rt);
    if (wuc_opisone(l))
        return wuc_unaryres(l, r, 1, rt, UL_NEG, UL_INCR);
    if (wuc_opisone(r))
        return wuc_unaryres(l, r, 0, rt, UL_DECR);
    if (wuc_opisminusone(l))
        return wuc_unaryres(l, r, 1, rt, UL_NEG, UL_DECR);
    if (wuc_opisminusone(r))
        return wuc_unaryres(l, r, 0, rt, UL_INCR);
    // The result is a constant of the common type, so x - x of doubles is 0.0.
    if (wuc_varsidentical(l, r))
        return wuc_constres(l, r, rt, 0);
    return wuc_loadboth(l, r, 0, UL_SUB, rt);
}

int wuc_alu_mul()
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    wuc_chkarithop(l, "*");
    wuc_chkarithop(r, "*");
    int rt = wuc_arithtype(l, r);
    if (wuc_isconst(l) && wuc_isconst(r))
        return rt == WUC_TDBL ? wuc_constres(l, r, rt, l->dval * r->dval)
                              : wuc_constres(l, r, rt, wuc_i(wuc_u(l->ival) * wuc_u(r->ival)));
    // The zero takes the common type, so an int 0 times a double variable gives 0.0.
    if (wuc_opiszero(l) || wuc_opiszero(r))
        return wuc_constres(l, r, rt, 0);
    if (wuc_opisone(l))
        return wuc_keep(l, r, 1, rt);
    if (wuc_opisone(r))
        return wuc_keep(l, r, 0, rt);
    if (wuc_opisminusone(l))
        return wuc_unaryres(l, r, 1, rt, UL_NEG);
    if (wuc_opisminusone(r))
        return wuc_unaryres(l, r, 0, rt, UL_NEG);
    return wuc_loadboth(l, r, 1, UL_MUL, rt);
}

// A zero divisor is reported; the left operand stays the result.
static int wuc_divzero(expr_operand *l, expr_operand *r)
{
    // The return value is 0 unless emitting the pop fails, so compilation goes on after the
    // message.
    wuc_prterr(ERRDIVZERO, wuc_linenumber, "");
    (void)l;
    if (wuc_discard(r) < 0)
        return -1;
    wuc_binend();
    return 0;
}

int wuc_alu_div()
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    wuc_chkarithop(l, "/");
    wuc_chkarithop(r, "/");
    int rt = wuc_arithtype(l, r);
    if (wuc_isconst(l) && wuc_isconst(r)) {
        if (rt == WUC_TDBL) {
            if (r->dval == 0.0)
                return wuc_divzero(l, r);
            return wuc_constres(l, r, rt, l->dval / r->dval);
        }
        if (r->ival == 0)
            return wuc_divzero(l, r);
        // Dividing -2147483648 by -1 overflows an int and can stop the compiler itself, so the
        // division is replaced by a wrapping negation that gives -2147483648 again. Other
        // quotients are cut toward zero: -7 / 2 gives -3.
        int v = r->ival == -1 ? wuc_i(0u - wuc_u(l->ival)) : l->ival / r->ival;
        return wuc_constres(l, r, rt, v);
    }
    // Only a constant divisor is known not to be zero: 0 / x and x / x are
    // left to the machine, which reports a zero x.
    if (wuc_opiszero(r))
        return wuc_divzero(l, r);
    if (wuc_opisone(r))
        return wuc_keep(l, r, 0, rt);
    if (wuc_opisminusone(r))
        return wuc_unaryres(l, r, 0, rt, UL_NEG);
    return wuc_loadboth(l, r, 0, UL_DIV, rt);
}

int wuc_alu_divr()
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    wuc_chklogop(l, "%");
    wuc_chklogop(r, "%");
    if (wuc_isconst(l) && wuc_isconst(r)) {
        if (r->ival == 0)
            return wuc_divzero(l, r);
        // The remainder by -1 is always 0 and is given directly, because the machine division
        // behind it could overflow for -2147483648. The sign follows the left operand: -7 % 3
        // gives -1.
        return wuc_constres(l, r, WUC_TINT, r->ival == -1 ? 0 : l->ival % r->ival);
    }
    if (wuc_opiszero(r))
        return wuc_divzero(l, r);
    // Any int leaves remainder 0 here, so the left value is dropped, though code already emitted
    // for it still runs.
    if (wuc_opisone(r) || wuc_opisminusone(r))
        return wuc_constres(l, r, WUC_TINT, 0);
    return wuc_loadboth(l, r, 0, UL_DIVR, WUC_TINT);
}

// ---- Comparisons ------------------------------------------------------------------------

int wuc_alu_cmpeq(const expr_operand *l, const expr_operand *r)
{
    if (l->type == WUC_TSTR)
        return (r->type == WUC_TCHR || r->type == WUC_TSTR) && wuc_cmptext(l, r) == 0;
    if (r->type == WUC_TSTR)
        return 0;
    if (l->type == WUC_TDBL || r->type == WUC_TDBL) {
        // Doubles count as equal within a ten-millionth of the left value: 10000000.0 equals
        // 10000001.0. For a left value of 0 the tolerance is 0 and the comparison is exact.
        double t = fabs(l->dval) / 10000000.0;
        return l->dval - t <= r->dval && r->dval <= l->dval + t;
    }
    return l->ival == r->ival;
}

int wuc_alu_cmpge(const expr_operand *l, const expr_operand *r)
{
    if (l->type == WUC_TSTR)
        return (r->type == WUC_TCHR || r->type == WUC_TSTR) && wuc_cmptext(l, r) >= 0;
    if (r->type == WUC_TSTR)
        return 0;
    // The tolerance widens >= here and narrows > in wuc_alu_cmpgt, in step with equality: 1.0
    // against 1.00000005 is equal, >= holds and > does not. A change to the factor has to be made
    // in all three functions.
    if (l->type == WUC_TDBL || r->type == WUC_TDBL)
        return l->dval + fabs(l->dval) / 10000000.0 >= r->dval;
    return l->ival >= r->ival;
}

int wuc_alu_cmpgt(const expr_operand *l, const expr_operand *r)
{
    if (l->type == WUC_TSTR)
        return (r->type == WUC_TCHR || r->type == WUC_TSTR) && wuc_cmptext(l, r) > 0;
    if (r->type == WUC_TSTR)
        return 0;
    if (l->type == WUC_TDBL || r->type == WUC_TDBL)
        return l->dval - fabs(l->dval) / 10000000.0 > r->dval;
    return l->ival > r->ival;
}

// Three comparisons are computed and the other three are their negations, so each pair of
// opposites gives opposite answers for the same operands.
int wuc_compare(int opcode, const expr_operand *l, const expr_operand *r)
{
    switch (opcode) {
    case UL_CMPEQ:
        return wuc_alu_cmpeq(l, r);
    case UL_CMPNE:
        return !wuc_alu_cmpeq(l, r);
    case UL_CMPGE:
        return wuc_alu_cmpge(l, r);
    case UL_CMPLT:
        return !wuc_alu_cmpge(l, r);
    case UL_CMPGT:
        return wuc_alu_cmpgt(l, r);
    case UL_CMPLE:
        return !wuc_alu_cmpgt(l, r);
    default:
        wuc_prterr(ERRINTERN, wuc_linenumber, "wuc_compare");
        return 0;
    }
}

int wuc_alu_cmp(int opcode, int commutative, const char *text)
{
    expr_operand *r, *l;
    if (wuc_exstkget2(&r, &l) < 0)
        return -1;
    wuc_chkcmpop(l, r, text, 0);
    if (wuc_isconst(l) && wuc_isconst(r))
        return wuc_constres(l, r, WUC_TINT, wuc_compare(opcode, l, r));
    // A variable compared with itself needs no code: ==, >= and <= give 1, the others 0.
    if (wuc_varsidentical(l, r))
        return wuc_constres(l, r, WUC_TINT,
                            opcode == UL_CMPEQ || opcode == UL_CMPGE || opcode == UL_CMPLE);
    // With `commutative` set the operands may reach the instruction exchanged, so an ordering
    // comparison has to pass 0.
    return wuc_loadboth(l, r, commutative, opcode, WUC_TINT);
}

// ---- Unary operators ----------------------------------------------------------------------

int wuc_alu_neg()
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_chkarithop(op, "-");
    // Negating a char gives an int, like the binary operators.
    int rt = wuc_ntype(op) == WUC_TDBL ? WUC_TDBL : WUC_TINT;
    if (wuc_isconst(op)) {
        if (rt == WUC_TDBL)
            wuc_setdbl(op, -op->dval);
        else
            wuc_setint(op, WUC_TINT, wuc_i(0u - wuc_u(op->ival)));
        return 0;
    }
    if (wuc_deref1(op, 1) < 0 || wuc_cmdstore1(UL_NEG, UL_OKNONE) < 0)
        return -1;
    op->type = static_cast<unsigned char>(rt);
    return 0;
}

int wuc_alu_not()
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_chkarithop(op, "!");
    if (wuc_isconst(op)) {
        // The test for zero is evaluated before wuc_setint frees the operand's old value. The
        // result is 1 for zero and 0 otherwise.
        wuc_setint(op, WUC_TINT, wuc_opiszero(op));
        return 0;
    }
    if (wuc_deref1(op, 1) < 0 || wuc_cmdstore1(UL_NOT, UL_OKNONE) < 0)
        return -1;
    op->type = WUC_TINT;
    return 0;
}

int wuc_alu_bnot()
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    wuc_chklogop(op, "~");
    if (wuc_isconst(op)) {
        // Works on the int form: ~5 gives -6, and a char constant gives an int as well.
        wuc_setint(op, WUC_TINT, ~op->ival);
        return 0;
    }
    if (wuc_deref1(op, 1) < 0 || wuc_cmdstore1(UL_BNOT, UL_OKNONE) < 0)
        return -1;
    op->type = WUC_TINT;
    return 0;
}

// "++" and "--": step (UL_INCR or UL_DECR), back (the opposite).
static int wuc_alu_step(int postfix, int *stored, int step, int back, const char *text)
{
    expr_operand *op;
    if (wuc_exstkget1(&op) < 0)
        return -1;
    *stored = 0;
    wuc_chklogop(op, text);
    int delta = step == UL_INCR ? 1 : -1;
    if (wuc_isconst(op)) {
        if (op->type == WUC_TDBL)
            wuc_setdbl(op, op->dval + delta);
        else
            wuc_setint(op, WUC_TINT, wuc_i(wuc_u(op->ival) + wuc_u(delta)));
        return 0;
    }
    int ischar = wuc_ntype(op) == WUC_TCHR;
    int rt = wuc_ntype(op) == WUC_TDBL ? WUC_TDBL : WUC_TINT;
    // This range holds exactly the kinds that wuc_ref1 can store into: globals, locals and
    // parameters.
    if (op->kind < WUC_KGVAR || op->kind > WUC_KPAR) {
        // A computed value has no home to store into: the postfix form is
        // the value itself, the prefix form the stepped value.
        if (wuc_deref1(op, 1) < 0)
            return -1;
        if (!postfix && (wuc_cmdstore1(step, UL_OKNONE) < 0 ||
                         (ischar && wuc_cmdstore2(UL_CAST, WUC_TCHR) < 0)))
            return -1;
        op->type = static_cast<unsigned char>(ischar ? WUC_TCHR : postfix ? op->type : rt);
        return 0;
    }
    int n = op->pending;
    *stored = 1;
    // A char cannot be recovered by stepping back: 127 stepped up is stored as -128, and one step
    // down from there gives -129 as an int. The old value is therefore kept on the stack.
    if (postfix && ischar) {
        // The old character is the result: it goes below the indices, and
        // the element is loaded a second time to be stepped and stored.
        if (wuc_deref1(op, 0) < 0 || stackxchg(n + 1) < 0 || wuc_deref1(op, 0) < 0 ||
            wuc_cmdstore1(step, UL_OKNONE) < 0 || wuc_cmdstore2(UL_CAST, WUC_TCHR) < 0 ||
            wuc_ref1(op) < 0 || stackpop(n) < 0)
            return -1;
        wuc_onstack(op);
        op->type = WUC_TCHR;
        return 0;
    }
    // The load leaves the indices in place for the store that follows. A char is cast before the
    // store because the step computes beyond its range.
    if (wuc_deref1(op, 0) < 0 || wuc_cmdstore1(step, UL_OKNONE) < 0 ||
        (ischar && wuc_cmdstore2(UL_CAST, WUC_TCHR) < 0) || wuc_ref1(op) < 0)
        return -1;
    // The old value is recovered from the stored one: 5 is stored as 6, loaded again and stepped
    // back to 5, and this load also removes the indices. The prefix form loads nothing; the record
    // still names the variable with its indices pending, and a later load yields the new value.
    if (postfix) {
        if (wuc_deref1(op, 1) < 0 || wuc_cmdstore1(back, UL_OKNONE) < 0)
            return -1;
        op->type = static_cast<unsigned char>(rt);
    }
    return 0;
}

int wuc_alu_incr(int postfix, int *stored)
{
    return wuc_alu_step(postfix, stored, UL_INCR, UL_DECR, "++");
}

int wuc_alu_decr(int postfix, int *stored)
{
    return wuc_alu_step(postfix, stored, UL_DECR, UL_INCR, "--");
}

} // namespace compiler
