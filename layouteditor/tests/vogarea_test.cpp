// Areas, texts and drill holes through the menu functions with queued
// points, menu choices and typed answers, each result checked on the element
// saved and loaded again; the resized outline against GEOS's buffer.
#include "layouteditor/tests/vogmodel.h"
#include "layouteditor/tests/vogboard.h"

#include <geos_c.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/layelem.h"
#include "layout/layrule.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vog/vogarea.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogundo.h"

namespace {

using V = std::vector<std::string>;

// Drives the editor's menu functions without a user: each test queues clicks, menu choices and
// typed answers in the order the function will ask for them, calls it, and then compares the
// figure list in text form. All tests share the global layout state, which the set-up starts
// afresh with an empty board. Elements that a test puts into the list itself need their boxes
// worked out before a queued click can pick them. Most results pass through a save and a load
// first, so that the checks also cover the file format.
struct Area : VogModel {
    std::string file;

    // The base set-up has to come first, as the file name is taken from its program directory; the
    // layout is initialised before the first element is created in it.
    void SetUp() override
    {
        VogModel::SetUp();
        l_hookrules();
        l_initlay();
        file = pd.file("areas.ddb");
        newelem(100, 9600, 9600);
    }
    void newelem(int eclass, double w, double h)
    {
        // An ASSERT in a helper ends only the helper, not the test that called it, so after a
        // failure here the test still runs on.
        ASSERT_GE(l_newelem(file.c_str(), eclass, eclass == 100 ? "board" : "elem", w, h), 0);
        for (int l = 0; l < 4; l++)
            setcolor(l, 2 + l);
        setcolor(-2, 7);
        setcolor(LAY_DOCLAY0, 8);
        griddis = anglockdis = 1;
        l_savestate();
    }
    // Only queues the click; the next menu function that asks for a point takes it. Code 16 marks
    // a plain pick, in contrast to the 32 that menu() sends.
    static void point(double x, double y)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);
    }
    // A click that calls up the point menu instead of giving a point. Its coordinates do not
    // matter, and a choose() has to follow to answer the menu.
    static void menu() { hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32); }
    // Points then "&Fertig" of the polygon input.
    static void outline(std::initializer_list<sf_pt> pts)
    {
        for (const sf_pt &p : pts)
            point(p.x, p.y);
        // Finishing is queued like any other input, so points, menus and choices queued before
        // outline() belong to the same polygon.
        menu();
        choose(0);
    }
    static void boxes()
    {
        for (lay_figure_node *n = figlist; n; n = n->next) {
            // The range is a set of globals that the size functions fill, so it is cleared for
            // each figure; otherwise one figure's box would carry over into the next.
            li_clrerange();
            if (li_getelemsize(n->poolidx) != 0 || !li_erngdef)
                continue;
            // The measured range is converted to the node's own box coordinates. A figure without
            // a defined range was skipped above and keeps its old box.
            l_convmgrid(li_erngxl, li_erngxu, &n->lx, &n->ux);
            l_convmgrid(li_erngyl, li_erngyu, &n->ly, &n->uy);
            n->layer = static_cast<short>(l_poollaynum(n->poolidx));
        }
    }
    // Saved and loaded again.
    void reload()
    {
        // Name and class are read before the save and the load, while planclass still describes
        // the element under test. The names match those given in newelem().
        const char *name = planclass == 100 ? "board" : "elem";
        int cls = planclass;
        ASSERT_EQ(l_saveelem(file.c_str(), name, 0, 0, 0), 0);
        ASSERT_GE(l_loadelem(file.c_str(), cls, name, nullptr, 0, 0, 0), 0);
        boxes();
        // Makes the loaded state the starting point for what the test does next.
        l_savestate();
    }
    static std::string pts(const lay_poly_point *p, int n)
    {
        std::string s;
        char b[64];
        for (int i = 0; i < n; i++) {
            // Arc centres carry their direction: kind 1 gives "l", kind 2 gives "r", and a corner
            // gets no letter. %g keeps six significant digits, so tiny rounding differences after
            // a reload do not show.
            snprintf(b, sizeof b, " %g,%g%s", p[i].x, p[i].y,
                     p[i].kind == 1 ? "l" : p[i].kind == 2 ? "r" : "");
            s += b;
        }
        return s;
    }
    // Polygons, texts and drill holes of the figure list, in list order.
    static V dump()
    {
        V v;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            char b[200];
            // For polygons the mark stands just before the colon, for texts at the end of the
            // line. Tests therefore look for " F:" in a polygon.
            const char *fx = n->flags & LAY_FL_FIXED ? " F" : "";
            if (e->type == LAY_PT_POLY) {
                auto *p = static_cast<lay_poly_rec *>(e->data);
                snprintf(b, sizeof b, "A%d L%d n%d v%d%s:", p->ptype, p->layer, p->net, p->mirvis,
                         fx);
                v.push_back(b + pts(p->points, p->npoints));
            } else if (e->type == LAY_PT_TEXT) {
                auto *t = static_cast<lay_text_rec *>(e->data);
                // One size unit is 96 layout units and one typed unit is 37.795 of them, so the
                // factor is 2.54: a height typed as 2 is stored as about 0.787 and printed as
                // h2.00.
                snprintf(b, sizeof b, "T %s L%d %g,%g a%g h%.2f m%d%s", t->text, t->layer, t->x,
                         t->y, t->angle, t->size * 96 / 37.795275590551185, t->mirror, fx);
                v.push_back(b);
            } else if (e->type == LAY_PT_DRILL) {
                auto *d = static_cast<lay_drill_rec *>(e->data);
                snprintf(b, sizeof b, "D %g,%g r%.2f c%d", d->x, d->y, d->radius, d->dclass);
                // Other element types, such as part references, fall through and do not appear in
                // the result.
                v.push_back(b);
            }
        }
        return v;
    }
    static lay_poly_rec *lastpoly()
    {
        // The last polygon in list order, or null when there is none. The tests rely on a changed
        // or copied polygon standing at the end of the list.
        lay_poly_rec *r = nullptr;
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_POLY)
                r = static_cast<lay_poly_rec *>(pooll[n->poolidx]->data);
        return r;
    }
};

