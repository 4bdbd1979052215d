// Any bytes as the font file of a program directory, read through the
// schematic's font reader: the font "standard" and every class 400 element
// that the key tree names are loaded, and every loaded font draws a text of
// all character codes with the bar in every quarter turn, mirrored and not,
// and at a slant. A refused load must leave no font loaded; a loaded one
// must hold what its slots say. Nothing may crash, leak or hang.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filesys.h"
#include "fuzz/fuzzfile.h"
#include "schematic/capfont.h"
#include "schematic/capkern.h"

namespace {

const int kMaxNames = 16;       // names read from the key tree; it may cycle

int count(void *ctx, double, double, double, double)
{
    ++*static_cast<long *>(ctx);
    return 0;
}

void load(const char *name)
{
    using namespace schematic;
    if (c_readfont(name) != 0) {
        if (fontcharcnt != 0 || fontname[0] || fontbuffer)
            abort();
        return;
    }
    if (strcmp(fontname, name) != 0 || fontcharcnt < 1 || fontcharcnt > CAP_FONTMAXCHAR)
        abort();
    char text[259] = "?/";
    for (int c = 1; c < 256; c++)
        text[c + 1] = static_cast<char>(c);
    text[257] = '\0';
    long lines = 0;
    for (double a : {0.0, 1.5707963267948966, 3.141592653589793, 4.71238898038469, 2.5})
        for (int mirror = 0; mirror < 2; mirror++)
            if (c_vecttext(10.0, -20.0, a, mirror, 0.75, text, count, &lines) != 0)
                abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzProgDir dir(data, size, CAP_FONTFILE, "capfont");
    schematic::ci_initfont();
    load("standard");
    load("standard");
    for (const auto &n : fuzzkeynames(dir.file.c_str(), CAP_FONTCLASS, kMaxNames)) {
        load(n.c_str());
        load(n.c_str());
    }
    schematic::ci_initfont();
    f_reset();
    d_reset();
    return 0;
}
