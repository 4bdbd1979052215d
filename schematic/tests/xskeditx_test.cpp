// The schematic editor's picking and group commands as a user meets them:
// the editor on its own X server in side-menu mode with a generated plan,
// the commands chosen by real clicks in the menu column, the items picked
// by real clicks in the work area, the group shown in the highlight colour
// (pixel probes, screenshots kept); each run saves the plan, ends the
// program, and the plan read back from the file gives the items shown.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

#include "graphics/grdevice.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/mwingraf_int.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskedit.h"
#include "schematic/xsk/xskview.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/scratchprog.h"
#include "testsupport/xprogrun.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

namespace {

using schematic::cap_figure_node;
using schematic::cp;
using schematic::pooll;

// Rows of the menu column: two status lines, eleven main menu lines, then
// the pull-down or popup shown.
const int MAINROW = 2, PULLROW = 13;

void cleanup()
{
    hg_idle = {};
    usp_reset();
    hg_clriactqueue();
    mcancelreqcnt = 0;
    hg_droppop();
    hg_clrselitems();
    hg_clrtselitems();
    if (gr_dev)
        hg_endwstext();
    wtextmodeflag = 0;
    initmenu();
    vi_reset();
    vi_outmemflag = 0;
    uif_sethooks(nullptr);
    uif_reset();
    xsk::xskreset();
    uli_reset(ULI_CALLER_TEST);
    la_reset();
    schematic::c_initcap();
    schematic::planclass = -1;
    schematic::unsavedplan = 0;
    hg_winmenu = 0;
    anglockdis = 0;
    griddis = 0;
}

// The items of the element, without the group marks.
std::string items()
{
    std::string s;
    char b[160];
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        const schematic::cap_pool_entry *e = pooll[n->poolidx];
        if (e->type == schematic::CAP_PT_CON) {
            auto *c = static_cast<const schematic::cap_connection *>(e->data);
            snprintf(b, sizeof b, "W %d %d", c->vertical, c->coord);
            s += b;
            for (int i = 0; i < c->sn; i++) {
                snprintf(b, sizeof b, " %d-%d", c->seg[i].from, c->seg[i].to);
                s += b;
            }
        } else if (e->type == schematic::CAP_PT_POLY) {
            auto *g = static_cast<const schematic::cap_polygon *>(e->data);
            snprintf(b, sizeof b, "G %d", g->ptype);
            s += b;
            for (int i = 0; i < g->pn; i++) {
                snprintf(b, sizeof b, " %.1f,%.1f", g->pts[i].x, g->pts[i].y);
                s += b;
            }
        } else if (e->type == schematic::CAP_PT_NREF) {
            auto *r = static_cast<const schematic::cap_nref *>(e->data);
            snprintf(b, sizeof b, "P %s %.1f %.1f %.3f", r->name, r->x, r->y, r->angle);
            s += b;
        } else {
            snprintf(b, sizeof b, "%d", e->type);
            s += b;
        }
        s += "\n";
    }
    return s;
}

