// Object tree and off-grid adjustment: tree queries against a brute-force
// scan of the same objects, the tree's structural invariants after every
// change, and the jog and notch adjustment on hand-made point lists.
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "router/tests/rroutefix.h"

namespace {

// Checks a tree's invariants; returns the node count and sets the object
// count and the subtree's high-end range.
int checktree(const rt_range_node *t, int *objs, float *minhi, float *maxhi)
{
    if (!t)
        return 0;
    int n = 1;
    for (const rt_range_node *c = t->chain; c; c = c->chain, n++) {
        EXPECT_EQ(c->lo, t->lo);
        EXPECT_EQ(c->hi, t->hi);
    }
    *objs += n;
    float lmin = 0, lmax = 0, rmin = 0, rmax = 0;
    int l = checktree(t->left, objs, &lmin, &lmax);
    int r = checktree(t->right, objs, &rmin, &rmax);
    EXPECT_EQ(t->size, 1 + l + r);
    EXPECT_LE(abs(l - r), 1);
    EXPECT_TRUE(l > 0 || r == 0);
    if (t->left) {
        EXPECT_GE(t->left->lo, t->lo);
        EXPECT_EQ(t->lmax, lmax);
    }
    if (t->right) {
        EXPECT_GE(t->right->lo, t->lo);
    }
    if (l && r) {
        EXPECT_LE(lmax, rmin);
    }
    *minhi = t->hi, *maxhi = t->hi;
    if (l)
        *minhi = std::min(*minhi, lmin), *maxhi = std::max(*maxhi, lmax);
    if (r)
        *minhi = std::min(*minhi, rmin), *maxhi = std::max(*maxhi, rmax);
    // The high ends that the node keeps for its subtree.
    EXPECT_EQ(t->minhi, *minhi);
    EXPECT_EQ(t->maxhi, *maxhi);
    return 1 + l + r;
}

// Objects of the layer's x tree (chains counted), invariants checked.
int treeobjs(int layer, int axis)
{
    int objs = 0;
    float a, b;
    checktree(rv_ptroot[2 * layer + axis], &objs, &a, &b);
    return objs;
}

class TreeTest : public RouteFixture {
protected:
    void SetUp() override
    {
        RouteFixture::SetUp();
        board(80, 80);
        rv_grlessmode = 1;
    }
    // A straight fixed path segment record, not in the matrix.
    int fixseg(int net, int layer, double w, double x0, double y0, double x1, double y1)
    {
        int nc = rn_getnetclass(net);
        rt_fixed_path *f = ru_mc_alcptrlelem(rv_lfixp, 50);
        f->width = (float)w;
        f->n = 2;
        f->pts = static_cast<lay_poly_point *>(ru_mc_dim(2 * sizeof(lay_poly_point)));
        f->pts[0] = {(float)x0, (float)y0, 0};
        f->pts[1] = {(float)x1, (float)y1, 0};
        f->net = nc;
        f->layer = (uint8_t)layer;
        f->next = -1;
        return rv_lfixp.n - 1;
    }
    // A keep-out rectangle on a layer (-1 all).
    int keepout(int layer, double x0, double y0, double x1, double y1)
    {
        rt_area_poly *a = ru_mc_alcptrlelem(rv_areap, 20);
        *a = {tb_rect(x0, y0, x1, y1), 4, -1, layer, 0, 0};
        return rv_areap.n - 1;
    }
};

struct Obj {
    int kind, index, layer;     // layer -1: all
    float x0, y0, x1, y1;
    int net;
};

TEST_F(TreeTest, QueriesMatchABruteForceScan)
{
    int seeds = getenv("KVB_PTREE_SEEDS") ? atoi(getenv("KVB_PTREE_SEEDS")) : 5;
    const int queries = 10000 / std::max(1, std::min(seeds, 5));
    int probe = fixseg(1, 0, 2, 0, 0, 1, 1);
    for (int seed = 1; seed <= seeds; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng((unsigned)seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Coarse coordinates, so that equal ends and identical intervals
        // are common.
        std::vector<Obj> objs;
        int count = rnd(1, 400);
        for (int i = 0; i < count; i++) {
            int x0 = rnd(0, 60) * 50, y0 = rnd(0, 60) * 50;
            int x1 = x0 + rnd(0, 6) * 50, y1 = y0 + rnd(0, 6) * 50;
            if (rnd(0, 5) == 0) {
                int l = rnd(-1, 1);
                int k = keepout(l, x0, y0, x1 + 50, y1 + 50);
                objs.push_back({GO_AREA, k, l, (float)x0, (float)y0, (float)(x1 + 50),
                                (float)(y1 + 50), -1});
            } else {
                int w = rnd(1, 4) * 20, l = rnd(0, 1);
                if (rnd(0, 1))
                    y1 = y0;
                int k = fixseg(rnd(1, 6), l, w, x0, y0, x1, y1);
                objs.push_back({GO_FIXPATH, k, l, (float)(x0 - w / 2), (float)(y0 - w / 2),
                                (float)(x1 + w / 2), (float)(y1 + w / 2), rv_lfixp[k]->net});
            }
            ASSERT_EQ(rk_frame([&] {
                          rs_insptglobj(objs.back().kind, objs.back().index, 0);
                          if (rnd(0, 9) == 0)     // a second entry changes nothing
                              rs_insptglobj(objs.back().kind, objs.back().index, 0);
                          return 0;
                      }),
                      0)
                << r_interr;
        }
        // Remove about a third; a second removal finds nothing.
        std::vector<Obj> live;
        for (const Obj &o : objs) {
            if (rnd(0, 2) == 0) {
                ASSERT_EQ(rs_remptglobj(o.kind, o.index, 0), 0);
                ASSERT_EQ(rs_remptglobj(o.kind, o.index, 0), -1);
            } else {
                live.push_back(o);
            }
        }
        for (int l = 0; l < 2; l++) {
            int want = 0;
            for (const Obj &o : live)
                want += o.layer < 0 || o.layer == l;
            EXPECT_EQ(treeobjs(l, 0), want);
            EXPECT_EQ(treeobjs(l, 1), want);
        }
        for (int q = 0; q < queries; q++) {
            rt_fixed_path *f = rv_lfixp[probe];
            int x = rnd(-2, 64) * 50, y = rnd(-2, 64) * 50;
            f->pts[0] = {(float)x, (float)y, 0};
            f->pts[1] = {(float)(x + rnd(0, 4) * 50), rnd(0, 1) ? (float)y : (float)(y + 100), 0};
            f->width = (float)(rnd(0, 3) * 20);
            f->layer = (uint8_t)rnd(0, 1);
            double d = rnd(0, 3) * 25, dx = rnd(-2, 2) * 25, dy = rnd(-2, 2) * 25;
            rs_qryptglobj(GO_FIXPATH, probe, 0, d, dx, dy);
            double h = f->width / 2;
            double qx0 = std::min(f->pts[0].x, f->pts[1].x) - h - d + dx;
            double qx1 = std::max(f->pts[0].x, f->pts[1].x) + h + d + dx;
            double qy0 = std::min(f->pts[0].y, f->pts[1].y) - h - d + dy;
            double qy1 = std::max(f->pts[0].y, f->pts[1].y) + h + d + dy;
            std::vector<std::tuple<int, int, int, int>> want, got;
            // A probe of no x extent has no extent at all.
            int none = std::min(f->pts[0].x, f->pts[1].x) - h == std::max(f->pts[0].x, f->pts[1].x) + h;
            for (const Obj &o : live)
                if (!none && (o.layer < 0 || o.layer == f->layer) && qx0 <= o.x1 && qx1 >= o.x0 &&
                    qy0 <= o.y1 && qy1 >= o.y0)
                    want.emplace_back(o.kind, o.index, 0, o.net);
            std::sort(want.begin(), want.end());
            for (int l = 0; l < 2; l++) {
                if (l != f->layer) {
                    EXPECT_EQ(rv_gseln[l], 0);
                    continue;
                }
                for (int i = 0; i < rv_gseln[l]; i++) {
                    const rt_ptobj &s = rv_gselroot[l][i];
                    got.emplace_back(s.kind, s.index, s.row, s.net);
                }
            }
            ASSERT_EQ(got, want) << "query " << q;
            // The foreign-copper check agrees with the selection.
            int net = live.empty() || rnd(0, 4) == 0 ? -1 : live[(size_t)rnd(0, (int)live.size() - 1)].net;
            int foreign = 0;
            for (const auto &w : want)
                foreign |= std::get<3>(w) != net || std::get<3>(w) < 0;
            ASSERT_EQ(rs_globjcrchk(GO_FIXPATH, probe, 0, d, dx, dy, net), foreign) << "query " << q;
        }
        rs_freeptqrylist();
        // Emptying the trees releases every pool block.
        for (const Obj &o : live)
            ASSERT_EQ(rs_remptglobj(o.kind, o.index, 0), 0);
        EXPECT_EQ(rv_ptroot[0], nullptr);
        EXPECT_EQ(rv_smemn, 0);
    }
}

TEST_F(TreeTest, ForeignCopperCheck)
{
    int a = fixseg(1, 0, 20, 1000, 1000, 2000, 1000);
    int b = fixseg(1, 0, 20, 1000, 1100, 2000, 1100);
    int k = keepout(-1, 1000, 1200, 2000, 1300);
    for (int o : {a, b})
        rs_insptglobj(GO_FIXPATH, o, 0);
    rs_insptglobj(GO_AREA, k, -1);
    int net = rv_lfixp[a]->net;
    // Same net nearby: no conflict; the keep-out counts for every net,
    // even for a caller without one.
    EXPECT_EQ(rs_globjcrchk(GO_FIXPATH, a, 0, 50, 0, 0, net), 0);
    EXPECT_EQ(rs_globjcrchk(GO_FIXPATH, b, 0, 100, 0, 0, net), 1);
    EXPECT_EQ(rs_globjcrchk(GO_FIXPATH, a, 0, 50, 0, 200, net), 1);
    EXPECT_EQ(rs_globjcrchk(GO_FIXPATH, a, 0, 50, 0, 200, -1), 1);
    EXPECT_EQ(rs_globjcrchk(GO_FIXPATH, a, 0, 50, 0, 0, net + 1), 1);
}

// Off-grid adjustment of a hand-made adjusted list. Points relative to the
// grid point B = (20 r, 20 r); `h` stands for half a grid step, `r` for a
// full one.
struct Pt {
    double x, y;
};
struct AdjCase {
    const char *what;
    int dstpin, srcpin;             // which ends are pins
    int keepout;                    // a keep-out left of the vertical run
    std::vector<Pt> in, out;
};

TEST_F(TreeTest, AdjustsJogsAndNotches)
{
    const double r = rv_resol, m = rv_minisdist, h = r / 2, j = m - 10;
    ASSERT_GT(r, 2 * m);
    const AdjCase cases[] = {
        {"jog left of the grid line moves up to the first horizontal", 1, 0, 0,
         {{-j, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}},
         {{-j, 0}, {-j, 5 * r}, {0, 5 * r}, {5 * r, 5 * r}}},
        {"foreign copper beside the moved run stops it", 1, 0, 1,
         {{-j, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}},
         {{-j, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}}},
        {"a pin farther off the grid keeps its jog", 1, 0, 0,
         {{-m - 10, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}},
         {{-m - 10, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}}},
        {"an end that is no pin keeps its jog", 0, 0, 0,
         {{-j, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}},
         {{-j, 0}, {0, 0}, {0, 5 * r}, {5 * r, 5 * r}}},
        {"vertical jog below the grid row, path leaving right", 1, 0, 0,
         {{0, -j}, {0, 0}, {5 * r, 0}, {5 * r, 5 * r}},
         {{0, -j}, {5 * r, -j}, {5 * r, 0}, {5 * r, 5 * r}}},
        {"the source end is adjusted backward", 0, 1, 0,
         {{5 * r, 5 * r}, {0, 5 * r}, {0, 0}, {-j, 0}},
         {{5 * r, 5 * r}, {0, 5 * r}, {-j, 5 * r}, {-j, 0}}},
        {"a notch of half a grid step is removed", 0, 0, 0,
         {{0, 0}, {0, 5 * r}, {0, 5 * r - h}, {5 * r, 5 * r - h}},
         {{0, 0}, {0, 5 * r - h}, {0, 5 * r - h}, {5 * r, 5 * r - h}}},
        {"a reversal of full grid steps stays", 0, 0, 0,
         {{0, 0}, {0, 5 * r}, {0, 4 * r}, {5 * r, 4 * r}},
         {{0, 0}, {0, 5 * r}, {0, 4 * r}, {5 * r, 4 * r}}},
    };
    const double bx = 20 * r, by = 20 * r;
    int nc = rn_getnetclass(7);
    for (const AdjCase &c : cases) {
        SCOPED_TRACE(c.what);
        int ko = -1;
        if (c.keepout) {
            // Clear of the run where it is, within reach once it moves.
            double x1 = bx - 60 / 2 - m - 10;
            ko = keepout(0, x1 - 100, by + 2 * r, x1, by + 3 * r);
            rs_insptglobj(GO_AREA, ko, -1);
        }
        rt_path *p = ru_mc_alcptrlelem(rv_lpathl, 10);
        int path = rv_lpathl.n - 1;
        p->net = nc;
        p->width = 60;
        p->state = PS_NEW;
        p->next = -1;
        p->dstkind = c.dstpin ? IK_PIN : IK_NONE;
        p->srckind = c.srcpin ? IK_PIN : IK_NONE;
        p->tptn = (int)c.in.size();
        p->tpts = static_cast<rt_trace_point *>(ru_mc_dim(sizeof(rt_trace_point) * c.in.size()));
        for (int i = 0; i < p->tptn; i++)
            p->tpts[i] = {(float)(bx + c.in[(size_t)i].x), (float)(by + c.in[(size_t)i].y), 0,
                          (i == 0 ? 16 : 0) | (i == p->tptn - 1 ? 32 : 0)};
        ASSERT_EQ(rk_frame([&] {
                      rk_insptpath(path);
                      rs_adjpathlist(path);
                      return 0;
                  }),
                  0)
            << r_interr;
        for (int i = 0; i < p->tptn; i++) {
            EXPECT_FLOAT_EQ(p->tpts[i].x, bx + c.out[(size_t)i].x) << i;
            EXPECT_FLOAT_EQ(p->tpts[i].y, by + c.out[(size_t)i].y) << i;
        }
        // The tree holds the adjusted segments: removing them finds each.
        for (int i = 0; i + 1 < p->tptn; i++)
            EXPECT_EQ(rs_remptglobj(GO_PATH, path, i), 0) << i;
        p->state = PS_DELETED;
        if (ko >= 0)
            rs_remptglobj(GO_AREA, ko, -1);
    }
}

} // namespace

namespace {

// The gridless via test keeps its answers per cell until the trees or the
// net change: after random changes of the trees it answers as the tree query
// does, cell for cell.
TEST_F(TreeTest, ViaTestAnswersAsTheTreeAfterEveryChange)
{
    int seeds = getenv("KVB_PTREE_SEEDS") ? atoi(getenv("KVB_PTREE_SEEDS")) : 5;
    rt_via_def *v = ru_mc_alcptrlelem(rv_viadef, 10);
    for (int l = 0; l < 2; l++)
        v->boxxmin[l] = v->boxymin[l] = -70, v->boxxmax[l] = v->boxymax[l] = 70;
    std::mt19937 rng(31);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> in;
    int asked = 0, refused = 0, net = -1;
    for (int step = 0; step < 60 * seeds; step++) {
        // A small corner of the board, so that the same cells are asked
        // again and again.
        if (in.empty() || rnd(0, 2)) {
            int x0 = rnd(0, 14) * 120, y0 = rnd(0, 14) * 120;
            int x1 = x0 + rnd(0, 4) * 120, y1 = rnd(0, 1) ? y0 : y0 + rnd(0, 4) * 120;
            int k = fixseg(rnd(1, 4), rnd(0, 1), rnd(1, 3) * 20, x0, y0, x1, y1);
            rs_insptglobj(GO_FIXPATH, k, 0);
            in.push_back(k);
        } else {
            size_t i = (size_t)rnd(0, (int)in.size() - 1);
            ASSERT_EQ(rs_remptglobj(GO_FIXPATH, in[i], 0), 0);
            in.erase(in.begin() + (long)i);
        }
        for (int q = 0; q < 40; q++) {
            int x = rnd(2, 18), y = rnd(2, 18);
            for (int r = 0; r < 3; r++) {
                // The same cell again, then for another asker.
                if (r == 2)
                    net = rnd(-1, 4) < 0 ? -1 : rn_getnetclass(rnd(1, 4));
                double d = net >= 0 ? rv_lec[net]->mindist : rv_minisdist;
                int want = !rs_globjcrchk(GO_VIADEF, 0, 0, d, x * (double)rv_resol + rv_viaxoff,
                                          y * (double)rv_resol + rv_viayoff, net);
                ASSERT_EQ(rs_grlessviaok(0, x, y, net), want) << step << " " << x << " " << y;
                asked++, refused += !want;
            }
        }
    }
    EXPECT_GT(refused, asked / 20);
    EXPECT_LT(refused, asked);
}

// A pin swap between nets re-enters both pins with their new nets, so that
// the foreign-copper check sees the swapped nets.
TEST_F(TreeTest, SwappedPinsCarryTheirNewNets)
{
    int a = tb_pin(pad(0), 10, 10, 1), b = tb_pin(pad(0), 30, 10, 2);
    for (int p : {a, b}) {
        rt_swap_group *g = ru_mc_alcptrlelem(rv_pgswap, 10);
        g->pin = p;
        g->assign[0] = p;
        rv_pin[p]->swap = rv_pgswap.n - 1;
        rs_insptglobj(GO_PIN, p, -1);
    }
    int na = rv_pin[a]->net, nb = rv_pin[b]->net;
    ASSERT_EQ(rs_globjcrchk(GO_PIN, a, -1, 0, 0, 0, na), 0);
    ASSERT_EQ(rk_frame([&] {
                  swappins(a, b, 0);
                  return 0;
              }),
              0)
        << r_interr;
    EXPECT_EQ(rs_globjcrchk(GO_PIN, a, -1, 0, 0, 0, nb), 0);
    EXPECT_EQ(rs_globjcrchk(GO_PIN, a, -1, 0, 0, 0, na), 1);
    rs_qryptglobj(GO_PIN, b, -1, 0, 0, 0);
    ASSERT_EQ(rv_gseln[0], 1);
    EXPECT_EQ(rv_gselroot[0][0].net, na);
    rs_freeptqrylist();
}

} // namespace
