// Any bytes as the aperture text file of the CAM view. Nothing may crash; a
// line whose D-code lies outside 0..999 touches no record, and sizes stay
// finite.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "camview/cvmodel.h"
#include "fuzz/fuzzfile.h"

using namespace camview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cv_freeall();
    cv_initsettings();
    FuzzFile file(data, size, ".txt");
    egbloadextmasks(file.path.c_str());
    if (aper)
        for (int d = 0; d < CV_DCODES; d++)
            if (!isfinite(aper[d]->sizex) || !isfinite(aper[d]->sizey))
                abort();
    cv_freeall();
    return 0;
}
