// Airlines on hand-built boards: the choice of ends and pairs in every mode,
// corners of traces and polygons, split planes and power layers, ties and
// far points, the draw callback, memory shortage, and random boards against
// an independent minimum spanning tree.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "layout/tests/airfix.h"

namespace {

using Lines = std::vector<AfLine>;

void dirtyall()
{
    for (int i = 0; i < ctreen; i++)
        ctreel[i]->aldirty = 1;
}

int liveairlines()
{
    int n = 0;
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->data && pooll[i]->type == LAY_PT_PATH &&
            static_cast<lay_path_rec *>(pooll[i]->data)->layer == MC_LAYER)
            n++;
    return n;
}

struct PinCase {
    const char *what;
    int mode;
    std::vector<AfPt> pins;     // levels 0..4 exist
    Lines want;                 // newest first
};

TEST_F(AirModel, PinsAreJoinedSmallestGroupFirstByTheModesMetric)
{
    const float far = 40000;
    const PinCase cases[] = {
        {"three pins, direct distance", 4,
         {{0, 0, 0}, {10, 0, 1}, {30, 0, 2}}, {{30, 0, 10, 0}, {0, 0, 10, 0}}},
        {"horizontal weighted prefers the vertical neighbour", 1,
         {{0, 0, 0}, {0, 50, 1}, {10, 0, 2}}, {{10, 0, 0, 0}, {0, 0, 0, 50}}},
        {"direct distance prefers the horizontal neighbour", 4,
         {{0, 0, 0}, {0, 50, 1}, {10, 0, 2}}, {{0, 50, 0, 0}, {0, 0, 10, 0}}},
        {"vertical weighted", 2,
         {{0, 0, 0}, {0, 50, 1}, {10, 0, 2}}, {{0, 50, 0, 0}, {0, 0, 10, 0}}},
        {"all pins in one level", 7, {{0, 0, 3}, {10, 0, 3}, {30, 5, 3}}, {}},
        {"equal metrics keep the partner found first", 3,
         {{0, 0, 0}, {10, 0, 1}, {-10, 0, 2}}, {{-10, 0, 0, 0}, {0, 0, 10, 0}}},
        {"equal metrics keep the first point of the group", 3,
         {{0, 0, 0}, {10, 0, 0}, {5, 5, 1}, {100, 100, 1}, {200, 200, 1}}, {{0, 0, 5, 5}}},
        {"overlapping integer bounds: the exact metric decides", 3,
         {{0, 0, 0}, {10.6f, 0, 1}, {-10.4f, 0, 2}}, {{10.6f, 0, 0, 0}, {0, 0, -10.4f, 0}}},
        {"points beyond the integer range", 3,
         {{far, 0, 0}, {far + 10, 0, 1}, {far, 11, 2}}, {{far, 11, far, 0}, {far, 0, far + 10, 0}}},
        {"one end beyond the integer range", 4,
         {{0, 0, 0}, {far, 0, 1}, {100, 100, 2}}, {{far, 0, 100, 100}, {0, 0, 100, 100}}},
        {"a pin without a level takes no part", 7,
         {{0, 0, 0}, {10, 0, LAY_NOTSET}, {20, 0, 1}, {15, 0, 99}}, {{0, 0, 20, 0}}},
    };
    for (const PinCase &c : cases) {
        SCOPED_TRACE(c.what);
        delcon();
        l_initlay();
        ps = sf_mac(102, "ps");
        nf_tree("a", 1);
        nf_endtrees();
        af_levels(5);
        af_pins(ps, 1, c.pins);
        mc_mcclass = c.mode;
        dirtyall();
        ASSERT_EQ(mc_minallcon(nullptr), 0);
        EXPECT_EQ(af_lines(0), c.want);
        EXPECT_EQ(ctreel[0]->aldirty, 0);
        EXPECT_EQ(mc_opencount(), static_cast<int>(c.want.size()));
        if (!c.want.empty()) {
            const lay_path_rec *r = static_cast<lay_path_rec *>(pooll[ctreel[0]->airline]->data);
            EXPECT_EQ(r->layer, MC_LAYER);
            EXPECT_EQ(r->net, 1);
            EXPECT_EQ(r->width, 0.0f);
            EXPECT_EQ(r->points[0].kind, 0);
        }
    }
}

