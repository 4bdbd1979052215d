// Connectivity update: derived data of the figure nodes and the levels.
#include <gtest/gtest.h>

#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/laysize.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"

using UpdModel = NetModel;

TEST_F(UpdModel, WithoutLevelsBoxesLayersNetsAndSlotsAreSetUp)
{
    planclass = 100;
    nf_tree("A", 7);
    nf_endtrees();
    int pad = sf_mac(102, "pad");
    sf_content(pad, {sf_square(1, 0, 0)});
    int via = sf_uref(pad, 96, 0, 0, 0, 0, 7);
    int tr = sf_path(2, 4, {{0, 0, 0}, {96, 0, 0}}, 7);
    int tx = sf_text("x", 1024, 0, 0);
    lay_figure_node *nv = lf_place(via), *nt = lf_place(tr), *nx = lf_place(tx);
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
    lf_place(sf_path(1, 1, {{0, 0, 0}, {10, 0, 0}}));
    lf_place(sf_path(1, 1, {{0, 5, 0}, {10, 5, 0}}));
    static std::vector<std::pair<int, int>> calls;
    calls.clear();
    auto abort = [](int d, int t) { calls.push_back({d, t}); return 1; };
    EXPECT_EQ(selsetup(0, 0, abort), -1);
    EXPECT_EQ(figlchanged, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(-1, 2));
}
