// LaserJet raster driver and raster plots. A small PCL raster decoder,
// checked first on netpbm's pbmtolj output, turns our files back into
// bitmaps; a board's raster plot agrees with ghostscript's rendering of the
// Postscript plot of the same layers.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "cam/camgbfill.h"
#include "cam/camhpgl.h"
#include "cam/camplot.h"
#include "cam/camraster.h"
#include "cam/camrun.h"
#include "cam/camset.h"
#include "cam/camspool.h"
#include "cam/genpout.h"
#include "cam/hpljout.h"
#include "cam/tests/camfix.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layout/layscan.h"
#include "testsupport/boardgen.h"
#include "cam/tests/pcldecode.h"

namespace {

// True when the shell reports exit status 0. Output is thrown away and standard input comes from
// /dev/null, so the command can neither clutter the test log nor wait for typing.
bool have(const char *cmd)
{
    return system((std::string(cmd) + " >/dev/null 2>&1 </dev/null").c_str()) == 0;
}

TEST(PclDecoder, ReadsPbmtoljOutput)
{
    if (!have("command -v pbmtolj"))
        GTEST_SKIP() << "netpbm not installed";
    // A 200 x 120 pattern with runs (packbits has something to pack) and
    // noise, written as a raw PBM.
    const int w = 200, h = 120, wb = (w + 7) / 8;
    std::vector<unsigned char> img(wb * h);
    unsigned seed = 7;
    for (int y = 0; y < h; y++)
        for (int b = 0; b < wb; b++) {
            // The generator also steps for bytes that are then forced to 0xff or 0, so the noise
            // at a given place does not depend on the row rules. The fixed seed gives the same
            // picture on each run.
            seed = seed * 1103515245 + 12345;
            unsigned char v = y % 7 == 0 ? 0xff : y % 5 == 0 ? 0 : (seed >> 16) & 0xff;
            if (b >= wb - 3)
                v = 0;          // trailing zeros that the writer may trim
            img[y * wb + b] = v;
        }
    std::string pbm = cam_scratch("hpljout", "in.pbm");
    {
        std::ofstream f(pbm, std::ios::binary);
        f << "P4\n" << w << " " << h << "\n";
        f.write(reinterpret_cast<const char *>(img.data()), img.size());
    }
    // The same picture goes through pbmtolj without and with packbits, so a mistake in the
    // decoder's unpacking shows up apart from one in its command parsing.
    for (const char *opt : {"", "-packbits"}) {
        SCOPED_TRACE(opt);
        std::string out = cam_scratch("hpljout", "pbm.pcl");
        std::string cmd = std::string("pbmtolj -resolution 150 ") + opt + " '" + pbm + "' >'" +
                          out + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        Rows rows;
        ASSERT_TRUE(pcldecode(cam_slurp(out), wb, &rows));
        ASSERT_EQ(rows.size(), static_cast<size_t>(h));
        // pcldecode fills short rows up to wb bytes but leaves longer ones as they are, so the
        // comparison stops at wb. The filling also puts back zero bytes that were trimmed at the
        // end of a row.
        for (int y = 0; y < h; y++)
            ASSERT_EQ(std::vector<unsigned char>(rows[y].begin(), rows[y].begin() + wb),
                      std::vector<unsigned char>(img.begin() + y * wb, img.begin() + (y + 1) * wb))
                << "row " << y;
    }
}

// ---- Driver -----------------------------------------------------------------

class Raster : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override
    {
        // Lifts an allocation limit that an earlier test may have left behind when an assertion
        // ended it early; bp_open below could fail otherwise.
        m_setfaillimit(-1);
        path = cam_scratch("hpljout", "plot.pcl");
        ASSERT_EQ(bp_open(path.c_str()), 0);
    }
    // Runs after tests that have already closed or dropped their bitmap as well, so bp_abort must
    // accept being called with none open.
    void TearDown() override { bp_abort(); }
    // Lists the set dots with x in the outer loop and y in the inner one. The result is therefore
    // sorted by x, then y, and two lists can be compared directly.
    static std::vector<std::pair<int, int>> dots()
    {
        std::vector<std::pair<int, int>> v;
        for (int x = 0; x < BP_XSIZE; x++)
            for (int y = 0; y < BP_YSIZE; y++)
                if (bp_getdot(x, y))
                    v.push_back({x, y});
        return v;
    }
    // Works x by x, so it does not count on the blocks of neighbouring x values being adjacent in
    // memory.
    static void clear()
    {
        for (int x = 0; x < BP_XSIZE; x++)
            memset(bitmapbuf[x], 0, BP_YCHARS);
    }
};

