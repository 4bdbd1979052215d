// Fixture of the schematic editor's display, input, file and plot tests:
// the editor without a window system -- the graphics layer on a memory
// raster, the editor's messages, editing state, menus and hooks, the
// capture model -- in a scratch copy of the program directory (with the
// build's "xsk.dat") as the current directory. Every wait takes a queued
// answer (text(), choose(), point()); a wait that finds none fails the
// test.
#ifndef SCHEMATIC_TESTS_XSKFIX_H
#define SCHEMATIC_TESTS_XSKFIX_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "base/langload.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/capsetup.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/scratchprog.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

struct XskHeadless : ::testing::Test {
    ScratchProgDir pd;
    int idles = 0;
    char here[4096] = {};

    static void openraster(void *)
    {
        if (gr_initraster(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    static void noanswer(void *ctx)
    {
        XskHeadless *t = static_cast<XskHeadless *>(ctx);
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        xsk::initmsgtab();
        hg_seams s = {};
        s.openwin = openraster;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        schematic::c_initcap();
        xsk::initedstat();
        xsk::xskviewreset();
        xsk::ulbind();
        hg_idle = {this, noanswer};
        xsk::bldmainmenu();
    }
    void TearDown() override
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
        xsk::xskreset();
        uli_reset(ULI_CALLER_TEST);
        la_reset();
        schematic::c_initcap();
        schematic::planclass = -1;
        schematic::unsavedplan = 0;
        gr_termraster();
        hg_defseams(nullptr);
        EXPECT_EQ(chdir(here), 0);
    }
    // Loads a generated plan of one symbol at (1100, 1100) without labels,
    // buses and tags (the rest of its cell, up to (1600, 1500), free), shown
    // whole, the input grid released.
    static void loadoneplan()
    {
        pg_params p;
        pg_defaults(&p);
        p.symbols = 1;
        p.labels = p.buses = p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
        ASSERT_EQ(xsk::eload(1, "plan.ddb", "plan"), 0);
        ASSERT_EQ(xsk::genpostproc(), 0);
        xsk::eoverview();
        griddis = 1;
    }
    // Saves the loaded plan into its file and loads it again, post-processed.
    static void saveload()
    {
        EXPECT_EQ(schematic::c_saveelem(schematic::pfname, schematic::planname, 0, 0, 0), 0);
        std::string f = schematic::pfname, n = schematic::planname;
        EXPECT_GE(schematic::c_loadelem(f.c_str(), 800, n.c_str(), 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(xsk::genpostproc(), 0);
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
    static void key(int k)
    {
        hg_storeiactitem(HG_IACTKEY, 1, 0, 0, nullptr, 0, k, 0);
    }
    // The palette index of the raster pixel at a world point: -1 another
    // value (a mixed colour), -2 outside the raster.
    static int colourat(double x, double y)
    {
        const gr_raster *r = gr_rasterof(gr_devwindow);
        int px = wareax1 + hg_roundpix((x - hg_wlx) * wxconv);
        int py = grs.windysize - 1 - (wareay1 + hg_roundpix((y - hg_wly) * wyconv));
        if (px < 0 || py < 0 || px >= r->w || py >= r->h)
            return -2;
        uint32_t v = r->pix[(size_t)py * r->w + px];
        for (int c = 0; c < 16; c++)
            if (grs.colttab[c] == v)
                return c;
        return -1;
    }
    // Pixels of the work area showing colour col within radius d (pixels)
    // of a world point; d < 0: the whole raster.
    static int countcol(int col, double x = 0, double y = 0, int d = -1)
    {
        const gr_raster *r = gr_rasterof(gr_devwindow);
        int cx = wareax1 + hg_roundpix((x - hg_wlx) * wxconv);
        int cy = grs.windysize - 1 - (wareay1 + hg_roundpix((y - hg_wly) * wyconv));
        int n = 0;
        for (int py = 0; py < r->h; py++)
            for (int px = 0; px < r->w; px++) {
                if (d >= 0 && (abs(px - cx) > d || abs(py - cy) > d))
                    continue;
                n += r->pix[(size_t)py * r->w + px] == grs.colttab[col];
            }
        return n;
    }
    // A generated plan written to file and loaded from the command line.
    void loadplan(const char *file, int symbols, pg_report *rep = nullptr)
    {
        pg_params p;
        pg_defaults(&p);
        p.symbols = symbols;
        p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, file, rep), 0);
        schematic::c_initcap();
        ASSERT_EQ(xsk::eload(1, file, "plan"), 0);
        ASSERT_EQ(schematic::planclass, 800);
        xsk::genpostproc();
    }
};

#endif
