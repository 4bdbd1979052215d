// Rule language: the action routines that the parser calls while it reads a
// rule source. Names and declarations fill the descriptor lists; predicate
// definitions, "for" blocks, queries and expressions become code cells.
// Expressions are evaluated on the expression stack: operators over two
// constants fold at compile time, everything else emits postfix code with
// the casts that bring both operands to one type.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/memalloc.h"
#include "base/sysutil.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/normsmit_int.h"
#include "compilers/normsmittab.h"

namespace compilers {

namespace {

// Two-operand operators of the expression grammar.
enum binop { B_OR, B_AND, B_GE, B_GT, B_EQ, B_LE, B_LT, B_NE, B_ADD, B_SUB, B_MUL, B_DIV,
             B_MOD, B_MIN, B_MAX };

// One row per operator, reached by using a binop value as the index. The flags tell binary and
// emitbinary which operands to refuse, when to emit swaps and what type the result has.
struct binopinfo {
    int opcode;
    int swapop;       // "<" and "<=": swap, then the opcode
    int ordered;      // the operands' order matters
    int compare;      // result is the integer 0 or 1
    int numeric;      // no strings
};

// The rows stand in the order of enum binop, so a new operator goes at the same place in both.
// There are no opcodes for "<" and "<=": they use those of ">" and ">=" with swapop set.
const binopinfo binops[] = {
    {NS_OP_BOR, 0, 0, 0, 1},   {NS_OP_BAND, 0, 0, 0, 1},  {NS_OP_CMPGE, 0, 1, 1, 0},
    {NS_OP_CMPGT, 0, 1, 1, 0}, {NS_OP_CMPEQ, 0, 1, 1, 0}, {NS_OP_CMPGE, 1, 1, 1, 0},
    {NS_OP_CMPGT, 1, 1, 1, 0}, {NS_OP_CMPNE, 0, 1, 1, 0}, {NS_OP_ADD, 0, 0, 0, 1},
    {NS_OP_SUB, 0, 1, 0, 1},   {NS_OP_MUL, 0, 0, 0, 1},   {NS_OP_DIV, 0, 1, 0, 1},
    {NS_OP_MOD, 0, 1, 0, 1},   {NS_OP_AMIN, 0, 0, 0, 0},  {NS_OP_AMAX, 0, 0, 0, 0},
};

// Int arithmetic of folded constants wraps around as the rule system's does.
int wrap(long long x)
{
    // The steps through unsigned types keep the low 32 bits without signed overflow: 2147483647 +
    // 1 arrives as 2147483648 and becomes -2147483648.
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(x)));
}

ns_value intval(long long x)
{
    // Zeroing leaves kind at NS_CONST, which is 0, so the result counts as a constant that can
    // still be folded.
    ns_value v = {};
    v.ival = wrap(x);
    v.dval = v.ival;
    v.type = NS_INT;
    return v;
}

ns_value dblval(double x)
{
    ns_value v = {};
    v.dval = x;
    v.type = NS_DBL;
    return v;
}

double asdouble(const ns_value *v)
{
    // Only for numbers: a string value would give its unused ival.
    return v->type == NS_DBL ? v->dval : v->ival;
}

// The text of a constant as the rule system's cast to string makes it.
void astext(const ns_value *v, char *buf, size_t size)
{
    // Doubles get six decimals, so as text the integer 1 is "1" while 1.0 is "1.000000", and the
    // two compare as different. A null string counts as empty.
    if (v->type == NS_STR)
        snprintf(buf, size, "%s", v->sval ? v->sval : "");
    else if (v->type == NS_INT)
        snprintf(buf, size, "%d", v->ival);
    else
        snprintf(buf, size, "%f", v->dval);
}

