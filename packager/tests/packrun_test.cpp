// The packing and back-annotation runs driven through a scripted terminal:
// the questions and their defaults, the outcome lines, and the layout's
// changes carried back into the part name lists.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "packager/packdlg.h"
#include "packager/tests/packfix.h"

namespace {

// A terminal that answers from a list and keeps what was shown.
struct Script {
    // Used up in order; once they run out, each further question gets an empty answer.
    std::vector<std::string> answers;
    size_t next = 0;
    std::string header, shown;

    static void prtheader(void *c, const char *t) { static_cast<Script *>(c)->header = t; }
    static void prtdialog(void *, const char *) {}
    static void prtterm(void *c, const char *t) { static_cast<Script *>(c)->shown += std::string(t) + "\n"; }
    // max counts characters without the closing zero, so buf must hold max + 1. The prompt and the
    // full answer are kept as one line of shown, even where the copy into buf is cut.
    static void readtext(void *c, const char *prompt, char *buf, int max)
    {
        Script *s = static_cast<Script *>(c);
        std::string a = s->next < s->answers.size() ? s->answers[s->next++] : "";
        s->shown += std::string(prompt) + a + "\n";
        snprintf(buf, max + 1, "%s", a.c_str());
    }
    // Answers at once with Return, so a wait for a key does not block the test.
    static int waitkey(void *) { return 13; }
    // The terminal holds a pointer to this object, which must stay in place while the terminal is
    // in use.
    pk_term term() { return {this, prtheader, prtdialog, prtterm, readtext, waitkey}; }
    static void line(void *c, const char *t) { prtterm(c, t); }
};

// The tests work inside the temporary directory because the runs are given file names without a
// path and write des.fre and des.ass beside the database.
struct Run : PackFix {
    char olddir[4096];
    Script s;
    pk_term t;

