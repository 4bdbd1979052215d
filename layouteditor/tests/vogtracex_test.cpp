// A trace drawn by hand in the layout editor under its own X server: a
// generated 4-layer board with one open connection and a via type for
// layers 1-2 beside the through via; "Neue &Leiterbahn" from the menu
// column, the points clicked, the layer changed from the trace menu (right
// button), saved, and the layout loaded again.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"
#include "layouteditor/tests/trcgeos.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>

#include "layout/laydrc.h"
#include "layout/tests/drcgeo.h"
#include "layout/layrec.h"
#include "layouteditor/vog/vogtrc.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogtrace.h"

namespace {

const int MAINROW = 2, PULLROW = 12;

struct VogTraceX : ::testing::Test {
    VogProcess vp{24};
    char here[4096] = {};
    bg_report rep = {};
    int cell = -1;
    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        bg_params p;
        bg_defaults(&p);
        p.seed = 5;
        p.nodes = 300;
        p.siglayers = 4;
        p.ndef[BG_OPEN] = 1;
        ASSERT_EQ(bg_writefile(&p, vp.pd.file("board.ddb").c_str(), &rep), 0);
        for (int i = 0; i < rep.ndefects; i++)
            if (rep.defects[i].kind == BG_OPEN)
                cell = rep.defects[i].cell;
        ASSERT_GE(cell, 0);
        writevia12(vp.pd.file("board.ddb"));
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
        coltbspc[-VF_COLAIRL - 1] = 13;     // airlines shown
        ASSERT_EQ(savecoltab(VF_STDCOLTAB), 0);
    }
    void TearDown() override
    {
        bg_freereport(&rep);
        EXPECT_EQ(chdir(here), 0);
        l_initlay();
    }
    double cx(double lx) { return ((cell % rep.cols) * BG_CELLW + lx) * rep.unit; }
    double cy(double ly) { return ((cell / rep.cols) * BG_CELLH + ly) * rep.unit; }
    void settle()
    {
        auto n = std::make_shared<int>(0);
        vp.run.step([n] { return ++*n > 20; });
        vp.run.once([] { XSync(gr_dispid, False); });
    }
    int colourat(double x, double y)
    {
        vb_pix p = worldpix(x, y);
        uint32_t v = vp.x.pixel(grs.winid, p.wx, p.wy);
        for (int c = 0; c < 16; c++)
            if (grs.colttab[c] == v)
                return c;
        return -1;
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
    // The via definitions dialog from the tools pull-down: each name typed
    // in the dialog line, an empty answer ends it.
    void defvias(const std::vector<std::string> &names)
    {
        XProgRun &r = vp.run;
        r.step([] { return menumainmcode == VOG_MAINMENU; });
        r.menurow(MAINROW + 3);
        r.step([] { return menusubmcode == 3; });
        r.menurow(PULLROW + 8);
        for (const std::string &n : names) {
            r.step([] { return strcmp(dialtext, "Neu/Loeschen: Via Padstack Name ? ") == 0; });
            r.once([this] { vp.x.move(grs.winid, (wareax1 + wareax2) / 2, grafyrange / 2); });
            r.type(n);
            r.pause(5);
        }
        r.step([] { return strcmp(dialtext, "Neu/Loeschen: Via Padstack Name ? ") == 0; });
        r.type("");
        r.step([] { return strcmp(dialtext, "Via Definitionen veraendert!") == 0; });
    }
    // The right button in the work area, then a click on line `line` of
    // the menu it brings up in the menu column (the line known only once
    // the program has read its setup).
    void menuchoice(double x, double y, std::function<int()> line)
    {
        clickworld(x, y, 3);
        vp.run.pause(5);
        vp.run.once([this, line] {
            int row = PULLROW + line(), cy = hg_charysize;
            int py = grafyrange - 1 - (mareay1 + (mrowrange - row - 1) * cy + cy / 2);
            vp.x.move(grs.winid, (mareax1 + mareax2) / 2, py);
        });
        vp.run.pause(2);
        vp.run.once([this] { vp.x.press(1); });
        vp.run.pause(2);
        vp.run.once([this] { vp.x.release(1); });
        vp.run.pause(5);
    }
};

TEST_F(VogTraceX, ATraceDrawnWithClicksClosesTheOpenConnection)
{
    XProgRun &r = vp.run;
    const double sx = cx(650), sy = cy(240);        // west pin of the next cell
    const double p1x = cx(600), p1y = cy(180);
    const double p2x = cx(440), p2y = cy(180);
    const double ex = cx(440), ey = cy(240);        // the via of the open net
    const double ax = cx(545), ay = cy(240);        // on the airline
    int unr0 = -1, viol0 = -1, short0 = -1;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] {
        griddis = anglockdis = 1;
        ASSERT_EQ(vog::togglevia("via12", 1), 1);
        lr_newdrc(nullptr, nullptr);
        unr0 = lr_getunrcnt();
        viol0 = lr_getdviolcnt();
        short0 = lr_getshortcnt();
        curzoom = 2;
        hg_defzoom(2);
        setwinmid(cx(545), cy(240));
    });
    settle();
    r.once([&] {
        EXPECT_GE(unr0, 1);
        EXPECT_EQ(colourat(ax, ay), 13) << "the airline of the open connection";
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "trace-before").empty());
    });
    // "Neue &Leiterbahn" in the trace pull-down.
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 4);
    r.step([] { return menusubmcode == 4; });
    r.menurow(PULLROW + 0);
    clickworld(sx, sy);
    clickworld(p1x, p1y);
    // The layer entry of signal layer 2, else "Andere Signal&lage" with 2.
    menuchoice(p1x, p1y, [] {
        for (int k = 0; k < laymlcnt; k++)
            if (laymllnum[k] == 1)
                return 3 + k;
        ADD_FAILURE() << "the setup has no menu line for signal layer 2";
        return laymlcnt + 8;
    });
    clickworld(p2x, p2y);
    clickworld(ex, ey);
    menuchoice(ex, ey, [] { return 0; });          // "&Fertig"
    settle();
    r.once([&] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "trace-after").empty());
        EXPECT_NE(colourat(ax, ay), 13) << "the airline is gone";
        EXPECT_EQ(curtpn, 0);
        lr_newdrc(nullptr, nullptr);
        EXPECT_EQ(lr_getunrcnt(), unr0 - 1);
        EXPECT_LE(lr_getdviolcnt(), viol0);
        EXPECT_LE(lr_getshortcnt(), short0);
    });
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

    // Loaded again: two paths and one via of the 1-2 type where the clicks
    // put them.
    l_initlay();
    ASSERT_GE(l_loadelem(vp.pd.file("board.ddb").c_str(), 100, "board", nullptr, 0, 0, 0), 0);
    int paths = 0, vias = 0;
    std::set<lay_figure_node *> mine;
    std::set<int> nets;
    double tol = 8;
    auto near = [&](double x, double y, double px, double py) {
        return fabs(x - px) <= tol && fabs(y - py) <= tol;
    };
    for (lay_figure_node *n = figlist; n; n = n->next) {
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_PATH) {
            auto *p = static_cast<lay_path_rec *>(e->data);
            if (near(p->points[0].x, p->points[0].y, sx, sy) || near(p->points[0].x, p->points[0].y, p1x, p1y))
                nets.insert(p->net);
            if (p->npoints == 2 && p->layer == 0 && near(p->points[0].x, p->points[0].y, sx, sy) &&
                near(p->points[1].x, p->points[1].y, p1x, p1y))
                paths++, mine.insert(n);
            if (p->npoints == 3 && p->layer == 1 &&
                near(p->points[0].x, p->points[0].y, p1x, p1y) &&
                near(p->points[2].x, p->points[2].y, ex, ey))
                paths++, mine.insert(n);
        } else if (e->type == LAY_PT_UNREF) {
            auto *v = static_cast<lay_unnamed_ref *>(e->data);
            int mac = l_getrefmac(n->poolidx);
            if (near(v->x, v->y, p1x, p1y) && mac >= 0 &&
                strcmp(static_cast<lay_macro_header *>(pooll[mac]->data)->name, "via12") == 0)
                vias++, nets.insert(v->net);
        }
    }
    EXPECT_EQ(paths, 2);
    EXPECT_EQ(vias, 1);
    // The trace took the net of the pin it started on.
    EXPECT_EQ(nets.size(), 1u);
    EXPECT_GE(*nets.begin(), 0);

    // Independent check: the copper of the new paths, grown by half their
    // width, meets the pad at the start and the via at the end, and keeps
    // the clearance of the rule check from every piece of another level.
    std::vector<dg::piece> pieces = dg::collect();
    int touched[2] = {0, 0};
    for (const dg::piece &m : pieces) {
        if (!mine.count(m.node))
            continue;
        for (const dg::piece &q : pieces) {
            if (mine.count(q.node))
                continue;
            double g = dg::gap(m, q);
            if (q.kind == 0 && g <= 1e-6 && dg::layersmeet(m.layer, q.layer)) {
                touched[0] |= q.lx <= sx && sx <= q.ux && q.ly <= sy && sy <= q.uy;
                touched[1] |= q.lx <= ex && ex <= q.ux && q.ly <= ey && ey <= q.uy;
            }
            double clr = dg::pairclr(m, q);
            if (clr > 0) {
                EXPECT_GE(g, clr - 0.01) << "layer " << q.layer << " net " << q.net;
            }
        }
    }
    EXPECT_TRUE(touched[0]) << "the start pin";
    EXPECT_TRUE(touched[1]) << "the via at the end";
}