// Emits the code of an operand (nothing for a computed one); the value is
// computed afterwards.
int deref(ns_state *st, ns_value *v)
{
    // The opcode cell comes first, then its operand cell. The string of v stays with the caller,
    // who still has to free it after the call.
    int r = 0;
    if (v->kind == NS_VAR) {
        r = ns_emitop(st, NS_OP_VARREF);
        if (r == 0)
            r = ns_emit(st, NS_CADDR, v->ival, 0.0, nullptr);
    } else if (v->kind == NS_CONST) {
        if (v->type == NS_INT) {
            r = ns_emitop(st, NS_OP_INTVAL);
            if (r == 0)
                r = ns_emit(st, NS_CINT, v->ival, 0.0, nullptr);
        } else if (v->type == NS_DBL) {
            r = ns_emitop(st, NS_OP_DBLVAL);
            if (r == 0)
                r = ns_emit(st, NS_CDBL, 0, v->dval, nullptr);
        } else {
            r = ns_emitop(st, NS_OP_STRVAL);
            if (r == 0)
                r = ns_emit(st, NS_CSTR, 0, 0.0, v->sval ? v->sval : "");
        }
    }
    // Marking the value as computed keeps a second deref from emitting its code again. The type is
    // left alone, since callers still compare it to decide on a cast.
    v->kind = NS_COMPUTED;
    return r;
}

int emitcast(ns_state *st, int type)
{
    if (ns_emitop(st, NS_OP_CAST) < 0)
        return -1;
    return ns_emit(st, NS_CTYPE, type, 0.0, nullptr);
}

// Pops the top value, emits its code and then the opcode op.
int popemit(ns_state *st, int op)
{
    // The string can be freed right after deref because ns_emit stores its own copy in the cell.
    ns_value v = ns_pop(st);
    int r = deref(st, &v);
    ns_freeval(&v);
    if (r < 0)
        return -1;
    return ns_emitop(st, op);
}

// Folds two constants (numbers, or for comparisons, min and max also
// strings) into *res.
int fold(int op, const ns_value *l, const ns_value *r, ns_value *res)
{
    // One string operand is enough to turn the whole comparison into a text comparison: 10 < "9"
    // gives 1, because "10" sorts before "9".
    if (l->type == NS_STR || r->type == NS_STR) {
        char a[NS_MAXSTR + 64], b[NS_MAXSTR + 64];
        astext(l, a, sizeof a);
        astext(r, b, sizeof b);
        int c = strcmp(a, b);
        switch (op) {
        case B_GE: *res = intval(c >= 0); return 0;
        case B_GT: *res = intval(c > 0); return 0;
        case B_EQ: *res = intval(c == 0); return 0;
        case B_LE: *res = intval(c <= 0); return 0;
        case B_LT: *res = intval(c < 0); return 0;
        case B_NE: *res = intval(c != 0); return 0;
        // Only min and max get here, since binary refuses strings for the operators marked
        // numeric.
        default:
            break;
        }
        *res = {};
        res->type = NS_STR;
        res->sval = static_cast<char *>(m_malloc(strlen(a) + strlen(b) + 2));
        if (!res->sval)
            return ns_memerr();
        // Min takes a when c <= 0, max takes a when c > 0. For "abc" and "abd" c is negative, so
        // min yields "abc" and max "abd".
        strcpy(res->sval, (op == B_MIN) == (c <= 0) ? a : b);
        return 0;
    }
    if (l->type == NS_DBL || r->type == NS_DBL) {
        double x = asdouble(l), y = asdouble(r);
        switch (op) {
        // On doubles "or" and "and" work on degrees of truth: 0.5 or 0.5 gives 0.75, 0.5 and 0.5
        // gives 0.25. With 0 and 1 they match the plain logical results.
        case B_OR: *res = dblval(x + y - x * y); return 0;
        case B_AND: *res = dblval(x * y); return 0;
        case B_GE: *res = intval(x >= y); return 0;
        case B_GT: *res = intval(x > y); return 0;
        case B_EQ: *res = intval(x == y); return 0;
        case B_LE: *res = intval(x <= y); return 0;
        case B_LT: *res = intval(x < y); return 0;
        case B_NE: *res = intval(x != y); return 0;
        case B_ADD: *res = dblval(x + y); return 0;
        case B_SUB: *res = dblval(x - y); return 0;
        case B_MUL: *res = dblval(x * y); return 0;
        case B_MIN: *res = dblval(x < y ? x : y); return 0;
        case B_MAX: *res = dblval(x > y ? x : y); return 0;
        default:
            break;
        }
        // Only division and modulo are left here. A zero divisor is reported and the result set to
        // 0, and as ns_err returns 0 the parse goes on to find further errors.
        if (y == 0.0) {
            *res = dblval(0.0);
            return ns_err("MSGDIVZROERR", "");
        }
        *res = dblval(op == B_DIV ? x / y : fmod(x, y));
        return 0;
    }
    // Computing in long long keeps each operation in range before intval wraps it. -2147483648 /
    // -1 would overflow an int; here it gives 2147483648, which wraps to -2147483648.
    long long x = l->ival, y = r->ival;
    switch (op) {
    // Integers combine bit by bit, unlike doubles: 6 or 3 gives 7.
    case B_OR: *res = intval(x | y); return 0;
    case B_AND: *res = intval(x & y); return 0;
    case B_GE: *res = intval(x >= y); return 0;
    case B_GT: *res = intval(x > y); return 0;
    case B_EQ: *res = intval(x == y); return 0;
    case B_LE: *res = intval(x <= y); return 0;
    case B_LT: *res = intval(x < y); return 0;
    case B_NE: *res = intval(x != y); return 0;
    case B_ADD: *res = intval(x + y); return 0;
    case B_SUB: *res = intval(x - y); return 0;
    case B_MUL: *res = intval(x * y); return 0;
    case B_MIN: *res = intval(x < y ? x : y); return 0;
    case B_MAX: *res = intval(x > y ? x : y); return 0;
    default:
        break;
    }
    if (y == 0) {
        *res = intval(0);
        return ns_err("MSGDIVZROERR", "");
    }
    *res = intval(op == B_DIV ? x / y : x % y);
    return 0;
}

