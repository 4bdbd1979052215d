// Connection store: insertions that merge, split and form junctions,
// deletions that join lines again, the replacement of line elements with
// their flags and bus taps, the segment queries, buses, and memory running
// out in the middle of an insertion.
#include "schematic/tests/capfix.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "schematic/capcon.h"

namespace {

using ConTest = CapTest;

// The current lines as "H<y>:<from>-<to>,... V<x>:...", horizontal lines
// first, each by ascending coordinate.
std::string lines()
{
    std::vector<std::pair<std::pair<int, int>, std::string>> v;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        std::string s = (c->vertical ? "V" : "H") + std::to_string(c->coord) + ":";
        for (int i = 0; i < c->sn; i++)
            s += (i ? "," : "") + std::to_string(c->seg[i].from) + "-" +
                 std::to_string(c->seg[i].to);
        v.push_back({{c->vertical, c->coord}, s});
    }
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto &e : v)
        out += (out.empty() ? "" : " ") + e.second;
    return out;
}

// Runs "+x1,y1,x2,y2" (insert) and "-V<x>:<i>" or "-H<y>:<i>" (delete
// segment i with join; a trailing "n": without).
void run(const std::string &ops)
{
    std::istringstream in(ops);
    std::string t;
    while (in >> t) {
        SCOPED_TRACE(t);
        if (t[0] == '+') {
            int x1, y1, x2, y2;
            ASSERT_EQ(sscanf(t.c_str() + 1, "%d,%d,%d,%d", &x1, &y1, &x2, &y2), 4);
            cap_figure_node *n;
            ASSERT_EQ(c_insconseg(x1, y1, x2, y2, &n, nullptr, nullptr), 0);
        } else {
            int coord, i;
            ASSERT_EQ(sscanf(t.c_str() + 2, "%d:%d", &coord, &i), 2);
            cap_figure_node *n = ci_findcone(t[1] == 'V', coord);
            ASSERT_NE(n, nullptr);
            ASSERT_EQ(c_delconseg(n, i, t.back() != 'n', nullptr, nullptr), 0);
        }
        CF_CHECK();
    }
}

TEST_F(ConTest, InsertionsAndDeletionsShapeTheLines)
{
    const struct {
        const char *ops, *lines;
    } cases[] = {
        // A wire on an existing one stores nothing twice.
        {"+0,0,0,30 +0,10,0,20", "V0:0-30"},
        {"+0,0,0,10 +0,20,0,30 +0,5,0,25", "V0:0-30"},
        // End to end on one line: one segment, unless a perpendicular wire
        // ends at the joint.
        {"+0,20,0,30 +0,10,0,20", "V0:10-30"},
        {"+0,20,0,30 +-10,20,0,20 +0,10,0,20", "H20:-10-0 V0:10-20,20-30"},
        {"+0,0,0,10 +0,10,10,10 +0,10,0,20", "H10:0-10 V0:0-10,10-20"},
        // A wire ending in the middle of another splits it: a junction.
        {"+0,0,0,20 +0,10,10,10", "H10:0-10 V0:0-10,10-20"},
        // A wire laid over the end of another is not cut there.
        {"+0,10,10,10 +0,0,0,20", "H10:0-10 V0:0-20"},
        // Deleting the wire of the junction joins the line again; deleting
        // one half leaves the other half and the wire.
        {"+0,0,0,20 +0,10,10,10 -H10:0", "V0:0-20"},
        {"+0,0,0,20 +0,10,10,10 -V0:0", "H10:0-10 V0:10-20"},
        {"+0,0,0,20 +0,10,10,10 -V0:1", "H10:0-10 V0:0-10"},
        // Without join the junction stays until the line takes a new wire.
        {"+0,0,0,20 +0,10,10,10 -H10:0n", "V0:0-10,10-20"},
        {"+0,0,0,20 +0,10,10,10 -H10:0n +0,30,0,40", "V0:0-20,30-40"},
        // A crossing: a wire from each side leaves the junction in place
        // when one of them goes.
        {"+0,0,0,20 +-10,10,0,10 +0,10,10,10", "H10:-10-0,0-10 V0:0-10,10-20"},
        {"+0,0,0,20 +-10,10,0,10 +0,10,10,10 -H10:1", "H10:-10-0 V0:0-10,10-20"},
        // Crossing wires make no segment ends.
        {"+0,-10,0,10 +-10,0,10,0", "H0:-10-10 V0:-10-10"},
        // Diagonals and points insert nothing; the last segment takes the
        // line with it; ends beyond the line's range are cut.
        {"+0,0,10,10 +5,5,5,5", ""},
        {"+0,0,0,10 -V0:0", ""},
        {"+0,-40000,0,40000", "V0:-32512-32512"},
        {"+0,32600,0,40000", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ops);
        run(c.ops);
        EXPECT_EQ(lines(), c.lines);
        delplanbuf();
        planclass = DDB_CL_PLAN;
    }
}