// The exact setup of a hand-routed connection: the 1-2 via defined through
// the dialog with a typed name, a trace from a pin across a layer change to
// a pin of the same net. The dialog line of the test's window leaves room
// for one character after the prompt, hence the padstack "v".
TEST_F(VogTraceX, ATraceFromPinToPinThroughTheDefinedVia)
{
    writevia12(vp.pd.file("board.ddb"), "v");
    XProgRun &r = vp.run;
    const double sx = cx(650), sy = cy(240);        // west pin of the next cell
    const double p1x = cx(600), p1y = cy(180);
    const double p2x = cx(440), p2y = cy(180);
    const double ex = cx(350), ey = cy(240);        // east pin of the cell
    const double ax = cx(545), ay = cy(240);        // on the airline
    int unr0 = -1, viol0 = -1, short0 = -1, pref = -1, mac12 = -1;
    double narrow = 0;
    r.step([] { return planclass == 100 && strcmp(dialtext, "Plan geladen!") == 0; });
    r.once([&] {
        griddis = anglockdis = 1;
        EXPECT_EQ(viadefcount(), 1) << "only the through via";
        lr_newdrc(nullptr, nullptr);
        unr0 = lr_getunrcnt();
        viol0 = lr_getdviolcnt();
        short0 = lr_getshortcnt();
        pref = pickpreflay;
        narrow = defroutwidth;
        curzoom = 2;
        hg_defzoom(2);
        setwinmid(cx(500), cy(240));
    });
    defvias({"v"});
    r.once([&] {
        EXPECT_EQ(viadefcount(), 2);
        mac12 = getlayviamidx(0, 1);
        ASSERT_GE(mac12, 0);
        EXPECT_STREQ(static_cast<lay_macro_header *>(pooll[mac12]->data)->name, "v");
    });
    settle();
    r.once([&] { EXPECT_EQ(colourat(ax, ay), 13) << "the airline of the open connection"; });
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.menurow(MAINROW + 4);
    r.step([] { return menusubmcode == 4; });
    r.menurow(PULLROW + 0);
    clickworld(sx, sy);
    clickworld(p1x, p1y);
    menuchoice(p1x, p1y, [] {
        for (int k = 0; k < laymlcnt; k++)
            if (laymllnum[k] == 1)
                return 3 + k;
        ADD_FAILURE() << "the setup has no menu line for signal layer 2";
        return laymlcnt + 8;
    });
    clickworld(p2x, p2y);
    clickworld(ex, ey);
    menuchoice(ex, ey, [] { return 0; });          // "&Fertig"
    settle();
    r.once([&] {
        EXPECT_FALSE(vp.x.screenshot(grs.topwinid, "pin-to-pin").empty());
        EXPECT_NE(colourat(ax, ay), 13) << "the airline is gone";
        lr_newdrc(nullptr, nullptr);
        EXPECT_EQ(lr_getunrcnt(), unr0 - 1);
        EXPECT_LE(lr_getdviolcnt(), viol0);
        EXPECT_LE(lr_getshortcnt(), short0);
    });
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
    ASSERT_GE(pref, 0);

    // Loaded again, with its levels.
    l_initlay();
    ASSERT_GE(l_loadelem(vp.pd.file("board.ddb").c_str(), 100, "board", nullptr, 0, 0, 0), 0);
    lr_newdrc(nullptr, nullptr);
    const double tol = 8;
    auto near = [&](double x, double y, double px, double py) {
        return fabs(x - px) <= tol && fabs(y - py) <= tol;
    };
    std::set<lay_figure_node *> mine;
    int first = 0, second = 0, vias = 0, net = -2;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_PATH) {
            auto *p = static_cast<lay_path_rec *>(e->data);
            const lay_poly_point *q = p->points;
            if (p->npoints == 2 && near(q[0].x, q[0].y, sx, sy) && near(q[1].x, q[1].y, p1x, p1y)) {
                first++, mine.insert(n);
                // The pin gave the trace its layer (the preferred one of a
                // pad on every layer) and, having no width, the narrow one.
                EXPECT_EQ(p->layer, pref);
                EXPECT_NEAR(p->width, narrow, 1e-3);
                EXPECT_TRUE(net == -2 || net == p->net);
                net = p->net;
            }
            if (p->npoints == 3 && p->layer == 1 && near(q[0].x, q[0].y, p1x, p1y) &&
                near(q[1].x, q[1].y, p2x, p2y) && near(q[2].x, q[2].y, ex, ey)) {
                second++, mine.insert(n);
                EXPECT_NEAR(p->width, narrow, 1e-3);
                EXPECT_TRUE(net == -2 || net == p->net);
                net = p->net;
            }
        } else if (e->type == LAY_PT_UNREF) {
            auto *v = static_cast<lay_unnamed_ref *>(e->data);
            int mac = l_getrefmac(n->poolidx);
            if (near(v->x, v->y, p1x, p1y) && mac >= 0 &&
                strcmp(static_cast<lay_macro_header *>(pooll[mac]->data)->name, "v") == 0) {
                vias++;
                EXPECT_EQ(v->net, net);
            }
        }
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(vias, 1);

    // Both pins in one level, the net the trace took being theirs.
    std::vector<dg::piece> pieces = dg::collect();
    int lev[2] = {LAY_NOTSET, LAY_NOTSET}, pinnet[2] = {-2, -2};
    for (const dg::piece &q : pieces) {
        if (q.kind != 0 || mine.count(q.node))
            continue;
        for (int k = 0; k < 2; k++) {
            double x = k ? ex : sx, y = k ? ey : sy;
            if (q.lx <= x && x <= q.ux && q.ly <= y && y <= q.uy) {
                lev[k] = dg::level(q);
                pinnet[k] = q.net;
            }
        }
    }
    EXPECT_GE(lev[0], 0);
    EXPECT_EQ(lev[0], lev[1]) << "the pins share a connectivity level";
    EXPECT_EQ(pinnet[0], net);
    EXPECT_EQ(pinnet[1], net);
    EXPECT_GE(net, 0);

    // GEOS: the trace copper touches both end pads and keeps the clearance
    // from the copper of every other level.
    tg::copper g(pieces);
    bool touched[2] = {false, false};
    for (size_t i = 0; i < pieces.size(); i++) {
        if (!mine.count(pieces[i].node))
            continue;
        ASSERT_NE(g.g[i], nullptr);
        for (size_t k = 0; k < pieces.size(); k++) {
            const dg::piece &q = pieces[k];
            if (mine.count(q.node))
                continue;
            double d = g.dist(i, k);
            if (q.kind == 0 && d >= 0 && d <= 1e-6 && dg::layersmeet(pieces[i].layer, q.layer)) {
                touched[0] |= g.covers(k, sx, sy);
                touched[1] |= g.covers(k, ex, ey);
            }
            double clr = dg::pairclr(pieces[i], q);
            if (clr > 0) {
                EXPECT_GE(d, clr - 0.01) << "layer " << q.layer << " net " << q.net;
            }
        }
    }
    EXPECT_TRUE(touched[0]) << "the start pin";
    EXPECT_TRUE(touched[1]) << "the end pin";
}

} // namespace
