// The connectivity update's incremental path (steps that only add and
// remove items) against the full procedure: the same random script of
// edits, undos and redos on a generated board (power layers, a split plane,
// inner layers, every defect kind) runs once with the incremental path and
// once without; after each step both must hold the same levels (as a
// partition of the slots and power layers), the same net of every level and
// the same nets of vias and traces, and pass the model check. The edits are
// the ones the path takes and the ones it must hand on: parts with power
// pins moved by small and large steps, traces that join nets or run across
// the board, vias, polygons and traces deleted, nodes deleted and put back
// by undo and redo, and once per script a step of more than a thousand new
// traces. KVB_LEVINCR_SEEDS sets the number of scripts (default
// 3), KVB_LEVINCR_STEPS their length (default 40).
#include "testsupport/tests/bgfix.h"

#include <stdlib.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "layout/laycheck.h"
#include "layout/layelem.h"
#include "layout/laylevel.h"
#include "layout/layrec.h"

namespace {

int envint(const char *name, int def)
{
    const char *s = getenv(name);
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : def;
}

// What the update leaves: canonical level ids (numbered in order of first
// appearance: the power layers, then the slots in figure-list order), the
// net of each, and per node its net number and record net.
struct Snap {
    std::vector<int> ids, nets, items;
    std::vector<std::string> who;
    std::vector<int> raw;           // level numbers, level table, work flags
};

// Where two snapshots differ first, or empty.
std::string differ(const Snap &a, const Snap &b)
{
    const struct { const char *what; const std::vector<int> *x, *y; } parts[] = {
        {"levels", &a.ids, &b.ids}, {"nets of levels", &a.nets, &b.nets},
        {"nets of items", &a.items, &b.items}};
    for (const auto &p : parts) {
        size_t n = std::min(p.x->size(), p.y->size());
        for (size_t i = 0; i < n; i++)
            if ((*p.x)[i] != (*p.y)[i])
                return std::string(p.what) + " at " + std::to_string(i) + (p.x == &a.ids ? " (" + a.who[i] + ")" : std::string()) + ": " +
                       std::to_string((*p.x)[i]) + " against " + std::to_string((*p.y)[i]);
        if (p.x->size() != p.y->size())
            return std::string(p.what) + ": " + std::to_string(p.x->size()) + " against " +
                   std::to_string(p.y->size()) + " entries";
    }
    return "";
}

Snap snapshot()
{
    Snap s;
    std::map<int, int> canon;
    auto id = [&](int v) {
        if (v < 0)
            return v;
        auto it = canon.find(v);
        if (it != canon.end())
            return it->second;
        int c = static_cast<int>(canon.size());
        canon[v] = c;
        s.nets.push_back(v < levin ? levil[v] : -100);
        return c;
    };
    for (int l = 0; l < levin; l++)
        s.raw.push_back(levil[l]);
    for (int l = 0; l < LAY_NPOWLAY; l++) {
        s.raw.push_back(powlevel[l]);
        s.ids.push_back(id(powlevel[l]));
        s.who.push_back("power " + std::to_string(l));
    }
    int k = 0;
    for (lay_figure_node *n = figlist; n; n = n->next, k++) {
        s.ids.push_back(n->levcnt);
        const lay_pool_entry *pe = pooll[n->poolidx];
        std::string nm = "node " + std::to_string(k) + " type " + std::to_string(pe->type);
        if (pe->type == LAY_PT_NREF)
            nm += std::string(" ") + static_cast<lay_named_ref *>(pe->data)->name;
        s.who.push_back(nm + " count");
        s.raw.push_back(n->scanflags & (LAY_SF_RECHECK | LAY_SF_CHANGED));
        for (int i = 0; n->levels && i < n->levcnt; i++) {
            s.raw.push_back(n->levels[i]);
            s.ids.push_back(id(n->levels[i]));
            s.who.push_back(nm + " slot " + std::to_string(i));
        }
        s.items.push_back(n->netnum);
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_UNREF)
            s.items.push_back(static_cast<lay_unnamed_ref *>(e->data)->net);
        else if (e->type == LAY_PT_PATH)
            s.items.push_back(static_cast<lay_path_rec *>(e->data)->net);
    }
    return s;
}

