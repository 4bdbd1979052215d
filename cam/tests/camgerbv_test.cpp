// Independent reader: every Gerber file written from a generated board is
// read by gerbv without error, and the flash and draw coordinates gerbv
// exports equal the layout's (and ours) within one output unit, and the
// copper gerbv renders agrees with a GEOS rasterisation of the layer's copper
// taken from the layout itself. Skipped when gerbv is not installed.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/chainli.h"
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
#include "cam/tests/gerbvrun.h"
#include "cam/tests/gerbvraster.h"
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "placement/tests/cfgeos.h"
#include "testsupport/boardgen.h"
#include "testsupport/pngread.h"

namespace {

const double MM = CAM_MM;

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


// ---- Raster comparison --------------------------------------------------------

// The copper of one layer from the layout, in inches of the output: filled
// polygons as they are, traces grown by half their width, the strokes of
// copper texts grown by half the pen. Outlines and open lines are drawn
// with the pen only; they are left out, and the boundary band of the
// comparison absorbs what they add.
struct CopperRef {
    GEOSContextHandle_t h;
    double scale;       // inches per layout unit
    std::vector<GEOSGeometry *> parts;
};

void toinch(const CopperRef *c, const lay_poly_point *pts, int n, std::vector<lay_poly_point> *o)
{
    o->assign(pts, pts + n);
    for (lay_poly_point &p : *o) {
        p.x = static_cast<float>(p.x * c->scale);
        p.y = static_cast<float>(p.y * c->scale);
    }
}

int refpoly(void *ctx, lay_poly_rec *rec, lay_poly_point *pts, int layer, int, int, int *)
{
    CopperRef *c = static_cast<CopperRef *>(ctx);
    if (!plotlayenable(layer) || (rec->ptype != 1 && rec->ptype != 4 && rec->ptype != 6))
        return 0;
    std::vector<lay_poly_point> q;
    toinch(c, pts, rec->npoints, &q);
    c->parts.push_back(cg_poly(c->h, q.data(), rec->npoints, 1e-5));
    return 0;
}

int refpath(void *ctx, lay_path_rec *rec, lay_poly_point *pts, int layer, int, int *)
{
    CopperRef *c = static_cast<CopperRef *>(ctx);
    if (!plotlayenable(layer))
        return 0;
    std::vector<lay_poly_point> q;
    toinch(c, pts, rec->npoints, &q);
    GEOSGeometry *l = cg_line(c->h, q.data(), rec->npoints);
    c->parts.push_back(GEOSBuffer_r(c->h, l, rec->width * c->scale / 2, 16));
    GEOSGeom_destroy_r(c->h, l);
    return 0;
}

// The text strokes of the reference being built (the stroke callback of
// the font has no context of its own).
CopperRef *strokeref;
long strokes;

int refstroke(double x1, double y1, double x2, double y2)
{
    CopperRef *c = strokeref;
    strokes++;
    lay_poly_point p[2] = {{float(x1 * c->scale), float(y1 * c->scale), 0},
                           {float(x2 * c->scale), float(y2 * c->scale), 0}};
    GEOSGeometry *l = cg_line(c->h, p, 2);
    c->parts.push_back(GEOSBuffer_r(c->h, l, pltpenwidth * c->scale / 2, 16));
    GEOSGeom_destroy_r(c->h, l);
    return 0;
}

int reftext(void *ctx, lay_text_rec *, double x, double y, double angle, int mirror, int layer,
            double size, const char *text, int)
{
    if (!plotlayenable(layer))
        return 0;
    strokeref = static_cast<CopperRef *>(ctx);
    return l_vecttext(x, y, angle, mirror, size, 0, pltmirrormode / 2, text, refstroke) ? -1 : 0;
}

TEST_F(Gerbv, RenderedCopperAgreesWithTheLayoutsGeometry)
{
    const struct {
        const char *what;
        int layer, arcs, opt;
    } cases[] = {
        {"top", 1, 0, 0},
        {"bottom with arcs, optimised", 0, 1, 1},
    };
    const double dpi = 400, band = 1.5 / dpi;
    // The standard font of the program directory, so copper texts are plotted.
    struct FontGuard {
        ~FontGuard()
        {
            li_initfont();
            vs_progdir[0] = 0;
        }
    } fontguard;
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
    ASSERT_EQ(l_readfont("standard"), 0) << d_errstat;
    gbextmode = 1;
    gbunitmode = 0;
    gbmultifill = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gbarcmode = c.arcs;
        gboptmode = c.opt;
        std::string ours = cam_scratch("camgerbv", "raster.gbr");
        ASSERT_EQ(cam_plotgerber(ours.c_str(), c.layer, -1, 0), 0) << cam_errmsg;
        std::string copy = cam_scratch("camgerbv", "rastercopy.gbr");
        std::ofstream(copy) << renamed(cam_slurp(ours));

        cg_ctx g;
        // Output units are thousandths of an inch.
        CopperRef ref{g.h, gboutconv / 1000.0, {}};
        lay_scancbs cbs{};
        cbs.ctx = &ref;
        cbs.poly = refpoly;
        cbs.path = refpath;
        cbs.text = reftext;
        pltcurlayer = c.layer;
        strokes = 0;
        for (lay_figure_node *n = figlist; n; n = n->next)
            ASSERT_EQ(li_scanflistc(n, -pltxorg, -pltyorg, 0, 0, 1, &cbs), 0);
        if (c.layer == 1) {
            EXPECT_GT(strokes, 20) << "the board's copper text";
        }
        ASSERT_GT(ref.parts.size(), 10u);
        // Each part shrunk and grown by the band: inside a shrunk part the
        // pixel must be copper, outside every grown part it must be blank,
        // and the band between is left out.
        double lx = 1e300, ly = 1e300, ux = -1e300, uy = -1e300;
        std::vector<GEOSGeometry *> inner, outer;
        for (GEOSGeometry *part : ref.parts) {
            inner.push_back(GEOSBuffer_r(g.h, part, -band, 8));
            outer.push_back(GEOSBuffer_r(g.h, part, band, 8));
            GEOSGeom_destroy_r(g.h, part);
            double a, b, cc, d;
            if (GEOSGeom_getXMin_r(g.h, outer.back(), &a) && GEOSGeom_getYMin_r(g.h, outer.back(), &b) &&
                GEOSGeom_getXMax_r(g.h, outer.back(), &cc) && GEOSGeom_getYMax_r(g.h, outer.back(), &d)) {
                lx = fmin(lx, a), ly = fmin(ly, b), ux = fmax(ux, cc), uy = fmax(uy, d);
            }
        }
        ref.parts.clear();
        lx -= 0.05, ly -= 0.05, ux += 0.05, uy += 0.05;

        std::string png = cam_scratch("camgerbv", "raster.png");
        char opts[200];
        snprintf(opts, sizeof opts, "png -D %g -B 0 -O %.4fx%.4f -W %.4fx%.4f -b '#000000' -f '#FFFFFF'",
                 dpi, lx, ly, ux - lx, uy - ly);
        std::string log;
        ASSERT_EQ(rungerbv(copy, opts, png, &log), 0) << log;
        int w = 0, hgt = 0;
        std::vector<unsigned char> px = readpng(png, &w, &hgt);
        ASSERT_FALSE(px.empty()) << png;
        ASSERT_GT(w, 100);

        Raster in{w, hgt, lx, ly, dpi, std::vector<char>(static_cast<size_t>(w) * hgt)};
        Raster out = in;
        for (GEOSGeometry *q : inner) {
            rasterise(g.h, q, &in);
            GEOSGeom_destroy_r(g.h, q);
        }
        for (GEOSGeometry *q : outer) {
            rasterise(g.h, q, &out);
            GEOSGeom_destroy_r(g.h, q);
        }
        // Blank pixels dominate a board, so the copper is also counted on
        // its own: rendered where the layout has copper, and not elsewhere.
        long agree = 0, counted = 0, inkref = 0, inkhit = 0, inkstray = 0;
        for (size_t i = 0; i < px.size(); i++) {
            if (!in.px[i] && out.px[i])
                continue;
            bool ink = px[i] > 128;
            counted++;
            inkref += in.px[i];
            inkhit += ink && in.px[i];
            inkstray += ink && !in.px[i];
            agree += ink == (in.px[i] != 0);
        }
        ASSERT_GT(inkref, 1000);
        EXPECT_GE(static_cast<double>(agree) / counted, 0.99)
            << agree << " of " << counted << " pixels agree, " << inkref << " copper";
        EXPECT_GE(static_cast<double>(inkhit) / inkref, 0.99) << inkhit << " of " << inkref;
        EXPECT_LE(static_cast<double>(inkstray) / inkref, 0.01) << inkstray << " stray";
        ::testing::Test::RecordProperty(std::string("agree_") + std::to_string(c.layer),
                                        std::to_string(static_cast<double>(agree) / counted));
    }
}

} // namespace
