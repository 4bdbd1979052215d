// Groups on a small model: the transforms of every item kind (rotation
// steps, mirroring, quadrant stretch, arbitrary angles against
// Boost.Geometry), selection by polygon, copy and the group save.
#include "layouteditor/tests/vogmodel.h"

#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <string>
#include <vector>

#include "layout/layelem.h"
#include "layout/layrec.h"
#include "layout/tests/scanfix.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vog/vogpart.h"
#include "testsupport/scratchprog.h"

namespace {

using vog::grpmirror;

// Each test builds a small figure list, changes it through the vog group functions and compares
// dump() strings from before and after. SetUp makes the library macros, board() places a full set
// of items and turn() runs one group move. The group parameters live in namespace vog rather than
// in the fixture, which is why the group is reset at both ends of a test.
struct Group : VogModel {
    // Set by SetUp and passed as the macro argument of sf_nref() and sf_uref(); part refers to pad
    // twice, so pad has to exist first.
    int pad = -1, part = -1;

    void SetUp() override
    {
        VogModel::SetUp();
        // Signal layers run from 0 to 3, and a mirrored item on layer l ends up on 3 - l: the path
        // that board() puts on layer 1 is expected on layer 2.
        cp.toplayer = 3;
        cp.wslx = cp.wsly = -9600;
        cp.wsux = cp.wsuy = 9600;
        l_updstate();
        vog::vf_resetgrp();
        // Layers 0 to 3 get the colours 2 to 5. A nonzero colour matters here, because selection
        // passes over items on a layer whose colour is 0.
        for (int l = 0; l < 4; l++)
            setcolor(l, 2 + l);
        setcolor(LAY_LAYALL, 7);
        pad = sf_mac(102, "pad");
        sf_content(pad, {sf_square(-1, 0, 0)});
        part = sf_mac(101, "dip");
        sf_content(part, {sf_nref("1", pad, 0, 0), sf_nref("2", pad, 100, 0)});
    }
    void TearDown() override
    {
        vog::vf_resetgrp();
        VogModel::TearDown();
    }
    // A board of every movable item kind, all in the group.
    void board()
    {
        place(sf_poly(0, LAY_POLY_OUTLINE, {{-5000, -5000, 0}, {5000, -5000, 0}, {5000, 5000, 0},
                                            {-5000, 5000, 0}}));
        place(sf_nref("ic1", part, 300, 200, 0.5f, 0, 0));
        place(sf_nref("ic2", part, -400, 100, 0, 0, 1));
        place(sf_uref(pad, 120, -80, 0.25f, 0, 0, -1));
        // The third point has kind 2 and lies 100 away from both its neighbours, as the centre of
        // a half circle. The polygon below has the same shape with kind 1, so both arc senses go
        // through the transforms.
        place(sf_path(1, 20, {{0, 0, 0}, {200, 0, 0}, {200, 100, 2}, {200, 200, 0}}));
        place(sf_poly(3, 1, {{-100, -100, 0}, {100, -100, 0}, {100, 0, 1}, {100, 100, 0}}));
        place(sf_poly(LAY_DOCLAY0 + 16 * 2 + 0, 5, {{10, 10, 0}, {50, 10, 0}, {50, 50, 0}}));
        place(sf_text("R1", 0, 40, 60, 0.3f, 1.5f, 0, 0));
        place(sf_text("R2", LAY_DOCLAY0 + 1, -40, 60, 1.0f, 1.0f, 1, 0));
        // The flag is set directly, without the selection functions, so the outline is a member
        // too; the copy test relies on that.
        for (lay_figure_node *n = figlist; n; n = n->next)
            n->flags |= LAY_FL_GROUP;
    }
    // Every item of the figure list, coordinates to 0.01.
    static std::vector<std::string> dump()
    {
        // The strings follow the list order and are compared one by one, so a transform that
        // reorders figlist fails even if every coordinate is right.
        std::vector<std::string> v;
        auto pts = [](std::string &s, const lay_poly_point *p, int n) {
            char b[80];
            for (int i = 0; i < n; i++) {
                // Adding 0.0 turns an exact negative zero, which a rotation or mirror can leave
                // behind, into plain zero; otherwise "-0.00" and "0.00" would compare as
                // different.
                snprintf(b, sizeof b, " (%.2f,%.2f,%d)", p[i].x + 0.0, p[i].y + 0.0, p[i].kind);
                s += b;
            }
        };
        // Brings an angle into 0 to 2 pi, so that equal directions print alike: -pi/2 becomes
        // 4.712. A full turn that rounding leaves just short of 2 pi would print as 6.283, so
        // values within 1e-4 of it become 0.
        auto ang = [](double a) {
            a = fmod(a, 2 * M_PI);
            if (a < 0)
                a += 2 * M_PI;
            if (fabs(a - 2 * M_PI) < 1e-4)
                a = 0;
            return a;
        };
        for (lay_figure_node *n = figlist; n; n = n->next) {
            // The list node holds only an index and flags of interest here; the item itself is in
            // the pool, and its type decides which record data may be cast to.
            const lay_pool_entry *e = pooll[n->poolidx];
            char b[200];
            std::string s;
            switch (e->type) {
            case LAY_PT_NREF: {
                auto *r = static_cast<lay_named_ref *>(e->data);
                snprintf(b, sizeof b, "N %s %.2f %.2f a%.3f m%d l%d", r->name, r->x + 0.0,
                         r->y + 0.0, ang(r->angle), r->mirror, r->layer);
                s = b;
                break;
            }
            case LAY_PT_UNREF: {
                auto *r = static_cast<lay_unnamed_ref *>(e->data);
                snprintf(b, sizeof b, "U %.2f %.2f a%.3f m%d l%d", r->x + 0.0, r->y + 0.0,
                         ang(r->angle), r->mirror, r->layer);
                s = b;
                break;
            }
            case LAY_PT_POLY: {
                auto *p = static_cast<lay_poly_rec *>(e->data);
                snprintf(b, sizeof b, "A t%d l%d", p->ptype, p->layer);
                s = b;
                pts(s, p->points, p->npoints);
                break;
            }
            case LAY_PT_PATH: {
                auto *p = static_cast<lay_path_rec *>(e->data);
                snprintf(b, sizeof b, "P l%d", p->layer);
                s = b;
                pts(s, p->points, p->npoints);
                break;
            }
            case LAY_PT_TEXT: {
                auto *t = static_cast<lay_text_rec *>(e->data);
                snprintf(b, sizeof b, "T %s %.2f %.2f a%.3f m%d l%d", t->text, t->x + 0.0,
                         t->y + 0.0, ang(t->angle), t->mirror, t->layer);
                s = b;
                break;
            }
            default:
                s = "?";
            }
            // Membership is part of the compared text, so losing or gaining the group flag also
            // shows as a difference. CopyLeavesOutlineAndNamesPartsHash counts members by this
            // suffix.
            if (n->flags & LAY_FL_GROUP)
                s += " G";
            v.push_back(s);
        }
        return v;
    }
    // One move of the group about (bx, by) to (nx, ny).
    static void turn(double bx, double by, double nx, double ny, double angle, int mirror,
                     int quad = -1, double qx = 0, double qy = 0)
    {
        // The base point is carried to the new point and the group turns about it; equal points
        // therefore give a turn in place. The quadrant is off at -1, the default.
        vog::grpxbase = bx, vog::grpybase = by;
        vog::grpxnew = nx, vog::grpynew = ny;
        vog::grpmirror = mirror;
        vog::grpquad = quad, vog::grpxquad = qx, vog::grpyquad = qy;
        vog::grpsetang(angle);
        // A failed ASSERT in this helper leaves only turn(), not the calling test, which goes on
        // with its own checks.
        ASSERT_EQ(vog::grpmoverotmirr(), 0);
    }
};

TEST_F(Group, RotationsAndMirrorsRestoreEveryItem)
{
    board();
    auto start = dump();
    // Four quarter turns about the same point, then two mirrors about
    // another, each one undo step of the model.
    for (int i = 0; i < 4; i++) {
        l_savestate();
        // Counterclockwise about (37,-12): the path's start (0,0) lies at (-37,12) from the
        // centre, turns to (-12,-37) and lands on (25,-49).
        turn(37, -12, 37, -12, M_PI / 2, 0);
        // Without this check, a move that does nothing would also pass the comparison after four
        // turns.
        if (i == 0) {
            EXPECT_NE(dump(), start);
        }
    }
    EXPECT_EQ(dump(), start);
    l_savestate();
    turn(10, 10, 10, 10, 0, 1);
    auto once = dump();
    EXPECT_NE(once, start);
    // One mirror: signal layer 1 of 4 is 4, the documentary side flips, arc
    // senses flip, text mirror flags toggle.
    bool sawpath = false;
    for (auto &s : once) {
        if (s.rfind("P ", 0) == 0) {
            sawpath = true;
            EXPECT_NE(s.find("P l2 "), std::string::npos) << s;
            // The path's arc point had kind 2 before the mirror and must now have kind 1.
            EXPECT_NE(s.find(",1)"), std::string::npos) << s;
        }
    }
    // The checks in the loop run only for a path, so a dump without one must not pass unnoticed.
    EXPECT_TRUE(sawpath);
    l_savestate();
    turn(10, 10, 10, 10, 0, 1);
    EXPECT_EQ(dump(), start);
    lf_checkstructure();
    // Undo goes back through every step.
    for (int i = 0; i < 6; i++)
        l_reststate();
    // Six states were saved, four before turns and two before mirrors. The count matters, since
    // the model already equals start before the loop: five restores would stop at the board after
    // the first quarter turn.
    EXPECT_EQ(dump(), start);
}

TEST_F(Group, QuadrantStretchesCrossingTraces)
{
    auto *n = place(sf_path(0, 20, {{-100, 0, 0}, {100, 0, 0}, {100, 100, 0}}));
    n->flags |= LAY_FL_GROUP;
    // Not in the group, so it has to keep its place.
    place(sf_path(0, 20, {{-300, -300, 0}, {-200, -300, 0}}));
    // Right of x = 0 and above y = -10 moves up by 50.
    turn(0, 0, 0, 50, 0, 0, 0, 0, -10);
    auto d = dump();
    // Ends the test on a wrong count, because d[0] and d[1] are read without a further check.
    ASSERT_EQ(d.size(), 2u);
    // The point at x = -100 is left of the quadrant and stays, while the other two rise from 0 to
    // 50 and from 100 to 150. The first segment becomes slanted; no point is added.
    EXPECT_EQ(d[0], "P l0 (-100.00,0.00,0) (100.00,50.00,0) (100.00,150.00,0) G");
    EXPECT_EQ(d[1], "P l0 (-300.00,-300.00,0) (-200.00,-300.00,0)");
}

TEST_F(Group, ArbitraryAngleAgreesWithBoostGeometry)
{
    namespace bg = boost::geometry;
    typedef bg::model::d2::point_xy<double> pt;
    board();
    std::vector<std::pair<double, double>> before;
    // Gathers positions only, arc centres included. Entries before and after the move are paired
    // by index, so list and point order must survive it.
    auto collect = [](std::vector<std::pair<double, double>> &v) {
        v.clear();
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            if (e->type == LAY_PT_PATH) {
                auto *p = static_cast<lay_path_rec *>(e->data);
                for (int i = 0; i < p->npoints; i++)
                    v.push_back({p->points[i].x, p->points[i].y});
            } else if (e->type == LAY_PT_POLY) {
                auto *p = static_cast<lay_poly_rec *>(e->data);
                for (int i = 0; i < p->npoints; i++)
                    v.push_back({p->points[i].x, p->points[i].y});
            } else if (e->type == LAY_PT_NREF) {
                auto *r = static_cast<lay_named_ref *>(e->data);
                v.push_back({r->x, r->y});
            } else if (e->type == LAY_PT_UNREF) {
                auto *r = static_cast<lay_unnamed_ref *>(e->data);
                v.push_back({r->x, r->y});
            } else if (e->type == LAY_PT_TEXT) {
                auto *t = static_cast<lay_text_rec *>(e->data);
                v.push_back({t->x, t->y});
            }
        }
    };
    collect(before);
    // Base and target differ and the angle is no multiple of a quarter turn, so rotation and shift
    // are both tested.
    const double deg = 33.7, bx = 12.5, by = -40, nx = 300, ny = 150;
    turn(bx, by, nx, ny, deg * M_PI / 180, 0);
    std::vector<std::pair<double, double>> after;
    collect(after);
    ASSERT_EQ(after.size(), before.size());
    // Boost's rotation turns clockwise for positive degrees.
    bg::strategy::transform::translate_transformer<double, 2, 2> toorigin(-bx, -by);
    bg::strategy::transform::rotate_transformer<bg::degree, double, 2, 2> rot(-deg);
    bg::strategy::transform::translate_transformer<double, 2, 2> tonew(nx, ny);
    for (size_t i = 0; i < before.size(); i++) {
        pt a(before[i].first, before[i].second), b, c, d;
        // The order matters: base to the origin, rotate there, then shift to the target.
        bg::transform(a, b, toorigin);
        bg::transform(b, c, rot);
        bg::transform(c, d, tonew);
        // The model keeps single-precision coordinates.
        EXPECT_NEAR(after[i].first, d.x(), 0.001 + 1e-6 * fabs(d.x())) << i;
        // The tolerance grows with the coordinate: about 0.006 at 5000, where neighbouring floats
        // are roughly 0.0005 apart.
        EXPECT_NEAR(after[i].second, d.y(), 0.001 + 1e-6 * fabs(d.y())) << i;
    }
}

