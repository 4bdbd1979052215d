// User Language values: shared string and array blocks, conversions, copies
// and comparisons.
#include "ulang/ulvalue.h"

#include <string.h>

#include "ulang/ulvalint.h"
#include "ulang/uliutil.h"

// Being an int with a null p, this template can be assigned over a cell without touching a
// reference count; d, i and c agree on 0, as the int rule asks.
const ul_value nullval = {0.0, nullptr, 0, 0, UL_TINT};

// Text of every char value: chrtext[c] is the one-character string of c.
static char chrtext[256][2];
static bool chrtextset = false;

// Fills the table once, on the first read of a char value. Entry 0 comes out as "", so char 0 has
// an empty text, and entry 65 as "A".
static void setchrtext()
{
    for (int k = 0; k < 256; k++) {
        chrtext[k][0] = static_cast<char>(k);
        chrtext[k][1] = 0;
    }
    chrtextset = true;
}

// ---- Blocks ---------------------------------------------------------------------

ul_strblk *uli_newstr(int len)
{
    // The struct already counts one byte of text, which is the room for the final 0, so adding len
    // is enough.
    ul_strblk *b = static_cast<ul_strblk *>(uli_malloc(sizeof(ul_strblk) + static_cast<size_t>(len)));
    if (!b)
        return nullptr;
    b->refs = 1;
    // The length is recorded before the text exists: callers must write len bytes and the final 0
    // themselves, or correct the length through uli_strfix.
    b->len = len;
    b->cap = len;
    b->text[0] = 0;
    return b;
}

ul_aryblk *uli_newary(int n, int cap)
{
    if (cap < n)
        cap = n;
    // The struct already contains one element, so the size below adds cap - 1 of them; a cap of 0
    // would give a negative count there.
    if (cap < 1)
        cap = 1;
    ul_aryblk *b = static_cast<ul_aryblk *>(
        uli_malloc(sizeof(ul_aryblk) + (static_cast<size_t>(cap) - 1) * sizeof(ul_value)));
    if (!b)
        return nullptr;
    b->refs = 1;
    b->n = n;
    b->cap = cap;
    // Only the first n cells are set up. Those from n to cap stay raw until uli_arygrow marks them
    // absent, so nothing may read beyond n.
    for (int k = 0; k < n; k++)
        b->el[k] = ul_value{0.0, nullptr, 0, 0, ULI_TNULL};
    return b;
}

void uli_freeblk(ul_value *v)
{
    if (v->type == UL_TSTR) {
        m_free(v->p);
    } else {
        ul_aryblk *a = static_cast<ul_aryblk *>(v->p);
        // Releasing an element can bring a nested block to zero and come back here, so nested
        // arrays are freed depth first. v->p is left dangling; the caller must overwrite the cell.
        for (int k = 0; k < a->n; k++)
            uli_release(&a->el[k]);
        m_free(a);
    }
}

ul_aryblk *uli_aryunshare(ul_value *v)
{
    ul_aryblk *a = static_cast<ul_aryblk *>(v->p);
    if (!a || a->refs == 1)
        return a;
    ul_aryblk *b = uli_newary(a->n, a->n);
    if (!b)
        return nullptr;
    for (int k = 0; k < a->n; k++) {
        b->el[k] = a->el[k];
        // The cell was copied bit by bit, so its block gained a holder. Nested arrays stay shared
        // between both copies until one of them is itself written.
        uli_retain(&b->el[k]);
    }
    // The count was above 1 on entry, so this cannot reach zero; the other holders keep the old
    // block.
    a->refs--;
    v->p = b;
    return b;
}

