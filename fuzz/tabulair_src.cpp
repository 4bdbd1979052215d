// Any text as a list description script: the list generator compiles it,
// and a script it accepts runs on a small physical netlist (nets, parts,
// pins, a free pin, widths and attributes) into a list file. Nothing may
// crash, leak or hang.
#include <stdint.h>
#include <string>
#include <unistd.h>

#include "base/fileacc.h"
#include "compilers/tabulair.h"
#include "fuzz/fuzzfile.h"

namespace {

int writenet(const char *path)
{
    ddb_handle h = f_open(path, 1);
    if (h < 0)
        return -1;
    int r = f_storestart(h, TB_NETCLASS, "board", 1);
    auto i = [&](int v) { r |= f_storeint(h, v); };
    auto s = [&](const char *v) { r |= f_storestr(h, v, 40); };
    auto tag = [&](int t) { r |= f_storeint(h, t) | f_storeopsect(h); };
    auto end = [&]() { r |= f_storeclsect(h); };
    i(3);
    i(1), s("gnd"), i(0), i(0);
    i(1), s("sig"), i(2), tag(1), i(3), end(), tag(2), r |= f_storedbl(h, 37.8), end(), i(0);
    i(2), s("c1"), s("c0805"), i(2), tag(3), s("$val"), s("100n"), end(), i(0);
    s("1"), i(2), tag(1), r |= f_storedbl(h, 1.0), end(), i(0);
    s("2"), i(0), i(0);
    i(2), s("u1"), s("so8"), i(2), tag(3), s("$val"), s("x"), end(), i(0);
    s("1"), i(-1), i(0);
    s("2"), i(5), i(0);
    i(0);
    r |= f_end(h);
    r |= f_close(h);
    return r ? -1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    compilers::cf_init(&compilers::tb_program);
    if (compilers::tb_compiletext(text.c_str()) == 0) {
        FuzzFile db(data, 0);
        std::string list = db.path + ".lst";
        if (writenet(db.path.c_str()) != 0 || compilers::tb_readnet(db.path.c_str(), "board") != 0)
            abort();
        compilers::tb_writelist(list.c_str(), "board");
        unlink(list.c_str());
    }
    compilers::tb_reset();
    compilers::cf_reset();
    s_reset();
    return 0;
}
