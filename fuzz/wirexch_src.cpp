// Any text as a connection list, with a library of three part elements
// (made once): the converter parses it into its model. What it accepts
// must be a consistent model: parts, nets and each part's pins sorted by
// name without twins, every pin on no net or a net that exists, none left
// waiting, and net pin counts that match. Memory runs out after a bounded
// number of allocations, so a huge part range ends through the memory
// failure. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "tools/wirexch.h"

using namespace tools;
using namespace compilers;

namespace {

const long kAllocs = 400;

// The library file, made on the first call and left for the run.
const std::string &library()
{
    static std::string path;
    if (!path.empty())
        return path;
    FuzzFile f(nullptr, 0);
    path = f.path + "_lib.ddb";
    ddb_handle h = f_open(path.c_str(), 2);
    if (h < 0)
        abort();
    const struct {
        const char *pkg;
        std::vector<const char *> pins;
    } parts[] = {{"res", {"2", "1"}}, {"dil8", {"1", "2", "3", "4", "5", "6", "7", "8"}},
                 {"sot", {"b", "c", "e", "c"}}};
    for (const auto &p : parts) {
        if (f_storestart(h, 101, p.pkg, 1) != 0)
            abort();
        for (int i = 0; i < 6; i++)
            f_storedbl(h, 0.0);
        for (const char *pin : p.pins)
            f_storeint(h, 3), f_storestr(h, pin, 40), f_storedbl(h, 0), f_storedbl(h, 0),
                f_storedbl(h, 0), f_storeref(h, 102, "x");
        f_storeint(h, 0);
        if (f_end(h) != 0)
            abort();
    }
    if (f_close(h) != 0)
        abort();
    atexit([] { unlink(library().c_str()); });
    return path;
}

void check(const wx_model *m)
{
    std::vector<int> count(static_cast<size_t>(m->nnets), 0);
    for (int i = 1; i < m->nnets; i++)
        if (strcmp(m->nets[i - 1].name, m->nets[i].name) >= 0)
            abort();
    for (int i = 0; i < m->nparts; i++) {
        const wx_part &p = m->parts[i];
        if (i > 0 && strcmp(m->parts[i - 1].name, p.name) >= 0)
            abort();
        for (int k = 0; k < p.npins; k++) {
            if (k > 0 && strcmp(p.pins[k - 1].name, p.pins[k].name) > 0)
                abort();
            int n = p.pins[k].net;
            if (n < WX_NONE || n >= m->nnets)
                abort();
            if (n >= 0)
                count[static_cast<size_t>(n)]++;
        }
    }
    for (int i = 0; i < m->nnets; i++)
        if (count[static_cast<size_t>(m->nets[i].number)] != m->nets[i].npins)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string src(reinterpret_cast<const char *>(data), size);
    ddb_handle lib = f_open(library().c_str(), 0);
    cf_init(&wx_program);
    wx_model m;
    wx_init(&m);
    m_setfaillimit(kAllocs);
    int r = wx_read(&m, src.c_str(), 0, -1, lib);
    m_setfaillimit(-1);
    if (r == 0)
        check(&m);
    wx_free(&m);
    f_close(lib);
    cf_reset();
    s_reset();
    return 0;
}