struct XskGroupX : ::testing::Test {
    XvfbFixture x{24};
    ScratchProgDir pd;
    XProgRun run{x};
    char here[4096] = {};
    std::vector<std::string> args;
    std::vector<char *> argv;
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        pd.frame(0);
        pg_params p;
        pg_defaults(&p);
        p.symbols = 9;
        p.tags = 0;
        ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
        schematic::c_initcap();
    }
    void TearDown() override
    {
        run.unchain();
        if (gr_dispid)
            xsk::xskstop();
        cleanup();
        EXPECT_EQ(chdir(here), 0);
    }
    int runmain()
    {
        args = {"xsk", "*runxsk*", pd.path(), "plan.ddb", "plan"};
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int st = xsk::xskmain(5, argv.data(),
                              [](void *c) { static_cast<XskGroupX *>(c)->run.chain(); }, this);
        run.unchain();
        return st;
    }
    static void topix(double wx, double wy, int *px, int *py)
    {
        *px = (int)lround(wareax1 + (wx - hg_wlx) * wxconv);
        *py = (int)lround(grafyrange - 1 - (wareay1 + (wy - hg_wly) * wyconv));
    }
    // A click at a world point computed when the step runs.
    void clickworld(std::function<std::pair<double, double>()> at)
    {
        run.once([this, at] {
            auto w = at();
            int px, py;
            topix(w.first, w.second, &px, &py);
            x.move(grs.winid, px, py);
        });
        run.pause(1);
        run.once([this] { x.press(1); });
        run.pause(1);
        run.once([this] { x.release(1); });
    }
    void settle()
    {
        auto n = std::make_shared<int>(0);
        run.step([n] { return ++*n > 20; });
        run.once([] { XSync(gr_dispid, False); });
    }
    // Line `line` of pull-down n.
    void choose(int n, int line)
    {
        run.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        run.menurow(MAINROW + n);
        run.step([n] { return xsk::selsubmenu == n && menusubmcode == n; });
        run.menurow(PULLROW + line);
    }
    // Line `line` of popup menu once it shows.
    void popup(int menu, int line)
    {
        run.step([menu] { return menusubmcode == menu; });
        settle();
        run.menurow(PULLROW + line);
    }
    // Pixels of palette colour col within d pixels of a world point.
    int colourpixels(double wx, double wy, int d, int col)
    {
        XSync(gr_dispid, False);
        int px, py;
        topix(wx, wy, &px, &py);
        auto pix = x.grab(grs.winid, px - d, py - d, 2 * d + 1, 2 * d + 1);
        int n = 0;
        for (uint32_t p : pix)
            n += p == grs.colttab[col];
        return n;
    }
};

// Ctrl and a key, pressed and released as a hand does.
void ctrlkey(XvfbFixture &x, const char *keysym)
{
    Display *d = x.display();
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    KeyCode k = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, ctrl, True, 0);
    XTestFakeKeyEvent(d, k, True, 0);
    XTestFakeKeyEvent(d, k, False, 0);
    XTestFakeKeyEvent(d, ctrl, False, 0);
    XSync(d, False);
}

struct Seg {
    cap_figure_node *node = nullptr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A line with two segments, and the middles of both.
void findline(Seg *s)
{
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (pooll[n->poolidx]->type != schematic::CAP_PT_CON)
            continue;
        auto *c = static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data);
        if (c->sn < 2 || c->seg[0].busflag)
            continue;
        double k = c->coord * CAP_DSU01;
        double m0 = (c->seg[0].from + c->seg[0].to) / 2.0 * CAP_DSU01;
        double m1 = (c->seg[1].from + c->seg[1].to) / 2.0 * CAP_DSU01;
        s->node = n;
        s->x0 = c->vertical ? k : m0;
        s->y0 = c->vertical ? m0 : k;
        s->x1 = c->vertical ? k : m1;
        s->y1 = c->vertical ? m1 : k;
        return;
    }
}

int grouped(int *segs)
{
    int k = 0;
    *segs = 0;
    for (cap_figure_node *n = schematic::figlist; n; n = n->next) {
        k += (n->flags & CAP_FL_GROUP) != 0;
        if (pooll[n->poolidx]->type == schematic::CAP_PT_CON) {
            auto *c = static_cast<schematic::cap_connection *>(pooll[n->poolidx]->data);
            for (int i = 0; i < c->sn; i++)
                *segs += (c->seg[i].attrib & CAP_SEG_GROUP) != 0;
        }
    }
    return k;
}

