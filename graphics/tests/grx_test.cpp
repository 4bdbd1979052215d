// The X device layer under its own Xvfb, at 24-bit TrueColor and at 8-bit
// PseudoColor: window position, palette, raster functions, the hand-over to
// the server's fill calls, key codes, redraw detection, and the memory
// raster against the server's pixels.
#include "graphics/tests/grtest.h"
#include "graphics/xtest/xvfbfix.h"

#include "base/fileacc.h"

#include <X11/Xutil.h>

#include <string.h>
#include <time.h>

#include <thread>
#include <unistd.h>

// The toolkits keep font lists and resource caches of a closed display for
// the rest of the process; they are not this layer's to free. Motif's menus
// now and then leave a graphics context of their own behind, reported with
// no frame above the allocation (the toolkit has no frame pointers); the
// layer's own contexts are freed at close and checked by the device tests.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libXm.so\nleak:libXt.so\nleak:XCreateGC\n";
}

namespace {

void writewinpos(const ProgDir &pd, int x, int y, int w, int h, int mark = 1)
{
    ddb_handle f = f_open(pd.file("kvbxwin.dat").c_str(), 1);
    ASSERT_GE(f, 0);
    ASSERT_EQ(f_storestart(f, 550, "$", 1), 0);
    for (int v : {mark, x, y, w, h, 0})
        ASSERT_EQ(f_storeint(f, v), 0);
    ASSERT_EQ(f_end(f), 0);
    ASSERT_EQ(f_close(f), 0);
}

std::vector<int> readwinpos(const ProgDir &pd)
{
    std::vector<int> v;
    ddb_handle f = f_open(pd.file("kvbxwin.dat").c_str(), 0);
    if (f < 0)
        return v;
    if (f_search(f, 550, "$") == 0)
        for (int x; f_loadint(f, &x) == 0;)
            v.push_back(x);
    f_end(f);
    f_close(f);
    return v;
}

// Position of a window on the screen.
void rootpos(XvfbFixture &x, Window w, int *rx, int *ry)
{
    Window child;
    XTranslateCoordinates(x.display(), w, DefaultRootWindow(x.display()), 0, 0, rx, ry, &child);
}

class XDevice : public ::testing::TestWithParam<int> {
protected:
    XvfbFixture x{GetParam()};
    ProgDir pd;

    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
    void TearDown() override
    {
        if (gr_dispid)
            gr_termgraph();
    }
    // Waits for the condition while events are processed, at most 5 s.
    template <class F> bool waitfor(F cond)
    {
        for (int i = 0; i < 500; i++) {
            if (cond())
                return true;
            usleep(10000);
        }
        return cond();
    }
    // Pixels of the window once the layer's own requests are through.
    std::vector<uint32_t> grab(int gx, int gy, int w, int h)
    {
        XSync(gr_dispid, False);
        return x.grab(grs.winid, gx, gy, w, h);
    }
    std::vector<uint32_t> window() { return grab(0, 0, grs.windxsize, grs.windysize); }
    uint32_t pixel(int px, int py) { return grab(px, py, 1, 1)[0]; }
};

// A drawing sequence of every kind of primitive but text.
void drawsequence()
{
    gr_viewport(0, 0, grs.windxsize - 1, grs.windysize - 1);
    for (int i = 0; i < 16; i++)
        gr_fillrect(i * 20, 0, i * 20 + 19, 299, i, 0);
    gr_viewport(10, 20, 309, 289);
    // Lines in every octant, an open and a closed polyline.
    for (int a = 0; a < 32; a++) {
        gr_polypt l[2] = {{150, 130, 0},
                          {(int32_t)lround(150 + 120 * cos(a * M_PI / 16 + 0.1)),
                           (int32_t)lround(130 + 110 * sin(a * M_PI / 16 + 0.1)), 0}};
        gr_drawpoly(l, 2, 2, 1, 1, a % 16, a % 4 == 3 ? 3 : 0);
    }
    gr_polypt zig[6] = {{5, 5, 0}, {60, 40, 0}, {20, 80, 0}, {90, 90, 0}, {95, 10, 0}, {40, 2, 0}};
    gr_drawpoly(zig, 6, 2, 1, 1, 14, 0);
    gr_drawpoly(zig, 6, 0, 1, 1, 11, 3);
    // Server polygon fill, in copy and xor.
    gr_polypt tri[4] = {{170, 10, 0}, {290, 60, 0}, {200, 120, 0}, {230, 40, 0}};
    gr_drawpoly(tri, 4, 1, 1, 1, 12, 0);
    gr_drawpoly(tri, 4, 1, 1, 1, 15, 3);
    // The stepper and the scan-line fill with arcs; the server's filled circle.
    gr_polypt slot[6] = {{30, 150, 0}, {130, 150, 0}, {130, 175, 1}, {130, 200, 0}, {30, 200, 0}, {30, 175, 1}};
    gr_drawpoly(slot, 6, 1, 1, 1, 10, 0);
    gr_drawpoly(slot, 6, 0, 1, 1, 4, 0);
    gr_polypt ell[4] = {{280, 200, 0}, {220, 200, 1}, {160, 200, 0}, {220, 200, 1}};
    gr_drawpoly(ell, 4, 1, 4, 1, 9, 3);
    gr_drawpoly(ell, 4, 0, 4, 1, 15, 0);
    gr_polypt circ[4] = {{80, 250, 0}, {60, 250, 1}, {40, 250, 0}, {60, 250, 1}};
    gr_drawpoly(circ, 4, 1, 1, 1, 13, 0);
    // A saved area restored after a popup, and the toolbar.
    int a;
    gr_savearea(100, 100, 180, 160, &a);
    gr_fillrect(100, 100, 180, 160, 7, 0);
    gr_restarea(a);
    gr_freearea(a);
    grw_settoolbar(80, 16, 3);
    grw_settoolbarmode(1);
    gr_fillrect(2, 2, 30, 12, 14, 0);
    gr_drawpoly(zig, 3, 2, 1, 1, 1, 0);
    gr_viewport(0, 284, 299, 299);
    grw_redrawtoolbar();
    grw_settoolbar(0, 0, 0);
}

} // namespace

