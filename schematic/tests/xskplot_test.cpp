// The schematic editor's plot output: the HP-GL writer's cases (nothing
// for one point, repeated points once, the 90-degree rotation, dashes of
// 1.5 and 3 mm, the hatch of a filled square, a crossing list that never
// overflows), and plots of generated plans read back by independent
// readers: hp2xx finds the HP-GL extents we computed, ghostscript the
// Postscript bounding box, and the LaserJet raster decoded from its PCL
// agrees with ghostscript's rendering of the Postscript of the same plan.
#include "schematic/tests/xskfix.h"

#include <math.h>
#include <stdlib.h>

#include <fstream>
#include <random>
#include <sstream>

#include "cam/hpljout.h"
#include "cam/tests/pcldecode.h"
#include "schematic/capelem.h"
#include "schematic/caprec.h"
#include "schematic/xsk/xskplot.h"

namespace {

using schematic::cp;

const double MM = 37.795275590551185;
const double FAC = 1.063625;

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool have(const char *cmd)
{
    return system((std::string(cmd) + " >/dev/null 2>&1").c_str()) == 0;
}

// The HP-GL a call writes into a memory stream.
template <class F> std::string hpgl(F f)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    xsk::hplastval = 0;
    f(fp);
    fclose(fp);
    std::string s(buf, len);
    free(buf);
    return s;
}

struct Cmd {
    bool down;
    long x, y;
};

std::vector<Cmd> parse(const std::string &s)
{
    std::vector<Cmd> v;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) {
        long x, y;
        if (sscanf(l.c_str(), "PU%ld,%ld;", &x, &y) == 2)
            v.push_back({false, x, y});
        else if (sscanf(l.c_str(), "PD%ld,%ld;", &x, &y) == 2)
            v.push_back({true, x, y});
    }
    return v;
}

long conv(double v)
{
    return (long)floor(v * FAC + 0.5);
}

struct XskPlot : XskHeadless {
    void TearDown() override
    {
        xsk::pltrotatemode = 0;
        xsk::hpcurscaling = 1.0;
        XskHeadless::TearDown();
    }
};

TEST_F(XskPlot, OutlinesPointsAndTheRotation)
{
    lay_poly_point one[1] = {{10, 10, 0}};
    EXPECT_EQ(hpgl([&](FILE *f) { xsk::hpdrawpoly(f, one, 1, 0, 10); }), "");
    EXPECT_EQ(hpgl([&](FILE *f) { xsk::hpdrawpoly(f, one, 1, 1, 10); }), "");

    lay_poly_point rep[4] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 50, 0}};
    EXPECT_EQ(hpgl([&](FILE *f) { xsk::hpdrawpoly(f, rep, 4, 2, 10); }),
              "PU0,0;\nPD106,0;\nPD106,53;\n");

    xsk::pltrotatemode = 1;
    std::string r = hpgl([&](FILE *f) { xsk::hpfpoint(f, 10, 20); });
    EXPECT_EQ(r, "PU" + std::to_string(conv(-20)) + "," + std::to_string(conv(10)) + ";\n");
    xsk::pltrotatemode = 0;

    // A half circle of radius 10 mm as chords: every point on the circle.
    lay_poly_point arc[3] = {{(float)(10 * MM), 0, 0}, {0, 0, 1}, {(float)(-10 * MM), 0, 0}};
    auto cmds = parse(hpgl([&](FILE *f) { xsk::hpdrawpoly(f, arc, 3, 2, 10); }));
    ASSERT_GT(cmds.size(), 8u);
    for (const Cmd &c : cmds)
        EXPECT_NEAR(hypot((double)c.x, (double)c.y), 10 * MM * FAC, 1.5);
    EXPECT_EQ(cmds.back().x, conv(-10 * MM));
}

