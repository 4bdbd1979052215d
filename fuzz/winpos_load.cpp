// Any bytes as the window position file "kvbxwin.dat" of a program
// directory: loading either takes the position and size, leaving the file,
// or deletes the file and leaves the defaults. Nothing may crash or leak.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "graphics/mwingraf_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *t = getenv("KVBTMP");
    char dir[512];
    snprintf(dir, sizeof dir, "%s/fuzzwin%d_XXXXXX", t && *t ? t : "/tmp", static_cast<int>(getpid()));
    if (!mkdtemp(dir))
        abort();
    std::string path = std::string(dir) + "/kvbxwin.dat";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    size_t n = strlen(dir);
    if (n + 2 > sizeof vs_progdir)
        abort();
    memcpy(vs_progdir, dir, n);
    vs_progdir[n] = '/';
    vs_progdir[n + 1] = 0;
    memset(&grs, 0, sizeof grs);
    int r = gr_loadwinpos();
    bool kept = access(path.c_str(), F_OK) == 0;
    if (r == 0 ? !kept : kept || grs.winxsize != 0 || grs.winysize != 0)
        abort();
    unlink(path.c_str());
    rmdir(dir);
    f_reset();
    vs_progdir[0] = 0;
    return 0;
}
