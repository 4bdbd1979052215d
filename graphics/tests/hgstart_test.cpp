// Graphics layer start-up on the memory raster: the frame setup element,
// the screen areas of both modes with the toolbar on each side, and their
// recomputation on resize.
#include "graphics/tests/hgtest.h"

namespace {

TEST(FrameSetup, ReadsTheElementAndFallsBackToDefaultsOnAnyDoubt)
{
    struct Case {
        const char *what;
        std::vector<int> vals;
        int ok, dialog, popback, sect3text, sect3back, winmenu;
    };
    const Case cases[] = {
        {"colours and pull-down", {9, 0, 5, 9, 11, 3, 10, 3, 14, 12, 3, 6, 16, 1, 0}, 0, 5, 3, 14, 6, 1},
        // Terminal colour id 5 is someone else's: skipped, no error.
        {"terminal colour", {9, 5, 13, 0}, 0, 2, 7, 7, 0, 0},
        // Sections above 9 are skipped.
        {"section 10", {10, 10, 1, 12, 12, 2, 10, 3, 4, 0}, 0, 2, 7, 4, 0, 0},
        // An unknown key throws away everything read before it.
        {"unknown key", {9, 0, 5, 16, 1, 11, 3, 0}, -1, 2, 7, 7, 0, 0},
        // An element ending without key 0.
        {"no end key", {9, 0, 5}, -1, 2, 7, 7, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgDir pd;
        ddb_handle f = f_open(pd.file("kprefs.dat").c_str(), 1);
        ASSERT_GE(f, 0);
        ASSERT_EQ(f_storestart(f, 401, "frmsetup", 1), 0);
        for (size_t i = 0; i < c.vals.size(); i++) {
            ASSERT_EQ(f_storeint(f, c.vals[i]), 0);
        }
        ASSERT_EQ(f_end(f), 0);
        ASSERT_EQ(f_close(f), 0);
        EXPECT_EQ(framesetup(), c.ok);
        EXPECT_EQ(dialogcol, c.dialog);
        EXPECT_EQ(popbackcol, c.popback);
        EXPECT_EQ(msectab[3].textcol, c.sect3text);
        EXPECT_EQ(msectab[3].backcol, c.sect3back);
        EXPECT_EQ(hg_winmenu, c.winmenu);
        EXPECT_EQ(wstextcol, 12);
    }
    hg_winmenu = 0;
    // No file at all: defaults.
    ProgDir none;
    EXPECT_EQ(framesetup(), -1);
    EXPECT_EQ(popframecol, 4);
    EXPECT_STREQ(hg_projrootname, "");
}

TEST(FrameSetup, ProjectRootAndTheShippedSetup)
{
    ProgDir pd;
    writeframe(pd, {14, 16, 0, 0}, "/work/projekt");
    EXPECT_EQ(framesetup(), 0);
    EXPECT_STREQ(hg_projrootname, "/work/projekt");
    EXPECT_EQ(hg_winmenu, 0);
    // The setup the build compiles into the program directory is readable.
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
    FILE *shipped = fopen(KVB_BIN_DIR "/kprefs.dat", "rb");
    if (shipped) {
        fclose(shipped);
        EXPECT_EQ(framesetup(), 0);
        EXPECT_EQ(hg_winmenu, 0);
    }
}

struct Rect {
    int x1, y1, x2, y2;
    bool operator==(const Rect &o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};
std::ostream &operator<<(std::ostream &os, const Rect &r)
{
    return os << "[" << r.x1 << "," << r.y1 << " .. " << r.x2 << "," << r.y2 << "]";
}

// 800 x 600 pixels, character cell 9 x 14.
TEST(ScreenAreas, BothModesWithTheToolbarOnEachSide)
{
    struct Case {
        int winmenu, side, tc, tr;
        Rect work, toolbar, menu, dialog;
        int tbcols, tbrows;
    };
    const Case cases[] = {
        // Side menus: menu column of 18 characters at the right.
        {0, 0, 0, 0, {4, 19, 630, 595}, {4, 0, 630, 0}, {634, 4, 795, 595}, {4, 4, 630, 17}, 0, 0},
        {0, 0, 5, 2, {4, 53, 630, 595}, {4, 21, 630, 49}, {634, 4, 795, 595}, {4, 4, 630, 17}, 69, 2},
        {0, 1, 10, 3, {4, 21, 536, 595}, {540, 21, 630, 595}, {634, 4, 795, 595}, {4, 4, 630, 17}, 10, 41},
        {0, 1, 0, 0, {4, 21, 630, 595}, {0, 0, 630, 595}, {634, 4, 795, 595}, {4, 4, 630, 17}, 0, 0},
        {0, 2, 5, 2, {4, 21, 630, 563}, {4, 567, 630, 595}, {634, 4, 795, 595}, {4, 4, 630, 17}, 69, 2},
        {0, 2, 0, 0, {4, 21, 630, 595}, {4, 0, 630, 595}, {634, 4, 795, 595}, {4, 4, 630, 17}, 0, 0},
        {0, 3, 10, 3, {98, 21, 630, 595}, {4, 21, 94, 595}, {634, 4, 795, 595}, {4, 4, 630, 17}, 10, 41},
        // Pull-down: status line above the dialog line, strips for the bars.
        {1, 0, 0, 0, {4, 52, 781, 595}, {4, 0, 795, 0}, {4, 19, 795, 32}, {4, 4, 795, 17}, 0, 0},
        {1, 0, 5, 2, {4, 84, 781, 595}, {4, 36, 795, 64}, {4, 19, 795, 32}, {4, 4, 795, 17}, 88, 2},
        {1, 1, 10, 3, {4, 52, 683, 595}, {705, 52, 795, 595}, {4, 19, 795, 32}, {4, 4, 795, 17}, 10, 38},
        {1, 2, 5, 2, {4, 52, 781, 563}, {4, 567, 795, 595}, {4, 19, 795, 32}, {4, 4, 795, 17}, 88, 2},
        {1, 3, 10, 3, {100, 52, 781, 595}, {4, 52, 94, 595}, {4, 19, 795, 32}, {4, 4, 795, 17}, 10, 38},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.winmenu << " side " << c.side << " "
                                          << c.tc << "x" << c.tr);
        MemLayer l;
        if (c.winmenu)
            writeframe(l.pd, {16, 1, 0});
        l.start();
        ASSERT_EQ(hg_winmenu, c.winmenu);
        ASSERT_EQ(hg_charxsize, 9);
        ASSERT_EQ(hg_charysize, 14);
        hg_tbatt = c.side;
        hg_tbcols = c.tc;
        hg_tbrows = c.tr;
        initwindim();
        EXPECT_EQ((Rect{wareax1, wareay1, wareax2, wareay2}), c.work);
        EXPECT_EQ((Rect{tareax1, tareay1, tareax2, tareay2}), c.toolbar);
        EXPECT_EQ((Rect{mareax1, mareay1, mareax2, mareay2}), c.menu);
        EXPECT_EQ((Rect{dareax1, dareay1, dareax2, dareay2}), c.dialog);
        EXPECT_EQ(hg_tbcols, c.tbcols);
        EXPECT_EQ(hg_tbrows, c.tbrows);
        EXPECT_EQ(wsxrange, c.work.x2 - c.work.x1 + 1);
        EXPECT_EQ(hg_twcols, wsxrange / 9);
        EXPECT_EQ(hg_twrows, wsyrange / 14);
        EXPECT_EQ(dcolrange, (c.dialog.x2 - c.dialog.x1 + 1) / 9);
        int inset = c.winmenu ? 10 : 4;
        EXPECT_EQ(hg_mtpcols, (wsxrange - 2 * inset) / 9);
        EXPECT_EQ(tareaygap, c.toolbar.y2 - (c.toolbar.y1 + hg_tbrows * 14));
        EXPECT_EQ(hg_winswcode(), c.winmenu ? 4 : 3);
    }
}

TEST(ScreenAreas, FramesScaleAndColoursOfTheModes)
{
    MemLayer l;
    l.start();
    // One pixel per millimetre and one unit per millimetre: base scale 1.
    EXPECT_DOUBLE_EQ(wsxdotsfl, 1);
    EXPECT_EQ(lpjxsqr, 707);
    EXPECT_EQ(lpjysqr, 707);
    EXPECT_EQ(coordminval, -16383);
    EXPECT_EQ(popbutbcol, popbackcol);
    EXPECT_EQ(dialogbcol, 0);
    mfullviewport();
    // Side menus without a toolbar: one frame round dialog line and work
    // area with a line between them, and the menu's frame.
    uint32_t seven = grs.colttab[7], zero = grs.colttab[0];
    EXPECT_EQ(vpixel(3, 300), seven);
    EXPECT_EQ(vpixel(3, 10), seven);
    EXPECT_EQ(vpixel(300, 18), seven);
    EXPECT_EQ(vpixel(300, 3), seven);
    EXPECT_EQ(vpixel(633, 300), seven);
    EXPECT_EQ(vpixel(300, 300), zero);

    MemLayer p;
    writeframe(p.pd, {16, 1, 0});
    p.start();
    EXPECT_EQ(popbackcol, 18);
    EXPECT_EQ(dialogcol, 19);
    EXPECT_EQ(winframex, 4);
    mfullviewport();
    EXPECT_EQ(vpixel(3, 300), grs.colttab[7]);           // work area outline
    EXPECT_EQ(vpixel(300, 10), grs.colttab[18]);         // dialog line
    EXPECT_EQ(vpixel(300, 25), grs.colttab[18]);         // status line
}

TEST(ScreenAreas, ResizeRecomputesAreasAndKeepsCentreAndZoom)
{
    MemLayer l;
    l.start();
    hg_defzoom(2);
    hg_defwindow(100, 50);
    double w0 = hg_wux - hg_wlx;
    // The window shrinks to 700 x 500.
    grs.winxsize = grs.windxsize = 700;
    grs.winysize = grs.windysize = 500;
    hg_resize();
    EXPECT_EQ(mareax2, 695);
    EXPECT_EQ(wareay2, 495);
    EXPECT_EQ(wareax2, 695 - 161 - 4);
    EXPECT_DOUBLE_EQ(wzoom, 2);
    EXPECT_DOUBLE_EQ((hg_wlx + hg_wux) / 2, 100);
    EXPECT_DOUBLE_EQ((hg_wly + hg_wuy) / 2, 50);
    EXPECT_LT(hg_wux - hg_wlx, w0);
    EXPECT_EQ(l.win.menuredraws, 1);

    // Toolbar choices keep their distance below the toolbar's top edge.
    hg_tbatt = 2;
    hg_tbcols = 5;
    hg_tbrows = 2;
    initwindim();
    hg_popsetarea(1);
    ASSERT_EQ(hg_defpopareachoice(0, 0, 1, 3, "t"), 0);
    int top = tareay2 - tareay1 - tselitl[0].y2;
    hg_tbrows = 4;
    initwindim();
    EXPECT_EQ(tareay2 - tareay1 - tselitl[0].y2, top);
    hg_popsetarea(0);
}

} // namespace
