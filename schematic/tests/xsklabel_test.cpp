// The schematic editor's labels, module ports, junction marker, block name,
// tag symbol mode and tag destinations on a memory raster with queued
// answers, each checked on the plan stored and read again: its plan
// netlist (class 901) and the part name lists (class 850) that carry the
// tags.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "schematic/capattr.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/capnet.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/tests/xskfix.h"

namespace {

using schematic::cap_figure_node;
using schematic::cap_nref;
using schematic::cp;
using schematic::figlist;
using schematic::pooll;

const double U = CAP_DSU01;     // database units per 0.1 mm

// The values of element (class, name) of file, blank-separated, strings
// quoted; "-" when it is missing.
std::string dump(const char *file, int cls, const char *name)
{
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return "-";
    if (f_search(h, cls, name) != 0) {
        f_close(h);
        return "-";
    }
    std::string s;
    for (;;) {
        int t = f_gettype(h);
        char buf[64];
        if (t == F_TYPEINT) {
            int v;
            if (f_loadint(h, &v) != 0)
                break;
            s += (s.empty() ? "" : " ") + std::to_string(v);
        } else if (t == F_TYPESTR) {
            if (f_loadstr(h, buf, 40) != 0)
                break;
            s += (s.empty() ? "'" : " '") + std::string(buf) + "'";
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    return s;
}

// The number after `key` in s, -1 when key is missing.
int numafter(const std::string &s, const std::string &key)
{
    size_t p = s.find(key);
    return p == std::string::npos ? -1 : atoi(s.c_str() + p + key.size());
}

cap_nref *nref(cap_figure_node *n)
{
    return static_cast<cap_nref *>(pooll[n->poolidx]->data);
}

// Any named placement of that name, labels included.
cap_figure_node *named(const char *name)
{
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == schematic::CAP_PT_NREF && strcmp(nref(n)->name, name) == 0)
            return n;
    return nullptr;
}

std::string macname(cap_figure_node *n)
{
    int m = schematic::c_getrefmac(n->poolidx);
    return m >= 0 ? static_cast<schematic::cap_macro *>(pooll[m]->data)->name : "";
}

// The name of the tag pin a tag link refers to.
std::string pinof(int tagslot)
{
    int p = pooll[tagslot]->ref;
    return p >= 0 && pooll[p]->type == schematic::CAP_PT_NREF
               ? static_cast<cap_nref *>(pooll[p]->data)->name
               : "?";
}

// The tag links of a placement: "pin>dest/dest2" each, chain order.
std::string tags(cap_figure_node *n)
{
    std::string s;
    for (int i = pooll[n->poolidx]->ref; i >= 0 && pooll[i]->type != schematic::CAP_PT_MACRO;
         i = pooll[i]->next) {
        if (pooll[i]->type != schematic::CAP_PT_TAGLINK)
            continue;
        auto *t = static_cast<schematic::cap_tag_link *>(pooll[i]->data);
        s += std::string(s.empty() ? "" : " ") + pinof(i) + ">" + t->names + "/" + t->pinname;
    }
    return s;
}

int irefs()
{
    int k = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        k += pooll[n->poolidx]->type == schematic::CAP_PT_IREF;
    return k;
}

struct XskLabel : XskHeadless {
    void TearDown() override
    {
        griddis = 0;
        XskHeadless::TearDown();
    }
    // A plan of one connector "x1" at (1100, 1100) (pins 1 to 4 at (1100,
    // 1100 + 40 k), body from x 1110 to 1190) in a cell that is free up to
    // (1600, 1500), with the library of the plan generator in its file.
    void oneplan()
    {
        pg_params p;
        pg_defaults(&p);
        p.symbols = 1;
        p.labels = p.buses = p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
        ASSERT_EQ(xsk::eload(1, "plan.ddb", "plan"), 0);
        ASSERT_EQ(xsk::genpostproc(), 0);
        xsk::eoverview();
        griddis = 1;
        ASSERT_NE(named("x1"), nullptr);
    }
    static void pt(int x, int y) { point(x * U, y * U); }
    static void wire(int x1, int y1, int x2, int y2)
    {
        cap_figure_node *n;
        ASSERT_EQ(schematic::c_insconseg(x1, y1, x2, y2, &n, nullptr, nullptr), 0);
    }
    // Stores the plan, reads it again: its plan netlist.
    std::string stored()
    {
        EXPECT_EQ(xsk::genpostproc(), 0);
        EXPECT_EQ(schematic::c_saveelem(schematic::pfname, schematic::planname, 0, 0, 0), 0);
        std::string f = schematic::pfname, n = schematic::planname;
        EXPECT_GE(schematic::c_loadelem(f.c_str(), 800, n.c_str(), 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(xsk::genpostproc(), 0);
        return dump(f.c_str(), DDB_CL_PLANNET, n.c_str());
    }
};

// Labels name the nets of the wires they touch: a net without a label
// element of its name takes "standard", one with such an element in the
// project takes it; the repeat places the last net name again; a module
// port is "?" and the first 39 characters of its net name on "port".
TEST_F(XskLabel, LabelsAndPortsNameTheirNets)
{
    oneplan();
    wire(1100, 1140, 1040, 1140);
    wire(1100, 1180, 1040, 1180);
    wire(1100, 1100, 1100, 1040);
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(xsk::enextpartlab(), -1) << "nothing placed yet";
    text("sig");
    pt(1040, 1140);
    ASSERT_EQ(xsk::eplacelabel(0, 0), 0) << dialtext;
    EXPECT_EQ(xsk::partlabplcstat, 1);
    pt(1040, 1180);
    ASSERT_EQ(xsk::enextpartlab(), 0) << dialtext;
    const std::string net40 = "abcdefghijklmnopqrstuvwxyz0123456789wxyz";
    ASSERT_EQ(net40.size(), 40u);
    text(net40.c_str());
    pt(1100, 1040);
    ASSERT_EQ(xsk::eplacelabel(1, 0), 0) << dialtext;
    EXPECT_EQ(xsk::partlabplcstat, 2);
    EXPECT_STREQ(xsk::lastnetname, net40.c_str());
    text("bustap");
    pt(1450, 1450);
    ASSERT_EQ(xsk::eplacelabel(0, 0), 0) << dialtext;
    EXPECT_EQ(iactn, 0);

    const std::string port = "?" + net40.substr(0, 39);
    std::string nl = stored();
    int sigs = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == schematic::CAP_PT_NREF && !strcmp(nref(n)->name, "sig")) {
            EXPECT_EQ(macname(n), "standard");
            sigs++;
        }
    EXPECT_EQ(sigs, 2);
    ASSERT_NE(named(port.c_str()), nullptr) << nl;
    EXPECT_EQ(macname(named(port.c_str())), "port");
    EXPECT_EQ(macname(named("bustap")), "bustap") << "the label element named like the net";
    // pins 2 and 3 on "sig", pin 1 on the port's net
    int sig = numafter(nl, "1 'sig' "), pnet = numafter(nl, "1 '" + port + "' ");
    ASSERT_GE(sig, 0) << nl;
    ASSERT_GE(pnet, 0) << nl;
    EXPECT_NE(sig, pnet);
    EXPECT_EQ(numafter(nl, "'conn' 4 0 '1' "), pnet) << nl;
    EXPECT_EQ(numafter(nl, " 0 '2' "), sig) << nl;
    EXPECT_EQ(numafter(nl, " 0 '3' "), sig) << nl;
}

TEST_F(XskLabel, RefusedLabelCalls)
{
    oneplan();
    xsk::partlabplcstat = 1;
    xsk::lastnetname[0] = 0;
    EXPECT_EQ(xsk::enextpartlab(), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    schematic::planclass = 801;
    EXPECT_EQ(xsk::eplacelabel(0, 0), -1);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
    schematic::planclass = 800;
    EXPECT_EQ(iactn, 0);
}

// The junction marker replaced by another marker element takes the old
// one's place; a name that cannot be loaded leaves the old one.
TEST_F(XskLabel, JunctionMarkerReplaced)
{
    oneplan();
    auto junction = [] {
        int m = xsk::getjnctmacidx();
        return m >= 0 ? std::string(static_cast<schematic::cap_macro *>(pooll[m]->data)->name)
                      : std::string("-");
    };
    ASSERT_EQ(junction(), "junction");
    ASSERT_EQ(irefs(), 1);
    text("pin");
    ASSERT_EQ(xsk::edefjunct(), 0) << dialtext;
    EXPECT_STREQ(dialtext, "Verbindungspunkt Marker Zuweisung durchgefuehrt.");
    EXPECT_EQ(junction(), "pin");
    EXPECT_EQ(irefs(), 1);
    ASSERT_EQ(xsk::eundostep(), 0);
    EXPECT_EQ(junction(), "junction") << "undo brings the old marker back";
    EXPECT_EQ(irefs(), 1);
    ASSERT_EQ(xsk::eredostep(), 0);
    EXPECT_EQ(junction(), "pin");
    EXPECT_EQ(irefs(), 1);
    text("gone");
    EXPECT_EQ(xsk::edefjunct(), -1);
    EXPECT_EQ(junction(), "pin");
    EXPECT_EQ(irefs(), 1);
    stored();
    EXPECT_EQ(junction(), "pin");
    EXPECT_EQ(irefs(), 1);
    // without a junction marker no wire can be drawn
    int found;
    cap_figure_node *j = xsk::jirefinsptr(&found);
    ASSERT_EQ(found, 1);
    schematic::c_delfiglist(j);
    EXPECT_EQ(xsk::getjnctmacidx(), -1);
    EXPECT_EQ(xsk::enewcon(), -1);
    EXPECT_STREQ(dialtext, "Der Verbindungspunkt-Marker ist nicht definiert!");
}

// A new plan gets the junction marker "junction" of the default library,
// copied into its own file, so that wires can be drawn at once.
TEST_F(XskLabel, NewPlanPlacesTheJunctionMarker)
{
    oneplan();
    snprintf(xsk::libfname, sizeof xsk::libfname, "%s", "plan.ddb");
    choose(0);                  // "&Plan"
    text("b");
    text("neu");
    text("a4");
    ASSERT_EQ(xsk::enewelem(), 0) << dialtext;
    EXPECT_EQ(iactn, 0);
    ASSERT_EQ(schematic::planclass, 800);
    EXPECT_EQ(irefs(), 1);
    EXPECT_GE(xsk::getjnctmacidx(), 0);
    EXPECT_EQ(schematic::c_existselem("b.ddb", DDB_CL_MARKER, "junction"), 1);
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("b.ddb", 800, "neu", 0, 0, 0, 0, 0), 0);
    EXPECT_GE(xsk::getjnctmacidx(), 0) << "stored with the plan";
}

// A sub-block with its name in the plan netlist; "-" as the name, or the
// base block line, makes the plan a base block again.
TEST_F(XskLabel, BlockNameAndPinMarkerName)
{
    oneplan();
    const struct {
        int line;
        const char *answer;     // null: not asked
        int base;
        const char *name;
    } tab[] = {
        {1, "blk1", 0, "blk1"},
        {1, "-", 1, ""},
        {1, "blk2", 0, "blk2"},
        {0, nullptr, 1, ""},
    };
    for (auto &t : tab) {
        SCOPED_TRACE(t.answer ? t.answer : "base block line");
        choose(t.line);
        if (t.answer)
            text(t.answer);
        ASSERT_EQ(xsk::esetblockname(), 0);
        EXPECT_EQ(iactn, 0);
        std::string nl = stored();
        EXPECT_EQ(cp.baseblock, t.base);
        EXPECT_STREQ(cp.blockname, t.name);
        EXPECT_EQ(nl.find("3 4 '"), t.base ? std::string::npos : 0u) << nl;
        if (!t.base) {
            EXPECT_EQ(nl.find(std::string("3 4 '") + t.name + "' 0"), 0u) << nl;
        }
    }
    text("pin");
    ASSERT_EQ(xsk::edefpmname(), 0);
    EXPECT_STREQ(xsk::partmarkname, "pin");
}

// The tag symbol mode is a symbol's; the choice is stored with it.
TEST_F(XskLabel, TagSymbolMode)
{
    oneplan();
    EXPECT_EQ(xsk::esettagsymmode(), -1) << "not on a plan";
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 801, "gate", 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(schematic::planclass, 801);
    choose(2);
    ASSERT_EQ(xsk::esettagsymmode(), 0);
    EXPECT_EQ(cp.tagsym, 2);
    choose(XSK_CODECANCEL);
    ASSERT_EQ(xsk::esettagsymmode(), 0);
    EXPECT_EQ(cp.tagsym, 2) << "a cancel changes nothing";
    ASSERT_EQ(schematic::c_saveelem("plan.ddb", "gate", 0, 0, 0), 0);
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 801, "gate", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(cp.tagsym, 2);
}

// A placed tag symbol asks for its tags at once: the symbol tag and the pin
// tag take the part picked (a label picked instead is refused);
// a net tag on a wire with only an automatic
// name is refused and the menu picks again. Assigning again from the menu
// visits every tag pin, assigned or not; for a part with every tag
// assigned the unassigned-only pass asks nothing. The part name list holds
// the tags.
TEST_F(XskLabel, TagDestinations)
{
    oneplan();
    wire(1100, 1140, 1040, 1140);
    wire(1100, 1100, 1100, 1040);
    wire(1400, 1200, 1500, 1200);       // open: an automatic net only
    ASSERT_EQ(xsk::genpostproc(), 0);
    text("sig");
    pt(1040, 1140);
    ASSERT_EQ(xsk::eplacelabel(0, 0), 0) << dialtext;
    text("pp");
    pt(1100, 1040);
    ASSERT_EQ(xsk::eplacelabel(1, 0), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);

    text("t1");
    text("plan/vtag");
    pt(1300, 1300);
    // the tag pins in the symbol's order: "N", "P", "S"
    pt(1450, 1200);             // "N": the open wire, refused
    choose(0);                  // "&Weiter"
    pt(1070, 1140);             // the wire of "sig"
    pt(1040, 1140);             // "P": the label's marker, refused
    choose(0);
    pt(1100, 1180);             // pin 3 of the connector
    pt(1040, 1140);             // "S": a label is no part, refused
    choose(0);
    pt(1150, 1160);             // the connector
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    EXPECT_EQ(iactn, 0);
    ASSERT_NE(named("t1"), nullptr);
    EXPECT_EQ(tags(named("t1")), "S>x1/ P>x1/3 N>sig/");

    text("g2");
    text("plan/gate");
    pt(1300, 1420);
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);

    // from the menu: every tag pin again
    pt(1350, 1340);             // t1
    pt(1100, 1070);             // "N": the port's wire
    pt(1550, 1480);             // "P": nothing there
    choose(1);                  // "&Naechstes"
    pt(1350, 1440);             // "S": g2
    ASSERT_EQ(xsk::runmenufct(311, 0), 0) << dialtext;
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(tags(named("t1")), "S>g2/ N>?pp/ P>x1/3");
    // all assigned: nothing asked
    ASSERT_EQ(xsk::etagsymdest(named("t1"), 1), 0);
    EXPECT_EQ(iactn, 0);
    // "&Abbruch" ends the pass
    pt(1350, 1340);
    pt(1550, 1480);
    choose(2);
    ASSERT_EQ(xsk::runmenufct(311, 0), 0) << dialtext;
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(tags(named("t1")), "S>g2/ N>?pp/ P>x1/3");

    std::string nl = stored();
    EXPECT_EQ(tags(named("t1")), "S>g2/ N>?pp/ P>x1/3");
    EXPECT_NE(nl.find("5 't1'"), std::string::npos) << nl;
    std::string pl = dump(schematic::pfname, DDB_CL_PARTNAMES, "t1");
    EXPECT_EQ(pl, "1 'plan' 4 1 'S' 'g2' '' 4 3 'N' '?pp' '' 4 2 'P' 'x1' '3' 0");
}

// A tag symbol switched to the netlist mode is a part of the plan netlist
// whose tag pins carry their destinations' nets: the net tag the labelled
// net, the pin tag the net of the pin it names, the symbol tag none.
TEST_F(XskLabel, NetlistTagSymbolCarriesItsDestinationsNets)
{
    oneplan();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 801, "vtag", 0, 0, 0, 0, 0), 0);
    choose(2);                  // "&Netzlisten Tag"
    ASSERT_EQ(xsk::esettagsymmode(), 0);
    ASSERT_EQ(schematic::c_saveelem("plan.ddb", "vtag", 0, 0, 0), 0);
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 800, "plan", 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    wire(1100, 1140, 1040, 1140);
    wire(1100, 1180, 1040, 1180);
    ASSERT_EQ(xsk::genpostproc(), 0);
    text("sig");
    pt(1040, 1140);
    ASSERT_EQ(xsk::eplacelabel(0, 0), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    text("t1");
    text("plan/vtag");
    pt(1300, 1300);
    pt(1070, 1140);             // "N": the wire of "sig"
    pt(1100, 1180);             // "P": pin 3 of the connector
    pt(1150, 1160);             // "S": the connector
    ASSERT_EQ(xsk::eplacepart(0), 0) << dialtext;
    EXPECT_EQ(iactn, 0);
    std::string nl = stored();
    int sig = numafter(nl, "1 'sig' ");
    int pin3 = numafter(nl, "'conn' 4 0 '1' ");
    pin3 = numafter(nl, "'conn' 4 0 '1' " + std::to_string(pin3) + " 0 '2' " +
                            std::to_string(sig) + " 0 '3' ");
    ASSERT_GE(sig, 0) << nl;
    ASSERT_GE(pin3, 0) << nl;
    EXPECT_NE(nl.find("2 't1' 'vtag' 3 0 'N' " + std::to_string(sig) + " 0 'P' " +
                      std::to_string(pin3) + " 0 'S' -1 0"),
              std::string::npos)
        << nl;
}

} // namespace
