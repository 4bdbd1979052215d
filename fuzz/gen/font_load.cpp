// Writes the seed corpus of fuzz/font_load.cpp: font files with sound fonts
// ("standard" and two others) and damaged font elements (too many and no
// characters, a glyph of 33 points, a negative point count, a string for a
// coordinate, a glyph cut short, coordinates out of range), copies of the
// sound file with bytes changed at random, and the sound file cut in half.
//   build-test/tests-bin/gen_font_load fuzz/corpus/font_load
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "layout/layfont.h"
#include "layout/tests/loglvals.h"
#include "fuzz/gen/seedgen.h"

namespace {

std::string dir;

// count characters; character c has c % 5 points in strokes of two, the
// last of each stroke stored as its complement.
Vals sound(int count)
{
    Vals v{count};
    for (int c = 0; c < count; c++) {
        int n = c % 5;
        v.push_back(n);
        for (int k = 0; k < n; k++) {
            int x = (c * 7 + k * 13) % 32, y = (c * 3 + k * 11) % 48;
            v.push_back(k % 2 ? ~x : x);
            v.push_back(y);
        }
    }
    return v;
}

std::vector<unsigned char> file(const char *name, const std::vector<ValElem> &fonts)
{
    return sg_storefile("gen_font_load", dir + "/" + name, fonts);
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    std::vector<unsigned char> good = file("good.fnt", {
        {LAY_FONTCLASS, "standard", sound(128)},
        {LAY_FONTCLASS, "small", sound(3)},
        {LAY_FONTCLASS, "all", sound(256)},
    });
    Vals longglyph{2, 0, 33};
    for (int k = 0; k < 33; k++)
        longglyph.insert(longglyph.end(), {k, k});
    Vals cut = sound(10);
    cut.erase(cut.end() - 3, cut.end());
    Vals str = sound(4);
    str[4] = "x";
    file("damaged.fnt", {
        {LAY_FONTCLASS, "standard", sound(40)},
        {LAY_FONTCLASS, "many", sound(257)},
        {LAY_FONTCLASS, "none", {0}},
        {LAY_FONTCLASS, "long", longglyph},
        {LAY_FONTCLASS, "neg", {2, 1, 3, 4, -2, 0}},
        {LAY_FONTCLASS, "string", str},
        {LAY_FONTCLASS, "cut", cut},
        {LAY_FONTCLASS, "wide", {1, 2, 1000, -5000, ~300, 70000}},
    });
    writemutated(dir, good, 13, 4, 6, ".fnt");
    writebytes(dir + "/cut.fnt", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
    return 0;
}
