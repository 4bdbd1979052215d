// fuzz/ulang_run.cpp: mutated program elements loaded and run. The input is
// a mode byte followed by 32-bit little-endian words:
//   mode bit 0 clear: a structured program: words 0 and 1 give the global
//     count and the number of function descriptors (five words each), the
//     rest are (value, operand kind) code cells; with mode bit 1 a small
//     library is referenced, and a cell kind of 12 is written as a prefix
//     pair before the next cell;
//   mode bit 0 set: the words are the element's values after its version,
//     as they come (counts, references, cells, anything).
// Every load must end in a load error or a loaded image, and every run in
// its end or a run error, under an instruction budget and a memory ceiling;
// nothing may crash, leak or hang. Each program runs twice, on the
// machine's fused sequences and on its plain instructions, and both runs
// must end alike.
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/memalloc.h"
#include "fuzz/fuzzfile.h"
#include "ulang/tests/uldiff.h"
#include "ulang/tests/ulelem.h"
#include "ulang/ulfct.h"

namespace {

const size_t MEMCEILING = size_t(256) << 20;
long long live;

void *cmalloc(size_t n)
{
    if (live + static_cast<long long>(n) > static_cast<long long>(MEMCEILING))
        return nullptr;
    void *p = m_sysmalloc(n);
    if (p)
        live += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void cfree(void *p)
{
    // Blocks from before the ceiling was set are freed here too.
    if (p)
        live -= static_cast<long long>(malloc_usable_size(p));
    if (live < 0)
        live = 0;
    m_sysfree(p);
}

void *crealloc(void *p, size_t n)
{
    long long old = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    if (live - old + static_cast<long long>(n) > static_cast<long long>(MEMCEILING))
        return nullptr;
    void *q = m_sysrealloc(p, n);
    if (q) {
        live = live - old + static_cast<long long>(malloc_usable_size(q));
        if (live < 0)
            live = 0;
    }
    return q;
}

const m_hooktab ceiling = {cmalloc, crealloc, cfree};

std::vector<int> words(const uint8_t *data, size_t size)
{
    std::vector<int> w;
    for (size_t k = 0; k + 4 <= size; k += 4)
        w.push_back(static_cast<int>(static_cast<uint32_t>(data[k]) | static_cast<uint32_t>(data[k + 1]) << 8 |
                                     static_cast<uint32_t>(data[k + 2]) << 16 |
                                     static_cast<uint32_t>(data[k + 3]) << 24));
    return w;
}

// The library: global 0, double 0.5, string "lib"; function 0 returns its
// double.
int32_t writelib(const char *path)
{
    ulelem::elem l;
    l.gvars = 1;
    l.dbls = {0.5};
    l.strs = {"lib"};
    ulelem::op(l, UL_LOADDBL, 0);
    ulelem::op(l, UL_RET);
    l.fcts = {{2, 0, 0, 0, 3}};
    return ulelem::write(path, "fl", l, true);
}

bool writeraw(const char *path, const std::vector<int> &w)
{
    ddb_handle h = f_open(path, 1);
    if (h < 0)
        return false;
    bool ok = f_storestart(h, 1200, "p", 1) == 0 && f_storeint(h, 28) == 0;
    for (size_t k = 0; k < w.size() && ok; k++)
        ok = f_storeint(h, w[k]) == 0;
    ok = ok && f_end(h) == 0;
    f_close(h);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    int mode = data[0];
    std::vector<int> w = words(data + 1, size - 1);
    FuzzFile file(nullptr, 0);
    const char *path = file.path.c_str();
    unlink(path);
    m_sethook(&ceiling);
    bool ok;
    if (mode & 1) {
        ok = writeraw(path, w);
    } else {
        ulelem::elem p;
        size_t k = 0;
        p.gvars = w.size() > k ? (w[k++] & 7) : 0;
        int nf = w.size() > k ? (w[k++] & 3) : 0;
        for (int f = 0; f < nf && k + 5 <= w.size(); f++, k += 5)
            p.fcts.push_back({w[k], w[k + 1], w[k + 2], w[k + 3], w[k + 4]});
        p.dbls = {1.5, 0.0};
        p.strs = {"s", "abc"};
        int32_t sum = 0;
        if (mode & 2) {
            sum = writelib(path);
            p.refs.push_back({"fl", sum});
        }
        int prefix = -1;
        for (; k + 2 <= w.size(); k += 2) {
            if (w[k + 1] == UL_OKLIB) {
                prefix = w[k];
                continue;
            }
            p.cells.push_back({w[k], w[k + 1], prefix});
            prefix = -1;
        }
        ok = ulelem::write(path, "p", p, false) >= 0;
    }
    if (ok) {
        // Run on the machine's fused sequences and on its plain
        // instructions: both end alike (unless memory ran out in one).
        uli_reset(ULI_CALLER_TEST);
        std::string fused = uldiff::run(path, "p", 2000, false);
        uli_reset(ULI_CALLER_TEST);
        std::string plain = uldiff::run(path, "p", 2000, true);
        uli_reset(ULI_CALLER_TEST);
        if (fused != plain && fused.find(" error -1 ") == std::string::npos &&
            plain.find(" error -1 ") == std::string::npos) {
            fprintf(stderr, "fused: %s\nplain: %s\n", fused.c_str(), plain.c_str());
            abort();
        }
    }
    f_reset();
    m_sethook(nullptr);
    unlink(path);
    return 0;
}
