// Polygon model, transforms, crossings and signed distance: tables of cases.
#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

#include "base/memalloc.h"
#include "layout/geometry/polycalc.h"

using Poly = std::vector<lay_poly_point>;

static lay_poly_point C(double x, double y)
{
    return {static_cast<float>(x), static_cast<float>(y), P_CORNER};
}
static lay_poly_point A(double x, double y)     // centre of a counter-clockwise arc
{
    return {static_cast<float>(x), static_cast<float>(y), P_CCW};
}
static lay_poly_point W(double x, double y)     // centre of a clockwise arc
{
    return {static_cast<float>(x), static_cast<float>(y), P_CW};
}

static Poly square(double x0, double y0, double x1, double y1)
{
    return {C(x0, y0), C(x1, y0), C(x1, y1), C(x0, y1)};
}

static Poly regular(int n, double cx, double cy, double r)
{
    Poly p;
    for (int i = 0; i < n; i++)
        p.push_back(C(cx + r * cos(2 * M_PI * i / n), cy + r * sin(2 * M_PI * i / n)));
    return p;
}

// A circle of two counter-clockwise half arcs.
static Poly circle(double cx, double cy, double r)
{
    return {C(cx - r, cy), A(cx, cy), C(cx + r, cy), A(cx, cy)};
}

// Rectangle 0..100 x 0..50 with kind-1 quarter arcs of radius 10 at the corners.
static Poly roundrect()
{
    return {C(10, 0), C(90, 0), A(90, 10), C(100, 10), C(100, 40), A(90, 40),
            C(90, 50), C(10, 50), A(10, 40), C(0, 40), C(0, 10), A(10, 10)};
}

class Poly_ : public ::testing::Test {
protected:
    void SetUp() override { p_polyreset(); }
    void TearDown() override
    {
        m_setfaillimit(-1);
        p_polyreset();
    }
};

// ---------------------------------------------------------------------------
// Model and transforms

TEST_F(Poly_, AngleClasses)
{
    const struct { double ang; int cls; } cases[] = {
        {0, 0}, {M_PI, 2}, {-M_PI_2, 3}, {5 * M_PI_2, 1}, {-M_PI, 2}, {2 * M_PI, 0},
        {-3 * M_PI_2, 1}, {M_PI_2 + 0.00005, 1}, {M_PI_2 - 0.00005, 1},
        {M_PI_2 + 0.0002, -1}, {0.3, -1}, {1e10, -1}, {-1e10, -1}, {NAN, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ang);
        EXPECT_EQ(p_angclass(c.ang), c.cls);
    }
}

