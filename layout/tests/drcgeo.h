// An independent model of the copper of the loaded layout for the design
// rule check tests, on Boost.Geometry: every copper piece (polygon, path,
// text rectangle) collected by a figure-list scan with its node, level slot,
// layer, net and part, arcs chorded finely; the gaps between pieces measured
// by the library; which pairs the check must mark and which marks it may
// make. Also a level assignment of its own (pieces that touch share a
// level) for boards whose levels are not computed.
#ifndef LAYOUT_TESTS_DRCGEO_H
#define LAYOUT_TESTS_DRCGEO_H

#include <math.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

// The library includes a header of its own that it marks as deprecated.
// Its point-in-polygon code also trips GCC 12's uninitialised-value
// analysis inside its own headers in optimised builds.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include "base/memalloc.h"
#include "layout/laydrc.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layscan.h"

namespace dg {

namespace bgm = boost::geometry;
using pt = bgm::model::d2::point_xy<double>;
using poly = bgm::model::polygon<pt, false>;
using line = bgm::model::linestring<pt>;

const double CHORDERR = 0.001;  // largest gap between an arc and its chords

struct piece {
    lay_figure_node *node;
    int *slot;                  // level slot, null none
    int kind;                   // 0 polygon, 1 path, 2 text
    int ptype;                  // polygon type (texts 1)
    int layer;
    int net;                    // tree number, -1 none
    int partref;
    double half;                // half the path width
    poly pg;                    // polygon and text
    line ln;                    // path centre line
    double lx, ly, ux, uy;      // box of the copper
};

inline std::vector<piece> *cur;
inline lay_figure_node *curnode;

// Points of the arc from s round c to e (cw 1 clockwise), s excluded and e
// included, chorded within CHORDERR.
inline void arcpts(double sx, double sy, double cx, double cy, double ex, double ey, int cw,
                   std::vector<pt> &out)
{
    double r = hypot(sx - cx, sy - cy);
    double a0 = atan2(sy - cy, sx - cx), a1 = atan2(ey - cy, ex - cx);
    double sweep = a1 - a0;
    if (cw) {
        while (sweep >= 0)
            sweep -= 2 * M_PI;
    } else {
        while (sweep <= 0)
            sweep += 2 * M_PI;
    }
    double step = r > CHORDERR ? 2 * acos(1 - CHORDERR / r) : M_PI;
    int n = std::max(1, static_cast<int>(ceil(fabs(sweep) / step)));
    for (int i = 1; i < n; i++) {
        double a = a0 + sweep * i / n;
        out.push_back(pt(cx + r * cos(a), cy + r * sin(a)));
    }
    out.push_back(pt(ex, ey));
}

// Corners and chorded arcs of a point list; closed lists wrap round.
inline std::vector<pt> chord(const lay_poly_point *p, int n, bool closed)
{
    std::vector<pt> out;
    int first = 0;
    if (closed)
        while (first < n && p[first].kind != 0)
            first++;
    if (first >= n)
        return out;
    out.push_back(pt(p[first].x, p[first].y));
    int cnt = closed ? n : n - 1 - first;
    for (int k = 1; k <= cnt; k++) {
        int i = (first + k) % n;
        if (p[i].kind == 0) {
            out.push_back(pt(p[i].x, p[i].y));
            continue;
        }
        int e = (first + k + 1) % n;
        const pt &s = out.back();
        arcpts(s.x(), s.y(), p[i].x, p[i].y, p[e].x, p[e].y, p[i].kind == 2, out);
        k++;
    }
    if (closed && out.size() > 1 && bgm::equals(out.front(), out.back()))
        out.pop_back();
    return out;
}

inline void setbox(piece &q)
{
    bgm::model::box<pt> b;
    if (q.kind == 1)
        bgm::envelope(q.ln, b);
    else
        bgm::envelope(q.pg, b);
    q.lx = b.min_corner().x() - q.half;
    q.ly = b.min_corner().y() - q.half;
    q.ux = b.max_corner().x() + q.half;
    q.uy = b.max_corner().y() + q.half;
}

inline int cbpoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int net, int *slot)
{
    if (rec->ptype != 1 && rec->ptype != 2 && rec->ptype != 4)
        return 0;
    piece q{curnode, slot, 0, rec->ptype, layer, net, l_getscpartrpidx(), 0, {}, {}, 0, 0, 0, 0};
    for (const pt &p : chord(pts, rec->npoints, true))
        q.pg.outer().push_back(p);
    bgm::correct(q.pg);
    setbox(q);
    cur->push_back(q);
    return 0;
}

