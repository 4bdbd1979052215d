// Any bytes as a design file holding schematic elements: for each class 800
// to 803 the first element of the file is loaded whole and the second merged
// into it (at a place and quarter turn taken from the bytes), connectivity
// is brought up to date, the model checked, the result stored into a new
// file and loaded from there again. Nothing may crash, leak or hang; a load
// that fails while reading leaves no element, a failed merge the element as
// it was, and discarding the element releases every slot.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"
#include "layout/geometry/polybuf.h"
#include "schematic/capcheck.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"

namespace {

using namespace schematic;

void check()
{
    if (ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0) != 0) {
        fprintf(stderr, "model check: %s\n", ci_checkmsg);
        abort();
    }
}

// A load that failed while reading leaves no element; one whose update or
// store-again failed keeps the element it read whole.
void checkgone(int r, int cls)
{
    if (r < 0 && (planclass == -1 ? figlist != nullptr : planclass != cls))
        abort();
}

// The figure list as its nodes and their items.
std::vector<std::pair<cap_figure_node *, int>> figsig()
{
    std::vector<std::pair<cap_figure_node *, int>> v;
    for (cap_figure_node *n = figlist; n; n = n->next)
        v.push_back({n, n->poolidx});
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int started;
    if (!started) {
        c_initcap();
        started = 1;
    }
    FuzzFile f(data, size);
    std::string copy = f.path + ".out";
    int quarter = size ? data[size - 1] % 4 : 0;
    for (int cls = DDB_CL_PLAN; cls <= DDB_CL_LABEL; cls++) {
        std::vector<std::string> names = fuzzkeynames(f.path.c_str(), cls, 2);
        if (names.empty())
            continue;
        delplanbuf();
        int r = c_loadelem(f.path.c_str(), cls, names[0].c_str(), 0, 0, 0, 0, 0);
        checkgone(r, cls);
        check();
        if (planclass < 0)
            continue;
        if (names.size() > 1) {
            c_savestate();
            std::vector<std::pair<cap_figure_node *, int>> before = figsig();
            int m = c_loadelem(f.path.c_str(), cls, names[1].c_str(), 1, 100, 200,
                               quarter * M_PI / 2, CAP_FL_GROUP);
            if (m < 0 && (figsig() != before || planclass != cls))
                abort();
            check();
        }
        c_setupflist();
        check();
        if (c_saveelem(copy.c_str(), names[0].c_str(), 0, 0, 0) == 0) {
            check();
            delplanbuf();
            checkgone(c_loadelem(copy.c_str(), cls, names[0].c_str(), 0, 0, 0, 0, 0), cls);
            check();
        }
        unlink(copy.c_str());
    }
    delplanbuf();
    check();
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->data)
            abort();
    p_clearpoly();
    f_reset();
    d_reset();
    return 0;
}