// Corner sets compared without the start point that the closing chooses.
V corners(const lay_poly_rec *r)
{
    V v;
    for (int i = 0; i < r->npoints; i++) {
        // All arc centres get the same "c", so neither arc direction nor the order of the corners
        // is compared; where the direction matters, pts() shows it.
        char b[64];
        snprintf(b, sizeof b, "%g,%g%s", r->points[i].x, r->points[i].y,
                 r->points[i].kind ? "c" : "");
        v.push_back(b);
    }
    // The sort is by characters, not by number: "1440,960c" comes before "480,960". Expected lists
    // have to be written in that order.
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(Area, PolygonInputEdgeCases)
{
    // One point is discarded without a message.
    l_savestate();
    // Emptied first, so that the check below proves that no message was written rather than
    // finding an old one.
    dialtext[0] = 0;
    outline({{100, 100, 0}});
    EXPECT_EQ(vog::newpolyelem(1, 0, 0, -1, nullptr, 0, -1, 0), nullptr);
    EXPECT_STREQ(dialtext, "");
    EXPECT_EQ(dump(), V{});
    // A crossing outline is refused and the element is as before.
    l_savestate();
    // The first edge runs from 0,0 to 960,960 and the third from 960,0 to 0,960; they meet at
    // 480,480.
    outline({{0, 0, 0}, {960, 960, 0}, {960, 0, 0}, {0, 960, 0}});
    EXPECT_EQ(vog::newpolyelem(1, 0, 0, -1, nullptr, 0, -1, 0), nullptr);
    EXPECT_STREQ(dialtext, "Das definierte Polygon ist ungueltig!");
    EXPECT_EQ(dump(), V{});
    // "&Zurueck" takes the last point back; a clockwise input is turned.
    l_savestate();
    point(0, 0);
    point(0, 960);
    point(480, 480);
    menu();
    // Removes 480,480. The two points queued next continue the same input, which leaves the square
    // with side 960.
    choose(1);
    outline({{960, 960, 0}, {960, 0, 0}});
    ASSERT_NE(vog::newpolyelem(1, 0, 1, -1, nullptr, 0, -1, 0), nullptr);
    // Two points, the second an arc centre: a circle for an area, a full
    // circle line for a documentary line.
    for (int type : {2, 5}) {
        l_savestate();
        point(2000, 2000);
        menu();
        choose(5);                  // "Bogen &links"
        // The centre lies 480 to the right of the start point, so the radius is 480 and the circle
        // reaches from x 2000 to x 2960.
        outline({{2480, 2000, 0}});
        ASSERT_NE(vog::newpolyelem(type, 0, type == 5 ? LAY_DOCLAY0 : 0, -1, nullptr, 0, -1, 0),
                  nullptr);
    }
    // An arc asked for without a start point.
    l_savestate();
    menu();
    choose(6);
    menu();
    // The refused arc does not end the input; it still has to be finished, and without any points
    // that yields no polygon.
    choose(0);
    EXPECT_EQ(vog::newpolyelem(1, 0, 0, -1, nullptr, 0, -1, 0), nullptr);
    EXPECT_STREQ(dialtext, "Kreisbogen Startpunkt fehlt!");
    reload();
    V d = dump();
    ASSERT_EQ(d.size(), 3u);
    // The full circle line is held as two half circles: from 2000,2000 around the centre to the
    // opposite point 2960,2000, then around the same centre back to the start.
    EXPECT_EQ(d[2], "A5 L1024 n-1 v0: 2000,2000 2480,2000l 2960,2000 2480,2000l 2000,2000");
    EXPECT_EQ(d[0].substr(0, 12), "A1 L1 n-1 v0");
    lay_poly_rec *sq = static_cast<lay_poly_rec *>(pooll[figlist->poolidx]->data);
    EXPECT_EQ(corners(sq), (V{"0,0", "0,960", "960,0", "960,960"}));
    // The circle: every corner on the circle around its centre.
    lay_poly_rec *c = static_cast<lay_poly_rec *>(pooll[figlist->next->poolidx]->data);
    EXPECT_EQ(c->ptype, 2);
    // Centres are left out, as only true corners lie on the circle.
    for (int i = 0; i < c->npoints; i++)
        if (!c->points[i].kind) {
            EXPECT_NEAR(hypot(c->points[i].x - 2480, c->points[i].y - 2000), 480, 0.01);
        }
}

TEST_F(Area, TheOutlineMovesButIsNeverCopiedAndADroppedCopyLeavesNothing)
{
    outline({{0, 0, 0}, {4800, 0, 0}, {4800, 4800, 0}, {0, 4800, 0}});
    ASSERT_EQ(vog::eborderpoly(), 0);
    point(4800, 4800);
    // A refusal also returns 0, so the message and the unchanged list are what tell it from
    // success.
    ASSERT_EQ(vog::ecopyarea(), 0);
    EXPECT_STREQ(dialtext, "Es gibt nur eine Umrandung!");
    V one = dump();
    EXPECT_EQ(one.size(), 1u);
    point(4800, 4800);          // the corner picked
    // The outline moves by 96,192, the difference between the two points: its corner 0,0 becomes
    // 96,192, as checked after the reload below.
    point(4896, 4992);          // where it goes
    ASSERT_EQ(vog::emovearea(), 0);
    ASSERT_NE(vog::borderpoly(), nullptr);
    // A new outline: refused keeps the old one, accepted replaces it.
    text("n");
    ASSERT_EQ(vog::eborderpoly(), 0);
    EXPECT_STREQ(dialtext, "Die alte Umrandung bleibt bestehen!");
    V kept = dump();
    text("j");
    outline({{0, 0, 0}, {960, 0, 0}, {960, 960, 0}});
    ASSERT_EQ(vog::eborderpoly(), 0);
    ASSERT_EQ(dump().size(), 1u);
    EXPECT_EQ(corners(vog::borderpoly()), (V{"0,0", "960,0", "960,960"}));
    // The undo brings back the outline as it was after the move, not the one first drawn.
    ASSERT_EQ(eundostep(), 0);
    EXPECT_EQ(dump(), kept);
    // A copper area copied, the copy dropped with "&Abbruch".
    choose(0);                                  // signal layer line 0
    outline({{960, 960, 0}, {1920, 960, 0}, {1920, 1920, 0}});
    ASSERT_EQ(vog::ecoparea(), 0);
    lay_figure_node *cu = figlend;
    cu->flags |= LAY_FL_FIXED;
    V before = dump();
    point(1920, 1920);
    menu();
    choose(4);                                  // "&Abbruch"
    ASSERT_EQ(vog::ecopyarea(), 0);
    EXPECT_EQ(dump(), before);
    // A copy keeps the original and the fixed flag.
    point(1920, 1920);
    // The picked corner goes 960 right and 960 up, so the copy has its corners at 1920,1920,
    // 2880,1920 and 2880,2880.
    point(2880, 2880);
    ASSERT_EQ(vog::ecopyarea(), 0);
    reload();
    V d = dump();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].substr(0, 12), "A3 L-2 n-1 v");
    EXPECT_EQ(corners(static_cast<lay_poly_rec *>(pooll[figlist->poolidx]->data)),
              (V{"4896,192", "4896,4992", "96,192", "96,4992"}));
    // The original is unchanged and still stands ahead of its copy.
    EXPECT_EQ(d[1], before[1]);
    char head[40];
    snprintf(head, sizeof head, "A1 L%d n-1 v0 F:", laymllnum[0]);
    EXPECT_EQ(d[2].substr(0, strlen(head)), head);
    EXPECT_EQ(corners(lastpoly()), (V{"1920,1920", "2880,1920", "2880,2880"}));
}

