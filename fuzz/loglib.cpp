// Any bytes, opened as a database file: the part name lists (class 850) and
// logical library entries (class 900) that its key tree names go through the
// logical library calls: every entry dumped with a short and a long line
// limit, attributes read and set, the plan replaced, and a new entry written
// and dumped.
// Nothing may crash, leak or hang.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "layout/loglib/loglutil.h"

namespace {

const int kMaxNames = 16;       // names per class; a damaged tree may cycle

std::vector<std::string> names(const char *path, int32_t eclass)
{
    return fuzzkeynames(path, eclass, kMaxNames);
}

void dump(const char *path, const char *name)
{
    for (int limit : {12, 1000}) {
        char *out = nullptr;
        ll_symletdump(&out, path, name, limit);
        m_free(out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    const char *path = f.path.c_str();
    for (const auto &n : names(path, LL_CLASSLOGLIB))
        dump(path, n.c_str());
    char value[LL_MAXNAME + 1];
    for (const auto &n : names(path, LL_CLASSPARTNAMES)) {
        ll_getdbppattr(path, n.c_str(), "", "", value);
        ll_getdbppattr(path, n.c_str(), "", "wert", value);
        ll_getdbppattr(path, n.c_str(), "1", "wert", value);
        ll_setdbppattr(path, n.c_str(), "1", "wert", "4k7");
        ll_setdbppattr(path, n.c_str(), "", "neu", "");
        ll_getdbppattr(path, n.c_str(), "", "neu", value);
        ddb_handle h = f_open(path, 1);
        if (h >= 0) {
            ll_storepartplan(h, n.c_str(), "plan");
            f_close(h);
        }
    }
    const char *packages[] = {"dil14", "so14"};
    if (ll_writesymlet(path, "fuzz", "dil14", 1, packages, 2) == 0)
        dump(path, "fuzz");
    ll_reset();
    f_reset();
    return 0;
}
