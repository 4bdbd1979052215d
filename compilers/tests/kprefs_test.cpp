// The setup compiler: the elements it writes for given definitions, its
// value checks and double definitions, the scanner's limits on its
// language, and the round trip through the layout programs' setup reader.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "compilers/kprefs.h"
#include "compilers/tests/elemvals.h"
#include "layout/laysetup.h"

using namespace compilers;

namespace {

// The values of a setup element as text.
std::vector<std::string> loadelem(const std::string &file, const char *name)
{
    return elemvals(file, KP_SETUPCLASS, name);
}

// Splits expected values at blanks outside quotes and keeps the quotes in the word, which gives
// the form elemvals produces: 7 "Lage 1" 0 becomes three words, and "" stays a word of two
// characters. This lets a test write a whole element as one line.
std::vector<std::string> words(const char *text)
{
    std::vector<std::string> v;
    std::string w;
    bool quoted = false;
    for (const char *p = text;; p++) {
        if (*p == '"')
            quoted = !quoted;
        // The terminating zero also ends a word, even inside an open quote, so the last word is
        // not lost. Runs of blanks give no empty words because of the check below.
        if (*p == '\0' || (*p == ' ' && !quoted)) {
            if (!w.empty())
                v.push_back(w);
            w.clear();
            if (*p == '\0')
                return v;
        } else {
            w += *p;
        }
    }
}

// The laysetup values from key 2 on (after the 100 documentary layers).
std::vector<std::string> laytail(const std::vector<std::string> &lay)
{
    // The 302 skipped values are key 1, the layer count 100 and three values for each layer. A
    // shorter list, such as the single "no element" of a failed lookup, gives an empty result
    // instead of an invalid iterator range.
    return lay.size() > 302 ? std::vector<std::string>(lay.begin() + 302, lay.end())
                            : std::vector<std::string>{};
}

// Fixture that compiles setup texts into a kprefs.dat in its own directory. The file stays between
// compiles of one test, so a test can check what a second run replaces.
struct Compile : ::testing::Test {
    TestDir dir;
    std::string out;
    std::string dat() const { return dir.file("kprefs.dat"); }
    void SetUp() override { cf_init(&kp_program); }
    void TearDown() override { cf_reset(); }
    // Reads the text; on success writes kprefs.dat. The printed lines go to
    // out.
    int compile(const char *text)
    {
        testing::internal::CaptureStdout();
        int r = kp_readtext(&kp_cur, text);
        // Writing only after a read without errors means that a failing text leaves the file as it
        // was. The parsed values remain in kp_cur, where a test can look at them directly.
        if (r == 0)
            r = kp_write(&kp_cur, dat().c_str());
        out = testing::internal::GetCapturedStdout();
        return r;
    }
};

TEST_F(Compile, EmptySetupWritesAllFourElementsWithDefaults)
{
    ASSERT_EQ(compile("SETUP END."), 0) << out;
    EXPECT_EQ(loadelem(dat(), "xsksetup"), words("7 \"\" 13 \"\" 0"));
    EXPECT_EQ(loadelem(dat(), "packsetup"), words("7 \"\" 8 \"\" 0"));
    EXPECT_EQ(loadelem(dat(), "frmsetup"), words("14 \"\" 16 0 0"));
    std::vector<std::string> lay = loadelem(dat(), "laysetup");
    // The 27 values after the layers are keys with their values, closed by a 0. Key 3 is longer: a
    // count of menu lines, then a name and a layer for each, here four lines on layers 0 to 3.
    ASSERT_EQ(lay.size(), 2u + 300 + 27);
    EXPECT_EQ(lay[0], "1");
    EXPECT_EQ(lay[1], "100");
    // Each documentary layer takes three values: its name, its side and its text mode. An
    // undefined layer has an empty name and -1 for the other two.
    for (int i = 0; i < 100; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lay[2 + 3 * i], "\"\"");
        EXPECT_EQ(lay[3 + 3 * i], "-1");
        EXPECT_EQ(lay[4 + 3 * i], "-1");
    }
    EXPECT_EQ(laytail(lay), words("2 0 3 4 \"Lage 1\" 0 \"Lage 2\" 1 \"Lage 3\" 2 \"Lage 4\" 3 "
                                  "4 \"Bestueckungslage\" 5 -1 6 -1 7 \"\" 8 \"\" 11 0 15 0 0"));
}