TEST_F(XskGroupX, SegmentSelectedByClicksCopiedSavedAndReadBack)
{
    auto s = std::make_shared<Seg>();
    auto shown = std::make_shared<std::string>();
    run.limit = 30000;
    run.step([&] {
        if (schematic::planclass != 800 || !run.viewable(grs.winid))
            return false;
        return menumainmcode == XSK_MAINMENU;
    });
    settle();
    run.once([s] {
        findline(s.get());
        ASSERT_NE(s->node, nullptr);
        anglockdis = 1;
    });
    // "Gruppe &Einzelelem.": "&Verbindungen", "&Selektieren", the first
    // segment, then a click on nothing ends the picking.
    choose(7, 2);
    popup(114, 1);
    popup(115, 0);
    clickworld([s] { return std::make_pair(s->x0, s->y0); });
    run.step([s] { return s->node->flags & CAP_FL_GROUP; });
    clickworld([] { return std::make_pair(cp.xl + 30.0, cp.yl + 30.0); });
    run.step([] { return strcmp(dialtext, "Kein Pick Element gefunden!") == 0; });
    settle();
    run.once([this, s] {
        int segs;
        EXPECT_EQ(grouped(&segs), 1);
        EXPECT_EQ(segs, 1);
        EXPECT_GT(colourpixels(s->x0, s->y0, 2, 15), 0) << "the segment in the highlight colour";
        EXPECT_FALSE(x.screenshot(grs.topwinid, "xsk_group_segment").empty());
    });
    // "Gruppe &kopieren": base point on the segment, the copy 10 mm higher.
    auto before = std::make_shared<std::string>();
    run.once([before] { *before = items(); });
    choose(7, 4);
    clickworld([s] { return std::make_pair(s->x0, s->y0); });
    settle();
    clickworld([s] { return std::make_pair(s->x0, s->y0 + 10 * XSK_DSUPERMM); });
    run.step([] { return menumainmcode == XSK_MAINMENU && xsk::menufctactive == 0; });
    settle();
    run.once([this, s, shown, before] {
        int segs;
        EXPECT_EQ(grouped(&segs), 1) << "the source stays selected, the copy not";
        EXPECT_EQ(segs, 1);
        EXPECT_FALSE(x.screenshot(grs.topwinid, "xsk_group_copied").empty());
        *shown = items();
        EXPECT_NE(*shown, *before) << "the copy is there";
    });
    // "&Speichern", then "Programm&ende".
    choose(2, 1);
    run.step([] { return strcmp(dialtext, "Plan gespeichert!") == 0 || !schematic::unsavedplan; });
    choose(10, 0);
    EXPECT_EQ(runmain(), 0);
    EXPECT_TRUE(run.steps.empty());
    anglockdis = 0;
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 800, "plan", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(items(), *shown);
    EXPECT_NE(shown->find("W"), std::string::npos);
}

