// Any bytes as a design file holding layouts and library elements: the
// first layouts, parts, padstacks and pads of the file are loaded whole (netlist, tracks,
// macros, stored levels), the second one of them merged into the first as a
// group, the result saved into a new file and loaded from there again.
// Nothing may crash, leak or hang, and a load that fails leaves no element.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "fuzz/fuzzmodel.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/geometry/polybuf.h"

namespace {

const int kMaxNames = 3;

void checkgone(int r)
{
    if (r < 0 && (planclass != -1 || figlist))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzhooklayout();
    FuzzFile f(data, size);
    l_initlay();
    std::vector<std::pair<int, std::string>> elems;
    for (int cls : {100, 101, 102, 103})
        for (const std::string &n : fuzzkeynames(f.path.c_str(), cls, kMaxNames))
            elems.push_back({cls, n});
    std::string copy = f.path + ".out";
    for (size_t i = 0; i < elems.size(); i++) {
        int cls = elems[i].first;
        const char *name = elems[i].second.c_str();
        int r = l_loadelem(f.path.c_str(), cls, name, nullptr, 0, 0.0, 0.0);
        checkgone(r);
        fuzzcheckmodel();
        if (r < 0)
            continue;
        if (i + 1 < elems.size() && elems[i + 1].first == cls)
            l_loadelem(f.path.c_str(), cls, elems[i + 1].second.c_str(), nullptr, 1, 10.0, 20.0);
        fuzzcheckmodel();
        if (l_saveelem(copy.c_str(), name, 0, 0.0, 0.0) == 0) {
            fuzzcheckmodel();
            checkgone(l_loadelem(copy.c_str(), cls, name, nullptr, 0, 0.0, 0.0));
            fuzzcheckmodel();
        }
        break;
    }
    unlink(copy.c_str());
    delplanbuf();
    p_clearpoly();
    l_initlay();
    f_reset();
    d_reset();
    return 0;
}
