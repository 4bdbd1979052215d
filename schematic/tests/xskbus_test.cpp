// The schematic editor's bus commands on a memory raster with queued
// answers: a wire cluster made a bus, taps placed one by one and as a
// numbered series, and taps that follow, stay or vanish when the wires at
// their symbols are moved or deleted; each checked on the plan saved and
// loaded again, and the series in the plan netlist.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/tests/xskfix.h"

namespace {

using schematic::cap_bustap;
using schematic::cap_connection;
using schematic::cap_figure_node;
using schematic::figlist;
using schematic::pooll;

const double U = CAP_DSU01;     // database units per 0.1 mm

const cap_connection *line(const cap_figure_node *n)
{
    return static_cast<const cap_connection *>(pooll[n->poolidx]->data);
}

// Every wire segment ("V x a-b", "H y a-b", a "*" for a bus segment) and
// every tap ("T name line-coordinate pos segment-index mirror angle in
// degrees"), sorted.
std::string plan()
{
    std::vector<std::string> v;
    char b[96];
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        const cap_connection *c = line(n);
        for (int i = 0; i < c->sn; i++) {
            snprintf(b, sizeof b, "%c %d %d-%d%s", c->vertical ? 'V' : 'H', c->coord,
                     c->seg[i].from, c->seg[i].to, c->seg[i].busflag ? "*" : "");
            v.push_back(b);
        }
        for (int t = pooll[n->poolidx]->ref; t >= 0; t = pooll[t]->next) {
            if (pooll[t]->type != schematic::CAP_PT_BUSTAP)
                continue;
            auto *tap = static_cast<const cap_bustap *>(pooll[t]->data);
            snprintf(b, sizeof b, "T %s %c%d %d s%d m%d %.0f", tap->name, c->vertical ? 'V' : 'H',
                     c->coord, tap->pos, tap->segidx, tap->mirror,
                     tap->angle * 180 / M_PI);
            v.push_back(b);
        }
    }
    std::sort(v.begin(), v.end());
    std::string s;
    for (auto &x : v)
        s += x + "\n";
    return s;
}

// The lines of s that begin with prefix.
std::string only(const std::string &s, const char *prefix)
{
    std::string r;
    size_t p = 0;
    while (p < s.size()) {
        size_t e = s.find('\n', p);
        std::string l = s.substr(p, e - p);
        if (l.rfind(prefix, 0) == 0)
            r += l + "\n";
        p = e + 1;
    }
    return r;
}

// The values of the plan netlist of the loaded plan, blank-separated,
// strings quoted.
std::string netlist()
{
    ddb_handle h = f_open(schematic::pfname, 0);
    std::string s;
    if (h < 0 || f_search(h, DDB_CL_PLANNET, schematic::planname) != 0) {
        if (h >= 0)
            f_close(h);
        return "-";
    }
    for (;;) {
        int t = f_gettype(h), v;
        char buf[64];
        if (t == F_TYPEINT && f_loadint(h, &v) == 0)
            s += " " + std::to_string(v);
        else if (t == F_TYPESTR && f_loadstr(h, buf, 40) == 0)
            s += " '" + std::string(buf) + "'";
        else
            break;
    }
    f_end(h);
    f_close(h);
    return s;
}

