// Drill tools, drill tape, Excellon, tool table and insertion data on a
// generated board with a few extra holes of chosen sizes and classes; gerbv
// reads every Excellon file back.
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
#include "cam/camdrill.h"
#include "cam/camgbfill.h"
#include "cam/camplot.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/camspool.h"
#include "cam/tests/camfix.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"
#include "testsupport/boardgen_int.h"

namespace {

const double MM = CAM_MM;

std::vector<std::string> lines(const std::string &s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l))
        v.push_back(l);
    return v;
}

struct Hole {
    double x, y, d;     // relative to the plot origin, database units
    int dclass;
};

std::vector<Hole> *holesink;

int collecthole(lay_drill_rec *rec, double x, double y, int, int, int *)
{
    holesink->push_back({x, y, 2.0 * rec->radius, rec->dclass});
    return 0;
}

// Every drill hole of the element, as the traversal sees it.
std::vector<Hole> layoutholes()
{
    std::vector<Hole> v;
    holesink = &v;
    for (lay_figure_node *n = figlist; n; n = n->next)
        EXPECT_EQ(l_scanflist(n, -pltxorg, -pltyorg, 0, 0, 1, nullptr, nullptr, nullptr, nullptr,
                              collecthole, nullptr, nullptr),
                  0);
    return v;
}

class Drill : public ::testing::Test {
protected:
    void SetUp() override
    {
        cam_fixsetup();
        drreset();
    }
    void TearDown() override
    {
        drfreeblocks();
        cam_fixteardown();
    }
    void board(int nodes) { cam_fixboard(nodes); }
    // A free hole of diameter d (database units) and drill class c.
    void hole(double x, double y, double d, int c)
    {
        int idx = bgi_drill(x, y, d / 2);
        ASSERT_GE(idx, 0);
        static_cast<lay_drill_rec *>(pooll[idx]->data)->dclass = c;
        ASSERT_NE(l_creafiglist(l_flinsptr(idx), idx), nullptr);
    }
};

// ---- Tool assignment --------------------------------------------------------

TEST_F(Drill, ToleranceBandPicksTheNearestToolAndKeepsItsDiameter)
{
    const struct {
        double mm;          // hole diameter
        int tool;           // index of the tool it gets
    } cases[] = {
        {0.80, 0},          // creates tool 0
        {0.85, 0},          // 0.05 mm: inside the band of 0.1 mm tolerance
        {0.86, 1},          // 0.06 mm: a tool of its own
        {0.75, 0},
        {0.83, 0},          // nearer to 0.80 than to 0.86
        {0.84, 1},          // nearer to 0.86
        {0.40, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mm);
        EXPECT_EQ(assonedrill(c.mm * MM, 0), c.tool);
    }
    EXPECT_EQ(drtcnt, 3);
    EXPECT_DOUBLE_EQ(drttab[0].diameter, 0.80 * MM);
    drtabsort();
    // Numbers by ascending diameter: 0.40, 0.80, 0.86.
    EXPECT_EQ(drttab[2].number, 0);
    EXPECT_EQ(drttab[0].number, 1);
    EXPECT_EQ(drttab[1].number, 2);
    EXPECT_EQ(drttab[0].order, 2);
}

TEST_F(Drill, TheHundredthDiameterIsRefusedBeforeAFileIsWritten)
{
    for (int i = 0; i < DR_MAXTOOLS; i++)
        ASSERT_EQ(assonedrill((0.3 + 0.2 * i) * MM, 0), i);
    EXPECT_EQ(assonedrill(50 * MM, 0), -1);
    EXPECT_STREQ(dr_errmsg, "Es sind zu viele Bohrdurchmesser definiert!");

    board(200);
    for (int i = 0; i < 100; i++)
        hole(cp.wslx + 100 + 30 * i, cp.wsly + 10, (0.3 + 0.2 * i) * MM, 0);
    std::string out = cam_scratch("camdrill", "many.drl");
    remove(out.c_str());
    EXPECT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Es sind zu viele Bohrdurchmesser definiert!");
    EXPECT_EQ(cam_slurp(out), "");
}

