// Any bytes, opened as a design file and, as a second copy, as the library
// file of a packing run: its plan netlists (class 901), part name lists
// (850), logical library entries (900), physical pin lists (902), layout
// parts (101) and packager information elements (201) go through the
// packager's readers, the packing and the writer of class 201. Bad data
// may fail the run; nothing may crash, leak or hang.
#include <stdint.h>

#include <string>

#include "base/fileacc.h"
#include "fuzz/fuzzfile.h"
#include "packager/pack.h"

namespace {

void quiet(void *, const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFile des(data, size), lib(data, size);
    packager::pk_reset();
    packager::pk_setoutput(quiet, nullptr);
    const char *path = des.path.c_str();
    for (const auto &n : fuzzkeynames(path, PK_CLPACKINFO, 4)) {
        packager::initliststat();
        packager::readcass(path, n.c_str());
    }
    packager::initliststat();
    if (packager::pk_setfiles(path, lib.path.c_str()) == 0 && packager::getdesnames() == 0 &&
        packager::readcass(path, "board") == 0 && packager::packall() == 0)
        packager::writecass(path, "board");
    packager::pk_reset();
    f_reset();
    return 0;
}
