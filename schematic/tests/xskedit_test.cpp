// The schematic editor's editing commands on a memory raster with queued
// answers: picking, the group, texts, graphic lines and areas, undo and
// redo, the workspace corners and the settings.
#include <math.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/memalloc.h"
#include "schematic/capcon.h"
#include "schematic/capelem.h"
#include "schematic/caprec.h"
#include "schematic/capscan.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/tests/xskfix.h"
#include "testsupport/progtest.h"

namespace {

using schematic::cap_figure_node;
using schematic::cp;
using schematic::figlist;
using schematic::pooll;

const double MM = XSK_DSUPERMM;

int slottype(const cap_figure_node *n)
{
    return pooll[n->poolidx]->type;
}

// One line per current item: kind, key fields, group flag.
std::string dump()
{
    std::string s;
    char b[256];
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const void *d = pooll[n->poolidx]->data;
        int g = (n->flags & CAP_FL_GROUP) != 0;
        switch (slottype(n)) {
        case schematic::CAP_PT_NREF: {
            auto *r = static_cast<const schematic::cap_nref *>(d);
            snprintf(b, sizeof b, "P %s %.1f %.1f %.3f %d g%d\n", r->name, r->x, r->y, r->angle,
                     r->mirror, g);
            break;
        }
        case schematic::CAP_PT_POLY: {
            auto *p = static_cast<const schematic::cap_polygon *>(d);
            int k = snprintf(b, sizeof b, "G %d g%d", p->ptype, g);
            for (int i = 0; i < p->pn && k < 200; i++)
                k += snprintf(b + k, sizeof b - k, " %.1f,%.1f/%d", p->pts[i].x, p->pts[i].y,
                              p->pts[i].kind);
            snprintf(b + k, sizeof b - k, "\n");
            break;
        }
        case schematic::CAP_PT_TEXT: {
            auto *t = static_cast<const schematic::cap_text *>(d);
            snprintf(b, sizeof b, "T %s %.1f %.1f %.3f %.3f %d %d g%d\n", t->str, t->x, t->y,
                     t->angle, t->size, t->mirror, t->mode, g);
            break;
        }
        case schematic::CAP_PT_CON: {
            auto *c = static_cast<const schematic::cap_connection *>(d);
            int k = snprintf(b, sizeof b, "W %d %d g%d", c->vertical, c->coord, g);
            for (int i = 0; i < c->sn && k < 200; i++)
                k += snprintf(b + k, sizeof b - k, " %d-%d/%d", c->seg[i].from, c->seg[i].to,
                              c->seg[i].attrib & CAP_SEG_GROUP);
            snprintf(b + k, sizeof b - k, "\n");
            break;
        }
        default:
            snprintf(b, sizeof b, "%d g%d\n", slottype(n), g);
        }
        s += b;
    }
    return s;
}

int count(int type)
{
    int k = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        k += slottype(n) == type;
    return k;
}

cap_figure_node *last(int type)
{
    cap_figure_node *r = nullptr;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (slottype(n) == type)
            r = n;
    return r;
}

schematic::cap_polygon *polyof(cap_figure_node *n)
{
    return static_cast<schematic::cap_polygon *>(pooll[n->poolidx]->data);
}

lay_poly_point P(double x, double y, int k = 0)
{
    lay_poly_point p;
    p.x = (float)x;
    p.y = (float)y;
    p.kind = (unsigned char)k;
    return p;
}

struct XskEdit : XskHeadless {
    void TearDown() override
    {
        anglockdis = 0;
        griddis = 0;
        XskHeadless::TearDown();
    }
    // An empty plan of 100 x 80 mm, shown whole.
    void emptyplan()
    {
        ASSERT_GE(schematic::c_newelem("e.ddb", 800, "p", 100 * MM, 80 * MM), 0);
        anglockdis = 1;
        ASSERT_EQ(xsk::genpostproc(), 0);
        xsk::eoverview();
    }
    // A menu choice in place of a point: the input is left at (x, y).
    static void menuat(double x, double y, int line)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 32);
        choose(line);
    }
    static cap_figure_node *addpoly(int type, std::vector<lay_poly_point> p)
    {
        int idx = schematic::ci_newpoly(0, type, p.data(), (int)p.size());
        return schematic::c_creafiglist(schematic::c_flinsptr(idx), idx);
    }
    static cap_figure_node *addtext(const char *s, double x, double y)
    {
        int idx = schematic::ci_newtext(s, (float)x, (float)y, 0, 1, 0, 0, 0, -1);
        return schematic::c_creafiglist(schematic::c_flinsptr(idx), idx);
    }
    // Saved and loaded again: the dump of what the file holds.
    std::string reloaded()
    {
        saveload();
        return dump();
    }
};

// ---- Picking ---------------------------------------------------------------------------

