// Polygon expansion, containment with clearance and polygon distance on
// hand-made outlines; polyext_ref_test.cpp compares both with a reference
// geometry library on random polygons.
#include <gtest/gtest.h>

#include <math.h>
#include <vector>

#include "base/memalloc.h"
#include "layout/geometry/polybuf.h"
#include "layout/geometry/polyext.h"
#include "layout/tests/polytest.h"

namespace {

// Expands and returns the result's status; the polygon lands in *out.
int expand(const Pts &in, double d, int arcs, int check, Pts *out = nullptr)
{
    lay_poly_point *r = nullptr;
    int n = 0;
    int rc = pe_expredpoly(&r, &n, in.data(), static_cast<int>(in.size()), d, arcs, check);
    if (rc == 0) {
        if (out)
            *out = Pts(r, r + n);
        m_free(r);
    }
    return rc;
}

Pts rect(double x0, double y0, double x1, double y1)
{
    return {pt(x0, y0), pt(x1, y0), pt(x1, y1), pt(x0, y1)};
}

// Circle of radius r around (cx, cy) as two counter-clockwise halves, split
// on the vertical diameter.
Pts circle(double cx, double cy, double r)
{
    return {pt(cx, cy - r), pt(cx, cy, 1), pt(cx, cy + r), pt(cx, cy, 1)};
}

const Pts square100 = rect(0, 0, 100, 100);

}  // namespace

TEST(PolygonExpansion, SquareWithCornerArcsAndMitres)
{
    Pts got;
    ASSERT_EQ(expand(square100, 10, 1, PE_CHKFULL, &got), 0);
    expect_pts(got, {pt(100, -10), pt(100, 0, 1), pt(110, 0), pt(110, 100), pt(100, 100, 1),
                     pt(100, 110), pt(0, 110), pt(0, 100, 1), pt(-10, 100), pt(-10, 0),
                     pt(0, 0, 1), pt(0, -10)});
    ASSERT_EQ(expand(square100, 10, 0, PE_CHKFULL, &got), 0);
    expect_pts(got, {pt(110, -10), pt(110, 110), pt(-10, 110), pt(-10, -10)});
    for (int arcs = 0; arcs < 2; arcs++) {
        SCOPED_TRACE(arcs);
        ASSERT_EQ(expand(square100, -10, arcs, PE_CHKFULL, &got), 0);
        expect_pts(got, {pt(90, 10), pt(90, 90), pt(10, 90), pt(10, 10)});
    }
    // the buffer is left empty for the next polygon
    EXPECT_EQ(p_polyn, 0);
    // a chamfer shorter than the distance is joined by mitres, which reach
    // 4.14 (not more than d + 0.01) beyond the moved edges
    const double c = 100 - 5 / sqrt(2.0), m = c + 10 * sqrt(2.0) - 10;
    const Pts chamfer = {pt(0, 0), pt(100, 0), pt(100, c), pt(c, 100), pt(0, 100)};
    ASSERT_EQ(expand(chamfer, 10, 1, PE_CHKFULL, &got), 0);
    expect_pts(got, {pt(100, -10), pt(100, 0, 1), pt(110, 0), pt(110, m), pt(m, 110),
                     pt(0, 110), pt(0, 100, 1), pt(-10, 100), pt(-10, 0), pt(0, 0, 1),
                     pt(0, -10)});
}

TEST(PolygonExpansion, SmallCornerArcKeepsTheClearance)
{
    // a 15-degree bend grown by 2.5: the corner arc has a 0.65 chord and
    // bulges 0.021 from it; as a straight chord it would cut into the
    // clearance and fail the check
    const Pts bend = {pt(0, 0), pt(100, 0), pt(200, 100 * tan(M_PI / 12)), pt(200, 100),
                      pt(0, 100)};
    Pts got;
    ASSERT_EQ(expand(bend, 2.5, 1, PE_CHKFULL, &got), 0);
    int arcs = 0;
    for (const auto &q : got)
        arcs += q.kind == 1 && q.x == 100 && q.y == 0;
    EXPECT_EQ(arcs, 1);
}