TEST_F(Drill, OutputsRefuseWithoutElementAndBadNames)
{
    std::string out = cam_scratch("camdrill", "x.drl");
    EXPECT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Befehl fuer dieses Element nicht erlaubt!");
    EXPECT_EQ(cam_plottools(out.c_str()), -1);
    EXPECT_EQ(cam_plotinsert(out.c_str(), 0, -1), -1);
    board(200);
    EXPECT_EQ(cam_plotdrill("x.ddb", DR_TAPE, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Ungueltiger Dateiname!");
    EXPECT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 27), -1);
    EXPECT_STREQ(cam_errmsg, "Ungueltige Bohrungsklassenbezeichnung!");
    EXPECT_EQ(cam_plotdrill("/nonexistent/dir/x.drl", DR_TAPE, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Schreiben der ASCII-Datei fehlgeschlagen!");
}

// ---- Drill data -------------------------------------------------------------

TEST_F(Drill, TapeGroupsHolesByToolInAscendingDiameter)
{
    board(300);
    double x0 = cp.wslx + 100, y0 = cp.wsly + 10;
    hole(x0, y0, 0.80 * MM, 0);
    hole(x0 + 100, y0, 1.20 * MM, 0);
    hole(x0 + 200, y0, 0.85 * MM, 0);
    hole(x0 + 300, y0, 2.00 * MM, 3);      // another class
    std::string out = cam_scratch("camdrill", "tape.drl");
    ASSERT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 0), 0) << cam_errmsg;
    EXPECT_STREQ(cam_donemsg, "Bohrdaten geschrieben.");
    std::vector<std::string> l = lines(cam_slurp(out));
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l.front(), "%");
    EXPECT_EQ(l.back(), "M30");
    std::vector<Hole> want = layoutholes();
    size_t class0 = std::count_if(want.begin(), want.end(), [](const Hole &h) {
        return h.dclass == 0;
    });
    EXPECT_EQ(l.size(), class0 + 2);
    // A tool number only on the first hole of each tool, numbers rising.
    int last = 0;
    for (size_t i = 1; i + 1 < l.size(); i++) {
        long x, y;
        int t;
        int n = sscanf(l[i].c_str(), "X%ldY%ldT%d", &x, &y, &t);
        ASSERT_GE(n, 2) << l[i];
        if (n == 3) {
            EXPECT_GT(t, last) << l[i];
            last = t;
        }
        if (i == 1) {
            EXPECT_EQ(n, 3);
        }
    }
    // Four sizes of class 0: vias, pads, 0.80 (with 0.85), 1.20.
    EXPECT_EQ(last, 4);
}

TEST_F(Drill, TapeRoundsNegativeCoordinatesToTheNearestUnit)
{
    board(200);
    hole(1000, 2000, 0.5 * MM, 5);
    // Relative x -12.7 is -33.6 units of 1/100 mm: -34, not -33. Tool 2:
    // the board's vias are smaller.
    pltxorg = 1012.7;
    pltyorg = 2000 - 12.7;
    std::string out = cam_scratch("camdrill", "neg.drl");
    ASSERT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 5), 0) << cam_errmsg;
    EXPECT_EQ(cam_slurp(out), "%\nX-34Y34T2\nM30\n");
    // Mirrored, the y axis turns negative as well.
    pltmirrormode = 1;
    ASSERT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 5), 0) << cam_errmsg;
    EXPECT_EQ(cam_slurp(out), "%\nX-34Y-34T2\nM30\n");
    // Rotated, (x, y) becomes (-y, x).
    pltmirrormode = 0;
    pltrotatemode = 1;
    ASSERT_EQ(cam_plotdrill(out.c_str(), DR_TAPE, 5), 0) << cam_errmsg;
    EXPECT_EQ(cam_slurp(out), "%\nX-34Y-34T2\nM30\n");
}

TEST_F(Drill, ExcellonHeaderListsTheClassToolsInTheCoordinatesUnit)
{
    board(300);
    double x0 = cp.wslx + 100, y0 = cp.wsly + 10;
    hole(x0, y0, 0.80 * MM, 1);
    hole(x0 + 100, y0, 3.00 * MM, 1);
    hole(x0 + 200, y0, 1.20 * MM, 2);
    std::string out = cam_scratch("camdrill", "exc.drl");
    ASSERT_EQ(cam_plotdrill(out.c_str(), DR_EXCELLON, 1), 0) << cam_errmsg;
    std::string s = cam_slurp(out);
    // Tools by diameter: vias 1, pads 2, 0.80 3, 1.20 4, 3.00 5; class A
    // uses 3 and 5, so the header has a gap. Diameters and coordinates are
    // both inches: one unit declaration, no metric one.
    char want[300];
    snprintf(want, sizeof want,
             "M48\nFMAT,2\nVER,1\nINCH,TZ\nT3C%.4f\nT5C%.4f\nICI,OFF\n%%\nG90\nM72\nT3\nX%ldY%ld\n"
             "T5\nX%ldY%ld\nM30\n",
             0.80 / 25.4, 3.00 / 25.4, lround(floor((x0 - pltxorg) * DR_CONVEXC + 0.5)),
             lround(floor((y0 - pltyorg) * DR_CONVEXC + 0.5)),
             lround(floor((x0 + 100 - pltxorg) * DR_CONVEXC + 0.5)),
             lround(floor((y0 - pltyorg) * DR_CONVEXC + 0.5)));
    EXPECT_EQ(s, want);
    EXPECT_EQ(s.find("METRIC"), std::string::npos);

    // The tool table lists every tool, those of other classes included.
    std::string tt = cam_scratch("camdrill", "tools.txt");
    ASSERT_EQ(cam_plottools(tt.c_str()), 0) << cam_errmsg;
    std::string t = cam_slurp(tt);
    EXPECT_EQ(t.rfind("/* Bohrer(Nummer) Bohrdurchmesser(mm) */\n\n", 0), 0u) << t;
    EXPECT_NE(t.find("\n  3  0.80\n  4  1.20\n  5  3.00\n\n"), std::string::npos) << t;
    EXPECT_EQ(lines(t).size(), 2u + 5u + 1u);
}