TEST_F(Group, SelectionByPolygon)
{
    place(sf_nref("ic1", part, 0, 0));          // origin inside, pins outside
    place(sf_path(0, 20, {{10, 10, 0}, {50, 50, 0}}));
    place(sf_path(0, 20, {{10, 10, 0}, {500, 50, 0}}));     // one point outside
    place(sf_uref(pad, 20, 20));
    place(sf_text("T", 0, 30, 30));
    place(sf_poly(0, 1, {{5, 5, 0}, {60, 5, 0}, {60, 60, 0}}));
    const lay_poly_point sel[] = {{-20, -20, 0}, {80, -20, 0}, {80, 80, 0}, {-20, 80, 0}};
    struct {
        int kind;
        // One digit per item in the order placed above. LAY_PT_PATH also takes the unnamed
        // reference, the fourth digit, and kind -1 takes every kind.
        const char *flags;
    } cases[] = {
        {LAY_PT_NREF, "100000"},
        {LAY_PT_PATH, "011100"},
        {LAY_PT_POLY, "000001"},
        {LAY_PT_TEXT, "000010"},
        {-1, "111111"},
    };
    for (auto &c : cases) {
        vog::grpclrflags();
        // Selection order in the list: ic1 first (named), then the rest.
        int r = vog::grpselpoly(sel, 4, c.kind, 1);
        std::string got;
        for (lay_figure_node *n = figlist; n; n = n->next)
            got += n->flags & LAY_FL_GROUP ? '1' : '0';
        // The path with a point outside is never taken.
        std::string want = c.flags;
        // Index 2 is the trace ending at x = 500, so the paths case becomes "010100" and the -1
        // case "110111".
        if (c.kind == LAY_PT_PATH || c.kind == -1)
            want[2] = '0';
        EXPECT_EQ(got, want) << c.kind;
        // The result is the number of items taken: 2 for paths, 5 for kind -1.
        EXPECT_EQ(r, (int)std::count(want.begin(), want.end(), '1'));
    }
    // A hidden layer is never taken.
    setcolor(0, 0);
    vog::grpclrflags();
    EXPECT_EQ(vog::grpselpoly(sel, 4, LAY_PT_TEXT, 1), 0);
    // The text's layer must show again for the next call to find it. That call's count covers
    // matching items, not changed flags, as the text is no member at this point.
    setcolor(0, 2);
    // Deselecting takes members out again.
    EXPECT_GT(vog::grpselpoly(sel, 4, LAY_PT_TEXT, 0), 0);
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type == LAY_PT_TEXT) {
            EXPECT_FALSE(n->flags & LAY_FL_GROUP);
        }
    }
}