TEST_F(XskEdit, PickTakesTheLaterOfOverlappingItemsAndTheKindAsked)
{
    emptyplan();
    addpoly(1, {P(10 * MM, 10 * MM), P(40 * MM, 10 * MM), P(40 * MM, 40 * MM),
                P(10 * MM, 40 * MM)});
    cap_figure_node *b = addpoly(1, {P(20 * MM, 20 * MM), P(50 * MM, 20 * MM),
                                     P(50 * MM, 50 * MM), P(20 * MM, 50 * MM)});
    cap_figure_node *t = addtext("abc", 60 * MM, 60 * MM);
    cap_figure_node *n = nullptr;
    // The same distance from both outlines: the later polygon.
    ASSERT_EQ(xsk::pickfelem(30 * MM, 30 * MM, 2, 3 * MM, &n, nullptr, nullptr), 1);
    EXPECT_EQ(n, b);
    ASSERT_EQ(xsk::pickfelem(61 * MM, 61 * MM, 3, 3 * MM, &n, nullptr, nullptr), 1);
    EXPECT_EQ(n, t);
    EXPECT_EQ(xsk::pickfelem(61 * MM, 61 * MM, 2, 3 * MM, &n, nullptr, nullptr), 0);
    EXPECT_EQ(xsk::pickfelem(80 * MM, 5 * MM, 3, 3 * MM, &n, nullptr, nullptr), 0);
    // The interactive picks: nothing found gives the message.
    point(90 * MM, 5 * MM);
    EXPECT_EQ(xsk::picktext(&n), -1);
    EXPECT_STREQ(dialtext, "Kein Pick Element gefunden!");
    point(45 * MM, 45 * MM);
    EXPECT_EQ(xsk::pickpoly(&n, 1), -1);
    point(50 * MM, 50 * MM);
    EXPECT_EQ(xsk::pickpoly(&n, 1), 2);
    EXPECT_EQ(n, b);
    point(30 * MM, 40 * MM);
    EXPECT_EQ(xsk::pickpoly(&n, 0), 2);
}

// Pins: the contact area of a pin marker inside a part gives the part and
// the pin's name; a part as a whole by its box.
TEST_F(XskEdit, PinsAndPartsPicked)
{
    loadplan("plan.ddb", 4);
    cap_figure_node *u3 = nullptr;
    ASSERT_EQ(schematic::c_nrefsearch("u3", &u3), 1);
    auto *r = static_cast<schematic::cap_nref *>(pooll[u3->poolidx]->data);
    ASSERT_FLOAT_EQ(r->angle, 0);
    double px = r->x + 100 * CAP_DSU01, py = r->y + 20 * CAP_DSU01;
    cap_figure_node *n = nullptr;
    char pin[41] = "";
    ASSERT_EQ(xsk::pickfelem(px, py, 5, XSK_PICKDIST, &n, nullptr, pin), 1);
    EXPECT_EQ(n, u3);
    EXPECT_STREQ(pin, "3");
    ASSERT_EQ(xsk::pickfelem(r->x + 50 * CAP_DSU01, py, 0, XSK_PICKDIST, &n, nullptr, nullptr), 1);
    EXPECT_EQ(n, u3);
    char part[41];
    point(px, py);
    ASSERT_EQ(xsk::pickpin(part, pin), 0);
    EXPECT_STREQ(part, "u3");
    EXPECT_STREQ(pin, "3");
}

// Bus taps: the contact area of a tap's label on a bus line gives the line
// and the tap.
struct TapArea {
    double x = 0, y = 0;
    int slot = -1;
};

int tapcontact(void *ctx, schematic::cap_polygon *p, lay_poly_point *pts, int, int *, int,
               int tapslot)
{
    auto *t = static_cast<TapArea *>(ctx);
    if (p->ptype != CAP_POLY_CONTACT || tapslot < 0 || t->slot >= 0 || p->pn < 3)
        return 0;
    for (int i = 0; i < p->pn; i++) {
        t->x += pts[i].x / p->pn;
        t->y += pts[i].y / p->pn;
    }
    t->slot = tapslot;
    return 0;
}

TEST_F(XskEdit, BusTapsPickedByTheirContactArea)
{
    loadplan("plan.ddb", 9);
    cap_figure_node *line = nullptr;
    TapArea t;
    for (cap_figure_node *n = figlist; n && t.slot < 0; n = n->next)
        if (slottype(n) == schematic::CAP_PT_CON && pooll[n->poolidx]->ref >= 0) {
            schematic::c_scanflist(n, 0, 0, 0, 0, nullptr, nullptr, tapcontact, nullptr, &t);
            line = n;
        }
    ASSERT_GE(t.slot, 0) << "the plan has a bus tap with a label";
    cap_figure_node *n = nullptr;
    int tidx = -1;
    ASSERT_EQ(xsk::pickfelem(t.x, t.y, 4, XSK_PICKDIST, &n, &tidx, nullptr), 1);
    EXPECT_EQ(n, line);
    EXPECT_EQ(tidx, t.slot);
    EXPECT_EQ(xsk::pickfelem(cp.xl + 1, cp.yl + 1, 4, XSK_PICKDIST, &n, &tidx, nullptr), 0);
}

// ---- Graphic lines and areas ------------------------------------------------------------

TEST_F(XskEdit, LinesAfterOnePointAndFullCircles)
{
    emptyplan();
    int before = count(schematic::CAP_PT_POLY);
    point(10 * MM, 10 * MM);
    menuat(10 * MM, 10 * MM, 0);
    EXPECT_EQ(xsk::edocline(), -1);
    EXPECT_EQ(count(schematic::CAP_PT_POLY), before);

    // A start point and an arc centre: the whole circle.
    point(10 * MM, 10 * MM);
    menuat(10 * MM, 10 * MM, 5);
    point(20 * MM, 10 * MM);
    menuat(20 * MM, 10 * MM, 0);
    ASSERT_EQ(xsk::edocline(), 0);
    const schematic::cap_polygon *g = polyof(last(schematic::CAP_PT_POLY));
    ASSERT_EQ(g->pn, 5);
    EXPECT_EQ(g->ptype, 0);
    EXPECT_NEAR(g->pts[2].x, 30 * MM, 0.01);
    EXPECT_EQ(g->pts[1].kind, 1);
    EXPECT_EQ(g->pts[3].kind, 1);
    EXPECT_NEAR(g->pts[4].x, 10 * MM, 0.01);

    // An arc without a start point is refused; input goes on.
    menuat(10 * MM, 10 * MM, 6);
    menuat(10 * MM, 10 * MM, 7);
    EXPECT_EQ(xsk::edashline(), -1);
    EXPECT_STREQ(dialtext, "Kreisbogen Startpunkt fehlt!");

    // A contact area only inside a marker.
    EXPECT_EQ(xsk::econtarea(), -1);
}

