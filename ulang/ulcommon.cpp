// The function families that every program offers, entered into the
// interpreter's function table in one place. Each family adds its call here.
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"

int uli_regcommon()
{
    return ul_regstd() < 0 || ul_reghost() < 0 ? -1 : 0;
}
