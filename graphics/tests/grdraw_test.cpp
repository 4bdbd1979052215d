// Pixel drawing on the memory raster and the recorder: raster functions,
// the arc stepper, the hand-over of polygons to the server's calls, saved
// areas, buffered mode, the toolbar pixmap and the palette file.
#include "graphics/tests/grtest.h"

#include <string.h>

#include <string>

namespace {

struct Raster {
    ProgDir pd;
    Raster(int depth, int w = 200, int h = 150) { EXPECT_EQ(gr_initraster(w, h, depth), 0); }
    ~Raster() { gr_termraster(); }
};

int countlines(const std::string &log, const char *word)
{
    int n = 0;
    for (size_t p = 0; (p = log.find(word, p)) != std::string::npos; p++)
        if (p == 0 || log[p - 1] == '\n')
            n++;
    return n;
}

// A full circle as the graphics layer hands it over: two half circles.
std::vector<gr_polypt> circle4(int cx, int cy, int r, int centre2dx = 0)
{
    return {{cx + r, cy, 0}, {cx, cy, 1}, {cx - r, cy, 0}, {cx + centre2dx, cy, 1}};
}

} // namespace

TEST(PixelDrawing, IntegerSquareRoot)
{
    const struct { int64_t a, r; } cases[] = {
        {-5, -1}, {0, 0}, {1, 1}, {3, 1}, {4, 2}, {100, 10},
        {1023 * 1023, 1023}, {(int64_t)46341 * 46341, 46341},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(gr_lsqrt(c.a), c.r);
    }
    // Two Newton steps from the first guess: within one of the true root
    // over the squares of the whole device range and more.
    for (int64_t a = 1; a < ((int64_t)1 << 36); a = a + a / 997 + 1) {
        int64_t f = (int64_t)sqrtl((long double)a);
        ASSERT_LE(llabs(gr_lsqrt(a) - f), 1) << a;
    }
}

TEST(PixelDrawing, RasterFunctionsActOnTheColoursPlanes)
{
    for (int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        Raster r(depth);
        gr_fillrect(0, 0, 9, 9, 5, 0);
        EXPECT_EQ(vpixel(3, 3), grs.colttab[5]);
        gr_fillrect(0, 0, 9, 9, 2, 2);                 // or: 5 | 2 = 7
        EXPECT_EQ(vpixel(3, 3), grs.colttab[7]);
        gr_fillrect(0, 0, 9, 9, 1, 1);                 // and-inverted: 7 & ~1 = 6
        EXPECT_EQ(vpixel(3, 3), grs.colttab[6]);
        gr_fillrect(0, 0, 9, 9, 6, 7);                 // no such function: nothing changes
        EXPECT_EQ(vpixel(3, 3), grs.colttab[6]);
        if (depth == 8)
            for (int i = 0; i < 16; i++) {             // xor with white: 15 - i
                gr_fillrect(20, 0, 29, 9, i, 0);
                gr_fillrect(20, 0, 29, 9, 15, 3);
                EXPECT_EQ(vpixel(25, 5), grs.colttab[15 - i]) << i;
            }
    }
}

TEST(PixelDrawing, XorTwiceRestoresOnBothColourModels)
{
    for (int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        Raster r(depth);
        for (int i = 0; i < 16; i++)
            gr_fillrect(i * 12, 0, i * 12 + 11, 149, i, 0);
        std::vector<uint32_t> before = windowpixels();
        std::vector<gr_polypt> tri = {{10, 10, 0}, {180, 40, 0}, {60, 140, 0}};
        std::vector<gr_polypt> arc = {{150, 75, 0}, {120, 75, 1}, {90, 75, 0}, {120, 75, 2}};
        for (int k = 0; k < 2; k++)
            for (int col : {4, 15}) {
                gr_drawpoly(tri.data(), 3, 1, 1, 1, col, 3);
                gr_drawpoly(tri.data(), 3, 0, 1, 1, col, 3);
                gr_drawpoly(arc.data(), 4, 2, 1, 1, col, 3);
                gr_fillrect(5, 5, 60, 30, col, 3);
            }
        EXPECT_TRUE(windowpixels() == before);
    }
}

TEST(PixelDrawing, ThreePlanesShowColoursEightToFifteenAsZeroToSeven)
{
    Raster r(3);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(grs.colttab[i + 8], grs.colttab[i]) << i;
}

