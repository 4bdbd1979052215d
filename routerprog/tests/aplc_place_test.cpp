// Placement and swap algorithms on small boards whose outcome is known:
// packing order, parts that find no place, conflicting parts, part exchange
// only when strictly shorter, and the pin and gate exchange rule.
#include <math.h>

#include "routerprog/aplc_int.h"
#include "routerprog/tests/plcfix.h"

using namespace routerprog;

TEST_F(Placer, AreaPlacementWithOutlinePacksInCandidateOrder)
{
    // All costs are 0 with an outline: each part takes the first feasible
    // candidate. The first sits at the start point; the second cannot go
    // below the first (it would touch the outline) and goes right of it;
    // the third finds the right side taken and goes above, right-aligned.
    start(0, 0, 1000, 1000);
    for (int id : {1, 2, 3})
        ASSERT_EQ(part(id, 100, 100), 0);
    int unplaced = -1;
    ASSERT_EQ(a_sitefix(2, 100, 100, &unplaced), 0) << a_errstat;
    EXPECT_EQ(unplaced, 0);
    const struct {
        int id;
        double x, y;
    } want[] = {{1, 100, 100}, {2, 200, 100}, {3, 100, 200}};
    for (const auto &w : want) {
        SCOPED_TRACE(w.id);
        const rh_part *p = outpart(w.id);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, w.x, 1e-9);
        EXPECT_NEAR(p->y, w.y, 1e-9);
        EXPECT_EQ(p->angle, 0);
    }
}

TEST_F(Placer, AreaPlacementTakesTheLargestPartFirstAndUsesTheOriginOffsets)
{
    // Without outline the first part sits with its box's lower left corner at
    // the start point; the origin lies l, b inside the box.
    start();
    ASSERT_EQ(a_plcpart(1, 1, 0, 0, 0, 0, 7, 0, 0, -1, 5, 7, 20, 20), 0);
    ASSERT_EQ(a_plcpart(2, 2, 0, 0, 0, 0, 7, 0, 0, -1, 30, 10, 60, 40), 0);
    ASSERT_EQ(a_sitefix(2, 1000, 2000, nullptr), 0);
    ASSERT_EQ(host.parts.size(), 2u);
    const rh_part *big = outpart(2);
    EXPECT_NEAR(big->x, 1030, 1e-9);
    EXPECT_NEAR(big->y, 2010, 1e-9);
    // The first part placed drew the first box.
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_NEAR(host.boxes[0].x1, 1000, 1e-9);
    EXPECT_NEAR(host.boxes[0].x2 - host.boxes[0].x1 + host.boxes[0].y2 - host.boxes[0].y1, 100,
                1e-9);
}

TEST_F(Placer, PlacedMainPartsLeaveNothingToPlace)
{
    // Every cluster's main part is placed: the first cluster choice finds no
    // candidate and the run ends, even though a connected small part waits.
    start(0, 0, 5000, 5000);
    ASSERT_EQ(placed(1, 1000, 1000, 200, 200), 0);
    for (int k = 0; k < 4; k++)
        ASSERT_EQ(pin(k, 1, 10 * k, 0, 10 + k), 0);
    ASSERT_EQ(part(2, 50, 20), 0);
    ASSERT_EQ(pin(1, 2, 0, 0, 10), 0);
    ASSERT_EQ(pin(2, 2, 40, 0, 11), 0);
    int unplaced = -1;
    ASSERT_EQ(a_sitefix(0, 0, 0, &unplaced), 0);
    EXPECT_EQ(unplaced, 0);
    ASSERT_EQ(host.parts.size(), 1u);
    EXPECT_EQ(host.parts[0].id, 1);
    EXPECT_EQ(host.count("curstat 0"), 0);
}

// Box of a part at its current placement, from the kernel's record.
static void partbox(int k, double *x1, double *y1, double *x2, double *y2)
{
    const plc_part *p = av_lpartl.l[k];
    bool odd = p_angclass(p->angle) & 1;
    double w = odd ? p->h : p->w, h = odd ? p->w : p->h;
    *x1 = p->cx - w / 2;
    *x2 = p->cx + w / 2;
    *y1 = p->cy - h / 2;
    *y2 = p->cy + h / 2;
}

