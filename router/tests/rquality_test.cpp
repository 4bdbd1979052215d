// Full routing runs on generated boards with the default parameters: the
// share of connections routed, every routed connection connected and clear
// of other nets, and the output stream the same as stored, so that a change
// of routing behaviour shows.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include "router/testhost/rjobgen.h"
#include "router/tests/rcopcheck.h"
#include "router/tests/rroutefix.h"

namespace {

struct Board {
    const char *name;
    rj_board board;
    double minshare;            // routed connections / all connections
    uint64_t hash;              // of the whole output stream
};

const Board boards[] = {
    {"small", rj_boards[RJ_SMALL], 1.0, 0x2e292488ab74050bull},
    {"eurocard", rj_boards[RJ_EUROCARD], 1.0, 0x95bcd7422df4332aull},
    {"smd4", rj_boards[RJ_SMD4], 0.99, 0xf1e35cd7560da441ull},
};

class Quality : public RouteFixture, public ::testing::WithParamInterface<Board> {};

TEST_P(Quality, RoutesTheBoard)
{
    const Board &bd = GetParam();
    rj_stats st;
    int status;
    ASSERT_EQ(rj_replay(rj_generateboard(bd.board, &st), &status), 0) << status;
    clock_t t0 = clock();
    ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
    double share = (double)rv_lroutes / rv_lconn;
    printf("%s: %d parts, %d pins: %d of %d routed, %d vias, rip-up level %d, %.1f s, hash "
           "%016llx\n",
           bd.name, st.parts, st.pins, rv_lroutes, rv_lconn, rv_lvias, rv_highrol,
           (double)(clock() - t0) / CLOCKS_PER_SEC, (unsigned long long)rh_hash(&host));
    EXPECT_GE(share, bd.minshare);
    std::vector<int> routed;
    for (int i = 0; i < rv_lcon.n; i++)
        if (ru_conexists(i))
            routed.push_back(i);
    rcheck::copcheck(host.log, routed);
    EXPECT_EQ(rh_hash(&host), bd.hash);
}

INSTANTIATE_TEST_SUITE_P(Boards, Quality, ::testing::ValuesIn(boards),
                         [](const testing::TestParamInfo<Board> &i) { return i.param.name; });

// The small board reduced to parts, pads, keep-out and signal nets: forcing
// one connection rips out another whose forcing, a level deeper, rips out
// the first, down to the deepest level. The closing rip-up round, which
// leaves the paths of shallower levels in place, routes both.
TEST_F(Quality, ReducedSmallBoardRoutesEveryConnection)
{
    rj_stats st;
    int status;
    ASSERT_EQ(rj_replay(rj_generateboard(rj_reduced(rj_boards[RJ_SMALL]), &st), &status), 0)
        << status;
    ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
    EXPECT_EQ(rv_lroutes, rv_lconn);
    EXPECT_EQ(rk_riplock, 0);
    std::vector<int> routed;
    for (int i = 0; i < rv_lcon.n; i++)
        if (ru_conexists(i))
            routed.push_back(i);
    rcheck::copcheck(host.log, routed);
}

} // namespace