TEST_P(XDevice, WindowOpensAtItsSavedPositionAndIsStoredOnClose)
{
    // No file: 500 x 500 at 100, 100.
    gr_initgraph();
    int rx, ry, w, h;
    rootpos(x, grs.topwinid, &rx, &ry);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 100);
    gr_scrsize(&w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 500);
    gr_termgraph();
    EXPECT_EQ(readwinpos(pd), (std::vector<int>{1, 100, 100, 500, 500, 0}));

    writewinpos(pd, 230, 150, 320, 240);
    gr_initgraph();
    rootpos(x, grs.topwinid, &rx, &ry);
    EXPECT_EQ(rx, 230);
    EXPECT_EQ(ry, 150);
    gr_scrsize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // The window moved by someone else is stored where it is at the end.
    XMoveWindow(x.display(), grs.topwinid, 260, 170);
    x.sync();
    gr_termgraph();
    EXPECT_EQ(readwinpos(pd), (std::vector<int>{1, 260, 170, 320, 240, 0}));

    // A damaged element: the defaults.
    writewinpos(pd, 230, 150, 320, 240, 2);
    gr_initgraph();
    rootpos(x, grs.topwinid, &rx, &ry);
    EXPECT_EQ(rx, 100);
    EXPECT_EQ(ry, 100);
    x.screenshot(grs.topwinid, "window");
}

