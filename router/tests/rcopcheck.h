// Checks of routed copper for the routing tests: every connection that the
// kernel reports routed must be connected by the copper that the host
// received (a union-find over the routed pieces and vias of the output
// stream, the fixed copper and the pins joins its two pins), and, with GEOS,
// no routed copper may come closer to another net's routed copper than the
// clearance, routed traces and vias alike.
#ifndef ROUTER_TESTS_RCOPCHECK_H
#define ROUTER_TESTS_RCOPCHECK_H

#include <math.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#ifdef KVB_HAVE_GEOS
#include <geos_c.h>
#endif
#include <gtest/gtest.h>

#include "router/rkern_int.h"

namespace rcheck {

using namespace router;

// One piece of copper from the output stream, in internal units.
struct Cop {
    int net;            // net number
    int layer;          // -1 all layers (via)
    double x0, y0, x1, y1, w;
    int stack = -1;     // pad stack id of a via
};

struct Uf {
    std::vector<int> p;
    explicit Uf(int n) : p((size_t)n) { std::iota(p.begin(), p.end(), 0); }
    int f(int a) { return p[(size_t)a] == a ? a : p[(size_t)a] = f(p[(size_t)a]); }
    void u(int a, int b) { p[(size_t)f(a)] = f(b); }
};

inline double segdist(double px, double py, const Cop &s)
{
    double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

inline double segseg(const Cop &a, const Cop &b)
{
    double d = std::min(std::min(segdist(a.x0, a.y0, b), segdist(a.x1, a.y1, b)),
                        std::min(segdist(b.x0, b.y0, a), segdist(b.x1, b.y1, a)));
    // Proper crossing.
    auto cr = [](double ax, double ay, double bx, double by, double cx, double cy) {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    double d1 = cr(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0), d2 = cr(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1);
    double d3 = cr(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0), d4 = cr(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1);
    if (((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0)) && ((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0)))
        return 0;
    return d;
}

// The routed copper of the host's log (caller unit = internal unit here,
// offsets added back).
inline std::vector<Cop> parselog(const std::string &log)
{
    std::vector<Cop> out;
    std::istringstream in(log);
    std::string line;
    int net = 0, layer = 0;
    double w = 0, lx = 0, ly = 0;
    auto keep = [&] {
        std::vector<Cop> k;
        for (const Cop &c : out)
            if (c.layer != -2)
                k.push_back(c);
        return k;
    };
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k;
        ls >> k;
        if (k == "stfpoint") {
            int id, disp, fixed;
            ls >> net >> id >> disp >> layer >> w >> fixed >> lx >> ly;
            lx += rv_plxoff, ly += rv_plyoff;
            // Fixed copper is taken from the kernel's own records; the
            // unrouted markers (layer -1) are no copper.
            if (fixed || layer < 0)
                layer = -2;
            out.push_back({net, layer, lx, ly, lx, ly, w});
        } else if (k == "stnpoint") {
            double x, y;
            ls >> x >> y;
            x += rv_plxoff, y += rv_plyoff;
            out.push_back({net, layer, lx, ly, x, y, w});
            lx = x, ly = y;
        } else if (k == "stvia") {
            int vnet, id, disp, stack, fixed;
            double x, y;
            ls >> vnet >> id >> disp >> stack >> fixed >> x >> y;
            x += rv_plxoff, y += rv_plyoff;
            if (fixed)
                continue;
            out.push_back({vnet, -1, x, y, x, y, rv_stdpwidth, stack});
        }
    }
    return keep();
}

// Whether the boxes of two pieces, grown by d, meet.
inline int boxnear(const Cop &p, const Cop &q, double d)
{
    double pw = p.layer < 0 ? 300 : p.w / 2, qw = q.layer < 0 ? 300 : q.w / 2;
    return std::min(p.x0, p.x1) - pw - d <= std::max(q.x0, q.x1) + qw &&
           std::min(q.x0, q.x1) - qw - d <= std::max(p.x0, p.x1) + pw &&
           std::min(p.y0, p.y1) - pw - d <= std::max(q.y0, q.y1) + qw &&
           std::min(q.y0, q.y1) - qw - d <= std::max(p.y0, p.y1) + pw;
}

inline double halfw(const Cop &p)
{
    return p.layer < 0 ? 300 : p.w / 2;
}

// Calls f (a, b) for every pair a < b of pieces whose boxes, grown by d,
// meet: a sweep over the pieces sorted by their left edge.
template <class F> void forpairs(const std::vector<Cop> &v, double d, F f)
{
    std::vector<size_t> o(v.size());
    std::iota(o.begin(), o.end(), 0);
    auto lo = [&](size_t i) { return std::min(v[i].x0, v[i].x1) - halfw(v[i]); };
    auto hi = [&](size_t i) { return std::max(v[i].x0, v[i].x1) + halfw(v[i]); };
    std::sort(o.begin(), o.end(), [&](size_t a, size_t b) { return lo(a) < lo(b); });
    for (size_t i = 0; i < o.size(); i++)
        for (size_t j = i + 1; j < o.size() && lo(o[j]) <= hi(o[i]) + d; j++)
            if (boxnear(v[o[i]], v[o[j]], d))
                f(std::min(o[i], o[j]), std::max(o[i], o[j]));
}

// Checks the routed connections `routed` against the output stream `log`.
inline void copcheck(const std::string &log, const std::vector<int> &routedcons)
{
    const std::vector<int> &run_routedcons = routedcons;
    // The last result output holds every live path and via; before any
    // result output the stream only adds copper.
    size_t from = log.rfind("stclear 1");
    std::vector<Cop> cop = parselog(from == std::string::npos ? log : log.substr(from));
    // Elements: pins first, then the copper of the stream, then fixed
    // path segments.
    int npin = rv_pin.n;
    std::vector<Cop> fixed;
    for (int i = 0; i < rv_lfixp.n; i++) {
        const rt_fixed_path *f = rv_lfixp[i];
        for (int k = 0; k + 1 < f->n; k++)
            fixed.push_back({rv_lec[f->net]->netnum, f->layer, f->pts[k].x, f->pts[k].y,
                             f->pts[k + 1].x, f->pts[k + 1].y, f->width});
    }
    int n = npin + (int)cop.size() + (int)fixed.size();
    // One node more per net for its power plane: vias and drilled pins of
    // a net with a plane join it.
    Uf uf(n + rv_lec.n);
    std::vector<int> plane((size_t)rv_lec.n, 0);
    for (int i = 0; i < rv_lec.n; i++) {
        plane[(size_t)i] = rv_lec[i]->powflag || rv_lec[i]->firstspa >= 0;
        for (int l = 0; l < rv_playern; l++)
            plane[(size_t)i] |= rv_playerl[l] == rv_lec[i]->netnum;
    }
    auto netclass = [&](int netnum) {
        for (int i = 0; i < rv_lec.n; i++)
            if (rv_lec[i]->netnum == netnum)
                return i;
        return -1;
    };
    for (size_t a = 0; a < cop.size(); a++) {
        int nc = netclass(cop[a].net);
        if (cop[a].layer == -1 && nc >= 0 && plane[(size_t)nc])
            uf.u(npin + (int)a, n + nc);
    }
    for (int i = 0; i < npin; i++) {
        const rt_pin *p = rv_pin[i];
        if (p->kind == PK_FREE || p->kind == PK_RVIA || p->net < 0 || !plane[(size_t)p->net])
            continue;
        const rt_pad_def &pd = rv_pindefl[rv_plcoff[p->shape]->padstack];
        if (pd.drill >= 0 || p->kind == PK_FVIA)
            uf.u(i, n + p->net);
    }
    std::vector<Cop> all = cop;
    all.insert(all.end(), fixed.begin(), fixed.end());
    // The pins go in as points of no width after the pieces.
    size_t npieces = all.size();
    std::vector<int> pinof;
    for (int i = 0; i < npin; i++) {
        if (rv_pin[i]->kind == PK_FREE || rv_pin[i]->kind == PK_RVIA)
            continue;
        double px = ru_gfpx(i), py = ru_gfpy(i);
        all.push_back({-1, -3, px, py, px, py, 0});
        pinof.push_back(i);
    }
    forpairs(all, 1, [&](size_t a, size_t b) {
        const Cop &p = all[a], &q = all[b];
        if (b >= npieces) {
            if (a < npieces && segdist(q.x0, q.y0, p) <= p.w / 2 + 0.01)
                uf.u(pinof[b - npieces], npin + (int)a);
            return;
        }
        if (p.layer >= 0 && q.layer >= 0 && p.layer != q.layer)
            return;
        if (segseg(p, q) <= (p.w + q.w) / 2 + 0.01)
            uf.u(npin + (int)a, npin + (int)b);
    });
    for (int c : run_routedcons) {
        const rt_connection *cn = rv_lcon[c];
        if (cn->pin2 < 0)
            continue;
        EXPECT_EQ(uf.f(cn->pin1), uf.f(cn->pin2))
            << "connection " << c << " net " << rv_lec[cn->net]->netnum << " pins at ("
            << ru_gfpx(cn->pin1) << "," << ru_gfpy(cn->pin1) << ") and (" << ru_gfpx(cn->pin2)
            << "," << ru_gfpy(cn->pin2) << ")";
    }

#ifdef KVB_HAVE_GEOS
    // Clearance between routed copper of different nets.
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry *> g;
    for (const Cop &c : cop) {
        if (c.layer < 0) {
            // A via: its pad polygon (the same on every layer) at its
            // position.
            const rt_pad_def *pd = nullptr;
            for (int i = 0; i < rv_pindefn; i++)
                if (rv_pindefl[i].id == c.stack)
                    pd = &rv_pindefl[i];
            EXPECT_TRUE(pd && pd->padn[0] > 0);
            int n = pd ? pd->padn[0] : 0;
            GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, (unsigned)n + 1, 2);
            for (int i = 0; i <= n; i++)
                GEOSCoordSeq_setXY_r(h, s, (unsigned)i, c.x0 + pd->pad[0][i % n].x,
                                     c.y0 + pd->pad[0][i % n].y);
            GEOSGeometry *ring = GEOSGeom_createLinearRing_r(h, s);
            g.push_back(GEOSGeom_createPolygon_r(h, ring, nullptr, 0));
            continue;
        }
        GEOSCoordSequence *s = GEOSCoordSeq_create_r(h, 2, 2);
        GEOSCoordSeq_setXY_r(h, s, 0, c.x0, c.y0);
        GEOSCoordSeq_setXY_r(h, s, 1, c.x1, c.y1);
        GEOSGeometry *line = c.x0 == c.x1 && c.y0 == c.y1
                                 ? GEOSGeom_createPointFromXY_r(h, c.x0, c.y0)
                                 : GEOSGeom_createLineString_r(h, s);
        if (c.x0 == c.x1 && c.y0 == c.y1)
            GEOSCoordSeq_destroy_r(h, s);
        g.push_back(GEOSBuffer_r(h, line, c.w / 2, 8));
        GEOSGeom_destroy_r(h, line);
    }
    double clear = rv_minisdist;
    int bad = 0;
    forpairs(cop, clear, [&](size_t a, size_t b) {
        if (cop[a].net == cop[b].net)
            return;
        if (cop[a].layer >= 0 && cop[b].layer >= 0 && cop[a].layer != cop[b].layer)
            return;
        double d;
        GEOSDistance_r(h, g[a], g[b], &d);
        if (d < clear - 1 && bad++ < 5)
            ADD_FAILURE() << "nets " << cop[a].net << " and " << cop[b].net << " at distance " << d
                          << " on layer " << cop[a].layer << " near " << cop[a].x0 << ","
                          << cop[a].y0;
    });
    for (GEOSGeometry *x : g)
        GEOSGeom_destroy_r(h, x);
    GEOS_finish_r(h);
#endif
}

} // namespace rcheck

#endif