TEST_F(Poly_, BoxCountsTheAxisExtremesThatArcsPass)
{
    const struct { const char *what; Poly p; double xmin, ymin, xmax, ymax; } cases[] = {
        {"corners only", {C(1, 2), C(5, -1), C(3, 7)}, 1, -1, 5, 7},
        {"ccw quarter 0..90 deg", {C(110, 200), A(100, 200), C(100, 210)}, 100, 200, 110, 210},
        {"cw quarter 90..0 deg", {C(100, 210), W(100, 200), C(110, 200)}, 100, 200, 110, 210},
        {"ccw 127..53 deg the long way", {C(-6, 8), A(0, 0), C(6, 8)}, -10, -10, 10, 8},
        {"two half arcs", circle(10, 0, 10), 0, -10, 20, 10},
        {"ccw ends coincide", {C(6, 8), A(0, 0)}, -10, -10, 10, 10},
        {"cw ends coincide", {C(6, 8), W(0, 0)}, -10, -10, 10, 10},
        // Coinciding ends on an axis: the quadrant rules alone would take the
        // start as before the axis and the end as beyond it, a point arc.
        {"ends coincide on the +x axis", {C(10, 0), A(0, 0)}, -10, -10, 10, 10},
        {"ends coincide on the -y axis", {C(0, -10), W(0, 0)}, -10, -10, 10, 10},
        {"centre at index 0", {A(0, 0), C(0, 10), C(-20, 10), C(-20, -10), C(0, -10)},
         -20, -10, 10, 10},
        {"rounded rectangle", roundrect(), 0, 0, 100, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(p_polyrange(c.p.data(), c.p.size()), 0);
        EXPECT_NEAR(p_polyxmin, c.xmin, 1e-4);
        EXPECT_NEAR(p_polyymin, c.ymin, 1e-4);
        EXPECT_NEAR(p_polyxmax, c.xmax, 1e-4);
        EXPECT_NEAR(p_polyymax, c.ymax, 1e-4);
    }
    EXPECT_EQ(p_polyrange(nullptr, 0), -1);
}

TEST_F(Poly_, OffsetMovesTheBufferAndItsBox)
{
    Poly p = {C(0, 0), C(10, 0), A(10, 5), C(10, 10)};
    p_polyl = static_cast<lay_poly_point *>(m_malloc(sizeof(lay_poly_point) * p.size()));
    ASSERT_NE(p_polyl, nullptr);
    for (size_t i = 0; i < p.size(); i++)
        p_polyl[i] = p[i];
    p_polyn = maxpoly = p.size();
    ASSERT_EQ(p_polyrange(p_polyl, p_polyn), 0);
    double x0 = p_polyxmin, y1 = p_polyymax;
    p_addoffpoly(2.5, -4);
    EXPECT_EQ(p_polyl[2].x, 12.5f);             // the centre moves too
    EXPECT_EQ(p_polyl[2].y, 1.0f);
    EXPECT_EQ(p_polyl[2].kind, P_CCW);
    EXPECT_EQ(p_polyl[3].y, 6.0f);
    EXPECT_DOUBLE_EQ(p_polyxmin, x0 + 2.5);
    EXPECT_DOUBLE_EQ(p_polyymax, y1 - 4);
    // p_polyreset (TearDown) frees the buffer.
}

TEST_F(Poly_, RotationUsesTheStaticBufferUpToFiftyPoints)
{
    Poly p50 = regular(50, 0, 0, 100), p51 = regular(51, 0, 0, 100);
    lay_poly_point *r = nullptr;
    ASSERT_EQ(p_rotmirrpoly(&r, p50.data(), 50, 0.3, 0, 0), 0);
    EXPECT_NE(r, p50.data());
    lay_poly_point *stat = r;
    ASSERT_EQ(p_rotmirrpoly(&r, p51.data(), 51, 0.3, 0, 0), 1);
    EXPECT_NE(r, stat);
    EXPECT_NEAR(r[0].x, 100 * cos(0.3), 1e-4);
    EXPECT_NEAR(r[0].y, 100 * sin(0.3), 1e-4);
    m_free(r);

    m_setfaillimit(0);
    EXPECT_EQ(p_rotmirrpoly(&r, p51.data(), 51, 0.3, 0, 0), -2);
    EXPECT_EQ(p_rotmirrpoly(&r, p50.data(), 50, 0.3, 0, 0), 0);
}

TEST_F(Poly_, QuarterTurnsAndMirrorAreExact)
{
    Poly p = {C(1, 0), C(1, 2), A(3, 4), C(5, 6)};
    lay_poly_point *r;
    // No turn, no mirror, no copy: the input itself.
    ASSERT_EQ(p_rotmirrpoly(&r, p.data(), p.size(), 2 * M_PI + 0.00005, 0, 0), 0);
    EXPECT_EQ(r, p.data());
    ASSERT_EQ(p_rotmirrpoly(&r, p.data(), p.size(), 0, 0, 1), 0);
    EXPECT_NE(r, p.data());

    const struct { double ang; float x, y; } turns[] = {
        {M_PI_2, 0, 1}, {M_PI, -1, 0}, {-M_PI_2, 0, -1}, {3 * M_PI_2, 0, -1},
    };
    for (const auto &t : turns) {
        SCOPED_TRACE(t.ang);
        ASSERT_EQ(p_rotmirrpoly(&r, p.data(), p.size(), t.ang, 0, 0), 0);
        EXPECT_EQ(r[0].x, t.x);                 // exactly, no sine or cosine
        EXPECT_EQ(r[0].y, t.y);
    }

    // Mirror: y negated, then points 1..n-1 in reverse order, kinds kept.
    ASSERT_EQ(p_rotmirrpoly(&r, p.data(), p.size(), 0, 1, 0), 0);
    const lay_poly_point want[] = {C(1, 0), C(5, -6), A(3, -4), C(1, -2)};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].x, want[i].x);
        EXPECT_EQ(r[i].y, want[i].y);
        EXPECT_EQ(r[i].kind, want[i].kind);
    }
}