TEST_P(XDevice, PalettePixelsReadBack)
{
    gr_initgraph();
    for (int i = 0; i < 16; i++)
        gr_fillrect(i * 20, 0, i * 20 + 19, 99, i, 0);
    XSync(gr_dispid, False);
    const unsigned char(*pal)[3] = GetParam() == 24 ? gr_truepal : gr_pseudopal;
    Visual *vis = DefaultVisual(x.display(), DefaultScreen(x.display()));
    for (int i = 0; i < 16; i++) {
        SCOPED_TRACE(i);
        uint32_t p = pixel(i * 20 + 10, grs.windysize - 50);
        EXPECT_EQ(p, grs.colttab[i]);
        int rgb[3];
        if (GetParam() == 24) {
            rgb[0] = (p & vis->red_mask) >> 16;
            rgb[1] = (p & vis->green_mask) >> 8;
            rgb[2] = p & vis->blue_mask;
        } else {
            x.rgb(p, rgb);
        }
        EXPECT_EQ(rgb[0], pal[i][0]);
        EXPECT_EQ(rgb[1], pal[i][1]);
        EXPECT_EQ(rgb[2], pal[i][2]);
    }
    EXPECT_FALSE(x.screenshot(grs.winid, "palette").empty());
}

TEST_P(XDevice, XorDrawnTwiceRestoresTheScreen)
{
    gr_initgraph();
    for (int i = 0; i < 16; i++)
        gr_fillrect(i * 30, 0, i * 30 + 29, 499, i, 0);
    std::vector<uint32_t> before = window();
    gr_polypt tri[3] = {{10, 10, 0}, {480, 100, 0}, {100, 470, 0}};
    gr_polypt arc[4] = {{400, 250, 0}, {300, 250, 1}, {200, 250, 0}, {300, 250, 2}};
    for (int k = 0; k < 2; k++)
        for (int col : {4, 15}) {
            gr_drawpoly(tri, 3, 1, 1, 1, col, 3);
            gr_drawpoly(tri, 3, 0, 1, 1, col, 3);
            gr_drawpoly(arc, 4, 2, 1, 1, col, 3);
            gr_fillrect(5, 5, 200, 60, col, 3);
        }
    EXPECT_TRUE(window() == before);
    if (GetParam() == 8) {
        // Xor with white turns colour i into 15 - i.
        gr_fillrect(0, 0, 479, 499, 15, 3);
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(pixel(i * 30 + 15, 250), grs.colttab[15 - i]) << i;
    }
}

// Radius 1023 goes to the server's filled arc, 1024 to the scan-line fill;
// both agree with the server's own circle except on edge pixels.
TEST_P(XDevice, CircleHandOverAtRadius1024)
{
    writewinpos(pd, 0, 0, 1100, 1000);
    gr_initgraph();
    ASSERT_EQ(grs.windxsize, 1100);
    for (int r : {1023, 1024}) {
        SCOPED_TRACE(r);
        gr_fillrect(0, 0, 1099, 999, 0, 0);
        gr_polypt c[4] = {{30 + r, 30, 0}, {30, 30, 1}, {30 - r, 30, 0}, {30, 30, 1}};
        gr_drawpoly(c, 4, 1, 1, 1, 15, 0);
        std::vector<uint32_t> ours = window();
        GC gc = XCreateGC(x.display(), grs.winid, 0, nullptr);
        XSetForeground(x.display(), gc, grs.colttab[0]);
        XFillRectangle(x.display(), grs.winid, gc, 0, 0, 1100, 1000);
        XSetForeground(x.display(), gc, grs.colttab[15]);
        int cy = grs.windysize - 1 - 30;
        XFillArc(x.display(), grs.winid, gc, 30 - r, cy - r, 2 * r, 2 * r, 0, 360 * 64);
        XFreeGC(x.display(), gc);
        std::vector<uint32_t> theirs = window();
        int differ = 0, inside = 0;
        for (int y = 0; y < 1000; y++)
            for (int xx = 0; xx < 1100; xx++) {
                size_t i = (size_t)y * 1100 + xx;
                inside += theirs[i] == grs.colttab[15];
                if (ours[i] == theirs[i])
                    continue;
                differ++;
                double d = hypot(xx + 0.5 - 30, y + 0.5 - cy);
                ASSERT_LE(fabs(d - r), 1.5) << xx << "," << y;
            }
        EXPECT_GT(inside, 700000);
        if (r == 1023) {
            EXPECT_EQ(differ, 0);
        }
    }
    x.screenshot(grs.winid, "quarter_circle");
}