ul_aryblk *uli_arygrow(ul_value *v, int n)
{
    ul_aryblk *a = uli_aryunshare(v);
    if (!a) {
        a = uli_newary(n, n);
        if (!a)
            return nullptr;
        v->p = a;
        v->i = n;
        return a;
    }
    if (n <= a->n)
        return a;
    if (n > a->cap) {
        // Doubling keeps repeated appends cheap: capacity 4 with n 5 becomes 8, while n 20 goes
        // straight to 20.
        int cap = a->cap * 2;
        if (cap < n)
            cap = n;
        ul_aryblk *b = static_cast<ul_aryblk *>(
            uli_realloc(a, sizeof(ul_aryblk) + (static_cast<size_t>(cap) - 1) * sizeof(ul_value)));
        if (!b)
            return nullptr;
        a = b;
        a->cap = cap;
        // The block may have moved, which is harmless to other values because it was made private
        // above. Element pointers obtained earlier are no longer valid.
        v->p = a;
    }
    for (int k = a->n; k < n; k++)
        a->el[k] = ul_value{0.0, nullptr, 0, 0, ULI_TNULL};
    a->n = n;
    // The element count lives both in the block and in the cell's i; the two must change together.
    v->i = n;
    return a;
}

// ---- Reading ----------------------------------------------------------------------

const char *uli_strget(const ul_value *v)
{
    if (v->type == UL_TSTR)
        return v->p ? static_cast<const ul_strblk *>(v->p)->text : "";
    if (v->type == UL_TCHR) {
        if (!chrtextset)
            setchrtext();
        // Points into the static table, not into the cell, so a char value needs no block for its
        // text.
        return chrtext[v->c];
    }
    return "";
}

int uli_strlen(const ul_value *v)
{
    if (v->type == UL_TSTR)
        return v->p ? static_cast<const ul_strblk *>(v->p)->len : 0;
    if (v->type == UL_TCHR)
        return v->c ? 1 : 0;
    return 0;
}

int uli_arycount(const ul_value *v)
{
    if (v->type != ULI_TARY || !v->p)
        return 0;
    return static_cast<const ul_aryblk *>(v->p)->n;
}

const ul_value *uli_aryelem(const ul_value *v, int k)
{
    if (v->type != ULI_TARY || !v->p)
        return nullptr;
    const ul_aryblk *a = static_cast<const ul_aryblk *>(v->p);
    if (k < 0 || k >= a->n || a->el[k].type == ULI_TNULL)
        return nullptr;
    return &a->el[k];
}

// ---- Setting -----------------------------------------------------------------------

void uli_setvoid(ul_value *v)
{
    // uli_release neither clears p nor changes the type, so the whole cell is overwritten right
    // after it, here and in the other setters.
    uli_release(v);
    *v = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
}

void uli_setint(ul_value *v, int x)
{
    uli_release(v);
    uli_putint(v, x);
}

void uli_setdbl(ul_value *v, double x)
{
    uli_release(v);
    uli_putdbl(v, x);
}

void uli_setchr(ul_value *v, int ch)
{
    uli_release(v);
    unsigned char c = static_cast<unsigned char>(ch);
    // Chars are signed as numbers but unsigned as bytes: ch 200 gives c 200 with i and d -56.
    int x = static_cast<signed char>(c);
    *v = ul_value{static_cast<double>(x), nullptr, x, c, UL_TCHR};
}

void uli_setidx(ul_value *v, int x)
{
    uli_release(v);
    *v = ul_value{static_cast<double>(x), nullptr, x, 0, UL_TIDX};
}

char *uli_strbuf(ul_value *v, int n)
{
    static char scratch[1];
    uli_release(v);
    *v = ul_value{0.0, nullptr, 0, 0, UL_TSTR};
    if (n <= 0) {
        // v->p stays null for the empty string, and a later uli_strfix then returns without
        // looking at this buffer.
        scratch[0] = 0;
        return scratch;
    }
    ul_strblk *b = uli_newstr(n);
    if (!b) {
        v->type = UL_TVOID;
        return nullptr;
    }
    // Terminates the full-length text in advance. The block's length is already n, so only a
    // shorter text needs uli_strfix.
    b->text[n] = 0;
    v->p = b;
    return b->text;
}

int uli_setstrn(ul_value *v, const char *s, int n)
{
    if (!s || n < 0)
        n = 0;
    // Cutting at the first 0 byte keeps the stored length equal to strlen of the text: the 5 bytes
    // "ab", 0, "cd" give length 2.
    const char *z = n ? static_cast<const char *>(memchr(s, 0, static_cast<size_t>(n))) : nullptr;
    if (z)
        n = static_cast<int>(z - s);
    // The new block is filled before the old one goes: s may be v's own
    // text.
    ul_strblk *b = nullptr;
    if (n > 0) {
        b = uli_newstr(n);
        if (!b) {
            uli_setvoid(v);
            return -1;
        }
        memcpy(b->text, s, static_cast<size_t>(n));
        b->text[n] = 0;
    }
    uli_release(v);
    *v = ul_value{0.0, b, 0, 0, UL_TSTR};
    return 0;
}

