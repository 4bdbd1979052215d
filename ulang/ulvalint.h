// Inside of the value cell: the shared string and array blocks and the
// inline operations of the machine. Only the interpreter's own files use
// this header; everybody else goes through ulvalue.h.
//
// String block: reference count, length of the text, capacity (bytes of
// text the block holds besides the final 0), the text. Array block:
// reference count, element count, capacity, the elements (type ULI_TNULL
// for an absent one). A block with more than one reference is never
// changed; the writer takes a private copy first (uli_aryunshare).
#ifndef ULANG_ULVALINT_H
#define ULANG_ULVALINT_H

#include <math.h>

#include "base/memalloc.h"
#include "ulang/ulvalue.h"

struct ul_strblk {
    int refs;
    int len;
    int cap;
    char text[1];
};

struct ul_aryblk {
    int refs;
    int n;
    int cap;
    ul_value el[1];
};

// New blocks with one reference: a string of len bytes of room (text
// empty), an array of n absent elements with room for cap.
ul_strblk *uli_newstr(int len);
ul_aryblk *uli_newary(int n, int cap);
// Frees a block whose last reference went (elements released).
void uli_freeblk(ul_value *v);
// v's array block made private (copied when shared); null only when out of
// memory. v must be an array; an empty one stays without block.
ul_aryblk *uli_aryunshare(ul_value *v);
// v's array made private and at least n elements long (new ones absent).
ul_aryblk *uli_arygrow(ul_value *v, int n);

inline bool uli_hasblk(const ul_value *v)
{
    return (v->type == UL_TSTR || v->type == ULI_TARY) && v->p;
}

inline void uli_retain(const ul_value *v)
{
    if (uli_hasblk(v))
        ++*static_cast<int *>(v->p);
}

inline void uli_release(ul_value *v)
{
    if (uli_hasblk(v) && --*static_cast<int *>(v->p) == 0)
        uli_freeblk(v);
}

// Double to int truncating toward zero; NaN and values outside the int
// range give INT_MIN, as the processor's conversion does.
inline int uli_dtoi(double x)
{
    if (x > -2147483649.0 && x < 2147483648.0)
        return static_cast<int>(x);
    return static_cast<int>(0x80000000u);
}

inline void uli_putint(ul_value *v, int x)
{
    v->d = x;
    v->p = nullptr;
    v->i = x;
    v->c = static_cast<unsigned char>(x);
    v->type = UL_TINT;
}

inline void uli_putdbl(ul_value *v, double x)
{
    v->d = x;
    v->p = nullptr;
    v->i = uli_dtoi(x);
    v->c = static_cast<unsigned char>(v->i);
    v->type = UL_TDBL;
}

// Tolerance of a comparison with a double: relative to the left operand.
inline double uli_tolerance(double a)
{
    return fabs(a) / 10000000.0;
}

#endif
