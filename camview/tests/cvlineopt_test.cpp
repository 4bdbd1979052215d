// Line optimiser: the strokes of one D-code and data set rebuilt into long
// strings, arcs and filled polygons, each case checked by its geometry; the
// copper the strokes cover (buffered by half the aperture with GEOS) stays
// the same; other sets and D-codes stay untouched; memory exhaustion leaves
// a consistent model.
#include <gtest/gtest.h>

#include <geos_c.h>
#include <math.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "base/memalloc.h"
#include "base/memlist.h"
#include "camview/cvlineopt.h"
#include "camview/cvmodel.h"
#include "camview/tests/cvfix.h"
#include "layout/geometry/polycalc.h"
#include "placement/tests/cfgeos.h"

using namespace camview;

namespace {

using Pts = std::vector<lay_poly_point>;

const double MM = CV_MM;

lay_poly_point P(double x, double y, int kind = 0)
{
    return lay_poly_point{static_cast<float>(x), static_cast<float>(y),
                          static_cast<unsigned char>(kind)};
}

struct LineOpt : testing::Test {
    void SetUp() override
    {
        cv_fresh();
        for (int d : {10, 11}) {
            aper[d]->shape = CVS_ROUND;
            aper[d]->sizex = aper[d]->sizey = 0.2 * MM;
        }
        ASSERT_EQ(cv_addgbbounds(), 0);     // data set 0
    }
    void TearDown() override { cv_freeall(); }

    // Appends a string of D-code d to the last data set.
    void add(const Pts &p, int d = 10)
    {
        dcode_record *r = aper[d];
        ASSERT_EQ(m_growlist(&r->lines, r->linen, &r->linecap, 10), 0);
        ASSERT_EQ(m_growlist(&r->pcnt, r->pcntn, &r->pcntcap, 10), 0);
        lay_poly_point *q = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * p.size()));
        std::copy(p.begin(), p.end(), q);
        r->lines[r->linen++] = q;
        r->pcnt[r->pcntn++] = static_cast<int>(p.size());
    }
    void seg(double x1, double y1, double x2, double y2, int d = 10)
    {
        add({P(x1, y1), P(x2, y2)}, d);
    }
    // The live strings and the polygons (negative count) of D-code d.
    std::vector<Pts> strings(int d = 10, bool polys = false)
    {
        std::vector<Pts> out;
        dcode_record *r = aper[d];
        for (int i = 0; i < r->linen; i++) {
            int n = r->pcnt[i];
            if (polys ? n < 0 : n >= 2)
                out.push_back(Pts(r->lines[i], r->lines[i] + (n < 0 ? -n : n)));
        }
        return out;
    }
    // Copper of D-code d: strokes buffered by half the aperture, polygons
    // as they are.
    GEOSGeometry *copper(GEOSContextHandle_t h, int d = 10)
    {
        std::vector<GEOSGeometry *> parts;
        double w = aper[d]->sizex;
        for (const Pts &s : strings(d)) {
            GEOSGeometry *l = cg_line(h, s.data(), static_cast<int>(s.size()));
            parts.push_back(GEOSBuffer_r(h, l, w / 2, 16));
            GEOSGeom_destroy_r(h, l);
        }
        for (const Pts &s : strings(d, true))
            parts.push_back(cg_poly(h, s.data(), static_cast<int>(s.size())));
        return cg_union(h, parts);
    }
    // The share of the copper `before` (taken over) that the copper now
    // differs from it by.
    double changed(GEOSContextHandle_t h, GEOSGeometry *before, int d = 10)
    {
        GEOSGeometry *after = copper(h, d);
        GEOSGeometry *diff = GEOSSymDifference_r(h, before, after);
        double ab = 0, ad = 0;
        GEOSArea_r(h, before, &ab);
        GEOSArea_r(h, diff, &ad);
        GEOSGeom_destroy_r(h, before);
        GEOSGeom_destroy_r(h, after);
        GEOSGeom_destroy_r(h, diff);
        return ad / ab;
    }
};

bool near(const lay_poly_point &a, double x, double y, double tol = 0.01)
{
    return fabs(a.x - x) <= tol && fabs(a.y - y) <= tol;
}

