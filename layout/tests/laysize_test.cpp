// Element sizes: the coarse grid, text boxes, macro boxes adjusted innermost
// first, and the workspace that grows but never shrinks.
#include "layout/tests/scanfix.h"

#include <math.h>

#include "layout/layscan.h"
#include "layout/laysize.h"

using LaySize = LayModel;

// A cell is 9.6 units wide and the grid has 16384 of them, after which it repeats. 9.6 widened by
// 0.01 cell reaches from -0.01 to 1.01, hence cells 16383 to 1. A low end above the high end marks
// a wrapped range, and 1 to 0 runs through the entire grid; it is also the answer for values that
// cannot be placed in a cell, so nothing is missed.
TEST(LayGrid, CoarseRangesAreWidenedAndWrapped)
{
    const struct {
        double lo, hi;
        short clo, chi;
    } cases[] = {
        {0, 9.6, 16383, 1},         // widened by 0.01 cell: wraps through 0
        {-9.6, -9.6, 16382, 16383},
        {100, 200, 10, 20},
        {0, 16384 * 9.6, 1, 0},     // every cell
        {1e300, 1e300, 1, 0},       // beyond a change by one
        {-INFINITY, 0, 1, 0},
        {NAN, 0, 1, 0},
        {16384 * 9.6 + 100, 16384 * 9.6 + 200, 10, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lo);
        short lo = -1, hi = -1;
        l_convmgrid(c.lo, c.hi, &lo, &hi);
        EXPECT_EQ(lo, c.clo);
        EXPECT_EQ(hi, c.chi);
    }
}

// Ranges include both ends, so 10 to 20 meets 20 to 30 but not 21 to 30. Two wrapped ranges both
// contain cell 0 and thus always meet.
TEST(LayGrid, OverlapOfPlainAndWrappedRanges)
{
    const struct {
        short alo, ahi, blo, bhi;
        int overlap;
    } cases[] = {
        {16383, 1, 0, 0, 1},        // wrapped against plain
        {0, 0, 16383, 1, 1},
        {16383, 1, 5, 9, 0},
        {1, 0, 500, 600, 1},        // every cell
        {16000, 2, 16300, 3, 1},    // both wrap
        {10, 20, 20, 30, 1},
        {10, 20, 21, 30, 0},
        {21, 30, 10, 20, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alo * 100000 + c.blo);
        EXPECT_EQ(l_compmgrid(c.alo, c.ahi, c.blo, c.bhi), c.overlap);
    }
}

TEST_F(LaySize, TextBoxPlacedWithAngleMirrorAndAbsoluteSize)
{
    // At size 1 "AB" is 128 wide and 96 high. Mirroring puts the box below the base line, and a
    // quarter turn at half size makes the 64 by 48 box 48 wide, to the left of the origin.
    const struct {
        double angle;
        int mirror;
        double size;
        double box[4];
    } cases[] = {
        {0, 0, 1, {0, 0, 128, 96}},
        {0, 1, 1, {0, -96, 128, 0}},
        {0, 0, -1, {0, 0, 128, 96}},
        {M_PI_2, 0, 0.5, {-48, 0, 0, 64}},
    };
    for (const auto &c : cases) {
        double b[4];
        ASSERT_EQ(l_gettextbound(0, 0, c.angle, c.mirror, c.size, "AB", &b[0], &b[1], &b[2],
                                 &b[3]),
                  0);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(b[i], c.box[i]) << i;
    }
    // The workspace runs from 0,0 to 200,100. At x = 80 the text would end at 208, and mirrored it
    // would reach down to -96.
    li_initwsbound(200, 100, 100);
    EXPECT_EQ(l_chktextbound(0, 0, 0, 0, 1, "AB"), 1);
    EXPECT_EQ(l_chktextbound(80, 0, 0, 0, 1, "AB"), 0);
    EXPECT_EQ(l_chktextbound(0, 0, 0, 1, 1, "AB"), 0);
}