// Every pixel of a traced circle lies within a pixel of the true circle;
// radii past 1,743 pixels overflow 32-bit squared terms.
TEST(PixelDrawing, ArcStepperStaysOnTheCircle)
{
    Raster r(24, 400, 400);
    const struct { int r; long wx, wy; } cases[] = {
        {3, 1, 1}, {50, 1, 1}, {180, 1, 1}, {1743, 1, 1}, {2500, 1, 1}, {9000, 1, 1},
        {180, 4, 1},      // an ellipse half as high as wide
        // Weights as the graphics layer passes them: squared terms beyond 32
        // bits (with 32-bit terms these two stop early or leave the circle).
        {1752, 700, 700}, {2675, 300, 300}, {1200, 2800, 700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.r);
        gr_fillrect(0, 0, 399, 399, 0, 0);
        // Centre so that the circle passes through the middle of the window.
        int cx = c.r > 190 ? 200 - c.r : 200, cy = 200;
        std::vector<gr_polypt> p = circle4(cx, cy, c.r);
        gr_drawpoly(p.data(), 4, 0, c.wx, c.wy, 15, 0);
        int set = 0;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 400; x++) {
                if (vpixel(x, y) != grs.colttab[15])
                    continue;
                set++;
                double dx = x - cx, dy = y - cy;
                // dx^2 wy + dy^2 wx = r^2 wy
                double rr = sqrt(dx * dx + dy * dy * c.wx / c.wy);
                ASSERT_LE(fabs(rr - c.r), 1.5 * sqrt((double)c.wx / c.wy)) << x << "," << y;
            }
        EXPECT_GT(set, c.r > 190 ? 300 : c.r * 2);
    }
}

TEST(PixelDrawing, ArcsRunBetweenTheirEndsInTheirDirection)
{
    Raster r(24, 100, 100);
    // A quarter from (70, 50) to (50, 70) around (50, 50): counterclockwise
    // it stays in the upper right quadrant, clockwise it takes the other three.
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        gr_fillrect(0, 0, 99, 99, 0, 0);
        gr_polypt p[3] = {{70, 50, 0}, {50, 50, (uint8_t)kind}, {50, 70, 0}};
        gr_drawpoly(p, 3, 2, 1, 1, 15, 0);
        int q1 = 0, other = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 100; x++)
                if (vpixel(x, y) == grs.colttab[15])
                    (x >= 50 && y >= 50 ? q1 : other)++;
        if (kind == 1) {
            EXPECT_GT(q1, 20);
            EXPECT_EQ(other, 0);
        }
        if (kind == 2) {
            EXPECT_GT(other, 70);
            EXPECT_LE(q1, 2);      // only the two end pixels
        }
    }
}

