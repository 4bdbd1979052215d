// Fixtures of the layout editor tests.
//
// VogHeadless: the editor's frame without a window system -- the graphics
// layer on a memory raster, the editor's description, messages, setup,
// editing state and menus -- for prompts, reports and the dispatcher. Every
// wait takes a queued answer (text(), choose()); a wait that finds none
// fails the test.
//
// VogProcess: the editor run in-process on its own X server, as the shell
// or the loader starts it: a scratch copy of the program directory (frame
// setup in side-menu or pull-down mode, the test's User Language programs
// compiled into its kprefs.dat), the start-up, then the main loop driven by
// the test's steps (XProgRun) until the steps end the program; the exit
// status as the program gives it.
#ifndef LAYOUTEDITOR_TESTS_VOGFIX_H
#define LAYOUTEDITOR_TESTS_VOGFIX_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/langload.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

// Everything a run of the editor leaves behind in the process.
inline void vogcleanup()
{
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
    vog::vogreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    ls_reset();
    planclass = -1;
    unsavedplan = 0;
    hg_winmenu = 0;
}

struct VogHeadless : ::testing::Test {
    ScratchProgDir pd;
    int idles = 0;

    static void openraster(void *)
    {
        if (gr_initraster(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    // A wait with nothing queued: the answer the test forgot.
    static void noanswer(void *ctx)
    {
        VogHeadless *t = static_cast<VogHeadless *>(ctx);
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        vog::initmsgtab();
        vog::vogdescribe();
        hg_seams s = {};
        s.openwin = openraster;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        hg_idle = {this, noanswer};
        l_initlay();
        ls_loadsetup();
        initedstat();
        vog::bldmainmenu();
    }
    void TearDown() override
    {
        vogcleanup();
        gr_termraster();
        hg_defseams(nullptr);
    }
    // Queues the answer of the next text prompt.
    static void text(const char *answer)
    {
        hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0);
    }
    // Queues the choice of a line of the next menu wait.
    static void choose(int line)
    {
        hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0);
    }
};

struct VogProcess {
    XvfbFixture x;
    ScratchProgDir pd;
    XProgRun run;
    std::vector<std::string> args;
    std::vector<char *> argv;

    explicit VogProcess(int depth) : x(depth), run(x) {}
    ~VogProcess()
    {
        run.unchain();
        if (gr_dispid)
            vog::vogstop();
        vogcleanup();
    }
    // The command line: vog *runvog* <program directory> extra...
    void cmdline(const std::vector<std::string> &extra)
    {
        args = {"vog", "*runvog*", pd.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        argv.clear();
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    // The whole program in-process with the test's steps chained after the
    // start-up: its exit status.
    int runmain(const std::vector<std::string> &extra = {})
    {
        cmdline(extra);
        int st = vog::vogmain(
            (int)args.size(), argv.data(), [](void *c) { static_cast<VogProcess *>(c)->run.chain(); },
            this);
        run.unchain();
        return st;
    }
    // The pixels of a rectangle of the drawing area (x, y of its lower left
    // corner, y up) that show colour index col.
    int colourpixels(int px, int py, int w, int h, int col)
    {
        XSync(gr_dispid, False);
        auto pix = x.grab(grs.winid, px, grafyrange - py - h, w, h);
        int n = 0;
        for (uint32_t p : pix)
            n += p == grs.colttab[col];
        return n;
    }
};

#endif