TEST_F(XskEdit, AreasAreClosedAndCheckedAndCancelledDrawingLeavesNothing)
{
    emptyplan();
    std::string before = dump();
    point(10 * MM, 10 * MM);
    point(30 * MM, 10 * MM);
    point(30 * MM, 30 * MM);
    menuat(30 * MM, 30 * MM, 0);
    ASSERT_EQ(xsk::edocarea(), 0);
    const schematic::cap_polygon *g = polyof(last(schematic::CAP_PT_POLY));
    EXPECT_EQ(g->ptype, 1);
    EXPECT_EQ(g->pn, 3);
    // Two points are no area: the command is cancelled.
    std::string one = dump();
    point(50 * MM, 10 * MM);
    point(60 * MM, 10 * MM);
    menuat(60 * MM, 10 * MM, 0);
    EXPECT_EQ(xsk::edocarea(), -1);
    EXPECT_EQ(dump(), one);
    point(50 * MM, 10 * MM);
    menuat(60 * MM, 10 * MM, 7);
    EXPECT_EQ(xsk::edocline(), -1);
    EXPECT_EQ(dump(), one);
    EXPECT_NE(dump(), before);
}

TEST_F(XskEdit, SegmentShiftKeepsRectanglesAndCarriesArcs)
{
    emptyplan();
    addpoly(1, {P(10 * MM, 10 * MM), P(30 * MM, 10 * MM), P(30 * MM, 20 * MM),
                P(10 * MM, 20 * MM)});
    // The right side pulled 5 mm to the right: still a rectangle.
    point(30 * MM, 15 * MM);
    point(35 * MM, 12 * MM);
    ASSERT_EQ(xsk::emoveaseg(), 0);
    const schematic::cap_polygon *g = polyof(last(schematic::CAP_PT_POLY));
    ASSERT_EQ(g->pn, 4);
    std::vector<std::pair<double, double>> want = {
        {10, 10}, {35, 10}, {35, 20}, {10, 20}};
    for (int i = 0; i < 4; i++) {
        bool found = false;
        for (auto &w : want)
            found |= fabs(g->pts[i].x - w.first * MM) < 0.01 && fabs(g->pts[i].y - w.second * MM) < 0.01;
        EXPECT_TRUE(found) << i << ": " << g->pts[i].x / MM << "," << g->pts[i].y / MM;
    }
    // Dragged along its own direction the segment stays.
    std::string before = dump();
    point(35 * MM, 15 * MM);
    point(35 * MM, 19 * MM);
    ASSERT_EQ(xsk::emoveaseg(), 0);
    EXPECT_EQ(dump(), before);

    // An open line: the segment next to an arc takes the centre and the
    // far end along; the other end of the line stays.
    lay_poly_point p[5] = {P(0, 0), P(100, 0), P(100, 50, 1), P(100, 100), P(0, 200)};
    xsk::shiftseg(p, 5, 0, 0, 40, 30);
    EXPECT_FLOAT_EQ(p[0].y, 30);
    EXPECT_FLOAT_EQ(p[1].y, 30);
    EXPECT_FLOAT_EQ(p[2].y, 80);
    EXPECT_FLOAT_EQ(p[3].y, 130);
    EXPECT_FLOAT_EQ(p[4].y, 200);
    EXPECT_FLOAT_EQ(p[3].x, 100);
}

TEST_F(XskEdit, PolygonsMovedCopiedDeletedAndCornersEdited)
{
    emptyplan();
    addpoly(0, {P(10 * MM, 10 * MM), P(30 * MM, 10 * MM)});
    // copy by its first corner to (10, 40)
    point(10 * MM, 10 * MM);
    point(10 * MM, 40 * MM);
    ASSERT_EQ(xsk::ecopyarea(), 0);
    EXPECT_EQ(count(schematic::CAP_PT_POLY), 2);
    EXPECT_NEAR(polyof(last(schematic::CAP_PT_POLY))->pts[1].y, 40 * MM, 0.01);
    // move the copy by its second corner
    point(30 * MM, 40 * MM);
    point(30 * MM, 60 * MM);
    ASSERT_EQ(xsk::emovearea(), 0);
    EXPECT_EQ(count(schematic::CAP_PT_POLY), 2);
    EXPECT_NEAR(polyof(last(schematic::CAP_PT_POLY))->pts[0].y, 60 * MM, 0.01);
    // a corner inserted into the first line's segment
    point(20 * MM, 10 * MM);
    point(20 * MM, 5 * MM);
    menuat(20 * MM, 5 * MM, 0);
    ASSERT_EQ(xsk::einsacorner(), 0) << dialtext;
    const schematic::cap_polygon *g = polyof(last(schematic::CAP_PT_POLY));
    ASSERT_EQ(g->pn, 3);
    EXPECT_NEAR(g->pts[1].y, 5 * MM, 0.01) << dump();
    // that corner moved
    point(20 * MM, 5 * MM);
    point(20 * MM, 15 * MM);
    menuat(20 * MM, 15 * MM, 0);
    ASSERT_EQ(xsk::emoveacorner(), 0);
    g = polyof(last(schematic::CAP_PT_POLY));
    ASSERT_EQ(g->pn, 3);
    EXPECT_NEAR(g->pts[1].y, 15 * MM, 0.01);
    point(20 * MM, 60 * MM);
    ASSERT_EQ(xsk::edelarea(), 0);
    EXPECT_EQ(count(schematic::CAP_PT_POLY), 1);
    // an aborted move brings the polygon back
    std::string before = dump();
    point(10 * MM, 10 * MM);
    menuat(10 * MM, 30 * MM, 4);
    EXPECT_EQ(xsk::emovearea(), -1);
    EXPECT_EQ(dump(), before);
}

