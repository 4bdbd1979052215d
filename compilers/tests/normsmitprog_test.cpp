// The normsmit program as a user runs it: usage and name checks, the rule
// database in the program directory, the listing only on request, and
// what a failing read or write prints and leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "base/fileacc.h"
#include "compilers/normsmit.h"
#include "compilers/tests/progdir.h"

namespace {

const char banner[] = "=================================\n"
                      "ZANDROK RULE SYSTEM COMPILER V4.0\n"
                      "=================================\n"
                      "\n";

const char okrun[] = "Rule System Compiler-Lauf erfolgreich beendet.\n";
const char abort_[] = "Rule System Compiler-Lauf abgebrochen!\n";

struct NormsmitDir : ProgDir {
    NormsmitDir() : ProgDir(NORMSMIT_PROGRAM, "normsmit") {}
    bool exists(const char *name) const
    {
        struct stat sb;
        return stat(file(name).c_str(), &sb) == 0;
    }
};

std::string tail(const std::string &out)
{
    return progtail(out, sizeof banner - 1);
}

const char rulesrc[] = "rule width {\n subject net {\n  w := 1;\n }\n}\n";

TEST(NormsmitProgram, ArgumentsAndNames)
{
    NormsmitDir d;
    d.write("mein.rul", rulesrc);
    const std::string name196(196, 'a'), name197(197, 'a');
    const struct {
        const char *what;
        std::string args, tail;
        int status;
    } cases[] = {
        {"no argument", "", "Aufruf: NORMSMIT srcfile [-l]\n", 255},
        {"an unknown option", "mein -x", "Aufruf: NORMSMIT srcfile [-l]\n", 255},
        {"too many arguments", "mein -l -l", "Aufruf: NORMSMIT srcfile [-l]\n", 255},
        {"name over the limit", name197, "Ein Dateiname ist zu lang!\n", 255},
        {"name at the limit", name196,
         "Zeile    0 : FEHLER : Eingabedatei kann nicht geoeffnet werden!\n" +
             std::string(abort_),
         255},
        {"name with extension", "mein.rul", "Ein Dateiname enthaelt ungueltige Zeichen!\n", 255},
        {"name with '$'", "'m$'", "Ein Dateiname enthaelt ungueltige Zeichen!\n", 255},
        {"two words, first lower-cased", "'MEIN rules'", okrun, 0},
        {"upper-case option", "mein -L", okrun, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgRun r = d.run(c.args);
        EXPECT_EQ(r.out.compare(0, sizeof banner - 1, banner), 0) << r.out;
        EXPECT_EQ(tail(r.out), c.tail);
        EXPECT_EQ(r.status, c.status);
    }
}

// The rule database goes to the program directory, the listing beside the
// source and only with the option; rules of the file that the source does
// not name stay.
TEST(NormsmitProgram, WritesRulesAndListing)
{
    NormsmitDir d;
    ASSERT_EQ(mkdir(d.file("work").c_str(), 0755), 0);
    d.write("work/net.rul", rulesrc);
    d.write("work/clr.rul", "rule clear { subject net { c := 2; } }\n");
    ProgRun r = d.run("net", d.file("work"), "..");
    EXPECT_EQ(tail(r.out), okrun);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(d.exists("krules.dat"));
    EXPECT_FALSE(d.exists("work/krules.dat"));
    EXPECT_FALSE(d.exists("work/net.lst"));

    r = d.run("clr -l", d.file("work"), "..");
    EXPECT_EQ(tail(r.out), okrun);
    EXPECT_TRUE(d.exists("work/clr.lst"));
    ddb_handle h = f_open(d.file("krules.dat").c_str(), 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(f_search(h, NS_RULECLASS, "width"), 0);
    f_end(h);
    EXPECT_EQ(f_search(h, NS_RULECLASS, "clear"), 0);
    f_end(h);
    f_close(h);
}

// A source with errors stores nothing and writes no listing; the error
// lines carry the source line.
TEST(NormsmitProgram, ReadFailureWritesNothing)
{
    NormsmitDir d;
    std::string src = "rule r {\n subject s {\n";
    for (int i = 3; i < 12; i++)
        src += "\n";
    src += "  p := x;\n  q := 1 +;\n }\n}\n";
    d.write("bad.rul", src);
    ProgRun r = d.run("bad -l");
    EXPECT_EQ(tail(r.out), "Zeile   12 : FEHLER : Variable 'x' nicht definiert!\n"
                           "Zeile   13 : FEHLER : Syntaxfehler bei ';' (unerwartetes Symbol)!\n" +
                               std::string(abort_));
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(d.exists("krules.dat"));
    EXPECT_FALSE(d.exists("bad.lst"));
}

// Outputs that cannot be created or opened are reported at line 0 (no
// fault of the source) with their reason, and the run ends as one that
// wrote nothing.
TEST(NormsmitProgram, OutputsThatCannotBeOpenedAreReportedAtLineZero)
{
    NormsmitDir d;
    d.write("net.rul", rulesrc);
    ASSERT_EQ(mkdir(d.file("net.lst").c_str(), 0755), 0);
    ProgRun r = d.run("net -l");
    EXPECT_EQ(tail(r.out), "Zeile    0 : FEHLER : Ausgabedatei 'net.lst' kann nicht angelegt werden!\n" +
                               std::string(abort_));
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(d.exists("krules.dat")) << "no rules after a failed listing";

    d.write("krules.dat", std::string(2048, 'x'));
    r = d.run("net");
    EXPECT_EQ(tail(r.out), "Zeile    0 : FEHLER : Datei ist keine Datenbank/DDB-Datei!\n" +
                               std::string(abort_));
    EXPECT_EQ(r.status, 255);

    ASSERT_EQ(unlink(d.file("krules.dat").c_str()), 0);
    ASSERT_EQ(mkdir(d.file("krules.dat").c_str(), 0755), 0);
    r = d.run("net");
    EXPECT_EQ(tail(r.out), "Zeile    0 : FEHLER : Datenbankdatei kann nicht angelegt werden!\n" +
                               std::string(abort_));
    EXPECT_EQ(r.status, 255);
}

} // namespace
