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

#include "fuzz/lognetcheck.h"
#include "tools/linkxch.h"

using namespace tools;
using namespace compilers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string src(reinterpret_cast<const char *>(data), size);
    cf_init(&lx_program);
    ln_model m;
    ln_init(&m);
    if (lx_read(&m, src.c_str(), 0) == 0)
        lognetcheck(&m);
    ln_free(&m);
    cf_reset();
    s_reset();
    return 0;
}
