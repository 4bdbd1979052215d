// The level table (new levels, merging and unassigning with renumbering)
// and the stored connectivity levels: round trip through a design file, the
// slot order (vias and traces last), and every way a stored table can fail
// to fit the figure list, which must leave all levels unassigned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/testdir.h"
#include "layout/laykern.h"
#include "layout/layrec.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/tests/layfix.h"

namespace {

// Together with kSlots these values use each level from 0 to 14 at least once, so a load has to
// end with levin at 15. The repeated 1 and 2 make two power layers share a level.
const std::vector<int> kPow = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2};
// One value for each of the seven slots that board() makes. 10 and 12 occur twice, so that
// different items share a level.
const std::vector<int> kSlots = {10, 11, 12, 13, 14, 12, 10};   // list order

// A trace on `layer`.
int pathon(int layer)
{
    const lay_poly_point pts[2] = {{0.0f, 0.0f, 0}, {5.0f, 0.0f, 0}};
    return li_newpath(1.0f, layer, -1, pts, 2);
}

// Fixture that pairs a design file with the global level table. A test builds the figure list with
// add() or board(), fills the slots in list order, stores them or writes a stream by hand, and
// loads it back. levil, levin and maxlevi are globals and must not carry over into the next test.
class LevTab : public LayModel {
protected:
    TestDir dir;
    ddb_handle h = -1;
    // Pointers into the figure list, in list order. After l_initlay they are stale, so the vector
    // is cleared before new nodes are added.
    std::vector<lay_figure_node *> nodes;

    void SetUp() override
    {
        LayModel::SetUp();
        h = f_open(dir.file("lev.ddb").c_str(), 2);
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        // Lifted first, so that a limit left set by a test cannot fail an allocation during the
        // clean-up.
        m_setfaillimit(-1);
        f_close(h);
        m_free(levil);
        // The pointer and both counts are cleared together; with the counts left as they were, a
        // later getnewlevel could take the freed table for one with room in it.
        levil = nullptr;
        levin = maxlevi = 0;
        LayModel::TearDown();
    }

    // A node of pool type `type` at the end of the list with `n` slots.
    lay_figure_node *add(int type, int n)
    {
        int idx;
        if (type == LAY_PT_UNREF) {
            idx = li_newuref(-1, 0.0f, 0.0f, 0.0f, 0, 0, -1);
        } else if (type == LAY_PT_PATH) {
            idx = pathon(1);
        } else {
            idx = lf_poly(1);
        }
        lay_figure_node *node = l_creafiglist(figlend, idx);
        node->levcnt = n;
        // Only a node with two or more slots gets an array of its own; otherwise levels points at
        // the node's inlevel. A node without slots therefore has a non-null pointer too, and
        // levcnt alone keeps the loops off it.
        node->levels = n > 1 ? static_cast<int *>(m_malloc(sizeof(int) * n)) : &node->inlevel;
        for (int i = 0; i < n; i++)
            node->levels[i] = LAY_NOTSET;
        nodes.push_back(node);
        return node;
    }

    // Items in an order where tracks come between the other items, so that
    // the two groups of the stream differ from the list order.
    void board()
    {
        // The slot counts 1, 3, 1, 1, 0 and 1 add up to the seven entries of kSlots. The polygon
        // without a slot must take no value from the stream.
        add(LAY_PT_UNREF, 1);
        add(LAY_PT_POLY, 3);
        add(LAY_PT_PATH, 1);
        add(LAY_PT_POLY, 1);
        add(LAY_PT_POLY, 0);
        add(LAY_PT_PATH, 1);
    }

    std::vector<int> slots() const
    {
        std::vector<int> v;
        for (lay_figure_node *n = figlist; n; n = n->next)
            for (int i = 0; n->levels && i < n->levcnt; i++)
                v.push_back(n->levels[i]);
        return v;
    }
    // Uses the same walk as slots(), so the two are inverse. at() throws if v is too short for the
    // list; surplus values are ignored.
    void setslots(const std::vector<int> &v)
    {
        size_t k = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            for (int i = 0; n->levels && i < n->levcnt; i++)
                n->levels[i] = v.at(k++);
    }