    void SetUp() override
    {
        PackFix::SetUp();
        ASSERT_NE(getcwd(olddir, sizeof olddir), nullptr);
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        des = "des.ddb";
        lib = "lib.ddb";
        symlet("part res : r2 { pin (1, 2); }\n"
               "part nand : mainpart dil {\n"
               "  xlat (a, b, y) to (1, 2, 3) or (4, 5, 6); }\n");
        package("r2", 2);
        package("dil", 6);
        t = s.term();
        pk_setoutput(Script::line, &s);
        // These globals outlive a run, as projfname does after packing, so each test starts with
        // them empty.
        projfname[0] = deflibname[0] = defelemname[0] = '\0';
    }
    void TearDown() override
    {
        retro::rf_reset();
        EXPECT_EQ(chdir(olddir), 0);
        PackFix::TearDown();
    }
    void design()
    {
        partnames("r1", {2, "val", "1k"});
        partnames("g1", {2, "$rw", "0.5"});
        plan("p", pnet("n1", 1) + pnet("n2", 2) + ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                      ppart("g1", "nand", {{"a", 1}, {"b", 1}, {"y", 2}}));
    }
    // The answers are for the design, the library and the layout element, in this order. Clearing
    // shown lets tail see this run alone.
    int pack3(const std::vector<std::string> &answers)
    {
        s.answers = answers;
        s.next = 0;
        s.shown.clear();
        return runmainmenu(&t);
    }
    int back(const std::vector<std::string> &answers)
    {
        // The back-annotation has a message table of its own. The setting is taken back
        // afterwards, since a test may pack and carry back in turn.
        pk_usemsgtab(retro::rf_msgtab());
        s.answers = answers;
        s.next = 0;
        s.shown.clear();
        int r = retro::runmainmenu(&t);
        pk_usemsgtab(nullptr);
        return r;
    }
    // The run's lines after the opening ones.
    std::string tail() const
    {
        // The opening text ends with the second blank line. For A, blank, B, blank, C the inner
        // find gives the first blank line, the outer one starts two characters later, and C is
        // returned.
        size_t at = s.shown.find("\n\n", s.shown.find("\n\n") + 2);
        return at == std::string::npos ? s.shown : s.shown.substr(at + 2);
    }
};

const char *const kNames = "Design Dateiname ? des\n"
                           "Design Dateiname ........: 'des'\n"
                           "Design Bibliotheksname ? lib\n"
                           "Bibliothek Dateiname ....: 'lib'\n"
                           "Layout Elementname ? board\n"
                           "Layout Elementname ......: 'board'\n";

TEST_F(Run, PackingQuestionsAndOutcomes)
{
    design();
    // Defaults from the setup and the project file.
    store(dir.file("kprefs.dat"), 401, "packsetup", Vals{7, "lib", 8, std::string(40, 'e'), 0});
    // The setup gives the library and an element name of 40 letters, the project file gives the
    // design. The three empty answers take these defaults: des.prj becomes des, lib stays, and the
    // element is cut to 36 letters.
    ASSERT_EQ(packsetup((dir.path + "/").c_str()), 0);
    snprintf(projfname, sizeof projfname, "des.prj");
    ASSERT_EQ(pack3({"", "", ""}), 0) << s.shown;
    EXPECT_EQ(s.header, "*** Zandrok Cirquamaster Packager ***");
    std::string e36(36, 'e');
    EXPECT_EQ(tail(), "Design Dateiname ? \n"
                      "Design Dateiname ........: 'des'\n"
                      "Design Bibliotheksname ? \n"
                      "Bibliothek Dateiname ....: 'lib'\n"
                      "Layout Elementname ? \n"
                      "Layout Elementname ......: '" + e36 + "'\n"
                      "Aktiver Planname ........: 'p'.\n"
                      "Es wurden keine Fehler festgestellt.\n");
    EXPECT_STREQ(projfname, "des.ddb");
    // With _log added the cut name is 40 characters long again, and the logical netlist must be
    // found under it.
    EXPECT_NE(loadvals(des, 200, (e36 + "_log").c_str()), "none");
    EXPECT_NE(slurp("des.fre"), "no file");

    // An answer of the character 3 ends the questions: the answers behind it are not asked for,
    // and the outcome line follows directly.
    static const struct {
        const char *what;
        std::vector<std::string> answers;
        const char *tail;
    } cases[] = {
        {"escape at the design", {"\003", "lib", "x"}, "Design Dateiname ? \003\nProgramm abgebrochen!\n"},
        {"escape at the library", {"des", "\003"},
         "Design Dateiname ? des\nDesign Dateiname ........: 'des'\nDesign Bibliotheksname ? \003\n"
         "Programm abgebrochen!\n"},
        {"escape at the element", {"des", "lib", "\003"},
         "Design Dateiname ? des\nDesign Dateiname ........: 'des'\nDesign Bibliotheksname ? lib\n"
         "Bibliothek Dateiname ....: 'lib'\nLayout Elementname ? \003\nProgramm abgebrochen!\n"},
        {"bad characters", {"a?b"}, "Design Dateiname ? a?b\nDer Dateiname enthaelt ungueltige Zeichen!\n"},
    };
    std::string before = slurp(des);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pack3(c.answers), -1);
        EXPECT_EQ(tail(), c.tail);
    }
    EXPECT_EQ(slurp(des), before);
}

TEST_F(Run, ReadingFailuresChangeNothing)
{
    // No plan at all.
    store(des, PK_CLPARTNAMES, "x", Vals{0});
    // The file exists with a part name list in it, so opening it works and the search for a plan
    // is what fails.
    EXPECT_EQ(pack3({"des", "lib", "board"}), -1);
    EXPECT_EQ(tail(), std::string(kNames) +
                          "FEHLER : Es gibt keine Schaltplan Netzliste!\n"
                          "Abbruch ohne Veraenderung der Datenbank.\n");
    // A missing library fails the first plan even with every entry copied.
    design();
    ASSERT_EQ(pack3({"des", "lib", "board"}), 0) << s.shown;
    ASSERT_EQ(unlink("lib.ddb"), 0);
    // A netlist without nets takes the place of the packed one; if the failed run wrote its
    // result, the comparison below would differ.
    store(des, 200, "board", Vals{3, 0});
    std::string before = slurp(des);
    EXPECT_EQ(pack3({"des", "lib", "board"}), -1);
    EXPECT_EQ(tail(), std::string(kNames) +
                          "Aktiver Planname ........: 'p'.\n"
                          "FEHLER : Datei nicht gefunden!\n"
                          "Abbruch ohne Veraenderung der Datenbank.\n");
    EXPECT_EQ(slurp(des), before);
}

