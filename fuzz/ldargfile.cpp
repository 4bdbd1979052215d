// Any bytes as the loader's argument file:
// an accepted file names a plain module (no "/") with at most ten
// arguments of at most 200 characters and is gone afterwards; a refused
// one leaves an error text. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "shell/loader.h"

namespace {

// The argument file of this process, under KVBTMP (or /tmp).
const std::string &argpath()
{
    static std::string path;
    if (path.empty()) {
        const char *t = getenv("KVBTMP");
        path = std::string(t && *t ? t : "/tmp") + "/ldargs" + std::to_string(getpid()) + ".tmp";
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ld_reset();
    snprintf(ld_progdir, sizeof ld_progdir, "/pd/");
    FILE *f = fopen(argpath().c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    if (ld_readargpath(argpath().c_str()) == 0) {
        if (strchr(ld_module_name, '/') || !ld_module_name[0] || ld_argn > LD_MAXARGS ||
            access(argpath().c_str(), F_OK) == 0)
            abort();
        for (int i = 0; i < ld_argn; i++)
            if (strlen(ld_args[i]) > LD_MAXSTR || strcmp(ld_args[i], LD_PDIR) == 0)
                abort();
    } else if (!ld_error[0]) {
        abort();
    }
    unlink(argpath().c_str());
    return 0;
}
