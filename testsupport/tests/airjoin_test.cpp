// The join of airline groups against the plain walks of airwalk.h: on
// random point sets in every metric the joins span the groups with the
// weight of a minimum spanning tree, and on the smaller sets each join is
// the one the step rule takes. The sets are built for ties: points on small
// grids and lattices, equal points in different groups, mixed with
// fractions and far points that have no integer position. KVB_AIRCASES sets
// the number of sets (default 1000).
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "layout/layairmst.h"
#include "testsupport/airwalk.h"

namespace {

typedef std::vector<std::pair<int, int>> Joins;

int record(void *ctx, int i, int j)
{
    static_cast<Joins *>(ctx)->push_back({i, j});
    return 0;
}

int cases()
{
    const char *s = getenv("KVB_AIRCASES");
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : 1000;
}

mc_upt point(double x, double y, int group)
{
    mc_upt p{x, y, 0, 0, group, 0};
    if (fabs(x) <= 32767 && fabs(y) <= 32767) {
        p.ix = static_cast<long long>(floor(x + 0.5));
        p.iy = static_cast<long long>(floor(y + 0.5));
        p.intvalid = 1;
    }
    return p;
}

// A random set: n points in ng groups (each group holds one at least) with
// shuffled level numbers.
void randomset(std::mt19937 &rng, int n, int ng, std::vector<mc_upt> *u, std::vector<int> *lev)
{
    int kind = static_cast<int>(rng() % 5);
    int side = 2 + static_cast<int>(rng() % 30);
    auto coord = [&]() -> double {
        switch (kind) {
        case 0:                 // small grid: many equal pairs
            return static_cast<double>(rng() % side);
        case 1:                 // lattice of 25 units
            return 25.0 * static_cast<double>(rng() % side);
        case 2:                 // fractions as float coordinates give them
            return static_cast<float>(rng() % 20000) / 7.0f;
        case 3:                 // far and near mixed
            return rng() % 4 == 0 ? static_cast<double>(rng() % 200000) - 100000.0
                                  : static_cast<double>(rng() % 40);
        default:                // a thin column: equal x everywhere
            return rng() % 3 == 0 ? static_cast<double>(rng() % 1000) : 5.0;
        }
    };
    std::vector<int> grp(n);
    for (int k = 0; k < n; k++)
        grp[k] = k < ng ? k : static_cast<int>(rng() % ng);
    std::shuffle(grp.begin(), grp.end(), rng);
    u->clear();
    for (int k = 0; k < n; k++) {
        double x = coord(), y = coord();
        if (k > 0 && rng() % 10 == 0) {
            // The same place as an earlier point, maybe of another group.
            const mc_upt &q = (*u)[rng() % k];
            x = q.x;
            y = q.y;
        }
        u->push_back(point(x, y, grp[k]));
    }
    lev->resize(ng);
    std::iota(lev->begin(), lev->end(), 0);
    std::shuffle(lev->begin(), lev->end(), rng);
}

TEST(AirJoin, JoinsSpanTheGroupsByTheStepRule)
{
    std::mt19937 rng(55);
    int ncases = cases();
    for (int c = 0; c < ncases; c++) {
        SCOPED_TRACE(c);
        // Mostly small sets, every twentieth one or two thousand points.
        int n = c % 20 == 19 ? 1000 + static_cast<int>(rng() % 1000)
                             : 2 + static_cast<int>(rng() % 200);
        int ng = 1 + static_cast<int>(rng() % n);
        if (rng() % 4 == 0)
            ng = n;             // all apart: one group per point
        std::vector<mc_upt> u;
        std::vector<int> lev;
        randomset(rng, n, ng, &u, &lev);
        int mode = 1 + static_cast<int>(rng() % 4);
        std::vector<mc_upt> v = u;
        std::vector<int> grp(n);
        for (int k = 0; k < n; k++)
            grp[k] = u[k].group;
        Joins got;
        ASSERT_EQ(mc_spanjoin(mode, v.data(), n, ng, lev.data(), record, &got), 0);
        ASSERT_EQ(static_cast<int>(got.size()), ng - 1);
        double want = bg_airprimweight(mode, u.data(), n, grp.data(), ng), sum = 0;
        ASSERT_GE(want, 0);
        for (const auto &j : got)
            sum += bg_airmetric(mode, &u[j.first], &u[j.second]);
        ASSERT_NEAR(sum, want, 1e-9 * (1 + want)) << "mode " << mode << ", " << n << " points";
        if (n > 200)
            continue;
        for (size_t k = 0; k < got.size(); k++) {
            int i, j;
            ASSERT_EQ(bg_airnextjoin(mode, u.data(), n, grp.data(), ng, lev.data(), &i, &j), 0);
            ASSERT_EQ(got[k], std::make_pair(i, j)) << "join " << k << ", mode " << mode;
            int from = grp[i], to = grp[j];
            for (int &g : grp)
                if (g == from)
                    g = to;
        }
    }
}

// A join that fails stops the joining with -1 after it.
TEST(AirJoin, AFailedJoinStops)
{
    std::vector<mc_upt> u{point(0, 0, 0), point(10, 0, 1), point(30, 0, 2)};
    std::vector<int> lev{0, 1, 2};
    int calls = 0;
    auto fail = [](void *ctx, int, int) {
        ++*static_cast<int *>(ctx);
        return 1;
    };
    EXPECT_EQ(mc_spanjoin(4, u.data(), 3, 3, lev.data(), fail, &calls), -1);
    EXPECT_EQ(calls, 1);
}

}   // namespace
