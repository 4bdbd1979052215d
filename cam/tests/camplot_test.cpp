// Plot traversal and Gerber back end on generated boards and small fixtures.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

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
#include "testsupport/boardgen_int.h"

namespace {

const double MM = CAM_MM;

void setrow(int i, int dcode, int shape, double sx, double sy, int mode = GBM_ALL)
{
    gbmtab[i] = aperture_entry{sx, sy, 0, 0, dcode, static_cast<unsigned char>(shape),
                               static_cast<unsigned char>(mode)};
}

class Plot : public ::testing::Test {
protected:
    void SetUp() override
    {
        cam_fixsetup();
    }
    void TearDown() override
    {
        cam_fixteardown();
    }
    // A small table: line and fill apertures, pad sizes of the generated
    // boards, a thermal.
    void stdtable()
    {
        setrow(0, 10, GBM_ROUND, 0.3 * MM, 0.3 * MM);
        setrow(1, 11, GBM_ROUND, 0.2 * MM, 0.2 * MM);
        setrow(2, 12, GBM_SQUARE, 50, 50);
        setrow(3, 13, GBM_SQUARE, 30, 30);
        setrow(4, 14, GBM_ROUND, 1.0 * MM, 1.0 * MM);
        setrow(5, 15, GBM_THERMAL, 2 * (pltpowhtmdist + 12 + pltpowhtrange / 2), 0,
               GBM_FLASH);
        setrow(6, 16, GBM_ROUND, 0.5 * MM, 0.5 * MM);
    }
    void board(int nodes = 1000, int layers = 2)
    {
        cam_fixboard(nodes, layers);
    }
};

// ---- Matching ---------------------------------------------------------------

lay_poly_rec *polyrec(std::initializer_list<lay_poly_point> pts)
{
    int n = static_cast<int>(pts.size());
    auto *r = static_cast<lay_poly_rec *>(
        malloc(sizeof(lay_poly_rec) + sizeof(lay_poly_point) * (n - 1)));
    r->layer = 0;
    r->net = -1;
    r->ptype = 1;
    r->mirvis = 0;
    r->npoints = n;
    int i = 0;
    for (const auto &p : pts)
        r->points[i++] = p;
    return r;
}

lay_poly_rec *disc(double d)
{
    float r = float(d / 2);
    return polyrec({{0, -r, 0}, {0, 0, 1}, {0, r, 0}, {0, 0, 1}});
}

TEST_F(Plot, PadMatching)
{
    const struct {
        const char *what;
        double aperture;     // round aperture for the 1.6 mm pad, mm
        int found, exact;
        double off;          // mm
    } cases[] = {
        {"1.5 flashes", 1.5, 1, 1, 0},
        {"1.0 draws a circle", 1.0, 1, 0, 0.3},
        {"0.9 too small", 0.9, 0, 0, 0},
        {"1.7 too large", 1.7, 0, 0, 0},
    };
    lay_poly_rec *pad = disc(1.6 * MM);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        initgbmasktab();
        setrow(0, 10, GBM_ROUND, c.aperture * MM, c.aperture * MM);
        poly_aperture_block b{};
        ASSERT_EQ(assgbpoly(pad, &b), c.found);
        if (c.found) {
            EXPECT_EQ(b.exact, c.exact);
            EXPECT_NEAR(b.offx, c.off * MM, 1e-3);
            EXPECT_EQ(b.circle, 1);
        }
    }
    free(pad);

