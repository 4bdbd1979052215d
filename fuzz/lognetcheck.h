// The consistency check of a logical netlist model that the converters'
// fuzz targets apply to what a parse accepted: parts, nets and each part's
// pins sorted by name without twins, every pin on no net, "nc" or a net
// that exists, no pin left waiting for a net, and net pin counts that
// match. A broken model aborts.
#ifndef FUZZ_LOGNETCHECK_H
#define FUZZ_LOGNETCHECK_H

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tools/lognet.h"

inline void lognetcheck(const tools::ln_model *m)
{
    using namespace tools;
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

#endif
