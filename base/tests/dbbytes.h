// Test helpers: a database file as bytes, read and patched outside the
// record layer, and its little-endian fields.
#ifndef BASE_TESTS_DBBYTES_H
#define BASE_TESTS_DBBYTES_H

#include <stdint.h>
#include <stdio.h>
#include <random>
#include <string>
#include <vector>

inline std::vector<unsigned char> readbytes(const std::string &path)
{
    std::vector<unsigned char> v;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return v;
    int c;
    while ((c = fgetc(f)) != EOF)
        v.push_back(static_cast<unsigned char>(c));
    fclose(f);
    return v;
}

inline void writebytes(const std::string &path, const std::vector<unsigned char> &v)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(v.data(), 1, v.size(), f);
    fclose(f);
}

inline void put32(std::vector<unsigned char> &b, size_t off, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b[off + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

inline void put16(std::vector<unsigned char> &b, size_t off, int v)
{
    b[off] = static_cast<unsigned char>(v);
    b[off + 1] = static_cast<unsigned char>(v >> 8);
}

inline int32_t get32(const std::vector<unsigned char> &b, size_t off)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; i++)
        u |= static_cast<uint32_t>(b[off + i]) << (8 * i);
    return static_cast<int32_t>(u);
}

inline int get16(const std::vector<unsigned char> &b, size_t off)
{
    return static_cast<int16_t>(b[off] | b[off + 1] << 8);
}

// Writes a field of 1, 2 or 4 bytes.
inline void putn(std::vector<unsigned char> &b, size_t off, int width, int32_t v)
{
    if (width == 1)
        b[off] = static_cast<unsigned char>(v);
    else if (width == 2)
        put16(b, off, v);
    else
        put32(b, off, v);
}

// Seeds of fuzz corpora: `copies` files "mutated-<i><ext>" in dir, each b
// with `changes` bytes after the file header set at random (seeded).
inline void writemutated(const std::string &dir, const std::vector<unsigned char> &b, unsigned seed,
                         int copies, int changes, const char *ext)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < copies; i++) {
        std::vector<unsigned char> m = b;
        for (int k = 0; k < changes; k++)
            m[512 + rng() % (m.size() - 512)] = static_cast<unsigned char>(rng());
        char name[64];
        snprintf(name, sizeof name, "/mutated-%d%s", i, ext);
        writebytes(dir + name, m);
    }
}

// Header fields by offset.
enum { HB_BLOCKCOUNT = 16, HB_FREEBLOCK = 20, HB_KEYROOT = 24, HB_FREERUNS = 28, HB_MODFLAG = 152,
       HB_KEYOPFLAG = 154, HB_DATAOPSTATE = 156 };

#endif
