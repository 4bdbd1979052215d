// Any bytes as the schematic editor's data file "xsk.dat": the table
// "standard" and every class 502 element that the key tree names are loaded
// through the editor's colour table loader. After any load every colour is
// one of 0..15; a refused load says why (d_errstat) and keeps the table
// names; a loaded table, written into a file of its own and read back, gives
// the same colours. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

namespace {

const int kMaxNames = 16;

void checkrange()
{
    for (int c : xsk::itemcoltab)
        if (c < 0 || c > 15)
            abort();
}

void load(const char *name, const std::string &data, const std::string &copy)
{
    std::string before = xsk::coltabname;
    snprintf(xsk::xsklibpath, sizeof xsk::xsklibpath, "%s", data.c_str());
    int r = xsk::loadcoltab(name);
    checkrange();
    if (r != 0) {
        if (d_errstat == 0 || before != xsk::coltabname)
            abort();
        // a hard failure may leave the file open: close everything
        f_reset();
        return;
    }
    if (strcmp(xsk::coltabname, name) != 0 || strcmp(xsk::reqcoltname, name) != 0)
        abort();
    int a[XSK_NITEMCOL];
    memcpy(a, xsk::itemcoltab, sizeof a);
    snprintf(xsk::xsklibpath, sizeof xsk::xsklibpath, "%s", copy.c_str());
    if (xsk::savecoltab("copy") != 0)
        abort();
    memset(xsk::itemcoltab, 0, sizeof xsk::itemcoltab);
    if (xsk::loadcoltab("copy") != 0 || memcmp(a, xsk::itemcoltab, sizeof a) != 0)
        abort();
    unlink(copy.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile in(data, size, ".dat");
    std::string copy = in.path + ".copy";
    for (int &c : xsk::itemcoltab)
        c = 1;
    xsk::coltabname[0] = xsk::reqcoltname[0] = 0;
    load(XSK_STDCOLTAB, in.path, copy);
    for (const auto &n : fuzzkeynames(in.path.c_str(), XSK_COLCLASS, kMaxNames))
        load(n.c_str(), in.path, copy);
    f_reset();
    d_reset();
    unlink(copy.c_str());
    return 0;
}
