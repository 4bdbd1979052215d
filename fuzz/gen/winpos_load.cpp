// Seeds of the winpos_load target: a sound window position file, one with
// another window's element as well, files with a bad format or end mark, a
// value too many or too few, and cut copies of the sound one.
#include <string>
#include <vector>

#include "fuzz/gen/seedgen.h"

int main(int argc, char **argv)
{
    std::string dir;
    if (!sg_args(argc, argv, dir))
        return 2;
    const char *prog = "gen_winpos_load";
    std::string tmp = dir + "/.tmp";
    struct Seed {
        const char *name;
        std::vector<ValElem> elems;
    };
    const Seed seeds[] = {
        {"good.ddb", {{550, "$", {1, 100, 120, 640, 480, 0}}}},
        {"twowindows.ddb", {{550, "$", {1, 5, 6, 300, 200, 0}}, {550, "$2", {1, 7, 8, 9, 10, 0}}}},
        {"mark2.ddb", {{550, "$", {2, 100, 120, 640, 480, 0}}}},
        {"endmark.ddb", {{550, "$", {1, 100, 120, 640, 480, 7}}}},
        {"extra.ddb", {{550, "$", {1, 100, 120, 640, 480, 0, 0}}}},
        {"short.ddb", {{550, "$", {1, 100, 120}}}},
        {"string.ddb", {{550, "$", {1, "x", 120, 640, 480, 0}}}},
    };
    std::vector<unsigned char> good;
    for (const auto &s : seeds) {
        std::vector<unsigned char> b = sg_storefile(prog, tmp, s.elems);
        sg_put(dir + "/" + s.name, b);
        if (good.empty())
            good = b;
    }
    sg_put(dir + "/cut100.ddb", good, 100);
    sg_put(dir + "/cuthalf.ddb", good, good.size() / 2);
    remove(tmp.c_str());
    return 0;
}
