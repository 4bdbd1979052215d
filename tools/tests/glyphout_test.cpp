// Font extraction: the text written for font elements made by hand, damaged
// elements, the round trip through the font compiler (byte-identical
// libraries) and the runs of the program itself.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "compilers/glyphmak.h"
#include "compilers/tests/progdir.h"
#include "tools/glyphout.h"

using namespace tools;

namespace {

// Tests how font elements become source text again. Helpers build the integer list of an element
// by hand and store it in a library, and the tests extract it and compare the text or the error
// codes. A negative x ends a polyline and stands for -x - 1, so -11 means 10 and even 0 can be
// marked, as -1. The round trip compiles, extracts and compiles again, which needs a fixed clock
// and compiler globals that are reset after each test.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Stores a font element of the given integers (or, elsewise, the values
// and a string) into the library at path.
void storefont(const std::string &path, const char *name, const std::vector<int> &values,
               bool addstring = false)
{
    ddb_handle h = f_open(path.c_str(), 1);
    // A failed ASSERT leaves just this helper, and the calling test goes on with whatever the
    // library then holds.
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, GO_FONTCLASS, name, 1), 0);
    for (int v : values)
        ASSERT_EQ(f_storeint(h, v), 0);
    if (addstring) {
        ASSERT_EQ(f_storestr(h, "x", 40), 0);
    }
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

// The values of a font with the given points at code c only.
std::vector<int> onechar(int c, const std::vector<int> &points)
{
    // Makes c + 1 zeros: the first becomes the character count, the other c are the point counts
    // of codes 0 to c - 1. For c = 65 that is the count 66 and 65 empty characters, followed by
    // the entry of code 65.
    std::vector<int> v(c + 1, 0);
    v[0] = c + 1;
    // The count is in points, and each point takes two integers, hence the half.
    v.push_back(static_cast<int>(points.size() / 2));
    v.insert(v.end(), points.begin(), points.end());
    return v;
}

// Codes 31 and 33 with a polyline each, code 32 empty.
std::vector<int> twochars()
{
    std::vector<int> v = onechar(31, {1, 1, -3, 3});
    // The count has to cover codes 0 to 33 now, where onechar left 32. The appended 0 is the empty
    // code 32, and 2 with its four integers is code 33, the line (5, 5), (5, 6).
    v[0] = 34;
    v.insert(v.end(), {0, 2, 5, 5, -6, 6});
    return v;
}

struct GlyphoutTest : testing::Test {
    TestDir dir;
    // Both initialisers call dir.file, so dir has to be declared before them.
    std::string lib = dir.file("lib.fnt"), out = dir.file("out.fon");
    // The compiler's current font, the scanner and the clock are global. Without these resets the
    // fixed time set in compileto and the last font would reach the next test.
    void TearDown() override
    {
        compilers::gm_free(&compilers::gm_cur);
        compilers::cf_reset();
        s_reset();
        f_setclock(-1);
    }
    // Reads from whatever lib names at the moment, which the round trip changes between calls.
    std::string extract(const char *name = "f")
    {
        // Removes the text of an earlier call, so that a failed extraction cannot pass with the
        // old file. The file may not exist yet, so the result is ignored.
        remove(out.c_str());
        // An EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(go_extract(lib.c_str(), name, out.c_str()), 0) << go_errstat;
        return slurp(out);
    }
};