TEST_F(Raster, FileHasEveryRowWhateverWasDrawn)
{
    static const char head[] = "\033E\033&l0O\033&l1X\033&l1H\033*t150R\033&l0.16C\033&k0.4H"
                               "\033&l0E\033&a0L\033&a112r0C";
    const bitmap_poly_point tri[] = {{10, 10, 0}, {300, 40, 0}, {50, 900, 0}};
    ASSERT_EQ(bp_drawpoly(tri, 3, BP_FILLED), 0);
    // The expected bytes must be copied now, because bp_close gives the bitmap up and leaves
    // bitmapbuf null.
    std::vector<std::vector<unsigned char>> want(BP_XSIZE);
    for (int x = 0; x < BP_XSIZE; x++)
        want[x].assign(bitmapbuf[x], bitmapbuf[x] + BP_YCHARS);
    ASSERT_EQ(bp_close(), 0);
    EXPECT_EQ(bitmapbuf, nullptr);
    std::string s = cam_slurp(path);
    // One raster row is written for each x: 5 bytes of "ESC*r1A", 7 of "ESC*b144W" and BP_YCHARS
    // data bytes, which makes the 12 here. The last 3 bytes are the form feed and the reset.
    // "sizeof head - 1" leaves out the terminating zero.
    EXPECT_EQ(s.size(), sizeof head - 1 + BP_XSIZE * (12 + BP_YCHARS) + 3);
    EXPECT_EQ(s.compare(0, sizeof head - 1, head), 0);
    EXPECT_EQ(s.compare(sizeof head - 1, 12, "\033*r1A\033*b144W"), 0);
    EXPECT_EQ(s.substr(s.size() - 3), "\f\033E");
    Rows rows;
    ASSERT_TRUE(pcldecode(s, BP_YCHARS, &rows));
    ASSERT_EQ(rows.size(), static_cast<size_t>(BP_XSIZE));
    for (int x = 0; x < BP_XSIZE; x++)
        ASSERT_EQ(rows[x], want[x]) << x;
    // An empty bitmap gives the same length.
    ASSERT_EQ(bp_open(path.c_str()), 0);
    ASSERT_EQ(bp_close(), 0);
    EXPECT_EQ(cam_slurp(path).size(), s.size());
}

TEST_F(Raster, OpenFailures)
{
    bp_abort();
    std::string fresh = cam_scratch("hpljout", "nomem.pcl");
    // The file must not exist beforehand, or the check in the loop could not tell whether a failed
    // bp_open had created it.
    remove(fresh.c_str());
    // Wherever the allocations run out, bp_open must report -2, leave bitmapbuf null and create no
    // file.
    for (long limit : {0L, 5L, 1600L, 1601L}) {
        SCOPED_TRACE(limit);
        m_setfaillimit(limit);
        EXPECT_EQ(bp_open(fresh.c_str()), -2);
        m_setfaillimit(-1);
        EXPECT_EQ(bitmapbuf, nullptr);
        EXPECT_FALSE(std::ifstream(fresh).good());
    }
    // A file that cannot be created gives -1, distinct from the -2 for memory; callers need the
    // difference for their message. With no bitmap open, bp_close fails too.
    EXPECT_EQ(bp_open("/nonexistent/dir/x.pcl"), -1);
    EXPECT_EQ(bitmapbuf, nullptr);
    EXPECT_EQ(bp_close(), -1);
}

