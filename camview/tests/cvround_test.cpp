// Round trips: the Gerber and drill files that the CAM output writes for a
// generated board read back into the same flashes, draws, areas and holes,
// and reading, writing and reading again gives the same model. A layout
// converted from that output keeps the board's nets and, plotted again,
// its copper.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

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
#include "camview/cvlayconv.h"
#include "camview/cvmodel.h"
#include "camview/cvwrite.h"
#include "camview/tests/cvcopper.h"
#include "camview/tests/cvfix.h"
#include "camview/tests/cvlayfix.h"
#include "layout/laylevel.h"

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

// A drill hole of the loaded layout: plan position, net of the pin or via
// it belongs to (-1 none) and its connectivity level (-1 no slot).
struct Hole {
    double x, y;
    int net, level;
};

std::vector<Hole> modelholes()
{
    std::vector<Hole> v;
    lay_scancbs cbs{};
    cbs.ctx = &v;
    cbs.drill = [](void *ctx, lay_drill_rec *, double x, double y, int, int net, int *slot) {
        static_cast<std::vector<Hole> *>(ctx)->push_back(Hole{x, y, net, slot ? *slot : -1});
        return 0;
    };
    for (lay_figure_node *n = figlist; n; n = n->next)
        if (n->poolidx >= 0) {
            EXPECT_EQ(li_scanflistc(n, 0, 0, 0, 0, 1, &cbs), 0);
        }
    return v;
}

const char *netname(int treenum)
{
    int t = treenum >= 0 ? l_gettreeidx(treenum) : -1;
    return t >= 0 ? ctreel[t]->name : "";
}

bool powernet(const char *name)
{
    return !strcmp(name, "GND") || !strcmp(name, "VCC") || !strcmp(name, "VCC2");
}

// The generated board goes out as Gerber (both signal layers) and drill
// tape, comes back through the CAM view as a layout in connectivity mode,
// loads with the layout model, and keeps every signal net: the holes of one
// net share one piece of copper that holds no other hole, holes of
// different nets never share one. Plotted again, each layer's copper
// agrees with the first plot's on at least 99 % of the pixels that either
// covers. (The power planes are not converted, so power pins stay apart.)
TEST_F(RoundTrip, LayoutConvertedFromTheCamOutputKeepsNetsAndCopper)
{
    cam_fixboard(300);
    double ox = pltxorg, oy = pltyorg;
    std::vector<Hole> board = modelholes();
    std::vector<std::string> bnet;
    for (const Hole &h : board)
        bnet.push_back(netname(h.net));
    ASSERT_GT(board.size(), 10u);

    apertures();
    gbextmode = 1;
    gbmultifill = 1;
    // The conversion draws a board outline of its own around the data on
    // the all-layer outline layer; the comparison takes the copper alone.
    pltbordermode = 0;
    std::string plot[2] = {cv_scratch("l0.gbr"), cv_scratch("l1.gbr")};
    for (int l = 0; l < 2; l++)
        ASSERT_EQ(cam_plotgerber(plot[l].c_str(), l, -1, 0), 0) << cam_errmsg;
    std::string tape = cv_scratch("tape.drl"), tools = cv_scratch("tools.txt");
    drreset();
    ASSERT_EQ(cam_plotdrill(tape.c_str(), DR_TAPE, 0), 0) << cam_errmsg;
    ASSERT_EQ(cam_plottools(tools.c_str()), 0) << cam_errmsg;
    drfreeblocks();
    cam_fixteardown();

    cg_ctx g;
    GEOSGeometry *first[2];
    cv::gboutconv = 1000.0 / 960;
    for (int l = 0; l < 2; l++) {
        ASSERT_EQ(cv::readgbset(plot[l].c_str(), l, l), 0) << cv::cv_msg;
        first[l] = cv_copper(g.h, l);
    }
    ASSERT_EQ(cv::readsmtools(tools.c_str()), 0) << cv::cv_msg;
    ASSERT_EQ(cv::readdrl(tape.c_str(), 0, cv::DRF_SIEBMEIER), 0) << cv::cv_msg;
    std::string file = cv_scratch("conv.ddb");
    remove(file.c_str());
    ASSERT_EQ(cv::writelayout(file.c_str(), "board", CV_CONNECTIVITY), 0) << d_errstat;
    cv::cv_freeall();

    cv_laymodel model;
    ASSERT_EQ(l_loadelem(file.c_str(), 100, "board", nullptr, 0, 0.0, 0.0), 0) << d_errstat;
    std::vector<Hole> conv = modelholes();

    // Every hole of the board is a hole of the converted layout, moved by
    // the plot origin; the drill tape keeps 1/100 mm.
    std::vector<int> at(board.size(), -1);
    for (size_t i = 0; i < board.size(); i++) {
        for (size_t k = 0; k < conv.size(); k++)
            if (fabs(conv[k].x - (board[i].x - ox)) < 0.5 &&
                fabs(conv[k].y - (board[i].y - oy)) < 0.5)
                at[i] = static_cast<int>(k);
        ASSERT_GE(at[i], 0) << "hole at " << board[i].x << ", " << board[i].y;
        ASSERT_GE(conv[at[i]].level, 0);
    }
    EXPECT_EQ(conv.size(), board.size());
    int signal = 0;
    for (size_t i = 0; i < board.size(); i++) {
        if (powernet(bnet[i].c_str()))
            continue;
        signal += !bnet[i].empty();
        for (size_t k = 0; k < board.size(); k++) {
            if (k == i)
                continue;
            bool samenet = !bnet[i].empty() && bnet[i] == bnet[k];
            EXPECT_EQ(conv[at[i]].level == conv[at[k]].level, samenet)
                << bnet[i] << " / " << bnet[k] << " at " << board[i].x << ", " << board[i].y;
        }
    }
    EXPECT_GT(signal, 10);

    // The converted layout plotted again in the same frame.
    cv_fresh();     // shares the aperture table with the CAM output
    initplotstat();
    pltmarklay = LS_NOLAYER;
    initplotlaytab();
    initgbmasktab();
    apertures();
    gbextmode = 1;
    gbmultifill = 1;
    pltbordermode = 0;
    pltxorg = pltyorg = 0;
    cv::gboutconv = 1000.0 / 960;
    for (int l = 0; l < 2; l++) {
        std::string again = cv_scratch("again" + std::to_string(l) + ".gbr");
        ASSERT_EQ(cam_plotgerber(again.c_str(), l, -1, 0), 0) << cam_errmsg;
        ASSERT_EQ(cv::readgbset(again.c_str(), l, l), 0) << cv::cv_msg;
        GEOSGeometry *second = cv_copper(g.h, l);
        double area = 0;
        GEOSArea_r(g.h, first[l], &area);
        EXPECT_GT(area, 0);
        double agree = cv_pixelagree(g.h, first[l], second, 5);
        EXPECT_GE(agree, 0.99) << "layer " << l;
        RecordProperty("agree" + std::to_string(l), std::to_string(agree));
        GEOSGeom_destroy_r(g.h, second);
        GEOSGeom_destroy_r(g.h, first[l]);
    }
    gbfreeblocks();
    delcon();
    remove(file.c_str());
}

} // namespace