    // Rectangles: the largest fitting aperture wins, exact beats inexact.
    lay_poly_rec *rect = polyrec({{0, 0, 0}, {float(2 * MM), 0, 0}, {float(2 * MM), float(MM), 0},
                                  {0, float(MM), 0}});
    initgbmasktab();
    setrow(0, 10, GBM_SQUARE, 0.8 * MM, 0.8 * MM);
    setrow(1, 11, GBM_SQUARE, 0.9 * MM, 0.9 * MM);
    poly_aperture_block b{};
    ASSERT_EQ(assgbpoly(rect, &b), 1);
    EXPECT_EQ(b.dcode, 11);
    EXPECT_FALSE(b.exact);
    EXPECT_TRUE(b.oblong);
    EXPECT_NEAR(b.offx, 0.55 * MM, 1e-3);
    EXPECT_NEAR(b.offy, 0.05 * MM, 1e-3);
    setrow(2, 12, GBM_RECT, 1.9 * MM, 0.95 * MM, GBM_FLASH);
    ASSERT_EQ(assgbpoly(rect, &b), 1);
    EXPECT_EQ(b.dcode, 12);
    EXPECT_TRUE(b.exact);
    free(rect);
}

TEST_F(Plot, DrillMatching)
{
    lay_drill_rec hole{0, 0, float(0.4 * MM), 0};
    drill_aperture_block b{};
    EXPECT_EQ(assgbdrill(&hole, &b), 0);     // empty table
    // Nominal isolation 2 * (0.4 + 0.4 + 0.25) = 2.1 mm; thermal the same.
    setrow(0, 10, GBM_ROUND, 2.2 * MM, 2.2 * MM);
    setrow(1, 11, GBM_ROUND, 2.05 * MM, 2.05 * MM);
    setrow(2, 12, GBM_THERMAL, 2.1 * MM, 2.1 * MM);
    setrow(3, 13, GBM_THERMAL, 3.5 * MM, 3.5 * MM);   // out of range
    ASSERT_EQ(assgbdrill(&hole, &b), 1);
    EXPECT_EQ(b.rounddcode, 11);     // the nearer one
    EXPECT_EQ(b.thermdcode, 12);
    EXPECT_TRUE(b.exact);
    EXPECT_EQ(b.pathrad, 0);
    // Only a round aperture below the minimum: it must draw a circle path.
    initgbmasktab();
    setrow(0, 10, GBM_ROUND, 1.0 * MM, 1.0 * MM);
    ASSERT_EQ(assgbdrill(&hole, &b), 1);
    EXPECT_FALSE(b.exact);
    EXPECT_EQ(b.thermdcode, -1);
    EXPECT_NEAR(b.pathrad, fmin(2.1 * MM - 1.0 * MM, 0.7 * MM) / 2, 1e-3);
}

// ---- Layer enable -----------------------------------------------------------

TEST_F(Plot, LayerEnableRules)
{
    cp.toplayer = 3;
    const struct {
        int sel, item, alllay, border;
        int want;
    } cases[] = {
        {0, 0, 1, 1, 1},
        {0, 1, 1, 1, 0},
        {0, -1, 1, 1, 1},       // all layers on a signal plot
        {0, -1, 0, 1, 0},       // ... not with the all-layers mode off
        {-1, -1, 0, 1, 1},      // selected itself
        {2, -6, 1, 1, 1},       // inner layers on an inner layer
        {3, -6, 1, 1, 0},       // not on the top layer
        {3, -5, 1, 1, 1},       // the top layer code
        {0, -2, 1, 1, 1},       // outline with border mode
        {0, -2, 1, 0, 0},
        {768, -2, 1, 1, 0},     // never as an outline on a power plot
        {1024 + 16, 1024 + 18, 1, 1, 1},   // both sides on side 1
        {1025 + 16, 1024 + 18, 1, 1, 1},   // and on side 2
        {1024, 1024 + 18, 1, 1, 0},        // another documentary layer
        {-99, 0, 1, 1, 0},      // drill holes only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sel << " " << c.item);
        pltcurlayer = c.sel;
        pltalllaymode = c.alllay;
        pltbordermode = c.border;
        EXPECT_EQ(plotlayenable(c.item), c.want);
    }
    // The layer table with plot codes.
    pltcurlayer = PLT_LAYTAB;
    setplotlaytab(0, 1);
    setplotlaytab(1, 3);
    setplotlaytab(2, -2);                   // disabled, keeps code 1
    pltbordermode = 0;
    pltcurtabc = -1;
    EXPECT_EQ(plotlayenable(0) + plotlayenable(1) + plotlayenable(2), 2);
    pltcurtabc = 3;
    EXPECT_EQ(plotlayenable(0), 0);
    EXPECT_EQ(plotlayenable(1), 1);
    EXPECT_EQ(testplottabcode(3), 1);
    EXPECT_EQ(getplotlaytab(5000), -1);
    EXPECT_EQ(setplotlaytab(-12, 1), -1);
}

