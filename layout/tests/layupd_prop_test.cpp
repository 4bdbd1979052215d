// Connectivity levels under a random script of edits, undos and redos on a
// generated board: the incremental levels must equal a fresh full
// computation, and the levels must be the connected components of the copper
// that an independent union of the shapes (Boost.Geometry: chorded arcs,
// buffered paths) gives.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// The plain algorithms, without the rescaling that trips GCC's
// may-be-uninitialised analysis in optimised builds.
#define BOOST_GEOMETRY_NO_ROBUSTNESS
#define BOOST_ALLOW_DEPRECATED_HEADERS
// The reference library's buffer code trips GCC 12's uninitialised-value
// analysis inside its own headers; that is not this project's code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#pragma GCC diagnostic pop
#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "layout/laycheck.h"
#include "layout/laylevel.h"
#include "layout/layrec.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "layout/laysize.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"
#include "testsupport/boardgen.h"

namespace bg = boost::geometry;
using bpt = bg::model::d2::point_xy<double>;
using bpoly = bg::model::polygon<bpt>;
using bmpoly = bg::model::multi_polygon<bpoly>;
using bline = bg::model::linestring<bpt>;
using bbox = bg::model::box<bpt>;

namespace {

// The edits: on a grid of 100-unit cells, traces of width 20 run along grid
// lines or as quarter arcs of radius 100 round grid points; pads are squares
// of side 20 on grid points; copper polygons are rectangles reaching 25
// beyond grid points. These shapes either overlap clearly or keep a clear
// gap, so that chords and round joins of the independent union decide
// alike; the grid is offset against the generated board below them, so
// that no edge of one grazes an edge of the other.
constexpr int GRIDN = 24;
constexpr float OFF = 37;       // the grid's offset: the edges of these
                                // shapes never meet the generated board's,
                                // which lie on multiples of 5
constexpr float CELL = 100;
constexpr float WIDTH = 20;
constexpr int CHECKEVERY = 100;  // steps between two checks

struct Piece {
    lay_figure_node *node;
    int slot;
    int layer;
    bmpoly shape;
    bbox env;
};

// A drill hole with a net: it belongs to the power layers of that net.
struct Hole {
    lay_figure_node *node;
    int slot;
    int net;
    double x, y;
};

// A split power plane.
struct Plane {
    lay_figure_node *node;
    int slot;
    int layer;                  // power layer 0..11
    int net;
    bpoly area;
    double size;
};

std::vector<Piece> *pcollect;
std::vector<Hole> *hcollect;
std::vector<Plane> *plcollect;
lay_figure_node *pnode;

int slotof(int *slot)
{
    return static_cast<int>(slot - pnode->levels);
}

void addpiece(int *slot, int layer, bmpoly &&shape)
{
    if (!slot)
        return;
    Piece p{pnode, slotof(slot), layer, std::move(shape), {}};
    bg::envelope(p.shape, p.env);
    pcollect->push_back(std::move(p));
}

int cpoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *slot)
{
    bpoly p;
    for (int i = 0; i < rec->npoints; i++)
        bg::append(p.outer(), bpt(pts[i].x, pts[i].y));
    bg::correct(p);
    if (rec->ptype == 9) {
        if (slot)
            plcollect->push_back({pnode, slotof(slot), layer - LAY_POWLAY0, rec->net, p,
                                  fabs(bg::area(p))});
        return 0;
    }
    bmpoly m;
    m.push_back(p);
    addpiece(slot, layer, std::move(m));
    return 0;
}

