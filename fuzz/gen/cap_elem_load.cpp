// Seeds of the cap_elem_load target: generated plans with their library
// (a base block, a sub-block with every kind of damage), a stored group
// with its build-connections record, a merge partner, a plan with a
// damaged stream, and random and cut copies of the first plan.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "testsupport/plangen/plangen.h"

namespace {

std::string dir;

std::vector<unsigned char> plan(const char *file, int symbols, int damage, int subblock,
                                const char *name = "plan")
{
    std::string p = dir + "/" + file;
    pg_params g;
    pg_defaults(&g);
    g.symbols = symbols;
    g.subblock = subblock;
    g.name = name;
    for (int d = 0; d < PG_NDAMAGE; d++)
        g.ndamage[d] = damage;
    if (pg_writefile(&g, p.c_str(), nullptr) != 0)
        sg_die("gen_cap_elem_load", "plan");
    return readbytes(p);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace schematic;
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1700000000);
    c_initcap();
    std::vector<unsigned char> good = plan("plan.ddb", 4, 0, 0);
    plan("damage.ddb", 6, 1, 1);
    // A second plan to merge, and a stored group (record 46).
    std::string p = dir + "/merge.ddb";
    plan("merge.ddb", 2, 0, 0, "a");
    pg_params g;
    pg_defaults(&g);
    g.symbols = 3;
    g.name = "b";
    if (pg_build(&g, p.c_str(), nullptr) != 0)
        sg_die("gen_cap_elem_load", "build");
    for (cap_figure_node *n = figlist; n; n = n->next)
        n->flags |= CAP_FL_GROUP;
    if (c_saveelem(p.c_str(), "b", 0, 0, 0) != 0 || c_saveelem(p.c_str(), "aa", 1, 50, 50) != 0)
        sg_die("gen_cap_elem_load", "group");
    // A plan whose stream breaks off with an unknown record.
    std::string d = dir + "/stream.ddb";
    plan("stream.ddb", 1, 0, 0);
    int h = f_open(d.c_str(), 1);
    if (h < 0 || f_storestart(h, 800, "bad", 1) != 0)
        sg_die("gen_cap_elem_load", "stream");
    for (double v : {0.0, 0.0, 100.0, 100.0, 0.0, 0.0})
        f_storedbl(h, v);
    f_storeint(h, 5);
    f_storeint(h, 0);
    for (double v : {1.0, 2.0, 0.0, 1.0})
        f_storedbl(h, v);
    f_storeint(h, 0);
    f_storeint(h, 77);
    if (f_end(h) != 0 || f_close(h) != 0)
        sg_die("gen_cap_elem_load", "stream");
    delplanbuf();
    writemutated(dir, good, 21, 4, 8, ".ddb");
    writebytes(dir + "/cut.ddb",
               std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 2 / 3));
    return 0;
}
