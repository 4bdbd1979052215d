// System calls of the block layer: blocks written under the write lock are
// held back and reach the file in runs, reads fetch runs ahead, so storing
// and loading elements and scanning tables cost far fewer calls than the
// blocks they touch; and what d_flush and d_close leave in the file is
// every block written, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/filesql.h"
#include "base/filesys.h"
#include "base/tests/dbbytes.h"
#include "base/tests/testdir.h"

namespace {

class FileIo : public ::testing::Test {
protected:
    TestDir dir;
    std::string path = dir.file("t.ddb");
    void TearDown() override
    {
        f_reset();
        d_reset();
    }
    long blocks() { return static_cast<long>(readbytes(path).size() / DDB_BLOCKSIZE); }
};

// Elements of the benchmark's sizes, stored into a new file and loaded in
// a shuffled order from a fresh handle: each costs at most a small part of
// one call per block (the old cost was at least one call per block, two for
// a new block; a small element loaded at random still reads its key node
// and its data blocks in one run more often than not).
TEST_F(FileIo, ElementsAreStoredAndLoadedInRunsOfBlocks)
{
    const struct {
        int count;
        int bytes;
        long perstore, perload;     // blocks per call at least
    } cases[] = {
        {400, 2048, 50, 1},         // loaded in a random order: few blocks per run
        {4, 1 << 20, 50, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string body(static_cast<size_t>(c.bytes), 'v');
        for (size_t i = 0; i < body.size(); i++)
            body[i] = static_cast<char>('a' + i * 7 % 26);
        long before = d_iocalls();
        ddb_handle h = f_open(path.c_str(), 2);
        ASSERT_GE(h, 0);
        for (int i = 0; i < c.count; i++) {
            ASSERT_EQ(f_storestart(h, 100, ("e" + std::to_string(i)).c_str(), 0), 0);
            ASSERT_EQ(f_storestr(h, body.c_str(), c.bytes), 0);
            ASSERT_EQ(f_end(h), 0);
        }
        ASSERT_EQ(f_close(h), 0);
        long stored = d_iocalls() - before, n = blocks();
        EXPECT_LE(stored * c.perstore, n) << stored << " calls for " << n << " blocks";

        std::vector<int> order(static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; i++)
            order[static_cast<size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(1));
        std::vector<char> back(static_cast<size_t>(c.bytes) + 1);
        before = d_iocalls();
        h = f_open(path.c_str(), 0);
        ASSERT_GE(h, 0);
        for (int i : order) {
            ASSERT_EQ(f_search(h, 100, ("e" + std::to_string(i)).c_str()), 0);
            f_loadbufmode(h, c.bytes > 4096);
            ASSERT_EQ(f_loadstr(h, back.data(), c.bytes), 0);
            ASSERT_EQ(memcmp(back.data(), body.data(), body.size()), 0);
            ASSERT_EQ(f_end(h), 0);
        }
        ASSERT_EQ(f_close(h), 0);
        long loaded = d_iocalls() - before;
        EXPECT_LE(loaded * c.perload, n) << loaded << " calls for " << n << " blocks";
        f_reset();
        d_reset();
    }
}

// A select without an index reads every row: in runs, not a call per row.
TEST_F(FileIo, ATableScanReadsItsRowsInRuns)
{
    ASSERT_EQ(fr_init(path.c_str(), 1), 0);
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table t (k integer, v string);", nullptr), 0);
    for (int k = 0; k < 1000; k++) {
        std::string s = "insert into t values (" + std::to_string(k) + ", 'row" + std::to_string(k) + "');";
        ASSERT_EQ(fr_sqlcmd(path.c_str(), s.c_str(), nullptr), 0);
    }
    long before = d_iocalls();
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "select from t where k + 0 = 4321;", nullptr), 0);
    long calls = d_iocalls() - before;
    EXPECT_LE(calls * 4, blocks()) << calls << " calls for " << blocks() << " blocks";
}

static std::vector<int32_t> scanned;

static int keepint(const char *, int32_t ival, double, int, int, const char *, const char *, int pos)
{
    if (pos == 1)
        scanned.push_back(ival);
    return 0;
}

// A scan longer than one batch, over rows of which some were deleted, gives
// every row once in row number order, as single steps would.
TEST_F(FileIo, AScanOverSeveralBatchesKeepsRowOrder)
{
    ASSERT_EQ(fr_init(path.c_str(), 1), 0);
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table t (k integer);", nullptr), 0);
    const int n = 4500;
    for (int k = 0; k < n; k++) {
        std::string s = "insert into t values (" + std::to_string((k * 7919) % n) + ");";
        ASSERT_EQ(fr_sqlcmd(path.c_str(), s.c_str(), nullptr), 0);
    }
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "delete from t where k < 10;", nullptr), 0);
    scanned.clear();
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "select from t where k + 0 >= 0;", keepint), 0);
    std::vector<int32_t> want;
    for (int k = 0; k < n; k++)
        if ((k * 7919) % n >= 10)
            want.push_back((k * 7919) % n);
    EXPECT_EQ(scanned, want);
}