TEST_F(Poly_, MirrorKeepsOrientationAndArcKinds)
{
    Poly rr = roundrect();
    lay_poly_point *r;
    ASSERT_EQ(p_rotmirrpoly(&r, rr.data(), rr.size(), 0.7, 1, 0), 0);
    EXPECT_EQ(p_concavepoly(r, rr.size()), 0);     // still counter-clockwise
    ASSERT_EQ(p_polydinit(r, rr.size()), 0);
    // The centre of the rectangle, (50, 25), mirrored and turned by 0.7.
    double x = 50 * cos(0.7) + 25 * sin(0.7), y = 50 * sin(0.7) - 25 * cos(0.7);
    EXPECT_NEAR(p_polydist(x, y), -25, 1e-3);
    p_polydterm();
}

TEST_F(Poly_, ReversalKeepsPointZero)
{
    Poly p = {C(0, 0), C(1, 0), A(2, 0), C(3, 0), C(4, 0)};
    chgpolyori(p.data(), p.size());
    const float xs[] = {0, 4, 3, 2, 1};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(p[i].x, xs[i]) << i;
    EXPECT_EQ(p[3].kind, P_CCW);                  // kinds stay
    Poly two = {C(0, 0), C(1, 0)};
    chgpolyori(two.data(), 2);
    EXPECT_EQ(two[1].x, 1.0f);
}