int cpath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    bline l;
    for (int i = 0; i < rec->npoints; i++) {
        if (pts[i].kind == 0) {
            bg::append(l, bpt(pts[i].x, pts[i].y));
            continue;
        }
        // Arc round pts[i] from the previous corner to the next one, in
        // chords of at most 1/64 of a turn.
        double cx = pts[i].x, cy = pts[i].y;
        double sx = pts[i - 1].x - cx, sy = pts[i - 1].y - cy;
        double a0 = atan2(sy, sx), a1 = atan2(pts[i + 1].y - cy, pts[i + 1].x - cx);
        double r = hypot(sx, sy);
        if (pts[i].kind == 1)
            while (a1 <= a0)
                a1 += 2 * M_PI;
        else
            while (a1 >= a0)
                a1 -= 2 * M_PI;
        int n = static_cast<int>(ceil(fabs(a1 - a0) / (2 * M_PI / 64)));
        for (int k = 1; k < n; k++) {
            double a = a0 + (a1 - a0) * k / n;
            bg::append(l, bpt(cx + r * cos(a), cy + r * sin(a)));
        }
    }
    bg::strategy::buffer::distance_symmetric<double> dist(rec->width / 2.0);
    bg::strategy::buffer::side_straight side;
    bg::strategy::buffer::join_round join(72);
    bg::strategy::buffer::end_round end(72);
    bg::strategy::buffer::point_circle circle(72);
    bmpoly m;
    bg::buffer(l, m, dist, side, join, end, circle);
    addpiece(slot, layer, std::move(m));
    return 0;
}

int cdrill(lay_drill_rec *, double x, double y, int, int net, int *slot)
{
    if (slot && net >= 0)
        hcollect->push_back({pnode, slotof(slot), net, x, y});
    return 0;
}

// Copper pieces and drill holes with a net of the figure list.
std::vector<Piece> pieces(std::vector<Hole> *holes, std::vector<Plane> *planes)
{
    std::vector<Piece> v;
    pcollect = &v;
    hcollect = holes;
    plcollect = planes;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        pnode = n;
        EXPECT_EQ(l_scanflist(n, 0, 0, 0, 0, 1, nullptr, cpoly, cpath, nullptr, cdrill,
                              nullptr, nullptr),
                  0);
    }
    return v;
}

struct UnionFind {
    std::vector<int> up;
    explicit UnionFind(size_t n) : up(n)
    {
        for (size_t i = 0; i < n; i++)
            up[i] = static_cast<int>(i);
    }
    int find(int i)
    {
        while (up[i] != i)
            i = up[i] = up[up[i]];
        return i;
    }
    void join(int a, int b) { up[find(a)] = find(b); }
};

using SlotKey = std::pair<lay_figure_node *, int>;

// Every slot of the figure list with its level, and the power layers (node
// null) with theirs.
std::map<SlotKey, int> slotlevels()
{
    std::map<SlotKey, int> m;
    for (int l = 0; l < LAY_NPOWLAY; l++)
        m[{nullptr, l}] = powlevel[l];
    for (lay_figure_node *n = figlist; n; n = n->next)
        for (int i = 0; i < n->levcnt; i++)
            m[{n, i}] = n->levels[i];
    return m;
}

// Two labelings of the same keys describe the same partition.
template <typename K>
void samepartition(const std::map<K, int> &a, const std::map<K, int> &b, const char *what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    std::map<int, int> ab, ba;
    for (const auto &[k, va] : a) {
        auto it = b.find(k);
        ASSERT_NE(it, b.end()) << what;
        int vb = it->second;
        auto [i, newa] = ab.emplace(va, vb);
        auto [j, newb] = ba.emplace(vb, va);
        ASSERT_EQ(i->second, vb) << what << ": one level on the left, two on the right";
        ASSERT_EQ(j->second, va) << what << ": two levels on the left, one on the right";
    }
}

class LevelsProp : public NetModel {
protected:
    std::mt19937 rng{seed()};
    static unsigned seed()
    {
        const char *s = getenv("KVB_LEVSEED");
        return s ? static_cast<unsigned>(atoi(s)) : 20261216u;
    }
    int via = -1, smd = -1, part2 = -1, part3 = -1;
    std::vector<int> held;      // the macros whose counts the test keeps
    int partno = 0;
    int planeno = 0;

