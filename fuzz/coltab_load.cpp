// Any bytes as the layout programs' data file "vog.dat": the table
// "standard" and every class 501 element that the key tree names are loaded
// through the frame's colour table loader, and through the shared reader
// into tables of the batch router's sizes (no documentary table, four
// special items, a short power table). After any load every colour is one
// of -16..15; a refused load says why (d_errstat) and keeps the table
// names; both loads agree on success and on the entries they share; a
// loaded table, written into a file of its own and read back, gives the
// same colours. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"
#include "layout/laycoltab.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogstate.h"

namespace {

const int kMaxNames = 16;       // names read from the key tree; it may cycle

struct tables {
    int std[VOG_NSIGCOL], spc[VOG_NSPCCOL], doc[VOG_NDOCCOL][3], pow[VOG_NPOWCOL];
};

void take(tables *t)
{
    memcpy(t->std, coltbstd, sizeof t->std);
    memcpy(t->spc, coltbspc, sizeof t->spc);
    memcpy(t->doc, coltbdoc, sizeof t->doc);
    memcpy(t->pow, coltbpow, sizeof t->pow);
}

void checkrange()
{
    tables t;
    take(&t);
    const int *v = &t.std[0];
    for (size_t i = 0; i < sizeof t / sizeof(int); i++)
        if (v[i] < -16 || v[i] > 15)
            abort();
}

void load(const char *name, const std::string &data, const std::string &copy)
{
    std::string before = coltabname;
    snprintf(voglibpath, sizeof voglibpath, "%s", data.c_str());
    // Tables of the router's sizes, from the same defaults as the frame's.
    int sig[VOG_NSIGCOL], spc[4], pow[3];
    memcpy(sig, coltbstd, sizeof sig);
    memcpy(spc, coltbspc, sizeof spc);
    memcpy(pow, coltbpow, sizeof pow);
    const lay_coltabs small = {sig, VOG_NSIGCOL, spc, 4, nullptr, 0, pow, 3};
    int rs = lay_loadcoltab(data.c_str(), name, &small);
    int r = vf_loadcoltab(name);
    checkrange();
    if (rs != r || memcmp(sig, coltbstd, sizeof sig) != 0 ||
        memcmp(spc, coltbspc, sizeof spc) != 0 || memcmp(pow, coltbpow, sizeof pow) != 0)
        abort();
    if (r != 0) {
        if (d_errstat == 0 || before != coltabname)
            abort();
        return;
    }
    if (strcmp(coltabname, name) != 0 || strcmp(reqcoltname, name) != 0)
        abort();
    // The table written and read back.
    tables a, b;
    take(&a);
    snprintf(voglibpath, sizeof voglibpath, "%s", copy.c_str());
    if (savecoltab("copy") != 0)
        abort();
    initcoltabs();
    if (vf_loadcoltab("copy") != 0)
        abort();
    take(&b);
    if (memcmp(&a, &b, sizeof a) != 0)
        abort();
    unlink(copy.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile in(data, size, ".dat");
    std::string copy = in.path + ".copy";
    initcoltabs();
    coltabname[0] = reqcoltname[0] = 0;
    load(VF_STDCOLTAB, in.path, copy);
    for (const auto &n : fuzzkeynames(in.path.c_str(), VF_COLCLASS, kMaxNames))
        load(n.c_str(), in.path, copy);
    f_reset();
    d_reset();
    unlink(copy.c_str());
    return 0;
}
