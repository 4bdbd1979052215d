// Expansion and polygon distance against Boost.Geometry on random polygons
// with arcs. The reference sees every arc cut into chords whose sagitta is at
// most SAG, so its answers differ from the exact ones by that much at most.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <random>
#include <vector>

// The reference library's buffer code trips GCC 12's uninitialised-value
// analysis inside its own headers; that is not this project's code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polyext.h"
#include "layout/tests/polytest.h"

namespace bg = boost::geometry;

namespace {

typedef bg::model::d2::point_xy<double> BPt;
typedef bg::model::polygon<BPt, false, true> BPoly;     // counter-clockwise, closed
typedef bg::model::multi_polygon<BPoly> BMulti;

const double SAG = 0.002;       // largest chord sagitta of the reference
const int CIRCLEPTS = 1440;     // points of a full round join in the reference

// Arc from corner s to corner e around c (kind 1 or 2) as chord points,
// s included, e excluded.
void chordarc(std::vector<BPt> &out, const lay_poly_point &s, const lay_poly_point &e,
              const lay_poly_point &c)
{
    double r = hypot(s.x - c.x, s.y - c.y);
    double a0 = atan2(s.y - c.y, s.x - c.x), a1 = atan2(e.y - c.y, e.x - c.x);
    double sweep = c.kind == 1 ? a1 - a0 : a0 - a1;
    while (sweep <= 1e-12)
        sweep += 2 * M_PI;
    while (sweep > 2 * M_PI)
        sweep -= 2 * M_PI;
    if (c.kind != 1)
        sweep = -sweep;
    // chord angle with sagitta SAG: r (1 - cos(t/2)) = SAG
    double step = 2 * acos(fmax(-1.0, 1 - SAG / r));
    int n = static_cast<int>(ceil(fabs(sweep) / step));
    if (n < 1)
        n = 1;
    for (int k = 0; k < n; k++) {
        double a = a0 + sweep * k / n;
        out.push_back(BPt(c.x + r * cos(a), c.y + r * sin(a)));
    }
}

BPoly chorded(const lay_poly_point *p, int n)
{
    std::vector<BPt> pts;
    for (int i = 0; i < n; i++) {
        if (p[i].kind != 0)
            continue;
        int j = (i + 1) % n;
        if (p[j].kind == 0)
            pts.push_back(BPt(p[i].x, p[i].y));
        else
            chordarc(pts, p[i], p[(j + 1) % n], p[j]);
    }
    BPoly poly;
    for (const auto &q : pts)
        bg::append(poly.outer(), q);
    bg::append(poly.outer(), pts.front());
    return poly;
}

// Direction of travel at corner v along the edge that arrives there (in) or
// leaves it (out); an arc's direction is its tangent.
void tangent(const Pts &p, int v, int out, double *tx, double *ty)
{
    int n = static_cast<int>(p.size());
    int c = out ? (v + 1) % n : (v + n - 1) % n;
    if (p[c].kind == 0) {
        double dx = p[c].x - p[v].x, dy = p[c].y - p[v].y;
        if (!out)
            dx = -dx, dy = -dy;
        double l = hypot(dx, dy);
        *tx = dx / l;
        *ty = dy / l;
        return;
    }
    double rx = p[v].x - p[c].x, ry = p[v].y - p[c].y, l = hypot(rx, ry);
    double sense = p[c].kind == 1 ? 1 : -1;
    *tx = -ry / l * sense;
    *ty = rx / l * sense;
}

// A corner where the outline turns straight back (a spike whose sides touch
// at its tip) leaves the side of a point beside the tip undecided.
int hascusp(const Pts &p)
{
    for (int v = 0; v < static_cast<int>(p.size()); v++) {
        if (p[v].kind != 0)
            continue;
        double ix, iy, ox, oy;
        tangent(p, v, 0, &ix, &iy);
        tangent(p, v, 1, &ox, &oy);
        if (ix * ox + iy * oy < -cos(5 * M_PI / 180))
            return 1;
    }
    return 0;
}

// An arc that the expansion by d removes: a notch (clockwise arc) of radius
// up to d / 0.98.
int collapses(const Pts &p, double d)
{
    int n = static_cast<int>(p.size());
    for (int i = 0; i < n; i++) {
        if (p[i].kind != 2)
            continue;
        const auto &a = p[(i + n - 1) % n], &b = p[(i + 1) % n];
        double r = fmin(hypot(a.x - p[i].x, a.y - p[i].y), hypot(b.x - p[i].x, b.y - p[i].y));
        if (d >= 0.98 * r)
            return 1;
    }
    return 0;
}

// A random normalised polygon around (cx, cy): a star of nc corners at
// distances R/2 to R, with some edges replaced by arcs that bulge out or cut
// a notch in.
Pts randpoly(std::mt19937 &rng, double cx, double cy, double R, int nc, double arcprob)
{
    std::uniform_real_distribution<double> u(0, 1);
    for (;;) {
        std::vector<double> vx(nc), vy(nc);
        for (int i = 0; i < nc; i++) {
            double a = 2 * M_PI * (i + 0.7 * u(rng)) / nc, r = R * (0.5 + 0.5 * u(rng));
            vx[i] = cx + r * cos(a);
            vy[i] = cy + r * sin(a);
        }
        p_clearpoly();
        for (int i = 0; i < nc; i++) {
            p_storepoly(vx[i], vy[i], 0);
            if (u(rng) >= arcprob)
                continue;
            int k = (i + 1) % nc;
            double dx = vx[k] - vx[i], dy = vy[k] - vy[i], c = hypot(dx, dy);
            double ox = dy / c, oy = -dx / c;   // outward normal
            double mx = (vx[i] + vx[k]) / 2, my = (vy[i] + vy[k]) / 2;
            int bulge = u(rng) < 0.6;
            double h = c * (bulge ? 0.05 + 0.55 * u(rng) : 0.05 + 0.35 * u(rng));
            double ra = (c * c / 4 + h * h) / (2 * h);
            if (bulge)
                p_storepoly(mx + (h - ra) * ox, my + (h - ra) * oy, 1);
            else
                p_storepoly(mx + (ra - h) * ox, my + (ra - h) * oy, 2);
        }
        if (p_termpoly() == 0) {
            Pts p(p_polyl, p_polyl + p_polyn);
            if (!hascusp(p))
                return p;
        }
    }
}

}  // namespace

