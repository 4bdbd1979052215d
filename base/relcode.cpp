// Relational tables, the parts that need no file: value keys and row keys,
// the value encoding of row, catalog and list records, and row lists in
// memory. See filerel.h.
#include <algorithm>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "base/filedamage.h"
#include "base/filerel.h"
#include "base/memalloc.h"
#include "base/memlist.h"

// ---- Keys -------------------------------------------------------------------

// Replaces every digit d of s by 9-d, so that a larger magnitude sorts first.
static void complementdigits(char *s)
{
    for (; *s; s++)
        if (*s >= '0' && *s <= '9')
            *s = static_cast<char>('9' - (*s - '0'));
}

// The key's byte order must equal numeric order. Since '-' sorts below every digit, negatives come
// first, and their complemented digits put larger magnitudes lower: -5 gives "-999999994" and -12
// gives "-999999987". At -1000000000 the key becomes "-/8999999999", where '/' is the character
// just below '0'.
static void intkey(int32_t v, char *key)
{
    if (v >= 0) {
        snprintf(key, DDB_MAXNAME + 1, "%010" PRId32, v);
    } else if (v > -1000000000) {
        snprintf(key, DDB_MAXNAME + 1, "%010" PRId32, v);   // sign and nine digits
        complementdigits(key + 1);
    } else {
        // Ten digits after the sign: a marker below every digit keeps these
        // keys before all shorter negative ones.
        snprintf(key, DDB_MAXNAME + 1, "-/%010" PRId64, -static_cast<int64_t>(v));
        complementdigits(key + 2);
    }
}

// Writes exponent and mantissa at fixed widths that hold their largest values (2047, 1048575,
// 4294967295), so comparing text compares magnitudes. 2.5 gives "1024", "0262144" and "0000000000"
// joined together. Negative values get '-' and complemented digits, as in intkey.
static void floatkey(double x, char *key)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    int neg = x < 0;
    // The mask drops the sign bit, which the shift leaves above the exponent; neg carries the sign
    // instead.
    unsigned exponent = static_cast<unsigned>(bits >> 52) & 0x7FF;
    unsigned long high = static_cast<unsigned long>(bits >> 32) & 0xFFFFF;
    unsigned long low = static_cast<unsigned long>(bits & 0xFFFFFFFFu);
    if (x == 0)
        exponent = 0, high = 0, low = 0;        // -0.0 is keyed as 0.0
    snprintf(key, DDB_MAXNAME + 1, "%s%04u%07lu%010lu", neg ? "-" : "", exponent, high, low);
    if (neg)
        complementdigits(key + 1);
}

// key needs room for DDB_MAXNAME + 1 bytes. The leading 'I' of a text key keeps the string "N"
// apart from an absent value. Text counts only up to DU_STRKEYCHARS characters, so different long
// strings can share one key.
void du_valuekey(int type, const du_value *v, char *key)
{
    if (!v->present) {
        strcpy(key, "N");
        return;
    }
    switch (type) {
    case DU_TINT:
        intkey(v->ival, key);
        break;
    case DU_TFLOAT:
        floatkey(v->dval, key);
        break;
    case DU_TBOOL:
        strcpy(key, v->ival ? "T" : "F");
        break;
    default:
        snprintf(key, DDB_MAXNAME + 1, "I%.*s", DU_STRKEYCHARS, v->str ? v->str : "");
        break;
    }
}

