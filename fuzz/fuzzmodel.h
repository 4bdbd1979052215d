// Helpers of the fuzz targets of the layout model: the modules hooked into
// the kernel once per run, and the model check after a step; a fault stops
// the run with its description.
#ifndef FUZZ_FUZZMODEL_H
#define FUZZ_FUZZMODEL_H

#include <stdio.h>
#include <stdlib.h>

#include "layout/laycheck.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"

// Netlist, scan and rule binding hooked in, before the first l_initlay.
inline void fuzzhooklayout()
{
    static int hooked;
    if (!hooked) {
        l_hooknet();
        l_hookscan();
        l_hookrules();
        hooked = 1;
    }
}

inline void fuzzcheckmodel()
{
    if (li_checkmodel(LI_CHK_ASREAD, nullptr, 0) != 0) {
        fprintf(stderr, "model check: %s\n", li_checkmsg);
        abort();
    }
}

#endif
