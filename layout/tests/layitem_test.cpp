// Layout item stream: golden byte streams of every record code read back and
// written out byte for byte, the reader's special fields, and damaged
// streams.
#include "layout/tests/netfix.h"

#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"
#include "layout/layitem.h"
#include "layout/layrule.h"
#include "layout/rules/rulesys.h"
#include "layout/rules/rulesys_int.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Refs = std::vector<std::pair<int32_t, std::string>>;

// Byte builder of element streams.
struct B {
    // The bytes built so far. The builders append here and return the object, so a record reads as
    // one chain in stream order.
    Bytes b;
    // The encoding has variable length: f_encint fills at most F_MAXINTLEN bytes and returns how
    // many it used, and just those are appended.
    B &i(int32_t v)
    {
        uint8_t t[F_MAXINTLEN];
        int n = f_encint(t, v);
        b.insert(b.end(), t, t + n);
        return *this;
    }
    // A real is its tag and the four bytes of the float, highest byte first whatever the host
    // order. For 1.0f the bits are 0x3F800000, so the bytes after the tag are 3F 80 00 00.
    B &r(float v)
    {
        uint32_t u;
        memcpy(&u, &v, 4);
        b.push_back(F_TAG_REAL);
        for (int k = 3; k >= 0; k--)
            b.push_back(static_cast<uint8_t>(u >> (8 * k)));
        return *this;
    }
    // The terminating zero is part of the stream. The loop tests after writing, so an empty string
    // still gives the tag and one zero byte.
    B &s(const char *str)
    {
        b.push_back(F_TAG_STR);
        do
            b.push_back(static_cast<uint8_t>(*str));
        while (*str++);
        return *this;
    }
    // The index counts from 0 in the reference list given to header(): with {102, "via1"}, {101,
    // "dip8"}, ref(1) means dip8.
    B &ref(int32_t index)
    {
        b.push_back(F_TAG_REF);
        uint8_t t[F_MAXINTLEN];
        int n = f_encint(t, index);
        b.insert(b.end(), t, t + n);
        return *this;
    }
    // Points are written here as {x, y, type}, but the stream holds the type first: {5, 5, 1}
    // becomes integer 1, real 5, real 5. A point must have all three values, as it[2] is read
    // unchecked.
    B &pts(std::initializer_list<std::initializer_list<float>> p)
    {
        for (auto &q : p) {
            auto it = q.begin();
            i(static_cast<int>(it[2]));
            r(it[0]);
            r(it[1]);
        }
        return *this;
    }
    // The workspace that starts the body outside class 150: lower corner (0, 0), upper corner
    // (1000, 800), origin (0, 0), in the order load() reads them.
    B &ws() { return r(0).r(0).r(1000).r(800).r(0).r(0); }
};

// Builds the record head that the file layer is expected to write for an element. The date comes
// from kFixedTime, which SetUp also gives to f_setclock, so saved and hand-made heads can be
// compared byte by byte.
Bytes header(int32_t cls, const char *name, const Refs &refs)
{
    B h;
    h.i(-1).i(F_FORMAT).i(cls).s(name);
    struct tm tm;
    time_t t = kFixedTime;
    localtime_r(&t, &tm);
    // struct tm counts months from 0 and years from 1900, while the stream holds calendar values,
    // hence the two additions.
    for (int v : {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900})
        h.i(v);
    // The order of these pairs matters: ref() indexes into it, and roundtrip() expects the writer
    // to list the references in the same order.
    for (const auto &r : refs)
        h.i(r.first).s(r.second.c_str());
    // A class of -1 ends the reference list, also when the list is empty.
    h.i(-1);
    return h.b;
}

