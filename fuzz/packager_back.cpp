// Any bytes as a design file after a layout save: the previous physical
// netlists (class 200) read for their net numbers, and a back-annotation
// of every layout element that has packager information (class 201),
// reading that element, the layout netlist and the part name lists (850)
// and writing them back. Bad data may fail the run; nothing may crash, leak
// or hang.
#include <stdint.h>

#include <string>

#include "base/fileacc.h"
#include "fuzz/fuzzfile.h"
#include "packager/pack.h"
#include "packager/packdlg.h"

namespace {

void quiet(void *, const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile des(data, size);
    packager::pk_reset();
    packager::pk_setoutput(quiet, nullptr);
    const char *path = des.path.c_str();
    for (const auto &n : fuzzkeynames(path, PK_CLNETLIST, 4)) {
        packager::initliststat();
        packager::readcon(path, n.c_str());
    }
    std::string list = des.path + ".ass";
    packager::pk_usemsgtab(packager::retro::rf_msgtab());
    for (const auto &n : fuzzkeynames(path, PK_CLPACKINFO, 4))
        packager::retro::rf_run(path, n.c_str(), list.c_str());
    unlink(list.c_str());
    packager::pk_reset();
    f_reset();
    return 0;
}