TEST_F(XskPlot, AFilledSquareIsHatchedInsideItsShrunkOutline)
{
    const double pen = 20, side = 10 * pen;
    lay_poly_point sq[4] = {{0, 0, 0}, {(float)side, 0, 0}, {(float)side, (float)side, 0},
                            {0, (float)side, 0}};
    auto cmds = parse(hpgl([&](FILE *f) { ASSERT_EQ(xsk::hpdrawpoly(f, sq, 4, 1, pen), 0); }));
    // Outline first (move and four lines), then the hatch strokes.
    ASSERT_GT(cmds.size(), 5u);
    std::vector<double> lines;
    const double lo = 0.7 * pen * FAC - 1, hi = (side - 0.7 * pen) * FAC + 1;
    for (size_t i = 5; i + 1 < cmds.size(); i += 2) {
        const Cmd &a = cmds[i], &b = cmds[i + 1];
        ASSERT_FALSE(a.down);
        ASSERT_TRUE(b.down);
        for (const Cmd *c : {&a, &b}) {
            EXPECT_GE(c->x, lo);
            EXPECT_LE(c->x, hi);
            EXPECT_GE(c->y, lo);
            EXPECT_LE(c->y, hi);
        }
        EXPECT_EQ(a.x, b.x) << "vertical strokes in a square";
        lines.push_back(a.x);
    }
    ASSERT_GE(lines.size(), 9u);
    for (size_t i = 1; i < lines.size(); i++)
        EXPECT_LE(lines[i] - lines[i - 1], 0.7 * pen * FAC + 1);
}

TEST_F(XskPlot, HatchingRandomAreasNeverOverrunsItsCrossings)
{
    // Stars with corners on the hatch lines: vertices met by a line are
    // counted once or cancel; the list never takes more than it holds.
    std::mt19937 rng(7);
    int n = getenv("KVB_SEEDS") ? atoi(getenv("KVB_SEEDS")) : 60;
    for (int k = 0; k < n; k++) {
        int pts = 3 + (int)(rng() % 30);
        std::vector<lay_poly_point> p(pts);
        for (int i = 0; i < pts; i++) {
            double a = 2 * M_PI * i / pts, r = 100 + (double)(rng() % 400);
            p[i] = {(float)floor(r * cos(a)), (float)(7 * floor(r * sin(a) / 7)), 0};
        }
        std::string s = hpgl([&](FILE *f) { xsk::hpdrawpoly(f, p.data(), pts, 1, 10); });
        auto cmds = parse(s);
        EXPECT_GE(cmds.size(), (size_t)pts) << "seed " << k;
    }
}

// ---- Plans --------------------------------------------------------------------------------

struct XskPlotPlan : XskPlot {
    void SetUp() override
    {
        XskPlot::SetUp();
        loadplan("plan.ddb", 12);
    }
    // The extents of the points of an HP-GL file.
    static void extents(const std::vector<Cmd> &v, long *x0, long *y0, long *x1, long *y1)
    {
        *x0 = *y0 = 1L << 40;
        *x1 = *y1 = -(1L << 40);
        for (const Cmd &c : v) {
            *x0 = std::min(*x0, c.x);
            *y0 = std::min(*y0, c.y);
            *x1 = std::max(*x1, c.x);
            *y1 = std::max(*y1, c.y);
        }
    }
};

TEST_F(XskPlotPlan, DashesOfOneAndAHalfAndThreeMillimetres)
{
    ASSERT_EQ(schematic::c_newelem("plan.ddb", 801, "dash", 20 * MM, 20 * MM), 0);
    lay_poly_point a[2] = {{0, (float)MM, 0}, {(float)(1.5 * MM), (float)MM, 0}};
    lay_poly_point b[2] = {{0, (float)(5 * MM), 0}, {(float)(3 * MM), (float)(5 * MM), 0}};
    for (auto *p : {a, b}) {
        int slot = schematic::ci_newpoly(0, CAP_POLY_DOTTED, p, 2);
        ASSERT_GE(slot, 0);
        ASSERT_NE(schematic::c_creafiglist(schematic::c_flinsptr(slot), slot), nullptr);
    }
    ASSERT_EQ(xsk::plothpgl("dash.plt", 1), 0);
    auto cmds = parse(slurp("dash.plt"));
    int low = 0, high = 0;
    for (const Cmd &c : cmds)
        if (c.down)
            (c.y == conv(MM) ? low : high)++;
    EXPECT_EQ(low, 1) << "1.5 mm: one dash";
    EXPECT_EQ(high, 2) << "3 mm: dash, gap, dash";
}

