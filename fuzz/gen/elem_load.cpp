// Seeds of the elem_load target: a whole board with library, netlist and
// tracks, boards without library or netlist, with a missing part, pins that
// differ from the netlist, a self-referencing part, a damaged item stream,
// and random and cut copies of the whole board.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/dbbytes.h"
#include "layout/tests/elemfix.h"
#include "fuzz/gen/seedgen.h"

namespace {

std::string dir;

std::vector<unsigned char> board(const char *name, const EfBoard &b)
{
    std::string p = dir + "/" + name;
    if (ef_board(p, b) < 0)
        sg_die("gen_elem_load", "store");
    return readbytes(p);
}

void extra(const char *name, bool (*add)(int h))
{
    std::string p = dir + "/" + name;
    int h = f_open(p.c_str(), 1);
    if (h < 0 || !add(h) || f_close(h) != 0)
        sg_die("gen_elem_load", "store");
}

} // namespace

int main(int argc, char **argv)
{
    if (!sg_args(argc, argv, dir))
        return 2;
    f_setclock(1700000000);
    std::vector<unsigned char> good = board("board.ddb", EfBoard());
    EfBoard b;
    b.library = false;
    b.netlist = false;
    board("nolib.ddb", b);
    b = EfBoard();
    b.partmacro = "gone";
    board("missing.ddb", b);
    b = EfBoard();
    b.parts[1].pins = {{"1", 0}, {"3", 1}};
    board("pindiff.ddb", b);
    board("selfref.ddb", EfBoard());
    extra("selfref.ddb", [](int h) {
        return EfElem(h, 101, "dip").ws(0, 0, 1, 1).nref("1", 0, 0, 101, "dip").end();
    });
    board("damaged.ddb", EfBoard());
    extra("damaged.ddb", [](int h) {
        return EfElem(h, 150, "board").i(17).i(2).i(0).r(1).i(0).i(0).r(0).r(0).i(13).end();
    });
    writemutated(dir, good, 14, 4, 8, ".ddb");
    writebytes(dir + "/cut.ddb", std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 2 / 3));
    return 0;
}
