// Parts placed and moved by hand in the layout editor under its own X
// server: a generated board whose first two netlist parts were taken off;
// "Nae&chstes Bauteil" from the parts pull-down places them with clicks
// (the first after four "Drehung &links" steps from the placement menu of
// the right button), a third call finds every part placed, a part is moved
// with its airlines following the cursor (screenshot kept) and given a
// netlist name, undone and redone from the undo menu, the layout is saved,
// and the layout loaded again holds every part where the clicks put it,
// each netlist part once, the new name in the netlist.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogstate.h"

namespace {

const int MAINROW = 2, PULLROW = 12;

struct VogPartX : ::testing::Test {
    VogProcess vp{24};
    char here[4096] = {};
    std::map<std::string, std::pair<float, float>> taken;   // parts taken off
    std::string names[2];
    // The part to move (the third netlist part): its place, the first pin
    // from it (the part is picked by the copper of a pin), where it goes.
    std::string third;
    double cx = 0, cy = 0, pdx = 0, pdy = 0, mx = 0, my = 0, dy30 = 0;
    double gx = 0, gy = 0, gw = 0;      // the middle of the board, its size
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), 2, 300, 0, 11);
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        // The first two netlist parts off the board, saved.
        ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
        ASSERT_GE(cpartn, 3);
        for (int k = 0; k < 2; k++) {
            names[k] = cpartl[k]->name;
            for (lay_figure_node *n = figlist; n; n = n->next) {
                auto *e = pooll[n->poolidx];
                if (e->type == LAY_PT_NREF &&
                    names[k] == static_cast<lay_named_ref *>(e->data)->name) {
                    auto *r = static_cast<lay_named_ref *>(e->data);
                    taken[names[k]] = {r->x, r->y};
                    l_delfiglist(n);
                    break;
                }
            }
        }
        ASSERT_EQ(taken.size(), 2u);
        third = cpartl[2]->name;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            auto *e = pooll[n->poolidx];
            if (e->type != LAY_PT_NREF || third != static_cast<lay_named_ref *>(e->data)->name)
                continue;
            auto *p = static_cast<lay_named_ref *>(e->data);
            cx = p->x, cy = p->y;
            int mac = l_getrefmac(n->poolidx);
            auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
            int pin = pooll[mac]->next;
            ASSERT_EQ(pooll[pin]->type, LAY_PT_NREF);
            auto *q = static_cast<lay_named_ref *>(pooll[pin]->data);
            double dx = q->x - h->ox, dy = q->y - h->oy;
            if (p->mirror)
                dy = -dy;
            pdx = dx * cos(p->angle) - dy * sin(p->angle);
            pdy = dx * sin(p->angle) + dy * cos(p->angle);
        }
        mx = cx + (cp.wsux - cp.wslx) / 20;
        my = cy;
        dy30 = (cp.wsuy - cp.wsly) / 30;
        gx = (cp.wslx + cp.wsux) / 2, gy = (cp.wsly + cp.wsuy) / 2;
        gw = std::min(cp.wsux - cp.wslx, cp.wsuy - cp.wsly);
        ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
        l_initlay();
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
        coltbspc[-VF_COLAIRL - 1] = 13;     // airlines shown
        ASSERT_EQ(savecoltab(VF_STDCOLTAB), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(here), 0);
        l_initlay();
    }
    void settle()
    {
        auto n = std::make_shared<int>(0);
        vp.run.step([n] { return ++*n > 20; });
        vp.run.once([] { XSync(gr_dispid, False); });
    }
    void moveto(double x, double y)
    {
        vp.run.once([this, x, y] {
            vb_pix p = worldpix(x, y);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        vp.run.pause(2);
    }
    void clickworld(double x, double y, int button = 1)
    {
        moveto(x, y);
        vp.run.once([this, button] { vp.x.press(button); });
        vp.run.pause(2);
        vp.run.once([this, button] { vp.x.release(button); });
        vp.run.pause(2);
    }
    // The right button at (x, y), then line `line` of the menu it shows.
    void menuchoice(double x, double y, int line)
    {
        clickworld(x, y, 3);
        vp.run.pause(5);
        vp.run.once([this, line] {
            int row = PULLROW + line, cy = hg_charysize;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            vp.x.move(grs.winid, (mareax1 + mareax2) / 2, py);
        });
        vp.run.pause(2);
        vp.run.once([this] { vp.x.press(1); });
        vp.run.pause(2);
        vp.run.once([this] { vp.x.release(1); });
        vp.run.pause(5);
    }
    void pulldown(int menu, int line)
    {
        XProgRun &r = vp.run;
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        r.menurow(MAINROW + menu);
        r.step([menu] { return menusubmcode == menu; });
        r.menurow(PULLROW + line);
    }
};

TEST_F(VogPartX, NextPartsPlacedAndAPartMovedWithClicks)
{
    XProgRun &r = vp.run;
    const double ax = taken[names[0]].first, ay = taken[names[0]].second;
    const double bx = taken[names[1]].first, by = taken[names[1]].second;
    double px = 0;          // world units of a pixel
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] {
        griddis = anglockdis = 1;
        partairlmode = 2;
        px = 1 / wxconv;
    });
    // "Nae&chstes Bauteil": four steps to the left, then the old place.
    pulldown(3, 3);
    r.step([this] { return std::string(dialtext) == "Bauteil : " + names[0] + "."; });
    for (int i = 0; i < 4; i++)
        menuchoice(ax, ay, 3);
    clickworld(ax, ay);
    pulldown(3, 3);
    r.step([this] { return std::string(dialtext) == "Bauteil : " + names[1] + "."; });
    clickworld(bx, by);
    pulldown(3, 3);
    r.step([] { return strcmp(dialtext, "Alle Bauteile sind bereits plaziert!") == 0; });
    // "&Bewegen Bauteil": picked at a pin, dragged with its airlines by
    // its origin.
    pulldown(3, 1);
    clickworld(cx + pdx, cy + pdy);
    r.step([&] { return strncmp(dialtext, "Bauteil : ", 10) == 0; });
    moveto((cx + mx) / 2, cy + dy30);
    moveto(mx, my);
    settle();
    r.once([&] { EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "part-moving").empty()); });
    clickworld(mx, my);
    settle();
    r.once([&] { EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "part-moved").empty()); });
    // "&Name in Netzliste" on the moved part: the part and its netlist part
    // take the typed name; undo and redo step over it.
    auto named = [](const char *name) {
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_NREF &&
                strcmp(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name, name) == 0)
                return true;
        return false;
    };
    pulldown(3, 5);
    clickworld(mx + pdx, my + pdy);
    r.step([] { return strcmp(dialtext, "Bauteilname ? ") == 0; });
    r.type("zz1");
    r.step([&] { return named("zz1") && l_findconpart("zz1") >= 0; });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 0);
    r.step([] { return menusubmcode == 122; });
    r.menurow(PULLROW + 0);
    r.step([&] { return named(third.c_str()) && l_findconpart(third.c_str()) >= 0; });
    r.step([] { return menusubmcode == 122; });
    r.menurow(PULLROW + 1);
    r.step([&] { return named("zz1") && l_findconpart(third.c_str()) < 0; });
    r.step([] { return menusubmcode == 122; });
    r.menurow(PULLROW + 2);
    // Saved, then the end.
    pulldown(2, 1);
    r.step([] { return unsavedplan == 0; });
    pulldown(9, 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());

    // Loaded again: every netlist part once, where the clicks put them.
    l_initlay();
    ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
    std::map<std::string, int> seen;
    std::map<std::string, lay_named_ref *> at;
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (pooll[n->poolidx]->type == LAY_PT_NREF) {
            auto *rr = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
            seen[rr->name]++;
            at[rr->name] = rr;
        }
    for (int i = 0; i < cpartn; i++)
        EXPECT_EQ(seen[cpartl[i]->name], 1) << cpartl[i]->name;
    double tol = 2 * px + 0.01;
    EXPECT_EQ(seen.count(third), 0u);
    EXPECT_GE(l_findconpart("zz1"), 0);
    EXPECT_LT(l_findconpart(third.c_str()), 0);
    third = "zz1";
    ASSERT_TRUE(at[names[0]] && at[names[1]] && at[third]);
    EXPECT_NEAR(at[names[0]]->x, ax, tol);
    EXPECT_NEAR(at[names[0]]->y, ay, tol);
    EXPECT_NEAR(at[names[0]]->angle, 0, 1e-5) << "four quarter turns";
    EXPECT_NEAR(at[names[1]]->x, bx, tol);
    EXPECT_NEAR(at[third]->x, mx, tol);
    EXPECT_NEAR(at[third]->y, my, tol);
}

