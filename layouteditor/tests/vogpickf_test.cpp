// Element picking on a small model: the preferred layer, hidden layers, an
// area against a trace just outside it, and the ends of a trace.
#include "layouteditor/tests/vogmodel.h"

#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/layfix.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogundo.h"

namespace {

struct PickElem : VogModel {
    void SetUp() override
    {
        VogModel::SetUp();
        cp.toplayer = 3;
        for (int l = 0; l < 4; l++)
            setcolor(l, 2 + l);
    }
};

TEST_F(PickElem, PreferredLayerWinsAndHiddenLayersAreNeverPicked)
{
    lay_figure_node *a = place(sf_path(0, 20, {{0, 0, 0}, {1000, 0, 0}}));
    lay_figure_node *b = place(sf_path(1, 20, {{0, 30, 0}, {1000, 30, 0}}));
    lay_figure_node *n = nullptr;
    int lay = -9;
    pickpreflay = 1;
    ASSERT_EQ(pickfelem(500, 0, -1, 3, 100, &n, &lay, nullptr, nullptr), 1);
    EXPECT_EQ(n, b);                    // farther, but on the preferred layer
    EXPECT_EQ(lay, 1);
    pickpreflay = 5;
    ASSERT_EQ(pickfelem(500, 0, -1, 3, 100, &n, &lay, nullptr, nullptr), 1);
    EXPECT_EQ(n, a);                    // no preferred layer: the nearer
    pickpreflay = 1;
    setcolor(1, 0);
    ASSERT_EQ(pickfelem(500, 0, -1, 3, 100, &n, &lay, nullptr, nullptr), 1);
    EXPECT_EQ(n, a);
    // A layer asked for; beyond the end of the trace nothing.
    setcolor(1, 3);
    ASSERT_EQ(pickfelem(500, 30, 0, 3, 100, &n, &lay, nullptr, nullptr), 1);
    EXPECT_EQ(n, a);
    EXPECT_EQ(pickfelem(1120, 0, -1, 3, 100, &n, &lay, nullptr, nullptr), 0);
    pickpreflay = 0;
}

TEST_F(PickElem, AnAreaBeatsATraceJustOutsideIt)
{
    const double mm = 37.795275590551185;
    lay_figure_node *area = place(sf_poly(0, 1, {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0},
                                                 {0, 1000, 0}}, 4));
    lay_figure_node *trace =
        place(sf_path(0, 10, {{1000 + 0.1 * mm + 5, 0, 0}, {1000 + 0.1 * mm + 5, 1000, 0}}, 7));
    pickpreflay = 5;
    lay_figure_node *n = nullptr;
    int net = -9, width = -9;
    ASSERT_EQ(pickfelem(999, 500, -1, 5, 100, &n, nullptr, &net, &width), 1);
    EXPECT_EQ(n, area);
    EXPECT_EQ(width, -1);
    ASSERT_EQ(pickfelem(1003.8, 500, -1, 5, 100, &n, nullptr, &net, &width), 1);
    EXPECT_EQ(n, trace);                // outside the area, on the trace
    EXPECT_EQ(net, 7);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(pickfelem(999, 500, -1, 3, 100, &n, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(n, trace);                // traces only
    pickpreflay = 0;
}

// An arc of a trace is measured along the arc, not along its chord.
TEST_F(PickElem, ArcsOfTracesAreHitAlongTheArc)
{
    lay_figure_node *t = place(sf_path(0, 20, {{0, 0, 0}, {500, 0, 1}, {1000, 0, 0}}));
    lay_figure_node *n = nullptr;
    pickpreflay = 5;
    EXPECT_EQ(pickfelem(500, 0, -1, 3, 100, &n, nullptr, nullptr, nullptr), 0);
    int up = pickfelem(500, 505, -1, 3, 100, &n, nullptr, nullptr, nullptr);
    int down = pickfelem(500, -505, -1, 3, 100, &n, nullptr, nullptr, nullptr);
    EXPECT_EQ(up + down, 1);
    EXPECT_EQ(n, t);
    EXPECT_NEAR(pickmindist, -5, 0.5);
    pickpreflay = 0;
}

// Cancelling an editing function takes out what it added and brings back
// what it deleted, as one fresh step.
TEST_F(PickElem, AbortRestoresTheFigureListOfTheFunctionsStart)
{
    lay_figure_node *a = place(sf_path(0, 20, {{0, 0, 0}, {1000, 0, 0}}));
    l_savestate();
    l_delfiglist(a);
    lay_figure_node *b = place(sf_path(1, 20, {{0, 30, 0}, {1000, 30, 0}}));
    ASSERT_EQ(lf_figlist(), std::vector<lay_figure_node *>{b});
    EXPECT_EQ(abortfunc(), 0);
    EXPECT_EQ(lf_figlist(), std::vector<lay_figure_node *>{a});
    // A second cancel changes nothing.
    EXPECT_EQ(abortfunc(), 0);
    EXPECT_EQ(lf_figlist(), std::vector<lay_figure_node *>{a});
}

} // namespace