// Ends of a string, in either order.
bool runs(const Pts &s, double x1, double y1, double x2, double y2)
{
    return (near(s.front(), x1, y1) && near(s.back(), x2, y2)) ||
           (near(s.front(), x2, y2) && near(s.back(), x1, y1));
}

TEST_F(LineOpt, DuplicatesGoAndStrokesJoin)
{
    // Twice the same way, once each way.
    seg(0, 0, 100, 0);
    seg(0, 0, 100, 0);
    seg(0, 50, 100, 50);
    seg(100, 50, 0, 50);
    ASSERT_EQ(optlines(10, 0), 0);
    std::vector<Pts> s = strings();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].size() + s[1].size(), 4u);

    // a -> b, b -> c, c -> d in every order and direction: one string a .. d.
    const double a[] = {0, 0}, b[] = {100, 0}, c[] = {100, 100}, d[] = {200, 100};
    const double *pts[] = {a, b, c, d};
    int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {2, 0, 1}};
    for (auto &o : orders)
        for (int dir = 0; dir < 8; dir++) {
            SCOPED_TRACE(testing::Message() << o[0] << o[1] << o[2] << " dir " << dir);
            cv_fresh();
            aper[10]->sizex = aper[10]->sizey = 0.2 * MM;
            ASSERT_EQ(cv_addgbbounds(), 0);
            for (int k = 0; k < 3; k++) {
                int i = o[k];
                const double *p = pts[i], *q = pts[i + 1];
                if (dir >> k & 1)
                    std::swap(p, q);
                seg(p[0], p[1], q[0], q[1]);
            }
            ASSERT_EQ(optlines(10, 0), 0);
            s = strings();
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].size(), 4u);
            EXPECT_TRUE(runs(s[0], 0, 0, 200, 100));
        }
}

TEST_F(LineOpt, CollinearPointsAndChordRunsBecomeSegmentsAndArcs)
{
    // Ten collinear segments: one segment.
    for (int k = 0; k < 10; k++)
        seg(k * 50, 20, (k + 1) * 50, 20);
    // A circle of 36 equal chords, radius 2 mm, around (3000, 3000).
    const double r = 2 * MM, cx = 3000, cy = 3000;
    Pts circle;
    for (int k = 0; k <= 36; k++)
        circle.push_back(P(cx + r * cos(k * M_PI / 18), cy + r * sin(k * M_PI / 18)));
    add(circle);
    // Three equal chords with equal turns: one arc; two chords stay.
    Pts three, two;
    for (int k = 0; k < 4; k++)
        three.push_back(P(6000 + r * cos(k * 0.2), 6000 + r * sin(k * 0.2)));
    for (int k = 0; k < 3; k++)
        two.push_back(P(9000 + r * cos(k * 0.2), 9000 + r * sin(k * 0.2)));
    add(three);
    add(two);
    ASSERT_EQ(optlines(10, 0), 0);
    std::vector<Pts> s = strings();
    ASSERT_EQ(s.size(), 4u);
    int seen = 0;
    for (const Pts &p : s) {
        if (near(p.front(), 0, 20) || near(p.back(), 0, 20)) {
            EXPECT_EQ(p.size(), 2u);
            EXPECT_TRUE(runs(p, 0, 20, 500, 20));
            seen |= 1;
        } else if (fabs(p.front().x - cx) < 2 * r && fabs(p.front().y - cy) < 2 * r) {
            // Closed, with arcs, every corner on the circle and every
            // centre at its middle.
            EXPECT_LT(p.size(), 10u);
            EXPECT_TRUE(near(p.front(), p.back().x, p.back().y, 0.02));
            int arcs = 0;
            for (const lay_poly_point &q : p) {
                if (q.kind == 1) {
                    arcs++;
                    EXPECT_NEAR(q.x, cx, 0.5);
                    EXPECT_NEAR(q.y, cy, 0.5);
                } else {
                    EXPECT_NEAR(hypot(q.x - cx, q.y - cy), r, 0.5);
                }
            }
            EXPECT_GE(arcs, 1);
            seen |= 2;
        } else if (p.front().x > 5000 && p.front().x < 8000) {
            ASSERT_EQ(p.size(), 3u);
            EXPECT_EQ(p[1].kind, 1);
            EXPECT_NEAR(p[1].x, 6000, 0.5);
            EXPECT_NEAR(p[1].y, 6000, 0.5);
            seen |= 4;
        } else {
            EXPECT_EQ(p.size(), 3u);
            for (const lay_poly_point &q : p)
                EXPECT_EQ(q.kind, 0);
            seen |= 8;
        }
    }
    EXPECT_EQ(seen, 15);
}