TEST_F(Raster, RowAndColumnFillsGiveTheSameDots)
{
    // A concave polygon with slanted edges, wide enough to be filled along
    // rows, and the same polygon with x and y exchanged (filled along
    // columns): the dots are each other's transposition.
    const int xy[][2] = {{20, 30}, {700, 10}, {650, 150}, {400, 60}, {300, 170}, {40, 120}};
    const int n = 6;
    bitmap_poly_point a[n], b[n];
    for (int i = 0; i < n; i++) {
        a[i] = {xy[i][0], xy[i][1], 0};
        // Exchanging x and y turns the polygon's winding round, and storing the corners backwards
        // turns it back. Both fills thus get the same orientation and differ only in the direction
        // they run.
        b[n - 1 - i] = {xy[i][1], xy[i][0], 0};
    }
    ASSERT_EQ(bp_drawpoly(a, n, BP_FILLED), 0);
    auto da = dots();
    clear();
    ASSERT_EQ(bp_drawpoly(b, n, BP_FILLED), 0);
    auto db = dots();
    for (auto &d : db)
        d = {d.second, d.first};
    // Exchanging the coordinates back has left db ordered by y first. It must be sorted again to
    // match the order in which dots() delivered da.
    std::sort(db.begin(), db.end());
    EXPECT_EQ(da, db);
    // Guards against two equal but nearly empty lists; the polygon's area is about 67000 dots.
    EXPECT_GT(da.size(), 40000u);
    // Rectangles: every dot of the box, both ways, nothing else.
    for (const auto &r : {std::vector<int>{100, 200, 900, 230}, std::vector<int>{100, 200, 130, 1000}}) {
        clear();
        const bitmap_poly_point rc[] = {
            {r[0], r[1], 0}, {r[2], r[1], 0}, {r[2], r[3], 0}, {r[0], r[3], 0}};
        ASSERT_EQ(bp_drawpoly(rc, 4, BP_FILLED), 0);
        // Both borders belong to the area, hence the + 1. The first box covers x 100..900 and y
        // 200..230, which is 801 * 31 = 24831 dots, and the second has the same count with the
        // sides exchanged.
        EXPECT_EQ(dots().size(), static_cast<size_t>((r[2] - r[0] + 1) * (r[3] - r[1] + 1)));
        EXPECT_TRUE(bp_getdot(r[0], r[1]) && bp_getdot(r[2], r[3]));
    }
}

TEST_F(Raster, TwoSemicirclesDrawAFullCircle)
{
    const int cx = 500, cy = 400;
    for (int r : {3, 40, 300}) {
        for (int kind : {1, 2}) {
            // The trace number holds both loop values: 401 is radius 40 with kind 1.
            SCOPED_TRACE(r * 10 + kind);
            clear();
            // A point with a non-zero third value is the centre of the arc between the corners
            // before and after it. The last centre has no corner after it, so BP_CLOSED must lead
            // the second arc back to the first corner.
            const bitmap_poly_point c[] = {
                {cx + r, cy, 0}, {cx, cy, kind}, {cx - r, cy, 0}, {cx, cy, kind}};
            ASSERT_EQ(bp_drawpoly(c, 4, BP_CLOSED), 0);
            auto d = dots();
            // Every dot on the circle, and the circle closed: each degree has
            // a dot within one dot of it.
            for (const auto &p : d)
                EXPECT_NEAR(hypot(p.first - cx, p.second - cy), r, 1.0);
            for (int deg = 0; deg < 360; deg++) {
                double px = cx + r * cos(deg * M_PI / 180), py = cy + r * sin(deg * M_PI / 180);
                bool hit = false;
                for (const auto &p : d)
                    hit = hit || hypot(p.first - px, p.second - py) <= 1.0;
                ASSERT_TRUE(hit) << deg;
            }
            // An outline one dot wide stays below about 8 dots per unit of radius, even if it
            // steps in x and y separately. A doubled or thickened line would exceed the bound, for
            // example 328 dots at radius 40.
            EXPECT_LT(d.size(), static_cast<size_t>(8 * r + 8));
        }
    }
}

