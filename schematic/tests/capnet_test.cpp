// Connectivity of plans: which points touch, how levels follow edits and
// undo, the nets that labels, bus taps and automatic names put on the
// levels, their numbers, and the open-wire flag.
#include "schematic/tests/caplib.h"

#include <algorithm>

#include "schematic/capcon.h"

namespace {

using NetTest = CapTest;

void update()
{
    ASSERT_GE(c_setupflist(), 0);
    CF_CHECK();
}

int pinlev(const cap_figure_node *n, int k = 0)
{
    return n->levcount > k ? n->levels[k] : -9;
}

TEST_F(NetTest, WhichWiresTouch)
{
    // Each case builds lines (raw: no store splits) and asks which pairs of
    // points share a level.
    struct Line {
        int vertical, coord;
        std::vector<std::pair<int, int>> segs;
    };
    struct Pt {
        int vertical, coord, pos;
    };
    const struct {
        const char *what;
        std::vector<Line> lines;
        Pt a, b;
        bool same;
        int levels;
    } cases[] = {
        {"L corner", {{1, 0, {{0, 100}}}, {0, 100, {{0, 50}}}}, {1, 0, 50}, {0, 100, 25}, true, 1},
        {"crossing", {{1, 50, {{0, 100}}}, {0, 50, {{0, 100}}}}, {1, 50, 10}, {0, 50, 10}, false,
         2},
        {"T on the middle", {{0, 50, {{0, 100}}}, {1, 50, {{50, 100}}}}, {0, 50, 10},
         {1, 50, 70}, false, 2},
        {"T at a junction", {{0, 50, {{0, 50}, {50, 100}}}, {1, 50, {{50, 100}}}}, {0, 50, 10},
         {1, 50, 70}, true, 1},
        {"end on end", {{1, 0, {{0, 50}, {50, 100}}}}, {1, 0, 10}, {1, 0, 90}, true, 1},
        {"apart on one line", {{1, 0, {{0, 40}, {50, 100}}}}, {1, 0, 10}, {1, 0, 90}, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Line &l : c.lines)
            cl_rawline(l.vertical, l.coord, l.segs);
        update();
        int a = cl_seglev(c.a.vertical, c.a.coord, c.a.pos);
        int b = cl_seglev(c.b.vertical, c.b.coord, c.b.pos);
        EXPECT_GE(a, 0);
        EXPECT_EQ(a == b, c.same);
        EXPECT_EQ(levcnt, c.levels);
        delplanbuf();
        planclass = DDB_CL_PLAN;
    }
}

TEST_F(NetTest, TheTIsTwoLevelsUntilSplit)
{
    cl_rawline(0, 50, {{0, 100}});
    cl_rawline(1, 50, {{50, 100}});
    update();
    EXPECT_NE(cl_seglev(0, 50, 10), cl_seglev(1, 50, 70));
    c_savestate();
    ASSERT_EQ(splitconseg(0, 50, 50, nullptr, nullptr), 0);
    update();
    EXPECT_EQ(cl_seglev(0, 50, 10), cl_seglev(1, 50, 70));
    EXPECT_EQ(cl_seglev(0, 50, 90), cl_seglev(1, 50, 70));
    EXPECT_EQ(levcnt, 1);
}

TEST_F(NetTest, AWireEndInAContactAreaJoinsThePin)
{
    int sym = cl_symbol("s", {{"1", 0, 0, 0}, {"2", 100, 0, 0}, {"t", 0, 100, CAP_TAG_NET}});
    cap_figure_node *u = cl_place(sym, "u1", 1000, 1000);
    cl_wire(1000, 1000, 1000, 900);     // from pin 1 down
    cl_wire(1000, 1100, 900, 1100);     // from the tag pin left
    update();
    ASSERT_EQ(u->levcount, 3);
    EXPECT_EQ(pinlev(u, 0), cl_seglev(1, 1000, 950));
    EXPECT_NE(pinlev(u, 1), pinlev(u, 0));
    EXPECT_NE(pinlev(u, 2), cl_seglev(0, 1100, 950));
    // The end in the area is marked as touching a contact area, the open
    // end not at all.
    EXPECT_EQ(cl_seg(1, 1000, 950)->uflags, CAP_END_CONTACT);
    EXPECT_EQ(cl_seg(1, 1000, 950)->lflags, 0);
    EXPECT_EQ(cl_seg(0, 1100, 950)->uflags, 0);
    // Placed after the wires, the pins join them all the same.
    c_savestate();
    cl_wire(2000, 1000, 2000, 900);
    cl_wire(2100, 1000, 2100, 900);
    update();
    EXPECT_NE(cl_seglev(1, 2000, 950), cl_seglev(1, 2100, 950));
    cap_figure_node *v = cl_place(sym, "u2", 2000, 1000);
    update();
    EXPECT_EQ(pinlev(v, 0), cl_seglev(1, 2000, 950));
    EXPECT_EQ(pinlev(v, 1), cl_seglev(1, 2100, 950));
    EXPECT_NE(pinlev(v, 0), pinlev(v, 1));
}

TEST_F(NetTest, AutomaticNamesComeAndGoWithLabels)
{
    cl_wire(0, 0, 0, 100);
    update();
    int l = cl_seglev(1, 0, 50);
    EXPECT_EQ(cl_nets(l), "@10000");
    c_savestate();
    cap_figure_node *a = cl_place(cl_label(), "clk", 0, 100);
    update();
    EXPECT_EQ(cl_nets(cl_seglev(1, 0, 50)), "clk");
    EXPECT_EQ(c_findnet("@10000", -1), -1);
    c_savestate();
    c_delfiglist(a);
    update();
    EXPECT_EQ(cl_nets(cl_seglev(1, 0, 50)), "@10000");
    // A second wire takes the next free name; undoing the label's removal
    // brings the name back.
    cl_wire(500, 0, 500, 100);
    update();
    EXPECT_EQ(cl_nets(cl_seglev(1, 500, 50)), "@10001");
    c_reststate();
    update();
    EXPECT_EQ(cl_nets(cl_seglev(1, 0, 50)), "clk");
    EXPECT_EQ(netcnt, 1);
}

TEST_F(NetTest, EqualLabelsShareANumberAndTwoLabelsOneLevel)
{
    int lab = cl_label();
    cl_wire(0, 0, 0, 100);
    cl_wire(500, 0, 500, 100);
    cl_wire(1000, 0, 1000, 100);
    cl_place(lab, "a", 0, 100);
    cl_place(lab, "a", 500, 100);
    cl_place(lab, "b", 1000, 100);
    cl_place(lab, "c", 1000, 0);
    update();
    int l1 = cl_seglev(1, 0, 50), l2 = cl_seglev(1, 500, 50), l3 = cl_seglev(1, 1000, 50);
    EXPECT_NE(l1, l2);
    EXPECT_EQ(cl_nets(l1), "a");
    EXPECT_EQ(ci_levtreenum(l1), ci_levtreenum(l2));
    EXPECT_EQ(cl_nets(l3), "b|c");
    EXPECT_EQ(cl_netnum("b"), cl_netnum("c"));
    EXPECT_NE(cl_netnum("a"), cl_netnum("b"));
    EXPECT_EQ(ci_levtreenum(-1), -1);
}

TEST_F(NetTest, DeletingTheMiddleSegmentSplitsAndUndoJoins)
{
    cl_wire(0, 0, 0, 100);
    cl_wire(0, 100, 100, 100);
    cl_wire(100, 100, 100, 0);
    update();
    EXPECT_EQ(levcnt, 1);
    EXPECT_EQ(netcnt, 1);
    c_savestate();
    cap_figure_node *h = ci_findcone(0, 100);
    ASSERT_EQ(c_delconseg(h, 0, 1, nullptr, nullptr), 0);
    update();
    EXPECT_EQ(levcnt, 2);
    EXPECT_NE(cl_seglev(1, 0, 50), cl_seglev(1, 100, 50));
    EXPECT_NE(cl_netnum(cl_nets(cl_seglev(1, 0, 50)).c_str()),
              cl_netnum(cl_nets(cl_seglev(1, 100, 50)).c_str()));
    c_reststate();
    update();
    EXPECT_EQ(levcnt, 1);
    EXPECT_EQ(cl_seglev(1, 0, 50), cl_seglev(1, 100, 50));
    EXPECT_EQ(netcnt, 1);
    c_redostate();
    update();
    EXPECT_EQ(levcnt, 2);
}

TEST_F(NetTest, OpenWiresAreFlagged)
{
    int sym = cl_symbol("s", {{"1", 0, 0, 0}, {"2", 200, 0, 0}});
    cl_place(sym, "u1", 0, 0);
    const struct {
        const char *what;
        int x1, y1, x2, y2;
        int err;
    } cases[] = {
        {"both ends open", 500, 500, 500, 600, 1},
        {"one end on a pin only", 0, 0, 0, -100, 0},
        {"between two pins", 0, 0, 200, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c_savestate();
        cl_wire(c.x1, c.y1, c.x2, c.y2);
        update();
        int l = c.x1 == c.x2 ? cl_seglev(1, c.x1, (c.y1 + c.y2) / 2)
                             : cl_seglev(0, c.y1, (c.x1 + c.x2) / 2);
        ASSERT_GE(l, 0);
        EXPECT_EQ(levlist[l]->errflag, c.err);
        EXPECT_EQ(levlist[l]->segflag, 1);
        c_reststate();
        update();
    }
    // A wire from a pin to a corner is open at the corner's far side only
    // when the corner leads nowhere.
    cl_wire(0, 0, 0, -100);
    cl_wire(0, -100, 100, -100);
    update();
    EXPECT_EQ(levlist[cl_seglev(1, 0, -50)]->errflag, 1);
}

TEST_F(NetTest, ALoopBackToThePinIsNoOpenWire)
{
    // Two wires leave the pin at different points of its contact area and
    // meet again; whichever wire joins the pin's level first, both ends in
    // the area are marked.
    int sym = cl_symbol("s", {{"1", 0, 0, 0}});
    cl_place(sym, "u1", 0, 0);
    cl_rawline(0, 0, {{0, 100}});
    cl_rawline(1, 1, {{0, 100}});
    cl_rawline(0, 100, {{1, 100}});
    cl_rawline(1, 100, {{0, 100}});
    update();
    EXPECT_EQ(levcnt, 1);
    EXPECT_EQ(levlist[0]->errflag, 0);
    EXPECT_EQ(cl_seg(1, 1, 50)->lflags, CAP_END_CONTACT);
    EXPECT_EQ(cl_seg(0, 0, 50)->lflags, CAP_END_CONTACT);
}

TEST_F(NetTest, BusMembersOfEqualBusNetsJoin)
{
    int lab = cl_label();
    int tap = cl_tap();
    // Two buses labelled DATA, each with a tap D0 and a wire from the
    // tap's stub; a third bus CTRL with a tap D0.
    for (int b = 0; b < 3; b++) {
        int y = b * 1000;
        cl_wire(0, y, 500, y);
        cl_place(lab, b < 2 ? "DATA" : "CTRL", 0, y);
        cap_figure_node *line = ci_findcone(0, y);
        int t = ci_newbustap(tap, "D0", 0, 200, 0, 0, 0);
        ci_linkmod(line->poolidx, t);
        cl_wire(200, y + CL_STUB, 200, y + 300);
    }
    update();
    int member[3];
    for (int b = 0; b < 3; b++) {
        int bus = cl_seglev(0, b * 1000, 400);
        ASSERT_GE(bus, 0);
        EXPECT_EQ(levlist[bus]->busflag, 1);
        EXPECT_EQ(levlist[bus]->errflag, 0);
        int w = cl_seglev(1, 200, b * 1000 + 100);
        ASSERT_GE(w, 0);
        ASSERT_NE(w, bus);
        member[b] = ci_levtreenum(w);
        int m = c_findnet("D0", levlist[bus]->idnum);
        ASSERT_GE(m, 0);
        EXPECT_EQ(netlist[m]->number, member[b]);
        EXPECT_EQ(netlist[m]->busnet, ci_levtreenum(bus));
        EXPECT_EQ(netlist[m]->netglo, 0);
        // The member level also carries one automatic plan net at most.
        std::string nets = cl_nets(w);
        EXPECT_LE(std::count(nets.begin(), nets.end(), '@'), 1);
    }
    EXPECT_EQ(member[0], member[1]);
    EXPECT_NE(member[0], member[2]);
    // The two DATA member levels share one electrical net: one of them lost
    // its automatic name.
    int autos = 0;
    for (int i = 0; i < netcnt; i++)
        autos += netlist[i]->intnum >= 0 && netlist[i]->number == member[0];
    EXPECT_EQ(autos, 1);
}

TEST_F(NetTest, FullRecomputationGivesTheSamePartition)
{
    int sym = cl_symbol("s", {{"1", 0, 0, 0}, {"2", 100, 0, 0}});
    for (int i = 0; i < 6; i++) {
        std::string name = "u" + std::to_string(i);
        cl_place(sym, name.c_str(), i * 300, 0);
        cl_wire(i * 300 + 100, 0, i * 300 + 300, 0);
    }
    update();
    int before = levcnt;
    freecon();
    figlchanged = 1;
    update();
    EXPECT_EQ(levcnt, before);
    EXPECT_EQ(levcnt, 7);
}

// The net table stays sorted by bus and name, with every level entry on its
// net, when a full recomputation hands out many automatic names at once
// between named nets that sort before and after them; also when memory
// runs out at any allocation on the way.
TEST_F(NetTest, ManyAutomaticNamesAtOnceKeepTheNetTableSorted)
{
    int lab = cl_label();
    for (int i = 0; i < 12; i++)
        cl_wire(i * 300, 0, i * 300, 100);
    cl_place(lab, "0v", 0, 100);
    cl_place(lab, "zz", 3300, 100);
    cl_place(lab, "a", 1500, 100);
    auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        for (int i = 1; i < netcnt; i++)
            EXPECT_LT(strcmp(netlist[i - 1]->name, netlist[i]->name), 0) << i;
        std::string got;
        for (int i = 0; i < 12; i++)
            got += cl_nets(cl_seglev(1, i * 300, 50)) + " ";
        EXPECT_EQ(got, "0v @10008 @10007 @10006 @10005 a @10004 @10003 @10002 @10001 @10000 "
                       "zz ");
        EXPECT_EQ(netcnt, 12);
    };
    update();
    check("first");
    int ok = 0;
    for (long limit = 0; limit < 300; limit++) {
        freecon();
        figlchanged = 1;
        m_setfaillimit(limit);
        int r = c_setupflist();
        m_setfaillimit(-1);
        if (r == 1) {
            check("short of memory");
            ok++;
        }
    }
    EXPECT_GT(ok, 0);
    freecon();
    figlchanged = 1;
    update();
    check("again");
}

} // namespace
