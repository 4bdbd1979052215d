// Seeds of the layout_edit target: small generated boards (clean, and with
// each kind of defect) written as design files, each behind an edit script
// that runs every step kind once or more; a board whose script only undoes
// and redoes; and mutated copies of a board.
//   build-test/tests-bin/gen_layout_edit fuzz/corpus/layout_edit
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/dbbytes.h"
#include "fuzz/gen/seedgen.h"
#include "layout/layair.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string dir;

Bytes board(const bg_params &p)
{
    std::string path = dir + "/board.tmp";
    remove(path.c_str());
    l_initlay();
    if (bg_writefile(&p, path.c_str(), nullptr) < 0)
        sg_die("gen_layout_edit", "board");
    l_initlay();
    Bytes b = readbytes(path);
    remove(path.c_str());
    return b;
}

void seed(const char *name, const Bytes &script, const Bytes &file)
{
    Bytes b;
    b.push_back(static_cast<unsigned char>(script.size()));
    b.insert(b.end(), script.begin(), script.end());
    b.insert(b.end(), file.begin(), file.end());
    sg_put(dir + "/" + name, b);
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1700000000);
    l_hooknet();
    l_hookscan();
    l_hookrules();

    // Class pick, then steps (op, a, b).
    const Bytes all = {0,  0, 10, 200, 1, 90, 40,  2, 0, 3,   3, 0, 0,  4, 0, 0,
                       5, 0x21, 0x12, 6, 0, 4, 6, 1, 3,  7, 1, 0,  8, 2, 1,  9, 3, 5,
                       10, 0, 0,  11, 0, 0,  12, 3, 0,  3, 0, 0,  3, 0, 0,  4, 0, 0,
                       12, 0, 0,  0, 250, 5};
    const Bytes undo = {0, 2, 0, 7, 2, 0, 9, 3, 0, 0, 3, 0, 0, 4, 0, 0, 4, 0, 0, 4, 0, 0};

    bg_params p;
    bg_defaults(&p);
    p.nodes = 40;
    Bytes clean = board(p);
    seed("clean", all, clean);
    seed("undo", undo, clean);
    seed("part", {1, 0, 5, 5, 2, 0, 1, 9, 1, 1, 10, 0, 0}, clean);
    seed("pad", {3, 2, 0, 0, 1, 7, 7, 3, 0, 0}, clean);

    const char *names[BG_NDEFKINDS] = {"short", "open", "clrtt", "clrtp",
                                       "clrpp", "clrtext", "viashort", "splitcross"};
    for (int k = 0; k < BG_NDEFKINDS; k++) {
        bg_params d = p;
        d.seed = 2 + k;
        d.nodes = k == BG_SPLITCROSS ? 120 : 60;
        d.ndef[k] = 1;
        seed(names[k], all, board(d));
    }

    std::mt19937 rng(7);
    for (int i = 0; i < 4; i++) {
        Bytes m = clean;
        for (int j = 0; j < 6; j++)
            m[16 + rng() % (m.size() - 16)] = static_cast<unsigned char>(rng());
        seed(("mutated-" + std::to_string(i)).c_str(), all, m);
    }
    return 0;
}