TEST_F(Placer, ClusterMembersGoNextToTheirMainPart)
{
    // A four-pin part and two small parts each sharing a net with it (four
    // unconnected parts keep these nets from counting as global): the small
    // parts join its cluster and land touching its box.
    start(0, 0, 20000, 20000);
    ASSERT_EQ(part(1, 400, 400), 0);
    for (int k = 0; k < 4; k++)
        ASSERT_EQ(pin(k, 1, 100 * k, 0, k), 0);
    for (int id : {2, 3}) {
        ASSERT_EQ(part(id, 100, 50, 2), 0);
        ASSERT_EQ(pin(1, id, 0, 0, id - 2), 0);
        ASSERT_EQ(pin(2, id, 100, 0, 20 + id), 0);
    }
    for (int id = 4; id < 8; id++)
        ASSERT_EQ(part(id, 300, 300, 3), 0);
    int unplaced = -1;
    ASSERT_EQ(a_sitefix(0, 0, 0, &unplaced), 0) << a_errstat;
    EXPECT_EQ(unplaced, 0);
    ASSERT_EQ(host.parts.size(), 7u);
    ASSERT_EQ(av_clusterl.n, 5);
    double mx1, my1, mx2, my2;
    partbox(0, &mx1, &my1, &mx2, &my2);
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        double x1, y1, x2, y2;
        partbox(k, &x1, &y1, &x2, &y2);
        double gapx = fmax(x1 - mx2, mx1 - x2), gapy = fmax(y1 - my2, my1 - y2);
        EXPECT_NEAR(fmax(gapx, gapy), 0, 1e-6) << "member box apart from the main part";
    }
}

TEST_F(Placer, APartThatFitsNowhereIsCountedOnceAndRetried)
{
    start(0, 0, 100, 100);
    ASSERT_EQ(part(1, 200, 200), 0);
    for (int k = 0; k < 4; k++)
        ASSERT_EQ(pin(k, 1, 0, 0, k), 0);
    ASSERT_EQ(a_setpar(A_RETRYCOUNT, 1), 0);
    int unplaced = -1;
    ASSERT_EQ(a_sitefix(0, 0, 0, &unplaced), 0);
    EXPECT_EQ(unplaced, 1);
    EXPECT_EQ(host.count("curstat 0"), 2);      // tried, then tried again by the retry
    EXPECT_TRUE(host.parts.empty());
    ASSERT_EQ(a_sitefix(0, 0, 0, &unplaced), 0);
    EXPECT_EQ(unplaced, 1);
}

TEST_F(Placer, ConflictingPlacedPartsKeepTheirPlaceAndAreNoAnchors)
{
    // A part entered placed across a keep-out area keeps its place; a second
    // part whose start point lies on the area finds no place, since the
    // conflicting box offers no anchor.
    start();
    rect(0, 0, 100, 100);
    ASSERT_EQ(a_plcfarea(7), 0);
    ASSERT_EQ(placed(1, 50, 50, 100, 100), 0);
    ASSERT_EQ(part(2, 10, 10), 0);
    int unplaced = -1;
    ASSERT_EQ(a_sitefix(2, 20, 20, &unplaced), 0);
    EXPECT_EQ(unplaced, 1);
    ASSERT_EQ(host.parts.size(), 1u);
    EXPECT_EQ(host.parts[0].x, 50);
    EXPECT_EQ(av_lpartl.l[0]->flags & PF_CONFLICT, PF_CONFLICT);
    // Without the area the same part goes next to the first.
    a_reset();
    host.clear();
    host.install();
    start();
    ASSERT_EQ(placed(1, 50, 50, 100, 100), 0);
    ASSERT_EQ(part(2, 10, 10), 0);
    ASSERT_EQ(a_sitefix(2, 60, 60, &unplaced), 0);
    EXPECT_EQ(unplaced, 0);
}

TEST_F(Placer, RotationsFollowTheRotationMode)
{
    // A tall part in a wide, low slot fits only turned by 90 or 270 degrees;
    // rotation mode 0 allows only 0 and 90.
    for (int rotmode : {0, 1}) {
        SCOPED_TRACE(rotmode);
        a_reset();
        host.clear();
        host.install();
        ASSERT_EQ(a_setpar(A_ROTMODE, rotmode), 0);
        start(0, 0, 1000, 130);
        ASSERT_EQ(part(1, 100, 300), 0);
        int unplaced = -1;
        ASSERT_EQ(a_sitefix(2, 10, 10, &unplaced), 0);
        EXPECT_EQ(unplaced, 0);
        ASSERT_EQ(host.parts.size(), 1u);
        EXPECT_NEAR(host.parts[0].angle, M_PI / 2, 1e-12);
        // Turned by 90 degrees, the origin (lower left of the unturned box)
        // lies at the lower right of the turned box.
        EXPECT_NEAR(host.parts[0].x, 310, 1e-9);
        EXPECT_NEAR(host.parts[0].y, 10, 1e-9);
    }
}

