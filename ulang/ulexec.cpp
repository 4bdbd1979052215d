// The instruction loop of the stack machine, over the decoded records of
// the code (ulint.h).
//
// Registers of the loop: ip (the record of the current cell; the program
// counter is its index), sp (one past the top value), bot (the stack's
// first slot) and the frame base, also as a byte offset from the stack
// bottom in rb[1] beside rb[0] = 0, so that a record's variable lies at
// rb[base] + offset bytes from the bottom. Without a frame, and for
// offsets that no stack can reach, the base is an offset far beyond any
// stack, so that the one range test of a variable (an unsigned offset
// below the top's) fails for every frame slot. The
// registers are written back to the image before anything outside the loop
// can look at it (system functions, index functions, errors).
//
// A fused handler changes nothing before it has checked everything its
// sequence needs; when a check fails it hands the cell to the plain handler
// of the cell's own instruction, which then runs the sequence instruction
// by instruction with all the checks and errors of the plain machine.
//
// Integer arithmetic wraps as 32-bit two's complement (the smallest int
// divided by -1 stays the smallest int, its remainder is 0); a zero divisor
// stops the run with error 8.
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "compiler/ulopcode.h"
#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

namespace {

// The sum is formed in unsigned arithmetic because signed overflow is undefined in C++, and the
// compiler could otherwise assume it never happens. 2147483647 + 1 becomes -2147483648.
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
// The callers have already turned away b == 0. Dividing by -1 is done as a subtraction from 0,
// since the quotient of the smallest int and -1 does not fit an int and the divide instruction can
// trap on it.
inline int wrapdiv(int a, int b)
{
    return b == -1 ? wrapsub(0, a) : a / b;
}
// The remainder by -1 is 0 for any a, and answering that directly avoids the same overflowing
// division as in wrapdiv. Otherwise the sign follows the dividend: -7 and 2 give -1.
inline int wraprem(int a, int b)
{
    return b == -1 ? 0 : a % b;
}

// Replaces a stack value by an int. The release comes first because uli_putint is also used on
// slots that own nothing, and a text or array left there would lose its reference unreleased. x
// arrives by value, so a caller may compute it from v itself.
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
    // Two-byte buffers give a converted int a terminated text. The int 321 is 0x141, its low byte
    // 0x41, so it adds "A"; a low byte of 0 adds nothing, since the length is then 0.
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
    // The bound is tested by subtraction so that the test cannot overflow. It also keeps the
    // growth below in range: at most 1073741823 + 536870911 = 1610612734, which still fits an int.
    if (lb > 0x3fffffff - la) {
        uli_errstat = -1;
        return -1;
    }
    // Appending in place is allowed when a holds the sole reference and the spare capacity
    // suffices. When both operands are the same text, each holds a reference, the count is at
    // least 2, and the copying path below is taken, so tb never points into the block being
    // extended.
    if (a->type == UL_TSTR && a->p) {
        ul_strblk *s = static_cast<ul_strblk *>(a->p);
        if (s->refs == 1 && la + lb <= s->cap) {
            memcpy(s->text + la, tb, static_cast<size_t>(lb));
            s->text[la + lb] = 0;
            s->len = la + lb;
            return 0;
        }
    }
    // An empty result gets no block at all: a string with a null p stands for the empty text. For
    // other lengths the capacity is at least 16, then half as much again: 10 chars get 16, 40
    // chars get 60.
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
    // The old block of a goes after the copying, because ta may point into it. When the allocation
    // fails above, a is still intact.
    uli_release(a);
    *a = ul_value{0.0, s, 0, 0, UL_TSTR};
    return 0;
}

// Writes char x at position k of string (or void) v, padding with blanks.
int putchar_at(ul_value *v, int k, unsigned char x)
{
    // k counts from 0 and is not negative here, since elemwalk has checked it. n is the length the
    // text needs to hold position k: for "ab" and k = 4 it is 5, for "hello" and k = 1 it stays 5.
    int len = uli_strlen(v);
    int n = k + 1 > len ? k + 1 : len;
    ul_strblk *s = (v->type == UL_TSTR) ? static_cast<ul_strblk *>(v->p) : nullptr;
    // A block that others also hold must not be changed, or the char would appear in their texts
    // too. The new block is filled before the old one is released, since uli_strget(v) points into
    // the old one.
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
    // The gap between the old end and k becomes blanks: 'z' at position 4 of "ab" gives "ab  z".
    for (int j = len; j < k; j++)
        s->text[j] = ' ';
    s->text[k] = static_cast<char>(x);
    if (n > len)
        s->text[n] = 0;
    // Writing char 0 ends the text at k: position 2 of "hello" gives "he", and position 4 of "ab"
    // gives "ab" with two blanks. Any other char keeps the longer of the old and the new length.
    s->len = x ? n : k;
    if (!x && k < len)
        s->len = k;
    // A text that has become empty gives up its block, so it takes the same form, a null p, that
    // addstr uses for an empty result.
    if (s->len == 0) {
        uli_release(v);
        v->p = nullptr;
    }
    return 0;
}

} // namespace

