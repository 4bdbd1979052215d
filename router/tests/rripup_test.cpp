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

// A wall of three paths of other nets splits a one-layer board between a
// and b. A rip-up search with retries excludes the set found by each
// earlier attempt and rips out only the last one.
class WallTest : public RouteFixture {
protected:
    int a = 0, b = 0, ab = 0, walls[3] = {};
    void build()
    {
        restart();
        board(30, 30);
        int plc = pad(0);
        rv_layat[1] = 0;
        for (int y : {0, 1, 2, 27, 28, 29})
            ru_psetlmat(15, y, 0, RC_BLOCKED);
        static const int ys[3][2] = {{3, 10}, {11, 18}, {19, 26}};
        for (int k = 0; k < 3; k++) {
            int p = tb_pin(plc, 15, ys[k][0], 10 + k), q = tb_pin(plc, 15, ys[k][1], 10 + k);
            walls[k] = con(p, q);
            ASSERT_EQ(rk_frame([&] { return runrouter(walls[k], 0, 0, 0, -1, -1, 0, 0); }), 1);
        }
        a = tb_pin(plc, 5, 14, 1), b = tb_pin(plc, 25, 14, 1);
        ab = con(a, b);
        ASSERT_EQ(rk_frame([] { rk_savelay(); return 0; }), 0);
    }
    void TearDown() override
    {
        rv_layat[1] = 2;
        RouteFixture::TearDown();
    }
};

TEST_F(WallTest, RetriesTakeAnotherSetEachTime)
{
    int ripped[3];
    for (int n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        build();
        EXPECT_EQ(rk_frame([&] { return rk_findripoutcon(ab, 0, 1, 1, n, 0); }), 1) << r_interr;
        int gone = 0;
        ripped[n] = -1;
        for (int k = 0; k < 3; k++)
            if (!ru_conexists(walls[k])) {
                gone++;
                ripped[n] = k;
                EXPECT_EQ(rv_lcon[walls[k]]->riplevel, 1);
            }
        EXPECT_EQ(gone, 1);
        // The way is free now.
        EXPECT_EQ(rk_frame([&] { return runrouter(ab, 0, 0, 0, -1, -1, 0, 0); }), 1);
    }
    EXPECT_NE(ripped[0], ripped[1]);
    EXPECT_NE(ripped[2], ripped[0]);
    EXPECT_NE(ripped[2], ripped[1]);
    // A routed connection is no case for a search.
    EXPECT_EQ(rk_frame([&] { return rk_findripoutcon(ab, 0, 1, 1, 0, 0); }), -1);
    EXPECT_EQ(r_interr, 1121);
}

// Forcing: a one-layer connection blocked by a wall whose pins reach the
// second layer. The rip-up run rips the wall out, routes the connection and
// routes the wall again on the other layer; a stop during the forcing
// leaves the state as it was before.
class ForceTest : public RouteFixture {
protected:
    int ab = 0, wall = 0;
    void build()
    {
        restart();
        board(30, 30);
        int plc = pad(0);
        int both = tb_shape(tb_padstack(30, 0, 1), {{0, 0, 0, 0}, {0, 0, 1, 0}});
        for (int y : {0, 1, 2, 27, 28, 29})
            ru_psetlmat(15, y, 0, RC_BLOCKED);
        rv_layat[1] = 0;
        int p = tb_pin(both, 15, 3, 10), q = tb_pin(both, 15, 26, 10);
        wall = con(p, q);
        ASSERT_EQ(rk_frame([&] { return runrouter(wall, 0, 0, 0, -1, -1, 0, 0); }), 1);
        rv_layat[1] = 2;
        ab = con(tb_pin(plc, 5, 14, 1), tb_pin(plc, 25, 14, 1));
        rv_lconn = rv_lcon.n;
        rv_stopflag = rv_saveflag = rv_redrawflag = 0;   // as a routing entry point does
        ASSERT_EQ(rk_frame([] { rk_savelay(); return 0; }), 0);
    }
};

TEST_F(ForceTest, RipUpRunForcesTheBlockedConnection)
{
    build();
    EXPECT_EQ(rk_frame([] { return rc_rtripout(-1); }), 2) << r_interr;
    EXPECT_TRUE(ru_conexists(ab));
    EXPECT_TRUE(ru_conexists(wall));
    EXPECT_EQ(rv_highrol, 0);
    int onlayer1 = 0;
    for (int i = 0; i < rv_lpathl.n; i++) {
        const rt_path *p = rv_lpathl[i];
        if (rk_pathlive(p) && p->net == rv_lcon[wall]->net)
            onlayer1 = p->pts[0].code == 1;
    }
    EXPECT_TRUE(onlayer1);
    // The forcing of the connection was reported (net 1, phase -2, level 0).
    EXPECT_NE(host.log.find("curstat 2 1 1 0 0 0 1 -2 20 0 0"), std::string::npos) << host.log;
}

TEST_F(ForceTest, StopDuringForcingRestores)
{
    build();
    host.stopdefault = 1;
    EXPECT_EQ(rk_frame([] { return rc_rtripout(-1); }), 1) << r_interr;
    EXPECT_FALSE(ru_conexists(ab));
    EXPECT_TRUE(ru_conexists(wall));
    EXPECT_EQ(rv_stopflag, 1);
}

} // namespace
