// Seeds of the cap_plist target: a generated plan with its library and its
// part name lists (tags of every mode), lists with part and pin attributes
// added, one damaged list, a list whose first record is not the plan, and
// setup elements; mutated and cut copies of the first.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"
#include "schematic/capkern.h"
#include "testsupport/plangen/plangen.h"

namespace {

const char *const kProg = "gen_cap_plist";
std::string dir;

// A generated plan "plan" in file, with the extra elements stored after it.
std::vector<unsigned char> plan(const char *file, int symbols,
                                const std::vector<std::pair<std::pair<int, const char *>, Vals>> &extra)
{
    std::string p = dir + "/" + file;
    pg_params g;
    pg_defaults(&g);
    g.symbols = symbols;
    if (pg_writefile(&g, p.c_str(), nullptr) != 0)
        sg_die(kProg, "plan");
    int h = f_open(p.c_str(), 1);
    if (h < 0)
        sg_die(kProg, "open");
    for (const auto &e : extra)
        if (storevals(h, e.first.first, e.first.second, e.second) != 0)
            sg_die(kProg, "element");
    if (f_close(h) != 0)
        sg_die(kProg, "close");
    return readbytes(p);
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1700000000);
    schematic::c_initcap();
    std::vector<unsigned char> good = plan(
        "plan.ddb", 12,
        {{{DDB_CL_PARTNAMES, "u1"},
          Vals{1, "plan", 2, "$val", "10k", 3, "1", "$", "a1", 3, "2", "#", "no", 3, "9", "$",
               "nopin", 4, 2, "P", "u2", "1", 0}},
         {{DDB_CL_PARTNAMES, "u2"}, Vals{1, "other", 2, "$type", "nand", 0}},
         {{DDB_CL_SETUP, "xsksetup"}, Vals{7, "sym.ddb", 13, "logl", 0}}});
    plan("damaged.ddb", 4,
         {{{DDB_CL_PARTNAMES, "u1"}, Vals{1, "plan", 9, 0}},
          {{DDB_CL_PARTNAMES, "u2"}, Vals{2, "$v", "w", 0}},
          {{DDB_CL_SETUP, "xsksetup"}, Vals{13, "logl", 5, 0}}});
    plan("setup.ddb", 1, {{{DDB_CL_SETUP, "xsksetup"}, Vals{13, "only", 0}}});
    schematic::delplanbuf();
    writemutated(dir, good, 82, 4, 10, ".ddb");
    writebytes(dir + "/cut.ddb",
               std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 3 / 4));
    return 0;
}
