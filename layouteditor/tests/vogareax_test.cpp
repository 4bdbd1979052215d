// An area and a text drawn by hand in the layout editor under its own X
// server: a generated board, "Neue &Kupferflaeche" from the areas
// pull-down with its corners clicked and "&Fertig" from the polygon menu
// (right button), "Neuer &Text" from the texts pull-down with the text typed
// and dropped with a click, saved, and the layout loaded again.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "layout/layelem.h"
#include "layouteditor/vogdisp.h"

namespace {

const int MAINROW = 2, PULLROW = 12;

struct VogAreaX : ::testing::Test {
    VogProcess vp{24};
    char here[4096] = {};
    bg_report rep = {};
    double s = 0, x0 = 0, y0 = 0;
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        l_hooknet();
        l_hookscan();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.seed = 7;
        p.nodes = 200;
        p.siglayers = 2;
        ASSERT_EQ(bg_writefile(&p, vp.pd.file("board.ddb").c_str(), &rep), 0);
        // The workspace, for the places of the clicks.
        ASSERT_GE(l_loadelem(vp.pd.file("board.ddb").c_str(), 100, "board", nullptr, 0, 0, 0), 0);
        s = (cp.wsux - cp.wslx) / 8;
        x0 = cp.wslx + s / 2;
        y0 = cp.wsly + s / 2;
        l_initlay();
    }
    void TearDown() override
    {
        bg_freereport(&rep);
        EXPECT_EQ(chdir(here), 0);
        l_initlay();
    }
    void settle()
    {
        auto n = std::make_shared<int>(0);
        vp.run.step([n] { return ++*n > 20; });
        vp.run.once([] { XSync(gr_dispid, False); });
    }
    void clickworld(double x, double y, int button = 1)
    {
        vp.run.once([this, x, y] {
            vb_pix p = worldpix(x, y);
            vp.x.move(grs.winid, p.wx, p.wy);
        });
        vp.run.pause(2);
        vp.run.once([this, button] { vp.x.press(button); });
        vp.run.pause(2);
        vp.run.once([this, button] { vp.x.release(button); });
        vp.run.pause(2);
    }
    // Line `line` of the menu that the right button brings up in the menu
    // column.
    void menuchoice(double x, double y, int line)
    {
        clickworld(x, y, 3);
        vp.run.pause(5);
        vp.run.menurow(PULLROW + line);
        vp.run.pause(5);
    }
};

TEST_F(VogAreaX, AnAreaAndATextDrawnWithClicksAreSavedWhereTheyWereClicked)
{
    XProgRun &r = vp.run;
    // A triangle in the lower left of the workspace, the text beside it.
    const double ax[3] = {x0, x0 + s, x0 + s}, ay[3] = {y0, y0, y0 + s};
    const double tx = x0 + 2 * s, ty = y0;
    int layer = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] {
        griddis = anglockdis = 1;
        layer = laymlcnt > 0 ? laymllnum[0] : -1;
        setwinmid(x0 + s, y0 + s / 2);
    });
    settle();
    // "Neue &Kupferflaeche", the first line of the layer menu, the corners,
    // "&Fertig".
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 5);
    r.step([] { return menusubmcode == 5; });
    r.menurow(PULLROW + 0);
    r.step([] { return menusubmcode == 100; });
    r.menurow(PULLROW + 0);
    r.pause(5);
    for (int i = 0; i < 3; i++)
        clickworld(ax[i], ay[i]);
    menuchoice(ax[2], ay[2], 0);
    settle();
    r.once([&] { EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "area-drawn").empty()); });
    // "Flaeche kop&ieren": a corner picked, the copy dropped with "&Abbruch"
    // of the point menu (right button): no copy.
    auto polys = std::make_shared<int>(-1);
    r.once([polys] {
        *polys = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            *polys += pooll[n->poolidx]->type == LAY_PT_POLY;
    });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 5);
    r.step([] { return menusubmcode == 5; });
    r.menurow(PULLROW + 8);
    r.pause(5);
    clickworld(ax[1], ay[1]);
    menuchoice(ax[0] + s / 4, ay[0] + s / 2, 4);
    settle();
    r.once([polys] {
        int now = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            now += pooll[n->poolidx]->type == LAY_PT_POLY;
        EXPECT_EQ(now, *polys);
        EXPECT_EQ(menusubmcode, 5) << "back in the areas pull-down";
    });
    // "Neuer &Text": the layer, the text typed, dropped with a click.
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 6);
    r.step([] { return menusubmcode == 6; });
    r.menurow(PULLROW + 0);
    r.step([] { return menusubmcode == 135; });
    r.menurow(PULLROW + 0);
    r.step([] { return strcmp(dialtext, "Text ? ") == 0; });
    r.once([this] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
    r.type("HALLO");
    r.pause(5);
    clickworld(tx, ty);
    settle();
    r.once([&] { EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "text-placed").empty()); });
    // Saved under its own name, then the end.
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 2);
    r.step([] { return menusubmcode == 2; });
    r.menurow(PULLROW + 1);
    r.step([] { return unsavedplan == 0; });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain({"board.ddb", "board"}), 0);
    EXPECT_TRUE(r.steps.empty());

    // Loaded again: the area with the clicked corners on the chosen layer,
    // the text where it was dropped.
    l_initlay();
    ASSERT_GE(l_loadelem(vp.pd.file("board.ddb").c_str(), 100, "board", nullptr, 0, 0, 0), 0);
    const double tol = 8;
    int areas = 0, texts = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_POLY) {
            auto *p = static_cast<lay_poly_rec *>(e->data);
            if (p->ptype != 1 || p->npoints != 3)
                continue;
            int hit = 0;
            for (int i = 0; i < 3; i++)
                for (int k = 0; k < 3; k++)
                    hit += fabs(p->points[k].x - ax[i]) <= tol &&
                           fabs(p->points[k].y - ay[i]) <= tol;
            if (hit == 3) {
                areas++;
                EXPECT_EQ(p->layer, layer);
                EXPECT_EQ(p->net, -1);
            }
        } else if (e->type == LAY_PT_TEXT) {
            auto *t = static_cast<lay_text_rec *>(e->data);
            if (strcmp(t->text, "HALLO") == 0) {
                texts++;
                EXPECT_NEAR(t->x, tx, tol);
                EXPECT_NEAR(t->y, ty, tol);
                EXPECT_EQ(t->layer, layer);
            }
        }
    }
    EXPECT_EQ(areas, 1);
    EXPECT_EQ(texts, 1);
}

} // namespace
