// Small builders of pool entries and figure nodes for the layout kernel
// tests, and checks of the figure list's structure.
#ifndef LAYOUT_TESTS_LAYFIX_H
#define LAYOUT_TESTS_LAYFIX_H

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "base/memalloc.h"
#include "layout/laycheck.h"
#include "layout/laykern.h"
#include "layout/layrec.h"

// A fresh model for every test, no hooks.
class LayModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setfaillimit(-1);
        l_hooks = lay_kern_hooks{};
        l_initlay();
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        l_hooks = lay_kern_hooks{};
        l_initlay();
    }
};

inline int lf_drill()
{
    return li_newdrill(1.0f, 2.0f, 3.0f, 0);
}

inline int lf_poly(int ptype)
{
    lay_poly_point pt[3];
    for (int i = 0; i < 3; i++)
        pt[i] = lay_poly_point{static_cast<float>(i), static_cast<float>(i * i), 0};
    return li_newpoly(1, -1, ptype, 0, pt, 3);
}

// A reference of pool type 5 or 6 whose sub is `sub` (a macro header or a
// modifier chain); it takes one count of `counted` (the macro header).
inline int lf_ref(int type, const char *name, int sub, int counted)
{
    int idx = type == LAY_PT_NREF ? li_newnref(counted, name, 0.0f, 0.0f, 0.0f, 0, 0)
                                  : li_newuref(counted, 0.0f, 0.0f, 0.0f, 0, 0, -1);
    pooll[idx]->sub = sub;
    return idx;
}

inline int lf_nref(const char *name, int mac = -1)
{
    return lf_ref(LAY_PT_NREF, name, mac, mac);
}

inline int lf_intref(int mac = -1)
{
    return li_newiref(mac, 0);
}

inline int lf_text(const char *s)
{
    return li_newtext(s, 0.0f, 0.0f, 0.0f, 1.0f, 1024, 0, 0);
}

// Appends `idx` to the content chain whose last member is `*last`.
inline void lf_chain(int *last, int idx)
{
    pooll[*last]->next = idx;
    *last = idx;
}

// Places an item where the order rules put it.
inline lay_figure_node *lf_place(int idx)
{
    return l_creafiglist(l_flinsptr(idx), idx);
}

inline std::vector<lay_figure_node *> lf_figlist()
{
    std::vector<lay_figure_node *> v;
    for (lay_figure_node *n = figlist; n; n = n->next)
        v.push_back(n);
    return v;
}

inline bool lf_isfree(int idx)
{
    return pooll[idx]->type == LAY_PT_FREE && !pooll[idx]->data;
}

inline int lf_liveentries()
{
    int n = 0;
    for (int i = 0; i < pooln; i++)
        n += pooll[i]->data != nullptr;
    return n;
}

// The model is whole: the figure list is doubly linked end to end and holds
// exactly the nodes of the history chain that are valid now, in history
// order, and every pool count equals its owners (the library's model check;
// the kind order is checked on its own below, since some tests break it on
// purpose).
inline void lf_checkstructure()
{
    ASSERT_EQ(li_checkmodel(LI_CHK_ASREAD, nullptr, 0), 0) << li_checkmsg;
}

// The order rules: board outlines, then internal references, then named
// references by name, then the rest.
inline void lf_checkorder()
{
    int phase = 0;
    const char *lastname = nullptr;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        lay_pool_entry *e = pooll[n->poolidx];
        int ph;
        if (e->type == LAY_PT_POLY && static_cast<lay_poly_rec *>(e->data)->ptype == LAY_POLY_OUTLINE)
            ph = 0;
        else if (e->type == LAY_PT_INTREF)
            ph = 1;
        else if (e->type == LAY_PT_NREF)
            ph = 2;
        else
            ph = 3;
        ASSERT_GE(ph, phase) << "item of pool type " << e->type << " out of place";
        if (ph == 2) {
            const char *name = static_cast<lay_named_ref *>(e->data)->name;
            if (phase == 2) {
                ASSERT_LE(strcmp(lastname, name), 0) << lastname << " before " << name;
            }
            lastname = name;
        }
        phase = ph;
    }
}

#endif
