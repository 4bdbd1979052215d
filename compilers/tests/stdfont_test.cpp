// The standard font that the build compiles into the program directory:
// it loads through the layout font reader, covers printable ASCII and the
// German letters within the cell, and draws a text whose glyphs are all
// there and all different (the raster is kept as a PNG artefact).
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/filesys.h"
#include "graphics/xtest/xvfbfix.h"
#include "layout/layfont.h"
#include "layout/laykern.h"

namespace {

// Raster of the text: one pixel per database unit, y upwards from the
// bottom row.
const int kScale = 1;           // text size: one font unit is 2 pixels
const int kMargin = 8;
std::vector<unsigned char> g_ink;
int g_w, g_h;

void plot(int x, int y)
{
    if (x >= 0 && x < g_w && y >= 0 && y < g_h)
        g_ink[static_cast<size_t>(y) * g_w + x] = 1;
}

int drawline(double x1, double y1, double x2, double y2)
{
    double dx = x2 - x1, dy = y2 - y1;
    int n = static_cast<int>(ceil(fmax(fabs(dx), fabs(dy)))) + 1;
    for (int i = 0; i <= n; i++) {
        double t = static_cast<double>(i) / n;
        plot(static_cast<int>(lround(x1 + t * dx)) + kMargin,
             static_cast<int>(lround(y1 + t * dy)) + kMargin);
    }
    return 0;
}

struct StandardFont : testing::Test {
    void SetUp() override
    {
        li_initfont();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
    }
    void TearDown() override
    {
        li_initfont();
        vs_progdir[0] = '\0';
    }
};

TEST_F(StandardFont, CoversItsCharactersWithinTheCell)
{
    ASSERT_EQ(l_readfont("standard"), 0) << d_errstat;
    EXPECT_EQ(fontcharcnt, 253) << "the highest character is u umlaut (252)";
    std::vector<int> codes;
    for (int c = 33; c < 127; c++)
        codes.push_back(c);
    codes.insert(codes.end(), {196, 214, 220, 223, 228, 246, 252});
    for (int c : codes) {
        SCOPED_TRACE(c);
        const unsigned char *g = fontbuffer + LAY_FONTSLOT * c;
        int n = 0;
        while (n < LAY_FONTMAXPT && (g[2 * n + 1] & LAY_FONTVALID))
            n++;
        ASSERT_GE(n, 2) << "a glyph needs a stroke";
        for (int i = 0; i < n; i++) {
            EXPECT_LT(g[2 * i] & LAY_FONTCOORD, LAY_FONTCELLW);
            EXPECT_LT(g[2 * i + 1] & LAY_FONTCOORD, LAY_FONTCELLH);
        }
        EXPECT_TRUE(g[2 * (n - 1)] & LAY_FONTPENUP) << "the last point ends its stroke";
    }
    const unsigned char *space = fontbuffer + LAY_FONTSLOT * 32;
    EXPECT_EQ(space[1] & LAY_FONTVALID, 0) << "the blank has no strokes";
}

TEST_F(StandardFont, DrawsDistinctGlyphs)
{
    ASSERT_EQ(l_readfont("standard"), 0) << d_errstat;
    const char text[] = "AB@\xc4g";    // the A umlaut in ISO 8859-1
    const int len = static_cast<int>(strlen(text));
    const int cellw = 2 * kScale * LAY_FONTCELLW, cellh = 2 * kScale * LAY_FONTCELLH;
    g_w = len * cellw + 2 * kMargin;
    g_h = cellh + 2 * kMargin;
    g_ink.assign(static_cast<size_t>(g_w) * g_h, 0);
    ASSERT_EQ(l_vecttext(0, 0, 0, 0, kScale, 1, 0, text, drawline), 0);

    // Black strokes on white, rows from the top.
    std::vector<unsigned char> rgb(static_cast<size_t>(g_w) * g_h * 3, 255);
    for (int y = 0; y < g_h; y++)
        for (int x = 0; x < g_w; x++)
            if (g_ink[static_cast<size_t>(y) * g_w + x])
                memset(&rgb[(static_cast<size_t>(g_h - 1 - y) * g_w + x) * 3], 0, 3);
    EXPECT_NE(xt_artefactpng("ab_at_aumlaut_g", rgb.data(), g_w, g_h), "");

    std::vector<std::vector<unsigned char>> boxes;
    for (int i = 0; i < len; i++) {
        std::vector<unsigned char> box;
        int ink = 0;
        for (int y = 0; y < cellh; y++)
            for (int x = 0; x < cellw; x++) {
                unsigned char v = g_ink[static_cast<size_t>(y + kMargin) * g_w + x + kMargin +
                                        i * cellw];
                box.push_back(v);
                ink += v;
            }
        EXPECT_GT(ink, 20) << "glyph " << i << " of the text holds no ink";
        for (int j = 0; j < i; j++)
            EXPECT_NE(box, boxes[j]) << "glyphs " << j << " and " << i << " are equal";
        boxes.push_back(box);
    }
    // Nothing is drawn outside the cells.
    int outside = 0;
    for (int y = 0; y < g_h; y++)
        for (int x = 0; x < g_w; x++)
            if (g_ink[static_cast<size_t>(y) * g_w + x] &&
                (x < kMargin || x >= kMargin + len * cellw || y < kMargin ||
                 y >= kMargin + cellh))
                outside++;
    EXPECT_EQ(outside, 0);
}

} // namespace