TEST_F(Compile, StatementsSetTheirValues)
{
    // Sets values that differ from what is stored where possible: the layer name has blanks around
    // it, the library name has capitals and a second word, and numbers in the text count from 1.
    // The element must show the name trimmed, the library as "lib/std" and each layer number
    // lowered by one.
    ASSERT_EQ(compile("SETUP /* all at once */\n"
                      "LAYDOCLAYER 100 (\"  Rand \", SIDE1, NOROTATE);\n"
                      "LAYPADLAYER (ENABLE);\n"
                      "LAYMENUTEXT TOPLAYER (\"Oben\");\n"
                      "LAYMENUTEXT LINE 6 (\"Innen\", 100);\n"
                      "LAYPLTMARKLAY (NONE); LAYGRPDISPLAY (7);\n"
                      "LAYDEFLIBRARY (\"Lib/Std Rest\"); LAYDEFELEMENT (\"Platine.1\");\n"
                      "XSKDEFLIBRARY (\"sch\"); XSKDEFLOGLIBRARY (\"Logik\");\n"
                      "PROJROOTDIR (\"/home/p\");\n"
                      "FRAMECOLOR MENUHEAD BACK (3); FRAMECOLOR POPMFILL (15);\n"
                      "FRAMECOLOR SUBMENUA (1);\n"
                      "USERUNITS (IMPERIAL); LAYROUTERMODE (ADVANCED); WINMENUMODE (PULLDOWN);\n"
                      "END."),
              0)
        << out;
    EXPECT_EQ(out, "");
    // Key 13 is the logical library, never the layout library.
    EXPECT_EQ(loadelem(dat(), "xsksetup"), words("7 \"sch\" 13 \"logik\" 0"));
    EXPECT_EQ(loadelem(dat(), "packsetup"), words("7 \"lib/std\" 8 \"platine.1\" 0"));
    // Each colour is the last of three values: 15, 1 and 3. They come in the order of their keys
    // 9, 10 and 12, not in the order of the statements, which is 3, 15, 1.
    EXPECT_EQ(loadelem(dat(), "frmsetup"),
              words("14 \"/home/p\" 16 1 9 13 15 10 2 1 12 0 3 0"));
    std::vector<std::string> lay = loadelem(dat(), "laysetup");
    ASSERT_EQ(lay.size(), 2u + 300 + 31);
    // Layer 100 is the last triple, at index 99; SIDE1 is stored as 0 and NOROTATE as 2.
    EXPECT_EQ(lay[2 + 3 * 99], "\"Rand\"");
    EXPECT_EQ(lay[3 + 3 * 99], "0");
    EXPECT_EQ(lay[4 + 3 * 99], "2");
    EXPECT_EQ(laytail(lay),
              words("2 1 3 6 \"Lage 1\" 0 \"Lage 2\" 1 \"Lage 3\" 2 \"Lage 4\" 3 \"Lage 5\" 4 "
                    "\"Innen\" 99 4 \"Oben\" 5 -1 6 6 7 \"lib/std\" 8 \"platine.1\" 11 1 15 1 0"));
}

