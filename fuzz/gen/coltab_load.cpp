// Seeds of the coltab_load target: the built-in colours as "standard", a
// table of the older form with ten special colours, tables whose records
// hold more entries than the tables, a table with a damaged record code and
// one cut short, and random and cut copies of the first file.
#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogstate.h"

namespace {

std::string dir;

void table(const std::string &file, const char *name, std::initializer_list<int> vals)
{
    ddb_handle h = f_open(file.c_str(), 1);
    if (h < 0 || f_storestart(h, VF_COLCLASS, name, 1) != 0)
        sg_die("gen_coltab_load", "store");
    for (int v : vals)
        if (f_storeint(h, v) != 0)
            sg_die("gen_coltab_load", "store");
    if (f_end(h) != 0 || f_close(h) != 0)
        sg_die("gen_coltab_load", "store");
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1700000000);
    std::string std = dir + "/standard.dat";
    snprintf(voglibpath, sizeof voglibpath, "%s", std.c_str());
    initcoltabs();
    if (savecoltab(VF_STDCOLTAB) != 0 || savecoltab("layer_s1") != 0)
        sg_die("gen_coltab_load", "store");
    std::vector<unsigned char> good = readbytes(std);
    table(dir + "/old.dat", VF_STDCOLTAB, {2, 10, 6, 9, 0, 13, 0, 0, 1, 15, 15, 8, 0});
    table(dir + "/wide.dat", VF_STDCOLTAB,
          {1, 102, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5,
           6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
           13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3,
           4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
           12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, -1, -16, 3, 2, 4, 1, 2, 3, 4, 5, 6, 7, 8,
           4, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0});
    table(dir + "/damaged.dat", VF_STDCOLTAB, {4, 2, 7, 8, 9, 1});
    table(dir + "/short.dat", VF_STDCOLTAB, {1, 100, 4, 2});
    table(dir + "/range.dat", "layer_all", {1, 3, 16, -17, 99, 2, 1, -1000, 0});
    writemutated(dir, good, 17, 6, 6, ".dat");
    writebytes(dir + "/cut.dat",
               std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 2 / 3));
    return 0;
}