inline int cbpath(lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *slot)
{
    piece q{curnode, slot, 1, 0, layer, rec->net, l_getscpartrpidx(), rec->width / 2, {}, {},
            0, 0, 0, 0};
    for (const pt &p : chord(pts, rec->npoints, false))
        q.ln.push_back(p);
    if (q.ln.size() < 2)
        return 0;
    setbox(q);
    cur->push_back(q);
    return 0;
}

inline int cbtext(lay_text_rec *, double x, double y, double angle, int mirror, int layer,
                  double size, const char *text, int)
{
    double s = fabs(size), w = 64 * s * strlen(text), h = 96 * s;
    if (layer >= LAY_DOCLAY0 || w == 0 || h == 0)
        return 0;
    piece q{curnode, nullptr, 2, 1, layer, -1, l_getscpartrpidx(), 0, {}, {}, 0, 0, 0, 0};
    const double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    for (int i = 0; i < 4; i++) {
        double px = cx[i], py = mirror ? -cy[i] : cy[i];
        q.pg.outer().push_back(
            pt(x + px * cos(angle) - py * sin(angle), y + px * sin(angle) + py * cos(angle)));
    }
    bgm::correct(q.pg);
    setbox(q);
    cur->push_back(q);
    return 0;
}

inline int cbdrill(lay_drill_rec *, double, double, int, int, int *)
{
    return 0;
}

// Every piece of the figure list.
inline std::vector<piece> collect()
{
    std::vector<piece> v;
    cur = &v;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        curnode = n;
        l_scanflist(n, 0, 0, 0, 0, 1, nullptr, cbpoly, cbpath, cbtext, cbdrill, nullptr, nullptr);
    }
    return v;
}

inline double gap(const piece &a, const piece &b)
{
    double d;
    if (a.kind == 1 && b.kind == 1)
        d = bgm::distance(a.ln, b.ln);
    else if (a.kind == 1)
        d = bgm::distance(a.ln, b.pg);
    else if (b.kind == 1)
        d = bgm::distance(b.ln, a.pg);
    else
        d = bgm::distance(a.pg, b.pg);
    return d - a.half - b.half;
}

inline bool inner(int l)
{
    return (l >= 1 && l < cp.toplayer) || (l >= LAY_POWLAY0 && l < LAY_POWLAY0 + LAY_NPOWLAY);
}

// Copper on layers that meet: equal, one on all layers, or inner layers
// against an inner layer; documentary layers only among themselves.
inline bool layersmeet(int a, int c)
{
    if (a >= LAY_DOCLAY0 || c >= LAY_DOCLAY0)
        return a == c;
    if ((a == LAY_LAYINNER && inner(c)) || (c == LAY_LAYINNER && inner(a)))
        return true;
    return a == -1 || c == -1 || a == c;
}

inline int level(const piece &p)
{
    return p.slot ? *p.slot : LAY_NOTSET;
}

inline double netdist(int net)
{
    int t = l_gettreeidx(net);
    return t < 0 ? 0 : ctreel[t]->mindist;
}

// The clearance the check applies to the pair, or -1 when it does not
// compare the two (same level, two texts, two paths of one part, keep-outs,
// documentary copper, layers that do not meet).
inline double pairclr(const piece &a, const piece &b)
{
    if (!layersmeet(a.layer, b.layer))
        return -1;
    if (level(a) != LAY_NOTSET && level(a) == level(b))
        return -1;
    if (a.kind == 2 && b.kind == 2)
        return -1;
    if (a.kind == 1 && b.kind == 1 && a.partref != -1 && a.partref == b.partref)
        return -1;
    if (a.ptype == 2 || b.ptype == 2)
        return -1;              // no keep-outs on the boards compared here
    if (a.kind != 1 && b.kind != 1 && a.layer >= LAY_DOCLAY0)
        return -1;
    double base = a.kind == 1 && b.kind == 1 ? chkttdist
                  : a.kind == 1 || b.kind == 1 ? chktcdist
                                               : chkccdist;
    double na = a.kind == 2 ? 0 : netdist(a.net), nb = b.kind == 2 ? 0 : netdist(b.net);
    return std::max({base, na, nb});
}

using nodepair = std::pair<lay_figure_node *, lay_figure_node *>;

inline nodepair mkpair(lay_figure_node *a, lay_figure_node *b)
{
    return a < b ? nodepair{a, b} : nodepair{b, a};
}

inline std::set<nodepair> marks()
{
    std::set<nodepair> s;
    for (int m = lr_chkerrlist; m != -1; m = pooll[m]->next) {
        const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[m]->data);
        s.insert(mkpair(mk->nodes[0], mk->nodes[1]));
    }
    return s;
}