TEST(PolygonExpansion, ReflexCornerGetsAnArcWhenShrinking)
{
    const Pts ell = {pt(0, 0), pt(100, 0), pt(100, 50), pt(50, 50), pt(50, 100), pt(0, 100)};
    Pts got;
    ASSERT_EQ(expand(ell, -10, 1, PE_CHKFULL, &got), 0);
    expect_pts(got, {pt(90, 10), pt(90, 40), pt(50, 40), pt(50, 50, 2), pt(40, 50), pt(40, 90),
                     pt(10, 90), pt(10, 10)});
    // growing, the reflex corner is the crossing of the moved edges
    ASSERT_EQ(expand(ell, 10, 1, PE_CHKFULL, &got), 0);
    ASSERT_EQ(got.size(), 16u);
    expect_pts({got[6]}, {pt(60, 60)});
}

TEST(PolygonExpansion, CirclesShrinkConcentricallyAndCollapse)
{
    const Pts c = circle(0, 0, 50);
    Pts got;
    ASSERT_EQ(expand(c, -48, 1, PE_CHKFULL, &got), 0);
    expect_pts(got, {pt(0, 2), pt(0, 0, 1), pt(0, -2), pt(0, 0, 1)});
    EXPECT_EQ(expand(c, -49, 1, PE_CHKNONE), -1);
    ASSERT_EQ(expand(c, 10, 1, PE_CHKFULL, &got), 0);
    expect_pts(got, {pt(0, 60), pt(0, 0, 1), pt(0, -60), pt(0, 0, 1)});
}

TEST(PolygonExpansion, ThinNeckCrossesItself)
{
    // two squares joined by a bar 4 units thick
    const Pts neck = {pt(0, 0),   pt(20, 0),  pt(20, 8),  pt(40, 8),  pt(40, 0),  pt(60, 0),
                      pt(60, 20), pt(40, 20), pt(40, 12), pt(20, 12), pt(20, 20), pt(0, 20)};
    EXPECT_EQ(expand(neck, -3, 1, PE_CHKNONE), -1);
    EXPECT_EQ(expand(neck, -3, 0, PE_CHKFULL), -1);
    EXPECT_EQ(expand(neck, -1, 1, PE_CHKFULL), 0);
}

TEST(PolygonExpansion, CheckCatchesAChordCuttingTheClearance)
{
    // a disc with a small notch: growing by 10 removes the notch, and the
    // join across it passes 9.95 from the notch's corners
    const Pts keyhole = {pt(-5, 49.75), pt(0, 0, 1), pt(5, 49.75), pt(0, 52, 2)};
    EXPECT_EQ(expand(keyhole, 10, 1, PE_CHKNONE), 0);
    EXPECT_EQ(expand(keyhole, 10, 1, PE_CHKFULL), -1);
    EXPECT_EQ(expand(keyhole, 10, 1, PE_CHKQUICK), -1);
    Pts got;
    ASSERT_EQ(expand(keyhole, 3, 1, PE_CHKFULL, &got), 0);
    EXPECT_EQ(got.size(), 8u);  // the notch stays, with corner arcs beside it
}

TEST(PolygonExpansion, DegenerateInput)
{
    EXPECT_EQ(expand({pt(0, 0), pt(10, 0)}, 5, 1, PE_CHKNONE), -1);
    // an arc of radius 0 cannot be moved
    EXPECT_EQ(expand({pt(0, 0), pt(10, 0), pt(10, 0, 1), pt(10, 0), pt(0, 10)}, 5, 1, PE_CHKNONE),
              -1);
}

