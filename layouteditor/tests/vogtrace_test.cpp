// Trace editing on a small 4-layer model with three via types: collection,
// building and via choice by direct calls; segment moves, splits, detours
// and deletions with queued points and menu choices, checked on the
// rebuilt figure list; cancel and undo.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdio.h>

#include <algorithm>

#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/layfix.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vog/vogtrc.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogtrace.h"
#include "layouteditor/vogundo.h"

namespace {

// Drives the trace code against real global state: tests place paths and vias in the figure list,
// scantrace takes the connected ones out into the point list curtpl, an edit or placetrace builds
// them again, and dump turns the result into strings to compare. A point in curtpl carries the
// layer and width of the segment that starts at it, and segment numbers count from 0. The
// interactive functions read their input from a queue, so points and menu choices have to be
// queued before the call that consumes them.
struct Trace : VogHeadless {
    // Pool indices of the three via macros, which the tests compare with what the via choice
    // returns; -1 until SetUp has built them.
    int buried = -1, via12 = -1, via14 = -1;

    void SetUp() override
    {
        VogHeadless::SetUp();
        l_hookscan();
        l_initlay();
        planclass = 100;
        // Layers run from 0 to 3, so 1 and 2 are the inner ones. The via choice depends on this
        // value, and one test lowers it to get a two-layer board.
        cp.toplayer = 3;
        cp.wslx = cp.wsly = -4800;
        cp.wsux = cp.wsuy = 9600;
        l_updstate();
        // Each layer gets a colour of its own, 2 to 5, so that a pixel read back from the raster
        // can be matched to its layer.
        for (int l = 0; l < 4; l++)
            setcolor(l, 2 + l);
        griddis = anglockdis = 1;
        segmovmode = 0;
        // Via types in name order: inner layers only, layers 1-2, through.
        buried = padstack("buried", {-6});
        via12 = padstack("via12", {0, 1});
        via14 = padstack("via14", {-1});
        for (int m : {buried, via12, via14})
            adddef(m);
        // The saved state holds the via definitions and no traces, so going back to it does not
        // lose the definitions.
        l_savestate();
    }
    // The trace state is reset while the base fixture is still up, hence before its TearDown.
    void TearDown() override
    {
        vf_resettrace();
        VogHeadless::TearDown();
    }
    // A via definition behind the last one.
    static void adddef(int mac)
    {
        // With n definitions the last has index n - 1, and the new one is linked in behind its
        // node, so existing indices stay as they are. On an empty list -1 is asked for instead.
        int n = viadefcount(), found;
        lay_figure_node *after = virefptr(n ? n - 1 : -1, &found);
        ASSERT_TRUE(l_creafiglist(after, li_newiref(mac, 0)));
    }
    // Every path and via gone.
    static void cleartraces()
    {
        // The successor is read before the node is deleted, as the node may not be touched
        // afterwards. Internal references are kept because they are the via definitions, without
        // which no layer change could be built.
        for (lay_figure_node *n = figlist; n;) {
            lay_figure_node *next = n->next;
            if (pooll[n->poolidx]->type != LAY_PT_INTREF)
                l_delfiglist(n);
            n = next;
        }
    }
    static int padstack(const char *name, std::initializer_list<int> layers)
    {
        int mac = sf_mac(102, name);
        // last is handed over by address so that each square is chained behind the one before; it
        // starts at the macro itself, which stays the return value.
        int last = mac;
        for (int l : layers)
            lf_chain(&last, sf_square(l, 0, 0));
        return mac;
    }
    // Items placed with the coarse box and layer that the display and the
    // picking use.
    static lay_figure_node *place(int idx)
    {
        lay_figure_node *n = lf_place(idx);
        boxes();
        return n;
    }
    // Fills in only nodes whose layer is still LAY_NOTSET, so it can be called again after an edit
    // has added new ones. Via definitions are passed over.
    static void boxes()
    {
        for (lay_figure_node *n = figlist; n; n = n->next) {
            if (n->layer != LAY_NOTSET || pooll[n->poolidx]->type == LAY_PT_INTREF)
                continue;
            // The element range is a global that has to be cleared for each node, otherwise the
            // box would also cover the elements measured before. An element that leaves no range
            // defined keeps LAY_NOTSET and is tried again on the next call.
            li_clrerange();
            if (li_getelemsize(n->poolidx) != 0 || !li_erngdef)
                continue;
            l_convmgrid(li_erngxl, li_erngxu, &n->lx, &n->ux);
            l_convmgrid(li_erngyl, li_erngyu, &n->ly, &n->uy);
            n->layer = static_cast<short>(l_poollaynum(n->poolidx));
        }
    }
    static lay_figure_node *path(int layer, std::initializer_list<sf_pt> pts, int net = -1,
                                 float width = 20)
    {
        return place(sf_path(layer, width, pts, net));
    }
    static lay_figure_node *via(int mac, float x, float y, int net = -1)
    {
        return place(sf_uref(mac, x, y, 0, 0, 0, net));
    }
    // Paths and vias of the figure list, in list order.
    static std::vector<std::string> dump()
    {
        std::vector<std::string> v;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            char b[400];
            if (e->type == LAY_PT_PATH) {
                auto *p = static_cast<lay_path_rec *>(e->data);
                int k = snprintf(b, sizeof b, "P%d w%g n%d%s", p->layer, p->width, p->net,
                                 n->flags & LAY_FL_FIXED ? " F" : "");
                // The loop ends at 380 characters to leave room for one more point in the 400 byte
                // buffer. snprintf returns the untruncated length, so k has to be checked before
                // it is used as an offset again.
                for (int i = 0; i < p->npoints && k < 380; i++)
                    k += snprintf(b + k, sizeof b - k, " %g,%g%s", p->points[i].x,
                                  p->points[i].y, p->points[i].kind ? "c" : "");
            } else if (e->type == LAY_PT_UNREF) {
                auto *r = static_cast<lay_unnamed_ref *>(e->data);
                snprintf(b, sizeof b, "V %s n%d %g,%g%s",
                         static_cast<lay_macro_header *>(pooll[l_getrefmac(n->poolidx)]->data)->name,
                         r->net, r->x, r->y, n->flags & LAY_FL_FIXED ? " F" : "");
            } else {
                continue;
            }
            v.push_back(b);
        }
        return v;
    }
    // Shows the point list in trace order as position and layer, then the via macro if there is
    // one and " m" for a point with its marker set, as in "480,480 L0 via:via12 m".
    static std::vector<std::string> points()
    {
        std::vector<std::string> v;
        for (int i = 0; i < curtpn; i++) {
            char b[120];
            const trace_point &p = curtpl[i];
            snprintf(b, sizeof b, "%g,%g L%d%s%s%s", p.x, p.y, p.layer,
                     p.viamac >= 0 ? " via:" : "",
                     p.viamac >= 0 ? static_cast<lay_macro_header *>(pooll[p.viamac]->data)->name
                                   : "",
                     p.marker ? " m" : "");
            v.push_back(b);
        }
        return v;
    }
    static void setlist(std::initializer_list<trace_point> pts)
    {
        freetplist();
        for (const trace_point &p : pts) {
            // alloctrpoint adds one slot at the end and may move the array, so curtpl is indexed
            // only after the call.
            ASSERT_GE(alloctrpoint(), 0);
            curtpl[curtpn - 1] = p;
        }
    }
    static trace_point tp(float x, float y, int layer, float w = 20, int arc = 0, int mac = -1)
    {
        return trace_point{x, y, w, layer, mac, static_cast<unsigned char>(arc), 0, 0};
    }
    // Queues a pick at a position, told apart from the menu click below by the last argument, 16
    // against 32. Input is consumed in the order it was queued.
    static void point(double x, double y) { hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16); }
    // Queues a click that calls the menu; the entry is then queued with choose(). Where a function
    // asks for another pick, the click alone declines it.
    static void menu() { hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32); }
    using V = std::vector<std::string>;
};