// Fixture with one open file, nets, rules and a fixed clock. Its load() and save() drive the item
// reader and writer as the element code would, and put() and raw() go around them to reach the
// record bytes.
class LayItem : public NetModel {
protected:
    TestDir dir;
    int h = -1;
    void SetUp() override
    {
        m_setfaillimit(-1);
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookrules();
        l_initlay();
        li_inititem();
        f_setclock(kFixedTime);
        h = f_open(dir.file("lay.ddb").c_str(), 2);
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        f_close(h);
        f_reset();
        f_setclock(-1);
        // The tests set planclass to the class they work in. It is a global that outlives the
        // fixture, so it is put back here.
        planclass = -1;
        delcon();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        li_inititem();
        // Not every test brings the rule system up, so it is ended only when its flag says it is
        // running.
        if (rl_initdone)
            rl_term();
    }

    // Writes head and body as one raw record without using the item writer, so malformed bodies
    // reach the reader unchanged.
    void put(int32_t cls, const char *name, const Refs &refs, const Bytes &body)
    {
        Bytes rec = header(cls, name, refs);
        rec.insert(rec.end(), body.begin(), body.end());
        writeraw(h, cls, name, rec);
    }

    Bytes raw(int32_t cls, const char *name) { return rawrecord(h, cls, name); }

    // Reads an element the way the element load does: every item appended
    // to the figure list with its fixed flag, the rule context following.
    // Returns the last reader result (-2 at the end) and the items made.
    int load(int32_t cls, const char *name, std::vector<int> *items = nullptr, int merge = 0,
             double xo = 0, double yo = 0)
    {
        // The results -100 and -101 lie apart from the reader's own, so a failed expectation shows
        // whether the search, the workspace or an item went wrong.
        if (f_search(h, cls, name) != 0)
            return -100;
        // Class 150 records start with their first item; reading six reals there would eat into
        // it.
        if (cls != 150) {
            double v[6];
            for (double &x : v)
                if (f_loaddbl(h, &x) != 0)
                    return -101;
            // A merge reads past the workspace of the incoming element but keeps the one of the
            // loaded layout.
            if (!merge) {
                cp.wslx = v[0];
                cp.wsly = v[1];
                cp.wsux = v[2];
                cp.wsuy = v[3];
                cp.wsox = v[4];
                cp.wsoy = v[5];
            }
        }
        // A rule record gives no hint of its owner; this context does. Before the first item it is
        // the element, right after an item that figure, and after a record without an item nobody.
        li_rulectx = LI_RULEELEM;
        int r;
        for (;;) {
            r = cls == 150 ? loadpitem(h, xo, yo, merge) : loaditem(h, xo, yo, merge, 0);
            // LI_NOITEM is negative too but means that a record was consumed without making an
            // item, so reading goes on. Other negative results are the end or an error.
            if (r < 0 && r != LI_NOITEM)
                break;
            if (r >= 0) {
                // A plain load appends, which keeps stream order and lets save() reproduce the
                // bytes. A merge must sort the new items among those present, so l_flinsptr picks
                // the place.
                lay_figure_node *n = merge ? l_creafiglist(l_flinsptr(r), r)
                                           : l_creafiglist(figlend, r);
                EXPECT_NE(n, nullptr);  // the node holds the reader's count now
                if (li_itemfixed)
                    n->flags |= LAY_FL_FIXED;
                if (items)
                    items->push_back(r);
                li_rulectx = LI_RULEFIG;
            } else {
                li_rulectx = LI_RULENONE;
            }
        }
        f_end(h);
        return r;
    }

    // Writes the loaded element the way the element save does.
    void save(int32_t cls, const char *name)
    {
        ASSERT_EQ(f_storestart(h, cls, name, 1), 0);
        if (cls != 150) {
            for (double v : {cp.wslx, cp.wsly, cp.wsux, cp.wsuy, cp.wsox, cp.wsoy})
                ASSERT_EQ(f_storedbl(h, v), 0);
            // Index -1 names no pool entry. The call stands between workspace and items, where the
            // golden streams hold their element-wide records.
            ASSERT_EQ(storeitem(h, -1, -1, 0), 0);
        }
        clrrtidx();
        // The whole figure list is offered to either writer, which leaves out what does not belong
        // in its class. After the class 150 load below the list has 12 figures, yet that record
        // must hold three.
        for (lay_figure_node *n = figlist; n; n = n->next) {
            int fixed = n->flags & LAY_FL_FIXED;
            if (cls == 150)
                ASSERT_EQ(storepitem(h, n->poolidx, n->ruleobj, fixed), 0);
            else
                ASSERT_EQ(storeitem(h, n->poolidx, n->ruleobj, fixed), 0);
        }
        // Code 0 closes the item stream, like the i(0) that ends the golden bodies.
        ASSERT_EQ(f_storeint(h, 0), 0);
        ASSERT_EQ(f_end(h), 0);
    }

