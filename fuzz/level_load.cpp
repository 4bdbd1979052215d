// Any bytes as a design file holding stored connectivity levels (class
// 151): every such element, and "board", is read into a fixed figure list
// of seven slots. A read that succeeds must leave every slot and power layer
// on a level of the table with unknown net; any other outcome must leave
// everything unassigned. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "fuzz/fuzzmodel.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrec.h"

namespace {

const int kMaxNames = 8;

void node(int type, int n)
{
    int idx;
    if (type == LAY_PT_UNREF)
        idx = li_newuref(-1, 0.0f, 0.0f, 0.0f, 0, 0, -1);
    else if (type == LAY_PT_PATH)
        idx = li_newpath(1.0f, 1, -1, nullptr, 2);  // only the pool type matters here
    else
        idx = li_newdrill(1.0f, 2.0f, 3.0f, 0);
    lay_figure_node *f = l_creafiglist(figlend, idx);
    f->levcnt = n;
    f->levels = n > 1 ? static_cast<int *>(m_malloc(sizeof(int) * n)) : &f->inlevel;
    for (int i = 0; i < n; i++)
        f->levels[i] = LAY_NOTSET;
}

// The same board as the seeds: via, polygon of 3 slots, trace, polygon,
// polygon without slots, trace.
void board()
{
    node(LAY_PT_UNREF, 1);
    node(LAY_PT_DRILL, 3);
    node(LAY_PT_PATH, 1);
    node(LAY_PT_DRILL, 1);
    node(LAY_PT_DRILL, 0);
    node(LAY_PT_PATH, 1);
}

void check(int r)
{
    int ok = 1;
    for (int i = 0; i < LAY_NPOWLAY; i++) {
        int v = powlevel[i];
        ok &= r == 1 ? v >= 0 && v < levin : v == LAY_NOTSET;
    }
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; n->levels && i < n->levcnt; i++) {
            int v = n->levels[i];
            ok &= r == 1 ? v >= 0 && v < levin : v == LAY_NOTSET;
        }
    if (r == 1) {
        ok &= levin <= maxlevi && levil != nullptr;
        for (int i = 0; ok && i < levin; i++)
            ok &= levil[i] == -2;
    } else {
        ok &= levin == 0 && levil == nullptr;
    }
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile f(data, size);
    l_initlay();
    board();
    std::vector<std::string> names = fuzzkeynames(f.path.c_str(), LAY_LEVCLASS, kMaxNames);
    names.push_back("board");
    ddb_handle h = f_open(f.path.c_str(), 0);
    if (h >= 0) {
        for (const auto &n : names) {
            check(l_loadlevels(h, n.c_str()));
            fuzzcheckmodel();
        }
        f_close(h);
    }
    m_free(levil);
    levil = nullptr;
    levin = maxlevi = 0;
    l_initlay();
    f_reset();
    d_reset();
    return 0;
}
