// Data records: the piece and slot layout of the edge sizes, the choice of
// free sub-block lists, addresses that start no record, the call order,
// failed write steps, damaged pieces, and random records against a model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "base/filesys.h"
#include "base/tests/dbbytes.h"
#include "base/tests/dbcheck.h"
#include "base/tests/testdir.h"

namespace {

class DataRec : public ::testing::Test {
protected:
    TestDir dir;
    std::string path = dir.file("d.ddb");
    void TearDown() override
    {
        d_reset();
        d_checkreset();
    }
};

std::vector<unsigned char> pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<unsigned char>(i * 7 + seed * 13 + (i >> 8));
    return v;
}

int32_t putrec(int h, const std::vector<unsigned char> &v)
{
    if (d_putstart(h) != 0)
        return -1;
    for (unsigned char c : v)
        if (d_putchar(h, c) != 0)
            return -1;
    return d_putend(h);
}

// The record's bytes; a read that fails gives the bytes read so far and
// leaves its status.
std::vector<unsigned char> getrec(int h, int32_t addr, int *status = nullptr)
{
    std::vector<unsigned char> v;
    int32_t len = d_getstart(h, addr);
    if (len < 0) {
        if (status)
            *status = d_errstat;
        return v;
    }
    for (int32_t i = 0; i < len; i++) {
        int c = d_getchar(h);
        if (c < 0) {
            if (status)
                *status = d_errstat;
            return v;
        }
        v.push_back(static_cast<unsigned char>(c));
    }
    if (status)
        *status = d_getchar(h) == -1 && d_errstat == 131 ? 0 : -1;
    d_getend(h);
    return v;
}

d_checkopt recordsopt(const std::vector<int32_t> &addrs)
{
    return d_checkopt{nullptr, nullptr, nullptr, addrs.data(), static_cast<int>(addrs.size()), 0};
}

// Slot helpers on file bytes.
int slotinuse(const std::vector<unsigned char> &f, int32_t blk, int s)
{
    size_t b = 512 * static_cast<size_t>(blk);
    return s == 31 ? (f[b + 16 * 30 + 15] >> 6) & 1 : f[b + 16 * s + 15] >> 7;
}

