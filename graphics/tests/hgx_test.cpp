// The graphics layer on its own Xvfb: scroll bars of pull-down mode and
// their life across resizes, and a popup over wrapped workspace text in a
// screenshot, checked by the palette pixels at the places they belong.
#include "graphics/tests/hgtest.h"
#include "graphics/xtest/xvfbfix.h"

#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include <string>
#include <unistd.h>

namespace {

struct XLayer : ::testing::Test {
    XvfbFixture x{24};
    ProgDir pd;
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
    void TearDown() override
    {
        if (gr_dispid)
            hg_term();
        hg_defseams(nullptr);
        hg_winmenu = 0;
    }
    void start()
    {
        hg_defseams(nullptr);
        hg_init();
        gr_syncevents();
    }
    // Pixel of the drawing area at device pixel (dx, dy) (y up).
    uint32_t dpixel(int dx, int dy)
    {
        XSync(gr_dispid, False);
        return x.pixel(grs.winid, dx, grafyrange - 1 - dy);
    }
    bool haspal(uint32_t pix, int col)
    {
        int rgb[3];
        x.rgb(pix, rgb);
        return rgb[0] == gr_truepal[col][0] && rgb[1] == gr_truepal[col][1] &&
               rgb[2] == gr_truepal[col][2];
    }
    // Pixels of palette colour col in a device rectangle.
    int count(int x1, int y1, int x2, int y2, int col)
    {
        XSync(gr_dispid, False);
        auto px = x.grab(grs.winid, x1, grafyrange - 1 - y2, x2 - x1 + 1, y2 - y1 + 1);
        int n = 0;
        for (uint32_t p : px)
            n += haspal(p, col);
        return n;
    }
    bool viewable(Widget w)
    {
        XWindowAttributes a;
        return w && XtWindow(w) && XGetWindowAttributes(x.display(), XtWindow(w), &a) &&
               a.map_state == IsViewable;
    }
    template <class F> bool waitfor(F cond)
    {
        for (int i = 0; i < 300; i++) {
            if (cond())
                return true;
            usleep(10000);
        }
        return cond();
    }
};

void geometry(Widget w, int *gx, int *gy, int *gw, int *gh)
{
    Position px, py;
    Dimension dw, dh;
    XtVaGetValues(w, XmNx, &px, XmNy, &py, XmNwidth, &dw, XmNheight, &dh, nullptr);
    *gx = px, *gy = py, *gw = dw, *gh = dh;
}

TEST_F(XLayer, PullDownModeHasScrollBarsThatSurviveAnUnchangedResize)
{
    writeframe(pd, {16, 1, 0});
    start();
    ASSERT_EQ(hg_winmenu, 1);
    ASSERT_TRUE(viewable(hg_hscroll));
    ASSERT_TRUE(viewable(hg_vscroll));
    int gx, gy, gw, gh;
    geometry(hg_hscroll, &gx, &gy, &gw, &gh);
    EXPECT_EQ(gx, wareax1 - 2);
    EXPECT_EQ(gy, grafyrange - wareay1 + 2);
    EXPECT_EQ(gw, wareax2 - wareax1 + 1 + 4);
    EXPECT_EQ(gh, hg_charysize);
    geometry(hg_vscroll, &gx, &gy, &gw, &gh);
    EXPECT_EQ(gx, wareax2 + 3);
    EXPECT_EQ(gy, grafyrange - wareay2 - 3);
    EXPECT_EQ(gh, wareay2 - wareay1 + 1 + 4);

    // A box twice the window's width: the horizontal slider is half the bar.
    double w = hg_wux - hg_wlx;
    hg_defelembounds(-w, -1, w, 1);
    int value, size, inc, page;
    XmScrollBarGetValues(hg_hscroll, &value, &size, &inc, &page);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(value, 2500);
    // The user drags it to the right end: the new centre comes back.
    XmScrollBarSetValues(hg_hscroll, 5000, 5000, 5000, 5000, True);
    EXPECT_EQ(reposreq, 1);
    EXPECT_EQ(hg_testrepos(), 1);
    EXPECT_NEAR(hg_rcx, w / 2, 1e-9);
    x.screenshot(grs.winid, "pulldown");
    EXPECT_FALSE(haspal(dpixel(wareax1 + 20, wareay1 - 2 - hg_charysize / 2), 0));

    // Mended: with a toolbar whose column count the layout recomputes, a
    // resize with unchanged size keeps the bars (and the areas).
    hg_tbatt = 0;
    hg_tbcols = 5;
    hg_tbrows = 2;
    initwindim();
    Window hwin = XtWindow(hg_hscroll), vwin = XtWindow(hg_vscroll);
    int wy1 = wareay1;
    hg_resize();
    gr_syncevents();
    EXPECT_EQ(XtWindow(hg_hscroll), hwin);
    EXPECT_EQ(XtWindow(hg_vscroll), vwin);
    EXPECT_EQ(wareay1, wy1);

    // A real change of size rebuilds them at the new work area.
    XtVaSetValues(gr_toplevel, XmNwidth, 600, XmNheight, 450, nullptr);
    ASSERT_TRUE(waitfor([] { return hg_testresize() == 1; }));
    hg_resize();
    gr_syncevents();
    EXPECT_NE(XtWindow(hg_hscroll), hwin);
    ASSERT_TRUE(viewable(hg_hscroll));
    geometry(hg_hscroll, &gx, &gy, &gw, &gh);
    EXPECT_EQ(gx, wareax1 - 2);
    EXPECT_EQ(gw, wareax2 - wareax1 + 1 + 4);
    EXPECT_EQ(wareax2, grafxrange - hg_charysize - 5);
}

TEST_F(XLayer, PopupOverWrappedTerminalTextInTheScreenshot)
{
    start();
    ASSERT_EQ(hg_winmenu, 0);
    int cx = hg_charxsize, cy = hg_charysize;
    hg_clrwstext();
    // One and a half lines of 'M', the second half wrapped to row 1.
    std::string text(hg_twcols + hg_twcols / 2, 'M');
    hg_prtwstermstr(text.c_str());
    hg_prtwstermstr("\n\nH");
    EXPECT_EQ(wtextrow, 3);
    hg_showpop(0.5, 0.5, 1, 1);
    hg_prtpoptext(0, 0, "Popup");
    XSync(gr_dispid, False);
    x.screenshot(grs.winid, "popup_text");

    // Text rows from the top of the work area: rows 0 and 1 hold Ms in
    // colour 12 left of the popup, row 2 is empty, row 3 has the H.
    auto rowy = [&](int r) { return wareay1 + (hg_twrows - r - 1) * cy; };
    int xr = pareax1 - 5;   // left of the popup
    EXPECT_GT(count(wareax1, rowy(0), xr, rowy(0) + cy - 1, 12), 0);
    EXPECT_GT(count(wareax1, rowy(1), xr, rowy(1) + cy - 1, 12), 0);
    EXPECT_EQ(count(wareax1, rowy(2), xr, rowy(2) + cy - 1, 12), 0);
    EXPECT_GT(count(wareax1, rowy(3), wareax1 + cx - 1, rowy(3) + cy - 1, 12), 0);

    // The popup: outline in colour 4 four pixels outside its area, colour 7
    // inside, its text in colour 9 in the first cell row.
    EXPECT_TRUE(haspal(dpixel(pareax1 - 4, pareay1 - 4), popframecol));
    EXPECT_TRUE(haspal(dpixel(pareax2 + 4, pareay2 + 4), popframecol));
    EXPECT_TRUE(haspal(dpixel(pareax1 - 3, pareay1 - 3), popbackcol));
    EXPECT_TRUE(haspal(dpixel(pareax1 + 2, pareay1 + 2), popbackcol));
    int ty = pareay2 - pareaygap - cy + 1;
    EXPECT_GT(count(pareax1, ty, pareax1 + 5 * cx - 1, ty + cy - 1, poptextcol), 0);
    EXPECT_EQ(count(pareax1 + 5 * cx, ty, pareax1 + 10 * cx, ty + cy - 1, poptextcol), 0);
    // The Ms under the popup are hidden; closing it brings them back.
    EXPECT_EQ(count(pareax1 - 4, pareay1 - 4, pareax2 + 4, pareay2 + 4, 12), 0);
    EXPECT_EQ(hg_restpop(), 1);
    EXPECT_GT(count(pareax1 - 4, pareay1 - 4, pareax2 + 4, pareay2 + 4, 12), 0);
    EXPECT_EQ(hg_wtextflag, 1);   // workspace text is still shown
    // Row 1 ends after half a line; row 0 runs to the last column.
    int half = wareax1 + (hg_twcols / 2) * cx;
    EXPECT_GT(count(half - cx, rowy(1), half - 1, rowy(1) + cy - 1, 12), 0);
    EXPECT_EQ(count(half + cx, rowy(1), wareax2, rowy(1) + cy - 1, 12), 0);   // italic overhang
    int last = wareax1 + (hg_twcols - 1) * cx;
    EXPECT_GT(count(last, rowy(0), last + cx - 1, rowy(0) + cy - 1, 12), 0);
    x.screenshot(grs.winid, "text_after_popup");
}

// The work area left in text mode when the graphics close: ending the text
// mode afterwards has no window to copy back to and does nothing.
TEST_F(XLayer, TextModeEndsWithTheGraphics)
{
    start();
    hg_clrwstext();
    hg_prtwstext(0, 0, "text");
    ASSERT_EQ(wtextmodeflag, 1);
    hg_term();
    EXPECT_EQ(wtextmodeflag, 0);
    EXPECT_EQ(hg_wtextflag, 0);
    hg_endwstext();
    grw_setbuffer(0);
    EXPECT_EQ(grs.bufdcnt, 0);
}

} // namespace