TEST_F(Trace, ListInsertAndDeleteAnswerAsDocumented)
{
    // Three points give valid positions 0 to 2, and 3 is allowed for an insert as the place behind
    // the last.
    setlist({tp(0, 0, 0), tp(1, 0, 0), tp(2, 0, 0)});
    EXPECT_EQ(instrpoint(4, 1), -1);        // beyond the end
    EXPECT_EQ(instrpoint(1, 0), -1);
    EXPECT_EQ(deltrpoint(0, 0), 0);         // nothing removed
    EXPECT_EQ(deltrpoint(-1, 1), 0);
    EXPECT_EQ(deltrpoint(0, 4), 0);
    // The return value does not tell whether points were removed: this refused call gives 1 like
    // the later successful delete of four, and 0 comes back both from refusals and from the delete
    // that empties the list. The count is therefore checked separately.
    EXPECT_EQ(deltrpoint(2, 2), 1);         // fewer than two from 2
    EXPECT_EQ(curtpn, 3);
    ASSERT_EQ(instrpoint(3, 2), 0);         // appended
    EXPECT_EQ(curtpn, 5);
    EXPECT_EQ(curtpl[1].x, 1);
    EXPECT_EQ(deltrpoint(1, 4), 1);
    EXPECT_EQ(deltrpoint(0, 1), 0);
    EXPECT_EQ(curtpl, nullptr);             // an emptied list is freed
}

