// Any bytes as the CAM data file "cam.dat": every aperture table (class 500)
// it holds is loaded. Nothing may crash or leak; a loaded table keeps its
// invariants (valid or special rows, no D-code twice), and stored again it
// loads back to the same rows.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "fuzz/fuzzfile.h"

namespace {

void checktable()
{
    for (int i = 0; i < GBM_ROWS; i++) {
        const aperture_entry &e = gbmtab[i];
        if (e.dcode != -1 && (e.dcode < 10 || e.dcode > 999))
            abort();
        if (e.shape > GBM_RECT || e.mode > GBM_LINE)
            abort();
        if (e.shape == GBM_SPECIAL && (e.sizex != 0 || e.sizey != 0))
            abort();
        if (e.shape != GBM_SPECIAL && !(e.sizex > 0 && e.sizey > 0))
            abort();
        for (int j = 0; j < i; j++)
            if (e.dcode != -1 && gbmtab[j].dcode == e.dcode)
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    f_reset();
    initgbmasktab();
    FuzzFile file(data, size);
    for (const std::string &name : fuzzkeynames(file.path.c_str(), GBM_CLASS, 8)) {
        if (gbloadmasks(file.path.c_str(), name.c_str()) != 0)
            continue;
        checktable();
        aperture_entry before[GBM_ROWS];
        memcpy(before, gbmtab, sizeof before);
        std::string copy = file.path + ".copy";
        if (gbstoremasks(copy.c_str(), "t") == 0) {
            initgbmasktab();
            if (gbloadmasks(copy.c_str(), "t") != 0 || memcmp(before, gbmtab, sizeof before) != 0)
                abort();
        }
        unlink(copy.c_str());
    }
    f_reset();
    return 0;
}
