// Deleting and restoring paths, commit and rollback of the routing state.
#include <gtest/gtest.h>

#include <vector>

#include "router/tests/rroutefix.h"

namespace {

class RipTest : public RouteFixture {
protected:
    int a = 0, b = 0, c = 0, d = 0, ab = 0, cd = 0;
    void SetUp() override
    {
        RouteFixture::SetUp();
        board(30, 30);
        int plc = pad(0);
        a = tb_pin(plc, 5, 5, 1), b = tb_pin(plc, 15, 5, 1);
        c = tb_pin(plc, 5, 12, 2), d = tb_pin(plc, 15, 12, 2);
        ab = con(a, b), cd = con(c, d);
        for (int k : {ab, cd}) {
            rv_lcon[k]->next = -1;
            rv_lec[rv_lcon[k]->net]->firstcon = k;
        }
    }
    int route(int k) { return rk_frame([&] { return runrouter(k, 0, 0, 0, -1, -1, 0, 0); }); }
    int run(void (*f)()) { return rk_frame([&] { f(); return 0; }); }
    // Copy of layer 0 of the matrix.
    std::vector<unsigned char> mat()
    {
        std::vector<unsigned char> m;
        for (int x = 0; x < rv_xsize; x++)
            for (int y = 0; y < rv_ysize; y++)
                m.push_back(rv_lmat[0][x][y]);
        return m;
    }
};

// A path created after the last commit is freed at once when deleted; an
// older one is kept for rollback.
TEST_F(RipTest, DeleteKeepsOnlyCommittedPaths)
{
    ASSERT_EQ(route(ab), 1) << r_interr;
    int p = rv_lec[rv_lcon[ab]->net]->firstpath;
    EXPECT_EQ(rk_frame([&] { return rk_delpath(p, 0); }), rv_lcon[ab]->net);
    EXPECT_EQ(rv_lpathl[p]->state, PS_FREE);
    EXPECT_FALSE(ru_conexists(ab));
    EXPECT_NE(rv_pin[a]->tree, rv_pin[b]->tree);
    EXPECT_EQ(ru_getlmat(10, 5, 0), 0);
    ASSERT_EQ(route(ab), 1);
    ASSERT_EQ(run(rk_savelay), 0);
    p = rv_lec[rv_lcon[ab]->net]->firstpath;
    EXPECT_EQ(rk_frame([&] { return rk_delpath(p, 0); }), rv_lcon[ab]->net);
    EXPECT_EQ(rv_lpathl[p]->state, PS_DELETED);
    // Deleting it twice is an internal error.
    EXPECT_EQ(rk_frame([&] { return rk_delpath(p, 0); }), -1);
    EXPECT_EQ(r_interr, 1154);
}

// Rollback after a deletion and a new route: the deleted path is back, the
// new one gone, the matrix as at the commit.
TEST_F(RipTest, RollbackRestoresCommittedState)
{
    ASSERT_EQ(route(ab), 1) << r_interr;
    ASSERT_EQ(run(rk_savelay), 0);
    auto before = mat();
    int routes = rv_lroutes;
    int p = rv_lec[rv_lcon[ab]->net]->firstpath;
    ASSERT_GE(rk_frame([&] { return rk_delpath(p, 0); }), 0);
    ASSERT_EQ(route(cd), 1) << r_interr;
    EXPECT_TRUE(ru_conexists(cd));
    ASSERT_EQ(run(rk_restlay), 0) << r_interr;
    EXPECT_TRUE(ru_conexists(ab));
    EXPECT_FALSE(ru_conexists(cd));
    EXPECT_EQ(rv_pin[a]->tree, rv_pin[b]->tree);
    EXPECT_NE(rv_pin[c]->tree, rv_pin[d]->tree);
    EXPECT_EQ(rv_lroutes, routes);
    EXPECT_EQ(mat(), before);
    // Restoring a live path is an internal error.
    EXPECT_EQ(run([] { restpath(0); }), -1);
    EXPECT_EQ(r_interr, 1155);
}

TEST_F(RipTest, DeleteConnection)
{
    ASSERT_EQ(route(ab), 1) << r_interr;
    EXPECT_EQ(rk_frame([&] { rk_delcon(cd); return 0; }), -1);
    EXPECT_EQ(r_interr, 1061);
    ASSERT_EQ(rk_frame([&] { rk_delcon(ab); return 0; }), 0) << r_interr;
    EXPECT_FALSE(ru_conexists(ab));
}

} // namespace