// The element walk of loadas/loadav/storeas/storeav. subs points at the
// first subscript value, n the count. For a read, *res receives a copy of
// the element; for a write, x is moved into it (x's slot becomes void).
// Returns 0 or an error code.
static int elemwalk(ul_value *v, const ul_value *subs, int n, ul_value *res, ul_value *x)
{
    // Each round steps v one level down, from the variable to the element its subscript names.
    // Levels created before a later subscript fails stay in place; the error undoes nothing.
    for (int k = 0; k < n; k++) {
        int s = subs[k].i;
        if (s < 0 || s > ULI_MAXSUBSCRIPT)
            return 16;
        bool last = k == n - 1;
        if (v->type != ULI_TARY) {
            // The last subscript can pick a char of a text instead of an array element. A void
            // variable counts as a text when a char is stored into it, so storing 'a' at 0 makes
            // the string "a", while storing an int there makes an array.
            if (last && (v->type == UL_TSTR || (x && v->type == UL_TVOID && x->type == UL_TCHR))) {
                if (!x) {
                    const char *t = uli_strget(v);
                    int len = uli_strlen(v);
                    uli_release(res);
                    // A position at or past the end reads as char 0 and is no error, so a program
                    // can step through a text until it meets 0.
                    unsigned char ch = s < len ? static_cast<unsigned char>(t[s]) : 0;
                    int xi = static_cast<signed char>(ch);
                    *res = ul_value{static_cast<double>(xi), nullptr, xi, ch, UL_TCHR};
                    return 0;
                }
                if (x->type != UL_TCHR)
                    return 15;
                if (putchar_at(v, s, x->c) < 0)
                    return -1;
                // Frees x and leaves it void, so that the caller's later pop has nothing more to
                // release.
                uli_freevalue(x);
                return 0;
            }
            if (v->type != UL_TVOID)
                return 15;
            *v = ul_value{0.0, nullptr, 0, 0, ULI_TARY};
        }
        ul_aryblk *a = static_cast<ul_aryblk *>(v->p);
        // The block is missing or too short for s; s + 1 elements are then asked for, so subscript
        // 2 on an empty array asks for 3. A shared block goes through uli_arygrow with its own
        // count, because the walk may write below this level and must do so in a block that
        // belongs to this value alone.
        bool grow = !a || a->n <= s;
        if (grow || a->refs > 1 || a->el[s].type == ULI_TNULL) {
            a = uli_arygrow(v, grow ? s + 1 : a->n);
            if (!a)
                return -1;
        }
        ul_value *e = &a->el[s];
        // ULI_TNULL marks a slot that was never created. The walk creates it as void, and a
        // following subscript may turn that void into a nested array.
        if (e->type == ULI_TNULL)
            *e = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
        v = e;
    }
    // The write moves the value: the reference passes from x to the element without touching the
    // count, and x is set to void so that popping it cannot release the same block twice.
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
    // Reading through here leaves shared arrays shared, which elemwalk would split. It also
    // answers 0 for a subscript out of range and for a string or another value that is no array;
    // elemwalk then picks the char or returns the error code.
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


namespace {

// x op y of the fused arithmetic (K: add, sub, mul, div, divr on ints);
// false when the machine would stop instead (a zero divisor).
template <int K>
inline bool iop(int a, int b, int *r)
{
    // K is fixed at compile time and follows the order of arithidx in the decoder, so the two must
    // change together. Add, sub and mul carry no divisor test in the code made for them.
    if constexpr (K == 0) {
        *r = wrapadd(a, b);
    } else if constexpr (K == 1) {
        *r = wrapsub(a, b);
    } else if constexpr (K == 2) {
        *r = wrapmul(a, b);
    } else {
        if (b == 0)
            return false;
        *r = K == 3 ? wrapdiv(a, b) : wraprem(a, b);
    }
    return true;
}

// The comparison C (cmpeq, cmpge, cmpgt, cmple, cmplt, cmpne) of two ints.
template <int C>
inline bool icmp(int a, int b)
{
    // C is the distance from UL_CMPEQ, the index that cmpjump returns. It names the condition for
    // falling through: "x < 10, jumpz" runs on while x < 10 holds, and "x < 10, jumpnz" arrives
    // here as x >= 10.
    if constexpr (C == 0)
        return a == b;
    else if constexpr (C == 1)
        return a >= b;
    else if constexpr (C == 2)
        return a > b;
    else if constexpr (C == 3)
        return a <= b;
    else if constexpr (C == 4)
        return a < b;
    else
        return a != b;
}

// The machine's comparison of any two values, by opcode.
int cmpvalues(int op, const ul_value *a, const ul_value *b)
{
    // Two ints are by far the simplest case and are compared without a call. The other types get
    // their six comparisons from three functions: less-or-equal is "not greater" and less is "not
    // greater-or-equal".
    if (a->type == UL_TINT && b->type == UL_TINT) {
        switch (op) {
        case UL_CMPEQ: return a->i == b->i;
        case UL_CMPNE: return a->i != b->i;
        case UL_CMPGE: return a->i >= b->i;
        case UL_CMPGT: return a->i > b->i;
        case UL_CMPLE: return a->i <= b->i;
        default: return a->i < b->i;
        }
    }
    switch (op) {
    case UL_CMPEQ: return uli_cmpeq(a, b);
    case UL_CMPNE: return !uli_cmpeq(a, b);
    case UL_CMPGE: return uli_cmpge(a, b);
    case UL_CMPGT: return uli_cmpgt(a, b);
    case UL_CMPLE: return !uli_cmpgt(a, b);
    default: return !uli_cmpge(a, b);
    }
}

// Null until uli_exec has filled its table; after that it points to the static table inside that
// function.
const void *const *handlers;

} // namespace

// The addresses of labels can be taken only inside the function that holds them, so uli_exec has
// to build the table itself. The first request calls it with a null image for that; uli_decode
// then stores the addresses in the records.
const void *const *uli_xhandlers()
{
    if (!handlers)
        uli_exec(nullptr, 0);
    return handlers;
}

// Runs the image from its pc until the end of the code, an exit request, or a return to cell
// stoppc, which lets a host run one function and get control back. Returns 0 then and -1 after an
// error, with the code in uli_errstat. The image must have been through uli_decode. A null image
// builds the handler table and runs nothing.
int uli_exec(ul_program_image *img, int stoppc)
{
    static const void *disp[ULI_XCOUNT];
#define FOR_OPS(M) M(0) M(1) M(2) M(3) M(4)
#define FOR_CMPS(M) M(0) M(1) M(2) M(3) M(4) M(5)
    if (!img) {
        // Filling all entries first means that an opcode without a handler of its own, like the
        // ULI_XBAD record, stops with error -2 instead of jumping through a null pointer.
        for (const void *&d : disp)
            d = &&L_BAD;
        disp[UL_ADD] = &&L_ADD;
        disp[UL_ADDSTR] = &&L_ADDSTR;
        disp[UL_AND] = &&L_BITOP;
        disp[UL_BNOT] = &&L_BNOT;
        disp[UL_CALLS] = &&L_CALLS;
        disp[UL_CALLU] = &&L_CALLU;
        disp[UL_CAST] = &&L_CAST;
        disp[UL_CASTOIV] = &&L_CASTOIV;
        disp[UL_CMPEQ] = &&L_CMP;
        disp[UL_CMPGE] = &&L_CMP;
        disp[UL_CMPGT] = &&L_CMP;
        disp[UL_CMPLE] = &&L_CMP;
        disp[UL_CMPLT] = &&L_CMP;
        disp[UL_CMPNE] = &&L_CMP;
        disp[UL_DECR] = &&L_UNARY;
        disp[UL_DIV] = &&L_DIV;
        disp[UL_DIVR] = &&L_DIVR;
        disp[UL_GETARY] = &&L_GETARY;
        disp[UL_GETIDX] = &&L_GETIDX;
        disp[UL_GETIDXOF] = &&L_GETIDX;
        disp[UL_HLT] = &&L_HLT;
        disp[UL_INCR] = &&L_UNARY;
        disp[UL_JUMP] = &&L_JUMP;
        disp[UL_JUMPEQ] = &&L_JUMPEQ;
        disp[UL_JUMPNZ] = &&L_JUMPZ;
        disp[UL_JUMPZ] = &&L_JUMPZ;
        disp[UL_LOADAS] = &&L_ELEM;
        disp[UL_LOADAV] = &&L_ELEM;
        disp[UL_LOADCHR] = &&L_LOADCHR;
        disp[UL_LOADDBL] = &&L_LOADDBL;
        disp[UL_LOADINT] = &&L_LOADINT;
        disp[UL_LOADIV] = &&L_LOADIV;
        disp[UL_LOADOIV] = &&L_LOADIV;
        disp[UL_LOADS] = &&L_LOAD;
        disp[UL_LOADSTR] = &&L_LOADSTR;
        // This opcode shares the handler of loadint: its operand is pushed as a plain int.
        disp[UL_LOADUREF] = &&L_LOADINT;
        disp[UL_LOADV] = &&L_LOAD;
        disp[UL_MUL] = &&L_MUL;
        disp[UL_NEG] = &&L_UNARY;
        disp[UL_NOP] = &&L_NOP;
        disp[UL_NOT] = &&L_NOT;
        disp[UL_OR] = &&L_BITOP;
        disp[UL_POP] = &&L_POP;
        disp[UL_POPT] = &&L_POPT;
        disp[UL_PUSH] = &&L_PUSH;
        disp[UL_RET] = &&L_RET;
        disp[UL_SHL] = &&L_SHIFT;
        disp[UL_SHR] = &&L_SHIFT;
        disp[UL_STOP] = &&L_RET;
        disp[UL_STOREAS] = &&L_ELEM;
        disp[UL_STOREAV] = &&L_ELEM;
        disp[UL_STORES] = &&L_STORE;
        disp[UL_STOREV] = &&L_STORE;
        disp[UL_SUB] = &&L_SUB;
        disp[UL_SWAP] = &&L_SWAP;
        disp[UL_XCHG] = &&L_XCHG;
        disp[UL_XCHGT] = &&L_XCHGT;
        disp[UL_XOR] = &&L_BITOP;
        // The record after the last cell leads out of the loop, so running off the end of the code
        // is a normal finish and the loop needs no bounds test per instruction.
        disp[ULI_XEND] = &&done;
// The fused handlers form runs of consecutive numbers, one per operation. The decoder returns the
// first number of a run plus arithidx, so entry K here must be the label made with the same K.
#define SETOPS(K)                                                                                            \
    disp[ULI_XSKOP + K] = &&L_SKOP_##K;                                                                      \
    disp[ULI_XSSOP + K] = &&L_SSOP_##K;                                                                      \
    disp[ULI_XSKOPZ + K] = &&L_SKOPZ_##K;                                                                    \
    disp[ULI_XSSOPZ + K] = &&L_SSOPZ_##K;                                                                    \
    disp[ULI_XSOP + K] = &&L_SOP_##K;                                                                        \
    disp[ULI_XSOPZ + K] = &&L_SOPZ_##K;                                                                      \
    disp[ULI_XKOP + K] = &&L_KOP_##K;                                                                        \
    disp[ULI_XKOPZ + K] = &&L_KOPZ_##K;
        FOR_OPS(SETOPS)
#undef SETOPS
#define SETCMPS(C)                                                                                           \
    disp[ULI_XSKJ + C] = &&L_SKJ_##C;                                                                        \
    disp[ULI_XSSJ + C] = &&L_SSJ_##C;                                                                        \
    disp[ULI_XSJ + C] = &&L_SJ_##C;                                                                          \
    disp[ULI_XKJ + C] = &&L_KJ_##C;                                                                          \
    disp[ULI_XJ + C] = &&L_J_##C;
        FOR_CMPS(SETCMPS)
#undef SETCMPS
        disp[ULI_XINCS] = &&L_INCS;
        disp[ULI_XDECS] = &&L_DECS;
        disp[ULI_XDROP] = &&L_DROP;
        disp[ULI_XALOADS] = &&L_ALOADS;
        disp[ULI_XALOAD] = &&L_ALOAD;
        disp[ULI_XASTORESK] = &&L_ASTORESK;
        disp[ULI_XASTORESS] = &&L_ASTORESS;
        disp[ULI_XASTORE] = &&L_ASTORE;
        disp[ULI_XMOVE] = &&L_MOVE;
        disp[ULI_XSETK] = &&L_SETK;
        disp[ULI_XNIP] = &&L_NIP;
        // Published last, when the table is complete.
        handlers = disp;
        return 0;
    }

    const ul_code_cell *const code = img->code;
    // Records and code cells correspond one to one, with one more record at the end. That lets a
    // record's index serve as the program counter, and lets the slow paths look up the original
    // cell.
    const uli_xins *const xb = img->xins;
    const uli_xins *ip = xb + img->pc;
    ul_value *const bot = img->stack;
    ul_value *sp = bot + img->stkn;
    // One past the last usable slot: the stack holds ULI_MAXSTACK + 1 values, and a push needs sp
    // < lim.
    ul_value *const lim = bot + ULI_MAXSTACK + 1;
    const int coden = img->coden;
    const uintptr_t bota = reinterpret_cast<uintptr_t>(bot);
    // Slot bases of the records: the stack bottom, the frame base, nowhere.
    const uintptr_t nowhere = static_cast<uintptr_t>(1) << 60;
    // Indexed by the base number that slotof and plain store: 0 for a global, 1 for a slot of the
    // current frame, 2 for a variable whose offset was out of range. Entry 1 has to be renewed
    // whenever the frame changes.
    uintptr_t rb[3] = {0, nowhere, nowhere};
    int err = 0;
    // Jumps and calls left before the budget stops the run.
    long bud = uli_budget ? uli_budgetleft : LONG_MAX;
    // Base of the current frame, -1 without one.
    long fb;
// Frames are stored as pairs, the base slot and then the cell to return to. With two frames open,
// the current base is therefore frames[2] and its return cell frames[3].
#define FRAMEBASE()                                                                                          \
    (fb = img->framen ? img->frames[2 * img->framen - 2] : -1,                                               \
     rb[1] = fb >= 0 ? static_cast<uintptr_t>(fb) * sizeof(ul_value) : nowhere)
    FRAMEBASE();

#define PC() static_cast<int>(ip - xb)
// The registers live in local variables, so the image is stale between two uses of this. It stores
// sp as a count of values and ip as a cell index.
#define SYNC() (img->stkn = static_cast<int>(sp - bot), img->pc = PC())
#define FAIL(e)                                                                                              \
    do {                                                                                                     \
        err = (e);                                                                                           \
        goto fail;                                                                                           \
    } while (0)
// Checks that n values are on the stack before a handler reads below the top; error 6 otherwise.
// It jumps out with nothing popped, provided it comes before any change to the stack.
#define NEED(n)                                                                                              \
    do {                                                                                                     \
        if (sp - bot < (n))                                                                                  \
            FAIL(6);                                                                                         \
    } while (0)
// Error 7 when no slot is free. It has to precede each push, since the pushes write through sp
// without a test.
#define ROOM()                                                                                               \
    do {                                                                                                     \
        if (sp >= lim)                                                                                       \
            FAIL(7);                                                                                         \
    } while (0)
// Lowers sp before releasing, so the slot counts as free while its block is given up. Values that
// were moved elsewhere must not be popped this way; their handlers lower sp alone.
#define POP1()                                                                                               \
    do {                                                                                                     \
        --sp;                                                                                                \
        uli_release(sp);                                                                                     \
    } while (0)
// The operand as the compiler wrote it. The slow paths of the variable instructions need it
// because the record's a holds a byte offset there, not a slot number.
#define OPND (code[PC() + 1].value)
// Counts before it compares, so the jump that brings the budget to 0 is itself refused: with 3
// left, two jumps pass and the third stops the run.
#define SPEND()                                                                                              \
    do {                                                                                                     \
        if (--bud <= 0)                                                                                      \
            FAIL(ULI_ERRBUDGET);                                                                             \
    } while (0)
// Jumps straight to the handler whose address the decoder stored in the record, so there is no
// central switch and no opcode lookup per instruction.
#define NEXT() goto *ip->h
// The opcode of the cell's own instruction.
#define OPC() (ip->op & ~ULI_XFOLD)
// The end of a plain instruction of len cells with a continuation: through
// the jump folded into it, or, when that jump spends the budget, to the
// jump, which then stops the run.
#define CONTP(len)                                                                                           \
    do {                                                                                                     \
        if ((ip->op & ULI_XFOLD) && --bud <= 0) {                                                            \
            ++bud;                                                                                           \
            ip += (len);                                                                                     \
            NEXT();                                                                                          \
        }                                                                                                    \
        ip = ip->next;                                                                                       \
        NEXT();                                                                                              \
    } while (0)
// A fused handler that may jump begins with BUDOK: with one jump or less
// left it runs as its plain instructions, which stop at the exact jump;
// else it spends without further checks (a fused sequence makes at most
// one jump): the one folded into its continuation in CONT, a taken
// compare-and-jump in TAKEN.
#define BUDOK()                                                                                              \
    do {                                                                                                     \
        if (bud <= 1)                                                                                        \
            FALLBACK();                                                                                      \
    } while (0)
// The shift yields 1 for a record with a folded jump and 0 for others, which relies on ULI_XFOLD
// being the top bit of the one-byte op. No test of the budget follows, so a handler that ends here
// must have begun with BUDOK.
#define CONT()                                                                                               \
    do {                                                                                                     \
        bud -= ip->op >> 7;                                                                                  \
        ip = ip->next;                                                                                       \
        NEXT();                                                                                              \
    } while (0)
// c holds the cell index of the jump target, not a slot offset, in the compare-and-jump records.
// As in CONT, the budget was checked at the start of the handler.
#define TAKEN()                                                                                              \
    do {                                                                                                     \
        --bud;                                                                                               \
        ip = xb + ip->c;                                                                                     \
        NEXT();                                                                                              \
    } while (0)
// A fused handler gives the cell to its plain instruction.
#define FALLBACK() goto *disp[OPC()]
// The byte offset of the top from the bottom.
#define SPO() (reinterpret_cast<uintptr_t>(sp) - bota)
// x: the variable at offset off from base, when it lies inside the stack
// below the top; else the fused handler falls back.
#define SLOTP(x, off, base)                                                                                  \
    const uintptr_t x##_o = rb[base] + static_cast<uintptr_t>(static_cast<intptr_t>(off));                   \
    if (x##_o >= SPO())                                                                                      \
        FALLBACK();                                                                                          \
    ul_value *const x = reinterpret_cast<ul_value *>(bota + x##_o)
// The fused paths are for plain ints. Such a value owns no block, which is why they overwrite or
// drop it without a release.
#define ISINT(v) ((v)->type == UL_TINT)

    // Starts at the record of img->pc. From here on control passes from handler to handler and
    // leaves through done or fail.
    NEXT();

    // ---- Plain instructions ----------------------------------------------------------------

// a op b: ints wrap, a double on either side gives a double.
#define ARITH(LABEL, WRAP, DOP)                                                                              \
    LABEL: {                                                                                                 \
        NEED(2);                                                                                             \
        ul_value *a = sp - 2, *b = sp - 1;                                                                   \
        if (a->type == UL_TINT && b->type == UL_TINT) {                                                      \
            uli_putint(a, WRAP(a->i, b->i));                                                                 \
            --sp;                                                                                            \
        } else {                                                                                             \
            if (a->type == UL_TDBL || b->type == UL_TDBL)                                                    \
                setresd(a, a->d DOP b->d);                                                                   \
            else                                                                                             \
                setres(a, WRAP(a->i, b->i));                                                                 \
            POP1();                                                                                          \
        }                                                                                                    \
        ip += 1;                                                                                             \
        NEXT();                                                                                              \
    }
    // Ints carry their value in d as well, so a mixed pair needs no conversion: 5 + 0.5 reads 5.0
    // from d and gives 5.5. Without a double, other types take part with their i field. Two ints
    // skip the releases, as neither owns a block.
    ARITH(L_ADD, wrapadd, +)
    ARITH(L_SUB, wrapsub, -)
    ARITH(L_MUL, wrapmul, *)
#undef ARITH
L_DIV: {
    // One double operand makes it a real division: 7 / 2 is 3, but 7 / 2.0 is 3.5. The zero test
    // reads the same field that the division then uses, and a zero divisor leaves both operands on
    // the stack.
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
    ip += 1;
    NEXT();
}
// The remainder works on the i fields whatever the operand types are, so its result is an int.
L_DIVR: {
    NEED(2);
    ul_value *a = sp - 2, *b = sp - 1;
    if (b->i == 0)
        FAIL(8);
    setres(a, wraprem(a->i, b->i));
    POP1();
    ip += 1;
    NEXT();
}
// The left operand's slot takes the result. The right one is popped afterwards, since addstr reads
// its text.
L_ADDSTR:
    NEED(2);
    if (addstr(sp - 2, sp - 1) < 0)
        FAIL(-1);
    POP1();
    ip += 1;
    NEXT();
// One handler serves and, or and xor; OPC() strips the fold flag and tells which one this cell is.
L_BITOP: {
    NEED(2);
    ul_value *a = sp - 2, *b = sp - 1;
    int op = OPC();
    int r = op == UL_AND ? (a->i & b->i) : op == UL_OR ? (a->i | b->i) : (a->i ^ b->i);
    setres(a, r);
    POP1();
    ip += 1;
    NEXT();
}
// A char stays a char: it is shifted with its sign and cut back to a byte, so 0xe9 (-23) shifted
// right by one is -12, stored as 244. Left shifts go through unsigned, because shifting bits out
// of a signed int may be undefined. Both kinds take their count through ul_shiftcount.
L_SHIFT: {
    NEED(2);
    ul_value *a = sp - 2, *b = sp - 1;
    int n = ul_shiftcount(b->i);
    bool left = OPC() == UL_SHL;
    if (a->type == UL_TCHR) {
        int x = static_cast<signed char>(a->c);
        int r = left ? static_cast<int>(static_cast<unsigned>(x) << n) : x >> n;
        uli_setchr(a, r & 0xff);
    } else {
        int r = left ? static_cast<int>(static_cast<unsigned>(a->i) << n) : a->i >> n;
        setres(a, r);
    }
    POP1();
    ip += 1;
    NEXT();
}
L_BNOT:
    NEED(1);
    setres(sp - 1, ~sp[-1].i);
    ip += 1;
    NEXT();
// uli_iszero is evaluated before setres releases the operand, so a text is still there when it is
// tested.
L_NOT:
    NEED(1);
    setres(sp - 1, uli_iszero(sp - 1));
    ip += 1;
    NEXT();
// A double stays a double and is changed in place. Anything else becomes an int, a char included,
// and wraps: negating the smallest int leaves it unchanged.
L_UNARY: {
    NEED(1);
    ul_value *a = sp - 1;
    int op = OPC();
    if (a->type == UL_TDBL)
        uli_putdbl(a, op == UL_INCR ? a->d + 1.0 : op == UL_DECR ? a->d - 1.0 : -a->d);
    else
        setres(a, op == UL_INCR ? wrapadd(a->i, 1) : op == UL_DECR ? wrapsub(a->i, 1) : wrapsub(0, a->i));
    ip += 1;
    NEXT();
}
// The result, an int, replaces the left operand. It is computed before either operand is released,
// because texts and arrays are compared through their blocks.
L_CMP: {
    NEED(2);
    int r = cmpvalues(OPC(), sp - 2, sp - 1);
    setres(sp - 2, r);
    POP1();
    ip += 1;
    NEXT();
}
L_JUMP:
    SPEND();
    ip = xb + ip->a;
    NEXT();
// Pops the right operand and keeps the left one on both paths, so a chain of these can test one
// value against several others. The comparison is done before the pop, which may free the text it
// reads.
L_JUMPEQ: {
    NEED(2);
    ul_value *a = sp - 2, *b = sp - 1;
    int eq = (a->type == UL_TINT && b->type == UL_TINT) ? a->i == b->i : uli_cmpeq(a, b);
    POP1();
    if (eq) {
        SPEND();
        ip = xb + ip->a;
    } else {
        ip += 2;
    }
    NEXT();
}
// z has to be exactly 0 or 1 for the equality test to work. For the value 0, z is 1: jumpz
// compares 1 with 1 and jumps, jumpnz compares 1 with 0 and goes on to the next cell.
L_JUMPZ: {
    NEED(1);
    ul_value *a = sp - 1;
    int z = a->type == UL_TINT ? a->i == 0 : uli_iszero(a);
    POP1();
    if (z == (OPC() == UL_JUMPZ)) {
        SPEND();
        ip = xb + ip->a;
    } else {
        ip += 2;
    }
    NEXT();
}
L_LOADINT:
    ROOM();
    uli_putint(sp++, ip->a);
    ip += 2;
    NEXT();
// The byte is kept unsigned in c and signed in i and d: 0xe9 gives c = 233 and i = -23, the same
// pair that the element reads produce.
L_LOADCHR: {
    ROOM();
    unsigned char ch = static_cast<unsigned char>(ip->a);
    int x = static_cast<signed char>(ch);
    *sp++ = ul_value{static_cast<double>(x), nullptr, x, ch, UL_TCHR};
    ip += 2;
    NEXT();
}
L_LOADDBL:
    ROOM();
    uli_putdbl(sp++, img->doubles[ip->a]);
    ip += 2;
    NEXT();
// Pushes the program's constant by sharing its block. The retain balances the later pop, which
// would otherwise free a text that the string table still points to. A void table entry is pushed
// as an empty string.
L_LOADSTR:
    ROOM();
    *sp = img->strings[ip->a];
    if (sp->type == UL_TVOID)
        *sp = ul_value{0.0, nullptr, 0, 0, UL_TSTR};
    uli_retain(sp);
    sp++;
    ip += 2;
    NEXT();
L_LOAD: {
    // loads, loadv: the variable's slot from the record when it lies inside
    // the stack, else the plain checks with their errors.
    const uintptr_t xo = rb[ip->sa] + static_cast<uintptr_t>(static_cast<intptr_t>(ip->a));
    // One unsigned comparison covers both ends: an offset below the stack's bottom wraps to a huge
    // number and fails like one at or above the top. Without a frame the base is far out of reach,
    // so that case fails here too and gets its error below.
    if (sp < lim && xo < SPO()) {
        *sp = *reinterpret_cast<const ul_value *>(bota + xo);
        uli_retain(sp);
        sp++;
        ip += 2;
        NEXT();
    }
    ROOM();
    // The slow path repeats the lookup by slot number to tell the errors apart: 6 for a frame
    // variable without a frame or below the bottom, 7 for a slot at or above the top.
    long slot = OPND;
    if (OPC() == UL_LOADS) {
        if (fb < 0)
            FAIL(6);
        slot += fb;
        if (slot < 0)
            FAIL(6);
    }
    if (slot >= sp - bot)
        FAIL(7);
    *sp = bot[slot];
    // The variable and the stack now share one block. Later writes check the reference count and
    // copy first, so the pushed value behaves as a copy.
    uli_retain(sp);
    sp++;
    ip += 2;
    NEXT();
}
L_STORE: {
    // stores, storev: the top moves into the variable's slot.
    const uintptr_t xo = rb[ip->sa] + static_cast<uintptr_t>(static_cast<intptr_t>(ip->a));
    ul_value *x;
    if (sp > bot && xo < SPO()) {
        x = reinterpret_cast<ul_value *>(bota + xo);
    } else {
        NEED(1);
        long slot = OPND;
        if (OPC() == UL_STORES) {
            if (fb < 0)
                FAIL(6);
            slot += fb;
            if (slot < 0)
                FAIL(6);
        }
        if (slot >= sp - bot)
            FAIL(7);
        x = bot + slot;
    }
    // The value moves, so no count changes beyond the release of what the variable held. If the
    // variable is the top slot itself, the value is just dropped; copying it after the release
    // would leave a dead reference.
    --sp;
    if (x != sp) {
        uli_release(x);
        *x = *sp;
    } else {
        uli_release(sp);
    }
    CONTP(2);
}
// The stack holds the subscripts, then for a write the value, then the count n. A read puts the
// element in the count's slot; a write pops count and value. The subscripts stay below in both
// cases and the following instructions drop them, as in the sequence aload, xchgt, popt.
L_ELEM: {
    // loadav, loadas, storeav, storeas
    int op = OPC();
    bool store = op == UL_STOREAV || op == UL_STOREAS;
    NEED(1);
    int n = sp[-1].i;
    if (n < 0 || (store && n < 1) || (!store && n == 0))
        FAIL(-2);
    // Cells taken by the operands: A[i][j] = x has n = 2 and takes 4, the two subscripts, x and
    // the count.
    long opn = static_cast<long>(n) + 1 + (store ? 1 : 0);
    NEED(opn);
    long slot = OPND;
    if (op == UL_LOADAS || op == UL_STOREAS) {
        if (fb < 0)
            FAIL(6);
        slot += fb;
        if (slot < 0)
            FAIL(6);
    }
    // The variable lies below its operands (a slot among them would be
    // popped while the walk still writes into it).
    if (slot >= sp - bot - opn)
        FAIL(7);
    ul_value *v = bot + slot;
    if (!store) {
        ul_value *subs = sp - 1 - n;
        ul_value res = {0.0, nullptr, 0, 0, UL_TVOID};
        // The look comes first so that reading an existing element changes nothing. The walk runs
        // for the rest: missing elements, which it creates, chars of a text, and errors.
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
        // Pops the count, which puts x on top and the n subscripts right below it. elemwalk
        // empties x when it succeeds, so the second pop releases nothing.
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
    ip += 2;
    NEXT();
}
// Takes an element of a value on the stack, not of a variable. Such a value is about to disappear,
// so a missing element is error 15 and is not created. In a text, a position past the end gives
// char 0.
L_GETARY: {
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
        // The element gets a reference of its own before a is released, because that release may
        // free the whole array it lies in.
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
    ip += 1;
    NEXT();
}
L_CAST: {
    NEED(1);
    int t = ip->a;
    if (t < 0 || t > ULI_TCVT)
        FAIL(-2);
    // A value that already has the type is left alone. uli_recastvalue works in place on the top
    // slot; when it fails without naming an error, -2 is reported.
    if (sp[-1].type != t && uli_recastvalue(sp - 1, t) < 0)
        FAIL(uli_errstat ? uli_errstat : -2);
    ip += 2;
    NEXT();
}
// Calls a system function through its table. The arguments stay on the stack during the call and
// afterwards; the result is pushed above them, so it is later code that drops the arguments.
L_CALLS: {
    int f = ip->a;
    const ul_fctrow &row = ul_sysfct[f];
    ROOM();
    ul_value res = {0.0, nullptr, 0, 0, UL_TINT};
    // During the call (and after a failure) the program counter is the
    // operand cell, where the format functions look for their call.
    ip += 1;
    SYNC();
    uli_errstat = 0;
    int r = uli_fcttable[f](img, &res);
    // The function may have changed the stack count or the open frames through the image, so sp
    // and the frame base are read again before they are used.
    sp = bot + img->stkn;
    FRAMEBASE();
    if (r < 0) {
        uli_release(&res);
        if (uli_errstat == 0)
            uli_errstat = 9;
        FAIL(uli_errstat);
    }
    // Parameter k lies k slots below the top, the first one on top. Those not passed by value may
    // have been written by the function with another type, so they are brought back to the
    // declared one. Parameters declared void take any type and are left alone.
    for (int k = 0; k < row.parcount; k++) {
        const ul_fctpar &p = row.pars[k];
        if (p.mode == UL_PASSVAL || p.type == UL_TVOID || sp - bot < k + 1)
            continue;
        if (uli_recastvalue(sp - 1 - k, p.type) < 0) {
            uli_release(&res);
            FAIL(-1);
        }
    }
    // Checked again, because the test before the call says nothing about the sp read back after
    // it.
    if (sp >= lim) {
        uli_release(&res);
        FAIL(7);
    }
    *sp = res;
    // The result is not counted in sp until its conversion has succeeded, so a failure releases it
    // here and leaves the stack as the function left it.
    if (res.type != row.restype && uli_recastvalue(sp, row.restype) < 0) {
        uli_release(sp);
        FAIL(-1);
    }
    sp++;
    ip += 1;
    // A function asked the program to end. The pc goes to the end of the code, and the run
    // finishes with 0, not as an error.
    if (img->exitreq) {
        ip = xb + coden;
        goto done;
    }
    NEXT();
}
L_CALLU: {
    SPEND();
    ROOM();
    const ul_ufct_desc &fd = img->functions[ip->a];
    // The frame base is the slot about to receive the return cell. With 5 values on the stack and
    // the call in cell 20, base is 5, ret is 22, and slot 5 gets the int 22. Values pushed before
    // the call lie at negative offsets from the base, later ones from 1 on.
    int base = static_cast<int>(sp - bot);
    int ret = PC() + 2;
    int fn = img->framen;
    // While the frame array has room the pair is written directly. Otherwise uli_pushframe does
    // it, and it works on the image, so the registers are synced first.
    if (fn < img->framemax && fn <= ULI_MAXFRAMES) {
        img->frames[2 * fn] = base;
        img->frames[2 * fn + 1] = ret;
        img->framen = fn + 1;
    } else {
        SYNC();
        if (uli_pushframe(img, base, ret) < 0)
            FAIL(uli_errstat);
    }
    uli_putint(sp++, ret);
    // Sets what FRAMEBASE would compute, without reading the frame back from memory.
    fb = base;
    rb[1] = static_cast<uintptr_t>(base) * sizeof(ul_value);
    ip = xb + fd.start;
    NEXT();
}
// Leaves exactly one value in the base slot. For ret it is the top value, which replaces the
// return cell stored there; for stop it is that return cell itself. Hence ret needs at least one
// value above the base, and stop needs just the base slot.
L_RET: {
    // ret, stop
    if (img->framen == 0)
        FAIL(6);
    int base = img->frames[2 * img->framen - 2];
    int ret = img->frames[2 * img->framen - 1];
    bool isret = OPC() == UL_RET;
    if (sp <= bot + base + (isret ? 1 : 0))
        FAIL(6);
    ul_value *b = bot + base;
    if (isret) {
        // The result moves down, so its old slot is dropped by lowering sp alone. The loop that
        // follows releases whatever else the function left above the base.
        --sp;
        uli_release(b);
        *b = *sp;
    }
    while (sp > b + 1)
        POP1();
    img->framen--;
    // The caller's frame becomes current again, or none when this was the last one; frame
    // variables cannot be reached in that case.
    FRAMEBASE();
    ip = xb + ret;
    // The host asked to stop at this cell. The frame is already closed, and the result is on top
    // of the stack for it to take.
    if (ret == stoppc)
        goto done;
    NEXT();
}
// Goes to the record past the last cell, whose handler ends the run with 0 and leaves the pc at
// the end of the code.
L_HLT:
    ip = xb + coden;
    NEXT();
L_NOP:
    ip += 1;
    NEXT();
L_POPT:
    NEED(1);
    POP1();
    CONTP(1);
L_POP: {
    int n = ip->a;
    if (n < 0)
        FAIL(-2);
    NEED(n);
    while (n-- > 0)
        POP1();
    CONTP(2);
}
L_PUSH: {
    int n = ip->a;
    if (n < 0)
        FAIL(-2);
    // The room for all n values is checked at once, before the first is pushed, so a failure
    // leaves the stack as it was.
    if (lim - sp < n)
        FAIL(7);
    while (n-- > 0)
        *sp++ = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
    ip += 2;
    NEXT();
}
// Reverses the order of the top n values: a b c becomes c b a. Values are moved whole, so no
// reference count changes.
L_SWAP: {
    int n = ip->a;
    if (n < 0)
        FAIL(-2);
    NEED(n);
    for (ul_value *l = sp - n, *h = sp - 1; l < h; l++, h--) {
        ul_value t = *l;
        *l = *h;
        *h = t;
    }
    ip += 2;
    NEXT();
}
// Moves the top value below the n - 1 values under it: for n = 3, a b c becomes c a b. The ranges
// overlap, hence memmove; with n of 0 or 1 there is nothing to move.
L_XCHG: {
    int n = ip->a;
    if (n < 0)
        FAIL(-2);
    NEED(n);
    if (n > 1) {
        ul_value t = sp[-1];
        memmove(static_cast<void *>(sp - n + 1), sp - n, static_cast<size_t>(n - 1) * sizeof(ul_value));
        sp[-n] = t;
    }
    ip += 2;
    NEXT();
}
L_XCHGT: {
    NEED(2);
    ul_value t = sp[-1];
    sp[-1] = sp[-2];
    sp[-2] = t;
    ip += 1;
    NEXT();
}
// Ends with two values: the index found, in the slot of the lowest operand, and above it an int
// telling whether the index is 0 or more. The first form has one operand and so grows the stack by
// one; the other has three and shrinks it by one.
L_GETIDX: {
    // getidx, getidxof
    bool of = OPC() == UL_GETIDXOF;
    NEED(of ? 3 : 1);
    ROOM();
    int res = -1;
    SYNC();
    uli_errstat = 0;
    int r;
    if (of) {
        ul_value *c = sp - 3, *i = sp - 2, *t = sp - 1;
        // The callback gets plain numbers from the operands, which stay on the stack until it
        // returns. res starts at -1, so a callback that sets nothing counts as not found.
        r = uli_idxset.getidxof(uli_idxset.ctx, t->i, i->i, ip->a, c->i, &res);
        POP1();
        POP1();
    } else {
        r = uli_idxset.getidx(uli_idxset.ctx, ip->a, sp[-1].i, &res);
    }
    if (r < 0)
        FAIL(uli_errstat ? uli_errstat : 9);
    uli_release(sp - 1);
    sp[-1] = ul_value{static_cast<double>(res), nullptr, res, 0, UL_TIDX};
    uli_putint(sp++, res >= 0);
    ip += 2;
    NEXT();
}
// Replaces three operands by one: the lowest keeps its slot and type, and gets the new number in
// both i and d so that the two views agree.
L_CASTOIV: {
    NEED(3);
    ul_value *v = sp - 3, *i = sp - 2, *t = sp - 1;
    int res = -1;
    SYNC();
    uli_errstat = 0;
    if (uli_idxset.castoiv(uli_idxset.ctx, t->i, i->i, ip->a, v->i, &res) < 0)
        FAIL(uli_errstat ? uli_errstat : 9);
    POP1();
    POP1();
    v->i = res;
    v->d = res;
    ip += 2;
    NEXT();
}
// Reads a member of an index variable. The type number comes from the stack at run time, so it is
// checked before it selects a row of ul_sysidx. The second form has two more operands, which it
// passes on to the callback.
L_LOADIV: {
    // loadiv, loadoiv
    bool o = OPC() == UL_LOADOIV;
    NEED(o ? 4 : 2);
    int m = ip->a;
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
    // The value is brought to the member's declared type before the operands are popped, so a
    // failed conversion leaves the stack unchanged.
    if (uli_recastvalue(&res, ul_sysidx[it].members[m].type) < 0) {
        uli_release(&res);
        FAIL(-1);
    }
    // One operand fewer than the form has, because the result takes over the slot of the last: 4
    // operands become 3 pops and a replacement.
    int drop = o ? 3 : 1;
    while (drop-- > 0)
        POP1();
    uli_release(sp - 1);
    sp[-1] = res;
    ip += 2;
    NEXT();
}
L_BAD:
    FAIL(-2);

    // ---- Fused sequences ---------------------------------------------------------------------

#define H_OPS(K)                                                                                             \
    L_SKOP_##K: { /* S K OP */                                                                               \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        int r;                                                                                               \
        if (!ISINT(x) || sp > lim - 2 || !iop<K>(x->i, ip->b, &r))                                           \
            FALLBACK();                                                                                      \
        uli_putint(sp++, r);                                                                                 \
        ip += 5;                                                                                             \
        NEXT();                                                                                              \
    }                                                                                                        \
    L_SSOP_##K: { /* S S OP */                                                                               \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        SLOTP(y, ip->b, ip->sb);                                                                             \
        int r;                                                                                               \
        if (!ISINT(x) || !ISINT(y) || sp > lim - 2 || !iop<K>(x->i, y->i, &r))                               \
            FALLBACK();                                                                                      \
        uli_putint(sp++, r);                                                                                 \
        ip += 5;                                                                                             \
        NEXT();                                                                                              \
    }                                                                                                        \
    L_SKOPZ_##K: { /* S K OP Z */                                                                            \
        BUDOK();                                                                                             \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        SLOTP(z, ip->c, ip->sc);                                                                             \
        int r;                                                                                               \
        if (!ISINT(x) || sp > lim - 2 || !iop<K>(x->i, ip->b, &r))                                           \
            FALLBACK();                                                                                      \
        uli_release(z);                                                                                      \
        uli_putint(z, r);                                                                                    \
        CONT();                                                                                              \
    }                                                                                                        \
    L_SSOPZ_##K: { /* S S OP Z */                                                                            \
        BUDOK();                                                                                             \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        SLOTP(y, ip->b, ip->sb);                                                                             \
        SLOTP(z, ip->c, ip->sc);                                                                             \
        int r;                                                                                               \
        if (!ISINT(x) || !ISINT(y) || sp > lim - 2 || !iop<K>(x->i, y->i, &r))                               \
            FALLBACK();                                                                                      \
        uli_release(z);                                                                                      \
        uli_putint(z, r);                                                                                    \
        CONT();                                                                                              \
    }                                                                                                        \
    L_SOP_##K: { /* S OP: the top is the left operand */                                                     \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        int r;                                                                                               \
        if (!ISINT(x) || !ISINT(sp - 1) || sp >= lim || !iop<K>(sp[-1].i, x->i, &r))                         \
            FALLBACK();                                                                                      \
        uli_putint(sp - 1, r);                                                                               \
        ip += 3;                                                                                             \
        NEXT();                                                                                              \
    }                                                                                                        \
    L_SOPZ_##K: { /* S OP Z */                                                                               \
        BUDOK();                                                                                             \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        SLOTP(z, ip->c, ip->sc);                                                                             \
        int r;                                                                                               \
        if (z >= sp - 1 || !ISINT(x) || !ISINT(sp - 1) || sp >= lim || !iop<K>(sp[-1].i, x->i, &r))          \
            FALLBACK();                                                                                      \
        --sp;                                                                                                \
        uli_release(z);                                                                                      \
        uli_putint(z, r);                                                                                    \
        CONT();                                                                                              \
    }                                                                                                        \
    L_KOP_##K: { /* K OP */                                                                                  \
        int r;                                                                                               \
        if (sp == bot || sp >= lim || !ISINT(sp - 1) || !iop<K>(sp[-1].i, ip->a, &r))                        \
            FALLBACK();                                                                                      \
        uli_putint(sp - 1, r);                                                                               \
        ip += 3;                                                                                             \
        NEXT();                                                                                              \
    }                                                                                                        \
    L_KOPZ_##K: { /* K OP Z */                                                                               \
        BUDOK();                                                                                             \
        SLOTP(z, ip->c, ip->sc);                                                                             \
        int r;                                                                                               \
        if (z >= sp - 1 || sp >= lim || !ISINT(sp - 1) || !iop<K>(sp[-1].i, ip->a, &r))                      \
            FALLBACK();                                                                                      \
        --sp;                                                                                                \
        uli_release(z);                                                                                      \
        uli_putint(z, r);                                                                                    \
        CONT();                                                                                              \
    }
    // The results are computed before the target is released, since z may be the same variable as
    // x or y. The room tests stand for the pushes of the plain sequence: "S K OP" would push two
    // values, so two slots must be free although one is used. Where the top is an operand and is
    // popped, z must lie below it.
    FOR_OPS(H_OPS)