// The outline as GEOS polygon, arcs as chords of 1/256 turn at most.
GEOSGeometry *geospoly(GEOSContextHandle_t h, const lay_poly_point *p, int n)
{
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i < n; i++) {
        if (!p[i].kind) {
            v.push_back({p[i].x, p[i].y});
            continue;
        }
        // The neighbours are taken around the end of the list, so a centre in the last place finds
        // its end point in the first. A centre must stand between two corners.
        const lay_poly_point &s = p[(i + n - 1) % n], &e = p[(i + 1) % n], &c = p[i];
        double a0 = atan2(s.y - c.y, s.x - c.x), a1 = atan2(e.y - c.y, e.x - c.x);
        double r = hypot(s.x - c.x, s.y - c.y);
        double sweep = a1 - a0;
        // Kind 1 runs counterclockwise and needs a positive sweep. For the round top used below,
        // the angles 0 and pi give a sweep of pi; equal start and end angles become a full turn.
        if (c.kind == 1 && sweep <= 0)
            sweep += 2 * M_PI;
        if (c.kind == 2 && sweep >= 0)
            sweep -= 2 * M_PI;
        // A half circle gets 128 steps. The minimum of 2 leaves at least one point between the
        // ends, even on a very short arc.
        int steps = std::max(2, (int)(fabs(sweep) / (2 * M_PI / 256)));
        // Both ends of the arc are left out, since they are corners and enter the list by
        // themselves.
        for (int k = 1; k < steps; k++) {
            double a = a0 + sweep * k / steps;
            v.push_back({c.x + r * cos(a), c.y + r * sin(a)});
        }
    }
    // GEOS wants a closed ring, hence one place more; the modulo below repeats the first point
    // there.
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, v.size() + 1, 2);
    for (size_t i = 0; i <= v.size(); i++)
        GEOSCoordSeq_setXY_r(h, s, i, v[i % v.size()].first, v[i % v.size()].second);
    // The ring takes over the coordinate sequence and the polygon takes over the ring, so the
    // caller has only the polygon to destroy.
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
}