TEST_F(LineOpt, PaintedPadsAndStripeFillsBecomePolygons)
{
    const double w = 0.2 * MM;
    // A square pad painted as three concentric rings, the inner one first.
    for (double half : {0.1 * MM, 0.25 * MM, 0.4 * MM})
        add({P(1000 - half, 1000 - half), P(1000 + half, 1000 - half), P(1000 + half, 1000 + half),
             P(1000 - half, 1000 + half), P(1000 - half, 1000 - half)});
    // A rectangle of vertical strokes 0.1 mm apart, 2 mm high.
    for (int k = 0; k <= 20; k++)
        seg(3000 + k * 0.1 * MM, 3000, 3000 + k * 0.1 * MM, 3000 + 2 * MM);
    // The same across y, strokes from right to left.
    for (int k = 0; k <= 20; k++)
        seg(6000 + 2 * MM, 3000 + k * 0.1 * MM, 6000, 3000 + k * 0.1 * MM);
    cg_ctx g;
    GEOSGeometry *before = copper(g.h);
    ASSERT_EQ(optlines(10, 0), 0);
    EXPECT_EQ(strings().size(), 0u);
    std::vector<Pts> polys = strings(10, true);
    ASSERT_EQ(polys.size(), 3u);
    struct Want {
        double lx, ly, ux, uy;
    } want[] = {
        {1000 - 0.4 * MM - w / 2, 1000 - 0.4 * MM - w / 2, 1000 + 0.4 * MM + w / 2, 1000 + 0.4 * MM + w / 2},
        {3000 - w / 2, 3000 - w / 2, 3000 + 2 * MM + w / 2, 3000 + 2 * MM + w / 2},
        {6000 - w / 2, 3000 - w / 2, 6000 + 2 * MM + w / 2, 3000 + 2 * MM + w / 2},
    };
    for (const Want &b : want) {
        int found = 0;
        for (const Pts &p : polys) {
            ASSERT_EQ(p_polyrange(p.data(), static_cast<int>(p.size())), 0);
            if (fabs(p_polyxmin - b.lx) < 0.5 && fabs(p_polyymin - b.ly) < 0.5 &&
                fabs(p_polyxmax - b.ux) < 0.5 && fabs(p_polyymax - b.uy) < 0.5)
                found++;
        }
        EXPECT_EQ(found, 1) << b.lx << " " << b.ly;
    }
    // The copper stays: the pad's corners round with the aperture, so allow
    // a percent.
    EXPECT_LT(changed(g.h, before), 0.01);
}

