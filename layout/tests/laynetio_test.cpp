// Netlist element: a hand-written element loads and saves back byte for
// byte, the older form loads, what is written when, and damaged streams.
#include "layout/tests/netfix.h"

#include <string.h>

#include <algorithm>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"
#include "layout/layattr.h"

// Writes element values by hand, the way the packager does.
struct Hand {
    // Handle of the open file, borrowed from the fixture, which closes it.
    int h;
    // A failed ASSERT leaves only this helper, so the remaining values are still written and the
    // test is marked as failed.
    void i(int v) { ASSERT_EQ(f_storeint(h, v), 0); }
    // The limit of 1024 lets the 41-character name of the damage table get into the stream, so
    // that rejecting it is left to the load.
    void s(const char *v) { ASSERT_EQ(f_storestr(h, v, 1024), 0); }
    void d(double v) { ASSERT_EQ(f_storedbl(h, v), 0); }
    // The tag stands in front of the section, not inside it; the section holds only the values
    // that belong to the tag.
    void open(int tag)
    {
        i(tag);
        ASSERT_EQ(f_storeopsect(h), 0);
    }
    void close() { ASSERT_EQ(f_storeclsect(h), 0); }
};

class NetFile : public NetModel {
protected:
    TestDir dir;
    std::string path;
    // -1 means not open, which TearDown checks before closing.
    int h = -1;
    void SetUp() override
    {
        NetModel::SetUp();
        // Two elements stored in one test must not differ in their times, because the round trip
        // compares whole records, headers included.
        f_setclock(kFixedTime);
        path = dir.file("net.ddb");
        h = f_open(path.c_str(), 2);
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        if (h >= 0)
            f_close(h);
        f_setclock(-1);
        f_reset();
        NetModel::TearDown();
    }
    // Stores element `name` of class 200 by hand.
    template <typename F>
    void store(const char *name, F values)
    {
        // The damage tests store "bad" again for every case and rely on the next search finding
        // the latest one.
        ASSERT_EQ(f_storestart(h, LAY_NETCLASS, name, 1), 0);
        Hand w{h};
        values(w);
        ASSERT_EQ(f_end(h), 0) << d_errstat;
    }
    // Reads element `name` into a fresh netlist; readcon's result.
    int load(const char *name)
    {
        // Dropping the netlist and then purging the pool removes macro headers of an earlier load,
        // so counts such as refs == 1 come from this load alone.
        delcon();
        l_purgepool();
        // EXPECT instead of ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(f_search(h, LAY_NETCLASS, name), 0);
        int r = readcon(h);
        // f_end may set d_errstat itself, so readcon's status is kept across it and put back for
        // the caller to check.
        int st = d_errstat;
        f_end(h);
        d_errstat = st;
        return r;
    }
    void save(const char *name)
    {
        // writecon only adds values to an element that is already open; starting and ending it is
        // done here.
        ASSERT_EQ(f_storestart(h, LAY_NETCLASS, name, 1), 0);
        ASSERT_EQ(writecon(h), 0) << d_errstat;
        ASSERT_EQ(f_end(h), 0);
    }
    // Returns the whole raw record, header included, so callers either replace the name in it or
    // compare only its tail.
    std::vector<uint8_t> values(const char *name)
    {
        std::vector<uint8_t> r = rawrecord(h, LAY_NETCLASS, name);
        return r;
    }
};

