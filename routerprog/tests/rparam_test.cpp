// The router options: the stored element written and read back, defaults,
// the cases of its reader, damaged elements refused, and the kernel
// transfer.
#include <gtest/gtest.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "router/rkern.h"
#include "routerprog/rparam/rparam.h"
#include "base/tests/testdir.h"

namespace {

struct RparamTest : ::testing::Test {
    TestDir dir;
    std::string file;
    void SetUp() override
    {
        file = dir.file("p.ddb");
        initroutpar();
        r_term();
        initlaytab(2);
    }
    void TearDown() override { r_term(); }

    // Writes a class 301 element "b" from a list of values: integers, and
    // doubles given as (1e9 + value) so that one list holds both.
    void writeraw(std::initializer_list<double> vals)
    {
        ddb_handle h = f_open(file.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_storestart(h, DDB_CL_ROUTPARAM, "b", 1), 0);
        for (double v : vals) {
            if (v >= 1e8)
                ASSERT_EQ(f_storedbl(h, v - 1e9), 0);
            else
                ASSERT_EQ(f_storeint(h, (int)v), 0);
        }
        ASSERT_EQ(f_end(h), 0);
        ASSERT_EQ(f_close(h), 0);
    }
};

constexpr double D(double v) { return 1e9 + v; }

TEST_F(RparamTest, DefaultsAndLayerTranslation)
{
    EXPECT_EQ(bsiglayers, 2);
    EXPECT_EQ(bresol, 1);
    EXPECT_DOUBLE_EQ(bstdwidth, 12.0);
    EXPECT_DOUBLE_EQ(bmindist, 11.0);
    EXPECT_DOUBLE_EQ(lookupgriddist(), 24.0);
    EXPECT_EQ(btrviamax, 20);
    EXPECT_EQ(bsubgrid, 1);
    EXPECT_EQ(latab[0].dir, 1);
    EXPECT_EQ(latab[1].dir, 2);
    EXPECT_EQ(trutlay(1), 1);
    EXPECT_EQ(trutlay(2), -12);      // not routed
    EXPECT_EQ(trutlay(100), -12);
    EXPECT_EQ(trutlay(-6), -6);      // layer codes pass
    EXPECT_EQ(tsiglay(1), 1);
    EXPECT_EQ(tsiglay(5), -1);
    EXPECT_EQ(tsiglay(12), -1);
    EXPECT_EQ(tsiglay(-1), -1);
    EXPECT_EQ(r_setlayat(1, -1), 2);
}

TEST_F(RparamTest, WrittenElementReadsBack)
{
    ASSERT_EQ(initlaytab(4), 0);
    latab[2].dir = 3;
    bresol = -1;
    bgriddist = 20.0;
    bmindist = 8.5;
    bstdwidth = 9.5;
    bviagrid = 2;
    btrviamax = 7;
    btrongrid = 1;
    btrpinct = 1;
    bsubgrid = 2;
    bgridless = 1;
    ASSERT_EQ(savearpar(file.c_str(), "b"), 0);
    initroutpar();
    initlaytab(2);
    ASSERT_EQ(loadarpar(file.c_str(), "b"), 0);
    EXPECT_EQ(bresol, -1);
    EXPECT_DOUBLE_EQ(bgriddist, 20.0);    // the special pitch travels in tag 1
    EXPECT_DOUBLE_EQ(bmindist, 8.5);
    EXPECT_DOUBLE_EQ(bstdwidth, 9.5);
    EXPECT_EQ(bviagrid, 2);
    EXPECT_EQ(btrviamax, 7);
    EXPECT_EQ(btrongrid, 1);
    EXPECT_EQ(btrpinct, 1);
    EXPECT_EQ(bsubgrid, 2);
    EXPECT_EQ(bgridless, 1);
    EXPECT_EQ(bsiglayers, 4);
    EXPECT_EQ(latab[2].dir, 3);
    EXPECT_EQ(r_setlayat(2, -1), 3);      // given to the kernel
    ASSERT_EQ(setintarpar(), 0);
    EXPECT_EQ(r_setpar(2, -1), 7);
    EXPECT_EQ(r_setpar(24, -1), 1);
    EXPECT_EQ(r_setpar(36, -1), 1);
    double d;
    ASSERT_EQ(r_getdist(4, &d), 0);
    EXPECT_NEAR(d, 20.0 / 960.0, 1e-6);

    // A standard resolution stores no pitch and takes it from the table.
    bresol = 4;
    bgriddist = 77.0;
    ASSERT_EQ(savearpar(file.c_str(), "b"), 0);
    bgriddist = 1.0;
    ASSERT_EQ(loadarpar(file.c_str(), "b"), 0);
    EXPECT_DOUBLE_EQ(bgriddist, 12.0);
}

TEST_F(RparamTest, ReaderCases)
{
    // Missing element: no error, nothing changes.
    bviagrid = 1;
    ASSERT_EQ(savearpar(file.c_str(), "other"), 0);
    EXPECT_EQ(loadarpar(file.c_str(), "b"), 0);
    EXPECT_EQ(bviagrid, 1);

    // No tag 0: the end of the values ends the element.
    writeraw({2, 2, 5, 2});
    EXPECT_EQ(loadarpar(file.c_str(), "b"), 0);
    EXPECT_EQ(bviagrid, 2);
    EXPECT_EQ(bsubgrid, 2);

    // Surplus tag 3 pairs are read and skipped; what follows still counts.
    bmaxlayers = 3;
    writeraw({3, 0, 1, 4, 2, 7, 3, 9, 1, 11, 2, -1, 6, 1, 0});
    EXPECT_EQ(loadarpar(file.c_str(), "b"), 0);
    EXPECT_EQ(bsiglayers, 3);
    EXPECT_EQ(tsiglay(2), 7);
    EXPECT_EQ(trutlay(9), -12);
    EXPECT_EQ(trutlay(4), 1);
    EXPECT_EQ(bgridless, 1);
}

TEST_F(RparamTest, DamagedElementsAreRefusedWhole)
{
    struct {
        const char *what;
        std::initializer_list<double> vals;
    } cases[] = {
        {"tag above 6", {2, 1, 7, 0}},
        {"resolution", {1, 10, D(11), D(12), 0}},
        {"special pitch", {1, -1, D(11), D(12), D(-24), 0}},
        {"width", {1, 1, D(11), D(0), 0}},
        {"via grid", {2, 3, 0}},
        {"layer number", {3, 100, 1, -1, 0}},
        {"layer twice", {3, 0, 1, 0, 2, -1, 0}},
        {"direction", {3, 0, 4, -1, 0}},
        {"via limit", {4, -5, 0, 0, 0}},
        {"on-grid switch", {4, 20, 2, 0, 0}},
        {"subgrid", {5, 3, 0}},
        {"gridless", {6, -1, 0}},
        {"string for a tag", {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.vals.size() == 0) {
            ddb_handle h = f_open(file.c_str(), 1);
            ASSERT_EQ(f_storestart(h, DDB_CL_ROUTPARAM, "b", 1), 0);
            ASSERT_EQ(f_storeint(h, 2), 0);
            ASSERT_EQ(f_storestr(h, "x", 40), 0);
            ASSERT_EQ(f_end(h), 0);
            ASSERT_EQ(f_close(h), 0);
        } else {
            writeraw(c.vals);
        }
        initroutpar();
        initlaytab(2);
        bviagrid = 1;
        EXPECT_EQ(loadarpar(file.c_str(), "b"), -1);
        EXPECT_EQ(d_errstat, DDB_ETYPE);
        // Nothing taken over, not even what came before the fault.
        EXPECT_EQ(bviagrid, 1);
        EXPECT_EQ(bresol, 1);
        EXPECT_EQ(bsiglayers, 2);
        EXPECT_EQ(latab[0].dir, 1);
    }
    // The kernel is not left in its error state.
    EXPECT_EQ(r_setpar(2, 20), 0);
}

TEST_F(RparamTest, FailingKernelTableEndsTheRun)
{
    int calls = 0;
    static int *pc;
    pc = &calls;
    rp_onterm = [] { ++*pc; };
    btrviamax = 100000;
    EXPECT_EQ(setintarpar(), -1);
    EXPECT_EQ(r_errstat, RS_RANGE);      // kept for the report
    EXPECT_EQ(calls, 1);
    rp_onterm = nullptr;
    btrviamax = 20;
    EXPECT_EQ(setintarpar(), 0);         // no sticky error state
}

TEST_F(RparamTest, LayerTableRebuild)
{
    for (auto &r : latab)
        r.dir = -1;
    latab[5].dir = 1;
    EXPECT_EQ(rebuildlaytab(), 2);       // too few: two layers again
    EXPECT_EQ(bsiglayers, 2);
    for (int l = 0; l < 13; l++)
        latab[l * 2].dir = 3;
    EXPECT_EQ(rebuildlaytab(), 1);       // too many
    EXPECT_EQ(bsiglayers, 2);
    for (auto &r : latab)
        r.dir = -1;
    latab[3].dir = 0;
    latab[8].dir = 2;
    latab[1].dir = 1;
    EXPECT_EQ(rebuildlaytab(), 0);
    EXPECT_EQ(bsiglayers, 3);
    EXPECT_EQ(tsiglay(0), 1);
    EXPECT_EQ(tsiglay(1), 3);
    EXPECT_EQ(tsiglay(2), 8);
    EXPECT_EQ(r_setlayat(1, -1), 0);
}

} // namespace