TEST_F(Trace, ViaChoiceTakesTheNarrowestSpanAndTheWidestAsStandard)
{
    const struct {
        int l1, l2, want;
    } cases[] = {
        {-1, -1, 2},    // the standard via: through
        {0, 1, 1},      // layers 1-2
        {1, 0, 1},
        {1, 2, 0},      // inner layers of a 4-layer board
        {0, 2, 2},
        {2, 3, 2},
        {3, -1, 2},
    };
    // want is an index into this array, which follows the definition order. Layers 1 and 2 are
    // reached by both buried and via14, and the narrower buried wins; 0 and 2 leave only via14.
    int macs[] = {buried, via12, via14};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.l1 << "-" << c.l2);
        EXPECT_EQ(getlayviamidx(c.l1, c.l2), macs[c.want]);
    }
    EXPECT_EQ(testlayviamidx(buried, 0, 1), 0);
    // A layer of -1 makes no demand here: via12 is accepted because it reaches layer 1.
    EXPECT_EQ(testlayviamidx(via12, -1, 1), 1);
    EXPECT_EQ(viadefcount(), 3);
    EXPECT_EQ(getviamacidx(1), via12);
    EXPECT_EQ(getviamacidx(3), -1);
    // On a two-layer board there are no inner layers.
    cp.toplayer = 1;
    // Layer 1 is now an outer layer, so buried no longer fits. via12 and via14 both reach just
    // layers 0 and 1, and the expected answer is the one defined first.
    EXPECT_EQ(getlayviamidx(1, 1), via12);
}

TEST_F(Trace, CollectingFollowsPathsAndViasAndMergesTheJoints)
{
    path(0, {{0, 0, 0}, {480, 0, 0}});
    lay_figure_node *b = path(0, {{480, 480, 0}, {480, 0, 0}});     // stored backwards
    via(via12, 480, 480);
    path(1, {{480, 480, 0}, {960, 480, 0}});
    lay_figure_node *other = path(2, {{0, 960, 0}, {960, 960, 0}});
    int m = -9;
    // The result runs in the direction of the picked path b, with the layer 1 path put in front of
    // it. Segment 0 of b, from (480,480) to (480,0), thereby becomes segment 1, which is why the
    // new number comes back in m and the marker sits on the second point. Each joint is a single
    // point, and the one with the via names its macro.
    ASSERT_EQ(scantrace(b, 0, &m), 0);
    EXPECT_EQ(points(), (V{"960,480 L1", "480,480 L0 via:via12 m", "480,0 L0", "0,0 L0"}));
    EXPECT_EQ(m, 1);
    EXPECT_EQ(lf_figlist().back(), other);      // everything else went out
    EXPECT_EQ(dump().size(), 1u);
    lay_figure_node *first = nullptr;
    // The rebuilt items go behind the rest of the list, paths before vias, and take net 7 in place
    // of the -1 they were collected with. first receives the first new node.
    ASSERT_EQ(placetrace(7, &first, -1, 0), 0);
    EXPECT_EQ(first, other->next);
    EXPECT_EQ(dump(), (V{"P2 w20 n-1 0,960 960,960", "P1 w20 n7 960,480 480,480",
                         "P0 w20 n7 480,480 480,0 0,0", "V via12 n7 480,480"}));
}

