// Fixture of the capture model tests: a fresh model holding an empty plan,
// builders of library elements and placements through the record
// constructors, and the model check after every step.
#ifndef SCHEMATIC_TESTS_CAPFIX_H
#define SCHEMATIC_TESTS_CAPFIX_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/memalloc.h"
#include "schematic/capcheck.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"

using namespace schematic;

// Seeds of the random runs: KVB_SEEDS, else the given default.
inline int cf_seeds(int dflt)
{
    const char *s = getenv("KVB_SEEDS");
    return s && atoi(s) > 0 ? atoi(s) : dflt;
}

// The model check; a fault fails the test where it is called.
#define CF_CHECK() ASSERT_EQ(ci_checkmodel(CAP_CHK_ALL, nullptr, 0), 0) << ci_checkmsg

// A loaded library element: its macro (class, name) with the box and
// origin, read, its items chained from it in the given order (their
// creators' holds pass to the chain).
inline int cf_macro(int elclass, const char *name, std::initializer_list<int> items,
                    float lx = 0, float ly = 0, float ux = 100, float uy = 100, float ox = 0,
                    float oy = 0)
{
    int m = getmacidx(elclass, name);
    cap_macro *h = static_cast<cap_macro *>(pooll[m]->data);
    h->mlx = lx;
    h->mly = ly;
    h->mux = ux;
    h->muy = uy;
    h->mnx = ox;
    h->mny = oy;
    h->comp = CAP_MAC_READ;
    int *link = &pooll[m]->next;
    for (int it : items) {
        *link = it;
        link = &pooll[it]->next;
    }
    return m;
}

// A node for slot at the place the order rules give; the creator's hold
// passes to the node.
inline cap_figure_node *cf_place(int slot)
{
    return c_creafiglist(c_flinsptr(slot), slot);
}

// The labels of the figure list, by a label table of nodes.
template <typename Map>
std::vector<std::string> cf_list(const Map &labels)
{
    std::vector<std::string> v;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        auto it = labels.find(n);
        v.push_back(it == labels.end() ? "?" : it->second);
    }
    return v;
}

inline int cf_inundolist(const cap_figure_node *node)
{
    for (const cap_figure_node *n = figlold; n; n = n->oldnext)
        if (n == node)
            return 1;
    return 0;
}

struct CapTest : ::testing::Test {
    void SetUp() override
    {
        m_setfaillimit(-1);
        c_initcap();
        planclass = DDB_CL_PLAN;
        ci_initwsbound(10000, 10000, DDB_CL_PLAN);
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        delplanbuf();
        EXPECT_EQ(ci_checkmodel(CAP_CHK_ALL, nullptr, 0), 0) << ci_checkmsg;
        // Discarding the element leaves nothing held.
        for (int i = 0; i < pooln; i++)
            EXPECT_EQ(pooll[i]->data, nullptr) << "slot " << i << " of type " << pooll[i]->type;
        c_initcap();
    }
};

#endif
