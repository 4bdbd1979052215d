// Design rule check on hand-made boards: which pairs are compared and
// marked, the mark list under the full and the incremental check, and the
// counters.
#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "layout/laydrc_int.h"
#include "layout/laypowsp.h"
#include "layout/laysize.h"
#include "layout/geometry/polycalc.h"
#include "layout/tests/drcfix.h"
#include "layout/tests/drcgeo.h"

namespace {

const double CLR = 12;          // every class clearance in these tests

void setclr()
{
    chkttdist = chktcdist = chkccdist = CLR;
}

struct PairCase {
    const char *name;
    int toplayer;
    int onelevel;               // all copper on one level
    std::function<void()> build;
    int marks;
};

// A net "n1" of tree number 1 with minimum distance 30.
void net30()
{
    lay_con_tree *t = nf_tree("n1", 1);
    t->mindist = 30;
    maxctreerdist = 30;
    nf_endtrees();
}

}  // namespace

class DrcPairs : public DrcModel {};

TEST_F(DrcPairs, WhichPairsAreMarked)
{
    // Traces are 10 wide; trace outlines at y 5 and 17 leave a gap of 12.
    const PairCase cases[] = {
        {"traces exactly at the clearance pass", 1, 0, [] {
             lf_place(df_trace(0, 10, 0, 0, 100, 0));
             lf_place(df_trace(0, 10, 0, 22, 100, 22));
         }, 0},
        {"traces closer than the clearance", 1, 0, [] {
             lf_place(df_trace(0, 10, 0, 0, 100, 0));
             lf_place(df_trace(0, 10, 0, 21.5f, 100, 21.5f));
         }, 1},
        {"polygons exactly at the clearance fail", 1, 0, [] {
             lf_place(df_rect(0, 1, 0, 0, 10, 10));
             lf_place(df_rect(0, 1, 22, 0, 32, 10));
         }, 1},
        {"polygons beyond the clearance", 1, 0, [] {
             lf_place(df_rect(0, 1, 0, 0, 10, 10));
             lf_place(df_rect(0, 4, 22.5f, 0, 32, 10));
         }, 0},
        {"trace exactly at the clearance of a polygon fails", 1, 0, [] {
             lf_place(df_rect(0, 1, 0, 0, 10, 10));
             lf_place(df_trace(0, 10, -50, 27, 50, 27));
         }, 1},
        {"trace beyond the clearance of a polygon", 1, 0, [] {
             lf_place(df_rect(0, 1, 0, 0, 10, 10));
             lf_place(df_trace(0, 10, -50, 27.5f, 50, 27.5f));
         }, 0},
        {"arc trace near a polygon", 1, 0, [] {
             lf_place(df_rect(0, 1, -5, -5, 5, 5));
             // quarter circle of radius 20 round the origin, 2 wide
             lf_place(sf_path(0, 2, {{20, 0, 0}, {0, 0, P_CCW}, {0, 20, 0}}));
         }, 1},
        {"net minimum distance raises the clearance", 1, 0, [] {
             net30();
             lf_place(df_trace(0, 10, 0, 0, 100, 0, 1));
             lf_place(df_trace(0, 10, 0, 30, 100, 30));
         }, 1},
        {"traces on different layers", 1, 0, [] {
             lf_place(df_trace(0, 10, 0, 0, 100, 0));
             lf_place(df_trace(1, 10, 0, 0, 100, 0));
         }, 0},
        {"a trace on all layers meets every layer", 1, 0, [] {
             lf_place(df_trace(-1, 10, 0, 0, 100, 0));
             lf_place(df_trace(1, 10, 0, 5, 100, 5));
         }, 1},
        {"inner layers meet an inner layer", 2, 0, [] {
             lf_place(df_trace(LAY_LAYINNER, 10, 0, 0, 100, 0));
             lf_place(df_trace(1, 10, 0, 5, 100, 5));
         }, 1},
        {"inner layers do not meet the bottom layer", 2, 0, [] {
             lf_place(df_trace(LAY_LAYINNER, 10, 0, 0, 100, 0));
             lf_place(df_trace(0, 10, 0, 5, 100, 5));
         }, 0},
        {"two keep-outs on a signal layer", 1, 0, [] {
             lf_place(df_rect(0, 2, 0, 0, 10, 10));
             lf_place(df_rect(0, 2, 5, 5, 15, 15));
         }, 0},
        {"keep-out against a trace", 1, 0, [] {
             lf_place(df_rect(0, 2, 0, 0, 10, 10));
             lf_place(df_trace(0, 10, -50, 5, 50, 5));
         }, 1},
        {"two keep-outs on a documentary layer", 1, 0, [] {
             lf_place(df_rect(1024, 2, 0, 0, 10, 10));
             lf_place(df_rect(1024, 2, 5, 5, 15, 15));
         }, 1},
        {"copper on a documentary layer", 1, 0, [] {
             lf_place(df_rect(1024, 1, 0, 0, 10, 10));
             lf_place(df_rect(1024, 1, 5, 5, 15, 15));
         }, 0},
        {"text on a signal layer against a trace", 1, 0, [] {
             lf_place(sf_text("AB", 0, 0, 0));          // box (0, 0)-(128, 96)
             lf_place(df_trace(0, 10, 0, 112, 100, 112));
         }, 1},
        {"turned text against a trace", 1, 0, [] {
             lf_place(sf_text("AB", 0, 0, 0, 1.5707963f));  // box (-96, 0)-(0, 128)
             lf_place(df_trace(0, 10, 16, 0, 16, 100));
         }, 1},
        {"a text without characters has no area", 1, 0, [] {
             lf_place(sf_text("", 0, 0, 0));
             lf_place(df_trace(0, 10, 0, 0, 100, 0));
         }, 0},
        {"text against text", 1, 0, [] {
             lf_place(sf_text("AB", 0, 0, 0));
             lf_place(sf_text("CD", 0, 10, 10));
         }, 0},
        {"text on a documentary layer", 1, 0, [] {
             lf_place(sf_text("AB", 1024, 0, 0));
             lf_place(df_trace(1024, 10, 0, 50, 100, 50));
         }, 0},
        {"connected traces of one level", 1, 1, [] {
             lf_place(df_trace(0, 10, 0, 0, 100, 0));
             lf_place(df_trace(0, 10, 100, 0, 100, 100));
         }, 0},
        {"unconnected pieces of one net", 1, 0, [] {
             lf_place(df_trace(0, 10, 0, 0, 100, 0, 1));
             lf_place(df_trace(0, 10, 0, 20, 100, 20, 1));
         }, 1},
    };
    for (const PairCase &c : cases) {
        SCOPED_TRACE(c.name);
        delcon();
        l_initlay();
        lr_initdrc();
        setclr();
        planclass = 100;
        cp.toplayer = c.toplayer;
        l_updstate();
        c.build();
        df_autolevels();
        if (c.onelevel)
            for (lay_figure_node *n = figlist; n; n = n->next)
                for (int i = 0; i < n->levcnt; i++)
                    n->levels[i] = 0;
        ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
        EXPECT_EQ(lr_getdviolcnt(), c.marks);
    }
}

