// Any bytes as a Sieb & Meier tool table file and, from the same bytes, as a
// drill tape. Nothing may crash or leak; every tool has a positive number and
// diameter, and the holes stay with the tools of the table.
#include <stdint.h>
#include <stdlib.h>

#include "camview/cvdrill.h"
#include "camview/cvmodel.h"
#include "fuzz/fuzzfile.h"

using namespace camview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cv_freeall();
    cv_initsettings();
    FuzzFile file(data, size, ".txt");
    readsmtools(file.path.c_str());
    for (int t = 0; t < dtabn; t++)
        if (dtabl[t].number <= 0 || !(dtabl[t].diameter > 0))
            abort();
    int tools = dtabn;
    readdrl(file.path.c_str(), 0, DRF_SIEBMEIER);
    if (dtabn != tools)
        abort();
    cv_freeall();
    return 0;
}
