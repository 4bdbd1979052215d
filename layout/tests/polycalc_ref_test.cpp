// The crossing tests and the signed distance against Boost.Geometry, on
// random input with fixed seeds. Boost sees every arc cut into chords whose
// points lie on the circle and which stay within SAG of it. Cases closer to
// a tie than BAND (the 0.01 tolerance of the kernels plus the chord error)
// are skipped: a distance within BAND of the outline; a crossing decision
// that Boost itself changes when the second geometry moves by 2 * BAND along
// either axis; and the ties of the kernels' own rules, described where they
// are tested for (segarctie, arcarctie, signtie).
#include <gtest/gtest.h>

// Boost 1.74 rescales coordinates for robustness by default (later versions
// no longer do); its rescaling code trips GCC's may-be-uninitialised
// analysis, so the plain algorithms are used. The second switch quiets its
// note about a deprecated header of its own.
#define BOOST_GEOMETRY_NO_ROBUSTNESS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>

#include <math.h>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "layout/geometry/polycalc.h"

namespace bg = boost::geometry;
using BPt = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPt>;
using BPoly = bg::model::polygon<BPt, false, true>;    // counter-clockwise, closed
using Poly = std::vector<lay_poly_point>;

static const double SAG = 0.005;
static const double BAND = 0.01 + SAG + 0.005;
static const double SHIFT = 2 * BAND;

struct Arc {
    double sx, sy, ex, ey, cx, cy;
    int cw;
};

static float fl(double v)
{
    return static_cast<float>(v);
}

// Points of the arc strictly between its ends.
static void arcinner(const Arc &a, BLine &out)
{
    double r = hypot(a.sx - a.cx, a.sy - a.cy);
    double t0 = atan2(a.sy - a.cy, a.sx - a.cx), t1 = atan2(a.ey - a.cy, a.ex - a.cx);
    double sweep = a.cw ? t0 - t1 : t1 - t0;
    while (sweep <= 0)
        sweep += 2 * M_PI;
    double step = 2 * acos(1 - SAG / r);
    int n = std::max(1, static_cast<int>(ceil(sweep / step)));
    for (int i = 1; i < n; i++) {
        double t = a.cw ? t0 - sweep * i / n : t0 + sweep * i / n;
        out.push_back(BPt(a.cx + r * cos(t), a.cy + r * sin(t)));
    }
}

static BLine arcline(const Arc &a)
{
    BLine l;
    l.push_back(BPt(a.sx, a.sy));
    arcinner(a, l);
    l.push_back(BPt(a.ex, a.ey));
    return l;
}

// The closed outline of a polygon, arcs cut into chords.
static BLine ring(const Poly &p)
{
    BLine l;
    int n = p.size();
    for (int i = 0; i < n; i++) {
        if (p[i].kind != P_CORNER)
            continue;
        l.push_back(BPt(p[i].x, p[i].y));
        int j = (i + 1) % n;
        if (p[j].kind != P_CORNER) {
            int e = (j + 1) % n;
            arcinner({p[i].x, p[i].y, p[e].x, p[e].y, p[j].x, p[j].y, p[j].kind == P_CW}, l);
        }
    }
    l.push_back(l.front());
    return l;
}

static BPoly area(const BLine &r)
{
    BPoly p;
    p.outer().assign(r.begin(), r.end());
    return p;
}

template <typename G>
static G shifted(const G &g, double dx, double dy)
{
    G s = g;
    for (auto &pt : s)
        pt = BPt(pt.x() + dx, pt.y() + dy);
    return s;
}

static BPoly shifted(const BPoly &g, double dx, double dy)
{
    BPoly s;
    s.outer() = shifted(g.outer(), dx, dy);
    return s;
}

// Boost's answer for a and b, and whether it holds with b moved by SHIFT
// along either axis: -1 a tie, else 0 or 1.
template <typename G1, typename G2>
static int decided(const G1 &a, const G2 &b)
{
    bool r = bg::intersects(a, b);
    const double moves[4][2] = {{SHIFT, 0}, {-SHIFT, 0}, {0, SHIFT}, {0, -SHIFT}};
    for (const auto &m : moves)
        if (bg::intersects(a, shifted(b, m[0], m[1])) != r)
            return -1;
    return r;
}

