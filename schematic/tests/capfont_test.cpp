// Vector text of the schematic: font elements written into the font file of
// a test program directory and read back (sound ones, damaged ones, failed
// loads leaving no font), the strokes of a fixed text in every quarter turn
// and mirror against a golden list, the readable turning, the bar and the
// gaps of missing characters, and the standard font drawn into a PNG.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/testdir.h"
#include "graphics/xtest/xvfbfix.h"
#include "layout/tests/loglvals.h"
#include "schematic/capfont.h"
#include "schematic/capkern.h"

using namespace schematic;

namespace {

struct Seg {
    double x1, y1, x2, y2;
};

bool near(const Seg &a, const Seg &b)
{
    return fabs(a.x1 - b.x1) < 1e-3 && fabs(a.y1 - b.y1) < 1e-3 && fabs(a.x2 - b.x2) < 1e-3 &&
           fabs(a.y2 - b.y2) < 1e-3;
}

std::ostream &operator<<(std::ostream &os, const Seg &s)
{
    return os << "{" << s.x1 << ", " << s.y1 << ", " << s.x2 << ", " << s.y2 << "}";
}

struct Lines {
    std::vector<Seg> segs;
    int stopat = -1;            // answer 1 at this line, -1 never
};

int collect(void *ctx, double x1, double y1, double x2, double y2)
{
    Lines *l = static_cast<Lines *>(ctx);
    l->segs.push_back(Seg{x1, y1, x2, y2});
    return static_cast<int>(l->segs.size()) == l->stopat;
}

std::vector<Seg> strokes(double x, double y, double angle, int mirror, double size,
                         const char *text, int *res = nullptr)
{
    Lines l;
    int r = c_vecttext(x, y, angle, mirror, size, text, collect, &l);
    if (res)
        *res = r;
    return l.segs;
}

// A glyph point in font units; `end` when its stroke ends there.
struct Pt {
    int x, y;
    bool end = false;
};
using Glyph = std::vector<Pt>;

// Values of a font element of count characters with the given glyphs.
Vals fontvals(int count, const std::vector<std::pair<int, Glyph>> &glyphs)
{
    Vals v{count};
    for (int c = 0; c < count; c++) {
        const Glyph *g = nullptr;
        for (const auto &e : glyphs)
            if (e.first == c)
                g = &e.second;
        v.push_back(g ? static_cast<int>(g->size()) : 0);
        if (g)
            for (const Pt &p : *g) {
                v.push_back(p.end ? ~p.x : p.x);
                v.push_back(p.y);
            }
    }
    return v;
}

// 'A': two strokes, the first ending at its third point; 'B': one line up to
// the top row of the cell.
const Glyph kA = {{0, 0}, {4, 8}, {8, 0, true}, {2, 4}, {6, 4, true}};
const Glyph kB = {{0, 10}, {3, 47}};

class FontTest : public ::testing::Test {
protected:
    TestDir dir;
    std::string fontfile;

