// Seeds of the level_load target: stored levels that fit its board, and
// ones with a slot too few or too many, values that are not levels, a wrong
// mark and a string in place of a level.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "layout/laylevel.h"
#include "layout/tests/loglvals.h"
#include "fuzz/gen/seedgen.h"

namespace {

std::string dir;

Vals levels(std::vector<int> slots)
{
    Vals v{LAY_LEVMARK, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2};
    for (int s : slots)
        v.push_back(s);
    v.push_back(-16384);
    return v;
}

std::vector<unsigned char> file(const char *name, const std::vector<ValElem> &elems)
{
    return sg_storefile("gen_level_load", dir + "/" + name, elems);
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    std::vector<unsigned char> good = file("good.ddb", {
        {LAY_LEVCLASS, "board", levels({11, 12, 13, 12, 10, 14, 10})},
        {LAY_LEVCLASS, "other", levels({0, 0, 0, 0, 0, 0, 18})},
    });
    Vals str = levels({1, 2, 3, 4, 5, 6, 7});
    str[14] = "x";
    Vals mark = levels({1, 2, 3, 4, 5, 6, 7});
    mark[0] = 1000;
    file("damaged.ddb", {
        {LAY_LEVCLASS, "board", levels({1, 2, 3, 4, 5, 6})},
        {LAY_LEVCLASS, "more", levels({1, 2, 3, 4, 5, 6, 7, 8})},
        {LAY_LEVCLASS, "neg", levels({1, -3, 3, 4, 5, 6, 7})},
        {LAY_LEVCLASS, "huge", levels({1, 2, 3, 4, 5, 6, 2147483647})},
        {LAY_LEVCLASS, "unset", levels({1, 2, -16384, 4, 5, 6, 7})},
        {LAY_LEVCLASS, "string", str},
        {LAY_LEVCLASS, "mark", mark},
        {LAY_LEVCLASS, "empty", {}},
    });
    writemutated(dir, good, 151, 4, 6, ".ddb");
    writebytes(dir + "/cut.ddb", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
    return 0;
}
