// CRC-32, table driven with four tables so that four bytes are folded per
// step; the tables are built on first use. See chksum.h.
#include "base/chksum.h"

static uint32_t cktab[4][256];
static int ckready;

static void ckbuild()
{
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        cktab[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++)
        for (int t = 1; t < 4; t++)
            cktab[t][i] = cktab[0][cktab[t - 1][i] & 0xFF] ^ (cktab[t - 1][i] >> 8);
    ckready = 1;
}

uint32_t ck_crc32(uint32_t crc, const void *data, size_t n)
{
    if (!ckready)
        ckbuild();
    const unsigned char *p = static_cast<const unsigned char *>(data);
    uint32_t c = ~crc;
    while (n >= 4) {
        c ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        c = cktab[3][c & 0xFF] ^ cktab[2][(c >> 8) & 0xFF] ^ cktab[1][(c >> 16) & 0xFF] ^
            cktab[0][c >> 24];
        p += 4;
        n -= 4;
    }
    while (n--)
        c = cktab[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}
