// Writes the seed corpus of fuzz/font_load.cpp: font files with sound fonts
// ("standard" and two small ones) and damaged font elements (too many and no
// characters, a glyph of 33 points, a negative point count, a string for a
// coordinate, a glyph cut short), copies of the sound file with bytes
// changed at random, and the sound file cut in half.
//   build-test/bin/gen_font_load fuzz/corpus/font_load
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "layout/layfont.h"

namespace {

std::string dir;

void die(const char *what)
{
    fprintf(stderr, "gen_font_load: %s failed, status %d\n", what, d_errstat);
    exit(1);
}

// A font element's values; an entry kStr stores a string instead.
const int kStr = -1000000;
struct Font {
    const char *name;
    std::vector<int> vals;
};

// count characters; character c has c % 5 points in strokes of two, the
// last of each stroke stored as its complement.
std::vector<int> sound(int count)
{
    std::vector<int> v{count};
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

std::vector<unsigned char> file(const char *name, const std::vector<Font> &fonts)
{
    std::string p = dir + "/" + name;
    int h = f_open(p.c_str(), 2);
    if (h < 0)
        die("f_open");
    for (const auto &f : fonts) {
        if (f_storestart(h, LAY_FONTCLASS, f.name, 1) < 0)
            die("f_storestart");
        for (int v : f.vals)
            if ((v == kStr ? f_storestr(h, "x", 40) : f_storeint(h, v)) < 0)
                die("store");
        if (f_end(h) < 0)
            die("f_end");
    }
    if (f_close(h) != 0)
        die("f_close");
    return readbytes(p);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    dir = argv[1];
    std::vector<unsigned char> good = file("good.fnt", {
        {"standard", sound(128)},
        {"small", sound(3)},
        {"all", sound(256)},
    });
    std::vector<int> longglyph{2, 0, 33};
    for (int k = 0; k < 33; k++)
        longglyph.insert(longglyph.end(), {k, k});
    std::vector<int> cut = sound(10);
    cut.resize(cut.size() - 3);
    std::vector<int> str = sound(4);
    str[4] = kStr;
    file("damaged.fnt", {
        {"standard", sound(40)},
        {"many", sound(257)},
        {"none", {0}},
        {"long", longglyph},
        {"neg", {2, 1, 3, 4, -2, 0}},
        {"string", str},
        {"cut", cut},
        {"wide", {1, 2, 1000, -5000, ~300, 70000}},
    });
    std::mt19937 rng(13);
    for (int i = 0; i < 4; i++) {
        std::vector<unsigned char> b = good;
        for (int k = 0; k < 6; k++)
            b[512 + rng() % (b.size() - 512)] = static_cast<unsigned char>(rng());
        char name[32];
        snprintf(name, sizeof name, "mutated-%d.fnt", i);
        writebytes(dir + "/" + name, b);
    }
    writebytes(dir + "/cut.fnt", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
    return 0;
}
