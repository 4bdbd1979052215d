// Any text as the expanded lists: the input up to its first form feed is
// read as the part list, the rest as the net list into the same model, as
// the converter reads its two files. What it accepts must be a consistent
// model (lognetcheck.h). Nothing may crash, leak or hang.
#include <stdint.h>

#include <string>

#include "fuzz/lognetcheck.h"
#include "tools/forinxl.h"

using namespace tools;
using namespace compilers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string src(reinterpret_cast<const char *>(data), size);
    size_t ff = src.find('\f');
    std::string parts = src.substr(0, ff), nets = ff == std::string::npos ? "" : src.substr(ff + 1);
    cf_init(&fx_program);
    ln_model m;
    ln_init(&m);
    int r = fx_read(&m, parts.c_str(), 0);
    if (r == 0 && ff != std::string::npos)
        r = fx_read(&m, nets.c_str(), 0);
    if (r == 0)
        lognetcheck(&m);
    ln_free(&m);
    cf_reset();
    s_reset();
    return 0;
}
