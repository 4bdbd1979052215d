// sitefix headless on a memory raster: the copper fill and hatch settings
// through their choice popups and prompts, the placement codes, the end of
// the program and a switch whose save fails.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogwait.h"
#include "placement/copfill.h"
#include "placement/sfix/sitefix.h"
#include "routerprog/aplc.h"
#include "testsupport/boardgen.h"
#include "testsupport/scratchprog.h"
#include "testsupport/unplcwrite.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

using namespace sitefix;

namespace {

struct SfHeadless : ::testing::Test {
    ScratchProgDir pd;
    std::string design;
    int idles = 0;

    static void openraster(void *)
    {
        if (gr_initraster(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    static void noanswer(void *ctx)
    {
        SfHeadless *t = static_cast<SfHeadless *>(ctx);
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer; dialog: " << dialtext;
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        initmsgtab();
        sfdescribe();
        hg_seams s = {};
        s.openwin = openraster;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        hg_idle = {this, noanswer};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        mc_initmincon();
        ls_loadsetup();
        initedstat();
        sfreset();
        a_reset();
        ulbind();
        bldmainmenu();
        design = pd.file("board.ddb");
    }
    void TearDown() override
    {
        sfreset();
        a_reset();
        hg_idle = {};
        usp_reset();
        hg_clriactqueue();
        hg_droppop();
        hg_endwstext();
        initmenu();
        vi_reset();
        vi_outmemflag = 0;
        uif_sethooks(nullptr);
        uif_reset();
        vf_setprogram(nullptr);
        uli_reset(ULI_CALLER_TEST);
        la_reset();
        ls_reset();
        planclass = -1;
        unsavedplan = 0;
        gr_termraster();
        hg_defseams(nullptr);
    }
    void board()
    {
        bg_params p;
        bg_defaults(&p);
        p.nodes = 200;
        ASSERT_EQ(bg_writefile(&p, design.c_str(), nullptr), 0) << bg_errstat;
        l_initlay();
        ASSERT_EQ(eload(1, design.c_str(), "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT) << dialtext;
        ASSERT_EQ(genpostproc(), 0);
    }
    static void text(const char *answer) { hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0); }
    static void choose(int line) { hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0); }
};

TEST_F(SfHeadless, FillAndHatchSettings)
{
    // Choices: a line sets the mode; the last line ("&Abbruch") keeps it.
    struct {
        int code, line;
        int *var;
        int want;
    } rows[] = {{602, 0, &cf_tracemode, 0}, {602, 2, &cf_tracemode, 0},
                {603, 0, &cf_islandmode, 0}, {603, 1, &cf_islandmode, 1},
                {611, 1, &ch_mode, 1},      {611, 2, &ch_mode, 1},
                {613, 1, &cf_maxspokes, 2}, {613, 4, &cf_maxspokes, 2},
                {604, 0, &cf_thermalmode, 0}, {604, 4, &cf_thermalmode, 0}};
    for (const auto &r : rows) {
        choose(r.line);
        runmenufct(r.code, 0);
        EXPECT_EQ(*r.var, r.want) << r.code << " line " << r.line;
    }
    // A thermal mode with reliefs asks the spoke width too.
    choose(2);
    text("0.5");
    runmenufct(604, 0);
    EXPECT_EQ(cf_thermalmode, 2);
    EXPECT_NEAR(cf_spokewidth, 0.5 * VF_MMPERDSU, 1e-6);

    // Distances in millimetres; an empty answer keeps the value.
    struct {
        int code;
        double *var;
    } dists[] = {{600, &cf_isodist}, {601, &cf_minstruct}, {609, &ch_spacing}, {610, &ch_width}};
    for (const auto &d : dists) {
        text("0.7");
        runmenufct(d.code, 0);
        EXPECT_NEAR(*d.var, 0.7 * VF_MMPERDSU, 1e-6) << d.code;
        text("");
        runmenufct(d.code, 0);
        EXPECT_NEAR(*d.var, 0.7 * VF_MMPERDSU, 1e-6) << d.code;
    }
}

TEST_F(SfHeadless, PlacementCodesAndTheEnd)
{
    text("4");
    EXPECT_EQ(runmenufct(411, 0), 0);
    EXPECT_EQ(a_setpar(A_PASSCOUNT, -1), 4);
    choose(1);
    EXPECT_EQ(runmenufct(407, 0), 0);
    EXPECT_EQ(a_setpar(A_MIRRMODE, -1), 1);
    // Placement needs a layout.
    dialtext[0] = 0;
    runmenufct(400, 0);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
    // The end: from a script not implemented, else at once without changes.
    EXPECT_EQ(runmenufct(SF_CODEEND, 1), -1);
    EXPECT_EQ(runmenufct(SF_CODEEND, 0), 1);
    // A code without a function.
    EXPECT_EQ(runmenufct(4711, 0), -1);
}

TEST_F(SfHeadless, SwitchStaysWhenTheSaveFails)
{
    board();
    unsavedplan = 1;
    std::string dir = pd.file("asdir.ddb");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    snprintf(pfname, sizeof pfname, "%s", dir.c_str());
    dialtext[0] = 0;
    EXPECT_EQ(evog(), -1);
    EXPECT_NE(dialtext[0], 0);
    EXPECT_EQ(planclass, DDB_CL_LAYOUT);
    dialtext[0] = 0;
    EXPECT_EQ(eshell(), -1);
    EXPECT_NE(dialtext[0], 0);
    // The end asks while the layout has unsaved changes.
    text("n");
    EXPECT_EQ(runmenufct(SF_CODEEND, 0), 0);
    unsavedplan = 0;
}

} // namespace

namespace {

void point(double x, double y)
{
    hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);   // left button
}

int statuscount(int status)
{
    int n = 0;
    for (int k = 0; k < cpartn; k++)
        n += cpartl[k]->work == status;
    return n;
}

struct SfMatrix : SfHeadless {
    void unplaced()
    {
        bg_params p;
        bg_defaults(&p);
        p.nodes = 200;
        l_initlay();
        ASSERT_EQ(bg_writeunplaced(&p, design.c_str(), 2, 0, nullptr), 0) << bg_errstat;
        delcon();
        l_initlay();
        ASSERT_EQ(eload(1, design.c_str(), "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT) << dialtext;
        ASSERT_EQ(genpostproc(), 0);
        ASSERT_EQ(statuscount(1), 2);
    }
};

TEST_F(SfMatrix, DefinitionSelectionPlacementAndDeletion)
{
    unplaced();
    const double ox = cp.wslx + 300, oy = cp.wsly + 300;
    // A step point level with the origin in x or in y leaves the matrix off.
    for (auto d : {std::make_pair(0.0, 480.0), std::make_pair(480.0, 0.0)}) {
        point(ox, oy);
        point(ox + d.first, oy + d.second);
        ASSERT_EQ(runmenufct(300, 0), 0);
        EXPECT_EQ(sfmat.on, 0);
    }
    // Nothing selected: the matrix places nothing.
    point(ox, oy);
    point(ox + 500, oy + 500);
    point(ox + 500, oy + 500);
    ASSERT_EQ(runmenufct(300, 0), 0);
    ASSERT_EQ(sfmat.on, 1);
    EXPECT_EQ(sfmat.nx, 2);
    EXPECT_EQ(sfmat.ny, 2);
    ASSERT_EQ(runmenufct(301, 0), 0);
    EXPECT_EQ(statuscount(1), 2);

    // Every unplaced part selected, the placed ones untouched.
    const int all = cpartn;
    choose(0);
    text("j");
    ASSERT_EQ(runmenufct(500, 0), 0);
    EXPECT_STREQ(dialtext, "Alle Bauteile wurden selektiert!");
    EXPECT_EQ(statuscount(2), all - 2);
    EXPECT_EQ(statuscount(1), 2);

    // Fewer points than selected parts: four placed, the rest stays selected.
    ASSERT_EQ(runmenufct(301, 0), 0);
    EXPECT_EQ(statuscount(1), 6);
    EXPECT_EQ(statuscount(2), all - 6);

    // A matrix downwards and to the left with more points than parts left.
    point(2400, 2400);
    point(2100, 2100);
    point(0, 0);
    ASSERT_EQ(runmenufct(300, 0), 0);
    ASSERT_EQ(sfmat.on, 1);
    EXPECT_LT(sfmat.sx, 0);
    EXPECT_LT(sfmat.sy, 0);
    ASSERT_GE(sfmat.nx * sfmat.ny, all);
    ASSERT_EQ(runmenufct(301, 0), 0);
    EXPECT_EQ(statuscount(1), all);
    EXPECT_EQ(statuscount(2), 0);

    // A deleted part becomes selected.
    lay_figure_node *at;
    ASSERT_TRUE(l_nrefsearch(cpartl[3]->name, &at));
    l_savestate();
    l_delfiglist(at);
    ASSERT_EQ(genpostproc(), 0);
    EXPECT_EQ(cpartl[3]->work, 2);

    // Cleared, and switched off by a load.
    ASSERT_EQ(runmenufct(302, 0), 0);
    EXPECT_EQ(sfmat.on, 0);
}

} // namespace

namespace {

TEST_F(SfMatrix, NextPartByHandAndDelete)
{
    unplaced();
    // Nothing selected.
    unsigned gen = figlgen;
    ASSERT_EQ(runmenufct(203, 0), 0);
    EXPECT_STREQ(dialtext, "Alle selektierten Bauteile sind plaziert!");
    EXPECT_EQ(figlgen, gen);

    choose(0);
    text("j");
    ASSERT_EQ(runmenufct(500, 0), 0);
    int k = -1;
    for (int i = 0; i < cpartn && k < 0; i++)
        if (cpartl[i]->work == 2)
            k = i;
    ASSERT_GE(k, 0);
    std::string name = cpartl[k]->name;

    // The next selected part follows the click.
    point(960, 960);
    ASSERT_EQ(runmenufct(203, 0), 0);
    lay_figure_node *at;
    ASSERT_TRUE(l_nrefsearch(name.c_str(), &at)) << dialtext;
    auto *r = static_cast<lay_named_ref *>(pooll[at->poolidx]->data);
    EXPECT_NEAR(r->x, 960, 48);
    EXPECT_NEAR(r->y, 960, 48);
    EXPECT_EQ(cpartl[k]->work, 1);

    // Deleted by a pick on it: selected again.
    point(r->x, r->y);
    ASSERT_EQ(runmenufct(202, 0), 0);
    EXPECT_FALSE(l_nrefsearch(name.c_str(), &at));
    EXPECT_EQ(cpartl[k]->work, 2);
}

} // namespace

namespace {

TEST_F(SfHeadless, ParameterSetRoundTrip)
{
    board();
    sfmat = sf_matrix{1, 96, 192, 48, -96, 3, 4};
    cf_isodist = 20;
    cf_tracemode = 0;
    cf_thermalmode = 3;
    cf_maxspokes = 2;
    ch_spacing = 60;
    ch_mode = 1;
    ASSERT_EQ(esave(), 0) << dialtext;
    sfmat = sf_matrix{};
    cf_init();
    ch_mode = 0;
    ASSERT_EQ(eload(1, design.c_str(), "board"), 0);
    EXPECT_EQ(sfmat.on, 1);
    EXPECT_EQ(sfmat.nx, 3);
    EXPECT_EQ(sfmat.ny, 4);
    EXPECT_DOUBLE_EQ(sfmat.ox, 96);
    EXPECT_DOUBLE_EQ(sfmat.oy, 192);
    EXPECT_DOUBLE_EQ(sfmat.sx, 48);
    EXPECT_DOUBLE_EQ(sfmat.sy, -96);
    EXPECT_DOUBLE_EQ(cf_isodist, 20);
    EXPECT_EQ(cf_tracemode, 0);
    EXPECT_EQ(cf_thermalmode, 3);
    EXPECT_EQ(cf_maxspokes, 2);
    EXPECT_DOUBLE_EQ(ch_spacing, 60);
    EXPECT_EQ(ch_mode, 1);

    // A layout whose set has the matrix off: a load switches it off.
    sfmat.on = 0;
    ASSERT_EQ(esave(), 0);
    sfmat.on = 1;
    ASSERT_EQ(eload(1, design.c_str(), "board"), 0);
    EXPECT_EQ(sfmat.on, 0);
}

} // namespace

namespace {

TEST_F(SfMatrix, PatternSelection)
{
    unplaced();
    // "*" selects every unplaced part and never a placed one.
    choose(0);
    text("*");
    text("");
    ASSERT_EQ(runmenufct(501, 0), 0);
    EXPECT_EQ(statuscount(1), 2);
    EXPECT_EQ(statuscount(2), cpartn - 2);
    // Deselected by package: the four-pin parts only.
    choose(1);
    text("bgq4");
    text("");
    ASSERT_EQ(runmenufct(502, 0), 0);
    for (int k = 0; k < cpartn; k++) {
        if (cpartl[k]->work == 1)
            continue;
        bool q4 = cpartl[k]->pinn == 4;
        EXPECT_EQ(cpartl[k]->work, q4 ? 0 : 2) << cpartl[k]->name;
    }
    // Every part has no block: "-" matches "-" only.
    choose(1);
    text("-");
    text("");
    ASSERT_EQ(runmenufct(503, 0), 0);
    EXPECT_EQ(statuscount(2), 0);
    EXPECT_EQ(statuscount(1), 2);
}

} // namespace

namespace {

TEST_F(SfHeadless, PartAirlineMode)
{
    choose(0);
    ASSERT_EQ(runmenufct(209, 0), 0);
    EXPECT_EQ(partairlmode, 0);
    choose(3);                         // cancel line: unchanged
    ASSERT_EQ(runmenufct(209, 0), 0);
    EXPECT_EQ(partairlmode, 0);
    choose(2);
    ASSERT_EQ(runmenufct(209, 0), 0);
    EXPECT_EQ(partairlmode, 2);
}

} // namespace

namespace {

int nodecount()
{
    int n = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        n++;
    return n;
}

TEST_F(SfHeadless, FillAreaPickedByAClick)
{
    board();
    const lay_poly_point pts[4] = {{96, 96, 0}, {960, 96, 0}, {960, 960, 0}, {96, 960, 0}};
    int idx = li_newpoly(0, -1, 7, 0, pts, 4);
    ASSERT_GE(idx, 0);
    ASSERT_TRUE(l_creafiglist(l_flinsptr(idx), idx));
    li_resetstate();
    ASSERT_EQ(genpostproc(), 0);
    const int before = nodecount();
    // Copper far enough inside the area that a click on its edge finds the
    // area itself.
    cf_isodist = 200;

    point(96, 288);                    // on the area's left edge, clear of copper
    ASSERT_EQ(runmenufct(605, 0), 0) << dialtext;
    const int filled = nodecount();
    EXPECT_GT(filled, before) << dialtext;

    point(96, 288);
    ASSERT_EQ(runmenufct(607, 0), 0) << dialtext;
    EXPECT_EQ(nodecount(), before);

    ASSERT_EQ(runmenufct(606, 0), 0) << dialtext;
    EXPECT_EQ(nodecount(), filled);
    ASSERT_EQ(runmenufct(608, 0), 0) << dialtext;
    EXPECT_EQ(nodecount(), before);
}

} // namespace

namespace {

// The editor's part functions from sitefix's menu: renaming a placed part
// with its netlist part, to a netlist name (refused) and to a free name
// (its netlist part is off the board, so selected); deleting parts whose
// package changed; the airline mode. Typed names are lower case.
TEST_F(SfMatrix, RenameUpdateAndAirlineMode)
{
    unplaced();
    std::vector<std::string> placed;
    for (int i = 0; i < cpartn; i++)
        if (cpartl[i]->work == 1)
            placed.push_back(cpartl[i]->name);
    ASSERT_EQ(placed.size(), 2u);
    auto at = [](const std::string &name) {
        lay_figure_node *n = nullptr;
        EXPECT_TRUE(l_nrefsearch(name.c_str(), &n)) << name;
        return n ? static_cast<lay_named_ref *>(pooll[n->poolidx]->data) : nullptr;
    };
    lay_named_ref *a = at(placed[0]), *b = at(placed[1]);
    ASSERT_TRUE(a && b);
    const double ax = a->x, ay = a->y, bx = b->x, by = b->y;

    // "&Name in Netzliste": the netlist part follows its reference.
    point(ax, ay);
    text("zz8");
    ASSERT_EQ(runmenufct(205, 0), 0) << dialtext;
    ASSERT_GE(l_findconpart("zz8"), 0);
    EXPECT_LT(l_findconpart(placed[0].c_str()), 0);
    EXPECT_EQ(cpartl[l_findconpart("zz8")]->work, 1);

    // To a netlist name that exists: refused.
    point(bx, by);
    text("zz8");
    ASSERT_EQ(runmenufct(205, 0), 0);
    EXPECT_STREQ(dialtext, "Der Bauteilname existiert bereits!");
    EXPECT_TRUE(at(placed[1]));

    // "Na&men aendern" to a free name: the netlist part is free and selected.
    point(bx, by);
    text("zz9");
    ASSERT_EQ(runmenufct(204, 0), 0) << dialtext;
    lay_figure_node *n;
    EXPECT_TRUE(l_nrefsearch("zz9", &n));
    EXPECT_FALSE(l_nrefsearch(placed[1].c_str(), &n));
    EXPECT_EQ(cpartl[l_findconpart(placed[1].c_str())]->work, 2);

    // "&Update Loeschen" with no package changed deletes nothing.
    ASSERT_EQ(runmenufct(207, 0), 0);
    EXPECT_STREQ(dialtext, "Es wurden 0 Bauteile geloescht!");

    // "&Mincon. Funktion": line 5 of the airline popup, "&Pins Luftlinie".
    choose(5);
    ASSERT_EQ(runmenufct(701, 0), 0);
    EXPECT_EQ(mc_mcclass, 4);
}

} // namespace