TEST_F(Plot, PowerSelectionChecks)
{
    cp.powlaynet[0] = 2;
    cp.powlaynet[1] = -1;
    int idx = -1;
    EXPECT_EQ(plotpowlaychk(768, -1, &idx), 1);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(plotpowlaychk(769, -1, &idx), -1);    // no net
    EXPECT_EQ(plotpowlaychk(0, -1, &idx), 0);
    setplotlaytab(768, 1);
    setplotlaytab(770, 2);
    cp.powlaynet[2] = 3;
    EXPECT_EQ(plotpowlaychk(PLT_LAYTAB, -1, &idx), -1);   // two power layers
    EXPECT_EQ(plotpowlaychk(PLT_LAYTAB, 2, &idx), 1);
    EXPECT_EQ(idx, 2);
}

TEST_F(Plot, OriginFollowsRotationOnlyFromALeftCorner)
{
    cp.wslx = 10;
    cp.wsly = 20;
    cp.wsux = 500;
    cp.wsuy = 400;
    const struct {
        double x, y;
        int rot, mirror;
        double wx, wy;
    } cases[] = {
        {10, 20, 1, 0, 10, 400},      // rotated: to the upper left corner
        {10, 400, 0, 0, 10, 20},      // back
        {10, 20, 1, 1, 10, 20},       // rotated and mirrored: lower left
        {10, 400, 0, 1, 10, 400},     // mirrored only: upper left
        {50, 20, 1, 0, 50, 20},       // elsewhere: stays
    };
    for (const auto &c : cases) {
        pltxorg = c.x;
        pltyorg = c.y;
        pltrotatemode = c.rot;
        pltmirrormode = c.mirror;
        updpltorg();
        EXPECT_EQ(pltxorg, c.wx);
        EXPECT_EQ(pltyorg, c.wy);
    }
}

// ---- Whole plots ------------------------------------------------------------

TEST_F(Plot, SignalLayerPlotFlashesPadsAndDrawsTraces)
{
    board();
    stdtable();
    gbextmode = 1;
    std::string out = cam_scratch("camplot", "top.gbr");
    ASSERT_EQ(cam_plotgerber(out.c_str(), 0, -1, 0), 0) << cam_errmsg;
    std::string s = cam_slurp(out);
    EXPECT_GT(gbflashcnt, 0);
    EXPECT_GT(cam_count(s, "D03*"), 10u);
    EXPECT_GT(cam_count(s, "D01*"), 10u);
    EXPECT_EQ(cam_count(s, "G54D12*"), 1u);           // one select per aperture
    EXPECT_EQ(s.substr(s.size() - 16), "X0Y0D02*\nM02*\n*\n");
    char rep[600];
    cam_gbreport(rep, sizeof rep);
    EXPECT_NE(strstr(rep, "Anzahl blitzbelichteter Strukturen .....: "), nullptr);
}

