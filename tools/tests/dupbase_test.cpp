// Database copy: name patterns and switches, the schematic set with its
// part name lists, the two modes, the refused copy into the source, a copy
// that fails part way, and the salvage of a file left by an interrupted
// change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/filecheck.h"
#include "compilers/tests/progdir.h"
#include "tools/dupbase.h"
#include "tools/tests/dbfixture.h"

using namespace tools;
using namespace dbfix;

namespace {

using names_t = std::vector<std::string>;

TEST(Dupbase, PatternMatch)
{
    // A "?" at the end may also stand for nothing, so "ab?" takes "ab" and "abc", but inside a
    // pattern it needs a character: "a?c" refuses "ac". What follows a "*" is not compared, which
    // is why "ab*x" takes "abzzz".
    const struct {
        const char *pattern, *name;
        int match;
    } cases[] = {
        {"ab?", "ab", 1},   {"ab?", "abc", 1},    {"ab?", "abcd", 0}, {"ab*x", "abzzz", 1},
        {"ab*x", "ab", 1},  {"ab*x", "a", 0},     {"ab", "abc", 0},   {"ab", "ab", 1},
        {"*", "top", 1},    {"a?c", "ac", 0},     {"a?c", "axc", 1},  {"top", "TOP", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dp_wccomp(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Dupbase, SwitchTables)
{
    // The result 0 means that the switch is not accepted. "-con" and "-xall" give a class in
    // expert mode only, while "-a" gives DP_ALL either way, and an unknown switch stays 0 even for
    // an expert.
    const struct {
        const char *sw;
        int expert;
        int32_t eclass;
    } cases[] = {
        {"-sp", 0, 800},  {"-a", 0, DP_ALL}, {"-a", 1, DP_ALL}, {"-con", 0, 0},
        {"-con", 1, 200}, {"-llib", 1, 900}, {"-xall", 0, 0},   {"-xall", 1, DP_XALL},
        {"-ulp", 0, 1200}, {"-rule", 1, 1400}, {"-bogus", 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dp_classof(c.sw, c.expert), c.eclass) << c.sw << " " << c.expert;
}

const std::string banner = "=================================\n"
                           "COPY DESIGN DATABASE UTILITY V4.0\n"
                           "=================================\n"
                           "\n";

// The text does not mention "-con" or "-xall", the switches that need expert mode.
const std::string usage = "Aufruf: DUPBASE srcfile dstfile {-ms|-md}\n"
                          "                {-a|-as|-al|-ac|-sp|-ss|-sl|-sm|\n"
                          "                 -ll|-lp|-ls|-ld|-cl|-cc|-cp|\n"
                          "                 -llib|-gtab|-fnt|-sct|-lct|-ict|\n"
                          "                 -ulp|-ull} [pattern] [-xmode] [-salvage]\n";

// Opens path and lets fill store into it; a second call on the same path adds to what is there.
// fill is a plain function pointer, so the lambdas passed in cannot capture anything. A failed
// ASSERT leaves only this function, and the calling test goes on.
void withfile(const std::string &path, void (*fill)(ddb_handle))
{
    ddb_handle h = f_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    fill(h);
    ASSERT_EQ(f_close(h), 0);
}

TEST(Dupbase, ArgumentsAndRefusedNames)
{
    ProgDir d(DUPBASE_PROGRAM, "dupbase");
    withfile(d.file("src.ddb"), [](ddb_handle h) { store(h, 800, "top"); });
    withfile(d.file("dst.ddb"), [](ddb_handle h) { store(h, 151, "conn"); });
    // The link carries the extension because the program adds ".ddb" to the plain name "alias" in
    // the last case.
    ASSERT_EQ(symlink("src.ddb", d.file("alias.ddb").c_str()), 0);
    const std::string same = "Zieldateiname identisch mit Quelldateiname!\n";
    // The cases go from the shape of the command line to its meaning: argument errors print the
    // usage, whereas a bad class, a bad name and a destination equal to the source each have their
    // own message.
    progcases(d, banner, {
        {"too few arguments", "src dst -ms", usage, 255},
        {"-h", "-h", usage, 255},
        {"--help", "--help", usage, 255},
        {"an option where the source goes", "-h dst -ms -sp", usage, 255},
        {"unknown trailing option", "src dst -ms -sp top -x", usage, 255},
        {"two patterns", "src dst -ms -sp top other", usage, 255},
        {"an option twice", "src dst -ms -sp -salvage top -salvage", usage, 255},
        {"unknown mode", "src dst -mx -sp", usage, 255},
        {"unknown class", "src dst -ms -con", "Ungueltige Datenbankklasse spezifiziert!\n", 255},
        {"two dots in a name", "src dst.a.b -ms -sp", "Dateiname ungueltig/zu lang!\n", 255},
        {"blank in a name", "src 'd st' -ms -sp", "Dateiname ungueltig/zu lang!\n", 255},
        {"same name", "src src.ddb -ms -sp", same, 255},
        {"source under another path", "src ./src -ms -sp", same, 255},
        {"source under a link", "src alias -ms -sp", same, 255},
    });
    // Nothing ran on the files: the destination keeps its connectivity.
    EXPECT_EQ(names(d.file("dst.ddb"), 151), names_t{"conn"});
    EXPECT_EQ(names(d.file("src.ddb"), 800), names_t{"top"});
}

TEST(Dupbase, SchematicSetWithItsPartListsAndLog)
{
    ProgDir d(DUPBASE_PROGRAM, "dupbase");
    // A part list belongs to a plan through the string in its record 1, not through its own name:
    // l1 holds "top" and l2 holds "other". The netlists are matched by name. Everything named
    // "other" is there to be left behind.
    withfile(d.file("src.ddb"), [](ddb_handle h) {
        store(h, 801, "sym");
        store(h, 800, "top", "x", {{801, "sym"}});
        store(h, 800, "other");
        store(h, 850, "l1", "top");
        store(h, 850, "l2", "other");
        store(h, 901, "top");
        store(h, 901, "other");
    });
    // Connectivity of a layout and of an IC, which both have to be gone after the copy.
    withfile(d.file("dst.ddb"), [](ddb_handle h) {
        store(h, 151, "conn");
        store(h, 1051, "iconn");
    });
    // Switch and pattern are in capitals and still find "top". dp_wccomp itself tells the cases
    // apart, so the run must bring them together before it matches.
    ProgRun r = d.run("src dst -ms -SP TOP");
    EXPECT_EQ(progtail(r.out, banner.size()),
              "\nDatenbank Klasse XSK PLAN :\n\t\"top\" kopiert.\n"
              "\nDatenbank Klasse XSK PART LIST :\n\t\"l1\" kopiert.\n"
              "\nDatenbank Klasse LOGICAL NETLIST :\n\t\"top\" kopiert.\n"
              "\nEs wurden keine Fehler festgestellt.\n");
    EXPECT_EQ(r.status, 0);
    // The log holds the complete output, banner included.
    EXPECT_EQ(slurp(d.file("kvb.log")), r.out);
    EXPECT_EQ(names(d.file("dst.ddb"), 800), names_t{"top"});
    // sym is copied because top references it, although the output names only the elements that
    // were selected.
    EXPECT_EQ(names(d.file("dst.ddb"), 801), names_t{"sym"});
    EXPECT_EQ(names(d.file("dst.ddb"), 850), names_t{"l1"});
    EXPECT_EQ(names(d.file("dst.ddb"), 901), names_t{"top"});
    EXPECT_EQ(names(d.file("dst.ddb"), 151), names_t{});
    EXPECT_EQ(names(d.file("dst.ddb"), 1051), names_t{});

    // Nothing matches: the connectivity is deleted all the same.
    withfile(d.file("dst.ddb"), [](ddb_handle h) { store(h, 151, "conn"); });
    // Finding nothing is no error here: the class heading is followed by a remark and the status
    // stays 0.
    r = d.run("src dst -ms -ll nomatch");
    EXPECT_NE(r.out.find("LAYOUT PLAN :\nKein Element gefunden/kopiert !\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names(d.file("dst.ddb"), 151), names_t{});
}

TEST(Dupbase, ModesDecideWhichVersionStays)
{
    ProgDir d(DUPBASE_PROGRAM, "dupbase");
    // The strings "src" and "dst" mark where an element came from, so that text can tell which
    // version is left after a run.
    withfile(d.file("src.ddb"), [](ddb_handle h) {
        store(h, 102, "s1", "src");
        store(h, 101, "p1", "src", {{102, "s1"}});
    });
    withfile(d.file("dst.ddb"), [](ddb_handle h) { store(h, 102, "s1", "dst"); });
    // With -md the destination wins element by element: p1 is new and gets copied, but the s1 it
    // references is already there and stays as it was.
    ProgRun r = d.run("src dst -md -lp");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(text(d.file("dst.ddb"), 101, "p1"), "src");
    EXPECT_EQ(text(d.file("dst.ddb"), 102, "s1"), "dst");
    // The destination's part stays too, and is not reported as copied.
    withfile(d.file("dst.ddb"), [](ddb_handle h) { store(h, 101, "p1", "dst"); });
    r = d.run("src dst -md -lp");
    EXPECT_NE(r.out.find("Kein Element gefunden/kopiert !"), std::string::npos) << r.out;
    EXPECT_EQ(text(d.file("dst.ddb"), 101, "p1"), "dst");
    // With -ms the source wins, for the selected part and for the padstack it references.
    r = d.run("src dst -ms -lp");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(text(d.file("dst.ddb"), 101, "p1"), "src");
    EXPECT_EQ(text(d.file("dst.ddb"), 102, "s1"), "src");
}

// Parts a and b; the padstack that b references has a damaged header.
void partsoneunreadable(ddb_handle h)
{
    store(h, 102, "s1");
    store(h, 102, "s2");
    store(h, 101, "a", "x", {{102, "s1"}});
    store(h, 101, "b", "x", {{102, "s2"}});
    // c sorts after b, so it shows whether a run carries on after the failure. The damage is done
    // by the tests with garble, once the file is closed.
    store(h, 101, "c");
}

TEST(Dupbase, FailedElementLeavesTheDestinationIntact)
{
    ProgDir d(DUPBASE_PROGRAM, "dupbase");
    withfile(d.file("src.ddb"), partsoneunreadable);
    garble(d.file("src.ddb"), 102, "s2");
    withfile(d.file("dst.ddb"), [](ddb_handle h) { store(h, 103, "keep"); });
    ProgRun r = d.run("src dst -ms -lp");
    // b itself is readable and fails only through s2. It counts as a single error, and c is still
    // copied.
    EXPECT_EQ(progtail(r.out, banner.size()),
              "\nDatenbank Klasse LAYOUT PART :\n\t\"a\" kopiert.\n"
              "FEHLER : \"b\" konnte nicht kopiert werden !\n\t\"c\" kopiert.\n"
              "\nEs traten 1 Fehler auf !\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(names(d.file("dst.ddb"), 103), names_t{"keep"});
    // s1 arrived together with a, and nothing is left behind of the failed s2.
    EXPECT_EQ(names(d.file("dst.ddb"), 102), names_t{"s1"});
    ddb_handle h = f_open(d.file("dst.ddb").c_str(), 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(d_check(h, nullptr), 0);
    f_close(h);
}

TEST(Dupbase, SalvagesReadableElementsOfACrashedFile)
{
    ProgDir d(DUPBASE_PROGRAM, "dupbase");
    withfile(d.file("src.ddb"), partsoneunreadable);
    // This store has to come before setcrashflags, because f_open refuses a file with those flags.
    withfile(d.file("src.ddb"), [](ddb_handle h) { store(h, 800, "top"); });
    garble(d.file("src.ddb"), 102, "s2");
    setcrashflags(d.file("src.ddb"));
    const std::string before = slurp(d.file("src.ddb"));

    // Without -salvage the flags alone make the program give up, with a message about the database
    // structure.
    ProgRun r = d.run("src new -ms -a");
    EXPECT_NE(r.out.find("FEHLER : Die Datenbankstruktur ist beschaedigt !\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.status, 255);

    // The option in each place after the class switch, never taken as the
    // pattern: b is copied without the padstack it references, which is
    // named once.
    for (const char *args : {"src new -ms -a '*' -salvage", "src new -ms -a -salvage",
                             "src new -ms -a -salvage '*'"}) {
        SCOPED_TRACE(args);
        // Each turn needs a new destination; elements left from the turn before would satisfy the
        // checks below even if nothing had been copied.
        unlink(d.file("new.ddb").c_str());
        r = d.run(args);
        EXPECT_NE(r.out.find("\t\"top\" kopiert.\n"), std::string::npos) << r.out;
        const std::string s2 = "FEHLER : \"s2\" konnte nicht kopiert werden !\n";
        // s2 can fail twice, once as a reference of b and once as an element of its own class,
        // since -a takes in all of them. The second search makes sure that it is reported once.
        size_t at = r.out.find(s2);
        EXPECT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(s2, at + 1), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("FEHLER : \"b\""), std::string::npos) << r.out;
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(slurp(d.file("src.ddb")), before);
        EXPECT_EQ(names(d.file("new.ddb"), 800), names_t{"top"});
        EXPECT_EQ(names(d.file("new.ddb"), 102), names_t{"s1"});
        // The extra parentheses are needed because the macro would otherwise split its arguments
        // at the commas inside the braces.
        EXPECT_EQ(names(d.file("new.ddb"), 101), (names_t{"a", "b", "c"}));
        ddb_handle h = f_open(d.file("new.ddb").c_str(), 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(d_check(h, nullptr), 0);
        f_close(h);
    }
}

// A failing copy removes the destination it created and left without an
// element; a destination that existed stays.
TEST(Dupbase, AFailedRunLeavesNoNewDestination)
{
    ProgDir d(DUPBASE_PROGRAM, "dupbase");
    withfile(d.file("dst.ddb"), [](ddb_handle h) { store(h, 101, "keep"); });
    withfile(d.file("src.ddb"), [](ddb_handle h) { store(h, 101, "p"); });
    ProgRun r = d.run("missing new -ms -a");
    EXPECT_NE(r.out.find("FEHLER : Datei nicht gefunden !\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 255);
    // A result other than 0 means that the file is not there.
    EXPECT_NE(access(d.file("new.ddb").c_str(), F_OK), 0);
    r = d.run("missing dst -ms -a");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(names(d.file("dst.ddb"), 101), names_t{"keep"});
    // A run that copied something keeps its new file, also with errors.
    garble(d.file("src.ddb"), 101, "p");
    // q is added after p was damaged but before the flags are set, while the file can still be
    // opened. The salvage then has one element that fails and one that can be copied.
    withfile(d.file("src.ddb"), [](ddb_handle h) { store(h, 101, "q"); });
    setcrashflags(d.file("src.ddb"));
    r = d.run("src new -ms -lp -salvage");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(names(d.file("new.ddb"), 101), names_t{"q"});
}

} // namespace
