// The instruction loop of the stack machine.
//
// Registers of the loop: pc (the current cell), sp (one past the top value)
// and bot (the stack's first slot). They are written back to the image
// before anything outside the loop can look at it (system functions, index
// functions, errors).
//
// Integer arithmetic wraps as 32-bit two's complement (the smallest int
// divided by -1 stays the smallest int, its remainder is 0); a zero divisor
// stops the run with error 8.
#include <string.h>

#include "compiler/ulopcode.h"
#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

namespace {

inline int wrapadd(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}
inline int wrapsub(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}
inline int wrapmul(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}
inline int wrapdiv(int a, int b)
{
    return b == -1 ? wrapsub(0, a) : a / b;
}
inline int wraprem(int a, int b)
{
    return b == -1 ? 0 : a % b;
}

inline void setres(ul_value *v, int x)
{
    uli_release(v);
    uli_putint(v, x);
}

inline void setresd(ul_value *v, double x)
{
    uli_release(v);
    uli_putdbl(v, x);
}

// a := text(a) followed by text(b); an int operand counts as the char of
// its low byte.
int addstr(ul_value *a, const ul_value *b)
{
    char ca[2] = {0, 0}, cb[2] = {0, 0};
    const char *ta, *tb;
    int la, lb;
    if (a->type == UL_TINT || a->type == ULI_TCVT) {
        ca[0] = static_cast<char>(a->i);
        ta = ca;
        la = ca[0] ? 1 : 0;
    } else {
        ta = uli_strget(a);
        la = uli_strlen(a);
    }
    if (b->type == UL_TINT || b->type == ULI_TCVT) {
        cb[0] = static_cast<char>(b->i);
        tb = cb;
        lb = cb[0] ? 1 : 0;
    } else {
        tb = uli_strget(b);
        lb = uli_strlen(b);
    }
    if (lb > 0x3fffffff - la) {
        uli_errstat = -1;
        return -1;
    }
    if (a->type == UL_TSTR && a->p) {
        ul_strblk *s = static_cast<ul_strblk *>(a->p);
        if (s->refs == 1 && la + lb <= s->cap) {
            memcpy(s->text + la, tb, static_cast<size_t>(lb));
            s->text[la + lb] = 0;
            s->len = la + lb;
            return 0;
        }
    }
    int n = la + lb;
    ul_strblk *s = nullptr;
    if (n > 0) {
        // Room for growth, so that a text built by appending to a value
        // nobody else holds is not copied at every step.
        int cap = n < 16 ? 16 : n + n / 2;
        s = static_cast<ul_strblk *>(uli_malloc(sizeof(ul_strblk) + static_cast<size_t>(cap)));
        if (!s)
            return -1;
        s->refs = 1;
        s->len = n;
        s->cap = cap;
        memcpy(s->text, ta, static_cast<size_t>(la));
        memcpy(s->text + la, tb, static_cast<size_t>(lb));
        s->text[n] = 0;
    }
    uli_release(a);
    *a = ul_value{0.0, s, 0, 0, UL_TSTR};
    return 0;
}

// Writes char x at position k of string (or void) v, padding with blanks.
int putchar_at(ul_value *v, int k, unsigned char x)
{
    int len = uli_strlen(v);
    int n = k + 1 > len ? k + 1 : len;
    ul_strblk *s = (v->type == UL_TSTR) ? static_cast<ul_strblk *>(v->p) : nullptr;
    if (!s || s->refs > 1 || s->cap < n) {
        ul_strblk *ns = uli_newstr(n);
        if (!ns)
            return -1;
        memcpy(ns->text, uli_strget(v), static_cast<size_t>(len));
        ns->text[len] = 0;
        uli_release(v);
        *v = ul_value{0.0, ns, 0, 0, UL_TSTR};
        s = ns;
    }
    for (int j = len; j < k; j++)
        s->text[j] = ' ';
    s->text[k] = static_cast<char>(x);
    if (n > len)
        s->text[n] = 0;
    s->len = x ? n : k;
    if (!x && k < len)
        s->len = k;
    if (s->len == 0) {
        uli_release(v);
        v->p = nullptr;
    }
    return 0;
}

} // namespace

// v's unshared array block a grown to hold element k (k >= a->n): the
// next element within the capacity in place, anything else through
// uli_arygrow. Null when out of memory.
static inline ul_aryblk *appendto(ul_value *v, ul_aryblk *a, int k)
{
    if (k == a->n && k < a->cap) {
        a->el[k] = ul_value{0.0, nullptr, 0, 0, ULI_TNULL};
        v->i = ++a->n;
        return a;
    }
    return uli_arygrow(v, k + 1);
}

// The element walk of loadas/loadav/storeas/storeav. subs points at the
// first subscript value, n the count. For a read, *res receives a copy of
// the element; for a write, x is moved into it (x's slot becomes void).
// Returns 0 or an error code.
static int elemwalk(ul_value *v, const ul_value *subs, int n, ul_value *res, ul_value *x)
{
    for (int k = 0; k < n; k++) {
        int s = subs[k].i;
        if (s < 0 || s > ULI_MAXSUBSCRIPT)
            return 16;
        bool last = k == n - 1;
        if (v->type != ULI_TARY) {
            if (last && (v->type == UL_TSTR || (x && v->type == UL_TVOID && x->type == UL_TCHR))) {
                if (!x) {
                    const char *t = uli_strget(v);
                    int len = uli_strlen(v);
                    uli_release(res);
                    unsigned char ch = s < len ? static_cast<unsigned char>(t[s]) : 0;
                    int xi = static_cast<signed char>(ch);
                    *res = ul_value{static_cast<double>(xi), nullptr, xi, ch, UL_TCHR};
                    return 0;
                }
                if (x->type != UL_TCHR)
                    return 15;
                if (putchar_at(v, s, x->c) < 0)
                    return -1;
                uli_freevalue(x);
                return 0;
            }
            if (v->type != UL_TVOID)
                return 15;
            *v = ul_value{0.0, nullptr, 0, 0, ULI_TARY};
        }
        ul_aryblk *a = static_cast<ul_aryblk *>(v->p);
        bool grow = !a || a->n <= s;
        if (grow || a->refs > 1 || a->el[s].type == ULI_TNULL) {
            a = uli_arygrow(v, grow ? s + 1 : a->n);
            if (!a)
                return -1;
        }
        ul_value *e = &a->el[s];
        if (e->type == ULI_TNULL)
            *e = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
        v = e;
    }
    if (x) {
        uli_release(v);
        *v = *x;
        *x = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
    } else {
        uli_copyvalue(res, v);
    }
    return 0;
}

