// sitefix under its own X server in the test process, started as the
// loader starts it with a design file whose netlist parts are unplaced (the
// first one stays placed and fixed): the menu column's rows, clicks at
// world points of the work area, the parts' status marks.
#ifndef PLACEMENT_SFIX_TESTS_SFXFIX_H
#define PLACEMENT_SFIX_TESTS_SFXFIX_H

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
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

namespace sfx {

using namespace sitefix;

// The rows of the menu column in side-menu mode: two status lines, then the
// nine lines of the main menu.
inline const int MAINROW = 2, PULLROW = 11;

inline void sfcleanup()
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

inline int unplacedparts()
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

// The parts with status mark `status` (0 free, 1 placed, 2 selected).
inline int statuscount(int status)
{
    int n = 0;
    for (int k = 0; k < cpartn; k++)
        n += cpartl[k]->work == status;
    return n;
}

// A click with button at the world point that at() gives when the step
// runs (the view may change before), through the work area's pixel.
inline void clickworld(XProgRun &r, std::function<std::pair<double, double>()> at, int button = 1)
{
    r.step([&r, at] {
        auto p = at();
        int vx = hg_roundpix((p.first - hg_wlx) * wxconv);
        int vy = hg_roundpix((p.second - hg_wly) * wyconv);
        r.x.move(grs.winid, wareax1 + vx, grs.windysize - 1 - (wareay1 + vy));
        return true;
    });
    r.pause(1);
    r.once([&r, button] { r.x.press(button); });
    r.pause(1);
    r.once([&r, button] { r.x.release(button); });
}

} // namespace sfx

#endif
