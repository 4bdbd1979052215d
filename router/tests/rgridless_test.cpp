// Full routing runs in gridless mode on the generated boards of the quality
// runs: at least as many connections routed as on the grid (the counts of
// the grid runs, which the quality test holds with their whole output),
// every routed connection connected, and all output copper -- the adjusted
// paths with their moved jogs included -- clear of other nets (rcopcheck.h).
#include <stdio.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "router/testhost/rjobgen.h"
#include "router/tests/rcopcheck.h"
#include "router/tests/rroutefix.h"

namespace {

struct Board {
    const char *name;
    rj_board board;
    int ongrid;                 // connections routed on the grid
};

const Board boards[] = {
    {"small", rj_boards[RJ_SMALL], 84},
    {"eurocard", rj_boards[RJ_EUROCARD], 809},
    {"smd4", rj_boards[RJ_SMD4], 1359},
};

class Gridless : public RouteFixture, public ::testing::WithParamInterface<Board> {
protected:
    // Routes the board; the number of routed connections.
    int route(int gridless)
    {
        restart();
        EXPECT_EQ(r_setpar(36, gridless), 0);
        rj_stats st;
        int status;
        EXPECT_EQ(rj_replay(rj_generateboard(GetParam().board, &st), &status), 0) << status;
        EXPECT_EQ(rv_grlessmode, gridless);
        EXPECT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
        return rv_lroutes;
    }
};

TEST_P(Gridless, RoutesAsCompletelyAsOnTheGridAndKeepsClearance)
{
    // The 4-layer board takes minutes in the checked build (the routing
    // benchmark routes it gridless in every run): run on request.
    if (GetParam().board.layers > 2 && !getenv("KVB_GRIDLESS_ALL"))
        GTEST_SKIP() << "set KVB_GRIDLESS_ALL=1 to route the 4-layer board";
    int ongrid = GetParam().ongrid;
    int gridless = route(1);
    // Paths whose adjusted list left the grid somewhere.
    int moved = 0;
    for (int i = 0; i < rv_lpathl.n; i++) {
        const rt_path *p = rv_lpathl[i];
        if (!rk_pathlive(p))
            continue;
        for (int k = 0; k < p->tptn; k++)
            if ((p->tpts[k].flags & 112) != 64 &&
                (fmod(p->tpts[k].x, rv_resol) != 0 || fmod(p->tpts[k].y, rv_resol) != 0)) {
                moved++;
                break;
            }
    }
    printf("%s: %d routed on the grid, %d gridless of %d, %d paths off the grid\n",
           GetParam().name, ongrid, gridless, rv_lconn, moved);
    EXPECT_GE(gridless, ongrid);
    std::vector<int> routed;
    for (int i = 0; i < rv_lcon.n; i++)
        if (ru_conexists(i))
            routed.push_back(i);
    rcheck::copcheck(host.log, routed);
}

INSTANTIATE_TEST_SUITE_P(Boards, Gridless, ::testing::ValuesIn(boards),
                         [](const testing::TestParamInfo<Board> &i) { return i.param.name; });

} // namespace
