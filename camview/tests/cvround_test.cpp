// Round trips: the Gerber and drill files that the CAM output writes for a
// generated board read back into the same flashes, draws, areas and holes,
// and reading, writing and reading again gives the same model.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "cam/camdrill.h"
#include "cam/camgerber.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/tests/camfix.h"
#include "layout/laykern.h"
#include "testsupport/boardgen_int.h"
#include "camview/cvdrill.h"
#include "camview/cvgerber.h"
#include "camview/cvmodel.h"
#include "camview/cvwrite.h"
#include "camview/tests/cvfix.h"

namespace cv = camview;

namespace {

// The whole Gerber model as comparable values: per D-code its line strings
// (points with kinds) and flashes.
struct Model {
    std::vector<std::vector<std::vector<float>>> lines;
    std::vector<std::vector<float>> flashes;
    bool operator==(const Model &o) const { return lines == o.lines && flashes == o.flashes; }
};

Model snapshot()
{
    Model m;
    m.lines.resize(CV_DCODES);
    m.flashes.resize(CV_DCODES);
    for (int d = 0; d < CV_DCODES; d++) {
        const cv::dcode_record *r = cv::aper[d];
        for (int i = 0; i < r->linen; i++) {
            std::vector<float> v;
            for (int p = 0; p < r->pcnt[i]; p++) {
                v.push_back(r->lines[i][p].x);
                v.push_back(r->lines[i][p].y);
                v.push_back(r->lines[i][p].kind);
            }
            m.lines[d].push_back(v);
        }
        for (int i = 0; i < r->flashn; i++) {
            m.flashes[d].push_back(r->flash[i].x);
            m.flashes[d].push_back(r->flash[i].y);
        }
    }
    return m;
}

long total(bool flashes)
{
    long n = 0;
    for (int d = 0; d < CV_DCODES; d++)
        n += flashes ? cv::aper[d]->flashn : cv::aper[d]->linen;
    return n;
}

// The CAM output's aperture table; the model shares it, so every fresh model
// needs it again.
void apertures()
{
    auto row = [](int i, int d, int shape, double s, int mode) {
        gbmtab[i] = aperture_entry{s, s, 0, 0, d, static_cast<unsigned char>(shape),
                                   static_cast<unsigned char>(mode)};
    };
    row(0, 10, GBM_ROUND, 0.3 * CAM_MM, GBM_ALL);
    row(1, 11, GBM_ROUND, 0.2 * CAM_MM, GBM_ALL);
    row(2, 12, GBM_SQUARE, 50, GBM_ALL);
    row(3, 13, GBM_SQUARE, 30, GBM_ALL);
    row(4, 15, GBM_THERMAL, 2 * (pltpowhtmdist + 12 + pltpowhtrange / 2), GBM_FLASH);
    row(5, 16, GBM_ROUND, 0.5 * CAM_MM, GBM_ALL);
}

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        cam_fixsetup();
        cv_fresh();
    }
    void TearDown() override
    {
        cv::cv_freeall();
        cam_fixteardown();
    }
};

TEST_F(RoundTrip, GerberOfTheCamOutputReadsWritesAndReadsAgain)
{
    const struct {
        const char *what;
        int layer, fill, arcs, opt, unit, ext;
    } cases[] = {
        {"top extended", 1, 1, 0, 0, 0, 1},
        {"bottom arcs optimised 2.4", 0, 0, 1, 1, 1, 1},
        {"gnd plane areas", 768, 2, 0, 0, 0, 1},
        {"top rs274d", 1, 1, 0, 0, 0, 0},
        {"bottom rs274d 2.4 arcs", 0, 1, 1, 0, 1, 0},
    };
    cam_fixboard(300);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cv_fresh();
        apertures();
        gbextmode = c.ext;
        gbmultifill = c.fill;
        gbarcmode = c.arcs;
        ::gboptmode = c.opt;
        ::gbunitmode = c.unit;
        std::string plot = cv_scratch("plot.gbr");
        ASSERT_EQ(cam_plotgerber(plot.c_str(), c.layer, -1, 0), 0) << cam_errmsg;
        std::string text = cv_slurp(plot);
        // Without a format statement the reader takes the format it is set to.
        cv::gboutconv = c.unit ? 10000.0 / 960 : 1000.0 / 960;
        ASSERT_EQ(cv::readgbset(plot.c_str(), 1, 1), 0) << cv::cv_msg;
        EXPECT_STREQ(cv::cv_msg, "Es wurden keine Fehler festgestellt.");
        EXPECT_EQ(total(true), static_cast<long>(cam_count(text, "D03")));
        EXPECT_GT(total(true) + total(false), 0);
        if (!c.opt && !c.arcs) {
            // Every draw of the output is one end point of a line string.
            long ends = 0;
            for (int d = 0; d < CV_DCODES; d++)
                for (int i = 0; i < cv::aper[d]->linen; i++)
                    ends += cv::aper[d]->pcnt[i] - 1;
            EXPECT_EQ(ends, static_cast<long>(cam_count(text, "D01")));
        }
        if (c.layer == 768) {
            EXPECT_GT(cv::aper[CV_AREA]->linen, 0);
        }
        Model first = snapshot();
        std::string back = cv_scratch("back.gbr");
        cv::gbextmode = c.ext;
        cv::gboptmode = c.opt;
        ASSERT_EQ(cv::writegb(back.c_str(), 1), 0);
        cv_fresh();
        cv::gboutconv = c.unit ? 10000.0 / 960 : 1000.0 / 960;
        ASSERT_EQ(cv::readgbset(back.c_str(), 1, 1), 0) << cv::cv_msg;
        EXPECT_TRUE(snapshot() == first);
    }
}

