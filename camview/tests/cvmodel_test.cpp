// Aperture definitions of the model: the shared aperture table (class 500),
// the aperture text file, and clearing the memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "cam/camaper.h"
#include "camview/tests/cvfix.h"

namespace cv = camview;

namespace {

class Apertures : public ::testing::Test {
protected:
    void SetUp() override
    {
        f_reset();
        cv_fresh();
    }
    void TearDown() override
    {
        cv::cv_freeall();
        f_reset();
    }
};

TEST_F(Apertures, TableLoadResetsEveryDcodeFirst)
{
    // D20 defined by the file, then the table defines D10 and D11.
    ASSERT_EQ(cv_readtext("%ADD20C,0.01*%\nG54D20*\nX0Y0D03*\n"), 0);
    ASSERT_EQ(cv::aper[20]->shape, cv::CVS_ROUND);
    gbmtab[0] = aperture_entry{0.3 * CV_MM, 0.3 * CV_MM, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = aperture_entry{1 * CV_MM, 2 * CV_MM, 0, 0, 11, GBM_RECT, GBM_FLASH};
    std::string db = cv_scratch("cam.ddb");
    unlink(db.c_str());
    ASSERT_EQ(cv::egbstoremasks(db.c_str(), "t"), 0) << cv::cv_msg;
    cv::initgbmasktab();
    EXPECT_EQ(cv::aper[10]->shape, cv::CVS_UNDEF);
    ASSERT_EQ(cv::egbloadmasks(db.c_str(), "t"), 0) << cv::cv_msg;
    EXPECT_STREQ(cv::cv_msg, "Gerber Blendentabelle geladen.");
    EXPECT_STREQ(gbmasktabname, "t");
    EXPECT_EQ(cv::aper[20]->shape, cv::CVS_UNDEF);
    EXPECT_EQ(cv::aper[10]->shape, cv::CVS_ROUND);
    EXPECT_EQ(cv::aper[11]->shape, cv::CVS_RECT);
    EXPECT_NEAR(cv::aper[11]->sizey, 2 * CV_MM, 1e-3);
    EXPECT_EQ(cv::egbloadmasks(db.c_str(), "missing"), -1);
    EXPECT_EQ(cv::aper[10]->shape, cv::CVS_ROUND);   // a failed load changes nothing

    // Clearing the memory keeps the apertures, drops the items and sets.
    cv::efreegbmem();
    EXPECT_EQ(cv::aper[10]->shape, cv::CVS_ROUND);
    EXPECT_EQ(cv::aper[20]->flashn, 0);
    EXPECT_EQ(cv::setn, 0);
    EXPECT_EQ(cv::gbsetn, 0);
    unlink(db.c_str());
}

TEST_F(Apertures, TextFile)
{
    std::string p = cv_put("apt.txt", "10  1  0.300    0.300\n"
                                      "12  4  1.000    2.000\n"
                                      "1000 1 0.5      0.5\n"
                                      "-3  1  0.5      0.5\n"
                                      "short\n");
    ASSERT_EQ(cv::egbloadextmasks(p.c_str()), 0) << cv::cv_msg;
    EXPECT_EQ(cv::aper[10]->shape, cv::CVS_ROUND);
    EXPECT_NEAR(cv::aper[10]->sizex, 0.3 * CV_MM, 1e-9);
    EXPECT_EQ(cv::aper[12]->shape, cv::CVS_RECT);
    EXPECT_NEAR(cv::aper[12]->sizey, 2 * CV_MM, 1e-9);
    EXPECT_EQ(cv::cv_warnn, 2);      // the two D-codes outside the table
    for (int i = 0; i < GBM_ROWS; i++)
        EXPECT_EQ(gbmtab[i].dcode, -1);
    EXPECT_EQ(cv::egbloadextmasks("/nonexistent/apt.txt"), -1);
    EXPECT_STREQ(cv::cv_msg, "Eingabedatei nicht gefunden!");
}

} // namespace
