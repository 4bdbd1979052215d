// Parts placed and moved by hand in the layout editor under its own X
// server: a generated board whose first two netlist parts were taken off;
// "Nae&chstes Bauteil" from the parts pull-down places them with clicks
// (the first after four "Drehung &links" steps from the placement menu of
// the right button), a third call finds every part placed, a part is moved
// with its airlines following the cursor (screenshot kept) and given a
// netlist name, undone and redone from the undo menu, the layout is saved,
// and the layout loaded again holds every part where the clicks put it,
// each netlist part once, the new name in the netlist. Pin swaps, a
// rename, traces to a moved part, the batch rule check, undo and redo over
// all of them and "Up&date Loeschen" after a reload follow in
// tests of their own.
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

#include "layout/laydrc.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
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
    // Where pin `pin` of the part of node n lies on the board.
    static bool pinworld(lay_figure_node *n, const char *pin, double *x, double *y)
    {
        auto *r = static_cast<lay_named_ref *>(pooll[n->poolidx]->data);
        int mac = l_getrefmac(n->poolidx);
        auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
        for (int i = pooll[mac]->next; i >= 0; i = pooll[i]->next) {
            if (pooll[i]->type != LAY_PT_NREF)
                break;
            auto *q = static_cast<lay_named_ref *>(pooll[i]->data);
            if (strcmp(q->name, pin) != 0)
                continue;
            double dx = q->x - h->ox, dy = q->y - h->oy;
            if (r->mirror)
                dy = -dy;
            *x = r->x + dx * cos(r->angle) - dy * sin(r->angle);
            *y = r->y + dx * sin(r->angle) + dy * cos(r->angle);
            return true;
        }
        return false;
    }
    static lay_figure_node *nrefnode(const char *name)
    {
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_NREF &&
                strcmp(static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->name, name) == 0)
                return n;
        return nullptr;
    }
    static int count(int type)
    {
        int c = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            c += pooll[n->poolidx]->type == type;
        return c;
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

// Netlist changes by clicks: two pins of one gate of a part swapped with
// "Pin/&Gate Swap", a swap onto a pin of another gate refused, the part
// renamed in the netlist; another part moved off its traces and a trace
// drawn from each old trace end to the moved pin, which closes every
// connection the move opened; the batch rule check run from the menu; undo
// steps back over all of it and redo forward again, the swap and the
// rename as change records in the figure list. Saved and loaded again, the
// stored netlist holds both.
TEST_F(VogPartX, SwapsATraceAndTheCheckUndoneRedoneAndKeptInTheNetlist)
{
    XProgRun &r = vp.run;
    // The swapped part: one on the board whose first three pins are on
    // three nets. The moved part: another one with pins where traces of
    // their nets end.
    ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
    std::string sname, mname;
    // The moved part's pins where traces end: name, place.
    std::vector<std::pair<std::string, std::pair<double, double>>> mpins;
    int nets[3] = {-1, -1, -1};
    double px[3], py[3], rx = 0, ry = 0;
    for (int i = 2; i < cpartn && sname.empty(); i++) {
        lay_con_part *p = cpartl[i];
        lay_figure_node *n = nrefnode(p->name);
        if (!n || p->pinn < 3 || p->pins[0]->netnum < 0 || p->pins[1]->netnum < 0 ||
            p->pins[2]->netnum < 0 || p->pins[0]->netnum == p->pins[1]->netnum ||
            p->pins[0]->netnum == p->pins[2]->netnum || p->pins[1]->netnum == p->pins[2]->netnum)
            continue;
        bool at = true;
        for (int k = 0; k < 3; k++)
            at = at && pinworld(n, p->pins[k]->name, &px[k], &py[k]);
        if (!at)
            continue;
        sname = p->name;
        for (int k = 0; k < 3; k++)
            nets[k] = p->pins[k]->netnum;
    }
    ASSERT_FALSE(sname.empty());
    // A trace of the pin's net ends on the pin.
    auto traced = [](int net, double x, double y) {
        for (lay_figure_node *n = figlist; n; n = n->next) {
            if (pooll[n->poolidx]->type != LAY_PT_PATH)
                continue;
            auto *t = static_cast<lay_path_rec *>(pooll[n->poolidx]->data);
            const auto &a = t->points[0], &b = t->points[t->npoints - 1];
            if (t->net == net && ((fabs(a.x - x) < 0.01 && fabs(a.y - y) < 0.01) ||
                                  (fabs(b.x - x) < 0.01 && fabs(b.y - y) < 0.01)))
                return true;
        }
        return false;
    };
    for (int i = 2; i < cpartn && mname.empty(); i++) {
        lay_con_part *p = cpartl[i];
        lay_figure_node *n = nrefnode(p->name);
        for (int k = 0; n && sname != p->name && k < p->pinn; k++) {
            double x, y;
            if (p->pins[k]->netnum >= 0 && pinworld(n, p->pins[k]->name, &x, &y) &&
                traced(p->pins[k]->netnum, x, y))
                mpins.push_back({p->pins[k]->name, {x, y}});
        }
        if (mpins.empty())
            continue;
        mname = p->name;
        rx = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->x;
        ry = static_cast<lay_named_ref *>(pooll[n->poolidx]->data)->y;
    }
    ASSERT_FALSE(mname.empty());
    const int paths0 = count(LAY_PT_PATH);
    l_initlay();
    // The part goes up by a little more than a pad, off the traces that
    // run along its row.
    const double step = 60;
    auto st = std::make_shared<std::map<std::string, int>>();
    auto pinat = std::make_shared<std::vector<std::pair<double, double>>>(mpins.size());
    auto netsof = [](const char *name) {
        std::vector<int> v;
        int i = l_findconpart(name);
        for (int k = 0; i >= 0 && k < 3; k++)
            v.push_back(cpartl[i]->pins[k]->netnum);
        return v;
    };
    const std::vector<int> before = {nets[0], nets[1], nets[2]};
    const std::vector<int> swapped = {nets[1], nets[0], nets[2]};
    auto atstart = [=] {
        lay_figure_node *m = nrefnode(mname.c_str());
        return nrefnode(sname.c_str()) && l_findconpart(sname.c_str()) >= 0 &&
               netsof(sname.c_str()) == before && count(LAY_PT_CONCHG) == 0 && m &&
               fabs(static_cast<lay_named_ref *>(pooll[m->poolidx]->data)->y - ry) < 1e-3 &&
               count(LAY_PT_PATH) == paths0;
    };
    auto atend = [=] {
        lay_figure_node *m = nrefnode(mname.c_str());
        return !nrefnode(sname.c_str()) && nrefnode("sw1") && netsof("sw1") == swapped &&
               count(LAY_PT_CONCHG) >= 2 && m &&
               fabs(static_cast<lay_named_ref *>(pooll[m->poolidx]->data)->y - ry - step) < 2 &&
               count(LAY_PT_PATH) == paths0 + (int)mpins.size();
    };

    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    // The generated netlist has no swap data: pins 1 and 2 one gate with a
    // pin swap class, pin 3 another gate without one.
    r.once([=] {
        griddis = anglockdis = 1;
        lay_con_part *p = cpartl[l_findconpart(sname.c_str())];
        p->pkgval = 0;
        const short sw[3][5] = {{0, 1, 0, -1, 0}, {0, 1, 0, -1, 1}, {1, 1, -1, -1, 0}};
        for (int k = 0; k < 3; k++)
            for (int v = 0; v < 5; v++)
                p->pins[k]->swap[v] = sw[k][v];
    });
    pulldown(3, 6);
    clickworld(px[0], py[0]);
    clickworld(px[1], py[1]);
    r.step([=] { return netsof(sname.c_str()) == swapped; });
    r.once([] { EXPECT_EQ(count(LAY_PT_CONCHG), 1); });
    pulldown(3, 6);
    clickworld(px[0], py[0]);
    clickworld(px[2], py[2]);
    r.step([] { return strcmp(dialtext, "Swap zwischen diesen Pins nicht moeglich!") == 0; });
    r.once([=] {
        EXPECT_EQ(netsof(sname.c_str()), swapped);
        EXPECT_EQ(count(LAY_PT_CONCHG), 1);
    });
    // The swapped part renamed in the netlist.
    pulldown(3, 5);
    clickworld(px[2], py[2]);
    r.step([] { return strcmp(dialtext, "Bauteilname ? ") == 0; });
    r.type("sw1");
    r.step([=] { return nrefnode("sw1") && l_findconpart("sw1") >= 0 && netsof("sw1") == swapped; });
    // The other part moved by its pin, close up, its open connection
    // measured.
    r.once([=] {
        curzoom = 2;
        hg_defzoom(2);
        setwinmid(rx, ry + step / 2);
    });
    settle();
    r.once([=] {
        lr_newdrc(nullptr, nullptr);
        (*st)["unr0"] = lr_getunrcnt();
        (*st)["short0"] = lr_getshortcnt();
    });
    pulldown(3, 1);
    clickworld(mpins[0].second.first, mpins[0].second.second);
    r.step([] { return strncmp(dialtext, "Bauteil : ", 10) == 0; });
    moveto(rx, ry + step / 2);
    clickworld(rx, ry + step);
    settle();
    r.once([=] {
        lay_figure_node *m = nrefnode(mname.c_str());
        ASSERT_TRUE(m);
        for (size_t k = 0; k < mpins.size(); k++) {
            auto &at = (*pinat)[k];
            ASSERT_TRUE(pinworld(m, mpins[k].first.c_str(), &at.first, &at.second));
            EXPECT_NEAR(at.second - mpins[k].second.second, step, 2);
        }
        lr_newdrc(nullptr, nullptr);
        EXPECT_GT(lr_getunrcnt(), (*st)["unr0"]) << "the move opens a connection";
    });
    // "Neue &Leiterbahn" from the end of each pin's old trace to the pin
    // moved, "&Fertig" from the trace menu of the right button.
    auto clickpin = [this, pinat](size_t k, int button) {
        vp.run.once([this, pinat, k] {
            vb_pix p = worldpix((*pinat)[k].first, (*pinat)[k].second);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        vp.run.pause(2);
        vp.run.once([this, button] { vp.x.press(button); });
        vp.run.pause(2);
        vp.run.once([this, button] { vp.x.release(button); });
        vp.run.pause(5);
    };
    for (size_t k = 0; k < mpins.size(); k++) {
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        r.menurow(MAINROW + 4);
        r.step([] { return menusubmcode == 4; });
        r.menurow(PULLROW + 0);
        clickworld(mpins[k].second.first, mpins[k].second.second);
        clickpin(k, 1);
        clickpin(k, 3);
        r.menurow(PULLROW + 0);         // "&Fertig"
        r.pause(5);
    }
    settle();
    r.once([=, this] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "part-traced").empty());
        EXPECT_EQ(count(LAY_PT_PATH), paths0 + (int)mpins.size());
        lr_newdrc(nullptr, nullptr);
        EXPECT_EQ(lr_getunrcnt(), (*st)["unr0"]);
        EXPECT_EQ(lr_getshortcnt(), (*st)["short0"]);
    });
    // "&Batch DRC", confirmed; its report waits for a key.
    pulldown(9, 6);
    r.step([] { return strcmp(dialtext, "Bitte bestaetigen (J/N) : ") == 0; });
    r.type("j");
    r.pause(10);
    r.key("space");
    settle();
    r.once([=] {
        EXPECT_EQ(lr_getunrcnt(), (*st)["unr0"]);
        EXPECT_TRUE(atend());
    });
    // Undo over the traces, the move, the rename and the swap; redo again.
    const int steps = 3 + (int)mpins.size();
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 0);
    for (int i = 0; i < steps; i++) {
        r.step([] { return menusubmcode == 122; });
        r.menurow(PULLROW + 0);
    }
    r.step([=] { return menusubmcode == 122 && atstart(); });
    for (int i = 0; i < steps; i++) {
        r.step([] { return menusubmcode == 122; });
        r.menurow(PULLROW + 1);
    }
    r.step([=] { return menusubmcode == 122 && atend(); });
    // One record of each kind in the figure list, in the order made.
    r.once([] {
        std::vector<int> kinds;
        for (lay_figure_node *n = figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == LAY_PT_CONCHG)
                kinds.push_back(static_cast<lay_conchange *>(pooll[n->poolidx]->data)->kind);
        EXPECT_EQ(kinds, (std::vector<int>{LAY_CHG_SWAP, LAY_CHG_RENAME}));
    });
    r.menurow(PULLROW + 2);
    pulldown(2, 1);
    r.step([] { return unsavedplan == 0; });
    pulldown(9, 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());

    // Loaded again: the netlist stored with the layout holds the swap and
    // the rename.
    l_initlay();
    ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
    ASSERT_GE(l_setupflist(), 0);
    EXPECT_LT(l_findconpart(sname.c_str()), 0);
    EXPECT_EQ(netsof("sw1"), swapped);
    EXPECT_EQ(count(LAY_PT_PATH), paths0 + (int)mpins.size());
    lr_newdrc(nullptr, nullptr);
    EXPECT_EQ(lr_getunrcnt(), (*st)["unr0"]);
}

// "Up&date Loeschen" on a saved and loaded layout whose parts all have
// the package of their netlist part: nothing asked, no part deleted, the
// report says 0 parts.
TEST_F(VogPartX, UpdateDeleteOnAMatchingLayoutDeletesNothing)
{
    XProgRun &r = vp.run;
    ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
    const int parts0 = count(LAY_PT_NREF);
    l_initlay();
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    pulldown(3, 7);
    r.step([] { return strcmp(dialtext, "Es wurden 0 Bauteile geloescht!") == 0; });
    r.once([=] { EXPECT_EQ(count(LAY_PT_NREF), parts0); });
    pulldown(2, 1);
    r.step([] { return unsavedplan == 0; });
    pulldown(9, 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());
    l_initlay();
    ASSERT_GE(l_loadelem("board.ddb", 100, "board", nullptr, 0, 0, 0), 0);
    EXPECT_EQ(count(LAY_PT_NREF), parts0);
}

} // namespace
