// The list generator: lists that scripts make from a hand-made physical
// netlist, the compile errors of scripts, the netlist reader's failures and
// the program as a user runs it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "compilers/tabulair.h"
#include "compilers/tests/progrun.h"

using namespace compilers;

namespace {

// The netlist "board": nets gnd (tree 0), sig (tree 2, priority 3, minimum
// distance 1 mm), vcc (tree 1); parts c1, r1, u1 with pins on them, one free
// pin, pin widths 1.0 and 1 mm, attributes "$val". With old set, the
// untagged form of the same nets and parts (without attributes).
int writenet(const std::string &file, int old = 0, int badcode = 0)
{
    ddb_handle h = f_open(file.c_str(), 1);
    if (h < 0)
        return -1;
    const double mm = TB_MMSCALE;
    // Each store result is ORed into r by the helpers below, so writing goes on after an error and
    // one failure anywhere makes the function return -1.
    int r = f_storestart(h, TB_NETCLASS, "board", 1);
    auto i = [&](int v) { r |= f_storeint(h, v); };
    auto s = [&](const char *v) { r |= f_storestr(h, v, 40); };
    auto d = [&](double v) { r |= f_storedbl(h, v); };
    // A tagged value is its tag number followed by a section that holds the value. Each tag()
    // needs its end(), or the values after it would land inside the section.
    auto tag = [&](int t) { r |= f_storeint(h, t) | f_storeopsect(h); };
    auto end = [&]() { r |= f_storeclsect(h); };
    // The tree numbers deliberately differ from the order of the records: sig is written second
    // but has tree 2, so a list shows whether it follows names or numbers.
    struct Net {
        const char *name;
        int tree, prio;
        double dist;
    } nets[] = {{"gnd", 0, 0, 0}, {"sig", 2, 3, mm}, {"vcc", 1, 0, 0}};
    struct Pin {
        const char *name;
        int tree;
        double width;
    };
    // n tells how many of the three pin slots are used; c1 and r1 leave the last one empty. A
    // pin's tree -1 puts it on no net, and width 0 means that the tagged form stores no width.
    struct Part {
        const char *name, *pkg, *val;
        Pin pins[3];
        int n;
    } parts[] = {{"c1", "c0805", "100n", {{"1", 1, 1.0}, {"2", 0, 0}}, 2},
                 {"r1", "r0805", "10k", {{"1", 2, mm}, {"2", 1, 0}}, 2},
                 {"u1", "so8", nullptr, {{"1", 2, 0}, {"2", -1, 0}, {"8", 1, 0}}, 3}};
    // Only the tagged form starts with this 3; the untagged form begins directly with the code of
    // its first record.
    if (!old)
        i(3);
    for (const Net &n : nets) {
        i(1);
        s(n.name);
        // The untagged form writes -2 and then all fields in a fixed order, zeros included, since
        // it has no tags to show which are present.
        if (old) {
            i(-2), i(n.tree), i(n.prio), d(n.dist);
            continue;
        }
        i(n.tree);
        // Priority and distance are written only when set, so gnd and vcc carry neither and the
        // lists must still print 0 and 0.000 for them.
        if (n.prio)
            tag(1), i(n.prio), end();
        if (n.dist > 0)
            tag(2), d(n.dist), end();
        // This 0 ends the net's tag list; the same mark follows the tags of a part and of a pin.
        i(0);
    }
    for (const Part &p : parts) {
        i(2);
        s(p.name);
        s(p.pkg);
        i(p.n);
        if (!old) {
            // u1 has a null val, so the test keeps a null pointer from s() and also provides the
            // part without "$val" that the scripts need.
            if (p.val)
                tag(3), s("$val"), s(p.val), end();
            tag(3), s("$typ"), s("std"), end();
            i(0);
        }
        for (int k = 0; k < p.n; k++) {
            s(p.pins[k].name);
            if (old) {
                i(-2), i(p.pins[k].tree), d(p.pins[k].width);
                continue;
            }
            i(p.pins[k].tree);
            if (p.pins[k].width > 0)
                tag(1), d(p.pins[k].width), end();
            i(0);
        }
    }
    // Record code 0 ends the netlist. With badcode set, 7 stands in its place, a code that is
    // neither a net (1), a part (2) nor the end.
    i(badcode ? 7 : 0);
    r |= f_end(h);
    r |= f_close(h);
    return r ? -1 : 0;
}

// The fixture gives each test a directory of its own with a fresh "board" netlist in proj.ddb. The
// generator's state is global, so TearDown resets it before the next test.
struct Tabulair : ::testing::Test {
    TestDir dir;
    std::string out;
    std::string db() const { return dir.file("proj.ddb"); }
    void SetUp() override
    {
        cf_init(&tb_program);
        ASSERT_EQ(writenet(db()), 0);
    }
    void TearDown() override
    {
        tb_reset();
        cf_reset();
        s_reset();
    }
    // Compiles the script, reads the netlist and writes the list; the list
    // text, or "failed" with the printed lines in out.
    std::string list(const std::string &script)
    {
        // Googletest allows one stdout capture at a time, so a test must not call list() while its
        // own capture is open. The function has a single return, so the capture is ended on
        // failure too.
        testing::internal::CaptureStdout();
        std::string path = dir.file("proj.lst");
        std::string text = "failed";
        if (tb_compiletext(("EXTENSION = \".lst\";\n" + script + "\nENDSPEC").c_str()) == 0 &&
            tb_readnet(db().c_str(), "board") == 0 && tb_writelist(path.c_str(), "board") == 0) {
            text.clear();
            FILE *f = fopen(path.c_str(), "r");
            // An int, so that EOF stays distinct from every character value.
            int c;
            while (f && (c = fgetc(f)) != EOF)
                text += static_cast<char>(c);
            if (f)
                fclose(f);
        }
        out = testing::internal::GetCapturedStdout();
        return text;
    }
};

TEST_F(Tabulair, ScriptsMakeTheirLists)
{
    // Widths pad and % fills with zeros: for c1, PARTNAME:-4 gives "c1" and two blanks, $plname:6
    // gives " c0805", PINCOUNT:3 gives "  2", FREEPINS%2 gives "00" and PARTATTRIBCOUNT 3,
    // together "c1   c0805  2003". The last case shows the tolerance of comparisons: width 1.0
    // equals 1.00000005 (prints a1) but not 1.0000002, so no b appears.
    static const struct {
        const char *script, *list;
    } cases[] = {
        {"PRINTFOR (ALL NETS) SEPERATOR (\",\"), ELEMENTS (NETNAME);", "gnd,sig,vcc"},
        {"PRINTFOR (ALL NETS) SEPERATOR (), ELEMENTS ();", ""},
        {"FOR (ALL PARTS) { PRINT (PARTNAME:-4, $plname:6, PINCOUNT:3, FREEPINS%2, "
         "PARTATTRIBCOUNT, CR); }",
         "c1   c0805  2003\nr1   r0805  2003\nu1     so8  3012\n"},
        {"FOR (ALL NETS) { PRINT (NETNAME, \":\", NETNUMBER, \" \", NETPINCOUNT, \" \", PRIORITY, "
         "\" \", MINDIST MM, \" \");\n PRINTFOR (ALL PINS) SEPERATOR (\" \"),"
         " ELEMENTS (PARTNAME, \".\", PINNAME); PRINT (CR); }",
         "gnd:0 1 0 0.000 c1.2\nsig:2 2 3 1.000 r1.1 u1.1\nvcc:1 3 0 0.000 c1.1 r1.2 u1.8\n"},
        // Pins of a part inside a loop over nets: only those on the net.
        {"FOR (ALL NETS) { FOR (ALL PARTS) { FOR (ALL PINS) {\n"
         " PRINT (NETNAME, \" \", PARTNAME, \".\", PINNAME, TAB); } } PRINT (CR); }",
         "gnd c1.2\t\nsig r1.1\tsig u1.1\t\nvcc c1.1\tvcc r1.2\tvcc u1.8\t\n"},
        // Pins of a part outermost: every pin, its net current.
        {"FOR (ALL PARTS) { IF (PARTNAME = \"u1\") { FOR (ALL PINS) {\n"
         " PRINT (PINNAME, \"=\", NETNAME, \"/\", NETNUMBER, \" \"); } } }",
         "1=sig/2 2=/0 8=vcc/1 "},
        {"FOR (ALL $val) { PRINT (ATTRIBNAME, \" \", ATTRIBVALUE, \" \", ATTRIBCOUNT, CR); }",
         "$val 100n 1\n$val 10k 1\n"},
        {"FOR (ALL PARTS) { FOR (ALL ATTRIBUTES) {\n"
         " PRINT (PARTNAME, \" \", ATTRIBNAME, \"=\", ATTRIBVALUE, \" \", ATTRIBCOUNT, CR); } }",
         "c1 $plname=c0805 1\nc1 $typ=std 3\nc1 $val=100n 1\n"
         "r1 $plname=r0805 1\nr1 $typ=std 3\nr1 $val=10k 1\n"
         "u1 $plname=so8 1\nu1 $typ=std 3\n"},
        {"CLEARCOUNTER; FOR (ALL PARTS) { IF (? $val) { COUNTUP; } ELSE {\n"
         " PRINT (PARTNAME, \" has none\", CR); } } PRINT (COUNTVALUE%3, \" \", PROJECTNAME,"
         " QUOTES);",
         "u1 has none\n002 board\""},
        // Absent attributes print nothing and compare with nothing.
        {"FOR (ALL PARTS) { PRINT (\"<\", $val, \">\"); IF ($val <> \"10k\") {"
         " PRINT (PARTNAME); } }",
         "<100n>c1<10k><>"},
        {"FOR (ALL PARTS) { IF (PINCOUNT >= 3) { PRINT (PARTNAME); }"
         " IF (FREEPINS = -0) { PRINT (\"-\"); } }",
         "--u1"},
        {"FOR (ALL PARTS) { FOR (ALL PINS) { IF (PINWIDTH = 1 MM) {\n"
         " PRINT (PARTNAME, \".\", PINNAME, PINWIDTH:8 MM, PINWIDTH:6:1 INCH,"
         " PINWIDTH%9:2, \" \", PINWIDTH); } } }",
         "r1.1   1.000   0.0000037.80 37.795"},
        {"FOR (ALL NETS) { FOR (ALL PINS) {\n"
         " IF (PINWIDTH = 1.00000005) { PRINT (\"a\", PINNAME); }\n"
         " IF (PINWIDTH == 1.0000002) { PRINT (\"b\", PINNAME); }\n"
         " IF (PINWIDTH > 0) { PRINT (\"c\", PINNAME); }\n"
         " IF (MINDIST >= 0.999E0 MM) { PRINT (\"d\", PINNAME); } } }",
         "c1d1d1a1c1"},
    };
    // Nothing is reset between cases, so each one also relies on the compile and the netlist read
    // replacing what the case before left behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(list(c.script), c.list) << out;
        EXPECT_EQ(out, "");
    }
}

