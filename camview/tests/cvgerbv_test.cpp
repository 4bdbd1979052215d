// Independent reader: gerbv reads the same files (the CAM output's, and a
// hand-written one that uses every command the reader takes) and exports
// them normalised; per D-code, its flashes and draw ends equal the model's.
// Skipped when gerbv is not installed.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/tests/camfix.h"
#include "camview/tests/cvfix.h"

namespace cv = camview;

namespace {

// Points in 1e-6 inch.
using Pts = std::vector<std::pair<double, double>>;
struct Items {
    Pts flashes, ends;
};

// gerbv's export (format 3.6, absolute, every block with its D code):
// flashes and draw ends per D-code, area draws under D-code 9.
std::map<int, Items> exported(const std::string &text)
{
    std::map<int, Items> m;
    int dcode = 10;
    bool area = false;
    double x = 0, y = 0;
    std::istringstream in(text);
    std::string b;
    while (std::getline(in, b, '*')) {
        b.erase(std::remove(b.begin(), b.end(), '\n'), b.end());
        if (b.empty() || b[0] == '%' || b.rfind("G04", 0) == 0)
            continue;
        if (b == "G36") {
            area = true;
            continue;
        }
        if (b == "G37") {
            area = false;
            continue;
        }
        if (b.rfind("G54D", 0) == 0) {
            dcode = atoi(b.c_str() + 4);
            continue;
        }
        int d = 0;
        for (size_t i = 0; i < b.size(); i++) {
            char c = b[i];
            if (c != 'X' && c != 'Y' && c != 'D')
                continue;
            double v = strtod(b.c_str() + i + 1, nullptr);
            if (c == 'X')
                x = v;
            else if (c == 'Y')
                y = v;
            else
                d = static_cast<int>(v);
        }
        if (d == 3)
            m[dcode].flashes.push_back({x, y});
        else if (d == 1)
            m[area ? CV_AREA : dcode].ends.push_back({x, y});
    }
    return m;
}

std::map<int, Items> model()
{
    std::map<int, Items> m;
    const double k = 1e6 / 960;
    for (int d = 0; d < CV_DCODES; d++) {
        const cv::dcode_record *r = cv::aper[d];
        for (int i = 0; i < r->flashn; i++)
            m[d].flashes.push_back({r->flash[i].x * k, r->flash[i].y * k});
        for (int i = 0; i < r->linen; i++)
            for (int p = 1; p < r->pcnt[i]; p++)
                if (r->lines[i][p].kind == 0)
                    m[d].ends.push_back({r->lines[i][p].x * k, r->lines[i][p].y * k});
    }
    return m;
}

// Equal as multisets within tol.
bool same(Pts a, Pts b, double tol)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<bool> used(b.size());
    for (const auto &p : a) {
        auto lo = std::lower_bound(b.begin(), b.end(), std::make_pair(p.first - tol, -1e300));
        bool ok = false;
        for (auto it = lo; it != b.end() && it->first <= p.first + tol; ++it) {
            size_t i = it - b.begin();
            if (!used[i] && fabs(it->second - p.second) <= tol) {
                used[i] = ok = true;
                break;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

void compare(const std::string &path, double tol)
{
    std::string back = path + ".gerbv";
    std::string cmd = "gerbv -x rs274x -o '" + back + "' '" + path + "' >'" + back +
                      ".log' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cv_slurp(back + ".log");
    std::map<int, Items> g = exported(cv_slurp(back)), o = model();
    long n = 0;
    for (int d = 0; d < CV_DCODES; d++) {
        SCOPED_TRACE(d);
        const Items &a = g[d], &b = o[d];
        EXPECT_EQ(a.flashes.size(), b.flashes.size());
        EXPECT_EQ(a.ends.size(), b.ends.size());
        EXPECT_TRUE(same(a.flashes, b.flashes, tol));
        EXPECT_TRUE(same(a.ends, b.ends, tol));
        n += a.flashes.size() + a.ends.size();
    }
    EXPECT_GT(n, 0);
}

class Gerbv : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("gerbv --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "gerbv not installed";
        cam_fixsetup();
        cv_fresh();
    }
    void TearDown() override
    {
        cv::cv_freeall();
        cam_fixteardown();
    }
};

TEST_F(Gerbv, HandWrittenFileWithEveryCommand)
{
    const char *text =
        "G04 every command*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\n%ADD11R,0.0500X0.0600*%\n"
        "%ADD12R,0.0400X0.0400*%\n"
        "G01*\nG54D10*\nX0Y0D02*\nX10000Y0D01*\nY10000*\nX20000*\nX30000Y5000D02*\n"
        "X35000Y5000*\n"
        "G75*\nX40000Y0D02*\nG03X30000Y10000I-10000J0D01*\nG02X40000Y20000I10000J0D01*\n"
        "G74*\nX50000Y0D02*\nG03X60000Y10000I0J10000D01*\nG01*\n"
        "D11*\nX20000Y20000D03*\nD03*\nX25000D03*\nG54D12*\nX-5000Y-7000D03*\n"
        "G36*\nX0Y0D02*\nX1000Y0D01*\nX1000Y1000D01*\nX0Y0D01*\nG37*\n"
        "X1000Y-1000D03*\nM02*\n";
    std::string p = cv_put("every.gbr", text);
    ASSERT_EQ(cv::readgbset(p.c_str(), 0, 0), 0) << cv::cv_msg;
    EXPECT_STREQ(cv::cv_msg, "Es wurden keine Fehler festgestellt.");
    compare(p, 5);
}

TEST_F(Gerbv, CamOutputFiles)
{
    cam_fixboard(300);
    gbmtab[0] = aperture_entry{0.3 * CAM_MM, 0.3 * CAM_MM, 0, 0, 10, GBM_ROUND, GBM_ALL};
    gbmtab[1] = aperture_entry{0.2 * CAM_MM, 0.2 * CAM_MM, 0, 0, 11, GBM_ROUND, GBM_ALL};
    gbmtab[2] = aperture_entry{50, 50, 0, 0, 12, GBM_SQUARE, GBM_ALL};
    gbmtab[3] = aperture_entry{30, 30, 0, 0, 13, GBM_SQUARE, GBM_ALL};
    gbmtab[4] = aperture_entry{0.5 * CAM_MM, 0.5 * CAM_MM, 0, 0, 16, GBM_ROUND, GBM_ALL};
    const struct {
        const char *what;
        int layer, unit;
    } cases[] = {{"top 2.3", 1, 0}, {"bottom 2.4", 0, 1}};
    gbextmode = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cv::efreegbmem();
        ::gbunitmode = c.unit;
        std::string p = cv_scratch("plot.gbr");
        ASSERT_EQ(cam_plotgerber(p.c_str(), c.layer, -1, 0), 0) << cam_errmsg;
        ASSERT_EQ(cv::readgbset(p.c_str(), 0, 0), 0) << cv::cv_msg;
        compare(p, 20);
    }
}

} // namespace
