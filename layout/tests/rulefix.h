// Fixture and helpers of the rule system tests: a fresh, initialised rule
// system per test, registration from a list of names, and a check of the
// stores' invariants.
#ifndef LAYOUT_TESTS_RULEFIX_H
#define LAYOUT_TESTS_RULEFIX_H

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "base/memalloc.h"
#include "layout/rules/rulesys.h"
#include "layout/rules/rulesys_int.h"

class RuleSys : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_setfaillimit(-1);
        if (rl_initdone)
            rl_term();
        ASSERT_EQ(rl_init(), 0);
        rl_loadrulefn = nullptr;
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        rl_loadrulefn = nullptr;
        if (rl_initdone)
            rl_term();
    }
};

// Registers (class, extid) with the names; the object id, or -1.
inline int rf_reg(int objclass, int extid, std::vector<const char *> names,
                  rl_attrfunc fn = nullptr)
{
    int id = -2;
    if (rl_regobject(objclass, extid, names.data(), static_cast<int>(names.size()), fn, &id) < 0)
        return -1;
    return id;
}

inline std::vector<std::string> rf_rules(int objclass, int id)
{
    const char **names;
    int n;
    EXPECT_EQ(rl_getobjrules(objclass, id, &names, &n), 0);
    std::vector<std::string> v;
    for (int i = 0; i < n; i++)
        v.push_back(names[i]);
    m_free(names);
    return v;
}

// Every table: the id table and the pointer table agree.
inline void rf_checktab(const rl_idtab &t)
{
    int used = 0;
    for (int id = 0; id < t.idxn; id++) {
        if (t.idxl[id] < 0)
            continue;
        used++;
        ASSERT_LT(t.idxl[id], t.ptrn);
        // Every descriptor kind keeps its id where rl_tabget finds it.
        ASSERT_EQ(rl_tabget(&t, id), t.ptrl[t.idxl[id]]);
    }
    ASSERT_EQ(used, t.ptrn);
}

inline int rf_bucket(int c, int e)
{
    return static_cast<int>(((static_cast<unsigned>(c) & 0xffffu) * 7253u
                             + (static_cast<unsigned>(e) & 0xffffu) * 2503u)
                            % RL_NBUCKETS);
}

// The object directory: bucket starts ascending, each object in its bucket,
// in (class, external id) order inside it, and its id mapping to it.
inline void rf_checkobjects()
{
    rf_checktab(objtab);
    for (int h = 1; h < RL_NBUCKETS; h++)
        ASSERT_LE(objhashtab[h - 1], objhashtab[h]);
    ASSERT_EQ(objhashtab[0], 0);
    ASSERT_LE(objhashtab[RL_NBUCKETS - 1], objtab.ptrn);
    for (int h = 0; h < RL_NBUCKETS; h++) {
        int end = h + 1 < RL_NBUCKETS ? objhashtab[h + 1] : objtab.ptrn;
        for (int p = objhashtab[h]; p < end; p++) {
            const rl_obj_des *o = static_cast<rl_obj_des *>(objtab.ptrl[p]);
            ASSERT_EQ(rf_bucket(o->objclass, o->extid), h);
            ASSERT_EQ(objtab.idxl[o->id], p);
            if (p > objhashtab[h]) {
                const rl_obj_des *q = static_cast<rl_obj_des *>(objtab.ptrl[p - 1]);
                ASSERT_TRUE(q->objclass < o->objclass
                            || (q->objclass == o->objclass && q->extid < o->extid));
            }
        }
    }
}

#endif
