// Gerber writer: golden text of both forms, optimised mode, areas and arcs.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "cam/camgerber.h"
#include "cam/camset.h"
#include "cam/camspool.h"

namespace {

struct Gerber : ::testing::Test {
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = nullptr;
    void SetUp() override
    {
        f_reset();
        sr_reset();
        initplotstat();
        initgbmasktab();
        gbclrcounts();
        fp = open_memstream(&buf, &len);
    }
    void TearDown() override
    {
        gbabort();
        if (fp)
            fclose(fp);
        free(buf);
    }
    std::string text()
    {
        fflush(fp);
        return std::string(buf, len);
    }
};

const double MIL = 0.96;   // database units per 1/1000 inch

// The same items in three apertures, spooled out of order.
void plotitems()
{
    ASSERT_EQ(gbselmask(11), 0);
    ASSERT_EQ(gbfpoint(0, 0), 0);
    ASSERT_EQ(gbnpoint(100 * MIL, 0), 0);
    ASSERT_EQ(gbnpoint(200 * MIL, 0), 0);
    ASSERT_EQ(gbselmask(10), 0);
    ASSERT_EQ(gbflash(200 * MIL, 0), 0);
    ASSERT_EQ(gbselmask(11), 0);
    ASSERT_EQ(gbfpoint(200 * MIL, 0), 0);     // same place as the last draw
    ASSERT_EQ(gbnpoint(200 * MIL, 50 * MIL), 0);
    ASSERT_EQ(gbflash(300 * MIL, 50 * MIL), 0);   // flash right after a draw
}

TEST_F(Gerber, Rs274dGolden)
{
    ASSERT_EQ(gbinit(fp, GB_CONV23), 0);
    plotitems();
    ASSERT_EQ(gbterm(fp), 0);
    EXPECT_EQ(text(), "G01*\nX0Y0D02*\n"
                      "G54D10*\nX200Y0D03*\n"
                      "G54D11*\nX0Y0D02*\nX100Y0D01*\nX200Y0D01*\n"
                      "X200Y0D02*\nX200Y50D01*\nD02*\nX300Y50D03*\n"
                      "X0Y0D02*\nM02*\n*\n");
}

TEST_F(Gerber, OptimisedModeOmitsRepeats)
{
    gboptmode = 1;
    ASSERT_EQ(gbinit(fp, GB_CONV23), 0);
    plotitems();
    ASSERT_EQ(gbterm(fp), 0);
    // After each select and each move the line is written in full; then only
    // the changing values and no repeated D01.
    EXPECT_EQ(text(), "G01*\nX0Y0D02*\n"
                      "G54D10*\nX200Y0D03*\n"
                      "G54D11*\nX0Y0D02*\nX100D01*\nX200*\n"
                      "X200Y0D02*\nY50D01*\nD02*\nX300D03*\n"
                      "X0Y0D02*\nM02*\n*\n");
}

TEST_F(Gerber, ExtendedHeaders)
{
    const double mm = CAM_MM;
    gbmtab[0] = {0.3 * mm, 0.3 * mm, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = {2 * mm, 1 * mm, 0, 0, 11, GBM_RECT, GBM_ALL};
    gbmtab[2] = {2 * mm, 2 * mm, 0, 0, 12, GBM_THERMAL, GBM_FLASH};
    gbmtab[3] = {0, 0, 0, 0, 13, GBM_SPECIAL, GBM_ALL};
    gbmtab[4] = {1.5 * mm, 1.5 * mm, 0, 0, 14, GBM_SQUARE, GBM_ALL};
    const char *apertures = "%AMT*7,0,0,$1,$2,$3,0*%\n"
                            "%ADD10C,0.01181*%\n"
                            "%ADD11R,0.07874X0.03937*%\n"
                            "%ADD12T,0.09055X0.06693X0.02625*%\n"
                            "%ADD14R,0.05906X0.05906*%\n";
    const struct {
        double conv;
        int arcmode;
        std::string head;
    } cases[] = {
        {GB_CONV23, 0, "G04 KVB OUTPUT*\n%FSLAX23Y23*%\n%MOIN*%\n"},
        {GB_CONV24, 1, "G04 KVB OUTPUT*\n%FSLAX24Y24*%\n%MOIN*%\n"},
        {1 / (CAM_MM / 100), 0, "G04 KVB OUTPUT*\n"},    // 1/100 mm: no format lines
    };
    gbextmode = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head);
        gbarcmode = c.arcmode;
        rewind(fp);
        fflush(fp);
        len = 0;
        ASSERT_EQ(gbinit(fp, c.conv), 0);
        ASSERT_EQ(gbterm(fp), 0);
        std::string want = c.head + apertures + "G01*\nX0Y0D02*\n" +
                           (c.arcmode ? "G90*\nG75*\n" : "") + "X0Y0D02*\nM02*\n*\n";
        EXPECT_EQ(text().substr(0, want.size()), want);
    }
}