int uli_setstr(ul_value *v, const char *s)
{
    return uli_setstrn(v, s, s ? static_cast<int>(strlen(s)) : 0);
}

int uli_copystrp(ul_value *v, const char *s)
{
    if (v->type != UL_TSTR) {
        uli_release(v);
        *v = ul_value{0.0, nullptr, 0, 0, UL_TSTR};
    }
    int n = s ? static_cast<int>(strlen(s)) : 0;
    ul_strblk *b = static_cast<ul_strblk *>(v->p);
    // A shared block is not written even if the text would fit, since the other holders would see
    // the change. The test uses cap, not len, so a block that once held a longer text is reused.
    if (b && b->refs == 1 && n > 0 && n <= b->cap) {
        // memmove, because s may point into this same block, for example at a tail of the current
        // text.
        memmove(b->text, s, static_cast<size_t>(n));
        b->text[n] = 0;
        b->len = n;
        return 0;
    }
    ul_strblk *nb = nullptr;
    if (n > 0) {
        nb = uli_newstr(n);
        if (!nb)
            return -1;
        // The copy is made before the old block is released, as s may lie inside it.
        memcpy(nb->text, s, static_cast<size_t>(n) + 1);
    }
    uli_release(v);
    v->p = nb;
    return 0;
}

void uli_strfix(ul_value *v)
{
    ul_strblk *b = static_cast<ul_strblk *>(v->p);
    if (!b)
        return;
    b->len = static_cast<int>(strlen(b->text));
    if (b->len == 0) {
        m_free(b);
        v->p = nullptr;
    }
}

ul_value *uli_aryput(ul_value *v, int k)
{
    // Checked before the type, so a bad subscript leaves a void value void.
    if (k < 0 || k > ULI_MAXSUBSCRIPT) {
        uli_errstat = 16;
        return nullptr;
    }
    if (v->type == UL_TVOID)
        *v = ul_value{0.0, nullptr, 0, 0, ULI_TARY};
    else if (v->type != ULI_TARY) {
        uli_errstat = 15;
        return nullptr;
    }
    // Never shrinks: with 3 elements, k 5 asks for 6, while k 1 asks for 3 and merely makes the
    // block private.
    ul_aryblk *a = uli_arygrow(v, k + 1 > v->i ? k + 1 : v->i);
    if (!a)
        return nullptr;
    ul_value *e = &a->el[k];
    // A cell handed out for writing counts as present from now on, so uli_aryelem will find it
    // even if nothing is stored.
    if (e->type == ULI_TNULL)
        *e = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
    return e;
}

// ---- Whole values ------------------------------------------------------------------

int uli_recastvalue(ul_value *v, int t)
{
    switch (t) {
    case UL_TVOID:
        uli_release(v);
        *v = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
        return 0;
    case UL_TINT:
    case ULI_TCVT:
        uli_release(v);
        v->p = nullptr;
        // Relies on i being current for the old type: a double 3.9 already holds i 3, a string
        // holds 0, and an array yields its element count.
        v->d = v->i;
        v->c = static_cast<unsigned char>(v->i);
        v->type = static_cast<unsigned char>(t);
        return 0;
    case UL_TDBL:
        uli_release(v);
        v->p = nullptr;
        v->i = uli_dtoi(v->d);
        v->c = static_cast<unsigned char>(v->i);
        v->type = UL_TDBL;
        return 0;
    case UL_TCHR:
        uli_release(v);
        v->p = nullptr;
        // The character comes from c, the low byte kept by int and double: int 321 has c 65 and
        // becomes "A". An index value has c 0 and gives char 0.
        v->i = static_cast<signed char>(v->c);
        v->d = v->i;
        v->type = UL_TCHR;
        return 0;
    case UL_TSTR:
        // Only a nonzero char carries its text over. Numbers are not formatted; they and char 0
        // become the empty string, while a string keeps its block.
        if (v->type == UL_TCHR && v->c) {
            char s[2] = {static_cast<char>(v->c), 0};
            v->type = UL_TVOID;
            return uli_setstr(v, s);
        }
        if (v->type != UL_TSTR) {
            uli_release(v);
            v->p = nullptr;
        }
        v->i = 0;
        v->d = 0.0;
        v->c = 0;
        v->type = UL_TSTR;
        return 0;
    case UL_TIDX:
        uli_release(v);
        v->p = nullptr;
        v->d = v->i;
        v->c = 0;
        v->type = UL_TIDX;
        return 0;
    case ULI_TARY:
        // Every element already agrees with its own type (the set and
        // conversion functions keep it so): only a value of another type
        // changes, into an empty array.
        if (v->type != ULI_TARY) {
            uli_release(v);
            *v = ul_value{0.0, nullptr, 0, 0, ULI_TARY};
        }
        return 0;
    default:
        uli_errstat = -2;
        return -1;
    }
}

