// HP-GL and Postscript writers and plots of generated boards; hp2xx and
// ghostscript read every file and find the extents we compute.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "cam/camgbfill.h"
#include "cam/camgerber.h"
#include "cam/camhpgl.h"
#include "cam/camplot.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/camspool.h"
#include "cam/tests/camfix.h"
#include "cam/tests/plotread.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"
#include "testsupport/boardgen_int.h"

namespace {

const double MM = CAM_MM;

// cam_fixsetup and cam_fixteardown run around each test, but a board is generated only where a
// test calls board(), so the writer tests work on bare coordinates alone.
class PenPlot : public ::testing::Test {
protected:
    void SetUp() override { cam_fixsetup(); }
    void TearDown() override { cam_fixteardown(); }
    void board(int nodes = 1000) { cam_fixboard(nodes); }
};

// ---- Writers ----------------------------------------------------------------

TEST_F(PenPlot, HpglWriters)
{
    // Each run is a lambda without captures, since it must convert to a plain function pointer.
    // The expected coordinates fit a factor of about 1.0625 output units per database unit: 100
    // gives 106.25, written 106, and 300 gives 318.75, written 319. The speed cases show that a
    // negative value selects the bare VS, that zero is a real speed, and that 12.7 is cut to 12,
    // not rounded.
    const struct {
        const char *what;
        std::string (*run)();
        const char *want;
    } cases[] = {
        {"default speed", [] { return cam_written([](FILE *f) { return hpspeed(f, -1); }); },
         "VS;\n"},
        {"speed floor", [] { return cam_written([](FILE *f) { return hpspeed(f, 12.7); }); },
         "VS12;\n"},
        {"zero speed", [] { return cam_written([](FILE *f) { return hpspeed(f, 0); }); }, "VS0;\n"},
        {"one move for two", [] {
             // The writers return 0 on success, so the || chain stops at the first failure and
             // passes on a nonzero result.
             return cam_written([](FILE *f) {
                 // The second pen-up move and the first draw both go to where the pen already is,
                 // so neither writes anything; just one PU and the PD to 319 remain.
                 return hpinit(f) || hpfpoint(f, 100, 200) || hpfpoint(f, 100, 200) ||
                        hpnpoint(f, 100, 200) || hpnpoint(f, 300, 200) || hpterm(f);
             });
         },
         "IN;SC;PA;\nPU106,213;\nPD319,213;\nPU0,0;SP0;\n"},
        {"pen change forgets the position", [] {
             // The same point is written twice here because hppen drops the remembered position.
             // Without that, the new pen would start without a positioning move of its own.
             return cam_written([](FILE *f) {
                 return hpinit(f) || hpfpoint(f, 100, 200) || hppen(f, 2) || hpfpoint(f, 100, 200);
             });
         },
         "IN;SC;PA;\nPU106,213;\nSP2;\nPU106,213;\n"},
        {"scale 2, negative", [] {
             // The scale is set inside the lambda because the loop puts it back to 1 just before
             // each run. At scale 2, -50 would print what -100 prints at scale 1; here -100
             // becomes about -212.5 and is rounded away from zero to -213, while 0.2 becomes 0.425
             // and prints as 0.
             hpcurscaling = 2;
             return cam_written([](FILE *f) { return hpinit(f) || hpfpoint(f, -100, 0.2); });
         },
         "IN;SC;PA;\nPU-213,0;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the global scale so that a case which changes it cannot affect the cases after
        // it.
        hpcurscaling = 1;
        EXPECT_EQ(c.run(), c.want);
    }
}

// The third member of a point tells vertices (0) from arc centres (1 counter-clockwise, 2
// clockwise). Coordinates come out in 1/100000 inch: 500 / 0.96 * 100 = 52083, and the pen of 30
// gives 3125.
TEST_F(PenPlot, PostscriptPaths)
{
    // A circle of radius 100 around (500, 500) as two arcs.
    const lay_poly_point circle[] = {{500, 400, 0}, {500, 500, 1}, {500, 600, 0}, {500, 500, 1}};
    // The list opens with a centre, so the path has to start at the first real vertex, (600, 500),
    // and the leading centre serves the closing arc from (400, 500) back to it. Mirroring negates
    // y and swaps arcn for arc; the angles stay 0 and 180 because both vertices are level with the
    // centre.
    const lay_poly_point cfirst[] = {{500, 500, 2}, {600, 500, 0}, {500, 500, 2}, {400, 500, 0}};
    const lay_poly_point line[] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}};
    const struct {
        const char *what;
        const lay_poly_point *pts;
        int n, type, mirror;
        const char *want;
    } cases[] = {
        {"full circle", circle, 4, PLT_CLOSED, 0,
         " 3125 setlinewidth\n newpath\n  52083 41667 moveto\n"
         "  52083 52083 10417 270.00  90.00 arc\n  52083 52083 10417  90.00 270.00 arc\n"
         "  closepath\n stroke\n"},
        {"filled, centre first, clockwise", cfirst, 4, PLT_FILLED, 0,
         " newpath\n  62500 52083 moveto\n"
         "  52083 52083 10417   0.00 180.00 arcn\n  52083 52083 10417 180.00   0.00 arcn\n"
         "  closepath\n fill\n"},
        {"mirrored turns the direction", cfirst, 4, PLT_FILLED, 1,
         " newpath\n  62500 -52083 moveto\n"
         "  52083 -52083 10417   0.00 180.00 arc\n  52083 -52083 10417 180.00   0.00 arc\n"
         "  closepath\n fill\n"},
        {"open line", line, 3, PLT_OPEN, 0,
         " 3125 setlinewidth\n newpath\n  0 0 moveto\n  10417 0 lineto\n  10417 5208 lineto\n"
         " stroke\n"},
        {"closed outline", line, 3, PLT_CLOSED, 0,
         " 3125 setlinewidth\n newpath\n  0 0 moveto\n  10417 0 lineto\n  10417 5208 lineto\n"
         "  closepath\n stroke\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pltmirrormode = c.mirror;
        // pspoly remembers the last width across calls. Without this reset, a later stroked case
        // with the same pen of 30 would lack its setlinewidth line.
        pslasttrlwidth = -1;
        EXPECT_EQ(cam_written([&](FILE *f) { return pspoly(f, c.pts, c.n, c.type, 30); }), c.want);
    }
    // The width is written only when it changes.
    pltmirrormode = 0;
    // The last case above also stroked with 30, so finding two widths here shows that psinit
    // forgets the remembered width as well.
    std::string two = cam_written([&](FILE *f) {
        return psinit(f) || pspoly(f, line, 3, PLT_OPEN, 30) || pspoly(f, line, 3, PLT_OPEN, 30) ||
               pspoly(f, line, 3, PLT_OPEN, 40) || psterm(f);
    });
    EXPECT_EQ(cam_count(two, "setlinewidth"), 2u);      // 3125, 4167
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(two.rfind("%!PS\n% Postscript Output\n\n gsave\n 0.00072 0.00072 scale\n", 0), 0u);
    EXPECT_NE(two.find(" showpage\n grestore\n\n% Postscript end\n"), std::string::npos);
}

// ---- Plots ------------------------------------------------------------------

TEST_F(PenPlot, LayerTablePlotsOnePassPerUsedPen)
{
    board(500);
    setplotlaytab(1, 3);
    setplotlaytab(0, 1);
    setplotlaytab(LAY_DOCLAY0, -5);     // a disabled entry keeps pen 4 for later
    std::string out = cam_scratch("camhpgl", "tab.plt");
    ASSERT_EQ(cam_plothpgl(out.c_str(), PLT_LAYTAB, 0), 0) << cam_errmsg;
    std::string s = cam_slurp(out);
    // The three are SP1, SP3 and the closing SP0; the disabled entry must not add a pass.
    EXPECT_EQ(cam_count(s, "SP"), 3u) << s.substr(0, 200);
    EXPECT_LT(s.find("SP1;"), s.find("SP3;"));
    EXPECT_NE(s.find("PU0,0;SP0;\n"), std::string::npos);
    EXPECT_EQ(s.rfind("IN;SC;PA;\nVS;\nSP1;\n", 0), 0u);
    // Only the start of the message is compared, as the error count follows the bracket.
    EXPECT_EQ(std::string(cam_donemsg).rfind("HP-GL Plot beendet (", 0), 0u);
    // A single layer needs a pen 1..10.
    EXPECT_EQ(cam_plothpgl(out.c_str(), 1, 11), -1);
    EXPECT_STREQ(cam_errmsg, "Ungueltiger numerischer Wert!");
    // Layer and pen are valid here, so the refusal comes from the file name.
    EXPECT_EQ(cam_plothpgl("x.ddb", 1, 1), -1);
    EXPECT_STREQ(cam_errmsg, "Ungueltiger Dateiname!");
}

// The numbers that follow `cmd` in s, in order.
std::vector<long> numbers(const std::string &s, const char *cmd)
{
    // Collects x and y alternately in one flat list: "PD319,213;" adds 319 and 213. Only the first
    // pair after each cmd is read, and a hit whose number is not followed by a comma adds nothing.
    std::vector<long> v;
    size_t n = strlen(cmd);
    for (size_t p = s.find(cmd); p != std::string::npos; p = s.find(cmd, p + 1)) {
        const char *c = s.c_str() + p + n;
        char *end;
        long a = strtol(c, &end, 10);
        if (*end == ',') {
            v.push_back(a);
            v.push_back(strtol(end + 1, &end, 10));
        }
    }
    return v;
}

TEST_F(PenPlot, ScaleTwoDoublesCoordinatesAndHalvesThePen)
{
    board(500);
    std::string out = cam_scratch("camhpgl", "scale.plt");
    std::vector<long> one, two;
    std::string ps1, ps2;
    for (double scale : {1.0, 2.0}) {
        hpcurscaling = scale;
        ASSERT_EQ(cam_plothpgl(out.c_str(), 0, 1), 0) << cam_errmsg;
        // The plot sets pltpenwidth in database units. At scale 2 the drawing grows but the real
        // pen does not, so the pen covers half as many units.
        EXPECT_DOUBLE_EQ(pltpenwidth, hpcurpenwidth / scale);
        (scale == 1 ? one : two) = numbers(cam_slurp(out), "PD");
        ASSERT_EQ(cam_plotps(out.c_str(), 0, -1), 0) << cam_errmsg;
        (scale == 1 ? ps1 : ps2) = cam_slurp(out);
    }
    // The fill pattern depends on the pen, so compare the extent: the
    // board outline of the bottom layer.
    ASSERT_FALSE(one.empty());
    // The list must not be empty, because the result of max_element is dereferenced directly.
    auto maxof = [](const std::vector<long> &v) { return *std::max_element(v.begin(), v.end()); };
    // Rounding at scale 1 can be off by 0.5, which doubles to 1, and the scale 2 value adds
    // another 0.5, so a tolerance of 2 covers both.
    EXPECT_NEAR(maxof(two), 2 * maxof(one), 2);
    long w1 = numbers(ps1, " lineto").size(), w2 = numbers(ps2, " lineto").size();
    EXPECT_EQ(w1, w2);
    EXPECT_STREQ(cam_donemsg, "Postscript Ausgabe beendet.");
}

// ---- Readers ----------------------------------------------------------------

struct View {
    const char *what;
    // The layer is a layer number or PLT_LAYTAB, which plots whatever bothlayers() entered in the
    // table.
    int layer, rotate, mirror;
    double scale;
};

// The board outline lies on the bottom layer: every view plots that layer,
// alone or through the layer table with the top layer.
const View views[] = {
    {"bottom", 0, 0, 0, 1},
    {"both rotated", PLT_LAYTAB, 1, 0, 1},
    {"both mirrored at scale 2", PLT_LAYTAB, 0, 1, 2},
    {"bottom rotated and mirrored", 0, 1, 1, 0.5},
};

// The view's settings, the origin moved to keep the output positive.
void setview(const View &v)
{
    // All settings are assigned for each view, so nothing carries over from the one before.
    // updpltorg comes last, once the modes, scale and origin are in place.
    pltrotatemode = v.rotate;
    pltmirrormode = v.mirror;
    hpcurscaling = v.scale;
    pltxorg = cp.wslx;
    pltyorg = cp.wsly;
    updpltorg();
}

void bothlayers()
{
    setplotlaytab(0, 1);
    setplotlaytab(1, 2);
}

TEST_F(PenPlot, Hp2xxFindsTheComputedExtents)
{
    if (!have("command -v hp2xx"))
        GTEST_SKIP() << "hp2xx not installed";
    board(1000);
    bothlayers();
    for (const View &v : views) {
        SCOPED_TRACE(v.what);
        setview(v);
        std::string out = cam_scratch("camhpgl", "board.plt");
        ASSERT_EQ(cam_plothpgl(out.c_str(), v.layer, 1), 0) << cam_errmsg;
        std::string l;
        double b[4];
        ASSERT_EQ(hp2xxrange(out, b, &l), 0) << l;
        double x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
        // The outline, drawn with the pen on its line, is the outermost item.
        ASSERT_EQ(boardbox(), 0);
        EXPECT_EQ(x0, hpconv(olx));
        EXPECT_EQ(y0, hpconv(oly));
        EXPECT_EQ(x1, hpconv(oux));
        EXPECT_EQ(y1, hpconv(ouy));
    }
}

TEST_F(PenPlot, GhostscriptFindsTheComputedBoundingBox)
{
    if (!have("command -v gs"))
        GTEST_SKIP() << "ghostscript not installed";
    board(1000);
    bothlayers();
    for (const View &v : views) {
        SCOPED_TRACE(v.what);
        setview(v);
        std::string out = cam_scratch("camhpgl", "board.ps");
        ASSERT_EQ(cam_plotps(out.c_str(), v.layer, -1), 0) << cam_errmsg;
        std::string l;
        double b[4];
        ASSERT_EQ(gsbbox(out, b, &l), 0) << l;
        double x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
        // The outline stroked with the pen (round caps) is the outermost
        // item: its box grown by half the pen, in points.
        ASSERT_EQ(boardbox(), 0);
        // The factor is the scale that psinit writes: 100000 units per inch times 0.00072 gives 72
        // points per inch. The tolerance of 0.05 point below is therefore about 69 output units.
        const double pt = 0.00072;
        double h = psconv(hpcurpenwidth) / 2.0;
        EXPECT_NEAR(x0, (psconv(olx) - h) * pt, 0.05);
        EXPECT_NEAR(y0, (psconv(oly) - h) * pt, 0.05);
        EXPECT_NEAR(x1, (psconv(oux) + h) * pt, 0.05);
        EXPECT_NEAR(y1, (psconv(ouy) + h) * pt, 0.05);
    }
}

} // namespace