// ---- Texts -----------------------------------------------------------------------------

TEST_F(XskEdit, TextHeightMustStayBelowTheWorkspace)
{
    emptyplan();
    double def = xsk::deftextsize;
    text("abc");
    menuat(20 * MM, 20 * MM, 6);
    text("100");                    // the workspace's width
    menuat(20 * MM, 20 * MM, 6);
    text("80");                     // its height
    menuat(20 * MM, 20 * MM, 11);
    EXPECT_EQ(xsk::enewtext(), -1);
    EXPECT_DOUBLE_EQ(xsk::deftextsize, def);
    EXPECT_EQ(count(schematic::CAP_PT_TEXT), 0);

    text("abc");
    menuat(20 * MM, 20 * MM, 6);
    text("9.6");
    menuat(20 * MM, 20 * MM, 3);
    point(20 * MM, 20 * MM);
    ASSERT_EQ(xsk::enewtext(), 0);
    EXPECT_NEAR(xsk::deftextsize, 9.6 * MM / 96, 1e-9);
    auto *t = static_cast<schematic::cap_text *>(pooll[last(schematic::CAP_PT_TEXT)->poolidx]->data);
    EXPECT_FLOAT_EQ(t->angle, (float)(M_PI / 2));
    EXPECT_NEAR(t->x, 20 * MM, 0.01);
}

TEST_F(XskEdit, AbortedTextPlacementRestoresTheStateWithTheMovedText)
{
    emptyplan();
    addtext("keep", 20 * MM, 20 * MM);
    schematic::c_savestate();
    std::string before = dump();
    point(21 * MM, 21 * MM);
    menuat(50 * MM, 50 * MM, 11);
    EXPECT_EQ(xsk::emovetext(), -1);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(xsk::eredostep(), 0);
    EXPECT_EQ(dump(), before) << "no redo step left behind";
    // moved for real, then undone and redone from the menu and the keys
    point(21 * MM, 21 * MM);
    point(50 * MM, 50 * MM);
    ASSERT_EQ(xsk::emovetext(), 0);
    std::string moved = dump();
    EXPECT_NE(moved, before);
    EXPECT_EQ(xsk::runmenufct(9003, 0), 0);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(xsk::runmenufct(9004, 0), 0);
    EXPECT_EQ(dump(), moved);
    choose(0);
    choose(1);
    choose(0);
    choose(2);
    EXPECT_EQ(xsk::eundo(), 0);
    EXPECT_EQ(dump(), before);
    // copy, edit, delete
    point(21 * MM, 21 * MM);
    point(60 * MM, 30 * MM);
    ASSERT_EQ(xsk::ecopytext(), 0);
    EXPECT_EQ(count(schematic::CAP_PT_TEXT), 2);
    point(61 * MM, 31 * MM);
    text("new");
    ASSERT_EQ(xsk::eedittext(), 0);
    auto *t = static_cast<schematic::cap_text *>(pooll[last(schematic::CAP_PT_TEXT)->poolidx]->data);
    EXPECT_STREQ(t->str, "new");
    EXPECT_NEAR(t->x, 60 * MM, 0.01);
    point(61 * MM, 31 * MM);
    ASSERT_EQ(xsk::edeltext(), 0);
    EXPECT_EQ(count(schematic::CAP_PT_TEXT), 1);
}

// ---- Settings and the workspace ----------------------------------------------------------

TEST_F(XskEdit, AutosaveIntervalAnswers)
{
    struct {
        const char *answer;
        int before, after, ok;
    } cases[] = {
        {"-", 5, 0, 0}, {"0", 5, 0, 0}, {"7", 0, 7, 0}, {"", 5, 5, 0},
        {"\003", 5, 5, 0}, {"abc", 5, 5, -1}, {"-3", 5, 5, -1},
    };
    for (auto &c : cases) {
        xsk::autosaveivl = c.before;
        text(c.answer);
        EXPECT_EQ(xsk::eautosave(), c.ok) << c.answer;
        EXPECT_EQ(xsk::autosaveivl, c.after) << c.answer;
    }
    choose(1);
    EXPECT_EQ(xsk::ecoordunit(), 0);
    EXPECT_EQ(cddispmode, 1);
    choose(0);
    EXPECT_EQ(xsk::ecoordunit(), 0);
    EXPECT_EQ(cddispmode, 0);
}

