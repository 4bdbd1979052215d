// Builders of netlists for the netlist tests: nets, parts with pins, part
// macros with pin references, and netlist changes in the pool.
#ifndef LAYOUT_TESTS_NETFIX_H
#define LAYOUT_TESTS_NETFIX_H

#include "layout/tests/layfix.h"

#include <string>
#include <vector>

#include "layout/laynet.h"
#include "layout/laynet_int.h"

// A fresh model with the netlist hooked in.
class NetModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setfaillimit(-1);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_initlay();
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
    }
};

struct NfPin {
    const char *name;
    int net;
};

// Appends a net (call in name order, then nf_endtrees).
inline lay_con_tree *nf_tree(const char *name, int num)
{
    lay_con_tree *t = li_newtree(name);
    t->treenum = num;
    EXPECT_EQ(li_appendtree(t), 0);
    return t;
}

inline void nf_endtrees()
{
    ASSERT_EQ(li_endtrees(), 0);
}

// Appends a part whose macro is the class 101 header `macro` (created when
// missing), with pins in the order given.
inline lay_con_part *nf_part(const char *name, const char *macro, std::vector<NfPin> pins)
{
    lay_con_part *p = li_newpart(name);
    p->macro = getmacidx(LAY_PARTCLASS, macro);
    l_poolref(p->macro);
    p->pinn = static_cast<int>(pins.size());
    if (!pins.empty()) {
        p->pins = static_cast<lay_con_pin **>(m_malloc(pins.size() * sizeof(lay_con_pin *)));
        for (size_t i = 0; i < pins.size(); i++) {
            p->pins[i] = li_newpin(pins[i].name);
            p->pins[i]->netnum = pins[i].net;
        }
    }
    EXPECT_EQ(li_appendpart(p), 0);
    return p;
}

// Gives the macro header `macro` a content chain: pin references named as
// given, then the other items.
inline void nf_content(int macro, std::vector<const char *> pins, std::vector<int> others = {})
{
    int last = macro;
    for (const char *n : pins)
        lf_chain(&last, lf_nref(n));
    for (int i : others)
        lf_chain(&last, i);
    static_cast<lay_macro_header *>(pooll[macro]->data)->loadstate = LAY_MAC_READ;
}

// A netlist change in the pool.
inline int nf_change(int parta, int partb, int itema, int itemb, int kind)
{
    lay_conchange *c = static_cast<lay_conchange *>(m_malloc(sizeof(lay_conchange)));
    *c = lay_conchange{parta, partb, itema, itemb, kind};
    return l_creapool(c, LAY_PT_CONCHG);
}

inline lay_conchange *nf_chg(int idx)
{
    return static_cast<lay_conchange *>(pooll[idx]->data);
}

inline std::vector<std::string> nf_partnames()
{
    std::vector<std::string> v;
    for (int i = 0; i < cpartn; i++)
        v.push_back(cpartl[i]->name);
    return v;
}

#endif