TEST_F(Placer, OneSidedPartsMirrorOnlyInMirrorMode)
{
    // The start point is taken on the top side; mirrored, a top part moves to
    // the bottom side and fits there, its origin at the top of its box.
    for (int mirrmode : {0, 1}) {
        SCOPED_TRACE(mirrmode);
        a_reset();
        host.clear();
        host.install();
        ASSERT_EQ(a_setpar(A_MIRRMODE, mirrmode), 0);
        start();
        ASSERT_EQ(a_plcpart(1, 1, 0, 0, 0, 0, A_TOP, 1, 0, -1, 0, 0, 100, 100), 0);
        ASSERT_EQ(part(2, 100, 100, 1, A_TOP), 0);
        ASSERT_EQ(a_sitefix(2, 0, 0, nullptr), 0);
        const rh_part *p = outpart(2);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->mirror, mirrmode);
        if (mirrmode) {
            EXPECT_NEAR(p->x, 0, 1e-9);
            EXPECT_NEAR(p->y, 100, 1e-9);
            EXPECT_EQ(host.boxes.back().mask, A_BOTTOM);
        } else {
            EXPECT_EQ(host.boxes.back().mask, A_TOP);
        }
    }
}

TEST_F(Placer, GridModeMovesBoxEdgesAndStartPointOntoTheGrid)
{
    // Origin 5, 7 inside a 20 x 20 box; the outline's corners average to
    // (10, 10). On a grid of 24 the start point becomes (24, 24), the origin
    // offsets 24 and the box 48 x 48.
    const struct {
        int grid;
        double x, y;
    } cases[] = {{0, 15, 17}, {1, 48, 48}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grid);
        a_reset();
        host.clear();
        host.install();
        ASSERT_EQ(a_setpar(A_GRIDMODE, c.grid), 0);
        start(-100, -100, 120, 120);
        ASSERT_EQ(a_plcpart(1, 1, 0, 0, 0, 0, 7, 0, 0, -1, 5, 7, 20, 20), 0);
        ASSERT_EQ(a_sitefix(0, 0, 0, nullptr), 0);
        const rh_part *p = outpart(1);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.x, 1e-9);
        EXPECT_NEAR(p->y, c.y, 1e-9);
        const rh_box &b = host.boxes.back();
        EXPECT_NEAR(b.x2 - b.x1, c.grid ? 48 : 20, 1e-9);
    }
}

TEST_F(Placer, EqualPartsExchangeOnlyWhenTheLengthShrinks)
{
    // Parts 1 and 2 share a macro; fixed parts 3 and 4 pull on their nets.
    const struct {
        double x3, x4;
        bool exchanged;
    } cases[] = {
        {100, 0, true},         // both nets shrink from 100 to 0
        {50, 50, false},        // both stay 50: equal is no gain
        {0, 100, false},        // both would grow
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x3);
        a_reset();
        host.clear();
        host.install();
        start();
        ASSERT_EQ(placed(1, 0, 0, 10, 10, 1), 0);
        ASSERT_EQ(placed(2, 100, 0, 10, 10, 1), 0);
        ASSERT_EQ(placed(3, c.x3, 0, 10, 10, 2, 1), 0);
        ASSERT_EQ(placed(4, c.x4, 0, 10, 10, 2, 1), 0);
        ASSERT_EQ(pin(1, 1, 0, 0, 1), 0);
        ASSERT_EQ(pin(1, 2, 0, 0, 2), 0);
        ASSERT_EQ(pin(1, 3, 0, 0, 1), 0);
        ASSERT_EQ(pin(1, 4, 0, 0, 2), 0);
        ASSERT_EQ(a_autoswap(), 0);
        EXPECT_EQ(outpart(1)->x, c.exchanged ? 100 : 0);
        EXPECT_EQ(outpart(2)->x, c.exchanged ? 0 : 100);
        EXPECT_EQ(outpart(3)->x, c.x3);
        EXPECT_TRUE(host.swaps.empty());
    }
}