static long delivered;

static int countvalues(const char *, int32_t, double, int, int, const char *, const char *, int)
{
    delivered++;
    return 0;
}

// A join looks each outer row's key up in the inner table's index: the
// index nodes, row lists and rows visited again and again are read from
// the file once in the statement, not once per visit.
TEST_F(FileIo, AJoinReadsEachBlockOnce)
{
    ASSERT_EQ(fr_init(path.c_str(), 1), 0);
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table a (k integer, x integer);", nullptr), 0);
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table b (k integer, y integer);", nullptr), 0);
    const int n = 600;
    for (const char *t : {"a", "b"})
        for (int i = 0; i < n; i++) {
            int k = (i * 257 + (t[0] == 'a' ? 0 : 11)) % n;
            std::string s = std::string("insert into ") + t + " values (" + std::to_string(k) + ", " +
                            std::to_string(i) + ");";
            ASSERT_EQ(fr_sqlcmd(path.c_str(), s.c_str(), nullptr), 0);
        }
    delivered = 0;
    long before = d_iocalls();
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "select from a, b where a.k = b.k;", countvalues), 0);
    long calls = d_iocalls() - before;
    EXPECT_EQ(delivered, 4 * n);
    EXPECT_LE(calls * 4, blocks()) << calls << " calls for " << blocks() << " blocks";
}

static std::vector<std::string> texts;

static int keeptext(const char *text, int32_t, double, int, int, const char *, const char *, int)
{
    if (text)
        texts.push_back(text);
    return 0;
}

// Nothing read in one statement serves the next, also while another handle
// keeps the file open: a row that another program changes in the file
// between two statements is read anew.
TEST_F(FileIo, TheNextStatementReadsTheFileAgain)
{
    ASSERT_EQ(fr_init(path.c_str(), 1), 0);
    ddb_handle keep = d_open(path.c_str(), 0);
    ASSERT_GE(keep, 0);
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "create table t (k integer, v string);", nullptr), 0);
    for (int k = 0; k < 300; k++) {
        std::string s = "insert into t values (" + std::to_string(k) + ", 'row" + std::to_string(k) + "');";
        ASSERT_EQ(fr_sqlcmd(path.c_str(), s.c_str(), nullptr), 0);
    }
    texts.clear();
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "select v from t where k + 0 >= 0;", keeptext), 0);
    ASSERT_EQ(texts.size(), 300u);

    // The first row string lying whole in one slot, as its record holds it
    // (string tag, text, terminator), becomes "rox...".
    std::vector<unsigned char> b = readbytes(path);
    std::string changed;
    for (int k = 10; k < 300 && changed.empty(); k++) {
        std::string text = "row" + std::to_string(k);
        std::vector<unsigned char> want = {0xe4};
        want.insert(want.end(), text.begin(), text.end() + 1);
        auto at = std::search(b.begin(), b.end(), want.begin(), want.end());
        if (at != b.end()) {
            at[3] = 'x';
            changed = "rox" + std::to_string(k);
        }
    }
    ASSERT_FALSE(changed.empty());
    writebytes(path, b);
    texts.clear();
    ASSERT_EQ(fr_sqlcmd(path.c_str(), "select v from t where k + 0 >= 0;", keeptext), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), changed), 1);
    EXPECT_EQ(d_close(keep), 0);
}

// Raw blocks written in a scattered order, more of them than the layer
// holds back at once, are in the file byte for byte after d_flush and
// after d_close, read outside the layer.
TEST_F(FileIo, FlushAndCloseLeaveEveryBlockInTheFile)
{
    ddb_handle h = d_creat(path.c_str());
    ASSERT_GE(h, 0);
    const int n = 5000;
    for (int i = 0; i < n; i++)
        ASSERT_EQ(d_alloc(h), i + 1);
    std::vector<int> order(n);
    for (int i = 0; i < n; i++)
        order[static_cast<size_t>(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(2));
    std::vector<unsigned char> want(static_cast<size_t>(n + 1) * DDB_BLOCKSIZE, 0);
    for (int round = 0; round < 2; round++) {
        for (int k = 0; k < n; k += 1 + round) {
            int b = order[static_cast<size_t>(k)];
            unsigned char *p = &want[static_cast<size_t>(b) * DDB_BLOCKSIZE];
            for (int j = 0; j < DDB_BLOCKSIZE - 1; j++)
                p[j] = static_cast<unsigned char>(b * 31 + j + round);
            p[DDB_BLOCKSIZE - 1] = static_cast<unsigned char>(round);
            ASSERT_EQ(d_write(h, b, p), 0);
        }
        if (round == 0)
            ASSERT_EQ(d_flush(h), 0);
        else
            ASSERT_EQ(d_close(h), 0);
        std::vector<unsigned char> got = readbytes(path);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(get32(got, 16), n + 1);
        EXPECT_EQ(got[152], 0);     // modflag cleared, after the blocks
        EXPECT_TRUE(std::equal(got.begin() + DDB_BLOCKSIZE, got.end(), want.begin() + DDB_BLOCKSIZE));
    }
}

}  // namespace
