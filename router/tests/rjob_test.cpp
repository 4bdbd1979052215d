// Generated router jobs fed through the entry points, and their replay.
#include <gtest/gtest.h>

#include "router/testhost/rjobgen.h"
#include "router/testhost/rechost.h"
#include "router/tests/rtestboard.h"

namespace {

// The fixture keeps the host registered for the whole of each test and cuts it off with r_sethost
// only after r_term, so the host object outlives the last call into the router.
class JobTest : public ::testing::Test {
protected:
    // The evaluation of existing paths reports to a host.
    r_rechost host;
    void SetUp() override
    {
        tb_reset();
        rh_register(&host);
    }
    void TearDown() override
    {
        if (callseq > 0)
            r_term();
        r_sethost(nullptr);
        tb_reset();
    }
};

TEST_F(JobTest, GeneratedJobsFeedWithoutError)
{
    for (int pins : {100, 1000, 5000}) {
        SCOPED_TRACE(pins);
        tb_reset();
        // Registration is repeated after each tb_reset, in the same order as in SetUp.
        rh_register(&host);
        rj_stats st;
        std::string job = rj_generate(7, pins, 2, &st);
        // The generator may overshoot the requested count by up to 39 pins: asking for 100 accepts
        // 100 to 139.
        EXPECT_GE(st.pins, pins);
        EXPECT_LT(st.pins, pins + 40);
        int status;
        int line = rj_replay(job, &status);
        EXPECT_EQ(line, 0) << "status " << status;
        EXPECT_EQ(callseq, 8);
        EXPECT_EQ(rv_pin.n, st.pins + 1);           // and the fixed via
        EXPECT_EQ(rv_pgswap.n, st.swaps);
        EXPECT_GT(rv_lcon.n, st.nets);
        r_term();
    }
}

TEST_F(JobTest, FourLayersAndTheSameScriptTwice)
{
    std::string job = rj_generate(3, 300, 4, nullptr);
    EXPECT_EQ(job, rj_generate(3, 300, 4, nullptr));
    int status;
    EXPECT_EQ(rj_replay(job, &status), 0) << status;
}

TEST_F(JobTest, ReplayNamesTheFailingLine)
{
    int status;
    EXPECT_EQ(rj_replay("# a job\ninit 6 40 60 2 0 0\nborder\n", &status), 3);
    EXPECT_EQ(status, RS_BADPOLY);
    r_term();
    EXPECT_EQ(rj_replay("init 6 40 60 2 0 0\nbogus 1\n", &status), 2);
    EXPECT_EQ(status, -1);
    r_term();
    EXPECT_EQ(rj_replay("init 6 40 x 2 0 0\n", &status), 1);
    EXPECT_EQ(status, -1);
}

} // namespace