// The packager's netlist: two nets (one with every tag, one with none), a
// part with every tag and pins with and without tags, a part without pins.
static void packaged(Hand &w)
{
    // A leading 3 announces the tagged form. After it each record starts with 1 for a net or 2 for
    // a part, and 0 in that place ends the stream.
    w.i(3);
    // Net name and number, then tags up to a 0: 1 is the priority, 2 the distance, 4 an attribute
    // as name and value.
    w.i(1), w.s("gnd"), w.i(4);
    w.open(1), w.i(2), w.close();
    w.open(2), w.d(8.5), w.close();
    w.open(4), w.s("strom"), w.s("2a"), w.close();
    w.i(0);
    w.i(1), w.s("sig"), w.i(0), w.i(0);
    // Part name, macro and pin count, then the part's tags up to a 0. Numbers mean other things
    // than for a net: 1 is pkgval, 2 partnum, 3 an attribute, 4 the alternatives led by their
    // count. The order 1, 2, 4, 3 has to match the writer's, or the saved copy would differ.
    w.i(2), w.s("ic1"), w.s("dil8"), w.i(3);
    w.open(1), w.i(7), w.close();
    w.open(2), w.i(12), w.close();
    w.open(4), w.i(2), w.s("so8"), w.s("plcc8"), w.close();
    w.open(3), w.s("wert"), w.s("lm358"), w.close();
    w.i(0);
    // Pins follow the part's tags: name, net number, then the pin's own tags. 2 carries the five
    // swap values, 3 the two ident values, 1 the width and 4 an attribute.
    w.s("1"), w.i(4);
    w.open(2), w.i(1), w.i(-1), w.i(3), w.i(-1), w.i(-1), w.close();
    w.open(3), w.i(5), w.i(-1), w.close();
    w.open(1), w.d(20.0), w.close();
    w.open(4), w.s("typ"), w.s("in"), w.close();
    w.i(0);
    w.s("2"), w.i(0), w.i(0);
    // Net number -1 is a pin on no net, unlike pin "2", which is on net 0.
    w.s("3"), w.i(-1), w.i(0);
    w.i(2), w.s("r1"), w.s("so8"), w.i(0), w.i(0);
    w.i(0);
}

TEST_F(NetFile, HandWrittenElementLoadsAndSavesBackByteIdentical)
{
    store("board", packaged);
    ASSERT_EQ(load("board"), 0) << d_errstat;
    ASSERT_EQ(ctreen, 2);
    EXPECT_EQ(ctreel[0]->priority, 2);
    EXPECT_EQ(ctreel[0]->mindist, 8.5f);
    EXPECT_EQ(ctreel[0]->aldirty, 1);
    EXPECT_EQ(ctreel[0]->airline, -1);
    EXPECT_EQ(maxctreerdist, 8.5);
    // Net numbers are not list positions: "gnd" has number 4 at index 0, "sig" number 0 at index
    // 1.
    EXPECT_EQ(l_gettreeidx(4), 0);
    EXPECT_EQ(l_gettreeidx(0), 1);
    ASSERT_EQ(cpartn, 2);
    lay_con_part *p = cpartl[0];
    EXPECT_EQ(p->pkgval, 7);
    EXPECT_EQ(p->partnum, 12);
    EXPECT_EQ(p->work, 0);
    ASSERT_EQ(p->altn, 2);
    // Alternatives are kept as indexes into the shared name list caltphl, not as strings.
    EXPECT_STREQ(caltphl[p->alts[1]], "plcc8");
    EXPECT_STREQ(static_cast<lay_macro_header *>(pooll[p->macro]->data)->name, "dil8");
    // Only ic1 is placed on "dil8"; r1 uses "so8".
    EXPECT_EQ(pooll[p->macro]->refs, 1);
    ASSERT_EQ(p->pinn, 3);
    EXPECT_EQ(p->pins[0]->netnum, 4);
    EXPECT_EQ(p->pins[0]->swap[2], 3);
    EXPECT_EQ(p->pins[0]->ident[0], 5);
    EXPECT_EQ(p->pins[0]->width, 20.0f);
    EXPECT_EQ(p->pins[0]->pinref, -1);
    EXPECT_EQ(p->pins[2]->netnum, -1);
    EXPECT_EQ(p->pins[2]->swap[0], -1);
    const char *v;
    EXPECT_EQ(l_findpartattr(0, "wert", &v), 0);
    EXPECT_STREQ(v, "lm358");
    EXPECT_EQ(l_findtreeattr(0, "strom", &v), 0);
    EXPECT_EQ(cpartl[1]->pinn, 0);

    save("copy");
    std::vector<uint8_t> a = values("board"), b = values("copy");
    // The headers differ only in the name.
    std::vector<uint8_t> ha, hb;
    // The names are encoded as the file stores them, so the search covers the complete stored
    // string and the differing lengths of "board" and "copy" don't matter.
    appendstr(ha, "board");
    appendstr(hb, "copy");
    auto at = std::search(a.begin(), a.end(), ha.begin(), ha.end());
    ASSERT_NE(at, a.end());
    a.erase(at, at + ha.size());
    a.insert(at, hb.begin(), hb.end());
    EXPECT_EQ(a, b);
}