struct DrawLog {
    std::vector<std::pair<cap_figure_node *, int>> calls;
};

void drawlog(void *ctx, cap_figure_node *n, int mode)
{
    static_cast<DrawLog *>(ctx)->calls.push_back({n, mode});
}

TEST_F(ConTest, EveryChangeReplacesTheLineElement)
{
    run("+0,0,0,30");
    cap_figure_node *old = ci_findcone(1, 0);
    old->flags = CAP_FL_FIXED | CAP_FL_GROUP;
    int oldslot = old->poolidx;
    ci_resetstate();
    c_savestate();
    DrawLog log;
    cap_figure_node *n;
    ASSERT_EQ(c_insconseg(0, 10, 0, 20, &n, drawlog, &log), 0);
    ASSERT_NE(n, old);
    EXPECT_NE(n->poolidx, oldslot);
    EXPECT_FALSE(c_cvalfelem(old));
    EXPECT_EQ(n->flags, CAP_FL_FIXED | CAP_FL_GROUP);
    EXPECT_EQ(lines(), "V0:0-30");
    using Call = std::pair<cap_figure_node *, int>;
    EXPECT_EQ(log.calls, (std::vector<Call>{{old, CAP_DRAW_ERASE}, {n, CAP_DRAW_DRAW}}));
    CF_CHECK();
    // Undo brings the old element back, redo the new one.
    c_reststate();
    EXPECT_TRUE(c_cvalfelem(old));
    EXPECT_EQ(ci_findcone(1, 0), old);
    c_redostate();
    EXPECT_EQ(ci_findcone(1, 0), n);
    // A split line keeps its flags too; deleting the junction's wire
    // redraws nothing more than the lines it replaces.
    log.calls.clear();
    ASSERT_EQ(c_insconseg(0, 15, 10, 15, &n, drawlog, &log), 0);
    EXPECT_EQ(log.calls.size(), 3u) << "the split vertical line erased and drawn, the wire drawn";
    EXPECT_EQ(ci_findcone(1, 0)->flags, CAP_FL_FIXED | CAP_FL_GROUP);
    CF_CHECK();
}

// The taps of the line at (vertical, coord) as "pos@segidx", and the bus
// flags of its segments.
std::string taps(int vertical, int coord)
{
    cap_figure_node *n = ci_findcone(vertical, coord);
    if (!n)
        return "no line";
    const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
    std::string s;
    for (int t = pooll[n->poolidx]->ref; t >= 0; t = pooll[t]->next) {
        const cap_bustap *b = static_cast<cap_bustap *>(pooll[t]->data);
        s += std::string(b->name) + ":" + std::to_string(b->pos) + "@" + std::to_string(b->segidx) + " ";
    }
    s += "bus";
    for (int i = 0; i < c->sn; i++)
        s += " " + std::to_string(c->seg[i].busflag);
    return s;
}