// ---- Back-annotation ---------------------------------------------------------

struct Back : Run {
    void SetUp() override
    {
        Run::SetUp();
        symlet("part term : virtual { pin (a); netattr rw \"$rw\" : (a); }\n");
        partnames("t", {2, "$rw", "0.3"});
        design();
        // Replaces the plan p that design stored, with t added on n1. Packing it leaves the
        // packager information that the back-annotation needs.
        plan("p", pnet("n1", 1) + pnet("n2", 2) + ppart("r1", "res", {{"1", 1}, {"2", 2}}) +
                      ppart("g1", "nand", {{"a", 1}, {"b", 1}, {"y", 2}}) +
                      ppart("t", "term", {{"a", 1}}));
        ASSERT_EQ(pack3({"des", "lib", "board"}), 0) << s.shown;
    }
    // The layout as packed: g1 is part 0 (pins 1-6), r1 part 1.
    std::vector<LayPin> gate(bool swapped)
    {
        // A pin is a name, a net number, and the part and pin index it had when packed. Swapped,
        // the pin index is shifted by three: pin 1 carries 3 and pin 4 carries 0, so the logical
        // pin a, packed on the first pin, is found again on pin 4.
        std::vector<LayPin> v;
        for (int i = 0; i < 6; i++) {
            int id = swapped ? (i + 3) % 6 : i;
            v.push_back({nullptr, -1, 0, id});
        }
        static const char *const names[] = {"1", "2", "3", "4", "5", "6"};
        for (int i = 0; i < 6; i++)
            v[i].name = names[i];
        return v;
    }
};

TEST_F(Back, AnUnchangedLayoutWritesWhatWasThere)
{
    laynet(des, "board", {{"n1", 0}, {"n2", 1}},
           {{{"g1", 0}, gate(false)}, {{"r1", 1}, {{"1", 0, 1, 0}, {"2", 1, 1, 1}}}});
    std::string info = loadvals(des, PK_CLPACKINFO, "board");
    std::string g1 = loadvals(des, PK_CLPARTNAMES, "g1");
    ASSERT_EQ(back({"des", "board"}), 0) << s.shown;
    EXPECT_EQ(s.header, "*** Zandrok Cirquamaster Retrofedtation ***");
    EXPECT_EQ(tail(), "Design Dateiname ? des\nDesign Dateiname ........: 'des'\n"
                      "Layout Elementname ? board\nLayout Elementname ......: 'board'\n"
                      "Es wurden keine Fehler festgestellt.\n");
    EXPECT_EQ(loadvals(des, PK_CLPACKINFO, "board"), info);
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "g1"), g1);
    EXPECT_EQ(slurp("des.ass"), "/* Zandrok Cirquamaster Retrofedtation Liste */\n"
                                "RETROFED board;\n\n"
                                "PARTNAMECHG /* Liste der Namensaenderungen */\n"
                                "\nLOGPHYSASS  /* Bauteil Pinzuweisungen */\n"
                                "\n g1         -> g1 :\n"
                                "    a          -> 1 ,\n    b          -> 2 ,\n"
                                "    y          -> 3 ;\n"
                                "\n r1         -> r1 :\n"
                                "    1          -> 1 ,\n    2          -> 2 ;\n"
                                "\nEND.\n");
}

