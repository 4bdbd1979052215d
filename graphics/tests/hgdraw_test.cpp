// World coordinates and world drawing on the memory raster: sliders and
// scroll bar read-back, the transform's rounding, clipping against the
// device range (lines, arcs, circles), chords, dashes, grids, rectangles.
#include "graphics/tests/hgtest.h"

#include <math.h>

namespace {

// 800 x 600 side-menu window: work area 627 x 577 pixels, one world unit
// per pixel, the window's lower left corner at world (0, 0).
struct World : ::testing::Test {
    MemLayer l;
    void SetUp() override
    {
        l.start();
        ASSERT_EQ(wsxrange, 627);
        ASSERT_EQ(wsyrange, 577);
        hg_defwindow(313.5, 288.5);
        ASSERT_DOUBLE_EQ(hg_wlx, 0);
        ASSERT_DOUBLE_EQ(hg_wly, 0);
    }
};

lay_poly_point pt(double x, double y, int k = 0)
{
    return {(float)x, (float)y, (unsigned char)k};
}

TEST_F(World, SlidersFollowTheElementBounds)
{
    struct Case {
        const char *what;
        double lx, ly, ux, uy;
        int xs, ys;
    };
    hg_defwindow(0, 0);   // window -313.5 .. 313.5 by -288.5 .. 288.5
    const Case cases[] = {
        {"box inside the window", -100, -100, 100, 100, 10000, 10000},
        {"window half the box, centred", -627, -10, 627, 10, 5000, 10000},
        {"window outside the box", 1000, 1000, 2000, 2000, 10000, 10000},
        {"box of no width", 5, -1000, 5, 1000, 10000, 2885},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hg_defelembounds(c.lx, c.ly, c.ux, c.uy);
        EXPECT_EQ(scrollxsize, c.xs);
        EXPECT_EQ(scrollysize, c.ys);
        int h, v;
        hg_getscrollvals(&h, &v);
        if (c.xs == 10000) {
            EXPECT_EQ(h, 0);
        }
    }
    hg_defelembounds(-627, -10, 627, 10);
    int h, v;
    hg_getscrollvals(&h, &v);
    EXPECT_EQ(h, 2500);
    EXPECT_EQ(v, 0);   // full vertical slider, counted from the top

    // Only the horizontal bar moves: the vertical centre is the box's middle.
    EXPECT_EQ(hg_testrepos(), 0);
    hg_setscrollvals(5000, 0);
    EXPECT_EQ(hg_testrepos(), 1);
    EXPECT_DOUBLE_EQ(hg_rcx, -627 + 627 + 313.5);
    EXPECT_DOUBLE_EQ(hg_rcy, 0);
    EXPECT_EQ(hg_testrepos(), 0);
}

TEST_F(World, TransformRoundsSymmetricallyAndClamps)
{
    EXPECT_EQ(hg_withinws(hg_wux, hg_wuy), 1);
    EXPECT_EQ(hg_withinws(hg_wux + 0.001, 0), 0);
    EXPECT_EQ(clxftodot(-1e9), 0);
    EXPECT_EQ(clxftodot(1e9), wsxrange - 1);
    EXPECT_EQ(clyftodot(1e9), wsyrange - 1);
    const struct {
        double v;
        int px;
    } cases[] = {{-1.7, -2}, {-0.5, -1}, {-0.4, 0}, {0.4, 0}, {0.5, 1}, {1.7, 2}, {-16383.4, -16383}};
    for (auto c : cases)
        EXPECT_EQ(hg_roundpix(c.v), c.px) << c.v;
    // Zoom keeps the centre.
    hg_defzoom(4);
    EXPECT_DOUBLE_EQ((hg_wlx + hg_wux) / 2, 313.5);
    EXPECT_DOUBLE_EQ(hg_wux - hg_wlx, 627 / 4.0);
}

TEST_F(World, SquareBeyondTheDeviceRangeEndsOnTheBound)
{
    PolyLog log;
    lay_poly_point sq[4] = {pt(-100, 100), pt(32866, 100), pt(32866, 300), pt(-100, 300)};
    hg_wspoly(sq, 4, 0, 15, 0);
    ASSERT_EQ(log.polys().size(), 1u);
    const auto &p = log.polys()[0].pts;
    ASSERT_EQ(p.size(), 4u);
    const int want[4][2] = {{-100, 100}, {16383, 100}, {16383, 300}, {-100, 300}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p[i].x, want[i][0]) << i;
        EXPECT_EQ(p[i].y, want[i][1]) << i;
    }
    // The visible part is filled as a square would be.
    log.polys().clear();
    hg_wspoly(sq, 4, 1, 15, 0);
    EXPECT_EQ(vpixel(300, 200), grs.colttab[15]);