// A read walk that changes nothing when every element on the way exists:
// 1 and *res set then, 0 when the walk must create elements.
static int elemlook(const ul_value *v, const ul_value *subs, int n, ul_value *res)
{
    for (int k = 0; k < n; k++) {
        int s = subs[k].i;
        if (s < 0 || s > ULI_MAXSUBSCRIPT)
            return 0;
        if (v->type != ULI_TARY)
            return 0;
        const ul_aryblk *a = static_cast<const ul_aryblk *>(v->p);
        if (!a || a->n <= s || a->el[s].type == ULI_TNULL)
            return 0;
        v = &a->el[s];
    }
    uli_copyvalue(res, v);
    return 1;
}

// Fused instructions: a decoding of the first cell of a frequent sequence
// that runs the whole sequence at once when its operands allow, and falls
// back to the first instruction alone otherwise. A jump into the middle of
// a sequence finds the ordinary instructions there.
int uli_fuse(ul_program_image *img)
{
    m_free(img->xop);
    img->xop = static_cast<unsigned char *>(uli_malloc(static_cast<size_t>(img->coden) + 1));
    if (!img->xop)
        return -1;
    const ul_code_cell *c = img->code;
    int n = img->coden;
    for (int pc = 0; pc < n; pc++)
        img->xop[pc] = static_cast<unsigned char>(c[pc].kind == UL_OKNONE ? c[pc].value : 0);
    // Jumps land on instruction starts up to the end of code (the loader
    // checks it): the cell past the last one ends the run.
    img->xop[n] = ULI_XEND;
    auto isop = [&](int pc, int op) { return pc < n && c[pc].kind == UL_OKNONE && c[pc].value == op; };
    auto isload = [&](int pc) { return isop(pc, UL_LOADS) || isop(pc, UL_LOADV); };
    auto isarith = [&](int pc, bool div) {
        return isop(pc, UL_ADD) || isop(pc, UL_SUB) || isop(pc, UL_MUL) ||
               (div && (isop(pc, UL_DIV) || isop(pc, UL_DIVR)));
    };
    auto iscmp = [&](int pc) {
        return pc < n && c[pc].kind == UL_OKNONE && c[pc].value >= UL_CMPEQ && c[pc].value <= UL_CMPNE;
    };
    // load, incr/decr, store into the same slot of the same kind.
    auto isincs = [&](int pc) {
        return isload(pc) && (isop(pc + 2, UL_INCR) || isop(pc + 2, UL_DECR)) &&
               isop(pc + 3, c[pc].value == UL_LOADS ? UL_STORES : UL_STOREV) && pc + 4 < n &&
               c[pc + 4].value == c[pc + 1].value;
    };
    for (int pc = 0; pc < n; pc++) {
        if (c[pc].kind != UL_OKNONE)
            continue;
        if (isload(pc)) {
            if (isop(pc + 2, UL_LOADINT) && iscmp(pc + 4) && isop(pc + 5, UL_JUMPZ))
                img->xop[pc] = ULI_XCMPJ;
            else if (isload(pc + 2) && iscmp(pc + 4) && isop(pc + 5, UL_JUMPZ))
                img->xop[pc] = ULI_XLLCMPJ;
            else if (isincs(pc))
                img->xop[pc] = ULI_XINCS;
            else if ((isop(pc + 2, UL_INCR) || isop(pc + 2, UL_DECR)) && isop(pc + 3, UL_POPT))
                img->xop[pc] = ULI_XDROP;
            else if (isop(pc + 2, UL_LOADINT) && pc + 3 < n && c[pc + 3].value == 1 &&
                     (isop(pc + 4, UL_LOADAV) || isop(pc + 4, UL_LOADAS)) && isop(pc + 6, UL_XCHGT) &&
                     isop(pc + 7, UL_POPT))
                img->xop[pc] = ULI_XLALOAD;
            else if (isop(pc + 2, UL_LOADINT) && isop(pc + 4, UL_LOADINT) && pc + 5 < n && c[pc + 5].value == 1 &&
                     (isop(pc + 6, UL_STOREAV) || isop(pc + 6, UL_STOREAS)) && isop(pc + 8, UL_POPT))
                img->xop[pc] = ULI_XASTOREK;
            else if (isop(pc + 2, UL_LOADINT) && isarith(pc + 4, true))
                img->xop[pc] = ULI_XLKOP;
            else if (isarith(pc + 2, false))
                img->xop[pc] = ULI_XLOP;
            else if (isload(pc + 2) && isarith(pc + 4, false) && (isop(pc + 5, UL_STORES) || isop(pc + 5, UL_STOREV)))
                img->xop[pc] = ULI_XLLOPS;
            else if (isload(pc + 2) && isarith(pc + 4, false))
                img->xop[pc] = ULI_XLLOP;
        } else if (c[pc].value == UL_LOADINT) {
            bool one = pc + 1 < n && c[pc + 1].value == 1;
            if (isarith(pc + 2, true))
                img->xop[pc] = ULI_XKOP;
            else if (one && (isop(pc + 2, UL_LOADAV) || isop(pc + 2, UL_LOADAS)) &&
                     isop(pc + 4, UL_XCHGT) && isop(pc + 5, UL_POPT))
                img->xop[pc] = ULI_XALOAD1;
            else if (one && (isop(pc + 2, UL_STOREAV) || isop(pc + 2, UL_STOREAS)) &&
                     isop(pc + 4, UL_POPT))
                img->xop[pc] = ULI_XASTORE1;
        } else if ((c[pc].value == UL_STORES || c[pc].value == UL_STOREV) && isop(pc + 2, UL_JUMP)) {
            img->xop[pc] = ULI_XSTJ;
        } else if (c[pc].value == UL_XCHGT && isop(pc + 1, UL_POPT)) {
            img->xop[pc] = ULI_XNIP;
        } else if (c[pc].value == UL_JUMP && pc + 1 < n) {
            int t = c[pc + 1].value;
            if (t >= 0 && t < n && isincs(t) && isop(t + 5, UL_JUMP))
                img->xop[pc] = ULI_XJINC;
        }
    }
    return 0;
}

