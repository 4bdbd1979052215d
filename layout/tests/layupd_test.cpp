// Connectivity update: derived data of the figure nodes and the levels.
#include <gtest/gtest.h>

#include <set>

#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laypowsp.h"
#include "layout/laysize.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"

class UpdModel : public NetModel {
protected:
    int via = -1, smd = -1;     // padstacks: square pad on all layers with a
                                // drill hole; square pad on layer 1
    void SetUp() override
    {
        NetModel::SetUp();
        li_initlevupd();
        planclass = 100;
        via = sf_mac(102, "via");
        sf_content(via, {sf_square(-1, 0, 0), sf_drill(0, 0, 0.5f)});
        smd = sf_mac(102, "smd");
        sf_content(smd, {sf_square(1, 0, 0)});
        l_poolref(via);     // kept by the fixture
        l_poolref(smd);
    }
    // A new step with the items placed, then the update.
    std::vector<lay_figure_node *> add(std::initializer_list<int> items)
    {
        l_savestate();
        std::vector<lay_figure_node *> v;
        for (int i : items)
            v.push_back(lf_place(i));
        EXPECT_EQ(l_setupflist(), 1);
        return v;
    }
    void del(lay_figure_node *n)
    {
        l_savestate();
        l_delfiglist(n);
        EXPECT_EQ(l_setupflist(), 1);
    }
    static int lev(lay_figure_node *n, int i = 0)
    {
        EXPECT_GT(n->levcnt, i);
        return n->levels[i];
    }
    static int net(lay_figure_node *n, int i = 0)
    {
        return levil[lev(n, i)];
    }
    // A trace of width 0.4 on the layer.
    static int tr(int layer, float x1, float y1, float x2, float y2, int netnum = -1)
    {
        return sf_path(layer, 0.4f, {{x1, y1, 0}, {x2, y2, 0}}, netnum);
    }
    // Every slot of the figure list holds a level, and the table holds no
    // level that nothing uses.
    static void checkconsistent()
    {
        std::set<int> used;
        for (lay_figure_node *n = figlist; n; n = n->next)
            for (int i = 0; i < n->levcnt; i++) {
                ASSERT_GE(n->levels[i], 0);
                ASSERT_LT(n->levels[i], levin);
                used.insert(n->levels[i]);
            }
        for (int l : powlevel) {
            ASSERT_GE(l, 0);
            used.insert(l);
        }
        EXPECT_EQ(static_cast<int>(used.size()), levin);
        for (int i = 0; i < levin; i++)
            EXPECT_NE(levil[i], -3);
    }
};

TEST_F(UpdModel, WithoutLevelsBoxesLayersNetsAndSlotsAreSetUp)
{
    nf_tree("A", 7);
    nf_endtrees();
    int v = sf_uref(via, 96, 0, 0, 0, 0, 7);
    int t = sf_path(2, 4, {{0, 0, 0}, {96, 0, 0}}, 7);
    int x = sf_text("x", 1024, 0, 0);
    lay_figure_node *nv = lf_place(v), *nt = lf_place(t), *nx = lf_place(x);
    ASSERT_EQ(selsetup(0, 0, nullptr), 1);
    EXPECT_EQ(figlchanged, 0);
    EXPECT_EQ(unsavedplan, 1);
    EXPECT_EQ(nt->layer, 2);
    EXPECT_EQ(nv->layer, -1);
    EXPECT_EQ(nv->netnum, 7);
    EXPECT_EQ(nt->netnum, 7);
    EXPECT_EQ(nx->netnum, -1);
    EXPECT_EQ(nt->lx, LAY_MGRIDN - 1);
    EXPECT_EQ(nt->ux, 10);
    EXPECT_EQ(nv->levcnt, 1);
    EXPECT_EQ(nv->levels, &nv->inlevel);
    EXPECT_EQ(nv->inlevel, LAY_NOTSET);
    EXPECT_EQ(nx->levcnt, 0);
    EXPECT_DOUBLE_EQ(cp.wsux, 98.0);
    EXPECT_EQ(selsetup(0, 0, nullptr), 0);
}

