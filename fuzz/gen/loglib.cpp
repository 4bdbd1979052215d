// Writes the seed corpus of fuzz/loglib.cpp: database files with part name
// lists (class 850) and logical library entries (class 900), whole and
// damaged (unknown record codes, values of the wrong kind, over-long
// strings, cut entries, swap numbers out of range, huge counts), and copies
// of the whole file with bytes changed at random.
//   build-test/tests-bin/gen_loglib fuzz/corpus/loglib
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "layout/loglib/loglutil.h"
#include "layout/tests/loglvals.h"
#include "fuzz/gen/seedgen.h"

namespace {

// Builds databases of part name lists and library entries from value lists in which a record code
// is followed by its values and a 0 ends the element. file() stores the elements through
// sg_storefile() and hands back the bytes. main() keeps those of good.ddb, because the mutated and
// cut seeds are derived from them. dir has to be set by sg_args() first.
std::string dir;

std::vector<unsigned char> file(const char *name, const std::vector<ValElem> &elems)
{
    return sg_storefile("gen_loglib", dir + "/" + name, elems);
}

// Code 1 takes one string, 2 a pair, 3 three strings, and 4 a number and three strings.
const Vals partlist = {4, 7, "t", "tagname", "tagval", 1, "plan1", 2, "wert", "10k",
                       3, "1", "wert", "4k7", 3, "3", "value", "x", 0};

// Counts inside the entry must fit what follows. After code 5 come 2 and 2, two names and 2 * 2 =
// 4 pins; after code 4 comes the number of pins, each with a name and five numbers.
const Vals fullentry = {
    1, "dil14", 2, 4, "1a", "1b", "d", "d.0", 8, 1, "d", 19, 2, "dil14", "so14",
    14, "$value", "7400", 21, "$type", "in", 2, "1a", "1b", 3, "vcc", 1, "14",
    3, "", 2, "7", "gnd", 13, "14", "$pw", 10, "1a", "$rw", 11, "1b", "$md",
    12, "1y", "$pr", 18, "1y", "speed", "$sp", 17, "sub", 1, "a", "a",
    5, 2, 2, "a", "b", "1", "2", "3", "4",
    4, 4, "1a", 0, 0, 0, -1, 0, "1b", 0, 0, 1, -1, 1, "2a", 0, 1, -1, 0, -2, "2b", 1, 1, -1, 1, 0,
    0,
};

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    // Four characters with a quote inside and a backslash at the end, which code that writes names
    // between quotes has to escape.
    const std::string quote = "a\"b\\";
    std::vector<unsigned char> good = file("good.ddb", {
        {LL_CLASSPARTNAMES, "ic1", partlist},
        {LL_CLASSPARTNAMES, "ic2", {1, "plan1", 0}},
        {LL_CLASSLOGLIB, "7400", fullentry},
        {LL_CLASSLOGLIB, "q", {9, 3, quote, 2, quote, "x-1", 14, quote, "1, 2", 0}},
        {LL_CLASSLOGLIB, "v", {16, "base", 20, 15, 7, "*", 6, 0}},
    });
    // The two "cut" elements stop inside a record and have no closing 0; "count" and "neg" put a
    // huge and a negative number where code 2 has its name count.
    file("damaged.ddb", {
        {LL_CLASSPARTNAMES, "code", {1, "p", 9, 0}},
        {LL_CLASSPARTNAMES, "type", {2, "wert", 5, 0}},
        {LL_CLASSPARTNAMES, "long", {2, "wert", std::string(60, 'w'), 0}},
        {LL_CLASSPARTNAMES, "cut", {3, "1", "wert"}},
        {LL_CLASSLOGLIB, "code", {1, "p", 23, 0}},
        {LL_CLASSLOGLIB, "type", {1, 5, 0}},
        {LL_CLASSLOGLIB, "cut", {1, "p", 3, "n", 5, "a"}},
        {LL_CLASSLOGLIB, "count", {1, "p", 2, 2000000000, "a", 0}},
        {LL_CLASSLOGLIB, "neg", {1, "p", 2, -5, 5, -1, 3, 0}},
    });
    // One number is far out of range in each of the first three: the second after the pin name in
    // "group", the third in "inner", the fourth in "block". "below" uses negative ones instead, -2
    // in first place.
    file("swaps.ddb", {
        {LL_CLASSLOGLIB, "group", {1, "p", 4, 1, "a", 0, 1000000, -1, -1, 0, 0}},
        {LL_CLASSLOGLIB, "inner", {1, "p", 4, 1, "a", 0, 0, 1000000, -1, 0, 0}},
        {LL_CLASSLOGLIB, "block", {1, "p", 4, 1, "a", 0, 0, -1, 1000000, 0, 0}},
        {LL_CLASSLOGLIB, "below", {1, "p", 4, 2, "a", -2, 0, -1, -1, 0, "b", 0, -1, -1, -1, 0, 0}},
    });
    writemutated(dir, good, 18, 4, 6, ".ddb");
    writebytes(dir + "/cut.ddb", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
    return 0;
}
