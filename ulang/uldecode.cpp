// The machine's decoding of a loaded program's code (see ulint.h): operands
// resolved once, and the frequent sequences of the compiler's code matched
// at each instruction start, longest first.
#include <string.h>

#include "ulang/ulint.h"
#include "ulang/ulvalint.h"

int uli_plaindecode;

namespace {

struct decoder {
    const ul_code_cell *c;
    int n;
    uli_xins *x;
    // Opcode of the instruction at p, -1 past the end or on an operand cell.
    int op(int p) const
    {
        return p >= 0 && p < n && c[p].kind == UL_OKNONE ? c[p].value : -1;
    }
    int opnd(int p) const
    {
        return c[p + 1].value;
    }
    bool isload(int p) const
    {
        return op(p) == UL_LOADS || op(p) == UL_LOADV;
    }
    bool isstore(int p) const
    {
        return op(p) == UL_STORES || op(p) == UL_STOREV;
    }
    bool isint(int p) const
    {
        return op(p) == UL_LOADINT;
    }
    bool isone(int p) const
    {
        return isint(p) && opnd(p) == 1;
    }
    bool isaload(int p) const
    {
        return op(p) == UL_LOADAV || op(p) == UL_LOADAS;
    }
    bool isastore(int p) const
    {
        return op(p) == UL_STOREAV || op(p) == UL_STOREAS;
    }
    bool isjumpz(int p) const
    {
        return op(p) == UL_JUMPZ || op(p) == UL_JUMPNZ;
    }
};

// Index of an arithmetic opcode among the fused ones (add, sub, mul, div,
// divr), -1 for any other.
int arithidx(int o)
{
    switch (o) {
    case UL_ADD: return 0;
    case UL_SUB: return 1;
    case UL_MUL: return 2;
    case UL_DIV: return 3;
    case UL_DIVR: return 4;
    default: return -1;
    }
}

// The opposite comparison: a compare followed by jumpnz falls through when
// the comparison fails.
int cmpnot(int o)
{
    switch (o) {
    case UL_CMPEQ: return UL_CMPNE;
    case UL_CMPNE: return UL_CMPEQ;
    case UL_CMPGE: return UL_CMPLT;
    case UL_CMPLT: return UL_CMPGE;
    case UL_CMPGT: return UL_CMPLE;
    default: return UL_CMPGT;
    }
}

// The condition of "compare at p, jumpz/jumpnz at p + 1" under which the
// run falls through, as an index 0 .. 5 from cmpeq; -1 when p holds no
// such pair.
int cmpjump(const decoder &d, int p)
{
    int o = d.op(p);
    if (o < UL_CMPEQ || o > UL_CMPNE || !d.isjumpz(p + 1))
        return -1;
    if (d.op(p + 1) == UL_JUMPNZ)
        o = cmpnot(o);
    return o - UL_CMPEQ;
}

// Byte offset and base of the variable that the instruction at p names (a
// frame slot for loads, stores, loadas, storeas, else a global): false
// when the offset lies beyond any stack.
bool slotof(const decoder &d, int p, int *off, unsigned char *base)
{
    int o = d.op(p);
    long v = d.opnd(p);
    bool frame = o == UL_LOADS || o == UL_STORES || o == UL_LOADAS || o == UL_STOREAS;
    if (v < -(ULI_MAXSTACK + 2L) || v > ULI_MAXSTACK + 2L)
        return false;
    *off = static_cast<int>(v * static_cast<long>(sizeof(ul_value)));
    *base = frame ? 1 : 0;
    return true;
}

bool sameslot(const decoder &d, int p, int q)
{
    int op = d.op(p), oq = d.op(q);
    bool fp = op == UL_LOADS || op == UL_STORES, fq = oq == UL_LOADS || oq == UL_STORES;
    return fp == fq && d.opnd(p) == d.opnd(q);
}

// The record of the instruction at pc on its own.
void plain(const decoder &d, int pc, uli_xins *x)
{
    int o = d.op(pc);
    x->op = static_cast<unsigned char>(o);
    bool operand = ul_opctab[o].operand != UL_OKNONE;
    x->next = d.x + pc + (operand ? 2 : 1);
    x->sa = x->sb = x->sc = 2;
    if (!operand)
        return;
    x->a = d.opnd(pc);
    int kind = ul_opctab[o].operand;
    if (kind == UL_OKSTACK || kind == UL_OKGVAR) {
        if (!slotof(d, pc, &x->a, &x->sa))
            x->sa = 2;
    }
}

// A record that runs len cells from pc and then goes on: through the
// jump that follows, when one does.
void cont(const decoder &d, int pc, int len, uli_xins *x)
{
    int e = pc + len;
    if (!uli_plaindecode && d.op(e) == UL_JUMP) {
        x->op |= ULI_XFOLD;
        x->next = d.x + d.opnd(e);
    } else {
        x->next = d.x + e;
    }
}

// The fused handler starting at pc, with its operands in x (whose plain
// operand a is already set), or -1 when no sequence matches.
int fuse(const decoder &d, int pc, uli_xins *x)
{
    int o = d.op(pc);
    int k, ci;
    if (d.isload(pc)) {
        if (x->sa == 2)
            return -1;
        // S K ...
        if (d.isint(pc + 2)) {
            int kv = d.opnd(pc + 2);
            if ((ci = cmpjump(d, pc + 4)) >= 0) {
                x->b = kv;
                x->c = d.opnd(pc + 5);
                cont(d, pc, 7, x);
                return ULI_XSKJ + ci;
            }
            if (kv == 1 && d.isaload(pc + 4) && d.op(pc + 6) == UL_XCHGT && d.op(pc + 7) == UL_POPT &&
                slotof(d, pc + 4, &x->b, &x->sb)) {
                x->next = d.x + pc + 8;
                return ULI_XALOADS;
            }
            if (d.isone(pc + 4) && d.isastore(pc + 6) && d.op(pc + 8) == UL_POPT &&
                slotof(d, pc + 6, &x->b, &x->sb)) {
                x->c = kv;
                cont(d, pc, 9, x);
                return ULI_XASTORESK;
            }
            if ((k = arithidx(d.op(pc + 4))) >= 0) {
                x->b = kv;
                if (d.isstore(pc + 5) && slotof(d, pc + 5, &x->c, &x->sc)) {
                    cont(d, pc, 7, x);
                    return ULI_XSKOPZ + k;
                }
                x->next = d.x + pc + 5;
                return ULI_XSKOP + k;
            }
        }
        // S S ...
        if (d.isload(pc + 2) && slotof(d, pc + 2, &x->b, &x->sb)) {
            if ((ci = cmpjump(d, pc + 4)) >= 0) {
                x->c = d.opnd(pc + 5);
                cont(d, pc, 7, x);
                return ULI_XSSJ + ci;
            }
            if (d.isone(pc + 4) && d.isastore(pc + 6) && d.op(pc + 8) == UL_POPT &&
                slotof(d, pc + 6, &x->b, &x->sb) && slotof(d, pc + 2, &x->c, &x->sc)) {
                cont(d, pc, 9, x);
                return ULI_XASTORESS;
            }
            if ((k = arithidx(d.op(pc + 4))) >= 0) {
                if (d.isstore(pc + 5) && slotof(d, pc + 5, &x->c, &x->sc)) {
                    cont(d, pc, 7, x);
                    return ULI_XSSOPZ + k;
                }
                x->next = d.x + pc + 5;
                return ULI_XSSOP + k;
            }
        }
        // S incr/decr ...
        if (d.op(pc + 2) == UL_INCR || d.op(pc + 2) == UL_DECR) {
            if (d.isstore(pc + 3) && sameslot(d, pc, pc + 3)) {
                cont(d, pc, 5, x);
                return d.op(pc + 2) == UL_INCR ? ULI_XINCS : ULI_XDECS;
            }
            if (d.op(pc + 3) == UL_POPT) {
                x->next = d.x + pc + 4;
                return ULI_XDROP;
            }
        }
        if ((k = arithidx(d.op(pc + 2))) >= 0) {
            if (d.isstore(pc + 3) && slotof(d, pc + 3, &x->c, &x->sc)) {
                cont(d, pc, 5, x);
                return ULI_XSOPZ + k;
            }
            x->next = d.x + pc + 3;
            return ULI_XSOP + k;
        }
        if ((ci = cmpjump(d, pc + 2)) >= 0) {
            x->c = d.opnd(pc + 3);
            cont(d, pc, 5, x);
            return ULI_XSJ + ci;
        }
        if (d.isstore(pc + 2) && slotof(d, pc + 2, &x->c, &x->sc)) {
            cont(d, pc, 4, x);
            return ULI_XMOVE;
        }
        return -1;
    }
    if (o == UL_LOADINT) {
        if (x->a == 1 && d.isaload(pc + 2) && d.op(pc + 4) == UL_XCHGT && d.op(pc + 5) == UL_POPT &&
            slotof(d, pc + 2, &x->b, &x->sb)) {
            x->next = d.x + pc + 6;
            return ULI_XALOAD;
        }
        if (x->a == 1 && d.isastore(pc + 2) && d.op(pc + 4) == UL_POPT && slotof(d, pc + 2, &x->b, &x->sb)) {
            cont(d, pc, 5, x);
            return ULI_XASTORE;
        }
        if ((k = arithidx(d.op(pc + 2))) >= 0) {
            if (d.isstore(pc + 3) && slotof(d, pc + 3, &x->c, &x->sc)) {
                cont(d, pc, 5, x);
                return ULI_XKOPZ + k;
            }
            x->next = d.x + pc + 3;
            return ULI_XKOP + k;
        }
        if ((ci = cmpjump(d, pc + 2)) >= 0) {
            x->c = d.opnd(pc + 3);
            cont(d, pc, 5, x);
            return ULI_XKJ + ci;
        }
        if (d.isstore(pc + 2) && slotof(d, pc + 2, &x->c, &x->sc)) {
            cont(d, pc, 4, x);
            return ULI_XSETK;
        }
        return -1;
    }
    if ((ci = cmpjump(d, pc)) >= 0) {
        x->c = d.opnd(pc + 1);
        cont(d, pc, 3, x);
        return ULI_XJ + ci;
    }
    if (o == UL_XCHGT && d.op(pc + 1) == UL_POPT) {
        x->next = d.x + pc + 2;
        return ULI_XNIP;
    }
    return -1;
}

} // namespace

int uli_decode(ul_program_image *img)
{
    const void *const *h = uli_xhandlers();
    m_free(img->xins);
    int n = img->coden;
    img->xins = static_cast<uli_xins *>(uli_malloc((static_cast<size_t>(n) + 1) * sizeof(uli_xins)));
    if (!img->xins)
        return -1;
    memset(static_cast<void *>(img->xins), 0, (static_cast<size_t>(n) + 1) * sizeof(uli_xins));
    decoder d = {img->code, n, img->xins};
    for (int pc = 0; pc <= n; pc++) {
        uli_xins *x = &img->xins[pc];
        int o = d.op(pc);
        if (pc == n) {
            x->h = h[ULI_XEND];
            x->op = ULI_XEND;
            continue;
        }
        if (o < 0) {
            x->h = h[ULI_XBAD];
            x->op = ULI_XBAD;
            continue;
        }
        plain(d, pc, x);
        int f = uli_plaindecode ? -1 : fuse(d, pc, x);
        if (f < 0 && (d.isstore(pc) || o == UL_POPT || o == UL_POP))
            cont(d, pc, ul_opctab[o].operand != UL_OKNONE ? 2 : 1, x);
        x->h = h[f >= 0 ? f : o];
    }
    return 0;
}
