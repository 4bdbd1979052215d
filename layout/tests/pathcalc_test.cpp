// Widened path segments: stadium and arc band outlines, segment distance and
// the overlap tests of widened segments against polygons and each other.
#include <gtest/gtest.h>

#include <math.h>

#include "layout/geometry/pathcalc.h"
#include "layout/geometry/polybuf.h"
#include "layout/tests/polytest.h"

namespace {

// The outline goes through the polygon closing unchanged: it is already a
// normalised, counter-clockwise polygon.
void expect_normalised(const lay_poly_point *o, int n)
{
    p_clearpoly();
    for (int i = 0; i < n; i++)
        ASSERT_EQ(p_storepoly(o[i].x, o[i].y, o[i].kind), 0);
    ASSERT_EQ(p_termpoly(), 0);
    expect_pts(p_polyl, p_polyn, Pts(o, o + n), 1e-3);
    p_clearpoly();
}

Pts square(double x0, double y0, double s)
{
    return {pt(x0, y0), pt(x0 + s, y0), pt(x0 + s, y0 + s), pt(x0, y0 + s)};
}

}  // namespace

TEST(WidenedSegment, StadiumRunsCounterClockwiseWithCapCentres)
{
    lay_poly_point *o;
    int n;
    ASSERT_EQ(pa_widelpoly(0, 0, 100, 0, 10, &o, &n), 0);
    expect_pts(o, n, {pt(0, -5), pt(100, -5), pt(100, 0, 1), pt(100, 5), pt(0, 5), pt(0, 0, 1)});
    expect_normalised(o, n);
}

TEST(WidenedSegment, FortyFiveDegreesUsesTheFixedFactor)
{
    // the normal is scaled by 5 / 141.4, not 5 / 141.421...
    lay_poly_point *o;
    int n;
    pa_widelpoly(0, 0, 100, 100, 10, &o, &n);
    ASSERT_EQ(n, 6);
    double f = 100 * 5 / 141.4;
    EXPECT_FLOAT_EQ(o[0].x, static_cast<float>(f));
    EXPECT_FLOAT_EQ(o[0].y, static_cast<float>(-f));
    EXPECT_GT(fabs(o[0].x - 100 * 5 / sqrt(20000.0)), 1e-4);
}

TEST(WidenedSegment, ShortSegmentHasNoOutline)
{
    lay_poly_point *o;
    int n = -1;
    pa_widelpoly(0, 0, 0.005, 0, 10, &o, &n);
    EXPECT_EQ(n, 0);
    // even inside a polygon a degenerate segment meets nothing
    Pts sq = square(-50, -50, 100);
    EXPECT_EQ(p_crlinepoly(sq.data(), 4, 0, 0, 0.005, 0, 10), 0);
    EXPECT_EQ(p_crlinepoly(sq.data(), 4, 0, 0, 5, 0, 10), 1);
}

TEST(WidenedSegment, ArcBandOfQuarterArcs)
{
    lay_poly_point *o;
    int n;
    // counter-clockwise quarter of radius 10 around the origin, width 2
    pa_widearcpoly(10, 0, 0, 10, 0, 0, 0, 2, &o, &n);
    expect_pts(o, n, {pt(11, 0), pt(0, 0, 1), pt(0, 11), pt(0, 10, 1), pt(0, 9), pt(0, 0, 2),
                      pt(9, 0), pt(10, 0, 1)});
    expect_normalised(o, n);
    // the clockwise quarter starts on the inner side
    pa_widearcpoly(0, 10, 10, 0, 0, 0, 1, 2, &o, &n);
    expect_pts(o, n, {pt(0, 9), pt(0, 0, 2), pt(9, 0), pt(10, 0, 1), pt(11, 0), pt(0, 0, 1),
                      pt(0, 11), pt(0, 10, 1)});
    expect_normalised(o, n);
    // no band for a radius within 0.01
    pa_widearcpoly(0.005, 0, 0, 0.005, 0, 0, 0, 2, &o, &n);
    EXPECT_EQ(n, 0);
}

TEST(WidenedSegment, ArcEndOffsetScaledByStartRadius)
{
    lay_poly_point *o;
    int n;
    // the end lies at 12 from the centre, the start at 10
    pa_widearcpoly(10, 0, 0, 12, 0, 0, 0, 2, &o, &n);
    ASSERT_EQ(n, 8);
    EXPECT_NEAR(o[2].y, 13.2, 1e-5);
    EXPECT_NEAR(o[4].y, 10.8, 1e-5);
}

TEST(WidenedSegment, PathSegmentsByIndex)
{
    // straight from (0,0) to (10,0), then a counter-clockwise half arc to (30,0)
    Pts path = {pt(0, 0), pt(10, 0), pt(20, 0, 2), pt(30, 0)};
    lay_poly_point *o;
    int n;
    pa_psegpoly(path.data(), 4, 0, 2, &o, &n);
    EXPECT_EQ(n, 6);
    pa_psegpoly(path.data(), 4, 1, 2, &o, &n);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(o[1].kind, 2);  // clockwise arc
    const int none[] = {2, 3, -1, 4};  // on a centre, last point, outside
    for (int idx : none) {
        SCOPED_TRACE(idx);
        pa_psegpoly(path.data(), 4, idx, 2, &o, &n);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(pa_crpathpath(path.data(), 4, idx, 2, path.data(), 4, 0, 2), 0);
    }
}