// Net 1: pin A at (0, 0) with a trace and a via on its level, a connected
// copper polygon (type 4) on the same level, pin B at (60, 50) alone, and a
// trace of the net that no pin reaches right beside B.
TEST_F(AirModel, CornersOfPinLevelsEndAirlinesOnlyInTheCornerModes)
{
    nf_tree("a", 1);
    nf_endtrees();
    af_levels(3);
    af_pins(ps, 1, {{0, 0, 0}, {60, 50, 1}});
    af_trace(1, 0, {{0, 0, 0}, {55, 0, 0}, {55, 52, 0}});
    af_via(ps, 1, 0, 62, 44);
    af_poly(1, 4, 1, 0, {{60, 45, 0}, {70, 45, 0}, {70, 47, 0}});
    af_trace(1, 2, {{61, 50, 0}, {61, 70, 0}});
    const struct {
        int mode;
        AfLine want;
    } cases[] = {
        {1, {0, 0, 60, 50}}, {2, {0, 0, 60, 50}}, {3, {0, 0, 60, 50}}, {4, {0, 0, 60, 50}},
        {5, {60, 50, 62, 44}}, {6, {60, 50, 55, 52}}, {7, {60, 50, 55, 52}},
        {8, {60, 50, 55, 52}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        mc_mcclass = c.mode;
        dirtyall();
        ASSERT_EQ(mc_minallcon(nullptr), 0);
        EXPECT_EQ(af_lines(0), (Lines{c.want}));
        EXPECT_EQ(liveairlines(), 1);
    }
}

// A net on a split plane: pin P1 reaches the plane through its drill hole
// (same level), pin P2 is a surface pin. A power layer net: three pins share
// the power layer's level, a fourth does not.
TEST_F(AirModel, SplitPlanesLendTheirCornersAndPowerLayerLevelsJoinTheirPins)
{
    nf_tree("gnd", 2);
    nf_tree("vcc", 3);
    nf_endtrees();
    af_levels(4);
    af_poly(768, 9, 2, 0, {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}});
    af_pins(ps, 2, {{150, 150, 0}, {250, 120, 1}});
    af_pins(ps, 3, {{0, 0, 2}, {0, 40, 2}, {0, 80, 2}, {30, 90, 3}}, 2);

    mc_mcclass = 7;
    dirtyall();
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(af_lines(0), (Lines{{250, 120, 200, 100}}));
    EXPECT_EQ(af_lines(1), (Lines{{30, 90, 0, 80}}));
    EXPECT_EQ(mc_opencount(), 2);

    mc_mcclass = 3;
    dirtyall();
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(af_lines(0), (Lines{{150, 150, 250, 120}}));
}

// Only a part with a pin on the net is entered: the copper of a part whose
// pins are all on other nets adds nothing, even when it carries the net.
TEST_F(AirModel, PartsWithoutAPinOnTheNetAreNotEntered)
{
    nf_tree("a", 1);
    nf_tree("b", 2);
    nf_endtrees();
    af_levels(3);
    af_pins(ps, 1, {{0, 0, 0}, {100, 0, 1}});
    int mac = sf_mac(101, "m_x");
    int last = mac;
    lf_chain(&last, sf_nref("1", ps, 0, 0));
    lf_chain(&last, sf_path(1, 1.0f, {{40, 0, 0}, {50, 0, 0}}, 1));
    nf_part("x", "m_x", {{"1", 2}});
    ASSERT_EQ(l_setconpinpool(cpartn - 1), 0);
    af_node(sf_nref("x", mac, 0, 0), {0, 0}, -2);

    mc_mcclass = 7;
    dirtyall();
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(af_lines(0), (Lines{{0, 0, 100, 0}}));

    // With its pin on net 1 the part is entered: its trace, on the level of
    // that pin and of pin A, offers its corners.
    cpartl[cpartn - 1]->pins[0]->netnum = 1;
    dirtyall();
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_EQ(af_lines(0), (Lines{{100, 0, 50, 0}}));
}