TEST_F(Trace, CollectingStopsAtBranchingsAndKeepsAViaAtTheEnd)
{
    // Three paths meet at (480, 0): the trace ends there.
    lay_figure_node *a = path(0, {{0, 0, 0}, {480, 0, 0}});
    path(0, {{480, 0, 0}, {960, 0, 0}});
    path(0, {{480, 0, 0}, {480, 480, 0}});
    int m;
    ASSERT_EQ(scantrace(a, 0, &m), 0);
    EXPECT_EQ(curtpn, 2);
    // The list is dropped without being built again, so path a is gone while the other two paths
    // stay in the figure list. That is why only the last two entries are compared further down.
    freetplist();
    // A trace that ends at a via keeps it as a layer change.
    lay_figure_node *c = path(1, {{0, 960, 0}, {480, 960, 0}}, 3);
    via(via14, 480, 960, 3);
    ASSERT_EQ(scantrace(c, 0, &m), 0);
    // The end via is kept as two points at the same place on layer -1. After the redundant points
    // are removed, placetrace makes a via of them but no path on layer -1.
    EXPECT_EQ(points(), (V{"0,960 L1 m", "480,960 L1", "480,960 L-1 via:via14",
                           "480,960 L-1 via:via14"}));
    remredtrpoints();
    ASSERT_EQ(placetrace(3, nullptr, -1, 0), 0);
    freetplist();
    V d = dump();
    EXPECT_EQ(d[d.size() - 2], "P1 w20 n3 0,960 480,960");
    EXPECT_EQ(d.back(), "V via14 n3 480,960");
}

TEST_F(Trace, DoublePointsInTheMiddleMergeButNeverAtTheEnds)
{
    lay_figure_node *a = path(0, {{0, 0, 0}, {0, 0, 0}, {480, 0, 0}, {480, 0.005f, 0},
                                  {480, 480, 0}, {480, 480, 0}});
    int m;
    // Segment 2 runs from (480,0) to (480,0.005), short enough to count as a double point. Its
    // ends merge into one, and the marker and m then name the segment that starts there, up to
    // (480,480). The double points at both ends survive.
    ASSERT_EQ(scantrace(a, 2, &m), 0);
    EXPECT_EQ(points(), (V{"0,0 L0", "0,0 L0", "480,0.005 L0 m", "480,480 L0", "480,480 L0"}));
    EXPECT_EQ(m, 2);
}

