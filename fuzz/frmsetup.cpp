// Any bytes as the setup file "kprefs.dat" of a program directory: the frame
// setup of the graphics layer is read from it. Nothing may crash or leak; a
// refused setup leaves every value at its default, an accepted one keeps
// the project root within its bound and the mode at 0 or 1.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "graphics/hgrafmot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *t = getenv("KVBTMP");
    char dir[CH_MAXDIR - 20];
    snprintf(dir, sizeof dir, "%s/fuzzframe%d_XXXXXX", t && *t ? t : "/tmp", static_cast<int>(getpid()));
    if (!mkdtemp(dir))
        abort();
    std::string file = std::string(dir) + "/" + HG_SETUPFILE;
    FILE *f = fopen(file.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
    size_t len = strlen(dir);
    memcpy(vs_progdir, dir, len);
    strcpy(vs_progdir + len, "/");

    int r = framesetup();
    if (strlen(hg_projrootname) > HG_MAXPROJROOT || (hg_winmenu != 0 && hg_winmenu != 1))
        abort();
    if (r != 0 && (hg_winmenu != 0 || hg_projrootname[0] || dialogcol != 2 || popbackcol != 7 ||
                   msectab[9].textcol != 7 || msectab[0].backcol != 0))
        abort();

    f_reset();
    d_reset();
    hg_winmenu = 0;
    unlink(file.c_str());
    rmdir(dir);
    return 0;
}