TEST(PixelDrawing, FourPointCircleGoesToTheServerOnlyBelowRadius1024)
{
    ProgDir pd;
    ASSERT_EQ(gr_initrecord(200, 150, 24), 0);
    const struct { std::vector<gr_polypt> p; int fillarc; } cases[] = {
        {circle4(100, 75, 1023), 1},
        {circle4(100, 75, 1024), 0},
        {circle4(100, 75, 10), 1},
        // Corner, centre, corner and a different centre is no circle.
        {circle4(100, 75, 10, 3), 0},
        // Both corners must lie at the radius.
        {{{110, 75, 0}, {100, 75, 1}, {95, 75, 0}, {100, 75, 1}}, 0},
        // Starting with the centre.
        {{{100, 75, 1}, {110, 75, 0}, {100, 75, 1}, {90, 75, 0}}, 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        SCOPED_TRACE(i);
        gr_reclog(1);
        gr_drawpoly(cases[i].p.data(), 4, 1, 1, 1, 3, 0);
        std::string log = gr_reclog(0);
        EXPECT_EQ(countlines(log, "fillarc"), cases[i].fillarc);
        EXPECT_EQ(countlines(log, "segments") > 0, !cases[i].fillarc);
    }
    gr_reclog(1);
    std::vector<gr_polypt> c = circle4(100, 75, 1023);
    gr_drawpoly(c.data(), 4, 1, 1, 1, 3, 0);
    EXPECT_NE(std::string(gr_reclog(0)).find("fillarc 1 -923 -949 2046 2046"), std::string::npos);
    gr_termrecord();
}

TEST(PixelDrawing, PlainPolygonsUseServerCallsWhileTheyFit)
{
    ProgDir pd;
    ASSERT_EQ(gr_initrecord(600, 600, 24), 0);
    const struct { int n, mode; const char *call; } cases[] = {
        {255, 1, "fillpoly"}, {256, 1, "segments"}, {300, 1, "segments"},
        {254, 0, "lines"},    {255, 0, "segments"}, {254, 2, "lines"},
        {2, 1, "segments"},   {2, 0, "segments"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<gr_polypt> p(c.n);
        for (int i = 0; i < c.n; i++)
            p[i] = {(int32_t)lround(300 + 250 * cos(i * 6.2831853 / c.n)),
                    (int32_t)lround(300 + 250 * sin(i * 6.2831853 / c.n)), 0};
        gr_reclog(1);
        gr_drawpoly(p.data(), c.n, c.mode, 1, 1, 9, 0);
        std::string log = gr_reclog(0);
        EXPECT_GT(countlines(log, c.call), 0) << log.substr(0, 200);
        if (!strcmp(c.call, "lines")) {
            EXPECT_NE(log.find(c.mode == 0 ? " 255\n" : " 254\n"), std::string::npos);
        }
    }
    gr_termrecord();
}

TEST(PixelDrawing, ColourAndFunctionAreSetOnlyWhenTheyChange)
{
    ProgDir pd;
    ASSERT_EQ(gr_initrecord(100, 100, 8), 0);
    gr_reclog(1);
    gr_fillrect(0, 0, 5, 5, 4, 0);
    gr_fillrect(6, 0, 9, 5, 4, 0);
    gr_fillrect(6, 0, 9, 5, 4, 3);
    std::string log = gr_reclog(0);
    EXPECT_EQ(countlines(log, "setgc"), 2);
    // In xor the foreground is the colour's planes only.
    char want[64];
    snprintf(want, sizeof want, "setgc %lx", grs.colttab[4] & grs.colpmask);
    EXPECT_NE(log.rfind(want), std::string::npos);
    gr_termrecord();
}

TEST(PixelDrawing, SixtyFourSavedAreasAndNoMore)
{
    Raster r(24);
    gr_fillrect(0, 0, 199, 149, 2, 0);
    int idx[GR_NAREAS], extra;
    for (int i = 0; i < GR_NAREAS; i++) {
        gr_savearea(i, 0, i + 9, 9, &idx[i]);
        ASSERT_EQ(idx[i], i);
    }
    gr_savearea(0, 0, 9, 9, &extra);
    EXPECT_EQ(extra, -1);
    gr_freearea(17);
    gr_savearea(0, 0, 9, 9, &extra);
    EXPECT_EQ(extra, 17);
    // Empty rectangles and unknown indexes.
    gr_freearea(extra);
    gr_savearea(5, 5, 4, 9, &extra);
    EXPECT_EQ(extra, -1);
    gr_freearea(17);
    gr_freearea(-1);
    gr_freearea(64);
    gr_restarea(17);
    EXPECT_EQ(grs.pareacnt, GR_NAREAS - 1);
}

TEST(PixelDrawing, RestoredAreaBringsBackThePixels)
{
    Raster r(8);
    gr_viewport(20, 10, 179, 139);
    for (int i = 0; i < 16; i++)
        gr_fillrect(i * 10, 0, i * 10 + 9, 129, i, 0);
    std::vector<uint32_t> before = windowpixels();
    int a;
    gr_savearea(30, 20, 99, 79, &a);
    ASSERT_GE(a, 0);
    gr_fillrect(30, 20, 99, 79, 15, 0);               // the popup
    gr_restarea(a);
    EXPECT_TRUE(windowpixels() == before);
    gr_freearea(a);
    EXPECT_EQ(grs.pareacnt, 0);
}

TEST(PixelDrawing, BufferedModeKeepsACopyAndNests)
{
    Raster r(24);
    gr_fillrect(0, 0, 199, 149, 1, 0);
    grw_setbuffer(1);
    grw_setbuffer(1);
    ASSERT_NE(grs.bufpmid, 0u);
    unsigned long pm = grs.bufpmid;
    gr_fillrect(10, 10, 50, 50, 12, 0);
    const gr_raster *b = gr_rasterof(pm);
    EXPECT_EQ(b->pix[(size_t)(149 - 20) * 200 + 20], grs.colttab[12]);
    grw_setbuffer(0);
    EXPECT_EQ(grs.bufdcnt, 1);
    // The window loses its pixels (an exposure); leaving puts them back.
    gr_dev->setgc(gr_dev->ctx, 0, 0, 3, ~0UL);
    gr_dev->fillrect(gr_dev->ctx, gr_devwindow, 0, 0, 200, 150);
    gr_resetcolcache();
    grw_setbuffer(0);
    EXPECT_EQ(grs.bufdcnt, 0);
    EXPECT_EQ(grs.bufpmid, 0u);
    EXPECT_EQ(vpixel(20, 20), grs.colttab[12]);
    EXPECT_EQ(vpixel(100, 100), grs.colttab[1]);
    grw_setbuffer(0);                                 // count 0: nothing
    EXPECT_EQ(grs.bufdcnt, 0);
}

TEST(PixelDrawing, PopupRestoredWhileBufferedStaysGone)
{
    Raster r(24);
    gr_fillrect(0, 0, 199, 149, 1, 0);
    grw_setbuffer(1);
    int a;
    gr_savearea(10, 10, 60, 60, &a);
    gr_fillrect(10, 10, 60, 60, 14, 0);
    gr_restarea(a);
    gr_freearea(a);
    grw_setbuffer(0);
    EXPECT_EQ(vpixel(30, 30), grs.colttab[1]);
}

TEST(PixelDrawing, ToolbarPixmapGrowsKeepsItsContentAndIsDrawnAtTheViewport)
{
    Raster r(24, 300, 200);
    grw_settoolbar(100, 20, 7);
    ASSERT_NE(grs.tbpmid, 0u);
    gr_viewport(0, 150, 299, 199);
    grw_settoolbarmode(1);
    gr_fillrect(0, 0, 9, 9, 4, 0);                    // lower left of the toolbar
    grw_settoolbar(150, 30, 2);                       // grows: old content at its upper left
    EXPECT_EQ(grs.tbxsize, 150);
    EXPECT_EQ(grs.tbysize, 30);
    const gr_raster *t = gr_rasterof(grs.tbpmid);
    EXPECT_EQ(t->pix[15 * 150 + 5], grs.colttab[4]);  // row 19 - 5 of the old 20
    EXPECT_EQ(t->pix[25 * 150 + 5], grs.colttab[2]);
    EXPECT_EQ(t->pix[5 * 150 + 120], grs.colttab[2]);
    grw_settoolbar(50, 10, 2);                        // never shrinks
    EXPECT_EQ(grs.tbxsize, 150);
    // Drawing offset and clip inside the pixmap.
    grw_settoolbarclip(20, 2, 10, 5);
    grw_settoolbarmode(1);
    gr_fillrect(0, 0, 40, 40, 12, 0);
    t = gr_rasterof(grs.tbpmid);
    int tb = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 150; x++)
            tb += t->pix[y * 150 + x] == grs.colttab[12];
    EXPECT_EQ(tb, 50);
    EXPECT_EQ(t->pix[(10 - 1 - 2) * 150 + 20], grs.colttab[12]);
    gr_viewport(0, 0, 299, 199);
    EXPECT_EQ(grs.tbflag, 0);
    grw_clrtoolbar(6);
    grw_redrawtoolbar();
    EXPECT_EQ(vpixel(0, 9), grs.colttab[6]);           // in-use height 10 at the viewport's bottom
    EXPECT_EQ(vpixel(149, 0), grs.colttab[6]);
    grw_settoolbar(0, 0, 0);
    EXPECT_EQ(grs.tbpmid, 0u);
    grw_settoolbarmode(1);
    EXPECT_EQ(grs.tbflag, 0);
}

TEST(PixelDrawing, PaletteFile)
{
    const struct { const char *text; int changed, rop; } cases[] = {
        {"", 0, 7},
        {"1,2,3\n1,2,3\n", 2, 7},
        {"1,2,3\nred\n7,8,9\n", 1, 7},
        {"1,2,3\n256,0,0\n", 1, 7},
        {"1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n"
         "1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n6\n", 16, 6},
        {"1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n"
         "1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n99\n", 16, 7},
        {"1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n"
         "1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n", 15, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char pal[16][3];
        memcpy(pal, gr_truepal, sizeof pal);
        EXPECT_EQ(gr_parsepal(c.text, (int)strlen(c.text), pal), c.rop);
        for (int i = 0; i < 16; i++) {
            bool ch = pal[i][0] == 1 && pal[i][1] == 2 && pal[i][2] == 3;
            EXPECT_EQ(ch, i < c.changed) << i;
        }
    }
    // Read from the program directory at start.
    ProgDir pd;
    FILE *f = fopen(pd.file("kvb.col").c_str(), "w");
    fputs("10,20,30\n", f);
    fclose(f);
    ASSERT_EQ(gr_initraster(50, 50, 24), 0);
    EXPECT_EQ(grs.colttab[0], 0x0a141eu);
    EXPECT_EQ(grs.colttab[1], 0x000080u);
    gr_termraster();
}

TEST(PixelDrawing, TrueColourPixelsFollowTheMasks)
{
    const unsigned char c[3] = {0xff, 0x80, 0x01};
    EXPECT_EQ(gr_truepixel(c, 0xff0000, 0xff00, 0xff), 0xff8001u);
    EXPECT_EQ(gr_truepixel(c, 0xf800, 0x7e0, 0x1f), (0x1fu << 11) | (0x20u << 5) | 0u);
    EXPECT_EQ(gr_truepixel(c, 0x3ff00000, 0xffc00, 0x3ff), (0xffu << 22) | (0x80u << 12) | (1u << 2));
}