TEST_F(NetFile, OlderUntaggedFormLoads)
{
    // Without the leading 3 the first value is already a record code, here 1 for a net.
    store("old", [](Hand &w) {
        // -2 in place of the net number says that more values follow: number 6, priority 3,
        // distance 4.0. For the pin below it is net 6 and width 12.0. Any other number stands
        // alone, as for "vcc".
        w.i(1), w.s("gnd"), w.i(-2), w.i(6), w.i(3), w.d(4.0);
        w.i(1), w.s("vcc"), w.i(1);
        w.i(2), w.s("ic1"), w.s("dil8"), w.i(2);
        w.s("1"), w.i(-2), w.i(6), w.d(12.0);
        w.s("2"), w.i(1);
        w.i(0);
    });
    ASSERT_EQ(load("old"), 0) << d_errstat;
    ASSERT_EQ(ctreen, 2);
    EXPECT_EQ(ctreel[0]->treenum, 6);
    EXPECT_EQ(ctreel[0]->priority, 3);
    EXPECT_EQ(ctreel[0]->mindist, 4.0f);
    EXPECT_EQ(ctreel[1]->treenum, 1);
    EXPECT_EQ(ctreel[1]->mindist, 0.0f);
    ASSERT_EQ(cpartn, 1);
    EXPECT_EQ(cpartl[0]->pins[0]->netnum, 6);
    EXPECT_EQ(cpartl[0]->pins[0]->width, 12.0f);
    EXPECT_EQ(cpartl[0]->pins[1]->netnum, 1);
    EXPECT_EQ(cpartl[0]->pkgval, -1);

    // Saved, it is the tagged form.
    save("new");
    ASSERT_EQ(load("new"), 0);
    EXPECT_EQ(ctreel[0]->priority, 3);
    EXPECT_EQ(cpartl[0]->pins[0]->width, 12.0f);
}

TEST_F(NetFile, OldElementFormatLoads)
{
    // Format 0: class, untagged name, no references, -1, untagged values.
    std::vector<uint8_t> b;
    appendint(b, LAY_NETCLASS);
    b.insert(b.end(), {'o', 0});
    appendint(b, -1);
    // Net "n1" with number 9, then part "c1" on macro "m" with one pin "1" on net 9, and the
    // closing 0. Strings are bare characters with a zero byte, without a tag byte.
    appendint(b, 1);
    b.insert(b.end(), {'n', '1', 0});
    appendint(b, 9);
    appendint(b, 2);
    b.insert(b.end(), {'c', '1', 0, 'm', 0});
    appendint(b, 1);
    b.insert(b.end(), {'1', 0});
    appendint(b, 9);
    appendint(b, 0);
    writeraw(h, LAY_NETCLASS, "o", b);
    ASSERT_EQ(load("o"), 0) << d_errstat;
    EXPECT_STREQ(ctreel[0]->name, "n1");
    EXPECT_EQ(cpartl[0]->pins[0]->netnum, 9);
}

