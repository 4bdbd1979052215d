// Font compiler: the element it stores for small sources, the errors it
// reports (with their lines) and the runs of the program itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "compilers/glyphmak.h"
#include "compilers/tests/progdir.h"

using namespace compilers;

namespace {

// Every integer of the font element name in the library at path; empty
// when the element cannot be found.
std::vector<int> fontvalues(const std::string &path, const char *name)
{
    std::vector<int> v;
    ddb_handle h = f_open(path.c_str(), 0);
    if (h < 0)
        return v;
    if (f_search(h, GM_FONTCLASS, name) == 0) {
        int x;
        // The loop stops at the first load that fails, for whatever reason; the status check after
        // it separates a normal end of the element from a value that is no integer.
        while (f_loadint(h, &x) == 0)
            v.push_back(x);
        EXPECT_EQ(d_errstat, DDB_EEND) << "only integers in a font element";
        f_end(h);
    }
    f_close(h);
    return v;
}

// What one compile gave: 0 or -1, and the captured lines, so a test can compare both after the
// capture has ended.
struct Compiled {
    int result;
    std::string out;             // the error lines printed
};

// Parses src into the global gm_cur, where the font stays for gm_write and for the name check; the
// fixture's TearDown frees it. The frame is set up again on each call, because one test may
// compile several sources.
Compiled compile(const std::string &src)
{
    cf_init(&gm_program);
    testing::internal::CaptureStdout();
    int r = gm_readtext(&gm_cur, src.c_str());
    Compiled c{r, testing::internal::GetCapturedStdout()};
    return c;
}

// Fixture with a directory of its own for the library; it releases the font, the frame and the
// scanner after each test.
struct GlyphmakTest : testing::Test {
    TestDir dir;
    void TearDown() override
    {
        gm_free(&gm_cur);
        cf_reset();
        s_reset();
    }
    // Compiles src and stores it into a fresh library: its values.
    std::vector<int> element(const std::string &src)
    {
        Compiled c = compile(src);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so
        // can't be used in a function that returns a vector. The steps below therefore run even
        // after a failed compile.
        EXPECT_EQ(c.result, 0) << c.out;
        EXPECT_EQ(c.out, "");
        std::string lib = dir.file("f.fnt");
        // Most sources name their font f, so without the removal a later case could find the
        // element of an earlier one.
        remove(lib.c_str());
        EXPECT_EQ(gm_write(&gm_cur, lib.c_str()), 0) << d_errstat;
        return fontvalues(lib, gm_cur.name);
    }
};

TEST_F(GlyphmakTest, ElementLayout)
{
    // Only code 65: 66 characters, codes 0..64 empty, then its points with
    // the end of each polyline complemented.
    std::vector<int> want = {66};
    want.insert(want.end(), 65, 0);
    // Three points, then x and y of each. The last x of a polyline is stored as its bitwise
    // complement: ~10 = -11 ends the first one, ~5 = -6 the second. Complement rather than
    // negation keeps an end at x 0 visible, as ~0 = -1.
    want.insert(want.end(), {3, 0, 0, -11, 20, -6, 7});
    EXPECT_EQ(element("FONT Std;\nCHAR 65; POLY (0, 0), (10, 20); POLY (5, 7);\nEND."), want);
    EXPECT_STREQ(gm_cur.name, "std");

    // The first stored value is the highest code plus one, followed by a point count and the
    // points for each code from 0 on. For the replaced definition that gives 2, then 0 for code 0,
    // then 2, 4, 5, ~6 = -7, 7 for code 1. An empty values list marks the case that is checked by
    // its size and its tail instead.
    const struct {
        const char *what, *src;
        std::vector<int> values;
    } cases[] = {
        {"one-point polyline at x 0", "FONT f; CHAR 0; POLY (0, 3); END.", {1, 1, -1, 3}},
        {"character without polylines", "FONT f; CHAR 1; END.", {2, 0, 0}},
        {"second definition replaces the first",
         "FONT f; CHAR 1; POLY (1, 1), (2, 2); CHAR 0; CHAR 1; POLY (4, 5), (6, 7); END.",
         {2, 0, 2, 4, 5, -7, 7}},
        {"highest code, not the last one",
         "FONT f; CHAR 2; POLY (1, 1), (2, 2); CHAR 1; END.", {3, 0, 0, 2, 1, 1, -3, 2}},
        {"code 255 and a numeric name", "FONT 7; CHAR 255; POLY (127, 127), (0, 0); END.", {}},
        {"text after the end is not read", "FONT f; CHAR 0; END. /* never closed", {1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> v = element(c.src);
        if (c.values.empty()) {
            // One leading value, 256 point counts and two points of two values each: 261 in all.
            // ASSERT is needed because the lines below index from both ends.
            ASSERT_EQ(v.size(), 256u + 1 + 4);
            EXPECT_EQ(v[0], 256);
            // The point count of code 255 and its two points; the closing x of 0 is stored as -1.
            EXPECT_EQ(std::vector<int>(v.end() - 5, v.end()),
                      (std::vector<int>{2, 127, 127, -1, 0}));
        } else {
            EXPECT_EQ(v, c.values);
        }
    }
}

TEST_F(GlyphmakTest, ThirtyTwoPointsFitAndTheThirtyThirdIsRefused)
{
    std::string poly = "(1, 1)";
    for (int i = 1; i < 32; i++)
        poly += ", (1, 1)";
    std::vector<int> v = element("FONT f; CHAR 0; POLY " + poly + "; END.");
    // The character count, the point count and 32 pairs. The last point's x is at 2 + 2 * 31 = 64
    // and holds ~1 = -2.
    ASSERT_EQ(v.size(), 2u + 64);
    EXPECT_EQ(v[1], 32);
    EXPECT_EQ(v[64], -2);

    // One more point, in a polyline of its own on line 3: refused with its
    // line, the source read on (the code error in line 5 is reported too),
    // and the read fails so that nothing is written.
    Compiled c = compile("FONT f;\nCHAR 7; POLY " + poly +
                         ";\n  POLY (2, 2), (3, 3);\nCHAR 8; POLY (1, 1);\nCHAR 300;\nEND.");
    EXPECT_EQ(c.result, -1);
    // The bad code gives two lines, its own text and then the general one, while the point limit
    // gives only its own.
    EXPECT_EQ(c.out, "Zeile    3 : FEHLER : Character 7 hat mehr als 32 Punkte!\n"
                     "Zeile    5 : FEHLER : Characternummer ausserhalb 0..255!\n"
                     "Zeile    5 : FEHLER : Allgemeiner Fontbeschreibung-Analyser-Fehler!\n");
}

TEST_F(GlyphmakTest, SourceErrors)
{
    // A syntax error quotes the token at which the parse stopped. A minus sign is a token of its
    // own, so "-1" is refused at '-', and keywords must be in upper case. The code with 23 digits
    // must end in the same range error as 256.
    const struct {
        const char *what, *src, *out;
    } cases[] = {
        {"code above 255", "FONT f;\nCHAR 256;\nEND.",
         "Zeile    2 : FEHLER : Characternummer ausserhalb 0..255!\n"
         "Zeile    2 : FEHLER : Allgemeiner Fontbeschreibung-Analyser-Fehler!\n"},
        {"code too long for any integer", "FONT f; CHAR 99999999999999999999999; END.",
         "Zeile    1 : FEHLER : Characternummer ausserhalb 0..255!\n"
         "Zeile    1 : FEHLER : Allgemeiner Fontbeschreibung-Analyser-Fehler!\n"},
        {"negative coordinate", "FONT f; CHAR 1;\nPOLY (-1, 2); END.",
         "Zeile    2 : FEHLER : Syntaxfehler bei '-' !\n"},
        {"no character", "FONT f; END.", "Zeile    1 : FEHLER : Syntaxfehler bei 'END' !\n"},
        {"lower-case keyword", "FONT f; char 1; END.",
         "Zeile    1 : FEHLER : Syntaxfehler bei 'char' !\n"},
        {"open comment", "FONT f; /* CHAR 1; END.",
         "Zeile    1 : FEHLER : Allgemeiner Fontbeschreibung-Analyser-Fehler!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Compiled r = compile(c.src);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(GlyphmakTest, OutOfMemory)
{
    m_setfaillimit(0);
    Compiled c = compile("FONT f; CHAR 1; END.");
    // The allocation limit is lifted before the checks, so that it does not act on the clean-up or
    // on later tests.
    m_setfaillimit(-1);
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.out, "Zeile    0 : FEHLER : Zu wenig Speicherplatz!\n");
}

// ---- The program ---------------------------------------------------------------

const char banner[] = "====================\n"
                      "FONT CONVERSION V4.0\n"
                      "====================\n"
                      "\n";

// Runs the program itself on files in its own directory and compares output and exit status; the
// failing runs end with 255, which is -1 cut to eight bits.
TEST(GlyphmakProgram, RunsAndTheirTexts)
{
    ProgDir d(GLYPHMAK_PROGRAM, "glyphmak");
    d.write("big.fon", "FONT Big; CHAR 66; POLY (1, 2), (3, 4); END.");
    d.write("bad.fon", "FONT f;\n\nCHAR 1 POLY;\nEND.");
    // Names on both sides of the limit: 36 characters get as far as the search for the source, 37
    // are refused before it.
    const std::string name36(36, 'a'), name37(37, 'a');
    // The order of the cases matters: the last one stores over the element that the case before it
    // made. There 'BIG x' becomes "big", cut at the blank and lower-cased.
    progcases(d, banner, {
        {"no argument", "", "Aufruf: GLYPHMAK fontfile libraryfile\n", 255},
        {"name over the limit", "big " + name37, "Ein Dateiname ist zu lang!\n", 255},
        {"library with an extension", "big lib.fnt",
         "Ein Dateiname enthaelt ungueltige Zeichen!\n", 255},
        {"missing source, name at the limit", name36 + " lib",
         "Zeile    0 : FEHLER : Fontbeschreibung nicht gefunden!\n"
         "Abbruch ohne Ausgabe von Daten.\n",
         255},
        {"syntax error", "bad lib",
         "Zeile    3 : FEHLER : Syntaxfehler bei 'POLY' !\n"
         "Abbruch ohne Ausgabe von Daten.\n",
         255},
        {"library that cannot be made", "big nodir/lib",
         "Zeile    0 : FEHLER : Datenbankdatei kann nicht angelegt werden!\n"
         "Schreibfehler, Ausgabedaten gtestoert!\n",
         255},
        {"compiled, names lower-cased", "'BIG x' LIB", "Es wurden keine Fehler festgestellt.\n",
         0},
        {"compiled again over the element", "big lib", "Es wurden keine Fehler festgestellt.\n",
         0},
    });
    // Index 0 is overwritten with the character count 67, which leaves the zeros at 1 to 66 as the
    // point counts of codes 0 to 65. Then follows code 66 with two points, its last x being ~3 =
    // -4. Having exactly these values also shows that the second store did not append.
    std::vector<int> want(67, 0);
    want[0] = 67;
    want.insert(want.end(), {2, 1, 2, -4, 4});
    EXPECT_EQ(fontvalues(d.file("lib.fnt"), "big"), want);
    struct stat sb;
    // The failed run into nodir must not have created that directory.
    EXPECT_NE(stat(d.file("nodir").c_str(), &sb), 0);
}

} // namespace