// Emits the code of a two-operand operator over l (below) and r. Both
// operands end as values of the common type, the left one below the right
// one; a right operand computed before a variable or constant left one is
// put in order by a swap where the order matters.
int emitbinary(ns_state *st, const binopinfo *bi, ns_value *l, ns_value *r, int type)
{
    // The code of r is already out while l has none yet, so r is cast first, while it is still on
    // top. For 3 - (v + 1) with an int v the cells read: varref v, intval 1, add, intval 3, swap,
    // sub.
    if (r->kind == NS_COMPUTED && l->kind != NS_COMPUTED) {
        if (r->type != type && emitcast(st, type) < 0)
            return -1;
        if (deref(st, l) < 0 || (l->type != type && emitcast(st, type) < 0))
            return -1;
        if (bi->ordered && ns_emitop(st, NS_OP_SWAP) < 0)
            return -1;
    } else {
        // In this branch a computed r means that l is computed too and lies under it. If r is not
        // computed, l is on top once deref has run.
        int lbelow = r->kind == NS_COMPUTED;
        if (deref(st, l) < 0)
            return -1;
        if (l->type != type) {
            // A cast works on the top value, so an l lying under r is swapped up, cast and swapped
            // back. An int l with a double r gives swap, cast 1, swap.
            if (lbelow && ns_emitop(st, NS_OP_SWAP) < 0)
                return -1;
            if (emitcast(st, type) < 0)
                return -1;
            if (lbelow && ns_emitop(st, NS_OP_SWAP) < 0)
                return -1;
        }
        if (deref(st, r) < 0 || (r->type != type && emitcast(st, type) < 0))
            return -1;
    }
    // a < b is compiled as b > a. This swap comes on top of the ordering swap above, so 3 < (v +
    // 1) emits two swaps in a row.
    if (bi->swapop && ns_emitop(st, NS_OP_SWAP) < 0)
        return -1;
    return ns_emitop(st, bi->opcode);
}