    // Wholly outside the window: nothing at all.
    log.polys().clear();
    lay_poly_point far[3] = {pt(20000, 20000), pt(40000, 20000), pt(30000, 40000)};
    hg_wspoly(far, 3, 1, 15, 0);
    EXPECT_TRUE(log.polys().empty());
}

TEST_F(World, OpenPolylineLeavingTheRangeRunsAlongTheBound)
{
    PolyLog log;
    lay_poly_point pl[4] = {pt(100, 100), pt(20000, 200), pt(20000, 400), pt(100, 500)};
    hg_wspoly(pl, 4, 2, 15, 0);
    ASSERT_EQ(log.polys().size(), 1u);
    const auto &p = log.polys()[0].pts;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(log.polys()[0].mode, 2);
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[1].x, 16383);
    EXPECT_EQ(p[2].x, 16383);
    EXPECT_EQ(p[3].y, 500);
    // The closing segment of an open polyline is not added.
    EXPECT_EQ(p[3].x, 100);
}

TEST_F(World, CircleLargerThanTheRangeIsClippedToChordsOrKeepsItsCentre)
{
    PolyLog log;
    // Centre beyond the range: chords of about pi/8 mm (100 units per mm
    // for the chords, the scale staying one unit per pixel).
    hg_defunits(100);
    hg_wscircle(0, 300, 17000, 300, 15, 0);
    ASSERT_EQ(log.polys().size(), 1u);
    const auto &p = log.polys()[0].pts;
    ASSERT_GT(p.size(), 500u);
    int kinds = 0, maxx = -1 << 30;
    for (size_t i = 0; i < p.size(); i++) {
        kinds += p[i].kind != 0;
        maxx = std::max(maxx, p[i].x);
        EXPECT_GE(p[i].y, -16383);
        EXPECT_LE(p[i].y, 16383);
    }
    EXPECT_EQ(kinds, 0);
    EXPECT_EQ(maxx, 16383);
    // Chord length in world units of the interior points (not the bounds).
    lay_poly_point *c = nullptr;
    int n = 0, cap = 0;
    ASSERT_GT(hg_arcchords(0, 300, 17000, 17300, 17000, 300, 2, &c, &n, &cap), 10);
    EXPECT_NEAR(hypot(c[1].x - c[0].x, c[1].y - c[0].y), 100 * M_PI / 8, 0.1);
    m_free(c);

    // Centre inside the range but the circle crossing it: the centre stays.
    log.polys().clear();
    hg_wscircle(0, 300, 16000, 300, 15, 0);
    ASSERT_EQ(log.polys().size(), 1u);
    int centres = 0;
    for (const auto &q : log.polys()[0].pts)
        centres += q.kind == GR_CENTRECCW;
    EXPECT_GT(centres, 0);
    EXPECT_LT(log.polys()[0].pts.size(), 20u);
}

