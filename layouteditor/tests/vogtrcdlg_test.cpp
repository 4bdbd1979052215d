// The trace dialogs with typed answers on a generated board: via definitions
// added and deleted by name, the two standard widths, net highlight by
// picked traces and the netlist from the layout copper written under a
// typed file and element name.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <string.h>
#include <unistd.h>

#include "base/fileacc.h"
#include "layout/laykern.h"
#include "layouteditor/vog/vogtrc.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogtrace.h"

namespace {

struct TraceDialogs : VogHeadless {
    char here[4096] = {};
    bg_report rep = {};
    void SetUp() override
    {
        VogHeadless::SetUp();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        writeboard("a.ddb", 4, 300, 0, 5, &rep);
        writevia12("a.ddb");
        vf_resetfile();
        ASSERT_EQ(vog::eload(1, "a.ddb", "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT);
    }
    void TearDown() override
    {
        vf_resettrace();
        vf_resetfile();
        bg_freereport(&rep);
        EXPECT_EQ(chdir(here), 0);
        VogHeadless::TearDown();
    }
    static void point(double x, double y) { hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16); }
    static void menu() { hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32); }
};

TEST_F(TraceDialogs, ViaDefinitionsAreAddedAndDeletedByTypedName)
{
    ASSERT_EQ(viadefcount(), 1);
    text("via12");
    text("");
    EXPECT_EQ(vog::edefvia(), 0);
    EXPECT_EQ(iactn, 0);
    EXPECT_STREQ(dialtext, "Via Definitionen veraendert!");
    ASSERT_EQ(viadefcount(), 2);
    int m = getlayviamidx(0, 1);
    ASSERT_GE(m, 0);
    EXPECT_STREQ(static_cast<lay_macro_header *>(pooll[m]->data)->name, "via12");
    EXPECT_EQ(getlayviamidx(-1, -1), getlayviamidx(0, cp.toplayer)) << "through via stays standard";

    // A known name asks first: declined it stays, confirmed it goes.
    text("via12");
    text("n");
    text("via12");
    text("j");
    text("");
    EXPECT_EQ(vog::edefvia(), 0);
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(viadefcount(), 1);
}

TEST_F(TraceDialogs, StandardWidthsTakeTheTypedValue)
{
    const struct {
        int line;
        const char *answer;
        double narrow, wide;        // millimetres afterwards, 0 unchanged
    } cases[] = {
        {0, "0.5", 0.5, 0},
        {1, "2", 0, 2},
        {1, "", 0, 0},              // no answer: unchanged
        {0, "0", 0, 0},             // no width: refused
    };
    for (const auto &c : cases) {
        double n0 = defroutwidth, w0 = defwidertwidth;
        choose(c.line);
        text(c.answer);
        EXPECT_EQ(vog::estdpathwidth(), 0);
        EXPECT_EQ(iactn, 0) << c.answer;
        EXPECT_NEAR(defroutwidth, c.narrow ? c.narrow * VF_MMPERDSU : n0, 1e-6) << c.answer;
        EXPECT_NEAR(defwidertwidth, c.wide ? c.wide * VF_MMPERDSU : w0, 1e-6) << c.answer;
    }
}

TEST_F(TraceDialogs, NetHighlightTogglesWithEachPick)
{
    // The top-layer trace from the east pin to the via of the first cell.
    double u = rep.unit, x = 395 * u, y = 240 * u;
    lay_figure_node *n = nullptr;
    int net = -1;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        const lay_pool_entry *e = pooll[f->poolidx];
        if (e->type != LAY_PT_PATH)
            continue;
        auto *p = static_cast<lay_path_rec *>(e->data);
        if (p->npoints == 2 && fabs(p->points[0].y - y) < 1 && fabs(p->points[1].y - y) < 1 &&
            fmin(p->points[0].x, p->points[1].x) < x && x < fmax(p->points[0].x, p->points[1].x))
            n = f, net = p->net;
    }
    ASSERT_NE(n, nullptr);
    ASSERT_GE(net, 0);
    point(x, y);
    menu();
    EXPECT_EQ(vog::ehighltree(), 0);
    EXPECT_GE(gethlidx(net), 0);
    char want[80];
    snprintf(want, sizeof want, "Netzname : %s", ctreel[l_gettreeidx(net)]->name);
    EXPECT_STREQ(dialtext, want);
    point(x, y);
    menu();
    EXPECT_EQ(vog::ehighltree(), 0);
    EXPECT_LT(gethlidx(net), 0);
}

TEST_F(TraceDialogs, BackNetlistUnderTypedNames)
{
    text("a");
    text("back");
    EXPECT_EQ(vog::ebacknetl(), 0);
    EXPECT_EQ(iactn, 0);
    EXPECT_STREQ(dialtext, "Plan gespeichert!");
    EXPECT_EQ(l_existselem("a.ddb", 200, "back"), 1);
    // An empty element name is a file error, and the written one stays.
    text("a");
    text("");
    EXPECT_EQ(vog::ebacknetl(), -1);
    EXPECT_EQ(iactn, 0);
    EXPECT_STRNE(dialtext, "Plan gespeichert!");
    EXPECT_EQ(l_existselem("a.ddb", 200, "back"), 1);
}

} // namespace
