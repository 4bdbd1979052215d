// Pick helpers of the layout programs: the zoom-scaled tolerance, segment,
// corner and drill hits, layer texts of the query panels and quadrants.
#include <gtest/gtest.h>

#include <math.h>

#include "layouteditor/vogdisp.h"
#include "layouteditor/vogpick.h"

namespace {

struct Pick : ::testing::Test {
    double keep = 0;
    void SetUp() override { keep = curzoom; curzoom = 1; }
    void TearDown() override { curzoom = keep; }
};

TEST_F(Pick, ToleranceFollowsTheZoom)
{
    EXPECT_DOUBLE_EQ(picktolerance(), 113.38582677165356);
    curzoom = 2;
    EXPECT_DOUBLE_EQ(picktolerance(), 113.38582677165356 / 2);
}

TEST_F(Pick, SegmentHitsStopAtTheEndsAndIgnoreNullSegments)
{
    // An L: (0,0)-(1000,0)-(1000,1000), a null segment at its start.
    const lay_poly_point p[] = {{0, 0, 0}, {0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}};
    const double tol = 113.38582677165356;
    const struct {
        double x, y;
        int closed, seg;
    } cases[] = {
        {500, 0, 0, 1},
        {500, tol - 0.01, 0, 1},
        {500, -tol - 0.01, 0, -1},
        {-1, 0, 0, -1},                     // on the extension before the start
        {1000.01, 500, 0, 2},
        {1000, 1000.5, 0, -1},              // beyond the end
        {500, 500, 0, -1},
        {500, 500, 1, 3},                   // the closing diagonal
        {0, 0, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(hitseg(p, 4, c.closed, c.x, c.y), c.seg);
    }
    curzoom = 2;   // at 1.2 and 0.8 tolerances after zooming in by two
    EXPECT_EQ(hitseg(p, 4, 0, 500, 1.2 * tol / 2), -1);
    EXPECT_EQ(hitseg(p, 4, 0, 500, 0.8 * tol / 2), 1);
}

TEST_F(Pick, CornersAndDrillsUseASquareBox)
{
    const lay_poly_point p[] = {{0, 0, 0}, {1000, 0, 0}};
    EXPECT_EQ(hitpoint(p, 2, 1100, 100), 1);      // a box, not a circle
    EXPECT_EQ(hitpoint(p, 2, 1114, 0), -1);
    EXPECT_EQ(hitpoint(p, 2, 10, 10), 0);
    lay_drill_rec d = {500, 500, 20, 0};
    EXPECT_EQ(hitdrill(&d, 610, 390), 1);
    EXPECT_EQ(hitdrill(&d, 614, 500), 0);
}

TEST(QueryLayer, TextsOfEveryLayerKind)
{
    const struct {
        int layer;
        const char *text;
    } cases[] = {
        {0, "1"}, {99, "100"}, {767, "768"}, {768, "Power 1"}, {769, "Power 2"},
        {779, "Power 12"}, {-1, "Alle"}, {-6, "Innenl."}, {1024, "D. 1/1"},
        {1025, "D. 1/2"}, {1026, "D. 1/B"}, {1024 + 16 * 4 + 1, "D. 5/2"},
        {780, ""}, {-2, ""}, {1000, ""},
    };
    for (const auto &c : cases) {
        char t[16] = "x";
        fillquerylayer(c.layer, t);
        EXPECT_STREQ(t, c.text) << c.layer;
    }
}

TEST(QueryLayer, QuadrantsOfAngles)
{
    const double q = M_PI / 2;
    EXPECT_EQ(getnangnum(0), 0);
    EXPECT_EQ(getnangnum(q), 1);
    EXPECT_EQ(getnangnum(2 * q - 0.1), 2);
    EXPECT_EQ(getnangnum(3 * q), 3);
    EXPECT_EQ(getnangnum(4 * q), 0);
    EXPECT_EQ(getnangnum(M_PI / 4 - 0.01), 0);
    EXPECT_EQ(getnangnum(M_PI / 4 + 0.01), 1);
    EXPECT_EQ(getnangnum(-q), 3);
}

} // namespace