// Each failing definition prints its error lines and the run fails.
TEST_F(Compile, ErrorsAreReportedWithTheirLines)
{
    const struct {
        const char *what;
        std::string text;
        const char *lines;
    } cases[] = {
        {"colour 0", "SETUP\nFRAMECOLOR DIALAREA (0);\nEND.",
         "Zeile    2 : FEHLER : Ungueltige Farbnummer!\n"},
        {"colour 16", "SETUP FRAMECOLOR MAINMENU BACK (16); END.",
         "Zeile    1 : FEHLER : Ungueltige Farbnummer!\n"},
        {"documentary layer 0", "SETUP LAYDOCLAYER 0 (\"a\", NONE, LOGICAL); END.",
         "Zeile    1 : FEHLER : Ungueltige Dokumentar-Lagennummer!\n"},
        {"documentary layer 101", "SETUP LAYGRPDISPLAY (101); END.",
         "Zeile    1 : FEHLER : Ungueltige Dokumentar-Lagennummer!\n"},
        {"signal layer 101", "SETUP LAYMENUTEXT LINE 1 (\"a\", 101); END.",
         "Zeile    1 : FEHLER : Ungueltige Signal-Lagennummer!\n"},
        {"menu line 13", "SETUP LAYMENUTEXT LINE 13 (\"a\", 1); END.",
         "Zeile    1 : FEHLER : Ungueltige Lagen Menue Zeilennummer!\n"},
        {"blank layer name", "SETUP LAYMENUTEXT TOPLAYER (\"   \"); END.",
         "Zeile    1 : FEHLER : Ungueltige Lagenbezeichnung!\n"},
        {"library with extension", "SETUP LAYDEFLIBRARY (\"std.ddb\"); END.",
         "Zeile    1 : FEHLER : Ungueltiger Dateiname!\n"},
        {"element name with '?'", "SETUP LAYDEFELEMENT (\"a?\"); END.",
         "Zeile    1 : FEHLER : Ungueltiger Elementname!\n"},
        {"value checks stop the parse",
         "SETUP FRAMECOLOR DIALAREA (0);\nFRAMECOLOR DIALAREA (0); END.",
         "Zeile    1 : FEHLER : Ungueltige Farbnummer!\n"},
        {"double definitions go on",
         "SETUP USERUNITS (METRIC);\nUSERUNITS (METRIC);\n"
         "LAYDOCLAYER 3 (\"a\", BOTH, LOGICAL); LAYDOCLAYER 3 (\"b\", BOTH, LOGICAL);\n"
         "LAYMENUTEXT LINE 2 (\"a\", 1);\nLAYMENUTEXT LINE 2 (\"a\", 1);\n"
         "FRAMECOLOR MENUHEAD BACK (3);\nFRAMECOLOR MENUHEAD BACK (4);\nEND.",
         "Zeile    2 : FEHLER : Doppelt definierter Setup Wert!\n"
         "Zeile    3 : FEHLER : Doppelt definierte Lage!\n"
         "Zeile    5 : FEHLER : Doppelt definierte Menuezeile!\n"
         "Zeile    7 : FEHLER : Doppelt definierter Setup Wert!\n"},
        {"keyword in lower case", "SETUP end.", "Zeile    1 : FEHLER : Syntaxfehler bei 'end' !\n"},
        {"81-character token", "SETUP\nLAYDEFLIBRARY (\"" + std::string(81, 'a') + "\"); END.",
         "Zeile    2 : FEHLER : Eingabedatei Dateielement zu lang!\n"},
        {"open comment", "SETUP\n/* END.", "Zeile    2 : FEHLER : "
                                         "Allgemeiner Verbindungslisten-Analyser-Fehler!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(compile(c.text.c_str()), -1);
        EXPECT_EQ(out, c.lines);
    }
}

// Strings keep their backslashes and end at a quote after an even number of
// them; nothing after the closing "END" "." is read.
TEST_F(Compile, ScannerEdges)
{
    ASSERT_EQ(compile("SETUP LAYMENUTEXT TOPLAYER (\"a\\\"b\");\n"
                      "LAYMENUTEXT LINE 1 (\"c\\\\\", 1); END. \"open string /* open"),
              0)
        << out;
    EXPECT_STREQ(kp_cur.toplayname, "a\\\"b");
    EXPECT_STREQ(kp_cur.mlname[0], "c\\\\");
}

TEST_F(Compile, OtherElementsOfTheFileStay)
{
    // Puts a foreign element into the file before kprefs writes to it; this open has to give a
    // handle although the new directory holds no kprefs.dat yet.
    ddb_handle h = f_open(dat().c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 402, "ulprog", 0), 0);
    f_storeint(h, 42);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
    ASSERT_EQ(compile("SETUP USERUNITS (IMPERIAL); END."), 0) << out;
    ASSERT_EQ(compile("SETUP END."), 0) << out;   // replaces the elements
    // With the default four menu lines, key 11 is at index 22 of the tail and its value at 23. The
    // first compile stored 1 for IMPERIAL, so the 0 proves that the second one replaced the
    // element and started from the defaults rather than from the values of the run before.
    EXPECT_EQ(laytail(loadelem(dat(), "laysetup")).at(22), "11");
    EXPECT_EQ(laytail(loadelem(dat(), "laysetup")).at(23), "0");
    h = f_open(dat().c_str(), 0);
    ASSERT_GE(h, 0);
    // The foreign element must still hold its value after two rounds of writing.
    EXPECT_EQ(f_search(h, 402, "ulprog"), 0);
    int v = 0;
    EXPECT_EQ(f_loadint(h, &v), 0);
    EXPECT_EQ(v, 42);
    f_end(h);
    f_close(h);
}

