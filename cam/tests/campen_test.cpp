// Pen geometry: inset outlines, hatch fill, arc crossings and chords.
#include <gtest/gtest.h>

#include <math.h>
#include <vector>

#include "cam/campen.h"
#include "cam/camset.h"

namespace {

struct Move {
    bool draw;
    double x, y;
};

struct Rec {
    std::vector<Move> m;
    int failafter = -1;
};

int mv(void *c, double x, double y)
{
    Rec *r = static_cast<Rec *>(c);
    if (r->failafter >= 0 && static_cast<int>(r->m.size()) >= r->failafter)
        return -1;
    r->m.push_back({false, x, y});
    return 0;
}

int dr(void *c, double x, double y)
{
    Rec *r = static_cast<Rec *>(c);
    if (r->failafter >= 0 && static_cast<int>(r->m.size()) >= r->failafter)
        return -1;
    r->m.push_back({true, x, y});
    return 0;
}

cam_pen pen(Rec *r) { return cam_pen{mv, dr, nullptr, r, 0}; }

const double MM = CAM_MM;

std::vector<lay_poly_point> rect(double w, double h)
{
    return {{0, 0, 0}, {float(w), 0, 0}, {float(w), float(h), 0}, {0, float(h), 0}};
}

TEST(Pen, FilledRectangleIsInsetAndHatchedAlongItsLongSide)
{
    Rec r;
    cam_pen p = pen(&r);
    auto pts = rect(10 * MM, 2 * MM);
    ASSERT_EQ(drawpoly(&p, pts.data(), 4, CAM_FILLED, 0.3 * MM), 0);
    EXPECT_EQ(p.toosmall, 0);
    // Outline: one move and four draws, 0.15 mm inside.
    ASSERT_GE(r.m.size(), 5u);
    double lx = 1e9, ux = -1e9;
    for (int i = 0; i < 5; i++) {
        lx = fmin(lx, r.m[i].x);
        ux = fmax(ux, r.m[i].x);
    }
    EXPECT_NEAR(lx, 0.15 * MM, 1e-3);
    EXPECT_NEAR(ux, 9.85 * MM, 1e-3);
    // Hatch: 9 horizontal lines across 9.58 mm, from 0.01 inside the area
    // shrunk by 0.21 mm.
    std::vector<Move> h(r.m.begin() + 5, r.m.end());
    ASSERT_EQ(h.size(), 18u);
    for (size_t i = 0; i < h.size(); i += 2) {
        EXPECT_FALSE(h[i].draw);
        EXPECT_TRUE(h[i + 1].draw);
        EXPECT_DOUBLE_EQ(h[i].y, h[i + 1].y);
        EXPECT_NEAR(h[i + 1].x - h[i].x, 9.58 * MM, 1e-3);
    }
    EXPECT_NEAR(h[0].y, 0.21 * MM + 0.01, 1e-3);
    EXPECT_NEAR(h[16].y, 1.79 * MM - 0.01, 1e-3);
}

TEST(Pen, AreaNarrowerThanThePenIsStillCoveredAndReported)
{
    Rec r;
    cam_pen p = pen(&r);
    auto pts = rect(5 * MM, 0.2 * MM);
    ASSERT_EQ(drawpoly(&p, pts.data(), 4, CAM_FILLED, 0.3 * MM), 0);
    EXPECT_EQ(p.toosmall, 1);
    EXPECT_DOUBLE_EQ(r.m[0].x, 0);     // outline on the unshrunk polygon
    EXPECT_GT(r.m.size(), 5u);         // and hatched
}

TEST(Pen, OpenClosedAndFailingCallbacks)
{
    auto pts = rect(10, 10);
    const struct {
        int type;
        size_t moves;
    } cases[] = {{CAM_OPEN, 4}, {CAM_CLOSED, 5}};
    for (const auto &c : cases) {
        Rec r;
        cam_pen p = pen(&r);
        ASSERT_EQ(drawpoly(&p, pts.data(), 4, c.type, 0), 0);
        EXPECT_EQ(r.m.size(), c.moves);
    }
    Rec r;
    r.failafter = 3;
    cam_pen p = pen(&r);
    EXPECT_EQ(drawpoly(&p, pts.data(), 4, CAM_FILLED, 3), -1);
    Rec one;
    cam_pen q = pen(&one);
    EXPECT_EQ(drawpoly(&q, pts.data(), 1, CAM_CLOSED, 0), 0);
    EXPECT_TRUE(one.m.empty());
}

TEST(Pen, HalfCircleCrossings)
{
    const double r = 100;
    double a, b;
    EXPECT_EQ(hcrarc(r, 0, -r, 0, 0, 0, 0, r / 2, &a, &b), 2);
    EXPECT_NEAR(a, -sqrt(r * r - r * r / 4), 1e-9);
    EXPECT_NEAR(b, sqrt(r * r - r * r / 4), 1e-9);
    EXPECT_EQ(hcrarc(r, 0, -r, 0, 0, 0, 0, -r / 2, &a, &b), 0);
    // The clockwise half from (r, 0) to (-r, 0) is the lower one.
    EXPECT_EQ(hcrarc(r, 0, -r, 0, 0, 0, 1, -r / 2, &a, &b), 2);
    EXPECT_EQ(hcrarc(r, 0, -r, 0, 0, 0, 1, r / 2, &a, &b), 0);
    // A quarter from (0, -r) to (r, 0): one crossing on the right.
    EXPECT_EQ(hcrarc(0, -r, r, 0, 0, 0, 0, -r / 2, &a, &b), 1);
    EXPECT_GT(a, 0);
    EXPECT_EQ(hcrarc(r, 0, -r, 0, 0, 0, 0, 2 * r, &a, &b), 0);   // beyond the circle
}

TEST(Pen, ChordsEndExactlyAndStayShort)
{
    Rec r;
    cam_pen p = pen(&r);
    ASSERT_EQ(drawarc(&p, 0.01, 0, -0.01, 0, 0, 0, 0), 0);   // radius 0.01: nothing
    EXPECT_TRUE(r.m.empty());
    const double rad = 5 * MM;
    ASSERT_EQ(drawarc(&p, rad, 0, 0, rad, 0, 0, 0), 0);
    ASSERT_FALSE(r.m.empty());
    EXPECT_DOUBLE_EQ(r.m.back().x, 0);
    EXPECT_DOUBLE_EQ(r.m.back().y, rad);
    double px = rad, py = 0;
    for (const Move &m : r.m) {
        EXPECT_NEAR(hypot(m.x, m.y), rad, 1e-6);
        EXPECT_LE(hypot(m.x - px, m.y - py), M_PI / 8 * MM + 1e-6);
        EXPECT_GE(m.y, py);     // counter-clockwise from (r, 0) to (0, r)
        px = m.x;
        py = m.y;
    }
    // Small arcs use 32 chords per circle: a half circle of 0.5 mm has 16.
    Rec s;
    cam_pen q = pen(&s);
    ASSERT_EQ(drawarc(&q, 0.5 * MM, 0, -0.5 * MM, 0, 0, 0, 1), 0);
    EXPECT_EQ(s.m.size(), 16u);
    EXPECT_LT(s.m[3].y, 0);     // clockwise goes below
}

TEST(Pen, HatchedDiscCoversTheCircle)
{
    // A filled circle: (0, -r), centre, (0, r), centre.
    const double rad = 2 * MM;
    lay_poly_point c[4] = {{0, float(-rad), 0}, {0, 0, 1}, {0, float(rad), 0}, {0, 0, 1}};
    Rec r;
    cam_pen p = pen(&r);
    ASSERT_EQ(lfillpoly(&p, c, 4, 0.3 * MM), 0);
    ASSERT_GT(r.m.size(), 10u);
    for (size_t i = 0; i + 1 < r.m.size(); i += 2) {
        // Vertical lines (equal extents): each spans the chord at its x.
        double x = r.m[i].x;
        double half = sqrt(rad * rad - x * x);
        EXPECT_NEAR(r.m[i].y, -half, 1e-3);
        EXPECT_NEAR(r.m[i + 1].y, half, 1e-3);
    }
}

} // namespace

namespace {
TEST(Pen, FilledDiscIsInsetNotLost)
{
    const double rad = 2 * MM;
    lay_poly_point c[4] = {{0, float(-rad), 0}, {0, 0, 1}, {0, float(rad), 0}, {0, 0, 1}};
    Rec r;
    cam_pen p = pen(&r);
    ASSERT_EQ(drawpoly(&p, c, 4, CAM_FILLED, 0.3 * MM), 0);
    EXPECT_EQ(p.toosmall, 0);
    EXPECT_NEAR(hypot(r.m[0].x, r.m[0].y), rad - 0.15 * MM, 1e-3);
    // A disc smaller than the pen is too small.
    lay_poly_point d[4] = {{0, -1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}};
    cam_pen q = pen(&r);
    ASSERT_EQ(drawpoly(&q, d, 4, CAM_FILLED, 0.3 * MM), 0);
    EXPECT_EQ(q.toosmall, 1);
}
} // namespace