TEST_F(Gerber, AreasArcsAndTransforms)
{
    ASSERT_EQ(gbinit(fp, GB_CONV23), 0);
    ASSERT_EQ(gbselmask(12), 0);
    ASSERT_EQ(gbfpoint(100 * MIL, 0), 0);
    ASSERT_EQ(gbarc(100 * MIL, 0, 0, 100 * MIL, 0, 0, 0), 0);   // continues the move
    ASSERT_EQ(gbarc(0, 200 * MIL, 200 * MIL, 0, 0, 0, 1), 0);   // needs a positioning move
    ASSERT_EQ(gbselmask(GB_AREAMASK), 0);
    for (int a = 0; a < 2; a++) {
        ASSERT_EQ(gbfpoint(0, a * 10 * MIL), 0);
        ASSERT_EQ(gbnpoint(5 * MIL, a * 10 * MIL), 0);
        ASSERT_EQ(gbnpoint(0, a * 10 * MIL), 0);
    }
    ASSERT_EQ(gbterm(fp), 0);
    EXPECT_EQ(text(), "G01*\nX0Y0D02*\n"
                      "G36*\nX0Y0D02*\nX5Y0D01*\nX0Y0D01*\nG37*\n"
                      "G36*\nX0Y10D02*\nX5Y10D01*\nX0Y10D01*\nG37*\n"
                      "D02*\nG54D12*\nX100Y0D02*\n"
                      "X100Y0D02*\nG03X0Y100I-100J0D01*\nG01*\n"
                      "X0Y200D02*\nG02X200Y0I0J-200D01*\nG01*\n"
                      "X0Y0D02*\nM02*\n*\n");

    // Mirrored and rotated: y negated, then (x, y) to (-y, x); a mirrored arc
    // turns the other way.
    rewind(fp);
    fflush(fp);
    len = 0;
    pltmirrormode = 1;
    pltrotatemode = 1;
    ASSERT_EQ(gbinit(fp, GB_CONV23), 0);
    ASSERT_EQ(gbselmask(10), 0);
    ASSERT_EQ(gbflash(100 * MIL, 20 * MIL), 0);
    ASSERT_EQ(gbarc(100 * MIL, 0, 0, 100 * MIL, 0, 0, 0), 0);
    ASSERT_EQ(gbterm(fp), 0);
    EXPECT_EQ(text(), "G01*\nX0Y0D02*\n"
                      "G54D10*\nX20Y100D03*\n"
                      "X0Y100D02*\nG02X100Y0I0J-100D01*\nG01*\n"
                      "X0Y0D02*\nM02*\n*\n");
}

TEST_F(Gerber, OneSelectPerApertureAndSpoolErrors)
{
    ASSERT_EQ(gbinit(fp, GB_CONV24), 0);
    for (int i = 0; i < 1000; i++) {
        ASSERT_EQ(gbselmask(10 + i % 2), 0);
        ASSERT_EQ(gbflash(i, i), 0);
    }
    ASSERT_EQ(gbterm(fp), 0);
    std::string s = text();
    size_t n = 0;
    for (size_t p = s.find("G54"); p != std::string::npos; p = s.find("G54", p + 1))
        n++;
    EXPECT_EQ(n, 2u);
    // A second init while the spool is open would need a second spool; the
    // writer closes the first. Items without a select are refused.
    ASSERT_EQ(gbinit(fp, GB_CONV23), 0);
    EXPECT_EQ(gbflash(0, 0), -1);
    gbabort();
}

} // namespace
