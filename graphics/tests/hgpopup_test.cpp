// Popups, choices, the dialog line, workspace text and the toolbar on the
// memory raster (800 x 600 side-menu window, character cell 9 x 14: work
// area 4..630 x 19..595, 69 x 41 text cells).
#include "graphics/tests/hgtest.h"

#include <string>

namespace {

struct Popup : ::testing::Test {
    MemLayer l;
    void SetUp() override { l.start(); }
    // Pixels of a rectangle of the current viewport with the colour.
    int count(int x1, int y1, int x2, int y2, int col)
    {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                n += vpixel(x, y) == grs.colttab[col];
        return n;
    }
};

TEST_F(Popup, BoxIsClampedAndShrunkToItsText)
{
    hg_showpop(0.6, -0.5, 0.4, 2);
    EXPECT_DOUBLE_EQ(wpopxl, 0.6);
    EXPECT_DOUBLE_EQ(wpopxu, 0.6);   // raised to xl: zero width
    EXPECT_DOUBLE_EQ(wpopyl, 0);
    EXPECT_DOUBLE_EQ(wpopyu, 1);
    EXPECT_EQ(pareax1, pareax2);
    EXPECT_EQ(pareay1, 23);
    EXPECT_EQ(pareay2, 591);
    EXPECT_EQ(hg_restpop(), 1);

    hg_twcols = 100;
    double xl, yl, xu, yu;
    hg_calcpopdim(0.2, 0.1, 0.8, 0.9, 10, 0, &xl, &yl, &xu, &yu);
    EXPECT_NEAR(xu - xl, 0.11, 1e-12);
    EXPECT_NEAR((xl + xu) / 2, 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(yl, 0.1);   // rows 0: that axis unchanged
    EXPECT_DOUBLE_EQ(yu, 0.9);
    hg_calcpopdim(0.5, 0, 0.55, 1, 10, 0, &xl, &yl, &xu, &yu);
    EXPECT_DOUBLE_EQ(xl, 0.5);   // already smaller
    EXPECT_DOUBLE_EQ(xu, 0.55);
}

TEST_F(Popup, OpensFramedAndRestoresTheScreenBelow)
{
    hg_wsrect(-1e6, -1e6, 1e6, 1e6, 3, 0);
    auto before = windowpixels();
    EXPECT_EQ(hg_restpop(), 1);   // none open
    hg_showpop(0.25, 0.25, 0.75, 0.75);
    EXPECT_EQ(hg_wtextflag, 1);
    mworkviewport();
    int x1 = pareax1 - 4 - wareax1, y1 = pareay1 - 4 - wareay1;
    int x2 = pareax2 + 4 - wareax1, y2 = pareay2 + 4 - wareay1;
    EXPECT_EQ(vpixel(x1, y1), grs.colttab[popframecol]);
    EXPECT_EQ(vpixel(x2, (y1 + y2) / 2), grs.colttab[popframecol]);
    EXPECT_EQ(vpixel(x1 + 1, y1 + 1), grs.colttab[popbackcol]);
    EXPECT_EQ(vpixel(x1 - 1, y1), grs.colttab[3]);
    // Shown again at the same place: still one saved background.
    hg_showpop(0.25, 0.25, 0.75, 0.75);
    EXPECT_EQ(grs.pareacnt, 1);
    hg_prtpoptext(0, 0, "Liste");
    EXPECT_EQ(hg_restpop(), 1);
    EXPECT_EQ(hg_wtextflag, 0);
    EXPECT_EQ(grs.pareacnt, 0);
    EXPECT_EQ(grs.bufdcnt, 0);
    EXPECT_TRUE(windowpixels() == before);
}

TEST_F(Popup, ChoicesNewestOnTopAndTheWholeAreaAsOne)
{
    hg_showpop(0, 0, 1, 1);
    ASSERT_EQ(hg_tprows, 40);
    gr_reclog(1);
    EXPECT_EQ(hg_prtpopchoice(2, 3, "Alt", "old"), 0);
    // At column 3 of the popup, on the bottom edge of row 2 (less the
    // font's descent below the baseline).
    char want[64];
    snprintf(want, sizeof want, "%d %d Alt", pareax1 + 27,
             600 - 1 - (pareay1 + (40 - 2 - 1) * 14 + 2));
    EXPECT_EQ(printed(), std::vector<std::string>{want});
    EXPECT_EQ(hg_defpopareachoice(2, 4, 3, 8, "new"), 0);
    EXPECT_EQ(hg_defpopareachoice(5, 5, 6, 6, nullptr), 0);   // no answer: not stored
    EXPECT_EQ(selitn, 2);
    int y = (40 - 2 - 1) * 14 + 3;
    EXPECT_STREQ(findselitem(3 * 9 + 1, y), "old");
    EXPECT_STREQ(findselitem(4 * 9 + 1, y), "new");
    EXPECT_EQ(findselitem(9 * 9, y), nullptr);
    // The choice's cells are closed: its last pixel column still answers.
    EXPECT_STREQ(findselitem(6 * 9 - 1, y), "new");
    EXPECT_STREQ(findselitem(3 * 9, y), "old");

    EXPECT_EQ(hg_setmousetext("klick"), 0);
    EXPECT_EQ(selitn, 1);
    EXPECT_STREQ(findselitem(0, 0), "klick");
    EXPECT_STREQ(findselitem(pareax2 - pareax1, pareay2 - pareay1), "klick");
    EXPECT_EQ(findselitem(pareax2 - pareax1 + 1, 0), nullptr);
    hg_restpop();
}

TEST_F(Popup, CrossedColourBarAndFrame)
{
    hg_showpop(0, 0, 1, 1);
    mpopviewport();
    hg_drawpopcolbar(2, 2, 3, 5, -8);
    // Cells 2..5 x rows 2..3: pixels 18..53 x 504..531.
    EXPECT_EQ(vpixel(18, 504), grs.colttab[15]);   // outline: background is not 15
    EXPECT_EQ(vpixel(53, 531), grs.colttab[15]);
    EXPECT_EQ(vpixel(25, 520), grs.colttab[7]);
    EXPECT_EQ(vpixel(19, 505), grs.colttab[0]);    // diagonals black on colour 7
    EXPECT_EQ(vpixel(19, 530), grs.colttab[0]);
    EXPECT_EQ(vpixel(52, 505), grs.colttab[0]);
    hg_drawpopcolbar(6, 2, 6, 5, -2);               // colour 1: white diagonals
    EXPECT_EQ(vpixel(19, 463), grs.colttab[15]);
    hg_drawpopframe(10, 1, 11, 3, -1);
    EXPECT_EQ(vpixel(9, 392), grs.colttab[15]);
    EXPECT_EQ(vpixel(35, 419), grs.colttab[15]);
    EXPECT_EQ(vpixel(10, 400), grs.colttab[popbackcol]);
    hg_restpop();
}

TEST_F(Popup, ClipAreaAndPolygonsInTextCells)
{
    hg_showpop(0, 0, 1, 1);
    hg_defpopcliparea(1, 2, 3, 5, 10);
    EXPECT_EQ(pxoff, 27);
    EXPECT_EQ(pxdim, 90 - 27 + 1);
    EXPECT_EQ(pyoff, 28);
    EXPECT_EQ(pydim, 42);
    EXPECT_EQ(wpopareavpy, 40 * 14 - 28 - 42);
    // A polygon is turned upside down in the caller's array, arcs change
    // their direction, and it lands relative to the clip area.
    PolyLog log;
    lay_poly_point p[3] = {{3, 3, 0}, {4, 3, GR_CENTRECCW}, {5, 3, 0}};
    hg_drawpoppoly(p, 3, 2, 15, 0);
    EXPECT_FLOAT_EQ(p[0].y, 37);
    EXPECT_EQ(p[1].kind, GR_CENTRECW);
    ASSERT_EQ(log.polys().size(), 1u);
    EXPECT_EQ(log.polys()[0].pts[0].x, 27 - 27);
    EXPECT_EQ(log.polys()[0].pts[0].y, 37 * 14 - wpopareavpy);
    hg_defpopcliparea(0, 0, 0, 0, 0);
    EXPECT_EQ(wpopareavpy, 0);
    EXPECT_EQ(piareaflag, 0);
    hg_restpop();
}

TEST_F(Popup, DialogLineKeepsEightyPrintableCharacters)
{
    gr_reclog(1);
    hg_prtdialog("a\tb");
    EXPECT_STREQ(dialtext, "a b");
    std::string hundred(100, 'x');
    hg_prtdialog(hundred.c_str());
    EXPECT_EQ(strlen(dialtext), 80u);
    EXPECT_EQ(printed(), (std::vector<std::string>{"4 593 a b", "4 593 " + std::string(80, 'x')}));
    hg_clrdialog();
    EXPECT_STREQ(dialtext, "");
    EXPECT_TRUE(printed().empty());
    hg_prtdialog("Meldung");
    resttext();
    EXPECT_EQ(printed().size(), 2u);
}

TEST_F(Popup, TerminalTextWrapsAndPages)
{
    ASSERT_EQ(hg_twcols, 69);
    ASSERT_EQ(hg_twrows, 41);
    hg_clrwstext();
    EXPECT_EQ(grs.bufdcnt, 1);
    std::string line(69, 'A');
    gr_reclog(1);
    hg_prtwstermstr((line + "\nB").c_str());
    // The full line wrapped before the line feed: one empty row between.
    EXPECT_EQ(wtextrow, 2);
    EXPECT_EQ(wtextcol, 1);
    auto t = printed();
    ASSERT_EQ(t.size(), 70u);
    int ax, ay, lx, ly, bx, by;
    ASSERT_EQ(sscanf(t[0].c_str(), "%d %d", &ax, &ay), 2);
    ASSERT_EQ(sscanf(t[68].c_str(), "%d %d", &lx, &ly), 2);
    ASSERT_EQ(sscanf(t[69].c_str(), "%d %d B", &bx, &by), 2);
    EXPECT_EQ(ax, wareax1);
    EXPECT_EQ(lx, wareax1 + 68 * 9);
    EXPECT_EQ(ly, ay);
    EXPECT_EQ(bx, wareax1);
    EXPECT_EQ(by, ay + 2 * 14);
    hg_prtwstermstr("\r\tC\bD");
    EXPECT_EQ(wtextcol, 9);
    EXPECT_EQ(printed(), (std::vector<std::string>{std::to_string(wareax1 + 72) + " " +
                                                       std::to_string(by) + " C",
                                                   std::to_string(wareax1 + 72) + " " +
                                                       std::to_string(by) + " D"}));
    std::string page;
    for (int i = 0; i < 39; i++)
        page += "x\n";
    hg_prtwstermstr(page.c_str());
    EXPECT_EQ(l.win.waitkeys, 1);
    EXPECT_EQ(wtextrow, 0);
    // Leaving text output: the next resize check releases the buffer.
    hg_wtextflag = 0;
    hg_testresize();
    EXPECT_EQ(wtextmodeflag, 0);
    EXPECT_EQ(grs.bufdcnt, 0);
}

TEST_F(Popup, ToolbarTargetAndClear)
{
    hg_tbatt = 0;
    hg_tbcols = 5;
    hg_tbrows = 2;
    initwindim();
    mprepscreen();
    hg_popsetarea(1);
    EXPECT_EQ(wpopareacols, 69);
    hg_drawpopcolchoice(0, 0, 0, 1, 12, "tb");
    EXPECT_EQ(tselitn, 1);
    EXPECT_STREQ(findtselitem(5, 2 * 14 - 1), "tb");
    // What is drawn into the toolbar comes back after the frames are redrawn.
    mprepscreen();
    hg_popsetarea(1);
    mpopviewport();
    EXPECT_EQ(vpixel(5, 20), grs.colttab[12]);
    hg_clrtoolbar(0);
    EXPECT_EQ(tselitn, 0);
    mprepscreen();
    hg_popsetarea(1);
    mpopviewport();
    EXPECT_EQ(vpixel(5, 20), grs.colttab[7]);
    hg_popsetarea(0);
}

} // namespace