// Holes of the tool table as (tool number, x, y, class), in table order.
std::vector<std::vector<float>> holes()
{
    std::vector<std::vector<float>> v;
    for (int t = 0; t < cv::dtabn; t++)
        for (int i = 0; i < cv::dtabl[t].holen; i++) {
            const cv::drill_hole &h = cv::dtabl[t].holes[i];
            v.push_back({static_cast<float>(cv::dtabl[t].number), h.x, h.y,
                         static_cast<float>(h.dclass)});
        }
    return v;
}

TEST_F(RoundTrip, DrillDataOfTheCamOutputReadsWritesAndReadsAgain)
{
    cam_fixboard(300);
    drreset();
    double x0 = cp.wslx + 100, y0 = cp.wsly + 10;
    const double d[] = {0.8 * CAM_MM, 1.2 * CAM_MM, 0.8 * CAM_MM};
    for (int i = 0; i < 3; i++) {
        int idx = bgi_drill(x0 + 100 * i, y0, d[i] / 2);
        ASSERT_GE(idx, 0);
        ASSERT_NE(l_creafiglist(l_flinsptr(idx), idx), nullptr);
    }
    std::string tape = cv_scratch("tape.drl"), exc = cv_scratch("exc.drl");
    std::string tools = cv_scratch("tools.txt");
    ASSERT_EQ(cam_plotdrill(tape.c_str(), DR_TAPE, 0), 0) << cam_errmsg;
    ASSERT_EQ(cam_plottools(tools.c_str()), 0) << cam_errmsg;
    ASSERT_EQ(cam_plotdrill(exc.c_str(), DR_EXCELLON, 0), 0) << cam_errmsg;
    size_t lines = cam_count(cam_slurp(tape), "\n") - 2;   // less "%" and "M30"
    ASSERT_GT(lines, 2u);

    // Tape with its tool table.
    ASSERT_EQ(cv::readsmtools(tools.c_str()), 0) << cv::cv_msg;
    ASSERT_EQ(cv::readdrl(tape.c_str(), 0, cv::DRF_SIEBMEIER), 0) << cv::cv_msg;
    EXPECT_EQ(holes().size(), lines);
    std::vector<std::vector<float>> first = holes();
    std::string back = cv_scratch("back.drl");
    ASSERT_EQ(cv::writedrl(back.c_str(), 0, cv::DRF_SIEBMEIER, 0), 0);
    EXPECT_EQ(cv_slurp(back), cam_slurp(tape));
    cv::efreegbmem();
    ASSERT_EQ(cv::readsmtools(tools.c_str()), 0) << cv::cv_msg;
    ASSERT_EQ(cv::readdrl(back.c_str(), 0, cv::DRF_SIEBMEIER), 0) << cv::cv_msg;
    EXPECT_EQ(holes(), first);

    // Excellon in 1/10000 inch: the reader takes inch units at the Gerber
    // format's factor.
    cv::efreegbmem();
    cv::gboutconv = 10000.0 / 960;
    cv::gbunitmode = 1;
    ASSERT_EQ(cv::readdrl(exc.c_str(), 0, cv::DRF_EXCELLON), 0) << cv::cv_msg;
    EXPECT_EQ(holes().size(), lines);
    ASSERT_GT(cv::dtabn, 1);
    bool found = false;
    for (int t = 0; t < cv::dtabn; t++)
        found |= fabs(cv::dtabl[t].diameter - 1.2 * CAM_MM) < 0.1;
    EXPECT_TRUE(found);
    first = holes();
    ASSERT_EQ(cv::writedrl(back.c_str(), 0, cv::DRF_EXCELLON, 0), 0);
    cv::efreegbmem();
    ASSERT_EQ(cv::readdrl(back.c_str(), 0, cv::DRF_EXCELLON), 0) << cv::cv_msg;
    EXPECT_EQ(holes(), first);
    drfreeblocks();
}

} // namespace