TEST_F(Tabulair, CompileErrorsStopWithTheirMessage)
{
    static const struct {
        const char *script, *line;
    } cases[] = {
        {"FOR (ALL PINS) { PRINT (); }", "Zeile    2 : FEHLER : Unerlaubte range-Verschachtelung!\n"},
        {"FOR (ALL PARTS) { FOR (ALL NETS) { PRINT (); } }",
         "Zeile    2 : FEHLER : Unerlaubte range-Verschachtelung!\n"},
        {"FOR (ALL NETS) { FOR (ALL ATTRIBUTES) { PRINT (); } }",
         "Zeile    2 : FEHLER : Unerlaubte range-Verschachtelung!\n"},
        {"FOR (ALL PARTS) { PRINT (PINNAME); }",
         "Zeile    2 : FEHLER : Attributwert nicht besetzt!\n"},
        {"FOR (ALL NETS) { IF ($val = \"x\") { PRINT (); } }",
         "Zeile    2 : FEHLER : Attributwert nicht besetzt!\n"},
        {"EXTENSION = \"lst\"; PRINT ();",
         "Zeile    2 : FEHLER : Listenbeschreibung fehlerhafte Extension 'lst'!\n"},
        {"EXTENSION = \".list\"; PRINT ();",
         "Zeile    2 : FEHLER : Listenbeschreibung fehlerhafte Extension '.list'!\n"},
        {"PRINT (COUNTVALUE:8A);",
         "Zeile    2 : FEHLER : Unerlaubte Formatangabe fuer dieses Element!\n"},
        {"FOR (ALL PARTS) { PRINT (PARTNAME) }", "Zeile    2 : FEHLER : Syntaxfehler bei '}'!\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(list(c.script), "failed");
        // The whole output is compared, so a second message after the first error would fail the
        // case.
        EXPECT_EQ(out, c.line);
    }
}

TEST_F(Tabulair, NetlistForms)
{
    // The untagged form gives the same nets, pins and widths.
    ASSERT_EQ(writenet(db(), 1), 0);
    // The fields print without separators: "c120.000" is part c1, pin 2, width 0.000, and
    // "r1137.795" is r1, pin 1, width 37.795, which is 1 mm in the units used when no unit is
    // given.
    EXPECT_EQ(list("FOR (ALL NETS) { PRINT (NETNAME, MINDIST MM, \" \");\n"
                   " FOR (ALL PINS) { PRINT (PARTNAME, PINNAME, PINWIDTH, \" \"); } }"),
              "gnd0.000 c120.000 sig1.000 r1137.795 u110.000 vcc0.000 c111.000 r120.000 u180.000 ");
    // Writes "board" to the same file again, now in the tagged form and with the bad end code.
    ASSERT_EQ(writenet(db(), 0, 1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tb_readnet(db().c_str(), "board"), -1);
    // d_errstat has to be checked before the next read, which may set it anew.
    EXPECT_EQ(d_errstat, DDB_EDAMAGED);
    EXPECT_EQ(tb_readnet(db().c_str(), "other"), -1);
    EXPECT_EQ(tb_readnet(dir.file("none.ddb").c_str(), "board"), -1);
    EXPECT_EQ(d_errstat, DDB_ENOFILE);
    testing::internal::GetCapturedStdout();
}

TEST_F(Tabulair, AWriteErrorIsReportedOnce)
{
    // Leaves a compiled script and a netlist in memory, which the direct tb_writelist call below
    // depends on.
    ASSERT_EQ(list("PRINT (\"x\");"), "x");
    testing::internal::CaptureStdout();
    // /dev/full is a Linux device that opens normally but refuses written data as if the disk were
    // full, so the error arises in writing and not in opening.
    EXPECT_EQ(tb_writelist("/dev/full", "board"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Zeile    0 : FEHLER : ASCII-Datei Schreibfehler!\n");
}

ProgRun run(const TestDir &dir, const std::string &args)
{
    return runprogram(dir.path, TABULAIR_PROGRAM, args);
}

TEST(TabulairProgram, RunsAScriptOnAJob)
{
    TestDir dir;
    // Two arguments where three are needed, which brings the usage line after the banner.
    ProgRun r = run(dir, "a b");
    // Each of the three banner lines has 37 characters and a newline, 38 in all; the 1 is the
    // empty line after them.
    EXPECT_EQ(r.out.substr(0, 38 * 3 + 1), "=====================================\n"
                                          "USER PROGRAMMABLE LIST GENERATOR V4.0\n"
                                          "=====================================\n\n");
    EXPECT_EQ(afterbanner(r.out), "Aufruf: TABULAIR scriptfile projectfile jobname\n");
    // An exit status keeps eight bits, so a return of -1 also shows as 255.
    EXPECT_EQ(r.status, 255);
    ASSERT_EQ(writenet(dir.file("proj.ddb")), 0);
    // The netlist exists by now but nets.usf does not, so the missing script is reported. The next
    // two runs lack the script as well, yet they report the netlist or the project file, which
    // shows that those are looked up first.
    r = run(dir, "nets proj board");
    EXPECT_EQ(afterbanner(r.out), "Zeile    0 : FEHLER : Listenbeschreibung nicht gefunden!\n"
                           "Abbruch ohne Ausgabe von Daten.\n");
    r = run(dir, "nets proj other");
    EXPECT_EQ(afterbanner(r.out), "Zeile    0 : FEHLER : Netzliste 'other' nicht gefunden!\n"
                           "Abbruch ohne Ausgabe von Daten.\n");
    r = run(dir, "nets none board");
    EXPECT_EQ(afterbanner(r.out), "Zeile    0 : FEHLER : Datei nicht gefunden!\n"
                           "Abbruch ohne Ausgabe von Daten.\n");
    // Written only here because the three failing runs above depend on its absence.
    FILE *f = fopen(dir.file("nets.usf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("EXTENSION = \".net\";\nPRINTFOR (ALL NETS) SEPERATOR (\",\"),\n"
          " ELEMENTS (NETNAME); PRINT (CR);\nENDSPEC",
          f);
    fclose(f);
    // The mixed case must still find nets.usf, proj.ddb and the netlist "board", even where file
    // names are case-sensitive.
    r = run(dir, "Nets PROJ Board");
    EXPECT_EQ(afterbanner(r.out), "Es wurden keine Fehler festgestellt.\n");
    EXPECT_EQ(r.status, 0);
    // The list takes its name from the project and its extension from the script's EXTENSION line.
    f = fopen(dir.file("proj.net").c_str(), "r");
    ASSERT_NE(f, nullptr);
    // Starts empty so that the comparison below has a valid string even if fgets reads nothing.
    char line[64] = "";
    EXPECT_NE(fgets(line, sizeof line, f), nullptr);
    fclose(f);
    EXPECT_STREQ(line, "gnd,sig,vcc\n");
}

} // namespace
