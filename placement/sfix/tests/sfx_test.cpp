// sitefix under its own X server, started as the loader starts it with a
// design file whose netlist parts are unplaced: "&Voll-Autoplace" and
// "&Speichern" chosen with real clicks in the menu column; the saved layout
// is loaded back and every part is found placed, the fixed one where it was.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "placement/sfix/sitefix.h"
#include "routerprog/aplc.h"
#include "testsupport/scratchprog.h"
#include "testsupport/unplcwrite.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

using namespace sitefix;

namespace {

// The rows of the menu column in side-menu mode: two status lines, then the
// nine lines of the main menu.
const int MAINROW = 2, PULLROW = 11;

void sfcleanup()
{
    sfreset();
    a_reset();
    hg_idle = {};
    usp_reset();
    hg_clriactqueue();
    mcancelreqcnt = 0;
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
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
    hg_winmenu = 0;
}

struct SfProcess {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    std::vector<std::string> args;
    std::vector<char *> argv;
    ~SfProcess()
    {
        run.unchain();
        if (gr_dispid)
            sfstop();
        sfcleanup();
    }
    int runmain(const std::vector<std::string> &extra)
    {
        args = {"sitefix", "*runap*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = sfmain((int)args.size(), argv.data(),
                        [](void *c) { static_cast<SfProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
    // Line `line` of pull-down `n`.
    void choose(int n, int line)
    {
        run.step([] { return menumainmcode == SF_MAINMENU && menufctactive == 0; });
        run.menurow(MAINROW + n);
        run.step([n] { return menusubmcode == n; });
        run.menurow(PULLROW + line);
    }
};

int unplacedparts()
{
    int n = 0;
    for (int k = 0; k < cpartn; k++) {
        lay_figure_node *at;
        n += !l_nrefsearch(cpartl[k]->name, &at);
    }
    return n;
}

struct SfX : ::testing::Test {
    std::unique_ptr<SfProcess> sp;
    char here[4096] = {};
    float fixedx = 0, fixedy = 0;
    std::string fixedname;
    void SetUp() override
    {
        sp = std::make_unique<SfProcess>();
        ASSERT_TRUE(sp->x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(sp->pd.dir.path.c_str()), 0);
        sp->pd.frame(0);
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.nodes = 300;
        p.siglayers = 2;
        ASSERT_EQ(bg_writeunplaced(&p, sp->pd.file("board.ddb").c_str(), 1, 1, nullptr), 0);
        for (lay_figure_node *f = figlist; f; f = f->next)
            if (pooll[f->poolidx]->type == LAY_PT_NREF && (f->flags & LAY_FL_FIXED)) {
                auto *r = static_cast<lay_named_ref *>(pooll[f->poolidx]->data);
                fixedname = r->name;
                fixedx = r->x;
                fixedy = r->y;
            }
        delcon();
        l_initlay();
    }
    void TearDown() override
    {
        sp.reset();
        EXPECT_EQ(chdir(here), 0);
    }
};

TEST_F(SfX, FullPlacementFromTheMenuStoresThePlacedBoard)
{
    ASSERT_FALSE(fixedname.empty());
    XProgRun &r = sp->run;
    int before = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] { before = unplacedparts(); });
    sp->choose(4, 0);                  // Autoplacement / "&Voll-Autoplace"
    r.step([] {
        return menufctactive == 0 && (strcmp(dialtext, "Es wurden keine Fehler festgestellt.") == 0 ||
                                      strstr(dialtext, "konnten nicht plaziert") != nullptr);
    });
    r.once([&] { EXPECT_FALSE(sp->x.screenshot(grs.topwinid, "placed").empty()); });
    sp->choose(8, 4);                  // Diverse / "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    sp->choose(8, 0);                  // "Programm&ende"
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_GT(before, 0);

    sfcleanup();
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    mc_initmincon();
    ASSERT_GE(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    EXPECT_EQ(unplacedparts(), 0);
    lay_figure_node *at;
    ASSERT_TRUE(l_nrefsearch(fixedname.c_str(), &at));
    auto *fr = static_cast<lay_named_ref *>(pooll[at->poolidx]->data);
    EXPECT_EQ(fr->x, fixedx);
    EXPECT_EQ(fr->y, fixedy);
    EXPECT_TRUE(at->flags & LAY_FL_FIXED);
}

TEST_F(SfX, WrongStartIsRefused)
{
    std::vector<std::string> a = {"sitefix", "*runvx*", sp->pd.path()};
    std::vector<char *> v;
    for (auto &s : a)
        v.push_back(s.data());
    v.push_back(nullptr);
    EXPECT_EXIT(sfmain(3, v.data()), ::testing::ExitedWithCode(255), "");
}

} // namespace

namespace {

TEST_F(SfX, OutOfMemoryStateTakesSaveAndEnd)
{
    XProgRun &r = sp->run;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([] {
        vi_outmemflag = 1;
        unsavedplan = 1;
    });
    // Pull-down 8 stays shown.
    r.step([] { return menufctactive == 0 && menusubmcode == 8; });
    r.menurow(PULLROW + 4);            // "&Speichern"
    r.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0; });
    r.once([] { unsavedplan = 1; });
    r.menurow(PULLROW + 0);            // "Programm&ende": asks while unsaved
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    EXPECT_EQ(sp->runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    vi_outmemflag = 0;
    unsavedplan = 0;
}

} // namespace
