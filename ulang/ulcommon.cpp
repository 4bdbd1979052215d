// The function families that every program offers, entered into the
// interpreter's function table in one place. Each family adds its call here.
#include "ulang/ulfct.h"
#include "ulang/ulfctdbg.h"
#include "ulang/ulfctsql.h"
#include "ulang/ulfctsyn.h"
#include "ulang/ulstd.h"

int uli_regcommon()
{
    return ul_regstd() < 0 || ul_regsyn() < 0 || ul_regsql() < 0 || ul_regdbg() < 0 ? -1 : 0;
}