// Two overlapping areas: a click on both deletes the later one. The other
// is selected with a polygon drawn by clicks (finished from the menu that
// the right button brings), moved by clicks and stays selected; Ctrl-Z
// takes the move back and Ctrl-Y brings it again; saved and read back.
TEST_F(XskGroupX, OverlapPickPolygonSelectionAndMoveByClicks)
{
    const double mm = XSK_DSUPERMM;
    auto first = std::make_shared<cap_figure_node *>(nullptr);
    auto c = std::make_shared<std::pair<double, double>>();
    auto shown = std::make_shared<std::string>();
    auto before = std::make_shared<int>(0);
    auto polys = [] {
        int k = 0;
        for (cap_figure_node *n = schematic::figlist; n; n = n->next)
            k += pooll[n->poolidx]->type == schematic::CAP_PT_POLY;
        return k;
    };
    run.limit = 30000;
    run.step([&] {
        if (schematic::planclass != 800 || !run.viewable(grs.winid))
            return false;
        return menumainmcode == XSK_MAINMENU;
    });
    settle();
    run.once([first, c, mm, before, polys] {
        *before = polys();
        anglockdis = 1;
        griddis = 1;
        // two squares of 8 mm in the lower left, the second 4 mm further
        double x = cp.xl + 10 * mm, y = cp.yl + 10 * mm;
        *c = {x, y};
        for (int k = 0; k < 2; k++) {
            double o = 4 * mm * k;
            lay_poly_point p[4];
            const double xs[4] = {0, 8, 8, 0}, ys[4] = {0, 0, 8, 8};
            for (int i = 0; i < 4; i++) {
                p[i].x = (float)(x + o + xs[i] * mm);
                p[i].y = (float)(y + o + ys[i] * mm);
                p[i].kind = 0;
            }
            int idx = schematic::ci_newpoly(0, 1, p, 4);
            cap_figure_node *n = schematic::c_creafiglist(schematic::c_flinsptr(idx), idx);
            if (k == 0)
                *first = n;
        }
        xsk::genpostproc();
        xsk::updatescreen();
    });
    // "Grafik l&oeschen" on the overlap, on the later square's lower edge
    choose(5, 6);
    clickworld([c, mm] { return std::make_pair(c->first + 6 * mm, c->second + 4 * mm); });
    run.step([] { return menumainmcode == XSK_MAINMENU && xsk::menufctactive == 0; });
    run.once([first, before, polys] {
        EXPECT_EQ(polys(), *before + 1);
        EXPECT_TRUE(schematic::c_cvalfelem(*first)) << "the earlier square is left";
    });
    // "Gruppe &Polygon", "&Grafik", "&Selektieren", four corners round the
    // square, the right button, "&Fertig"
    choose(7, 1);
    popup(113, 2);
    popup(115, 0);
    const double cx[4] = {-2, 10, 10, -2}, cy[4] = {-2, -2, 10, 10};
    for (int i = 0; i < 4; i++)
        clickworld([c, mm, cx, cy, i] {
            return std::make_pair(c->first + cx[i] * mm, c->second + cy[i] * mm);
        });
    settle();
    run.once([this] { x.press(3); });
    run.pause(1);
    run.once([this] { x.release(3); });
    popup(102, 0);
    run.step([] { return menumainmcode == XSK_MAINMENU && xsk::menufctactive == 0; });
    run.once([first] { EXPECT_TRUE((*first)->flags & CAP_FL_GROUP); });
    // "Gruppe &bewegen": from the square's corner 20 mm to the right
    choose(7, 3);
    clickworld([c] { return *c; });
    settle();
    clickworld([c, mm] { return std::make_pair(c->first + 20 * mm, c->second); });
    run.step([] { return menumainmcode == XSK_MAINMENU && xsk::menufctactive == 0; });
    settle();
    run.once([this, c, mm, shown] {
        cap_figure_node *m = nullptr;
        for (cap_figure_node *n = schematic::figlist; n; n = n->next)
            if (pooll[n->poolidx]->type == schematic::CAP_PT_POLY)
                m = n;
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->flags & CAP_FL_GROUP) << "a moved group stays selected";
        auto *g = static_cast<schematic::cap_polygon *>(pooll[m->poolidx]->data);
        double lx = 1e30;
        for (int i = 0; i < g->pn; i++)
            lx = fmin(lx, g->pts[i].x);
        EXPECT_NEAR(lx, c->first + 20 * mm, 2 / wxconv) << "within a pixel or two";
        EXPECT_GT(colourpixels(c->first + 20 * mm, c->second + 4 * mm, 2, 15), 0)
            << "in the highlight colour";
        EXPECT_FALSE(x.screenshot(grs.topwinid, "xsk_group_moved").empty());
        *shown = items();
    });
    // Ctrl-Z takes the move back, Ctrl-Y brings it again
    auto undone = std::make_shared<std::string>();
    run.once([this] { ctrlkey(x, "z"); });
    run.step([shown] { return items() != *shown; });
    run.once([c, undone] {
        *undone = items();
        char b[64];
        snprintf(b, sizeof b, "G 1 %.1f,%.1f", c->first, c->second);
        EXPECT_NE(undone->find(b), std::string::npos) << "the square where it was";
    });
    settle();
    run.once([this] { ctrlkey(x, "y"); });
    run.step([shown] { return items() == *shown; });
    choose(2, 1);
    run.step([] { return !schematic::unsavedplan; });
    choose(10, 0);
    EXPECT_EQ(runmain(), 0);
    EXPECT_TRUE(run.steps.empty());
    anglockdis = 0;
    griddis = 0;
    schematic::c_initcap();
    ASSERT_GE(schematic::c_loadelem("plan.ddb", 800, "plan", 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(items(), *shown);
    EXPECT_NE(shown->find("G 1"), std::string::npos);
}

} // namespace