int binary(ns_state *st, int op)
{
    const binopinfo *bi = &binops[op];
    // The right operand was pushed last and so comes off first; exchanging the two pops would turn
    // a - b into b - a.
    ns_value r = ns_pop(st), l = ns_pop(st);
    ns_value res = {};
    int rc = 0;
    // After a type error l goes back as the result, string and all, so the stack still holds one
    // value for the expression and later operators find their operands.
    if (bi->numeric && (l.type == NS_STR || r.type == NS_STR)) {
        ns_err("MSGOPTYPEERR", "");
        ns_freeval(&r);
        return ns_push(st, l);
    }
    if (l.kind == NS_CONST && r.kind == NS_CONST) {
        rc = fold(op, &l, &r, &res);
    } else {
        // The common type is the widest of the two: string before double before int. Comparisons
        // are made in that type but leave an int.
        int type = l.type == NS_STR || r.type == NS_STR   ? NS_STR
                   : l.type == NS_DBL || r.type == NS_DBL ? NS_DBL
                                                          : NS_INT;
        rc = emitbinary(st, bi, &l, &r, type);
        res.kind = NS_COMPUTED;
        res.type = bi->compare ? NS_INT : type;
    }
    // The result never shares a string with an operand, as fold makes a copy, so both operands can
    // be freed here.
    ns_freeval(&l);
    ns_freeval(&r);
    if (rc < 0) {
        ns_freeval(&res);
        return -1;
    }
    return ns_push(st, res);
}

// "-", "~" and "!" over the top value.
int unary(ns_state *st, int opcode)
{
    ns_value v = ns_pop(st);
    // The refused string is pushed back as the result, which keeps the stack balanced while the
    // parse goes on.
    if (v.type == NS_STR) {
        ns_err("MSGOPTYPEERR", "");
        return ns_push(st, v);
    }
    if (v.kind == NS_CONST) {
        if (v.type == NS_INT) {
            // The long long lets the negation of -2147483648 be formed before intval wraps it back
            // to the same number.
            long long x = v.ival;
            return ns_push(st, intval(opcode == NS_OP_CHGSGN ? -x
                                      : opcode == NS_OP_BNOT ? ~x
                                                             : x == 0));
        }
        // On a double "~" and "!" both give the complement, 0.25 becoming 0.75. On an integer they
        // differ: ~5 is -6 and !5 is 0.
        return ns_push(st, dblval(opcode == NS_OP_CHGSGN ? -v.dval : 1.0 - v.dval));
    }
    if (deref(st, &v) < 0 || ns_emitop(st, opcode) < 0)
        return -1;
    // deref has marked v as computed, so it now stands for the operator's result, with the
    // operand's type.
    return ns_push(st, v);
}

// Checks that every variable bound at the current block level was bound in
// every alternative of the condition so far.
void checkinst(ns_state *st)
{
    // Each alternative adds one binding per variable, so count has to equal altcount. A variable
    // bound in the first of two alternatives only has count 1 against altcount 2 and is reported.
    for (int id = 0; id < st->vars.nidx; id++) {
        const ns_var *v = ns_varbyid(st, id);
        if (v && v->level == st->blklevel && v->count != st->altcount)
            ns_err("MSGICINSTERR", v->name);
    }
}

// ---- Action routines -----------------------------------------------------------

int p_idname(ns_state *st, int)
{
    // The name is trimmed, lowered and left in st->ident, where the following action picks it up.
    // The next name read overwrites it, so an action that needs it for longer has to copy it.
    const char *s = s_scanstr;
    while (*s == ' ')
        s++;
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        n--;
    if (n > NS_MAXNAME)
        return ns_stop("MSGIDLENERR", "");
    memcpy(st->ident, s, n);
    st->ident[n] = '\0';
    su_lowercase(st->ident);
    return 0;
}

int p_rulename(ns_state *st, int)
{
    // From here on ns_emit stamps its cells with this rule. A name seen before gives its old id,
    // so the rule is continued.
    int id = ns_gcrule(st, st->ident);
    if (id < 0)
        return -1;
    st->currule = id;
    return 0;
}