TEST_F(UpdModel, ProgressCallbackSeesTheTotalAndCanAbort)
{
    lf_place(tr(1, 0, 0, 10, 0));
    lf_place(tr(1, 0, 5, 10, 5));
    static std::vector<std::pair<int, int>> calls;
    static int abortat;
    auto cb = [](int d, int t) {
        calls.push_back({d, t});
        return d == abortat ? 1 : 0;
    };
    calls.clear();
    abortat = -1;
    EXPECT_EQ(selsetup(1, 0, cb), -1);
    EXPECT_EQ(figlchanged, 1);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{-1, 2}}));
    calls.clear();
    abortat = 2;
    EXPECT_EQ(selsetup(1, 0, cb), -1);
    EXPECT_EQ(figlchanged, 1);
    calls.clear();
    abortat = 99;
    EXPECT_EQ(selsetup(1, 0, cb), 1);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{-1, 2}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST_F(UpdModel, TouchingTracesShareALevelAndADeletedViaSplitsIt)
{
    auto n = add({tr(1, 0, 0, 10, 0), tr(1, 10, 0, 20, 0), tr(2, 20, 0, 30, 0),
                  sf_uref(via, 20, 0), tr(1, 0, 5, 10, 5)});
    checkconsistent();
    EXPECT_EQ(lev(n[0]), lev(n[1]));
    EXPECT_EQ(lev(n[1]), lev(n[2]));
    EXPECT_EQ(lev(n[2]), lev(n[3]));
    EXPECT_NE(lev(n[4]), lev(n[0]));
    del(n[3]);
    checkconsistent();
    EXPECT_EQ(lev(n[0]), lev(n[1]));
    EXPECT_NE(lev(n[1]), lev(n[2]));
    EXPECT_EQ(n[3]->levcnt, LAY_NOTSET);
    // Undo brings the via and the one level back; redo splits again.
    l_reststate();
    ASSERT_EQ(l_setupflist(), 1);
    checkconsistent();
    EXPECT_EQ(lev(n[0]), lev(n[3]));
    EXPECT_EQ(lev(n[2]), lev(n[3]));
    l_redostate();
    ASSERT_EQ(l_setupflist(), 1);
    checkconsistent();
    EXPECT_NE(lev(n[0]), lev(n[2]));
}

// A part of two pins on the smd padstack, 10 units apart, bound to the
// netlist part U1 whose pins carry nets 1 and 2 (or the nets given).
class UpdPart : public UpdModel {
protected:
    int part = -1;
    void SetUp() override
    {
        UpdModel::SetUp();
        nf_tree("N1", 1);
        nf_tree("N2", 2);
        nf_tree("N3", 3);
        nf_endtrees();
        nf_part("U1", "dip", {{"1", 1}, {"2", 2}});
        nf_part("U2", "dip", {{"1", 3}, {"2", 1}});
        part = getmacidx(101, "dip");
        sf_hdr(part)->loadstate = LAY_MAC_READ;
        sf_content(part, {sf_nref("1", smd, 0, 0), sf_nref("2", smd, 10, 0)});
        ASSERT_EQ(l_setconpinpool(0), 0);
        ASSERT_EQ(l_setconpinpool(1), 0);
        ASSERT_EQ(li_adjmacsizes(), 0);
    }
};

TEST_F(UpdPart, TracesTakeTheNetOfTheirPinsAndAShortKeepsTheirNet)
{
    auto n = add({sf_nref("U1", part, 0, 0), tr(1, 0, 0, 0, 20, 2), tr(1, 30, 0, 30, 20, 5)});
    checkconsistent();
    EXPECT_EQ(net(n[0], 0), 1);
    EXPECT_EQ(net(n[0], 1), 2);
    EXPECT_EQ(n[1]->netnum, 1);
    EXPECT_EQ(static_cast<lay_path_rec *>(pooll[n[1]->poolidx]->data)->net, 1);
    // Without pins the level has no net and the trace keeps its own.
    EXPECT_EQ(net(n[2]), -2);
    EXPECT_EQ(n[2]->netnum, 5);
    // A trace from pin 1 to pin 2: one level, a short; the traces keep 1.
    auto m = add({tr(1, 0, 0, 10, 0)});
    checkconsistent();
    EXPECT_EQ(lev(n[0], 0), lev(n[0], 1));
    EXPECT_EQ(net(n[0], 0), -1);
    EXPECT_EQ(n[1]->netnum, 1);
    EXPECT_EQ(m[0]->netnum, -1);
    // Deleting it ends the short.
    del(m[0]);
    checkconsistent();
    EXPECT_EQ(net(n[0], 0), 1);
    EXPECT_EQ(net(n[0], 1), 2);
}

