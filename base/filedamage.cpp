// Damage reports; see filedamage.h.
#include "base/filedamage.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/filesys.h"

// Borrowed from the last caller, not copied, so that text must stay alive.
const char *d_damwhere = "";

// KVB_DAMAGELOG is looked up once, at the first report.
void d_damagedat(const char *where)
{
    d_errstat = DDB_EDAMAGED;
    d_damwhere = where;
    static const int log = getenv("KVB_DAMAGELOG") != nullptr;
    if (log)
        fprintf(stderr, "damaged structure found at %s\n", where);
}