TEST_F(DrcPairs, FullCheckMergesBothFindingsIntoOneMark)
{
    setclr();
    int a = df_rect(0, 1, 0, 0, 10, 10);
    int b = df_rect(0, 1, 22, 0, 32, 10);
    lf_place(a);
    lf_place(b);
    df_autolevels();
    std::vector<std::pair<int, int>> calls;
    static std::vector<std::pair<int, int>> *rec;
    rec = &calls;
    lr_drawcb draw = [](int m, int mode) { rec->push_back({m, mode}); };
    ASSERT_EQ(lr_newdrc(draw, nullptr), 0);
    ASSERT_EQ(lr_getdviolcnt(), 1);
    int m = lr_chkerrlist;
    const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[m]->data);
    EXPECT_EQ(mk->count, 2);
    EXPECT_EQ(df_marks().count({std::min(df_node(a), df_node(b)), std::max(df_node(a), df_node(b))}),
              1u);
    // Boxes widened by the clearance: (-12,-12)-(22,22) and (10,-12)-(44,22).
    EXPECT_FLOAT_EQ(mk->lx, 10);
    EXPECT_FLOAT_EQ(mk->ly, -12);
    EXPECT_FLOAT_EQ(mk->ux, 22);
    EXPECT_FLOAT_EQ(mk->uy, 22);
    // Found by the check of each node, drawn once after each.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{m, LR_DRAW}, {m, LR_ERASE}, {m, LR_DRAW}}));

    calls.clear();
    ASSERT_EQ(lr_newdrc(draw, nullptr), 0);
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(m, LR_ERASE));
    EXPECT_EQ(lr_getdviolcnt(), 1);

    int m2 = lr_chkerrlist;
    lr_delallerrmarks();
    EXPECT_EQ(lr_chkerrlist, -1);
    EXPECT_TRUE(lf_isfree(m2));
}

