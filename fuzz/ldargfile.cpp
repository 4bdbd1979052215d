// Any bytes as the loader's argument file, read in a scratch directory:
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

void scratchdir()
{
    static bool done = false;
    if (done)
        return;
    const char *t = getenv("KVBTMP");
    char buf[512];
    snprintf(buf, sizeof buf, "%s/ldfuzz_XXXXXX", t && *t ? t : "/tmp");
    if (!mkdtemp(buf) || chdir(buf) != 0)
        abort();
    done = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    scratchdir();
    ld_reset();
    snprintf(ld_progdir, sizeof ld_progdir, "/pd/");
    FILE *f = fopen(LD_ARGFILE, "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    if (ld_readargfile() == 0) {
        if (strchr(ld_module_name, '/') || !ld_module_name[0] || ld_argn > LD_MAXARGS ||
            access(LD_ARGFILE, F_OK) == 0)
            abort();
        for (int i = 0; i < ld_argn; i++)
            if (strlen(ld_args[i]) > LD_MAXSTR || strcmp(ld_args[i], LD_PDIR) == 0)
                abort();
    } else if (!ld_error[0]) {
        abort();
    }
    unlink(LD_ARGFILE);
    return 0;
}