    int rnd(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    float gridc() { return CELL * (1 + rnd(GRIDN - 2)) + OFF; }

    void SetUp() override
    {
        NetModel::SetUp();
        l_hookscan();
        l_initlay();
        li_initlevupd();
        // The generated board, levels computed, as a load leaves it.
        bg_params bp;
        bg_defaults(&bp);
        bp.seed = seed();
        bp.nodes = 300;
        ASSERT_EQ(bg_build(&bp, nullptr), 0);
        via = sf_mac(102, "via");
        sf_content(via, {sf_square(-1, 0, 0), sf_drill(0, 0, 5)});
        smd = sf_mac(102, "smd");
        sf_content(smd, {sf_square(1, 0, 0)});
        // Pad squares of side 20.
        for (int m : {via, smd}) {
            lay_poly_rec *p = static_cast<lay_poly_rec *>(pooll[pooll[m]->next]->data);
            for (int i = 0; i < 4; i++) {
                p->points[i].x *= 10;
                p->points[i].y *= 10;
            }
        }
        part2 = sf_mac(101, "p2");
        sf_content(part2, {sf_nref("1", via, 0, 0), sf_nref("2", via, CELL, 0)});
        part3 = sf_mac(101, "p3");
        sf_content(part3, {sf_nref("1", smd, 0, 0), sf_nref("2", smd, CELL, 0),
                           sf_nref("3", smd, 2 * CELL, 0)});
        for (int m : {via, smd, part2, part3})
            l_poolref(m);
        held = {via, smd, part2, part3};
        ASSERT_EQ(li_adjmacsizes(), 0);
        li_resetstate();
    }

    // A net of the board's netlist (tree number), or none.
    int randnet() { return rnd(3) == 0 ? -1 : ctreel[rnd(ctreen)]->treenum; }

    int newtrace()
    {
        int layer = rnd(2);
        float x = gridc(), y = gridc();
        if (rnd(4) == 0) {
            int q = rnd(4), cw = rnd(2);
            float dx[4] = {CELL, 0, -CELL, 0}, dy[4] = {0, CELL, 0, -CELL};
            int q2 = cw ? (q + 3) % 4 : (q + 1) % 4;
            return sf_path(layer, WIDTH,
                           {{x + dx[q], y + dy[q], 0},
                            {x, y, static_cast<unsigned char>(cw ? 2 : 1)},
                            {x + dx[q2], y + dy[q2], 0}});
        }
        int nseg = 1 + rnd(3);
        std::vector<lay_poly_point> pts{{x, y, 0}};
        for (int i = 0; i < nseg; i++) {
            float len = CELL * (1 + rnd(2)) * (rnd(2) ? 1 : -1);
            if (i % 2 == 0)
                x = fminf(fmaxf(x + len, OFF), CELL * GRIDN + OFF);
            else
                y = fminf(fmaxf(y + len, OFF), CELL * GRIDN + OFF);
            pts.push_back({x, y, 0});
        }
        return li_newpath(WIDTH, layer, -1, pts.data(), static_cast<int>(pts.size()));
    }

    int newpoly()
    {
        float x = gridc(), y = gridc();
        float w = CELL * rnd(3), h = CELL * rnd(2);
        return sf_poly(rnd(2), 1,
                       {{x - 25, y - 25, 0}, {x + w + 25, y - 25, 0}, {x + w + 25, y + h + 25, 0},
                        {x - 25, y + h + 25, 0}});
    }

    // A split plane: a square round the centre of one of four blocks of 4 x 4
    // cells, each a little smaller than the one made before, so that planes
    // of one block nest and never cross, and no edge runs through a grid
    // point.
    int newplane()
    {
        float cx = CELL * (2 + 4 * rnd(2)) + OFF, cy = CELL * (2 + 4 * rnd(2)) + OFF;
        float h = 195 - 0.5f * (planeno++ % 150);
        return sf_poly(LAY_POWLAY0 + rnd(2), 9,
                       {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0},
                        {cx - h, cy + h, 0}},
                       randnet());
    }