class LevIncr : public BoardGen {
protected:
    void TearDown() override
    {
        li_levincr = 1;
        li_levtrack = 1;
        li_initlevupd();
        BoardGen::TearDown();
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

    // A node of pool type `type` near position k of the figure list (the
    // first one before it, else after it), or null.
    lay_figure_node *oftype(int k, int type)
    {
        lay_figure_node *n = nth(k);
        for (lay_figure_node *p = n; p; p = p->prev)
            if (pooll[p->poolidx]->type == type)
                return p;
        for (lay_figure_node *p = n; p; p = p->next)
            if (pooll[p->poolidx]->type == type)
                return p;
        return nullptr;
    }

    // big: one step of more changes than the kernel's reports are kept for
    // (the update must take the full procedure).
    void edit(std::mt19937 &rng, bool big)
    {
        int op = big ? 9 : static_cast<int>(rng() % 9);

        if (op == 7) {
            l_reststate();
        } else if (op == 8) {
            l_redostate();
        } else {
            l_savestate();
            int k = static_cast<int>(rng() % static_cast<unsigned>(count()));
            static const float steps[] = {5, 20, 50, 100, 500};
            lay_figure_node *n;
            switch (op) {
            case 0:
            case 1:             // a part moved, its power pins along
                if ((n = oftype(k, LAY_PT_NREF)) != nullptr) {
                    const lay_named_ref *r = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
                    float d = steps[rng() % 5];
                    int idx = li_newnref(l_getrefmac(n->poolidx), r->name,
                                         r->x + (rng() % 2 ? d : -d), r->y + (rng() % 3) * d / 2,
                                         r->angle, r->layer, r->mirror);
                    l_delfiglist(n);
                    l_creafiglist(l_flinsptr(idx), idx);
                }
                break;
            case 2: {           // a trace, short or across the board
                float x = static_cast<float>(rng() % 5000), y = static_cast<float>(rng() % 5000);
                float len = rng() % 2 ? 300.0f : 3000.0f;
                const lay_poly_point pts[3] = {{x, y, 0}, {x + len, y, 0}, {x + len, y + len / 3, 0}};
                int idx = li_newpath(20, static_cast<int>(rng() % 4), -1, pts, 3);
                l_creafiglist(figlend, idx);
                break;
            }
            case 3:             // a via
                if ((n = oftype(k, LAY_PT_UNREF)) != nullptr)
                    l_delfiglist(n);
                break;
            case 4:             // a polygon (not the outline)
                if ((n = oftype(k, LAY_PT_POLY)) != nullptr &&
                    static_cast<lay_poly_rec *>(pooll[n->poolidx]->data)->ptype !=
                        LAY_POLY_OUTLINE)
                    l_delfiglist(n);
                break;
            case 5:             // a trace
                if ((n = oftype(k, LAY_PT_PATH)) != nullptr)
                    l_delfiglist(n);
                break;
            case 9:             // many short traces in one step
                for (int i = 0; i < 1100; i++) {
                    float x = static_cast<float>(rng() % 5000), y = static_cast<float>(rng() % 5000);
                    const lay_poly_point pts[2] = {{x, y, 0}, {x + 40, y, 0}};
                    l_creafiglist(figlend, li_newpath(20, static_cast<int>(rng() % 4), -1, pts, 2));
                }
                break;
            default:            // any node
                l_delfiglist(nth(k));
                break;
            }
        }
        ASSERT_GE(l_setupflist(), 0);
        ASSERT_EQ(li_checkmodel(LI_CHK_ALL, nullptr, 0), 0) << li_checkmsg;
    }

    std::vector<Snap> run(unsigned seed, int nodes, int steps, int incr, int track = 1)
    {
        reset();
        li_initlevupd();
        li_levincr = incr;
        li_levtrack = track;
        bg_params p;
        bg_defaults(&p);
        p.seed = seed;
        p.nodes = nodes;
        p.siglayers = 4;
        for (int &n : p.ndef)
            n = 1;
        EXPECT_EQ(bg_build(&p, nullptr), 0);
        std::vector<Snap> out;
        out.push_back(snapshot());
        std::mt19937 rng(seed * 13u + 5u);
        for (int i = 0; i < steps && !HasFatalFailure(); i++) {
            edit(rng, i == steps / 4);
            out.push_back(snapshot());
        }
        return out;
    }
};

TEST_F(LevIncr, IncrementalPathGivesTheLevelsOfTheFullProcedure)
{
    int seeds = envint("KVB_LEVINCR_SEEDS", 3), steps = envint("KVB_LEVINCR_STEPS", 40);
    for (int s = 1; s <= seeds; s++) {
        SCOPED_TRACE("seed " + std::to_string(s));
        std::vector<Snap> want = run(static_cast<unsigned>(s), 1200, steps, 0);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<Snap> got = run(static_cast<unsigned>(s), 1200, steps, 1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            std::string d = differ(got[i], want[i]);
            ASSERT_EQ(d, "") << "after step " << i;
        }
    }
}

// The full procedure over the holder lists against its walks of the
// history: the very same level numbers, level table and work flags.
TEST_F(LevIncr, HolderListsGiveTheWalksLevelNumbersAndFlags)
{
    int seeds = envint("KVB_LEVINCR_SEEDS", 3), steps = envint("KVB_LEVINCR_STEPS", 40);
    for (int s = 1; s <= seeds; s++) {
        SCOPED_TRACE("seed " + std::to_string(s));
        std::vector<Snap> want = run(static_cast<unsigned>(s), 1200, steps, 0, 0);
        ASSERT_FALSE(HasFatalFailure());
        std::vector<Snap> got = run(static_cast<unsigned>(s), 1200, steps, 0, 1);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            ASSERT_EQ(differ(got[i], want[i]), "") << "after step " << i;
            ASSERT_EQ(got[i].raw, want[i].raw) << "after step " << i;
        }
    }
}

} // namespace
