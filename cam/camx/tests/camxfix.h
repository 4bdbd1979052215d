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

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ddbclass.h"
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
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/laysize.h"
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

// Library element (eclass, name) of the fixture board, items made by
// items() through the record constructors, saved into file with the box
// -h..h and discarded again.
template <typename F>
inline void camsavelib(const std::string &file, int eclass, const char *name, double h, F items)
{
    planclass = eclass;
    snprintf(planname, sizeof planname, "%s", name);
    snprintf(pfname, sizeof pfname, "%s", file.c_str());
    li_initpspool();
    cp.wslx = cp.wsly = -h;
    cp.wsux = cp.wsuy = h;
    cp.wsox = cp.wsoy = 0;
    for (int idx : items()) {
        ASSERT_GE(idx, 0);
        ASSERT_NE(l_creafiglist(figlend, idx), nullptr);
    }
    li_resetstate();
    ASSERT_EQ(l_saveelem(file.c_str(), planname, 0, 0, 0), 0) << d_errstat;
    delplanbuf();
}

// The fixture board "board" in file: a generated board of `nodes` nodes
// (square through-hole pads, vias, traces with arcs, GND copper areas,
// power layers GND and VCC with a split plane, copper and documentary
// texts) with a row of vias below the parts whose pads have every shape a
// plot tells apart -- round, square, rectangle in both directions, an
// octagon (no aperture shape), on all signal layers or on the top layer
// only, with drill holes of other sizes, some on the GND net so that the
// power plane gets their thermals -- and copper texts rotated and mirrored
// on the bottom layer. The model is empty afterwards.
inline void camwritefixture(const std::string &file, int nodes, unsigned seed)
{
    l_hooknet();
    l_hookscan();
    l_hookrules();
    l_initlay();
    using pts = std::vector<lay_poly_point>;
    auto pad = [&](const char *name, pts p) {
        double h = 0;
        for (const auto &q : p)
            h = std::max(h, (double)std::max(fabs(q.x), fabs(q.y)));
        camsavelib(file, DDB_CL_PAD, name, h, [&] {
            return std::vector<int>{li_newpoly(0, -1, 1, 0, p.data(), (int)p.size())};
        });
    };
    const float r = 22, a = 18, b = 9;
    pad("FXROUND", {{0, 0, 1}, {r, 0, 0}, {0, 0, 1}, {-r, 0, 0}});
    pad("FXSQ", {{-r, -r, 0}, {r, -r, 0}, {r, r, 0}, {-r, r, 0}});
    pad("FXRECTH", {{-r, -b, 0}, {r, -b, 0}, {r, b, 0}, {-r, b, 0}});
    pad("FXRECTV", {{-b, -r, 0}, {b, -r, 0}, {b, r, 0}, {-b, r, 0}});
    pad("FXOCT", {{-b, -a, 0}, {b, -a, 0}, {a, -b, 0}, {a, b, 0}, {b, a, 0}, {-b, a, 0},
                  {-a, b, 0}, {-a, -b, 0}});
    // Padstacks: pad, layer (-1 all signal layers), drill radius.
    const struct {
        const char *name, *pad;
        int layer;
        float drill;
    } stacks[] = {
        {"FXVROUND", "FXROUND", LAY_LAYALL, 10},  {"FXVSQ", "FXSQ", LAY_LAYALL, 6},
        {"FXVRECTH", "FXRECTH", LAY_LAYALL, 5},   {"FXVRECTV", "FXRECTV", LAY_LAYALL, 5},
        {"FXVOCT", "FXOCT", LAY_LAYALL, 8},       {"FXVSMD", "FXRECTH", -2, 0},
    };
    for (const auto &s : stacks)
        camsavelib(file, DDB_CL_PADSTACK, s.name, r, [&] {
            int mac = getmacidx(DDB_CL_PAD, s.pad);
            std::vector<int> v;
            v.push_back(mac < 0 ? -1 : li_newuref(mac, 0, 0, 0, s.layer == -2 ? 1 : s.layer, 0, -1));
            if (s.drill > 0)
                v.push_back(li_newdrill(0, 0, s.drill, 0));
            return v;
        });
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.seed = seed;
    p.nodes = nodes;
    p.siglayers = 2;
    bg_report rep;
    ASSERT_EQ(bg_writefile(&p, file.c_str(), &rep), 0) << bg_errstat << " " << d_errstat;
    bg_freereport(&rep);
    // The row of vias between the parts' bottom row and the outline, every
    // second one on GND.
    int gnd = l_findcontree("GND");
    float x = 40;
    int k = 0;
    for (const auto &s : stacks) {
        int mac = l_loadmacro(file.c_str(), DDB_CL_PADSTACK, s.name, -1);
        ASSERT_GE(mac, 0) << s.name;
        for (float angle : {0.0f, 90.0f}) {
            int idx = li_newuref(mac, x, -30, angle, 0, 0, k++ % 2 ? gnd : -1);
            ASSERT_GE(idx, 0);
            ASSERT_NE(l_creafiglist(figlend, idx), nullptr);
            x += 60;
        }
    }
    const struct {
        const char *s;
        float x, y, angle;
        int layer, mirror;
    } texts[] = {
        {"FIXTURE 90", x + 40, -50, 90, 1, 0},
        {"FIXTURE BOT", x + 80, -50, 0, 0, 1},
        {"FIXTURE 30", x + 400, -50, 30, 0, 1},
    };
    for (const auto &t : texts) {
        int idx = li_newtext(t.s, t.x, t.y, t.angle, 20, t.layer, t.mirror, 0);
        ASSERT_GE(idx, 0);
        ASSERT_NE(l_creafiglist(figlend, idx), nullptr);
    }
    ASSERT_EQ(l_adjwssize(), 0);
    li_resetstate();
    ASSERT_GE(selsetup(1, 1, nullptr), 0);
    ASSERT_EQ(l_saveelem(file.c_str(), planname, 0, 0, 0), 0) << d_errstat;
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