TEST_F(Raster, DiscWithCornersRoundedOffTheRadiusFillsSolid)
{
    // Centre and corners rounded on their own: the ends lie 5 and 4 dots
    // from the centre. Outline and fill must still make one solid disc,
    // every row and column of it without a gap.
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        clear();
        const bitmap_poly_point c[] = {{906, 612, 0}, {906, 607, kind}, {906, 603, 0}, {906, 607, kind}};
        ASSERT_EQ(bp_drawpoly(c, 4, BP_FILLED), 0);
        // Dots per row (x varies) and per column (y varies) of the box
        // 880..930 x 580..630, each run without a gap.
        int width = 0, height = 0;
        // Pass 0 holds y fixed and runs along x, pass 1 holds x fixed and runs along y. The
        // longest run of each pass becomes the disc's width and height.
        for (int col = 0; col < 2; col++)
            for (int line = 0; line <= 50; line++) {
                int first = -1, last = -1, n = 0;
                for (int i = 0; i <= 50; i++)
                    if (col ? bp_getdot(880 + line, 580 + i) : bp_getdot(880 + i, 580 + line)) {
                        first = first < 0 ? i : first;
                        last = i;
                        n++;
                    }
                // For a solid run the number of dots equals its span: dots 22 to 30 give 9 = 30 -
                // 22 + 1, and a hole among them would leave 8. A line without dots must compare 0
                // with 0.
                EXPECT_EQ(n, n ? last - first + 1 : 0) << (col ? "column " : "row ") << line;
                (col ? height : width) = std::max(col ? height : width, n);
            }
        // Round: as wide as high within a dot, about 9 dots across.
        EXPECT_NEAR(width, height, 1);
        EXPECT_NEAR(width, 9, 1);
    }
}

