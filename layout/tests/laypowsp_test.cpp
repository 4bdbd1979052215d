// Split power plane trees: rectangles on the first power layer, linked into
// their containment tree, queried for the net at points, and kept up to
// date through deletions and additions.
#include "layout/tests/netfix.h"

#include "layout/laypowsp.h"
#include "layout/layrec.h"
#include "layout/laysize.h"

namespace {

struct Rect {
    double lx, ly, ux, uy;
};

class PowSplit : public NetModel {
protected:
    void SetUp() override
    {
        NetModel::SetUp();
        nf_tree("gnd", 3);
        nf_endtrees();
        cp.powlaynet[0] = 0;
    }
    // A polygon of the given type as a figure node, its box set.
    lay_figure_node *poly(Rect r, int ptype, int net, int layer = LAY_POWLAY0)
    {
        const double xs[4] = {r.lx, r.ux, r.ux, r.lx}, ys[4] = {r.ly, r.ly, r.uy, r.uy};
        lay_poly_point pts[4];
        for (int i = 0; i < 4; i++)
            pts[i] = lay_poly_point{static_cast<float>(xs[i]), static_cast<float>(ys[i]), 0};
        int idx = li_newpoly(layer, net, ptype, 0, pts, 4);
        EXPECT_GE(idx, 0);
        lay_figure_node *f = l_creafiglist(l_flinsptr(idx), idx);
        EXPECT_NE(f, nullptr);
        l_convmgrid(r.lx, r.ux, &f->lx, &f->ux);
        l_convmgrid(r.ly, r.uy, &f->ly, &f->uy);
        f->layer = static_cast<short>(layer);
        return f;
    }
    lay_figure_node *split(Rect r, int net) { return poly(r, LAY_POLY_SPLIT, net); }

    // The tree node of a figure node, -1 when none.
    static int nodeof(const lay_figure_node *f)
    {
        for (int i = 0; i < pooln; i++)
            if (pooll[i]->type == LAY_PT_POWSPT && pooll[i]->data && pooll[i]->refs > 0 &&
                static_cast<lay_powsp_node *>(pooll[i]->data)->fnode == f)
                return i;
        return -1;
    }
    static const lay_powsp_node *data(int idx)
    {
        return static_cast<lay_powsp_node *>(pooll[idx]->data);
    }
    // The figure nodes of a chain of tree nodes, in chain order.
    static std::vector<const lay_figure_node *> chain(int idx)
    {
        std::vector<const lay_figure_node *> v;
        for (; idx >= 0; idx = pooll[idx]->next)
            v.push_back(data(idx)->fnode);
        return v;
    }
    static std::vector<const lay_figure_node *> children(const lay_figure_node *f)
    {
        return chain(pooll[nodeof(f)]->sub);
    }
};

using Nodes = std::vector<const lay_figure_node *>;

} // namespace

TEST_F(PowSplit, PlanesHangUnderTheSmallestPlaneAroundThem)
{
    lay_figure_node *board = poly({0, 0, 1700, 1100}, LAY_POLY_OUTLINE, -1, 0);
    // Added innermost first, so that later passes must move them down.
    lay_figure_node *ci = split({220, 220, 280, 280}, 8);
    lay_figure_node *a = split({0, 0, 1000, 1000}, 5);
    lay_figure_node *c = split({200, 200, 300, 300}, -1);
    lay_figure_node *b = split({100, 100, 500, 500}, 6);
    lay_figure_node *d = split({1200, 0, 1600, 400}, 9);
    lay_figure_node *e = split({1500, 100, 1900, 300}, 10);     // crosses d, leaves the board
    poly({2000, 0, 2100, 100}, 1, 7);                           // not a split plane
    ASSERT_EQ(board, figlist);
    ASSERT_EQ(li_buildpowsptree(1), 0);

    std::vector<const lay_figure_node *> top = chain(powsppidx[0]);
    EXPECT_EQ(top.size(), 3u);
    EXPECT_EQ(children(a), Nodes{b});
    EXPECT_EQ(children(b), Nodes{c});
    EXPECT_EQ(children(c), Nodes{ci});
    EXPECT_TRUE(children(d).empty() && children(e).empty());
    for (auto *f : {a, b, c, ci, d, e}) {
        SCOPED_TRACE(f->poolidx);
        EXPECT_EQ(data(nodeof(f))->crossing, f == d || f == e);
        EXPECT_EQ(data(nodeof(f))->outside, f == e);
    }
    for (int l = 1; l < LAY_NPOWLAY; l++)
        EXPECT_EQ(powsppidx[l], -1);

    const struct {
        double x, y;
        int net;
        const lay_figure_node *plane;   // null: the layer's own level
    } points[] = {
        {50, 50, 5, a},
        {150, 450, 6, b},
        {250, 250, -1, c},              // a plane without net ends the search
        {700, 700, 5, a},
        {1300, 50, 9, d},
        {1800, 200, 10, e},
        {2050, 50, 3, nullptr},         // outside every split plane
        {-10, 500, 3, nullptr},
    };
    for (const auto &p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        int *slot = reinterpret_cast<int *>(1);
        EXPECT_EQ(l_getpowspcon(p.x, p.y, 0, &slot), p.net);
        EXPECT_EQ(slot, p.plane ? p.plane->levels : &powlevel[0]);
    }
    EXPECT_EQ(l_getpowspcon(50, 50, 12, nullptr), -1);
    cp.powlaynet[0] = -1;
    EXPECT_EQ(l_getpowspcon(2050, 50, 0, nullptr), -1);
}

