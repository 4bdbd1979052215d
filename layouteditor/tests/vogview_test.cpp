// The display functions of the layout editor on the memory raster, driven
// by queued points: zoom out through the zoom table, the last window and
// back, the zoom window and its refusal, highlight requests, the workspace
// colour, and the zoom event program after each change of the view.
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <math.h>
#include <unistd.h>

#include <fstream>

#include "layouteditor/vogdisp.h"
#include "layouteditor/voginput.h"

namespace {

struct VogView : VogHeadless {
    char here[4096] = {};
    void SetUp() override
    {
        VogHeadless::SetUp();
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        writeboard("a.ddb", 2, 60, 0, 3);
        ASSERT_EQ(vog::eload(1, "a.ddb", "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(here), 0);
        VogHeadless::TearDown();
    }
    static void point(double x, double y)
    {
        hg_storeiactitem(HG_IACTPOINT, 1, x, y, nullptr, 0, 0, 16);   // left button
    }
    struct view {
        double x, y, z;
        bool operator==(const view &o) const
        {
            return fabs(x - o.x) < 1e-6 && fabs(y - o.y) < 1e-6 && fabs(z - o.z) < 1e-9;
        }
    };
    static view now() { return {curwinx, curwiny, curzoom}; }
    // The palette index of the raster pixel at a world point, -1 for none.
    static int colourat(double x, double y)
    {
        const gr_raster *r = gr_rasterof(gr_devwindow);
        vb_pix p = worldpix(x, y);
        if (p.wx < 0 || p.wy < 0 || p.wx >= r->w || p.wy >= r->h)
            return -2;
        uint32_t v = r->pix[(size_t)p.wy * r->w + p.wx];
        for (int c = 0; c < 16; c++)
            if (grs.colttab[c] == v)
                return c;
        return -1;
    }
};

std::ostream &operator<<(std::ostream &os, const VogView::view &v)
{
    return os << "(" << v.x << ", " << v.y << " at " << v.z << ")";
}

TEST_F(VogView, ZoomOutTakesTheNextLowerTableEntry)
{
    const double cases[][2] = {{0.7, 0.5}, {1.0, 0.5}, {0.01, 0.01}, {0.03, 0.01},
                               {4.0, 3.0}, {25.0, 20.0}, {20.0, 10.0}};
    for (const auto &c : cases) {
        setzoom(c[0]);
        EXPECT_EQ(ezoomout(), 0);
        EXPECT_DOUBLE_EQ(curzoom, c[1]) << "from " << c[0];
    }
}

TEST_F(VogView, LastWindowTwiceReturnsToTheFirstViewAndBadWindowsAreRefused)
{
    view a = now();
    // A zoom window over the lower left quarter.
    double mx = (cp.wslx + cp.wsux) / 2, my = (cp.wsly + cp.wsuy) / 2;
    point(cp.wslx, cp.wsly);
    point(mx, my);
    ASSERT_EQ(ewinzoom(), 0);
    view b = now();
    EXPECT_GT(b.z, a.z * 1.5);
    EXPECT_NEAR(b.x, (cp.wslx + mx) / 2, 1e-6);
    EXPECT_NEAR(b.y, (cp.wsly + my) / 2, 1e-6);
    EXPECT_EQ(iactn, 0);
    EXPECT_EQ(ezoomlw(), 0);
    EXPECT_EQ(now(), a);
    EXPECT_EQ(ezoomlw(), 0);
    EXPECT_EQ(now(), b);

    // Corners with a shared x or y: refused, the view stays.
    const double bad[][4] = {{100, 100, 100, 600}, {100, 100, 700, 100}, {50, 50, 50, 50}};
    for (const auto &w : bad) {
        hg_clrdialog();
        point(w[0], w[1]);
        point(w[2], w[3]);
        EXPECT_EQ(ewinzoom(), -1);
        EXPECT_STREQ(dialtext, "Ungueltiges Fenster!");
        EXPECT_EQ(now(), b);
        EXPECT_EQ(iactn, 0);
    }
}

TEST_F(VogView, ANetHighlightedTwiceNeedsTwoReleases)
{
    const int net = 2;
    EXPECT_LT(gethlidx(net), 0);
    highlnet(net);
    highlnet(net);
    highlnet(net + 1);
    ASSERT_GE(gethlidx(net), 0);
    EXPECT_EQ(highll[gethlidx(net)].count, 2);
    dehlnet(net);
    ASSERT_GE(gethlidx(net), 0) << "still highlighted after one release";
    dehlnet(net);
    EXPECT_LT(gethlidx(net), 0);
    EXPECT_GE(gethlidx(net + 1), 0);
    dehlall();
    EXPECT_EQ(highln, 0);
}

TEST_F(VogView, WorkspaceColourZeroHidesBorderAndGrid)
{
    // Zoom 4 at the lower left corner: border and grid far from the board.
    setzoom(4);
    setwinmid(cp.wslx + 60, cp.wsly + 60);
    int ws = coltbspc[-VF_COLWS - 1];
    ASSERT_NE(ws, 0);
    EXPECT_EQ(colourat(cp.wslx, cp.wsly + 150), ws) << "border";
    EXPECT_EQ(colourat(96, -48), ws) << "grid";
    coltbspc[-VF_COLWS - 1] = 0;
    updatescreen();
    EXPECT_EQ(colourat(cp.wslx, cp.wsly + 150), 0) << "border";
    EXPECT_EQ(colourat(96, -48), 0) << "grid";
    coltbspc[-VF_COLWS - 1] = ws;
}

TEST_F(VogView, TheZoomProgramRunsAfterEachChangeOfTheView)
{
    ASSERT_EQ(vog::ulbind(), 0);
    pd.compile("vog_zoom", "main()\n{\n    int fh;\n    fh = fopen(\"zoom.txt\", 2);\n"
                           "    fprintf(fh, \"z\\n\");\n    fclose(fh);\n}\n");
    auto runs = [] {
        std::ifstream f("zoom.txt");
        std::string l;
        int n = 0;
        while (std::getline(f, l))
            n++;
        return n;
    };
    EXPECT_EQ(ezoomout(), 0);
    EXPECT_EQ(runs(), 1);
    point(cp.wslx, cp.wsly);
    point(cp.wslx + 200, cp.wsly + 200);
    EXPECT_EQ(ewinzoom(), 0);
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(ezoomlw(), 0);
    EXPECT_EQ(runs(), 3);
    EXPECT_EQ(eoverview(), 0);
    EXPECT_EQ(runs(), 4);
    point(cp.wslx + 100, cp.wsly + 100);
    EXPECT_EQ(ewinmid(), 0);
    EXPECT_EQ(runs(), 5);
    // A refused window changes nothing and runs nothing.
    point(100, 100);
    point(100, 500);
    EXPECT_EQ(ewinzoom(), -1);
    EXPECT_EQ(runs(), 5);
    EXPECT_EQ(uli_errstat, 0);
}

} // namespace

// The redraw through the figure-list index against the walk of the whole
// list, on the recorder: the same device calls at the overview and at
// several zooms and places, also after the list has changed.
struct VogIndexedRedraw : VogHeadless {
    char here[4096] = {};
    static void openrecord(void *)
    {
        if (gr_initrecord(800, 600, 24) == 0) {
            grs.winxdim = 800;
            grs.winydim = 600;
        }
    }
    void SetUp() override
    {
        VogHeadless::SetUp();
        gr_termraster();
        hg_seams s = {};
        s.openwin = openrecord;
        hg_defseams(&s);
        hg_init();
        ASSERT_TRUE(gr_rasterof(gr_devwindow));
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
        writeboard("a.ddb", 4, 3000, 2, 11);
        ASSERT_EQ(vog::eload(1, "a.ddb", "board"), 0);
        ASSERT_EQ(planclass, DDB_CL_LAYOUT);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(here), 0);
        VogHeadless::TearDown();
    }
    // The device calls of the nodes drawn in the current window, by the
    // index (walk 0) or the whole list (walk 1); *seen the nodes looked at.
    static std::string drawn(int walk, int *seen)
    {
        short xl, xh, yl, yh;
        vf_wincells(&xl, &xh, &yl, &yh);
        hg_clearws();   // the same drawing state before either
        gr_reclog(1);
        *seen = vf_visitvisible(xl, xh, yl, yh, walk);
        return gr_reclog(0);
    }
    static int listlen()
    {
        int n = 0;
        for (lay_figure_node *f = figlist; f; f = f->next)
            n++;
        return n;
    }
    void compare(const char *what, int *fewer)
    {
        int byidx = 0, bywalk = 0;
        std::string a = drawn(0, &byidx), b = drawn(1, &bywalk);
        size_t d = 0;
        while (d < a.size() && d < b.size() && a[d] == b[d])
            d++;
        EXPECT_TRUE(a == b) << what << ": the calls differ from byte " << d << " of "
                            << b.size() << " (index " << byidx << " nodes, walk " << bywalk
                            << ")";
        EXPECT_EQ(bywalk, listlen()) << what;
        if (byidx < bywalk)
            (*fewer)++;
    }
};

TEST_F(VogIndexedRedraw, DrawsTheSameCallsAsTheWalkOfTheWholeList)
{
    double cx = (cp.wslx + cp.wsux) / 2, cy = (cp.wsly + cp.wsuy) / 2;
    double w = cp.wsux - cp.wslx, h = cp.wsuy - cp.wsly;
    const double zooms[] = {1, 4, 10, 20};
    const double places[][2] = {{0.5, 0.5}, {0.1, 0.1}, {0.9, 0.3}, {0.0, 1.0}, {0.37, 0.81}};
    int fewer = 0, windows = 0;
    for (double z : zooms)
        for (auto &pl : places) {
            setzoom(z);
            setwinmid(cp.wslx + pl[0] * w, cp.wsly + pl[1] * h);
            std::string what = "zoom " + std::to_string(z) + " at " + std::to_string(pl[0]) +
                               "," + std::to_string(pl[1]);
            compare(what.c_str(), &fewer);
            windows++;
        }
    // the windows at zoom 10 and 20 look at fewer nodes than the list
    EXPECT_GE(fewer, windows / 2);
    EXPECT_FALSE(std::string(gr_reclog(0)).empty());

    // The list changes: visible nodes go and come back by undo; the index
    // follows.
    setzoom(10);
    setwinmid(cx, cy);
    short xl, xh, yl, yh;
    vf_wincells(&xl, &xh, &yl, &yh);
    l_savestate();
    int gone = 0;
    for (lay_figure_node *n = figlist, *next; n && gone < 5; n = next) {
        next = n->next;
        if (n->layer != LAY_NOTSET && vf_nodevisible(n, xl, xh, yl, yh)) {
            l_delfiglist(n);
            gone++;
        }
    }
    ASSERT_EQ(gone, 5);
    fewer = 0;
    compare("after delete", &fewer);
    l_reststate();
    compare("after undo", &fewer);
    EXPECT_EQ(fewer, 2);
}
