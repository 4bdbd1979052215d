// Any bytes as a Gerber file of the CAM view, read twice (mirrored the second
// time) as two data sets. Nothing may crash or leak, and the model keeps its
// invariants: every line string has a start point, point kinds are 0..2,
// arcs are followed by an end point, and the set boundaries ascend.
#include <stdint.h>
#include <stdlib.h>

#include "base/memalloc.h"
#include "camview/cvgerber.h"
#include "camview/cvmodel.h"
#include "fuzz/fuzzfile.h"

using namespace camview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cv_freeall();
    cv_initsettings();
    cv_gbreset();
    if (alcinigbdatatab() != 0)
        abort();
    initgbmasktab();
    FuzzFile file(data, size, ".gbr");
    readgbset(file.path.c_str(), 0, 0);
    inpmirrmode = 3;
    readgbset(file.path.c_str(), 1, 1);
    for (int d = 0; d < CV_DCODES; d++) {
        const dcode_record *r = aper[d];
        if (r->linen != r->pcntn || r->lsetbn != gbsetn || r->fsetbn != gbsetn)
            abort();
        for (int k = 1; k < r->lsetbn; k++)
            if (r->lsetb[k] < r->lsetb[k - 1] || r->fsetb[k] < r->fsetb[k - 1])
                abort();
        for (int i = 0; i < r->linen; i++) {
            if (r->pcnt[i] < 1)
                abort();
            for (int p = 0; p < r->pcnt[i]; p++)
                if (r->lines[i][p].kind > 2 || (r->lines[i][p].kind != 0 && p == r->pcnt[i] - 1))
                    abort();
        }
    }
    cv_freeall();
    return 0;
}