// Mended: an arc whose three points are in range but whose bulge is not is
// clipped, so nothing beyond the device's range reaches it.
TEST_F(World, ArcBulgingBeyondTheRangeIsClipped)
{
    PolyLog log;
    double r = 16200, a0 = -10 * M_PI / 180, a1 = 100 * M_PI / 180;
    hg_wsarc(300 + r * cos(a0), 300 + r * sin(a0), 300 + r * cos(a1), 300 + r * sin(a1), 300,
             300, 0, 15, 0);
    ASSERT_EQ(log.polys().size(), 1u);
    const auto &p = log.polys()[0].pts;
    ASSERT_GT(p.size(), 3u);
    // Walk the output: every arc's circle extent stays within range.
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i].kind == 0)
            continue;
        const gr_polypt &s = p[i - 1], &e = p[i + 1];
        EXPECT_NEAR(hypot(s.x - p[i].x, s.y - p[i].y), r, 2);
        for (const gr_polypt *q : {&s, &e}) {
            EXPECT_LE(q->x, 16383);
            EXPECT_LE(q->y, 16383);
        }
    }
    bool onx = false, ony = false;
    for (const auto &q : p) {
        onx |= q.x == 16383;
        ony |= q.y == 16383;
    }
    EXPECT_TRUE(onx);
    EXPECT_TRUE(ony);
}

// Mended: an arc wholly beyond the bound with both ends on it becomes the
// straight run between its ends, with no zero-length arc round its centre.
TEST(Clip, ArcBeyondTheBoundWithBothEndsOnItIsDropped)
{
    lay_poly_point arc[3] = {pt(100, -10), pt(95, 0, 1), pt(100, 10)};
    lay_poly_point *out;
    int n = hg_clippoly(arc, 3, 1, 1, 100, &out);
    ASSERT_EQ(n, 2);
    EXPECT_FLOAT_EQ(out[0].y, -10);
    EXPECT_FLOAT_EQ(out[1].y, 10);
    EXPECT_EQ(out[0].kind, 0);
    EXPECT_EQ(out[1].kind, 0);
    m_free(out);
    // In a closed outline too.
    lay_poly_point d[4] = {pt(100, -10), pt(95, 0, 1), pt(100, 10), pt(0, 0)};
    n = hg_clippoly(d, 4, 0, 1, 100, &out);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(out[i].kind, 0);
    m_free(out);
    // The same arc on the kept side stays, as chords (its centre is not kept).
    n = hg_clippoly(arc, 3, 1, 0, 100, &out);
    EXPECT_GT(n, 3);
    for (int i = 0; i < n; i++) {
        EXPECT_GE(out[i].x, 100);
        EXPECT_EQ(out[i].kind, 0);
    }
    m_free(out);
}

TEST(Clip, ArcCrossingTheBoundTwice)
{
    // Closed circle round (0, 0) of radius 10, clipped at y <= 5: the cap
    // above becomes a straight run along y = 5, the centre stays.
    lay_poly_point c[4] = {pt(10, 0), pt(0, 0, 1), pt(-10, 0), pt(0, 0, 1)};
    lay_poly_point *out;
    int n = hg_clippoly(c, 4, 0, 3, 5, &out);
    ASSERT_GT(n, 0);
    int onbound = 0;
    for (int i = 0; i < n; i++) {
        EXPECT_LE(out[i].y, 5.0001);
        onbound += fabs(out[i].y - 5) < 1e-4;
    }
    EXPECT_EQ(onbound, 2);
    m_free(out);
    // Arc centres in a row (no sound polygon) still end the walk.
    lay_poly_point odd[4] = {pt(0, 0, 1), pt(1, 0, 1), pt(10, 0), pt(20, 0, 2)};
    for (int side = 0; side < 4; side++) {
        n = hg_clippoly(odd, 4, side & 1, side, 5, &out);
        EXPECT_GE(n, 0);
        m_free(out);
    }
    // Centre beyond the bound: chords, all inside.
    n = hg_clippoly(c, 4, 0, 3, -5, &out);
    ASSERT_GT(n, 3);
    for (int i = 0; i < n; i++) {
        EXPECT_LE(out[i].y, -4.9999);
        EXPECT_EQ(out[i].kind, 0);
    }
    m_free(out);
}