TEST_P(XDevice, ScanLineFillAgreesWithTheServerExceptOnEdgePixels)
{
    gr_initgraph();
    gr_viewport(0, 0, 119, 119);
    unsigned seed = 1234 + GetParam();
    int runs = getenv("KVB_SEEDS") ? atoi(getenv("KVB_SEEDS")) : 1000;
    for (int k = 0; k < runs; k++) {
        std::vector<gr_polypt> p = starpoly(&seed, 3 + k % 20, 60, 60, 55);
        gr_fillrect(0, 0, 119, 119, 0, 0);
        gr_setcolfunc(15, 0);
        gr_linefillpoly(p.data(), (int)p.size(), 1, 1);
        std::vector<uint32_t> ours = grab(0, grs.windysize - 120, 120, 120);
        gr_fillrect(0, 0, 119, 119, 0, 0);
        gr_drawpoly(p.data(), (int)p.size(), 1, 1, 1, 15, 0);    // XFillPolygon
        std::vector<uint32_t> theirs = grab(0, grs.windysize - 120, 120, 120);
        for (int i = 0; i < 120 * 120; i++) {
            if (ours[i] == theirs[i])
                continue;
            int px = i % 120, py = 119 - i / 120;
            ASSERT_LE(polydist(p, px, py), 1.5) << "polygon " << k << " pixel " << px << "," << py;
        }
    }
}

TEST_P(XDevice, KeyCodes)
{
    gr_initgraph();
    x.focus(grs.winid);
    const struct { const char *key; int code; } cases[] = {
        {"F13", 0x8c00}, {"F1", 0x8000}, {"F20", 0x9300}, {"a", 'a'}, {"Return", 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        x.key(c.key);
        ASSERT_TRUE(waitfor([] { return c_kbhit() != 0; }));
        EXPECT_EQ(c_getch(), c.code);
        EXPECT_EQ(c_kbhit(), 0);
    }
    x.key("Shift_L");
    usleep(100000);
    EXPECT_EQ(c_kbhit(), 0);
}

TEST_P(XDevice, PointerPositionAndButtons)
{
    gr_initgraph();
    x.click(grs.winid, 40, 30, 1);
    int px = 0, py = 0;
    ASSERT_TRUE(waitfor([&] {
        ms_getpos(&px, &py);
        return px == 40;
    }));
    EXPECT_EQ(py, grs.windysize - 30 - 1);
    // The state before the release holds the button.
    EXPECT_EQ(ms_keystat(), 1);
    EXPECT_EQ(gr_msstat, 0);
    ms_setpos(100, 200);
    ASSERT_TRUE(waitfor([&] {
        ms_getpos(&px, &py);
        return px == 100;
    }));
    EXPECT_EQ(py, 200);
}

TEST_P(XDevice, RedrawWaitsForSavedAreasAndTheFirstIsSwallowed)
{
    gr_initgraph();
    int f = 1;
    gr_testrsize(&f);
    EXPECT_EQ(f, 0);
    int a;
    gr_savearea(0, 0, 50, 50, &a);
    XResizeWindow(x.display(), grs.topwinid, 400, 300);
    x.sync();
    usleep(200000);
    gr_testrsize(&f);
    EXPECT_EQ(f, 0);
    gr_freearea(a);
    gr_testrsize(&f);
    EXPECT_EQ(f, 1);
    gr_testrsize(&f);
    EXPECT_EQ(f, 0);
    gr_resize();
    int w, h;
    gr_scrsize(&w, &h);
    EXPECT_EQ(w, 400);
}

// The memory raster draws the same pixels as the server.
TEST_P(XDevice, MemoryRasterEqualsTheServer)
{
    writewinpos(pd, 0, 0, 330, 310);
    gr_initgraph();
    drawsequence();
    std::vector<uint32_t> server = window();
    x.screenshot(grs.winid, "sequence");
    gr_state saved = grs;
    gr_termgraph();

    ASSERT_EQ(gr_initraster(saved.windxsize, saved.windysize, GetParam()), 0);
    memcpy(grs.colttab, saved.colttab, sizeof grs.colttab);
    grs.colpmask = saved.colpmask;
    grs.rop2 = saved.rop2;
    gr_clearwindow();
    drawsequence();
    std::vector<uint32_t> mem = windowpixels();
    gr_termraster();
    ASSERT_EQ(mem.size(), server.size());
    int differ = 0;
    for (size_t i = 0; i < mem.size(); i++)
        if (mem[i] != server[i] && differ++ < 10)
            ADD_FAILURE() << "pixel " << i % saved.windxsize << "," << i / saved.windxsize << ": "
                          << std::hex << mem[i] << " != " << server[i];
    EXPECT_EQ(differ, 0);
    if (getenv("KVB_DIFFMAP"))
        for (int y = 0; y < saved.windysize; y++) {
            std::string row;
            int any = 0;
            for (int xx = 0; xx < saved.windxsize; xx++) {
                size_t i = (size_t)y * saved.windxsize + xx;
                any |= mem[i] != server[i];
                row += mem[i] != server[i] ? 'X' : '.';
            }
            if (any)
                printf("%3d %s\n", y, row.c_str());
        }
}

INSTANTIATE_TEST_SUITE_P(Depth, XDevice, ::testing::Values(24, 8),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return "depth" + std::to_string(i.param);
                         });