TEST_F(Area, ResizeAgreesWithGeosAndDocumentaryLinesAreRefused)
{
    // An area with a round top, grown and shrunk.
    const lay_poly_point orig[] = {
        {0, 0, 0}, {1920, 0, 0}, {1920, 960, 0}, {960, 960, 1}, {0, 960, 0}};
    const struct {
        const char *dist;
        // The typed distance in layout units, at 37.795 per typed unit: 2 becomes 75.59, and a
        // negative value shrinks.
        double d;
    } cases[] = {{"2", 2 * 37.795275590551185}, {"-1", -37.795275590551185}};
    GEOSContextHandle_t h = GEOS_init_r();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dist);
        ASSERT_TRUE(l_creafiglist(figlend, li_newpoly(0, -1, 1, 0, orig, 5)));
        boxes();
        l_savestate();
        point(960, 0);
        text(c.dist);
        ASSERT_EQ(vog::eresizearea(), 0);
        reload();
        lay_poly_rec *res = lastpoly();
        ASSERT_NE(res, nullptr);
        GEOSGeometry *g0 = geospoly(h, orig, 5);
        // GEOS rounds outer corners by default, here with 64 segments to a quarter circle.
        GEOSGeometry *want = GEOSBuffer_r(h, g0, c.d, 64);
        GEOSGeometry *got = geospoly(h, res->points, res->npoints);
        GEOSGeometry *x = GEOSSymDifference_r(h, want, got);
        double ax, aw;
        GEOSArea_r(h, x, &ax);
        GEOSArea_r(h, want, &aw);
        // Both outlines approximate their arcs by chords, so they cannot match exactly. The area
        // covered by only one of them has to stay under one percent of the wanted area.
        EXPECT_LT(ax / aw, 0.01);
        for (GEOSGeometry *q : {g0, want, got, x})
            GEOSGeom_destroy_r(h, q);
        // The list is emptied so that the next case picks and measures its own area. The successor
        // is read before the node is deleted.
        for (lay_figure_node *n = figlist; n;) {
            lay_figure_node *next = n->next;
            l_delfiglist(n);
            n = next;
        }
    }
    GEOS_finish_r(h);
    l_savestate();
    outline({{0, 2400, 0}, {960, 2400, 0}});
    ASSERT_NE(vog::newpolyelem(5, 0, LAY_DOCLAY0, -1, nullptr, 0, -1, 0), nullptr);
    V before = dump();
    point(480, 2400);
    text("1");
    ASSERT_EQ(vog::eresizearea(), 0);
    EXPECT_STREQ(dialtext, "Dieser Polygontyp kann nicht erweitert werden!");
    EXPECT_EQ(dump(), before);
}