// ---- Insertion data ---------------------------------------------------------

TEST_F(Drill, InsertionLinesPerTextWithRotatedAngles)
{
    board(200);
    const int lay = LAY_DOCLAY0 + 16 * 9;      // a documentary layer nothing else uses
    const struct {
        const char *name;
        double deg;
        int rotate;
        const char *line;
    } cases[] = {
        {"IC1", 0, 0, "IC1             265    529   0"},
        {"IC1", 90, 0, "IC1             265    529  90"},
        {"IC1", 270, 1, "IC1            -529    265   0"},
        {"IC1", 180, 1, "IC1            -529    265 270"},
    };
    int idx = bgi_text("IC1", lay, cp.wslx + 100, cp.wsly + 200, 1, 0);
    ASSERT_GE(idx, 0);
    ASSERT_NE(l_creafiglist(l_flinsptr(idx), idx), nullptr);
    auto *rec = static_cast<lay_text_rec *>(pooll[idx]->data);
    std::string out = cam_scratch("camdrill", "ins.txt");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        rec->angle = float(c.deg * M_PI / 180);
        pltrotatemode = c.rotate;
        ASSERT_EQ(cam_plotinsert(out.c_str(), lay, -1), 0) << cam_errmsg;
        EXPECT_STREQ(cam_donemsg, "Bestueckungsdaten geschrieben.");
        EXPECT_EQ(cam_slurp(out),
                  std::string("/* Name X(mm) Y(mm) Winkel(Grad) */\n\n") + c.line + "\n\n");
    }
}

// ---- gerbv reads the Excellon files -----------------------------------------

bool havegerbv()
{
    return system("gerbv --version >/dev/null 2>&1") == 0;
}

TEST_F(Drill, GerbvReadsExcellonWithTheLayoutsHolesAndSizes)
{
    if (!havegerbv())
        GTEST_SKIP() << "gerbv not installed";
    board(1500);
    double x0 = cp.wslx + 100, y0 = cp.wsly + 10;
    hole(x0, y0, 0.80 * MM, 0);
    hole(x0 + 100, y0, 1.27 * MM, 0);
    for (int rotate = 0; rotate < 2; rotate++) {
        SCOPED_TRACE(rotate);
        pltrotatemode = rotate;
        std::string out = cam_scratch("camdrill", "board.drl");
        ASSERT_EQ(cam_plotdrill(out.c_str(), DR_EXCELLON, 0), 0) << cam_errmsg;
        std::string back = cam_scratch("camdrill", "back.gbr"), log = back + ".log";
        std::string cmd = "gerbv -x rs274x -o '" + back + "' '" + out + "' >'" + log + "' 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0) << cam_slurp(log);
        EXPECT_EQ(cam_slurp(log).find("CRITICAL"), std::string::npos) << cam_slurp(log);
        // gerbv's export: apertures "%ADD<n>C,<inch>*%", flashes
        // "G01X<x>Y<y>D03*" in 1e-6 inch after "G54D<n>*".
        std::vector<std::vector<double>> got;     // x, y (1e-6 inch), diameter (inch)
        std::vector<double> apsize(1000, -1);
        double cur = -1;
        for (const std::string &l : lines(cam_slurp(back))) {
            int d;
            double v;
            long x, y;
            if (sscanf(l.c_str(), "%%ADD%dC,%lf", &d, &v) == 2 && d >= 0 && d < 1000)
                apsize[d] = v;
            else if (sscanf(l.c_str(), "G54D%d*", &d) == 1 && d >= 0 && d < 1000)
                cur = apsize[d];
            else if (sscanf(l.c_str(), "G01X%ldY%ldD03*", &x, &y) == 2)
                got.push_back({double(x), double(y), cur});
        }
        std::vector<std::vector<double>> want;
        for (const Hole &h : layoutholes()) {
            double x = h.x, y = h.y;
            trpltcoord(&x, &y);
            want.push_back({x / 960 * 1e6, y / 960 * 1e6, h.d / 960});
        }
        ASSERT_EQ(got.size(), want.size());
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        for (size_t i = 0; i < got.size(); i++) {
            // Positions within one output unit (1e-4 inch), sizes within the
            // header's 1e-4 inch.
            EXPECT_NEAR(got[i][0], want[i][0], 100) << i;
            EXPECT_NEAR(got[i][1], want[i][1], 100) << i;
            EXPECT_NEAR(got[i][2], want[i][2], 1e-4) << i;
        }
    }
}

} // namespace
