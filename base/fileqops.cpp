// Operators of the SQL conditions on plain values (see fileqops.h).
#include "base/fileqops.h"

#include <math.h>
#include <string.h>

#include "base/sysutil.h"

int du_intop(int op, int32_t a, int32_t b, int32_t *r)
{
    // Signed overflow is undefined in C++, so the sums are done unsigned, where 2147483647 + 1
    // wraps to -2147483648.
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (op) {
    case DU_OPADD:
        *r = static_cast<int32_t>(ua + ub);
        return 0;
    case DU_OPSUB:
        *r = static_cast<int32_t>(ua - ub);
        return 0;
    case DU_OPMUL:
        *r = static_cast<int32_t>(ua * ub);
        return 0;
    case DU_OPDIV:
    case DU_OPMOD:
        if (b == 0)
            return -1;
        // Dividing by -1 is handled apart because the hardware-style quotient can overflow; 0u -
        // ua negates with wraparound, so 7 gives -7.
        if (b == -1) {
            // Also for the most negative value, whose quotient does not fit.
            *r = op == DU_OPDIV ? static_cast<int32_t>(0u - ua) : 0;
            return 0;
        }
        *r = op == DU_OPDIV ? a / b : a % b;
        return 0;
    }
    return -1;
}

int du_dblop(int op, double a, double b, double *r)
{
    switch (op) {
    case DU_OPADD:
        *r = a + b;
        return 0;
    case DU_OPSUB:
        *r = a - b;
        return 0;
    case DU_OPMUL:
        *r = a * b;
        return 0;
    case DU_OPDIV:
    case DU_OPMOD:
        // Negative zero also compares equal here; *r stays unwritten on failure.
        if (b == 0.0)
            return -1;
        *r = op == DU_OPDIV ? a / b : fmod(a, b);
        return 0;
    }
    return -1;
}

int du_cmpint(int op, int32_t a, int32_t b)
{
    switch (op) {
    case DU_CMPEQ: return a == b;
    case DU_CMPNE: return a != b;
    case DU_CMPGT: return a > b;
    case DU_CMPGE: return a >= b;
    }
    // DU_CMPLT and DU_CMPLE end up here as false, so the sides must be exchanged before the call.
    return 0;
}

int du_cmpdbl(int op, double a, double b)
{
    // The tolerance makes operators overlap: 1.00005 against 1.0 satisfies both "=" and ">".
    switch (op) {
    case DU_CMPEQ: return fabs(a - b) <= DU_FLOATTOL;
    case DU_CMPNE: return fabs(a - b) > DU_FLOATTOL;
    case DU_CMPGT: return a > b;
    case DU_CMPGE: return a >= b - DU_FLOATTOL;
    }
    return 0;
}

int du_cmpstr(int op, const char *a, const char *b)
{
    // strcmp orders bytes as unsigned, and a prefix sorts first: "ab" before "abc".
    int c = strcmp(a, b);
    switch (op) {
    case DU_CMPEQ: return c == 0;
    case DU_CMPNE: return c != 0;
    case DU_CMPGT: return c > 0;
    case DU_CMPGE: return c >= 0;
    }
    return 0;
}

int du_like(const char *text, const char *pattern)
{
    return su_wcmatch(text, pattern, '%', 0);
}

int du_likeprefix(const char *pattern)
{
    // "ab%c" gives 2, a leading wildcard 0, and a pattern without wildcards its full length.
    return static_cast<int>(strcspn(pattern, "%?"));
}

int32_t du_dbltoint(double x)
{
    // Only NaN differs from itself; it would pass both range checks below and reach a cast that is
    // undefined for it.
    if (x != x)
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}
