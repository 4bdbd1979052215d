// Vector font: loading font elements written by hand into the font file of a
// test program directory, and the strokes of texts in every direction,
// mirror and flip mode against a table worked out by hand from the font
// geometry.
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
#include "layout/layfont.h"
#include "layout/laykern.h"
#include "layout/tests/loglvals.h"

namespace {

struct Seg {
    double x1, y1, x2, y2;
    bool operator==(const Seg &o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

void PrintTo(const Seg &s, std::ostream *os)
{
    *os << "{" << s.x1 << ", " << s.y1 << ", " << s.x2 << ", " << s.y2 << "}";
}

std::vector<Seg> g_segs;
int g_stopafter = -1;           // callback answers 1 at this call, -1 never

int collect(double x1, double y1, double x2, double y2)
{
    g_segs.push_back(Seg{x1, y1, x2, y2});
    return static_cast<int>(g_segs.size()) == g_stopafter ? 1 : 0;
}

std::vector<Seg> strokes(double x, double y, double angle, int mirror, double size, int truerend,
                         int flipmode, const char *text, int *result = nullptr)
{
    g_segs.clear();
    int r = l_vecttext(x, y, angle, mirror, size, truerend, flipmode, text, collect);
    if (result)
        *result = r;
    return g_segs;
}

// A glyph point: x, y in font units, `last` when the stroke ends there.
struct Pt {
    int x, y;
    bool last = false;
};
using Glyph = std::vector<Pt>;

// Values of a font element with `count` characters; codes without a glyph
// in `glyphs` get none.
Vals fontvals(int count, const std::vector<std::pair<int, Glyph>> &glyphs)
{
    Vals v{count};
    for (int c = 0; c < count; c++) {
        const Glyph *g = nullptr;
        for (const auto &e : glyphs)
            if (e.first == c)
                g = &e.second;
        v.push_back(g ? static_cast<int>(g->size()) : 0);
        if (g) {
            for (const Pt &p : *g) {
                v.push_back(p.last ? ~p.x : p.x);
                v.push_back(p.y);
            }
        }
    }
    return v;
}

// 'A': two strokes, the first ending at its third point; 'B': one stroke
// reaching the top row 47. 'C' (67) and above have no glyph.
const Glyph kGlyphA = {{0, 0}, {4, 8}, {8, 0, true}, {2, 4}, {6, 4}};
const Glyph kGlyphB = {{0, 10}, {3, 47}};

class FontTest : public ::testing::Test {
protected:
    TestDir dir;
    std::string fontfile;

    void SetUp() override
    {
        m_setfaillimit(-1);
        li_initfont();
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        fontfile = dir.file(LAY_FONTFILE);
        store("std", fontvals(67, {{'A', kGlyphA}, {'B', kGlyphB}}));
    }
    void TearDown() override
    {
        m_setfaillimit(-1);
        li_initfont();
        f_reset();
        vs_progdir[0] = '\0';
    }
    // Stores font element `name` with these values (replacing it).
    void store(const char *name, const Vals &vals)
    {
        int h = f_open(fontfile.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(storevals(h, LAY_FONTCLASS, name, vals), 0) << d_errstat;
        ASSERT_EQ(f_close(h), 0);
    }
    // The loaded font is "std" with its glyphs whole.
    void expectstd()
    {
        EXPECT_STREQ(fontname, "std");
        EXPECT_EQ(fontcharcnt, 67);
        EXPECT_EQ(strokes(0, 0, 0, 0, 0.5, 1, 0, "A").size(), 3u);
    }
};

} // namespace

// Text "AB" at (1000, 2000), size 0.5 (one font unit = one database unit,
// width 64, cell height 48). Segments in order: the two strokes of 'A' (its
// first stroke drawn as two lines), then 'B'.
TEST_F(FontTest, StrokesInEveryQuarterTurnMirrorAndFlipMode)
{
    ASSERT_EQ(l_readfont("std"), 0) << d_errstat;
    const struct {
        int deg, mirror, truerend, flip;
        std::vector<Seg> segs;
    } cases[] = {
        // deg mir true flip
        {  0, 0, 1, 0, {{1000, 2000, 1004, 2008}, {1004, 2008, 1008, 2000}, {1002, 2004, 1006, 2004}, {1032, 2010, 1035, 2047}}},
        {  0, 1, 1, 0, {{1000, 1999, 1004, 1991}, {1004, 1991, 1008, 1999}, {1002, 1995, 1006, 1995}, {1032, 1989, 1035, 1952}}},
        {  0, 1, 1, 1, {{1000, 1952, 1004, 1960}, {1004, 1960, 1008, 1952}, {1002, 1956, 1006, 1956}, {1032, 1962, 1035, 1999}}},
        {  0, 0, 1, 2, {{1063, 2000, 1059, 2008}, {1059, 2008, 1055, 2000}, {1061, 2004, 1057, 2004}, {1031, 2010, 1028, 2047}}},
        {  0, 0, 0, 0, {{1000, 2000, 1004, 2008}, {1004, 2008, 1008, 2000}, {1002, 2004, 1006, 2004}, {1032, 2010, 1035, 2047}}},
        {  0, 1, 0, 0, {{1000, 1952, 1004, 1960}, {1004, 1960, 1008, 1952}, {1002, 1956, 1006, 1956}, {1032, 1962, 1035, 1999}}},
        {  0, 0, 0, 1, {{1000, 2047, 1004, 2039}, {1004, 2039, 1008, 2047}, {1002, 2043, 1006, 2043}, {1032, 2037, 1035, 2000}}},
        {  0, 0, 0, 2, {{1063, 2000, 1059, 2008}, {1059, 2008, 1055, 2000}, {1061, 2004, 1057, 2004}, {1031, 2010, 1028, 2047}}},
        { 90, 0, 1, 0, {{1000, 2000, 992, 2004}, {992, 2004, 1000, 2008}, {996, 2002, 996, 2006}, {990, 2032, 953, 2035}}},
        { 90, 1, 1, 0, {{1001, 2000, 1009, 2004}, {1009, 2004, 1001, 2008}, {1005, 2002, 1005, 2006}, {1011, 2032, 1048, 2035}}},
        { 90, 1, 1, 1, {{1048, 2000, 1040, 2004}, {1040, 2004, 1048, 2008}, {1044, 2002, 1044, 2006}, {1038, 2032, 1001, 2035}}},
        { 90, 0, 1, 2, {{1000, 2063, 992, 2059}, {992, 2059, 1000, 2055}, {996, 2061, 996, 2057}, {990, 2031, 953, 2028}}},
        // a quarter turn left reads upward: kept in mode 0, turned in 1 and 2
        { 90, 0, 0, 0, {{1000, 2000, 992, 2004}, {992, 2004, 1000, 2008}, {996, 2002, 996, 2006}, {990, 2032, 953, 2035}}},
        { 90, 1, 0, 0, {{1048, 2000, 1040, 2004}, {1040, 2004, 1048, 2008}, {1044, 2002, 1044, 2006}, {1038, 2032, 1001, 2035}}},
        { 90, 0, 0, 1, {{999, 2064, 991, 2060}, {991, 2060, 999, 2056}, {995, 2062, 995, 2058}, {989, 2032, 952, 2029}}},
        { 90, 0, 0, 2, {{952, 2001, 960, 2005}, {960, 2005, 952, 2009}, {956, 2003, 956, 2007}, {962, 2033, 999, 2036}}},
        {180, 0, 1, 0, {{1000, 2000, 996, 1992}, {996, 1992, 992, 2000}, {998, 1996, 994, 1996}, {968, 1990, 965, 1953}}},
        {180, 1, 1, 0, {{1000, 2001, 996, 2009}, {996, 2009, 992, 2001}, {998, 2005, 994, 2005}, {968, 2011, 965, 2048}}},
        {180, 1, 1, 1, {{1000, 2048, 996, 2040}, {996, 2040, 992, 2048}, {998, 2044, 994, 2044}, {968, 2038, 965, 2001}}},
        {180, 0, 1, 2, {{937, 2000, 941, 1992}, {941, 1992, 945, 2000}, {939, 1996, 943, 1996}, {969, 1990, 972, 1953}}},
        // upside down: drawn as at 0 degrees from the far corner of the box
        {180, 0, 0, 0, {{936, 1952, 940, 1960}, {940, 1960, 944, 1952}, {938, 1956, 942, 1956}, {968, 1962, 971, 1999}}},
        {180, 1, 0, 0, {{936, 2000, 940, 2008}, {940, 2008, 944, 2000}, {938, 2004, 942, 2004}, {968, 2010, 971, 2047}}},
        {180, 0, 0, 1, {{936, 1999, 940, 1991}, {940, 1991, 944, 1999}, {938, 1995, 942, 1995}, {968, 1989, 971, 1952}}},
        {180, 0, 0, 2, {{999, 1952, 995, 1960}, {995, 1960, 991, 1952}, {997, 1956, 993, 1956}, {967, 1962, 964, 1999}}},
        {270, 0, 1, 0, {{1000, 2000, 1008, 1996}, {1008, 1996, 1000, 1992}, {1004, 1998, 1004, 1994}, {1010, 1968, 1047, 1965}}},
        {270, 1, 1, 0, {{999, 2000, 991, 1996}, {991, 1996, 999, 1992}, {995, 1998, 995, 1994}, {989, 1968, 952, 1965}}},
        {270, 1, 1, 1, {{952, 2000, 960, 1996}, {960, 1996, 952, 1992}, {956, 1998, 956, 1994}, {962, 1968, 999, 1965}}},
        {270, 0, 1, 2, {{1000, 1937, 1008, 1941}, {1008, 1941, 1000, 1945}, {1004, 1939, 1004, 1943}, {1010, 1969, 1047, 1972}}},
        // a quarter turn right reads downward: turned in mode 0 only
        {270, 0, 0, 0, {{1048, 1936, 1040, 1940}, {1040, 1940, 1048, 1944}, {1044, 1938, 1044, 1942}, {1038, 1968, 1001, 1971}}},
        {270, 1, 0, 0, {{1000, 1936, 992, 1940}, {992, 1940, 1000, 1944}, {996, 1938, 996, 1942}, {990, 1968, 953, 1971}}},
        {270, 0, 0, 1, {{1047, 2000, 1039, 1996}, {1039, 1996, 1047, 1992}, {1043, 1998, 1043, 1994}, {1037, 1968, 1000, 1965}}},
        {270, 0, 0, 2, {{1000, 1937, 1008, 1941}, {1008, 1941, 1000, 1945}, {1004, 1939, 1004, 1943}, {1010, 1969, 1047, 1972}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.deg << " deg, mirror " << c.mirror << ", true "
                                          << c.truerend << ", flip " << c.flip);
        int r = -2;
        EXPECT_EQ(strokes(1000, 2000, c.deg * M_PI / 180, c.mirror, 0.5, c.truerend, c.flip, "AB", &r),
                  c.segs);
        EXPECT_EQ(r, 0);
        // A negative size draws alike; a full turn more is the same angle.
        EXPECT_EQ(strokes(1000, 2000, c.deg * M_PI / 180 - 2 * M_PI, c.mirror, -0.5, c.truerend,
                          c.flip, "AB"),
                  c.segs);
    }
}

// Any other angle: the text at 0 degrees turned about its origin; readable
// rendering turns it when its direction points left.
TEST_F(FontTest, OtherAnglesRotateTheQuarterTurnStrokes)
{
    ASSERT_EQ(l_readfont("std"), 0);
    auto rotated = [](const std::vector<Seg> &in, double ox, double oy, double a) {
        std::vector<Seg> out;
        double s = sin(a), c = cos(a);
        auto rot = [&](double x, double y, double *rx, double *ry) {
            *rx = ox + (x - ox) * c - (y - oy) * s;
            *ry = oy + (x - ox) * s + (y - oy) * c;
        };
        for (const Seg &g : in) {
            Seg r;
            rot(g.x1, g.y1, &r.x1, &r.y1);
            rot(g.x2, g.y2, &r.x2, &r.y2);
            out.push_back(r);
        }
        return out;
    };
    auto near = [](const std::vector<Seg> &a, const std::vector<Seg> &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (fabs(a[i].x1 - b[i].x1) > 1e-9 || fabs(a[i].y1 - b[i].y1) > 1e-9 ||
                fabs(a[i].x2 - b[i].x2) > 1e-9 || fabs(a[i].y2 - b[i].y2) > 1e-9)
                return false;
        return true;
    };
    for (int mirror : {0, 1})
        for (double deg : {30.0, 89.0, -60.0}) {
            SCOPED_TRACE(::testing::Message() << deg << " deg, mirror " << mirror);
            double a = deg * M_PI / 180;
            std::vector<Seg> flat = strokes(100, 200, 0, mirror, 1.5, 1, 0, "AB");
            EXPECT_TRUE(near(strokes(100, 200, a, mirror, 1.5, 1, 0, "AB"), rotated(flat, 100, 200, a)));
            // Pointing right, readable rendering only keeps mirrored glyphs
            // upright; pointing left (the half turn added) the text is read
            // from the far corner of its box.
            std::vector<Seg> upright = strokes(100, 200, 0, mirror, 1.5, 0, 0, "AB");
            EXPECT_TRUE(near(strokes(100, 200, a, mirror, 1.5, 0, 0, "AB"),
                             rotated(upright, 100, 200, a)));
            std::vector<Seg> left = strokes(100, 200, a + M_PI, mirror, 1.5, 0, 0, "AB");
            // Box of "AB" at size 1.5: 64 x 48 font units of 3 units each.
            double bx = 64 * 3.0, by = 48 * 3.0;
            double c = cos(a + M_PI), s = sin(a + M_PI);
            double fx = 100 + bx * c - by * s, fy = 200 + bx * s + by * c;
            if (mirror) {                       // the box hangs below the origin
                fx += 48 * 3.0 * s;
                fy -= 48 * 3.0 * c;
            }
            // Turned, the glyphs stand upright again, unflipped.
            EXPECT_TRUE(near(left, strokes(fx, fy, a, 0, 1.5, 1, 0, "AB")));
        }
}

TEST_F(FontTest, MissingGlyphsKeepTheirPlaceAndTheCallbackCanStop)
{
    // Without a font nothing is drawn.
    EXPECT_TRUE(strokes(0, 0, 0, 0, 0.5, 1, 0, "AB").empty());
    ASSERT_EQ(l_readfont("std"), 0);
    // 'C' and a code above 127 have no glyph; the second 'A' stands third.
    std::vector<Seg> gap = strokes(0, 0, 0, 0, 0.5, 1, 0, "AC\xC1" "A");
    ASSERT_EQ(gap.size(), 6u);
    EXPECT_EQ(gap[3], (Seg{96, 0, 100, 8}));
    // Flip mode 2 mirrors within the box of all four characters.
    EXPECT_EQ(strokes(0, 0, 0, 0, 0.5, 1, 2, "AC\xC1" "A")[3], (Seg{31, 0, 27, 8}));

    int r = 0;
    g_stopafter = 2;
    EXPECT_EQ(strokes(0, 0, 0, 0, 0.5, 1, 0, "AB", &r).size(), 2u);
    g_stopafter = -1;
    EXPECT_EQ(r, -1);
}

TEST_F(FontTest, FullGlyphSlotEndsAtItsThirtySecondPoint)
{
    Glyph full, one = {{5, 5}};
    for (int k = 0; k < LAY_FONTMAXPT; k++)
        full.push_back({k, 47 - k});
    store("full", fontvals(3, {{1, full}, {2, one}}));
    ASSERT_EQ(l_readfont("full"), 0) << d_errstat;
    EXPECT_EQ(fontcharcnt, 3);
    std::vector<Seg> s = strokes(0, 0, 0, 0, 0.5, 1, 0, "\x01\x02");
    ASSERT_EQ(s.size(), 31u);           // nothing of the next slot joins in
    EXPECT_EQ(s.back(), (Seg{30, 17, 31, 16}));
}

TEST_F(FontTest, LoadedFontIsNotReadAgain)
{
    ASSERT_EQ(l_readfont("std"), 0);
    ASSERT_EQ(unlink(fontfile.c_str()), 0);
    EXPECT_EQ(l_readfont("std"), 0);
    expectstd();
    EXPECT_EQ(l_readfont("other"), -1);         // the file is gone
    expectstd();
}

// A refused element leaves the font loaded before whole, under its name; a
// request for the refused font reads it again.
TEST_F(FontTest, DamagedElementsAreRefusedAndTheLoadedFontStays)
{
    Vals longglyph = fontvals(3, {});
    longglyph[2] = 33;
    for (int k = 0; k < 33; k++)
        longglyph.insert(longglyph.begin() + 3, {1, 1});
    Vals neg = fontvals(2, {});
    neg[1] = -1;
    Vals coord = fontvals(2, {{1, kGlyphA}});
    coord.insert(coord.begin() + 5, "x");
    Vals cut = fontvals(2, {{1, kGlyphA}});
    cut.erase(cut.end() - 3, cut.end());
    const struct {
        const char *what;
        Vals vals;
        int status;
    } cases[] = {
        {"257 characters", fontvals(257, {}), 6},
        {"no character", {0}, 6},
        {"33 points", longglyph, 6},
        {"negative point count", neg, 6},
        {"string for a coordinate", coord, 8},
        {"string for the count", {"x", 1, 0}, 8},
        {"cut in a glyph", cut, 131},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        li_initfont();
        ASSERT_EQ(l_readfont("std"), 0);
        store("bad", c.vals);
        for (int again = 0; again < 2; again++) {
            EXPECT_EQ(l_readfont("bad"), -1);
            EXPECT_EQ(d_errstat, c.status);
            expectstd();
        }
        EXPECT_EQ(l_readfont("std"), 0);
        expectstd();
    }
    // No such font: not found, nothing changed.
    EXPECT_EQ(l_readfont("nosuch"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOTFOUND);
    expectstd();
    // Every failed load closed the font file: handles are left to open.
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(l_readfont("bad"), -1);
    int h = f_open(fontfile.c_str(), 0);
    EXPECT_GE(h, 0);
    f_close(h);
}

TEST_F(FontTest, ShortMemoryKeepsTheLoadedFont)
{
    store("two", fontvals(2, {{1, kGlyphB}}));
    int limit = 0;
    for (;; limit++) {
        li_initfont();
        ASSERT_EQ(l_readfont("std"), 0);
        m_setfaillimit(limit);
        int r = l_readfont("two");
        m_setfaillimit(-1);
        if (r == 0)
            break;
        SCOPED_TRACE(limit);
        EXPECT_NE(d_errstat, 0);
        expectstd();
        ASSERT_LT(limit, 200);
    }
    EXPECT_STREQ(fontname, "two");
    EXPECT_EQ(fontcharcnt, 2);
    EXPECT_EQ(strokes(0, 0, 0, 0, 0.5, 1, 0, "\x01").size(), 1u);
}
