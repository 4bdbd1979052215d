// Airlines of generated boards after the connectivity update: in every
// spanning-tree mode each net's airlines weigh what a minimum spanning tree
// over the same connection points weighs (Kruskal over all pairs, computed
// here from points gathered by a walk of its own), and a net has one airline
// fewer than levels with a pin. The power nets (GND and VCC on their power
// layers, VCC2 on a split plane) are whole through their planes.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "layout/layair.h"
#include "layout/laylevel.h"
#include "layout/tests/airfix.h"
#include "testsupport/tests/bgfix.h"

namespace {

// A connection point as the board shows it: pins (padstacks reached by
// name) of the net, and the corners of its traces, vias and copper.
struct BoardPt {
    double x, y;
    int level;
    bool pin;
    bool corner;                // may end an airline in the corner modes
};

int curnet;
std::vector<BoardPt> *curpts;

bool known(const int *slot)
{
    return slot && *slot >= 0 && *slot < levin;
}

// Every reference is entered except padstacks, whose placement is the point.
int ptmac(lay_macro_header *mac, int, int, const char *refname, void *netrec, int *slot)
{
    if (mac->ddbclass != 102)
        return 2;
    const lay_con_pin *pin = static_cast<lay_con_pin *>(netrec);
    if (pin && pin->netnum == curnet && known(slot)) {
        double x, y, a;
        int m, l;
        l_maccoords(&x, &y, &a, &m, &l);
        curpts->push_back(BoardPt{x, y, *slot, refname != nullptr, true});
    }
    return 0;
}

int ptpoly(lay_poly_rec *rec, lay_poly_point *pts, int, int, int net, int *slot)
{
    if ((net >= 0 ? net : rec->net) == curnet && known(slot))
        for (int i = 0; i < rec->npoints; i++)
            curpts->push_back(BoardPt{pts[i].x, pts[i].y, *slot, false,
                                      rec->ptype == 1 || rec->ptype == 9});
    return 0;
}

int ptpath(lay_path_rec *rec, lay_poly_point *pts, int, int, int *slot)
{
    if (rec->net == curnet && known(slot))
        for (int i = 0; i < rec->npoints; i++)
            curpts->push_back(BoardPt{pts[i].x, pts[i].y, *slot, false, true});
    return 0;
}

std::vector<BoardPt> netpoints(int treenum)
{
    std::vector<BoardPt> v;
    curnet = treenum;
    curpts = &v;
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_EQ(l_scanflist(n, 0, 0, 0, 0, 1, ptmac, ptpoly, ptpath, nullptr, nullptr, nullptr,
                              nullptr),
                  0);
    return v;
}

class AirBoard : public BoardGen {};

TEST_F(AirBoard, GeneratedBoardsGetMinimumSpanningTrees)
{
    const struct {
        int nodes;
        int open, shorts;
    } boards[] = {{1000, 0, 0}, {3000, 3, 2}};
    for (const auto &b : boards) {
        SCOPED_TRACE(b.nodes);
        reset();
        bg_params p;
        bg_defaults(&p);
        p.nodes = b.nodes;
        p.ndef[BG_OPEN] = b.open;
        p.ndef[BG_SHORT] = b.shorts;
        ASSERT_EQ(bg_build(&p, nullptr), 0);
        ASSERT_GT(levin, 0);
        std::vector<std::vector<BoardPt>> pts(ctreen);
        for (int t = 0; t < ctreen; t++)
            pts[t] = netpoints(ctreel[t]->treenum);
        int total = 0;
        for (int mode = 1; mode <= 8; mode++) {
            SCOPED_TRACE(mode);
            mc_mcclass = mode;
            for (int t = 0; t < ctreen; t++)
                ctreel[t]->aldirty = 1;
            ASSERT_EQ(mc_minallcon(nullptr), 0);
            for (int t = 0; t < ctreen; t++) {
                SCOPED_TRACE(ctreel[t]->name);
                std::map<int, bool> pinlev;
                for (const BoardPt &q : pts[t])
                    if (q.pin)
                        pinlev[q.level] = true;
                std::vector<AfNode> ref;
                for (const BoardPt &q : pts[t])
                    if (q.pin || (mode >= 5 && q.corner && pinlev.count(q.level)))
                        ref.push_back(AfNode{q.x, q.y, q.level});
                int edges;
                double w = af_kruskal(mode, ref, &edges);
                std::vector<AfLine> got = af_lines(t);
                int want = pinlev.empty() ? 0 : static_cast<int>(pinlev.size()) - 1;
                EXPECT_EQ(static_cast<int>(got.size()), want);
                EXPECT_EQ(edges, want);
                EXPECT_NEAR(af_weight(mode, got), w, 1e-9 * (1 + w));
                total += want;
            }
        }
        // The open nets of the defects leave airlines behind in every mode;
        // the power nets have pins and none.
        EXPECT_GE(total, 8 * b.open);
        for (const char *power : {"GND", "VCC", "VCC2"}) {
            SCOPED_TRACE(power);
            int t = l_findcontree(power);
            ASSERT_GE(t, 0);
            int pins = 0;
            for (const BoardPt &q : pts[t])
                pins += q.pin;
            EXPECT_GT(pins, 1);
            EXPECT_EQ(ctreel[t]->airline, -1);
        }
    }
}

}   // namespace