TEST_F(AirModel, OnlyDirtyNetsAreRedrawnAndModeZeroRemovesTheirAirlines)
{
    nf_tree("a", 1);
    nf_tree("b", 2);
    nf_endtrees();
    af_levels(4);
    af_pins(ps, 1, {{0, 0, 0}, {10, 0, 1}});
    af_pins(ps, 2, {{0, 50, 2}, {10, 50, 3}}, 2);
    static std::vector<std::pair<int, int>> calls;
    auto draw = [](int idx, int mode) {
        calls.emplace_back(idx, mode);
        return 0;
    };
    dirtyall();
    ASSERT_EQ(mc_minallcon(draw), 0);
    int a = ctreel[0]->airline, b = ctreel[1]->airline;
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{a, 2}, {b, 2}}));

    calls.clear();
    ctreel[1]->aldirty = 1;
    ASSERT_EQ(mc_minallcon(draw), 0);
    int b2 = ctreel[1]->airline;
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{b, 1}, {b2, 2}}));
    EXPECT_EQ(ctreel[0]->airline, a);
    EXPECT_EQ(liveairlines(), 2);

    calls.clear();
    mc_mcclass = 0;
    dirtyall();
    ASSERT_EQ(mc_minallcon(draw), 0);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{a, 1}, {b2, 1}}));
    EXPECT_EQ(ctreel[0]->airline, -1);
    EXPECT_EQ(ctreel[1]->airline, -1);
    EXPECT_EQ(liveairlines(), 0);
    EXPECT_EQ(mc_opencount(), 0);
}

// Every allocation in turn fails: the call reports it, the net keeps its
// dirty flag, no partial chain is attached or left in the pool, and nothing
// leaks.
TEST_F(AirModel, MemoryShortageLeavesTheNetDirtyWithoutAirlines)
{
    nf_tree("a", 1);
    nf_endtrees();
    af_levels(6);
    af_pins(ps, 1, {{0, 0, 0}, {10, 0, 1}, {30, 0, 2}, {30, 30, 3}, {0, 70, 4}});
    af_trace(1, 0, {{0, 0, 0}, {5, 5, 0}});
    Lines want;
    dirtyall();
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    want = af_lines(0);
    ASSERT_EQ(want.size(), 4u);
    int r = -1, inside = 0;
    for (long k = 0; r != 0 && k < 1000; k++) {
        dirtyall();
        m_setfaillimit(k);
        r = mc_minallcon(nullptr);
        m_setfaillimit(-1);
        if (r != 0) {
            // Failing before the net is reached keeps its old airlines;
            // failing inside it leaves none.
            EXPECT_EQ(ctreel[0]->aldirty, 1);
            if (ctreel[0]->airline >= 0)
                EXPECT_EQ(af_lines(0), want);
            else
                inside++;
            EXPECT_EQ(liveairlines(), mc_opencount());
        }
    }
    ASSERT_EQ(r, 0);
    EXPECT_GT(inside, 2);
    EXPECT_EQ(af_lines(0), want);
}

