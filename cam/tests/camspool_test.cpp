// Spool store and swap file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "cam/camspool.h"
#include "cam/camswap.h"
#include "cam/tests/camfix.h"

namespace {

std::string swapname()
{
    return cam_scratch("camspool", "spool.swp");
}

struct Spool : ::testing::Test {
    void SetUp() override { sr_reset(); }
    void TearDown() override { sr_reset(); }
};

std::vector<int> readall()
{
    std::vector<int> v;
    int x;
    while (sr_readint(&x) == 0)
        v.push_back(x);
    EXPECT_EQ(sr_errstat, SR_EEND);
    return v;
}

TEST_F(Spool, StreamsComeBackInKeyOrderAndAppendsContinueTheirStream)
{
    ASSERT_EQ(sr_init(swapname().c_str()), 0);
    const int seq[][2] = {{12, 120}, {10, 100}, {11, 110}, {10, 101}, {12, 121}};
    for (auto &s : seq) {
        ASSERT_EQ(sr_storestart(s[0]), 0);
        ASSERT_EQ(sr_storeint(s[1]), 0);
    }
    ASSERT_EQ(sr_readstart(), 0);
    EXPECT_EQ(readall(), (std::vector<int>{100, 101, 110, 120, 121}));
    EXPECT_EQ(sr_term(), 0);
}

TEST_F(Spool, StateErrors)
{
    int x;
    double d;
    EXPECT_EQ(sr_storestart(1), -1);
    EXPECT_EQ(sr_errstat, SR_ESTATE);
    EXPECT_EQ(sr_term(), -1);
    EXPECT_EQ(sr_errstat, SR_ESTATE);
    ASSERT_EQ(sr_init(swapname().c_str()), 0);
    EXPECT_EQ(sr_init(swapname().c_str()), -1);
    EXPECT_EQ(sr_errstat, SR_ESTATE);
    EXPECT_EQ(sr_storeint(1), -1);      // not storing yet
    EXPECT_EQ(sr_errstat, SR_ESTATE);
    EXPECT_EQ(sr_readint(&x), -1);      // not reading yet
    EXPECT_EQ(sr_errstat, SR_ESTATE);
    ASSERT_EQ(sr_readstart(), 0);       // empty spool: end at once
    EXPECT_EQ(sr_readdbl(&d), -1);
    EXPECT_EQ(sr_errstat, SR_EEND);
    EXPECT_EQ(sr_storestart(1), -1);    // no storing while reading
    EXPECT_EQ(sr_errstat, SR_ESTATE);
    EXPECT_EQ(sr_term(), 0);
}

TEST_F(Spool, SwapPathsOfAnyLengthAndTooLongOnes)
{
    // A path longer than the old 40-character field works.
    std::string longok = swapname() + std::string(60, 'x');
    ASSERT_EQ(sr_init(longok.c_str()), 0);
    EXPECT_STREQ(sw_fname, longok.c_str());
    EXPECT_EQ(sr_term(), 0);
    std::string toolong(5000, 'a');
    EXPECT_EQ(sr_init(toolong.c_str()), -1);
    EXPECT_EQ(sr_errstat, SR_ESWAP);
    EXPECT_EQ(sr_init("/nonexistent-dir/x.swp"), -1);
    EXPECT_EQ(sr_errstat, SR_ESWAP);
    // The failed opens left the spool closed.
    ASSERT_EQ(sr_init(swapname().c_str()), 0);
    EXPECT_EQ(sr_term(), 0);
}

// Interleaved streams much larger than the 16 buffers: the blocks page out
// and back in, and every value comes back in its place.
TEST_F(Spool, PagingKeepsInterleavedStreamsIntact)
{
    ASSERT_EQ(sr_init(swapname().c_str()), 0);
    const int keys = 5, per = 60000;   // 5 * 60000 * 12 bytes: about 220 blocks
    for (int i = 0; i < per; i++)
        for (int k = 0; k < keys; k++) {
            ASSERT_EQ(sr_storestart(keys - k), 0);
            ASSERT_EQ(sr_storeint(i), 0);
            ASSERT_EQ(sr_storedbl(i * 0.5 + k), 0);
        }
    EXPECT_GT(sw_writecnt, 100);
    ASSERT_EQ(sr_readstart(), 0);
    for (int k = keys - 1; k >= 0; k--)
        for (int i = 0; i < per; i++) {
            int v;
            double d;
            ASSERT_EQ(sr_readint(&v), 0);
            ASSERT_EQ(sr_readdbl(&d), 0);
            ASSERT_EQ(v, i);
            ASSERT_EQ(d, i * 0.5 + k);
        }
    int v;
    EXPECT_EQ(sr_readint(&v), -1);
    EXPECT_EQ(sr_errstat, SR_EEND);
    EXPECT_EQ(sr_term(), 0);
}

} // namespace
