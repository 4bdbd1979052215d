// User Language values: the one value cell of the interpreter, held inline
// in stack slots, variables and array elements (never a heap block of its
// own), with the operations that the machine and the system functions share.
//
// Fields (use the accessors below for text and array contents; d, i, c and
// type may be read directly):
//   d      the numeric value as a double
//   p      the value's shared block: the text of a string, the elements of
//          an array; null for an empty string. Never touched directly.
//   i      the int, the character code of a char, the handle of an index
//          value, the element count of an array
//   c      the character of a char value
//   type   UL_TVOID 0, UL_TINT 1, UL_TDBL 2, UL_TCHR 3, UL_TSTR 4, UL_TIDX 5,
//          ULI_TARY 6 (arrays and structures alike), ULI_TCVT 7 (converted
//          like an int)
//
// Invariants (after every conversion, and after every uli_set* call):
//   1. An int, char or index value carries its number in d; an int or a
//      double carries the low byte of its integer in c; a string has i, d
//      and c 0; void has everything 0 and no block.
//   2. The text of a char value is the one-character string of its char
//      (empty for char 0); it needs no block (uli_strget supplies it).
//   3. String and array blocks are reference counted and shared between
//      copies: copying a value never copies text or elements. A block is
//      changed in place only while one value holds it; every writer goes
//      through the functions here, which copy a shared block first. A value
//      therefore behaves exactly as a deep copy would.
//   4. An array element is either a value of any type (nested arrays
//      included) or absent ("null", type ULI_TNULL, only ever inside an
//      array block).
#ifndef ULANG_ULVALUE_H
#define ULANG_ULVALUE_H

#include "compiler/ultables.h"

#define ULI_TARY 6           // array or structure
#define ULI_TCVT 7           // converted like an int
#define ULI_TNULL 255        // absent array element (never on the stack)

#define ULI_MAXSTRCONST 1024 // characters of a string constant
#define ULI_MAXSUBSCRIPT 1048575   // largest subscript of an element access

struct ul_value {
    double d;
    void *p;
    int i;
    unsigned char c;
    unsigned char type;
};

// The template of new values: int 0.
extern const ul_value nullval;

// ---- Reading ----------------------------------------------------------------

// The text of a string or char value; "" for every other value and for an
// empty string. Valid until the value is changed or released.
const char *uli_strget(const ul_value *v);
// Length of uli_strget's text.
int uli_strlen(const ul_value *v);
// Elements of an array value, 0 for any other value.
int uli_arycount(const ul_value *v);
// Element k of an array value, or null when v is no array, k is outside
// 0 .. count-1 or the element is absent. Read only: write through
// uli_aryput.
const ul_value *uli_aryelem(const ul_value *v, int k);

// ---- Setting (each releases what v held before; -1 only when out of memory,
// with uli_errstat -1, v then void) -------------------------------------------

void uli_setvoid(ul_value *v);
void uli_setint(ul_value *v, int x);
void uli_setdbl(ul_value *v, double x);
void uli_setchr(ul_value *v, int ch);
// Index value (type 5) with handle x.
void uli_setidx(ul_value *v, int x);
// A string holding a copy of s (null or "" give the empty string).
int uli_setstr(ul_value *v, const char *s);
// A string holding the n bytes at s (a 0 byte among them ends the text).
int uli_setstrn(ul_value *v, const char *s, int n);
// Copies s into v's string, reusing v's own block when it is not shared;
// a null or empty s frees it. The type byte stays as it is.
int uli_copystrp(ul_value *v, const char *s);
// A writable buffer of n + 1 bytes for v's new text (v becomes a string,
// its old content is lost): the caller writes n characters and the final
// 0; a text that came out shorter is followed by uli_strfix. Null when out
// of memory. With n == 0, v becomes the empty string and the returned
// buffer is a one-byte scratch area.
char *uli_strbuf(ul_value *v, int n);
// Takes the length of v's text anew after it was written through
// uli_strbuf (an empty text frees the block).
void uli_strfix(ul_value *v);
// Element k of v for writing: v becomes an array when it was void, grows to
// k + 1 elements when shorter (new ones absent), is unshared; an absent
// element becomes void. Null with uli_errstat 15 when v is neither void nor
// an array, 16 when k is outside 0 .. ULI_MAXSUBSCRIPT, -1 out of memory.
ul_value *uli_aryput(ul_value *v, int k);

// ---- Whole values -------------------------------------------------------------

// Converts v to the type t (its type byte afterwards): the conversion table
// of the machine. 0, or -1 with uli_errstat -2 for a type code out of range.
int uli_recastvalue(ul_value *v, int t);
// dst becomes a copy of src (blocks are shared, see invariant 3).
void uli_copyvalue(ul_value *dst, const ul_value *src);
// Releases what v holds; v becomes void.
void uli_freevalue(ul_value *v);
// dst releases its value and takes src's; src becomes void.
void uli_movevalue(ul_value *dst, ul_value *src);

// Zero test of not, jumpz and jumpnz: int 0, double 0.0, char 0 or a string
// without text; void, index and array values are never zero.
int uli_iszero(const ul_value *v);
// Comparisons of the machine (a left, b right), 1 or 0: strings compare
// their texts in byte order with a char or string on the right (anything
// else on the right is false, as is a string on the right only); with a
// double on either side a has the tolerance |a| / 10000000; else the ints.
int uli_cmpeq(const ul_value *a, const ul_value *b);
int uli_cmpge(const ul_value *a, const ul_value *b);
int uli_cmpgt(const ul_value *a, const ul_value *b);

#endif
