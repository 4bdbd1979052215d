// Test point generation: grid modes and scan mode on small hand-made
// layouts (each result checked on the test point parts of the layout saved
// and loaded again, and on the written side files), the refusals, and on
// generated boards an independent check of every grid-mode point by brute
// force over the grid with GEOS distances.
#include "layouteditor/tests/vogmodel.h"
#include "layouteditor/tests/vogboard.h"

#include <geos_c.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laylevel.h"
#include "layout/layrec.h"
#include "layout/layrule.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vog/vogtestp.h"
#include "layouteditor/voguser.h"
#include "testsupport/boardgen_int.h"

namespace {

struct tp {
    double x, y;
    int mirror;
    bool operator==(const tp &o) const
    {
        return fabs(x - o.x) < 0.01 && fabs(y - o.y) < 0.01 && mirror == o.mirror;
    }
};

std::ostream &operator<<(std::ostream &s, const tp &t)
{
    return s << "(" << t.x << ", " << t.y << (t.mirror ? " m" : "") << ")";
}

using TPs = std::map<std::string, tp>;

double m(double dbu)
{
    return dbu * LAY_UL_DSU2M;
}

// The test point parts (named references of macro TPPT) of the loaded layout.
TPs testpoints()
{
    TPs r;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        const lay_pool_entry *e = pooll[n->poolidx];
        if (e->type != LAY_PT_NREF)
            continue;
        int mac = l_getrefmac(n->poolidx);
        auto *h = static_cast<lay_macro_header *>(pooll[mac]->data);
        if (strcmp(h->name, "TPPT") != 0)
            continue;
        auto *ref = static_cast<lay_named_ref *>(e->data);
        r[ref->name] = {ref->x, ref->y, ref->mirror};
    }
    return r;
}

