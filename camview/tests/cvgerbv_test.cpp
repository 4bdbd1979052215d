// Independent reader: gerbv reads the same files (the CAM output's, and a
// hand-written one that uses every command the reader takes) and exports
// them normalised; per D-code, its flashes and draw ends equal the model's.
// Skipped when gerbv is not installed.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>


#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/tests/camfix.h"
#include "camview/cvlayconv.h"
#include "camview/cvlineopt.h"
#include "camview/cvwrite.h"
#include "camview/tests/cvcopper.h"
#include "camview/tests/cvfix.h"
#include "camview/tests/cvholes.h"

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

// gerbv numbers the apertures of its export from 10 in the order of their
// definitions: with renumbered, its D-codes are taken back to the file's.
void compare(const std::string &path, double tol, bool renumbered = false)
{
    std::string back = renumbered ? cv_scratch("export.gbr") : path + ".gerbv";
    std::string cmd = "gerbv -x rs274x -o '" + back + "' '" + path + "' >'" + back +
                      ".log' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cv_slurp(back + ".log");
    std::map<int, Items> g = exported(cv_slurp(back)), o = model();
    if (renumbered) {
        std::vector<int> defined;
        std::string text = cv_slurp(path);
        for (size_t p = text.find("%ADD"); p != std::string::npos; p = text.find("%ADD", p + 1))
            defined.push_back(atoi(text.c_str() + p + 4));
        std::map<int, Items> back;
        for (auto &kv : g)
            back[kv.first >= 10 && kv.first - 10 < static_cast<int>(defined.size())
                     ? defined[kv.first - 10]
                     : kv.first] = kv.second;
        g = back;
    }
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

// ---- gerbv's example files ---------------------------------------------------

const char kExamples[] = "/usr/share/doc/gerbv/examples/";

// Every Gerber and Excellon file among gerbv's examples: 'g' a Gerber file
// inside what the reader takes (a clean read, compared with gerbv), 'w' one
// with constructs it skips (a warning), 'x' an Excellon file it takes
// (compared with gerbv; 'X' by the number of holes only, as gerbv takes no
// tool 0), 'v' one it warns about, 'n' no Gerber data at all.
const struct Example {
    const char *file;
    char kind;
} examples[] = {
    {"Mentor-BoardStation/artwork_1.grb", 'w'}, {"am-test/am-test.gbx", 'w'},
    {"amacro-ref/1.grb", 'w'}, {"amacro-ref/full-ex.grb", 'w'},
    {"amacro-ref/gerbv_am_expression_bug.ger", 'w'}, {"amacro-ref/jj1.grb", 'w'},
    {"amacro-ref/limit-ex.grb", 'w'}, {"amacro-ref/stp0.grb", 'w'}, {"cslk/cslk.gbx", 'w'},
    {"dan/top.gbx", 'w'}, {"dan/top_sr.gbx", 'w'}, {"eaglecad1/top-cop.gbx", 'w'},
    {"ekf/l1.off", 'w'}, {"ekf2/d1.grb", 'w'}, {"ekf2/gnd.grb", 'w'}, {"ekf2/l0.grb", 'w'},
    {"ekf2/l1.grb", 'w'}, {"ekf2/l2.grb", 'w'}, {"ekf2/l3.grb", 'w'}, {"ekf2/l4.grb", 'w'},
    {"ekf2/l5.grb", 'w'}, {"ekf2/pow.grb", 'w'}, {"ekf2/pow3.grb", 'w'},
    {"ekf2/resplan.grb", 'w'}, {"ekf2/sieb0.grb", 'w'}, {"ekf2/sieb1.grb", 'w'},
    {"ekf2/stp0.grb", 'w'}, {"ekf2/stp1.grb", 'w'}, {"exposure/example.grb", 'w'},
    {"hellboard/hellboard.back.gbr", 'g'}, {"hellboard/hellboard.fab.gbr", 'g'},
    {"hellboard/hellboard.front.gbr", 'g'}, {"hellboard/hellboard.group1.gbr", 'g'},
    {"hellboard/hellboard.group2.gbr", 'g'}, {"jj/l1-1.grb", 'w'}, {"jj/l1-2.grb", 'w'},
    {"jj/l1-3.grb", 'w'}, {"jj/l1-orig.grb", 'w'}, {"nollezappare/AssemblyTop.gdo", 'w'},
    {"nollezappare/EtchLayer2Bottom.gdo", 'w'},
    {"numpres/numpres.pcb.output_componentmask.grb", 'w'},
    {"numpres/numpres.pcb.output_componentsilk.grb", 'w'},
    {"numpres/numpres.pcb.output_group1.grb", 'g'},
    {"numpres/numpres.pcb.output_group2.grb", 'g'},
    {"numpres/numpres.pcb.output_soldermask.grb", 'w'}, {"orcad/rs232_cm.asb", 'w'},
    {"orcad/rs232_cm.ast", 'w'}, {"orcad/rs232_cm.bot", 'w'}, {"orcad/rs232_cm.drd", 'w'},
    {"orcad/rs232_cm.smb", 'w'}, {"orcad/rs232_cm.smt", 'w'}, {"orcad/rs232_cm.ssb", 'w'},
    {"orcad/rs232_cm.sst", 'w'}, {"orcad/rs232_cm.top", 'w'},
    {"pick-and-place/LED.frontsilk.gbr", 'g'}, {"polarity/6_vbat.gbr", 'w'},
    {"protel-pnp/SE_SG_IF_V2.GBL", 'w'}, {"protel-pnp/SE_SG_IF_V2.GBO", 'w'},
    {"protel-pnp/SE_SG_IF_V2.GBS", 'w'}, {"protel-pnp/SE_SG_IF_V2.GD1", 'w'},
    {"protel-pnp/SE_SG_IF_V2.GG1", 'w'}, {"protel-pnp/SE_SG_IF_V2.GM1", 'w'},
    {"protel-pnp/SE_SG_IF_V2.GM2", 'w'}, {"protel-pnp/SE_SG_IF_V2.GTL", 'w'},
    {"protel-pnp/SE_SG_IF_V2.GTO", 'w'}, {"protel-pnp/SE_SG_IF_V2.GTS", 'w'},
    {"thermal/bpB.GP1", 'w'}, {"thermal/dsp.GP1", 'w'}, {"trailing/cd1r2.1_sieb0.off", 'w'},
    {"trailing/cd1r2.1_sieb1.off", 'w'}, {"uwe/example.gbr", 'w'}, {"thermal/bpB.png", 'n'},
    {"uwe/example-cairo.png", 'n'},
    {"amacro-ref/jj1.drl", 'v'}, {"ekf2/drill0.exc", 'x'}, {"ekf2/drill1.exc", 'x'},
    {"ekf2/drill20.exc", 'X'}, {"ekf2/drill30.exc", 'X'},
    {"hellboard/hellboard.plated-drill.cnc", 'x'}, {"nollezappare/ThruHolePlated.ncd", 'v'},
    {"numpres/numpres.pcb.output_plated-drill.grb", 'x'},
    {"numpres/numpres.pcb.output_unplated-drill.grb", 'x'}, {"orcad/thruhole.tap", 'x'},
    {"protel-pnp/SE_SG_IF_V2.TXT", 'x'}, {"protel-pnp/SE_SG_IF_V2.DRL", 'v'},
};

// The pieces of the line strings of D-code d: each segment or arc of a
// string and each optimiser polygon, with its box.
struct Piece {
    std::vector<lay_poly_point> p;
    bool poly;
    double lx, ly, ux, uy;
};

std::vector<Piece> pieces(int d)
{
    std::vector<Piece> out;
    const cv::dcode_record *r = cv::aper[d];
    auto add = [&](const lay_poly_point *p, int n, bool poly) {
        Piece q{std::vector<lay_poly_point>(p, p + n), poly, 1e300, 1e300, -1e300, -1e300};
        for (int k = 0; k < n; k++) {
            double ext = 0;
            if (p[k].kind != 0 && k > 0)    // an arc: its whole circle
                ext = hypot(p[k - 1].x - p[k].x, p[k - 1].y - p[k].y);
            q.lx = std::min(q.lx, p[k].x - ext), q.ux = std::max(q.ux, p[k].x + ext);
            q.ly = std::min(q.ly, p[k].y - ext), q.uy = std::max(q.uy, p[k].y + ext);
        }
        out.push_back(q);
    };
    for (int i = 0; i < r->linen; i++) {
        int n = r->pcnt[i];
        const lay_poly_point *p = r->lines[i];
        if (n < 0)
            add(p, -n, true);
        else if (n == 1)
            add(p, 1, false);
        for (int k = 0; k + 1 < n; k += p[k + 1].kind != 0 && k + 2 < n ? 2 : 1)
            add(p + k, p[k + 1].kind != 0 && k + 2 < n ? 3 : 2, false);
    }
    return out;
}

// The copper of the pieces of D-code d (strokes buffered by half the
// aperture, square apertures sweeping a square, polygons as they are)
// inside the window w (lx, ly, ux, uy); null when there is none.
GEOSGeometry *windowcopper(GEOSContextHandle_t h, int d, const double *w)
{
    const cv::dcode_record *r = cv::aper[d];
    double half = std::min(r->sizex, r->sizey) / 2;
    std::vector<GEOSGeometry *> parts;
    for (const Piece &q : pieces(d)) {
        if (q.ux + half < w[0] || q.lx - half > w[2] || q.uy + half < w[1] || q.ly - half > w[3])
            continue;
        int n = static_cast<int>(q.p.size());
        if (q.poly) {
            parts.push_back(cg_poly(h, q.p.data(), n));
            continue;
        }
        GEOSGeometry *l = cg_line(h, q.p.data(), n);
        if (r->shape == cv::CVS_SQUARE)
            parts.push_back(GEOSBufferWithStyle_r(h, l, r->sizex / 2, 8, GEOSBUF_CAP_SQUARE,
                                                  GEOSBUF_JOIN_MITRE, 5));
        else
            parts.push_back(GEOSBuffer_r(h, l, half, 8));
        GEOSGeom_destroy_r(h, l);
    }
    if (parts.empty())
        return nullptr;
    GEOSGeometry *u = cg_union(h, parts);
    lay_poly_point box[4] = {{static_cast<float>(w[0]), static_cast<float>(w[1]), 0},
                             {static_cast<float>(w[2]), static_cast<float>(w[1]), 0},
                             {static_cast<float>(w[2]), static_cast<float>(w[3]), 0},
                             {static_cast<float>(w[0]), static_cast<float>(w[3]), 0}};
    GEOSGeometry *b = cg_poly(h, box, 4);
    GEOSGeometry *c = GEOSIntersection_r(h, u, b);
    GEOSGeom_destroy_r(h, u);
    GEOSGeom_destroy_r(h, b);
    return c;
}

// A window around the middle of the strokes that holds at most n pieces
// of all D-codes, so that the copper comparison stays quick on big files.
void strokewindow(long n, double *w)
{
    std::vector<double> xs, ys;
    std::vector<Piece> all;
    for (int d = 10; d < CV_DCODES; d++)
        for (Piece &q : pieces(d)) {
            xs.push_back((q.lx + q.ux) / 2);
            ys.push_back((q.ly + q.uy) / 2);
            all.push_back(std::move(q));
        }
    if (all.empty()) {
        w[0] = w[1] = 0, w[2] = w[3] = -1;
        return;
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    double cx = xs[xs.size() / 2], cy = ys[ys.size() / 2];
    double size = std::max(xs.back() - xs.front(), ys.back() - ys.front()) + 1;
    for (;; size /= 1.5) {
        w[0] = cx - size / 2, w[1] = cy - size / 2, w[2] = cx + size / 2, w[3] = cy + size / 2;
        long k = 0;
        for (const Piece &q : all)
            k += !(q.ux < w[0] || q.lx > w[2] || q.uy < w[1] || q.ly > w[3]);
        if (k <= n)
            return;
    }
}

class Examples : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system("gerbv --version >/dev/null 2>&1") != 0 || !fopen(kExamples, "r"))
            GTEST_SKIP() << "gerbv or its examples not installed";
        cv_fresh();
    }
    void TearDown() override { cv::cv_freeall(); }
};