#undef H_OPS

// The compare-and-jump family: the run falls through when the condition C
// holds, else it jumps to c.
#define H_CMPS(C)                                                                                            \
    L_SKJ_##C: { /* S K CMP */                                                                               \
        BUDOK();                                                                                             \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        if (!ISINT(x) || sp > lim - 2)                                                                       \
            FALLBACK();                                                                                      \
        if (icmp<C>(x->i, ip->b))                                                                            \
            CONT();                                                                                          \
        TAKEN();                                                                                             \
    }                                                                                                        \
    L_SSJ_##C: { /* S S CMP */                                                                               \
        BUDOK();                                                                                             \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        SLOTP(y, ip->b, ip->sb);                                                                             \
        if (!ISINT(x) || !ISINT(y) || sp > lim - 2)                                                          \
            FALLBACK();                                                                                      \
        if (icmp<C>(x->i, y->i))                                                                             \
            CONT();                                                                                          \
        TAKEN();                                                                                             \
    }                                                                                                        \
    L_SJ_##C: { /* S CMP: the top against x */                                                               \
        BUDOK();                                                                                             \
        SLOTP(x, ip->a, ip->sa);                                                                             \
        if (!ISINT(x) || !ISINT(sp - 1) || sp >= lim)                                                        \
            FALLBACK();                                                                                      \
        bool t = icmp<C>(sp[-1].i, x->i);                                                                    \
        --sp;                                                                                                \
        if (t)                                                                                               \
            CONT();                                                                                          \
        TAKEN();                                                                                             \
    }                                                                                                        \
    L_KJ_##C: { /* K CMP: the top against k */                                                               \
        BUDOK();                                                                                             \
        if (sp == bot || sp >= lim || !ISINT(sp - 1))                                                        \
            FALLBACK();                                                                                      \
        bool t = icmp<C>(sp[-1].i, ip->a);                                                                   \
        --sp;                                                                                                \
        if (t)                                                                                               \
            CONT();                                                                                          \
        TAKEN();                                                                                             \
    }                                                                                                        \
    L_J_##C: { /* CMP: the two top values */                                                                 \
        BUDOK();                                                                                             \
        if (sp < bot + 2 || !ISINT(sp - 2) || !ISINT(sp - 1))                                                \
            FALLBACK();                                                                                      \
        bool t = icmp<C>(sp[-2].i, sp[-1].i);                                                                \
        sp -= 2;                                                                                             \
        if (t)                                                                                               \
            CONT();                                                                                          \
        TAKEN();                                                                                             \
    }
    FOR_CMPS(H_CMPS)