// Each size's layout as the format defines it: content of length + 4 bytes
// in 506-byte pieces, a last piece over 465 bytes in a data block, else in
// ceil(n / 15) slots of a new sub-block block, whose other 32 - c slots go
// to free list 31 - c.
TEST_F(DataRec, PiecesAndSlotsOfTheEdgeSizes)
{
    const struct { int size, blocks, slots; } cases[] = {
        {0, 0, 1}, {1, 0, 1}, {11, 0, 1}, {12, 0, 2}, {14, 0, 2}, {15, 0, 2}, {16, 0, 2},
        {461, 0, 31}, {462, 1, 0}, {502, 1, 0}, {503, 1, 1}, {506, 1, 1}, {507, 1, 1},
        {967, 1, 31}, {968, 2, 0}, {1008, 2, 0}, {1009, 2, 1}, {3000, 6, 0}, {2686, 5, 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        int h = d_creat(path.c_str());
        auto data = pattern(static_cast<size_t>(c.size), static_cast<unsigned>(c.size));
        int32_t addr = putrec(h, data);
        ASSERT_GE(addr, 0);
        ASSERT_EQ(d_flush(h), 0);
        auto f = readbytes(path);
        // Data blocks: slot 0, first-piece byte, the length, the content.
        int32_t a = addr;
        int blocks = 0;
        size_t done = 0;
        while (a >= 0 && (a & 31) == 0 && f[512 * static_cast<size_t>(a >> 5) + 511] == 253) {
            size_t b = 512 * static_cast<size_t>(a >> 5);
            EXPECT_EQ(f[b + 4], blocks == 0 ? 1 : 0);
            size_t from = b + 5;
            if (blocks == 0) {
                EXPECT_EQ(get32(f, from), c.size);
                from += 4;
            }
            size_t n = std::min(b + 511 - from, data.size() - done);
            EXPECT_TRUE(std::equal(f.begin() + static_cast<long>(from), f.begin() + static_cast<long>(from + n),
                                   data.begin() + static_cast<long>(done)));
            done += n;
            blocks++;
            a = get32(f, b);
        }
        EXPECT_EQ(blocks, c.blocks);
        int slots = 0;
        if (c.slots) {
            // The tail: a new sub-block block, from slot 0 up.
            ASSERT_EQ(a & 31, 0);
            int32_t blk = a >> 5;
            ASSERT_EQ(f[512 * static_cast<size_t>(blk) + 511], 252);
            for (int s = 0; s < 32; s++)
                slots += slotinuse(f, blk, s);
            EXPECT_EQ(get32(f, HB_FREERUNS + 4 * (31 - c.slots)), blk * 32 + c.slots);
            if (c.blocks == 0) {
                EXPECT_EQ(get32(f, 512 * static_cast<size_t>(blk)), c.size);
            }
        } else {
            EXPECT_EQ(a, -1);
        }
        EXPECT_EQ(slots, c.slots);
        if (c.size == 0) {   // the one slot holds only the zero length
            EXPECT_EQ(std::vector<unsigned char>(f.begin() + 512 * (addr >> 5), f.begin() + 512 * (addr >> 5) + 15),
                      std::vector<unsigned char>(15, 0));
        }

        int st = -2;
        EXPECT_EQ(getrec(h, addr, &st), data);
        EXPECT_EQ(st, 0);
        std::vector<int32_t> live = {addr};
        auto o = recordsopt(live);
        EXPECT_TRUE(fileclean(h, &o));
        ASSERT_EQ(d_erase(h, addr), 0);
        EXPECT_TRUE(fileclean(h));
        ASSERT_EQ(d_close(h), 0);
        f = readbytes(path);
        for (int k = 0; k < 31; k++)
            EXPECT_EQ(get32(f, HB_FREERUNS + 4 * k), -1);
    }
}

// A tail of c slots takes the block of the list for exactly c free slots,
// else of the next larger list, else a new block; erasing puts a block at
// the head of the list for its new count, and a block with no record left
// back on the free block list.
TEST_F(DataRec, TailsTakeTheSmallestListThatFits)
{
    int h = d_creat(path.c_str());
    auto runs = [&] {
        d_flush(h);
        auto f = readbytes(path);
        std::map<int, int32_t> r;
        for (int k = 0; k < 31; k++)
            if (get32(f, HB_FREERUNS + 4 * k) != -1)
                r[k] = get32(f, HB_FREERUNS + 4 * k);
        return r;
    };
    using Runs = std::map<int, int32_t>;
    // Lengths: 0 -> 1 slot, 30 -> 3, 441 -> 30, 20 -> 2, 416 -> 28.
    int32_t a = putrec(h, pattern(0, 1));
    EXPECT_EQ(a, 32);                     // block 1, slot 0
    EXPECT_EQ(runs(), (Runs{{30, 33}}));  // 31 free from slot 1
    int32_t b = putrec(h, pattern(30, 2));
    EXPECT_EQ(b, 33);                     // from list 30: nothing smaller fits
    EXPECT_EQ(runs(), (Runs{{27, 36}}));
    int32_t c = putrec(h, pattern(441, 3));
    EXPECT_EQ(c, 64);                     // lists 29 and 30 empty: a new block 2
    EXPECT_EQ(runs(), (Runs{{1, 94}, {27, 36}}));
    int32_t d = putrec(h, pattern(20, 4));
    EXPECT_EQ(d, 94);                     // list 1 holds exactly two free slots
    EXPECT_EQ(runs(), (Runs{{27, 36}}));
    int32_t e = putrec(h, pattern(416, 5));
    EXPECT_EQ(e, 36);
    EXPECT_EQ(runs(), Runs{});
    std::vector<int32_t> live = {a, b, c, d, e};
    auto o = recordsopt(live);
    EXPECT_TRUE(fileclean(h, &o));

    ASSERT_EQ(d_erase(h, b), 0);
    EXPECT_EQ(runs(), (Runs{{2, 33}}));
    ASSERT_EQ(d_erase(h, d), 0);
    EXPECT_EQ(runs(), (Runs{{1, 94}, {2, 33}}));
    ASSERT_EQ(d_erase(h, a), 0);
    EXPECT_EQ(runs(), (Runs{{1, 94}, {3, 32}}));
    live = {c, e};
    o = recordsopt(live);
    EXPECT_TRUE(fileclean(h, &o));
    ASSERT_EQ(d_erase(h, e), 0);          // block 1 has no record left
    EXPECT_EQ(runs(), (Runs{{1, 94}}));
    ASSERT_EQ(d_erase(h, c), 0);
    EXPECT_EQ(runs(), Runs{});
    EXPECT_TRUE(fileclean(h));
    ASSERT_EQ(d_close(h), 0);
    auto f = readbytes(path);
    EXPECT_EQ(get32(f, HB_FREEBLOCK), 2);
    EXPECT_EQ(get32(f, 2 * 512), 1);
}

TEST_F(DataRec, AddressesThatStartNoRecord)
{
    int h = d_creat(path.c_str());
    ASSERT_EQ(d_inskey(h, "key", 5), 0);  // a key node in block 1
    auto longrec = pattern(2000, 1), shortrec = pattern(100, 2);
    int32_t l = putrec(h, longrec);
    int32_t s = putrec(h, shortrec);
    ASSERT_EQ(d_flush(h), 0);
    auto f = readbytes(path);
    int32_t second = get32(f, 512 * static_cast<size_t>(l >> 5));
    int32_t blocks = get32(f, HB_BLOCKCOUNT);
    int32_t freed = d_alloc(h);
    ASSERT_EQ(d_free(h, freed), 0);
    const struct { const char *what; int32_t addr; } bad[] = {
        {"second data block", second}, {"data block with a slot", l + 3}, {"inside a chain", s + 1},
        {"free slot", s + 7}, {"negative", -1}, {"past the end", blocks * 32}, {"header", 0},
        {"key node", 32}, {"free block", freed * 32},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(d_getstart(h, b.addr), -1);
        EXPECT_EQ(d_errstat, 7);
        EXPECT_EQ(d_erase(h, b.addr), -1);
        EXPECT_EQ(d_errstat, 7);
    }
    // None of them harmed the state or the file.
    int st = -2;
    EXPECT_EQ(getrec(h, l, &st), longrec);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(getrec(h, s), shortrec);
    std::vector<int32_t> live = {l, s};
    d_checkopt o = {nullptr, nullptr, nullptr, live.data(), 2, 0};
    o.isrecord = norecords;
    EXPECT_TRUE(fileclean(h, &o));

    // After the last byte: 131, again 131, and the reading ends normally.
    ASSERT_EQ(d_getstart(h, s), 100);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(d_getchar(h), shortrec[static_cast<size_t>(i)]);
    EXPECT_EQ(d_getchar(h), -1);
    EXPECT_EQ(d_errstat, 131);
    EXPECT_EQ(d_getchar(h), -1);
    EXPECT_EQ(d_errstat, 131);
    EXPECT_EQ(d_getend(h), 0);
}

TEST_F(DataRec, EachCallNeedsItsState)
{
    int h = d_creat(path.c_str());
    int32_t a = putrec(h, pattern(10, 1));
    // Idle: only the starts.
    EXPECT_EQ(d_putchar(h, 1), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_putend(h), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_getchar(h), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_getend(h), -1);
    EXPECT_EQ(d_errstat, 7);
    // Writing.
    ASSERT_EQ(d_putstart(h), 0);
    EXPECT_EQ(d_putstart(h), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_getstart(h, a), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_erase(h, a), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_getchar(h), -1);
    EXPECT_EQ(d_errstat, 7);
    ASSERT_GE(d_putend(h), 0);
    // Reading.
    ASSERT_EQ(d_getstart(h, a), 10);
    EXPECT_EQ(d_putstart(h), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_putchar(h, 1), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_erase(h, a), -1);
    EXPECT_EQ(d_errstat, 7);
    // A flush ends the reading.
    ASSERT_EQ(d_flush(h), 0);
    EXPECT_EQ(d_getchar(h), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_putstart(h), 0);
    ASSERT_GE(d_putend(h), 0);
    // Bad handles; a read-only handle reads but neither writes nor erases.
    EXPECT_EQ(d_putstart(20), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_getchar(-1), -1);
    EXPECT_EQ(d_errstat, 7);
    ASSERT_EQ(d_close(h), 0);
    h = d_open(path.c_str(), 0);
    EXPECT_EQ(d_putstart(h), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_erase(h, a), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(getrec(h, a), pattern(10, 1));
}

// A write step that fails leaves state -1: the handle refuses every new
// operation with 6, and so does the file once closed and opened again. A
// file closed in the middle of writing opens the same way; one closed in the
// middle of reading does not.
TEST_F(DataRec, AFailedWriteStepRefusesFurtherOperations)
{
    int h = d_creat(path.c_str());
    int32_t a = putrec(h, pattern(50, 1));
    ASSERT_EQ(d_flush(h), 0);
    ASSERT_EQ(d_putstart(h), 0);
    for (int i = 0; i < 502; i++)   // fills the first piece without a write
        ASSERT_EQ(d_putchar(h, i), 0);
    d_setwritefail(0);
    EXPECT_EQ(d_putchar(h, 1), -1);
    EXPECT_EQ(d_errstat, 3);
    d_setwritefail(-1);
    EXPECT_EQ(d_putchar(h, 1), -1);
    EXPECT_EQ(d_errstat, 7);
    EXPECT_EQ(d_putstart(h), -1);
    EXPECT_EQ(d_errstat, 6);
    EXPECT_EQ(d_getstart(h, a), -1);
    EXPECT_EQ(d_errstat, 6);
    EXPECT_EQ(d_erase(h, a), -1);
    EXPECT_EQ(d_errstat, 6);
    ASSERT_EQ(d_close(h), 0);
    EXPECT_EQ(readbytes(path)[HB_DATAOPSTATE], 0xff);
    h = d_open(path.c_str(), 1);
    EXPECT_EQ(d_putstart(h), -1);
    EXPECT_EQ(d_errstat, 6);
    d_close(h);

    int g = d_creat(dir.file("g.ddb").c_str());
    a = putrec(g, pattern(50, 1));
    ASSERT_EQ(d_getstart(g, a), 50);
    ASSERT_EQ(d_close(g), 0);
    g = d_open(dir.file("g.ddb").c_str(), 1);
    EXPECT_EQ(getrec(g, a), pattern(50, 1));
    ASSERT_EQ(d_putstart(g), 0);
    ASSERT_EQ(d_close(g), 0);
    g = d_open(dir.file("g.ddb").c_str(), 1);
    EXPECT_EQ(d_getstart(g, a), -1);
    EXPECT_EQ(d_errstat, 6);
}

// Damage met after the first piece gives 6, ends a reading (state 0) and
// leaves an erasure at -1.
TEST_F(DataRec, DamagedLaterPiecesGiveStatus6)
{
    int h = d_creat(path.c_str());
    auto data = pattern(1200, 3);        // two data blocks and a tail of 13 slots
    int32_t a = putrec(h, data);
    int32_t other = putrec(h, pattern(40, 4));   // shares the tail's block
    ASSERT_EQ(d_close(h), 0);
    auto good = readbytes(path);
    size_t b1 = 512 * static_cast<size_t>(a >> 5);
    int32_t second = get32(good, b1);
    size_t b2 = 512 * static_cast<size_t>(second >> 5);
    int32_t tail = get32(good, b2);
    size_t t = 512 * static_cast<size_t>(tail >> 5) + 16 * static_cast<size_t>(tail & 31);
    int32_t blocks = get32(good, HB_BLOCKCOUNT);
    // erase: whether an erasure meets the damage (a chain that ends early
    // looks like a shorter tail to it).
    const struct { const char *what; size_t off; int width; int32_t value; bool erase; } damages[] = {
        {"second piece not a data block", b2 + 511, 1, 254, true},
        {"second piece marked first", b2 + 4, 1, 1, true},
        {"link past the end", b1, 4, blocks * 32, true},
        {"link to a data block with a slot", b1, 4, second + 1, true},
        {"link into the tail chain", b2, 4, tail + 1, true},
        {"chain link 40", t + 15, 1, 0x80 | 40, true},
        {"chain link backwards", t + 16 + 15, 1, 0x80 | (tail & 31), true},
        {"chain link to a free slot", t + 16 * 3 + 15, 1, 0x80 | 30, true},
        {"chain ends early", t + 16 * 4 + 15, 1, 0x80 | 63, false},
    };
    for (const auto &d : damages) {
        SCOPED_TRACE(d.what);
        auto bad = good;
        putn(bad, d.off, d.width, d.value);
        writebytes(path, bad);
        h = d_open(path.c_str(), 1);
        ASSERT_GE(h, 0);
        int st = -2;
        auto got = getrec(h, a, &st);
        EXPECT_EQ(st, 6);
        EXPECT_LT(got.size(), data.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
        EXPECT_EQ(getrec(h, other), pattern(40, 4));   // the failed read ended
        std::vector<int32_t> live = {a, other};
        auto o = recordsopt(live);
        EXPECT_GT(d_check(h, &o), 0);
        if (d.erase) {
            EXPECT_EQ(d_erase(h, a), -1);
            EXPECT_EQ(d_errstat, 6);
            EXPECT_EQ(d_putstart(h), -1);
            EXPECT_EQ(d_errstat, 6);
        }
        d_close(h);
    }
}

// Free-list links that do not point back are damage, found both when a
// tail takes a block from its list and when an erasure takes it out.
TEST_F(DataRec, BrokenFreeListsGiveStatus6)
{
    int h = d_creat(path.c_str());
    int32_t a = putrec(h, pattern(20, 1));   // block 1, two slots; 30 free: list 29
    ASSERT_EQ(d_close(h), 0);
    auto good = readbytes(path);
    int32_t head = get32(good, HB_FREERUNS + 4 * 29);
    ASSERT_EQ(head, 32 + 2);
    size_t first = 512 + 16 * 2;
    const struct { const char *what; size_t off; int32_t value; } damages[] = {
        {"list head with a predecessor", first + 4, 99 * 32},
        {"forward link to itself", first, head},
    };
    for (const auto &d : damages) {
        SCOPED_TRACE(d.what);
        auto bad = good;
        put32(bad, d.off, d.value);
        writebytes(path, bad);
        h = d_open(path.c_str(), 1);
        EXPECT_EQ(d_erase(h, a), -1);
        EXPECT_EQ(d_errstat, 6);
        d_close(h);
        writebytes(path, bad);
        h = d_open(path.c_str(), 1);
        EXPECT_EQ(putrec(h, pattern(400, 3)), -1);   // 27 slots: from list 29
        EXPECT_EQ(d_errstat, 6);
        d_close(h);
    }
}

// Random records of up to 20,000 bytes written, read back and erased in
// random order against a map; the checker runs after every batch.
TEST_F(DataRec, RandomRecordsRoundTrip)
{
    std::mt19937 rnd(99);
    // A second handle, on another file, reads a record while the first
    // writes, as a copy from one file to another does.
    std::string other = dir.file("other.ddb");
    int r2 = d_creat(other.c_str());
    auto otherrec = pattern(5000, 77);
    int32_t oa = putrec(r2, otherrec);
    int h = d_creat(path.c_str());
    std::map<int32_t, std::vector<unsigned char>> model;
    for (int op = 0; op < 3000; op++) {
        if (model.empty() || rnd() % 100 < 55) {
            size_t n = rnd() % 4 == 0 ? rnd() % 20001 : rnd() % 600;
            auto v = pattern(n, static_cast<unsigned>(op));
            ASSERT_EQ(d_putstart(h), 0);
            for (size_t i = 0; i < v.size(); i++) {
                ASSERT_EQ(d_putchar(h, v[i]), 0);
                if (i == v.size() / 2 && op % 50 == 0) {
                    ASSERT_EQ(getrec(r2, oa), otherrec);
                }
            }
            int32_t a = d_putend(h);
            ASSERT_GE(a, 0);
            ASSERT_EQ(model.count(a), 0u);
            model[a] = v;
        } else {
            auto it = model.begin();
            std::advance(it, static_cast<long>(rnd() % model.size()));
            ASSERT_EQ(getrec(h, it->first), it->second);
            ASSERT_EQ(d_erase(h, it->first), 0);
            model.erase(it);
        }
        if ((op + 1) % 250 == 0) {
            SCOPED_TRACE(op);
            std::vector<int32_t> live;
            for (const auto &kv : model) {
                live.push_back(kv.first);
                ASSERT_EQ(getrec(h, kv.first), kv.second);
            }
            auto o = recordsopt(live);
            ASSERT_TRUE(fileclean(h, &o));
        }
    }
    for (const auto &kv : model)
        ASSERT_EQ(d_erase(h, kv.first), 0);
    EXPECT_TRUE(fileclean(h));
    d_close(r2);
    ASSERT_EQ(d_close(h), 0);
    auto f = readbytes(path);
    int32_t blocks = get32(f, HB_BLOCKCOUNT), nfree = 0;
    for (int32_t n = get32(f, HB_FREEBLOCK); n != -1 && nfree < blocks; n = get32(f, 512 * static_cast<size_t>(n)))
        nfree++;
    EXPECT_EQ(nfree, blocks - 1);
}

} // namespace