TEST_F(Raster, LinesArcsAndAreasAtTheEdges)
{
    // The counts follow from clipping and shared corners. The horizontal line keeps x 0..20, so 21
    // dots; the vertical one keeps y 1100..1151, so 52. The open polygon has 11 + 10 dots because
    // its corner is shared, and closing it adds a diagonal of 11 less its two shared ends, giving
    // 30. The area over the corner leaves 21 * 21 = 441.
    const struct {
        const char *what;
        std::vector<bitmap_poly_point> pts;
        int type;
        size_t dots;        // dots set, or SIZE_MAX: some
    } cases[] = {
        {"one point", {{10, 10, 0}}, BP_FILLED, 0},
        {"all left", {{-50, 10, 0}, {-5, 500, 0}}, BP_OPEN, 0},
        {"all above", {{10, 1200, 0}, {900, 1152, 0}}, BP_OPEN, 0},
        {"area outside", {{2000, 0, 0}, {2100, 0, 0}, {2100, 50, 0}}, BP_FILLED, 0},
        {"horizontal clipped", {{-100, 5, 0}, {20, 5, 0}}, BP_OPEN, 21},
        {"vertical clipped", {{3, 1100, 0}, {3, 1300, 0}}, BP_OPEN, 52},
        {"diagonal", {{0, 0, 0}, {9, 9, 0}}, BP_OPEN, 10},
        {"steep", {{0, 0, 0}, {3, 10, 0}}, BP_OPEN, 11},
        {"open stops short", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, BP_OPEN, 21},
        {"closed closes", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, BP_CLOSED, 30},
        {"area over the corner", {{-500, -500, 0}, {20, -500, 0}, {20, 20, 0}, {-500, 20, 0}},
         BP_FILLED, 441},
        {"huge area", {{-100000, -100000, 0}, {100000, -100000, 0}, {0, 100000, 0}}, BP_FILLED,
         size_t(BP_XSIZE) * BP_YSIZE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        // Shapes that lie outside or have too few points are no error: the call must still return
        // 0, and the dot count shows that nothing was drawn.
        ASSERT_EQ(bp_drawpoly(c.pts.data(), static_cast<int>(c.pts.size()), c.type), 0);
        EXPECT_EQ(dots().size(), c.dots);
    }
}

// The generic printer has no working output here, and each entry point must say so by its return
// value, since callers rely on that to stop.
TEST(GenericPrinter, ReportsItselfUnavailable)
{
    EXPECT_EQ(gp_avail(), 0);
    EXPECT_EQ(gp_open(), -1);
    EXPECT_EQ(gp_close(), -1);
    const bitmap_poly_point p[] = {{0, 0, 0}, {5, 5, 0}};
    EXPECT_EQ(gp_drawpoly(p, 2, BP_OPEN), -1);
}

// ---- Raster plots -----------------------------------------------------------

class RasterPlot : public ::testing::Test {
protected:
    void SetUp() override { cam_fixsetup(); }
    void TearDown() override
    {
        // Drops a bitmap that a failed assertion may have left open, before the board fixture is
        // taken down.
        bp_abort();
        cam_fixteardown();
    }
};

TEST_F(RasterPlot, RefusalsAndTheGenericPrinter)
{
    std::string out = cam_scratch("hpljout", "plot.pcl");
    // Must come before cam_fixboard: the refusal checked here is the one given when no board is
    // loaded.
    EXPECT_EQ(cam_plotlaser(out.c_str(), 0, -1), -1);
    EXPECT_STREQ(cam_errmsg, "Befehl fuer dieses Element nicht erlaubt!");
    cam_fixboard(200);
    EXPECT_EQ(cam_plotlaser("x.ddb", 0, -1), -1);
    EXPECT_STREQ(cam_errmsg, "Ungueltiger Dateiname!");
    EXPECT_EQ(cam_plotlaser("/nonexistent/dir/x.pcl", 0, -1), -1);
    EXPECT_STREQ(cam_errmsg, "Schreiben der ASCII-Datei fehlgeschlagen!");
    // Here the file could be created but memory runs out, so the message must be the one about the
    // bit map and not the one about writing.
    m_setfaillimit(3);
    EXPECT_EQ(cam_plotlaser(out.c_str(), 0, -1), -1);
    m_setfaillimit(-1);
    EXPECT_STREQ(cam_errmsg, "Zu wenig Speicher fuer Bit Map!");
    EXPECT_EQ(cam_plotgeneric(0, -1), -1);
    EXPECT_STREQ(cam_errmsg, "Schreiben der ASCII-Datei fehlgeschlagen!");
}

// ghostscript's rendering of a Postscript file at `dpi` into the bitmap's
// geometry: rows[x][y] as the decoder gives them. false when gs failed.
bool gsrender(const std::string &ps, double dpi, Rows *rows)
{
    std::string pbm = ps + ".pbm";
    // Half a dot: our dot i stands for [i - 0.5, i + 0.5), gs's pixel for
    // [i, i + 1).
    double half = 0.5 * 72 / dpi;
    char cmd[1024];
    // -g fixes the picture at the bitmap's size in pixels, and -dFIXEDMEDIA keeps a page size
    // requested in the Postscript file from changing it. The translation by half a dot is given in
    // points, 72 to the inch.
    snprintf(cmd, sizeof cmd,
             "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r%.6f -g%dx%d -dFIXEDMEDIA "
             "-sOutputFile='%s' -c '%.6f %.6f translate' -f '%s' >/dev/null 2>&1",
             dpi, BP_XSIZE, BP_YSIZE, pbm.c_str(), half, half, ps.c_str());
    if (system(cmd) != 0)
        return false;
    std::string s = cam_slurp(pbm);
    // Header: "P4", width, height, with "#" comments between, then one
    // white-space byte.
    std::vector<std::string> tok;
    size_t off = 0;
    while (tok.size() < 3 && off < s.size()) {
        if (s[off] == '#') {
            while (off < s.size() && s[off] != '\n')
                off++;
        } else if (isspace(static_cast<unsigned char>(s[off]))) {
            off++;
        } else {
            size_t st = off;
            while (off < s.size() && !isspace(static_cast<unsigned char>(s[off])))
                off++;
            tok.push_back(s.substr(st, off - st));
        }
    }
    if (tok.size() < 3 || tok[0] != "P4")
        return false;
    int w = atoi(tok[1].c_str()), h = atoi(tok[2].c_str());
    if (w != BP_XSIZE || h != BP_YSIZE)
        return false;
    const unsigned char *d = reinterpret_cast<const unsigned char *>(s.data() + off + 1);
    const int wb = (w + 7) / 8;
    // A picture cut short is refused here, because the loop below reads wb * h bytes without
    // further checks.
    if (s.size() < off + 1 + static_cast<size_t>(wb * h))
        return false;
    rows->assign(BP_XSIZE, std::vector<unsigned char>(BP_YCHARS));
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++)
            if (d[r * wb + c / 8] & (0x80 >> (c % 8))) {
                // PBM stores the top row first while y counts upwards, so the row is flipped. With
                // a height of 1152, row 0 becomes y 1151, which is byte 143 and mask 0x01.
                int y = h - 1 - r;
                (*rows)[c][y >> 3] |= static_cast<unsigned char>(0x80 >> (y & 7));
            }
    return true;
}

