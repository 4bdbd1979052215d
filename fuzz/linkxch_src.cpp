// Any text as a logical netlist: the converter parses it into its model.
// What it accepts must be a consistent model: parts, nets and each part's
// pins sorted by name without twins, every pin on no net, "nc" or a net
// that exists, no pin left waiting for a net, and net pin counts that
// match. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/linkxch.h"

using namespace tools;
using namespace compilers;

namespace {

void check(const ln_model *m)
{
    std::vector<int> count(static_cast<size_t>(m->nnets), 0);
    for (int i = 1; i < m->nnets; i++)
        if (strcmp(m->nets[i - 1].name, m->nets[i].name) >= 0)
            abort();
    for (int i = 0; i < m->nparts; i++) {
        const ln_part &p = m->parts[i];
        if (i > 0 && strcmp(m->parts[i - 1].name, p.name) >= 0)
            abort();
        for (int k = 0; k < p.npins; k++) {
            if (k > 0 && strcmp(p.pins[k - 1].name, p.pins[k].name) >= 0)
                abort();
            int n = p.pins[k].net;
            if (n == LN_COLLECTED || n < LN_NC || n >= m->nnets)
                abort();
            if (n >= 0)
                count[static_cast<size_t>(n)]++;
        }
    }
    for (int i = 0; i < m->nnets; i++)
        if (strcmp(m->nets[i].name, "nc") != 0 &&
            count[static_cast<size_t>(m->nets[i].number)] != m->nets[i].npins)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string src(reinterpret_cast<const char *>(data), size);
    cf_init(&lx_program);
    ln_model m;
    ln_init(&m);
    if (lx_read(&m, src.c_str(), 0) == 0)
        check(&m);
    ln_free(&m);
    cf_reset();
    s_reset();
    return 0;
}