TEST_F(NetFile, WhatIsWrittenAndInWhichOrder)
{
    // Thresholds, unset values, and attributes in chain order.
    lay_con_tree *t1 = nf_tree("a", 0);
    // 0.01 is still left out and 0.011 is written, so net "a" gets no tag and "b" gets tag 2. The
    // pin widths below test the same limit.
    t1->mindist = 0.01f;
    lay_con_tree *t2 = nf_tree("b", 1);
    t2->mindist = 0.011f;
    nf_endtrees();
    lay_con_part *p = nf_part("ic1", "m", {{"1", 0}, {"2", 1}});
    p->pins[0]->width = 0.01f;
    p->pins[1]->width = 0.011f;
    // One set value brings out the whole group: ident is written as -1, 3. A swap value of 0
    // counts as set, since only -1 means none.
    p->pins[1]->ident[1] = 3;
    p->pins[1]->swap[4] = 0;
    // The later attribute comes first in the chain, so "b" is expected before "a" in the stream.
    ASSERT_EQ(li_addpartattr(p, "a", "1"), 0);
    ASSERT_EQ(li_addpartattr(p, "b", "2"), 0);
    // A part whose macro is not a macro header is left out.
    lay_con_part *q = nf_part("ic2", "m", {});
    // The part gives up its reference to the macro before the field is overwritten; otherwise the
    // count would stay one too high.
    l_poolrel(q->macro);
    q->macro = lf_drill();
    li_endparts();
    save("w");

    std::vector<uint8_t> want;
    auto i = [&](int v) { appendint(want, v); };
    auto s = [&](const char *v) { appendstr(want, v); };
    // A real is expected as its tag byte and the four bytes of a float, highest byte first.
    auto d = [&](float v) {
        uint32_t u;
        memcpy(&u, &v, 4);
        want.insert(want.end(), {F_TAG_REAL, uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
    };
    const uint8_t op = F_TAG_OPSECT, cl = F_TAG_CLSECT;
    i(3);
    i(1), s("a"), i(0), i(0);
    i(1), s("b"), i(1), i(2), want.push_back(op), d(0.011f), want.push_back(cl), i(0);
    i(2), s("ic1"), s("m"), i(2);
    i(3), want.push_back(op), s("b"), s("2"), want.push_back(cl);
    i(3), want.push_back(op), s("a"), s("1"), want.push_back(cl);
    i(0);
    s("1"), i(0), i(0);
    s("2"), i(1);
    i(2), want.push_back(op), i(-1), i(-1), i(-1), i(-1), i(0), want.push_back(cl);
    i(3), want.push_back(op), i(-1), i(3), want.push_back(cl);
    i(1), want.push_back(op), d(0.011f), want.push_back(cl);
    i(0);
    i(0);
    std::vector<uint8_t> got = values("w");
    // Guards the subtraction below, which would otherwise reach before the start of the record.
    // Only the tail is compared, because the header comes first.
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<uint8_t>(got.end() - want.size(), got.end()), want);
}

TEST_F(NetFile, RenamedPartsOfANetlistWithoutNetsAreKept)
{
    store("n", [](Hand &w) {
        w.i(3);
        w.i(2), w.s("c1"), w.s("m"), w.i(0), w.i(0);
        w.i(2), w.s("r1"), w.s("m"), w.i(0), w.i(0);
        w.i(0);
    });
    ASSERT_EQ(load("n"), 0);
    EXPECT_EQ(ctreen, 0);
    EXPECT_EQ(l_hascon(), 1);
    // The result identifies the recorded change and is what conlchange needs to apply it to the
    // netlist.
    int ren = nf_change(1, -1, lf_nref("r1"), lf_nref("a1"), LAY_CHG_RENAME);
    ASSERT_EQ(conlchange(ren), 0);
    save("n");
    ASSERT_EQ(load("n"), 0);
    // a1 is expected ahead of c1, although the record it was renamed from came second.
    EXPECT_EQ(nf_partnames(), (std::vector<std::string>{"a1", "c1"}));
}

TEST_F(NetFile, PartWithAMissingMacroIsKeptAndWrittenBack)
{
    store("n", [](Hand &w) {
        w.i(3);
        w.i(2), w.s("ic1"), w.s("fehlt"), w.i(1), w.i(0);
        w.s("1"), w.i(-1), w.i(0);
        w.i(0);
    });
    ASSERT_EQ(load("n"), 0);
    // The macro can't be had, so the pins stay unbound with pinref -1, but the part itself remains
    // and is saved.
    EXPECT_EQ(l_setconpinpool(0), -1);
    EXPECT_EQ(cpartl[0]->pins[0]->pinref, -1);
    save("m");
    std::vector<uint8_t> a = values("n"), b = values("m");
    EXPECT_EQ(std::vector<uint8_t>(a.end() - 20, a.end()), std::vector<uint8_t>(b.end() - 20, b.end()));
}

// A netlist with one net and one part, with a fault at a chosen place.
struct Damage {
    const char *what;
    // Value expected in d_errstat after the failed load.
    int status;
    void (*write)(Hand &);
};

TEST_F(NetFile, DamagedStreamsGiveAStatus)
{
    // DDB_EDAMAGED is expected for values out of range, DDB_ETYPE mostly for a value of the wrong
    // kind, DDB_EEND when the data runs out. The pin count of 100000000 must end in DDB_EEND, so
    // the load has to fail on the missing second pin and not on memory for the count.
    const Damage cases[] = {
        {"net tag above 4", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(1), w.s("n"), w.i(0), w.open(5), w.i(1), w.close(); }},
        {"negative net tag", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(1), w.s("n"), w.i(0), w.i(-1); }},
        {"part tag above 4", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(0), w.i(9); }},
        {"pin tag above 4", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(1), w.i(0), w.s("1"), w.i(0), w.i(5); }},
        {"second alternatives", DDB_ETYPE, [](Hand &w) {
             // The first list is empty, yet a second one is still refused.
             w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(0);
             w.open(4), w.i(0), w.close(), w.open(4), w.i(1), w.s("x"), w.close(), w.i(0), w.i(0);
         }},
        {"negative alternative count", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(0), w.open(4), w.i(-1), w.close(); }},
        {"negative pin count", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(-1), w.i(0), w.i(0); }},
        {"end other than 0", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(1), w.s("n"), w.i(0), w.i(0), w.i(7); }},
        {"name of 41 characters", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(1), w.s("nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"), w.i(0), w.i(0), w.i(0); }},
        {"pin count beyond the pins", DDB_EEND, [](Hand &w) { w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(100000000), w.i(0), w.s("1"), w.i(0), w.i(0); }},
        {"stream ends in a net", DDB_EEND, [](Hand &w) { w.i(3), w.i(1), w.s("n"); }},
        {"real for a number", DDB_ETYPE, [](Hand &w) { w.i(3), w.i(1), w.s("n"), w.d(1.0), w.i(0), w.i(0); }},
        {"old form, real for a net", DDB_ETYPE, [](Hand &w) { w.i(1), w.s("n"), w.i(-2), w.i(1), w.i(0), w.s("x"), w.i(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store("bad", c.write);
        EXPECT_EQ(load("bad"), -1);
        EXPECT_EQ(d_errstat, c.status);
    }
}

TEST_F(NetFile, DamageIsReportedWithThePlaceThatFoundIt)
{
    std::string places[2];
    const Damage cases[] = {
        {"negative pin count", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(2), w.s("p"), w.s("m"), w.i(-1), w.i(0), w.i(0); }},
        {"end other than 0", DDB_EDAMAGED, [](Hand &w) { w.i(3), w.i(1), w.s("n"), w.i(0), w.i(0), w.i(7); }},
    };
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(cases[i].what);
        // Cleared so that a place left by the previous case can't pass for this one.
        d_damwhere = "";
        store("bad", cases[i].write);
        EXPECT_EQ(load("bad"), -1);
        places[i] = d_damwhere;
        EXPECT_NE(places[i].find("layphys.cpp:"), std::string::npos) << places[i];
    }
    // Both faults give the same status; only the place tells them apart.
    EXPECT_NE(places[0], places[1]);
}

TEST_F(NetFile, RunningOutOfMemoryWhileReadingIsStatus1)
{
    store("board", packaged);
    // Each round lets one more allocation succeed before the next fails, so every allocation of
    // the load fails once, until a load gets through.
    for (long limit = 0;; limit++) {
        SCOPED_TRACE(limit);
        delcon();
        l_purgepool();
        ASSERT_EQ(f_search(h, LAY_NETCLASS, "board"), 0);
        // Set only after the search, so that just readcon's allocations are counted, and lifted
        // again before f_end.
        m_setfaillimit(limit);
        int r = readcon(h);
        int st = d_errstat;
        m_setfaillimit(-1);
        f_end(h);
        if (r == 0)
            break;
        EXPECT_EQ(st, DDB_ENOMEM);
        // Stops the test if loading never succeeds, however many allocations are allowed.
        ASSERT_LT(limit, 200);
    }
    // The load that got through must be complete in spite of the failed ones before it.
    EXPECT_EQ(cpartn, 2);
}