TEST_F(DrcPairs, PartsKeepTheirOwnTracesButComparePads)
{
    setclr();
    // Padstack: one copper pad 10 x 10.
    int ps = sf_mac(102, "ps");
    sf_content(ps, {df_rect(0, 1, -5, -5, 5, 5)});
    // Part: two pins 12 apart (pad gap 2), two crossing traces.
    int part = sf_mac(101, "part");
    sf_content(part, {sf_nref("1", ps, 0, 0), sf_nref("2", ps, 12, 0),
                      df_trace(0, 4, -20, 40, 20, 40), df_trace(0, 4, 0, 30, 0, 50)});
    int ref = sf_nref("u1", part, 1000, 1000);
    ASSERT_EQ(li_adjmacsizes(), 0);
    lf_place(ref);
    df_autolevels();
    ASSERT_EQ(df_node(ref)->levcnt, 4);
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    ASSERT_EQ(lr_getdviolcnt(), 1);
    auto marks = df_marks();
    EXPECT_EQ(marks.begin()->first, df_node(ref));
    EXPECT_EQ(marks.begin()->second, df_node(ref));
}

TEST_F(DrcPairs, KeepOutInsidePartsIsNotComparedWithOtherParts)
{
    setclr();
    int ps = sf_mac(102, "ps");
    sf_content(ps, {df_rect(0, 1, -5, -5, 5, 5)});
    int part = sf_mac(101, "part");
    sf_content(part, {sf_nref("1", ps, 0, 0), df_rect(0, 2, -20, -20, 20, 20)});
    int u1 = sf_nref("u1", part, 0, 0), u2 = sf_nref("u2", part, 30, 0);
    ASSERT_EQ(li_adjmacsizes(), 0);
    lf_place(u1);
    lf_place(u2);
    lf_place(df_trace(0, 4, -100, 0, -30, 0));     // 8 from u1's keep-out
    df_autolevels();
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    // the trace against u1's keep-out, and u1's pad against u2's pad is
    // farther than the clearance (gap 20); the keep-outs of u1 and u2
    // overlap but take part only against loose items.
    EXPECT_EQ(lr_getdviolcnt(), 1);
}

class DrcIncr : public DrcModel {};

