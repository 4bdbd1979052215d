// Drill path sorting and data set moving on data read from small files.
#include "camview/cvsort.h"

#include <math.h>

#include "camview/tests/cvfix.h"

namespace {

using namespace camview;

// An Excellon drill file in 1/1000 inch (format 2.3, leading zeros) with one
// tool; hits as "X..Y.." lines.
std::string excellon(const std::vector<std::pair<int, int>> &hits, const char *tool = "T1C0.8")
{
    std::string s = "M48\nINCH,LZ\n" + std::string(tool) + "\n%\nG90\nT1\n";
    char b[64];
    for (auto h : hits) {
        snprintf(b, sizeof b, "X%05dY%05d\n", h.first, h.second);
        s += b;
    }
    return s + "M30\n";
}

std::vector<std::pair<long, long>> holes(int tool = 0)
{
    std::vector<std::pair<long, long>> v;
    for (int i = 0; i < dtabl[tool].holen; i++)
        v.emplace_back(lround(dtabl[tool].holes[i].x / 0.96), lround(dtabl[tool].holes[i].y / 0.96));
    return v;
}

struct CvSort : ::testing::Test {
    void SetUp() override { cv_fresh(); }
    void TearDown() override
    {
        freetooltab();
        cv_freeall();
    }
    void drill(const std::string &what, const std::string &text, int dclass = 0)
    {
        ASSERT_EQ(readdrl(cv_put(what, text).c_str(), dclass, DRF_EXCELLON), 0) << cv_msg;
    }
};

TEST_F(CvSort, EquallySpacedRowIsDrilledInRowOrderAndNearestComesFirst)
{
    // A row of holes 100 apart, shuffled, and one hole near the origin. From
    // the origin the near one is first; then each next hole of the row lies
    // equally near on both sides in x only for the first step, after which
    // the repeated step decides.
    drill("row.drl", excellon({{500, 0}, {300, 0}, {200, 0}, {400, 0}, {10, 10}}));
    sortdrills();
    std::vector<std::pair<long, long>> want = {{10, 10}, {200, 0}, {300, 0}, {400, 0}, {500, 0}};
    EXPECT_EQ(holes(), want);
}

TEST_F(CvSort, TieBetweenEquallyNearHolesGoesToTheRepeatedStep)
{
    // After the steps (0,0) -> (100,0) -> (200,0), the holes (200,100) and
    // (300,0) are equally near; (300,0) repeats the step and comes first.
    drill("tie.drl", excellon({{200, 100}, {300, 0}, {200, 0}, {100, 0}}));
    sortdrills();
    std::vector<std::pair<long, long>> want = {{100, 0}, {200, 0}, {300, 0}, {200, 100}};
    EXPECT_EQ(holes(), want);
}

TEST_F(CvSort, EachDrillSetIsSortedOnItsOwn)
{
    drill("a.drl", excellon({{300, 0}, {100, 0}}));
    drill("b.drl", excellon({{50, 0}, {20, 0}}));
    sortdrills();
    // The second set's holes stay behind the first set's, sorted among themselves.
    std::vector<std::pair<long, long>> want = {{100, 0}, {300, 0}, {20, 0}, {50, 0}};
    EXPECT_EQ(holes(), want);
}

TEST_F(CvSort, MovingADrillSetMovesOnlyItsHolesAndPaths)
{
    drill("a.drl", excellon({{100, 100}}));
    drill("m.drl", "M48\nINCH,LZ\nT2\nCP,2,0.8\n%\nT2\nG00X00100Y00100\nG01X00200Y00100\n");
    drill("b.drl", excellon({{300, 300}}));
    ASSERT_EQ(setn, 3);
    double mm = CV_MM;
    ASSERT_EQ(movedataset(1, mm, 0), 0);
    const drill_tool *t = nullptr, *m = nullptr;
    for (int i = 0; i < dtabn; i++)
        (dtabl[i].pathn ? m : t) = &dtabl[i];
    ASSERT_TRUE(t && m);
    ASSERT_EQ(t->holen, 2);
    EXPECT_FLOAT_EQ(t->holes[0].x, 96.0f);
    EXPECT_FLOAT_EQ(t->holes[1].x, 288.0f);
    EXPECT_NEAR(m->paths[0][0].x, 96.0 + mm, 1e-3);
    EXPECT_NEAR(m->paths[0][m->pathcnt[0] - 1].x, 192.0 + mm, 1e-3);
    EXPECT_NEAR(setl[1]->xoff, mm, 1e-9);
    EXPECT_EQ(setl[0]->xoff, 0);
    EXPECT_EQ(movedataset(3, 1, 1), -1);
}

TEST_F(CvSort, MovingAGerberSetMovesItsLinesFlashesAndWorkspace)
{
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.010*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nX500Y500D03*\nM02*\n"), 0)
        << cv_msg;
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.010*%\nD10*\nX2000Y2000D03*\nM02*\n"), 0) << cv_msg;
    double ux = pwsux;
    ASSERT_EQ(movedataset(0, 960, 0), 0);
    const dcode_record *r = aper[10];
    EXPECT_FLOAT_EQ(r->lines[0][0].x, 960.0f);
    EXPECT_FLOAT_EQ(r->lines[0][1].x, 1920.0f);
    EXPECT_FLOAT_EQ(r->flash[0].x, 480.0f + 960.0f);
    EXPECT_FLOAT_EQ(r->flash[1].x, 1920.0f);
    EXPECT_GE(pwsux, ux);
}

} // namespace