// Only strokes that paint an area become filled polygons: a circle drawn as
// one arc string, two frames far apart, drill symbols and a ring wider than
// the pen stay outlines; the copper stays within 0.1 % on each of them and
// on a painted pad beside them.
TEST_F(LineOpt, OutlinesStayOutlines)
{
    const double w = 0.2 * MM;
    auto ring = [&](double cx, double cy, double half) {
        add({P(cx - half, cy - half), P(cx + half, cy - half), P(cx + half, cy + half),
             P(cx - half, cy + half), P(cx - half, cy - half)});
    };
    auto circle = [&](double cx, double cy, double r) {
        add({P(cx + r, cy), P(cx, cy, 1), P(cx - r, cy), P(cx, cy, 1), P(cx + r, cy)});
    };
    struct Case {
        const char *what;
        std::function<void()> draw;
        int polygons;
    } cases[] = {
        {"a circle of two half arcs", [&] { circle(1000, 1000, 2 * MM); }, 0},
        {"a small circle of a drill symbol", [&] { circle(1000, 1000, 0.3 * MM); }, 0},
        {"two frames far apart", [&] { ring(1000, 1000, 5 * MM), ring(1000, 1000, 4 * MM); }, 0},
        {"a drill symbol square with a cross",
         [&] {
             ring(1000, 1000, 0.4 * MM);
             seg(1000 - 0.4 * MM, 1000, 1000 + 0.4 * MM, 1000);
         },
         0},
        {"a ring twice the pen wide", [&] { ring(1000, 1000, w); }, 0},
        {"three rings a painted pad", [&] {
             for (double half : {0.1 * MM, 0.25 * MM, 0.4 * MM})
                 ring(1000, 1000, half);
         }, 1},
        {"a circle the pen fills", [&] { circle(1000, 1000, 0.09 * MM); }, 1},
        {"rings around one circle",
         [&] {
             for (double r : {0.1 * MM, 0.25 * MM, 0.4 * MM})
                 circle(1000, 1000, r);
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cv_freeall();
        SetUp();
        c.draw();
        seg(5000, 5000, 5100, 5000);    // a set of one string stays as it is
        cg_ctx g;
        GEOSGeometry *before = copper(g.h);
        ASSERT_EQ(optlines(10, 0), 0);
        EXPECT_EQ(strings(10, true).size(), static_cast<size_t>(c.polygons));
        EXPECT_LT(changed(g.h, before), 0.001);
    }
}

// A hand-drawn layer of overlapping strokes, traces in pieces and painted
// pads keeps its copper with far fewer strings; D-code 11 and the second
// data set are untouched.
TEST_F(LineOpt, CopperStaysWithFewerStrokesAndOthersAreUntouched)
{
    for (int t = 0; t < 6; t++) {
        double y = 500 + t * 300;
        for (int k = 0; k < 12; k++)            // a trace in twelve pieces, some twice
            seg(500 + k * 100, y + (k % 3) * 40, 600 + k * 100, y + ((k + 1) % 3) * 40);
        seg(500, y, 600, y + 40);
        for (double half : {0.1 * MM, 0.25 * MM})   // a pad at each end
            for (double x : {400.0, 1800.0})
                add({P(x - half, y - half), P(x + half, y - half), P(x + half, y + half),
                     P(x - half, y + half), P(x - half, y - half)});
    }
    seg(0, 0, 10, 10, 11);
    seg(10, 10, 20, 0, 11);
    ASSERT_EQ(cv_addgbbounds(), 0);         // data set 1
    seg(0, 0, 10, 10);
    seg(10, 10, 20, 0);
    cg_ctx g;
    GEOSGeometry *before = copper(g.h);
    size_t strokes = strings().size();
    ASSERT_EQ(optlines(10, 0), 0);
    size_t now = strings().size() + strings(10, true).size();
    EXPECT_LT(now * 4, strokes);
    EXPECT_LT(changed(g.h, before), 0.01);
    EXPECT_EQ(strings(11).size(), 2u);
    dcode_record *r = aper[10];
    for (int i = r->lsetb[1]; i < r->linen; i++)
        EXPECT_EQ(r->pcnt[i], 2);
}

// A plain model of the first two steps: duplicates found by a sort of the
// 2-point strings on their low end, high end and index; then at each point
// its ends, in string order, paired (never the two ends of one string);
// each chain of paired strings becomes one string in the slot of its first:
// an open chain from the free end of its lowest string, a closed one from
// the start of its lowest. A slot is its count and points (count 0 removed,
// negative a polygon).
struct Slot {
    int n;
    Pts p;
};

uint64_t endkey(const lay_poly_point &p)
{
    auto k = [](float f) {
        if (f == 0)
            f = 0;
        uint32_t u;
        memcpy(&u, &f, sizeof u);
        return u & 0x80000000u ? ~u : u | 0x80000000u;
    };
    return static_cast<uint64_t>(k(p.x)) << 32 | k(p.y);
}

void modeljoin(std::vector<Slot> &m)
{
    auto live = [&] {
        std::vector<int> s;
        for (int i = 0; i < static_cast<int>(m.size()); i++)
            if (m[i].n >= 2)
                s.push_back(i);
        return s;
    };
    struct Dup {
        uint64_t lo, hi;
        int i;
    };
    std::vector<Dup> d;
    for (int i : live())
        if (m[i].n == 2) {
            lay_poly_point a = m[i].p[0], b = m[i].p[1];
            if (b.x != a.x ? b.x < a.x : b.y < a.y)
                std::swap(a, b);
            d.push_back({endkey(a), endkey(b), i});
        }
    std::sort(d.begin(), d.end(), [](const Dup &a, const Dup &b) {
        return a.lo != b.lo ? a.lo < b.lo : a.hi != b.hi ? a.hi < b.hi : a.i < b.i;
    });
    for (size_t k = 1; k < d.size(); k++)
        if (d[k - 1].lo == d[k].lo && d[k - 1].hi == d[k].hi)
            m[d[k - 1].i] = Slot{0, {}};

    std::vector<int> s = live();
    int n = static_cast<int>(s.size());
    std::vector<std::pair<uint64_t, int>> ends;
    for (int e = 0; e < 2 * n; e++) {
        const Pts &p = m[s[e >> 1]].p;
        ends.push_back({endkey(e & 1 ? p.back() : p.front()), e});
    }
    std::sort(ends.begin(), ends.end());
    std::vector<int> partner(2 * n, -1);
    for (int g = 0, h; g < 2 * n; g = h) {
        int wait[2], nw = 0;
        for (h = g; h < 2 * n && ends[h].first == ends[g].first; h++) {
            int e = ends[h].second;
            if (nw > 0 && wait[nw - 1] >> 1 != e >> 1) {
                partner[e] = wait[nw - 1];
                partner[wait[--nw]] = e;
            } else if (nw < 2) {
                wait[nw++] = e;
            }
        }
    }
    std::vector<bool> seen(n);
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < n; k++) {
            if (seen[k])
                continue;
            int start = 2 * k;
            if (pass == 0 && partner[2 * k] >= 0) {
                if (partner[2 * k + 1] >= 0)
                    continue;
                start = 2 * k + 1;
            }
            Pts out;
            int pieces = 0;
            for (int e = start;; pieces++) {
                int kk = e >> 1;
                Pts p = m[s[kk]].p;
                if (e & 1) {
                    std::reverse(p.begin(), p.end());
                    for (lay_poly_point &q : p)
                        if (q.kind & 3)
                            q.kind = static_cast<unsigned char>((q.kind & ~3) | (3 - (q.kind & 3)));
                }
                out.insert(out.end(), p.begin() + (pieces ? 1 : 0), p.end());
                seen[kk] = true;
                if (pieces)
                    m[s[kk]] = Slot{0, {}};
                int nx = partner[e ^ 1];
                if (nx < 0 || nx >> 1 == k)
                    break;
                e = nx;
            }
            if (pieces > 0)
                m[s[k]] = Slot{static_cast<int>(out.size()), out};
        }
}

// Slots of D-code 10 from index first on.
std::vector<Slot> slots(int first)
{
    std::vector<Slot> m;
    dcode_record *r = aper[10];
    for (int i = first; i < r->linen; i++) {
        int n = r->pcnt[i];
        m.push_back(Slot{n, n ? Pts(r->lines[i], r->lines[i] + abs(n)) : Pts()});
    }
    return m;
}

bool same(const std::vector<Slot> &a, const std::vector<Slot> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].n != b[i].n || a[i].p.size() != b[i].p.size())
            return false;
        for (size_t k = 0; k < a[i].p.size(); k++) {
            const lay_poly_point &p = a[i].p[k], &q = b[i].p[k];
            if (memcmp(&p.x, &q.x, sizeof p.x) || memcmp(&p.y, &q.y, sizeof p.y) || p.kind != q.kind)
                return false;
        }
    }
    return true;
}