TEST_F(XskEdit, WorkspaceCorners)
{
    emptyplan();
    // right of the upper corner and above it: refused
    point(120 * MM, 90 * MM);
    EXPECT_EQ(xsk::elowbound(), -1);
    EXPECT_STREQ(dialtext, "Der definierte Arbeitsbereich ist ungueltig!");
    EXPECT_DOUBLE_EQ(cp.xl, 0);
    // right of it but below, on an empty plan: still inverted in x, refused
    dialtext[0] = 0;
    point(120 * MM, -10 * MM);
    EXPECT_EQ(xsk::elowbound(), -1);
    EXPECT_STREQ(dialtext, "Der definierte Arbeitsbereich ist ungueltig!");
    EXPECT_DOUBLE_EQ(cp.xl, 0);
    EXPECT_DOUBLE_EQ(cp.yl, 0);
    // the same with a text on the left: the workspace takes it in
    addtext("left", 5 * MM, 5 * MM);
    ASSERT_EQ(xsk::genpostproc(), 0);
    point(120 * MM, -10 * MM);
    ASSERT_EQ(xsk::elowbound(), 0);
    EXPECT_LT(cp.xl, cp.xu);
    EXPECT_NEAR(cp.yl, -10 * MM, 0.01);
    // the upper corner and the origin
    point(150 * MM, 100 * MM);
    ASSERT_EQ(xsk::eupbound(), 0);
    EXPECT_NEAR(cp.xu, 150 * MM, 0.01);
    point(-50 * MM, -50 * MM);
    EXPECT_EQ(xsk::eupbound(), -1);
    EXPECT_NEAR(cp.xu, 150 * MM, 0.01);
    point(20 * MM, 30 * MM);
    ASSERT_EQ(xsk::esetnull(), 0);
    EXPECT_NEAR(cp.nx, 20 * MM, 0.01);
    EXPECT_NEAR(cp.ny, 30 * MM, 0.01);
    EXPECT_EQ(xsk::eundostep(), 0);
    EXPECT_DOUBLE_EQ(cp.nx, 0);
}

// ---- The group ----------------------------------------------------------------------------

// A line node of the plan with at least two segments.
cap_figure_node *twosegline()
{
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (slottype(n) == schematic::CAP_PT_CON &&
            static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data)->sn >= 2)
            return n;
    return nullptr;
}

void segmid(cap_figure_node *n, int i, double *x, double *y)
{
    auto *c = static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data);
    double k = c->coord * CAP_DSU01, m = (c->seg[i].from + c->seg[i].to) / 2.0 * CAP_DSU01;
    *x = c->vertical ? k : m;
    *y = c->vertical ? m : k;
}

int segsel(cap_figure_node *n, int i)
{
    return static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data)->seg[i].attrib &
           CAP_SEG_GROUP;
}

TEST_F(XskEdit, SingleWireSegmentsSelectedAndDeselected)
{
    loadplan("plan.ddb", 9);
    cap_figure_node *n = twosegline();
    ASSERT_NE(n, nullptr);
    double x0, y0, x1, y1;
    segmid(n, 0, &x0, &y0);
    segmid(n, 1, &x1, &y1);
    double off = cp.xl + 1, offy = cp.yl + 1;
    auto mark = [&](int mode, std::vector<std::pair<double, double>> pts) {
        choose(1);                  // "&Verbindungen"
        choose(mode);               // 0 select, 1 deselect
        for (auto &p : pts)
            point(p.first, p.second);
        point(off, offy);           // nothing there: the picking ends
        EXPECT_EQ(xsk::egrpmark(), 0);
    };
    EXPECT_EQ(countcol(15, x0, y0, 2), 0);
    mark(0, {{x0, y0}});
    EXPECT_GT(countcol(15, x0, y0, 2), 0) << "the group in the highlight colour";
    EXPECT_TRUE(segsel(n, 0));
    EXPECT_FALSE(segsel(n, 1));
    EXPECT_TRUE(n->flags & CAP_FL_GROUP);
    mark(1, {{x0, y0}});
    EXPECT_FALSE(segsel(n, 0));
    EXPECT_FALSE(n->flags & CAP_FL_GROUP);
    mark(0, {{x0, y0}, {x1, y1}});
    mark(1, {{x1, y1}});
    EXPECT_TRUE(segsel(n, 0));
    EXPECT_TRUE(n->flags & CAP_FL_GROUP);
    EXPECT_EQ(xsk::egrpclear(), 0);
    EXPECT_FALSE(n->flags & CAP_FL_GROUP);
    EXPECT_FALSE(segsel(n, 0));
    EXPECT_STREQ(dialtext, "Die Gruppe enthaelt jetzt kein Element mehr.");
}

TEST_F(XskEdit, SelectionPolygonCuttingASegmentLeavesItOut)
{
    emptyplan();
    schematic::c_savestate();
    cap_figure_node *w = nullptr;
    // a horizontal wire of two segments joined at x = 30 mm by a vertical one
    ASSERT_EQ(schematic::c_insconseg(100, 200, 500, 200, &w, nullptr, nullptr), 0);
    ASSERT_EQ(schematic::c_insconseg(300, 200, 300, 400, &w, nullptr, nullptr), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    cap_figure_node *h = nullptr;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (slottype(n) == schematic::CAP_PT_CON &&
            !static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data)->vertical)
            h = n;
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(static_cast<schematic::cap_connection *>(pooll[h->poolidx]->data)->sn, 2);
    // 5..35 mm x 15..25 mm: all of segment 0, half of segment 1
    choose(4);
    choose(0);
    point(5 * MM, 15 * MM);
    point(35 * MM, 15 * MM);
    point(35 * MM, 25 * MM);
    point(5 * MM, 25 * MM);
    menuat(5 * MM, 25 * MM, 0);
    ASSERT_EQ(xsk::egrppoly(), 0);
    int k = 0;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (slottype(n) == schematic::CAP_PT_CON &&
            !static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data)->vertical)
            h = n, k++;
    ASSERT_EQ(k, 1);
    EXPECT_TRUE(segsel(h, 0));
    EXPECT_FALSE(segsel(h, 1));
    EXPECT_TRUE(h->flags & CAP_FL_GROUP);
    EXPECT_EQ(count(schematic::CAP_PT_POLY), 0) << "the selection polygon is gone";
}

