// Pin and gate swaps: which pairs swap and how many pins each swap moves,
// the exchange of nets and connection ends, and the undo by rollback.
#include <gtest/gtest.h>

#include <array>

#include "router/tests/rroutefix.h"

namespace {

class SwapTest : public RouteFixture {
protected:
    int plc = 0;
    // Swap keys: group, family, pin class, gate, position.
    using keys = std::array<int, 5>;
    void SetUp() override
    {
        RouteFixture::SetUp();
        board(40, 30);
        plc = pad(0);
    }
    int part(int netidx, int fixed = 0)
    {
        rt_part *p = ru_mc_alcptrlelem(rv_part, 10);
        p->netidx = netidx;
        p->fixed = fixed;
        p->id = rv_part.n;
        return rv_part.n - 1;
    }
    int net = 1;
    // A swappable pin of its own net on a part.
    int spin(int pt, int x, int y, keys k)
    {
        int pin = tb_pin(plc, x, y, net++);
        rt_part *p = rv_part[pt];
        int number = p->pinn + 1;
        *ru_mc_alclistelem(p->pins, p->pinn, p->pincap, 5) = {number, pin};
        rv_pin[pin]->part = pt;
        rt_swap_group *g = ru_mc_alcptrlelem(rv_pgswap, 10);
        g->pin = pin;
        for (int i = 0; i < 5; i++)
            g->attr[i] = k[(size_t)i];
        for (int &a : g->assign)
            a = pin;
        rv_pin[pin]->swap = rv_pgswap.n - 1;
        return pin;
    }
    int swap(int a, int b, int doit, int restore = 0)
    {
        return rk_frame([&] { return rk_swapgatepin(a, b, doit, restore); });
    }
};

TEST_F(SwapTest, WhichPinsSwap)
{
    int p1 = part(0), p2 = part(0), p3 = part(1), p4 = part(0, 1);
    // Part 1: two gates of two inputs (class 1) and an output (class 2);
    // a group pair without gates.
    int a = spin(p1, 5, 5, {1, 1, 1, 0, 0}), b = spin(p1, 5, 7, {1, 1, 1, 0, 1});
    int c = spin(p1, 5, 9, {1, 1, 2, 0, 2});
    int d = spin(p1, 7, 5, {1, 1, 1, 1, 0});
    spin(p1, 7, 7, {1, 1, 1, 1, 1});
    spin(p1, 7, 9, {1, 1, 2, 1, 2});
    int q = spin(p1, 9, 5, {2, 1, 1, -1, 0});
    spin(p1, 9, 7, {2, 1, 1, -1, 1});
    int s = spin(p1, 11, 5, {3, 1, 1, -1, 0});
    spin(p1, 11, 7, {3, 1, 1, -1, 1});
    // Part 2 (same netlist index): a whole gate, and a gate without its
    // output position.
    int g = spin(p2, 20, 5, {1, 1, 1, 0, 0});
    spin(p2, 20, 7, {1, 1, 1, 0, 1});
    spin(p2, 20, 9, {1, 1, 2, 0, 2});
    int j = spin(p2, 22, 5, {1, 1, 1, 1, 0});
    spin(p2, 22, 7, {1, 1, 1, 1, 1});
    int u = spin(p2, 24, 5, {1, 1, 1, 0, -1});
    // Another netlist index, and a fixed part.
    int m = spin(p3, 30, 5, {1, 1, 1, 0, 0});
    int n = spin(p4, 30, 9, {1, 1, 1, 0, 0});
    struct Case {
        int a, b, want;
    } cases[] = {
        {a, b, 1},      // two inputs of one gate
        {a, c, 0},      // input and output of one gate
        {a, a, 0},
        {a, d, 3},      // gate swap inside the part
        {a, g, 3},      // gate swap between parts
        {a, j, 0},      // the other gate lacks position 2
        {a, u, 0},      // no position, other part
        {a, m, 0},      // other netlist index
        {a, n, 0},      // fixed part
        {q, s, 2},      // group swap by position
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.a << " " << k.b);
        int na = rv_pin[k.a]->net;
        EXPECT_EQ(swap(k.a, k.b, 0), k.want) << r_interr;
        EXPECT_EQ(rv_pin[k.a]->net, na);        // test mode changes nothing
    }
    // A fixed record refuses the single swap.
    rv_pgswap[rv_pin[b]->swap]->fixed = 1;
    EXPECT_EQ(swap(a, b, 0), 0);
    EXPECT_EQ(swap(a, b, 1), 0);
    EXPECT_EQ(rv_lswaps, 0);
    // A refused gate swap moves no pin, with do-it set too.
    EXPECT_EQ(swap(a, j, 1), 0);
    EXPECT_EQ(rv_lswaps, 0);
}