TEST_F(RasterPlot, AgreesWithGhostscriptOnThePostscriptPlot)
{
    if (!have("command -v gs"))
        GTEST_SKIP() << "ghostscript not installed";
    cam_fixboard(1500);
    // Hairline strokes in both, as the raster plot draws them.
    hpcurpenwidth = 0.01;
    const struct {
        const char *what;
        int layer, rotate, mirror;
    } cases[] = {
        {"bottom", 0, 0, 0},
        {"top rotated", 1, 1, 0},
        {"gnd plane mirrored", 768, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both plots of a case are made under the same mode and origin, so a difference between
        // them comes from the two outputs. The origin is set afresh for each case before updpltorg
        // is called.
        pltrotatemode = c.rotate;
        pltmirrormode = c.mirror;
        pltxorg = cp.wslx;
        pltyorg = cp.wsly;
        updpltorg();
        std::string pcl = cam_scratch("hpljout", "board.pcl");
        std::string ps = cam_scratch("hpljout", "board.ps");
        ASSERT_EQ(cam_plotlaser(pcl.c_str(), c.layer, -1), 0) << cam_errmsg;
        EXPECT_STREQ(cam_donemsg, "HP Laser Ausgabe beendet.");
        ASSERT_EQ(cam_plotps(ps.c_str(), c.layer, -1), 0) << cam_errmsg;
        Rows ours, theirs;
        ASSERT_TRUE(pcldecode(cam_slurp(pcl), BP_YCHARS, &ours));
        ASSERT_EQ(ours.size(), static_cast<size_t>(BP_XSIZE));
        // ghostscript has to render at the raster plot's own scale, or the dots would drift apart
        // across the page.
        ASSERT_TRUE(gsrender(ps, 960 * bpconvf, &theirs));
        long same = 0, set = 0, total = long(BP_XSIZE) * BP_YSIZE;
        for (int x = 0; x < BP_XSIZE; x++)
            for (int y = 0; y < BP_YSIZE; y++) {
                bool a = ours[x][y >> 3] & (0x80 >> (y & 7));
                bool b = theirs[x][y >> 3] & (0x80 >> (y & 7));
                same += a == b;
                set += a;
            }
        // Most of a sparse plot is white in both pictures, so even an empty one could reach 99
        // percent agreement. The lower bound of 2 percent set dots keeps the comparison below
        // meaningful.
        EXPECT_GT(set, total / 50) << "too little drawn to compare";
        EXPECT_GE(double(same) / total, 0.99) << same << " of " << total << ", " << set << " set";
    }
}

} // namespace