TEST(WidenedSegment, PathAgainstPolygon)
{
    Pts sq = square(0, 0, 10);
    // straight to (-12, 10), then a clockwise half arc of radius 10 whose
    // rightmost point is (-2, 0)
    Pts path = {pt(-20, 10), pt(-12, 10), pt(-12, 0, 2), pt(-12, -10)};
    const struct { int idx; double w; int want; } cases[] = {
        {0, 2, 0},  {0, 26, 1},     // the cap reaches past x = 0
        {1, 2, 0},  {1, 6, 1},      // the outer arc reaches x = 1
        {2, 99, 0},                 // index on a centre
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.idx << " " << c.w);
        EXPECT_EQ(pa_crpathpoly(sq.data(), 4, path.data(), 4, c.idx, c.w), c.want);
    }
    // an arc of radius 0 has no band
    Pts degen = {pt(0, 20), pt(0, 20, 1), pt(0, 20)};
    EXPECT_EQ(pa_crpathpoly(sq.data(), 4, degen.data(), 3, 0, 2), -1);
    // a band wholly inside the polygon counts
    Pts inner = {pt(4, 5), pt(5, 5, 1), pt(6, 5)};
    EXPECT_EQ(pa_crpathpoly(sq.data(), 4, inner.data(), 3, 0, 1), 1);
}

TEST(WidenedSegment, StraightSegmentsByDistance)
{
    const struct {
        double x1, y1, x2, y2, w1, x3, y3, x4, y4, w2;
        int want;
    } cases[] = {
        {0, 0, 100, 0, 6, 0, 10, 100, 10, 14, 0},       // touching exactly
        {0, 0, 100, 0, 6, 0, 10, 100, 10, 14.01, 1},    // just overlapping
        {0, -10, 0, 10, 0, -10, 0, 10, 0, 0, 1},        // crossing centre lines
        {0, 0, 10, 0, 2, 20, 0, 30, 0, 2, 0},           // collinear, apart
        {0, 0, 10, 0, 2, 11.5, 0, 30, 0, 2, 1},         // collinear, ends close
        {0, 0, 10, 10, 1, 20, 0, 10.5, 9.5, 0, 0},      // end near a corner
        {0, 0, 10, 10, 2, 20, 0, 10.5, 9.5, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << " " << c.w1 << " " << c.x3 << " " << c.w2);
        EXPECT_EQ(p_crlineline(c.x1, c.y1, c.x2, c.y2, c.w1, c.x3, c.y3, c.x4, c.y4, c.w2), c.want);
        EXPECT_EQ(p_crlineline(c.x3, c.y3, c.x4, c.y4, c.w2, c.x1, c.y1, c.x2, c.y2, c.w1), c.want);
    }
}

TEST(WidenedSegment, PathAgainstPathIsSymmetric)
{
    Pts straight = {pt(0, 0), pt(0, 30)};
    // a quarter arc of radius 10 around (x, 10), from below its centre to its
    // left, so its nearest point to the line x = 0 is its end
    for (double x = 8; x <= 16; x += 0.5) {
        for (double w = 2; w <= 6; w += 2) {
            Pts arc = {pt(x, 0), pt(x, 10, 2), pt(x - 10, 10)};
            int a = pa_crpathpath(straight.data(), 2, 0, 2, arc.data(), 3, 0, w);
            int b = pa_crpathpath(arc.data(), 3, 0, w, straight.data(), 2, 0, 2);
            SCOPED_TRACE(testing::Message() << x << " " << w);
            EXPECT_EQ(a, b);
            // gap between the arc's end and the line: x - 10; half widths 1 + w/2
            double gap = x - 10;
            if (gap < 1 + w / 2 - 0.05) {
                EXPECT_EQ(a, 1);
            } else if (gap > 1 + w / 2 + 0.05) {
                EXPECT_EQ(a, 0);
            }
        }
    }
    // a degenerate straight segment against an arc is an error
    Pts dot = {pt(0, 0), pt(0.001, 0)};
    Pts arc = {pt(10, 0), pt(10, 10, 1), pt(0, 10)};
    EXPECT_EQ(pa_crpathpath(dot.data(), 2, 0, 1, arc.data(), 3, 0, 1), -1);
    EXPECT_EQ(pa_crpathpath(arc.data(), 3, 0, 1, dot.data(), 2, 0, 1), -1);
}

TEST(SegmentDistance, RegionsOfTheSegment)
{
    EXPECT_EQ(linedinit(0, 0, 10, 0), 0);
    const struct { double x, y, d; } cases[] = {
        {5, 3, 3}, {5, -3, 3}, {0, 4, 4}, {10, -4, 4},
        {-3, 4, 5}, {13, 4, 5}, {-1, 0, 1}, {12, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(linedist(c.x, c.y), c.d, 1e-12);
    }
    // slanted: perpendicular distance from the line y = x
    linedinit(0, 0, 10, 10);
    EXPECT_NEAR(linedist(0, 10), sqrt(50.0), 1e-12);
    // degenerate: distance from the start point
    EXPECT_EQ(linedinit(1, 1, 1.005, 1), 1);
    EXPECT_NEAR(linedist(4, 5), 5, 1e-12);
}