// Mended: an end point off the start's circle ends the chords at its angle.
TEST_F(World, ChordsEndAtTheEndsAngleWhenItIsOffTheCircle)
{
    struct Case {
        double qdist, qdeg;
    };
    for (Case c : {Case{100, 45}, Case{200, 45}, Case{30, 45}, Case{300, 120}}) {
        SCOPED_TRACE(c.qdist);
        lay_poly_point *l = nullptr;
        int n = 0, cap = 0;
        double qa = c.qdeg * M_PI / 180;
        ASSERT_GT(hg_arcchords(100, 0, c.qdist * cos(qa), c.qdist * sin(qa), 0, 0, 1, &l, &n, &cap), 0);
        double last = atan2(l[n - 1].y, l[n - 1].x) * 180 / M_PI;
        EXPECT_NEAR(last, c.qdeg, 1.5);
        EXPECT_NEAR(hypot(l[n - 1].x, l[n - 1].y), 100, 0.01);
        m_free(l);
    }
}

TEST_F(World, DashPieces)
{
    hg_defdashlen(10);
    struct Case {
        int style;
        double len;
        std::vector<std::pair<int, int>> pieces;   // x ranges of the drawn pieces
    };
    const Case cases[] = {
        {4, 5, {{100, 105}}},
        {12, 5, {{100, 105}}},
        {8, 5, {{102, 103}}},
        {4, 20, {{100, 107}, {113, 120}}},
        {8, 20, {{103, 104}, {107, 113}, {116, 117}}},
        {12, 20, {{100, 107}, {109, 111}, {113, 120}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.style << " " << c.len);
        PolyLog log;
        lay_poly_point seg[2] = {pt(100, 50), pt(100 + c.len, 50)};
        hg_wspoly(seg, 2, 2 | c.style, 15, 0);
        ASSERT_EQ(log.polys().size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); i++) {
            EXPECT_EQ(log.polys()[i].pts[0].x, c.pieces[i].first);
            EXPECT_EQ(log.polys()[i].pts[1].x, c.pieces[i].second);
        }
    }
}

TEST_F(World, GridStepsAndRectangles)
{
    auto count = [] {
        int n = 0;
        for (int y = 0; y < wsyrange; y++)
            for (int x = 0; x < wsxrange; x++)
                n += vpixel(x, y) == grs.colttab[15];
        return n;
    };
    mworkviewport();
    hg_wsgrid(0, 0, 1, 50, 15, 0);   // x step of exactly one pixel: nothing
    EXPECT_EQ(count(), 0);
    hg_wsgrid(0, 0, 50, 1, 15, 0);   // y step of exactly one pixel: drawn
    EXPECT_EQ(count(), 13 * 577);
    hg_clearws();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(l.win.crosserased, 1);

    // Mended: a dot just left of the window (-0.9 px) stays outside instead
    // of folding onto column 0 beside the dot at 0.3 px, so an exclusive-or
    // grid keeps its first column.
    hg_wsgrid(0.3, 0, 1.2, 50, 15, 3);
    mworkviewport();
    EXPECT_EQ(vpixel(0, 0), grs.colttab[15]);
    EXPECT_EQ(vpixel(0, 50), grs.colttab[15]);
    hg_clearws();

    hg_wsrect(-1e6, -1e6, 1e6, 1e6, 15, 0);
    EXPECT_EQ(count(), 627 * 577);
    hg_clearws();
    hg_wsrect(2000, -1e6, 3000, 1e6, 15, 0);   // both right of the window
    EXPECT_EQ(count(), 0);
}

TEST_F(World, ShortAndEmptyInputs)
{
    PolyLog log;
    lay_poly_point one = pt(1, 1);
    hg_wspoly(&one, 1, 0, 15, 0);
    hg_wspoly(nullptr, 0, 0, 15, 0);
    EXPECT_TRUE(log.polys().empty());
    // Longer than the static buffer, in range and clipped.
    std::vector<lay_poly_point> many;
    for (int i = 0; i < 120; i++)
        many.push_back(pt(300 + 200 * cos(i * M_PI / 60), 300 + 200 * sin(i * M_PI / 60)));
    hg_wspoly(many.data(), 120, 0, 15, 0);
    for (auto &p : many)
        p.x = (p.x - 300) * 100 + 300;
    hg_wspoly(many.data(), 120, 0, 15, 0);
    ASSERT_EQ(log.polys().size(), 2u);
    EXPECT_EQ(log.polys()[0].pts.size(), 120u);
}

} // namespace
