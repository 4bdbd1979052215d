// The editor's frame without X on a layout model with netlist and scan
// hooked in: a layout is loaded (planclass 100), and items are placed with
// the coarse box and layer that the display and picking use.
#ifndef LAYOUTEDITOR_TESTS_VOGMODEL_H
#define LAYOUTEDITOR_TESTS_VOGMODEL_H

#include "layouteditor/tests/vogfix.h"

#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/layfix.h"

struct VogModel : VogHeadless {
    void SetUp() override
    {
        VogHeadless::SetUp();
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_initlay();
        planclass = 100;
    }
    void TearDown() override
    {
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        VogHeadless::TearDown();
    }
    static lay_figure_node *place(int idx)
    {
        lay_figure_node *n = lf_place(idx);
        li_clrerange();
        EXPECT_EQ(li_getelemsize(idx), 0);
        l_convmgrid(li_erngxl, li_erngxu, &n->lx, &n->ux);
        l_convmgrid(li_erngyl, li_erngyu, &n->ly, &n->uy);
        n->layer = static_cast<short>(l_poollaynum(idx));
        return n;
    }
};

#endif