struct XskBus : XskHeadless {
    void TearDown() override
    {
        griddis = 0;
        xsk::deftapswap = 0;
        XskHeadless::TearDown();
    }
    // A plan of one gate at (1100, 1100) and nothing else: the rest of its
    // cell, up to (1600, 1500), is free.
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
        ASSERT_TRUE(schematic::cp.xl <= 1000 * U && schematic::cp.xu >= 1600 * U &&
                    schematic::cp.yl <= 1000 * U && schematic::cp.yu >= 1500 * U);
    }
    static void pt(int x, int y) { point(x * U, y * U); }
    // The menu instead of a point, the input left at (x, y).
    static void menuat(int x, int y, int line)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x * U, y * U, nullptr, 0, 0, 32);
        choose(line);
    }
    static void ins(int x1, int y1, int x2, int y2)
    {
        cap_figure_node *n;
        ASSERT_EQ(schematic::c_insconseg(x1, y1, x2, y2, &n, nullptr, nullptr), 0);
    }
    // A horizontal bus at y from x1 to x2, made one by the menu function.
    void bus(int y, int x1, int x2)
    {
        ins(x1, y, x2, y);
        ASSERT_EQ(xsk::genpostproc(), 0);
        pt((x1 + x2) / 2, y);
        ASSERT_EQ(xsk::edefbus(), 0) << dialtext;
        ASSERT_EQ(xsk::genpostproc(), 0);
    }
    // One tap on the bus picked at (px, py), placed at x (on a horizontal
    // bus) or y.
    void tap(const char *name, int px, int py, int at)
    {
        text(name);
        pt(px, py);
        pt(at, at);
        ASSERT_EQ(xsk::esetbustap(), 0) << dialtext;
        ASSERT_EQ(xsk::genpostproc(), 0);
    }
    // A named placement of element (class, name) of the project file.
    static void place(int elclass, const char *elem, const char *name, int x, int y)
    {
        int mac = schematic::c_loadmacro(schematic::pfname, elclass, elem, 0);
        ASSERT_GE(mac, 0);
        int idx = schematic::ci_newnref(mac, name, (float)(x * U), (float)(y * U), 0, 0, 0, 0, 0);
        ASSERT_GE(idx, 0);
        ASSERT_NE(schematic::c_creafiglist(schematic::c_flinsptr(idx), idx), nullptr);
    }
    std::string reloaded()
    {
        EXPECT_EQ(schematic::c_saveelem(schematic::pfname, schematic::planname, 0, 0, 0), 0);
        std::string f = schematic::pfname, n = schematic::planname;
        EXPECT_GE(schematic::c_loadelem(f.c_str(), 800, n.c_str(), 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(xsk::genpostproc(), 0);
        return plan();
    }
};

// The bus definition takes the picked wire's whole cluster, corner and
// branch included, and leaves a wire of its own alone.
TEST_F(XskBus, DefinitionTakesTheConnectedCluster)
{
    oneplan();
    ins(1300, 1400, 1500, 1400);
    ins(1500, 1400, 1500, 1250);
    ins(1400, 1400, 1400, 1300);    // a branch: a T
    ins(1300, 1200, 1450, 1200);    // apart
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1450, 1400);
    ASSERT_EQ(xsk::edefbus(), 0) << dialtext;
    std::string p = plan();
    EXPECT_EQ(p, "H 1200 1300-1450\nH 1400 1300-1400*\nH 1400 1400-1500*\n"
                 "V 1400 1300-1400*\nV 1500 1250-1400*\n");
    EXPECT_EQ(xsk::eundostep(), 0);
    EXPECT_EQ(plan().find('*'), std::string::npos) << "one undo step";
    EXPECT_EQ(xsk::eredostep(), 0);
    EXPECT_EQ(reloaded(), p);
}