std::string slurp(const std::string &f)
{
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TestPt : VogModel {
    std::string file, board = "board";
    int boards = 0;

    void SetUp() override
    {
        VogModel::SetUp();
        l_hookrules();
        l_initlay();
        file = pd.file("tp.ddb");
        newfile();
        chkccdist = 0;
        libfname[0] = 0;
    }
    // The design file anew: the library, the test point part "TPPT" and an
    // empty layout "board", loaded.
    void newfile()
    {
        l_initlay();
        unlink(file.c_str());
        bg_params p;
        bg_defaults(&p);
        ASSERT_EQ(bg_writelib(&p, file.c_str()), 0);
        ASSERT_GE(l_newelem(file.c_str(), 101, "TPPT", 200, 200), 0);
        ASSERT_GE(l_newelem(file.c_str(), 100, "board", 9600, 9600), 0);
        planclass = 100;
    }
    // Part "BGR2" (pins "1" at -100 and "2" at +100 in x, 50 x 50 pads on
    // all layers) named name.
    void part(const char *name, double x, double y, double angle = 0)
    {
        int mac = l_loadmacro(file.c_str(), 101, "BGR2", -1);
        ASSERT_GE(mac, 0);
        int idx = li_newnref(mac, name, static_cast<float>(x), static_cast<float>(y),
                             static_cast<float>(angle), 0, 0);
        ASSERT_GE(idx, 0);
        place(idx);
    }
    void rect(int ptype, int layer, double lx, double ly, double ux, double uy, int net = -1)
    {
        int idx = bgi_rect(layer, ptype, net, lx, ly, ux, uy);
        ASSERT_GE(idx, 0);
        place(idx);
    }
    void trace(int layer, double w, std::initializer_list<double> xy)
    {
        std::vector<double> v(xy);
        int idx = bgi_path(layer, w, -1, v.data(), nullptr, static_cast<int>(v.size() / 2));
        ASSERT_GE(idx, 0);
        place(idx);
    }
    // A grid mode run with pitch and pad radius in database units.
    static int grid(double pitch, int cols, int rows, int mode, double padrad = 10,
                    const char *pat = "TP%d", const char *mac = "TPPT")
    {
        vog::tp_params p = {m(pitch), cols, rows, m(padrad), pat, mac, mode, 0, 0, "",
                            "",       ""};
        return vog::gentestpoints(&p);
    }
    void reload()
    {
        ASSERT_EQ(l_saveelem(file.c_str(), board.c_str(), 0, 0, 0), 0);
        ASSERT_GE(l_loadelem(file.c_str(), 100, board.c_str(), nullptr, 0, 0, 0), 0);
    }
    // A new empty layout of a name of its own.
    void fresh()
    {
        board = "board" + std::to_string(++boards);
        ASSERT_GE(l_newelem(file.c_str(), 100, board.c_str(), 9600, 9600), 0);
    }
};

// ---- Grid modes ------------------------------------------------------------------------

TEST_F(TestPt, PinsOnGridTakeThePointInsideTheirPad)
{
    part("R1", 1000, 1000);
    for (int mode : {0, 2, 3}) {
        ASSERT_EQ(grid(100, 50, 50, mode), 0) << mode;
        EXPECT_EQ(vog::tpacnt, 2);
        reload();
        TPs want = {{"TP1", {900, 1000, 0}}, {"TP2", {1100, 1000, 0}}};
        EXPECT_EQ(testpoints(), want) << mode;
    }
}

// A second run replaces the points of the same names: one part per name.
TEST_F(TestPt, SecondRunReplacesTheNamedPoints)
{
    part("R1", 1000, 1000);
    ASSERT_EQ(grid(100, 50, 50, 0), 0);
    ASSERT_EQ(grid(100, 50, 50, 0), 0);
    reload();
    int n = 0;
    for (lay_figure_node *f = figlist; f; f = f->next)
        n += pooll[f->poolidx]->type == LAY_PT_NREF;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(testpoints().size(), 2u);
}

TEST_F(TestPt, OneByOneGridPlacesAtMostOnePoint)
{
    part("R1", 0, 0);
    ASSERT_EQ(grid(1000, 1, 1, 0), 0);
    reload();
    TPs want = {{"TP1", {0, 0, 0}}};
    EXPECT_EQ(testpoints(), want);
}

// Both pins' best free point is (1, 2); turned by half a turn, the pin listed
// first is the farther one, and the nearer pin (smaller cost) gets it.
TEST_F(TestPt, SmallerCostTakesASharedBestPointFirst)
{
    struct {
        double angle;
        TPs want;
    } cases[] = {
        {0, {{"TP1", {1000, 2000, 0}}, {"TP2", {2000, 2000, 0}}}},
        {M_PI, {{"TP1", {2000, 2000, 0}}, {"TP2", {1000, 2000, 0}}}},
    };
    for (auto &c : cases) {
        fresh();
        part("R1", 1180, 2000, c.angle);
        for (int mode : {0, 2}) {
            ASSERT_EQ(grid(1000, 5, 5, mode), 0);
            EXPECT_EQ(vog::tpacnt, 0);
            reload();
            EXPECT_EQ(testpoints(), c.want) << c.angle << " mode " << mode;
        }
    }
}

// A copper area after the part blocks the point pin 2 got through its pad;
// the pin goes back to the search, whose spiral meets (11, 11) first.
TEST_F(TestPt, CopperAreaTakesAPointBack)
{
    chkccdist = 20;
    part("R1", 1000, 1000);
    rect(4, 0, 1080, 1020, 1120, 1060);
    ASSERT_EQ(grid(100, 50, 50, 0), 0);
    EXPECT_EQ(vog::tpacnt, 1);
    reload();
    TPs want = {{"TP1", {900, 1000, 0}}, {"TP2", {1100, 1100, 0}}};
    EXPECT_EQ(testpoints(), want);
}

// Keepouts block with the pad radius alone, areas of other types not at all.
TEST_F(TestPt, KeepoutBlocksOtherTypesDoNot)
{
    struct {
        int ptype;
        bool blocked;
    } cases[] = {{2, true}, {4, true}, {1, true}, {3, false}, {9, false}};
    for (auto &c : cases) {
        fresh();
        part("R1", 1000, 1000);
        rect(c.ptype, 0, 1095, 1005, 1105, 1015);
        ASSERT_EQ(grid(100, 50, 50, 0), 0);
        reload();
        EXPECT_EQ(testpoints()["TP2"] == (tp{1100, 1000, 0}), !c.blocked) << c.ptype;
    }
}

// Mode 2 on 10 x 10: R1's pins get (2, 7) and (4, 7), which block (7, 7),
// (2, 2), (7, 2) and (9, 7), (4, 2), (9, 2); R2's pins on (7, 7) and (9, 7)
// go elsewhere, and no point lies on a counterpart of another.
TEST_F(TestPt, Mode2BlocksTheCounterparts)
{
    part("R1", 300, 700);
    part("R2", 800, 700);
    ASSERT_EQ(grid(100, 10, 10, 0), 0);
    reload();
    TPs p0 = testpoints();
    EXPECT_EQ(p0["TP3"], (tp{700, 700, 0}));
    EXPECT_EQ(p0["TP4"], (tp{900, 700, 0}));
    ASSERT_EQ(grid(100, 10, 10, 2), 0);
    reload();
    TPs p2 = testpoints();
    ASSERT_EQ(p2.size(), 4u);
    EXPECT_EQ(p2["TP1"], (tp{200, 700, 0}));
    EXPECT_EQ(p2["TP2"], (tp{400, 700, 0}));
    auto counter = [](int c, int n) { return c < n / 2 ? c + n / 2 : c - n / 2; };
    for (auto &a : p2)
        for (auto &b : p2) {
            if (a.first == b.first)
                continue;
            int ac = lround(a.second.x / 100), ar = lround(a.second.y / 100);
            int bc = lround(b.second.x / 100), br = lround(b.second.y / 100);
            EXPECT_FALSE(bc == ac && br == ar) << a.first << " " << b.first;
            EXPECT_FALSE((bc == counter(ac, 10) || bc == ac) &&
                         (br == counter(ar, 10) || br == ar))
                << a.first << " on a counterpart of " << b.first;
        }
}

// Mode 3: the pin nearest the centre (the first of a tie) finds no free
// point within its walk, so nothing is assigned, while mode 0 serves the
// far pins.
TEST_F(TestPt, Mode3StopsAtTheFirstCandidateWithoutPoint)
{
    part("R1", 500, 0);
    part("R2", 5000, 40);
    rect(2, 0, -50, -50, 4050, 50);
    ASSERT_EQ(grid(100, 60, 1, 0), 0);
    reload();
    TPs want0 = {{"TP3", {4900, 0, 0}}, {"TP4", {5100, 0, 0}}};
    EXPECT_EQ(testpoints(), want0);
    fresh();
    part("R1", 500, 0);
    part("R2", 5000, 40);
    rect(2, 0, -50, -50, 4050, 50);
    ASSERT_EQ(grid(100, 60, 1, 3), 0);
    reload();
    EXPECT_TRUE(testpoints().empty());
}

// Mode 3 on a crowded row of pins off the grid: every pin gets a point of
// its own through the ring search and the improvement passes.
TEST_F(TestPt, Mode3AssignsEveryPin)
{
    for (int k = 0; k < 6; k++) {
        char name[16];
        snprintf(name, sizeof name, "R%d", k + 1);
        part(name, 1000 + 230 * k, 1050);
    }
    ASSERT_EQ(grid(100, 40, 25, 3, 10), 0);
    reload();
    TPs p = testpoints();
    ASSERT_EQ(p.size(), 12u);
    std::map<std::pair<long, long>, std::string> used;
    for (auto &t : p) {
        auto key = std::make_pair(lround(t.second.x / 100), lround(t.second.y / 100));
        EXPECT_TRUE(used.emplace(key, t.first).second) << t.first;
    }
}

TEST_F(TestPt, RefusalsPlaceNothing)
{
    part("R1", 1000, 1000);
    struct {
        const char *why;
        double pitch;
        int cols, rows, mode;
        const char *pat, *mac;
    } cases[] = {
        {"mode 4", 100, 50, 50, 4, "TP%d", "TPPT"},
        {"mode -1", 100, 50, 50, -1, "TP%d", "TPPT"},
        {"pitch 0", 0, 50, 50, 0, "TP%d", "TPPT"},
        {"empty macro", 100, 50, 50, 0, "TP%d", ""},
        {"empty pattern", 100, 50, 50, 0, "", "TPPT"},
        {"no columns", 100, 0, 50, 0, "TP%d", "TPPT"},
        {"no conversion", 100, 50, 50, 0, "TP", "TPPT"},
        {"string conversion", 100, 50, 50, 0, "TP%s", "TPPT"},
        {"two conversions", 100, 50, 50, 0, "TP%d%d", "TPPT"},
        {"writing conversion", 100, 50, 50, 0, "TP%d%n", "TPPT"},
        {"star width", 100, 50, 50, 0, "TP%*d", "TPPT"},
        {"long conversion", 100, 50, 50, 0, "TP%ld", "TPPT"},
        {"trailing percent", 100, 50, 50, 0, "TP%d%", "TPPT"},
        {"too many grid points", 100, 5000, 5000, 0, "TP%d", "TPPT"},
        {"grid size beyond 32 bits", 100, 70000, 70000, 0, "TP%d", "TPPT"},
        {"grid position beyond an int", 1e7, 1000, 1000, 0, "TP%d", "TPPT"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(grid(c.pitch, c.cols, c.rows, c.mode, 10, c.pat, c.mac), -1) << c.why;
        EXPECT_EQ(vog::tperrstat, TP_EREFUSED) << c.why;
    }
    // Scan mode wants two conversions and the file names.
    vog::tp_params p = {m(100), 1, 1, m(10), "TP%d", "TPPT", 1, 0, 0, "b", "t", "x"};
    EXPECT_EQ(vog::gentestpoints(&p), -1);
    p.namepat = "TP%d_%d";
    p.botfile = "";
    EXPECT_EQ(vog::gentestpoints(&p), -1);
    reload();
    EXPECT_TRUE(testpoints().empty());
    // Accepted patterns: flags, width, precision and "%%".
    for (const char *ok : {"TP%d", "T%%P%03d", "%-5.2x", "%+i"})
        EXPECT_EQ(vog::tpchkpattern(ok, 1), 0) << ok;
}

// A long pattern is cut to the 40 characters of a name, never overrun.
TEST_F(TestPt, LongNamesAreBounded)
{
    part("R1", 1000, 1000);
    ASSERT_EQ(grid(100, 50, 50, 0, 10, "TP%038d"), 0);
    reload();
    TPs p = testpoints();
    ASSERT_EQ(p.size(), 2u);
    for (auto &t : p)
        EXPECT_EQ(t.first.size(), 40u) << t.first;
}

// ---- Scan mode ---------------------------------------------------------------------------

struct ScanTP : TestPt {
    std::string bot, top;
    void SetUp() override
    {
        TestPt::SetUp();
        bot = pd.file("bot.txt");
        top = pd.file("top.txt");
    }
    int scan(int tplay = 1, const char *pat = "TP%d_%d")
    {
        EXPECT_EQ(selsetup(1, 1, nullptr), 1);
        vog::tp_params p = {m(100), 10, 10, m(20), pat, "TPPT", 1, 0, tplay,
                            bot.c_str(), top.c_str(), "x"};
        return vog::gentestpoints(&p);
    }
};

// A 0.05 x 0.1 inch pad at (1, 2) inches on the bottom layer reached by one
// trace end, and a pad on the top layer: one line each, the side number
// first in the names (1 bottom, mirrored).
TEST_F(ScanTP, WritesPadsIntoTheirSideFiles)
{
    rect(1, 0, 960 - 24, 1920 - 48, 960 + 24, 1920 + 48);
    trace(0, 10, {500, 1920, 960, 1920});
    rect(1, 1, 3000 - 30, 1000 - 30, 3000 + 30, 1000 + 30);
    trace(1, 10, {3000, 1000, 3000, 500});
    ASSERT_EQ(scan(), 0);
    EXPECT_EQ(slurp(bot), "1.0000 2.0000 R 0.0400 0.0800\n");
    EXPECT_EQ(slurp(top), "3.1250 1.0417 R 0.0500 0.0500\n");
    reload();
    // The running number follows the nets' order.
    TPs got = testpoints();
    TPs want1 = {{"TP1_1", {960, 1920, 1}}, {"TP2_2", {3000, 1000, 0}}};
    TPs want2 = {{"TP1_2", {960, 1920, 1}}, {"TP2_1", {3000, 1000, 0}}};
    EXPECT_TRUE(got == want1 || got == want2) << ::testing::PrintToString(got);
}

// Trace counts: one end inside (1) is written; a trace running through (2)
// is promoted when the net has no other; a trace on neither layer 0 nor the
// test layer adds no test-layer count.
TEST_F(ScanTP, TraceCountsDecideWhatIsWritten)
{
    struct {
        const char *why;
        int layer;
        std::initializer_list<double> xy;
        int tplay;
        bool written;
    } cases[] = {
        {"end inside", 0, {500, 1000, 1000, 1000}, 1, true},
        {"running through", 0, {500, 1000, 1000, 1000, 1500, 1000}, 1, true},
        {"both ends inside", 0, {990, 1000, 1010, 1000}, 1, false},
        {"on another layer", 1, {500, 1000, 1000, 1000}, 5, false},
        {"on the test layer", 1, {500, 1000, 1000, 1000}, 1, true},
    };
    for (auto &c : cases) {
        fresh();
        rect(1, LAY_LAYALL, 970, 970, 1030, 1030);
        trace(c.layer, 10, c.xy);
        ASSERT_EQ(scan(c.tplay), 0) << c.why;
        EXPECT_EQ(slurp(bot) != "", c.written) << c.why << ": " << slurp(bot);
        EXPECT_EQ(slurp(top), "") << c.why;
    }
}

// Shapes: a circle (two arcs), a point-symmetric octagon, an irregular
// quadrilateral (not recognised, no line).
TEST_F(ScanTP, RecognisesShapes)
{
    const double circ[] = {940, 1000, 1000, 1000, 1060, 1000, 1000, 1000};
    const unsigned char ck[] = {0, 1, 0, 1};
    int idx = bgi_poly(0, 1, -1, circ, ck, 4);
    ASSERT_GE(idx, 0);
    place(idx);
    trace(0, 10, {500, 1000, 1000, 1000});
    const double oct[] = {2980, 1950, 3020, 1950, 3050, 1980, 3050, 2020,
                          3020, 2050, 2980, 2050, 2950, 2020, 2950, 1980};
    idx = bgi_poly(0, 1, -1, oct, nullptr, 8);
    ASSERT_GE(idx, 0);
    place(idx);
    trace(0, 10, {3000, 2500, 3000, 2000});
    const double quad[] = {4950, 950, 5050, 960, 5040, 1050, 4960, 1040};
    idx = bgi_poly(0, 1, -1, quad, nullptr, 4);
    ASSERT_GE(idx, 0);
    place(idx);
    trace(0, 10, {5000, 500, 5000, 1000});
    ASSERT_EQ(scan(), 0);
    std::vector<std::string> lines;
    std::istringstream in(slurp(bot));
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> want = {"1.0417 1.0417 C 0.0500 0.0500",
                                     "3.1250 2.0833 R 0.0833 0.0833"};
    EXPECT_EQ(lines, want);
}

// Two pads of one net whose boxes just touch overlap: the smaller is
// dropped; a gap keeps both (then two nets).
TEST_F(ScanTP, TouchingBoxesOverlap)
{
    for (double gap : {0.0, 2.0}) {
        fresh();
        rect(1, 0, 936, 1872, 984, 1968);
        trace(0, 10, {500, 1920, 960, 1920});
        rect(1, 0, 984 + gap, 1896, 1032 + gap, 1944);
        trace(0, 10, {1500, 1920, 1008 + gap, 1920});
        ASSERT_EQ(scan(), 0);
        std::string s = slurp(bot);
        int lines = static_cast<int>(std::count(s.begin(), s.end(), '\n'));
        EXPECT_EQ(lines, gap == 0 ? 1 : 2) << gap << ":\n" << s;
    }
}

// ---- User Language ------------------------------------------------------------------------

// Every program of the corpus (tests/corpus/tp_*.ul) runs as the start-up
// program on a layout with part R1 at (1000, 1000) and writes its results
// into "out.txt" (compared with its ".out"); one that generates grid points
// saves the layout, whose test point parts are checked after a load.
TEST_F(TestPt, CorpusProgramsWriteTheirExpectedResults)
{
    std::string corpus = std::string(KVB_TEST_SOURCE_DIR) + "/corpus";
    std::vector<std::string> names;
    for (const std::string &n : ultest::corpusnames(corpus))
        if (n.rfind("tp_", 0) == 0)
            names.push_back(n);
    ASSERT_GE(names.size(), 1u);
    ASSERT_EQ(vog::ulbind(), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pd.dir.path.c_str()), 0);
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        newfile();
        part("R1", 1000, 1000);
        ASSERT_EQ(selsetup(1, 1, nullptr), 1);
        ASSERT_EQ(l_saveelem(file.c_str(), "board", 0, 0, 0), 0);
        pd.compile("vog_st", ultest::readfile(corpus + "/" + n + ".ul"));
        unlink(pd.file("out.txt").c_str());
        hg_clrdialog();
        runulstartup();
        EXPECT_EQ(ultest::readfile(pd.file("out.txt")), ultest::readfile(corpus + "/" + n + ".out"))
            << dialtext;
        std::string out = ultest::readfile(corpus + "/" + n + ".out");
        l_initlay();
        ASSERT_GE(l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0, 0), 0);
        // A program that generated grid points saved them.
        if (out.find("grid 0\n") != std::string::npos) {
            TPs want = {{"TP1", {900, 1000, 0}}, {"TP2", {1100, 1000, 0}}};
            EXPECT_EQ(testpoints(), want);
        }
        // The changing program moved and widened the trace, turned,
        // mirrored and fixed the part.
        if (out.find("trace 0 -1") != std::string::npos) {
            int seen = 0;
            for (lay_figure_node *f = figlist; f; f = f->next) {
                const lay_pool_entry *e = pooll[f->poolidx];
                if (e->type == LAY_PT_PATH) {
                    auto *r = static_cast<lay_path_rec *>(e->data);
                    ASSERT_EQ(r->npoints, 2);
                    EXPECT_NEAR(r->points[0].x, 75.59, 0.01);
                    EXPECT_NEAR(r->points[0].y, 37.80, 0.01);
                    EXPECT_NEAR(r->points[1].x, 151.18, 0.01);
                    EXPECT_NEAR(r->points[1].y, 75.59, 0.01);
                    EXPECT_NEAR(r->width, 18.90, 0.01);
                    EXPECT_TRUE(f->flags & LAY_FL_FIXED);
                    seen++;
                } else if (e->type == LAY_PT_NREF) {
                    auto *r = static_cast<lay_named_ref *>(e->data);
                    EXPECT_STREQ(r->name, "R1");
                    EXPECT_NEAR(r->angle, M_PI / 2, 1e-6);
                    EXPECT_EQ(r->mirror, 1);
                    EXPECT_TRUE(f->flags & LAY_FL_FIXED);
                    seen++;
                }
            }
            EXPECT_EQ(seen, 2);
        }
        // The creating program left one trace of its two (the last one met
        // is deleted), the outline and the area without a net, which the
        // load reads as a plain copper area.
        if (out.find("traces 2") != std::string::npos) {
            std::vector<std::string> got;
            for (lay_figure_node *f = figlist; f; f = f->next) {
                const lay_pool_entry *e = pooll[f->poolidx];
                char b[80];
                if (e->type == LAY_PT_PATH) {
                    auto *r = static_cast<lay_path_rec *>(e->data);
                    snprintf(b, sizeof b, "path L%d w%.1f n%d p%d", r->layer, r->width, r->net,
                             r->npoints);
                    got.push_back(b);
                } else if (e->type == LAY_PT_POLY) {
                    auto *r = static_cast<lay_poly_rec *>(e->data);
                    snprintf(b, sizeof b, "poly T%d L%d n%d p%d", r->ptype, r->layer, r->net,
                             r->npoints);
                    got.push_back(b);
                }
            }
            std::sort(got.begin(), got.end());
            std::vector<std::string> want = {"path L0 w7.6 n-1 p2", "poly T1 L0 n-1 p4",
                                             "poly T3 L-2 n-1 p4"};
            EXPECT_EQ(got, want);
        }
    }
    EXPECT_EQ(chdir(here), 0);
}