// Another client holds all colour cells but eight that span three planes:
// the layer runs with three planes and colours 8..15 show as 0..7.
TEST(XDeviceEightBit, ThreePlanesShowColoursEightToFifteenAsZeroToSeven)
{
    XvfbFixture x(8);
    ASSERT_TRUE(x.ok());
    ProgDir pd;
    Display *d = x.display();
    Colormap cm = DefaultColormap(d, DefaultScreen(d));
    std::vector<unsigned long> held;
    unsigned long px;
    while (XAllocColorCells(d, cm, False, nullptr, 0, &px, 1))
        held.push_back(px);
    // Free eight cells b + combinations of 0x01, 0x02, 0x04, and eight
    // scattered cells for the toolkit's own colours.
    std::sort(held.begin(), held.end());
    auto has = [&](unsigned long p) { return std::binary_search(held.begin(), held.end(), p); };
    unsigned long b = 0x80;
    while (b < 0x100 && !(has(b) && has(b + 1) && has(b + 2) && has(b + 3) && has(b + 4) &&
                          has(b + 5) && has(b + 6) && has(b + 7)))
        b += 8;
    ASSERT_LT(b, 0x100u);
    std::vector<unsigned long> freed;
    for (int i = 0; i < 8; i++)
        freed.push_back(b + i);
    std::vector<unsigned long> others;
    for (unsigned long p : held)
        if (p < b || p >= b + 8)
            others.push_back(p);
    ASSERT_GT(others.size(), 50u);
    for (int k : {0, 5, 11, 18, 23, 31, 38, 44})
        freed.push_back(others[k]);
    XFreeColors(d, cm, freed.data(), (int)freed.size(), 0);
    x.sync();
    gr_initgraph();
    EXPECT_EQ(grs.ncolours, 8);
    EXPECT_EQ(grs.colptab[3], 0u);
    for (int i = 0; i < 16; i++)
        gr_fillrect(i * 20, 0, i * 20 + 19, 99, i, 0);
    XSync(gr_dispid, False);
    for (int i = 0; i < 8; i++) {
        uint32_t lo = x.pixel(grs.winid, i * 20 + 10, grs.windysize - 50);
        uint32_t hi = x.pixel(grs.winid, (i + 8) * 20 + 10, grs.windysize - 50);
        EXPECT_EQ(lo, hi) << i;
        int rgb[3];
        x.rgb(lo, rgb);
        EXPECT_EQ(rgb[0], gr_pseudopal[i][0]) << i;
    }
    gr_termgraph();
}