// The joins one by one as the rule states them: the smallest group (lowest
// level among equals) takes its shortest pair, every pair visited in list
// order and only a strictly shorter one replacing the best. Newest first.
Lines greedy(int mode, std::vector<AfNode> pts)
{
    Lines out;
    for (;;) {
        std::map<int, int> count;
        for (const AfNode &p : pts)
            count[p.level]++;
        int h = -1;
        for (auto [lev, c] : count)
            if (h < 0 || c < count[h])
                h = lev;
        int bi = -1, bj = -1;
        double bd = 0;
        for (size_t i = 0; i < pts.size(); i++)
            for (size_t j = 0; pts[i].level == h && j < pts.size(); j++) {
                if (pts[j].level == h)
                    continue;
                double d = af_metric(mode, pts[i].x, pts[i].y, pts[j].x, pts[j].y);
                if (bi < 0 || d < bd) {
                    bi = static_cast<int>(i);
                    bj = static_cast<int>(j);
                    bd = d;
                }
            }
        if (bi < 0)
            return out;
        for (AfNode &p : pts)
            if (p.level == h)
                p.level = pts[bj].level;
        out.insert(out.begin(), AfLine{static_cast<float>(pts[bi].x), static_cast<float>(pts[bi].y),
                                       static_cast<float>(pts[bj].x), static_cast<float>(pts[bj].y)});
    }
}

// Random nets of pins, traces and polygons on random levels: in every mode
// the airlines are the joins of the rule, pair for pair; they weigh what a
// minimum spanning tree over the same points weighs, and there is one
// airline fewer than levels with a pin.
TEST_F(AirModel, RandomNetsMatchAMinimumSpanningTree)
{
    std::mt19937 rng(16);
    for (int round = 0; round < 30; round++) {
        SCOPED_TRACE(round);
        delcon();
        l_initlay();
        ps = sf_mac(102, "ps");
        nf_tree("a", 1);
        nf_endtrees();
        int nlev = 1 + static_cast<int>(rng() % 10);
        af_levels(nlev);
        auto coord = [&]() {
            // Mostly small integers (many ties), some fractions, some far.
            switch (rng() % 8) {
            case 0:
                return static_cast<float>(rng() % 100000) - 50000.0f;
            case 1:
                return static_cast<float>(rng() % 2000) / 7.0f;
            default:
                return static_cast<float>(rng() % 40);
            }
        };
        std::vector<AfNode> pins, corners;
        std::vector<AfPt> pts;
        int npins = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < npins; i++) {
            AfPt p{coord(), coord(), static_cast<int>(rng() % nlev)};
            pts.push_back(p);
            pins.push_back(AfNode{p.x, p.y, p.level});
        }
        af_pins(ps, 1, pts);
        int nitems = static_cast<int>(rng() % 8);
        for (int i = 0; i < nitems; i++) {
            int lev = static_cast<int>(rng() % nlev);
            float x[3] = {coord(), coord(), coord()}, y[3] = {coord(), coord(), coord()};
            int kind = static_cast<int>(rng() % 3);
            if (kind == 0) {
                af_trace(1, lev, {{x[0], y[0], 0}, {x[1], y[1], 0}, {x[2], y[2], 0}});
            } else {
                int ptype = kind == 1 ? 1 : 4;
                af_poly(1, ptype, 1, lev, {{x[0], y[0], 0}, {x[1], y[1], 0}, {x[2], y[2], 0}});
                if (ptype == 4)
                    continue;
            }
            for (int k = 0; k < 3; k++)
                corners.push_back(AfNode{x[k], y[k], lev});
        }
        std::vector<bool> pinlev(nlev, false);
        for (const AfNode &p : pins)
            pinlev[p.level] = true;
        int groups = static_cast<int>(std::count(pinlev.begin(), pinlev.end(), true));
        for (int mode = 1; mode <= 8; mode++) {
            SCOPED_TRACE(mode);
            std::vector<AfNode> ref = pins;
            if (mode >= 5)
                for (const AfNode &c : corners)
                    if (pinlev[c.level])
                        ref.push_back(c);
            int edges;
            double w = af_kruskal(mode, ref, &edges);
            mc_mcclass = mode;
            dirtyall();
            ASSERT_EQ(mc_minallcon(nullptr), 0);
            Lines got = af_lines(0);
            EXPECT_EQ(static_cast<int>(got.size()), groups - 1);
            EXPECT_EQ(edges, groups - 1);
            EXPECT_NEAR(af_weight(mode, got), w, 1e-9 * (1 + w));
            EXPECT_EQ(got, greedy(mode, ref));
        }
    }
}

}   // namespace
