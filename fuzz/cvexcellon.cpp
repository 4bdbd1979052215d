// Any bytes as an Excellon file of the CAM view, read twice (mirrored the
// second time). Nothing may crash or leak; the tool table keeps its
// invariants: one set boundary per drill set, ascending, and the path lists
// in step. What was read is written as drill and milling data again.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "camview/cvdrill.h"
#include "camview/cvmodel.h"
#include "camview/cvwrite.h"
#include "fuzz/fuzzfile.h"

using namespace camview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cv_freeall();
    cv_initsettings();
    FuzzFile file(data, size, ".drl");
    readdrl(file.path.c_str(), 1, DRF_EXCELLON);
    inpmirrmode = 3;
    readdrl(file.path.c_str(), 2, DRF_EXCELLON);
    for (int t = 0; t < dtabn; t++) {
        const drill_tool &d = dtabl[t];
        if (d.hsetbn != drlsetn || d.psetbn != drlsetn)
            abort();
        for (int k = 1; k < d.hsetbn; k++)
            if (d.hsetb[k] < d.hsetb[k - 1] || d.psetb[k] < d.psetb[k - 1])
                abort();
        for (int i = 0; i < d.pathn; i++)
            if (d.pathcnt[i] < 1 || d.pathcomp[i] < 40 || d.pathcomp[i] > 42)
                abort();
    }
    std::string out = file.path + ".out";
    writedrl(out.c_str(), 1, DRF_EXCELLON, 0);
    writedrl(out.c_str(), 2, DRF_EXCELLON, 1);
    writedrl(out.c_str(), 1, DRF_SIEBMEIER, 0);
    unlink(out.c_str());
    cv_freeall();
    return 0;
}