TEST_F(ConTest, BusTapsFollowTheirSegmentsOrDisappear)
{
    int tapsym = cf_macro(DDB_CL_LABEL, "tap", {});
    const cap_segment seg = {0, 100, 0, 0, 0, 0};
    int line = ci_newcon(1, 0, &seg, 1);
    ci_linkmod(line, ci_newbustap(tapsym, "a", 0, 40, 0, 0, 0));
    ci_linkmod(line, ci_newbustap(tapsym, "b", 0, 80, 0, 0, 0));
    cf_place(line);
    CF_CHECK();
    run("+0,60,10,60");
    EXPECT_EQ(lines(), "H60:0-10 V0:0-60,60-100");
    EXPECT_EQ(taps(1, 0), "a:40@0 b:80@1 bus 1 1");
    // A tap at a joint goes to the first segment holding it; both halves
    // of a split bus segment stay bus segments.
    run("+0,40,10,40");
    EXPECT_EQ(taps(1, 0), "a:40@0 b:80@2 bus 1 1 1");
    // A tap whose position falls into a gap disappears.
    run("-V0:2n");
    EXPECT_EQ(taps(1, 0), "a:40@0 bus 1 1");
    run("-V0:0");
    EXPECT_EQ(taps(1, 0), "a:40@0 bus 1");
    run("-V0:0");
    EXPECT_EQ(taps(1, 0), "no line");
}

TEST_F(ConTest, CopiedTapsLeadTheChainInTheirOrder)
{
    int tapsym = cf_macro(DDB_CL_LABEL, "tap", {});
    const cap_segment segs[2] = {{0, 10, 0, 0, 0, 0}, {20, 30, 0, 0, 0, 0}};
    int from = ci_newcon(1, 0, segs, 2);
    ci_linkmod(from, ci_newbustap(tapsym, "x", 0, 5, 0, 0, 0));
    ci_linkmod(from, ci_newbustap(tapsym, "y", 0, 25, 1, 0, 0));
    ci_linkmod(from, ci_newbustap(tapsym, "z", 0, 8, 0, 0, 0));
    cap_figure_node *src = cf_place(from);
    const cap_segment wide = {0, 40, 0, 0, 0, 0};
    int to = ci_newcon(1, 5, &wide, 1);
    ci_linkmod(to, ci_newbustap(tapsym, "w", 0, 1, 0, 0, 0));
    cap_figure_node *dst = cf_place(to);
    ASSERT_EQ(c_copybustaps(dst, src, 0), 0);
    EXPECT_EQ(taps(1, 5), "x:5@0 z:8@0 w:1@0 bus 1");
    ASSERT_EQ(c_copybustaps(dst, src, 1), 0);
    EXPECT_EQ(taps(1, 5), "y:25@0 x:5@0 z:8@0 w:1@0 bus 1");
    EXPECT_EQ(c_copybustaps(dst, nullptr, -1), 0);
    CF_CHECK();
}

