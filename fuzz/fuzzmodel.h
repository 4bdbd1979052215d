// Helper of the fuzz targets of the layout model: the model check after a
// step; a fault stops the run with its description.
#ifndef FUZZ_FUZZMODEL_H
#define FUZZ_FUZZMODEL_H

#include <stdio.h>
#include <stdlib.h>

#include "layout/laycheck.h"

inline void fuzzcheckmodel()
{
    if (li_checkmodel(LI_CHK_ASREAD, nullptr, 0) != 0) {
        fprintf(stderr, "model check: %s\n", li_checkmsg);
        abort();
    }
}

#endif