    // Loads (cls, "in") from the golden bytes, saves it as (cls, "out") and
    // expects the same record bytes apart from the name.
    void roundtrip(int32_t cls, const Refs &refs, const Bytes &body)
    {
        put(cls, "in", refs, body);
        ASSERT_EQ(load(cls, "in"), LI_ENDITEMS) << d_errstat;
        // The reader leaves the font name in li_reqfont and this fixture loads no font, so the
        // name is copied by hand for the writer to find.
        strcpy(fontname, li_reqfont);      // the font the load would load
        save(cls, "out");
        Bytes want = header(cls, "out", refs);
        want.insert(want.end(), body.begin(), body.end());
        Bytes got = raw(cls, "out");
        // k ends as the length of the common start, so a mismatch is reported by position. If the
        // output is the wanted bytes plus a tail, k still equals want.size(), and the second check
        // catches it.
        size_t k = 0;
        while (k < got.size() && k < want.size() && got[k] == want[k])
            k++;
        EXPECT_EQ(k, want.size()) << "first difference at byte " << k << " of " << want.size();
        EXPECT_EQ(got.size(), want.size());
    }

    // The cast is unchecked: the caller must know that the entry's type matches T.
    template <class T> T *rec(int idx) { return static_cast<T *>(pooll[idx]->data); }
};

// Copies the rule names of an object into strings before the name array is freed. A failed lookup
// gives an empty list, so it looks the same as an object without rules.
std::vector<std::string> rulesof(int objclass, int id)
{
    const char **names;
    int n;
    std::vector<std::string> v;
    if (rl_getobjrules(objclass, id, &names, &n) != 0)
        return v;
    for (int k = 0; k < n; k++)
        v.push_back(names[k]);
    m_free(names);
    return v;
}

}   // namespace