TEST_F(Area, SegmentMoveCarriesTheArcAlongAndCornerEdits)
{
    // A rectangle with a half circle on top: the right edge moved right.
    lay_poly_point p[] = {{0, 0, 0}, {1920, 0, 0}, {1920, 960, 0}, {960, 960, 1}, {0, 960, 0}};
    lay_poly_point q[5];
    std::copy(p, p + 5, q);
    // Moves the edge between corners 1 and 2 by 480. The centre and the far end of the arc go
    // along, from 960 to 1440 and from 0 to 480, so the radius stays 960.
    ASSERT_EQ(vog::shiftpolyseg(q, 5, 1, 1, 480, 0), 0);
    EXPECT_EQ(vog::shiftpolyseg(q, 5, 2, 1, 480, 0), -1);      // a corner is a centre
    ASSERT_TRUE(l_creafiglist(figlend, sf_poly(0, 1, {{0, 0, 0}, {1920, 0, 0}, {1920, 960, 0},
                                                      {960, 960, 1}, {0, 960, 0}})));
    boxes();
    figlend->flags |= LAY_FL_FIXED;
    l_savestate();
    // "&Abbruch" of the point menu leaves the polygon as it was.
    V before = dump();
    point(1920, 480);
    menu();
    choose(4);
    ASSERT_EQ(vog::emoveaseg(), 0);
    EXPECT_EQ(dump(), before);
    point(1920, 480);
    // Only the part of the move across the edge counts: x goes from 1920 to 2400, while the 220 in
    // y changes nothing.
    point(2400, 700);
    ASSERT_EQ(vog::emoveaseg(), 0);
    lay_poly_rec *r = lastpoly();
    EXPECT_EQ(corners(r), (V{"0,0", "1440,960c", "2400,0", "2400,960", "480,960"}));
    EXPECT_EQ(Area::pts(q, 5), " 0,0 2400,0 2400,960 1440,960l 480,960");
    // An edge that ends at an arc centre is not moved.
    point(1900, 960);
    ASSERT_EQ(vog::emoveaseg(), 0);
    EXPECT_STREQ(dialtext, "Eine Ecke veraendert einen Kreisbogen!");
    // A corner inserted on the bottom edge, the top-left one moved.
    point(1200, 0);
    point(1200, 96);
    menu();
    choose(0);
    ASSERT_EQ(vog::einsacorner(), 0);
    reload();
    r = lastpoly();
    EXPECT_EQ(corners(r), (V{"0,0", "1200,96", "1440,960c", "2400,0", "2400,960", "480,960"}));
    // That corner moved, then taken out by finishing without a new point.
    point(1200, 96);
    point(1200, 192);
    menu();
    choose(0);
    ASSERT_EQ(vog::emoveacorner(), 0);
    EXPECT_EQ(corners(lastpoly()),
              (V{"0,0", "1200,192", "1440,960c", "2400,0", "2400,960", "480,960"}));
    point(1200, 192);
    menu();
    choose(0);
    ASSERT_EQ(vog::emoveacorner(), 0);
    EXPECT_EQ(corners(lastpoly()), (V{"0,0", "1440,960c", "2400,0", "2400,960", "480,960"}));
    // The fixed flag set at the start has survived the edge move, the inserted corner, its move
    // and its removal.
    EXPECT_NE(dump().back().find(" F:"), std::string::npos);
}