TEST_F(XskPlotPlan, NoOutputOverwritesADesignFile)
{
    // The plot file name of the parameter set, set to a design file: every
    // output refuses it and the file stays as it was.
    std::string before = slurp("plan.ddb");
    snprintf(schematic::hpcurfilename, sizeof schematic::hpcurfilename, "plan.ddb");
    text("1");          // the pen of the HP-GL output
    EXPECT_EQ(xsk::ehprunplot(), -1);
    EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    for (int (*out)() : {xsk::epsrunout, xsk::ebprunout}) {
        hg_clrdialog();
        EXPECT_EQ(out(), -1);
        EXPECT_STREQ(dialtext, "Ungueltiger Name!");
    }
    EXPECT_EQ(slurp("plan.ddb"), before);
    EXPECT_EQ(iactn, 0);
    schematic::hpcurfilename[0] = 0;
}

TEST_F(XskPlotPlan, Hp2xxFindsTheComputedExtents)
{
    if (!have("command -v hp2xx"))
        GTEST_SKIP() << "hp2xx not installed";
    for (int rot = 0; rot <= 1; rot++) {
        xsk::pltrotatemode = rot;
        ASSERT_EQ(xsk::plothpgl("plan.plt", 3), 0);
        std::string s = slurp("plan.plt");
        EXPECT_EQ(s.rfind("IN;SC;PA;\nVS;\nSP3;\n", 0), 0u);
        EXPECT_NE(s.find("PU0,0;SP0;\n"), std::string::npos);
        long x0, y0, x1, y1;
        auto cmds = parse(s);
        cmds.pop_back();      // the final "PU0,0"
        extents(cmds, &x0, &y0, &x1, &y1);
        // Inside the element rectangle with the factor.
        double ex = rot ? cp.yu : cp.xu, ey = rot ? cp.xu : cp.yu;
        EXPECT_LE(std::max(labs(x0), labs(x1)), conv(ex) + 1);
        EXPECT_LE(std::max(labs(y0), labs(y1)), conv(ey) + 1);
        ASSERT_EQ(system("hp2xx -m eps -f plan.eps plan.plt >plan.log 2>&1"), 0) << slurp("plan.log");
        std::string l = slurp("plan.log");
        size_t p = l.find("Coordinate range: (");
        ASSERT_NE(p, std::string::npos) << l;
        double a, b, c, d;
        ASSERT_EQ(sscanf(l.c_str() + p, "Coordinate range: (%lf, %lf) ... (%lf, %lf)", &a, &b, &c,
                         &d),
                  4);
        EXPECT_EQ(a, x0);
        EXPECT_EQ(b, y0);
        EXPECT_EQ(c, x1);
        EXPECT_EQ(d, y1);
    }
}

// The extents of the coordinates of a Postscript file of ours, in its units.
void psextents(const std::string &s, long *x0, long *y0, long *x1, long *y1)
{
    *x0 = *y0 = 1L << 40;
    *x1 = *y1 = -(1L << 40);
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) {
        long x, y;
        char op[16];
        if (sscanf(l.c_str(), " %ld %ld %15s", &x, &y, op) == 3 &&
            (!strcmp(op, "moveto") || !strcmp(op, "lineto"))) {
            *x0 = std::min(*x0, x);
            *y0 = std::min(*y0, y);
            *x1 = std::max(*x1, x);
            *y1 = std::max(*y1, y);
        }
    }
}

