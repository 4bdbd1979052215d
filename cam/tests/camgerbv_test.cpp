// Independent reader: every Gerber file written from a generated board is
// read by gerbv without error, and the flash and draw coordinates gerbv
// exports equal the layout's (and ours) within one output unit. Skipped when
// gerbv is not installed.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "cam/camaper.h"
#include "cam/camgbfill.h"
#include "cam/camgerber.h"
#include "cam/camplot.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/camspool.h"
#include "cam/tests/camfix.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"

namespace {

const double MM = CAM_MM;

struct Pt {
    long x, y;
    bool operator<(const Pt &o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Flashes (D03) and draw ends (D01) of a Gerber text, coordinates modal,
// scaled by `scale` into our output units.
void points(const std::string &s, double scale, std::vector<Pt> *flash, std::vector<Pt> *draw)
{
    long x = 0, y = 0;
    int d = 0;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line, '*')) {
        if (line.find('%') != std::string::npos || line.find("AD") != std::string::npos ||
            line.find("G04") != std::string::npos || line.find("G02") != std::string::npos ||
            line.find("G03") != std::string::npos || line.find("G54") != std::string::npos)
            continue;
        bool any = false;
        for (size_t i = 0; i < line.size(); i++) {
            char c = line[i];
            if (c != 'X' && c != 'Y' && c != 'D')
                continue;
            char *end;
            long v = strtol(line.c_str() + i + 1, &end, 10);
            if (end == line.c_str() + i + 1)
                continue;
            any = true;
            if (c == 'X')
                x = std::lround(v * scale);
            else if (c == 'Y')
                y = std::lround(v * scale);
            else
                d = static_cast<int>(v);
        }
        if (!any)
            continue;
        if (d == 3)
            flash->push_back({x, y});
        else if (d == 1)
            draw->push_back({x, y});
    }
    std::sort(flash->begin(), flash->end());
    std::sort(draw->begin(), draw->end());
}

bool near(const std::vector<Pt> &a, const std::vector<Pt> &b)
{
    if (a.size() != b.size())
        return false;
    // Both sorted by x then y; a one-unit difference may reorder equal x, so
    // match greedily within a window.
    std::vector<bool> used(b.size());
    for (const Pt &p : a) {
        auto lo = std::lower_bound(b.begin(), b.end(), Pt{p.x - 1, LONG_MIN});
        bool ok = false;
        for (auto it = lo; it != b.end() && it->x <= p.x + 1; ++it) {
            size_t i = it - b.begin();
            if (!used[i] && labs(it->y - p.y) <= 1) {
                used[i] = ok = true;
                break;
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

bool havegerbv()
{
    return system("gerbv --version >/dev/null 2>&1") == 0;
}

// gerbv reads the file and exports it; 0 and the export's text, else the log.
int rungerbv(const std::string &in, const char *fmt, const std::string &out, std::string *log)
{
    std::string logf = out + ".log";
    std::string cmd = "gerbv -x " + std::string(fmt) + " -o '" + out + "' '" + in + "' >'" +
                      logf + "' 2>&1";
    int r = system(cmd.c_str());
    *log = cam_slurp(logf);
    return r;
}

// Replaces every occurrence of `from` by `to`.
std::string replaceall(std::string s, const std::string &from, const std::string &to)
{
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// The thermal macro renamed for gerbv, which takes "T" for an aperture type.
std::string renamed(const std::string &s)
{
    std::string r = replaceall(s, "%AMT*", "%AMTHERM*");
    std::string out;
    std::istringstream in(r);
    std::string line;
    while (std::getline(in, line)) {
        size_t p = line.find("T,");
        if (line.rfind("%ADD", 0) == 0 && p != std::string::npos)
            line.replace(p, 2, "THERM,");
        out += line + "\n";
    }
    return out;
}

// Pad centres of the plotted layer from the layout itself.
std::vector<Pt> *padcentres;

int collectpad(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    if (!plotlayenable(layer) || rec->npoints != 4 || rec->ptype != 1)
        return 0;
    double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
    for (int i = 0; i < 4; i++) {
        lx = fmin(lx, pts[i].x);
        ux = fmax(ux, pts[i].x);
        ly = fmin(ly, pts[i].y);
        uy = fmax(uy, pts[i].y);
    }
    padcentres->push_back({gbxconv((lx + ux) / 2), gbyconv((ly + uy) / 2)});
    return 0;
}

class Gerbv : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!havegerbv())
            GTEST_SKIP() << "gerbv not installed";
        cam_fixsetup();
        cam_fixboard(1500);
        auto row = [](int i, int d, int shape, double s, int mode) {
            gbmtab[i] = aperture_entry{s, s, 0, 0, d, static_cast<unsigned char>(shape),
                                       static_cast<unsigned char>(mode)};
        };
        row(0, 10, GBM_ROUND, 0.3 * MM, GBM_ALL);
        row(1, 11, GBM_ROUND, 0.2 * MM, GBM_ALL);
        row(2, 12, GBM_SQUARE, 50, GBM_ALL);
        row(3, 13, GBM_SQUARE, 30, GBM_ALL);
        row(4, 15, GBM_THERMAL, 2 * (pltpowhtmdist + 12 + pltpowhtrange / 2), GBM_FLASH);
        row(5, 16, GBM_ROUND, 0.5 * MM, GBM_ALL);
    }
    void TearDown() override
    {
        cam_fixteardown();
    }
};

TEST_F(Gerbv, ExtendedFilesReadBackWithTheirCoordinates)
{
    const struct {
        const char *what;
        int layer, fill, arcs, opt, unit;
    } cases[] = {
        {"top", 1, 1, 0, 0, 0},
        {"bottom arcs", 0, 0, 1, 1, 1},
        {"gnd plane", 768, 2, 0, 0, 0},
        {"vcc split plane", 769, 1, 1, 0, 1},
    };
    gbextmode = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gbmultifill = c.fill;
        gbarcmode = c.arcs;
        gboptmode = c.opt;
        gbunitmode = c.unit;
        std::string ours = cam_scratch("camgerbv", "plot.gbr");
        ASSERT_EQ(cam_plotgerber(ours.c_str(), c.layer, -1, 0), 0) << cam_errmsg;
        std::string text = cam_slurp(ours);
        std::string copy = cam_scratch("camgerbv", "copy.gbr");
        std::ofstream(copy) << renamed(text);
        std::string log, back = cam_scratch("camgerbv", "back.gbr");
        ASSERT_EQ(rungerbv(copy, "rs274x", back, &log), 0) << log;
        EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
        EXPECT_EQ(log.find("rror"), std::string::npos) << log;
        // gerbv exports in 1e-6 inch; ours are 1e-3 or 1e-4 inch.
        double scale = c.unit ? 1e-2 : 1e-3;
        std::vector<Pt> f1, d1, f2, d2;
        points(text, 1, &f1, &d1);
        points(cam_slurp(back), scale, &f2, &d2);
        EXPECT_GT(f1.size() + d1.size(), 0u);
        EXPECT_TRUE(near(f1, f2)) << f1.size() << " flashes, gerbv " << f2.size();
        if (!c.arcs) {
            EXPECT_TRUE(near(d1, d2)) << d1.size() << " draws, gerbv " << d2.size();
        }
        // Signal layers: every flash sits on a pad centre of the layout.
        if (c.layer < 100) {
            std::vector<Pt> centres;
            padcentres = &centres;
            pltcurlayer = c.layer;
            for (lay_figure_node *n = figlist; n; n = n->next)
                ASSERT_EQ(l_scanflist(n, -pltxorg, -pltyorg, 0, 0, 1, nullptr, collectpad,
                                      nullptr, nullptr, nullptr, nullptr, nullptr), 0);
            std::sort(centres.begin(), centres.end());
            EXPECT_TRUE(near(f2, centres)) << f2.size() << " gerbv flashes, " << centres.size()
                                           << " pads";
        }
        std::string png = cam_scratch("camgerbv", "plot.png");
        ASSERT_EQ(rungerbv(copy, "png", png, &log), 0) << log;
        EXPECT_GT(cam_slurp(png).size(), 100u);
    }
}

TEST_F(Gerbv, Rs274dReadsWithAHeaderFromTheApertureListing)
{
    gbextmode = 0;
    std::string ours = cam_scratch("camgerbv", "plot.gbr");
    ASSERT_EQ(cam_plotgerber(ours.c_str(), 1, -1, 0), 0) << cam_errmsg;
    // The header a photoplotter operator would build from the listing.
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    ASSERT_EQ(gbwritemasklist(fp), 0);
    fclose(fp);
    std::string head = "%FSLAX23Y23*%\n%MOIN*%\n";
    std::istringstream in(std::string(buf, len));
    free(buf);
    std::string line;
    while (std::getline(in, line)) {
        // "%3d D %3d %c %6.3f[ %6.3f] %c"
        int idx, dcode;
        char shape, mode;
        double x, y;
        if (sscanf(line.c_str(), "%d D %d %c %lf %lf %c", &idx, &dcode, &shape, &x, &y, &mode) != 6) {
            if (sscanf(line.c_str(), "%d D %d %c %lf %c", &idx, &dcode, &shape, &x, &mode) != 5)
                continue;
            y = x;
        }
        char b[100];
        if (shape == 'R')
            snprintf(b, sizeof b, "%%ADD%dC,%.5f*%%\n", dcode, x / 25.4);
        else
            snprintf(b, sizeof b, "%%ADD%dR,%.5fX%.5f*%%\n", dcode, x / 25.4, y / 25.4);
        head += b;
    }
    std::string text = cam_slurp(ours);
    std::string copy = cam_scratch("camgerbv", "copy.gbr");
    std::ofstream(copy) << head << text;
    std::string log, back = cam_scratch("camgerbv", "back.gbr");
    ASSERT_EQ(rungerbv(copy, "rs274x", back, &log), 0) << log;
    EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
    std::vector<Pt> f1, d1, f2, d2;
    points(text, 1, &f1, &d1);
    points(cam_slurp(back), 1e-3, &f2, &d2);
    EXPECT_TRUE(near(f1, f2)) << f1.size() << " " << f2.size();
    EXPECT_TRUE(near(d1, d2)) << d1.size() << " " << d2.size();
}

} // namespace
