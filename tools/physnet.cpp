// Part element pins and connectivity removal; see physnet.h.
#include "tools/physnet.h"

#include <stdio.h>

#include "base/fileacc.h"

namespace tools {

namespace {

int skipdbl(ddb_handle h, int n)
{
    double d;
    for (int i = 0; i < n; i++)
        if (f_loaddbl(h, &d) != 0)
            return -1;
    return 0;
}

// Reads the records of the element h is loading and calls fn per pin.
int readpins(ddb_handle h, pn_pinfn fn, void *ctx)
{
    if (skipdbl(h, 6) != 0)
        return -1;
    // One record per pass. Each branch must consume its record to the last value, or the next
    // f_loadint would take a leftover value for a record code.
    for (;;) {
        int code, v;
        int32_t cls;
        char nm[PN_MAXNAME + 1], ref[DDB_MAXNAME + 1];
        if (f_loadint(h, &code) != 0)
            return -1;
        // With the flag cleared, a code of 67 is handled as 3, a plain pin.
        code &= ~64;
        if (code == 4) {
            if (f_loadint(h, &v) != 0 || f_loadref(h, &cls, ref) != 0)
                return -1;
        } else if (code == 7) {
            if (f_loadint(h, &v) != 0 || skipdbl(h, 4) != 0 || f_loadint(h, &v) != 0)
                return -1;
        } else if (code == 31) {
            if (f_loadint(h, &v) != 0)
                return -1;
            for (int i = 0; i < v; i++)
                if (f_loadstr(h, nm, PN_MAXNAME) != 0)
                    return -1;
        } else if (code == 3 || code == 6) {
            double x, y;
            if (f_loadstr(h, nm, PN_MAXNAME) != 0 || f_loaddbl(h, &x) != 0 ||
                f_loaddbl(h, &y) != 0 || skipdbl(h, 1) != 0)
                return -1;
            if (code == 6 && (f_loadint(h, &v) != 0 || f_loadint(h, &v) != 0))
                return -1;
            // The reference is read before fn runs, so the callback sees only pins whose whole
            // record could be loaded.
            if (f_loadref(h, &cls, ref) != 0)
                return -1;
            fn(ctx, nm, x, y);
        } else {
            return 0;
        }
    }
}

} // namespace

int pn_partpins(ddb_handle h, const char *pkg, pn_pinfn fn, void *ctx)
{
    if (h < 0)
        return 0;
    int r;
    if (f_search(h, PN_PARTCLASS, pkg) != 0) {
        if (d_errstat == DDB_ENOTFOUND)
            return 0;
        r = -1;     // a damaged header leaves the handle loading
    } else {
        r = readpins(h, fn, ctx);
    }
    // f_end may set a status of its own, so the one from the search or read is kept and put back,
    // unless f_end is the only call that failed.
    int err = d_errstat;
    if (f_end(h) != 0 && r == 0)
        return -1;
    d_errstat = err;
    return r == 0 ? 1 : -1;
}

int pn_delconnect(ddb_handle h)
{
    char name[DDB_MAXNAME + 1];
    // Each pass starts again at the first key, so no position in the key order has to survive a
    // deletion. The loop ends when f_first finds nothing more.
    for (;;) {
        if (f_first(h, PN_CONNCLASS) != 0)
            return d_errstat == DDB_ENOTFOUND ? 0 : -1;
        // f_curkey belongs to the database layer, so the name is copied before f_end and f_delete
        // run.
        snprintf(name, sizeof name, "%s", f_curkey);
        if (f_end(h) != 0 || f_delete(h, PN_CONNCLASS, name) != 0)
            return -1;
    }
}

} // namespace tools
