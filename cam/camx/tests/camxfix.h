// Fixtures of the CAM processor tests.
//
// CamHeadless: the program's frame without a window system -- the graphics
// layer on a memory raster, the program's description, messages, setup,
// display state, plot settings, menus and User Language binding -- for the
// dispatcher, the dialogs, the aperture commands and the cam_ functions.
// The device records its calls (gr_reclog: texts as "imagetext" lines).
// Every wait takes a queued answer (text(), choose()); a wait that finds
// none fails the test.
//
// CamProcess: the program run in-process on its own X server, as the
// loader starts it, driven by the test's steps (XProgRun).
#ifndef CAM_CAMX_TESTS_CAMXFIX_H
#define CAM_CAMX_TESTS_CAMXFIX_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/langload.h"
#include "cam/camaper.h"
#include "cam/camplot.h"
#include "cam/camset.h"
#include "cam/camx/camx.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "testsupport/boardgen.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

// Everything a run of the program leaves behind in the process.
inline void camcleanup()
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
    camx::camreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    ls_reset();
    planclass = -1;
    unsavedplan = 0;
    hg_winmenu = 0;
}

// Writes a generated board as layout "board" into file; the model is empty
// afterwards.
inline void camwriteboard(const std::string &file, int nodes, unsigned seed)
{
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.seed = seed;
    p.nodes = nodes;
    p.siglayers = 2;
    bg_report r;
    ASSERT_EQ(bg_writefile(&p, file.c_str(), &r), 0) << bg_errstat << " " << d_errstat;
    bg_freereport(&r);
    l_initlay();
}

struct CamHeadless : ::testing::Test {
    ScratchProgDir pd;
    int idles = 0;
    int rasterw = 800, rasterh = 600;
    static CamHeadless *cur;

    static void openraster(void *)
    {
        if (gr_initrecord(cur->rasterw, cur->rasterh, 24) == 0) {
            grs.winxdim = cur->rasterw;
            grs.winydim = cur->rasterh;
        }
    }
    static void noanswer(void *ctx)
    {
        CamHeadless *t = static_cast<CamHeadless *>(ctx);
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            throw std::runtime_error("no answer");
        }
    }
    void start()
    {
        cur = this;
        camx::initmsgtab();
        camx::camdescribe();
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
        ls_loadsetup();
        camx::initedstat();
        initplotstat();
        initplotlaytab();
        initgbmasktab();
        camx::ulbind();
        camx::bldmainmenu();
    }
    void SetUp() override { start(); }
    void TearDown() override
    {
        camcleanup();
        gr_termrecord();
        hg_defseams(nullptr);
    }
    // Queues the answer of the next text prompt.
    static void text(const char *answer)
    {
        hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0);
    }
    // Queues a key of the next key wait.
    static void key(int k)
    {
        hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, k, 0, 0);
    }
    // Queues the choice of a line of the next menu wait.
    static void choose(int line)
    {
        hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0);
    }
    // Loads the generated board of the scratch directory's "board.ddb".
    void loadboard(int nodes = 300)
    {
        camwriteboard(pd.file("board.ddb"), nodes, 7);
        ASSERT_EQ(camx::eload(1, pd.file("board.ddb").c_str(), "board"), 0);
        ASSERT_EQ(planclass, 100);
        camx::genpostproc();
    }
};

inline CamHeadless *CamHeadless::cur;

#endif
