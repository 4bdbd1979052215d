// Compiler diagnostics: the printed forms of errors and warnings, the warning
// filter, the summary with its exit status, the database and parser status
// reports, and the message table loaded from the message database.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "base/tests/testdir.h"
#include "compiler/wucmsg.h"

using namespace compiler;

namespace {

// Every test starts from reset message state with a temporary log behind wuclogfile, so a message
// can be checked both on captured stdout and in the log. log and wuclogfile name the same stream
// at first; code that closes it must also clear wuclogfile, or TearDown closes it a second time.
class WucMsg : public ::testing::Test {
protected:
    FILE *log = nullptr;
    void SetUp() override
    {
        // Counts and flags are globals shared by all tests in the process; the checks on
        // wuc_errcount and wuc_fatalflag rely on their starting at zero.
        wuc_msginit();
        log = tmpfile();
        ASSERT_NE(log, nullptr);
        wuclogfile = log;
    }
    void TearDown() override
    {
        // Tests wuclogfile and not log, because wuc_endrun closes the stream and clears only the
        // global, leaving log dangling.
        if (wuclogfile)
            fclose(wuclogfile);
        wuclogfile = nullptr;
    }
    // What the log holds so far.
    std::string logged()
    {
        fflush(log);
        std::string s;
        rewind(log);
        // An int, so that EOF stays distinct from a byte 0xFF.
        int c;
        // Reading on to EOF also leaves the position at the end, so later messages are appended
        // and a second call returns the whole log again.
        while ((c = fgetc(log)) != EOF)
            s += static_cast<char>(c);
        return s;
    }
};

} // namespace

TEST_F(WucMsg, ErrorsShowFileLineAndCutArgument)
{
    wuc_setsrcname("test.ul");
    // The line number is padded to at least five digits, so 5 gives L00005 while 123456 stays
    // whole. Zero or a negative line drops the prefix altogether. The argument is cut to 20
    // characters, so the alphabet ends at t, and a null argument prints as empty text.
    const struct {
        int line;
        const char *arg, *out;
    } cases[] = {
        {5, "x", "(test.ul/L00005) FEHLER  : Variable 'x' nicht definiert!\n"},
        {123456, "x", "(test.ul/L123456) FEHLER  : Variable 'x' nicht definiert!\n"},
        {0, "x", "FEHLER  : Variable 'x' nicht definiert!\n"},
        {-1, "x", "FEHLER  : Variable 'x' nicht definiert!\n"},
        {1, "abcdefghijklmnopqrstuvwxyz", "(test.ul/L00001) FEHLER  : Variable 'abcdefghijklmnopqrst' nicht definiert!\n"},
        {0, nullptr, "FEHLER  : Variable '' nicht definiert!\n"},
    };
    std::string all;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        testing::internal::CaptureStdout();
        wuc_prterr(ERRUNDEFVAR, c.line, c.arg);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        all += c.out;
        // There is no reset between rows, so the count grows by one per row while the fatal flag
        // stays 0.
        EXPECT_EQ(wuc_errcount, ++n);
        EXPECT_EQ(wuc_errflag, 1);
        EXPECT_EQ(wuc_fatalflag, 0);
    }
    // Compared before the fatal error below, which would add its own line to the log.
    EXPECT_EQ(logged(), all);

    testing::internal::CaptureStdout();
    wuc_fatalerr(ERRINTERN, 0, "reljmplab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FEHLER  : INTERNER FEHLER IN reljmplab -- BITTE MELDEN!\n");
    EXPECT_EQ(wuc_fatalflag, 1);

    // Source names are cut as well: 50 characters go in and 40 remain in cursfname.
    wuc_setsrcname(std::string(50, 'n').c_str());
    EXPECT_EQ(std::string(cursfname), std::string(40, 'n'));
}

TEST_F(WucMsg, WarningsFilteredByLevelAndPass)
{
    // A warning appears when its level does not exceed warnlevel and its pass equals passnum or is
    // -1. The column shown is 1 or 0, so it also serves as the expected rise of wuc_wrncount.
    const struct {
        int warnlevel, passnum, pass, level, shown;
    } cases[] = {
        {0, 2, 2, 1, 0},    // default level 0: nothing
        {1, 2, 2, 1, 1},
        {1, 2, 2, 2, 0},    // -w1 hides a level 2 warning
        {4, 2, 2, 4, 1},
        {4, 1, 2, 1, 0},    // a pass 2 warning in pass 1
        {4, 2, 1, 1, 0},    // a pass 1 warning in pass 2
        {4, 1, 1, 1, 1},
        {4, 1, -1, 1, 1},   // any pass
        {4, 2, -1, 1, 1},
    };
    wuc_setsrcname("a.ul");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.warnlevel << " " << c.passnum << " " << c.pass << " "
                                        << c.level);
        warnlevel = c.warnlevel;
        passnum = c.passnum;
        // The count carries over from row to row, so only the difference is checked.
        int before = wuc_wrncount;
        testing::internal::CaptureStdout();
        wuc_prtwrn(c.pass, WRNUNREFGVAR, c.level, 7, "gvar");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.shown ? "(a.ul/L00007) WARNUNG : Globale Variable 'gvar' ist nicht "
                                 "referenziert!\n"
                               : "");
        EXPECT_EQ(wuc_wrncount, before + c.shown);
    }
    EXPECT_EQ(wuc_errcount, 0);
    EXPECT_EQ(wuc_errflag, 0);
}