TEST_F(Group, CopyLeavesOutlineAndNamesPartsHash)
{
    board();
    size_t before = dump().size();
    vog::grpxbase = vog::grpybase = 0;
    vog::grpxnew = 1000, vog::grpynew = 0;
    vog::grpmirror = 0, vog::grpquad = -1;
    vog::grpsetang(0);
    ASSERT_EQ(vog::grpcopy(), 0);
    auto d = dump();
    // Every item but the outline once more.
    EXPECT_EQ(d.size(), 2 * before - 1);
    int outlines = 0, hashes = 0, members = 0;
    for (auto &s : d) {
        outlines += s.rfind("A t3", 0) == 0;
        hashes += s.rfind("N # ", 0) == 0;
        // The size test comes first because size() - 2 would wrap around for the one-character
        // "?".
        members += s.size() > 2 && s.compare(s.size() - 2, 2, " G") == 0;
    }
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(hashes, 2);
    // The copies stay out of the group.
    EXPECT_EQ(members, (int)before);
    lf_checkorder();
    lf_checkstructure();
}

// The menu functions with queued points and menu lines: a half turn by
// two left steps, twice, restores the group; a cancelled move changes
// nothing; copy, fix and delete, each one undo step.
TEST_F(Group, MenuFunctionsMoveCopyFixDelete)
{
    // Releases grid snap and angle lock, so that a queued point such as (37,-12) is taken exactly
    // as given.
    griddis = anglockdis = 1;
    board();
    l_savestate();
    auto start = dump();
    auto point = [](double x, double y) { hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16); };
    // Code 32 is the button that opens the menu, whose choice must be queued right after it; code
    // 16 in point() accepts a position.
    auto menu = [] { hg_storeiactitem(HG_IACTPOINT, 1, 0, 0, nullptr, 0, 0, 32); };
    grpdispmode = 2;
    for (int i = 0; i < 2; i++) {
        point(37, -12);
        menu();
        choose(4);
        menu();
        choose(4);
        point(37, -12);
        vog::egrpmove();
        // An empty queue shows that the move consumed exactly the answers meant for it; a leftover
        // would be taken by the next function.
        EXPECT_EQ(iactn, 0);
        if (i == 0) {
            EXPECT_NE(dump(), start);
        }
    }
    EXPECT_EQ(dump(), start);
    // Cancelled in the positioning menu.
    point(0, 0);
    menu();
    choose(10);
    vog::egrpmove();
    EXPECT_EQ(dump(), start);
    // A copy 500 to the right with the menu's "&Fertig" at the cursor.
    point(0, 0);
    point(500, 0);
    vog::egrpcopy();
    EXPECT_EQ(dump().size(), 2 * start.size() - 1);
    // A single restore is enough, because egrpcopy() saves its own undo step.
    l_reststate();
    EXPECT_EQ(dump(), start);
    vog::egrpfixunfix(1);
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_TRUE(n->flags & LAY_FL_FIXED);
    vog::egrpdelete();
    EXPECT_EQ(figlist, nullptr);
    // The first restore brings the deleted items back, still fixed; the second takes back the
    // fixing.
    l_reststate();
    l_reststate();
    // dump() does not print LAY_FL_FIXED, so the loop below checks that flag separately.
    EXPECT_EQ(dump(), start);
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_FALSE(n->flags & LAY_FL_FIXED);
    vog::egrpclear();
    EXPECT_STREQ(dialtext, "Die Gruppe enthaelt jetzt kein Element mehr.");
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_FALSE(n->flags & LAY_FL_GROUP);
    lf_checkstructure();
}

} // namespace
