// Routing grid set-up and the board outline: unit factors, pitches, offsets,
// the special grid, the distance checks and the matrix sizing.
#include <gtest/gtest.h>

#include "router/tests/rtestboard.h"

namespace {

struct GridTest : ::testing::Test {
    void SetUp() override { tb_reset(); }
    void TearDown() override
    {
        r_term();
        tb_reset();
    }
};

TEST_F(GridTest, DatabaseUnitAtResolutionZero)
{
    ASSERT_EQ(r_init(1.0 / 960, 0, 8, 12, 2, 0, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(coordintf, 5.0);
    EXPECT_EQ(rv_resol, 240);
    EXPECT_EQ(rv_plxoff, 0);
    EXPECT_EQ(rv_viaxoff, 0);
    EXPECT_DOUBLE_EQ(rv_coouttf, 0.2);
    EXPECT_EQ(callseq, 1);
}

TEST_F(GridTest, PitchAndOffsetsPerResolutionAndSubgrid)
{
    struct Case {
        int res, subgrid, resol;
        double plcoff, viaoff;
    };
    const Case cases[] = {
        {1, 1, 120, 0, 60}, {1, 2, 60, 0, 0},  {3, 2, 40, 80, 0}, {3, 1, 80, 40, 0},
        {7, 1, 80, 40, 40}, {9, 1, 48, 0, 24}, {4, 2, 30, 0, 0},  {5, 1, 48, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.res * 10 + c.subgrid);
        tb_reset();
        ASSERT_EQ(r_setpar(31, c.subgrid), 0);
        ASSERT_EQ(tb_init(c.res, 10, 10), 0);
        EXPECT_EQ(rv_resol, c.resol);
        EXPECT_EQ(rv_plxoff, c.plcoff);
        EXPECT_EQ(rv_plyoff, c.plcoff);
        EXPECT_EQ(rv_viaxoff, c.viaoff);
        EXPECT_EQ(rv_subgrid, c.subgrid);
        r_term();
    }
}

TEST_F(GridTest, SpecialGridPicksTheNearestPlainPitch)
{
    struct Case {
        double req;
        int idx;
    };
    const Case cases[] = {{94.488, 2}, {120, 6}, {108, 2}, {300, 0}, {54, 5}, {60, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.req);
        tb_reset();
        ASSERT_EQ(r_setdist(4, c.req / 4800), 0);
        ASSERT_EQ(tb_init(-1, 10, 10), 0);
        EXPECT_EQ(rv_residx, c.idx);
        EXPECT_NEAR(rv_parcorf, restab[c.idx] / c.req, 1e-9);
        EXPECT_NEAR(coordintf, rv_parcorf, 1e-9);
        EXPECT_NEAR(rv_coouttf * coordintf, 1.0, 1e-12);
        r_term();
    }
    // The first call of a process loads the defaults before it reads them.
    tb_reset();
    ASSERT_EQ(tb_init(-1, 10, 10), 0);
    EXPECT_EQ(rv_residx, 6);
    r_term();
    tb_reset();
    ASSERT_EQ(r_setdist(4, 0.01 / 4800), 0);
    EXPECT_EQ(tb_init(-1, 10, 10), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);
}

TEST_F(GridTest, ArgumentChecks)
{
    struct Case {
        const char *what;
        double unit;
        int res;
        double mindist, width;
        int layers, players;
    };
    const Case cases[] = {
        {"unit", 1e-20, 0, 40, 60, 2, 0},        {"resolution -2", 1.0 / 4800, -2, 40, 60, 2, 0},
        {"resolution 10", 1.0 / 4800, 10, 40, 60, 2, 0}, {"one layer", 1.0 / 4800, 0, 40, 60, 1, 0},
        {"17 layers", 1.0 / 4800, 0, 40, 60, 17, 0}, {"17 planes", 1.0 / 4800, 0, 40, 60, 2, 17},
        {"distance", 1.0 / 4800, 0, 0.01, 60, 2, 0}, {"width", 1.0 / 4800, 0, 40, 0.005, 2, 0},
        {"too wide", 1.0 / 4800, 0, 181, 60, 2, 0},
    };
    int nets[17] = {};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tb_reset();
        EXPECT_EQ(r_init(c.unit, c.res, c.mindist, c.width, c.layers, c.players, nets, 0), -1);
        EXPECT_EQ(r_errstat, RS_RANGE);
        EXPECT_EQ(callseq, 0);
    }
    tb_reset();
    EXPECT_EQ(r_init(1.0 / 4800, 0, 40, 60, 2, 0, nullptr, 2), -1);
    tb_reset();
    EXPECT_EQ(r_init(1.0 / 4800, 0, 180, 60, 2, 0, nullptr, 0), 0);   // exactly one pitch
}

TEST_F(GridTest, PinDistances)
{
    ASSERT_EQ(tb_init(0, 40, 60), 0);
    EXPECT_DOUBLE_EQ(rv_minpindist, 70);
    EXPECT_DOUBLE_EQ(rv_mingrdist, 120.01);
    r_term();
    ASSERT_EQ(tb_init(0, 150, 80), 0);
    EXPECT_DOUBLE_EQ(rv_mingrdist, 190);
}

TEST_F(GridTest, PowerLayerNetsGetClasses)
{
    const int nets[] = {7, 3};
    ASSERT_EQ(tb_init(0, 40, 60, 4, 2, nets), 0);
    EXPECT_EQ(rv_playern, 2);
    EXPECT_EQ(rv_playerl[1], 3);
    int c = rv_plevec[R_NLEVELS + 1];
    ASSERT_GE(c, 0);
    EXPECT_EQ(rv_lec[c]->netnum, 3);
    EXPECT_EQ(rv_lec[c]->powflag, 1);
    EXPECT_EQ(rv_lec[rv_lecmin]->netnum, 7);    // descending net numbers
}

TEST_F(GridTest, OutlineSizesTheMatrix)
{
    ASSERT_EQ(tb_init(), 0);
    ASSERT_EQ(tb_border(0, 0, 2400, 1200), 0);
    EXPECT_EQ(rv_xsize, 15);
    EXPECT_EQ(rv_ysize, 10);
    EXPECT_EQ(rv_plxoff, 480);
    EXPECT_EQ(rv_plyoff, 480);
    EXPECT_EQ(rv_vgrxoff, 0);
    EXPECT_DOUBLE_EQ(r_bdxmax, 2400);
    EXPECT_EQ(callseq, 2);
    ASSERT_EQ(rv_areap.n, 1);
    EXPECT_EQ(rv_areap[0]->kind, 2);
    EXPECT_EQ(rv_areap[0]->poly[0].x, 480);
    EXPECT_EQ(p_polyn, 0);
}

TEST_F(GridTest, OutlineInDatabaseUnitsWithOffsets)
{
    // 1/960 inch at resolution 3, subgrid 2: pitch 40, placement offset 80.
    ASSERT_EQ(r_setpar(31, 2), 0);
    ASSERT_EQ(r_init(1.0 / 960, 3, 8, 8, 2, 0, nullptr, 0), 0);
    ASSERT_EQ(tb_border(100, 50, 300, 250), 0);
    // Internal extent 500..1500 x 250..1250, moved by 80.
    EXPECT_DOUBLE_EQ(r_bdxmin, 100);
    EXPECT_DOUBLE_EQ(r_bdymax, 250);
    int xlo = (int)floor(580 / 40.0 - 1.5), xhi = (int)ceil(1580 / 40.0 + 1.5);
    int ylo = (int)floor(330 / 40.0 - 1.5);
    EXPECT_EQ(rv_xsize, xhi - xlo + 1);
    EXPECT_EQ(rv_plxoff, 80 - xlo * 40);
    EXPECT_EQ(rv_plyoff, 80 - ylo * 40);
    double f = xlo * 40 / 480.0;
    EXPECT_EQ(rv_vgrxoff, (int)floor((f - floor(f)) * 12 + 0.5));
}

TEST_F(GridTest, OutlineOf100InchIsTheLimit)
{
    ASSERT_EQ(tb_init(), 0);
    EXPECT_EQ(tb_border(0, 0, 480000, 2400), 0);
    r_term();
    ASSERT_EQ(tb_init(), 0);
    EXPECT_EQ(tb_border(0, 0, 480001, 2400), -1);
    EXPECT_EQ(r_errstat, RS_MEMORY);
    EXPECT_EQ(callseq, 1);
}

TEST_F(GridTest, InvalidOutlineIsStatus128)
{
    ASSERT_EQ(tb_init(), 0);
    r_clrpoly();
    r_polypoint(0, 0, 0);
    r_polypoint(100, 0, 0);
    EXPECT_EQ(r_border(), -1);
    EXPECT_EQ(r_errstat, RS_BADPOLY);
}

} // namespace
