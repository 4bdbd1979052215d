// Operators of the SQL conditions on plain values: arithmetic, comparison
// and LIKE patterns. The query evaluation applies them to field values and
// literals; they know nothing of tables.
//
//   integers   + - * wrap around in 32 bits (two's complement); / and %
//              truncate toward zero; the most negative value / -1 wraps
//              to itself (% gives 0); a zero divisor gives no result
//   floats     % is the floating remainder; a zero divisor gives no result
//   compare    integers exactly; with a float involved "=" holds within
//              DU_FLOATTOL, "<>" beyond it, ">=" down to DU_FLOATTOL below,
//              ">" exactly; texts byte by byte
//   LIKE       "%" any run of characters (also none), "?" one character,
//              any other character itself; the whole text must be used up
#ifndef BASE_FILEQOPS_H
#define BASE_FILEQOPS_H

#include <stdint.h>

#define DU_FLOATTOL 0.0001     // float comparisons: the largest difference that is still equal

// Arithmetic operators (term nodes) and comparison operators.
#define DU_OPADD 1
#define DU_OPSUB 2
#define DU_OPMUL 3
#define DU_OPDIV 4
#define DU_OPMOD 5
#define DU_OPUPPER 6
#define DU_OPLOWER 7

#define DU_CMPEQ 1
#define DU_CMPGT 2
#define DU_CMPLT 3             // as written; stored as DU_CMPGT with the sides exchanged
#define DU_CMPLIKE 4
#define DU_CMPNEXTTO 5
#define DU_CMPPREVTO 6
#define DU_CMPGE 252
#define DU_CMPLE 253           // as written; stored as DU_CMPGE with the sides exchanged
#define DU_CMPNE 254

// a op b for op DU_OPADD..DU_OPMOD into *r: 0, or -1 for a zero divisor.
int du_intop(int op, int32_t a, int32_t b, int32_t *r);
int du_dblop(int op, double a, double b, double *r);

// a op b for op DU_CMPEQ, DU_CMPNE, DU_CMPGT, DU_CMPGE: 1 true, 0 false.
int du_cmpint(int op, int32_t a, int32_t b);
int du_cmpdbl(int op, double a, double b);
int du_cmpstr(int op, const char *a, const char *b);

// 1 when text matches the LIKE pattern, else 0.
int du_like(const char *text, const char *pattern);
// Length of the pattern's fixed start (the characters before its first "%"
// or "?").
int du_likeprefix(const char *pattern);

// A double converted to an integer, truncated toward zero and held within
// the 32-bit range (NaN gives 0).
int32_t du_dbltoint(double x);

#endif