// Pad (square of side 2 on a drill of radius 3) in a padstack in a part; the
// part is made before its padstack so that it is adjusted in a later pass.
TEST_F(LaySize, MacroBoxesEncloseTheirContentInnermostFirst)
{
    int part = sf_mac(101, "part");
    int ps = sf_mac(102, "ps");
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_square(1, 0, 0), sf_drill(0, 0, 3)});
    sf_content(ps, {sf_uref(pad, 0, 0)});
    // The path has half width 2 around x = -5 and y from -5 to 5, which gives the -7 on both low
    // sides. The text sets the high sides.
    sf_content(part, {sf_nref("1", ps, 10, 0), sf_nref("2", ps, 0, 20, static_cast<float>(M_PI_2)),
                      sf_path(1024, 4, {{-5, -5, 0}, {-5, 5, 0}}),
                      sf_text("X", 1024, 30, 0)});
    // This creates a header without content. The 7 is a mark to show whether the box is touched.
    int missing = getmacidx(101, "gone");
    sf_hdr(missing)->ux = 7;
    int user = sf_mac(101, "user");
    sf_content(user, {sf_nref("a", missing, 0, 0)});
    lf_place(sf_nref("ic1", part, 0, 0));
    lf_place(sf_nref("ic2", user, 0, 0));
    ASSERT_EQ(li_adjmacsizes(), 0);
    lay_macro_header *h = sf_hdr(pad);
    EXPECT_EQ(h->lx, -3);
    EXPECT_EQ(h->uy, 3);
    EXPECT_EQ(sf_hdr(ps)->ux, 3);
    EXPECT_EQ(sf_hdr(part)->lx, -7);
    EXPECT_EQ(sf_hdr(part)->ly, -7);
    EXPECT_EQ(sf_hdr(part)->ux, 94);    // the text "X": 30 + 64
    EXPECT_EQ(sf_hdr(part)->uy, 96);
    EXPECT_EQ(sf_hdr(part)->sizeflag, 1);
    // A macro that references an element never read keeps its stored box.
    EXPECT_EQ(sf_hdr(missing)->sizeflag, 0);
    EXPECT_EQ(sf_hdr(user)->sizeflag, 0);
    // One reference that could not be measured is enough to leave the macro unadjusted, while
    // li_adjmacsizes still reports success.
    EXPECT_EQ(testadjelem(user), 0);
    EXPECT_EQ(testadjelem(part), 1);
}

TEST_F(LaySize, WorkspaceGrowsToEncloseItemsAndNeverShrinks)
{
    li_initwsbound(100, 100, 100);
    int pad = sf_mac(103, "pad");
    sf_content(pad, {sf_square(1, 0, 0)});
    int ref = sf_uref(pad, 50, 50);
    lf_place(ref);
    ASSERT_EQ(l_adjwssize(), 0);
    EXPECT_EQ(cp.wsux, 100);
    // The reference is moved directly in its pool record. With the pad reaching 1 to each side,
    // its right edge comes to 301.
    static_cast<lay_unnamed_ref *>(pooll[ref]->data)->x = 300;
    ASSERT_EQ(l_adjwssize(), 0);
    EXPECT_EQ(cp.wsux, 301);
    // A box that ends exactly on the edge still counts as inside; one unit further does not.
    EXPECT_EQ(l_chkmacbound(300, 50, 0, 0, 0, pad), 1);
    EXPECT_EQ(l_chkmacbound(301, 50, 0, 0, 0, pad), 0);
    // The index is that of a reference and not of a macro, so the answer is 0 although the place
    // would fit.
    EXPECT_EQ(l_chkmacbound(300, 50, 0, 0, 0, ref), 0);
    static_cast<lay_unnamed_ref *>(pooll[ref]->data)->x = 50;
    ASSERT_EQ(l_adjwssize(), 0);
    EXPECT_EQ(cp.wsux, 301);
    EXPECT_EQ(cp.wslx, 0);
}

TEST_F(LaySize, MeasurementOfEveryKindAndItsFailures)
{
    // Measurements add to one common range, so it is cleared before a new one starts. The drill
    // hole below is measured without clearing and extends the range of the path.
    li_clrerange();
    ASSERT_EQ(li_getelemsize(sf_path(1, 4, {{0, 0, 0}, {10, 0, 0}})), 0);
    EXPECT_EQ(li_erngxl, -2);
    EXPECT_EQ(li_erngyu, 2);
    ASSERT_EQ(li_getelemsize(sf_drill(100, 0, 5)), 0);
    EXPECT_EQ(li_erngxu, 105);
    li_clrerange();
    ASSERT_EQ(li_getelemsize(sf_poly(1, 1, {{0, 0, 0}, {10, 10, 1}, {20, 0, 0}})), 0);
    // The point marked 1 is the centre of the arc, so the radius is the distance from 10,10 to
    // 0,0, the root of 200. The arc dips to about -4.14, below both of its end points.
    EXPECT_NEAR(li_erngyl, 10 - sqrt(200.0), 1e-4);    // the arc's lowest point
    int empty = sf_poly(1, 1, {{0, 0, 0}});
    static_cast<lay_poly_rec *>(pooll[empty]->data)->npoints = 0;
    EXPECT_EQ(li_getelemsize(empty), -1);
    EXPECT_EQ(l_poollaynum(sf_text("a", 1030, 0, 0)), 1030);
    EXPECT_EQ(l_poollaynum(sf_path(7, 1, {{0, 0, 0}, {1, 0, 0}})), 7);
    // A drill hole has no layer of its own and gives -1, the same as an index that is not valid.
    EXPECT_EQ(l_poollaynum(sf_drill(0, 0, 1)), -1);
    EXPECT_EQ(l_poollaynum(-1), -1);
    // No free level: the text box fails and the tests answer 0.
    rstkcnt = LAY_MAXSCAN;
    double b[4];
    EXPECT_EQ(l_gettextbound(0, 0, 0, 0, 1, "A", &b[0], &b[1], &b[2], &b[3]), -1);
    EXPECT_EQ(l_chktextbound(0, 0, 0, 0, 1, "A"), 0);
    // The level count is global, so it is put back for the tests that follow.
    rstkcnt = 0;
}