    int newpart()
    {
        char name[16];
        snprintf(name, sizeof name, "U%d", ++partno);
        return sf_nref(name, rnd(2) ? part2 : part3, gridc(), gridc(),
                       static_cast<float>(rnd(4) * M_PI / 2), 0, rnd(2));
    }

    // A copy of the item moved by whole cells.
    int moved(int idx)
    {
        lay_pool_entry *e = pooll[idx];
        float dx = CELL * (rnd(3) - 1), dy = CELL * (rnd(3) - 1);
        if (e->type == LAY_PT_PATH || e->type == LAY_PT_POLY) {
            int n, head;
            lay_poly_point *pts;
            void *blk;
            if (e->type == LAY_PT_PATH) {
                n = static_cast<lay_path_rec *>(e->data)->npoints;
                head = sizeof(lay_path_rec);
                blk = l_copydatablk(e->data, n, head, sizeof(lay_poly_point));
                pts = static_cast<lay_path_rec *>(blk)->points;
            } else {
                n = static_cast<lay_poly_rec *>(e->data)->npoints;
                head = sizeof(lay_poly_rec);
                blk = l_copydatablk(e->data, n, head, sizeof(lay_poly_point));
                pts = static_cast<lay_poly_rec *>(blk)->points;
            }
            for (int i = 0; i < n; i++) {
                pts[i].x += dx;
                pts[i].y += dy;
            }
            return l_creapool(blk, e->type);
        }
        if (e->type == LAY_PT_UNREF) {
            lay_unnamed_ref *r = static_cast<lay_unnamed_ref *>(e->data);
            return sf_uref(via, r->x + dx, r->y + dy, 0, 0, 0, r->net);
        }
        lay_named_ref *r = static_cast<lay_named_ref *>(e->data);
        return sf_nref(r->name, l_getrefmac(idx), r->x + dx, r->y + dy, r->angle, 0, r->mirror);
    }

    lay_figure_node *randomnode()
    {
        int n = 0;
        for (lay_figure_node *f = figlist; f; f = f->next)
            n++;
        if (n == 0)
            return nullptr;
        lay_figure_node *f = figlist;
        for (int k = rnd(n); k > 0; k--)
            f = f->next;
        return f;
    }

    void step()
    {
        int op = rnd(100);
        if (op < 10) {
            l_reststate();
        } else if (op < 17) {
            l_redostate();
        } else {
            l_savestate();
            int k = 1 + rnd(2);
            for (int i = 0; i < k; i++) {
                int o = rnd(100);
                lay_figure_node *f;
                if (o < 35)
                    lf_place(newtrace());
                else if (o < 47)
                    lf_place(sf_uref(via, gridc(), gridc(), 0, 0, 0, randnet()));
                else if (o < 53)
                    lf_place(newplane());
                else if (o < 55) {
                    cp.powlaynet[rnd(3)] = rnd(ctreen + 1) - 1;
                    l_updstate();
                }
                else if (o < 57)
                    lf_place(newpoly());
                else if (o < 66)
                    lf_place(newpart());
                else if (o < 84 && (f = randomnode()))
                    l_delfiglist(f);
                else if ((f = randomnode()) && pooll[f->poolidx]->type == LAY_PT_POLY &&
                         static_cast<lay_poly_rec *>(pooll[f->poolidx]->data)->ptype == 9) {
                    l_delfiglist(f);
                } else if (f) {
                    int idx = moved(f->poolidx);
                    l_delfiglist(f);
                    lf_place(idx);
                }
            }
        }
        ASSERT_GE(l_setupflist(), 0);
    }