TEST_F(Trace, RedundantCorners)
{
    // A corner goes only if the copper stays the same without it. Width and layer belong to the
    // segment starting at a point, so a middle point with width 40 between points of 20 has to
    // stay, as has an arc centre. In the reversal the far point (960,0) goes and the trace ends at
    // 480.
    const struct {
        const char *what;
        std::vector<trace_point> in;
        int left;
    } cases[] = {
        {"on the line", {tp(0, 0, 0), tp(480, 0, 0), tp(960, 0, 0)}, 2},
        {"reversal", {tp(0, 0, 0), tp(960, 0, 0), tp(480, 0, 0)}, 2},
        {"a real corner", {tp(0, 0, 0), tp(480, 0, 0), tp(480, 480, 0)}, 3},
        {"width change", {tp(0, 0, 0, 20), tp(480, 0, 0, 40), tp(960, 0, 0)}, 3},
        {"layer change", {tp(0, 0, 0), tp(480, 0, 1), tp(960, 0, 1)}, 3},
        {"arc near", {tp(0, 0, 0), tp(480, 0, 0, 20, 1), tp(960, 0, 0)}, 3},
        {"double point", {tp(0, 0, 0), tp(480, 0, 0), tp(480, 0, 0), tp(480, 480, 0)}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freetplist();
        for (const trace_point &p : c.in) {
            alloctrpoint();
            curtpl[curtpn - 1] = p;
        }
        remredtrpoints();
        EXPECT_EQ(curtpn, c.left);
    }
    // The via macro of a removed point goes to its successor.
    setlist({tp(0, 0, 0), tp(480, 0, 0, 20, 0, via12), tp(960, 0, 0)});
    remredtrpoints();
    EXPECT_EQ(points(), (V{"0,0 L0", "960,0 L0 via:via12"}));
}

TEST_F(Trace, OneViaPerLayerChangeAndSkippedSegments)
{
    // skip names a segment that gets no path, -1 for none. Mode then decides about the vias at its
    // ends: 0 keeps both, 1 drops the one where the segment ends, here at (960,0), and 2 drops
    // both.
    const struct {
        int skip, mode;
        V want;
    } cases[] = {
        {-1, 0, {"P0 w20 n1 0,0 480,0", "P1 w20 n1 480,0 960,0", "P0 w20 n1 960,0 1440,0",
                 "V via12 n1 480,0", "V via12 n1 960,0"}},
        {1, 0, {"P0 w20 n1 0,0 480,0", "P0 w20 n1 960,0 1440,0", "V via12 n1 480,0",
                "V via12 n1 960,0"}},
        {1, 1, {"P0 w20 n1 0,0 480,0", "P0 w20 n1 960,0 1440,0", "V via12 n1 480,0"}},
        {1, 2, {"P0 w20 n1 0,0 480,0", "P0 w20 n1 960,0 1440,0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.skip << " mode " << c.mode);
        setlist({tp(0, 0, 0), tp(480, 0, 1), tp(960, 0, 0), tp(1440, 0, 0)});
        lay_figure_node *first;
        ASSERT_EQ(placetrace(1, &first, c.skip, c.mode), 0);
        EXPECT_EQ(dump(), c.want);
        // Clears everything from the first new node to the end of the list, so the next row starts
        // with the via definitions alone.
        delflisttail(first);
    }
    // An existing via at the layer change stays the only one.
    lay_figure_node *old = via(via14, 480, 0, 1);
    setlist({tp(0, 0, 0), tp(480, 0, 1), tp(960, 0, 1)});
    ASSERT_EQ(placetrace(1, nullptr, -1, 0), 0);
    EXPECT_EQ(dump(), (V{"V via14 n1 480,0", "P0 w20 n1 0,0 480,0", "P1 w20 n1 480,0 960,0"}));
    l_delfiglist(old);
    // Without any via definition nothing is built and the list is gone.
    for (int i = 2; i >= 0; i--) {
        int found;
        l_delfiglist(virefptr(i, &found));
    }
    delflisttail(figlist);
    setlist({tp(0, 0, 0), tp(480, 0, 1)});
    EXPECT_EQ(placetrace(1, nullptr, -1, 0), -1);
    EXPECT_EQ(curtpn, 0);
    EXPECT_STREQ(dialtext, "Die Standardvia Definition fehlt!");
}

// The segment edits with queued input: each row collects the trace through
// the picked path and runs one edit.
TEST_F(Trace, SegmentEditsOnTheRebuiltTrace)
{
    // The trace is an upside-down U whose segment 1 is the top edge at y = 480. A move shifts a
    // segment parallel to itself through the queued point, so (480,576) lifts the edge to 576 and
    // its neighbours stretch. The outer ends of the trace stay put: moving segment 0 to x = 96
    // adds a piece from (0,0) to (96,0). In a split, half 1 moves the part nearer the start.
    const struct {
        const char *what;
        int mode;               // segment move mode
        int op;                 // 0 move, 1 split (half), 2 delete
        int seg, half;
        double px, py;
        V want;
    } cases[] = {
        {"move mode 0", 0, 0, 1, 0, 480, 576,
         {"P0 w20 n-1 0,0 0,576 960,576 960,0"}},
        {"move mode 1 longer", 1, 0, 1, 0, 480, 576,
         {"P0 w20 n-1 0,0 0,576 960,576 960,0"}},
        {"move mode 1 shorter", 1, 0, 1, 0, 480, 384,
         {"P0 w20 n-1 0,0 0,384 960,384 960,0"}},
        {"move mode 1 past the ends", 1, 0, 1, 0, 480, -96,
         {"P0 w20 n-1 0,0 0,-96 960,-96 960,0"}},
        {"first segment mode 0", 0, 0, 0, 0, 96, 240,
         {"P0 w20 n-1 0,0 96,0 96,480 960,480 960,0"}},
        {"last segment mode 1", 1, 0, 2, 0, 864, 240,
         {"P0 w20 n-1 0,0 0,480 864,480 864,0 960,0"}},
        {"split, far half", 0, 1, 1, 0, 480, 576,
         {"P0 w20 n-1 0,0 0,480 480,480 480,576 960,576 960,0"}},
        {"split, near half", 0, 1, 1, 1, 480, 576,
         {"P0 w20 n-1 0,0 0,576 480,576 480,480 960,480 960,0"}},
        {"delete", 0, 2, 1, 0, 0, 0,
         {"P0 w20 n-1 0,0 0,480", "P0 w20 n-1 960,480 960,0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cleartraces();
        lay_figure_node *n = path(0, {{0, 0, 0}, {0, 480, 0}, {960, 480, 0}, {960, 0, 0}});
        segmovmode = c.mode;
        int m;
        ASSERT_EQ(scantrace(n, c.seg, &m), 0);
        ASSERT_EQ(m, c.seg);
        // Queued before the edit that reads it; the delete rows queue a point as well, though
        // their result does not depend on it.
        point(c.px, c.py);
        int st = c.op == 0 ? vog::movetrcseg(m, -1)
                 : c.op == 1 ? vog::cuttrcseg(m, c.half, -1)
                             : vog::deltrcseg(m, -1);
        ASSERT_EQ(st, 0);
        // The edits use up the point list, so each row has to collect the trace afresh.
        EXPECT_EQ(curtpn, 0);
        EXPECT_EQ(dump(), c.want);
    }
}

TEST_F(Trace, DeletedSegmentTakesItsViaAndArcsRefuseMoves)
{
    lay_figure_node *a = path(0, {{0, 0, 0}, {480, 0, 0}}, 2);
    via(via12, 480, 0, 2);
    path(1, {{480, 0, 0}, {960, 0, 0}}, 2);
    int m;
    // Segment 0 is the layer 0 path. With it gone the via would join nothing, so only the layer 1
    // path is left.
    ASSERT_EQ(scantrace(a, 0, &m), 0);
    ASSERT_EQ(vog::deltrcseg(m, 2), 0);
    EXPECT_EQ(dump(), (V{"P1 w20 n2 480,0 960,0"}));
    // A segment beside an arc is refused and the trace comes back.
    cleartraces();
    l_savestate();
    lay_figure_node *arc = path(0, {{0, 0, 0}, {480, 0, 1}, {960, 0, 0}, {960, 480, 0}});
    l_savestate();
    V before = dump();
    // Segment 2, from (960,0) to (960,480), is straight, but it starts where the arc around
    // (480,0) ends, so moving it would change the arc. scantrace has taken the path out of the
    // figure list, so an unchanged dump afterwards means that the refusal put it back.
    ASSERT_EQ(scantrace(arc, 2, &m), 0);
    EXPECT_EQ(vog::chktrcseg(m), -1);
    EXPECT_STREQ(dialtext, "Eine Ecke veraendert einen Kreisbogen!");
    EXPECT_EQ(curtpn, 0);
    EXPECT_EQ(dump(), before);
}

TEST_F(Trace, DetourCancelUndoAndRedoThroughTheMenuFunctions)
{
    path(0, {{0, 0, 0}, {960, 0, 0}});
    // Gives the undo below a state with the straight trace to return to.
    l_savestate();
    V start = dump();
    // The rectangular detour: pick, two points on the segment, the offset.
    point(480, 0);
    point(240, 0);
    point(720, 0);
    point(480, 96);
    ASSERT_EQ(vog::einspseg(), 0);
    V detour = dump();
    EXPECT_EQ(detour, (V{"P0 w20 n-1 0,0 240,0 240,96 720,96 720,0 960,0"}));
    ASSERT_EQ(eundostep(), 0);
    EXPECT_EQ(dump(), start);
    ASSERT_EQ(eredostep(), 0);
    EXPECT_EQ(dump(), detour);
    // The rebuilt path needs its coarse box and layer before it can be drawn and picked below.
    boxes();
    // "&Abbruch" in the middle of a segment move: the trace comes back and
    // is drawn again on a cleared raster.
    initwinzoom();
    setwinmid(480, 48);
    const gr_raster *ras = gr_rasterof(gr_devwindow);
    ASSERT_TRUE(ras);
    // Finds the colour table index of the pixel at a world position, or -1 if the pixel matches
    // none of the 16 entries. The first match is returned.
    auto colourat = [ras](double x, double y) {
        vb_pix p = worldpix(x, y);
        uint32_t v = ras->pix[(size_t)p.wy * ras->w + p.wx];
        for (int c = 0; c < 16; c++)
            if (grs.colttab[c] == v)
                return c;
        return -1;
    };
    int tracecol = colourat(480, 96);
    EXPECT_EQ(tracecol, laycolor(0));
    // Everything is painted in colour 0, so trace colour found afterwards can only have been drawn
    // by the cancelled move.
    std::fill(ras->pix, ras->pix + (size_t)ras->w * ras->h, grs.colttab[0]);
    point(480, 96);
    menu();
    // The entry number is counted from laymlcnt because the menu has one entry per layer of the
    // setup ahead of it.
    choose(laymlcnt + 8);
    ASSERT_EQ(vog::emovepseg(), 0);
    EXPECT_EQ(curtpn, 0);
    EXPECT_EQ(dump(), detour);
    EXPECT_EQ(colourat(480, 96), tracecol);
    // (240,48) lies on the upright leg beside the picked segment, which shows that the whole trace
    // is drawn again and not just the segment being moved.
    EXPECT_EQ(colourat(240, 48), tracecol);
}

TEST_F(Trace, NewTraceOnEmptyBoardAndAcrossALayerChange)
{
    pickpreflay = 1;
    defroutwidth = 12;
    point(0, 0);
    point(480, 0);
    menu();
    // Changes the layer at (480,0), after the first segment has been set on layer 1, the preferred
    // one. The second segment goes on the chosen layer.
    choose(3);              // the first layer entry of the setup
    point(960, 0);
    menu();
    choose(0);              // "&Fertig"
    ASSERT_EQ(vog::ecreapath(), 0);
    int l0 = laymlcnt > 0 ? laymllnum[0] : -1;
    ASSERT_GE(l0, 0);
    char seg2[80], v[80];
    snprintf(seg2, sizeof seg2, "P%d w12 n-1 480,0 960,0", l0);
    snprintf(v, sizeof v, "V %s n-1 480,0", l0 == 0 ? "via12" : "via14");
    // If the setup's first layer is also 1, there is no change: no via is made, and the point at
    // 480 on the straight line disappears, leaving one path.
    if (l0 == 1) {
        EXPECT_EQ(dump(), (V{"P1 w12 n-1 0,0 960,0"}));
    } else {
        EXPECT_EQ(dump(), (V{"P1 w12 n-1 0,0 480,0", seg2, v}));
    }
    // This is a global that the fixture's own SetUp does not set, so it is put back here for the
    // tests that follow.
    pickpreflay = 0;
}

TEST_F(Trace, NetFunctionsKeepPinsAreasAndVias)
{
    path(0, {{0, 0, 0}, {480, 0, 0}}, 3);
    via(via12, 480, 0, 3);
    path(1, {{480, 0, 0}, {960, 0, 0}}, 3);
    place(sf_poly(0, 4, {{0, 480, 0}, {480, 480, 0}, {480, 960, 0}}, 3));
    path(0, {{0, 1440, 0}, {960, 1440, 0}}, 4);
    // Only the two paths of net 3 take the width of 40; its via and the path of net 4 stay as they
    // were.
    ASSERT_EQ(vog::widthtreeelems(3, 40), 0);
    EXPECT_EQ(dump(), (V{"P0 w40 n3 0,0 480,0", "V via12 n3 480,0", "P1 w40 n3 480,0 960,0",
                         "P0 w20 n4 0,1440 960,1440"}));
    ASSERT_EQ(vog::fixtreeelems(3, 1), 0);
    for (const std::string &s : dump())
        EXPECT_EQ(s.find(" n3") != std::string::npos, s.find(" F") != std::string::npos) << s;
    // The count is two paths and one via, deleted although they were fixed just before. The area
    // of net 3 is not among them; dump does not list areas, hence the separate count below.
    EXPECT_EQ(vog::deltreeelems(3), 3);
    EXPECT_EQ(dump(), (V{"P0 w20 n4 0,1440 960,1440"}));
    int polys = 0;
    for (lay_figure_node *n = figlist; n; n = n->next)
        polys += pooll[n->poolidx]->type == LAY_PT_POLY;
    EXPECT_EQ(polys, 1);
}

TEST_F(Trace, FixingATraceFixesEveryRebuiltPathAndVia)
{
    path(0, {{0, 0, 0}, {480, 0, 0}}, 5);
    via(via12, 480, 0, 5);
    path(1, {{480, 0, 0}, {960, 0, 0}}, 5);
    // Queued in the order the function asks: what to fix, one pick on the layer 0 path, then the
    // click that ends picking. The via and the layer 1 path are not picked, so their flags show
    // that fixing follows the trace.
    choose(0);                  // "&Bahn"
    point(240, 0);
    menu();                     // no second pick
    ASSERT_EQ(vog::efixunfixtrc(1), 0);
    V d = dump();
    ASSERT_EQ(d.size(), 3u);
    for (const std::string &s : d)
        EXPECT_NE(s.find(" F"), std::string::npos) << s;
}

TEST_F(Trace, TheThirteenthViaDefinitionIsRefusedAndANamedOneIsDeleted)
{
    // Nine more definitions on top of the three from SetUp reach the limit of 12. They have the
    // same layers as via12, so one of them can take its place once it is deleted.
    for (int i = 0; i < 9; i++) {
        char name[16];
        snprintf(name, sizeof name, "x%02d", i);
        adddef(padstack(name, {0, 1}));
    }
    ASSERT_EQ(viadefcount(), 12);
    EXPECT_EQ(vog::togglevia("zz", 1), -1);
    EXPECT_STREQ(dialtext, "Zu viele Via Definitionen!");
    EXPECT_EQ(vog::togglevia("via12", 0), -1);     // not confirmed
    EXPECT_EQ(viadefcount(), 12);
    EXPECT_EQ(vog::togglevia("via12", 1), 2);
    EXPECT_EQ(viadefcount(), 11);
    // With via12 gone the definitions read buried, via14, x00 and so on. Index 2 is therefore x00,
    // the first of the equally narrow ones.
    EXPECT_EQ(getlayviamidx(0, 1), getviamacidx(2));    // now one of the x.. stacks
}

} // namespace
