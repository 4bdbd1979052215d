// The frame's error lines: which text each parser and database status
// prints, the error item and its limit, and the line number in the line.
#include <gtest/gtest.h>

#include <string>

#include "base/filesys.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compilers/cmdframe.h"
#include "compilers/kprefs.h"

using namespace compilers;

namespace {

// Fixture for tests that work on process-wide state: the current program description, the
// scanner's line number and token, the error flag and the database status. Both hooks reset it, so
// a status or flag set by one test can't reach the next.
struct Frame : ::testing::Test {
    void SetUp() override
    {
        // The general error text names the program's kind of input, here "Verbindungslisten", so
        // the expected lines below hold for kp_program; with gm_program the same status gives a
        // "Fontbeschreibung" text.
        cf_init(&kp_program);
        s_reset();
    }
    void TearDown() override
    {
        cf_reset();
        s_reset();
        d_errstat = 0;
    }
};

// Takes any callable without arguments, so parseerr and dberr are passed as they are, while
// prterr, which needs a text, is wrapped in a lambda.
template <class F> std::string printed(F f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST_F(Frame, ParserStatusTexts)
{
    const struct {
        int status;
        const char *line;
    } cases[] = {
        {S_ERRCLOSE, "Zeile    7 : FEHLER : Eingabedatei Dateilesefehler!\n"},
        {S_ERRSTACK, "Zeile    7 : FEHLER : Eingabedatei Ausdruck zu komplex!\n"},
        {S_ERROPEN, "Zeile    7 : FEHLER : Eingabedatei nicht gefunden!\n"},
        {S_ERRITLEN, "Zeile    7 : FEHLER : Eingabedatei Dateielement zu lang!\n"},
        {S_ERRSYNTAX, "Zeile    7 : FEHLER : Syntaxfehler bei 'SIDE3' !\n"},
        {S_ERREOF, "Zeile    7 : FEHLER : Allgemeiner Verbindungslisten-Analyser-Fehler!\n"},
        {S_ERRFILES, "Zeile    7 : FEHLER : Allgemeiner Verbindungslisten-Analyser-Fehler!\n"},
        {CF_REPORTED, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // Earlier cases leave the flag set; without this the CF_REPORTED case, which expects 0,
        // would see their 1.
        errflag = 0;
        s_errstat = c.status;
        s_linenumber = 7;
        snprintf(s_scanstr, sizeof s_scanstr, "SIDE3");
        EXPECT_EQ(printed(parseerr), c.line);
        // A printed line must set errflag to 1; the empty line of CF_REPORTED must leave it at 0.
        EXPECT_EQ(errflag, c.line[0] != '\0');
    }
}

TEST_F(Frame, DatabaseStatusTexts)
{
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {DDB_ENOMEM, "Zu wenig Speicherplatz"},
        {DDB_ECREATE, "Datenbankdatei kann nicht angelegt werden"},
        {DDB_EIO, "Datenbank Schreib-/Lesefehler"},
        {DDB_EMAGIC, "Datei ist keine Datenbank"},
        {DDB_EDAMAGED, "Die Datenbankstruktur ist beschaedigt"},
        {DDB_ETYPE, "Der Dateiaufbau ist fehlerhaft"},
        {DDB_EOLDFMT, "Funktion fuer altes Format nicht verfuegbar"},
        {DDB_ELIMIT, "Datenbank Limit ueberschritten"},
        {DDB_EFORMAT, "Datei ist zur Programmversion inkompatibel"},
        {DDB_ENOFILE, "Datei nicht gefunden"},
        {DDB_EINVAL, "Allgemeiner Datenbankfehler"},
        {DDB_EEXISTS, "Allgemeiner Datenbankfehler"},
    };
    // The last two statuses share the general text, so only the status in the trace tells which of
    // them failed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        d_errstat = c.status;
        EXPECT_EQ(printed(dberr), std::string("Zeile    0 : FEHLER : ") + c.text + "!\n");
    }
}

// The item is cut to 20 characters; a text without "%s" ignores it.
TEST_F(Frame, ErrorItem)
{
    strerritem("abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(erritem, "abcdefghijklmnopqrst");
    // The number is right-aligned in at least four columns: 7 gets three padding blanks, while the
    // five digits here widen the field instead of being cut.
    s_linenumber = 12345;
    EXPECT_EQ(printed([] { prterr("Name '%s' falsch"); }),
              "Zeile 12345 : FEHLER : Name 'abcdefghijklmnopqrst' falsch!\n");
    // erritem still holds the letters set above, so this also shows that an item left over does
    // not get into a text without a place for it.
    EXPECT_EQ(printed([] { prterr(cf_msg("MSGDBLDEF")); }),
              "Zeile 12345 : FEHLER : Doppelt definierter Setup Wert!\n");
    EXPECT_EQ(errflag, 1);
}

} // namespace
