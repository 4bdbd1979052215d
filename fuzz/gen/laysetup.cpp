// Writes the seed corpus of fuzz/laysetup.cpp: setup files with a "laysetup"
// element (every key, too many layers and menu lines, an unknown key, cut
// records) and parameter sets (all types, foreign ids, unknown types, strings
// beyond their length), and damaged copies.
//   build-test/tests-bin/gen_laysetup fuzz/corpus/laysetup
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "layout/laysetup.h"
#include "layout/tests/setupvals.h"
#include "fuzz/gen/seedgen.h"

// Turns lists of setup and parameter values into database files. main() describes a file as a list
// of Elem, and file() passes these one by one to sv_write(); fullsetup() and parset() supply the
// sound value lists. good.ddb has to be written first, since the mutated and cut seeds are made
// from its bytes. dir must be set by sg_args() before any file is written.
static std::string dir;

struct Elem {
    int cls;
    const char *name;
    SetVals vals;
};

static void file(const char *fname, const std::vector<Elem> &elems)
{
    std::string p = dir + "/" + fname;
    // sv_write() gets the same path for every element and adds to the file, so what an earlier run
    // left has to go first.
    remove(p.c_str());
    for (const Elem &e : elems)
        if (sv_write(p, e.cls, e.name, e.vals) != 0) {
            fprintf(stderr, "gen_laysetup: cannot write %s\n", p.c_str());
            exit(1);
        }
}

static SetVals fullsetup()
{
    // A key is followed by its values: key 1 has the count 3 and then three layers of a name and
    // two numbers, key 3 below has the count 2 and two pairs of name and number. The 0 at the very
    // end closes the list.
    SetVals v{1, 3, "Bestueckung", 2, 1, "Maske", -1, 0, "Bohr", 0, 2};
    sv_append(v, {2, 1, 3, 2, "Lage A", 0, "Lage B", 1, 4, "Oben", 5, 3, 6, 4});
    sv_append(v, {7, "/lib/std.ddb", 8, "brd", 11, 1, 15, 1, 0});
    return v;
}

static SetVals parset()
{
    // Ids 3000 to 3003 come with types 0, 1, 3 and 4, and ids from 5000 stand for the foreign
    // ones. Type 4 has a length before its text. Unlike the setup list, this one is closed by -1,
    // as 0 is a valid type.
    SetVals v = sv_parrec(0, 3000, {25});
    sv_append(v, sv_parrec(1, 3001, {-70000}));
    sv_append(v, sv_parrec(3, 3002, {1.25}));
    sv_append(v, sv_parrec(4, 3003, {4, "text"}));
    sv_append(v, sv_parrec(0, 5000, {1}));
    sv_append(v, sv_parrec(4, 5001, {6, "fremd"}));
    sv_append(v, sv_parrec(3, 5002, {-2.0}));
    v.push_back(-1);
    return v;
}

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1709642096);     // the same seeds on every run
    file("good.ddb", {{LS_SETUPCLASS, LS_SETUPNAME, fullsetup()},
                      {LS_PARCLASS, "brd", parset()},
                      {LS_PARCLASS, "[part]", {-1}}});

    SetVals many{1, 120};
    // The loop bound must equal the 120 stored above, otherwise a name would be read where the
    // next key belongs; the same holds for the 15 below.
    for (int i = 0; i < 120; i++)
        sv_append(many, {sv_name("d", i), i % 3, i % 3});
    sv_append(many, {3, 15});
    for (int i = 0; i < 15; i++)
        sv_append(many, {sv_name("m", i), i});
    sv_append(many, {5, 100, 6, -1, 0});
    file("many.ddb", {{LS_SETUPCLASS, LS_SETUPNAME, many}});

    file("badkey.ddb", {{LS_SETUPCLASS, LS_SETUPNAME, {2, 1, 9, 1, 0}}});
    // Announces five layers but stops inside the first, after its name and one of its two numbers.
    file("cutsetup.ddb", {{LS_SETUPCLASS, LS_SETUPNAME, {1, 5, "a", 0}}});
    file("hugecount.ddb", {{LS_SETUPCLASS, LS_SETUPNAME, {1, 2000000000, "a", 0, 0, 3, -7, 0}}});
    file("longname.ddb", {{LS_SETUPCLASS, LS_SETUPNAME, {4, std::string(300, 'n'), 0}}});

    SetVals odd = sv_parrec(2, 3000, {1});
    odd.push_back(-1);
    SetVals longstr = sv_parrec(4, 3003, {2, "viel zu lang"});
    sv_append(longstr, sv_parrec(4, 6000, {2000000000, "x"}));
    longstr.push_back(-1);
    // Gives ids the wrong kind: 3000 is an integer in parset() and a real here, while 3002 is
    // announced as type 0 but carries a text.
    SetVals wrong = sv_parrec(3, 3000, {1.5});
    sv_append(wrong, sv_parrec(0, 3002, {"kein int"}));
    wrong.push_back(-1);
    // Set "d" ends after type and id, without a value or the closing -1.
    file("sets.ddb", {{LS_PARCLASS, "a", odd},
                      {LS_PARCLASS, "b", longstr},
                      {LS_PARCLASS, "c", wrong},
                      {LS_PARCLASS, "d", {0, 3000}}});

    std::vector<unsigned char> good = readbytes(dir + "/good.ddb");
    writemutated(dir, good, 105, 4, 6, ".ddb");
    writebytes(dir + "/cut.ddb", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
    return 0;
}