// A layout with every code of classes 100 to 103 that a layout keeps, and
// its class 150 element with vias and traces.
TEST_F(LayItem, GoldenLayoutStreamsReadBackAndWriteOutIdentically)
{
    nf_tree("gnd", 5);
    nf_tree("vcc", 7);
    nf_endtrees();
    planclass = 100;
    li_initpspool();
    B b;
    b.ws();
    b.i(31).i(1).s("fine");                                     // element rules
    b.i(32).i(3);
    // Twelve net names, one per power layer, with an empty one for a layer without a net: slot 0
    // reads back as -1. Two names here and ten from the loop make up the count.
    b.i(33).i(12).s("").s("vcc");
    for (int k = 2; k < 12; k++)
        b.s("");
    b.i(34).i(3).r(8).r(9).r(10);
    b.i(35).s("std");
    b.i(46).i(7);
    b.i(4).i(0).ref(0);                                         // via type
    // Makes no figure of its own. The reader holds it for the named reference that follows and
    // hangs it on that entry as its sub.
    b.i(7).i(0).r(1).r(2).r(0.5f).r(3).i(1);                    // name placement
    b.i(6).s("ic1").r(100).r(200).r(1.5f).i(2).i(1).ref(1);     // named, long
    b.i(31).i(2).s("a").s("b");                                 // its rules
    b.i(3).s("ic2").r(10).r(20).r(0).ref(1);                    // named, short
    b.i(16).i(4).i(1).i(4).s("gnd").pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // Like the name placement, a hatch line comes ahead of its owner: it ends up as the sub of the
    // polygon in the next record, not of the one before.
    b.i(21).i(2).i(1).r(0.5f).i(-1).pts({{0, 1, 0}, {10, 1, 0}});  // hatch line
    // The type field also carries mirvis above its low eight bits: 8 | (2 << 8) is 520, read back
    // as type 8 and mirvis 2.
    b.i(16).i(4).i(1).i(8 | (2 << 8)).pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    b.i(16).i(3).i(1030).i(5).pts({{0, 0, 0}, {5, 5, 0}, {0, 5, 0}});   // open line
    b.i(16).i(4).i(768).i(9).s("").pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    // The last field packs several values: 1 | (1 << 1) | 32 is 35, and mode 1 comes from the
    // second bit. With 32 set, the text keeps its lower case letters.
    b.i(18).s("Mixed").r(1).r(2).r(0.25f).r(1.5f).i(1024).i(1 | (1 << 1) | 32);
    b.i(19 | 64).r(5).r(6).r(0.8f).i(2);                        // fixed drill
    b.i(0);
    roundtrip(100, {{102, "via1"}, {101, "dip8"}}, b.b);

    // What the reader made of it.
    EXPECT_EQ(cp.toplayer, 3);
    EXPECT_EQ(cp.powlaynet[0], -1);
    // The two net fields use different numbers: vcc was made with 7 but its layer holds 1, while
    // the gnd polygon below holds 5, the number given to nf_tree.
    EXPECT_EQ(cp.powlaynet[1], 1);
    EXPECT_EQ(chktcdist, 9);
    EXPECT_STREQ(li_reqfont, "std");
    EXPECT_EQ(li_convcode, 7);
    EXPECT_EQ(rulesof(RL_OBJELEM, 0), (std::vector<std::string>{"fine"}));
    std::vector<lay_figure_node *> nodes = lf_figlist();
    // Via type, two parts, four polygons, text and drill. The element-wide records, the name
    // placement and the hatch line add no figures.
    ASSERT_EQ(nodes.size(), 9u);
    EXPECT_EQ(pooll[nodes[0]->poolidx]->type, LAY_PT_INTREF);
    int ic1 = nodes[1]->poolidx;
    EXPECT_STREQ(rec<lay_named_ref>(ic1)->name, "ic1");
    EXPECT_EQ(pooll[pooll[ic1]->sub]->type, LAY_PT_NAMEPLC);
    EXPECT_EQ(l_getrefmac(ic1), l_getrefmac(nodes[2]->poolidx));
    // Both parts refer to dip8, so they share one macro entry with a count of two.
    EXPECT_EQ(pooll[l_getrefmac(ic1)]->refs, 2);
    EXPECT_EQ(rulesof(-1, nodes[1]->ruleobj), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rec<lay_poly_rec>(nodes[3]->poolidx)->net, 5);
    EXPECT_EQ(rec<lay_poly_rec>(nodes[4]->poolidx)->mirvis, 2);
    EXPECT_EQ(pooll[pooll[nodes[4]->poolidx]->sub]->type, LAY_PT_PATH);
    EXPECT_EQ(rec<lay_text_rec>(nodes[7]->poolidx)->mode, 1);
    EXPECT_STREQ(rec<lay_text_rec>(nodes[7]->poolidx)->text, "Mixed");
    EXPECT_EQ(nodes[8]->flags & LAY_FL_FIXED, LAY_FL_FIXED);
    EXPECT_EQ(nodes[7]->flags & LAY_FL_FIXED, 0);

    B p;
    // In class 150 a via record has its net number just before the reference, here 5; the same
    // code in the part stream below has no such field.
    p.i(2).r(50).r(60).r(0).i(5).ref(0);                        // via, short
    p.i(31).i(1).s("via_rule");
    p.i(5 | 64).r(70).r(80).r(1).i(-6).i(0).i(-1).ref(0);       // via, long, fixed
    p.i(17).i(3).i(2).r(12).i(7).pts({{0, 0, 0}, {5, 5, 1}, {10, 0, 0}});
    p.i(0);
    // This load adds to the nine figures already there, so the new ones are nodes 9 to 11.
    roundtrip(150, {{102, "via1"}}, p.b);
    nodes = lf_figlist();
    ASSERT_EQ(nodes.size(), 12u);
    EXPECT_EQ(rec<lay_unnamed_ref>(nodes[9]->poolidx)->net, 5);
    EXPECT_EQ(rec<lay_unnamed_ref>(nodes[10]->poolidx)->layer, -6);
    EXPECT_EQ(rulesof(-1, nodes[9]->ruleobj), (std::vector<std::string>{"via_rule"}));
    // A layout keeps its vias and traces out of its own element.
    save(100, "again");
    // The heads differ in the element name, so only the last 40 bytes are compared. A via or trace
    // written after the drill would shift them.
    Bytes again = raw(100, "again");
    Bytes first = raw(100, "out");
    EXPECT_EQ(Bytes(again.end() - 40, again.end()), Bytes(first.end() - 40, first.end()));
}