int uli_exec(ul_program_image *img, int stoppc)
{
    const ul_code_cell *code = img->code;
    ul_value *bot = img->stack;
    ul_value *sp = bot + img->stkn;
    ul_value *const lim = bot + ULI_MAXSTACK + 1;
    const int coden = img->coden;
    int pc = img->pc;
    int err = 0;
    long budget = uli_budgetleft;
    const unsigned char *xop = img->xop;
    // Base of the current frame, -1 without one.
    long fb = img->framen ? img->frames[2 * img->framen - 2] : -1;
#define FRAMEBASE() (fb = img->framen ? img->frames[2 * img->framen - 2] : -1)
    // The variable that a fused sequence's first instruction (loads or loadv)
    // loads, or null when that load would fail.
    // The slot that the load (loads or loadv) at cell p reads, or null when
    // the load would fail (no frame, outside the stack).
    auto slotat = [&](int p) -> ul_value * {
        long xs = code[p + 1].value;
        if (code[p].value == UL_LOADS) {
            if (fb < 0)
                return nullptr;
            xs += fb;
        }
        return xs >= 0 && bot + xs < sp ? bot + xs : nullptr;
    };
    auto fusedslot = [&]() -> ul_value * { return slotat(pc); };
    // The int a op b of add, sub, mul, div, divr, or false when the machine
    // would stop (a zero divisor): the fused sequences then fall back.
    auto intop = [](int op, int a, int b, int *r) {
        switch (op) {
        case UL_ADD: *r = wrapadd(a, b); return true;
        case UL_SUB: *r = wrapsub(a, b); return true;
        case UL_MUL: *r = wrapmul(a, b); return true;
        case UL_DIV: if (b == 0) return false; *r = wrapdiv(a, b); return true;
        case UL_DIVR: if (b == 0) return false; *r = wraprem(a, b); return true;
        default: return false;
        }
    };
    auto intcmp = [](int op, int a, int b) {
        switch (op) {
        case UL_CMPEQ: return a == b;
        case UL_CMPNE: return a != b;
        case UL_CMPGE: return a >= b;
        case UL_CMPGT: return a > b;
        case UL_CMPLE: return a <= b;
        default: return a < b;
        }
    };
    // The slot of the variable of an element access at cell p (loadav,
    // loadas, storeav, storeas), or null when the access would fail.
    auto elemslot = [&](int p) -> ul_value * {
        int o = code[p].value;
        long xs = code[p + 1].value;
        if (o == UL_LOADAS || o == UL_STOREAS) {
            if (fb < 0)
                return nullptr;
            xs += fb;
        }
        return xs >= 0 && bot + xs < sp ? bot + xs : nullptr;
    };

#define SYNC() (img->stkn = static_cast<int>(sp - bot), img->pc = pc)
#define FAIL(e) do { err = (e); goto fail; } while (0)
#define NEED(n) do { if (sp < bot + (n)) FAIL(6); } while (0)
#define ROOM() do { if (sp >= lim) FAIL(7); } while (0)
#define POP1() do { --sp; uli_release(sp); } while (0)
#define OPND (code[pc + 1].value)
#define SPEND() do { if (budget && --budget == 0) FAIL(ULI_ERRBUDGET); } while (0)

    // Threaded dispatch: every handler ends by jumping through this table
    // to the next one (the switch above serves the fallbacks of fused
    // sequences).
    static void *disp[256];
    if (!disp[0]) {
        for (void *&d : disp)
            d = &&L_default;
        disp[ULI_XLALOAD] = &&L_XLALOAD;
        disp[ULI_XLLOP] = &&L_XLLOP;
        disp[ULI_XLLOPS] = &&L_XLLOPS;
        disp[ULI_XEND] = &&done;
        disp[ULI_XASTOREK] = &&L_XASTOREK;
        disp[ULI_XCMPJ] = &&L_0;
        disp[ULI_XINCS] = &&L_1;
        disp[ULI_XLKOP] = &&L_2;
        disp[ULI_XLOP] = &&L_3;
        disp[ULI_XKOP] = &&L_4;
        disp[ULI_XLLCMPJ] = &&L_5;
        disp[ULI_XSTJ] = &&L_6;
        disp[ULI_XNIP] = &&L_7;
        disp[ULI_XALOAD1] = &&L_8;
        disp[ULI_XASTORE1] = &&L_9;
        disp[ULI_XJINC] = &&L_10;
        disp[ULI_XDROP] = &&L_11;
        disp[UL_DIV] = &&L_12;
        disp[UL_DIVR] = &&L_13;
        disp[UL_ADDSTR] = &&L_14;
        disp[UL_AND] = &&L_15;
        disp[UL_OR] = &&L_15;
        disp[UL_XOR] = &&L_15;
        disp[UL_SHL] = &&L_16;
        disp[UL_SHR] = &&L_16;
        disp[UL_BNOT] = &&L_17;
        disp[UL_NOT] = &&L_18;
        disp[UL_INCR] = &&L_19;
        disp[UL_DECR] = &&L_19;
        disp[UL_NEG] = &&L_19;
        disp[UL_CMPEQ] = &&L_20;
        disp[UL_CMPNE] = &&L_20;
        disp[UL_CMPGE] = &&L_20;
        disp[UL_CMPGT] = &&L_20;
        disp[UL_CMPLE] = &&L_20;
        disp[UL_CMPLT] = &&L_20;
        disp[UL_JUMP] = &&L_21;
        disp[UL_JUMPEQ] = &&L_22;
        disp[UL_JUMPZ] = &&L_23;
        disp[UL_JUMPNZ] = &&L_23;
        disp[UL_LOADINT] = &&L_24;
        disp[UL_LOADCHR] = &&L_25;
        disp[UL_LOADDBL] = &&L_26;
        disp[UL_LOADSTR] = &&L_27;
        disp[UL_LOADUREF] = &&L_28;
        disp[UL_LOADV] = &&L_29;
        disp[UL_LOADS] = &&L_30;
        disp[UL_STOREV] = &&L_31;
        disp[UL_STORES] = &&L_31;
        disp[UL_LOADAV] = &&L_32;
        disp[UL_LOADAS] = &&L_32;
        disp[UL_STOREAV] = &&L_32;
        disp[UL_STOREAS] = &&L_32;
        disp[UL_GETARY] = &&L_33;
        disp[UL_CAST] = &&L_34;
        disp[UL_CALLS] = &&L_35;
        disp[UL_CALLU] = &&L_36;
        disp[UL_RET] = &&L_37;
        disp[UL_STOP] = &&L_37;
        disp[UL_HLT] = &&L_38;
        disp[UL_NOP] = &&L_39;
        disp[UL_POPT] = &&L_40;
        disp[UL_POP] = &&L_41;
        disp[UL_PUSH] = &&L_42;
        disp[UL_SWAP] = &&L_43;
        disp[UL_XCHG] = &&L_44;
        disp[UL_XCHGT] = &&L_45;
        disp[UL_GETIDX] = &&L_46;
        disp[UL_GETIDXOF] = &&L_46;
        disp[UL_CASTOIV] = &&L_47;
        disp[UL_LOADIV] = &&L_48;
        disp[UL_LOADOIV] = &&L_48;
        disp[UL_ADD] = &&L_UL_ADD;
        disp[UL_SUB] = &&L_UL_SUB;
        disp[UL_MUL] = &&L_UL_MUL;
    }
#define NEXT() do { op = xop[pc]; goto *disp[op]; } while (0)

    int op = 0;
    while (pc < coden) {
        op = xop[pc];
    again:
        switch (op) {
        case ULI_XCMPJ: L_0: {
            // loads/loadv x; loadint k; cmp..; jumpz L, with an int x
            const ul_value *x = fusedslot();
            if (!x || lim - sp < 2 || x->type != UL_TINT) {
                op = code[pc].value;
                goto again;
            }
            int k = code[pc + 3].value, r;
            switch (code[pc + 4].value) {
            case UL_CMPEQ: r = x->i == k; break;
            case UL_CMPNE: r = x->i != k; break;
            case UL_CMPGE: r = x->i >= k; break;
            case UL_CMPGT: r = x->i > k; break;
            case UL_CMPLE: r = x->i <= k; break;
            default: r = x->i < k; break;
            }
            if (r) {
                pc += 7;
                if (pc + 1 < coden && code[pc].value == UL_JUMP && code[pc].kind == UL_OKNONE) {
                    SPEND();
                    pc = code[pc + 1].value;
                }
            } else {
                SPEND();
                pc = code[pc + 6].value;
            }
            NEXT();
        }
        case ULI_XINCS: L_1: {
            // loads/loadv x; incr/decr; stores/storev x, with an int x
            ul_value *x = fusedslot();
            if (!x || sp >= lim || x->type != UL_TINT) {
                op = code[pc].value;
                goto again;
            }
            uli_putint(x, code[pc + 2].value == UL_INCR ? wrapadd(x->i, 1) : wrapsub(x->i, 1));
            pc += 5;
            NEXT();
        }
        case ULI_XLKOP: L_2: {
            // loads/loadv x; loadint k; op, with an int x
            const ul_value *x = fusedslot();
            int r;
            if (!x || lim - sp < 2 || x->type != UL_TINT ||
                !intop(code[pc + 4].value, x->i, code[pc + 3].value, &r)) {
                op = code[pc].value;
                goto again;
            }
            uli_putint(sp++, r);
            pc += 5;
            NEXT();
        }
        case ULI_XLOP: L_3: {
            // loads/loadv x; add/sub/mul, with an int x and an int on top
            const ul_value *x = fusedslot();
            int r;
            if (!x || sp >= lim || sp == bot || sp[-1].type != UL_TINT || x->type != UL_TINT ||
                !intop(code[pc + 2].value, sp[-1].i, x->i, &r)) {
                op = code[pc].value;
                goto again;
            }
            uli_putint(sp - 1, r);
            pc += 3;
            NEXT();
        }
        case ULI_XKOP: L_4: {
            // loadint k; op, with an int on top
            int r;
            if (sp >= lim || sp == bot || sp[-1].type != UL_TINT ||
                !intop(code[pc + 2].value, sp[-1].i, OPND, &r)) {
                op = code[pc].value;
                goto again;
            }
            uli_putint(sp - 1, r);
            pc += 3;
            NEXT();
        }
        case ULI_XLLCMPJ: L_5: {
            // loads/loadv x; loads/loadv y; compare; jumpz L, with int x and y
            const ul_value *x = fusedslot(), *y = slotat(pc + 2);
            if (!x || !y || lim - sp < 2 || x->type != UL_TINT || y->type != UL_TINT) {
                op = code[pc].value;
                goto again;
            }
            if (intcmp(code[pc + 4].value, x->i, y->i)) {
                pc += 7;
                if (pc + 1 < coden && code[pc].value == UL_JUMP && code[pc].kind == UL_OKNONE) {
                    SPEND();
                    pc = code[pc + 1].value;
                }
            } else {
                SPEND();
                pc = code[pc + 6].value;
            }
            NEXT();
        }
        case ULI_XSTJ: L_6: {
            // stores/storev x; jump L: the top moves into a slot below it
            long slot = code[pc].value == UL_STOREV ? OPND : (fb >= 0 ? fb + OPND : -1);
            if (slot < 0 || bot + slot >= sp - 1) {
                op = code[pc].value;
                goto again;
            }
            --sp;
            uli_release(bot + slot);
            bot[slot] = *sp;
            pc += 2;
            if (xop[pc] == ULI_XJINC)
                NEXT();
            SPEND();
            pc = code[pc + 1].value;
            NEXT();
        }
        case ULI_XNIP: L_7:
            // xchgt; popt: the value below the top goes
            NEED(2);
            uli_release(sp - 2);
            sp[-2] = sp[-1];
            --sp;
            pc += 2;
            NEXT();
        case ULI_XALOAD1: L_8: {
            // loadint 1; loadav/loadas a; xchgt; popt: the index on top
            // becomes the element, when it exists
            ul_value *v = elemslot(pc + 2);
            const ul_value *e = nullptr;
            if (v && sp < lim && sp > bot && sp[-1].type == UL_TINT)
                e = uli_aryelem(v, sp[-1].i);
            if (!e) {
                op = code[pc].value;
                goto again;
            }
            sp[-1] = *e;
            uli_retain(sp - 1);
            pc += 6;
            NEXT();
        }
        case ULI_XLLOP: L_XLLOP: {
            // loads/loadv x; loads/loadv y; add/sub/mul, with int x and y
            const ul_value *x = fusedslot(), *y = slotat(pc + 2);
            int r;
            if (!x || !y || lim - sp < 2 || x->type != UL_TINT || y->type != UL_TINT ||
                !intop(code[pc + 4].value, x->i, y->i, &r)) {
                op = code[pc].value;
                goto again;
            }
            uli_putint(sp++, r);
            pc += 5;
            NEXT();
        }
        case ULI_XLLOPS: L_XLLOPS: {
            // loads/loadv x; loads/loadv y; add/sub/mul; stores/storev z,
            // with int x and y: z = x op y without the stack
            const ul_value *x = fusedslot(), *y = slotat(pc + 2);
            long zs = code[pc + 6].value;
            if (code[pc + 5].value == UL_STORES)
                zs = fb >= 0 ? zs + fb : -1;
            int r;
            if (!x || !y || lim - sp < 2 || zs < 0 || bot + zs >= sp || x->type != UL_TINT ||
                y->type != UL_TINT || !intop(code[pc + 4].value, x->i, y->i, &r)) {
                op = code[pc].value;
                goto again;
            }
            uli_release(bot + zs);
            uli_putint(bot + zs, r);
            pc += 7;
            if (code[pc].value == UL_JUMP && code[pc].kind == UL_OKNONE && pc + 1 < coden && xop[pc] != ULI_XJINC) {
                SPEND();
                pc = code[pc + 1].value;
            }
            NEXT();
        }
        case ULI_XLALOAD: L_XLALOAD: {
            // loads/loadv i; loadint 1; loadav/loadas a; xchgt; popt: pushes
            // element i, when it exists
            const ul_value *x = fusedslot();
            ul_value *v = elemslot(pc + 4);
            const ul_value *e = nullptr;
            if (x && v && lim - sp >= 2 && x->type == UL_TINT)
                e = uli_aryelem(v, x->i);
            if (!e) {
                op = code[pc].value;
                goto again;
            }
            *sp = *e;
            uli_retain(sp++);
            pc += 8;
            NEXT();
        }
        case ULI_XASTOREK: L_XASTOREK: {
            // loads/loadv i; loadint k; loadint 1; storeav/storeas a; popt:
            // k becomes element i of an unshared array (grown when shorter)
            const ul_value *x = fusedslot();
            ul_value *v = elemslot(pc + 6);
            ul_aryblk *a = nullptr;
            int k = 0;
            if (x && v && lim - sp >= 3 && x->type == UL_TINT && v->type == ULI_TARY) {
                a = static_cast<ul_aryblk *>(v->p);
                k = x->i;
                if (!a || a->refs != 1 || k < 0 || k > ULI_MAXSUBSCRIPT)
                    a = nullptr;
                else if (k >= a->n && !(a = appendto(v, a, k)))
                    FAIL(-1);
            }
            if (!a) {
                op = code[pc].value;
                goto again;
            }
            uli_release(&a->el[k]);
            uli_putint(&a->el[k], code[pc + 3].value);
            pc += 9;
            if (pc + 1 < coden && code[pc].value == UL_JUMP && code[pc].kind == UL_OKNONE) {
                SPEND();
                pc = code[pc + 1].value;
            }
            NEXT();
        }
        case ULI_XASTORE1: L_9: {
            // index, value; loadint 1; storeav/storeas a; popt: the value
            // becomes an element of an unshared array (grown when shorter)
            ul_value *v = elemslot(pc + 2);
            ul_aryblk *a = nullptr;
            int k = 0;
            if (v && sp < lim && v < sp - 2 && sp[-2].type == UL_TINT && v->type == ULI_TARY) {
                a = static_cast<ul_aryblk *>(v->p);
                k = sp[-2].i;
                if (!a || a->refs != 1 || k < 0 || k > ULI_MAXSUBSCRIPT)
                    a = nullptr;
                else if (k >= a->n && !(a = appendto(v, a, k)))
                    FAIL(-1);
            }
            if (!a) {
                op = code[pc].value;
                goto again;
            }
            uli_release(&a->el[k]);
            a->el[k] = sp[-1];
            sp -= 2;
            pc += 5;
            NEXT();
        }
        case ULI_XJINC: L_10: {
            // jump L; L: loads/loadv x; incr/decr; stores/storev x; jump M,
            // with an int x
            int t = OPND;
            SPEND();
            ul_value *x = slotat(t);
            if (!x || sp >= lim || x->type != UL_TINT) {
                pc = t;
                NEXT();
            }
            uli_putint(x, code[t + 2].value == UL_INCR ? wrapadd(x->i, 1) : wrapsub(x->i, 1));
            pc = t + 5;
            SPEND();
            pc = code[t + 6].value;
            NEXT();
        }
        case ULI_XDROP: L_11: {
            // loads/loadv x; incr/decr; popt: nothing happens
            const ul_value *x = fusedslot();
            if (!x || sp >= lim) {
                op = code[pc].value;
                goto again;
            }
            pc += 4;
            NEXT();
        }
// a op b: ints wrap, a double on either side gives a double.
#define ARITH(OPC, WRAP, DOP)                                                                  \
    case OPC: L_##OPC: {                                                                       \
        NEED(2);                                                                               \
        ul_value *a = sp - 2, *b = sp - 1;                                                     \
        if (a->type == UL_TINT && b->type == UL_TINT) {                                        \
            uli_putint(a, WRAP(a->i, b->i));                                                   \
            --sp;                                                                              \
        } else {                                                                               \
            if (a->type == UL_TDBL || b->type == UL_TDBL)                                      \
                setresd(a, a->d DOP b->d);                                                     \
            else                                                                               \
                setres(a, WRAP(a->i, b->i));                                                   \
            POP1();                                                                            \
        }                                                                                      \
        pc++;                                                                                  \
        NEXT();                                                                                \
    }
        ARITH(UL_ADD, wrapadd, +)
        ARITH(UL_SUB, wrapsub, -)
        ARITH(UL_MUL, wrapmul, *)
#undef ARITH
        case UL_DIV: L_12: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            if (a->type == UL_TDBL || b->type == UL_TDBL) {
                if (b->d == 0.0)
                    FAIL(8);
                setresd(a, a->d / b->d);
            } else {
                if (b->i == 0)
                    FAIL(8);
                setres(a, wrapdiv(a->i, b->i));
            }
            POP1();
            pc++;
            NEXT();
        }
        case UL_DIVR: L_13: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            if (b->i == 0)
                FAIL(8);
            setres(a, wraprem(a->i, b->i));
            POP1();
            pc++;
            NEXT();
        }
        case UL_ADDSTR: L_14: {
            NEED(2);
            if (addstr(sp - 2, sp - 1) < 0)
                FAIL(-1);
            POP1();
            pc++;
            NEXT();
        }
        case UL_AND:
        case UL_OR:
        case UL_XOR: L_15: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            int op = code[pc].value;
            int r = op == UL_AND ? (a->i & b->i) : op == UL_OR ? (a->i | b->i) : (a->i ^ b->i);
            setres(a, r);
            POP1();
            pc++;
            NEXT();
        }
        case UL_SHL:
        case UL_SHR: L_16: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            int n = ul_shiftcount(b->i);
            bool left = code[pc].value == UL_SHL;
            if (a->type == UL_TCHR) {
                int x = static_cast<signed char>(a->c);
                int r = left ? static_cast<int>(static_cast<unsigned>(x) << n) : x >> n;
                uli_setchr(a, r & 0xff);
            } else {
                int r = left ? static_cast<int>(static_cast<unsigned>(a->i) << n) : a->i >> n;
                setres(a, r);
            }
            POP1();
            pc++;
            NEXT();
        }
        case UL_BNOT: L_17:
            NEED(1);
            setres(sp - 1, ~sp[-1].i);
            pc++;
            NEXT();
        case UL_NOT: L_18:
            NEED(1);
            setres(sp - 1, uli_iszero(sp - 1));
            pc++;
            NEXT();
        case UL_INCR:
        case UL_DECR:
        case UL_NEG: L_19: {
            NEED(1);
            ul_value *a = sp - 1;
            int op = code[pc].value;
            if (a->type == UL_TDBL)
                uli_putdbl(a, op == UL_INCR ? a->d + 1.0 : op == UL_DECR ? a->d - 1.0 : -a->d);
            else
                setres(a, op == UL_INCR ? wrapadd(a->i, 1) : op == UL_DECR ? wrapsub(a->i, 1) : wrapsub(0, a->i));
            pc++;
            NEXT();
        }
        case UL_CMPEQ:
        case UL_CMPNE:
        case UL_CMPGE:
        case UL_CMPGT:
        case UL_CMPLE:
        case UL_CMPLT: L_20: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            int r;
            int op = code[pc].value;
            if (a->type == UL_TINT && b->type == UL_TINT) {
                switch (op) {
                case UL_CMPEQ: r = a->i == b->i; break;
                case UL_CMPNE: r = a->i != b->i; break;
                case UL_CMPGE: r = a->i >= b->i; break;
                case UL_CMPGT: r = a->i > b->i; break;
                case UL_CMPLE: r = a->i <= b->i; break;
                default: r = a->i < b->i; break;
                }
            } else {
                switch (op) {
                case UL_CMPEQ: r = uli_cmpeq(a, b); break;
                case UL_CMPNE: r = !uli_cmpeq(a, b); break;
                case UL_CMPGE: r = uli_cmpge(a, b); break;
                case UL_CMPGT: r = uli_cmpgt(a, b); break;
                case UL_CMPLE: r = !uli_cmpgt(a, b); break;
                default: r = !uli_cmpge(a, b); break;
                }
            }
            setres(a, r);
            POP1();
            pc++;
            NEXT();
        }
        case UL_JUMP: L_21:
            SPEND();
            pc = OPND;
            NEXT();
        case UL_JUMPEQ: L_22: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            int eq = (a->type == UL_TINT && b->type == UL_TINT) ? a->i == b->i : uli_cmpeq(a, b);
            POP1();
            if (eq) {
                SPEND();
                pc = OPND;
            } else
                pc += 2;
            NEXT();
        }
        case UL_JUMPZ:
        case UL_JUMPNZ: L_23: {
            NEED(1);
            ul_value *a = sp - 1;
            int z = a->type == UL_TINT ? a->i == 0 : uli_iszero(a);
            POP1();
            if (z == (code[pc].value == UL_JUMPZ)) {
                SPEND();
                pc = OPND;
            } else
                pc += 2;
            NEXT();
        }
        case UL_LOADINT: L_24:
            ROOM();
            uli_putint(sp++, OPND);
            pc += 2;
            NEXT();
        case UL_LOADCHR: L_25: {
            ROOM();
            unsigned char ch = static_cast<unsigned char>(OPND);
            int x = static_cast<signed char>(ch);
            *sp++ = ul_value{static_cast<double>(x), nullptr, x, ch, UL_TCHR};
            pc += 2;
            NEXT();
        }
        case UL_LOADDBL: L_26:
            ROOM();
            uli_putdbl(sp++, img->doubles[OPND]);
            pc += 2;
            NEXT();
        case UL_LOADSTR: L_27:
            ROOM();
            *sp = img->strings[OPND];
            if (sp->type == UL_TVOID)
                *sp = ul_value{0.0, nullptr, 0, 0, UL_TSTR};
            uli_retain(sp);
            sp++;
            pc += 2;
            NEXT();
        case UL_LOADUREF: L_28:
            ROOM();
            uli_putint(sp++, OPND);
            pc += 2;
            NEXT();
        case UL_LOADV: L_29: {
            ROOM();
            int g = OPND;
            if (bot + g >= sp)
                FAIL(7);
            *sp = bot[g];
            uli_retain(sp);
            sp++;
            pc += 2;
            NEXT();
        }
        case UL_LOADS: L_30: {
            ROOM();
            if (fb < 0)
                FAIL(6);
            long slot = fb + OPND;
            if (slot < 0)
                FAIL(6);
            if (bot + slot >= sp)
                FAIL(7);
            *sp = bot[slot];
            uli_retain(sp);
            sp++;
            pc += 2;
            NEXT();
        }
        case UL_STOREV:
        case UL_STORES: L_31: {
            NEED(1);
            long slot;
            if (code[pc].value == UL_STOREV) {
                slot = OPND;
            } else {
                if (fb < 0)
                    FAIL(6);
                slot = fb + OPND;
                if (slot < 0)
                    FAIL(6);
            }
            if (bot + slot >= sp)
                FAIL(7);
            --sp;
            if (bot + slot != sp) {
                uli_release(bot + slot);
                bot[slot] = *sp;
            } else {
                uli_release(sp);
            }
            pc += 2;
            NEXT();
        }
        case UL_LOADAV:
        case UL_LOADAS:
        case UL_STOREAV:
        case UL_STOREAS: L_32: {
            int op = code[pc].value;
            bool store = op == UL_STOREAV || op == UL_STOREAS;
            NEED(1);
            int n = sp[-1].i;
            if (n < 0 || (store && n < 1) || (!store && n == 0))
                FAIL(-2);
            NEED(n + 1 + (store ? 1 : 0));
            long slot;
            if (op == UL_LOADAV || op == UL_STOREAV) {
                slot = OPND;
            } else {
                if (fb < 0)
                    FAIL(6);
                slot = fb + OPND;
                if (slot < 0)
                    FAIL(6);
            }
            if (bot + slot >= sp)
                FAIL(7);
            ul_value *v = bot + slot;
            if (!store) {
                ul_value *subs = sp - 1 - n;
                ul_value res = {0.0, nullptr, 0, 0, UL_TVOID};
                if (!elemlook(v, subs, n, &res)) {
                    int e = elemwalk(v, subs, n, &res, nullptr);
                    if (e) {
                        uli_release(&res);
                        FAIL(e);
                    }
                }
                uli_release(sp - 1);
                sp[-1] = res;
            } else {
                POP1();
                ul_value *x = sp - 1;
                ul_value *subs = sp - 1 - n;
                if (v == x)
                    FAIL(15);
                int e = elemwalk(v, subs, n, nullptr, x);
                if (e)
                    FAIL(e);
                POP1();
            }
            pc += 2;
            NEXT();
        }
        case UL_GETARY: L_33: {
            NEED(2);
            ul_value *a = sp - 2, *b = sp - 1;
            int s = b->i;
            if (s < 0 || s > ULI_MAXSUBSCRIPT + 1)
                FAIL(16);
            ul_value res;
            if (a->type == ULI_TARY) {
                const ul_value *e = uli_aryelem(a, s);
                if (!e)
                    FAIL(15);
                res = *e;
                uli_retain(&res);
            } else if (a->type == UL_TSTR) {
                unsigned char ch = s < uli_strlen(a) ? static_cast<unsigned char>(uli_strget(a)[s]) : 0;
                int x = static_cast<signed char>(ch);
                res = ul_value{static_cast<double>(x), nullptr, x, ch, UL_TCHR};
            } else {
                FAIL(15);
            }
            uli_release(a);
            *a = res;
            POP1();
            pc++;
            NEXT();
        }
        case UL_CAST: L_34: {
            NEED(1);
            int t = OPND;
            if (t < 0 || t > ULI_TCVT)
                FAIL(-2);
            if (sp[-1].type != t && uli_recastvalue(sp - 1, t) < 0)
                FAIL(uli_errstat ? uli_errstat : -2);
            pc += 2;
            NEXT();
        }
        case UL_CALLS: L_35: {
            int f = OPND;
            const ul_fctrow &row = ul_sysfct[f];
            ROOM();
            ul_value res = {0.0, nullptr, 0, 0, UL_TINT};
            pc++;
            SYNC();
            uli_errstat = 0;
            int r = uli_fcttable[f](img, &res);
            sp = bot + img->stkn;
            FRAMEBASE();
            if (r < 0) {
                uli_release(&res);
                if (uli_errstat == 0)
                    uli_errstat = 9;
                FAIL(uli_errstat);
            }
            for (int k = 0; k < row.parcount; k++) {
                const ul_fctpar &p = row.pars[k];
                if (p.mode == UL_PASSVAL || p.type == UL_TVOID || sp - bot < k + 1)
                    continue;
                if (uli_recastvalue(sp - 1 - k, p.type) < 0) {
                    uli_release(&res);
                    FAIL(-1);
                }
            }
            if (sp >= lim) {
                uli_release(&res);
                FAIL(7);
            }
            *sp = res;
            if (res.type != row.restype && uli_recastvalue(sp, row.restype) < 0) {
                uli_release(sp);
                FAIL(-1);
            }
            sp++;
            pc++;
            if (img->exitreq) {
                pc = coden;
                goto done;
            }
            NEXT();
        }
        case UL_CALLU: L_36: {
            SPEND();
            ROOM();
            const ul_ufct_desc &fd = img->functions[OPND];
            int base = static_cast<int>(sp - bot);
            SYNC();
            if (uli_pushframe(img, base, pc + 2) < 0)
                FAIL(uli_errstat);
            uli_putint(sp++, pc + 2);
            fb = base;
            pc = fd.start;
            NEXT();
        }
        case UL_RET:
        case UL_STOP: L_37: {
            if (img->framen == 0)
                FAIL(6);
            int base = img->frames[2 * img->framen - 2];
            int ret = img->frames[2 * img->framen - 1];
            bool isret = code[pc].value == UL_RET;
            if (sp <= bot + base + (isret ? 1 : 0))
                FAIL(6);
            ul_value *b = bot + base;
            if (isret) {
                --sp;
                uli_release(b);
                *b = *sp;
            }
            while (sp > b + 1)
                POP1();
            img->framen--;
            FRAMEBASE();
            pc = ret;
            if (pc == stoppc)
                goto done;
            NEXT();
        }
        case UL_HLT: L_38:
            pc = coden;
            NEXT();
        case UL_NOP: L_39:
            pc++;
            NEXT();
        case UL_POPT: L_40:
            NEED(1);
            POP1();
            pc++;
            NEXT();
        case UL_POP: L_41: {
            int n = OPND;
            if (n < 0)
                FAIL(-2);
            NEED(n);
            while (n-- > 0)
                POP1();
            pc += 2;
            NEXT();
        }
        case UL_PUSH: L_42: {
            int n = OPND;
            if (n < 0)
                FAIL(-2);
            if (lim - sp < n)
                FAIL(7);
            while (n-- > 0)
                *sp++ = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
            pc += 2;
            NEXT();
        }
        case UL_SWAP: L_43: {
            int n = OPND;
            if (n < 0)
                FAIL(-2);
            NEED(n);
            for (ul_value *l = sp - n, *h = sp - 1; l < h; l++, h--) {
                ul_value t = *l;
                *l = *h;
                *h = t;
            }
            pc += 2;
            NEXT();
        }
        case UL_XCHG: L_44: {
            int n = OPND;
            if (n < 0)
                FAIL(-2);
            NEED(n);
            if (n > 1) {
                ul_value t = sp[-1];
                memmove(static_cast<void *>(sp - n + 1), sp - n, static_cast<size_t>(n - 1) * sizeof(ul_value));
                sp[-n] = t;
            }
            pc += 2;
            NEXT();
        }
        case UL_XCHGT: L_45: {
            NEED(2);
            ul_value t = sp[-1];
            sp[-1] = sp[-2];
            sp[-2] = t;
            pc++;
            NEXT();
        }
        case UL_GETIDX:
        case UL_GETIDXOF: L_46: {
            bool of = code[pc].value == UL_GETIDXOF;
            NEED(of ? 3 : 1);
            ROOM();
            int res = -1;
            SYNC();
            uli_errstat = 0;
            int r;
            if (of) {
                ul_value *c = sp - 3, *i = sp - 2, *t = sp - 1;
                r = uli_idxset.getidxof(uli_idxset.ctx, t->i, i->i, OPND, c->i, &res);
                POP1();
                POP1();
            } else {
                r = uli_idxset.getidx(uli_idxset.ctx, OPND, sp[-1].i, &res);
            }
            if (r < 0)
                FAIL(uli_errstat ? uli_errstat : 9);
            uli_release(sp - 1);
            sp[-1] = ul_value{static_cast<double>(res), nullptr, res, 0, UL_TIDX};
            uli_putint(sp++, res >= 0);
            pc += 2;
            NEXT();
        }
        case UL_CASTOIV: L_47: {
            NEED(3);
            ul_value *v = sp - 3, *i = sp - 2, *t = sp - 1;
            int res = -1;
            SYNC();
            uli_errstat = 0;
            if (uli_idxset.castoiv(uli_idxset.ctx, t->i, i->i, OPND, v->i, &res) < 0)
                FAIL(uli_errstat ? uli_errstat : 9);
            POP1();
            POP1();
            v->i = res;
            v->d = res;
            pc += 2;
            NEXT();
        }
        case UL_LOADIV:
        case UL_LOADOIV: L_48: {
            bool o = code[pc].value == UL_LOADOIV;
            NEED(o ? 4 : 2);
            int m = OPND;
            int it = sp[-1].i;
            if (it < 0 || it >= UL_IDXMAX || m >= ul_sysidx[it].membercount)
                FAIL(-2);
            ul_value res = {0.0, nullptr, 0, 0, UL_TVOID};
            SYNC();
            uli_errstat = 0;
            int r;
            if (o)
                r = uli_idxset.loadoiv(uli_idxset.ctx, sp[-3].i, sp[-4].i, it, sp[-2].i, m, &res);
            else
                r = uli_idxset.loadiv(uli_idxset.ctx, it, sp[-2].i, m, &res);
            if (r < 0) {
                uli_release(&res);
                FAIL(uli_errstat ? uli_errstat : 9);
            }
            if (uli_recastvalue(&res, ul_sysidx[it].members[m].type) < 0) {
                uli_release(&res);
                FAIL(-1);
            }
            int drop = o ? 3 : 1;
            while (drop-- > 0)
                POP1();
            uli_release(sp - 1);
            sp[-1] = res;
            pc += 2;
            NEXT();
        }
        default: L_default:
            FAIL(-2);
        }
    }
done:
    SYNC();
    uli_budgetleft = budget;
    return 0;
fail:
    SYNC();
    uli_budgetleft = budget;
    uli_errstat = err;
    return -1;
#undef SYNC
#undef FAIL
#undef NEED
#undef ROOM
#undef POP1
#undef OPND
#undef SPEND
#undef NEXT
#undef FRAMEBASE
}
