// Seeds of the camaper target: a sound table, one without size Y values, one
// with a D-code twice, one with a D-code out of range, an overlong count, and
// cut copies of the sound one.
#include <stdio.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "fuzz/gen/seedgen.h"

namespace {

std::string dir;

struct Row {
    int dcode, shapemode;
    double sx, sy;
};

std::vector<unsigned char> table(const char *name, int count, const std::vector<Row> &rows,
                                 bool sizey)
{
    std::string p = dir + "/" + name;
    remove(p.c_str());
    int h = f_open(p.c_str(), 1);
    if (h < 0 || f_storestart(h, 500, "standard", 1) != 0 || f_storeint(h, count) != 0)
        sg_die("gen_camaper", "store");
    for (const Row &r : rows)
        if (f_storeint(h, r.dcode) != 0 || f_storeint(h, r.shapemode) != 0 ||
            f_storedbl(h, r.sx) != 0 || (sizey && f_storedbl(h, r.sy) != 0))
            sg_die("gen_camaper", "store");
    if (f_end(h) != 0 || f_close(h) != 0)
        sg_die("gen_camaper", "store");
    return readbytes(p);
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    const std::vector<Row> good = {{10, 1, 11.3, 11.3},   {11, 2 + 256, 50, 50},
                                   {12, 4 + 512, 75, 37}, {-1, 0, 0, 0},
                                   {13, 3 + 256, 80, 80}, {14, 1, 2000, 2000}};
    std::vector<unsigned char> b = table("good.ddb", 6, good, true);
    table("nosizey.ddb", 6, good, false);
    table("twice.ddb", 2, {{10, 1, 11, 11}, {10, 1, 20, 20}}, true);
    table("range.ddb", 2, {{10, 1, 11, 11}, {5, 1, 20, 20}}, true);
    table("overlong.ddb", 201, good, true);
    sg_put(dir + "/cut1.ddb", b, 40);
    sg_put(dir + "/cut2.ddb", b, b.size() / 2);
    return 0;
}