// A part: unnamed references, paths and pins, which a layout would not keep
// in its own element.
TEST_F(LayItem, GoldenPartStreamReadsBackAndWritesOutIdentically)
{
    planclass = 101;
    B b;
    b.ws();
    b.i(2).r(0).r(0).r(0).ref(0);
    b.i(5).r(5).r(0).r(0).i(1).i(1).ref(0);
    b.i(3).s("1").r(0).r(100).r(0).ref(1);
    b.i(6 | 64).s("2").r(0).r(200).r(3.14159f).i(0).i(1).ref(1);
    b.i(17).i(2).i(1024).r(2.5f).i(-1).pts({{0, 0, 0}, {50, 50, 0}});
    b.i(18).s("$").r(1).r(2).r(0).r(1).i(1024).i(2 | 32);
    b.i(0);
    roundtrip(101, {{103, "pad"}, {102, "ps"}}, b.b);
    EXPECT_EQ(lf_figlist().size(), 6u);
}

TEST_F(LayItem, SpecialFieldsOfTheReader)
{
    planclass = 100;
    B b;
    b.ws();
    // A net name that is not in the net list: the area is kept, but as type 1 with net -1.
    b.i(16).i(4).i(1).i(4).s("nowhere").pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    b.i(17).i(1).i(1).r(1).i(-1).pts({{0, 0, 0}});                  // one point
    b.i(17).i(2).i(-4).r(1).i(-1).pts({{0, 0, 0}, {1, 1, 0}});      // airline
    // A refused point (a centre after a centre): the polygon goes, the
    // stream stays in step.
    b.i(16).i(5).i(1).i(1).pts({{0, 0, 0}, {5, 0, 1}, {5, 5, 2}, {0, 5, 0}, {9, 9, 0}});
    // Without bit 32 the text is turned to upper case and gets mode 1, although the mode bit is 0.
    // Layer -3 becomes 1025, as for the polygon in the next record.
    b.i(18).s("abc").r(0).r(0).r(0).r(1).i(-3).i(0);                // older text
    b.i(16).i(3).i(-3).i(6).pts({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    b.i(16).i(3).i(1).i(0).pts({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});      // type 0
    b.i(16).i(3).i(1).i(1).pts({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});      // collinear
    b.i(19).r(1).r(1).r(1).i(0);
    b.i(0);
    put(100, "sp", {}, b.b);
    std::vector<int> items;
    ASSERT_EQ(load(100, "sp", &items), LI_ENDITEMS) << d_errstat;
    // Nine records leave four items: the first polygon, the text, the polygon from layer -3 and
    // the drill. The others are read to their end and dropped.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(rec<lay_poly_rec>(items[0])->ptype, 1);
    EXPECT_EQ(rec<lay_poly_rec>(items[0])->net, -1);
    EXPECT_STREQ(rec<lay_text_rec>(items[1])->text, "ABC");
    EXPECT_EQ(rec<lay_text_rec>(items[1])->layer, 1025);
    EXPECT_EQ(rec<lay_text_rec>(items[1])->mode, 1);
    EXPECT_EQ(rec<lay_poly_rec>(items[2])->layer, 1025);
    EXPECT_EQ(pooll[items[3]]->type, LAY_PT_DRILL);
}

TEST_F(LayItem, MergeShiftsDropsASecondOutlineAndRenamesTakenParts)
{
    B b;
    b.ws();
    b.i(16).i(4).i(1024).i(3).pts({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    b.i(4).i(0).ref(0);
    b.i(3).s("ic1").r(1).r(2).r(0).ref(1);
    b.i(0);
    put(100, "m", {{102, "via"}, {101, "dip"}}, b.b);
    std::vector<int> items;
    ASSERT_EQ(load(100, "m", &items), LI_ENDITEMS);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(load(100, "m", &items, 1, 100, 50), LI_ENDITEMS);
    // The list is not cleared between the loads, so three plus one means the merge made just the
    // part. The outline and the via type, both present already, give no second item.
    ASSERT_EQ(items.size(), 4u);
    lay_named_ref *r = rec<lay_named_ref>(items[3]);
    // ic1 is taken, so the newcomer becomes #c1. Its position (1, 2) moves by the offset (100, 50)
    // to (101, 52).
    EXPECT_STREQ(r->name, "#c1");
    EXPECT_EQ(r->x, 101);
    EXPECT_EQ(r->y, 52);
    lf_checkorder();
}

TEST_F(LayItem, DamagedStreamsGiveTheirStatus)
{
    // Expected statuses: 6 for a value out of range or out of place, 8 for a field of the wrong
    // type, DDB_EEND for a record that stops early. The huge point counts must also give DDB_EEND,
    // not the out-of-memory status 1.
    const struct {
        const char *what;
        int cls;
        Bytes body;
        int status;
    } cases[] = {
        {"unknown code", 101, B().ws().i(45).b, 6},
        {"unknown code with fixed bit", 101, B().ws().i(47 | 64).b, 6},
        {"point count 0", 101, B().ws().i(16).i(0).i(1).i(1).b, 6},
        {"path count -1", 101, B().ws().i(17).i(-1).i(1).r(1).i(-1).b, 6},
        {"placement before a copper area", 101,
         B().ws().i(7).i(0).r(0).r(0).r(0).r(1).i(0).i(16).i(3).i(1).i(1)
             .pts({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).b, 6},
        {"placement before the end", 101, B().ws().i(7).i(0).r(0).r(0).r(0).r(1).i(0).i(0).b, 6},
        {"13 power layer nets", 100, B().ws().i(33).i(13).b, 6},
        {"clearances not 3", 100, B().ws().i(34).i(2).r(1).r(1).b, 6},
        {"negative rule count", 101, B().ws().i(31).i(-2).b, 6},
        {"polygon in class 150", 150, B().i(16).i(3).i(1).i(1).b, 6},
        {"name placement in class 150", 150, B().i(7).b, 6},
        {"truncated record", 101, B().ws().i(19).r(1).r(2).b, DDB_EEND},
        {"truncated polygon", 101, B().ws().i(16).i(1000000).i(1).i(1).i(0).r(1).b, DDB_EEND},
        {"truncated path", 101, B().ws().i(17).i(2000000000).i(1).r(1).i(1).i(0).r(1).b,
         DDB_EEND},
        {"string for an int", 101, B().ws().i(19).r(1).r(2).r(3).s("x").b, 8},
        {"reference out of range", 101, B().ws().i(2).r(0).r(0).r(0).ref(3).b, 6},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = std::string("d").append(std::to_string(n++));
        put(c.cls, name.c_str(), {{103, "pad"}}, c.body);
        EXPECT_EQ(load(c.cls, name.c_str()), -1);
        if (c.status >= 0) {
            EXPECT_EQ(d_errstat, c.status);
        } else {
            EXPECT_NE(d_errstat, 0);
        }
        l_purgepool();
    }
    // Nothing that a failed read made is left owned.
    li_initfiglist();
    l_purgepool();
    EXPECT_EQ(lf_liveentries(), 0);
}

TEST_F(LayItem, ReaderAndWriterRunOutOfMemoryCleanly)
{
    planclass = 101;
    B b;
    b.ws();
    b.i(7).i(0).r(0).r(0).r(0).r(1).i(0);
    b.i(6).s("1").r(0).r(100).r(0).i(0).i(1).ref(0);
    b.i(17).i(3).i(1).r(2).i(-1).pts({{0, 0, 0}, {5, 5, 0}, {9, 0, 0}});
    b.i(16).i(3).i(1).i(1).pts({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
    b.i(18).s("$val").r(1).r(2).r(0).r(1).i(1024).i(32);
    b.i(0);
    put(101, "oom", {{102, "ps"}}, b.b);
    // Each round allows one more allocation, so the failure moves through the reader step by step
    // until a round reads the whole stream.
    for (long limit = 0; limit < 200; limit++) {
        SCOPED_TRACE(limit);
        ASSERT_EQ(f_search(h, 101, "oom"), 0);
        double x;
        for (int k = 0; k < 6; k++)
            ASSERT_EQ(f_loaddbl(h, &x), 0);
        // Set after the search and the workspace, so that the failures fall in the item reader.
        m_setfaillimit(limit);
        int r;
        std::vector<int> got;
        while ((r = loaditem(h, 0, 0, 0, 1)) >= 0 || r == LI_NOITEM)
            if (r >= 0)
                got.push_back(r);
        m_setfaillimit(-1);
        f_end(h);
        // These items were not placed in the figure list, so the test holds their counts and must
        // release them before the purge can free the entries.
        for (int i : got)
            l_poolrel(i);
        l_purgepool();
        EXPECT_EQ(lf_liveentries(), 0);
        if (r == LI_ENDITEMS)
            break;
        ASSERT_EQ(d_errstat, 1);
    }
}

// In a macro load attribute texts are bound, rules attach to the entry read
// last, via types and element codes are not taken, and nothing is offset
// that should not be.
TEST_F(LayItem, MacroLoadBindsAttributeTextsAndPoolRules)
{
    B b;
    b.ws();
    b.i(32).i(9);
    b.i(4).i(0).ref(0);
    b.i(18).s("$val").r(1).r(2).r(0).r(1).i(1024).i(32);
    b.i(31).i(1).s("pr");
    b.i(0);
    put(101, "mac", {{102, "via"}}, b.b);
    ASSERT_EQ(f_search(h, 101, "mac"), 0);
    double v;
    for (int k = 0; k < 6; k++)
        ASSERT_EQ(f_loaddbl(h, &v), 0);
    // A marker value: the stream asks for top layer 9, and the check at the end expects 1 to be
    // still there.
    cp.toplayer = 1;
    li_rulectx = LI_RULENONE;
    EXPECT_EQ(loaditem(h, 5, 5, 0, 1), LI_NOITEM);
    EXPECT_EQ(loaditem(h, 5, 5, 0, 1), LI_NOITEM);   // via type: not in a macro
    int t = loaditem(h, 5, 5, 0, 1);
    ASSERT_GE(t, 0);
    EXPECT_EQ(rec<lay_text_rec>(t)->x, 6);
    // The text's sub is the entry it was bound to, whose data is the attribute name itself.
    int def = pooll[t]->sub;
    ASSERT_GE(def, 0);
    EXPECT_STREQ(static_cast<char *>(pooll[def]->data), "$val");
    // In a macro there is no figure to take the rule, so the context names the pool entry and
    // li_rulepidx says which one. Both must be set before the rule record is read.
    li_rulectx = LI_RULEPOOL;
    li_rulepidx = t;
    EXPECT_EQ(loaditem(h, 5, 5, 0, 1), LI_NOITEM);
    EXPECT_EQ(loaditem(h, 5, 5, 0, 1), LI_ENDITEMS);
    f_end(h);
    EXPECT_EQ(cp.toplayer, 1);
    EXPECT_EQ(rulesof(RL_OBJPOOL, t), (std::vector<std::string>{"pr"}));
    l_poolrel(t);
}