TEST_F(PowSplit, EditsRelinkOnlyWhatChanged)
{
    lay_figure_node *a = split({0, 0, 1000, 1000}, 5);
    lay_figure_node *b = split({100, 100, 500, 500}, 6);
    lay_figure_node *c = split({200, 200, 300, 300}, 7);
    ASSERT_EQ(li_buildpowsptree(1), 0);
    li_powconchg[0] = 0;

    // An inner plane goes: its parent must reconnect, the top level stays.
    l_savestate();
    l_delfiglist(c);
    ASSERT_EQ(li_buildpowsptree(0), 0);
    EXPECT_TRUE(children(b).empty());
    EXPECT_EQ(data(nodeof(b))->reconnect, 1);
    EXPECT_EQ(li_powconchg[0], 0);
    EXPECT_EQ(l_getpowspcon(250, 250, 0, nullptr), 6);

    // The middle plane goes: the outer one must reconnect.
    l_savestate();
    l_delfiglist(b);
    ASSERT_EQ(li_buildpowsptree(0), 0);
    EXPECT_EQ(chain(powsppidx[0]), Nodes{a});
    EXPECT_TRUE(children(a).empty());
    EXPECT_EQ(data(nodeof(a))->reconnect, 1);
    EXPECT_EQ(li_powconchg[0], 0);
    EXPECT_EQ(l_getpowspcon(250, 250, 0, nullptr), 5);

    // New planes: one at the top level changes the layer, one inside a
    // marks a. Dropped nodes are gone with the next purge.
    l_savestate();
    lay_figure_node *d = split({2000, 0, 2500, 500}, 9);
    lay_figure_node *e = split({600, 600, 700, 700}, 10);
    ASSERT_EQ(li_buildpowsptree(0), 0);
    EXPECT_EQ(li_powconchg[0], 1);
    EXPECT_EQ(chain(powsppidx[0]).size(), 2u);
    EXPECT_EQ(children(a), Nodes{e});
    EXPECT_TRUE(children(d).empty());
    EXPECT_EQ(l_getpowspcon(650, 650, 0, nullptr), 10);
    l_purgepool();
    int live = 0;
    for (int i = 0; i < pooln; i++)
        live += pooll[i]->type == LAY_PT_POWSPT && pooll[i]->data;
    EXPECT_EQ(live, 3);

    // Undone, the plane added last is gone again.
    l_reststate();
    ASSERT_EQ(li_buildpowsptree(0), 0);
    EXPECT_EQ(chain(powsppidx[0]), Nodes{a});
    EXPECT_EQ(l_getpowspcon(650, 650, 0, nullptr), 5);
}

TEST_F(PowSplit, ShortMemoryFailsAndAFullRebuildRecovers)
{
    lay_figure_node *a = split({0, 0, 1000, 1000}, 5);
    lay_figure_node *b = split({100, 100, 500, 500}, 6);
    split({2000, 0, 2500, 500}, 9);
    for (int limit = 0;; limit++) {
        SCOPED_TRACE(limit);
        m_setfaillimit(limit);
        int r = li_buildpowsptree(1);
        m_setfaillimit(-1);
        ASSERT_EQ(li_buildpowsptree(1), 0);
        EXPECT_EQ(chain(powsppidx[0]).size(), 2u);
        EXPECT_EQ(children(a), Nodes{b});
        l_purgepool();
        if (r == 0)
            break;
        ASSERT_LT(limit, 500);
    }
}
