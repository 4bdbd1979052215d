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

// A pad stack that only the library holds becomes a via definition and is
// copied into the design file with its pads, so that the saved layout loads
// whole without the library.
TEST_F(TraceDialogs, ViaFromTheLibraryIsCopiedIntoTheDesignFile)
{
    writevia12("lib.ddb", "vialib");
    writevia12("lib.ddb", "vialib2");
    ASSERT_EQ(vog::eload(1, "a.ddb", "board"), 0);
    snprintf(libfname, sizeof libfname, "%s", "lib.ddb");
    ASSERT_EQ(l_existselem("a.ddb", DDB_CL_PADSTACK, "vialib"), 0);
    text("vialib");
    text("");
    EXPECT_EQ(vog::edefvia(), 0);
    EXPECT_EQ(viadefcount(), 2);
    EXPECT_EQ(l_existselem("a.ddb", DDB_CL_PADSTACK, "vialib"), 1);
    EXPECT_EQ(l_existselem("a.ddb", DDB_CL_PADSTACK, "vialib2"), 0) << "only the via's pad stack";
    // A pad stack of the design file is taken from there: nothing copied.
    unlink("lib.ddb");
    text("via12");
    text("");
    EXPECT_EQ(vog::edefvia(), 0);
    EXPECT_EQ(viadefcount(), 3);
}

// Deleting the net of a trace of the generated board takes the paths and
// vias of that net and keeps every part with its pins, every area and the
// other nets' copper.
TEST_F(TraceDialogs, NetDeleteKeepsPartsPinsAndAreas)
{
    int net = -1;
    for (lay_figure_node *n = figlist; n && net < 0; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_PATH)
            net = static_cast<lay_path_rec *>(pooll[n->poolidx]->data)->net;
    ASSERT_GE(net, 0);
    struct counts {
        int parts = 0, polys = 0, netpaths = 0, netvias = 0, otherpaths = 0, othervias = 0;
    };
    auto count = [net]() {
        counts c;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            if (e->type == LAY_PT_NREF)
                c.parts++;
            else if (e->type == LAY_PT_POLY)
                c.polys++;
            else if (e->type == LAY_PT_PATH)
                (static_cast<lay_path_rec *>(e->data)->net == net ? c.netpaths : c.otherpaths)++;
            else if (e->type == LAY_PT_UNREF)
                (static_cast<lay_unnamed_ref *>(e->data)->net == net ? c.netvias : c.othervias)++;
        }
        return c;
    };
    counts before = count();
    ASSERT_GT(before.netpaths, 0);
    int pins = 0;
    for (int i = 0; i < cpartn; i++)
        pins += cpartl[i]->pinn;
    l_savestate();
    EXPECT_GT(vog::deltreeelems(net), 0);
    counts after = count();
    EXPECT_EQ(after.netpaths, 0);
    EXPECT_EQ(after.netvias, 0);
    EXPECT_EQ(after.parts, before.parts);
    EXPECT_EQ(after.polys, before.polys);
    EXPECT_EQ(after.otherpaths, before.otherpaths);
    EXPECT_EQ(after.othervias, before.othervias);
    int pinsafter = 0;
    for (int i = 0; i < cpartn; i++)
        pinsafter += cpartl[i]->pinn;
    EXPECT_EQ(pinsafter, pins);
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
