// Writers: Gerber line strings, optimised output, aperture definitions and
// areas; Excellon drill and milling output in the unit its header declares.
#include <gtest/gtest.h>

#include <string>

#include "camview/cvwrite.h"
#include "camview/tests/cvfix.h"

using namespace camview;

namespace {

size_t count(const std::string &s, const std::string &what)
{
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
        n++;
    return n;
}

class Write : public ::testing::Test {
protected:
    void SetUp() override { cv_fresh(); }
    void TearDown() override { cv_freeall(); }
    std::string gerber(int layer = 0)
    {
        std::string p = cv_scratch("out.gbr");
        EXPECT_EQ(writegb(p.c_str(), layer), 0);
        return cv_slurp(p);
    }
};

TEST_F(Write, OptimisedLineStringLeavesOutRepeatedValues)
{
    ASSERT_EQ(cv_readtext("X0Y0D02*\nX100Y0D01*\nX200Y0D01*\n"), 0);
    gboptmode = 1;
    std::string s = gerber();
    EXPECT_NE(s.find("G54D10*\nX0Y0D02*\nX100Y0D01*\nX200*\nD02*\n"), std::string::npos) << s;
    gboptmode = 0;
    s = gerber();
    EXPECT_NE(s.find("X0Y0D02*\nX100Y0D01*\nX200Y0D01*\nD02*\n"), std::string::npos) << s;
}

TEST_F(Write, ApertureDefinitions)
{
    ASSERT_EQ(cv_readtext("%ADD11T,0.05X0.03X0.01*%\nG54D11*\nX100Y100D03*\n"
                          "G54D12*\nX0Y0D02*\nD01*\n"),
              0);
    aper[11]->sizex = aper[11]->sizey = CV_MM;   // a thermal of 1 mm
    gbextmode = 1;
    std::string s = gerber();
    // Outer 1.3 mm, inner 0.7 mm, gap a third of a millimetre, in inch.
    EXPECT_NE(s.find("%ADD11T,0.05118X0.02756X0.01312*%\n"), std::string::npos) << s;
    // D12 holds only a string at the origin: no definition, no section.
    EXPECT_EQ(s.find("ADD12"), std::string::npos) << s;
    EXPECT_EQ(s.find("G54D12"), std::string::npos) << s;
    EXPECT_EQ(s.rfind("G04 KVB CAM-View Output*\n%FSLAX23Y23*%\n%MOIN*%\n", 0), 0u) << s;
}

// An extended file defines every D-code it uses: the objects of apertures
// without a definition form are left out with a warning.
TEST_F(Write, NoObjectOfAnUndefinedAperture)
{
    ASSERT_EQ(cv_readtext("%FSLAX23Y23*%\n%ADD10C,0.01*%\n%ADD11O,0.02X0.03*%\n%ADD13R,0.02X0.04*%\n"
                          "G54D11*\nX100Y100D03*\nX200Y100D03*\nG54D12*\nX300Y300D03*\n"
                          "G54D13*\nX400Y100D03*\nG54D10*\nX0Y0D02*\nX100Y0D01*\n"),
              0);
    std::string s = gerber();
    EXPECT_STREQ(cv_warnmsg, "D-Code 11 ohne Blendendefinition nicht ausgegeben!");
    EXPECT_EQ(cv_warnn, 2);
    for (size_t p = s.find("G54D"); p != std::string::npos; p = s.find("G54D", p + 1)) {
        std::string d = s.substr(p + 4, s.find('*', p) - p - 4);
        EXPECT_NE(s.find("%ADD" + d), std::string::npos) << "D" << d << "\n" << s;
    }
    EXPECT_NE(s.find("G54D13*\nX400Y100D03*\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("X200Y100"), std::string::npos) << s;
    EXPECT_EQ(s.find("X300Y300"), std::string::npos) << s;
    // Without extended mode the file defines nothing, and everything goes out.
    gbextmode = 0;
    s = gerber();
    EXPECT_NE(s.find("G54D11*\nX100Y100D03*\n"), std::string::npos) << s;
    EXPECT_EQ(cv_warnn, 0);
}

TEST_F(Write, AreasArcsAndLayers)
{
    ASSERT_EQ(cv_readtext("G36*\nX0Y0D02*\nX1000Y0D01*\nX0Y1000D01*\nG37*\n"
                          "X1000Y0D02*\nG75*\nG03X0Y1000I-1000J0D01*\n",
                          3),
              0);
    std::string s = gerber(3);
    EXPECT_NE(s.find("G36*\nX0Y0D02*\nX1000Y0D01*\nX0Y1000D01*\nG37*\n"), std::string::npos)
        << s;
    EXPECT_NE(s.find("X1000Y0D02*\nG03X0Y1000I-1000J0D01*\nG01*\n"), std::string::npos) << s;
    EXPECT_EQ(count(gerber(4), "D01"), 0u);
}

TEST_F(Write, ExcellonDeclaresTheUnitOfItsCoordinates)
{
    ASSERT_EQ(readdrl(cv_put("m.drl", "METRIC\nT1C0.8\n%\nT1\nX1000Y500\n").c_str(), 0,
                      DRF_EXCELLON),
              0);
    std::string p = cv_scratch("out.drl");
    ASSERT_EQ(writedrl(p.c_str(), 0, DRF_EXCELLON, 0), 0);
    std::string s = cv_slurp(p);
    EXPECT_EQ(s, "M48\nFMAT,2\nVER,1\nMETRIC\n/\nT1C0.800\nICI,OFF\nMETRIC,TZ\n%\nG90\nM71\n"
                 "T1\nX1000Y500\nM30\n");
    // And it reads back to the same hole.
    float x = dtabl[0].holes[0].x;
    efreegbmem();
    ASSERT_EQ(readdrl(p.c_str(), 0, DRF_EXCELLON), 0) << cv_msg;
    EXPECT_FLOAT_EQ(dtabl[0].holes[0].x, x);
    ASSERT_EQ(writedrl(p.c_str(), 0, DRF_SIEBMEIER, 0), 0);
    EXPECT_EQ(cv_slurp(p), "%\nX1000Y500T1\nM30\n");
    EXPECT_EQ(writedrl(p.c_str(), 0, 2, 0), -1);
}

TEST_F(Write, MillingCirclesAndLongArcs)
{
    // Metric milling: a routed circle, and a clockwise arc of 270 degrees
    // around (0, 0) from (0, 100) to (-100, 0).
    ASSERT_EQ(readdrl(cv_put("m.drl", "METRIC\nCP,1,1.0\nT1\nG32X500Y500A100\n").c_str(), 0,
                      DRF_EXCELLON),
              0)
        << cv_msg;
    drill_tool &t = dtabl[0];
    ASSERT_EQ(t.pathn, 1);
    const double u = 1 / DRCONVTAPE;
    lay_poly_point arc[3] = {{0, static_cast<float>(100 * u), 0},
                             {0, 0, 2},
                             {static_cast<float>(-100 * u), 0, 0}};
    std::string p = cv_scratch("mill.drl");
    FILE *fp = fopen(p.c_str(), "w");
    ASSERT_TRUE(fp);
    ASSERT_EQ(writemillpoly(fp, t.paths[0], t.pathcnt[0], 40), 0);
    ASSERT_EQ(writemillpoly(fp, arc, 3, 41), 0);
    fclose(fp);
    EXPECT_EQ(cv_slurp(p), "G40\nG32X500Y500A100\n"
                           "G00X0Y100\nG41\nM15\nG02X71Y-71A100\nG02X-100Y0A100\nM16\n");
    ASSERT_EQ(writedrl(p.c_str(), 0, DRF_EXCELLON, 1), 0);
    EXPECT_NE(cv_slurp(p).find("T1\nCP,1,1.000\n"), std::string::npos);
}

} // namespace
