// The router kernel's generated boards as unrouted layouts, loaded as the
// router loads a layout: what the writer puts in (parts, pins, nets, split
// planes, the stored options of the job) and, on the small board, a full
// routing run that connects every net without a rule violation.
#include <string.h>

#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "routerprog/kolb/tests/kbfix.h"
#include "testsupport/routerboards/rlboard.h"

using namespace kolbrin;

namespace {

struct KbBoard : KbHeadless {
    rlb_report rep{};
    rj_stats st{};
    void load(int which)
    {
        delplanbuf();
        l_initlay();
        ASSERT_EQ(rlb_writefile(rj_boards[which], design.c_str(), "board", 1, &rep), 0)
            << rlb_errstat << " " << d_errstat;
        rj_generateboard(rj_boards[which], &st);
        delplanbuf();
        l_initlay();
        initroutpar();
        ASSERT_EQ(kolbrin::eload(1, design.c_str(), "board"), 0) << dialog();
        ASSERT_EQ(planclass, DDB_CL_LAYOUT) << dialog();
        ASSERT_EQ(kolbrin::genpostproc(), 0);
    }
};

TEST_F(KbBoard, WrittenBoardsLoadWithTheKernelJobsContent)
{
    for (int which : {RJ_SMALL, RJ_EUROCARD, RJ_SMD4}) {
        SCOPED_TRACE(which);
        load(which);
        EXPECT_EQ(rep.parts, st.parts);
        EXPECT_EQ(rep.pins, st.pins);
        EXPECT_EQ(cpartn, st.parts);
        EXPECT_EQ(ctreen, st.nets);
        EXPECT_EQ(cp.toplayer, rj_boards[which].layers - 1);
        EXPECT_EQ(rep.splits, 1);
        EXPECT_EQ(rep.fixed, 2);
        EXPECT_GE(cp.powlaynet[0], 0);
        // Nothing routed but the fixed trace and via.
        int traces, vias;
        countcopper(&traces, &vias);
        EXPECT_EQ(traces, 1);
        EXPECT_EQ(vias, 1);
        EXPECT_GT(mc_opencount(), st.nets / 2);
        // The job's options came with the layout.
        EXPECT_EQ(bresol, rj_boards[which].res);
        EXPECT_EQ(bsiglayers, rj_boards[which].layers);
        EXPECT_DOUBLE_EQ(bmindist, 8.0);
        EXPECT_DOUBLE_EQ(bstdwidth, 12.0);
        kbreset();
    }
}

// Built into the model without a file: the same board as a load gives.
TEST_F(KbBoard, BuiltInMemoryAsLoaded)
{
    delplanbuf();
    l_initlay();
    ASSERT_EQ(rlb_build(rj_boards[RJ_EUROCARD], "euro", &rep), 0) << rlb_errstat;
    rj_generateboard(rj_boards[RJ_EUROCARD], &st);
    EXPECT_EQ(planclass, DDB_CL_LAYOUT);
    EXPECT_STREQ(planname, "euro");
    EXPECT_EQ(unsavedplan, 0);
    EXPECT_EQ(cpartn, st.parts);
    EXPECT_EQ(ctreen, st.nets);
    EXPECT_EQ(rep.pins, st.pins);
    ASSERT_EQ(mc_minallcon(nullptr), 0);
    EXPECT_GT(mc_opencount(), st.nets / 2);
    // A second build needs an empty model.
    EXPECT_EQ(rlb_build(rj_boards[RJ_SMALL], "again", nullptr), -1);
    EXPECT_EQ(rlb_errstat, RLB_EPARAM);
}

TEST_F(KbBoard, SmallBoardRoutesCompletelyAndClean)
{
    load(RJ_SMALL);
    ASSERT_EQ(efullrouter(), 0) << dialog();
    printf("%s\n", dialtext);
    EXPECT_EQ(mc_opencount(), 0);
    for (int t = 0; t < ctreen; t++)
        for (int a = ctreel[t]->airline; a >= 0; a = pooll[a]->next) {
            const lay_path_rec *p = static_cast<lay_path_rec *>(pooll[a]->data);
            printf("open %s %g,%g - %g,%g\n", ctreel[t]->name, p->points[0].x, p->points[0].y,
                   p->points[1].x, p->points[1].y);
        }
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    EXPECT_EQ(lr_getshortcnt(), 0);
    EXPECT_EQ(lr_getdviolcnt(), 0);
}

// "&Bauteil routen" on a pin of a part: every net of the part's pins is
// routed, the other nets stay open.
TEST_F(KbBoard, PartRoutingRoutesTheNetsOfThePart)
{
    load(RJ_SMALL);
    const lay_con_part *part = cpartl[0];
    double x, y;
    ASSERT_TRUE(pinpos(part->name, 0, &x, &y));
    hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);
    int before = mc_opencount();
    ASSERT_EQ(eroutepart(), 0) << dialog();
    int after = mc_opencount();
    EXPECT_LT(after, before);
    EXPECT_GT(after, 0);
    for (int k = 0; k < part->pinn; k++) {
        int net = part->pins[k]->netnum;
        if (net < 0)
            continue;
        for (int t = 0; t < ctreen; t++) {
            if (ctreel[t]->treenum == net) {
                EXPECT_LT(ctreel[t]->airline, 0) << ctreel[t]->name << " still open";
            }
        }
    }
}

} // namespace
