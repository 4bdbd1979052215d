// Result output: the point stream's dropping and straightening, corner cuts,
// pin entry, T-breaks, unrouted markers, the swap output relative to the
// last permanent state, power rings and the callback order of the display
// rebuild and the stored result.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "router/tests/rroutefix.h"

namespace {

struct GP {
    int x, y, code;
};

class OutTest : public RouteFixture {
protected:
    void SetUp() override
    {
        RouteFixture::SetUp();
        board(30, 30);
        rv_plxoff = rv_plyoff = 0;
        rv_coouttf = 1;
        r = rv_resol;
    }
    double r = 0;
    int path(int net, std::vector<GP> pts, double width = 10)
    {
        for (auto &p : pts)
            addpoint(p.x, p.y, p.code);
        int nc = rn_getnetclass(net);
        return storecurpath(-1, nc, 1, IK_NONE, -1, IK_NONE, -1, width, 0, 0, 0, 0);
    }
    // Lines of the log that start with one of the given words.
    std::vector<std::string> lines(std::initializer_list<const char *> words = {})
    {
        std::vector<std::string> out;
        std::istringstream in(host.log);
        for (std::string l; std::getline(in, l);) {
            if (words.size() == 0) {
                out.push_back(l);
                continue;
            }
            for (const char *w : words)
                if (l.rfind(w, 0) == 0)
                    out.push_back(l);
        }
        return out;
    }
    int run(std::function<void()> f)
    {
        return rk_frame([&] {
            f();
            return 0;
        });
    }
};

TEST_F(OutTest, PointStreamDropsCollinearPointsAndKeepsReversals)
{
    struct Case {
        const char *what;
        std::vector<std::pair<double, double>> in;
        std::vector<std::string> out;
    } cases[] = {
        {"collinear",
         {{0, 0}, {10, 0}, {20, 0}, {20, 10}},
         {"stfpoint 5 -1 1 0 10.0000 0 0.0000 0.0000 0", "stnpoint 20.0000 0.0000 0",
          "stnpoint 20.0000 10.0000 0", "stlpoint"}},
        {"repeated start",
         {{0, 0}, {0, 0}, {10, 0}},
         {"stfpoint 5 -1 1 0 10.0000 0 0.0000 0.0000 0", "stnpoint 10.0000 0.0000 0",
          "stlpoint"}},
        {"reversal",
         {{0, 0}, {3000, 0}, {1000, 0}},
         {"stfpoint 5 -1 1 0 10.0000 0 0.0000 0.0000 0", "stnpoint 3000.0000 0.0000 0",
          "stnpoint 1000.0000 0.0000 0", "stlpoint"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        host.log.clear();
        ASSERT_EQ(run([&] {
                      int i = 0;
                      for (auto &p : c.in)
                          nextpoint(p.first, p.second, 0, i++ > 0, 1, 0, 10, 0, 5, -1);
                      lastpoint(1);
                  }),
                  0);
        EXPECT_EQ(lines(), c.out);
    }
}

// A staircase of single-cell steps: no two adjacent corners both cut by a
// full step.
TEST_F(OutTest, StaircaseGetsNoAdjacentFullCuts)
{
    std::vector<GP> st;
    for (int k = 0; k < 6; k++) {
        st.push_back({10 + k, 10 + k, 0});
        st.push_back({11 + k, 10 + k, 0});
    }
    for (int mitre : {1, 0}) {
        SCOPED_TRACE(mitre);
        rv_mitrmode = mitre;
        std::vector<rt_path_point> pl;
        for (auto &g : st)
            pl.push_back({g.x, g.y, (uint8_t)g.code, 0});
        ASSERT_EQ(run([&] {
                      if (mitre)
                          ongriddeedge(pl.data(), (int)pl.size(), rn_getnetclass(5));
                      else
                          offgriddeedge(pl.data(), (int)pl.size(), rn_getnetclass(5));
                  }),
                  0);
        int cuts = 0;
        for (size_t i = 1; i + 1 < pl.size(); i++) {
            EXPECT_FALSE(pl[i].flags == 2 && pl[i + 1].flags == 2) << i;
            cuts += pl[i].flags != 0;
        }
        EXPECT_GT(cuts, 0);
    }
}

// On-grid: a corner is cut by a full step when the first cell beyond trace
// cells along its inner diagonal is free, not when it is a pad; the end
// point of another path of the tree net is never cut.
TEST_F(OutTest, OnGridCornerLooksPastTraces)
{
    struct Case {
        int beyond;     // code of the cell after the trace cell on the diagonal
        int conend;     // another path of the net ends at the corner
        int flag;
    } cases[] = {{0, 0, 2}, {RC_PAD, 0, 0}, {0, 1, 0}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.beyond * 10 + c.conend);
        // Corner at (10, 10) coming from (10, 15) down, going to (15, 10):
        // inner diagonal (+1, +1).
        ru_psetlmat(11, 11, 0, RC_TRACE);
        ru_psetlmat(12, 12, 0, c.beyond);
        int nc = rn_getnetclass(5);
        rv_lec[nc]->treeflag = 1;
        int other = c.conend ? path(5, {{10, 10, 0}, {10, 5, 0}}) : -1;
        std::vector<rt_path_point> pl = {{10, 15, 0, 0}, {10, 10, 0, 0}, {15, 10, 0, 0}};
        ASSERT_EQ(run([&] { ongriddeedge(pl.data(), 3, nc); }), 0);
        EXPECT_EQ(pl[1].flags, c.flag);
        if (other >= 0)
            relpath(other);
        ru_psetlmat(11, 11, 0, 0);
        ru_psetlmat(12, 12, 0, 0);
    }
}

// A full cut replaces the corner by two points one grid step back along each
// leg.
TEST_F(OutTest, CutCornerSendsTwoPoints)
{
    rv_mitrmode = 1;
    int p = path(5, {{10, 15, 0}, {10, 10, 0}, {15, 10, 0}});
    ASSERT_EQ(run([&] { ro_opath(p, 1); }), 0) << r_interr;
    EXPECT_EQ(lines({"stnpoint"}).size(), 3u) << host.log;
    EXPECT_EQ(rv_lpathl[p]->tptn, 4);
    const rt_trace_point *t = rv_lpathl[p]->tpts;
    EXPECT_FLOAT_EQ(t[1].x, 10 * r);
    EXPECT_FLOAT_EQ(t[1].y, 11 * r);
    EXPECT_FLOAT_EQ(t[2].x, 11 * r);
    EXPECT_FLOAT_EQ(t[2].y, 10 * r);
    EXPECT_EQ(t[0].flags, 16);
    EXPECT_EQ(t[3].flags, 32);
}

// The entry point between a pin centre and the first grid point of a path,
// from the side value of the pin's shape dot at that grid point.
TEST_F(OutTest, PinEntryPoint)
{
    struct Case {
        int nx, ny;
        int side;
        int sent;
        double ex, ey;
    } cases[] = {
        {3, 2, 0, 1, 2, 2},     // leg into the pin at 45°
        {3, 1, 0, 1, 2, 0},     // leg from the neighbour at 45°
        {2, 2, 0, 0, 0, 0},     // on the diagonal: nothing
        {3, 1, 1, 1, 0, 1},     // beside a vertical side
        {3, 1, 2, 1, 3, 0},     // beside a horizontal side
        {-1, 3, 0, 1, 0, 2},
    };
    rv_mitrmode = 2;
    int ps = tb_padstack(30, 0, 0);
    for (auto &c : cases) {
        SCOPED_TRACE(c.nx * 10 + c.ny);
        uint8_t fl = c.side == 0 ? 0 : c.side == 1 ? SD_SIDE : SD_SIDE | SD_HSIDE;
        int pin = tb_pin(tb_shape(ps, {{0, 0, 0, 0}, {c.nx, c.ny, 0, fl}}), 10, 10, 5);
        int p = path(5, {{pin, 0, PT_CENTRE}, {10 + c.nx, 10 + c.ny, 0}});
        host.log.clear();
        ASSERT_EQ(run([&] { ro_creatracepointl(p, 1); }), 0) << r_interr;
        auto l = lines({"stnpoint"});
        ASSERT_EQ(l.size(), (size_t)c.sent + 1) << host.log;
        if (c.sent) {
            char want[80];
            snprintf(want, sizeof want, "stnpoint %.4f %.4f 0", (10 + c.ex) * r,
                     (10 + c.ey) * r);
            EXPECT_EQ(l[0], want);
        }
        relpath(p);
    }
}

// Pin entry straightening: a second point is pulled onto the pin's axis.
TEST_F(OutTest, PinEntryStraightening)
{
    struct Case {
        double px, py, qx, qy, cx, cy, ex, ey;
    } cases[] = {
        {0, 10, 20, 10, 5, 0, 5, 10},     // C.x strictly between, C.y outside
        {10, 0, 10, 20, 0, 5, 10, 5},
        {30, 10, 20, 10, 5, 0, 5, 10},    // beyond both on the positive side
        {-5, 10, 0, 10, 5, 0, -5, 10},    // below both with Q.x <= C.x: stays
    };
    for (auto &c : cases) {
        double x = c.px, y = c.py;
        modpinentry(&x, &y, c.qx, c.qy, c.cx, c.cy);
        EXPECT_DOUBLE_EQ(x, c.ex) << c.px << "," << c.py;
        EXPECT_DOUBLE_EQ(y, c.ey) << c.px << "," << c.py;
    }
}

// With T-connections on, a straight segment on which two other paths of the
// net end is sent as three pieces.
TEST_F(OutTest, TConnectionBreaks)
{
    rv_cornercon = 1;
    rv_mitrmode = 2;
    int nc = rn_getnetclass(5);
    rv_lec[nc]->treeflag = 1;
    path(5, {{14, 10, 0}, {14, 5, 0}});
    path(5, {{17, 10, 0}, {17, 15, 0}});
    int p = path(5, {{10, 10, 0}, {20, 10, 0}});
    host.log.clear();
    ASSERT_EQ(run([&] { ro_creatracepointl(p, 1); }), 0) << r_interr;
    EXPECT_EQ(lines({"stfpoint"}).size(), 3u) << host.log;
    EXPECT_EQ(lines({"stlpoint"}).size(), 3u);
    rv_cornercon = 0;
    host.log.clear();
    ASSERT_EQ(run([&] { ro_creatracepointl(p, 1); }), 0);
    EXPECT_EQ(lines({"stfpoint"}).size(), 1u);
}

// Markers: A-B and B-C both unrouted get one each; with A and B already in
// one tree A-B gets none.
TEST_F(OutTest, UnroutedMarkers)
{
    for (int joined : {0, 1}) {
        SCOPED_TRACE(joined);
        restart();
        board(30, 30);
        int plc = pad(0);
        int a = tb_pin(plc, 5, 5, 7), b = tb_pin(plc, 10, 5, 7), c = tb_pin(plc, 15, 5, 7);
        int nc = rv_pin[a]->net;
        int ab = con(a, b), bc = con(b, c);
        rv_lcon[ab]->next = bc;
        rv_lcon[bc]->next = -1;
        rv_lec[nc]->firstcon = ab;
        if (joined)
            rv_pin[b]->tree = rv_pin[a]->tree;
        host.log.clear();
        ASSERT_EQ(run([&] { ro_otreeunr(nc, 1); }), 0) << r_interr;
        EXPECT_EQ(lines({"stfpoint 7 -1 1 -1"}).size(), joined ? 1u : 2u) << host.log;
        EXPECT_EQ(rv_lcon[ab]->unrmark, joined ? 0 : 1);
        EXPECT_EQ(rv_lcon[bc]->unrmark, 1);
        // Unchanged state sends nothing when not forced.
        host.log.clear();
        ASSERT_EQ(run([&] { ro_otreeunr(nc, 0); }), 0);
        EXPECT_EQ(host.log, "");
    }
}

TEST_F(OutTest, SwapsRelativeToPermanentState)
{
    int plc = pad(0);
    int a = tb_pin(plc, 5, 5, 1), b = tb_pin(plc, 9, 5, 2);
    rt_part *pt = ru_mc_alcptrlelem(rv_part, 10);
    pt->id = 42;
    pt->pins = static_cast<rt_partpin *>(ru_mc_dim(sizeof(rt_partpin) * 2));
    pt->pinn = pt->pincap = 2;
    pt->pins[0] = {1, a};
    pt->pins[1] = {2, b};
    rv_pin[a]->part = rv_pin[b]->part = 0;
    for (int pin : {a, b}) {
        rt_swap_group *g = ru_mc_alcptrlelem(rv_pgswap, 10);
        g->pin = pin;
        for (int &w : g->assign)
            w = pin;
    }
    // The working words exchanged: a swap of the two pins.
    rv_pgswap[0]->assign[0] = b;
    rv_pgswap[1]->assign[0] = a;
    for (int round = 0; round < 2; round++) {
        host.log.clear();
        ASSERT_EQ(run([&] { ro_outallswaps(0); }), 0) << r_interr;
        EXPECT_EQ(host.log, "stpinswap 42 1 42 2\n");
    }
    ASSERT_EQ(run([&] { ro_outallswaps(1); }), 0);
    host.log.clear();
    ASSERT_EQ(run([&] { ro_outallswaps(0); }), 0);
    EXPECT_EQ(host.log, "");
    // A working word that no later output word matches is an internal error.
    rv_pgswap[1]->assign[0] = 99;
    rv_pgswap[0]->assign[0] = 99;
    EXPECT_EQ(run([&] { ro_outallswaps(0); }), -1);
    EXPECT_EQ(r_interr, 1176);
}

// The stored result arrives framed by stclear 1 and stterm, after the status
// report; the display rebuild uses stclear 0 and no stterm.
TEST_F(OutTest, ResultOutputOrder)
{
    int plc = pad(0);
    int a = tb_pin(plc, 5, 5, 3), b = tb_pin(plc, 12, 9, 3);
    int c = con(a, b);
    rv_lec[rv_pin[a]->net]->firstcon = c;
    rv_lcon[c]->next = -1;
    ASSERT_EQ(rk_frame([&] { return runrouter(c, 0, 0, 0, -1, -1, 0, 0); }), 1) << r_interr;
    host.log.clear();
    ASSERT_EQ(run([] { ro_outlay(); }), 0) << r_interr;
    auto l = lines();
    size_t nout = l.size();
    ASSERT_GE(nout, 5u) << host.log;
    EXPECT_EQ(l[0].rfind("curstat", 0), 0u);
    EXPECT_NE(l[0].find(" -4 -1 -1 -1 "), std::string::npos);
    EXPECT_EQ(l[1], "stclear 1");
    EXPECT_EQ(l[2].rfind("stfpoint 3 -1 1 0", 0), 0u);
    EXPECT_EQ(l[l.size() - 2], "stlpoint");
    EXPECT_EQ(l.back(), "stterm");
    host.log.clear();
    ASSERT_EQ(run([] { ro_oiniscr(); }), 0);
    l = lines();
    EXPECT_EQ(l[1], "stclear 0");
    EXPECT_NE(l.back(), "stterm");
    // A failing stterm fails the output.
    host.log.clear();
    host.calls = 0;
    host.failat = (long)nout - 1;
    EXPECT_EQ(run([] { ro_outlay(); }), -1);
    EXPECT_EQ(r_errstat, 7);
}

} // namespace

namespace {

// Power layer rings: a drilled pin of the layer's net outside every split
// area is connected (thermal distance), a drilled pin of another net gets
// the isolation distance, an SMD pin none.
TEST_F(RouteFixture, PowerLayerRings)
{
    const int nets[] = {9};
    ASSERT_EQ(tb_init(0, 40, 60, 2, 1, nets), 0);
    ASSERT_EQ(tb_border(0, 0, 20 * 240, 20 * 240), 0);
    rv_plxoff = rv_plyoff = 0;
    rv_coouttf = 1;
    rv_parcorf = 1;
    rv_dhtrapdist = 100;
    rv_disoldist = 50;
    int drilled = tb_shape(tb_padstack(30, 0, 1, 20), {{0, 0, 0, 0}});
    int smd = tb_shape(tb_padstack(30, 0, 0), {{0, 0, 0, 0}});
    tb_pin(drilled, 5, 5, 9);
    tb_pin(drilled, 8, 5, 3);
    tb_pin(smd, 11, 5, 9);
    host.log.clear();
    ASSERT_EQ(rk_frame([] {
                  ro_outlay();
                  return 0;
              }),
              0)
        << r_interr;
    std::istringstream in(host.log);
    std::vector<std::string> rings;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("stpower", 0) == 0)
            rings.push_back(l);
    ASSERT_EQ(rings.size(), 2u) << host.log;
    EXPECT_EQ(rings[0], "stpower 9 0 1 120.0000 1200.0000 1200.0000");
    EXPECT_EQ(rings[1], "stpower -1 0 0 70.0000 1920.0000 1200.0000");
}

} // namespace
