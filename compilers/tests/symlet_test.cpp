// The logical library compiler: the records it writes for given entries,
// its double definitions and stopping errors, the round trip through the
// logical library dump, and the program as a user runs it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/testdir.h"
#include "compilers/symlet.h"
#include "compilers/tests/progrun.h"
#include "layout/loglib/loglutil.h"

using namespace compilers;

namespace {

// The values of a class 900 element as one line: integers as numbers,
// strings quoted; "none" without the element.
std::string loadelem(const std::string &file, const char *name)
{
    // The dumped line is what the tests compare whole, so one string checks the order, the type
    // and the number of values in an element at once.
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return "no file";
    // f_end belongs to an element that was found, so this way out closes the file without it. An
    // element that is not there gives "none", which tests use to show that a part was not stored.
    if (f_search(h, SY_CLASS, name) != 0) {
        f_close(h);
        return "none";
    }
    std::string v;
    // An element mixes integers and strings, so the type of the next item has to be asked before
    // each load. The loop stops at the first item that is neither. The 0 at the end of the
    // expected lines is a stored integer, not a sign of this stop.
    for (;;) {
        int t = f_gettype(h);
        // The blank goes in front of a value that follows another, so the line has no trailing
        // blank and can be compared exactly.
        if (!v.empty() && (t == F_TYPEINT || t == F_TYPESTR))
            v += ' ';
        if (t == F_TYPEINT) {
            int x;
            f_loadint(h, &x);
            v += std::to_string(x);
        } else if (t == F_TYPESTR) {
            char s[256];
            // The limit is one below the buffer size, so the closing null fits whether or not the
            // limit counts it.
            f_loadstr(h, s, 255);
            // The quotes keep a string of digits apart from an integer: the pins of "pin (1, 7)"
            // show as "1" and "7", the count before them as a bare 2. Quotes inside a string are
            // not escaped.
            v += std::string("\"") + s + "\"";
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    return v;
}

// Each test gets a fresh fixture, but all compile calls within one test write to the same lib.ddb.
// A later compile therefore meets the parts that earlier ones stored, and several tests rely on
// this.
struct Symlet : ::testing::Test {
    TestDir dir;
    std::string out;
    std::string lib() const { return dir.file("lib.ddb"); }
    void SetUp() override { cf_init(&sy_program); }
    // The compiler's state outlives the fixture, so it is cleared here; otherwise definitions of
    // one test could reach the next.
    void TearDown() override
    {
        sy_reset();
        cf_reset();
        s_reset();
    }
    int compile(const std::string &text)
    {
        testing::internal::CaptureStdout();
        int r = sy_compiletext(("symlet " + text + "\nend.").c_str(), lib().c_str());
        out = testing::internal::GetCapturedStdout();
        return r;
    }
    // Gives the definition text of one part, in a form that compile() takes. The buffer is handed
    // to the caller, so it is copied into s before it is freed. The substitute text "dump failed"
    // is no definition and makes a following compile fail.
    std::string dump(const char *part)
    {
        char *text = nullptr;
        int r = ll_symletdump(&text, lib().c_str(), part, 200);
        std::string s = r == 0 && text ? text : "dump failed";
        m_free(text);
        return s;
    }
};

TEST_F(Symlet, EntriesWriteTheirRecords)
{
    // Lists are stored with their count first: "pin (a,b)" gives 2 2 "a" "b", a leading 2, then
    // two names. For xlat two counts follow the leading 5, names and alternatives: "(a,b) to (1,2)
    // or (3,4)" gives 5 2 2, the two names, then the four targets. Repeated package names are
    // dropped, so "P1, p2, p1" leaves "p1" "p2". Named nets merge, (7) and (1) of "VCC" becoming
    // one net of two pins, while internal nets stay separate under an empty name. Assignments
    // merge when attribute and value both agree.
    static const struct {
        const char *def, *elem;
    } cases[] = {
        {"part a : pkg;", "1 \"pkg\" 6 0"},
        {"part a : P1, p2, p1;", "1 \"p1\" 6 19 2 \"p1\" \"p2\" 0"},
        {"part a : default p1 ,p2 {pin (x);}", "7 \"p1\" 2 1 \"x\" 19 2 \"p1\" \"p2\" 0"},
        {"part a : mainpart 74ls00;", "15 1 \"74ls00\" 6 0"},
        {"part a : subpart base { pin (1); }", "16 \"base\" 2 1 \"1\" 0"},
        {"part a : virtual;", "9 6 0"},
        {"part a : logical { pin (a,b); call sub; }",
         "20 2 2 \"a\" \"b\" 17 \"sub\" 2 \"a\" \"a\" \"b\" \"b\" 0"},
        {"part a : p { net internal : (1,2); net internal : (3); }",
         "1 \"p\" 6 3 \"\" 2 \"1\" \"2\" 3 \"\" 1 \"3\" 0"},
        {"part a : p { net \"VCC\" : (7); pin (1, 7); net \"VCC\" : (1); }",
         "1 \"p\" 2 2 \"7\" \"1\" 3 \"VCC\" 2 \"7\" \"1\" 0"},
        // Bus pins count as declared pins; swap and net pins do not.
        {"part a : p { bus (d0, d1); pin (x, d0.1); swap (y, z); }",
         "1 \"p\" 2 4 \"d0\" \"d1\" \"x\" \"d0.1\" 8 2 \"d0\" \"d1\" "
         "4 2 \"y\" 0 0 -1 -1 0 \"z\" 1 0 -1 -1 0 0"},
        {"part a : p { xlat (a,b) to (1,2) or (3,4); }",
         "1 \"p\" 2 2 \"a\" \"b\" 5 2 2 \"a\" \"b\" \"1\" \"2\" \"3\" \"4\" 4 4 "
         "\"1\" 0 0 0 -1 0 \"2\" 0 0 1 -1 1 \"3\" 1 0 0 -1 0 \"4\" 1 0 1 -1 1 0"},
        // One alternative: no swap; targets with swap data: none made.
        {"part a : p { xlat (a) to (1); xlat (b) to (2) or (3); swap (2); }",
         "1 \"p\" 2 2 \"a\" \"b\" 5 1 1 \"a\" \"1\" 5 1 2 \"b\" \"2\" \"3\" "
         "4 1 \"2\" 0 0 -1 -1 0 0"},
        {"part a : p { swap (a, b); swap internal ((c, (d, e)), (f, g)); }",
         "1 \"p\" 6 4 7 \"a\" 0 0 -1 -1 0 \"b\" 1 0 -1 -1 0 \"c\" 0 1 0 -1 -2 "
         "\"d\" 0 1 1 -1 -3 \"e\" 0 1 1 -1 -4 \"f\" 1 1 0 -1 -2 \"g\" 1 1 1 -1 -3 0"},
        {"part a : p { swap ([a, (b, c)], [d]); }",
         "1 \"p\" 6 4 4 \"a\" 0 0 -1 0 0 \"b\" 1 0 0 0 0 \"c\" 1 0 1 0 1 \"d\" 0 0 -1 1 0 0"},
        {"part a : logical { pin (a); newattr \"$w\"=\"3\" to (a); newattr \"$v\"=\"x\";\n"
         " netattr powwidth \"$w\" : (a); netattr routwidth \"$r\" : (a);\n"
         " netattr mindist \"$d\" : (a); netattr priority \"$p\" : (a);\n"
         " netattr cls \"$c\" : (a); netattr \"n m\" \"$c\" : (a); }",
         "20 2 1 \"a\" 14 \"$v\" \"x\" 21 \"$w\" \"3\" 1 \"a\" 13 \"a\" \"$w\" 10 \"a\" \"$r\" "
         "11 \"a\" \"$d\" 12 \"a\" \"$p\" 18 \"a\" \"cls\" \"$c\" 18 \"a\" \"n m\" \"$c\" 0"},
        {"part a : p { newattr \"$t\"=\"1\" to (a, b); newattr \"$t\"=\"2\" to (c);\n"
         " newattr \"$t\"=\"1\" to (d); }",
         "1 \"p\" 6 21 \"$t\" \"1\" 3 \"a\" \"b\" \"d\" 21 \"$t\" \"2\" 1 \"c\" 0"},
        // Composite and quoted pin names.
        {"part a : p { pin (/res.1a, a b, \"x;y\", .5); }",
         "1 \"p\" 2 4 \"/res.1A\" \"ab\" \"x;y\" \".5\" 0"},
    };
    // Every case defines part "a" in the same library, so each one also replaces the element of
    // the case before. A failed compile ends the test, since loadelem would then show an older
    // element.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def);
        ASSERT_EQ(compile(c.def), 0) << out;
        EXPECT_EQ(out, "");
        EXPECT_EQ(loadelem(lib(), "a"), c.elem);
    }
}

TEST_F(Symlet, DoubleDefinitionsAreAllReportedAndStopAtThePartEnd)
{
    static const struct {
        const char *def, *msg;
    } cases[] = {
        {"pin (x, x);", "Doppelt definierter Pinname"},
        {"bus (x); bus (x);", "Doppelt definierter Busname"},
        {"net \"a\" : (x); net \"b\" : (x);", "Doppelt definierter Pin Netzname"},
        {"newattr \"$a\"=\"1\"; newattr \"$a\"=\"2\";", "Doppelt vorgenommene Attributzuweisung"},
        {"newattr \"$a\"=\"1\" to (x); newattr \"$a\"=\"2\" to (x);",
         "Doppelt vorgenommene Attributzuweisung"},
        {"swap (x, y); swap (x);", "Pin mehrfach mit Swap-Daten belegt"},
        {"xlat (a, a) to (1, 2);", "Logischer Pinname mehrfach definiert"},
        {"xlat (a) to (1) or (1);", "Pin ist Ziel mehrerer logischer Namen"},
        {"xlat (a, b) to (1, 2) or (3);", "Die Ziel Pinanzahl ist unrichtig"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def);
        std::string def = std::string("part a : p {\n") + c.def + " }";
        ASSERT_EQ(compile(def), -1);
        std::string want = std::string("Zeile    2 : FEHLER : ") + c.msg + "!\n";
        // Just the start of the output is compared, and the abort line is searched for, so further
        // messages may stand between the two.
        EXPECT_EQ(out.substr(0, want.size()), want);
        EXPECT_NE(out.find("Zeile    3 : FEHLER : Abbruch aufgrund vorheriger Fehler!\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(loadelem(lib(), "a"), "none");
    }
    // Every double definition of a run is reported; the part ends when the
    // token after its "}" has been read.
    ASSERT_EQ(compile("part a : logical {\n netattr priority \"$p\" : (x, x);\n"
                      " netattr mindist \"$d\" : (x, x);\n netattr powwidth \"$w\" : (x, x);\n"
                      " netattr routwidth \"$r\" : (x, x);\n netattr c \"$c\" : (x, x);\n}"),
              -1);
    EXPECT_EQ(out, "Zeile    2 : FEHLER : Doppelt definierte Pin Netz-Prioritaet!\n"
                   "Zeile    3 : FEHLER : Doppelt definierter Pin Netz-Min.-Abstand!\n"
                   "Zeile    4 : FEHLER : Doppelt definierte Pin Netz-Versorgungsbreite!\n"
                   "Zeile    5 : FEHLER : Doppelt definierte Pin Netz-Routingbreite!\n"
                   "Zeile    6 : FEHLER : Doppelt definiertes Pin Netzattribut!\n"
                   "Zeile    8 : FEHLER : Abbruch aufgrund vorheriger Fehler!\n");
}

TEST_F(Symlet, PartsBeforeAFailureStayAndDeleteRemoves)
{
    ASSERT_EQ(compile("part a : p;\npart b : q;"), 0);
    ASSERT_EQ(compile("part c : p;\npart d : logical { newattr \"x\"=\"1\"; }\npart e : p;"), -1);
    // Unlike a double definition, this error ends the run at once: there is a single line and no
    // abort message after it.
    EXPECT_EQ(out, "Zeile    2 : FEHLER : Ungueltiger Attributname!\n");
    EXPECT_EQ(loadelem(lib(), "c"), "1 \"p\" 6 0");
    EXPECT_EQ(loadelem(lib(), "d"), "none");
    // Part e is correct but comes after the failing part, so it was never stored. The next compile
    // uses this: an e found afterwards must come from that run.
    EXPECT_EQ(loadelem(lib(), "e"), "none");
    // A syntax error after a good part: the part stays, the line tells.
    ASSERT_EQ(compile("part e : r;\npart f : p { pin (1) }"), -1);
    EXPECT_EQ(out, "Zeile    2 : FEHLER : Syntaxfehler bei '}' !\n");
    EXPECT_EQ(loadelem(lib(), "e"), "1 \"r\" 6 0");
    // A replaced part, a deleted one, and a missing one to delete.
    ASSERT_EQ(compile("part a : z;\ndelete part b;\ndelete part nothere;"), 0) << out;
    // Part a was stored with "p" by the first compile of this test, so "z" shows the replacement.
    // Part b existed as well, so "none" below shows the deletion; the missing part did not make
    // the run fail.
    EXPECT_EQ(loadelem(lib(), "a"), "1 \"z\" 6 0");
    EXPECT_EQ(loadelem(lib(), "b"), "none");
}

// Definitions in the order the dump writes them: the dump of the compiled
// element compiles into the same element, and its own dump is the same text.
TEST_F(Symlet, RoundTripThroughTheDump)
{
    // Names that are words of the language, such as "pin" and "end", or that hold blanks or
    // quotes, are here because the dump has to quote them again for its text to compile.
    static const char *const defs[] = {
        "part a : p;",
        "part a : mainpart default p1, p2 { pin (1, 2, 3); }",
        "part a : subpart base { pin (1); }",
        "part a : virtual { pin (x); newattr \"$t\"=\"v w\"; call sub; }",
        "part a : logical { pin (a, \"pin\", \"q\\\"x\"); netattr priority \"$p\" : (a);\n"
        " netattr cls \"$c\" : (\"pin\"); newattr \"$g\"=\"1\" to (a, \"pin\"); }",
        "part a : p { bus (d0, d1); pin (x); }",
        "part a : p { net \"V CC\" : (1, 2); net internal : (3); net internal : (4, 5); }",
        "part a : p { xlat (a, b) to (1, 2) or (3, 4) or (5, 6); }",
        "part a : p { pin (a, b, c, d); swap (a, b); swap internal ((c, (d, e)), (f, g));\n"
        " swap ([h, (i, j)], [k, l]); }",
        "part a : p { pin (/res.2, \"1 a\", \"end\"); swap (/res.2, \"1 a\"); }",
    };
    for (const char *d : defs) {
        SCOPED_TRACE(d);
        ASSERT_EQ(compile(d), 0) << out;
        // The element has to be read before the dump is compiled, because that compile writes part
        // "a" into the same library.
        std::string elem = loadelem(lib(), "a");
        std::string text = dump("a");
        ASSERT_EQ(compile(text), 0) << text << out;
        EXPECT_EQ(loadelem(lib(), "a"), elem) << text;
        EXPECT_EQ(dump("a"), text);
    }
}

// The program runs with the test directory as its current one, so plain file names in args refer
// to files there.
ProgRun run(const TestDir &dir, const std::string &args)
{
    return runprogram(dir.path, SYMLET_PROGRAM, args);
}

TEST(SymletProgram, ArgumentsSourceAndClosingTexts)
{
    TestDir dir;
    ProgRun r = run(dir, "");
    // Three lines of 40 characters, each with its line end, and one empty line: 41 * 3 + 1 = 124
    // characters.
    EXPECT_EQ(r.out.substr(0, 41 * 3 + 1), "========================================\n"
                                          "ZANDROK LOGICAL LIBRARY MAINTENANCE V4.0\n"
                                          "========================================\n\n");
    EXPECT_EQ(afterbanner(r.out), "Aufruf: SYMLET symletfile libraryfile\n");
    EXPECT_EQ(r.status, 255);
    // File names are given without extension, so the dot is refused; the program adds ".def" to
    // the source and ".ddb" to the library itself.
    EXPECT_EQ(afterbanner(run(dir, "a lib.ddb").out), "Ein Dateiname enthaelt ungueltige Zeichen!\n");
    EXPECT_EQ(afterbanner(run(dir, std::string(37, 'a') + " lib").out), "Ein Dateiname ist zu lang!\n");
    r = run(dir, "missing lib");
    EXPECT_EQ(afterbanner(r.out), "Zeile    0 : FEHLER : Eingabedatei nicht gefunden!\n"
                           "Abbruch ohne Veraenderung der Datenbank.\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(access(dir.file("lib.ddb").c_str(), F_OK), 0) << "the failed run made no library";
    FILE *f = fopen(dir.file("defs.def").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("symlet part Nand : 74ls00; end.", f);
    fclose(f);
    // The file on disk is "defs.def", so the upper-case argument also checks that names are
    // lower-cased before the file is opened.
    r = run(dir, "DEFS lib");
    EXPECT_EQ(afterbanner(r.out), "Es wurden keine Fehler festgestellt.\n");
    EXPECT_EQ(r.status, 0);
    // The part was written as "Nand" and is found as "nand": unquoted part names are stored in
    // lower case.
    EXPECT_EQ(loadelem(dir.file("lib.ddb"), "nand"), "1 \"74ls00\" 6 0");
}

} // namespace