// A range from 3 to 1 is refused before anything is picked; a wire that
// is no bus is refused; a range from 0 to 3 places four taps named with
// 0 to 3, on the side swapped by the menu for all of them; with wires from
// the tap symbols to a connector's pins, the plan netlist carries the
// composed names of the labelled bus with each pin on its tap's net.
TEST_F(XskBus, NumberedSeriesOnALabelledBusInThePlanNetlist)
{
    oneplan();
    bus(1450, 1100, 1550);
    place(DDB_CL_LABEL, "standard", "data", 1100, 1450);
    place(DDB_CL_SYMBOL, "conn", "x1", 1300, 1200);
    ins(1400, 1380, 1500, 1380);    // no bus
    ASSERT_EQ(xsk::genpostproc(), 0);
    std::string before = plan();

    text("d(3-1)");
    EXPECT_EQ(xsk::esetbustap(), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    text("d(0-3)");
    pt(1450, 1380);
    EXPECT_EQ(xsk::esetbustap(), -1);
    EXPECT_STREQ(dialtext, "Diese Verbindung ist kein Bus!");
    EXPECT_EQ(plan(), before);

    text("d(0-3)");
    pt(1450, 1450);
    menuat(1200, 1450, 2);          // "&Spiegeln": down, toward the pins
    for (int i = 0; i < 4; i++)
        pt(1200 + 20 * i, 1400);
    ASSERT_EQ(xsk::esetbustap(), 0) << dialtext;
    EXPECT_EQ(xsk::deftapswap, 1);
    const std::string series = "T d0 H1450 1200 s0 m1 270\nT d1 H1450 1220 s0 m1 270\n"
                               "T d2 H1450 1240 s0 m1 270\nT d3 H1450 1260 s0 m1 270\n";
    EXPECT_EQ(only(plan(), "T"), series);
    // The series is one undo step.
    EXPECT_EQ(xsk::eundostep(), 0);
    EXPECT_EQ(plan(), before);
    EXPECT_EQ(xsk::eredostep(), 0);
    EXPECT_EQ(only(plan(), "T"), series);
    // Tap i's symbol ends 2 mm below the bus: a wire down from there and
    // across to pin i + 1.
    for (int i = 0; i < 4; i++) {
        ins(1200 + 20 * i, 1430, 1200 + 20 * i, 1200 + 40 * i);
        ins(1200 + 20 * i, 1200 + 40 * i, 1300, 1200 + 40 * i);
    }
    ASSERT_EQ(xsk::genpostproc(), 0);
    std::string p = plan();
    EXPECT_EQ(reloaded(), p);
    std::string nl = netlist();
    for (int i = 0; i < 4; i++) {
        std::string net = " 1 'data.d" + std::to_string(i) + "' ";
        size_t at = nl.find(net);
        ASSERT_NE(at, std::string::npos) << net << "in" << nl;
        int number = atoi(nl.c_str() + at + net.size());
        std::string pin = " '" + std::to_string(i + 1) + "' " + std::to_string(number) + " 0";
        EXPECT_NE(nl.find(pin), std::string::npos) << net << "at pin " << i + 1 << ":" << nl;
    }
    EXPECT_NE(nl.find(" 1 'data' "), std::string::npos) << nl;
    EXPECT_NE(nl.find(" 2 'x1' 'conn' 4 0"), std::string::npos) << nl;
}

// Dragged beyond either end of its segment a tap is placed at that end;
// on a vertical bus its position runs along y. Cancelling the second tap
// of a series takes the whole command back.
TEST_F(XskBus, DragClampedToTheSegmentAndCancelledSeries)
{
    oneplan();
    bus(1450, 1200, 1500);
    ins(1550, 1200, 1550, 1400);
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1550, 1300);
    ASSERT_EQ(xsk::edefbus(), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    const struct {
        const char *name;
        int px, py, at;
    } drags[] = {
        {"r", 1350, 1450, 1580},    // beyond the right end
        {"l", 1350, 1450, 1050},    // beyond the left end
        {"m", 1350, 1450, 1333},
        {"v", 1550, 1300, 1480},    // beyond the upper end of the vertical bus
    };
    for (auto &d : drags)
        tap(d.name, d.px, d.py, d.at);
    // "&Fertig" of the menu places the tap where the input was left.
    text("f");
    pt(1350, 1450);
    menuat(1410, 1500, 0);
    ASSERT_EQ(xsk::esetbustap(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    std::string p = plan();
    EXPECT_EQ(only(p, "T"), "T f H1450 1410 s0 m0 90\nT l H1450 1200 s0 m0 90\n"
                            "T m H1450 1333 s0 m0 90\nT r H1450 1500 s0 m0 90\n"
                            "T v V1550 1400 s0 m0 0\n");
    text("a(1-3)");
    pt(1350, 1450);
    pt(1300, 1450);
    menuat(1400, 1450, 3);          // "&Abbruch" at the second tap
    EXPECT_EQ(xsk::esetbustap(), -1);
    EXPECT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(plan(), p);
    EXPECT_EQ(reloaded(), p);
}

// Wire edits at tap symbols: a vertical wire moved sideways slides its tap
// on a horizontal bus and draws no connecting segment there; a horizontal
// wire moved leaves its tap and gets one; a moved symbol drags the tap its
// pin wire ends on; a deleted segment takes the taps at both its ends; a
// moved bus segment takes its taps along.
TEST_F(XskBus, TapsFollowOrVanishWithTheWires)
{
    oneplan();
    bus(1450, 1100, 1550);
    bus(1200, 1400, 1500);
    xsk::deftapswap = 1;            // down from the upper bus
    tap("s", 1500, 1450, 1300);
    tap("h", 1500, 1450, 1150);
    tap("a", 1500, 1450, 1450);
    tap("p", 1500, 1450, 1230);
    xsk::deftapswap = 0;            // up from the lower bus
    tap("b", 1420, 1200, 1450);
    ins(1300, 1430, 1300, 1250);    // from tap "s" down
    ins(1150, 1430, 1200, 1430);    // from tap "h" along the bus
    ins(1450, 1220, 1450, 1430);    // from tap "b" up to tap "a"
    place(DDB_CL_SYMBOL, "conn", "x1", 1230, 1260);
    ins(1230, 1380, 1230, 1430);    // from pin "4" of x1 up to tap "p"
    ASSERT_EQ(xsk::genpostproc(), 0);

    pt(1300, 1340);
    pt(1350, 1340);
    ASSERT_EQ(xsk::emoveseg(), 0) << dialtext;
    pt(1180, 1430);
    pt(1180, 1400);
    ASSERT_EQ(xsk::emoveseg(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    std::string p = plan();
    EXPECT_NE(p.find("T s H1450 1350 "), std::string::npos) << p;
    EXPECT_NE(p.find("V 1350 1250-1430\n"), std::string::npos) << p;
    EXPECT_NE(p.find("H 1250 1300-1350\n"), std::string::npos) << p;
    EXPECT_EQ(p.find("H 1430 1300-1350"), std::string::npos) << "no connecting segment:\n" << p;
    EXPECT_NE(p.find("T h H1450 1150 "), std::string::npos) << p;
    EXPECT_NE(p.find("H 1400 1150-1200\n"), std::string::npos) << p;
    EXPECT_NE(p.find("V 1150 1400-1430\n"), std::string::npos) << p;

    // x1 moved 50 to the right with its pin wire
    xsk::defsigruten = 1;
    pt(1270, 1300);
    pt(1280, 1260);
    ASSERT_EQ(xsk::emovepart(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    p = plan();
    EXPECT_NE(p.find("T p H1450 1280 "), std::string::npos) << p;
    EXPECT_NE(p.find("V 1280 1380-1430\n"), std::string::npos) << p;
    EXPECT_EQ(p.find("V 1230"), std::string::npos) << p;

    pt(1450, 1330);
    ASSERT_EQ(xsk::edelseg(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    p = plan();
    EXPECT_EQ(p.find("T a "), std::string::npos) << p;
    EXPECT_EQ(p.find("T b "), std::string::npos) << p;
    EXPECT_NE(p.find("T s "), std::string::npos) << p;
    EXPECT_EQ(reloaded(), p);

    pt(1500, 1450);
    pt(1500, 1470);
    ASSERT_EQ(xsk::emoveseg(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(only(plan(), "T"), "T h H1470 1150 s0 m1 270\nT p H1470 1280 s0 m1 270\n"
                                 "T s H1470 1350 s0 m1 270\n");
    EXPECT_EQ(xsk::eundostep(), 0);
    EXPECT_EQ(plan(), p);
}

// A bus segment bent toward its right end: each tap goes to the leg that
// holds its position, on whichever line that leg lies.
TEST_F(XskBus, BendCarriesTheTapsToTheLegsHoldingThem)
{
    oneplan();
    bus(1450, 1100, 1550);
    tap("l", 1300, 1450, 1200);
    tap("r", 1300, 1450, 1500);
    pt(1520, 1450);
    pt(1400, 1480);
    ASSERT_EQ(xsk::ecutseg(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    std::string p = plan();
    EXPECT_EQ(p, "H 1450 1100-1400*\nH 1480 1400-1550*\nT l H1450 1200 s0 m0 90\n"
                 "T r H1480 1500 s0 m0 90\nV 1400 1450-1480*\nV 1550 1450-1480*\n");
    EXPECT_EQ(reloaded(), p);
}

// A project file without the tap symbol: the first tap brings it over
// from the library file, so that the saved plan loads with its taps.
TEST_F(XskBus, TapSymbolCopiedFromTheLibraryIntoTheProject)
{
    ASSERT_EQ(pg_writelib("lib.ddb"), 0);
    schematic::c_initcap();
    ASSERT_GE(schematic::c_newelem("p.ddb", 800, "p", 100 * XSK_DSUPERMM, 80 * XSK_DSUPERMM),
              0);
    snprintf(xsk::libfname, sizeof xsk::libfname, "lib.ddb");
    ASSERT_EQ(xsk::genpostproc(), 0);
    xsk::eoverview();
    griddis = 1;
    EXPECT_EQ(schematic::c_existselem("p.ddb", DDB_CL_LABEL, "bustap"), 0);
    bus(400, 100, 600);
    text("k(1-2)");
    pt(300, 400);
    pt(200, 400);
    pt(250, 400);
    ASSERT_EQ(xsk::esetbustap(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(schematic::c_existselem("p.ddb", DDB_CL_LABEL, "bustap"), 1);
    std::string p = plan();
    EXPECT_EQ(only(p, "T"), "T k1 H400 200 s0 m0 90\nT k2 H400 250 s0 m0 90\n");
    EXPECT_EQ(reloaded(), p);
}

// A group delete takes the taps at the ends of every wire segment it
// deletes and leaves the others.
TEST_F(XskBus, GroupDeleteTakesTheTapsAtItsSegments)
{
    oneplan();
    bus(1450, 1100, 1550);
    xsk::deftapswap = 1;
    tap("g", 1500, 1450, 1300);
    tap("k", 1500, 1450, 1400);
    ins(1300, 1430, 1300, 1300);
    ins(1400, 1430, 1400, 1300);
    ASSERT_EQ(xsk::genpostproc(), 0);
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        if (c->vertical && c->coord == 1300) {
            c->seg[0].attrib |= CAP_SEG_GROUP;
            n->flags |= CAP_FL_GROUP;
        }
    }
    ASSERT_EQ(xsk::egrpdelete(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(plan(), "H 1450 1100-1550*\nT k H1450 1400 s0 m1 270\nV 1400 1300-1430\n");
}

// A path delete removes the tap where its walk ends; off a plan both bus
// commands are refused.
TEST_F(XskBus, PathDeleteTakesTheTapAtItsEndAndSymbolsRefuse)
{
    oneplan();
    bus(1450, 1100, 1550);
    xsk::deftapswap = 1;
    tap("e", 1500, 1450, 1300);
    ins(1300, 1430, 1300, 1300);
    ins(1300, 1300, 1400, 1300);
    ASSERT_EQ(xsk::genpostproc(), 0);
    pt(1350, 1300);
    ASSERT_EQ(xsk::edelpath(), 0) << dialtext;
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(plan(), "H 1450 1100-1550*\n");
    schematic::planclass = 801;
    EXPECT_EQ(xsk::edefbus(), -1);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
    EXPECT_EQ(xsk::esetbustap(), -1);
    schematic::planclass = 800;
}

} // namespace