TEST_F(Area, MirrorVisibilityInAPart)
{
    planclass = -1;
    newelem(101, 4800, 4800);
    choose(0);
    outline({{0, 0, 0}, {960, 0, 0}, {960, 960, 0}});
    ASSERT_EQ(vog::eforbarea(), 0);
    point(480, 0);
    choose(2);                  // "&Gespiegelt sicht."
    ASSERT_EQ(vog::esetmirrvis(), 0);
    reload();
    V d = dump();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find(" v2:"), std::string::npos);
    // Not in a layout.
    planclass = 100;
    dialtext[0] = 0;
    // A wrong element class gives -1, unlike a refusal during the input, which returns 0.
    EXPECT_EQ(vog::esetmirrvis(), -1);
    EXPECT_STREQ(dialtext, "Befehl fuer dieses Element nicht erlaubt!");
}

TEST_F(Area, TextsPlacedMovedEditedAndTheirHeight)
{
    deftextsize = 1;
    // A drop that puts the text partly outside goes on; a height as large
    // as the workspace is wide is refused, a smaller one becomes the
    // default of the next text.
    choose(0);                  // first layer line
    text("ABC");
    point(9590, 100);           // the text would leave the workspace
    menu();
    choose(6);
    text("2");
    menu();
    choose(3);                  // "Drehung &links"
    point(4800, 4800);
    ASSERT_EQ(vog::enewtext(), 0);
    choose(0);
    text("DEF");
    menu();
    choose(6);
    // 254 times 37.795 is 9600. As this height is refused, DEF takes the 2 that the first text
    // left as default.
    text("254");                // 9600 units, the workspace's width
    point(960, 960);
    ASSERT_EQ(vog::enewtext(), 0);
    lay_figure_node *abc = figlist;
    abc->flags |= LAY_FL_FIXED;
    boxes();
    // Moved keeps the fixed flag; a copy too; edited loses it.
    point(4790, 4810);
    point(4800, 2400);
    ASSERT_EQ(vog::emovetext(), 0);
    boxes();
    point(4790, 2410);
    point(2400, 2400);
    ASSERT_EQ(vog::ecopytext(), 0);
    boxes();
    point(2390, 2410);
    text("XYZ");
    ASSERT_EQ(vog::eedittext(), 0);
    reload();
    int l = laymllnum[0];
    char t1[80], t2[80], t3[80];
    snprintf(t1, sizeof t1, "T DEF L%d 960,960 a0 h2.00 m0", l);
    snprintf(t2, sizeof t2, "T ABC L%d 4800,2400 a1.5708 h2.00 m0 F", l);
    snprintf(t3, sizeof t3, "T XYZ L%d 2400,2400 a1.5708 h2.00 m0", l);
    // DEF comes first because a moved text is entered again at the end of the list. The drop point
    // becomes the text's own position, whatever spot of the text was picked.
    EXPECT_EQ(dump(), (V{t1, t2, t3}));
    // Cancelled placement: nothing changes.
    V before = dump();
    point(945, 970);
    menu();
    choose(9);
    ASSERT_EQ(vog::ecopytext(), 0);
    EXPECT_EQ(dump(), before);
    point(965, 970);
    ASSERT_EQ(vog::edeltext(), 0);
    EXPECT_EQ(dump().size(), 2u);
}