int p_subjectname(ns_state *st, int)
{
    int id = ns_gcsubj(st, st->ident);
    if (id < 0)
        return -1;
    st->cursubj = id;
    return 0;
}

int p_vardef(ns_state *st, int type)
{
    // Variables and constants share one list per subject, so a variable also collides with a
    // constant of its name. The first definition stays in force.
    ns_var *v = ns_gcvar(st, st->cursubj, st->ident);
    if (!v)
        return -1;
    if (v->defined)
        return ns_err("MSGREDEFERR", v->name);
    v->defined = 1;
    v->val = {};
    // A variable's value holds its address, and this is what deref emits after varref.
    v->val.ival = v->addr;
    v->val.type = type;
    v->val.kind = NS_VAR;
    v->level = -1;
    v->count = 0;
    return 0;
}

int p_constname(ns_state *st, int)
{
    // The name is copied because identifiers in the constant's expression overwrite st->ident
    // before p_constend runs.
    snprintf(st->constname, sizeof st->constname, "%s", st->ident);
    st->constmode = 1;
    st->constreported = 0;
    return 0;
}

int p_constend(ns_state *st, int)
{
    // Constant mode ends before anything can fail, so later code is emitted normally again.
    st->constmode = 0;
    ns_value val = ns_pop(st);
    ns_var *v = ns_gcvar(st, st->cursubj, st->constname);
    if (!v) {
        ns_freeval(&val);
        return -1;
    }
    if (v->defined) {
        ns_freeval(&val);
        return ns_err("MSGREDEFERR", v->name);
    }
    v->defined = 1;
    v->level = -1;
    v->count = 0;
    if (val.kind != NS_CONST) {
        // Its expression was reported; the constant keeps the null value.
        ns_freeval(&val);
        val = {};
    }
    // The string passes from the popped value to the descriptor, so val is not freed here.
    v->val = val;
    return 0;
}

int p_storeopcode(ns_state *st, int op)
{
    return ns_emitop(st, op);
}

int p_preddefstart(ns_state *st, int)
{
    if (ns_emitop(st, NS_OP_PRDEF) < 0 || ns_emit(st, NS_CSTR, 0, 0.0, st->ident) < 0)
        return -1;
    return ns_emitop(st, NS_OP_PRDAT);
}

int p_preddefexprend(ns_state *st, int)
{
    // Emits only what is still pending: a variable or constant gets its code now, a computed value
    // already has it.
    ns_value v = ns_pop(st);
    int r = deref(st, &v);
    ns_freeval(&v);
    return r;
}

int p_preddefend(ns_state *st, int)
{
    return ns_emitop(st, NS_OP_PREND);
}

int p_storeblkstart(ns_state *st, int op)
{
    // The level rises before the condition is read, so variables bound in it belong to this block.
    // Alternatives are counted from 1, the first one being open already.
    st->blklevel++;
    st->altcount = 1;
    return ns_emitop(st, op);
}

int p_storeblkcheck(ns_state *st, int op)
{
    // Closes the last alternative, for which no p_blknewinst follows.
    checkinst(st);
    return ns_emitop(st, op);
}

int p_storeblkend(ns_state *st, int op)
{
    if (ns_emitop(st, op) < 0)
        return -1;
    // Variables bound in the closed block become unbound and may be bound again in a later one.
    // Going from level 2 to 1 clears those at level 2 and keeps those at level 1.
    st->blklevel--;
    for (int id = 0; id < st->vars.nidx; id++) {
        ns_var *v = ns_getvar(st, id);
        if (v && v->level > st->blklevel) {
            v->level = -1;
            v->count = 0;
        }
    }
    return 0;
}

int p_blknewinst(ns_state *st, int)
{
    // The check has to come before the count goes up: it measures the bindings against the
    // alternatives finished so far.
    checkinst(st);
    st->altcount++;
    return 0;
}