    // An element of class 151 with exactly these values.
    void rawstore(const std::vector<int> &v)
    {
        // Tests store "board" several times in one file, and the next load has to see the element
        // written last.
        ASSERT_EQ(f_storestart(h, LAY_LEVCLASS, "board", 1), 0);
        for (int x : v)
            ASSERT_EQ(f_storeint(h, x), 0);
        ASSERT_EQ(f_end(h), 0);
    }

    // kSlots and kPow set and stored as "board".
    void storeknown()
    {
        setslots(kSlots);
        for (int i = 0; i < LAY_NPOWLAY; i++)
            powlevel[i] = kPow[i];
        ASSERT_EQ(l_storelevels(h, "board"), 0);
    }

    // A rejected load must clear slots, power layers and table alike, not only the part it had
    // reached.
    void expectunassigned()
    {
        for (int s : slots())
            EXPECT_EQ(s, LAY_NOTSET);
        for (int i = 0; i < LAY_NPOWLAY; i++)
            EXPECT_EQ(powlevel[i], LAY_NOTSET);
        EXPECT_EQ(levin, 0);
        EXPECT_EQ(levil, nullptr);
    }
};

TEST_F(LevTab, RoundTripKeepsSlotsAndGivesEveryLevelUnknownNet)
{
    board();
    // A failed ASSERT inside the helper returns from the helper only; the wrapper is what ends the
    // test.
    ASSERT_NO_FATAL_FAILURE(storeknown());

    // 99 and -7 occur nowhere in the stored data, so a slot or power layer that the load skips
    // would show.
    setslots(std::vector<int>(kSlots.size(), 99));
    for (int i = 0; i < LAY_NPOWLAY; i++)
        powlevel[i] = -7;
    // The old table has room for 100 levels but its entries are not set. The load must keep that
    // capacity, since 15 levels fit, and write -2 into each of the 15 entries itself.
    levil = static_cast<int *>(m_malloc(sizeof(int) * 100));
    levin = 3;
    maxlevi = 100;
    ASSERT_EQ(l_loadlevels(h, "board"), 1);
    EXPECT_EQ(slots(), kSlots);
    for (int i = 0; i < LAY_NPOWLAY; i++)
        EXPECT_EQ(powlevel[i], kPow[i]);
    ASSERT_EQ(levin, 15);
    EXPECT_EQ(maxlevi, 100);
    for (int i = 0; i < levin; i++)
        EXPECT_EQ(levil[i], -2);
}

TEST_F(LevTab, StreamHoldsOtherItemsFirstThenViasAndTraces)
{
    board();
    ASSERT_NO_FATAL_FAILURE(storeknown());

    ASSERT_EQ(f_search(h, LAY_LEVCLASS, "board"), 0);
    std::vector<int> got;
    int v;
    // Reading goes on until a read fails, so a surplus value after the end value would show up in
    // the comparison.
    while (f_loadint(h, &v) == 0)
        got.push_back(v);
    f_end(h);
    std::vector<int> want = {LAY_LEVMARK};
    want.insert(want.end(), kPow.begin(), kPow.end());
    // polygon (3 slots), polygon (1), then via, trace, trace
    for (int x : {11, 12, 13, 12, 10, 14, 10})
        want.push_back(x);
    want.push_back(LAY_NOTSET);
    EXPECT_EQ(got, want);
}

TEST_F(LevTab, SlotCountThatDiffersFromTheListIsDiscarded)
{
    // The stream holds seven slots while the list then has eight, six or nine. With 2, a polygon
    // and a trace are added, so that both groups of the stream are too short.
    for (int extra : {1, -1, 2}) {
        SCOPED_TRACE(extra);
        l_initlay();
        nodes.clear();
        board();
        ASSERT_NO_FATAL_FAILURE(storeknown());
        if (extra > 0) {
            for (int i = 0; i < extra; i++)
                add(i ? LAY_PT_PATH : LAY_PT_POLY, 1)->levels[0] = 0;
        } else {
            nodes[3]->levcnt = 0;       // the one-slot polygon loses its slot
        }
        EXPECT_EQ(l_loadlevels(h, "board"), 0);
        expectunassigned();
    }
}