TEST_F(GlyphoutTest, TextOfAFont)
{
    // The middle case holds four points: -1 ends (0, 1), -4 ends (2, 2), (3, 4), and -6 ends the
    // single point (5, 6), which is last and is dropped. A character whose sole polyline is
    // dropped still gets its CHAR line, unlike one with no points.
    const struct {
        const char *what;
        std::vector<int> values;
        const char *text;
    } cases[] = {
        {"one polyline", onechar(65, {0, 0, -11, 20}),
         "FONT f;\n\nCHAR 65     /* 'A' */ ;\n     POLY (0, 0), (10, 20) ;\n\nEND.\n"},
        {"code above 127, no comment", onechar(200, {1, 2, -2, 3}),
         "FONT f;\n\nCHAR 200 ;\n     POLY (1, 2), (1, 3) ;\n\nEND.\n"},
        {"trailing one-point polyline dropped, a middle one kept",
         onechar(0, {-1, 1, 2, 2, -4, 4, -6, 6}),
         "FONT f;\n\nCHAR 0     /* 'nul' */ ;\n     POLY (0, 1) ;\n     POLY (2, 2), (3, 4) ;"
         "\n\nEND.\n"},
        {"only a one-point polyline", onechar(127, {-1, 1}),
         "FONT f;\n\nCHAR 127     /* 'del' */ ;\n\nEND.\n"},
        {"several codes, empty ones skipped", twochars(),
         "FONT f;\n\nCHAR 31     /* 'us' */ ;\n     POLY (1, 1), (2, 3) ;\n\n"
         "CHAR 33     /* '!' */ ;\n     POLY (5, 5), (5, 6) ;\n\nEND.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is stored in each round, so the test counts on the new element taking the
        // place of the old one.
        storefont(lib, "f", c.values);
        EXPECT_EQ(extract(), c.text);
    }
}

TEST_F(GlyphoutTest, DamagedElementsAndMissingFonts)
{
    // GO_EDB says that the database layer holds the detail, in d_errstat. Counts out of range give
    // DDB_EDAMAGED. In {2, 0, 1, 5} code 1 has one point but the element ends after x = 5, and in
    // the last case a string stands where y should be.
    const struct {
        const char *what;
        std::vector<int> values;
        bool addstring;
        int status, dstatus;
    } cases[] = {
        {"no characters", {0}, false, GO_EDB, DDB_EDAMAGED},
        {"257 characters", {257}, false, GO_EDB, DDB_EDAMAGED},
        {"33 points", {1, 33}, false, GO_EDB, DDB_EDAMAGED},
        {"negative point count", {1, -1}, false, GO_EDB, DDB_EDAMAGED},
        {"element ends early", {2, 0, 1, 5}, false, GO_EDB, DDB_EEND},
        {"a string for a point", {1, 1, 5}, true, GO_EDB, DDB_ETYPE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        storefont(lib, "f", c.values, c.addstring);
        EXPECT_EQ(go_extract(lib.c_str(), "f", out.c_str()), -1);
        EXPECT_EQ(go_errstat, c.status);
        EXPECT_EQ(d_errstat, c.dstatus);
    }
    // Uses a fresh output path, because out may exist already and the check below needs a file
    // that was never made.
    EXPECT_EQ(go_extract(lib.c_str(), "other", dir.file("o.fon").c_str()), -1);
    EXPECT_EQ(go_errstat, GO_ENOFONT);
    struct stat sb;
    EXPECT_NE(stat(dir.file("o.fon").c_str(), &sb), 0) << "no output for a missing font";
    EXPECT_EQ(go_extract(dir.file("none.fnt").c_str(), "f", out.c_str()), -1);
    EXPECT_EQ(go_errstat, GO_EDB);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    // One character without points is the smallest element accepted, so the failure that follows
    // can come from the output alone.
    storefont(lib, "f", {1, 0});
    EXPECT_EQ(go_extract(lib.c_str(), "f", dir.path.c_str()), -1) << "output is a folder";
    EXPECT_EQ(go_errstat, GO_EWRITE);
}

// Compiles the source file into a fresh library at path, at a fixed time.
void compileto(const std::string &src, const std::string &path)
{
    compilers::cf_init(&compilers::gm_program);
    testing::internal::CaptureStdout();
    // Parses into the global gm_cur, which gm_write then stores, so the two calls belong together.
    int r = compilers::gm_readfile(&compilers::gm_cur, src.c_str());
    std::string errors = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, 0) << errors;
    remove(path.c_str());
    // Element headers contain the time of storing. With the real clock two libraries of equal
    // content could differ in those bytes.
    f_setclock(1000000000);
    ASSERT_EQ(compilers::gm_write(&compilers::gm_cur, path.c_str()), 0) << d_errstat;
}

TEST_F(GlyphoutTest, CompileExtractCompileIsByteIdentical)
{
    // The standard font, and a small font with every kind of polyline but
    // a trailing single point.
    std::string small = dir.file("small.fon");
    {
        // The inner block closes the stream, so the text is on disk before the compiler opens the
        // file.
        std::ofstream f(small);
        // Codes are out of order and the name has a capital, so both must come out the same after
        // one pass. The single point (3, 4) is followed by another polyline; as the last one it
        // would be dropped and the second library would differ.
        f << "FONT Small;\nCHAR 10; POLY (3, 4);\n POLY (1, 2), (0, 0), (127, 127);\n"
             "CHAR 255; POLY (1, 1), (2, 2);\nCHAR 32;\nCHAR 40; POLY (7, 7); POLY (8, 8), "
             "(9, 9);\nEND.\n";
    }
    const struct {
        std::string src;
        const char *name;
    } fonts[] = {{STANDARD_FONT, "standard"}, {small, "small"}};
    for (const auto &ft : fonts) {
        SCOPED_TRACE(ft.name);
        std::string a = dir.file("a.fnt"), b = dir.file("b.fnt");
        compileto(ft.src, a);
        lib = a;
        std::string text = extract(ft.name);
        compileto(out, b);
        std::string ba = slurp(a), bb = slurp(b);
        // slurp gives an empty string for a file it cannot open, and two of those would compare
        // equal.
        EXPECT_GT(ba.size(), 0u);
        // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
        EXPECT_TRUE(ba == bb) << "the libraries differ";
        // And the text written from the second library is the same text.
        lib = b;
        EXPECT_EQ(extract(ft.name), text);
    }
}

// ---- The program ---------------------------------------------------------------

const char banner[] = "====================\n"
                      "FONT EXTRACTION V4.0\n"
                      "====================\n"
                      "\n";

TEST(GlyphoutProgram, RunsAndTheirTexts)
{
    ProgDir d(GLYPHOUT_PROGRAM, "glyphout");
    storefont(d.file("lib.fnt"), "zeta", onechar(65, {0, 0, -11, 20}));
    storefont(d.file("lib.fnt"), "alpha", {1, 0});
    // A character count of 300 is refused, yet the name is still found and listed.
    storefont(d.file("lib.fnt"), "broken", {300});
    storefont(d.file("empty.fnt"), "x", {1, 0});
    // Storing a font and deleting it leaves a valid library that has none, which is a different
    // case from a missing or empty file.
    ddb_handle h = f_open(d.file("empty.fnt").c_str(), 1);
    ASSERT_EQ(f_delete(h, GO_FONTCLASS, "x"), 0);
    ASSERT_EQ(f_close(h), 0);
    // A folder with the name of the output file makes the writing fail for the font "dir".
    ASSERT_EQ(mkdir(d.file("dir.fon").c_str(), 0755), 0);
    storefont(d.file("lib.fnt"), "dir", {1, 0});
    // 36 characters are the longest name accepted: name36 gets as far as the missing library,
    // while name37 is refused before any file is looked for.
    const std::string name36(36, 'a'), name37(37, 'a');
    // The program adds the extensions itself, which is why "lib.fnt" is refused for its dot. The
    // listed fonts come in name order, although zeta was stored first.
    progcases(d, banner, {
        {"one argument", "zeta", "Aufruf: GLYPHOUT fontname libraryfile\n", 255},
        {"name over the limit", name37 + " lib", "Ein Dateiname ist zu lang!\n", 255},
        {"library with an extension", "zeta lib.fnt",
         "Ein Dateiname enthaelt ungueltige Zeichen!\n", 255},
        {"missing library, name at the limit", name36 + " nolib",
         "FEHLER : Datei nicht gefunden!\n", 255},
        {"missing font, the fonts listed", "gamma lib",
         "FEHLER : Font nicht in Bibliothek!\n\nINFO : Fonts in der Bibliothek:\n"
         "\talpha\n\tbroken\n\tdir\n\tzeta\n",
         255},
        {"library without fonts", "x empty",
         "FEHLER : Font nicht in Bibliothek!\n\nINFO : Keine Fonts in der Bibliothek!\n", 255},
        {"damaged element", "broken lib", "FEHLER : Die Datenbankstruktur ist beschaedigt!\n",
         255},
        {"output cannot be written", "dir lib", "FEHLER : ASCII-Datei Schreibfehler!\n", 255},
        {"extracted, names lower-cased", "ZETA LIB", "Es wurden keine Fehler festgestellt.\n",
         0},
    });
    EXPECT_EQ(slurp(d.file("zeta.fon")),
              "FONT zeta;\n\nCHAR 65     /* 'A' */ ;\n     POLY (0, 0), (10, 20) ;\n\nEND.\n");
    // With KVB_DAMAGELOG the damaged element names the check that refused it.
    ProgRun r = d.run("broken lib", "", "KVB_DAMAGELOG=1 .");
    EXPECT_EQ(r.status, 255);
    // The place is checked in pieces, without a line number, so edits to the source do not break
    // the test.
    EXPECT_NE(r.out.find("damaged structure found at "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tools/glyphout.cpp:"), std::string::npos) << r.out;
}

} // namespace
