// Argument, result and callback helpers of the system function families.
#include "ulang/ulfctarg.h"

// Reads the int member without checking the value's type; the caller must know that argument k is
// an int. Absence shows as a null from uli_exstkget.
bool ula_getint(ul_program_image *img, int k, int *x)
{
    const ul_value *v = uli_exstkget(img, k);
    if (!v)
        return false;
    *x = v->i;
    return true;
}

// No conversion from int takes place here: the double member is read as it stands.
bool ula_getdbl(ul_program_image *img, int k, double *x)
{
    const ul_value *v = uli_exstkget(img, k);
    if (!v)
        return false;
    *x = v->d;
    return true;
}

int ula_intres(ul_value *res, int r)
{
    uli_setint(res, r);
    return 0;
}

int ula_strres(ul_value *res, const char *s)
{
    return uli_setstr(res, s) < 0 ? -1 : 0;
}

int ula_memerr()
{
    uli_errstat = -1;
    return -1;
}

ul_value ula_ival(int x)
{
    // Starting from nullval gives uli_setint a defined value to overwrite, not uninitialised
    // storage.
    ul_value v = nullval;
    uli_setint(&v, x);
    return v;
}

ul_value ula_dval(double x)
{
    ul_value v = nullval;
    uli_setdbl(&v, x);
    return v;
}

ul_value ula_sval(const char *s, int *failed)
{
    ul_value v = nullval;
    // The flag is set on failure and never cleared, so several calls can share one that the caller
    // zeroed first.
    if (uli_setstr(&v, s ? s : "") < 0)
        *failed = 1;
    return v;
}

int ula_callfree(ul_program_image *img, int f, ul_value *args, int n, int *failed)
{
    int out = 0;
    int st = uli_callback(img, f, n, args, &out);
    // The arguments are released before the status is looked at, so a stopped run does not leak
    // them.
    for (int k = 0; k < n; k++)
        uli_freevalue(&args[k]);
    if (st < 0) {
        *failed = 1;
        return -1;
    }
    return out;
}

int ula_scanend(ul_value *res, int failed, int r)
{
    if (failed || uli_errstat) {
        // An error code already set is kept; -1 is filled in just when there is none.
        if (!uli_errstat)
            uli_errstat = -1;
        return -1;
    }
    uli_setint(res, r);
    return 0;
}

int ula_line(const ula_lines *l, double x1, double y1, double x2, double y2)
{
    // With a scale of 0.001, an x1 of 2500 reaches the function as 2.5. The four values hold plain
    // doubles, so no release step follows as in ula_callfree.
    ul_value a[4] = {ula_dval(x1 * l->scale), ula_dval(y1 * l->scale), ula_dval(x2 * l->scale),
                     ula_dval(y2 * l->scale)};
    int out = 0;
    if (uli_callback(l->img, l->fct, 4, a, &out) < 0)
        return -1;
    return out;
}
