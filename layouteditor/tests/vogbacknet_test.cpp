// The netlist derived from the copper: generated names, the nets against
// the netlist the board was generated with, and a failed write that leaves
// the old element in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/laykern.h"
#include "layout/layphys.h"
#include "layout/layscan.h"
#include "layouteditor/tests/vogboard.h"
#include "layouteditor/vog/vogtrc.h"
#include "testsupport/scratchprog.h"

namespace {

// Checks the netlist that vog::wrbacknetl derives from the board's copper and stores as an element
// in the design file. The fixture generates a board file and leaves that board in memory, where
// the tests use it without loading it again. Each written element is then read back through readnl
// into maps, which are compared with the routed netlist "board", with an earlier readback, or with
// a pin slot changed by hand.
TEST(BackNetlist, NamesHaveTheDigitsOfTheNetCount)
{
    // Numbers count from 0 and names from 1, padded to the digits of the count: 0 of 9 gives "@1",
    // but 0 of 10 gives "@01".
    const struct {
        int number, count;
        const char *want;
    } cases[] = {
        {0, 9, "@1"}, {8, 9, "@9"}, {0, 10, "@01"}, {9, 10, "@10"}, {0, 57, "@01"},
        {56, 57, "@57"}, {0, 100, "@001"},
    };
    for (const auto &c : cases) {
        char b[16];
        vog::backnetname(b, sizeof b, c.number, c.count);
        EXPECT_STREQ(b, c.want) << c.number << "/" << c.count;
    }
}

// part.pin -> net number, and the net names, of a class 200 element.
struct nlread {
    std::map<std::string, int> pins;
    std::map<int, std::string> nets;
    std::vector<std::string> partorder;
};

// Returns -1 if the file can't be opened, otherwise the loader's status, which the tests expect to
// be 1. Entries are added to *out without clearing it, so each readback needs a fresh nlread.
int readnl(const std::string &file, const char *name, nlread *out)
{
    lay_nlreader rd = {};
    rd.ctx = out;
    rd.net = [](void *c, const lay_nlnet *n) {
        static_cast<nlread *>(c)->nets[n->number] = n->name;
        return 0;
    };
    rd.part = [](void *c, const lay_nlpart *p) {
        nlread *r = static_cast<nlread *>(c);
        r->partorder.push_back(p->name);
        std::string prev;
        for (int i = 0; i < p->pinn; i++) {
            // The strict comparison also rejects a pin name that occurs twice in a part.
            EXPECT_LT(prev, p->pins[i].name) << "pins of " << p->name << " in name order";
            prev = p->pins[i].name;
            r->pins[std::string(p->name) + "." + p->pins[i].name] = p->pins[i].net;
        }
        return 0;
    };
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return -1;
    int st = l_loadnetlist(h, name, &rd);
    f_close(h);
    return st;
}

struct BackNet : ::testing::Test {
    ScratchProgDir pd;
    std::string file;
    void SetUp() override
    {
        file = pd.path() + "board.ddb";
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.nodes = 300;
        p.siglayers = 4;
        bg_report r;
        ASSERT_EQ(bg_writefile(&p, file.c_str(), &r), 0) << bg_errstat;
        // Only the report is freed; there is no l_initlay here, because the tests work on the
        // board still in memory.
        bg_freereport(&r);
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        l_initlay();
    }
};

TEST_F(BackNet, NetsFollowTheCopperAndLoadBack)
{
    ASSERT_EQ(vog::wrbacknetl(file.c_str(), "back"), 0) << d_errstat;
    nlread orig, back;
    ASSERT_EQ(readnl(file, "board", &orig), 1);
    ASSERT_EQ(readnl(file, "back", &back), 1);
    // Equal sizes, together with the lookup of each back pin in orig below, prove that both
    // netlists hold the same pins.
    ASSERT_EQ(orig.pins.size(), back.pins.size());
    ASSERT_FALSE(back.nets.empty());
    // Every pin is in a level on a board without defects, and two pins share
    // a generated net exactly when they share a routed net (a pin without a
    // net has a level of its own).
    int unconnected = 0;
    for (const auto &p : back.pins) {
        ASSERT_TRUE(orig.pins.count(p.first)) << p.first;
        EXPECT_GE(p.second, 0) << p.first;
        unconnected += orig.pins[p.first] < 0;
    }
    // Makes sure the board has pins without a net, so that the pair check below covers them.
    EXPECT_GT(unconnected, 0);
    for (const auto &a : back.pins)
        for (const auto &b : back.pins) {
            if (a.first >= b.first)
                continue;
            int oa = orig.pins[a.first], ob = orig.pins[b.first];
            // Two pins with net -1 don't count as sharing: oa = ob = -1 gives false, so their
            // generated numbers must differ, while oa = ob = 5 demands equal ones.
            bool same = oa >= 0 && oa == ob;
            EXPECT_EQ(a.second == b.second, same) << a.first << " " << b.first;
        }
    // Generated names, and the parts in name order.
    int n = static_cast<int>(back.nets.size());
    for (const auto &e : back.nets) {
        char want[16];
        vog::backnetname(want, sizeof want, e.first, n);
        EXPECT_EQ(e.second, want);
    }
    EXPECT_TRUE(std::is_sorted(back.partorder.begin(), back.partorder.end()));
}

TEST_F(BackNet, AFailedWriteLeavesTheOldElement)
{
    ASSERT_EQ(vog::wrbacknetl(file.c_str(), "back"), 0);
    nlread before;
    ASSERT_EQ(readnl(file, "back", &before), 1);
    int failures = 0;
    // Tries the limits 0, 7, 14 and so on up to 399, ending at the first write that succeeds.
    for (long lim = 0; lim < 400; lim += 7) {
        m_setfaillimit(lim);
        int st = vog::wrbacknetl(file.c_str(), "back");
        // Lifted before the readback, which must not run into the limit itself.
        m_setfaillimit(-1);
        if (st == 0)
            break;
        failures++;
        nlread after;
        ASSERT_EQ(readnl(file, "back", &after), 1) << "limit " << lim;
        EXPECT_EQ(after.pins, before.pins) << "limit " << lim;
    }
    // Without a single failed write the loop would have proved nothing.
    EXPECT_GT(failures, 0);
}

// A pin whose copper joined no level (its slot unset) is written with net
// -1; the other pins keep theirs.
TEST_F(BackNet, APinInNoLevelIsWrittenWithMinusOne)
{
    struct grab {
        int *slot = nullptr;
        std::string part, pin;
    } g;
    lay_scancbs cbs = {};
    cbs.ctx = &g;
    cbs.mac = [](void *c, lay_macro_header *mac, int, int, const char *refname, void *,
                 int *slot) {
        grab *g = static_cast<grab *>(c);
        if (mac->ddbclass == DDB_CL_PART && refname && refname[0]) {
            // A part is visited before its padstacks, so g->part names the owner of the pin found.
            // Once a slot is held, the next part gets -1 before it can overwrite that name.
            if (g->slot)
                return -1;
            g->part = refname;
            return 2;
        }
        // Takes the first named pin whose slot is set, so that unsetting it really changes
        // something.
        if (mac->ddbclass == DDB_CL_PADSTACK && refname && refname[0] && slot && *slot >= 0 &&
            !g->slot) {
            g->slot = slot;
            g->pin = refname;
        }
        return 2;
    };
    for (lay_figure_node *n = figlist; n && !g.slot; n = n->next)
        li_scanflistc(n, 0, 0, 0, 0, 0, &cbs);
    ASSERT_NE(g.slot, nullptr);
    *g.slot = LAY_NOTSET;
    ASSERT_EQ(vog::wrbacknetl(file.c_str(), "back"), 0) << d_errstat;
    nlread back;
    ASSERT_EQ(readnl(file, "back", &back), 1);
    std::string key = g.part + "." + g.pin;
    // Checked first because operator[] would insert a missing pin with net 0.
    ASSERT_TRUE(back.pins.count(key)) << key;
    EXPECT_EQ(back.pins[key], -1);
    for (const auto &p : back.pins)
        if (p.first != key) {
            EXPECT_GE(p.second, 0) << p.first;
        }
}

} // namespace
