// ASCII dump of the routing matrices: see rdump.h.
#include "router/testhost/rdump.h"

#include "router/rkern_int.h"

using namespace router;

// Tests run from low to high, so each range states only its upper bound. The exact codes 16, 64
// and 65 must be tested before the wider ranges that contain them.
char rh_cellchar(unsigned c)
{
    if (c == 0)
        return '.';
    if (c == 16)
        return ',';
    if (c < 64)
        return ':';
    if (c == 64)
        return 'P';
    if (c == 65)
        return 'V';
    if (c < 80)
        return 'p';
    // Indexed by code minus 80 for 80..88: 84 gives index 4, 'g', and 88 gives index 8, 'F'.
    static const char fixed[] = "X#CSggggF";
    if (c < 89)
        return fixed[c - 80];
    if (c < 96)
        return 'f';
    if (c < 128)
        return 't';
    if (c < 138)
        return (char)('0' + (c - 128));
    if (c < 192)
        return '*';
    return 'w';
}

std::string rh_dumplayer(int layer)
{
    std::string s;
    if (!rv_lmalcflag || layer < 0 || layer >= rv_siglays)
        return s;
    // Counts y down so that larger y prints higher up.
    for (int y = rv_ysize - 1; y >= 0; y--) {
        for (int x = 0; x < rv_xsize; x++)
            s += rh_cellchar(ru_getlmat(x, y, layer));
        s += '\n';
    }
    return s;
}

std::string rh_dumpall(void)
{
    std::string s;
    for (int l = 0; l < rv_siglays; l++) {
        s += "layer " + std::to_string(l) + "\n";
        s += rh_dumplayer(l);
    }
    return s;
}
