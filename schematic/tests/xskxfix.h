// Fixture of the schematic editor's tests on a real X server: the editor
// in-process on the test's own Xvfb, in a scratch copy of the program
// directory, started as the shell or the loader starts it; the test's steps
// run from the editor's idle hook (testsupport/xprogrun.h) and drive it with
// real key and pointer events until they end the program.
#ifndef SCHEMATIC_TESTS_XSKXFIX_H
#define SCHEMATIC_TESTS_XSKXFIX_H

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/langload.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xsk.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

// Everything a run of the editor leaves behind in the process.
inline void xskcleanup()
{
    hg_idle = {};
    usp_reset();
    hg_clriactqueue();
    mcancelreqcnt = 0;
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
    if (gr_dev)
        hg_endwstext();
    wtextmodeflag = 0;
    initmenu();
    vi_reset();
    vi_outmemflag = 0;
    uif_sethooks(nullptr);
    uif_reset();
    xsk::xskreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    schematic::c_initcap();
    schematic::planclass = -1;
    schematic::unsavedplan = 0;
    hg_winmenu = 0;
}

// The editor in-process on its own X server: a scratch program directory,
// the start-up, then the main loop driven by the test's steps until they
// end the program.
struct XskProcess {
    XvfbFixture x;
    ScratchProgDir pd;
    XProgRun run;
    std::vector<std::string> args;
    std::vector<char *> argv;
    explicit XskProcess(int depth) : x(depth), run(x) {}
    ~XskProcess()
    {
        run.unchain();
        if (gr_dispid)
            xsk::xskstop();
        xskcleanup();
    }
    // Runs "xsk *runxsk* <program directory>" with the extra arguments.
    int runmain(const std::vector<std::string> &extra = {})
    {
        args = {"xsk", "*runxsk*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = xsk::xskmain(
            (int)args.size(), argv.data(),
            [](void *c) { static_cast<XskProcess *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
    // The pixels of a rectangle of the drawing area (x, y of its lower left
    // corner, y up) that show palette colour col.
    int colourpixels(int px, int py, int w, int h, int col)
    {
        XSync(gr_dispid, False);
        auto pix = x.grab(grs.winid, px, grafyrange - py - h, w, h);
        int n = 0;
        for (uint32_t p : pix)
            n += p == grs.colttab[col];
        return n;
    }
    // Window position of a world point (x right, y down from the top).
    static void topix(double wx, double wy, int *px, int *py)
    {
        *px = (int)lround(wareax1 + (wx - hg_wlx) * wxconv);
        *py = (int)lround(grafyrange - 1 - (wareay1 + (wy - hg_wly) * wyconv));
    }
    // The pointer onto world point (wx, y) of the work area.
    void moveto(double wx, double wy)
    {
        int px, py;
        topix(wx, wy, &px, &py);
        x.move(grs.winid, px, py);
    }
};

// A test in the editor's scratch program directory: enterdir() (called by
// SetUp) checks the X server and changes into the directory with its frame
// (side menus, or pull-downs when given), enterplan() also writes a plan;
// TearDown goes back.
template <class Base = ::testing::Test>
struct XskDirTest : Base {
    XskProcess xp{24};
    XProgRun &r = xp.run;
    char here[4096] = {};
    void enterdir(int pulldown = 0)
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(pulldown);
    }
    // enterdir() and a generated plan written into file, the default
    // parameters changed by edit.
    void enterplan(const char *file, void (*edit)(pg_params *p))
    {
        enterdir();
        if (::testing::Test::HasFatalFailure())
            return;
        pg_params p;
        pg_defaults(&p);
        edit(&p);
        ASSERT_EQ(pg_writefile(&p, file, nullptr), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
};

// The rows of the menu column in side-menu mode: the two status lines, the
// eleven lines of the main menu, then the pull-down shown.
const int XSKX_MAINROW = 2, XSKX_PULLROW = 13;

#endif