// key needs DU_ROWKEYLEN + 1 bytes. A negative n gets a key with a minus sign, which
// du_parserowkey refuses.
void du_rowkey(int32_t n, char *key)
{
    if (n < 0) {
        char t[16];
        snprintf(t, sizeof t, "%010" PRId32, n);
        memcpy(key, t, DU_ROWKEYLEN);
        key[DU_ROWKEYLEN] = 0;
        return;
    }
    // Ten digits with leading zeros, as "%010d" gives them (every scan
    // step forms one).
    for (int i = DU_ROWKEYLEN - 1; i >= 0; i--) {
        // Fills from the last place back; once n has reached 0, the remaining places become '0'.
        key[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    key[DU_ROWKEYLEN] = 0;
}

// Reverses du_rowkey for numbers from 0 up; on failure *n is left as it was.
int du_parserowkey(const char *key, int32_t *n)
{
    // Exactly ten digits: a shorter key meets its terminator as a non-digit.
    int64_t v = 0;
    for (int i = 0; i < DU_ROWKEYLEN; i++) {
        // In unsigned arithmetic a character below '0' wraps to a huge value, so the single test d
        // > 9 catches both sides.
        unsigned d = static_cast<unsigned>(static_cast<unsigned char>(key[i])) - '0';
        if (d > 9) {
            D_DAMAGED();
            return -1;
        }
        v = v * 10 + d;
    }
    // v is 64 bits wide because ten digits can reach 9999999999; the range is tested before
    // narrowing. An eleventh character is refused too.
    if (key[DU_ROWKEYLEN] != 0 || v > INT32_MAX) {
        D_DAMAGED();
        return -1;
    }
    *n = static_cast<int32_t>(v);
    return 0;
}

void du_clearvalue(du_value *v)
{
    m_free(v->str);
    *v = du_value{DU_TEMPTY, 0, 0.0, nullptr, 0};
}

// ---- Value encoding ---------------------------------------------------------

static int putbyte(du_buf *b, int c)
{
    if (b->n >= b->cap) {
        int ncap = b->cap ? b->cap * 2 : 64;
        // The new block goes into p first, so a failure leaves b with its old pointer, length and
        // capacity for du_freebuf.
        void *p = m_realloc(b->p, static_cast<size_t>(ncap));
        if (!p) {
            d_errstat = DDB_ENOMEM;
            return -1;
        }
        b->p = static_cast<unsigned char *>(p);
        b->cap = ncap;
    }
    b->p[b->n++] = static_cast<unsigned char>(c);
    return 0;
}

// Picks the shortest form by magnitude: one byte to 63, two to 8191, four below 2^28, else a tag
// and four bytes. Short forms keep the low bits of the two's complement, so -1 is 0x7F. putbyte
// gives 0 or -1, so ORing the results reports any failed byte.
int du_putint(du_buf *b, int32_t v)
{
    // Negating in 64 bits keeps INT32_MIN from overflowing.
    int64_t mag = v < 0 ? -static_cast<int64_t>(v) : v;
    uint32_t u = static_cast<uint32_t>(v);
    if (mag <= 63)
        return putbyte(b, u & 0x7F);
    if (mag <= 8191)
        return putbyte(b, 0x80 | ((u >> 8) & 0x3F)) | putbyte(b, u & 0xFF);
    if (mag < (1 << 28))
        return putbyte(b, 0xC0 | ((u >> 24) & 0x1F)) | putbyte(b, (u >> 16) & 0xFF) |
               putbyte(b, (u >> 8) & 0xFF) | putbyte(b, u & 0xFF);
    return putbyte(b, DU_TAG_INT32) | putbyte(b, u >> 24) | putbyte(b, (u >> 16) & 0xFF) |
           putbyte(b, (u >> 8) & 0xFF) | putbyte(b, u & 0xFF);
}

// Stores the bit pattern, not a rounded text: the tag, then eight bytes with the most significant
// first.
int du_putdbl(du_buf *b, double x)
{
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    int r = putbyte(b, DU_TAG_DOUBLE);
    for (int shift = 56; shift >= 0; shift -= 8)
        r |= putbyte(b, static_cast<int>((bits >> shift) & 0xFF));
    return r;
}

// No length is stored; the closing zero ends the text, so "abc" takes five bytes.
int du_putstr(du_buf *b, const char *s)
{
    int r = putbyte(b, DU_TAG_STRING);
    for (; *s; s++)
        r |= putbyte(b, static_cast<unsigned char>(*s));
    return r | putbyte(b, 0);
}

// Absent values have a tag for each kind, which keeps an absent string distinct from an empty one.
// Booleans share the integer form.
int du_putvalue(du_buf *b, int type, const du_value *v)
{
    switch (type) {
    case DU_TINT:
    case DU_TBOOL:
        return v->present ? du_putint(b, v->ival) : putbyte(b, DU_TAG_NOINT);
    case DU_TFLOAT:
        return v->present ? du_putdbl(b, v->dval) : putbyte(b, DU_TAG_NODOUBLE);
    default:
        return v->present ? du_putstr(b, v->str ? v->str : "") : putbyte(b, DU_TAG_NOSTRING);
    }
}

void du_freebuf(du_buf *b)
{
    m_free(b->p);
    *b = du_buf{nullptr, 0, 0};
}

// ---- Row lists in memory ----------------------------------------------------

// Position of the first entry >= addr.
static int lowerbound(const du_itemlist *l, int32_t addr)
{
    int lo = 0, hi = l->n;
    // Entries before lo are below addr, those from hi on are not. For {3, 5, 9}, addr 6 gives 2
    // and addr 10 gives 3, the list's length.
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (l->item[mid] < addr)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Appends without looking at order; lowerbound and the merge need ascending lists, so callers must
// append in order or sort afterwards.
int du_additem(du_itemlist *l, int32_t addr)
{
    if (l->n == 0 && l->item)
        du_freeitemlist(l);     // an emptied list starts a fresh array
    int i = m_alloclistelem(&l->item, &l->n, &l->cap, static_cast<int>(sizeof(int32_t)), DU_LISTSTEP);
    if (i < 0) {
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    l->item[i] = addr;
    return 0;
}

// The list must be ascending. An address that is not in it counts as damage.
int remitemlist(du_itemlist *l, int32_t addr)
{
    int i = lowerbound(l, addr);
    if (i >= l->n || l->item[i] != addr) {
        D_DAMAGED();
        return -1;
    }
    memmove(l->item + i, l->item + i + 1, sizeof(int32_t) * static_cast<size_t>(l->n - i - 1));
    l->n--;
    return 0;
}

// Keeps the list ascending and free of duplicates; an address already present counts as damage.
int du_insitemlist(du_itemlist *l, int32_t addr)
{
    int i = lowerbound(l, addr);
    if (i < l->n && l->item[i] == addr) {
        D_DAMAGED();
        return -1;
    }
    if (du_additem(l, addr) != 0)
        return -1;
    // n already counts the appended entry, whose slot the shift overwrites. Inserting 5 into {3,
    // 9} goes through {3, 9, 5} and {3, 9, 9} to {3, 5, 9}.
    memmove(l->item + i + 1, l->item + i, sizeof(int32_t) * static_cast<size_t>(l->n - 1 - i));
    l->item[i] = addr;
    return 0;
}

void du_sortitemlist(du_itemlist *l)
{
    if (l->n < 2)
        return;
    std::sort(l->item, l->item + l->n);
    int k = 1;
    // item[k - 1] is the last entry kept; after sorting, duplicates are neighbours, so {3, 5, 5}
    // ends with k = 2.
    for (int i = 1; i < l->n; i++)
        if (l->item[i] != l->item[k - 1])
            l->item[k++] = l->item[i];
    l->n = k;
}

// Merges two ascending lists; with both set, keeps what is in both, else
// what is in either.
static int mergeitemlists(const du_itemlist *a, const du_itemlist *b, du_itemlist *out, int both)
{
    // The result grows in r, so out may be one of the inputs, and a failure leaves out unchanged.
    du_itemlist r = {nullptr, 0, 0};
    int i = 0, j = 0;
    while (i < a->n || j < b->n) {
        int32_t x;
        if (j >= b->n || (i < a->n && a->item[i] < b->item[j])) {
            x = a->item[i++];
            if (both)
                continue;
        } else if (i >= a->n || b->item[j] < a->item[i]) {
            x = b->item[j++];
            if (both)
                continue;
        } else {
            // Equal heads advance both lists and give one entry.
            x = a->item[i++];
            j++;
        }
        if (du_additem(&r, x) != 0) {
            du_freeitemlist(&r);
            return -1;
        }
    }
    // out must hold a valid or empty list beforehand, as its old array is released here.
    du_freeitemlist(out);
    *out = r;
    return 0;
}

int oritemlists(const du_itemlist *a, const du_itemlist *b, du_itemlist *out)
{
    return mergeitemlists(a, b, out, 0);
}

int anditemlists(const du_itemlist *a, const du_itemlist *b, du_itemlist *out)
{
    return mergeitemlists(a, b, out, 1);
}

void du_freeitemlist(du_itemlist *l)
{
    m_free(l->item);
    *l = du_itemlist{nullptr, 0, 0};
}
