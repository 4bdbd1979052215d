// Damage reports: a reader that finds stored bytes damaged sets d_errstat
// to DDB_EDAMAGED through d_damaged, which also records where (source file
// and line) the damage was found, so that a test or a debugging session can
// tell which check refused the bytes. With the environment variable
// KVB_DAMAGELOG set, every report is also a line on standard error.
#ifndef BASE_FILEDAMAGE_H
#define BASE_FILEDAMAGE_H

#define D_STR2(x) #x
#define D_STR(x) D_STR2(x)
#define D_WHERE __FILE__ ":" D_STR(__LINE__)

extern const char *d_damwhere;      // place of the last report, "" none

// d_errstat = DDB_EDAMAGED and the place recorded.
void d_damagedat(const char *where);

// The same, returning -1 where the caller can see it, so that a reader's
// failure paths are known to fail.
inline int d_damaged(const char *where)
{
    d_damagedat(where);
    return -1;
}

// The report of the line where it stands.
#define D_DAMAGED() d_damaged(D_WHERE)

#endif