TEST_F(Back, RenameGateSwapAndNetAttributeComeBack)
{
    // u7 has part index 1, which was r1 when it was packed; the index and not the name ties the
    // two together. The 0.8 must come back as $rw of t.
    laynet(des, "board", {{"n1", 0}, {"n2", 1}},
           {{{"g1", 0}, gate(true)}, {{"u7", 1}, {{"1", 0, 1, 0}, {"2", 1, 1, 1}}}}, "0.8");
    ASSERT_EQ(back({"des", "board"}), 0) << s.shown;
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "r1"),
              "1 \"plan\" 2 \"val\" \"1k\" 2 \"$\" \"u7\" 3 \"1\" \"$\" \"1\" 3 \"2\" \"$\" \"2\" 0");
    // a, b and y move from pins 1, 2 and 3 to 4, 5 and 6, while the $rw record of g1 stays as it
    // was.
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "g1"),
              "1 \"plan\" 2 \"$rw\" \"0.5\" 2 \"$\" \"g1\" 3 \"a\" \"$\" \"4\" 3 \"b\" \"$\" \"5\" "
              "3 \"y\" \"$\" \"6\" 0");
    // The net attribute came from t's part attribute.
    EXPECT_EQ(loadvals(des, PK_CLPARTNAMES, "t"), "1 \"plan\" 2 \"$rw\" \"0.8\" 0");
    std::string ass = slurp("des.ass");
    EXPECT_NE(ass.find("PARTNAMECHG /* Liste der Namensaenderungen */\n u7         = r1 ;\n"),
              std::string::npos)
        << ass;
    EXPECT_NE(ass.find(" r1         -> u7 :\n"), std::string::npos) << ass;
    // The packager information keeps the indices with the new names.
    EXPECT_NE(loadvals(des, PK_CLPACKINFO, "board").find("1 \"g1\" \"g1\" 3 \"a\" \"4\" 0 0"),
              std::string::npos);
}

TEST_F(Back, FailuresLeaveTheDatabaseAsItWas)
{
    std::string db = slurp(des);
    // In the first case a pin of x says that it belongs to part 0, which is g1 and already has a
    // name. In the second two layout parts both have index 0. In the third two pins both point at
    // pin 0 of g1, its logical pin a.
    static const struct {
        const char *what;
        std::vector<std::pair<std::pair<std::string, int>, std::vector<LayPin>>> parts;
        const char *lines;
    } cases[] = {
        {"one logical part on two parts",
         {{{"g1", 0}, {{"1", 0, 0, 0}}}, {{"x", 5}, {{"2", 0, 0, 1}}}},
         "FEHLER : Ungleiche Namen fuer das Bauteil 'g1'!\n"},
        {"a part twice", {{{"g1", 0}, {}}, {{"g2", 0}, {}}},
         "FEHLER : Das Bauteil 'g1' wurde zweimal veraendert!\n"},
        {"a pin twice", {{{"g1", 0}, {{"1", 0, 0, 0}, {"2", 0, 0, 0}}}},
         "FEHLER : Fragliches Bauteil : 'g1'!\nFEHLER : Der Pin 'a' wurde zweimal veraendert!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        laynet(des, "board", {{"n1", 0}}, c.parts);
        // Read after laynet, because storing the layout changes the file itself.
        db = slurp(des);
        EXPECT_EQ(back({"des", "board"}), -1);
        // The lines after the questions are compared; 'board' with its quotes and line end is 8
        // characters long.
        EXPECT_EQ(tail().substr(tail().find("'board'\n") + 8),
                  std::string(c.lines) + "Abbruch ohne Veraenderung der Datenbank.\n");
        EXPECT_EQ(slurp(des), db);
    }
    // Old format.
    store(des, 200, "board", Vals{1, "n1", 0, 0});
    db = slurp(des);
    EXPECT_EQ(back({"des", "board"}), -1);
    EXPECT_NE(tail().find("FEHLER : Retrofedtation nicht moeglich mit diesen Daten!\n"),
              std::string::npos);
    // A part name list that is gone is found before anything is written:
    // the packager information and the other lists stay as they were.
    laynet(des, "board", {{"n1", 0}, {"n2", 1}},
           {{{"g9", 0}, gate(false)}, {{"r1", 1}, {{"1", 0, 1, 0}, {"2", 1, 1, 1}}}});
    // g1 is renamed to g9 in the same layout and comes before r1, so lists written one by one
    // would already have changed g1 before r1 is missed.
    ddb_handle h = f_open(des.c_str(), 1);
    ASSERT_EQ(f_delete(h, PK_CLPARTNAMES, "r1"), 0);
    f_close(h);
    db = slurp(des);
    EXPECT_EQ(back({"des", "board"}), -1);
    EXPECT_EQ(tail().substr(tail().find("'board'\n") + 8),
              "FEHLER : Fragliches Bauteil : 'r1'!\n"
              "FEHLER : Datenbankeintrag nicht gefunden!\n"
              "Abbruch ohne Veraenderung der Datenbank.\n");
    EXPECT_EQ(slurp(des), db);
}

} // namespace