// Every file reads without a fault; whatever the reader skips is a warning;
// the files inside what it takes hold per D-code the flashes and draws of
// gerbv's export (per hole size the holes of a drill file). The line
// optimiser keeps the copper of every D-code within 0.1 %, the writer
// defines every D-code it uses, and the boards convert into layouts.
TEST_F(Examples, EveryFileOfGerbvsExamples)
{
    cg_ctx g;
    for (const Example &e : examples) {
        SCOPED_TRACE(e.file);
        std::string path = std::string(kExamples) + e.file;
        cv_fresh();
        cv::freetooltab();
        if (e.kind == 'x' || e.kind == 'X' || e.kind == 'v') {
            ASSERT_EQ(cv::readdrl(path.c_str(), 0, cv::DRF_EXCELLON), 0) << cv::cv_msg;
            if (e.kind == 'v') {
                EXPECT_GT(cv::cv_warnn, 0) << cv::cv_msg;
                continue;
            }
            EXPECT_STREQ(cv::cv_msg, "Es wurden keine Fehler festgestellt.");
            std::map<long, long> ours = holesbysize(), theirs = gerbvholes(path);
            if (e.kind == 'x') {
                EXPECT_EQ(ours, theirs);
            } else {
                long a = 0, b = 0;
                for (auto &kv : ours)
                    a += kv.second;
                for (auto &kv : theirs)
                    b += kv.second;
                EXPECT_EQ(a, b);
                EXPECT_GT(a, 0);
            }
            continue;
        }
        // A file that declares no circle mode is read in the setting's mode,
        // with a warning that names it: the right one for these two.
        cv::gbcircmode = strncmp(e.file, "nollezappare/", 13) == 0;
        int rc = cv::readgbset(path.c_str(), 0, 0);
        if (e.kind == 'n') {
            EXPECT_EQ(rc, -1);
            EXPECT_STREQ(cv::cv_msg, "Eingabedatei enthaelt keine Gerberdaten!");
            continue;
        }
        ASSERT_EQ(rc, 0) << cv::cv_msg;
        if (e.kind == 'w') {
            EXPECT_GT(cv::cv_warnn, 0);
        } else {
            EXPECT_STREQ(cv::cv_msg, "Es wurden keine Fehler festgestellt.");
            compare(path, 5, true);
        }
        // The writer defines what it uses.
        cv::gbextmode = 1;
        std::string out = cv_scratch("out.gbr");
        ASSERT_EQ(cv::writegb(out.c_str(), 0), 0);
        std::string s = cv_slurp(out);
        for (size_t p = s.find("G54D"); p != std::string::npos; p = s.find("G54D", p + 1)) {
            std::string d = s.substr(p + 4, s.find('*', p) - p - 4);
            EXPECT_TRUE(d == "10" || s.find("%ADD" + d) != std::string::npos) << "D" << d;
        }
        // The optimiser keeps the copper (inside a window of the board).
        double win[4], area = 0, diff = 0;
        strokewindow(200, win);
        for (int d = 10; d < CV_DCODES; d++) {
            GEOSGeometry *before = windowcopper(g.h, d, win);
            ASSERT_EQ(cv::optlines(d, 0), 0);
            if (!before)
                continue;
            GEOSGeometry *after = windowcopper(g.h, d, win);
            ASSERT_TRUE(after) << "D" << d;
            GEOSGeometry *x = GEOSSymDifference_r(g.h, before, after);
            double a = 0, b = 0;
            GEOSArea_r(g.h, before, &a);
            GEOSArea_r(g.h, x, &b);
            area += a;
            diff += b;
            GEOSGeom_destroy_r(g.h, before);
            GEOSGeom_destroy_r(g.h, after);
            GEOSGeom_destroy_r(g.h, x);
        }
        EXPECT_LE(diff, 0.001 * area);
        if (e.kind == 'g') {
            std::string ddb = cv_scratch("board.ddb");
            remove(ddb.c_str());
            EXPECT_EQ(cv::writelayout(ddb.c_str(), "board", CV_CONNECTIVITY), 0);
            remove(ddb.c_str());
        }
    }
}

} // namespace