// ---- Independent check on generated boards -----------------------------------------------

struct shape {
    GEOSGeometry *g;
    int pin;                    // candidate number of the pad's pin, 0 none
    int keepout;
};

std::vector<shape> shapes;
int pincount, curpin;

int chkmac(lay_macro_header *mac, int, int, const char *refname, void *, int *)
{
    if (mac->ddbclass == DDB_CL_PADSTACK)
        curpin = refname ? ++pincount : 0;
    return 2;
}

int chkpoly(lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    if (layer != 0 && layer != LAY_LAYALL)
        return 0;
    if (rec->ptype != 1 && rec->ptype != 2 && rec->ptype != 4)
        return 0;
    GEOSCoordSequence *cs = GEOSCoordSeq_create(rec->npoints + 1, 2);
    int n = 0;
    for (int i = 0; i < rec->npoints; i++)
        if (pts[i].kind == 0) {
            GEOSCoordSeq_setXY(cs, n++, pts[i].x, pts[i].y);
        }
    GEOSCoordSeq_setXY(cs, n, pts[0].x, pts[0].y);
    GEOSGeometry *ring = GEOSGeom_createLinearRing(cs);
    shapes.push_back({GEOSGeom_createPolygon(ring, nullptr, 0), rec->ptype == 1 ? curpin : 0,
                      rec->ptype == 2});
    return 0;
}

