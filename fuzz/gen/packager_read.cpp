// Writes the seed corpus of fuzz/packager_read.cpp: a design file with
// plans, a block definition, part name lists with tags, logical library
// entries of every kind, physical pin lists and a packager information
// element; one with damaged elements; and copies of the first with bytes
// changed at random, and cut.
//   build-test/tests-bin/gen_packager_read fuzz/corpus/packager_read
#include <string>
#include <vector>

#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"
#include "layout/tests/loglvals.h"

namespace {

// Builds a small design whose elements refer to each other by name, then a damaged set of similar
// elements. The lists nand and plan1 and the function pins() supply the longer values, and file()
// stores them and returns the bytes written. main() derives the mutated and cut seeds from the
// bytes of good.ddb, so that file comes first. dir has to be set by sg_args() before file() is
// called.
std::string dir;

std::vector<unsigned char> file(const char *name, const std::vector<ValElem> &elems)
{
    return sg_storefile("gen_packager_read", dir + "/" + name, elems);
}

// Takes a by value and extends that copy, so the operands stay as they were.
Vals operator+(Vals a, const Vals &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each pin is a 1 and its number as text, and a 0 ends the list: pins(2) gives 1, "1", 1, "2", 0.
// For n = 0 just the 0 is left.
Vals pins(int n)
{
    Vals v;
    for (int i = 1; i <= n; i++)
        v = v + Vals{1, std::to_string(i)};
    return v + Vals{0};
}

// After code 5, 3 and 2 mean three names and 3 * 2 = 6 pins. The rows of code 4 agree with that:
// pins "1" to "3" have 0 as their first number and "4" to "6" have 1, and the third number counts
// 0 to 2 within each group.
const Vals nand = {15, 1, "dil14", 2, 3, "a", "b", "y", 3, "vcc", 1, "14",
                   5, 3, 2, "a", "b", "y", "1", "2", "3", "4", "5", "6",
                   4, 6, "1", 0, 0, 0, -1, 0, "2", 0, 0, 1, -1, 1, "3", 0, 0, 2, -1, 2,
                   "4", 1, 0, 0, -1, 0, "5", 1, 0, 1, -1, 1, "6", 1, 0, 2, -1, 2, 0};

// Records led by 1 give a net its number, and the pins in the records led by 2 use it: "b" of "u1"
// has 2, the number of "&clk". The -1 at "y" of "u2" matches no net. The number after the library
// name is the pin count and has to fit the pins listed.
const Vals plan1 = {3, 1, "gnd", 1, 0, 1, "&clk", 2, 0, 1, "@n", 3, 0, 1, "d", 4, 0,
                    2, "u1", "nand", 3, 3, "$x", "1", 0, "a", 1, 0,
                    "b", 2, 4, "$routwidth", "0.2", 0, "y", 3, 0,
                    2, "u2", "nand", 3, 0, "a", 1, 0, "b", 1, 0, "y", -1, 0,
                    2, "t", "term", 1, 0, "a", 2, 0,
                    2, "lk", "link", 2, 0, "a", 1, 0, "b", 4, 0,
                    2, "b1", "blk", 1, 0, "in", 3, 0,
                    2, "bus", "busr", 1, 0, "d", 4, 0, 5, "x9", 0};

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    // The names form chains that a change must keep whole: "u1" in plan1 names "nand", that entry
    // names "dil14", and the class 902 element "dil14" lists its 14 pins. Likewise "blk" names
    // "filt", which stands in the element "fdef".
    std::vector<unsigned char> good = file("good.ddb", {
        {900, "nand", nand},
        {900, "res", {1, "r2", 2, 2, "1", "2", 14, "$k", "r", 21, "$routwidth", "0.3", 1, "1", 0}},
        {900, "term", {9, 2, 1, "a", 10, "a", "$rw", 12, "a", "$pr", 18, "a", "cls", "$c", 0}},
        {900, "link", {9, 2, 2, "a", "b", 3, "", 2, "a", "b", 0}},
        {900, "blk", {20, 2, 1, "in", 17, "filt", 1, "in", "in", 0}},
        {900, "sub", {16, "nand", 2, 1, "x", 0}},
        {900, "busr", {7, "r2", 2, 3, "d", "d.1", "d.2", 8, 1, "d", 19, 2, "r2", "r3", 0}},
        {902, "dil14", pins(14)},
        {902, "r2", {1, "1", 1, "2", 1, "d.1", 1, "d.2", 0}},
        {901, "p1", plan1},
        {901, "fdef", {3, 4, "filt", 0, 1, "?in", 1, 0, 1, "&clk", 2, 0,
                       2, "r", "res", 2, 0, "1", 1, 0, "2", 2, 0, 0}},
        {850, "u1", {1, "p1", 4, 1, "1", "u2", "", 0}},
        {850, "u2", {1, "p1", 4, 2, "a", "u1", "b", 0}},
        {850, "t", {1, "p1", 2, "$rw", "0.3", 2, "$pr", "2", 2, "$c", "fast",
                    4, 3, "", "gnd", "", 0}},
        {850, "lk", {1, "p1", 0}},
        {850, "b1", {1, "p1", 0}},
        {850, "bus", {1, "p1", 2, "$rpname", "ic7", 2, "$plname", "r2", 0}},
        {850, "r", {1, "fdef", 0}},
        {201, "board", {1, "u1", "u1", 3, "a", "4", 0, 3, "b", "5", 0, 4, "y", "6", 0, 5,
                        2, "u1", "dil14", 0, 2, "ic7", 1, 3, "gnd", "cls", "t", "$c", 0}},
    });
    // Reuses names such as "nand", "res" and "p1" but breaks their contents: "nand" announces two
    // billion pins, "p1" has the net number -5, "p2" a pin count of -3 and "p3" a name of 60
    // characters.
    file("damaged.ddb", {
        {900, "nand", {1, "dil14", 2, 2000000000, "a", 0}},
        {900, "term", {9, 4, 1, "a", 0, 0, 0, 0, 0, 0}},
        {900, "res", {1, "r2", 5, 1, 1000000, "1", 0}},
        {902, "r2", {1, "1", 7, 0}},
        {901, "p1", {3, 4, "b", 0, 1, "a", -5, 0, 0}},
        {901, "p2", {3, 2, "u", "res", -3, 0, 0}},
        {901, "p3", {3, 1, std::string(60, 'n'), 1, 0, 0}},
        {850, "u", {1, "p2", 9, 0}},
        {201, "board", {1, "a", "b", 2000000000, "x", 0}},
    });
    writemutated(dir, good, 62, 6, 8, ".ddb");
    // The integer division rounds down, so the front half is kept and the end of the file is
    // missing.
    writebytes(dir + "/cut.ddb", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
    return 0;
}
