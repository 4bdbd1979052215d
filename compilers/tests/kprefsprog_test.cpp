// The kprefs program as a user runs it, in a scratch program directory:
// banner, usage, name checks, error lines, closing texts, exit statuses,
// and message texts loaded from the program directory's "language.dat".
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "compilers/tests/progdir.h"

namespace {

const char banner[] = "=========================\n"
                      "ZANDROK LAYOUT SETUP V4.0\n"
                      "=========================\n"
                      "\n";

// A program directory holding (a link to) kprefs.
struct KprefsDir : ProgDir {
    KprefsDir() : ProgDir(KPREFS_PROGRAM, "kprefs") {}
};

std::string tail(const std::string &out)
{
    return progtail(out, sizeof banner - 1);
}

TEST(KprefsProgram, ArgumentsAndNames)
{
    KprefsDir d;
    d.write("mein.def", "SETUP END.");
    const std::string name196(196, 'a'), name197(197, 'a');
    const struct {
        const char *what;
        std::string args, tail;
        int status;
    } cases[] = {
        {"no argument", "", "Aufruf: KPREFS setupfile\n", 255},
        {"two arguments", "a b", "Aufruf: KPREFS setupfile\n", 255},
        {"-h", "-h", "Aufruf: KPREFS setupfile\n", 255},
        {"--help", "--help", "Aufruf: KPREFS setupfile\n", 255},
        {"name over the limit", name197, "Ein Dateiname ist zu lang!\n", 255},
        {"name at the limit", name196,
         "Zeile    0 : FEHLER : Eingabedatei nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Datenbank.\n",
         255},
        {"name with extension", "mein.def", "Ein Dateiname enthaelt ungueltige Zeichen!\n", 255},
        {"name with '*'", "'m*'", "Ein Dateiname enthaelt ungueltige Zeichen!\n", 255},
        {"two words, first lower-cased", "'MEIN setup'", "Es wurden keine Fehler festgestellt.\n",
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgRun r = d.run(c.args);
        EXPECT_EQ(r.out.compare(0, sizeof banner - 1, banner), 0) << r.out;
        EXPECT_EQ(tail(r.out), c.tail);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(KprefsProgram, ErrorLinesCarryTheSourceLine)
{
    KprefsDir d;
    std::string src = "SETUP\n";
    for (int i = 2; i < 12; i++)
        src += "\n";
    src += "  USERUNITS (INCH);\nEND.\n";
    d.write("bad.def", src);
    ProgRun r = d.run("bad");
    EXPECT_EQ(tail(r.out), "Zeile   12 : FEHLER : Syntaxfehler bei 'INCH' !\n"
                           "Abbruch ohne Veraenderung der Datenbank.\n");
    EXPECT_EQ(r.status, 255);
    struct stat sb;
    EXPECT_NE(stat(d.file("kprefs.dat").c_str(), &sb), 0) << "nothing may be written";
}

// An output that cannot be created is named as such; nothing was written,
// so the database is not called damaged.
TEST(KprefsProgram, AnOutputThatCannotBeCreatedIsReportedAsSuch)
{
    KprefsDir d;
    d.write("s.def", "SETUP END.");
    ASSERT_EQ(mkdir(d.file("kprefs.dat").c_str(), 0755), 0);
    ProgRun r = d.run("s");
    EXPECT_EQ(tail(r.out), "Zeile    0 : FEHLER : Datenbankdatei kann nicht angelegt werden!\n"
                           "Abbruch ohne Veraenderung der Datenbank.\n");
    EXPECT_EQ(r.status, 255);
}

// Stores the message element "kprefmsg" with one row, or a damaged one.
void storemsgs(const std::string &path, const char *key, const char *text, int code = 1)
{
    ddb_handle h = f_open(path.c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 700, "kprefmsg", 1), 0);
    f_storeint(h, code);
    f_storestr(h, key, 15);
    f_storestr(h, text, 200);
    f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

TEST(KprefsProgram, MessagesComeFromTheProgramDirectory)
{
    KprefsDir d;
    storemsgs(d.file("language.dat"), "MSGBADCALL", "Usage: KPREFS setupfile\\n");
    ProgRun r = d.run("");
    EXPECT_EQ(tail(r.out), "Usage: KPREFS setupfile\n");
    EXPECT_EQ(r.status, 255);

    // A damaged table ends the program before the banner.
    storemsgs(d.file("language.dat"), "MSGBADCALL", "x", 9);
    r = d.run("");
    EXPECT_EQ(r.out, "ERROR: Language load failed!\n");
    EXPECT_EQ(r.status, 255);
}

} // namespace
