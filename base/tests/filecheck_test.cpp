// The file checker: a clean file of keys, records and free lists passes, and
// each kind of damage is reported with its kind and block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "base/filesys.h"
#include "base/tests/dbbytes.h"
#include "base/tests/dbcheck.h"
#include "base/tests/testdir.h"

namespace {

class FileCheck : public ::testing::Test {
protected:
    TestDir dir;
    std::string path = dir.file("c.ddb");
    void TearDown() override
    {
        d_reset();
        d_checkreset();
    }
};

struct Layout {
    std::vector<int32_t> recs;   // record of key i
    int32_t leaf;                // a leaf node
    int32_t datablock;           // first data block of a long record
    int32_t subblock;            // a sub-block block that is in a free list
    int k;                       // its list
};

// 40 keys of class 100, each naming a record of 0 to 1560 bytes, and blocks
// on the free list: every kind of block the file can hold.
Layout build(const std::string &path)
{
    Layout l{};
    int h = d_creat(path.c_str());
    d_setkeyclass(h, 100);
    for (int i = 0; i < 40; i++) {
        d_putstart(h);
        for (int j = 0; j < i * 40; j++)
            d_putchar(h, j);
        int32_t a = d_putend(h);
        l.recs.push_back(a);
        char name[16];
        snprintf(name, sizeof name, "key%02d", i);
        d_inskey(h, name, a);
    }
    d_erase(h, l.recs[30]);   // its blocks go to the free list
    d_delkey(h, "key30");
    d_close(h);
    auto f = readbytes(path);
    for (int32_t n = 1; n < get32(f, HB_BLOCKCOUNT); n++) {
        size_t b = 512 * static_cast<size_t>(n);
        if (f[b + 511] == 254 && get32(f, b) == -1)
            l.leaf = n;
    }
    l.datablock = l.recs[35] >> 5;
    for (int k = 0; k < 31; k++)
        if (get32(f, HB_FREERUNS + 4 * k) != -1) {
            l.k = k;
            l.subblock = get32(f, HB_FREERUNS + 4 * k) >> 5;
        }
    return l;
}

TEST_F(FileCheck, FindsEachKindOfDamage)
{
    Layout l = build(path);
    auto good = readbytes(path);
    ASSERT_GT(l.leaf, 0);
    ASSERT_GT(l.subblock, 0);
    ASSERT_EQ(good[512 * static_cast<size_t>(l.subblock) + 16 * 30 + 15] & 0x40, 0);   // slot 31 is free
    size_t leaf = 512 * static_cast<size_t>(l.leaf), sub = 512 * static_cast<size_t>(l.subblock);
    int32_t firstfree = get32(good, HB_FREERUNS + 4 * l.k) & 31;
    int32_t freeblock = get32(good, HB_FREEBLOCK);
    ASSERT_GT(freeblock, 0);
    using Patch = std::function<void(std::vector<unsigned char> &)>;
    const struct { const char *what; Patch patch; int kind; int32_t block; } damages[] = {
        {"a block nothing reaches",
         [](auto &f) { f.resize(f.size() + 512, 0); put32(f, HB_BLOCKCOUNT, get32(f, HB_BLOCKCOUNT) + 1); },
         DCHK_LOST, static_cast<int32_t>(good.size() / 512)},
        {"a key node on the free list", [&](auto &f) { put32(f, HB_FREEBLOCK, l.leaf); }, DCHK_DOUBLE, l.leaf},
        {"a data block of another type", [&](auto &f) { f[512 * static_cast<size_t>(l.datablock) + 511] = 254; },
         DCHK_TYPE, l.datablock},
        {"a free block of another type", [&](auto &f) { f[512 * static_cast<size_t>(freeblock) + 511] = 0; },
         DCHK_TYPE, freeblock},
        {"a slot in use that no record reaches", [&](auto &f) { f[sub + 16 * 30 + 15] |= 0x40; }, DCHK_LOST,
         l.subblock},
        {"a free list back link", [&](auto &f) { put32(f, sub + 16 * static_cast<size_t>(firstfree) + 4, 77); },
         DCHK_BAD, l.subblock},
        {"keys out of order", [&](auto &f) { f[leaf + 6 + 14] = 'z'; }, DCHK_BAD, l.leaf},
        {"a record length that does not fit",
         [&](auto &f) { put32(f, 512 * static_cast<size_t>(l.datablock) + 5, 40); }, DCHK_BAD, l.datablock},
        {"two keys naming one record", [&](auto &f) { put32(f, leaf + 6 + 4, get32(f, leaf + 6 + static_cast<size_t>(get16(f, leaf + 18)) + 4)); },
         DCHK_DOUBLE, -2},
        {"nonzero bytes after the entries", [&](auto &f) { f[leaf + 509] = 1; }, DCHK_BAD, l.leaf},
        {"keyopflag", [](auto &f) { put16(f, HB_KEYOPFLAG, 1); }, DCHK_BAD, -1},
    };
    int h = d_open(path.c_str(), 0);
    EXPECT_TRUE(fileclean(h));
    d_close(h);
    for (const auto &d : damages) {
        SCOPED_TRACE(d.what);
        auto bad = good;
        d.patch(bad);
        writebytes(path, bad);
        h = d_open(path.c_str(), 0);
        ASSERT_GE(h, 0);
        EXPECT_GT(d_check(h, nullptr), 0);
        bool found = false;
        for (int i = 0; i < d_checkcount(); i++)
            if (d_checkkind(i) == d.kind && (d.block == -2 || d_checkblock(i) == d.block))
                found = true;
        std::string all;
        for (int i = 0; i < d_checkcount(); i++)
            all += std::string("\n  ") + d_checkmsg(i);
        EXPECT_TRUE(found) << all;
        d_close(h);
    }
}

// Raw blocks of a caller are lost unless the caller says they are its own;
// records held elsewhere than in keys are named to the checker.
TEST_F(FileCheck, RawBlocksAndRecordsOutsideKeys)
{
    int h = d_creat(path.c_str());
    int32_t raw = d_alloc(h);
    ASSERT_EQ(d_putstart(h), 0);
    ASSERT_EQ(d_putchar(h, 'x'), 0);
    int32_t rec = d_putend(h);
    EXPECT_EQ(d_check(h, nullptr), 2);   // the raw block and the record's block
    int32_t recs[] = {rec};
    d_checkopt o = {nullptr, nullptr, nullptr, recs, 1, 1};
    EXPECT_TRUE(fileclean(h, &o));
    o.rawok = 0;
    EXPECT_EQ(d_check(h, &o), 1);
    EXPECT_EQ(d_checkkind(0), DCHK_LOST);
    EXPECT_EQ(d_checkblock(0), raw);
    EXPECT_EQ(d_check(99, nullptr), -1);
    EXPECT_EQ(d_errstat, 7);
}

} // namespace