#undef H_CMPS

L_INCS: { // S incr Z (the same variable)
    // For the common "i = i + 1" form. The variable is changed in place and needs no release, as
    // it is an int. The room test keeps error 7 for a full stack, where the plain load would fail.
    BUDOK();
    SLOTP(x, ip->a, ip->sa);
    if (!ISINT(x) || sp >= lim)
        FALLBACK();
    uli_putint(x, wrapadd(x->i, 1));
    CONT();
}
L_DECS: { // S decr Z (the same variable)
    BUDOK();
    SLOTP(x, ip->a, ip->sa);
    if (!ISINT(x) || sp >= lim)
        FALLBACK();
    uli_putint(x, wrapsub(x->i, 1));
    CONT();
}
// The value would be dropped anyway, so nothing is computed. What remains to check is that the
// load would have worked; the variable's type does not matter, since incr and decr take any. Four
// cells are skipped: two for the load, one each for the others.
L_DROP: { // S incr/decr popt: a value made and dropped
    SLOTP(x, ip->a, ip->sa);
    (void)x;
    if (sp >= lim)
        FALLBACK();
    ip += 4;
    NEXT();
}
L_ALOADS: { // pushes A[x] when that element exists
    SLOTP(x, ip->a, ip->sa);
    SLOTP(v, ip->b, ip->sb);
    if (!ISINT(x) || v->type != ULI_TARY || sp > lim - 2)
        FALLBACK();
    const ul_aryblk *blk = static_cast<const ul_aryblk *>(v->p);
    // As an unsigned number a negative subscript becomes huge, -1 for instance 4294967295, so the
    // comparison with n turns it away as well. The plain handler then reports error 16 for it.
    unsigned k = static_cast<unsigned>(x->i);
    if (!blk || k >= static_cast<unsigned>(blk->n) || k > ULI_MAXSUBSCRIPT || blk->el[k].type == ULI_TNULL)
        FALLBACK();
    *sp = blk->el[k];
    uli_retain(sp);
    sp++;
    // Eight cells: the load, the constant 1 and the element load take two each, xchgt and popt one
    // each. Their net effect is the single push above.
    ip += 8;
    NEXT();
}
L_ALOAD: { // top = A[top] when that element exists
    SLOTP(v, ip->b, ip->sb);
    if (sp >= lim || !ISINT(sp - 1) || v->type != ULI_TARY)
        FALLBACK();
    const ul_aryblk *blk = static_cast<const ul_aryblk *>(v->p);
    unsigned k = static_cast<unsigned>(sp[-1].i);
    if (!blk || k >= static_cast<unsigned>(blk->n) || k > ULI_MAXSUBSCRIPT || blk->el[k].type == ULI_TNULL)
        FALLBACK();
    // The subscript is overwritten without a release because it is known to be an int. The element
    // then needs a retain, as the array keeps it too.
    sp[-1] = blk->el[k];
    uli_retain(sp - 1);
    ip += 6;
    NEXT();
}
// The element k of A (at v) for a fused write: A unshared, k an existing
// element or the next one within the capacity (then appended as void).
#define ASTOREEL(e, v, kv)                                                                                   \
    ul_aryblk *blk = static_cast<ul_aryblk *>((v)->p);                                                       \
    unsigned k = static_cast<unsigned>(kv);                                                                  \
    if (!blk || blk->refs != 1 || k > ULI_MAXSUBSCRIPT)                                                      \
        FALLBACK();                                                                                          \
    if (k >= static_cast<unsigned>(blk->n)) {                                                                \
        if (k != static_cast<unsigned>(blk->n) || blk->n >= blk->cap)                                        \
            FALLBACK();                                                                                      \
        blk->el[k] = ul_value{0.0, nullptr, 0, 0, UL_TVOID};                                                 \
        (v)->i = ++blk->n;                                                                                   \
    }                                                                                                        \
    ul_value *e = &blk->el[k]