TEST_F(Area, DrillHolesInAPadstack)
{
    // The values lie close to both limits: 0.01 is refused and 0.0101 accepted, 960.01 accepted
    // and 960.02 refused.
    const struct {
        double d;
        int ok;
    } cases[] = {{0.01, 0}, {0.0101, 1}, {0, 0}, {-1, 0}, {960.01, 1}, {960.02, 0}};
    planclass = -1;
    newelem(102, 960, 1920);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(vog::drilldiaok(c.d), c.ok);
    }
    text("0");
    dialtext[0] = 0;
    ASSERT_EQ(vog::esetdrill(), 0);
    EXPECT_NE(dialtext[0], 0);                  // the invalid-value message
    EXPECT_EQ(dump(), V{});
    text("1");
    choose(4);                                  // "Bohr&radius"
    // The value is taken as a diameter: 2 gives the radius 1, or 37.80 layout units, and replaces
    // the 1 typed at the start.
    text("2");
    choose(5);                                  // "&Bohrungsklasse"
    text("B");
    choose(2);                                  // "&Sprung absolut"
    text("1");
    text("-1");
    choose(0);
    ASSERT_EQ(vog::esetdrill(), 0);
    text("1");
    choose(6);                                  // "&Abbruch"
    ASSERT_EQ(vog::esetdrill(), 0);
    reload();
    EXPECT_EQ(dump(), (V{"D 37.7953,-37.7953 r37.80 c2"}));
    point(37, -37);
    ASSERT_EQ(vog::edeldrill(), 0);
    EXPECT_EQ(dump(), V{});
    planclass = 100;
    EXPECT_EQ(vog::esetdrill(), -1);
}

