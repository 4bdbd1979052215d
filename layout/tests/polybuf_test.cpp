// Polygon buffer and closing: the raw point list becomes a normalised,
// counter-clockwise polygon or is rejected.
#include <gtest/gtest.h>

#include <math.h>
#include <algorithm>
#include <random>
#include <vector>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "layout/tests/polytest.h"

namespace {

// Stores the points and closes them; the buffer keeps the result.
int close(const Pts &in, double tol = -1)
{
    p_clearpoly();
    for (const auto &p : in) {
        int r = p_storepoly(p.x, p.y, p.kind);
        if (r < 0)
            return r;
    }
    return tol < 0 ? p_termpoly() : p_termredpoly(tol);
}

Pts buffer()
{
    return Pts(p_polyl, p_polyl + p_polyn);
}

class PolygonClosing : public testing::Test {
protected:
    void TearDown() override
    {
        m_setfaillimit(-1);
        p_clearpoly();
    }
};

}  // namespace

TEST_F(PolygonClosing, StoreRejectsBadKinds)
{
    p_clearpoly();
    EXPECT_EQ(p_storepoly(0, 0, 3), -1);
    EXPECT_EQ(p_storepoly(0, 0, 0), 0);
    EXPECT_EQ(p_storepoly(1, 0, 1), 0);
    EXPECT_EQ(p_storepoly(2, 0, 2), -1);   // a centre after a centre
    EXPECT_EQ(p_polyn, 2);
}

TEST_F(PolygonClosing, SquareComesBackCounterClockwise)
{
    const Pts ccw = {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)};
    ASSERT_EQ(close(ccw), 0);
    expect_pts(buffer(), ccw);
    ASSERT_EQ(close({pt(0, 0), pt(0, 10), pt(10, 10), pt(10, 0)}), 0);
    expect_pts(buffer(), ccw);
    EXPECT_EQ(p_polyxmin, 0);
    EXPECT_EQ(p_polyymax, 10);
}

