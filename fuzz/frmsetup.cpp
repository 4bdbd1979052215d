// Any bytes as the setup file "kprefs.dat" of a program directory: the frame
// setup of the graphics layer is read from it. Nothing may crash or leak; a
// refused setup leaves every value at its default, an accepted one keeps
// the project root within its bound and the mode at 0 or 1.
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"
#include "graphics/hgrafmot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzProgDir pd(data, size, HG_SETUPFILE, "fuzzframe");
    int r = framesetup();
    if (strlen(hg_projrootname) > HG_MAXPROJROOT || (hg_winmenu != 0 && hg_winmenu != 1))
        abort();
    if (r != 0 && (hg_winmenu != 0 || hg_projrootname[0] || dialogcol != 2 || popbackcol != 7 ||
                   msectab[9].textcol != 7 || msectab[0].backcol != 0))
        abort();

    f_reset();
    d_reset();
    hg_winmenu = 0;
    return 0;
}