TEST_F(LevTab, StoredValuesThatAreNotLevelsAreDiscarded)
{
    board();        // 7 slots: levels must be below 7 + 12
    // The cases below index into this stream: 0 is the mark, 1 to 12 are the power layers, 13 to
    // 19 the slots and 20 the end value.
    std::vector<int> good = {LAY_LEVMARK};
    good.insert(good.end(), kPow.begin(), kPow.end());
    // 18 is the highest level allowed, 7 + 12 - 1. Nothing uses 15 to 17, yet the load accepts the
    // gap and sets levin to 19.
    for (int x : {11, 12, 13, 14, 10, 12, 18})
        good.push_back(x);
    good.push_back(LAY_NOTSET);

    rawstore(good);
    ASSERT_EQ(l_loadlevels(h, "board"), 1);
    EXPECT_EQ(levin, 19);

    struct Case {
        const char *what;
        size_t at;
        int value;
    } cases[] = {
        {"mark", 0, -1},
        {"power level unassigned", 3, LAY_NOTSET},
        {"slot unassigned", 15, LAY_NOTSET},
        {"negative slot", 14, -3},
        {"level beyond the members", 19, 19},
        {"huge level", 13, 0x7fffffff},
        {"end value", 20, 0},
    };
    // Each case changes a single value of a stream known to load, so that value alone can be the
    // reason for the rejection.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> v = good;
        v.at(c.at) = c.value;
        rawstore(v);
        // The load before this one may have cleared the slots. Without new values the check would
        // pass even if the load cleared nothing.
        setslots(kSlots);
        EXPECT_EQ(l_loadlevels(h, "board"), 0);
        expectunassigned();
    }
}

