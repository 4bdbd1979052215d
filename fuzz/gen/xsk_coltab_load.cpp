// Seeds of the xsk_coltab_load target: the built-in item colours as
// "standard", tables with more and fewer colours than items, colours out
// of range, a damaged record code and a table cut short, and random and cut
// copies of the first file.
#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

namespace {

std::string dir;

void table(const std::string &file, const char *name, std::initializer_list<int> vals)
{
    ddb_handle h = f_open(file.c_str(), 1);
    if (h < 0 || f_storestart(h, XSK_COLCLASS, name, 1) != 0)
        sg_die("gen_xsk_coltab_load", "store");
    for (int v : vals)
        if (f_storeint(h, v) != 0)
            sg_die("gen_xsk_coltab_load", "store");
    if (f_end(h) != 0 || f_close(h) != 0)
        sg_die("gen_xsk_coltab_load", "store");
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1700000000);
    std::string std = dir + "/standard.dat";
    xsk::initmsgtab();
    xsk::initedstat();
    snprintf(xsk::xsklibpath, sizeof xsk::xsklibpath, "%s", std.c_str());
    if (xsk::savecoltab(XSK_STDCOLTAB) != 0 || xsk::savecoltab("print") != 0)
        sg_die("gen_xsk_coltab_load", "store");
    std::vector<unsigned char> good = readbytes(std);
    table(dir + "/more.dat", XSK_STDCOLTAB,
          {1, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 0});
    table(dir + "/fewer.dat", XSK_STDCOLTAB, {1, 3, 9, 9, 9, 1, 2, 4, 4, 0});
    table(dir + "/range.dat", "wild", {1, 4, -5, 16, 99, -1000, 0});
    table(dir + "/damaged.dat", XSK_STDCOLTAB, {1, 2, 7, 8, 2, 1, 0});
    table(dir + "/short.dat", XSK_STDCOLTAB, {1, 14, 4, 2});
    writemutated(dir, good, 19, 6, 6, ".dat");
    writebytes(dir + "/cut.dat",
               std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 2 / 3));
    return 0;
}
