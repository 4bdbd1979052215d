// The stored records of the physical netlist and its neighbours, as every
// writer and reader of the suite meets them: the order the writer decides,
// what a read hands over and when it stops, the pins of a part element
// beside the element loader's, and the removal of stored connectivity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/filedamage.h"
#include "base/tests/testdir.h"
#include "layout/layelem.h"
#include "layout/layitem.h"
#include "layout/layphys.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/tests/loglvals.h"
#include "layout/tests/netfix.h"

namespace {

class Phys : public NetModel {
protected:
    TestDir dir;
    std::string path = dir.file("p.ddb");
    int h = -1;
    void SetUp() override
    {
        NetModel::SetUp();
        l_hookscan();
        l_hookrules();
        l_initlay();
        h = f_open(path.c_str(), 2);
        ASSERT_GE(h, 0);
    }
    void TearDown() override
    {
        if (h >= 0)
            f_close(h);
        f_reset();
        NetModel::TearDown();
    }
};

// What a read hands over, one line per record.
struct Seen {
    std::string text;
    int stopat = -1;            // the record whose callback stops the read
    int n = 0;
};

int seenform(void *ctx, int tagged)
{
    static_cast<Seen *>(ctx)->text += tagged ? "tagged\n" : "older\n";
    return 0;
}

int seennet(void *ctx, const lay_nlnet *t)
{
    Seen *s = static_cast<Seen *>(ctx);
    s->text += std::string("net ") + t->name + " " + std::to_string(t->number);
    for (int i = 0; i < t->nattrs; i++)
        s->text += std::string(" ") + t->attrs[i].name + "=" + t->attrs[i].value;
    s->text += "\n";
    if (s->n++ == s->stopat) {
        d_errstat = 77;
        return -1;
    }
    return 0;
}

int seenpart(void *ctx, const lay_nlpart *p)
{
    Seen *s = static_cast<Seen *>(ctx);
    s->text += std::string("part ") + p->name + " " + p->macro;
    for (int i = 0; i < p->nalts; i++)
        s->text += std::string(" alt ") + p->alts[i];
    for (int i = 0; i < p->pinn; i++)
        s->text += std::string(" ") + p->pins[i].name + ":" + std::to_string(p->pins[i].net);
    s->text += "\n";
    return s->n++ == s->stopat ? -1 : 0;
}

TEST_F(Phys, RecordsGoOutInNameOrderWhateverOrderTheyCameIn)
{
    lay_nlattr a[2] = {{"z", "1"}, {"a", "2"}};
    lay_nlnet nets[3] = {{"vcc", 4, 0, 0, a, 2}, {"gnd", 1, 0, 0, nullptr, 0},
                         {"a1", 2, 0, 0, nullptr, 0}};
    lay_nlpin pins[4] = {l_nlpin("10", 1), l_nlpin("2", 4), l_nlpin("1", -1), l_nlpin("2", 2)};
    const char *alts[2] = {"so8", "dip8"};
    lay_nlpart parts[2] = {l_nlpart("u2", "dip8"), l_nlpart("r10", "r")};
    parts[0].pins = pins;
    parts[0].pinn = 4;
    parts[0].alts = alts;
    parts[0].nalts = 2;
    ASSERT_EQ(l_storenetlist(h, "board", nets, 3, parts, 2), 0) << d_errstat;
    // Equal pin names keep their order; attributes and alternatives theirs.
    Seen s;
    lay_nlreader rd{&s, seenform, seennet, seenpart};
    ASSERT_EQ(l_loadnetlist(h, "board", &rd), 1) << d_errstat;
    EXPECT_EQ(s.text, "tagged\n"
                      "net a1 2\nnet gnd 1\nnet vcc 4 z=1 a=2\n"
                      "part r10 r\n"
                      "part u2 dip8 alt so8 alt dip8 1:-1 10:1 2:4 2:2\n");
    EXPECT_EQ(l_loadnetlist(h, "other", &rd), 0);
}

TEST_F(Phys, AReadHandsOverRecordsAndStopsWhereItIsTold)
{
    // The older form, and the tagged form with a damaged part after the
    // nets: a reader of the nets alone never meets the damage.
    ASSERT_EQ(storevals(h, 200, "old", {1, "n", 5, 2, "p", "m", 1, "1", 5, 0}), 0);
    ASSERT_EQ(storevals(h, 200, "bad", {3, 1, "n", 5, 0, 1, "o", 6, 0, 2, "p", "m", -1, 0}),
              0);
    const struct {
        const char *what, *name;
        bool parts;
        int stopat, result, status;
        const char *seen;
    } cases[] = {
        {"older form", "old", true, -1, 1, 0, "older\nnet n 5\npart p m 1:5\n"},
        {"nets alone", "bad", false, -1, 1, 0, "tagged\nnet n 5\nnet o 6\n"},
        {"damaged part", "bad", true, -1, -1, DDB_EDAMAGED, "tagged\nnet n 5\nnet o 6\n"},
        {"a callback stops", "bad", true, 0, -1, 77, "tagged\nnet n 5\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Seen s;
        s.stopat = c.stopat;
        lay_nlreader rd{&s, seenform, seennet, c.parts ? seenpart : nullptr};
        d_errstat = 0;
        EXPECT_EQ(l_loadnetlist(h, c.name, &rd), c.result);
        if (c.result < 0) {
            EXPECT_EQ(d_errstat, c.status);
        }
        EXPECT_EQ(s.text, c.seen);
    }
}

struct Pins {
    std::string text;
};

int takepin(void *ctx, const char *name, double x, double y)
{
    static_cast<Pins *>(ctx)->text += std::string(name) + "@" + std::to_string(int(x)) + "," +
                                      std::to_string(int(y)) + " ";
    return 0;
}

// Writes the values of an item stream.
struct Items {
    int h;
    void i(int v) { f_storeint(h, v); }
    void r(double v) { f_storedbl(h, v); }
    void s(const char *v) { f_storestr(h, v, 40); }
    void ref() { f_storeref(h, 102, "ps"); }
    void pts(int n)
    {
        for (int k = 0; k < n; k++)
            i(0), r(k == 1 || k == 2 ? 10 : 0), r(k >= 2 ? 10 : 0);
    }
};

// Stores part element `name`: the head, then the items that fn writes.
template <typename F>
void storepart(int h, const char *name, F fn)
{
    ASSERT_EQ(f_storestart(h, 101, name, 1), 0);
    for (int k = 0; k < 6; k++)
        f_storedbl(h, k == 2 || k == 3 ? 100.0 : 0.0);
    Items w{h};
    fn(w);
    ASSERT_EQ(f_end(h), 0);
}

// One item of every code of the stream; its pins (a short and a long named
// reference, the long one fixed and after a name placement) among them.
void everyitem(Items &w)
{
    w.i(LI_CRULES), w.i(1), w.s("r");
    w.i(LI_CSNREF), w.s("b"), w.r(5), w.r(6), w.r(0), w.ref();
    w.i(LI_CSUREF), w.r(0), w.r(0), w.r(0), w.ref();
    w.i(LI_CIREF), w.i(0), w.ref();
    w.i(LI_CUREF), w.r(0), w.r(0), w.r(0), w.i(1), w.i(0), w.ref();
    w.i(LI_CNPLC), w.i(0), w.r(0), w.r(0), w.r(0), w.r(10), w.i(0);
    w.i(LI_CNREF | LI_CFIXED), w.s("a"), w.r(7), w.r(8), w.r(0), w.i(0), w.i(0), w.ref();
    w.i(LI_CPOLY), w.i(4), w.i(0), w.i(4), w.s(""), w.pts(4);
    w.i(LI_CPATH), w.i(2), w.i(0), w.r(1), w.i(-1), w.pts(2);
    w.i(LI_CHATCH), w.i(2), w.i(0), w.r(1), w.i(-1), w.pts(2);
    w.i(LI_CPOLY), w.i(4), w.i(0), w.i(8), w.pts(4);
    w.i(LI_CTEXT), w.s("$"), w.r(0), w.r(0), w.r(0), w.r(1), w.i(1024), w.i(0);
    w.i(LI_CDRILL), w.r(0), w.r(0), w.r(3), w.i(0);
    w.i(LI_CTOPLAY), w.i(1);
    w.i(LI_CPOWNET), w.i(1), w.s("gnd");
    w.i(LI_CCLEAR), w.i(3), w.r(1), w.r(1), w.r(1);
    w.i(LI_CFONT), w.s("standard");
    w.i(LI_CCONV), w.i(3);
    w.i(LI_CEND);
}

TEST_F(Phys, PartPinsAreTheNamedReferencesAmongEveryItem)
{
    storepart(h, "ic", everyitem);
    ASSERT_EQ(f_storestart(h, 102, "ps", 1), 0);
    for (int k = 0; k < 6; k++)
        f_storedbl(h, 0);
    f_storeint(h, LI_CEND);
    ASSERT_EQ(f_end(h), 0);
    Pins p;
    EXPECT_EQ(l_partpins(h, "ic", LAY_PINSALL, takepin, &p), 1) << d_errstat;
    EXPECT_EQ(p.text, "b@5,6 a@7,8 ");
    // The leading pins end at the first item that is no pin, internal
    // reference, name placement or rule list.
    Pins lead;
    EXPECT_EQ(l_partpins(h, "ic", LAY_PINSLEAD, takepin, &lead), 1) << d_errstat;
    EXPECT_EQ(lead.text, "b@5,6 ");
    // The element loader takes the same pins from it.
    ASSERT_EQ(f_close(h), 0);
    h = -1;
    int mac = l_loadmacro(path.c_str(), 101, "ic", -1);
    ASSERT_GE(mac, 0) << d_errstat;
    std::string loaded;
    for (int e = pooll[mac]->next; e >= 0; e = pooll[e]->next)
        if (pooll[e]->type == LAY_PT_NREF)
            loaded += std::string(static_cast<lay_named_ref *>(pooll[e]->data)->name) + " ";
    EXPECT_EQ(loaded, "b a ");
    h = f_open(path.c_str(), 1);
    ASSERT_GE(h, 0);

    // Damaged items: a code the stream has not, a polygon without points.
    const struct {
        const char *what;
        void (*items)(Items &);
    } bad[] = {
        {"unknown code", [](Items &w) { w.i(LI_CSNREF), w.s("b"), w.r(0), w.r(0), w.r(0), w.ref(), w.i(20); }},
        {"polygon without points", [](Items &w) { w.i(LI_CPOLY), w.i(0), w.i(0), w.i(1); }},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.what);
        storepart(h, "bad", c.items);
        d_damwhere = "";
        Pins q;
        EXPECT_EQ(l_partpins(h, "bad", LAY_PINSALL, takepin, &q), -1);
        EXPECT_EQ(d_errstat, DDB_EDAMAGED);
        EXPECT_NE(std::string(d_damwhere).find("layphys.cpp:"), std::string::npos);
    }
    Pins none;
    EXPECT_EQ(l_partpins(h, "none", LAY_PINSALL, takepin, &none), 0);
    EXPECT_EQ(none.text, "");
}

TEST_F(Phys, StoredConnectivityIsDeletedAlone)
{
    for (const char *n : {"a", "b", "c"})
        ASSERT_EQ(storevals(h, 151, n, {0}), 0);
    ASSERT_EQ(storevals(h, 150, "a", {0}), 0);
    EXPECT_EQ(l_deledcon(h), 0);
    EXPECT_NE(f_search(h, 151, "b"), 0);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    ASSERT_EQ(f_search(h, 150, "a"), 0);
    f_end(h);
    EXPECT_EQ(l_deledcon(h), 0);        // none left: nothing to do
}

} // namespace
