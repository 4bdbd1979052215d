// Board input through the entry points: pad stacks and shapes, via
// definitions, parts and pins, nets and connections, areas and paths.
#include <math.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "router/testhost/rechost.h"
#include "router/tests/rtestboard.h"

namespace {

const int pownets[] = {9};

class FeedTest : public ::testing::Test {
protected:
    // The evaluation of existing paths reports to a host.
    r_rechost host;
    void SetUp() override
    {
        tb_reset();
        rh_register(&host);
    }
    void TearDown() override
    {
        if (callseq > 0)
            r_term();
        r_sethost(nullptr);
        tb_reset();
    }
};

// Pitch 120, no offsets inside the cells, clearance of a pad 70; the board
// (0, 0)-(2400, 1200) puts caller (600, 600) on the centre of cell (7, 7).
// Pad stack 99 (pads on all layers) is made ready for vias(), since the
// placement needs the via level to have been reached.
void board(int layers = 2)
{
    ASSERT_EQ(tb_init(6, 40, 60, layers, 1, pownets), 0);
    ASSERT_EQ(tb_border(0, 0, 2400, 1200), 0);
    ASSERT_EQ(r_padstack(99, 0, 0, 10), 0);
    ASSERT_EQ(r_stdpad(99, -1, 1, 30), 0);
}

void vias()
{
    ASSERT_EQ(r_viastack(99), 0);
}

// Pad stack `id` of square pads of half size h on layers lo..hi (-1: all).
int squarepads(int id, double h, int lo, int hi)
{
    if (r_padstack(id, 0, 0, 10))
        return -1;
    if (lo < 0)
        return r_stdpad(id, -1, 1, h);
    for (int l = lo; l <= hi; l++)
        if (r_stdpad(id, l, 1, h))
            return -1;
    return 0;
}

int pin(int id, double x, double y, int stack = 1, double width = 60, int part = -1,
        int partpin = -1)
{
    return r_plcpin(id, partpin, part, x, y, 0, 0, -1, stack, width, 0);
}

// Every status of board input, each from a small feed.
TEST_F(FeedTest, StatusTable)
{
    const int one[] = {1}, two[] = {1, 2}, bad[] = {77}, onethree[] = {1, 3};
    struct Row {
        const char *what;
        int status;
        std::function<void()> feed;
    };
    auto std5 = [] {
        squarepads(1, 30, -1, -1);
        r_viastack(1);
    };
    const Row rows[] = {
        {"two points are no polygon", RS_BADPOLY,
         [] {
             r_padstack(1, 0, 0, 10);
             r_clrpoly();
             r_polypoint(0, 0, 0);
             r_polypoint(10, 0, 0);
             r_paddef(1, 0);
         }},
        {"pad stack twice", RS_PADTWICE, [] { r_padstack(1, 0, 0, 0), r_padstack(1, 0, 0, 0); }},
        {"pad of an unknown stack", RS_NOPAD, [] { r_stdpad(5, 0, 1, 30); }},
        {"layer given twice", RS_LAYERTWICE,
         [] { squarepads(1, 30, 0, 0), r_stdpad(1, -1, 2, 30); }},
        {"pin outside", RS_PINOUT, [=] { std5(), pin(1, -1000, 600); }},
        {"64th copper area net", RS_MANYAREAS,
         [=] {
             std5();
             for (int n = 0; n < 64; n++) {
                 tb_polyrect(100 + 30 * n, 100, 110 + 30 * n, 110);
                 if (r_plccopper(0, 100 + n))
                     break;
             }
         }},
        {"unknown pin", RS_NOPIN, [=] { std5(), pin(1, 600, 600), r_storecon(4, 0, 0, 1, bad); }},
        {"pin in two nets", RS_PINNETS,
         [=] {
             std5(), pin(1, 600, 600), pin(2, 1200, 600), pin(3, 1800, 600);
             r_storecon(4, 0, 0, 2, two);
             r_storecon(5, 0, 0, 2, onethree);
         }},
        {"pin named twice in its net", RS_PINNETS,
         [=] {
             const int twice[] = {1, 2, 1};
             std5(), pin(1, 600, 600), pin(2, 1200, 600), pin(3, 1800, 600);
             r_storecon(4, 0, 0, 3, twice);
         }},
        {"one pin, strict", RS_FEWPINS, [=] { std5(), pin(1, 600, 600), r_storecon(4, 0, 0, 1, one); }},
        {"pin in a foreign copper area", RS_PINAREA,
         [=] {
             std5();
             tb_polyrect(400, 400, 800, 800);
             r_plccopper(-1, 7);
             pin(1, 600, 600), pin(2, 1200, 600);
             r_storecon(4, 0, 0, 2, two);
         }},
        {"pin on a pin, strict", RS_PINPIN,
         [=] { std5(), pin(1, 600, 600), pin(2, 600, 600), r_storecon(4, 0, 0, 2, two); }},
        {"pads on one layer are no via", RS_BADVIA, [] { squarepads(1, 30, 0, 0), r_viastack(1); }},
        // Pads that would cover more cells than a layer of the grid has.
        {"via pad larger than the board", RS_BADVIA,
         [] { squarepads(1, 3000, -1, -1), r_viastack(1); }},
        {"pin pad larger than the board", RS_PINOUT,
         [] {
             squarepads(1, 30, -1, -1), squarepads(2, 3000, -1, -1), r_viastack(1);
             pin(1, 600, 600, 2);
         }},
        {"fixed via pad larger than the board", RS_VIAOUT,
         [] {
             squarepads(1, 30, -1, -1), squarepads(2, 3000, -1, -1), r_viastack(1);
             r_convia(4, 1, 600, 600, 2, 1);
         }},
        {"fixed path at the edge", RS_TRACEOUT,
         [=] {
             std5();
             r_clrpath(), r_pathpoint(-200, 600, 0), r_pathpoint(600, 600, 0);
             r_conpath(4, 1, 0, 20, 1);
         }},
        {"fixed via outside", RS_VIAOUT, [=] { std5(), r_convia(4, 1, 5000, 600, 1, 1); }},
        {"net twice", RS_NETTWICE,
         [=] {
             std5(), pin(1, 600, 600), pin(2, 1200, 600), pin(3, 1800, 600);
             r_storecon(4, 0, 0, 2, two);
             r_storecon(4, 0, 0, 1, bad);
         }},
        {"no full via", RS_NOSTDVIA,
         [] {
             squarepads(1, 30, 0, 1), squarepads(2, 30, 0, 0);
             r_viastack(1);
             r_convia(4, 1, 600, 600, 2, 0);
         }},
        {"part twice", RS_PARTTWICE,
         [=] { std5(), r_plcpart(3, -1, 0, 0, 0, 0, 0, -1, 0, -1), r_plcpart(3, -1, 0, 0, 0, 0, 0, -1, 0, -1); }},
        {"unknown part", RS_NOPART, [=] { std5(), pin(1, 600, 600, 1, 60, 8, 1); }},
        {"unknown part pin", RS_NOPARTPIN,
         [=] {
             std5(), r_plcpart(3, -1, 0, 0, 0, 0, 0, -1, 0, -1), pin(1, 600, 600, 1, 60, 3, 1);
             r_setpingateswap(2, 3, 0, 0, 0, 0, 0);
         }},
        {"swap twice", RS_SWAPTWICE,
         [=] {
             std5(), r_plcpart(3, -1, 0, 0, 0, 0, 0, -1, 0, -1), pin(1, 600, 600, 1, 60, 3, 1);
             r_setpingateswap(1, 3, 0, 0, 0, 0, 0), r_setpingateswap(1, 3, 0, 0, 0, 0, 0);
         }},
        {"route an unknown net", RS_NOCON,
         [=] { std5(), pin(1, 600, 600), pin(2, 1200, 600), r_storecon(4, 0, 0, 2, two), r_netroute(5); }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        tb_reset();
        board(3);
        r.feed();
        EXPECT_EQ(r_errstat, r.status);
        EXPECT_EQ(errflag, 1);
        r_term();
    }
}

// Pitch 120, clearance 70, square half size 30 at the cell centre: one pad
// dot, two reach dots on the centre column, nothing beside.
TEST_F(FeedTest, PinShapeDotsAndReach)
{
    board();
    ASSERT_EQ(squarepads(1, 30, 0, 0), 0);
    vias();
    ASSERT_EQ(pin(1, 600, 600), 0);
    const rt_shape *s = rv_shape[rv_plcoff[rv_pin[0]->shape]->shape];
    std::set<std::pair<int, int>> pad, reach;
    for (int i = 0; i < s->dotn; i++)
        (s->dots[i].flags & SD_REACH ? reach : pad).insert({s->dots[i].dx, s->dots[i].dy});
    EXPECT_EQ(pad, (std::set<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(reach, (std::set<std::pair<int, int>>{{0, -1}, {0, 1}}));
    EXPECT_EQ(rv_pin[0]->x, 7);
    EXPECT_EQ(rv_pin[0]->y, 7);
}

TEST_F(FeedTest, ShapeCaches)
{
    board();
    ASSERT_EQ(squarepads(1, 30, 0, 0), 0);
    vias();
    int plc0 = rv_plcoff.n, sh0 = rv_shape.n;
    ASSERT_EQ(pin(1, 600, 600), 0);
    ASSERT_EQ(pin(2, 600.005, 840), 0);     // same offset within 0.01
    EXPECT_EQ(rv_plcoff.n, plc0 + 1);
    ASSERT_EQ(pin(3, 1200.02, 600), 0);     // a new placement, the same cells
    EXPECT_EQ(rv_plcoff.n, plc0 + 2);
    EXPECT_EQ(rv_shape.n, sh0 + 1);
    EXPECT_EQ(rv_pin[0]->shape, rv_pin[1]->shape);
}

TEST_F(FeedTest, ViaDefinitions)
{
    struct Case {
        int layers;
        std::vector<std::pair<int, int>> vias;    // pad layer ranges in order
        int status;                               // of the last r_viastack
        int linked;
    };
    const Case cases[] = {
        {3, {{0, 1}, {1, 2}}, 0, 1},
        {4, {{0, 2}, {1, 3}}, RS_BADVIA, 0},
        {4, {{0, 3}, {0, 1}}, 0, 0},
        {3, {{0, 1}, {0, 1}}, RS_BADVIA, 0},
    };
    for (const Case &c : cases) {
        tb_reset();
        board(c.layers);
        int id = 1;
        for (auto [lo, hi] : c.vias)
            ASSERT_EQ(squarepads(id++, 30, lo, hi), 0);
        int r = 0;
        for (int i = 1; i < id; i++)
            r = r_viastack(i);
        EXPECT_EQ(r ? r_errstat : 0, c.status);
        if (c.status == 0) {
            EXPECT_EQ(rv_viadef[0]->linked, c.linked);
            EXPECT_EQ(rv_viadef[1]->linked, c.linked);
            if (c.linked) {
                EXPECT_TRUE(rv_viadef[0]->conlay[2] && rv_viadef[1]->conlay[0]);
            }
            // Closing the level puts the via with pads on all layers first.
            ASSERT_EQ(r_plcpart(1, -1, 0, 0, 0, 0, 0, -1, 0, -1), 0);
            EXPECT_EQ(rv_viadef[0]->standard, 1);
            EXPECT_GE(rv_viadef[0]->paddotn, rv_viadef[1]->paddotn);
        }
        r_term();
    }
}

// A via pad that does not cover its own grid point is refused.
TEST_F(FeedTest, ViaPadAwayFromItsGridPoint)
{
    board();
    ASSERT_EQ(r_padstack(1, 0, 0, 10), 0);
    for (int l = 0; l < 2; l++) {
        tb_polyrect(200, 200, 260, 260);
        ASSERT_EQ(r_paddef(1, l), 0);
    }
    EXPECT_EQ(r_viastack(1), -1);
    EXPECT_EQ(r_errstat, RS_BADVIA);
}

// Caller position of a pin.
std::pair<double, double> at(int p)
{
    return {ru_gfpx(p) - rv_plxoff, ru_gfpy(p) - rv_plyoff};
}

TEST_F(FeedTest, PartsSortedAndPinTransforms)
{
    board();
    ASSERT_EQ(squarepads(1, 30, 0, 1), 0);
    vias();
    ASSERT_EQ(r_plcpart(7, -1, 1000, 500, 0, 0, M_PI / 2, -1, 0, -1), 0);
    ASSERT_EQ(pin(1, 10, 0, 1, 60, 7, 1), 0);
    ASSERT_EQ(r_plcpart(3, -1, 1000, 500, 0, 0, M_PI / 2, 1, 0, -1), 0);
    ASSERT_EQ(pin(2, 10, 20, 1, 60, 3, 1), 0);
    ASSERT_EQ(r_plcpart(5, -1, 0, 0, 0, 0, 0, -1, 0, -1), 0);
    ASSERT_EQ(pin(3, 600, 600, 1, 0), 0);
    EXPECT_EQ(rv_part[0]->id, 3);
    EXPECT_EQ(rv_part[1]->id, 5);
    EXPECT_EQ(rv_part[2]->id, 7);
    EXPECT_EQ(rv_part[rv_pin[0]->part]->id, 7);
    EXPECT_EQ(rv_part[rv_pin[1]->part]->id, 3);
    auto [x0, y0] = at(0);
    EXPECT_NEAR(x0, 1000, 0.01);
    EXPECT_NEAR(y0, 510, 0.01);
    auto [x1, y1] = at(1);
    EXPECT_NEAR(x1, 1020, 0.01);
    EXPECT_NEAR(y1, 510, 0.01);
    EXPECT_NEAR(rv_plcoff[rv_pin[2]->shape]->width, 0.01, 1e-6);
    // Closing the placement trims the list; the order and the records stay.
    ASSERT_EQ(r_clrpath(), 0);
    EXPECT_EQ(rv_part[0]->id, 3);
    EXPECT_EQ(rv_part[1]->id, 5);
    EXPECT_EQ(rv_part[2]->id, 7);
    EXPECT_EQ(rv_part[0]->pinn, 1);
    EXPECT_EQ(rv_part[2]->mirror, -1);
}

// The connections of a net as pin index pairs (smaller first).
std::set<std::pair<int, int>> cons(int net)
{
    std::set<std::pair<int, int>> s;
    int nc = findequcon(net);
    for (int c = rv_lec[nc]->firstcon; c >= 0; c = rv_lcon[c]->next)
        s.insert({std::min(rv_lcon[c]->pin1, rv_lcon[c]->pin2),
                  std::max(rv_lcon[c]->pin1, rv_lcon[c]->pin2)});
    return s;
}

TEST_F(FeedTest, SpanningTrees)
{
    const int ids[] = {5};
    const int three[] = {1, 2, 3};
    // Three pins under one identifier; the shorter edge first.
    board();
    ASSERT_EQ(squarepads(1, 30, 0, 1), 0);
    vias();
    ASSERT_EQ(pin(5, 600, 600), 0);
    ASSERT_EQ(pin(5, 1800, 600), 0);
    ASSERT_EQ(pin(5, 1800, 960), 0);
    ASSERT_EQ(r_storecon(4, 0, 0, 1, ids), 0);
    EXPECT_EQ(cons(4), (std::set<std::pair<int, int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(rv_lec[findequcon(4)]->treeflag, 1);
    r_term();

    // The wide pair is joined first although it is the longer one.
    board();
    ASSERT_EQ(squarepads(1, 30, 0, 1), 0);
    vias();
    ASSERT_EQ(pin(1, 600, 600, 1, 60), 0);
    ASSERT_EQ(pin(2, 1800, 600, 1, 60), 0);
    ASSERT_EQ(pin(3, 960, 600, 1, 30), 0);
    ASSERT_EQ(r_storecon(4, 0, 0, 3, three), 0);
    EXPECT_EQ(cons(4), (std::set<std::pair<int, int>>{{0, 1}, {0, 2}}));
}

TEST_F(FeedTest, PlaneConnectionsAndOneEndedNets)
{
    const int three[] = {1, 2, 3}, four[] = {4}, five[] = {5, 6};
    board();
    ASSERT_EQ(squarepads(1, 30, 0, 1), 0);
    vias();
    tb_polyrect(1500, 900, 1700, 1100);
    ASSERT_EQ(r_plccopper(0, 12), 0);
    for (int i = 1; i <= 6; i++)
        ASSERT_EQ(pin(i, 240 * i, 360), 0);
    ASSERT_EQ(r_setpar(29, 0), 0);
    ASSERT_EQ(r_storecon(9, 0, 0, 3, three), 0);     // the power layer's net
    ASSERT_EQ(r_storecon(3, 0, 0, 1, four), 0);      // one pin, not strict
    ASSERT_EQ(r_storecon(12, 0, 0, 2, five), 0);     // the copper area's net
    int pow = 0, area = 0;
    for (int i = 0; i < rv_lcon.n; i++) {
        pow += rv_lcon[i]->pin2 == -64;
        area += rv_lcon[i]->pin2 == -1;
    }
    EXPECT_EQ(pow, 3);
    EXPECT_EQ(area, 2);
    EXPECT_EQ(rv_lcon.n, 5);
    EXPECT_EQ(rv_pin[3]->net, -1);
    r_setpar(29, 1);
}

TEST_F(FeedTest, BusConnectionsSortFirst)
{
    for (int busmode : {1, 0}) {
        tb_reset();
        board();
        ASSERT_EQ(r_setpar(33, busmode), 0);
        ASSERT_EQ(squarepads(1, 30, 0, 1), 0);
        vias();
        std::vector<int> ids;
        for (int i = 0; i < 4; i++) {
            ASSERT_EQ(pin(10 + i, 240 + 480 * i, 240), 0);
            ASSERT_EQ(pin(20 + i, 240 + 480 * i, 600), 0);
            ids.push_back(10 + i), ids.push_back(20 + i);
        }
        ASSERT_EQ(pin(1, 300, 1080), 0);
        ASSERT_EQ(pin(2, 420, 1080), 0);
        const int plain[] = {1, 2};
        ASSERT_EQ(r_storecon(3, 0, 0, 2, plain), 0);
        ASSERT_EQ(r_storecon(4, 0, 0, (int)ids.size(), ids.data()), 0);
        ASSERT_EQ(r_clrpath(), 0);      // closes the connection input
        ASSERT_EQ(rv_lcon.n, 8);
        int bus = 0;
        for (int i = 0; i < rv_lcon.n; i++)
            bus += rv_lcon[i]->bus;
        EXPECT_EQ(bus, busmode ? 7 : 0);
        if (busmode) {
            EXPECT_EQ(rv_lcon[7]->net, findequcon(3));
            EXPECT_EQ(rv_lcon[0]->key, rv_xsize + rv_ysize);
        }
        r_term();
        r_setpar(33, 1);
    }
}

TEST_F(FeedTest, CopperAreaLevels)
{
    board();
    vias();
    for (int net : {12, 12, 9}) {
        tb_polyrect(300, 300, 500, 500);
        ASSERT_EQ(r_plccopper(0, net), 0);
    }
    EXPECT_EQ(rv_pleveln, 1);
    EXPECT_EQ(rv_cop.n, 2);                          // none for the power net
    EXPECT_EQ(rv_areap.n, 4);                        // the outline and three areas
    unsigned c = ru_getlmat(rg_nearcell(400 + rv_plxoff), rg_nearcell(400 + rv_plyoff), 0);
    EXPECT_EQ(c, (unsigned)RC_AREA + 63);
}

TEST_F(FeedTest, FixedPathsAndBands)
{
    struct Case {
        double x0, y0, x1, y1;
        int status;
        int rects;
    };
    // The box of a path of width 20 from x reaches floor((x + 240 - 20) / 120).
    const Case cases[] = {
        {-120, 600, 600, 600, RS_TRACEOUT, 0},    // box touches column 0
        {-100, 600, 600, 600, 0, 1},              // one cell further in
        {600, 600, 900, 900, 0, 0},               // diagonal: no band
        {600, 300, 600, 900, 0, 1},               // vertical
    };
    for (const Case &c : cases) {
        tb_reset();
        board();
        vias();
        ASSERT_EQ(r_clrpath(), 0);
        r_pathpoint(c.x0, c.y0, 0);
        r_pathpoint(c.x1, c.y1, 0);
        int r = r_conpath(4, 1, 0, 20, 1);
        EXPECT_EQ(r ? r_errstat : 0, c.status);
        if (!r) {
            EXPECT_EQ(rv_lfixp.n, 1);
            EXPECT_EQ(rv_lcsh.n, c.rects);
        }
        r_term();
    }
    // One point: nothing, and no failure.
    board();
    vias();
    ASSERT_EQ(r_clrpath(), 0);
    ASSERT_EQ(r_pathpoint(600, 600, 0), 0);
    EXPECT_EQ(r_conpath(4, 1, 0, 20, 1), 0);
    EXPECT_EQ(rv_lfixp.n, 0);
    r_term();

    // A horizontal segment of width 0.01 in a net of distance 40: the band
    // reaches 69.975 from the centre line (standard width 60).
    board();
    vias();
    ASSERT_EQ(r_clrpath(), 0);
    r_pathpoint(600, 600 + 50.03, 0);
    r_pathpoint(1200, 600 + 50.03, 0);
    ASSERT_EQ(r_conpath(4, 1, 0, 0, 1), 0);
    ASSERT_EQ(rv_lcsh.n, 1);
    // Centre line 890.03 inside: (890.03 - 69.975) / 120 rounds up to 7,
    // (890.03 + 69.975) / 120 just reaches 8.
    EXPECT_EQ(rv_lcsh[0]->by0, 7);
    EXPECT_EQ(rv_lcsh[0]->by1, 8);
}

TEST_F(FeedTest, ExistingPathsAndVias)
{
    board(3);
    ASSERT_EQ(squarepads(1, 30, -1, -1), 0);
    ASSERT_EQ(squarepads(2, 30, 0, 1), 0);
    ASSERT_EQ(squarepads(3, 30, 0, 0), 0);
    ASSERT_EQ(r_viastack(2), 0);
    ASSERT_EQ(r_viastack(1), 0);
    ASSERT_EQ(r_clrpath(), 0);
    r_pathpoint(600, 600, 0);
    r_pathpoint(900, 600, 0);
    r_pathpoint(1020, 720, 0);
    ASSERT_EQ(r_conpath(4, 1, 1, 20, 0), 0);
    ASSERT_EQ(rv_expath.n, 1);
    const rt_exist_path *e = rv_expath[0];
    ASSERT_EQ(e->n, 3);
    EXPECT_EQ(e->pts[0].x, 7);
    EXPECT_EQ(e->pts[1].kind, 1);                   // straight in, diagonal out
    // A pad stack that is no via definition takes the first full one.
    ASSERT_EQ(r_convia(4, 1, 600, 600, 3, 0), 0);
    ASSERT_EQ(rv_exvia.n, 1);
    EXPECT_EQ(rv_viadef[rv_exvia[0]->viadef]->padstack, rp_findpadstack(1));
    // Net -1 is dropped.
    ASSERT_EQ(r_convia(-1, 1, 600, 600, 3, 0), 0);
    EXPECT_EQ(rv_exvia.n, 1);
    // The evaluation releases both lists.
    ASSERT_EQ(r_evalpaths(), 0);
    EXPECT_EQ(rv_expath.n, 0);
    EXPECT_EQ(rv_exvia.n, 0);
}

} // namespace