TEST_F(LevTab, MissingDamagedOrOutOfMemoryLeavesEverythingUnassigned)
{
    board();
    setslots(kSlots);
    for (int i = 0; i < LAY_NPOWLAY; i++)
        powlevel[i] = kPow[i];
    // A missing element gives 0 and not the error result -1, but the levels set above must be
    // cleared all the same.
    EXPECT_EQ(l_loadlevels(h, "board"), 0);        // no element
    expectunassigned();

    // A real where an int belongs, then a short stream.
    ASSERT_EQ(f_storestart(h, LAY_LEVCLASS, "board", 1), 0);
    ASSERT_EQ(f_storeint(h, LAY_LEVMARK), 0);
    ASSERT_EQ(f_storedbl(h, 1.5), 0);
    ASSERT_EQ(f_end(h), 0);
    setslots(kSlots);
    EXPECT_EQ(l_loadlevels(h, "board"), 0);
    expectunassigned();
    // The stream ends after two of the twelve power layers.
    rawstore({LAY_LEVMARK, 0, 1});
    EXPECT_EQ(l_loadlevels(h, "board"), 0);
    expectunassigned();

    // The handle is usable afterwards, and running out of memory for the
    // table is an error that still leaves nothing half assigned.
    ASSERT_NO_FATAL_FAILURE(storeknown());
    int r = 0;
    // Limit 0 already fails the first allocation, and the limit rises until the load gets through.
    // 50 is only a bound: if no round succeeds, r is still -1 and the check after the loop fails.
    for (int limit = 0; limit < 50; limit++) {
        setslots(kSlots);
        m_setfaillimit(limit);
        r = l_loadlevels(h, "board");
        // Lifted before the checks, so that only the load itself runs short of memory.
        m_setfaillimit(-1);
        if (r == 1)
            break;
        ASSERT_EQ(r, -1);
        EXPECT_EQ(d_errstat, DDB_ENOMEM);
        expectunassigned();
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(slots(), kSlots);
}

TEST_F(LevTab, NewLevelsGrowByHundredsAndFailCleanly)
{
    // Levels are handed out in sequence from 0. The 201st needs a third block of a hundred, hence
    // a capacity of 300 for 250 levels.
    for (int i = 0; i < 250; i++)
        ASSERT_EQ(getnewlevel(), i);
    EXPECT_EQ(maxlevi, 300);
    for (int i = 0; i < 250; i++)
        ASSERT_EQ(levil[i], -2);
    for (int i = 250; i < 300; i++)
        ASSERT_EQ(getnewlevel(), i);
    // The table is exactly full, so the next call has to allocate. Its failure must leave both
    // counts alone, so that the retry below still hands out 300.
    m_setfaillimit(0);
    EXPECT_EQ(getnewlevel(), -1);
    m_setfaillimit(-1);
    EXPECT_EQ(levin, 300);
    EXPECT_EQ(maxlevi, 300);
    EXPECT_EQ(getnewlevel(), 300);
}

TEST_F(LevTab, CombineMergesUnassignsAndRenumbersTheLastLevel)
{
    const int N = LAY_NOTSET;
    // Level a is replaced by b, then the last level takes over the freed number so that the table
    // has no gap. In the first case 1 becomes 3 and then 4 becomes 1: the table 10 11 12 13 14
    // turns into 10 14 12 -2, the merged level losing its net, and powlevel[0] goes from 4 to 1.
    struct Case {
        const char *what;
        int a, b, flagged;
        std::vector<int> slots;     // after, in list order
        std::vector<int> table;
        // Without the flagged mode, 3 marks a node that held one of the two levels. A node whose
        // level is only renumbered stays at 0, such as the fourth node in the first case.
        std::vector<int> flags;     // scan flags of the five nodes
        int pow0, pow1;
    } cases[] = {
        {"merge 1 into 3", 1, 3, 0, {0, 3, 2, 3, 1, 1, 3}, {10, 14, 12, -2}, {3, 0, 3, 0, 3}, 1, 0},
        {"merge into the last", 0, 4, 0, {0, 1, 2, 3, 0, 0, 1}, {-2, 11, 12, 13}, {3, 0, 3, 3, 0}, 0, 0},
        {"unassign", 2, N, 0, {0, 1, N, 3, 2, 2, 1}, {10, 11, 14, 13}, {0, 3, 0, 0, 0}, 2, 0},
        {"split the last", 4, -1, 0, {0, 1, 2, 3, -1, -1, 1}, {10, 11, 12, 13}, {0, 0, 3, 3, 0}, -1, 0},
        {"flagged nodes only", 1, 3, 1, {0, 3, 2, 3, 4, 4, 1}, {10, 14, 12, -2}, {3, 0, 0, 0, 0}, 1, 0},
        {"same level", 2, 2, 0, {0, 1, 2, 3, 4, 4, 1}, {10, 11, 12, 13, 14}, {0, 0, 0, 0, 0}, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        l_initlay();
        nodes.clear();
        add(LAY_PT_POLY, 2);
        add(LAY_PT_POLY, 1);
        add(LAY_PT_POLY, 2);
        add(LAY_PT_POLY, 1);
        add(LAY_PT_PATH, 1);
        setslots({0, 1, 2, 3, 4, 4, 1});
        for (int i = 0; i < 5; i++) {
            int k = getnewlevel();
            levil[k] = 10 + i;
        }
        powlevel[0] = 4;
        powlevel[1] = 0;
        for (lay_figure_node *n : nodes)
            n->scanflags = 0;
        // In this mode nodes without the bit keep their numbers: the expected slots still show 4
        // and 1 there, although powlevel[0] moves from 4 to 1.
        if (c.flagged)
            nodes[0]->scanflags = LAY_SF_CHANGED;
        combinelevels(c.a, c.b, c.flagged);
        EXPECT_EQ(slots(), c.slots);
        EXPECT_EQ(std::vector<int>(levil, levil + levin), c.table);
        std::vector<int> flags;
        for (lay_figure_node *n : nodes)
            flags.push_back(n->scanflags & 3);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(powlevel[0], c.pow0);
        EXPECT_EQ(powlevel[1], c.pow1);
        // The next case relies on getnewlevel starting at 0 again, as its slots name the levels 0
        // to 4 directly.
        m_free(levil);
        levil = nullptr;
        levin = maxlevi = 0;
    }
}

TEST_F(LevTab, UnassigningANodeFreesTheTableWithItsLastLevel)
{
    lay_figure_node *a = add(LAY_PT_POLY, 2);
    lay_figure_node *b = add(LAY_PT_PATH, 1);
    setslots({0, 1, 1});
    getnewlevel();
    getnewlevel();
    powlevel[3] = 1;
    // Node b holds only level 1, but the level is given up as a whole: the second slot of a and
    // power layer 3 lose it too, and level 0 remains.
    li_frcreconelem(b);
    EXPECT_EQ(slots(), (std::vector<int>{0, LAY_NOTSET, LAY_NOTSET}));
    EXPECT_EQ(powlevel[3], LAY_NOTSET);
    EXPECT_EQ(levin, 1);
    li_frcreconelem(a);
    EXPECT_EQ(slots(), std::vector<int>(3, LAY_NOTSET));
    EXPECT_EQ(levin, 0);
    EXPECT_EQ(levil, nullptr);
    EXPECT_EQ(maxlevi, 0);
}

TEST_F(LevTab, TopLayerDependenceIsFoundAtAnyDepth)
{
    // kind: 0 path, 1 copper polygon, 2 documentary polygon; it sits in a
    // pad macro placed by a via in a part macro placed by the part.
    struct Case {
        const char *what;
        int kind, layer, partmirror, partlayer, vialayer, want;
    } cases[] = {
        {"copper on layer 1", 1, 1, 0, 0, 0, 0},
        {"mirrored part", 1, 1, 1, 0, 0, 1},
        {"part on the inner layers", 0, 1, 0, LAY_LAYINNER, 0, 1},
        {"reference inside on the top layer", 0, 1, 0, 0, LAY_LAYTOP, 1},
        {"copper polygon on the top layer", 1, LAY_LAYTOP, 0, 0, 0, 1},
        {"documentary polygon on the top layer", 2, LAY_LAYTOP, 0, 0, 0, 0},
        {"path on the inner layers", 0, LAY_LAYINNER, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        l_initlay();
        int piece;
        if (c.kind == 0) {
            piece = pathon(c.layer);
        } else {
            piece = lf_poly(c.kind == 1 ? 1 : 2);
            static_cast<lay_poly_rec *>(pooll[piece]->data)->layer = c.layer;
        }
        // The chain is built from the inside out: a macro's next leads to its content, and each
        // reference places the macro made just before it.
        int pad = getmacidx(103, "pad");
        pooll[pad]->next = piece;
        int via = lf_ref(LAY_PT_UNREF, "", pad, pad);
        static_cast<lay_unnamed_ref *>(pooll[via]->data)->layer = c.vialayer;
        int part = getmacidx(101, "dil");
        pooll[part]->next = via;
        int ref = lf_ref(LAY_PT_NREF, "u1", part, part);
        lay_named_ref *r = static_cast<lay_named_ref *>(pooll[ref]->data);
        r->mirror = static_cast<unsigned char>(c.partmirror);
        r->layer = c.partlayer;
        // One link is enough for a result of 1: the mirrored part, a special layer on either
        // reference, or the piece itself. The layer of a documentary polygon does not count.
        EXPECT_EQ(pslaydep(ref), c.want);
        // Asked about the piece alone, the references around it play no part. With the mirrored
        // part, ref gives 1 and piece gives 0.
        EXPECT_EQ(pslaydep(piece), c.kind != 2 && c.layer < 0 ? 1 : 0);
    }
}

} // namespace
