// Fixture of kolbrin's headless tests: the program's frame on a memory
// raster (its description, messages, setup, editing state, menus, the
// router host registered) with a generated board written into a scratch
// design file and loaded through the router's own load. Every wait takes a
// queued answer; a wait that finds none fails the test.
#ifndef ROUTERPROG_KOLB_TESTS_KBFIX_H
#define ROUTERPROG_KOLB_TESTS_KBFIX_H

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <stdexcept>
#include <string>

#include "base/langload.h"
#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "layout/layair.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "router/rkern.h"
#include "routerprog/kolb/kolbrin.h"
#include "routerprog/rparam/rparam.h"
#include "testsupport/boardgen.h"
#include "testsupport/scratchprog.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

inline void kbcleanup()
{
    kolbrin::kbreset();
    r_sethost(nullptr);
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

struct KbHeadless : ::testing::Test {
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
        KbHeadless *t = static_cast<KbHeadless *>(ctx);
        if (++t->idles > 50) {
            t->idles = 0;
            ADD_FAILURE() << "a wait found no queued answer";
            throw std::runtime_error("no answer");
        }
    }
    void SetUp() override
    {
        kolbrin::initmsgtab();
        kolbrin::kbdescribe();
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
        kolbrin::kbreset();
        initroutpar();
        initlaytab(2);
        kolbrin::kbhostregister();
        kolbrin::ulbind();
        kolbrin::bldmainmenu();
        design = pd.file("board.ddb");
    }
    void TearDown() override
    {
        kbcleanup();
        gr_termraster();
        hg_defseams(nullptr);
    }
    // Writes a generated board of the given size and loads it as the router
    // loads a layout.
    void board(int nodes, int layers = 2, unsigned seed = 1)
    {
        bg_params p;
        bg_defaults(&p);
        p.nodes = nodes;
        p.siglayers = layers;
        p.seed = seed;
        p.clearance = 8;
        ASSERT_EQ(bg_writefile(&p, design.c_str(), nullptr), 0) << bg_errstat;
        l_initlay();
        ASSERT_EQ(kolbrin::eload(1, design.c_str(), "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT) << dialtext;
        ASSERT_EQ(kolbrin::genpostproc(), 0);
    }
    static std::string dialog() { return dialtext; }
    static void text(const char *answer) { hg_storeiactitem(HG_IACTTEXT, 1, 0, 0, answer, 0, 0, 0); }
    static void choose(int line) { hg_storeiactitem(HG_IACTMENU, 1, 0, 0, nullptr, line, 0, 0); }
};

// Traces on signal layers and vias of the figure list.
inline void countcopper(int *traces, int *vias)
{
    *traces = *vias = 0;
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0)
            continue;
        lay_pool_entry *e = pooll[f->poolidx];
        if (e->type == LAY_PT_PATH && static_cast<lay_path_rec *>(e->data)->layer >= 0)
            ++*traces;
        else if (e->type == LAY_PT_UNREF)
            ++*vias;
    }
}

// The plan position of pin `pin` (its index in the part macro's content) of
// the placed part `name`, as the pick finds it.
inline bool pinpos(const char *name, int pin, double *x, double *y)
{
    for (lay_figure_node *f = figlist; f; f = f->next) {
        if (f->poolidx < 0 || pooll[f->poolidx]->type != LAY_PT_NREF)
            continue;
        const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[f->poolidx]->data);
        if (strcmp(r->name, name) != 0)
            continue;
        int mac = l_getrefmac(f->poolidx);
        const lay_macro_header *h = static_cast<lay_macro_header *>(pooll[mac]->data);
        int k = 0;
        for (int i = pooll[mac]->next; i >= 0; i = pooll[i]->next) {
            if (pooll[i]->type != LAY_PT_NREF || k++ != pin)
                continue;
            const lay_named_ref *p = static_cast<lay_named_ref *>(pooll[i]->data);
            double dx = p->x - h->ox, dy = p->y - h->oy;
            if (r->mirror)
                dy = -dy;
            *x = r->x + dx * cos(r->angle) - dy * sin(r->angle);
            *y = r->y + dx * sin(r->angle) + dy * cos(r->angle);
            return true;
        }
    }
    return false;
}

#endif