// A group selected with a polygon of clicks ("Gruppe &Polygon", "Alle&s",
// "&Selektieren"), then turned by half a turn about a clicked point with
// two "Drehung &links" steps of the positioning menu while its moving
// image follows the cursor; saved and loaded again, every member lies
// point-symmetric to where it was.
TEST_F(VogPartX, GroupSelectedByClicksAndTurned)
{
    XProgRun &r = vp.run;
    // The middle of the board, a square of a fifth of its width round it.
    const double w = gw, cx = gx, cy = gy;
    const double qx0 = cx - w / 10, qx1 = cx + w / 10, qy0 = cy - w / 10, qy1 = cy + w / 10;
    auto insel = [=](double x, double y) { return x > qx0 && x < qx1 && y > qy0 && y < qy1; };
    // Members by a point of theirs: kind and that point, before the turn.
    auto members = std::make_shared<std::vector<std::pair<int, std::pair<double, double>>>>();
    auto keypoint = [](const lay_pool_entry *e, double *x, double *y) {
        switch (e->type) {
        case LAY_PT_NREF:
            *x = static_cast<lay_named_ref *>(e->data)->x;
            *y = static_cast<lay_named_ref *>(e->data)->y;
            return true;
        case LAY_PT_UNREF:
            *x = static_cast<lay_unnamed_ref *>(e->data)->x;
            *y = static_cast<lay_unnamed_ref *>(e->data)->y;
            return true;
        case LAY_PT_PATH:
            *x = static_cast<lay_path_rec *>(e->data)->points[0].x;
            *y = static_cast<lay_path_rec *>(e->data)->points[0].y;
            return true;
        case LAY_PT_TEXT:
            *x = static_cast<lay_text_rec *>(e->data)->x;
            *y = static_cast<lay_text_rec *>(e->data)->y;
            return true;
        case LAY_PT_POLY:
            *x = static_cast<lay_poly_rec *>(e->data)->points[0].x;
            *y = static_cast<lay_poly_rec *>(e->data)->points[0].y;
            return true;
        default:
            return false;
        }
    };
    auto base = std::make_shared<std::pair<double, double>>();
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([] {
        griddis = anglockdis = 1;
        grpdispmode = 2;
    });
    pulldown(7, 1);
    r.step([] { return menusubmcode == 113; });
    r.menurow(PULLROW + 4);
    r.step([] { return menusubmcode == 115; });
    r.menurow(PULLROW + 0);
    clickworld(qx0, qy0);
    clickworld(qx1, qy0);
    clickworld(qx1, qy1);
    clickworld(qx0, qy1);
    clickworld(qx0, qy1, 3);
    settle();
    r.once([=, this] {
        int n = 0, outside = 0;
        for (lay_figure_node *f = figlist; f; f = f->next) {
            if (!(f->flags & LAY_FL_GROUP))
                continue;
            double x, y;
            if (keypoint(pooll[f->poolidx], &x, &y)) {
                members->push_back({pooll[f->poolidx]->type, {x, y}});
                outside += !insel(x, y);
            }
            n++;
        }
        EXPECT_GT(n, 3);
        EXPECT_EQ(outside, 0);
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "group-selected").empty());
    });
    // "Gruppe &bewegen": the reference point, two left turns, the same
    // point again.
    pulldown(7, 3);
    clickworld(cx, cy);
    menuchoice(cx, cy, 4);
    menuchoice(cx, cy, 4);
    moveto(cx + w / 30, cy);
    settle();
    r.once([=, this] { EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "group-moving").empty()); });
    clickworld(cx, cy);
    settle();
    r.once([=, this] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "group-turned").empty());
        // The same pixel clicked twice: the point stays, half a turn.
        EXPECT_EQ(vog::grpxbase, vog::grpxnew);
        EXPECT_EQ(vog::grpybase, vog::grpynew);
        EXPECT_EQ(vog::grpangclass, 2);
        *base = {vog::grpxbase, vog::grpybase};
    });
    pulldown(2, 1);
    r.step([] { return unsavedplan == 0; });
    pulldown(9, 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());

    l_initlay();
    ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
    ASSERT_FALSE(members->empty());
    double bx = base->first, by = base->second;
    int found = 0;
    for (auto &m : *members) {
        double ex = 2 * bx - m.second.first, ey = 2 * by - m.second.second;
        bool hit = false;
        for (lay_figure_node *f = figlist; f && !hit; f = f->next) {
            double x, y;
            if (pooll[f->poolidx]->type == m.first && keypoint(pooll[f->poolidx], &x, &y))
                hit = fabs(x - ex) < 0.01 && fabs(y - ey) < 0.01;
        }
        found += hit;
    }
    EXPECT_EQ(found, (int)members->size());
}

} // namespace
