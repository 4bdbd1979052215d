// Window position file "kvbxwin.dat": one class 550 element holding the
// window's position and size between runs (format in mwingraf.h).
#include "graphics/mwingraf_int.h"

#include "base/chainli.h"
#include "base/fileacc.h"

#include <stdio.h>
#include <unistd.h>

// Carries four window numbers between grs and a small data file. Loading and storing both take
// path and element name from gr_winposname, so a window number above 0 has its own element, such
// as $2. Both return 0 or -1, and both delete the file when a step from opening it onwards fails.
#define WINPOSCLASS 550

void gr_winposname(char *path, int pathsize, char *name)
{
    snprintf(path, (size_t)pathsize, "%skvbxwin.dat", vs_progdir);
    int n = ch_getwinnum();
    if (n > 0)
        snprintf(name, DDB_MAXNAME + 1, "$%d", n);
    else
        snprintf(name, DDB_MAXNAME + 1, "$");
}

int gr_loadwinpos()
{
    char path[CH_MAXDIR + 16], name[DDB_MAXNAME + 1];
    gr_winposname(path, sizeof path, name);
    if (access(path, F_OK) != 0)
        return -1;                           // no file: the defaults, silently
    ddb_handle h = f_open(path, 0);
    int v[6], ok = h >= 0 && f_search(h, WINPOSCLASS, name) == 0;
    for (int i = 0; ok && i < 6; i++)
        ok = f_loadint(h, &v[i]) == 0;
    // The leading 1 and trailing 0 are what gr_storewinpos writes. grs stays untouched until these
    // and the end check below have passed.
    ok = ok && v[0] == 1 && v[5] == 0;
    if (ok) {
        int extra;
        ok = f_loadint(h, &extra) < 0 && d_errstat == DDB_EEND;   // ends there
    }
    if (h >= 0) {
        f_end(h);
        if (f_close(h) != 0)
            ok = 0;
    }
    if (!ok) {
        unlink(path);
        return -1;
    }
    grs.winxcoord = v[1];
    grs.winycoord = v[2];
    grs.winxsize = grs.windxsize = v[3];
    grs.winysize = grs.windysize = v[4];
    return 0;
}

int gr_storewinpos()
{
    char path[CH_MAXDIR + 16], name[DDB_MAXNAME + 1];
    gr_winposname(path, sizeof path, name);
    ddb_handle h = f_open(path, 1);
    // The order must match v[1] to v[4] in gr_loadwinpos. Sizes go out less their offsets: width
    // 800 with offset 20 is stored as 780.
    const int v[6] = {1, grs.winxcoord, grs.winycoord, grs.winxsize - grs.winxsizeoff,
                      grs.winysize - grs.winysizeoff, 0};
    int ok = h >= 0 && f_storestart(h, WINPOSCLASS, name, 1) == 0;
    for (int i = 0; ok && i < 6; i++)
        ok = f_storeint(h, v[i]) == 0;
    ok = ok && f_end(h) == 0;
    if (h >= 0 && f_close(h) != 0)
        ok = 0;
    if (!ok) {
        unlink(path);
        return -1;
    }
    return 0;
}