struct GenBoard : TestPt {};

TEST_F(GenBoard, GridPointsCheckedByBruteForce)
{
    initGEOS(nullptr, nullptr);
    l_initlay();
    bg_params p;
    bg_defaults(&p);
    p.seed = 7;
    p.nodes = 120;
    p.update = 1;
    p.name = "gen";
    board = "gen";
    ASSERT_EQ(bg_writefile(&p, file.c_str(), nullptr), 0);
    ASSERT_GE(l_loadelem(file.c_str(), 100, "gen", nullptr, 0, 0, 0), 0);
    planclass = 100;
    // A keepout across the first cell.
    rect(2, LAY_LAYALL, 100, 100, 400, 300);
    ASSERT_EQ(l_saveelem(file.c_str(), "gen", 0, 0, 0), 0);
    const double pitch = 40, padrad = 8;
    const int cols = 120, rows = 120;
    for (int mode : {0, 2, 3}) {
        ASSERT_GE(l_loadelem(file.c_str(), 100, "gen", nullptr, 0, 0, 0), 0);
        double clear = chkccdist;
        ASSERT_EQ(grid(pitch, cols, rows, mode, padrad), 0) << mode;
        reload();
        // The shapes as the layout holds them, test points left out.
        for (auto &s : shapes)
            GEOSGeom_destroy(s.g);
        shapes.clear();
        pincount = curpin = 0;
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            if (e->type == LAY_PT_NREF &&
                strncmp(static_cast<lay_named_ref *>(e->data)->name, "TP", 2) == 0)
                continue;
            ASSERT_EQ(l_scanflist(n, 0, 0, 0, 0, 1, chkmac, chkpoly, nullptr, nullptr, nullptr,
                                  nullptr, nullptr),
                      0);
        }
        TPs tps = testpoints();
        ASSERT_GT(tps.size(), 0u);
        std::map<std::pair<int, int>, std::string> used;
        for (auto &t : tps) {
            int k = atoi(t.first.c_str() + 2);
            ASSERT_GE(k, 1);
            ASSERT_LE(k, pincount);
            // On a grid point of the grid, by brute force over all of them.
            int gc = -1, gr = -1;
            for (int i = 0; i < cols; i++)
                for (int j = 0; j < rows; j++)
                    if (fabs(i * pitch - t.second.x) < 0.01 && fabs(j * pitch - t.second.y) < 0.01)
                        gc = i, gr = j;
            ASSERT_GE(gc, 0) << t.first << " off the grid";
            EXPECT_TRUE(used.emplace(std::make_pair(gc, gr), t.first).second)
                << t.first << " shares " << used[{gc, gr}];
            if (mode == 2) {
                int c2 = gc < cols / 2 ? gc + cols / 2 : gc - cols / 2;
                int r2 = gr < rows / 2 ? gr + rows / 2 : gr - rows / 2;
                used.emplace(std::make_pair(c2, gr), t.first);
                used.emplace(std::make_pair(gc, r2), t.first);
                used.emplace(std::make_pair(c2, r2), t.first);
            }
            GEOSGeometry *pt = GEOSGeom_createPointFromXY(t.second.x, t.second.y);
            for (auto &s : shapes) {
                double d;
                ASSERT_EQ(GEOSDistance(pt, s.g, &d), 1);
                double block = s.keepout ? padrad : padrad + clear;
                if (d < block - 0.01) {
                    EXPECT_EQ(s.pin, k) << t.first << " mode " << mode << " near a foreign "
                                        << (s.keepout ? "keepout" : "copper") << " at " << d;
                }
            }
            GEOSGeom_destroy(pt);
        }
        // Mode 2: the counterparts registered after the points themselves
        // would have been caught as shared above in a second pass.
        if (mode == 2) {
            std::map<std::pair<int, int>, int> hits;
            for (auto &t : tps) {
                int gc = lround(t.second.x / pitch), gr = lround(t.second.y / pitch);
                int c2 = gc < cols / 2 ? gc + cols / 2 : gc - cols / 2;
                int r2 = gr < rows / 2 ? gr + rows / 2 : gr - rows / 2;
                for (auto q : {std::make_pair(c2, gr), std::make_pair(gc, r2),
                               std::make_pair(c2, r2)})
                    for (auto &o : tps)
                        if (o.first != t.first && lround(o.second.x / pitch) == q.first &&
                            lround(o.second.y / pitch) == q.second)
                            ADD_FAILURE() << o.first << " on a counterpart of " << t.first;
            }
        }
    }
    for (auto &s : shapes)
        GEOSGeom_destroy(s.g);
    shapes.clear();
    finishGEOS();
}

} // namespace
