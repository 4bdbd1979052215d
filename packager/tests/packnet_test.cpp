// Nets of the packer: names across plans and block instances, joins
// through virtual parts and buses, the merge and its widths, and net
// numbers kept from run to run.
#include <gtest/gtest.h>

#include <unistd.h>

#include "packager/tests/packfix.h"

namespace {

// res and reg are physical, and pin 2 of reg hangs on the net pwr without a plan naming it. link
// and term are virtual: they pass on joins and net attributes. drv has two bus members and drw
// three, so joining their buses leaves one member over. blk calls filt, the name under which the
// tests store a block definition.
const char *const kLib =
    "part res : r2 { pin (1, 2); }\n"
    "part reg : r2 { pin (1); net \"pwr\" : (2); }\n"
    "part link : virtual { pin (a, b); net internal : (a, b); }\n"
    "part term : virtual { pin (a); netattr routwidth \"$rw\" : (a);\n"
    "  netattr powwidth \"$pw\" : (a); }\n"
    "part drv : conn { bus (d); pin (d, \"d-x\", d.0, d.1); }\n"
    "part drw : conn3 { bus (data); pin (data, data.0, data.1, data.2); }\n"
    "part blk : logical { pin (in); call filt; }\n";

struct Nets : PackFix {
    void SetUp() override
    {
        PackFix::SetUp();
        symlet(kLib);
        package("r2", 2);
        package("conn", std::vector<std::string>{"d-x", "d.0", "d.1"});
        package("conn3", std::vector<std::string>{"data.0", "data.1", "data.2"});
    }
};

TEST_F(Nets, NamesAcrossPlansAndBlockInstances)
{
    // Net numbers hold within one plan: gnd is 1 here and 7 in p2, and the name alone brings the
    // two together.
    plan("p1", pnet("gnd", 1) + pnet("&clk", 2) + pnet("@n", 3) + pnet("x1", 4) + pnet("x2", 5) +
                   ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                   ppart("r2", "res", {{"1", 3}, {"2", 3}}) + ppart("b1", "blk", {{"in", 4}}) +
                   ppart("b2", "blk", {{"in", 5}}));
    plan("p2", pnet("gnd", 7) + pnet("/&clk", 8) + pnet("@n", 9) +
                   ppart("r3", "res", {{"1", 7}, {"2", 8}}) +
                   ppart("r4", "res", {{"1", 9}, {"2", 9}}));
    // The port ?in belongs to pin in of blk. The definition is used for b1 and again for b2, so
    // its part r appears as [P1]r and [P2]r.
    plan("fdef", pnet("?in", 1) + pnet("&clk", 2) + ppart("r", "res", {{"1", 1}, {"2", 2}}),
         "filt", 0);
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(netof("r1", "1"), "gnd");
    EXPECT_EQ(netof("r3", "1"), "gnd");
    // Labels: one net for the top-level plans, one per block instance; a
    // leading "/&" is a label too.
    EXPECT_EQ(netof("r1", "2"), "[LT]clk");
    // The slash stays in the name while the & goes, so /&clk of p2 and &clk of p1 are two nets.
    EXPECT_EQ(netof("r3", "2"), "[LT]/clk");
    EXPECT_EQ(netof("[P1]r", "2"), "[L1]clk");
    EXPECT_EQ(netof("[P2]r", "2"), "[L2]clk");
    // Plan-internal names make a net per plan.
    EXPECT_NE(netof("r2", "1"), netof("r4", "1"));
    EXPECT_EQ(netof("r2", "1").substr(0, 1), "@");
    // Ports connect each instance to the net of its block symbol's pin.
    EXPECT_EQ(netof("[P1]r", "1"), "x1");
    EXPECT_EQ(netof("[P2]r", "1"), "x2");
    EXPECT_EQ(lpart("[P1]r")->toplevel, 0);
    EXPECT_EQ(findattr(&lpart("[P2]r")->cpart->attrs, "$blkname") >= 0, true);
    // Instances were appended and packed after the plans.
    EXPECT_TRUE(said("Aktiver Block/Planname ..: '[2]filt' / 'fdef'.")) << out();
}

TEST_F(Nets, ABlockThatCallsItselfIsRefused)
{
    plan("p1", pnet("x1", 4) + ppart("b1", "blk", {{"in", 4}}));
    plan("fdef", pnet("?in", 1) + ppart("inner", "blk", {{"in", 1}}), "filt", 0);
    EXPECT_EQ(pack(), -1);
    EXPECT_EQ(out(), "Aktiver Planname ........: 'p1'.\n"
                     "Aktiver Block/Planname ..: '[1]filt' / 'fdef'.\n"
                     "FEHLER : Ungueltiges logisches Netzlistenformat!\n");
}

TEST_F(Nets, VirtualPartsJoinAndTheMergeNamesTheNet)
{
    // lk joins a with b, and lk2 joins the plan-internal @q with b2. A net number of -1 leaves a
    // pin unconnected, as with pin 2 of r3.
    plan("p", pnet("a", 1) + pnet("b", 2) + pnet("@q", 3) + pnet("b2", 4) + pnet("solo", 5) +
                  ppart("lk", "link", {{"a", 1}, {"b", 2}}) +
                  ppart("lk2", "link", {{"a", 3}, {"b", 4}}) +
                  ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                  ppart("r2", "res", {{"1", 3}, {"2", 4}}) +
                  ppart("r3", "res", {{"1", 5}, {"2", -1}}));
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(netof("r1", "1"), "a");
    EXPECT_EQ(netof("r1", "2"), "a");
    // The pins of r1 count, those of the virtual lk do not. After the join a has both, and b stays
    // in the list with none.
    EXPECT_EQ(net("a")->pincount, 2);
    EXPECT_EQ(net("b")->pincount, 0);
    // A real name wins over a plan-internal one, though @q stands first in lk2.
    EXPECT_EQ(netof("r2", "1"), "b2");
    EXPECT_EQ(netof("r3", "2"), "-");
    // A pin used on two nets of a physical part is reported.
    plan("p", pnet("a", 1) + pnet("b", 2) + ppart("r1", "res", {{"1", 1}, {"1", 2}}));
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Pin '1' mehrfach verwendet!")) << out();
}

TEST_F(Nets, BusesJoinTheirMembers)
{
    // The join of the two bus nets is carried down to the members with the same suffix: d.0 with
    // data.0 and d.1 with data.1. data.2 has no partner and keeps its own name.
    plan("p", pnet("d", 1) + pnet("data", 2) + ppart("u1", "drv", {{"d", 1}}) +
                  ppart("u2", "drw", {{"data", 2}}) + ppart("lk", "link", {{"a", 1}, {"b", 2}}));
    ASSERT_EQ(pack(), 0) << out();
    // A pin sorting between the bus pin and its members ("d-x") hides
    // none of them.
    EXPECT_EQ(phys("u1", "d"), "-");
    // In character order the hyphen comes before the dot, so the pins sort as d, d-x, d.0, d.1 and
    // the members do not directly follow the bus pin.
    EXPECT_EQ(netof("u1", "d-x"), "-");
    EXPECT_EQ(netof("u1", "d.0"), "d.0");
    EXPECT_EQ(netof("u2", "data.0"), "d.0");
    EXPECT_EQ(netof("u2", "data.1"), "d.1");
    EXPECT_EQ(netof("u2", "data.2"), "data.2");
    EXPECT_EQ(net("d.0")->pincount, 2);
}

TEST_F(Nets, WidthsReachThePinsAfterTheMerge)
{
    partnames("t1", {2, "$rw", "0.3", 2, "$pw", "0.5"});
    partnames("r2", {3, "1", "$x", "y"});
    // r2 is written out value by value because its pin 1 carries an attribute of its own: the 4
    // record with $routwidth, closed by the 0 before pin 2.
    plan("p", pnet("pwr", 1) + pnet("q", 2) +
                  ppart("t1", "term", {{"a", 1}}) + ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                  Vals{2, "r2", "res", 2, 0, "1", 1, 4, "$routwidth", "0.8", 0, "2", 2, 0} +
                  ppart("u1", "reg", {{"1", 2}}));
    ASSERT_EQ(pack(), 0) << out();
    const con_part *r1 = cpart("r1"), *r2 = cpart("r2"), *u1 = cpart("u1");
    // r1 pin 1 takes the routing width 0.3 of pwr. Pin 2 of u1, tied to pwr by its library entry,
    // takes the power width 0.5, and r2 pin 1 keeps its own 0.8. Nothing gives q a width, so r1
    // pin 2 stays at 0.
    EXPECT_NEAR(r1->pins[0].routwidth, 0.3 * PK_MMPERUNIT, 1e-9);
    EXPECT_NEAR(u1->pins[1].routwidth, 0.5 * PK_MMPERUNIT, 1e-9);
    EXPECT_NEAR(r2->pins[0].routwidth, 0.8 * PK_MMPERUNIT, 1e-9);
    EXPECT_EQ(r1->pins[1].routwidth, 0);
    EXPECT_NEAR(net("pwr")->routwidth, 0.3 * PK_MMPERUNIT, 1e-9);
}

TEST_F(Nets, NumbersAreKeptFromTheLastRun)
{
    auto design = [this](bool more) {
        plan("p", pnet("b", 1) + pnet("m", 2) + (more ? pnet("a", 3) + pnet("aa", 4) : Vals{}) +
                      ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                      (more ? ppart("r2", "res", {{"1", 3}, {"2", 4}}) : Vals{}));
    };
    design(false);
    ASSERT_EQ(pack(), 0) << out();
    int b = net("b")->treenum, m = net("m")->treenum;
    EXPECT_EQ(b, 0);
    EXPECT_EQ(m, 1);
    // The same design again: the same numbers.
    ASSERT_EQ(pack(), 0);
    EXPECT_EQ(net("b")->treenum, b);
    // New nets before the old ones in name order take the lowest free
    // numbers; the old ones keep theirs, as the previous netlist says.
    design(true);
    // The steps of a run are called one by one, because the old numbers must be entered after the
    // lists are reset and before packall gives out new ones.
    initliststat();
    addoldtree("b", 0);
    addoldtree("m", 5);
    // No net of this name is left, yet its number stays taken: with 0, 1 and 5 reserved, a gets 2
    // and aa gets 3.
    addoldtree("gone", 1);
    ASSERT_EQ(pk_setfiles(des.c_str(), lib.c_str()), 0);
    ASSERT_EQ(getdesnames(), 0);
    ASSERT_EQ(packall(), 0) << out();
    EXPECT_EQ(net("b")->treenum, 0);
    EXPECT_EQ(net("m")->treenum, 5);
    EXPECT_EQ(net("a")->treenum, 2);
    EXPECT_EQ(net("aa")->treenum, 3);
}

TEST_F(Nets, JoinsKeepTheReservedNumber)
{
    // dup asks for the number that old already has. The first entry holds it, so dup is treated
    // like a new net and gets 1, the lowest free number once new has taken 0.
    initliststat();
    addoldtree("old", 7);
    addoldtree("neg", -3);
    addoldtree("dup", 7);
    for (const char *n : {"new", "old", "dup"})
        ASSERT_GE(getsimplecon(n), 0);
    EXPECT_EQ(net("new")->treenum, 0);
    EXPECT_EQ(net("old")->treenum, 7);
    EXPECT_EQ(net("dup")->treenum, 1);
    // The joined net ends at 7, the number from the previous netlist, although 0 is lower. The
    // result is 1 for two different nets and 0 for a net joined with itself.
    EXPECT_EQ(jointrnum(0, 7), 1);
    EXPECT_EQ(net("new")->treenum, 7);
    EXPECT_EQ(jointrnum(7, 7), 0);
}

TEST_F(Nets, PlanErrors)
{
    // The port name has 40 characters, of which the message shows the first 20. Net number 4 is
    // not declared in its plan, and the 5 stands where the plan body must close with 0.
    static const struct {
        const char *what;
        Vals body;
        const char *line;
    } cases[] = {
        {"negative number", pnet("a", -1), "FEHLER : Netz 'a' hat ungueltige negative Nummer!"},
        {"two numbers", pnet("a", 1) + pnet("a", 2), "FEHLER : Netz 'a' hat mehrere Netznummern!"},
        {"long port", pnet("?abcdefghijabcdefghijabcdefghijabcdefghi", 1),
         "FEHLER : Blockname von Port '?abcdefghijabcdefghi' ist zu lang!"},
        {"unknown pin", pnet("a", 1) + ppart("r1", "res", {{"9", 1}}),
         "FEHLER : Pin '9' nicht gefunden!"},
        {"bad number", pnet("a", 1) + ppart("r1", "res", {{"1", 4}}),
         "FEHLER : Pin '1' Netznummer ist ungueltig!"},
        {"missing entry", ppart("r1", "nothere", {}),
         "FEHLER : Bauteil 'nothere' nicht in Bibliothek!"},
        {"two parts", ppart("r1", "res", {}) + ppart("r1", "res", {}),
         "FEHLER : Bauteil 'r1' mehrfach definiert!"},
        {"wrong closing value", Vals{1, "a", 1, 5}, "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"unknown record", Vals{7}, "FEHLER : Ungueltiges logisches Netzlistenformat!"},
        {"string for number", Vals{1, "a", "b", 0}, "FEHLER : Der Dateiaufbau ist fehlerhaft!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        plan("p", c.body);
        EXPECT_EQ(pack(), -1);
        EXPECT_TRUE(said(c.line)) << out();
    }
    // A block definition packed as a plan of its own is never packed; a
    // plan without any plan netlist is an error of its own.
    f_reset();
    // The faulty plan p of the last case would fail the next run too, so the database is removed
    // first.
    unlink(des.c_str());
    plan("d", pnet("a", 1), "blk", 0);
    ASSERT_EQ(pack(), 0) << out();
    EXPECT_EQ(ctreen, 0);
    unlink(des.c_str());
    store(des, 1, "x", Vals{0});
    EXPECT_EQ(pack(), -1);
    EXPECT_TRUE(said("FEHLER : Es gibt keine Schaltplan Netzliste!"));
}

} // namespace