TEST_F(XskEdit, GroupCopyMoveAndDelete)
{
    emptyplan();
    cap_figure_node *a = addpoly(0, {P(10 * MM, 10 * MM), P(20 * MM, 10 * MM)});
    cap_figure_node *t = addtext("tx", 10 * MM, 20 * MM);
    addtext("other", 60 * MM, 60 * MM);
    a->flags |= CAP_FL_GROUP;
    t->flags |= CAP_FL_GROUP;
    ASSERT_EQ(xsk::genpostproc(), 0);
    auto grouped = [] {
        int k = 0;
        for (cap_figure_node *n = figlist; n; n = n->next)
            k += (n->flags & CAP_FL_GROUP) != 0;
        return k;
    };
    // copied by 30 mm to the right: the source stays selected, the copy not
    point(10 * MM, 10 * MM);
    point(40 * MM, 10 * MM);
    ASSERT_EQ(xsk::egrpcopy(), 0) << dialtext;
    EXPECT_TRUE(a->flags & CAP_FL_GROUP);
    EXPECT_TRUE(t->flags & CAP_FL_GROUP);
    EXPECT_EQ(grouped(), 2);
    EXPECT_EQ(count(schematic::CAP_PT_POLY), 2);
    EXPECT_EQ(count(schematic::CAP_PT_TEXT), 3);
    // moved 10 mm up: the moved items stay selected
    point(10 * MM, 10 * MM);
    point(10 * MM, 20 * MM);
    ASSERT_EQ(xsk::egrpmove(), 0);
    EXPECT_EQ(grouped(), 2);
    EXPECT_EQ(count(schematic::CAP_PT_TEXT), 3);
    std::string moved = dump();
    EXPECT_NE(moved.find("G 0 g1 378.0,755.9/0 755.9,755.9/0"), std::string::npos) << moved;
    // a cancelled move changes nothing
    point(10 * MM, 20 * MM);
    menuat(30 * MM, 30 * MM, 7);
    EXPECT_EQ(xsk::egrpmove(), -1);
    EXPECT_EQ(dump(), moved);
    ASSERT_EQ(xsk::egrpdelete(), 0);
    EXPECT_EQ(grouped(), 0);
    EXPECT_EQ(reloaded(), "T other 2267.7 2267.7 0.000 1.000 0 0 g0\n"
                          "G 0 g0 1511.8,378.0/0 1889.8,378.0/0\n"
                          "T tx 1511.8 755.9 0.000 1.000 0 0 g0\n");
}