namespace {

TEST_F(PenPlot, EveryOutputReportsAFullDisk)
{
    // On Linux, /dev/full opens normally but fails writes with "no space left". With buffered
    // output the error may show up only at the flush or close, so a writer must check those too in
    // order to return -1.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    board(300);
    const struct {
        const char *what;
        int (*run)();
    } cases[] = {
        {"hpgl", [] { return cam_plothpgl("/dev/full", 0, 1); }},
        {"postscript", [] { return cam_plotps("/dev/full", 0, -1); }},
        {"laser", [] { return cam_plotlaser("/dev/full", 0, -1); }},
        {"drill", [] { return cam_plotdrill("/dev/full", 1, 0); }},
        {"tools", [] { return cam_plottools("/dev/full"); }},
        {"insertion", [] { return cam_plotinsert("/dev/full", LAY_DOCLAY0, -1); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), -1);
        EXPECT_STREQ(cam_errmsg, "Schreiben der ASCII-Datei fehlgeschlagen!");
        // A failed run must not leave a completion message, not even one from an earlier plot.
        EXPECT_STREQ(cam_donemsg, "");
    }
}

TEST_F(PenPlot, AreaNarrowerThanThePenIsAnOverdrawError)
{
    board(300);
    // A copper strip 0.1 mm high on a layer of its own, under a 0.3 mm pen.
    const double xy[] = {0, 0, 3 * MM, 0, 3 * MM, 0.1 * MM, 0, 0.1 * MM};
    int idx = bgi_poly(5, 1, -1, xy, nullptr, 4);
    ASSERT_GE(idx, 0);
    // The node is kept because the plot reports the overdraw through a flag on it.
    lay_figure_node *node = l_creafiglist(l_flinsptr(idx), idx);
    ASSERT_NE(node, nullptr);
    pltalllaymode = 0;      // the strip alone: no pads, no board outline
    pltbordermode = 0;
    std::string out = cam_scratch("camhpgl", "thin.plt");
    // Overdraw is not a failure of the plot: the call still returns 0 and writes the file, and the
    // error appears in the message count and in the node's flag.
    ASSERT_EQ(cam_plothpgl(out.c_str(), 5, 2), 0) << cam_errmsg;
    EXPECT_STREQ(cam_donemsg, "HP-GL Plot beendet (1 Fehler).");
    EXPECT_TRUE(node->flags & CAM_FL_PLTERR);
    // Counted now because the next plot overwrites the same file.
    size_t hatched = cam_count(cam_slurp(out), "PD");
    // Without fill the area is only outlined: four draws, no error.
    hpfillmode = 0;
    ASSERT_EQ(cam_plothpgl(out.c_str(), 5, 2), 0) << cam_errmsg;
    EXPECT_STREQ(cam_donemsg, "HP-GL Plot beendet (0 Fehler).");
    // The second plot must also clear the flag that the first one set.
    EXPECT_FALSE(node->flags & CAM_FL_PLTERR);
    // One draw for each side of the rectangle, including the one back to the start; the border is
    // off, so nothing else draws.
    EXPECT_EQ(cam_count(cam_slurp(out), "PD"), 4u);
    EXPECT_GT(hatched, 4u);
}

} // namespace
