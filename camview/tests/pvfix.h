// Fixture of the CAM view program tests: the program's frame without a
// window system -- the graphics layer on a memory raster, the program's
// description, messages, settings, menus and User Language binding in a
// scratch program directory. Every wait takes a queued answer (text(),
// choose(), point()); a wait that finds none fails the test.
#ifndef CAMVIEW_TESTS_PVFIX_H
#define CAMVIEW_TESTS_PVFIX_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/langload.h"
#include "camview/pv/pv.h"
#include "camview/tests/cvfix.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "testsupport/scratchprog.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

// Everything a run of the program leaves behind in the process.
inline void pvcleanup()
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
    plotsee::pvreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    ls_reset();
    planclass = -1;
    menufctactive = 0;
}

struct PvHeadless : ::testing::Test {
    ScratchProgDir pd;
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
        PvHeadless *t = static_cast<PvHeadless *>(ctx);
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        cv_fresh();
        plotsee::initmsgtab();
        plotsee::pvdescribe();
        hg_seams s = {};
        s.openwin = openraster;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        hg_idle = {this, noanswer};
        l_initlay();
        ls_loadsetup();
        initedstat();
        plotsee::initsettings();
        l_readfont("standard");
        plotsee::bldmainmenu();
        ASSERT_EQ(plotsee::ulbind(), 0);
        plotsee::pv_defbounds();
    }
    void TearDown() override
    {
        pvcleanup();
        gr_termraster();
        hg_defseams(nullptr);
    }
    static void text(const char *answer)
    {
        hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0);
    }
    static void choose(int line)
    {
        hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0);
    }
    static void point(double x, double y)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);
    }
    // Pixels of the window in palette colour col.
    static long inkof(int col)
    {
        const gr_raster *r = gr_rasterof(gr_devwindow);
        long n = 0;
        for (size_t i = 0; i < (size_t)r->w * r->h; i++)
            n += r->pix[i] == grs.colttab[col];
        return n;
    }
};

#endif