TEST_F(Poly_, Concavity)
{
    Poly cw = square(0, 0, 10, 10);
    chgpolyori(cw.data(), cw.size());
    Poly bite = roundrect();
    bite[2] = W(100, 0);                            // a notch instead of a round corner
    const struct { const char *what; Poly p; int concave; } cases[] = {
        {"ccw square", square(0, 0, 10, 10), 0},
        {"cw square", cw, 1},
        {"ccw L shape", {C(0, 0), C(10, 0), C(10, 4), C(4, 4), C(4, 10), C(0, 10)}, 1},
        {"rounded rectangle", roundrect(), 0},
        {"one clockwise arc", bite, 1},
        {"circle of two halves", circle(0, 0, 10), 0},
        {"almost straight corner", {C(0, 0), C(100, 0), C(200, -0.001), C(200, 100)}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(p_concavepoly(c.p.data(), c.p.size()), c.concave);
    }
}

// ---------------------------------------------------------------------------
// Crossings

TEST_F(Poly_, SegmentAgainstSegment)
{
    const struct { const char *what; double s[8]; int n; double x = 0, y = 0; } cases[] = {
        {"cross", {0, 0, 10, 10, 0, 10, 10, 0}, 1, 5, 5},
        {"collinear overlap", {0, 0, 10, 0, 5, 0, 15, 0}, 0, 0, 0},
        {"parallel", {0, 0, 10, 0, 0, 1, 10, 1}, 0, 0, 0},
        // Crossing at (500, 0), but the determinant is 0.008.
        {"nearly parallel", {0, 0, 1000, 0, 0, -0.000004, 1000, 0.000004}, 0, 0, 0},
        {"end to end", {0, 0, 3.25, 7.5, 3.25, 7.5, 10, 1}, 1, 3.25, 7.5},
        {"end to end, seg 2 reversed", {0.75, 1.5, 3.25, 7.5, 10, 1, 3.25, 7.5}, 1, 3.25, 7.5},
        {"common start", {1.5, 2.25, 9, 3, 1.5, 2.25, -4, 6.125}, 1, 1.5, 2.25},
        {"start on end", {1.5, 2.25, 9, 3, -4, 6.125, 1.5, 2.25}, 1, 1.5, 2.25},
        {"T junction", {0, 0, 10, 0, 5, 0, 5, 5}, 1, 5, 0},
        {"lines cross beyond seg 2", {0, 0, 10, 10, 10, 0, 6, 4}, 0, 0, 0},
        {"boxes apart", {0, 0, 1, 1, 2, 2, 3, 0}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double *s = c.s;
        p_crp1x = p_crp1y = -99;
        ASSERT_EQ(p_crsegseg(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]), c.n);
        if (c.n) {
            EXPECT_EQ(p_crp1x, c.x);        // exactly: end points come back as given
            EXPECT_EQ(p_crp1y, c.y);
        }
    }
}

// The crossing points of the last test, as many as it reported.
static void expectpoints(int n, double p1x, double p1y, double p2x, double p2y)
{
    if (n >= 1) {
        EXPECT_NEAR(p_crp1x, p1x, 1e-9);
        EXPECT_NEAR(p_crp1y, p1y, 1e-9);
    }
    if (n == 2) {
        EXPECT_NEAR(p_crp2x, p2x, 1e-9);
        EXPECT_NEAR(p_crp2y, p2y, 1e-9);
    }
}

struct ArcCase {
    const char *what;
    double seg[4];              // x1 y1 x2 y2
    double arc[7];              // start, end, centre, clockwise
    int n;
    double p1x = 0, p1y = 0, p2x = 0, p2y = 0;
};

TEST_F(Poly_, SegmentAgainstArc)
{
    const double h = sqrt(75.0);
    const ArcCase cases[] = {
        {"segment shorter than 0.01", {10, 0, 10.005, 0}, {10, 0, 0, 10, 0, 0, 0}, 0},
        {"quarter arc meets the x axis at its start", {0, 0, 20, 0}, {10, 0, 0, 10, 0, 0, 0},
         1, 10, 0},
        {"same, segment through the centre", {-20, 0, 20, 0}, {10, 0, 0, 10, 0, 0, 0},
         1, 10, 0},
        {"upper half across, two points", {-20, 5, 20, 5}, {10, 0, -10, 0, 0, 0, 0},
         2, -h, 5, h, 5},
        {"upper half as a clockwise arc", {20, 5, -20, 5}, {-10, 0, 10, 0, 0, 0, 1},
         2, h, 5, -h, 5},
        {"lower half misses", {-20, 5, 20, 5}, {-10, 0, 10, 0, 0, 0, 0}, 0},
        {"vertical through the upper half", {0, -20, 0, 20}, {10, 0, -10, 0, 0, 0, 0},
         1, 0, 10},
        {"ends on the line count", {-20, 0, 20, 0}, {10, 0, -10, 0, 0, 0, 0},
         2, -10, 0, 10, 0},
        {"tangent", {-20, 10, 20, 10}, {10, 0, -10, 0, 0, 0, 0}, 1, 0, 10},
        {"tangent within 0.01", {-20, 9.999999, 20, 9.999999}, {10, 0, -10, 0, 0, 0, 0},
         1, 0, 9.999999},
        {"beyond the circle", {-20, 10.02, 20, 10.02}, {10, 0, -10, 0, 0, 0, 0}, 0},
        {"segment ends inside the circle", {0, 5, 20, 5}, {10, 0, -10, 0, 0, 0, 0},
         1, h, 5},
        {"segment inside the circle", {-5, 5, 5, 5}, {10, 0, -10, 0, 0, 0, 0}, 0},
        {"three-quarter arc passes one", {-20, 5, 20, 5}, {0, 10, 10, 0, 0, 0, 0},
         1, -h, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double *s = c.seg, *a = c.arc;
        ASSERT_EQ(p_crsegarc(s[0], s[1], s[2], s[3], a[0], a[1], a[2], a[3], a[4], a[5],
                             static_cast<int>(a[6])), c.n);
        expectpoints(c.n, c.p1x, c.p1y, c.p2x, c.p2y);
    }
}

TEST_F(Poly_, ArcAgainstArc)
{
    const double h = sqrt(75.0);
    const struct {
        const char *what;
        double a[7], b[7];
        int n;
        double p1x = 0, p1y = 0, p2x = 0, p2y = 0;
    } cases[] = {
        {"one centre", {10, 0, -10, 0, 0, 0, 0}, {0, -5, 0, 5, 0, 0, 0}, 0},
        {"circles apart", {10, 0, -10, 0, 0, 0, 0}, {40, 0, 20, 0, 30, 0, 0}, 0},
        {"tangent: two equal points", {0, -10, 0, 10, 0, 0, 0}, {20, 10, 20, -10, 20, 0, 0},
         2, 10, 0, 10, 0},
        {"upper half against left half", {10, 0, -10, 0, 0, 0, 0},
         {10, 10, 10, -10, 10, 0, 0}, 1, 5, h},
        {"right half against left half", {0, -10, 0, 10, 0, 0, 0},
         {10, 10, 10, -10, 10, 0, 0}, 2, 5, -h, 5, h},
        {"the same as clockwise arcs", {0, 10, 0, -10, 0, 0, 1},
         {10, -10, 10, 10, 10, 0, 1}, 2, 5, -h, 5, h},
        {"left half of the first misses", {0, 10, 0, -10, 0, 0, 0},
         {10, 10, 10, -10, 10, 0, 0}, 0},
        {"lower quarter only", {0, -10, 10, 0, 0, 0, 0}, {10, 10, 10, -10, 10, 0, 0},
         1, 5, -h},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double *a = c.a, *b = c.b;
        ASSERT_EQ(p_crarcarc(a[0], a[1], a[2], a[3], a[4], a[5], static_cast<int>(a[6]),
                             b[0], b[1], b[2], b[3], b[4], b[5], static_cast<int>(b[6])),
                  c.n);
        expectpoints(c.n, c.p1x, c.p1y, c.p2x, c.p2y);
    }
}

TEST_F(Poly_, PolygonCrossingAndContainment)
{
    Poly ell = {C(0, 0), C(10, 0), C(10, 4), C(4, 4), C(4, 10), C(0, 10)};
    const struct { const char *what; Poly a, b; int cross, pure; } cases[] = {
        {"small square inside a big one", square(0, 0, 100, 100), square(40, 40, 60, 60), 1, 0},
        {"big one around a small one", square(40, 40, 60, 60), square(0, 0, 100, 100), 1, 0},
        {"apart", square(0, 0, 10, 10), square(20, 0, 30, 10), 0, 0},
        {"edges cross", square(0, 0, 10, 10), square(5, 5, 15, 15), 1, 1},
        {"plus sign: no corner inside", square(0, 4, 10, 6), square(4, 0, 6, 10), 1, 1},
        {"corners touch", square(0, 0, 10, 10), square(10, 10, 20, 20), 1, 1},
        {"boxes overlap, outlines apart", ell, square(6, 6, 9, 9), 0, 0},
        {"square over an arc", circle(0, 0, 10), square(8, -1, 12, 1), 1, 1},
        {"square beside an arc, inside its box", circle(0, 0, 10), square(8, 8, 9, 9), 0, 0},
        {"circle inside a circle", circle(0, 0, 10), circle(1, 0, 5), 1, 0},
        {"tangent circles", circle(0, 0, 10), circle(20, 0, 10), 1, 1},
        {"big polygon crosses a small one", regular(60, 0, 0, 50), square(45, -5, 55, 5), 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(p_crosspoly(c.a.data(), c.a.size(), c.b.data(), c.b.size()), c.cross);
        EXPECT_EQ(p_purecrosspolychk(c.a.data(), c.a.size(), c.b.data(), c.b.size()), c.pure);
    }
    Poly sq = square(0, 0, 10, 10), seg = {C(5, -5), C(5, 15)};
    EXPECT_EQ(p_crosspoly(sq.data(), 4, nullptr, 0), -1);
    EXPECT_EQ(p_purecrosspolychk(nullptr, 0, sq.data(), 4), -1);
    EXPECT_EQ(p_crosspoly(sq.data(), 4, seg.data(), 2), -1);      // no table of 2 points
    EXPECT_EQ(p_purecrosspolychk(sq.data(), 4, seg.data(), 2), 1);
    Poly big = regular(60, 0, 0, 50);
    m_setfaillimit(0);
    EXPECT_EQ(p_crosspoly(big.data(), big.size(), sq.data(), 4), -2);
}

// ---------------------------------------------------------------------------
// Signed distance

TEST_F(Poly_, SignedDistance)
{
    Poly unit = square(0, 0, 1, 1);
    // A 10 x 10 square with a bite of radius 2 into its top edge.
    Poly bitten = {C(0, 0), C(10, 0), C(10, 10), C(7, 10), W(5, 10), C(3, 10), C(0, 10)};
    Poly ell = {C(0, 0), C(10, 0), C(10, 4), C(4, 4), C(4, 10), C(0, 10)};
    const double r2 = sqrt(2.0);
    const struct { const char *what; Poly p; double x, y, d; } cases[] = {
        {"centre of the unit square", unit, 0.5, 0.5, -0.5},
        {"one beyond an edge", unit, 2, 0.5, 1},
        {"diagonally beyond a corner", unit, 2, 2, r2},
        {"on an edge", unit, 1, 0.3, 0},
        {"inside the bite", bitten, 5, 9, 1},
        {"under the bite", bitten, 5, 7.5, -0.5},
        {"beside the bite", bitten, 1.5, 9, -1},
        {"just outside a circle", circle(0, 0, 10), 0, 10.5, 0.5},
        {"inside a circle", circle(0, 0, 10), 3, 4, -5},
        {"centre of a circle", circle(0, 0, 10), 0, 0, -10},
        {"beyond a rounded corner", roundrect(), 103, 53, 13 * r2 - 10},
        {"inside a rounded corner", roundrect(), 95, 45, 5 * r2 - 10},
        {"in the notch of an L", ell, 5, 5, 1},
        {"by the reflex corner, inside", ell, 3, 3, -r2},
        {"in the notch, diagonal", ell, 7, 7, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(p_polydinit(c.p.data(), c.p.size()), 0);
        EXPECT_NEAR(p_polydist(c.x, c.y), c.d, 1e-6);
        p_polydterm();
    }
    EXPECT_EQ(p_polydist(0.5, 0.5), 0);            // no table
}

// A straight edge meets a counter-clockwise arc at V = (0, 0): the arc runs
// round (0, 100) from V to (100, 100), the edge arrives from (44.94, 21.92),
// 26 degrees off the arc's direction (a sharp convex corner).
static Poly sharpjunction()
{
    return {C(0, 0), A(0, 100), C(100, 100), C(44.94, 21.92)};
}

// The same arc with an edge arriving from below right at 60 degrees to it: an
// interior angle of 300 degrees at V, so the ray from the centre through V
// runs on into the interior.
static Poly widejunction()
{
    return {C(0, 0), A(0, 10), C(-10, 10), C(-10, -40), C(23.09, -40)};
}

// On the ray from the arc's centre through the corner of a sharp junction,
// beyond the circle, a point is outside at any distance. The junction flag
// that makes such a point count as inside belongs only to corners where
// that ray runs into the polygon (an interior angle of 270 degrees or more);
// set at the sharp corner as well, it made (0, -5) read -5.
TEST_F(Poly_, JunctionFlagOnlyWhereTheRayRunsInside)
{
    Poly sharp = sharpjunction(), wide = widejunction();
    ASSERT_EQ(p_polydinit(sharp.data(), sharp.size()), 0);
    EXPECT_EQ(pdistl[pdistn - 1].vx, 0);           // V is the last entry
    EXPECT_EQ(pdistl[pdistn - 1].junction, 0);
    EXPECT_EQ(pdistl[pdistn - 1].reflex, 0);
    for (double y : {-5.0, -50.0, -1000.0}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(p_polydist(0, y), -y, 1e-9);
        EXPECT_GT(p_polydist(0.001, y), 0);
    }
    p_polydterm();
    ASSERT_EQ(p_polydinit(wide.data(), wide.size()), 0);
    EXPECT_EQ(pdistl[pdistn - 1].vx, 0);
    EXPECT_EQ(pdistl[pdistn - 1].junction, 1);
    EXPECT_EQ(pdistl[pdistn - 1].reflex, 1);
    EXPECT_NEAR(p_polydist(0, -5), -2.5, 1e-3);     // the edge from below is nearer
    EXPECT_NEAR(p_polydist(0, 5), -5, 1e-9);
    p_polydterm();
}

TEST_F(Poly_, ClockwiseListReversesEverySign)
{
    Poly cw = roundrect();
    chgpolyori(cw.data(), cw.size());
    for (auto &p : cw)
        if (p.kind)
            p.kind = 3 - p.kind;
    ASSERT_EQ(p_polydinit(cw.data(), cw.size()), 0);
    EXPECT_GT(p_polydist(50, 25), 0);
    EXPECT_LT(p_polydist(150, 25), 0);
    EXPECT_LT(p_polydist(-50, -50), 0);
    p_polydterm();
}

TEST_F(Poly_, TableBuffersAndOwnership)
{
    Poly small = square(0, 0, 10, 10), big = regular(51, 0, 0, 100), line = {C(0, 0), C(1, 1)};
    EXPECT_EQ(p_polydinit(line.data(), 2), -1);
    EXPECT_EQ(p_polydget(), nullptr);               // no table

    ASSERT_EQ(p_polydinit(small.data(), 4), 0);
    EXPECT_EQ(pdiststat, 1);                        // static buffer
    pdist_entry *stat = pdistl;
    pdist_handle *hs = p_polydget();                // copied to the heap
    ASSERT_NE(hs, nullptr);
    EXPECT_NE(hs->entries, stat);
    EXPECT_EQ(hs->count, 4);
    EXPECT_EQ(pdistn, 0);

    ASSERT_EQ(p_polydinit(big.data(), big.size()), 0);
    EXPECT_EQ(pdiststat, 0);                        // allocated
    pdist_entry *block = pdistl;
    pdist_handle *hb = p_polydget();                // handed over, not copied
    ASSERT_NE(hb, nullptr);
    EXPECT_EQ(hb->entries, block);
    EXPECT_EQ(hb->count, 51);
    EXPECT_EQ(pdistn, 0);
    EXPECT_EQ(pdiststat, 1);

    // Switch between the two; terminating an installed table leaves it to
    // its handle (a double free would show under the address sanitiser).
    p_polydput(hb);
    EXPECT_NEAR(p_polydist(0, 0), -100 * cos(M_PI / 51), 1e-3);
    p_polydput(hs);
    EXPECT_NEAR(p_polydist(5, 5), -5, 1e-9);
    p_polydterm();
    p_polydput(hb);
    EXPECT_NEAR(p_polydist(200, 0), 100, 1e-3);
    p_polydfree(hs);
    p_polydterm();
    p_polydfree(hb);

    m_setfaillimit(0);
    EXPECT_EQ(p_polydinit(big.data(), big.size()), -2);
    EXPECT_EQ(p_polydinit(small.data(), 4), 0);     // small tables need no memory
    EXPECT_EQ(p_polydget(), nullptr);               // memory short: the table stays
    EXPECT_EQ(pdistn, 4);
    p_polydterm();
}

// A table installed from a handle stays the handle's: detaching it again
// gives a copy (two handles on one block would free it twice), and freeing
// the handle leaves the module without a table instead of a dangling one.
TEST_F(Poly_, InstalledHandleIsNeverSharedOrLeftDangling)
{
    Poly big = regular(60, 0, 0, 100);
    ASSERT_EQ(p_polydinit(big.data(), big.size()), 0);
    pdist_handle *h1 = p_polydget();
    ASSERT_NE(h1, nullptr);
    p_polydput(h1);
    pdist_handle *h2 = p_polydget();
    ASSERT_NE(h2, nullptr);
    EXPECT_NE(h2->entries, h1->entries);
    EXPECT_EQ(h2->count, h1->count);
    p_polydfree(h2);

    p_polydput(h1);
    p_polydfree(h1);
    EXPECT_EQ(pdistn, 0);
    EXPECT_EQ(p_polydist(0, 0), 0);
    p_polydput(nullptr);
    EXPECT_EQ(pdistn, 0);
}

// The crossing test builds tables of its own; a table the caller prepared
// stays current and unchanged, whether it sits in the static buffer or not.
TEST_F(Poly_, CrossingLeavesTheCallersTableAlone)
{
    Poly mine[] = {square(0, 0, 10, 10), regular(70, 0, 0, 10)};
    Poly a = regular(55, 0, 0, 50), b = square(-5, -5, 5, 5), c = square(40, -5, 60, 5);
    for (const Poly &m : mine) {
        ASSERT_EQ(p_polydinit(m.data(), m.size()), 0);
        pdist_entry *l = pdistl;
        int n = pdistn, st = pdiststat;
        double before = p_polydist(3, 4);
        EXPECT_EQ(p_crosspoly(a.data(), a.size(), b.data(), b.size()), 1);
        EXPECT_EQ(p_crosspoly(b.data(), b.size(), c.data(), c.size()), 0);
        EXPECT_EQ(p_crosspoly(c.data(), c.size(), a.data(), a.size()), 1);
        EXPECT_EQ(pdistl, l);
        EXPECT_EQ(pdistn, n);
        EXPECT_EQ(pdiststat, st);
        EXPECT_EQ(p_polydist(3, 4), before);
        p_polydterm();
    }
}

TEST_F(Poly_, PrivateTableMatchesTheCurrentOne)
{
    Poly rr = roundrect();
    pdist_table t;
    ASSERT_EQ(p_tabdinit(&t, rr.data(), rr.size()), 0);
    ASSERT_EQ(p_polydinit(rr.data(), rr.size()), 0);
    for (double x = -20; x <= 120; x += 7.3)
        for (double y = -20; y <= 70; y += 6.1)
            ASSERT_EQ(p_tabdist(&t, x, y), p_polydist(x, y)) << x << " " << y;
    p_tabdterm(&t);
    p_polydterm();
    Poly line = {C(0, 0), C(1, 1)};
    EXPECT_EQ(p_tabdinit(&t, line.data(), 2), -1);
    EXPECT_EQ(p_tabdist(&t, 0, 0), 0);
}