TEST_F(XskEdit, GroupDeleteTakesTheSelectedSegmentsOnly)
{
    emptyplan();
    schematic::c_savestate();
    cap_figure_node *w = nullptr;
    ASSERT_EQ(schematic::c_insconseg(100, 200, 500, 200, &w, nullptr, nullptr), 0);
    ASSERT_EQ(schematic::c_insconseg(300, 200, 300, 400, &w, nullptr, nullptr), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    // the left half of the horizontal wire and the vertical one
    choose(1);
    choose(0);
    point(20 * MM, 20 * MM);
    point(30 * MM, 30 * MM);
    point(5 * MM, 5 * MM);
    ASSERT_EQ(xsk::egrpmark(), 0);
    ASSERT_EQ(xsk::egrpdelete(), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    EXPECT_EQ(reloaded(), "W 0 200 g0 300-500/0\n");
}

TEST_F(XskEdit, GroupSaveAsksBeforeReplacingAndLoadsBackAsTheGroup)
{
    emptyplan();
    cap_figure_node *a = addpoly(0, {P(10 * MM, 10 * MM), P(20 * MM, 10 * MM)});
    a->flags |= CAP_FL_GROUP;
    ASSERT_EQ(xsk::genpostproc(), 0);
    schematic::unsavedplan = 1;
    // onto the element itself: asked, declined
    point(10 * MM, 10 * MM);
    text("e");
    text("p");
    text("n");
    EXPECT_EQ(xsk::egrpsave(), -1);
    EXPECT_EQ(iactn, 0) << "the question took the answer";
    EXPECT_STREQ(dialtext, "Operation abgebrochen!");
    // confirmed, the store refuses the loaded element's own name: the
    // stored plan is not replaced by its group, the plan stays unsaved
    point(10 * MM, 10 * MM);
    text("e");
    text("p");
    text("j");
    EXPECT_EQ(xsk::egrpsave(), -1);
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(schematic::unsavedplan, 1);
    EXPECT_STRNE(dialtext, "Plan gespeichert!");
    // a new element: saved without a question, the plan still unsaved
    point(10 * MM, 10 * MM);
    text("e");
    text("grp");
    ASSERT_EQ(xsk::egrpsave(), 0);
    EXPECT_STREQ(dialtext, "Plan gespeichert!");
    EXPECT_EQ(schematic::unsavedplan, 1);
    EXPECT_EQ(schematic::c_existselem("e.ddb", 800, "grp"), 1);
    // onto it again: asked, confirmed
    point(20 * MM, 10 * MM);
    text("e");
    text("grp");
    text("j");
    ASSERT_EQ(xsk::egrpsave(), 0);
    EXPECT_EQ(iactn, 0);
    // loaded back 30 mm higher: the loaded items are the group
    text("e");
    text("grp");
    point(20 * MM, 40 * MM);
    ASSERT_EQ(xsk::egrpload(), 0);
    EXPECT_STREQ(dialtext, "Plan geladen!");
    EXPECT_FALSE(a->flags & CAP_FL_GROUP);
    cap_figure_node *l = last(schematic::CAP_PT_POLY);
    ASSERT_NE(l, a);
    EXPECT_TRUE(l->flags & CAP_FL_GROUP);
    EXPECT_NEAR(polyof(l)->pts[0].y, 40 * MM, 0.1);
    EXPECT_NEAR(polyof(l)->pts[0].x, 10 * MM, 0.1);
}

TEST_F(XskEdit, OutOfMemoryAfterATextChangeStillSavesAndAsksAtTheEnd)
{
    emptyplan();
    text("abc");
    point(20 * MM, 20 * MM);
    ASSERT_EQ(xsk::runmenufct(600, 0), 0);
    EXPECT_EQ(schematic::unsavedplan, 1);
    // the next text runs out of memory
    text("def");
    m_setfaillimit(0);
    xsk::runmenufct(600, 0);
    m_setfaillimit(-1);
    ASSERT_EQ(vi_outmemflag, 1);
    text("n");
    EXPECT_EQ(xsk::runmenufct(1000, 0), 0) << "asked first";
    EXPECT_EQ(iactn, 0);
    ASSERT_EQ(xsk::runmenufct(201, 0), 0);
    EXPECT_EQ(schematic::unsavedplan, 0);
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("e.ddb", 800, "p", 0, 0, 0, 0, 0), 0);
    EXPECT_NE(dump().find("T abc"), std::string::npos) << dump();
}

TEST_F(XskEdit, MainMenuSwitchStaysWhenTheSaveFails)
{
    emptyplan();
    addtext("abc", 20 * MM, 20 * MM);
    schematic::unsavedplan = 1;
    snprintf(schematic::pfname, sizeof schematic::pfname, "%s", "nodir/e.ddb");
    EXPECT_EQ(xsk::eshell(), -1);
    EXPECT_EQ(schematic::unsavedplan, 1);
    EXPECT_STRNE(dialtext, "");
}

// With a good save the editor replaces itself with the main menu program:
// the stand-in copied as "shell" logs its arguments. The switch runs in a
// child process, since it does not return.
TEST_F(XskEdit, MainMenuSwitchSavesFirstAndStartsTheShell)
{
    emptyplan();
    // The scratch directory links the real programs: the link goes first,
    // so that the stand-in never overwrites the program it stands for.
    unlink(pd.file("shell").c_str());
    ultest::writefile(pd.file("shell"), ultest::readfile(STUB_PROGRAM));
    ASSERT_EQ(chmod(pd.file("shell").c_str(), 0755), 0);
    addtext("abc", 20 * MM, 20 * MM);
    ASSERT_EQ(xsk::genpostproc(), 0);
    ASSERT_EQ(schematic::unsavedplan, 1);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        xsk::runmenufct(XSK_CODESHELL, 0);
        _exit(3);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
              "shell|shell|*runsh*|" + pd.path() + "|e.ddb\n");
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("e.ddb", 800, "p", 0, 0, 0, 0, 0), 0);
    EXPECT_NE(dump().find("T abc"), std::string::npos) << "saved before the switch";
}