TEST_F(DrcIncr, DeletedItemsLoseTheirMarksAndUndoBringsThemBack)
{
    setclr();
    lf_place(df_trace(0, 10, 0, 0, 100, 0));
    int b = df_trace(0, 10, 0, 15, 100, 15);
    lf_place(b);
    df_autolevels();
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    ASSERT_EQ(lr_getdviolcnt(), 1);
    int erased = 0, drawn = 0;
    static int *pe, *pd;
    pe = &erased;
    pd = &drawn;
    lr_drawcb draw = [](int, int mode) { (mode == LR_ERASE ? *pe : *pd)++; };

    l_savestate();
    l_delfiglist(df_node(b));
    ASSERT_EQ(lr_updatedrc(draw), 0);
    EXPECT_EQ(lr_getdviolcnt(), 0);
    EXPECT_EQ(erased, 1);

    l_reststate();
    ASSERT_EQ(lr_updatedrc(draw), 0);
    EXPECT_EQ(lr_getdviolcnt(), 1);
    EXPECT_EQ(drawn, 1);

    // a new trace next to both gets two marks of its own
    l_savestate();
    lf_place(df_trace(0, 10, 0, 7, 100, 7));
    df_autolevels();
    ASSERT_EQ(lr_updatedrc(draw), 0);
    EXPECT_EQ(lr_getdviolcnt(), 3);

    planclass = 102;            // a padstack is not checked
    l_savestate();
    lf_place(df_trace(0, 10, 0, 8, 100, 8));
    df_autolevels();
    ASSERT_EQ(lr_updatedrc(draw), 0);
    EXPECT_EQ(lr_getdviolcnt(), 3);
}

// The connectivity update flags the nodes whose levels it changed. A trace
// joining two marked traces ends their mark; deleting it again brings the
// mark back; the marks are those of a full check each time.
TEST_F(DrcIncr, NodesWhoseLevelsChangedAreComparedAgain)
{
    setclr();
    int a = df_trace(0, 10, 0, 0, 100, 0), b = df_trace(0, 10, 0, 15, 100, 15);
    int c = df_trace(0, 10, 0, -15, 100, -15);
    for (int i : {a, b, c})
        lf_place(i);
    df_autolevels();
    li_resetstate();
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    ASSERT_EQ(lr_getdviolcnt(), 2);
    auto relevel = [](int idx, int level) {
        df_node(idx)->levels[0] = level;
        df_node(idx)->scanflags = LAY_SF_RECHECK | LAY_SF_CHANGED;
    };
    auto agrees = [] {
        auto inc = df_marks();
        EXPECT_EQ(lr_updatedrc(nullptr), 0);
        inc = df_marks();
        EXPECT_EQ(lr_newdrc(nullptr, nullptr), 0);
        EXPECT_EQ(inc, df_marks());
        return inc.size();
    };
    l_savestate();
    int d = df_trace(0, 4, 90, 0, 90, 15);
    lf_place(d);
    df_derive();
    relevel(a, 7);
    relevel(b, 7);
    relevel(d, 7);
    EXPECT_EQ(agrees(), 2u);                // a-c and d-c
    for (lay_figure_node *n = figlist; n; n = n->next)
        n->scanflags = 0;
    l_savestate();
    l_delfiglist(df_node(d));
    relevel(b, 8);
    df_node(a)->scanflags = LAY_SF_CHANGED;
    EXPECT_EQ(agrees(), 2u);                // a-c and a-b
}

// Random edits, undos and redos on traces and pads: after every step the
// incremental check leaves the marks (pairs and boxes) of a full check.
TEST_F(DrcIncr, IncrementalEqualsFullAfterRandomEdits)
{
    setclr();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 400);
    auto additem = [&] {
        float x = pos(rng), y = pos(rng);
        int idx;
        switch (rng() % 3) {
        case 0:
            idx = df_trace(rng() % 2, 8, x, y, x + pos(rng) / 4, y + pos(rng) / 4);
            break;
        case 1:
            idx = df_rect(rng() % 2, 1, x, y, x + 20, y + 15);
            break;
        default:
            idx = sf_text("X", 0, x, y);
            break;
        }
        lf_place(idx);
    };
    for (int i = 0; i < 30; i++)
        additem();
    df_autolevels();
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    int marked = 0;
    for (int step = 0; step < 150; step++) {
        SCOPED_TRACE(step);
        int op = rng() % 5;
        if (op == 0) {
            l_reststate();
        } else if (op == 1) {
            l_redostate();
        } else {
            l_savestate();
            if (op == 2 && figlist) {
                int n = 0;
                for (lay_figure_node *f = figlist; f; f = f->next)
                    n++;
                lay_figure_node *f = figlist;
                for (int k = static_cast<int>(rng() % n); k > 0; k--)
                    f = f->next;
                l_delfiglist(f);
            } else {
                additem();
            }
        }
        df_autolevels();
        ASSERT_EQ(lr_updatedrc(nullptr), 0);
        dg::boxmap inc = dg::boxes();
        ASSERT_TRUE(dg::fullagrees(inc));
        marked += !inc.empty();
    }
    EXPECT_GT(marked, 100);
}