    void SetUp() override
    {
        m_setfaillimit(-1);
        c_initcap();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        fontfile = dir.file(CAP_FONTFILE);
        store("std", fontvals(67, {{'A', kA}, {'B', kB}}));
        store("wide", fontvals(256, {{200, kB}, {255, kA}}));
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        ci_initfont();
        f_reset();
        vs_progdir[0] = '\0';
    }
    void store(const char *name, const Vals &vals)
    {
        int h = f_open(fontfile.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(storevals(h, CAP_FONTCLASS, name, vals), 0) << d_errstat;
        ASSERT_EQ(f_close(h), 0);
    }
    void expectnone()
    {
        EXPECT_EQ(fontcharcnt, 0);
        EXPECT_STREQ(fontname, "");
        EXPECT_EQ(fontbuffer, nullptr);
        EXPECT_TRUE(strokes(0, 0, 0, 0, 1, "AB").empty()) << "no font draws nothing";
    }
};

TEST_F(FontTest, ReadsGlyphsIntoTheirSlots)
{
    ASSERT_EQ(c_readfont("std"), 0) << d_errstat;
    EXPECT_EQ(fontcharcnt, 67);
    EXPECT_STREQ(fontname, "std");
    const unsigned char *a = fontbuffer + 'A' * CAP_FONTSLOT;
    const unsigned char want[] = {0x00, 0x80, 0x04, 0x88, 0x88, 0x80, 0x02, 0x84, 0x86, 0x84, 0, 0};
    EXPECT_EQ(memcmp(a, want, sizeof want), 0);
    for (int i = sizeof want; i < CAP_FONTSLOT; i++)
        EXPECT_EQ(a[i], 0) << i;
    // The loaded font is not read again: the file may be gone.
    f_reset();
    ASSERT_EQ(unlink(fontfile.c_str()), 0);
    EXPECT_EQ(c_readfont("std"), 0);
    EXPECT_EQ(fontcharcnt, 67);
}

TEST_F(FontTest, AnyFailureLeavesNoFontLoaded)
{
    Vals longglyph{2, 0, 33};
    for (int k = 0; k < 33; k++)
        longglyph.insert(longglyph.end(), {k, k});
    Vals cut = fontvals(3, {{1, kA}});
    cut.pop_back();
    store("many", fontvals(257, {}));
    store("none", {0});
    store("long", longglyph);
    store("neg", {2, 1, 3, 4, -2, 0});
    store("cut", cut);
    store("max", fontvals(256, {{0, Glyph(32, Pt{1, 1})}}));
    const struct {
        const char *name;
        int status;             // 0: loads
    } cases[] = {
        {"many", 6},            // 257 characters
        {"none", 6},
        {"long", 6},            // a character of 33 points
        {"neg", 6},
        {"cut", 131},           // the element ends before its last character
        {"nosuch", 128},
        {"max", 0},             // 256 characters, 32 points
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c_readfont("std"), 0);
        int r = c_readfont(c.name);
        if (c.status == 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(fontcharcnt, 256);
            EXPECT_STREQ(fontname, c.name);
            continue;
        }
        EXPECT_EQ(r, -1);
        EXPECT_EQ(d_errstat, c.status);
        expectnone();
    }
    ASSERT_EQ(c_readfont("std"), 0);
    TestDir empty;
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", empty.path.c_str());
    EXPECT_EQ(c_readfont("wide"), -1) << "no font file in the program directory";
    expectnone();
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    m_setfaillimit(0);
    EXPECT_EQ(c_readfont("std"), -1);
    m_setfaillimit(-1);
    expectnone();
}

TEST_F(FontTest, StrokesInEveryTurnAndMirror)
{
    ASSERT_EQ(c_readfont("std"), 0);
    // "?/AB" at (100, 200), one font unit per database unit: the strokes of
    // A, those of B one cell on, and the bar over both cells. Half and
    // three quarter turns read the right way up from the far corner of the
    // text's box.
    const struct {
        double angle;
        int mirror;
        std::vector<Seg> want;
    } cases[] = {
        {0, 0, {{100, 200, 104, 208}, {104, 208, 108, 200}, {102, 204, 106, 204},
                {132, 210, 135, 247}, {100, 247, 163, 247}}},
        {0, 1, {{100, 152, 104, 160}, {104, 160, 108, 152}, {102, 156, 106, 156},
                {132, 162, 135, 199}, {100, 199, 163, 199}}},
        {M_PI / 2, 0, {{100, 200, 92, 204}, {92, 204, 100, 208}, {96, 202, 96, 206},
                       {90, 232, 53, 235}, {53, 200, 53, 263}}},
        {M_PI / 2, 1, {{148, 200, 140, 204}, {140, 204, 148, 208}, {144, 202, 144, 206},
                       {138, 232, 101, 235}, {101, 200, 101, 263}}},
        {M_PI, 0, {{36, 152, 40, 160}, {40, 160, 44, 152}, {38, 156, 42, 156},
                   {68, 162, 71, 199}, {36, 199, 99, 199}}},
        {M_PI, 1, {{36, 200, 40, 208}, {40, 208, 44, 200}, {38, 204, 42, 204},
                   {68, 210, 71, 247}, {36, 247, 99, 247}}},
        {3 * M_PI / 2, 0, {{148, 136, 140, 140}, {140, 140, 148, 144}, {144, 138, 144, 142},
                           {138, 168, 101, 171}, {101, 136, 101, 199}}},
        {3 * M_PI / 2, 1, {{100, 136, 92, 140}, {92, 140, 100, 144}, {96, 138, 96, 142},
                           {90, 168, 53, 171}, {53, 136, 53, 199}}},
        {-M_PI / 2, 0, {{148, 136, 140, 140}, {140, 140, 148, 144}, {144, 138, 144, 142},
                        {138, 168, 101, 171}, {101, 136, 101, 199}}},
        {3 * M_PI / 4, 0, {{20.804, 211.314, 29.289, 214.142}, {29.289, 214.142, 26.461, 205.657},
                           {25.047, 212.728, 27.875, 209.899}, {50.503, 195.757, 78.787, 219.799},
                           {54.038, 244.548, 98.586, 200.000}}},
        {M_PI / 4, 1, {{133.941, 166.059, 131.113, 174.544}, {131.113, 174.544, 139.598, 171.716},
                       {132.527, 170.302, 135.355, 173.130}, {149.497, 195.757, 125.456, 224.042},
                       {100.707, 199.293, 145.255, 243.841}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " mirror " << c.mirror);
        std::vector<Seg> got = strokes(100, 200, c.angle, c.mirror, -0.5, "?/AB");
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_TRUE(near(got[i], c.want[i])) << i << ": " << got[i] << " " << c.want[i];
    }
}

TEST_F(FontTest, CodesIndexTheFontAsUnsignedBytes)
{
    ASSERT_EQ(c_readfont("std"), 0);
    // A code at or above the character count leaves an empty cell.
    std::vector<Seg> gap = strokes(0, 0, 0, 0, 0.5, "\xc8" "B");
    ASSERT_EQ(gap.size(), 1u);
    EXPECT_TRUE(near(gap[0], Seg{32, 10, 35, 47}));
    EXPECT_TRUE(strokes(0, 0, 0, 0, 0.5, "\xff\x80\x7f").empty());
    ASSERT_EQ(c_readfont("wide"), 0);
    std::vector<Seg> high = strokes(0, 0, 0, 0, 0.5, "A\xc8\xff");
    ASSERT_EQ(high.size(), 4u) << "200 and 255 have glyphs, 65 none";
    EXPECT_TRUE(near(high[0], Seg{32, 10, 35, 47}));
    EXPECT_TRUE(near(high[1], Seg{64, 0, 68, 8}));
    // "?" alone, "/" alone and a bar without characters draw nothing.
    for (const char *t : {"?", "/", "?/", ""})
        EXPECT_TRUE(strokes(0, 0, 0, 0, 1, t).empty()) << t;
    EXPECT_EQ(ci_textlen("?/A"), 1);
    EXPECT_EQ(ci_textlen("/AB"), 2);
    EXPECT_EQ(ci_textlen("?AB"), 2);
    EXPECT_EQ(ci_textlen("A?/"), 3);
}

TEST_F(FontTest, LineCallbackEndsTheText)
{
    ASSERT_EQ(c_readfont("std"), 0);
    for (int stop : {1, 3, 5}) {
        Lines l;
        l.stopat = stop;
        EXPECT_EQ(c_vecttext(0, 0, 0, 0, 1, "?/AB", collect, &l), -1);
        EXPECT_EQ(static_cast<int>(l.segs.size()), stop);
    }
    int r;
    strokes(0, 0, 0, 0, 1, "?/AB", &r);
    EXPECT_EQ(r, 0);
}

// The standard font of the program directory, a text in every quarter turn
// and mirror around one point, drawn into a raster kept as a PNG.
TEST(StandardFontText, DrawnInEveryDirectionIntoAPng)
{
    c_initcap();
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
    ASSERT_EQ(c_readfont("standard"), 0) << d_errstat;
    const int w = 640, h = 640;
    struct Raster {
        std::vector<unsigned char> ink;
        long outside = 0;
    } r;
    r.ink.assign(static_cast<size_t>(w) * h, 0);
    auto line = [](void *ctx, double x1, double y1, double x2, double y2) {
        Raster *r = static_cast<Raster *>(ctx);
        int n = static_cast<int>(ceil(fmax(fabs(x2 - x1), fabs(y2 - y1)))) + 1;
        for (int i = 0; i <= n; i++) {
            long x = lround(x1 + (x2 - x1) * i / n), y = lround(y1 + (y2 - y1) * i / n);
            if (x < 0 || x >= 640 || y < 0 || y >= 640)
                r->outside++;
            else
                r->ink[static_cast<size_t>(y) * 640 + x] = 1;
        }
        return 0;
    };
    for (int q = 0; q < 8; q++)
        ASSERT_EQ(c_vecttext(320, 320, q * M_PI / 4, q % 2, 0.75, "?/Kvb 42", line, &r), 0);
    EXPECT_EQ(r.outside, 0);
    long ink = 0;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3, 255);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (r.ink[static_cast<size_t>(y) * w + x]) {
                ink++;
                memset(&rgb[(static_cast<size_t>(h - 1 - y) * w + x) * 3], 0, 3);
            }
    EXPECT_GT(ink, 2000);
    EXPECT_NE(xt_artefactpng("schematic_text_turns", rgb.data(), w, h), "");
    ci_initfont();
    vs_progdir[0] = '\0';
}

} // namespace