// Growing by d with corner arcs is the Minkowski sum with a disc of radius
// d: the reference buffer with round joins. Both outlines must lie within
// 0.01 (plus the chord error) of each other, the areas within 0.5 %, and the
// expansion's own containment check must have passed. Where a notch narrower
// than d disappears, the moved neighbours are joined without regard to the
// notch's corners; the check may then reject the result (-1), and that is
// the only failure allowed. The distance stays below the shortest straight
// edge: at shorter edges corners are mitred where the mitre reaches no
// farther than d + 0.01 from the moved edge, which the buffer does not do.
TEST(PolygonExpansionReference, AgreesWithRoundBuffer)
{
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<double> u(0, 1);
    bg::strategy::buffer::join_round join(CIRCLEPTS);
    bg::strategy::buffer::end_round end(CIRCLEPTS);
    bg::strategy::buffer::point_circle circ(CIRCLEPTS);
    bg::strategy::buffer::side_straight side;
    const double tol = 0.01 + 2 * SAG;
    int failed = 0, rejected = 0, collapsed = 0;
    double worstarea = 0, worstout = 0;
    for (int round = 0; round < 1000; round++) {
        double R = 20 + 80 * u(rng);
        Pts p = randpoly(rng, 1000 * (u(rng) - 0.5), 1000 * (u(rng) - 0.5), R,
                         3 + static_cast<int>(u(rng) * 10), 0.4);
        double d = R * (0.01 + 0.14 * u(rng));
        for (int i = 0; i < static_cast<int>(p.size()); i++) {
            const auto &a = p[i], &b = p[(i + 1) % p.size()];
            if (a.kind == 0 && b.kind == 0)
                d = fmin(d, 0.9 * hypot(b.x - a.x, b.y - a.y));
        }
        SCOPED_TRACE(testing::Message() << "round " << round << " d " << d);

        lay_poly_point *e;
        int en;
        int rc = pe_expredpoly(&e, &en, p.data(), static_cast<int>(p.size()), d, 1, PE_CHKFULL);
        int gone = collapses(p, d);
        collapsed += gone;
        if (rc != 0) {
            if (gone && rc == -1) {
                rejected++;
                continue;
            }
            failed++;
            ADD_FAILURE() << "expansion failed: " << rc;
            continue;
        }
        BMulti ref;
        bg::buffer(chorded(p.data(), static_cast<int>(p.size())), ref,
                   bg::strategy::buffer::distance_symmetric<double>(d), side, join, end, circ);
        ASSERT_EQ(ref.size(), 1u);

        double ours = bg::area(chorded(e, en)), theirs = bg::area(ref);
        double rel = fabs(ours - theirs) / theirs;
        worstarea = fmax(worstarea, rel);
        EXPECT_LT(rel, 0.005);

        // every reference point lies on our outline
        ASSERT_EQ(p_polydinit(e, en), 0);
        for (const auto &q : ref[0].outer()) {
            double s = fabs(p_polydist(q.x(), q.y()));
            worstout = fmax(worstout, s);
            if (s > tol) {
                ADD_FAILURE() << "reference point " << q.x() << "," << q.y() << " off by " << s;
                break;
            }
        }
        p_polydterm();
        // every corner of ours lies on the reference outline
        bg::model::linestring<BPt> ring(ref[0].outer().begin(), ref[0].outer().end());
        for (int i = 0; i < en; i++) {
            if (e[i].kind != 0)
                continue;
            double s = bg::distance(BPt(e[i].x, e[i].y), ring);
            worstout = fmax(worstout, s);
            if (s > tol) {
                ADD_FAILURE() << "corner " << i << " off by " << s;
                break;
            }
        }
        m_free(e);
    }
    EXPECT_EQ(failed, 0);
    EXPECT_LT(collapsed, 200);          // most cases move every arc
    EXPECT_LE(rejected, collapsed);
    RecordProperty("worst_area_ratio", testing::PrintToString(worstarea));
    RecordProperty("worst_outline_offset", testing::PrintToString(worstout));
    RecordProperty("rejected_after_collapse", rejected);
    printf("expansion vs buffer: worst area ratio %.2e, worst outline offset %.4f, "
           "%d of %d with a vanished notch rejected by the check\n",
           worstarea, worstout, rejected, collapsed);
}

