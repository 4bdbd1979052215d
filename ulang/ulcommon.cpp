// The function families that every program offers, entered into the
// interpreter's function table in one place. Each family adds its call here.
#include "ulang/ulfct.h"
#include "ulang/ulfctcon.h"
#include "ulang/ulfctdbg.h"
#include "ulang/ulfctsql.h"
#include "ulang/ulfctsyn.h"
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"

int uli_regcommon()
{
    int (*const families[])() = {ul_regstd, ul_regcon, ul_regsyn, ul_regsql, ul_regdbg,
                                 ul_reghost};
    for (auto reg : families)
        if (reg() < 0)
            return -1;
    return 0;
}