TEST_F(WucMsg, SummaryAndExitStatus)
{
    // Errors alone decide the status: three warnings beside 12 errors change only the text, and
    // one warning without errors still gives 0. The word for warnings has a singular form for
    // exactly 1.
    const struct {
        int errors, warnings;
        const char *out;
        int status;
    } cases[] = {
        {0, 0, "\nKeine Fehler, keine Warnungen.\nUser Language Compiler-Lauf erfolgreich beendet.\n", 0},
        {1, 0, "\n1 Fehler, keine Warnungen.\nUser Language Compiler-Lauf abgebrochen!\n", -1},
        {0, 1, "\nKeine Fehler, 1 Warnung.\nUser Language Compiler-Lauf erfolgreich beendet.\n", 0},
        {12, 3, "\n12 Fehler, 3 Warnungen.\nUser Language Compiler-Lauf abgebrochen!\n", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        wuc_msginit();
        wuc_errcount = c.errors;
        wuc_wrncount = c.warnings;
        testing::internal::CaptureStdout();
        // The first call closes the fixture's log and clears wuclogfile, so the later rows run
        // without a log and logged() must not be used in this test.
        EXPECT_EQ(wuc_endrun(), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
    // The log receives the summary too and is closed by it.
    TestDir dir;
    std::string path = dir.file("wuc.log");
    // A named file is needed here, since a tmpfile would vanish when wuc_endrun closes it and
    // could not be read back.
    wuclogfile = fopen(path.c_str(), "w");
    ASSERT_NE(wuclogfile, nullptr);
    wuc_errcount = 1;
    testing::internal::CaptureStdout();
    wuc_endrun();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(wuclogfile, nullptr);
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buf, n), out);
}

TEST_F(WucMsg, TermEndsTheProgramWithTheStatus)
{
    wuc_errcount = 1;
    // The statement runs in a child process, so its exit does not end the test run. The -1 that
    // wuc_endrun returns for errors would read as 255 here, because an exit status keeps only the
    // low eight bits. The empty pattern accepts any stderr output.
    EXPECT_EXIT(wuc_term(), testing::ExitedWithCode(255),
                "");
    wuc_errcount = 0;
    EXPECT_EXIT(wuc_term(), testing::ExitedWithCode(0), "");
}

TEST_F(WucMsg, DatabaseStatusReports)
{
    // Codes 128 to 130, a missing or duplicate element and a missing file, count as errors without
    // being fatal. Every other nonzero code here is also fatal, and codes without a text of their
    // own, such as 12 and 500, give the general message. Zero prints and counts nothing.
    const struct {
        int status;
        const char *out;
        int fatal;
    } cases[] = {
        {0, "", 0},
        {1, "FEHLER  : Zu wenig Speicherplatz!\n", 1},
        {2, "FEHLER  : Datenbankdatei \"prog.ddb\" kann nicht angelegt werden!\n", 1},
        {7, "FEHLER  : Fehlerhafte Parameter!\n", 1},
        {11, "FEHLER  : Datei \"prog.ddb\" ist zur Programmversion inkompatibel!\n", 1},
        {128, "FEHLER  : Element 'main' nicht gefunden!\n", 0},
        {129, "FEHLER  : Element 'main' existiert bereits!\n", 0},
        {130, "FEHLER  : Datei \"prog.ddb\" nicht gefunden!\n", 0},
        {131, "FEHLER  : Record-Ende erreicht!\n", 1},
        {12, "FEHLER  : Allgemeiner Datenbankfehler!\n", 1},
        {500, "FEHLER  : Allgemeiner Datenbankfehler!\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Needed per row: the fatal flag left by code 11 would otherwise make the row for 128
        // fail.
        wuc_msginit();
        wuc_setsrcname("x.ul");
        d_errstat = c.status;
        testing::internal::CaptureStdout();
        wuc_dberr("prog.ddb", "main");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(wuc_fatalflag, c.fatal);
        EXPECT_EQ(wuc_errcount, c.status ? 1 : 0);
    }
    // d_errstat is global too, and would otherwise keep the last row's 500 for later tests.
    d_errstat = 0;
}

TEST_F(WucMsg, ParserStatusReports)
{
    const struct {
        int status, line;
        const char *out;
    } cases[] = {
        {0, 3, ""},
        {256, 3, ""},
        {128, 0, "FEHLER  : Eingabedatei \"main.ul\" kann nicht geoeffnet werden!\n"},
        {128, 4, "(main.ul/L00004) FEHLER  : Eingabedatei \"inc.h\" kann nicht geoeffnet werden!\n"},
        {1, 0, "FEHLER  : Eingabedatei \"main.ul\" kann nicht geoeffnet werden!\n"},
        {2, 4, "(main.ul/L00004) FEHLER  : Eingabedatei Ausdruck zu komplex ('inc.h')!\n"},
        {3, 4, "(main.ul/L00004) FEHLER  : Allgemeiner Analyser-Fehler!\n"},
        {129, 4, "(main.ul/L00004) FEHLER  : Eingabedatei Dateielement zu lang ('inc.h')!\n"},
        {130, 4, "(main.ul/L00004) FEHLER  : Syntaxfehler bei 'inc.h' (unerwartetes Symbol)!\n"},
        {131, 4, "(main.ul/L00004) FEHLER  : Dateiende unerwartet!\n"},
        {132, 4, "(main.ul/L00004) FEHLER  : Zuviele offene Quell-Code-Dateien!\n"},
        {77, 4, "(main.ul/L00004) FEHLER  : Allgemeiner Analyser-Fehler!\n"},
    };
    wuc_setsrcname("main.ul");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        testing::internal::CaptureStdout();
        wuc_parseerr("main.ul", c.status, c.line, "inc.h");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    }
}

TEST_F(WucMsg, PlainMessagesAndLogOnlyLines)
{
    testing::internal::CaptureStdout();
    wuc_prtmsg(wuc_msgtext(MSGSRCCOMP), "prog.ul");
    wuc_prtlog("wuc %s\n", "-O1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nQuellcodedatei \"prog.ul\" wird kompiliert...\n");
    // wuc_prtmsg writes to both outputs, wuc_prtlog to the log alone, so the last line is missing
    // from stdout above.
    EXPECT_EQ(logged(), "\nQuellcodedatei \"prog.ul\" wird kompiliert...\nwuc -O1\n");
    fclose(log);
    // Both pointers are cleared, so TearDown skips the stream closed here.
    wuclogfile = log = nullptr;
    wuc_prtlog("nothing %s\n", "x");   // without a log: nothing, no crash
}

TEST(WucMsgTable, KeysSortedAndTextsFit)
{
    wuc_msginit();
    for (int i = 0; i < WUC_MSGCOUNT; i++) {
        SCOPED_TRACE(la_msgtab[i].key);
        EXPECT_LE(strlen(la_msgtab[i].text), static_cast<size_t>(LA_MAXTEXT));
        if (i > 0) {
            // Strictly less, so a duplicate key fails as well as a wrong order.
            EXPECT_LT(strcmp(la_msgtab[i - 1].key, la_msgtab[i].key), 0);
        }
        // Compares pointers, not characters: the lookup must return the text of this very entry.
        EXPECT_EQ(la_findmsg(la_msgtab, la_msgtab[i].key), la_msgtab[i].text);
    }
    // One entry beyond the counted ones ends the table with a null text.
    EXPECT_EQ(la_msgtab[WUC_MSGCOUNT].text, nullptr);
    EXPECT_STREQ(wuc_msgtext(MSGLINECNT), "(%s/L%05d) ");
}

// Texts from the message database replace the built-in ones only when they
// take the same arguments; a text with other conversions would make printf
// read arguments it was not given.
TEST(WucMsgTable, LoadedTextsNeedTheSameConversions)
{
    TestDir dir;
    ch_reset();
    la_reset();
    // wuc_loadmsg takes no path, so the program directory is pointed at the test directory, where
    // language.dat is written next.
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    int h = f_open(dir.file("language.dat").c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 700, "wucmsg", 1), 0);
    const char *recs[][2] = {
        {"ERRUNDEFVAR", "Variable '%s' unbekannt"},   // same conversions: taken
        {"MSGERROR", "ERROR %d: %s!\\n"},             // an extra int: refused
        {"MSGLINECNT", "[%s:%d] "},                   // same: taken
        {"MSGWRNSUMN", "%s Warnungen.\\n"},            // string for int: refused
    };
    for (const auto &r : recs) {
        // A 1 announces each key and text pair; the 0 after the loop ends the list.
        f_storeint(h, 1);
        f_storestr(h, r[0], 200);
        f_storestr(h, r[1], 200);
    }
    f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);

    wuc_msginit();
    ASSERT_EQ(wuc_loadmsg(), 0);
    EXPECT_STREQ(wuc_msgtext(ERRUNDEFVAR), "Variable '%s' unbekannt");
    // The built-in text takes one string, so the record with %d before %s was refused and the old
    // text stays.
    EXPECT_STREQ(wuc_msgtext(MSGERROR), "FEHLER  : %s!\n");
    EXPECT_STREQ(wuc_msgtext(MSGWRNSUMN), "%d Warnungen.\n");
    wuc_setsrcname("p.ul");
    testing::internal::CaptureStdout();
    wuc_prterr(ERRUNDEFVAR, 2, "v");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[p.ul:2] FEHLER  : Variable 'v' unbekannt!\n");
    // Loaded texts last for the whole process, while other tests expect the built-in ones, so the
    // message state is set up anew.
    wuc_msginit();
    ch_reset();
}
