// Fixtures of the design rule check tests: a model with netlist and scan
// hooked in, and the derived data of the figure nodes (coarse box, layer,
// level slots) set up by hand the way the connectivity update leaves them.
#ifndef LAYOUT_TESTS_DRCFIX_H
#define LAYOUT_TESTS_DRCFIX_H

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "layout/laydrc.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"

class DrcModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setfaillimit(-1);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_initlay();
        lr_initdrc();
        planclass = 100;
        cp.toplayer = 1;
        l_updstate();
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        lr_initdrc();
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
    }
};

// Box, layer and unassigned level slots of every node that has none yet.
inline void df_derive()
{
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (n->layer == LAY_NOTSET) {
            li_clrerange();
            ASSERT_EQ(li_getelemsize(n->poolidx), 0);
            l_convmgrid(li_erngxl, li_erngxu, &n->lx, &n->ux);
            l_convmgrid(li_erngyl, li_erngyu, &n->ly, &n->uy);
            n->layer = static_cast<short>(l_poollaynum(n->poolidx));
        }
        if (n->levcnt == LAY_NOTSET) {
            int c = li_conlevelcnt(n->poolidx);
            n->levels = c <= 1 ? &n->inlevel
                               : static_cast<int *>(m_malloc(c * sizeof(int)));
            for (int i = 0; i < c; i++)
                n->levels[i] = LAY_NOTSET;
            n->levcnt = c;
        }
    }
}

// Gives every unassigned slot a level of its own (net unknown).
inline void df_autolevels()
{
    df_derive();
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; i < n->levcnt; i++)
            if (n->levels[i] == LAY_NOTSET)
                n->levels[i] = getnewlevel();
}

inline lay_figure_node *df_node(int idx)
{
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx == idx)
            return n;
    return nullptr;
}

// A straight trace.
inline int df_trace(int layer, float w, float x1, float y1, float x2, float y2, int net = -1)
{
    return sf_path(layer, w, {{x1, y1, 0}, {x2, y2, 0}}, net);
}

// An axis-parallel rectangle polygon, counter-clockwise.
inline int df_rect(int layer, int ptype, float lx, float ly, float ux, float uy, int net = -1)
{
    return sf_poly(layer, ptype, {{lx, ly, 0}, {ux, ly, 0}, {ux, uy, 0}, {lx, uy, 0}}, net);
}

// The marks as sets of node pairs (sorted within each pair).
using df_pair = std::pair<lay_figure_node *, lay_figure_node *>;
inline std::multiset<df_pair> df_marks()
{
    std::multiset<df_pair> s;
    for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next) {
        const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[m]->data);
        lay_figure_node *a = mk->nodes[0], *b = mk->nodes[1];
        if (b < a)
            std::swap(a, b);
        s.insert({a, b});
    }
    return s;
}

#endif