TEST_P(XDevice, WindowSystemErrorsArePrintedAndTheProgramGoesOn)
{
    gr_initgraph();
    const struct { const char *what; int printed; } cases[] = {
        {"bad pixmap", 1014},
        {"button grab on a bad window", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        if (c.printed)
            XFreePixmap(gr_dispid, 0x1fffff);
        else
            XGrabButton(gr_dispid, 1, 0, 0x1fffff, False, ButtonPressMask, GrabModeAsync,
                        GrabModeAsync, None, None);
        XSync(gr_dispid, False);
        std::string out = ::testing::internal::GetCapturedStdout();
        if (c.printed)
            EXPECT_EQ(out, "GRAPHIK FEHLER: X-Windows Grafik Kommunikationsfehler (" +
                               std::to_string(c.printed) + ") !\n");
        else
            EXPECT_EQ(out, "");
    }
    gr_fillrect(0, 0, 9, 9, 4, 0);
    EXPECT_EQ(pixel(5, grs.windysize - 5), grs.colttab[4]);
}

// A text's cell (image text) starts at viewport row y and is drawn over its
// background, the character width per character; the cell's top stays
// within the character height.
TEST_P(XDevice, TextCellSitsOnItsRow)
{
    gr_initgraph();
    int cw, ch;
    gr_charsize(&cw, &ch);
    EXPECT_GT(cw, 5);
    EXPECT_GT(ch, 8);
    gr_fillrect(0, 0, 199, 99, 2, 0);
    gr_printtext(10, 20, "MMMM", 14, 1);
    gr_printtext(10, 60, "", 14, 1);
    gr_printtext(100, 20, "MM", 15, -1);
    auto at = [&](int vx, int vy) { return pixel(vx, grs.windysize - 1 - vy); };
    for (int k = 0; k < 4 * cw; k++) {
        uint32_t p = at(10 + k, 20), q = at(10 + k, 20 + ch - 1);
        EXPECT_TRUE(p == grs.colttab[1] || p == grs.colttab[14]) << k;
        EXPECT_TRUE(q == grs.colttab[1] || q == grs.colttab[14]) << k;
        EXPECT_EQ(at(10 + k, 19), grs.colttab[2]);
        EXPECT_NE(at(10 + k, 21 + ch), grs.colttab[1]);
        EXPECT_EQ(at(10 + k, 60), grs.colttab[2]);
    }
    EXPECT_EQ(at(10 + 4 * cw, 20), grs.colttab[2]);
    uint32_t b = at(100, 20);
    EXPECT_TRUE(b == grs.colttab[0] || b == grs.colttab[15]);
    int mx, my;
    gr_scrrealdim(&mx, &my);
    EXPECT_GT(mx, 0);
    x.screenshot(grs.winid, "text");
}

// A negative pointer position wakes a blocking wait for an event.
TEST_P(XDevice, NegativePointerPositionEndsAWait)
{
    gr_initgraph();
    gr_syncevents();
    XtAppAddTimeOut(
        gr_appcontext, 200, [](XtPointer, XtIntervalId *) { ms_setpos(-1, -1); }, nullptr);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    // A key from outside after three seconds, should the wait not end.
    std::thread guard([&] {
        usleep(3000000);
        x.key("a");
    });
    gr_waitevent();
    clock_gettime(CLOCK_MONOTONIC, &t1);
    guard.join();
    double s = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    EXPECT_LT(s, 2.0);
    EXPECT_EQ(grs.waitactive, 0);
}