TEST_F(Area, PartNameMovedAsAModifierOfACopiedReference)
{
    setcolor(VF_COLORIGIN, 5);
    // The wanted position is relative to the part's origin and in its unturned directions. In the
    // second case the drop lies 0,480 from the part; turned back by the quarter turn, that is
    // 480,0.
    const struct {
        float angle;
        int mirror;
        double dropx, dropy;
        float wantx, wanty, wantangle;
        int wantmirror;
    } cases[] = {
        {0, 0, 2880, 2496, 480, 96, 0, 0},
        {(float)(M_PI / 2), 1, 2400, 2880, 480, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        int mac = sf_mac(101, "p1", 10, 20);
        sf_content(mac, {sf_square(0, 0, 0)});
        lay_figure_node *ref = place(sf_nref("ic1", mac, 2400, 2400, c.angle, 0, c.mirror));
        ref->flags |= LAY_FL_FIXED;
        l_savestate();
        point(2400, 2400);              // the part, at its origin
        point(c.dropx, c.dropy);        // where the name goes
        ASSERT_EQ(vog::emovepname(), 0);
        ASSERT_EQ(lf_figlist().size(), 1u);     // the temporary text is gone
        lay_figure_node *n = figlist;
        EXPECT_NE(n, ref);
        EXPECT_TRUE(n->flags & LAY_FL_FIXED);
        const lay_pool_entry *e = pooll[n->poolidx];
        ASSERT_EQ(e->type, LAY_PT_NREF);
        ASSERT_GE(e->sub, 0);
        ASSERT_EQ(pooll[e->sub]->type, LAY_PT_NAMEPLC);
        auto *p = static_cast<lay_name_place *>(pooll[e->sub]->data);
        // The part was made with its origin at 10,20, which is added to the offset.
        EXPECT_NEAR(p->x, c.wantx + 10, 0.01);
        EXPECT_NEAR(p->y, c.wanty + 20, 0.01);
        EXPECT_NEAR(p->angle, c.wantangle, 1e-6);
        EXPECT_EQ(p->mirror, c.wantmirror);
        // The name position is put between the reference and the part: the reference points to it,
        // and it points on to the part. The part itself stays as it was for other references.
        EXPECT_EQ(pooll[e->sub]->next, mac);
        // One undo step: the old reference back, without a modifier.
        ASSERT_EQ(eundostep(), 0);
        // Undo puts the same node back into the list, not an equal copy, so the pointers can be
        // compared.
        EXPECT_EQ(figlist, ref);
        EXPECT_EQ(pooll[ref->poolidx]->sub, mac);
        l_delfiglist(ref);
        l_savestate();
    }
}

TEST_F(Area, ACancelledInputTakesNothingOfWhatLiesUnderIt)
{
    ASSERT_TRUE(l_creafiglist(figlend, sf_poly(0, 1, {{0, 0, 0}, {960, 0, 0}, {960, 960, 0},
                                                      {0, 960, 0}})));
    boxes();
    l_savestate();
    initwinzoom();
    setwinmid(480, 480);
    updatescreen();
    const gr_raster *ras = gr_rasterof(gr_devwindow);
    ASSERT_TRUE(ras);
    auto colourat = [ras](double x, double y) {
        vb_pix p = worldpix(x, y);
        // Looks a drawn pixel up in the colour table to get its colour number, or -1 when it is
        // none of the first 16.
        uint32_t v = ras->pix[(size_t)p.wy * ras->w + p.wx];
        for (int c = 0; c < 16; c++)
            if (grs.colttab[c] == v)
                return c;
        return -1;
    };
    // The first four points lie on edges of the triangle that is drawn and cancelled below; the
    // last lies in the area, outside the triangle.
    const double probes[][2] = {{300, 240}, {480, 240}, {700, 240}, {720, 480}, {860, 480}};
    for (const auto &p : probes)
        ASSERT_EQ(colourat(p[0], p[1]), laycolor(0)) << p[0] << "," << p[1];
    // A polygon on the same layer across the area, and a segment move of
    // the area, both cancelled.
    point(240, 240);
    point(720, 240);
    point(720, 720);
    menu();
    choose(7);
    EXPECT_EQ(vog::newpolyelem(1, 0, 0, -1, nullptr, 0, -1, 0), nullptr);
    point(960, 480);
    menu();
    choose(4);
    ASSERT_EQ(vog::emoveaseg(), 0);
    for (const auto &p : probes)
        EXPECT_EQ(colourat(p[0], p[1]), laycolor(0)) << p[0] << "," << p[1];
}

TEST_F(Area, HatchLinesGoWithMovesAndCopiesOnly)
{
    int a = sf_poly(0, 8, {{0, 0, 0}, {960, 0, 0}, {960, 960, 0}, {0, 960, 0}});
    int hatch = li_newpath(4, 0, -1, nullptr, 2);
    pooll[a]->sub = hatch;
    ASSERT_TRUE(l_creafiglist(figlend, a));
    boxes();
    l_savestate();
    point(960, 960);
    point(1920, 1920);
    ASSERT_EQ(vog::ecopyarea(), 0);
    int copy = figlend->poolidx;
    ASSERT_NE(copy, a);
    // The copy shares the hatch entry with the original instead of getting its own, hence the
    // count of two.
    EXPECT_EQ(pooll[copy]->sub, hatch);
    EXPECT_EQ(pooll[hatch]->refs, 2);
    boxes();
    // The middle of the copy's lower edge. The original's upper edge has the same y but ends at x
    // 960, so the pick is unambiguous.
    point(1440, 960);
    text("1");
    ASSERT_EQ(vog::eresizearea(), 0);
    EXPECT_NE(figlend->poolidx, copy);
    // Hatch lines made for the old outline would not fit the resized one, so the link is dropped
    // while the type 8 stays.
    EXPECT_EQ(pooll[figlend->poolidx]->sub, -1);
    EXPECT_EQ(static_cast<lay_poly_rec *>(pooll[figlend->poolidx]->data)->ptype, 8);
}

} // namespace
