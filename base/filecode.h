// Value encoding of element streams: how one integer, real, string or
// reference is laid out in bytes. Integers here are big-endian, unlike the
// little-endian integers of blocks, links and key nodes.
//
// Tagged format (format numbers 1 to 6), lead byte of each value:
//   lead byte    value                                           bytes after
//   0x00..0x7F   integer, 7-bit two's complement in bits 0..6    0
//   0x80..0xBF   integer, 14-bit: bits 0..5 of the lead, 1 byte  1
//   0xC0..0xDF   integer, 29-bit: bits 0..4 of the lead, 3 bytes 3
//   0xE0         integer, 32-bit                                 4
//   0xE2         real, IEEE 754 single precision                 4
//   0xE4         string: its bytes, then a zero byte             length + 1
//   0xE5         reference: an integer in one of the forms above 1..5
//   0xE6         open section                                    0
//   0xE7         close section                                   0
//   0xE1, 0xE3, 0xE8..0xFF are invalid lead bytes.
// The writer takes the shortest form by magnitude: |v| <= 63 one byte,
// |v| <= 8191 two, |v| < 2^28 four, else five; so -64 takes two bytes.
// Readers accept any form for any value.
//
//   63 -> 3F      -63 -> 41      -1 -> 7F      64 -> 80 40     -64 -> BF C0
//   8191 -> 9F FF                8192 -> C0 00 20 00
//   2^28 -> E0 10 00 00 00       1.0 -> E2 3F 80 00 00     "ab" -> E4 61 62 00
//
// Old format (format 0, read only): integers of one byte (0x00..0x7F) and
// two bytes (0x80..0xBF) as above, and four bytes 11xxxxxx + 3 bytes holding
// a 30-bit two's complement value; reals are four bytes with no lead byte,
// strings their bytes and a zero with no lead byte, a reference a bare
// integer. There are no sections.
#ifndef BASE_FILECODE_H
#define BASE_FILECODE_H

#include <float.h>
#include <stdint.h>
#include <string.h>

#define F_TAG_INT32 0xE0   // five-byte integer
#define F_TAG_REAL 0xE2
#define F_TAG_STR 0xE4
#define F_TAG_REF 0xE5
#define F_TAG_OPSECT 0xE6
#define F_TAG_CLSECT 0xE7
#define F_MAXINTLEN 5      // longest integer form

// Writes v in its shortest tagged form at p; returns the length (1 to 5).
inline int f_encint(unsigned char *p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    uint32_t mag = v < 0 ? 0u - u : u;
    if (mag <= 63) {
        p[0] = static_cast<unsigned char>(u & 0x7F);
        return 1;
    }
    if (mag <= 8191) {
        p[0] = static_cast<unsigned char>(0x80 | ((u >> 8) & 0x3F));
        p[1] = static_cast<unsigned char>(u);
        return 2;
    }
    if (mag < (1u << 28)) {
        p[0] = static_cast<unsigned char>(0xC0 | ((u >> 24) & 0x1F));
        p[1] = static_cast<unsigned char>(u >> 16);
        p[2] = static_cast<unsigned char>(u >> 8);
        p[3] = static_cast<unsigned char>(u);
        return 4;
    }
    p[0] = F_TAG_INT32;
    p[1] = static_cast<unsigned char>(u >> 24);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 8);
    p[4] = static_cast<unsigned char>(u);
    return 5;
}

// Length of the tagged integer that starts with lead byte b, 0 when b does
// not start an integer.
inline int f_intlen(unsigned b)
{
    return b < 0x80 ? 1 : b < 0xC0 ? 2 : b < 0xE0 ? 4 : b == F_TAG_INT32 ? 5 : 0;
}

// Length of an old-format integer that starts with b (every byte starts one).
inline int f_oldintlen(unsigned b)
{
    return b < 0x80 ? 1 : b < 0xC0 ? 2 : 4;
}

// Sign-extends the low `bits` bits of u.
inline int32_t f_signext(uint32_t u, int bits)
{
    return static_cast<int32_t>(u << (32 - bits)) >> (32 - bits);
}

// Decodes the tagged integer at p (f_intlen(p[0]) bytes, which must be > 0).
inline int32_t f_decint(const unsigned char *p)
{
    unsigned b = p[0];
    if (b < 0x80)
        return f_signext(b, 7);
    if (b < 0xC0)
        return f_signext((b & 0x3Fu) << 8 | p[1], 14);
    if (b < 0xE0)
        return f_signext((b & 0x1Fu) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                             static_cast<uint32_t>(p[2]) << 8 | p[3], 29);
    return static_cast<int32_t>(static_cast<uint32_t>(p[1]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 8 | p[4]);
}

// Decodes the old-format integer at p (f_oldintlen(p[0]) bytes).
inline int32_t f_decoldint(const unsigned char *p)
{
    unsigned b = p[0];
    if (b < 0xC0)
        return f_decint(p);
    return f_signext((b & 0x3Fu) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                         static_cast<uint32_t>(p[2]) << 8 | p[3], 30);
}

// The four big-endian bytes of x as a single-precision real (no lead byte).
// Magnitudes beyond the single range become infinities.
inline void f_encreal(unsigned char *p, double x)
{
    float f;
    if (x > FLT_MAX)
        f = __builtin_inff();
    else if (x < -FLT_MAX)
        f = -__builtin_inff();
    else
        f = static_cast<float>(x);
    uint32_t u;
    memcpy(&u, &f, 4);
    p[0] = static_cast<unsigned char>(u >> 24);
    p[1] = static_cast<unsigned char>(u >> 16);
    p[2] = static_cast<unsigned char>(u >> 8);
    p[3] = static_cast<unsigned char>(u);
}

inline double f_decreal(const unsigned char *p)
{
    uint32_t u = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                 static_cast<uint32_t>(p[2]) << 8 | p[3];
    float f;
    memcpy(&f, &u, 4);
    return f;
}

#endif