// The marks with their boxes.
using boxmap = std::map<nodepair, std::vector<float>>;

inline boxmap boxes()
{
    boxmap m;
    for (int k = lr_chkerrlist; k != -1; k = pooll[k]->next) {
        const lay_drc_mark *mk = static_cast<const lay_drc_mark *>(pooll[k]->data);
        m[mkpair(mk->nodes[0], mk->nodes[1])] = {mk->lx, mk->ly, mk->ux, mk->uy};
    }
    return m;
}

// Runs the full check: true when it ends well and leaves the marks in (the
// same pairs, boxes within 0.01).
inline bool fullagrees(const boxmap &in)
{
    if (lr_newdrc(nullptr, nullptr) != 0)
        return false;
    boxmap full = boxes();
    if (full.size() != in.size())
        return false;
    for (const auto &[pair, box] : full) {
        auto it = in.find(pair);
        if (it == in.end())
            return false;
        for (int k = 0; k < 4; k++)
            if (fabs(it->second[k] - box[k]) > 0.01)
                return false;
    }
    return true;
}

struct verdict {
    int must;                   // pairs closer than the clearance - tol
    std::vector<nodepair> missing;  // of those, not marked
    std::vector<nodepair> unfounded;    // marks with no pair within + tol
};

// Compares the marks of the last check with the pieces: every compared pair
// closer than its clearance by more than tol is marked, and every mark has a
// compared pair no farther than its clearance plus tol.
inline verdict judge(double tol)
{
    std::vector<piece> v = collect();
    std::set<nodepair> got = marks(), need, allowed;
    double reach = std::max({chkttdist, chktcdist, chkccdist, maxctreerdist}) + tol;
    std::vector<size_t> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a].lx < v[b].lx; });
    for (size_t i = 0; i < order.size(); i++) {
        const piece &a = v[order[i]];
        for (size_t j = i + 1; j < order.size(); j++) {
            const piece &b = v[order[j]];
            if (b.lx > a.ux + reach)
                break;
            if (b.ly > a.uy + reach || a.ly > b.uy + reach)
                continue;
            double c = pairclr(a, b);
            if (c < 0)
                continue;
            double g = gap(a, b);
            nodepair p = mkpair(a.node, b.node);
            if (g < c - tol)
                need.insert(p);
            if (g <= c + tol)
                allowed.insert(p);
        }
    }
    verdict r{static_cast<int>(need.size()), {}, {}};
    for (const nodepair &p : need)
        if (!got.count(p))
            r.missing.push_back(p);
    for (const nodepair &p : got)
        if (!allowed.count(p))
            r.unfounded.push_back(p);
    return r;
}

// Levels of its own: pieces of copper that touch on layers that meet share a
// level; every slot gets the level of its pieces (pieces of one slot are
// joined). The level table is made anew, every level without a net.
inline void ownlevels()
{
    std::vector<piece> v = collect();
    std::vector<size_t> up(v.size());
    std::iota(up.begin(), up.end(), 0);
    auto find = [&](size_t x) {
        while (up[x] != x)
            x = up[x] = up[up[x]];
        return x;
    };
    auto join = [&](size_t a, size_t b) { up[find(a)] = find(b); };
    std::map<int *, size_t> byslot;
    for (size_t i = 0; i < v.size(); i++) {
        if (!v[i].slot)
            continue;
        auto it = byslot.find(v[i].slot);
        if (it == byslot.end())
            byslot[v[i].slot] = i;
        else
            join(i, it->second);
    }
    std::vector<size_t> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a].lx < v[b].lx; });
    for (size_t i = 0; i < order.size(); i++)
        for (size_t j = i + 1; j < order.size(); j++) {
            const piece &a = v[order[i]], &b = v[order[j]];
            if (b.lx > a.ux)
                break;
            if (!a.slot || !b.slot || !layersmeet(a.layer, b.layer) || a.ly > b.uy ||
                b.ly > a.uy)
                continue;
            if (gap(a, b) <= 0)
                join(order[i], order[j]);
        }
    m_free(levil);
    levil = nullptr;
    levin = maxlevi = 0;
    std::map<size_t, int> lev;
    for (size_t i = 0; i < v.size(); i++) {
        if (!v[i].slot)
            continue;
        size_t r = find(i);
        if (!lev.count(r))
            lev[r] = getnewlevel();
        *v[i].slot = lev[r];
    }
}

}  // namespace dg

#endif