// What kprefs writes is what the layout programs read at start.
TEST_F(Compile, LayoutSetupReadsBack)
{
    ASSERT_EQ(compile("SETUP LAYDOCLAYER 2 (\"Stopp\", SIDE2, LOGICAL);\n"
                      "LAYPADLAYER (ENABLE); LAYMENUTEXT LINE 5 (\"Innen\", 3);\n"
                      "LAYPLTMARKLAY (NONE); LAYGRPDISPLAY (4);\n"
                      "LAYDEFLIBRARY (\"std\"); LAYDEFELEMENT (\"p1\");\n"
                      "USERUNITS (IMPERIAL); LAYROUTERMODE (ADVANCED); END."),
              0)
        << out;
    // The reader finds kprefs.dat through this global directory prefix, which needs the trailing
    // slash. ls_reset then clears the values of an earlier load, so that what is checked below
    // comes from this file.
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    ls_reset();
    EXPECT_EQ(ls_loadsetup(), 0);
    EXPECT_STREQ(doclayname[0], "");
    EXPECT_STREQ(doclayname[1], "Stopp");
    // SIDE2 and LOGICAL are both stored as 1; the untouched first layer keeps a negative side,
    // which marks it as undefined.
    EXPECT_EQ(doclayside[1], 1);
    EXPECT_EQ(doclaytext[1], 1);
    EXPECT_LT(doclayside[0], 0);
    EXPECT_EQ(padlaysel, 1);
    EXPECT_EQ(laymlcnt, 5);
    EXPECT_STREQ(laymlname[0], "Lage 1");
    EXPECT_STREQ(laymlname[4], "Innen");
    EXPECT_EQ(laymllnum[4], 2);
    EXPECT_STREQ(toplayname, "Bestueckungslage");
    EXPECT_EQ(pltmarklay, LS_NOLAYER);
    EXPECT_NE(grpdisplay, LS_NOLAYER);
    EXPECT_STREQ(deflibname, "std");
    EXPECT_STREQ(defelemname, "p1");
    EXPECT_EQ(defusrunit, 1);
    EXPECT_EQ(advroutmode, 1);
    // The prefix outlives the test, so it is cleared and the values are reset; otherwise a later
    // load would look into this test's directory.
    vs_progdir[0] = '\0';
    ls_reset();
}

// The setup built into the program directory reads back whole.
TEST(KprefsBuilt, ProgramDirectoryHoldsTheFourElements)
{
    // Needs the kprefs.dat in the built program directory, so unlike the tests above it compiles
    // nothing itself and uses no fixture.
    std::string dat = std::string(KVB_BIN_DIR) + "/kprefs.dat";
    for (const char *name : {"xsksetup", "laysetup", "packsetup", "frmsetup"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> v = loadelem(dat, name);
        ASSERT_FALSE(v.empty());
        // This check, not the one for an empty list, catches a missing file or element, because
        // elemvals then returns one explaining word. An element that was found has to end with its
        // closing 0.
        EXPECT_EQ(v.back(), "0");
    }
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", KVB_BIN_DIR);
    ls_reset();
    EXPECT_EQ(ls_loadsetup(), 0);
    // An undefined layer would have an empty name here, so this shows that the setup's own
    // definitions were loaded.
    EXPECT_STREQ(doclayname[0], "Bestueckungsplan");
    vs_progdir[0] = '\0';
    ls_reset();
}

} // namespace