TEST_F(ConTest, SegmentQueries)
{
    run("+0,0,0,20 +0,10,10,10 +-10,30,10,30 +5,25,5,35");
    const struct {
        int x, y;
        int count;
        int vertical, coord, seg;       // the segment returned for count 1
    } cases[] = {
        {0, 10, 3, 0, 0, 0},    // joint of the vertical line, end of the wire
        {0, 5, 1, 1, 0, 0},
        {5, 10, 1, 0, 10, 0},
        {0, 0, 1, 1, 0, 0},
        {0, 20, 1, 1, 0, 1},
        {10, 10, 1, 0, 10, 0},
        {5, 30, 2, 0, 0, 0},    // a crossing: one passage on each line
        {20, 20, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        cap_figure_node *n = nullptr;
        int i = -1;
        EXPECT_EQ(c_searchconseg(c.x, c.y, &n, &i), c.count);
        if (c.count == 1) {
            EXPECT_EQ(n, ci_findcone(c.vertical, c.coord));
            EXPECT_EQ(i, c.seg);
        }
    }
    int x1, y1, x2, y2;
    cap_figure_node *v = ci_findcone(1, 0);
    ASSERT_EQ(c_getsegcoord(v, 1, &x1, &y1, &x2, &y2), 0);
    EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({0, 10, 0, 20}));
    ASSERT_EQ(c_getsegcoord(ci_findcone(0, 30), 0, &x1, &y1, &x2, &y2), 0);
    EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({-10, 30, 10, 30}));
    EXPECT_EQ(c_getsegcoord(v, 2, &x1, &y1, &x2, &y2), -1);
    EXPECT_EQ(c_getsegcoord(v, -1, &x1, &y1, &x2, &y2), -1);
    EXPECT_EQ(c_delconseg(v, 2, 1, nullptr, nullptr), -1);
    EXPECT_EQ(lines(), "H10:0-10 H30:-10-10 V0:0-10,10-20 V5:25-35");
    ASSERT_EQ(c_delconseg(v, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(c_delconseg(v, 0, 0, nullptr, nullptr), -1) << "the old element is gone";
    EXPECT_EQ(lines(), "H10:0-10 H30:-10-10 V0:10-20 V5:25-35");
}

TEST_F(ConTest, LevelsOfSegmentsAndBuses)
{
    run("+0,0,0,10 +0,20,0,30 +0,40,0,50 +10,0,10,10");
    cap_figure_node *a = ci_findcone(1, 0), *b = ci_findcone(1, 10);
    a->levels = static_cast<int *>(m_malloc(3 * sizeof(int)));
    a->levels[0] = 1;
    a->levels[1] = 2;
    a->levels[2] = 1;
    a->levcount = 3;
    b->levels = &b->levsingle;
    b->levsingle = 2;
    b->levcount = 1;
    const struct {
        int x1, y1, x2, y2, level, count, seg;
    } cases[] = {
        {0, 5, 0, 45, -1, 3, -1},
        {0, 5, 0, 45, 1, 1, 1},         // only the segment of another level
        {0, 10, 0, 20, -1, 2, -1},      // touching counts
        {0, 11, 0, 19, -1, 0, -1},
        {0, 35, 0, 60, 2, 1, 2},
        {0, 0, 5, 5, -1, 0, -1},        // a diagonal
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.y1 << ".." << c.y2 << " level " << c.level);
        cap_figure_node *n = nullptr;
        int i = -1;
        EXPECT_EQ(c_alctestconseg(c.x1, c.y1, c.x2, c.y2, c.level, &n, &i), c.count);
        if (c.count == 1) {
            EXPECT_EQ(n, a);
            EXPECT_EQ(i, c.seg);
        }
    }
    // Level 2 becomes a bus: the middle segment of one line and the other
    // line, each in a new element.
    DrawLog log;
    ASSERT_EQ(c_defsegbus(b, 0, drawlog, &log), 0);
    EXPECT_EQ(log.calls.size(), 4u);
    EXPECT_FALSE(c_cvalfelem(a));
    EXPECT_FALSE(c_cvalfelem(b));
    EXPECT_EQ(taps(1, 0), "bus 0 1 0");
    EXPECT_EQ(taps(1, 10), "bus 1");
    EXPECT_EQ(c_defsegbus(b, 5, drawlog, &log), 0) << "an index without a level";
    EXPECT_EQ(log.calls.size(), 4u);
    CF_CHECK();
}

TEST_F(ConTest, MemoryRunningOutLeavesTheLineAsItWas)
{
    int r = -1;
    for (long limit = 0; r != 0 && limit < 40; limit++) {
        SCOPED_TRACE(limit);
        run("+0,0,0,20 +20,0,20,20 +0,30,0,40");
        m_setfaillimit(limit);
        cap_figure_node *n;
        r = c_insconseg(0, 10, 20, 10, &n, nullptr, nullptr);
        m_setfaillimit(-1);
        CF_CHECK();
        if (r == 0) {
            EXPECT_EQ(lines(), "H10:0-20 V0:0-10,10-20,30-40 V20:0-10,10-20");
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(ci_findcone(0, 10), nullptr) << "the wire was not inserted";
        }
        delplanbuf();
        planclass = DDB_CL_PLAN;
    }
    EXPECT_EQ(r, 0);
}

} // namespace