int joincases()
{
    const char *s = getenv("KVB_JOINCASES");
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : 300;
}

// Random strokes on a small grid (so that ends meet often, at stars of many
// ends too), zero-length strokes, a few ends at infinity or NaN, strokes drawn twice either way, longer
// strings with arc centres, removed slots and polygons, 0 and -0: the joins
// leave exactly what the plain model leaves, point for point and slot for
// slot. The strings of the first data set stay as they are.
TEST_F(LineOpt, JoinsAgreeWithAPlainModel)
{
    std::mt19937 rng(4711);
    auto irand = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    for (int c = 0, cases = joincases(); c < cases; c++) {
        SCOPED_TRACE(c);
        cv_freeall();
        SetUp();
        seg(0, 0, 100, 0);
        seg(100, 0, 200, 0);
        ASSERT_EQ(cv_addgbbounds(), 0);
        // Every eighth case large enough to spread over many cells of the
        // grid that the ends are laid out in.
        bool large = c % 8 == 7;
        int first = aper[10]->linen, sx = irand(1, large ? 80 : 20), sy = irand(1, large ? 80 : 20);
        auto pt = [&](int kind = 0) {
            int x = irand(0, sx - 1), y = irand(0, sy - 1);
            float fx = x * 100.0f, fy = y * 100.0f;
            if (x == 0 && rng() % 2)
                fx = -0.0f;
            if (rng() % 500 == 0)
                fy = rng() % 2 ? INFINITY : NAN;
            return lay_poly_point{fx, fy, static_cast<unsigned char>(kind)};
        };
        lay_poly_point hub = pt();
        std::vector<Pts> twos;
        for (int k = 0, n = large ? irand(2000, 8000) : irand(0, 400); k < n; k++) {
            int what = irand(0, 19);
            if (what < 12) {
                Pts p{pt(irand(0, 9) ? 0 : irand(1, 2)), pt()};
                add(p);
                twos.push_back(p);
            } else if (what < 14 && !twos.empty()) {
                Pts p = twos[rng() % twos.size()];
                if (rng() % 2)
                    std::swap(p[0], p[1]);
                add(p);
            } else if (what < 16) {
                add({hub, pt()});
            } else if (what < 18) {
                Pts p;
                for (int j = 0, m = irand(3, 6); j < m; j++)
                    p.push_back(pt(j > 0 && j + 1 < m ? irand(0, 2) : 0));
                if (rng() % 3 == 0)
                    p.back() = p.front();
                add(p);
            } else {
                add({pt(), pt(), pt()});
                dcode_record *r = aper[10];
                if (what == 18) {
                    m_free(r->lines[r->linen - 1]);
                    r->lines[r->linen - 1] = nullptr;
                    r->pcnt[r->linen - 1] = 0;
                } else {
                    r->pcnt[r->linen - 1] = -3;
                }
            }
        }
        std::vector<Slot> want = slots(first);
        modeljoin(want);
        ASSERT_EQ(optjoin(10, 1), 0);
        EXPECT_TRUE(same(slots(first), want));
        EXPECT_EQ(aper[10]->pcnt[0], 2);
        EXPECT_EQ(aper[10]->pcnt[1], 2);
    }
}