int p_predqrystart(ns_state *st, int)
{
    if (ns_emitop(st, NS_OP_PQUERY) < 0)
        return -1;
    return ns_emit(st, NS_CSTR, 0, 0.0, st->ident);
}

int p_predqryexprend(ns_state *st, int)
{
    return popemit(st, NS_OP_PQEXPR);
}

int p_predqryvarinst(ns_state *st, int)
{
    ns_var *v = ns_findvar(st, st->cursubj, st->ident);
    if (!v || !v->defined)
        return ns_err("MSGUNDEFERR", st->ident);
    if (v->val.kind == NS_CONST)
        return ns_err("MSGCOASSERR", v->name);
    // A bound variable may be bound again only at the same level and once per alternative. With
    // altcount 2, a count of 1 is accepted and becomes 2; another binding in that alternative is
    // refused, as is one of a variable from an outer block.
    if (v->level >= 0 && !(v->level == st->blklevel && v->count < st->altcount))
        return ns_err("MSGREINSTERR", v->name);
    v->level = st->blklevel;
    v->count++;
    if (ns_emitop(st, NS_OP_PQSET) < 0)
        return -1;
    return ns_emit(st, NS_CADDR, v->addr, 0.0, nullptr);
}

int p_funcexprend(ns_state *st, int)
{
    return popemit(st, NS_OP_FNCEND);
}

int p_idread(ns_state *st, int)
{
    // Each path that does not run out of memory pushes exactly one value. After an undefined name
    // or a variable in constant mode this is the null value, an integer constant 0, so the
    // expression can be read to its end.
    const ns_var *v = ns_findvar(st, st->cursubj, st->ident);
    ns_value val = {};
    if (!v || !v->defined) {
        ns_err("MSGUNDEFERR", st->ident);
    } else if (v->val.kind == NS_CONST) {
        val = v->val;
        if (val.sval) {
            // The stack value needs its own copy: operators free their operands, which would
            // otherwise destroy the constant's string in the descriptor.
            val.sval = static_cast<char *>(m_malloc(strlen(v->val.sval) + 1));
            if (!val.sval)
                return ns_memerr();
            strcpy(val.sval, v->val.sval);
        }
    } else if (st->constmode) {
        ns_err("MSGIDNCOERR", v->name);
    } else {
        // An unbound variable is reported but still pushed with its type, so type checks further
        // on work as usual.
        if (v->level < 0)
            ns_err("MSGUNINSTERR", v->name);
        val.ival = v->addr;
        val.type = v->val.type;
        val.kind = NS_VAR;
    }
    return ns_push(st, val);
}

int p_numread(ns_state *st, int)
{
    // The length is tested with the blanks still in place, which guarantees that the copy and its
    // closing zero fit into text.
    if (strlen(s_scanstr) > NS_MAXNUM)
        return ns_stop("MSGNUMLENERR", s_scanstr);
    char text[NS_MAXNUM + 1];
    const char *s = s_scanstr;
    while (*s == ' ')
        s++;
    size_t n = strlen(s);
    memcpy(text, s, n + 1);
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
    su_lowercase(text);
    // 0 integer part, 1 fraction, 2 right after "e", 3 exponent digits.
    int state = 0, digits = 0, isdbl = 0;
    for (const char *p = text; *p; p++) {
        int c = static_cast<unsigned char>(*p);
        int digit = c >= '0' && c <= '9';
        if (digit && state != 2) {
            // Counts digits before the exponent only, so "." is refused for having none. A sign in
            // front is refused as well; negative numbers come from the unary minus.
            digits += state < 2;
            continue;
        }
        if (state == 0 && c == '.') {
            state = 1;
            isdbl = 1;
        } else if (state < 2 && c == 'e' && digits > 0) {
            state = 2;
            isdbl = 1;
        } else if (state == 2 && (c == '+' || c == '-' || digit)) {
            state = 3;
        } else {
            return ns_stop("MSGNUMSYNERR", text);
        }
    }
    if (digits == 0)
        return ns_stop("MSGNUMSYNERR", text);
    ns_value v;
    if (isdbl) {
        v = dblval(strtod(text, nullptr));
    } else {
        long x = strtol(text, nullptr, 10);
        // A literal that is too large is held at the limit instead of wrapped: 99999999999 becomes
        // 2147483647.
        v = intval(x > INT_MAX ? INT_MAX : x);
    }
    return ns_push(st, v);
}

