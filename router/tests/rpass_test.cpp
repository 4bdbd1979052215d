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

// A stop answered during the run ends it; the result is still output.
TEST_F(PassTest, StopStillOutputsResult)
{
    load(4);
    host.stopdefault = 1;
    ASSERT_EQ(r_route(), 0) << r_errstat << " " << r_interr;
    EXPECT_NE(host.log.find("stoproute -> 1"), std::string::npos);
    EXPECT_NE(host.log.find("stclear 1"), std::string::npos);
    EXPECT_EQ(host.log.rfind("stterm"), host.log.size() - 7);
}

} // namespace