TEST_F(XskEdit, ReportListsFileTypeNameNetsAndErrors)
{
    loadplan("plan.ddb", 4);
    std::vector<std::string> lines;
    xsk::xskreporthook = [](int row, const char *text, void *ctx) {
        static_cast<std::vector<std::string> *>(ctx)->push_back(std::to_string(row) + " " + text);
    };
    xsk::xskreportctx = &lines;
    key(' ');
    ASSERT_EQ(xsk::ereport(), 0);
    xsk::xskreporthook = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0 Datei : plan.ddb");
    EXPECT_EQ(lines[1].rfind("1 Typ : ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" / Element : plan"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("3 Anzahl Netze ..................: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "4 Anzahl Zeichenfehler ..........: " + std::to_string(xsk::geterrcnt()));
}

// A part in the group: the copy is placed without a preview (the plan's
// group is no placeable element) and merged with its library element.
TEST_F(XskEdit, GroupWithAPartCopiedAndMoved)
{
    loadplan("plan.ddb", 4);
    cap_figure_node *u3 = nullptr;
    ASSERT_EQ(schematic::c_nrefsearch("u3", &u3), 1);
    auto *r = static_cast<schematic::cap_nref *>(pooll[u3->poolidx]->data);
    double x = r->x, y = r->y;
    choose(0);
    choose(0);
    point(x + 50 * CAP_DSU01, y + 20 * CAP_DSU01);
    point(cp.xl + 1, cp.yl + 1);
    ASSERT_EQ(xsk::egrpmark(), 0);
    ASSERT_TRUE(u3->flags & CAP_FL_GROUP);
    int parts = count(schematic::CAP_PT_NREF);
    point(x, y);
    point(x, y + 40 * MM);
    ASSERT_EQ(xsk::egrpcopy(), 0) << dialtext;
    EXPECT_EQ(count(schematic::CAP_PT_NREF), parts + 1);
    point(x, y);
    point(x + 20 * MM, y);
    ASSERT_EQ(xsk::egrpmove(), 0) << dialtext;
    EXPECT_EQ(count(schematic::CAP_PT_NREF), parts + 1);
    cap_figure_node *m = nullptr;
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (slottype(n) == schematic::CAP_PT_NREF && (n->flags & CAP_FL_GROUP))
            m = n;
    ASSERT_NE(m, nullptr);
    auto *mr = static_cast<schematic::cap_nref *>(pooll[m->poolidx]->data);
    EXPECT_NEAR(mr->x, x + 20 * MM, 1);
    EXPECT_NEAR(mr->y, y, 1);
    // saved as an element of another file: the library elements go along
    point(x, y);
    text("o");
    text("g");
    ASSERT_EQ(xsk::egrpsave(), 0) << dialtext;
    EXPECT_EQ(schematic::c_existselem("o.ddb", 800, "g"), 1);
    EXPECT_EQ(schematic::c_existselem("o.ddb", 801, "gate"), 1);
    // loaded back from there: the element comes into the project file
    text("o");
    text("g");
    point(x, y + 80 * MM);
    ASSERT_EQ(xsk::egrpload(), 0) << dialtext;
    EXPECT_EQ(schematic::c_existselem("plan.ddb", 800, "g"), 1);
    EXPECT_EQ(count(schematic::CAP_PT_NREF), parts + 2);
    ASSERT_EQ(xsk::eundostep(), 0);
    EXPECT_EQ(count(schematic::CAP_PT_NREF), parts + 1);
    // saved and read back: the same items, the group marks not stored
    std::string d = dump();
    for (size_t k; (k = d.find(" g1")) != std::string::npos;)
        d[k + 2] = '0';
    EXPECT_EQ(reloaded(), d);
}

TEST_F(XskEdit, FontChoice)
{
    emptyplan();
    text("nosuch");
    EXPECT_EQ(xsk::eselfont(), -1);
    text("*");
    EXPECT_EQ(xsk::eselfont(), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
}

// In a symbol the group's preview is loaded as an element and dragged
// (on plans, which are no placeable elements, the group goes without one).
TEST_F(XskEdit, GroupOfPinsInASymbolCopied)
{
    loadplan("plan.ddb", 4);
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 801, "gate", 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(schematic::planclass, 801);
    ASSERT_EQ(xsk::genpostproc(), 0);
    xsk::eoverview();
    int pins = count(schematic::CAP_PT_NREF);
    ASSERT_GT(pins, 0);
    for (cap_figure_node *n = figlist; n; n = n->next)
        if (slottype(n) == schematic::CAP_PT_NREF)
            n->flags |= CAP_FL_GROUP;
    point(cp.nx, cp.ny);
    point(cp.nx, cp.ny + 2 * MM);
    ASSERT_EQ(xsk::egrpcopy(), 0) << dialtext;
    EXPECT_EQ(count(schematic::CAP_PT_NREF), 2 * pins);
}

// The selected gate becomes a connector in place: same name, position and
// angle; the gate that is not selected stays.
TEST_F(XskEdit, SymbolsOfTheGroupExchanged)
{
    loadplan("plan.ddb", 4);
    cap_figure_node *u3 = nullptr, *u4 = nullptr;
    ASSERT_EQ(schematic::c_nrefsearch("u3", &u3), 1);
    ASSERT_EQ(schematic::c_nrefsearch("u4", &u4), 1);
    auto macname = [](cap_figure_node *n) {
        int m = schematic::c_getrefmac(n->poolidx);
        return std::string(static_cast<schematic::cap_macro *>(pooll[m]->data)->name);
    };
    ASSERT_EQ(macname(u3), "gate");
    auto *r = static_cast<schematic::cap_nref *>(pooll[u3->poolidx]->data);
    float x = r->x, y = r->y;
    u3->flags |= CAP_FL_GROUP;
    text("plan/conn");
    ASSERT_EQ(xsk::egrpmacro(), 0) << dialtext;
    cap_figure_node *n = nullptr;
    ASSERT_EQ(schematic::c_nrefsearch("u3", &n), 1);
    EXPECT_NE(n, u3);
    EXPECT_EQ(macname(n), "conn");
    EXPECT_TRUE(n->flags & CAP_FL_GROUP);
    auto *nr = static_cast<schematic::cap_nref *>(pooll[n->poolidx]->data);
    EXPECT_FLOAT_EQ(nr->x, x);
    EXPECT_FLOAT_EQ(nr->y, y);
    ASSERT_EQ(schematic::c_nrefsearch("u4", &n), 1);
    EXPECT_EQ(macname(n), "gate");
    EXPECT_EQ(xsk::eundostep(), 0);
    ASSERT_EQ(schematic::c_nrefsearch("u3", &n), 1);
    EXPECT_EQ(macname(n), "gate");
}

// A contact area inside a marker, drawn with an arc (a half disc).
TEST_F(XskEdit, ContactAreaInAMarker)
{
    loadplan("plan.ddb", 4);
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 802, "pin", 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(xsk::genpostproc(), 0);
    xsk::eoverview();
    anglockdis = griddis = 1;
    double x = (cp.xl + cp.xu) / 2, y = (cp.yl + cp.yu) / 2, r = (cp.xu - cp.xl) / 4;
    int before = count(schematic::CAP_PT_POLY);
    point(x - r, y);
    point(x + r, y);
    menuat(x + r, y, 5);            // "Bogen &links": the next point the centre
    point(x, y);
    point(x - r, y + 1);            // moved onto the arc: the start point
    menuat(x - r, y, 0);
    ASSERT_EQ(xsk::econtarea(), 0) << dialtext;
    EXPECT_EQ(count(schematic::CAP_PT_POLY), before + 1);
    const schematic::cap_polygon *g = polyof(last(schematic::CAP_PT_POLY));
    EXPECT_EQ(g->ptype, 4);
    int centres = 0;
    for (int i = 0; i < g->pn; i++)
        centres += g->pts[i].kind != 0;
    EXPECT_EQ(centres, 1);
}

} // namespace