TEST_F(Plot, MissingAperturesStopBeforeTheFile)
{
    board(300);
    std::string out = cam_scratch("camplot", "none.gbr");
    unlink(out.c_str());
    EXPECT_EQ(cam_plotgerber(out.c_str(), 0, -1, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Keine Blende ist zum Fuellen verwendbar!");
    setrow(0, 10, GBM_ROUND, 0.1 * MM, 0.1 * MM);
    EXPECT_EQ(cam_plotgerber(out.c_str(), 0, -1, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Die Standard Linienbreite ist nicht realisierbar!");
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    stdtable();
    EXPECT_EQ(cam_plotgerber("plot.ddb", 0, -1, 0), -1);
    cp.powlaynet[5] = -1;
    EXPECT_EQ(cam_plotgerber(out.c_str(), 768 + 5, -1, 0), -1);
    EXPECT_STREQ(cam_errmsg, "Die Plot Versorgungslagenauswahl ist fehlerhaft!");
}

TEST_F(Plot, PowerPlaneGetsThermalsIsolationsAndBorder)
{
    board();
    stdtable();
    std::string out = cam_scratch("camplot", "gnd.gbr");
    ASSERT_EQ(cam_plotgerber(out.c_str(), 768, -1, 0), 0) << cam_errmsg;
    std::string s = cam_slurp(out);
    // GND pins flash the thermal aperture; the other holes flash or draw
    // isolation discs; the outline is a wide isolation line.
    EXPECT_EQ(cam_count(s, "G54D15*"), 1u);
    EXPECT_GT(gbflashcnt, 0);
    // Without the thermal aperture the thermals are drawn with arcs.
    initgbmasktab();
    stdtable();
    gbmtab[5].dcode = -1;
    ASSERT_EQ(cam_plotgerber(out.c_str(), 768, -1, 0), 0) << cam_errmsg;
    EXPECT_GT(gbdrwhtcnt, 0);
    EXPECT_EQ(cam_count(cam_slurp(out), "G54D15*"), 0u);
}

// An L-shaped copper area on layer 5, which nothing else uses.
void addarea()
{
    const double xy[] = {0, 0, 4 * MM, 0, 4 * MM, 1 * MM, 1 * MM, 1 * MM, 1 * MM, 3 * MM, 0, 3 * MM};
    int idx = bgi_poly(5, 1, -1, xy, nullptr, 6);
    ASSERT_GE(idx, 0);
    ASSERT_NE(l_creafiglist(l_flinsptr(idx), idx), nullptr);
}

TEST_F(Plot, FillModesAndDynamicTable)
{
    board(500, 6);
    addarea();
    stdtable();
    std::string out = cam_scratch("camplot", "fill.gbr");
    const struct {
        int mode;
        const char *marker;
    } cases[] = {{0, nullptr}, {1, nullptr}, {2, "G36*"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        gbmultifill = c.mode;
        gbextmode = 1;
        ASSERT_EQ(cam_plotgerber(out.c_str(), 5, -1, 0), 0) << cam_errmsg;
        std::string s = cam_slurp(out);
        if (c.marker) {
            EXPECT_EQ(cam_count(s, "G36*"), cam_count(s, "G37*"));
            EXPECT_GT(cam_count(s, "G36*"), 0u);
            EXPECT_EQ(cam_count(s, "D9*"), 0u);
        } else {
            EXPECT_EQ(cam_count(s, "G36*"), 0u);
            EXPECT_EQ(c.mode == 0 ? gbsfillcnt : gbmfillcnt, 1);
        }
    }
    // Dynamic table: numbered from 10 by ascending size.
    gbextmode = 2;
    gbmultifill = 1;
    ASSERT_EQ(cam_plotgerber(out.c_str(), 0, -1, 0), 0) << cam_errmsg;
    std::string s = cam_slurp(out);
    EXPECT_NE(s.find("%ADD10C,0.00787*%"), std::string::npos) << s.substr(0, 400);   // 0.2 mm fill
    EXPECT_NE(s.find("C,0.01181*%"), std::string::npos);                             // 0.3 mm line
    // D-codes follow ascending size (first of the sorted keys: the X size).
    double last = 0;
    for (size_t p = s.find("%ADD"); p != std::string::npos; p = s.find("%ADD", p + 1)) {
        double v = atof(s.c_str() + s.find(',', p) + 1);
        EXPECT_GE(v, last - 1e-5);
        last = v;
    }
}

} // namespace
