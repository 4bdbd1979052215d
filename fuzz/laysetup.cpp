// Any bytes as the setup file "kprefs.dat" of a program directory: the layout
// setup is read from it, then every parameter set (class 402) it holds is
// loaded, stored again and loaded back. Nothing may crash or leak; the setup
// values must stay within their bounds, and in a sound file a set that was
// stored must load again to the values it was stored from.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filecheck.h"
#include "base/filesys.h"
#include "base/langload.h"
#include "fuzz/fuzzfile.h"
#include "layout/laysetup.h"

namespace {

struct Params {
    int grid = 17;
    int32_t width = -3;
    double snap = 0.5;
    char text[9] = "anfang";
    ls_param_field table[5];
    Params()
    {
        table[0] = {&grid, LS_PTINT, 3000, 0, 0};
        table[1] = {&width, LS_PTLONG, 3001, 0, 0};
        table[2] = {&snap, LS_PTREAL, 3002, 0, 0};
        table[3] = {text, LS_PTSTR, 3003, 8, 0};
        table[4] = {nullptr, -1, 0, 0, 0};
    }
};

void checksetup()
{
    if (laymlcnt < 0 || laymlcnt > LS_MAXMENULAY)
        abort();
    for (int i = 0; i < LS_NDOCLAY; i++)
        if (strlen(doclayname[i]) > LS_MAXNAME)
            abort();
    for (int i = 0; i < LS_MAXMENULAY; i++)
        if (strlen(laymlname[i]) > LS_MAXNAME)
            abort();
    if (strlen(toplayname) > LS_MAXNAME || strlen(deflibname) > LS_MAXLIBNAME ||
        strlen(defelemname) > LS_MAXNAME)
        abort();
    if (pltmarklay != LS_NOLAYER && (pltmarklay < 1026 || pltmarklay > 2610 || pltmarklay % 16 != 2))
        abort();
}

// Equal as the single-precision reals they are stored as (NaN equals NaN).
bool samereal(double a, double b)
{
    float x = static_cast<float>(a), y = static_cast<float>(b);
    return x == y || (x != x && y != y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzProgDir pd(data, size, LS_SETUPFILE, "fuzzsetup");
    const std::string &file = pd.file;

    ls_loadsetup();
    checksetup();

    // The names of the parameter sets, at most a few. A store into a file
    // whose structure is already broken may break it further, so the sets
    // must load back only when the file checked clean.
    char names[8][DDB_MAXNAME + 1];
    int n = 0, clean = 0;
    ddb_handle h = f_open(file.c_str(), 0);
    if (h >= 0) {
        clean = d_check(h, nullptr) == 0;
        d_checkreset();
        for (int r = f_first(h, LS_PARCLASS); r == 0 && n < 8; r = f_next(h)) {
            snprintf(names[n++], sizeof names[0], "%s", f_curkey);
            f_end(h);
        }
        f_close(h);
    }
    for (int i = 0; i < n; i++) {
        Params p;
        ls_loadpar(file.c_str(), names[i], p.table);
        if (strlen(p.text) > 8)
            abort();
    }
    for (int i = 0; i < n; i++) {
        Params p;
        ls_loadpar(file.c_str(), names[i], p.table);
        if (ls_storepar(file.c_str(), names[i], p.table) == 0 && clean) {
            Params q;
            q.grid = 0;
            q.width = 0;
            q.snap = 0;
            q.text[0] = '\0';
            if (ls_loadpar(file.c_str(), names[i], q.table) != 0 || q.grid != p.grid ||
                q.width != p.width || !samereal(q.snap, p.snap) ||
                strcmp(q.text, p.text) != 0)
                abort();
        }
    }

    f_reset();
    d_reset();
    ls_reset();
    return 0;
}