TEST(PolygonContainment, QuickAndFullChecks)
{
    const Pts inner = rect(10, 10, 90, 90);
    EXPECT_EQ(chkpolyinside(square100.data(), 4, inner.data(), 4, 10, 0), 1);
    EXPECT_EQ(chkpolyinside(square100.data(), 4, inner.data(), 4, 10.005, 0), 1);
    EXPECT_EQ(chkpolyinside(square100.data(), 4, inner.data(), 4, 10.02, 0), 0);
    EXPECT_EQ(chkpolyinside(inner.data(), 4, square100.data(), 4, 0, 0), 0);
    // the corners of the triangle lie 10 deep in the L, but its long edge
    // runs through the L's reflex corner: only the full check sees it
    const Pts ell = {pt(0, 0), pt(100, 0), pt(100, 50), pt(50, 50), pt(50, 100), pt(0, 100)};
    const Pts tri = {pt(10, 10), pt(90, 10), pt(10, 90)};
    EXPECT_EQ(chkpolyinside(ell.data(), 6, tri.data(), 3, 5, 1), 1);
    EXPECT_EQ(chkpolyinside(ell.data(), 6, tri.data(), 3, 5, 0), 0);
    EXPECT_EQ(pe_polyinside(ell.data(), 6, tri.data(), 3, 5), 0);
    // too small for a distance table
    EXPECT_EQ(chkpolyinside(square100.data(), 2, inner.data(), 4, 1, 0), 0);
}

TEST(PolygonContainment, InfiniteLines)
{
    double x = 0, y = 0;
    EXPECT_EQ(crulline(0, 0, 1, 1, 10, 0, 9, 1, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 5);
    EXPECT_EQ(crulline(0, 0, 1, 1, 0, 1, 2, 3, &x, &y), 0);   // parallel
    EXPECT_EQ(crulline(0, 0, 10, 0, 20, 5, 20, 6, &x, &y), 1); // beyond both ends
    EXPECT_DOUBLE_EQ(x, 20);
    EXPECT_DOUBLE_EQ(y, 0);
}

TEST(PolygonDistance, Cases)
{
    const struct {
        const char *what;
        Pts a, b;
        double want;
    } cases[] = {
        {"squares 5 apart", rect(0, 0, 1, 1), rect(6, 0, 7, 1), 5},
        {"squares diagonal", rect(0, 0, 1, 1), rect(4, 5, 5, 6), 5},
        {"circles through their centres", circle(0, 0, 10), circle(30, 0, 10), 10},
        {"circle above a square's edge", rect(-50, -10, 50, 0),
         {pt(-7, 20), pt(3, 20, 1), pt(13, 20), pt(3, 20, 1)}, 10},
        {"square inside", square100, rect(40, 40, 60, 60), 0},
        {"crossing", rect(0, 0, 10, 10), rect(5, 5, 15, 15), 0},
        {"plus sign", rect(0, 4, 10, 6), rect(4, 0, 6, 10), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double d = -1;
        ASSERT_EQ(pe_minpolypolydist(c.a.data(), static_cast<int>(c.a.size()), c.b.data(),
                                     static_cast<int>(c.b.size()), &d),
                  0);
        EXPECT_NEAR(d, c.want, 1e-4);
        ASSERT_EQ(pe_minpolypolydist(c.b.data(), static_cast<int>(c.b.size()), c.a.data(),
                                     static_cast<int>(c.a.size()), &d),
                  0);
        EXPECT_NEAR(d, c.want, 1e-4);
    }
    EXPECT_EQ(pe_minpolypolydist(square100.data(), 4, square100.data(), 4, nullptr), 0);
    EXPECT_EQ(pe_minpolypolydist(square100.data(), 0, square100.data(), 4, nullptr), -1);
}

TEST(PolygonDistance, LeavesTheCallersTableAlone)
{
    ASSERT_EQ(p_polydinit(square100.data(), 4), 0);
    double d;
    Pts a = circle(0, 0, 10), b = circle(30, 0, 10);
    ASSERT_EQ(pe_minpolypolydist(a.data(), 4, b.data(), 4, &d), 0);
    EXPECT_EQ(chkpolyinside(a.data(), 4, b.data(), 4, 1, 0), 0);
    EXPECT_EQ(expand(a, 5, 1, PE_CHKFULL), 0);
    EXPECT_NEAR(p_polydist(50, 50), -50, 1e-9);
    p_polydterm();
}