// Incremental checks only over many steps, with runs of items inserted
// again and again right behind the first node: every thirtieth step the
// marks equal those of a full check.
TEST_F(DrcIncr, ManyIncrementalStepsEqualFull)
{
    setclr();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 300);
    for (int i = 0; i < 20; i++)
        lf_place(df_trace(rng() % 2, 8, pos(rng), pos(rng), pos(rng), pos(rng)));
    df_autolevels();
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    int marked = 0;
    for (int step = 0; step < 120; step++) {
        SCOPED_TRACE(step);
        int op = rng() % 6;
        if (op == 0) {
            l_reststate();
        } else if (op == 1) {
            l_redostate();
        } else {
            l_savestate();
            if (op == 2 && figlist->next) {
                l_delfiglist(figlist->next);
            } else {
                for (int k = rng() % 8; k >= 0; k--) {
                    float x = pos(rng), y = pos(rng);
                    int idx = op == 3 ? df_rect(rng() % 2, 1, x, y, x + 20, y + 15)
                                      : df_trace(rng() % 2, 8, x, y, x + 40, y + 30);
                    l_creafiglist(figlist, idx);
                }
            }
        }
        df_autolevels();
        ASSERT_EQ(lr_updatedrc(nullptr), 0);
        if (step % 30 == 29) {
            // the kept index gives every node of a window covering the
            // board, last node first
            short lo, hi;
            l_convmgrid(-50, 400, &lo, &hi);
            int c = li_fxquery(&lr_idx, lo, hi, lo, hi);
            std::vector<lay_figure_node *> cand, want = lf_figlist();
            for (int i = 0; i < c; i++)
                cand.push_back(lr_idx.slots[lr_idx.cand[i]].node);
            std::reverse(want.begin(), want.end());
            EXPECT_EQ(cand, want);
            dg::boxmap inc = dg::boxes();
            ASSERT_TRUE(dg::fullagrees(inc));
            marked += !inc.empty();
        }
    }
    EXPECT_GT(marked, 2);
}

TEST_F(DrcIncr, FailuresStopTheCheck)
{
    setclr();
    for (int i = 0; i < 4; i++)
        lf_place(df_trace(0, 10, 0, i * 10.0f, 100, i * 10.0f));
    df_autolevels();
    static int calls;
    calls = 0;
    EXPECT_EQ(lr_newdrc(nullptr, [](int done, int) { ++calls; return done == 2 ? 1 : 0; }), -1);
    EXPECT_EQ(calls, 3);
    m_setfaillimit(0);
    EXPECT_EQ(lr_newdrc(nullptr, nullptr), -1);
    m_setfaillimit(-1);
    EXPECT_EQ(lr_getdviolcnt(), 0);
    ASSERT_EQ(lr_newdrc(nullptr, nullptr), 0);
    EXPECT_EQ(lr_getdviolcnt(), 5);     // neighbours and next neighbours
}

class DrcCounters : public DrcModel {};