// A gate swap exchanges the nets and trees of every pair and the ends of
// their connections; swapping back in restore mode leaves the count as it
// was.
TEST_F(SwapTest, SwapExchangesNetsAndConnectionEnds)
{
    int p1 = part(0), p2 = part(0);
    int a = spin(p1, 5, 5, {1, 1, 1, 0, 0}), b = spin(p1, 5, 8, {1, 1, 1, 0, 1});
    int g = spin(p2, 25, 5, {1, 1, 1, 0, 0}), h = spin(p2, 25, 8, {1, 1, 1, 0, 1});
    int x = tb_pin(plc, 15, 20, rv_lec[rv_pin[a]->net]->netnum);
    int ax = con(a, x);
    int na = rv_pin[a]->net, ng = rv_pin[g]->net, ta = rv_pin[a]->owntree;
    int nb = rv_pin[b]->net, nh = rv_pin[h]->net;
    ASSERT_EQ(rk_frame([&] { return runrouter(ax, 0, 0, 0, -1, -1, 0, 0); }), 1) << r_interr;
    ASSERT_EQ(swap(a, g, 1), 2) << r_interr;
    EXPECT_EQ(rv_lswaps, 2);
    EXPECT_EQ(rv_pin[a]->net, ng);
    EXPECT_EQ(rv_pin[g]->net, na);
    EXPECT_EQ(rv_pin[g]->owntree, ta);
    EXPECT_EQ(rv_pin[b]->net, nh);
    EXPECT_EQ(rv_pin[h]->net, nb);
    EXPECT_EQ(rv_lcon[ax]->pin1, g);
    // The route that ended at a is gone; the connection is unrouted.
    EXPECT_FALSE(ru_conexists(ax));
    EXPECT_EQ(rv_lroutes, 0);
    // g is now the first pin of a's old net chain.
    int found = 0;
    for (int k = rv_lec[na]->firstpin; k >= 0; k = rv_pin[k]->next)
        found += k == g ? 1 : k == a ? 100 : 0;
    EXPECT_EQ(found, 1);
    ASSERT_EQ(swap(a, g, 1, 1), 2);
    EXPECT_EQ(rv_lswaps, 0);
    EXPECT_EQ(rv_pin[a]->net, na);
    EXPECT_EQ(rv_lcon[ax]->pin1, a);
}

// Rollback after a swap, a deletion and a new route: the pins are back on
// their nets, the deleted path is back and the new route is gone.
TEST_F(SwapTest, RollbackUndoesSwaps)
{
    int p1 = part(0);
    int a = spin(p1, 5, 5, {1, 1, 1, 0, 0}), b = spin(p1, 5, 10, {1, 1, 1, 0, 1});
    int x = tb_pin(plc, 25, 5, rv_lec[rv_pin[a]->net]->netnum);
    int y = tb_pin(plc, 25, 10, rv_lec[rv_pin[b]->net]->netnum);
    int ax = con(a, x), by = con(b, y);
    auto route = [&](int k) { return rk_frame([&] { return runrouter(k, 0, 0, 0, -1, -1, 0, 0); }); };
    ASSERT_EQ(route(ax), 1) << r_interr;
    ASSERT_EQ(route(by), 1) << r_interr;
    ASSERT_EQ(rk_frame([] { rk_savelay(); return 0; }), 0);
    int na = rv_pin[a]->net;
    ASSERT_EQ(swap(a, b, 1), 1) << r_interr;
    EXPECT_EQ(rv_lroutes, 0);
    EXPECT_EQ(rv_lcon[ax]->pin1, b);
    // The swapped connections route anew (crossing on one layer is not
    // possible, so one of them).
    int again = route(ax) + route(by);
    EXPECT_GE(again, 1);
    ASSERT_EQ(rk_frame([] { rk_restlay(); return 0; }), 0) << r_interr;
    EXPECT_EQ(rv_pin[a]->net, na);
    EXPECT_EQ(rv_lcon[ax]->pin1, a);
    EXPECT_EQ(rv_lswaps, 0);
    EXPECT_TRUE(ru_conexists(ax));
    EXPECT_TRUE(ru_conexists(by));
    EXPECT_EQ(rv_lroutes, 2);
    int live = 0;
    for (int i = 0; i < rv_lpathl.n; i++)
        live += rk_pathlive(rv_lpathl[i]);
    EXPECT_EQ(live, 2);
}

// Two crossing connections on one layer: b-y is routed, a-x is blocked by
// it. The swap search finds that swapping a and b clears the way, makes the
// swap (ripping b-y out), after which both connections route side by side.
TEST_F(SwapTest, SwapSearchClearsTheWay)
{
    rv_layat[1] = 0;
    int p1 = part(0);
    // The pins sit on the first and last columns the wave enters, so that a
    // route from one side to the other cuts the board in two.
    int a = spin(p1, 2, 10, {1, 1, 1, 0, 0}), b = spin(p1, 2, 20, {1, 1, 1, 0, 1});
    int x = tb_pin(plc, 37, 20, rv_lec[rv_pin[a]->net]->netnum);
    int y = tb_pin(plc, 37, 10, rv_lec[rv_pin[b]->net]->netnum);
    int ax = con(a, x), by = con(b, y);
    auto route = [&](int k) { return rk_frame([&] { return runrouter(k, 0, 0, 0, -1, -1, 0, 0); }); };
    ASSERT_EQ(route(by), 1) << r_interr;
    ASSERT_EQ(route(ax), 0);
    EXPECT_EQ(rk_frame([&] { return rk_findpgswapcon(ax, 0, 1, 0, 0); }), 1) << r_interr;
    EXPECT_EQ(rv_lswaps, 1);
    EXPECT_EQ(rv_lcon[ax]->pin1, b);
    EXPECT_EQ(rv_lcon[by]->pin1, a);
    EXPECT_FALSE(ru_conexists(by));
    EXPECT_EQ(rv_lcon[by]->riplevel, 1);
    EXPECT_EQ(route(ax), 1) << r_interr;
    EXPECT_EQ(route(by), 1) << r_interr;
    rv_layat[1] = 2;
}

} // namespace
