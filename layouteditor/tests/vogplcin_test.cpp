// Airlines of a dragged part: its connected pins, the nearest pin of each
// net, the round robin of the updates and the half-gap threshold.
#include "layouteditor/tests/vogmodel.h"

#include <math.h>

#include "layout/layair.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogplcin.h"
#include "layouteditor/vogstate.h"

namespace {

// Parts of macro "m4" with pins 1-4 at x 0, 100, 200, 300:
//   a  nets 1, 2, -, 1    the dragged part, not placed
//   b  nets 1, 2, 1, -    placed at (0, 1000)
//   c  nets 1, 2, -, -    placed at (5000, 1000)
struct PlcDrag : VogModel {
    int aref = -1;

    void SetUp() override
    {
        VogModel::SetUp();
        cp.toplayer = 1;
        nf_tree("n1", 1);
        nf_tree("n2", 2);
        nf_endtrees();
        int pad = sf_mac(103, "pad");
        sf_content(pad, {sf_square(0, 0, 0)});
        int ps = sf_mac(102, "ps");
        sf_content(ps, {sf_uref(pad, 0, 0)});
        nf_part("a", "m4", {{"1", 1}, {"2", 2}, {"3", -1}, {"4", 1}});
        nf_part("b", "m4", {{"1", 1}, {"2", 2}, {"3", 1}, {"4", -1}});
        nf_part("c", "m4", {{"1", 1}, {"2", 2}, {"3", -1}, {"4", -1}});
        int mac = cpartl[0]->macro;
        sf_content(mac, {sf_nref("1", ps, 0, 0), sf_nref("2", ps, 100, 0),
                         sf_nref("3", ps, 200, 0), sf_nref("4", ps, 300, 0)});
        sf_hdr(mac)->loadstate = LAY_MAC_READ;
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(l_setconpinpool(i), 0);
        aref = sf_nref("a", mac, 0, 0);
        lf_place(sf_nref("b", mac, 0, 1000));
        lf_place(sf_nref("c", mac, 5000, 1000));
        partairlmode = 2;
        mc_mcclass = 7;
        setcolor(VF_COLAIRL, 6);
    }
    void TearDown() override
    {
        vf_resetplcin();
        VogModel::TearDown();
    }
};

TEST_F(PlcDrag, ConnectedPinsAndTheirNearestPins)
{
    ASSERT_EQ(getconplist(aref), 0);
    ASSERT_EQ(plcconpn, 3);                 // pin 3 has no net
    EXPECT_EQ(maxplcconp, 3);               // trimmed
    EXPECT_EQ(plcconpl[2].ox, 300);
    EXPECT_EQ(plcconpl[2].net, 1);
    EXPECT_EQ(plcconpl[1].state, -1);

    double x, y, gap;
    int id, n;
    ASSERT_EQ(getnearcon(0, 0, 1, &x, &y, &id, &n, &gap), 0);
    EXPECT_EQ(n, 3);                        // b1, b3, c1
    EXPECT_EQ(id, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1000);
    EXPECT_NEAR(gap, hypot(200, 1000) - 1000, 1e-9);
    // A tie keeps the first; the gap is then 0.
    ASSERT_EQ(getnearcon(100, 0, 1, &x, &y, &id, &n, &gap), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(gap, 0);
    ASSERT_EQ(getnearcon(4900, 1000, 2, &x, &y, &id, &n, &gap), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(x, 5100);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(getnearcon(0, 0, 7, &x, &y, &id, &n, &gap), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(id, -1);
}

// The candidates gathered at the start of a drag give what the walk gives.
TEST_F(PlcDrag, GatheredCandidatesGiveTheWalksResults)
{
    ASSERT_EQ(getconplist(aref), 0);
    vf_plccache(1);
    for (int net : {1, 2, 7})
        for (double x = -500; x <= 6000; x += 250)
            for (double y = -500; y <= 2000; y += 250) {
                double ax, ay, ag, bx, by, bg;
                int ai, an, bi, bn;
                ASSERT_EQ(getnearcon(x, y, net, &ax, &ay, &ai, &an, &ag), 0);
                ASSERT_EQ(plcnearcon(x, y, net, &bx, &by, &bi, &bn, &bg), 0);
                EXPECT_EQ(ai, bi) << net << " " << x << " " << y;
                EXPECT_EQ(an, bn);
                EXPECT_EQ(ax, bx);
                EXPECT_EQ(ay, by);
                EXPECT_EQ(ag, bg);
            }
    vf_plccache(0);
}

TEST_F(PlcDrag, RoundRobinOfTwoSearchesAndTheHalfGapThreshold)
{
    ASSERT_EQ(getconplist(aref), 0);
    updplcconplist(0, 0, 2, 1, 0, 6);       // a restart searches every pin
    for (int i = 0; i < 3; i++)
        EXPECT_GE(plcconpl[i].state, 2) << i;
    double thr = plcconpl[0].thr;
    EXPECT_NEAR(thr, pow(hypot(200, 1000) - 1000, 2) / 4, 1e-6);
    // A move below half the gap searches nothing; beyond it, two pins per
    // call, the third on the next call.
    updplcconplist(sqrt(thr) * 0.9, 0, 2, 0, 0, 6);
    EXPECT_EQ(plcconpl[0].sx, 0);
    updplcconplist(3000, 0, 2, 0, 0, 6);
    EXPECT_EQ(plcconpl[0].sx, 3000);
    EXPECT_EQ(plcconpl[1].sx, 3100);
    EXPECT_EQ(plcconpl[2].sx, 300);
    EXPECT_EQ(plcconrr, 2);
    updplcconplist(3000, 0, 2, 0, 0, 6);
    EXPECT_EQ(plcconpl[2].sx, 3300);
    EXPECT_EQ(plcconpl[2].nx, 5000);        // now c1 is the nearest of net 1
    // Static mode: searched once only.
    partairlmode = 1;
    updplcconplist(0, 0, 2, 0, 0, 6);
    EXPECT_EQ(plcconpl[0].sx, 3000);
}

TEST_F(PlcDrag, NoPinListWithoutAirlines)
{
    struct Case {
        int mcclass, airlmode, colour, pins;
    };
    const Case cases[] = {{7, 2, 6, 3}, {0, 2, 6, 0}, {7, 0, 6, 0}, {7, 1, 0, 0}};
    for (const Case &k : cases) {
        mc_mcclass = k.mcclass;
        partairlmode = k.airlmode;
        setcolor(VF_COLAIRL, k.colour);
        setcolor(VF_COLHIGHL, 0);
        vf_plcdrag d = {aref, 0, 0, 0};
        ginplcofunc(2, 0, 0, &d);
        EXPECT_EQ(plcconpn, k.pins) << k.mcclass << " " << k.airlmode << " " << k.colour;
        ginplcofunc(3, 0, 0, &d);
        EXPECT_EQ(plcconpn, 0);
    }
}

} // namespace