void uli_copyvalue(ul_value *dst, const ul_value *src)
{
    if (dst == src)
        return;
    // Adds the reference dst is about to hold, then drops dst's old one. If both cells already
    // share a block, its count goes 2, 3, 2 and it survives.
    uli_retain(src);
    uli_release(dst);
    *dst = *src;
}

void uli_freevalue(ul_value *v)
{
    uli_release(v);
    *v = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
}

void uli_movevalue(ul_value *dst, ul_value *src)
{
    if (dst == src)
        return;
    // No retain is needed: src's reference passes to dst, and src is then voided so that it is not
    // released twice.
    uli_release(dst);
    *dst = *src;
    *src = ul_value{0.0, nullptr, 0, 0, UL_TVOID};
}

// ---- Tests and comparisons -----------------------------------------------------------

int uli_iszero(const ul_value *v)
{
    switch (v->type) {
    case UL_TINT:
    case ULI_TCVT:
        return v->i == 0;
    case UL_TDBL:
        return v->d == 0.0;
    case UL_TCHR:
        return v->c == 0;
    case UL_TSTR:
        return v->p == nullptr || static_cast<const ul_strblk *>(v->p)->text[0] == 0;
    default:
        return 0;
    }
}

// -2 when the comparison is false whatever the operator (string against a
// non-text), else <0, 0, >0 for texts.
static int textcmp(const ul_value *a, const ul_value *b)
{
    if (b->type != UL_TSTR && b->type != UL_TCHR)
        return -2;
    int r = strcmp(uli_strget(a), uli_strget(b));
    // Reduced to -1, 0 or 1 because strcmp may return any negative number, including the -2
    // reserved for operands that cannot be compared.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int uli_cmpeq(const ul_value *a, const ul_value *b)
{
    if (a->type == UL_TSTR)
        return textcmp(a, b) == 0;
    if (b->type == UL_TSTR)
        return 0;
    if (a->type == UL_TDBL || b->type == UL_TDBL) {
        // With a 10000000.0 the tolerance is 1, so 10000001.0 counts as equal; with a 0 it is 0
        // and the match must be exact.
        double t = uli_tolerance(a->d);
        return a->d - t <= b->d && b->d <= a->d + t;
    }
    return a->i == b->i;
}

int uli_cmpge(const ul_value *a, const ul_value *b)
{
    if (a->type == UL_TSTR) {
        int r = textcmp(a, b);
        // The -2 needs no special care in uli_cmpeq and uli_cmpgt, which test for one exact
        // result.
        return r != -2 && r >= 0;
    }
    if (b->type == UL_TSTR)
        return 0;
    if (a->type == UL_TDBL || b->type == UL_TDBL)
        return a->d + uli_tolerance(a->d) >= b->d;
    return a->i >= b->i;
}

int uli_cmpgt(const ul_value *a, const ul_value *b)
{
    if (a->type == UL_TSTR)
        return textcmp(a, b) == 1;
    if (b->type == UL_TSTR)
        return 0;
    // The tolerance is subtracted here, so values that uli_cmpeq takes as equal are not also
    // greater.
    if (a->type == UL_TDBL || b->type == UL_TDBL)
        return a->d - uli_tolerance(a->d) > b->d;
    return a->i > b->i;
}