TEST_F(DrcCounters, OpenConnectionsAndShorts)
{
    nf_tree("a", 0);
    nf_tree("b", 1);
    nf_tree("c", 2);
    nf_endtrees();
    // net 0 in three pieces, nets 1 and 2 whole: two open connections
    for (int v : {0, 0, 0, 1, 2}) {
        int l = getnewlevel();
        levil[l] = v;
    }
    EXPECT_EQ(lr_getunrcnt(), 2);
    EXPECT_EQ(lr_getshortcnt(), 0);
    int s = getnewlevel();
    levil[s] = -1;              // a short is a short, not an open
    getnewlevel();              // copper without a net is neither
    EXPECT_EQ(lr_getunrcnt(), 2);
    EXPECT_EQ(lr_getshortcnt(), 1);

    int a = df_trace(0, 1, 0, 0, 1, 0), b = df_trace(0, 1, 0, 5, 1, 5);
    lf_place(a);
    lf_place(b);
    df_derive();
    df_node(a)->levels[0] = s;
    df_node(b)->levels[0] = 0;
    df_node(b)->flags |= LAY_FL_SHORT;
    lr_chkflshcir();
    EXPECT_EQ(lr_shcirelem(df_node(a)), 1);
    EXPECT_TRUE(df_node(a)->flags & LAY_FL_SHORT);
    EXPECT_FALSE(df_node(b)->flags & LAY_FL_SHORT);
}

// The generator's board with a short and an open net: nets b and c are one
// shorted piece, net a lies in two. The short must not hide a's open.
TEST_F(DrcCounters, AShortDoesNotHideAnOpenNet)
{
    nf_tree("a", 0);
    nf_tree("b", 1);
    nf_tree("c", 2);
    nf_tree("d", 3);            // a net without copper
    nf_endtrees();
    for (int v : {0, 0, LAY_LEVSHORT}) {
        int l = getnewlevel();
        levil[l] = v;
    }
    EXPECT_EQ(lr_getunrcnt(), 1);
    EXPECT_EQ(lr_getshortcnt(), 1);
}

TEST_F(DrcCounters, PowerLayerErrorsCountMarkedSplitPlanes)
{
    auto node = [](int crossing, int outside) {
        lay_powsp_node *p = static_cast<lay_powsp_node *>(m_malloc(sizeof(lay_powsp_node)));
        *p = lay_powsp_node{nullptr, 0, static_cast<unsigned char>(crossing),
                            static_cast<unsigned char>(outside)};
        return l_creapool(p, LAY_PT_POWSPT);
    };
    // layer 0: A (crossing) holds B (outside) which holds D (crossing); C
    // beside A is clean. layer 5: E (both marks).
    int a = node(1, 0), b = node(0, 1), c = node(0, 0), d = node(1, 0), e = node(1, 1);
    pooll[a]->next = c;
    pooll[a]->sub = b;
    pooll[b]->sub = d;
    powsppidx[0] = a;
    powsppidx[5] = e;
    EXPECT_EQ(lr_getpowlayerrcnt(), 4);
    m_setfaillimit(0);
    EXPECT_EQ(lr_getpowlayerrcnt(), -1);
    m_setfaillimit(-1);
}

TEST_F(DrcCounters, PlacementCounters)
{
    int cmac = sf_mac(101, "cap");
    int rmac = sf_mac(101, "res");
    nf_part("c1", "cap", {});
    nf_part("r1", "res", {});
    nf_part("r2", "res", {});
    li_endparts();
    lf_place(df_rect(0, LAY_POLY_OUTLINE, 0, 0, 100, 100));
    lf_place(sf_nref("c1", cmac, 10, 10));
    lf_place(sf_nref("r2", cmac, 20, 10));     // placed with the wrong macro
    lf_place(sf_nref("x9", rmac, 30, 10));     // not in the netlist
    lf_place(df_trace(0, 1, 0, 0, 1, 1));
    EXPECT_EQ(lr_getunplccnt(), 1);
    EXPECT_EQ(lr_getwrongmaccnt(), 1);
    planclass = 101;
    EXPECT_EQ(lr_getunplccnt(), 0);
    EXPECT_EQ(lr_getwrongmaccnt(), 0);
}