// The smallest distance between two outlines, 0 when they cross or one lies
// inside the other; pairs within 0.05 of touching are ties and skipped.
TEST(PolygonDistanceReference, AgreesOnRandomPairs)
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> u(0, 1);
    const double tol = 0.01 + 2 * SAG;
    int compared = 0, apart = 0;
    for (int round = 0; round < 10000; round++) {
        double ra = 10 + 40 * u(rng), rb = 10 + 40 * u(rng);
        Pts a = randpoly(rng, 0, 0, ra, 3 + static_cast<int>(u(rng) * 6), 0.4);
        double rho = (ra + rb) * 1.6 * u(rng), phi = 2 * M_PI * u(rng);
        Pts b = randpoly(rng, rho * cos(phi), rho * sin(phi), rb,
                         3 + static_cast<int>(u(rng) * 6), 0.4);
        BPoly ba = chorded(a.data(), static_cast<int>(a.size()));
        BPoly bb = chorded(b.data(), static_cast<int>(b.size()));
        double theirs = bg::distance(ba, bb);
        if (theirs > 0 && theirs < 0.05)
            continue;
        double ours = -1;
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_EQ(pe_minpolypolydist(a.data(), static_cast<int>(a.size()), b.data(),
                                     static_cast<int>(b.size()), &ours),
                  0);
        compared++;
        if (theirs > 0)
            apart++;
        ASSERT_NEAR(ours, theirs, tol);
    }
    EXPECT_GT(compared, 9500);
    EXPECT_GT(apart, 3000);
    EXPECT_LT(apart, compared - 2000);
}