// The value k is stored without passing over the stack. The plain sequence would push x, k and the
// count 1, hence the test for three free slots.
L_ASTORESK: { // A[x] = k
    BUDOK();
    SLOTP(x, ip->a, ip->sa);
    SLOTP(v, ip->b, ip->sb);
    if (!ISINT(x) || v->type != ULI_TARY || sp > lim - 3)
        FALLBACK();
    // Comes after all other checks because it may append an element, and a handler that has
    // changed something can no longer fall back. The append also updates the count kept in the
    // array value's own i field.
    ASTOREEL(e, v, x->i);
    uli_release(e);
    uli_putint(e, ip->c);
    CONT();
}
// Storing an array into itself is left to the plain instructions: their load raises the reference
// count first, so the write goes to a fresh copy. Done here, the array would come to contain its
// own block.
L_ASTORESS: { // A[x] = y
    BUDOK();
    SLOTP(x, ip->a, ip->sa);
    SLOTP(v, ip->b, ip->sb);
    SLOTP(y, ip->c, ip->sc);
    if (!ISINT(x) || v->type != ULI_TARY || y == v || sp > lim - 3)
        FALLBACK();
    ASTOREEL(e, v, x->i);
    // The variable y keeps its value, so the element needs a reference of its own, unlike in the
    // next handler, which moves the value.
    ul_value t = *y;
    uli_retain(&t);
    uli_release(e);
    *e = t;
    CONT();
}
L_ASTORE: { // index, value on the stack: A[index] = value, both popped
    BUDOK();
    SLOTP(v, ip->b, ip->sb);
    // v has to lie below both the index and the value, which are popped at the end. One slot must
    // be free for the count 1 that the plain sequence would push.
    if (v + 2 >= sp || sp >= lim || !ISINT(sp - 2) || v->type != ULI_TARY)
        FALLBACK();
    ASTOREEL(e, v, sp[-2].i);
    uli_release(e);
    *e = sp[-1];
    // No release here: the index is an int and the value's reference has moved into the element.
    sp -= 2;
    CONT();
}
#undef ASTOREEL
L_MOVE: { // S Z: z = x
    BUDOK();
    SLOTP(x, ip->a, ip->sa);
    SLOTP(z, ip->c, ip->sc);
    if (sp >= lim)
        FALLBACK();
    // Storing a variable into itself changes nothing and is skipped. Otherwise the copy is
    // retained before z gives up its old value, so z never holds an uncounted reference.
    if (z != x) {
        ul_value t = *x;
        uli_retain(&t);
        uli_release(z);
        *z = t;
    }
    CONT();
}
// Neither operand passes over the stack, but a full stack still falls back, so that the plain
// loadint reports its error 7.
L_SETK: { // K Z: z = k
    BUDOK();
    SLOTP(z, ip->c, ip->sc);
    if (sp >= lim)
        FALLBACK();
    uli_release(z);
    uli_putint(z, ip->a);
    CONT();
}
// Drops the value under the top by releasing it and moving the top down one slot, which spares the
// exchange. With fewer than two values the plain xchgt reports error 6.
L_NIP: // xchgt, popt: the value below the top goes
    if (sp < bot + 2)
        FALLBACK();
    uli_release(sp - 2);
    sp[-2] = sp[-1];
    --sp;
    ip += 2;
    NEXT();

// Normal end. The budget is written back so that a later run goes on counting from there; without
// a budget the counter started at LONG_MAX and is not stored.
done:
    SYNC();
    if (uli_budget)
        uli_budgetleft = bud > 0 ? bud : 0;
    return 0;
// The pc stays at the instruction that failed, or at its operand cell for a system call, so a
// report can name the place. The values still on the stack are left for the caller. The error code
// is set last, from err, after the image is up to date.
fail:
    SYNC();
    if (uli_budget)
        uli_budgetleft = bud > 0 ? bud : 0;
    uli_errstat = err;
    return -1;
#undef FOR_OPS
#undef FOR_CMPS
#undef FRAMEBASE
#undef PC
#undef SYNC
#undef FAIL
#undef NEED
#undef ROOM
#undef POP1
#undef OPND
#undef SPEND
#undef NEXT
#undef CONT
#undef FALLBACK
#undef SLOTP
#undef ISINT
#undef BUDOK
#undef CONTP
#undef TAKEN
#undef OPC
#undef SPO
}