int p_strread(ns_state *st, int)
{
    ns_value v = {};
    v.type = NS_STR;
    // The stack value owns its string, so the scanned text is copied.
    v.sval = static_cast<char *>(m_malloc(strlen(s_scanstr) + 1));
    if (!v.sval)
        return ns_memerr();
    strcpy(v.sval, s_scanstr);
    return ns_push(st, v);
}

// These wrappers give each operator the signature of ns_routine; the operator is fixed by the
// routine and the param is ignored.
int p_exbor(ns_state *st, int) { return binary(st, B_OR); }
int p_exband(ns_state *st, int) { return binary(st, B_AND); }
int p_exge(ns_state *st, int) { return binary(st, B_GE); }
int p_exgt(ns_state *st, int) { return binary(st, B_GT); }
int p_exeq(ns_state *st, int) { return binary(st, B_EQ); }
int p_exle(ns_state *st, int) { return binary(st, B_LE); }
int p_exlt(ns_state *st, int) { return binary(st, B_LT); }
int p_exne(ns_state *st, int) { return binary(st, B_NE); }
int p_exadd(ns_state *st, int) { return binary(st, B_ADD); }
int p_exsub(ns_state *st, int) { return binary(st, B_SUB); }
int p_exmul(ns_state *st, int) { return binary(st, B_MUL); }
int p_exdiv(ns_state *st, int) { return binary(st, B_DIV); }
int p_exmod(ns_state *st, int) { return binary(st, B_MOD); }
int p_exmin(ns_state *st, int) { return binary(st, B_MIN); }
int p_exmax(ns_state *st, int) { return binary(st, B_MAX); }
int p_exneg(ns_state *st, int) { return unary(st, NS_OP_CHGSGN); }
int p_exbnot(ns_state *st, int) { return unary(st, NS_OP_BNOT); }
int p_exonot(ns_state *st, int) { return unary(st, NS_OP_ONOT); }

int p_exattr(ns_state *st, int type)
{
    ns_value v = ns_pop(st);
    ns_value res = {};
    // The replacement is a constant of the requested type with value 0, or with a null string that
    // astext and deref treat as empty.
    if (v.type != NS_STR) {
        ns_err("MSGOPTYPEERR", "");
        ns_freeval(&v);
        res.type = type;
        return ns_push(st, res);
    }
    int r = deref(st, &v);
    ns_freeval(&v);
    if (r < 0 || ns_emitop(st, NS_OP_ATTR) < 0 || ns_emit(st, NS_CTYPE, type, 0.0, nullptr) < 0)
        return -1;
    res.type = type;
    // The result counts as computed even over a constant string, so an attribute is never folded
    // and cannot become the value of a constant.
    res.kind = NS_COMPUTED;
    return ns_push(st, res);
}

// The routine of each action number, in the tables' action order.
typedef int (*ns_routine)(ns_state *st, int param);
#define NS_ENTRY(name) name,
// The macro list supplies the names in action order, so every routine it lists must be defined
// above under that name.
const ns_routine ns_routines[] = {NORMSMITTAB_ROUTINES(NS_ENTRY)};
#undef NS_ENTRY

} // namespace

int ns_dispatch(void *ctx, int action, int param)
{
    // Action numbers start at 1, so action 1 runs ns_routines[0]. A number outside the table fails
    // before the array is touched.
    if (action < 1 || action > NORMSMITTAB_NACTIONS) {
        s_errstat = S_ERROTHER;
        return -1;
    }
    return ns_routines[action - 1](static_cast<ns_state *>(ctx), param);
}

} // namespace compilers