// The exchange rule on two parts of swap class 0: which pins exchange their
// nets for a pair of swap value sets. Part A holds pins 0..3, part B pins
// 4..7; the tested pair is (i, j).
TEST_F(Placer, PinAndGateExchangeFollowTheSwapValues)
{
    struct pinvals {
        int s[5];
    };
    const struct {
        const char *what;
        pinvals pins[8];
        int i, j;
        std::vector<std::pair<int, int>> exchanged;     // pins whose slots swapped
    } cases[] = {
        {"pin exchange inside a gate",
         {{{0, 0, 1, -1, 1}}, {{0, 0, 1, -1, 2}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         1, 0, {{0, 1}}},
        {"s2 differs: nothing",
         {{{0, 0, 1, -1, 1}}, {{0, 1, 1, -1, 2}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         1, 0, {}},
        {"s3 negative: not exchangeable",
         {{{0, 0, -1, -1, 1}}, {{0, 0, -1, -1, 2}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         1, 0, {}},
        {"gate exchange across parts, pins matched by s5",
         {{{1, 0, 0, -1, 0}}, {{1, 0, 1, -1, 1}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{2, 0, 1, -1, 0}}, {{2, 0, 0, -1, 1}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         4, 0, {{4, 0}, {5, 1}}},
        {"gate exchange needs s5 0 or -2 on both",
         {{{1, 0, 0, -1, 1}}, {{1, 0, 1, -1, 1}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{2, 0, 1, -1, 1}}, {{2, 0, 0, -1, 1}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         4, 0, {}},
        {"negative s5 blocks exchange across parts",
         {{{1, 0, 0, -1, -1}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{2, 0, 0, -1, -1}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         4, 0, {}},
        {"gate group exchange by s4",
         {{{1, 0, 0, 3, 0}}, {{2, 0, 0, 3, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}},
          {{2, 0, 0, 5, 0}}, {{1, 0, 0, 5, 0}}, {{-1, 0, 0, 0, 0}}, {{-1, 0, 0, 0, 0}}},
         4, 0, {{0, 5}, {1, 4}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        a_reset();
        start();
        ASSERT_EQ(placed(1, 0, 0, 10, 10, 1, 0, 0), 0);
        ASSERT_EQ(placed(2, 100, 0, 10, 10, 1, 0, 0), 0);
        for (int k = 0; k < 8; k++) {
            const int *s = c.pins[k].s;
            ASSERT_EQ(a_plcpin(k, k < 4 ? 1 : 2, k, 0, k, s[0], s[1], s[2], s[3], s[4]), 0);
        }
        ak_buildnetidx();
        int before[8];
        for (int k = 0; k < 8; k++)
            before[k] = av_lpinl.l[k]->net;
        bool made = ak_swapgrpgatepin(c.i, c.j);
        EXPECT_EQ(made, !c.exchanged.empty());
        // Every moved net went to a pin the case names as a partner.
        for (int k = 0; k < 8; k++) {
            int now = av_lpinl.l[k]->net;
            if (now == before[k])
                continue;
            int from = -1;
            for (int t = 0; t < 8; t++)
                if (before[t] == now)
                    from = t;
            bool named = false;
            for (const auto &e : c.exchanged)
                named |= (e.first == k && e.second == from) || (e.first == from && e.second == k);
            EXPECT_TRUE(named) << "pin " << k << " got the net of pin " << from;
        }
        // The same call undoes the exchange.
        if (made) {
            EXPECT_TRUE(ak_swapgrpgatepin(c.i, c.j));
            for (int k = 0; k < 8; k++)
                EXPECT_EQ(av_lpinl.l[k]->net, before[k]);
        }
        a_term();
    }
}

TEST_F(Placer, FixedPartsAndDisabledSwapsExchangeNothing)
{
    for (int variant = 0; variant < 3; variant++) {
        SCOPED_TRACE(variant);
        a_reset();
        host.clear();
        host.install();
        start();
        // A gate that would gain by exchanging its two pins.
        ASSERT_EQ(placed(1, 0, 0, 10, 10, 1, variant == 0, 0), 0);
        ASSERT_EQ(placed(2, 100, 0, 10, 10, 2, 1), 0);
        ASSERT_EQ(a_plcpin(1, 1, 0, 0, 1, 0, 0, 1, -1, 1), 0);
        ASSERT_EQ(a_plcpin(2, 1, 100, 0, 2, 0, 0, 1, -1, 2), 0);
        ASSERT_EQ(pin(1, 2, 0, 0, 1), 0);
        ASSERT_EQ(pin(2, 2, -100, 0, 2), 0);
        if (variant == 1) {
            ASSERT_EQ(a_setpar(A_PGSWAPEN, 0), 0);
        }
        ASSERT_EQ(a_setpar(A_PGSWAPEN, -1), variant == 1 ? 0 : 1);
        ASSERT_EQ(a_multiswap(), 0);
        if (variant == 2) {
            ASSERT_EQ(host.swaps.size(), 1u);
            EXPECT_EQ(host.swaps[0].part1 + host.swaps[0].part2, 2);
            // A second output does not repeat the exchange.
            host.clear();
            ASSERT_EQ(a_setpar(A_PGSWAPEN, 0), 0);
            ASSERT_EQ(a_multiswap(), 0);
            EXPECT_TRUE(host.swaps.empty());
            ASSERT_EQ(a_setpar(A_PGSWAPEN, 1), 0);
        } else {
            EXPECT_TRUE(host.swaps.empty());
        }
    }
}

TEST_F(Placer, AStopEndsTheRunWithTheOutputOfTheStateReached)
{
    start(0, 0, 10000, 10000);
    for (int id = 1; id <= 5; id++)
        ASSERT_EQ(part(id, 100, 100), 0);
    host.stopscript = {0, 1};
    int unplaced = -1;
    ASSERT_EQ(a_sitefix(2, 500, 500, &unplaced), 0);
    EXPECT_EQ(host.polls, 2);
    EXPECT_EQ(host.parts.size(), 2u);
    EXPECT_EQ(host.terms, 1);
}
