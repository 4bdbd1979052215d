// Any bytes as the values of a router parameter element (class 301): each
// five bytes are one value -- a kind byte (0 integer, 1 real, 2 string of
// one character) and four bytes of its value -- stored as element "b" and
// read through the router options' reader, then applied to the kernel. A
// refused element changes no option; an accepted one holds values in range,
// is applied without a kernel failure, and reads back equal after it is
// written again. Nothing may crash, leak or hang.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "router/rkern.h"
#include "routerprog/rparam/rparam.h"

namespace {

struct opts {
    int siglayers, resol, viagrid, trviamax, trongrid, trpinct, subgrid, gridless;
    double stdwidth, mindist, griddist;
    rp_layrow la[RP_NLAYERS];
};

opts take()
{
    opts o;
    memset(&o, 0, sizeof o);
    o = {bsiglayers, bresol, bviagrid, btrviamax, btrongrid, btrpinct, bsubgrid, bgridless,
         bstdwidth, bmindist, bgriddist, {}};
    memcpy(o.la, latab, sizeof latab);
    return o;
}

// Positions follow the stored order of the pairs, which the writer makes
// ascending: the directions of the layers and the count are compared.
bool same(const opts &a, const opts &b)
{
    for (int l = 0; l < RP_NLAYERS; l++)
        if (a.la[l].dir != b.la[l].dir || (a.la[l].pos < 0) != (b.la[l].pos < 0))
            return false;
    return a.siglayers == b.siglayers && a.resol == b.resol && a.viagrid == b.viagrid &&
           a.trviamax == b.trviamax && a.trongrid == b.trongrid && a.trpinct == b.trpinct &&
           a.subgrid == b.subgrid && a.gridless == b.gridless && a.stdwidth == b.stdwidth &&
           a.mindist == b.mindist && a.griddist == b.griddist;
}

void checkrange()
{
    if (bresol < -1 || bresol > 9 || bviagrid < 0 || bviagrid > 2 || btrongrid < 0 ||
        btrongrid > 1 || btrpinct < 0 || btrpinct > 1 || bsubgrid < 1 || bsubgrid > 2 ||
        bgridless < 0 || bgridless > 1 || !(bstdwidth > 0) || !(bmindist > 0) ||
        !(bgriddist > 0) || bsiglayers < 0 || bsiglayers > RP_MAXPOS)
        abort();
    for (int l = 0; l < RP_NLAYERS; l++)
        if (latab[l].pos >= 0 && (tsiglay(latab[l].pos) != l || latab[l].dir < 0 || latab[l].dir > 3))
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *t = getenv("KVBTMP");
    std::string file = std::string(t && *t ? t : "/tmp") + "/fuzzrp" + std::to_string(getpid()) +
                       ".ddb";
    unlink(file.c_str());
    ddb_handle h = f_open(file.c_str(), 2);
    if (h < 0)
        return 0;
    int ok = f_storestart(h, DDB_CL_ROUTPARAM, "b", 1) == 0;
    for (size_t i = 0; ok && i + 5 <= size; i += 5) {
        int32_t v;
        memcpy(&v, data + i + 1, 4);
        switch (data[i] % 3) {
        case 0:
            ok = f_storeint(h, v) == 0;
            break;
        case 1: {
            float f;
            memcpy(&f, &v, 4);
            ok = f_storedbl(h, f) == 0;
            break;
        }
        default: {
            char s[2] = {(char)('a' + (v & 15)), 0};
            ok = f_storestr(h, s, 40) == 0;
        }
        }
    }
    ok = ok && f_end(h) == 0;
    f_close(h);
    if (!ok) {
        unlink(file.c_str());
        return 0;
    }
    r_term();
    initroutpar();
    initlaytab(2);
    opts before = take();
    if (loadarpar(file.c_str(), "b") != 0) {
        if (d_errstat == 0 || !same(before, take()))
            abort();
    } else {
        checkrange();
        if (setintarpar() != 0)
            abort();
        opts got = take();
        if (savearpar(file.c_str(), "b") != 0)
            abort();
        initroutpar();
        if (loadarpar(file.c_str(), "b") != 0)
            abort();
        opts again = take();
        // Stored reals are 4-byte floats: the pitch of a standard
        // resolution comes from the table, the others travel as floats.
        got.stdwidth = (float)got.stdwidth;
        got.mindist = (float)got.mindist;
        if (got.resol < 0)
            got.griddist = (float)got.griddist;
        if (!same(got, again))
            abort();
    }
    r_term();
    unlink(file.c_str());
    return 0;
}