TEST_F(XskPlotPlan, GhostscriptFindsTheComputedBoundingBox)
{
    if (!have("command -v gs"))
        GTEST_SKIP() << "ghostscript not installed";
    ASSERT_EQ(xsk::plotps("plan.ps"), 0);
    std::string s = slurp("plan.ps");
    EXPECT_EQ(s.rfind("%!PS\n% Postscript Output\n\n gsave\n 0.00072 0.00072 scale\n", 0), 0u);
    ASSERT_EQ(system("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox -dDEVICEWIDTHPOINTS=4000 "
                     "-dDEVICEHEIGHTPOINTS=4000 plan.ps >ps.log 2>&1"),
              0)
        << slurp("ps.log");
    std::string l = slurp("ps.log");
    size_t p = l.find("%%HiResBoundingBox: ");
    ASSERT_NE(p, std::string::npos) << l;
    double a, b, c, d;
    ASSERT_EQ(sscanf(l.c_str() + p, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &a, &b, &c, &d), 4);
    long x0, y0, x1, y1;
    psextents(s, &x0, &y0, &x1, &y1);
    // Lines stroked with round caps: the box grown by half the pen.
    const double pt = 0.00072, h = xsk::psconv(xsk::hpcurpenwidth) / 2.0;
    EXPECT_NEAR(a, (x0 - h) * pt, 0.1);
    EXPECT_NEAR(b, (y0 - h) * pt, 0.1);
    EXPECT_NEAR(c, (x1 + h) * pt, 0.1);
    EXPECT_NEAR(d, (y1 + h) * pt, 0.1);
}

TEST_F(XskPlotPlan, TheLaserJetRasterAgreesWithGhostscript)
{
    if (!have("command -v gs"))
        GTEST_SKIP() << "ghostscript not installed";
    ASSERT_EQ(cp.nx, 0);
    ASSERT_EQ(cp.xl, 0);
    ASSERT_EQ(xsk::plotlaser("plan.pcl"), 0);
    Rows rows;
    ASSERT_TRUE(pcldecode(slurp("plan.pcl"), BP_YCHARS, &rows));
    ASSERT_EQ((int)rows.size(), BP_XSIZE);
    // The same fit as the driver's: dots per database unit.
    double f = std::min(BP_XSIZE / (cp.xu - cp.xl + 0.01), BP_YSIZE / (cp.yu - cp.yl + 0.01));
    // Postscript of the plan with a pen of one dot, rendered at f dots per
    // database unit (960 database units an inch).
    xsk::hpcurpenwidth = 1 / f;
    ASSERT_EQ(xsk::plotps("plan.ps"), 0);
    char cmd[400];
    snprintf(cmd, sizeof cmd,
             "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r%.6f -g%dx%d "
             "-sOutputFile=plan.pbm plan.ps >gs.log 2>&1",
             f * 960, BP_XSIZE, BP_YSIZE);
    ASSERT_EQ(system(cmd), 0) << slurp("gs.log");
    std::string pbm = slurp("plan.pbm");
    // "P4", comment lines, width and height, one white space, the bits.
    size_t at = 3;
    while (at < pbm.size() && pbm[at] == '#')
        at = pbm.find('\n', at) + 1;
    int w = 0, h = 0, off = 0;
    ASSERT_EQ(sscanf(pbm.c_str() + at, "%d %d%n", &w, &h, &off), 2);
    off += (int)at + 1;
    ASSERT_EQ(w, BP_XSIZE);
    auto gsdot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        int row = h - 1 - y, stride = (w + 7) / 8;
        return (((unsigned char)pbm[off + row * stride + x / 8] >> (7 - x % 8)) & 1) != 0;
    };
    auto bpdot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= BP_XSIZE || y >= BP_YSIZE)
            return false;
        return ((rows[x][y >> 3] >> (7 - (y & 7))) & 1) != 0;
    };
    auto near = [&](auto dot, int x, int y) {
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                if (dot(x + dx, y + dy))
                    return true;
        return false;
    };
    // Pixels that differ, edge pixels (a set dot of the other picture next
    // to them) excluded.
    long set = 0, differ = 0, total = (long)BP_XSIZE * BP_YSIZE;
    for (int x = 0; x < BP_XSIZE; x++)
        for (int y = 0; y < BP_YSIZE; y++) {
            bool a = bpdot(x, y), b = gsdot(x, y);
            set += a;
            if (a != b && !(a ? near(gsdot, x, y) : near(bpdot, x, y)))
                differ++;
        }
    EXPECT_GT(set, 2000);
    EXPECT_LE(differ, total / 100);
    EXPECT_LE(differ, set / 100) << "also against the drawn dots alone";
}

} // namespace
