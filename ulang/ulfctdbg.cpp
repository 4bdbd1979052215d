// Debug functions: the running program's name, the number of values on the
// value stack at the call (the call's own arguments included), and the
// length of an array or a string.
#include "ulang/ulfctdbg.h"
#include "ulang/ulstd.h"

namespace {

int ul_programid(ul_program_image *img, ul_value *result)
{
    return uli_setstr(result, img->name) < 0 ? -1 : 0;
}

int ul_stackcount(ul_program_image *img, ul_value *result)
{
    uli_setint(result, uli_stackcount(img));
    return 0;
}

// Elements of an array, characters of a string, 0 for any other value.
int ul_arylength(ul_program_image *img, ul_value *result)
{
    const ul_value *v = ul_arg(img, 1);
    int n = 0;
    if (v && v->type == ULI_TARY)
        n = uli_arycount(v);
    else if (v && v->type == UL_TSTR)
        n = uli_strlen(v);
    uli_setint(result, n);
    return 0;
}

const ul_stdentry dbgtab[] = {
    {"programid", ul_programid},
    {"stackcount", ul_stackcount},
    {"arylength", ul_arylength},
};

} // namespace

int ul_regdbg()
{
    return ul_regnamed(dbgtab, static_cast<int>(sizeof dbgtab / sizeof dbgtab[0]));
}