TEST_F(UpdPart, UndoingSwapsAppliesThemInReverseOrder)
{
    auto n = add({sf_nref("U1", part, 0, 0), sf_nref("U2", part, 0, 50)});
    auto pins = [] {
        return std::vector<int>{cpartl[0]->pins[0]->netnum, cpartl[0]->pins[1]->netnum,
                                cpartl[1]->pins[0]->netnum};
    };
    ASSERT_EQ(pins(), (std::vector<int>{1, 2, 3}));
    // One step: swap U1.1 with U1.2, then U1.2 with U2.1.
    auto c = add({nf_change(0, 0, 0, 1, LAY_CHG_SWAP), nf_change(0, 1, 1, 0, LAY_CHG_SWAP)});
    EXPECT_EQ(pins(), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(net(n[0], 0), 2);
    EXPECT_EQ(net(n[0], 1), 3);
    EXPECT_EQ(net(n[1], 0), 1);
    l_reststate();
    ASSERT_EQ(l_setupflist(), 1);
    EXPECT_EQ(pins(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(net(n[0], 0), 1);
    EXPECT_EQ(net(n[1], 0), 3);
    l_redostate();
    ASSERT_EQ(l_setupflist(), 1);
    EXPECT_EQ(pins(), (std::vector<int>{2, 3, 1}));
    checkconsistent();
}

TEST_F(UpdModel, ChangingTheTopLayerRecomputesTopLayerItems)
{
    auto n = add({tr(-5, 0, 0, 10, 0), tr(2, 5, -5, 5, 5), tr(1, 5, -5, 5, 5)});
    EXPECT_EQ(lev(n[0]), lev(n[2]));
    EXPECT_NE(lev(n[0]), lev(n[1]));
    l_savestate();
    cp.toplayer = 2;
    l_updstate();
    ASSERT_EQ(l_setupflist(), 1);
    checkconsistent();
    EXPECT_EQ(lev(n[0]), lev(n[1]));
    EXPECT_NE(lev(n[0]), lev(n[2]));
}

TEST_F(UpdModel, InnerLayersMeetSignalLayersBetweenTheOuterOnes)
{
    cp.toplayer = 3;
    auto n = add({tr(-6, 0, 0, 10, 0), tr(2, 5, -5, 5, 5), tr(3, 5, -5, 5, 5),
                  tr(0, 5, -5, 5, 5)});
    EXPECT_EQ(lev(n[0]), lev(n[1]));
    EXPECT_NE(lev(n[0]), lev(n[2]));
    EXPECT_NE(lev(n[0]), lev(n[3]));
}

TEST_F(UpdModel, DrillHolesJoinPowerLayersOfTheirNet)
{
    nf_tree("GND", 4);
    nf_tree("VCC", 5);
    nf_endtrees();
    cp.powlaynet[0] = 0;
    cp.powlaynet[1] = 0;
    cp.powlaynet[2] = 1;
    l_updstate();
    auto n = add({sf_uref(via, 0, 0, 0, 0, 0, 4), sf_uref(via, 50, 0, 0, 0, 0, 4),
                  sf_uref(via, 100, 0, 0, 0, 0, 5), sf_uref(via, 150, 0)});
    checkconsistent();
    EXPECT_EQ(powlevel[0], powlevel[1]);
    EXPECT_NE(powlevel[0], powlevel[2]);
    EXPECT_EQ(lev(n[0]), powlevel[0]);
    EXPECT_EQ(lev(n[1]), powlevel[0]);
    EXPECT_EQ(lev(n[2]), powlevel[2]);
    EXPECT_NE(lev(n[3]), powlevel[0]);
    // Layer 2 now carries GND as well: all GND and VCC holes... only GND.
    l_savestate();
    cp.powlaynet[2] = 0;
    l_updstate();
    ASSERT_EQ(l_setupflist(), 1);
    checkconsistent();
    EXPECT_EQ(powlevel[2], powlevel[0]);
    EXPECT_EQ(lev(n[0]), powlevel[2]);
    EXPECT_NE(lev(n[2]), powlevel[2]);
}

TEST_F(UpdModel, SplitPlaneTakesTheHolesOfItsNetUnderIt)
{
    nf_tree("GND", 4);
    nf_tree("VCC", 5);
    nf_endtrees();
    cp.powlaynet[0] = 0;
    l_updstate();
    auto n = add({sf_uref(via, 0, 0, 0, 0, 0, 4), sf_uref(via, 100, 0, 0, 0, 0, 5),
                  sf_uref(via, 100, 10, 0, 0, 0, 5)});
    EXPECT_EQ(lev(n[0]), powlevel[0]);
    EXPECT_NE(lev(n[1]), lev(n[2]));
    auto s = add({sf_poly(LAY_POWLAY0, LAY_POLY_SPLIT,
                          {{80, -20, 0}, {120, -20, 0}, {120, 30, 0}, {80, 30, 0}}, 5)});
    checkconsistent();
    EXPECT_EQ(lev(n[1]), lev(s[0]));
    EXPECT_EQ(lev(n[2]), lev(s[0]));
    EXPECT_EQ(lev(n[0]), powlevel[0]);
    // The plane grows over the GND hole: that hole leaves the layer's level.
    del(s[0]);
    checkconsistent();
    EXPECT_NE(lev(n[1]), lev(n[2]));
    auto t = add({sf_poly(LAY_POWLAY0, LAY_POLY_SPLIT,
                          {{-20, -20, 0}, {120, -20, 0}, {120, 30, 0}, {-20, 30, 0}}, 5)});
    checkconsistent();
    EXPECT_NE(lev(n[0]), powlevel[0]);
    EXPECT_EQ(lev(n[1]), lev(t[0]));
    EXPECT_EQ(lev(n[2]), lev(t[0]));
}

// A path end point on a polygon edge touches whichever is assigned first; a
// point 0.005 outside the edge only when the polygon is assigned after the
// path.
TEST_F(UpdModel, PathEndOnPolygonEdgeTouchesWithTheGivenMargins)
{
    lay_poly_point tri[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const float off = 0.005f / 1.41421356f;
    const struct {
        float x, y;
        int pathnew, want;
    } cases[] = {{5, 5, 1, 1}, {5, 5, 0, 1}, {5 + off, 5 + off, 1, 0},
                 {5 + off, 5 + off, 0, 1}, {5.02f, 5.02f, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.pathnew);
        lay_poly_point p[2] = {{c.x, c.y, 0}, {20, c.y, 0}};
        EXPECT_EQ(lc_pathpoly(p, 2, 0.001, tri, 3, c.pathnew), c.want);
    }
    // Through the update: the node assigned later is the earlier in the list.
    int poly = sf_poly(1, 1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    int path = sf_path(1, 0.001f, {{10, 5, 0}, {20, 5, 0}});
    auto n = add({path, poly});
    EXPECT_EQ(lev(n[0]), lev(n[1]));
}

TEST_F(UpdModel, PathsOfOnePartDoNotTouchEachOther)
{
    int mac = sf_mac(101, "twolines");
    sf_content(mac, {sf_path(1, 1, {{0, 0, 0}, {10, 0, 0}}), sf_path(1, 1, {{5, -5, 0}, {5, 5, 0}})});
    l_poolref(mac);
    ASSERT_EQ(li_adjmacsizes(), 0);
    auto n = add({sf_nref("P", mac, 0, 0), tr(1, 0, -5, 0, 5)});
    EXPECT_NE(lev(n[0], 0), lev(n[0], 1));
    EXPECT_EQ(lev(n[0], 0), lev(n[1]));
}

// Out of memory at every allocation of an update in turn: it fails with the
// figure list still changed, and the retry ends with the levels, nets and
// netlist of an update that never failed.
TEST_F(UpdPart, FailedUpdateLeavesAStateTheRetryFinishes)
{
    int failed = 0;
    for (long lim = 0;; lim++) {
        SCOPED_TRACE(lim);
        TearDown();
        SetUp();
        auto n = add({sf_nref("U1", part, 0, 0), tr(1, 0, 0, 0, 20), sf_uref(via, 0, 20),
                      tr(2, 0, 20, 20, 20)});
        l_savestate();
        l_delfiglist(n[2]);
        lf_place(nf_change(0, 0, 0, 1, LAY_CHG_SWAP));
        lay_figure_node *t = lf_place(tr(1, 10, 0, 10, 20));
        // A new part (its slots are allocated) and enough new levels that
        // the level table grows.
        lay_figure_node *u2 = lf_place(sf_nref("U2", part, 0, 100));
        for (int i = 0; i < 100; i++)
            lf_place(tr(2, 50.0f * i, 300, 50.0f * i + 10, 300));
        m_setfaillimit(lim);
        int r = l_setupflist();
        m_setfaillimit(-1);
        if (r == -1) {
            failed++;
            EXPECT_EQ(figlchanged, 1);
            ASSERT_EQ(l_setupflist(), 1);
        } else {
            ASSERT_EQ(r, 1);
        }
        checkconsistent();
        EXPECT_EQ(cpartl[0]->pins[0]->netnum, 2);
        EXPECT_EQ(net(n[0], 0), 2);
        EXPECT_EQ(net(n[0], 1), 1);
        EXPECT_EQ(lev(n[1]), lev(n[0], 0));
        EXPECT_EQ(lev(t), lev(n[0], 1));
        EXPECT_EQ(t->netnum, 1);
        EXPECT_NE(lev(n[3]), lev(n[1]));
        EXPECT_EQ(net(u2, 0), 3);
        if (r == 1)
            break;
    }
    EXPECT_GE(failed, 2);
}

// An arc bulging beyond the corners of its path reaches a pad there.
TEST_F(UpdModel, ArcBeyondTheCornersOfItsPathTouches)
{
    auto n = add({sf_path(1, 10, {{0, 0, 0}, {30, 0, 2}, {60, 0, 0}, {200, 0, 0}}),
                  sf_uref(via, 30, 32)});
    EXPECT_EQ(lev(n[0]), lev(n[1]));
}

// A via on the GND plane goes: copper that reached the plane through it
// stays in the plane's level when it reaches the plane another way (at once
// or through a long chain), and forms a level of its own when it does not.
TEST_F(UpdModel, CopperLeftByAPlaneViaStaysOnThePlaneOnlyWhenItReachesIt)
{
    nf_tree("GND", 4);
    nf_endtrees();
    cp.powlaynet[0] = 0;
    l_updstate();
    auto n = add({sf_uref(via, 0, 0, 0, 0, 0, 4), tr(1, 0, 0, 20, 0),
                  sf_uref(via, 20, 0, 0, 0, 0, 4)});
    lay_figure_node *t1 = n[1], *v = n[2];
    ASSERT_EQ(lev(t1), powlevel[0]);
    del(v);
    checkconsistent();
    EXPECT_EQ(lev(t1), powlevel[0]) << "the trace reaches the plane through the other via";

    l_reststate();
    ASSERT_EQ(l_setupflist(), 1);
    auto arm = add({tr(1, 20, 1, 20, 20), tr(1, 20, 20, 40, 20)});
    EXPECT_EQ(lev(arm[0]), powlevel[0]);
    del(v);
    checkconsistent();
    EXPECT_EQ(lev(t1), powlevel[0]);
    EXPECT_EQ(lev(arm[0]), lev(arm[1]));
    EXPECT_NE(lev(arm[0]), powlevel[0]) << "the arm reached the plane only through the via";

    // A chain of 80 short traces down to a third via: too long to follow
    // piece by piece, the level is split in full and keeps it.
    l_reststate();
    ASSERT_EQ(l_setupflist(), 1);
    l_savestate();
    std::vector<lay_figure_node *> chain;
    for (int k = 0; k < 80; k++)
        chain.push_back(lf_place(tr(1, 20, k ? -2.0f * k : -1.0f, 20, -2.0f * (k + 1))));
    lf_place(sf_uref(via, 20, -160, 0, 0, 0, 4));
    ASSERT_EQ(l_setupflist(), 1);
    del(v);
    checkconsistent();
    for (lay_figure_node *c : chain)
        EXPECT_EQ(lev(c), powlevel[0]);
    EXPECT_NE(lev(arm[0]), powlevel[0]);
}
