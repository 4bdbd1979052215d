// Generated boards routed connection by connection: every connection the
// kernel reports routed is connected by the copper of the output stream and
// keeps its clearance (rcopcheck.h).
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include <gtest/gtest.h>

#include "router/testhost/rjobgen.h"
#include "router/tests/rcopcheck.h"
#include "router/tests/rroutefix.h"

namespace {

// Routes seeded boards one connection at a time and checks the resulting copper. routeall walks
// the kernel's connection list inside one rk_frame call and notes which connections were routed.
// The test replays a generated script, calls routeall, and hands the host's log with that list to
// copcheck.
struct RouteRun {
    int routed = 0, tried = 0;
    std::vector<int> routedcons;
};

RouteRun routeall(int mode, int maxvias)
{
    RouteRun r;
    int rc = rk_frame([&] {
        for (int i = 0; i < rv_lcon.n; i++) {
            // Connections that already exist count neither as tried nor as routed.
            if (ru_conexists(i))
                continue;
            r.tried++;
            if (rk_routecon(i, 0, maxvias, mode, -1, 0)) {
                r.routed++;
                r.routedcons.push_back(i);
            }
        }
        return 0;
    });
    EXPECT_EQ(rc, 0) << "status " << r_errstat << " internal " << r_interr;
    return r;
}

using BoardRoute = RouteFixture;

TEST_F(BoardRoute, GeneratedBoardsConnectEveryRoutedConnection)
{
    int seeds = getenv("KVB_ROUTE_SEEDS") ? atoi(getenv("KVB_ROUTE_SEEDS")) : 3;
    for (int seed = 1; seed <= seeds; seed++) {
        SCOPED_TRACE(seed);
        restart();
        int status;
        ASSERT_EQ(rj_replay(rj_generate((unsigned)seed, 100, 2, nullptr), &status), 0) << status;
        RouteRun run = routeall(1157, 4);
        EXPECT_GT(run.routed, run.tried / 2);
        printf("seed %d: %d of %d routed, %d vias\n", seed, run.routed, run.tried, rv_lvias);

        rcheck::copcheck(host.log, run.routedcons);
        // Comes after copcheck, which still reads the kernel's pin, net and connection tables.
        r_term();
    }
}

} // namespace
