// Any text as a logical library definition: the compiler parses it into a
// fresh library; every element it stores is dumped as definition text and
// that text compiled again. Nothing may crash, leak or hang. (The elements
// need not be equal: the dump writes pins and swaps in its own order.)
#include <stdint.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "compilers/symlet.h"
#include "fuzz/fuzzfile.h"
#include "layout/loglib/loglutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    FuzzFile lib(data, 0);
    compilers::cf_init(&compilers::sy_program);
    compilers::sy_compiletext(text.c_str(), lib.path.c_str());
    std::vector<std::string> names;
    ddb_handle h = f_open(lib.path.c_str(), 0);
    if (h >= 0) {
        for (int r = f_first(h, SY_CLASS); r == 0; r = f_next(h)) {
            names.push_back(f_curkey);
            f_end(h);
        }
        f_close(h);
    }
    for (const std::string &n : names) {
        char *dump = nullptr;
        if (ll_symletdump(&dump, lib.path.c_str(), n.c_str(), 200) == 0 && dump) {
            std::string again = "symlet " + std::string(dump) + " end.";
            compilers::sy_compiletext(again.c_str(), lib.path.c_str());
        }
        m_free(dump);
        ll_reset();
    }
    compilers::sy_reset();
    compilers::cf_reset();
    s_reset();
    return 0;
}