TEST_F(PolygonClosing, RejectedOutlines)
{
    const struct { const char *what; Pts pts; } cases[] = {
        {"two corners", {pt(0, 0), pt(10, 0)}},
        {"three collinear corners", {pt(0, 0), pt(5, 0), pt(10, 0)}},
        {"corner on a centre", {pt(0, 0), pt(10, 0), pt(10.005, 0.005, 1), pt(10, 10), pt(0, 10)}},
        {"figure of eight", {pt(0, 0), pt(10, 10), pt(10, 0), pt(0, 10)}},
        {"tiny circle", {pt(0, 0), pt(0.4, 0, 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(close(c.pts), -1);
    }
}

TEST_F(PolygonClosing, RepeatedAndStraightCornersAreDropped)
{
    // a repeated corner (the later copy stays), a straight corner
    ASSERT_EQ(close({pt(0, 0), pt(10, 0), pt(10.005, 0), pt(10, 10), pt(5, 10), pt(0, 10)}), 0);
    expect_pts(buffer(), {pt(0, 0), pt(10.005, 0), pt(10, 10), pt(0, 10)});
    // a spike and its doubled base go; the straight corner it leaves behind
    // the scan stays until the next closing
    ASSERT_EQ(close({pt(0, 0), pt(10, 0), pt(10, 10), pt(5, 10), pt(5, 15), pt(5, 10),
                     pt(0, 10)}),
              0);
    expect_pts(buffer(), {pt(0, 0), pt(10, 0), pt(10, 10), pt(5, 10), pt(0, 10)});
    ASSERT_EQ(close(buffer()), 0);
    expect_pts(buffer(), {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)});
}

TEST_F(PolygonClosing, CirclesFromTwoAndThreePoints)
{
    const Pts circle = {pt(0, 0), pt(10, 0, 1), pt(20, 0), pt(10, 0, 1)};
    ASSERT_EQ(close({pt(0, 0), pt(10, 0, 1)}), 0);
    expect_pts(buffer(), circle);
    EXPECT_EQ(p_polyxmin, 0);
    EXPECT_EQ(p_polyxmax, 20);
    EXPECT_EQ(p_polyymin, -10);
    EXPECT_EQ(p_polyymax, 10);
    ASSERT_EQ(close({pt(0, 0), pt(5, 0, 1), pt(0.005, 0.005)}), 0);
    expect_pts(buffer(), {pt(0, 0), pt(5, 0, 1), pt(10, 0), pt(5, 0, 1)});
    // centre first; a clockwise circle comes back counter-clockwise
    ASSERT_EQ(close({pt(10, 0, 2), pt(0, 0)}), 0);
    expect_pts(buffer(), {pt(10, 0, 1), pt(20, 0), pt(10, 0, 1), pt(0, 0)});
}

TEST_F(PolygonClosing, ShortArcsBecomeStraight)
{
    // an arc on the top edge with a 0.8 chord goes, and so does the then
    // straight corner
    ASSERT_EQ(close({pt(0, 0), pt(10, 0), pt(10, 10), pt(0.8, 10), pt(0.4, 10.3, 1), pt(0, 10)}), 0);
    expect_pts(buffer(), {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)});
    // a 1.9 chord stays with the default tolerance, goes with tolerance 2
    const Pts flat = {pt(0, 0), pt(10, 0), pt(10, 10), pt(1.9, 10), pt(0.95, -10, 1), pt(0, 10)};
    ASSERT_EQ(close(flat), 0);
    EXPECT_EQ(p_polyn, 6);
    ASSERT_EQ(close(flat, 2), 0);
    for (const auto &p : buffer())
        EXPECT_EQ(p.kind, 0);
}

TEST_F(PolygonClosing, ArcEndMovesOntoTheCircle)
{
    ASSERT_EQ(close({pt(0, -10), pt(10, -10), pt(10, 0), pt(0, 0, 1), pt(0, 10.5)}), 0);
    expect_pts(buffer(), {pt(0, -10), pt(10, -10), pt(10, 0), pt(0, 0, 1), pt(0, 10)});
    EXPECT_NEAR(p_polyymax, 10, 1e-6);
}

TEST_F(PolygonClosing, OutlinesTouchingInOneCornerAreAccepted)
{
    const Pts bowtie = {pt(0, 0), pt(10, 0), pt(5, 5), pt(10, 10), pt(0, 10), pt(5, 5)};
    ASSERT_EQ(close(bowtie), 0);
    expect_pts(buffer(), bowtie);
}

TEST_F(PolygonClosing, ArcsAroundOneCentreAreJoined)
{
    // upper half circle as two quarters: one arc
    ASSERT_EQ(close({pt(-10, 0), pt(-10, -10), pt(10, -10), pt(10, 0), pt(0, 0, 1), pt(0, 10),
                     pt(0, 0, 1)}),
              0);
    expect_pts(buffer(), {pt(-10, 0), pt(-10, -10), pt(10, -10), pt(10, 0), pt(0, 0, 1)});
    // the same when the pair wraps round the end of the list
    ASSERT_EQ(close({pt(0, 10), pt(0, 0, 1), pt(-10, 0), pt(-10, -10), pt(10, -10), pt(10, 0),
                     pt(0, 0, 1)}),
              0);
    expect_pts(buffer(), {pt(-10, 0), pt(-10, -10), pt(10, -10), pt(10, 0), pt(0, 0, 1)});
    // a full circle of two halves stays as it is
    const Pts circle = {pt(10, 0), pt(0, 0, 1), pt(-10, 0), pt(0, 0, 1)};
    ASSERT_EQ(close(circle), 0);
    expect_pts(buffer(), circle);
}

// Random star-shaped outlines with bulging and notched arcs, in either
// direction: a closed polygon closes again to itself, counter-clockwise.
TEST_F(PolygonClosing, ClosingIsIdempotent)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> u(0, 1);
    int closed = 0;
    for (int round = 0; round < 300; round++) {
        int n = 3 + static_cast<int>(u(rng) * 70);   // past the 50-entry work buffer
        Pts raw;
        for (int i = 0; i < n; i++) {
            double a = 2 * M_PI * (i + 0.3 * u(rng)) / n, r = 50 + 50 * u(rng);
            raw.push_back(pt(r * cos(a), r * sin(a)));
            if (u(rng) < 0.3) {
                // centre on the bisector of the chord to the next corner
                double a2 = 2 * M_PI * (i + 1) / n, r2 = 50 + 50 * u(rng);
                double mx = (r * cos(a) + r2 * cos(a2)) / 2, my = (r * sin(a) + r2 * sin(a2)) / 2;
                double off = (u(rng) - 0.5) * 400;
                raw.push_back(pt(mx * (1 + off / 100), my * (1 + off / 100), off > 0 ? 2 : 1));
                raw.push_back(pt(r2 * cos(a2), r2 * sin(a2)));
                i++;
            }
        }
        if (raw.back().kind != 0 && raw.front().kind != 0)
            continue;
        if (u(rng) < 0.5)
            std::reverse(raw.begin(), raw.end());
        if (close(raw) != 0)
            continue;
        closed++;
        Pts once = buffer();
        SCOPED_TRACE(round);
        // counter-clockwise: a point far outside has a positive distance
        ASSERT_EQ(p_polydinit(once.data(), static_cast<int>(once.size())), 0);
        EXPECT_GT(p_polydist(1000, 1000), 0);
        p_polydterm();
        ASSERT_EQ(close(once), 0);
        expect_pts(buffer(), once, 1e-3);
    }
    EXPECT_GT(closed, 100);
}

TEST_F(PolygonClosing, CallerTakesTheBufferOver)
{
    ASSERT_EQ(close({pt(0, 0), pt(10, 0), pt(10, 10)}), 0);
    lay_poly_point *mine = p_polyl;
    p_polyn = 0;
    p_clearpoly();                      // must not free the taken array
    ASSERT_EQ(p_storepoly(1, 2, 0), 0);
    EXPECT_NE(p_polyl, mine);
    EXPECT_EQ(mine[2].x, 10);
    m_free(mine);
}

TEST_F(PolygonClosing, OutOfMemory)
{
    p_clearpoly();
    m_setfaillimit(0);
    EXPECT_EQ(p_storepoly(0, 0, 0), -2);
    m_setfaillimit(-1);
    // a 65-corner polygon is trimmed and needs a heap work array; fail at
    // each allocation in turn until the closing gets through
    int got = -2;
    for (int limit = 0; got == -2 && limit < 20; limit++) {
        p_clearpoly();
        for (int i = 0; i < 65; i++)
            ASSERT_EQ(p_storepoly(100 * cos(i * M_PI / 32.5), 100 * sin(i * M_PI / 32.5), 0), 0);
        m_setfaillimit(limit);
        got = p_termpoly();
        m_setfaillimit(-1);
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(p_polyn, 65);
}