static double uni(std::mt19937 &rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// Direction of travel at corner v: arriving (out = false) or leaving.
static BPt tangent(const Poly &p, int v, bool out)
{
    int n = p.size();
    int j = out ? (v + 1) % n : (v + n - 1) % n;
    const lay_poly_point &q = p[j], &c = p[v];
    if (q.kind == P_CORNER)
        return out ? BPt(q.x - c.x, q.y - c.y) : BPt(c.x - q.x, c.y - q.y);
    double rx = c.x - q.x, ry = c.y - q.y;
    return q.kind == P_CCW ? BPt(-ry, rx) : BPt(ry, -rx);
}

// A corner where the outline almost turns back on itself. Cut into chords,
// two arcs leaving such a corner may cross within hundredths of a unit
// without Boost seeing it, so such polygons are not generated.
static bool sharpcorner(const Poly &p)
{
    for (int v = 0; v < (int)p.size(); v++) {
        if (p[v].kind != P_CORNER)
            continue;
        BPt a = tangent(p, v, false), b = tangent(p, v, true);
        double ang = atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
        if (M_PI - fabs(ang) < 0.2)
            return true;
    }
    return false;
}

// A normalised polygon round (cx, cy) within radius rad: corners of a star
// with random radii, some edges replaced by arcs bulging outwards (kind 1) or
// biting inwards (kind 2); now and then a circle or a rounded rectangle.
static Poly randpoly(std::mt19937 &rng, double cx, double cy, double rad)
{
    int shape = rng() % 10;
    if (shape == 0) {
        double r = rad * uni(rng, 0.3, 1);
        return {{fl(cx - r), fl(cy), 0}, {fl(cx), fl(cy), 1}, {fl(cx + r), fl(cy), 0},
                {fl(cx), fl(cy), 1}};
    }
    if (shape == 1) {
        double w = rad * uni(rng, 0.4, 1), h = rad * uni(rng, 0.4, 1);
        double r = std::min(w, h) * uni(rng, 0.1, 0.9);
        double x0 = cx - w, x1 = cx + w, y0 = cy - h, y1 = cy + h;
        return {{fl(x0 + r), fl(y0), 0}, {fl(x1 - r), fl(y0), 0}, {fl(x1 - r), fl(y0 + r), 1},
                {fl(x1), fl(y0 + r), 0}, {fl(x1), fl(y1 - r), 0}, {fl(x1 - r), fl(y1 - r), 1},
                {fl(x1 - r), fl(y1), 0}, {fl(x0 + r), fl(y1), 0}, {fl(x0 + r), fl(y1 - r), 1},
                {fl(x0), fl(y1 - r), 0}, {fl(x0), fl(y0 + r), 0}, {fl(x0 + r), fl(y0 + r), 1}};
    }
    for (;;) {
        int k = 3 + rng() % 8;
        std::vector<double> ang(k);
        for (auto &a : ang)
            a = uni(rng, 0, 2 * M_PI);
        std::sort(ang.begin(), ang.end());
        bool gaps = true;
        for (int i = 0; i < k; i++) {
            double g = (i + 1 < k ? ang[i + 1] : ang[0] + 2 * M_PI) - ang[i];
            gaps = gaps && g > 0.2;
        }
        if (!gaps)
            continue;
        std::vector<BPt> cor;
        for (double a : ang) {
            double r = rad * uni(rng, 0.4, 1);
            cor.push_back(BPt(fl(cx + r * cos(a)), fl(cy + r * sin(a))));
        }
        Poly p;
        for (int i = 0; i < k; i++) {
            const BPt &v = cor[i], &e = cor[(i + 1) % k];
            p.push_back({fl(v.x()), fl(v.y()), 0});
            double dx = e.x() - v.x(), dy = e.y() - v.y(), len = hypot(dx, dy);
            if (len < 2 || rng() % 100 >= 40)
                continue;
            double phi = uni(rng, 0.2, 2.6);
            int cw = rng() % 3 == 0;
            double off = (len / 2) / tan(phi / 2) / len * (cw ? -1 : 1);
            double mx = (v.x() + e.x()) / 2 - dy * off, my = (v.y() + e.y()) / 2 + dx * off;
            p.push_back({fl(mx), fl(my), static_cast<unsigned char>(cw ? P_CW : P_CCW)});
        }
        if (!sharpcorner(p) && bg::is_valid(area(ring(p))))
            return p;
    }
}

static Arc randarc(std::mt19937 &rng)
{
    double cx = uni(rng, 20, 80), cy = uni(rng, 20, 80), r = uni(rng, 2, 40);
    double t0 = uni(rng, 0, 2 * M_PI), sweep = uni(rng, 0.1, 2 * M_PI - 0.1);
    int cw = rng() % 2;
    double t1 = cw ? t0 - sweep : t0 + sweep;
    return {fl(cx + r * cos(t0)), fl(cy + r * sin(t0)), fl(cx + r * cos(t1)),
            fl(cy + r * sin(t1)), fl(cx), fl(cy), cw};
}

// Which crossing point an arc passes is decided by the side of a dividing
// line on which its ends lie -- the segment's line, or the line through the
// two crossing points of two circles -- with the 0.01 tolerance measured
// across that line. Where that line meets the circle at a shallow angle the
// tolerance reaches far along the circle, so an arc end within BAND of the
// line is a tie of the kernels' own making.
static bool segarctie(const double *s, const Arc &a)
{
    double dx = s[2] - s[0], dy = s[3] - s[1], len = hypot(dx, dy);
    if (len <= BAND)
        return true;
    auto off = [&](double x, double y) { return fabs(dx * (y - s[1]) - dy * (x - s[0])) / len; };
    return off(a.sx, a.sy) <= BAND || off(a.ex, a.ey) <= BAND;
}

static bool arcarctie(const Arc &a, const Arc &b)
{
    double ra2 = (a.sx - a.cx) * (a.sx - a.cx) + (a.sy - a.cy) * (a.sy - a.cy);
    double rb2 = (b.sx - b.cx) * (b.sx - b.cx) + (b.sy - b.cy) * (b.sy - b.cy);
    double dist = hypot(b.cx - a.cx, b.cy - a.cy);
    if (dist <= BAND)
        return true;
    double m = (dist * dist + ra2 - rb2) / (2 * dist);
    if (m * m > ra2)
        return false;                   // the circles do not meet
    double ux = (b.cx - a.cx) / dist, uy = (b.cy - a.cy) / dist;
    auto off = [&](double x, double y) { return fabs((x - a.cx) * ux + (y - a.cy) * uy - m); };
    return off(a.sx, a.sy) <= BAND || off(a.ex, a.ey) <= BAND || off(b.sx, b.sy) <= BAND ||
           off(b.ex, b.ey) <= BAND;
}

// The same for every pair of edges of two polygons.
struct TEdge {
    double s[4];
    bool arc;
    Arc a;
};

static std::vector<TEdge> edges(const Poly &p)
{
    std::vector<TEdge> v;
    int n = p.size();
    for (int i = 0; i < n; i++) {
        if (p[i].kind != P_CORNER)
            continue;
        int j = (i + 1) % n, e = p[j].kind != P_CORNER ? (j + 1) % n : j;
        TEdge t = {{p[i].x, p[i].y, p[e].x, p[e].y}, p[j].kind != P_CORNER, {}};
        t.a = {p[i].x, p[i].y, p[e].x, p[e].y, p[j].x, p[j].y, p[j].kind == P_CW};
        v.push_back(t);
    }
    return v;
}

static bool polytie(const Poly &a, const Poly &b)
{
    for (const TEdge &x : edges(a))
        for (const TEdge &y : edges(b)) {
            if (x.arc && y.arc ? arcarctie(x.a, y.a)
                : x.arc       ? segarctie(y.s, x.a)
                : y.arc       ? segarctie(x.s, y.a)
                              : false)
                return true;
        }
    return false;
}

static BLine segline(const double *s)
{
    BLine l;
    l.push_back(BPt(s[0], s[1]));
    l.push_back(BPt(s[2], s[3]));
    return l;
}

// Every crossing point a kernel reported lies on both geometries.
template <typename G1, typename G2>
static void pointsonboth(int n, const G1 &a, const G2 &b)
{
    for (int i = 0; i < n; i++) {
        BPt p = i == 0 ? BPt(p_crp1x, p_crp1y) : BPt(p_crp2x, p_crp2y);
        EXPECT_LE(bg::distance(p, a), BAND);
        EXPECT_LE(bg::distance(p, b), BAND);
    }
}

static const int CASES = 10000;

// Draws cases with one(rng) -- -1 for a tie, else whether the kernel found a
// crossing, after comparing it with Boost -- until CASES are decided, or the
// first disagreement; both answers must be common.
template <typename One>
static void crossings(unsigned seed, One one)
{
    std::mt19937 rng(seed);
    int yes = 0, no = 0;
    while (yes + no < CASES && !::testing::Test::HasFailure()) {
        int r = one(rng);
        if (r >= 0)
            (r ? yes : no)++;
    }
    EXPECT_GT(yes, CASES / 10);
    EXPECT_GT(no, CASES / 10);
}

TEST(PolyRef, SegmentCrossingsAgreeWithBoost)
{
    crossings(101, [](std::mt19937 &rng) {
        double s[8];
        for (double &v : s)
            v = fl(uni(rng, 0, 100));
        BLine a = segline(s), b = segline(s + 4);
        double det = (s[4] - s[6]) * (s[3] - s[1]) - (s[7] - s[5]) * (s[0] - s[2]);
        int want = decided(a, b);
        if (want < 0 || fabs(det) <= 2 * P_EPS)
            return -1;
        int got = p_crsegseg(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        EXPECT_EQ(got, want) << s[0] << " " << s[1] << " " << s[2] << " " << s[3] << " / "
                             << s[4] << " " << s[5] << " " << s[6] << " " << s[7];
        pointsonboth(got, a, b);
        return got;
    });
}

TEST(PolyRef, SegmentArcCrossingsAgreeWithBoost)
{
    crossings(202, [](std::mt19937 &rng) {
        double s[4];
        for (double &v : s)
            v = fl(uni(rng, 0, 100));
        Arc a = randarc(rng);
        BLine sl = segline(s), al = arcline(a);
        int want = decided(sl, al);
        if (want < 0 || segarctie(s, a))
            return -1;
        int got = p_crsegarc(s[0], s[1], s[2], s[3], a.sx, a.sy, a.ex, a.ey, a.cx, a.cy, a.cw);
        EXPECT_EQ(got > 0, want == 1) << s[0] << " " << s[1] << " " << s[2] << " " << s[3]
                                      << " / " << a.sx << " " << a.sy << " " << a.ex << " "
                                      << a.ey << " " << a.cx << " " << a.cy << " " << a.cw;
        pointsonboth(got, sl, al);
        return got > 0 ? 1 : 0;
    });
}

TEST(PolyRef, ArcArcCrossingsAgreeWithBoost)
{
    crossings(303, [](std::mt19937 &rng) {
        Arc a = randarc(rng), b = randarc(rng);
        BLine al = arcline(a), bl = arcline(b);
        int want = decided(al, bl);
        if (want < 0 || arcarctie(a, b))
            return -1;
        int got = p_crarcarc(a.sx, a.sy, a.ex, a.ey, a.cx, a.cy, a.cw,
                             b.sx, b.sy, b.ex, b.ey, b.cx, b.cy, b.cw);
        EXPECT_EQ(got > 0, want == 1) << a.sx << " " << a.sy << " " << a.ex << " " << a.ey
                                      << " " << a.cx << " " << a.cy << " " << a.cw << " / "
                                      << b.sx << " " << b.sy << " " << b.ex << " " << b.ey
                                      << " " << b.cx << " " << b.cy << " " << b.cw;
        pointsonboth(got, al, bl);
        return got > 0 ? 1 : 0;
    });
}

static std::string dump(const Poly &p)
{
    std::string s;
    char buf[80];
    for (const auto &q : p) {
        snprintf(buf, sizeof buf, "(%.9g, %.9g, %d) ", q.x, q.y, q.kind);
        s += buf;
    }
    return s;
}

// Pairs that cross, lie apart or nest; p_crosspoly against Boost's area
// intersection, p_purecrosspolychk against the intersection of the outlines.
TEST(PolyRef, PolygonCrossingAndContainmentAgreeWithBoost)
{
    std::mt19937 rng(404);
    int cross = 0, apart = 0, nested = 0, purecases = 0;
    while (cross + apart + nested < CASES) {
        double ra = uni(rng, 20, 100), rb = uni(rng, 3, 100);
        double off = uni(rng, 0, ra + rb), dir = uni(rng, 0, 2 * M_PI);
        Poly a = randpoly(rng, 0, 0, ra);
        Poly b = randpoly(rng, off * cos(dir), off * sin(dir), rb);
        if (polytie(a, b))
            continue;
        BLine la = ring(a), lb = ring(b);
        BPoly pa = area(la), pb = area(lb);
        int want = decided(pa, pb);
        int wantpure = decided(la, lb);
        if (want >= 0) {
            int got = p_crosspoly(a.data(), a.size(), b.data(), b.size());
            ASSERT_EQ(got, want) << "A " << dump(a) << "\nB " << dump(b);
            if (!want)
                apart++;
            else if (wantpure == 0)
                nested++;
            else
                cross++;
        }
        if (wantpure >= 0) {
            int got = p_purecrosspolychk(a.data(), a.size(), b.data(), b.size());
            ASSERT_EQ(got, wantpure) << "A " << dump(a) << "\nB " << dump(b);
            purecases++;
        }
    }
    EXPECT_GT(cross, CASES / 10);
    EXPECT_GT(apart, CASES / 10);
    EXPECT_GT(nested, CASES / 20);
    EXPECT_GT(purecases, CASES * 9 / 10);
}

// The kernel takes the best edge or corner within its margins: an arc beats
// a straight edge up to 0.01 farther away, an edge covers points up to 0.01
// beyond a straight edge's ends and up to about 1.5e-4 radians beyond an
// arc's, and a corner is only weighed where no edge covers the point. The
// sign is that of the winner: the side of a covering edge, or of a corner
// (outside at a convex one). The kernel decides convexity with a tolerance
// towards convex, so a corner that turns by less than 0.02 radians may read
// either way. A point is a tie when an edge covering it, or a corner, gives
// (or may give) the other side than the truth within those margins of the
// nearest distance d.
static bool signtie(const Poly &p, const BPt &pt, double d, bool in)
{
    const double near = d + BAND + P_EPS;
    int n = p.size();
    for (int v = 0; v < n; v++) {
        if (p[v].kind != P_CORNER)
            continue;
        BPt a = tangent(p, v, false), b = tangent(p, v, true);
        double turn = atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y());
        bool either = fabs(turn) < 0.02;
        if ((either || (turn > 0) == in) && hypot(pt.x() - p[v].x, pt.y() - p[v].y) <= d + BAND)
            return true;
    }
    for (const TEdge &e : edges(p)) {
        if (e.arc) {
            const Arc &a = e.a;
            double rc = hypot(pt.x() - a.cx, pt.y() - a.cy);
            double r = hypot(a.sx - a.cx, a.sy - a.cy);
            double t0 = atan2(a.sy - a.cy, a.sx - a.cx), t1 = atan2(a.ey - a.cy, a.ex - a.cx);
            double tp = atan2(pt.y() - a.cy, pt.x() - a.cx);
            if (a.cw)
                std::swap(t0, t1);
            double sweep = fmod(t1 - t0 + 4 * M_PI, 2 * M_PI);
            double at = fmod(tp - t0 + 4 * M_PI, 2 * M_PI);
            double slack = 1.5e-4 + BAND / std::max(rc, BAND);
            bool covers = at <= sweep + slack || at >= 2 * M_PI - slack;
            bool side = a.cw ? rc > r : rc < r;
            if (covers && side != in && fabs(rc - r) <= near)
                return true;
        } else {
            double dx = e.s[2] - e.s[0], dy = e.s[3] - e.s[1], len = hypot(dx, dy);
            double along = ((pt.x() - e.s[0]) * dx + (pt.y() - e.s[1]) * dy) / len;
            double perp = (dx * (pt.y() - e.s[1]) - dy * (pt.x() - e.s[0])) / len;
            bool covers = along >= -P_EPS - BAND && along <= len + P_EPS + BAND;
            if (covers && (perp > 0) != in && fabs(perp) <= near)
                return true;
        }
    }
    return false;
}

// Points anywhere in and around random polygons, and points close to their
// outlines (where the arcs, reflex corners and junctions decide the sign).
TEST(PolyRef, SignedDistanceAgreesWithBoost)
{
    std::mt19937 rng(505);
    int checked = 0, inside = 0, ties = 0;
    while (checked < CASES) {
        Poly p = randpoly(rng, 0, 0, uni(rng, 10, 100));
        BLine l = ring(p);
        BPoly pa = area(l);
        ASSERT_EQ(p_polydinit(p.data(), p.size()), 0);
        ASSERT_EQ(p_polyrange(p.data(), p.size()), 0);
        double w = p_polyxmax - p_polyxmin, h = p_polyymax - p_polyymin;
        std::vector<TEdge> arcs;
        for (const TEdge &e : edges(p))
            if (e.arc)
                arcs.push_back(e);
        for (int k = 0; k < 50 && checked < CASES; k++) {
            BPt pt;
            if (k % 4 == 3 && !arcs.empty()) {
                // On (or within 2e-4 radians of) the ray from an arc's centre
                // through one of its ends, where the junctions decide.
                const Arc &a = arcs[rng() % arcs.size()].a;
                bool atend = rng() % 2;
                double ex = atend ? a.ex : a.sx, ey = atend ? a.ey : a.sy;
                double r = hypot(a.sx - a.cx, a.sy - a.cy);
                double t = atan2(ey - a.cy, ex - a.cx) + uni(rng, -2e-4, 2e-4);
                double rho = rng() % 2 ? r + uni(rng, 0, 30) : r * uni(rng, 0.1, 1);
                pt = BPt(a.cx + rho * cos(t), a.cy + rho * sin(t));
            } else if (k % 2) {
                pt = BPt(uni(rng, p_polyxmin - w / 4, p_polyxmax + w / 4),
                         uni(rng, p_polyymin - h / 4, p_polyymax + h / 4));
            } else {
                size_t i = rng() % (l.size() - 1);
                double t = uni(rng, 0, 1), r = uni(rng, 0, 4), a = uni(rng, 0, 2 * M_PI);
                pt = BPt(l[i].x() + t * (l[i + 1].x() - l[i].x()) + r * cos(a),
                         l[i].y() + t * (l[i + 1].y() - l[i].y()) + r * sin(a));
            }
            double d = bg::distance(pt, l);
            if (d <= BAND)
                continue;
            bool in = bg::within(pt, pa);
            if (signtie(p, pt, d, in)) {
                ties++;
                continue;
            }
            double got = p_polydist(pt.x(), pt.y());
            ASSERT_EQ(got < 0, in) << pt.x() << " " << pt.y() << " d " << d << " got " << got
                                   << "\n" << dump(p);
            // The chords lie inside the circle by up to SAG; the kernel may
            // take a candidate up to 0.01 farther than the nearest one, or
            // one covered within its margins and so nearer than the edge.
            double arcslack = 0;
            for (const TEdge &e : edges(p))
                if (e.arc)
                    arcslack = std::max(arcslack, 1.5e-4 * hypot(pt.x() - e.a.cx, pt.y() - e.a.cy));
            EXPECT_GE(fabs(got), d - SAG - P_EPS - arcslack - 1e-4) << pt.x() << " " << pt.y();
            EXPECT_LE(fabs(got), d + P_EPS + SAG + 1e-4) << pt.x() << " " << pt.y();
            checked++;
            inside += in;
        }
        p_polydterm();
    }
    EXPECT_GT(inside, CASES / 5);
    EXPECT_LT(inside, CASES * 4 / 5);
    EXPECT_LT(ties, CASES / 10);
}