    // The levels against the union of the shapes and against a fresh full
    // computation.
    void check(int *ncomp)
    {
        std::map<SlotKey, int> inc = slotlevels();
        std::set<int> used;
        for (const auto &[k, v] : inc) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, levin);
            used.insert(v);
        }
        ASSERT_EQ(static_cast<int>(used.size()), levin) << "levels that nothing holds";

        std::vector<Hole> holes;
        std::vector<Plane> planes;
        std::vector<Piece> ps = pieces(&holes, &planes);
        std::map<SlotKey, int> key;
        for (const auto &[k, v] : inc)
            key.emplace(k, static_cast<int>(key.size()));
        UnionFind uf(key.size());
        for (size_t i = 0; i < ps.size(); i++)
            for (size_t j = i + 1; j < ps.size(); j++) {
                const Piece &a = ps[i], &b = ps[j];
                if (a.layer != b.layer && a.layer != -1 && b.layer != -1)
                    continue;
                if (!bg::intersects(a.env, b.env) || !bg::intersects(a.shape, b.shape))
                    continue;
                uf.join(key.at({a.node, a.slot}), key.at({b.node, b.slot}));
            }
        // Power layers of one net are one piece of copper; a drill hole
        // touches the power layers of its net.
        for (int l = 0; l < LAY_NPOWLAY; l++) {
            int t = cp.powlaynet[l];
            if (t < 0)
                continue;
            for (int m = 0; m < l; m++)
                if (cp.powlaynet[m] == t)
                    uf.join(key.at({nullptr, l}), key.at({nullptr, m}));
        }
        // A drill hole under split planes: the planes that hold it form a
        // nested chain; from the outermost inwards, the first plane without
        // a net or else the innermost one decides the area, whose net must
        // be the hole's.
        for (const Hole &h : holes)
            for (int l = 0; l < LAY_NPOWLAY; l++) {
                std::vector<const Plane *> chain;
                for (const Plane &p : planes)
                    if (p.layer == l && bg::within(bpt(h.x, h.y), p.area))
                        chain.push_back(&p);
                std::sort(chain.begin(), chain.end(),
                          [](const Plane *a, const Plane *b) { return a->size > b->size; });
                const Plane *area = nullptr;
                for (const Plane *p : chain) {
                    area = p;
                    if (p->net < 0)
                        break;
                }
                if (area) {
                    if (area->net == h.net)
                        uf.join(key.at({h.node, h.slot}), key.at({area->node, area->slot}));
                    continue;
                }
                int t = cp.powlaynet[l];
                if (t >= 0 && h.net == ctreel[t]->treenum)
                    uf.join(key.at({h.node, h.slot}), key.at({nullptr, l}));
            }
        std::map<SlotKey, int> geo;
        std::set<int> roots;
        for (const auto &[k, i] : key) {
            geo[k] = uf.find(i);
            roots.insert(uf.find(i));
        }
        EXPECT_EQ(static_cast<int>(roots.size()), levin);
        samepartition(inc, geo, "incremental levels against the union of the copper");
        *ncomp = static_cast<int>(roots.size());

        for (lay_figure_node *n = figlist; n; n = n->next)
            for (int i = 0; i < n->levcnt; i++)
                n->levels[i] = LAY_NOTSET;
        m_free(levil);
        levil = nullptr;
        levin = maxlevi = 0;
        for (int &l : powlevel)
            l = LAY_NOTSET;
        figlchanged = 1;
        ASSERT_EQ(selsetup(1, 1, nullptr), 1);
        samepartition(inc, slotlevels(), "incremental levels against a full computation");
    }
};

TEST_F(LevelsProp, IncrementalLevelsAreTheCopperComponents)
{
    int ncomp = 0, maxcomp = 0;
    ASSERT_NO_FATAL_FAILURE(check(&ncomp)) << "the generated board";
    for (int i = 1; i <= 1000; i++) {
        ASSERT_NO_FATAL_FAILURE(step()) << "step " << i;
        ASSERT_EQ(li_checkmodel(LI_CHK_ALL, held.data(), static_cast<int>(held.size())), 0)
            << "step " << i << ": " << li_checkmsg;
        if (i % CHECKEVERY == 0) {
            SCOPED_TRACE(i);
            ASSERT_NO_FATAL_FAILURE(check(&ncomp));
            maxcomp = std::max(maxcomp, ncomp);
        }
    }
    // The board is not trivial: many separate pieces of copper.
    EXPECT_GT(maxcomp, 20);
}

} // namespace
