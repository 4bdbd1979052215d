// Standard functions on numbers: the C mathematics library, text to number
// conversion, and the conversion of lengths and angles between units.
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include "ulang/ulstd.h"

static int ul_abs(ul_program_image *img, ul_value *result)
{
    const ul_value *v = ul_arg(img, 1);
    if (v) {
        // The smallest int is its own absolute value, as in 32-bit arithmetic.
        unsigned u = static_cast<unsigned>(v->i);
        uli_setint(result, static_cast<int>(v->i < 0 ? 0u - u : u));
    }
    return 0;
}

static int ul_fabs(ul_program_image *img, ul_value *result)
{
    uli_setdbl(result, fabs(ul_argdbl(img, 1)));
    return 0;
}

#define UL_MATH1(name)                                                                    \
    static int ul_##name(ul_program_image *img, ul_value *result)                          \
    {                                                                                      \
        uli_setdbl(result, ul_arg(img, 1) ? name(ul_argdbl(img, 1)) : 0.0);                \
        return 0;                                                                          \
    }
#define UL_MATH2(name)                                                                    \
    static int ul_##name(ul_program_image *img, ul_value *result)                          \
    {                                                                                      \
        bool have = ul_arg(img, 1) && ul_arg(img, 2);                                      \
        uli_setdbl(result, have ? name(ul_argdbl(img, 1), ul_argdbl(img, 2)) : 0.0);       \
        return 0;                                                                          \
    }
UL_MATH1(acos)
UL_MATH1(asin)
UL_MATH1(atan)
UL_MATH1(ceil)
UL_MATH1(cos)
UL_MATH1(cosh)
UL_MATH1(exp)
UL_MATH1(floor)
UL_MATH1(log)
UL_MATH1(log10)
UL_MATH1(sin)
UL_MATH1(sinh)
UL_MATH1(sqrt)
UL_MATH1(tan)
UL_MATH1(tanh)
UL_MATH2(atan2)
UL_MATH2(fmod)
UL_MATH2(pow)

static int ul_ldexp(ul_program_image *img, ul_value *result)
{
    bool have = ul_arg(img, 1) && ul_arg(img, 2);
    uli_setdbl(result, have ? ldexp(ul_argdbl(img, 1), ul_argint(img, 2)) : 0.0);
    return 0;
}

static int ul_frexp(ul_program_image *img, ul_value *result)
{
    ul_value *e = ul_refarg(img, 2);
    if (!ul_arg(img, 1)) {
        uli_setdbl(result, 0.0);
        return 0;
    }
    int exp = 0;
    uli_setdbl(result, frexp(ul_argdbl(img, 1), &exp));
    if (e)
        uli_setint(e, exp);
    return 0;
}

static int ul_modf(ul_program_image *img, ul_value *result)
{
    ul_value *ip = ul_refarg(img, 2);
    if (!ul_arg(img, 1)) {
        uli_setdbl(result, 0.0);
        return 0;
    }
    double whole = 0.0;
    uli_setdbl(result, modf(ul_argdbl(img, 1), &whole));
    if (ip)
        uli_setdbl(ip, whole);
    return 0;
}

// Decimal conversion of the leading digits; beyond the int range the value
// stops at the limit, as with a C library whose long has 32 bits.
int ul_textatoi(const char *s)
{
    long v = strtol(s, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

static int ul_atoi(ul_program_image *img, ul_value *result)
{
    uli_setint(result, ul_textatoi(ul_argstr(img, 1)));
    return 0;
}

static int ul_atof(ul_program_image *img, ul_value *result)
{
    uli_setdbl(result, strtod(ul_argstr(img, 1), nullptr));
    return 0;
}

// Database units per length unit: 1 inch, 2 millimetre, 3 mil, 4
// micrometre, any other code (0 is the metre) metre.
static double lenfactor(int unit)
{
    switch (unit) {
    case 1:
        return 960.0;
    case 2:
        return 37.795275590551185;
    case 3:
        return 0.96;
    case 4:
        return 0.03779527559055119;
    default:
        return 37795.27559055118;
    }
}

// Radians per angle unit: 1 degree, 3 gon, any other code the radian.
static double angfactor(int unit)
{
    switch (unit) {
    case 1:
        return 0.017453292519943295;
    case 3:
        return 0.015707963267948967;
    default:
        return 1.0;
    }
}

static int convert(ul_program_image *img, ul_value *result, double (*factor)(int))
{
    if (!ul_arg(img, 1) || !ul_arg(img, 2) || !ul_arg(img, 3)) {
        uli_setdbl(result, 0.0);
        return 0;
    }
    double v = ul_argdbl(img, 1), f = factor(ul_argint(img, 2)), t = factor(ul_argint(img, 3));
    uli_setdbl(result, f == t ? v : v * f / t);
    return 0;
}

static int ul_cvtlength(ul_program_image *img, ul_value *result)
{
    return convert(img, result, lenfactor);
}

static int ul_cvtangle(ul_program_image *img, ul_value *result)
{
    return convert(img, result, angfactor);
}

// Quarter-turn class of an angle, the rule of the layout model: 0 to 3 for
// an angle within 0.0001 rad of 0, 90, 180 or 270 degrees (any number of
// whole turns), else -1.
int ul_angleclass(double angle)
{
    double a = fabs(angle), n = a / (M_PI / 2) + 0.5;
    if (!(n < 32767.0))
        return -1;
    int k = static_cast<int>(n);
    if (fabs(a - k * (M_PI / 2)) > 0.0001)
        return -1;
    return angle >= 0 ? k % 4 : (4 - k % 4) % 4;
}

static int ul_angclass(ul_program_image *img, ul_value *result)
{
    uli_setint(result, ul_arg(img, 1) ? ul_angleclass(ul_argdbl(img, 1)) : -1);
    return 0;
}

int ul_regstdnum()
{
    static const ul_stdentry tab[] = {
        {"abs", ul_abs},     {"fabs", ul_fabs},   {"acos", ul_acos},     {"asin", ul_asin},
        {"atan", ul_atan},   {"ceil", ul_ceil},   {"cos", ul_cos},       {"cosh", ul_cosh},
        {"exp", ul_exp},     {"floor", ul_floor}, {"log", ul_log},       {"log10", ul_log10},
        {"sin", ul_sin},     {"sinh", ul_sinh},   {"sqrt", ul_sqrt},     {"tan", ul_tan},
        {"tanh", ul_tanh},   {"atan2", ul_atan2}, {"fmod", ul_fmod},     {"pow", ul_pow},
        {"ldexp", ul_ldexp}, {"frexp", ul_frexp}, {"modf", ul_modf},     {"atoi", ul_atoi},
        {"atof", ul_atof},   {"cvtlength", ul_cvtlength}, {"cvtangle", ul_cvtangle},
        {"angclass", ul_angclass},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
