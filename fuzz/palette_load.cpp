// Any bytes as the palette file "kvb.col": the colour lines that parse
// replace palette entries in order, each component 0..255, and the raster
// operation of function 2 is one of the sixteen codes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "graphics/mwingraf_int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char pal[16][3];
    memcpy(pal, gr_truepal, sizeof pal);
    int len = size > 100000 ? 100000 : (int)size;
    int rop = gr_parsepal(reinterpret_cast<const char *>(data), len, pal);
    if (rop < 0 || rop > 15)
        abort();
    return 0;
}