// Memory running out at any allocation leaves every string whole: a count
// of points for every held array, no array without a count.
TEST_F(LineOpt, MemoryExhaustionLeavesAConsistentModel)
{
    for (int k = 0; k < 8; k++)
        seg(k * 50, (k % 2) * 30, (k + 1) * 50, ((k + 1) % 2) * 30);
    for (double half : {0.3 * MM, 0.5 * MM})
        add({P(900 - half, 900 - half), P(900 + half, 900 - half), P(900 + half, 900 + half),
             P(900 - half, 900 + half), P(900 - half, 900 - half)});
    bool failed = false, done = false;
    for (long n = 0; n < 200 && !done; n++) {
        SetUp();
        for (int k = 0; k < 8; k++)
            seg(k * 50, (k % 2) * 30, (k + 1) * 50, ((k + 1) % 2) * 30);
        for (double half : {0.3 * MM, 0.5 * MM})
            add({P(900 - half, 900 - half), P(900 + half, 900 - half), P(900 + half, 900 + half),
                 P(900 - half, 900 + half), P(900 - half, 900 - half)});
        m_setfaillimit(n);
        int rc = optlines(10, 0);
        m_setfaillimit(-1);
        if (rc == 0) {
            done = true;
        } else {
            failed = true;
            EXPECT_STREQ(cv_msg, "Nicht genug Speicher!");
        }
        dcode_record *r = aper[10];
        for (int i = 0; i < r->linen; i++) {
            EXPECT_EQ(r->pcnt[i] == 0, r->lines[i] == nullptr) << n << " " << i;
            if (r->pcnt[i] > 0) {
                EXPECT_EQ(r->lines[i][0].kind & CV_FILLED, 0);
            }
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(done);
}

} // namespace
