// Pass control on generated boards: the channel widths and via limits of the
// initial passes, the framing of a run by the display rebuild and the result
// output, and a stop that ends the run with the result still output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "router/testhost/rjobgen.h"
#include "router/tests/rroutefix.h"

namespace {

class PassTest : public RouteFixture {
protected:
    void load(int seed)
    {
        int status;
        ASSERT_EQ(rj_replay(rj_generate((unsigned)seed, 60, 2, nullptr), &status), 0) << status;
    }
    // The channel and via arguments of the pass reports (-1, w, v, -1) of
    // the last run (after its display rebuild).
    std::vector<std::pair<int, int>> passes()
    {
        std::vector<std::pair<int, int>> out;
        std::istringstream in(host.log.substr(host.log.rfind("stclear 0")));
        for (std::string l; std::getline(in, l);) {
            int a[11];
            if (sscanf(l.c_str(), "curstat %d %d %d %d %d %d %d %d %d %d %d", &a[0], &a[1],
                       &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]) == 11 &&
                a[6] == -1 && a[9] == -1 && a[7] >= 0)
                out.push_back({a[7], a[8]});
        }
        return out;
    }
};

TEST_F(PassTest, InitialPassesWidenTheChannel)
{
    struct Case {
        int maxvias;
        std::vector<std::pair<int, int>> want;
    } cases[] = {
        {4, {{4, 0}, {8, 2}, {16, 3}, {0, 4}}},
        {1, {{4, 0}, {8, 1}, {16, 1}, {0, 1}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.maxvias);
        restart();
        load(3);
        ASSERT_EQ(r_setpar(2, c.maxvias), 0);   // via limit
        // The generated boards use resolution index 6 without subgrid.
        ASSERT_EQ(rv_residx, 6);
        ASSERT_EQ(rv_subgrid, 1);
        ASSERT_EQ(r_croute(), 0) << r_errstat << " " << r_interr;
        auto p = passes();
        // Passes stop early once every connection is routed.
        ASSERT_GE(p.size(), 1u) << host.log.substr(0, 2000);
        for (size_t i = 0; i < p.size() && i < c.want.size(); i++)
            EXPECT_EQ(p[i], c.want[i]) << i;
        EXPECT_EQ(host.log.rfind("stterm"), host.log.size() - 7);
    }
}

// A stop answered during the run ends it at the next check: no wave polls
// again; the result is still output.
TEST_F(PassTest, StopStillOutputsResult)
{
    for (int polls : {0, 40}) {
        SCOPED_TRACE(polls);
        restart();
        load(4);
        host.stopscript.assign((size_t)polls, 0);
        host.stopdefault = 1;
        ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
        size_t stop = host.log.find("stoproute -> 1");
        ASSERT_NE(stop, std::string::npos);
        // No routing attempt is reported after the stop (the wave under
        // way runs to its end and may poll again).
        std::istringstream in(host.log.substr(stop));
        int attempts = 0;
        for (std::string l; std::getline(in, l);) {
            int a[11];
            if (sscanf(l.c_str(), "curstat %d %d %d %d %d %d %d %d %d %d %d", &a[0], &a[1],
                       &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]) == 11 &&
                a[6] >= 0)
                attempts++;
        }
        EXPECT_EQ(attempts, 0);
        std::string after = host.log.substr(stop);
        EXPECT_NE(after.find("stclear 1"), std::string::npos);
        EXPECT_EQ(host.log.rfind("stterm"), host.log.size() - 7);
        EXPECT_LT(rv_lroutes, rv_lconn);
    }
}

// With every connection routed by the initial passes there is no rip-up
// pass; the optimiser passes run rv_optcount times, each after an
// intermediate output when rv_autosave is 1; the result is output once at
// the end.
TEST_F(PassTest, OptimiserPassesAndIntermediateOutput)
{
    struct {
        int optcount, autosave, outputs, optpasses;
    } cases[] = {{2, 1, 3, 2}, {0, 1, 1, 0}, {2, 0, 1, 2}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.optcount * 10 + c.autosave);
        restart();
        load(1);                // the initial passes route it completely
        ASSERT_EQ(r_setpar(0, c.optcount), 0);
        ASSERT_EQ(r_setpar(20, c.autosave), 0);
        ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
        ASSERT_EQ(rv_lroutes, rv_lconn);
        std::string run = host.log.substr(host.log.rfind("stclear 0"));
        std::string after = run.substr(run.find(" -2 -1 -1 -1 "));
        int outputs = 0, opt = 0, rip = 0;
        for (size_t k = 0; (k = run.find("stclear 1", k)) != std::string::npos; k++)
            outputs++;
        for (size_t k = 0; (k = after.find(" -1 0 20 -1 ", k)) != std::string::npos; k++)
            opt++;
        std::istringstream in(run);
        for (std::string l; std::getline(in, l);) {
            int a[11];
            if (sscanf(l.c_str(), "curstat %d %d %d %d %d %d %d %d %d %d %d", &a[0], &a[1],
                       &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]) == 11 &&
                a[7] == -2 && a[6] >= 0)
                rip++;
        }
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_EQ(opt, c.optpasses);
        EXPECT_EQ(rip, 0);
    }
}

// Optimiser types and strategies outside their ranges are internal errors.
TEST_F(PassTest, OptimiserRanges)
{
    load(3);
    EXPECT_EQ(rk_frame([] { rc_optimcon(-1, 4, 3); return 0; }), -1);
    EXPECT_EQ(r_interr, 1137);
    restart();
    load(3);
    rv_optchar = 3;
    EXPECT_EQ(rk_frame([] { rc_optimcon(-1, 4, 0); return 0; }), -1);
    EXPECT_EQ(r_interr, 1167);
}

} // namespace
