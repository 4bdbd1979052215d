// The level search through the figure-list index against the plain walk: on
// generated boards (split planes, power layers, inner layers and every
// defect kind) the full setup and a script of incremental edits must store
// the same class 151 element and derive the same nets either way. Board
// sizes come from KVB_LEVIDX_NODES (comma-separated node counts; default
// 1000,5000,20000), the edits per board from KVB_LEVIDX_STEPS (default
// 10).
#include "testsupport/tests/bgfix.h"

#include <stdlib.h>

#include <random>

#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "layout/laylevel.h"
#include "layout/layrec.h"
#include "layout/layelem.h"
#include "testsupport/levwalk.h"

namespace {

std::vector<int> envlist(const char *name, std::vector<int> def)
{
    const char *s = getenv(name);
    if (!s || !*s)
        return def;
    std::vector<int> v;
    for (char *e; *s; s = *e ? e + 1 : e) {
        long n = strtol(s, &e, 10);
        if (e == s)
            break;
        v.push_back(static_cast<int>(n));
    }
    return v;
}

class LevIndex : public BoardGen {
protected:
    TestDir dir;
    ddb_handle h = -1;

    void SetUp() override
    {
        BoardGen::SetUp();
        li_initlevupd();
        h = f_open(dir.file("lev.ddb").c_str(), 2);
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        li_levwalk = nullptr;
        li_initlevupd();
        f_close(h);
        BoardGen::TearDown();
    }

    bool recycle = false;       // a new board over the old one, keeping its
                                // node buffers (as a new element does)

    void build(int nodes)
    {
        if (recycle)
            delplanbuf();
        else
            reset();
        bg_params p;
        bg_defaults(&p);
        p.seed = static_cast<unsigned>(nodes);
        p.nodes = nodes;
        p.siglayers = 4;
        p.update = 0;
        for (int &n : p.ndef)
            n = 2;
        ASSERT_EQ(bg_build(&p, nullptr), 0);
    }

    // The stored levels as written (the class 151 element's values), then
    // the net of every level.
    std::vector<int> stored()
    {
        std::vector<int> v;
        EXPECT_EQ(l_storelevels(h, "board"), 0);
        EXPECT_EQ(f_search(h, LAY_LEVCLASS, "board"), 0);
        for (int x; f_loadint(h, &x) == 0;)
            v.push_back(x);
        f_end(h);
        v.push_back(levin);
        v.insert(v.end(), levil, levil + levin);
        return v;
    }

    lay_figure_node *nth(int k)
    {
        lay_figure_node *n = figlist;
        while (k-- > 0 && n->next)
            n = n->next;
        return n;
    }

    int count()
    {
        int k = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            k++;
        return k;
    }

    // One edit of the script, chosen by rng, and its update: a part moved,
    // a trace added across the board, a node deleted, an undo or a redo.
    void edit(std::mt19937 &rng)
    {
        int op = static_cast<int>(rng() % 5);
        if (op == 3) {
            l_reststate();
        } else if (op == 4) {
            l_redostate();
        } else {
            l_savestate();
            lay_figure_node *n = nth(static_cast<int>(rng() % static_cast<unsigned>(count())));
            if (op == 0) {
                while (n->prev && pooll[n->poolidx]->type != LAY_PT_NREF)
                    n = n->prev;
                if (pooll[n->poolidx]->type == LAY_PT_NREF) {
                    const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
                    int idx = li_newnref(l_getrefmac(n->poolidx), r->name, r->x + 100, r->y + 20,
                                         r->angle, r->layer, r->mirror);
                    l_delfiglist(n);
                    l_creafiglist(l_flinsptr(idx), idx);
                }
            } else if (op == 1) {
                float x = static_cast<float>(rng() % 4000), y = static_cast<float>(rng() % 4000);
                const lay_poly_point pts[3] = {{x, y, 0}, {x + 2000, y, 0}, {x + 2000, y + 900, 0}};
                int idx = li_newpath(20, static_cast<int>(rng() % 4), -1, pts, 3);
                l_creafiglist(figlend, idx);
            } else {
                l_delfiglist(n);
            }
        }
        ASSERT_GE(l_setupflist(), 0);
    }

    // The stored levels after the first setup (full, or the update after an
    // edit) and after each edit of the script.
    std::vector<std::vector<int>> run(int nodes, int steps, bool walk, int full)
    {
        std::vector<std::vector<int>> out;
        build(nodes);
        li_levwalk = walk ? bg_levplainwalk : nullptr;
        EXPECT_EQ(selsetup(1, full, nullptr), 1);
        out.push_back(stored());
        std::mt19937 rng(static_cast<unsigned>(nodes) * 7u + 1u);
        for (int i = 0; i < steps && !HasFatalFailure(); i++) {
            edit(rng);
            out.push_back(stored());
        }
        li_levwalk = nullptr;
        return out;
    }
};

TEST_F(LevIndex, StoresTheLevelsOfThePlainWalk)
{
    int steps = envlist("KVB_LEVIDX_STEPS", {10}).at(0);
    for (int nodes : envlist("KVB_LEVIDX_NODES", {1000, 5000, 20000})) {
        SCOPED_TRACE(nodes);
        std::vector<std::vector<int>> ref = run(nodes, steps, true, 1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(ref[0].size(), 13u + static_cast<size_t>(nodes) / 4);
        std::vector<std::vector<int>> got = run(nodes, steps, false, 1);
        ASSERT_EQ(got.size(), ref.size());
        for (size_t i = 0; i < ref.size(); i++)
            EXPECT_EQ(got[i], ref[i]) << "after edit " << i << " of the script";
    }
}

// The same board built again over the last one reuses its figure nodes and
// pool entries for other items; the update that follows without a full
// setup must not take the index of the old board for the new one.
TEST_F(LevIndex, BoardRebuiltFromRecycledNodesGetsAFreshIndex)
{
    std::vector<std::vector<int>> ref = run(1500, 0, true, 0);
    ASSERT_FALSE(HasFatalFailure());
    recycle = true;
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(run(1500, 0, false, 0), ref);
    }
}

}  // namespace
