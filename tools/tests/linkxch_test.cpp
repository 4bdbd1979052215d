// Logical netlist conversion: the model the shared routines build from the
// text, the elements written, and the runs of the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "compilers/tests/progdir.h"
#include "tools/linkxch.h"
#include "tools/tests/dbfixture.h"

using namespace tools;
using namespace dbfix;

namespace {


// Tests the logical netlist conversion in memory and through the program. This wrapper ties the
// model's setup and release to a scope and reads one text into it; the tests then look at parts,
// nets and pins or at the printed errors. Net numbers follow the order of creation, and unnamed
// connections get names of the form @1, whereas parts, pins and stored records are in name order.
// The program test checks the same rules on the elements in the project file.
struct Model {
    ln_model m;
    Model() { ln_init(&m); }
    // Runs also when an ASSERT leaves the test early, so neither the model nor the scanner state
    // is carried on.
    ~Model()
    {
        ln_free(&m);
        compilers::cf_reset();
    }
    // Does not capture stdout, so a test that expects errors has to do it around the call.
    int read(const char *text)
    {
        compilers::cf_init(&lx_program);
        return lx_read(&m, text, 0);
    }
};

TEST(Linkxch, NetsAndPinsOfTheModel)
{
    Model md;
    // Five statements give four nets, because /GND/ is the same name as /gnd/ once lower-cased.
    // The two statements without a name become @1 and @2.
    ASSERT_EQ(md.read("NETLIST;\nPARTS\n  ic1 : s7400;\n  IC2 : s7400;\n  r1 : res;\n"
                      "CONNECT\n  /gnd/ ic1 . 7 = ic2 . 7;\n  ic1.1 = r1.1;\n  r1.2 = ic2.1;\n"
                      "  /nc/ ic2.3;\n  /GND/ r1.3;\nEND.\n"),
              0);
    const ln_model &m = md.m;
    ASSERT_EQ(m.nparts, 3);
    EXPECT_STREQ(m.parts[1].name, "ic2");
    ASSERT_EQ(m.nnets, 4);
    // Created in order gnd, @1, @2, nc; the second gnd statement joins the
    // first.
    int gnd = ln_findnet(&m, "gnd"), a1 = ln_findnet(&m, "@1"), a2 = ln_findnet(&m, "@2");
    ASSERT_GE(gnd, 0);
    ASSERT_GE(a1, 0);
    ASSERT_GE(a2, 0);
    EXPECT_EQ(m.nets[gnd].number, 0);
    EXPECT_EQ(m.nets[gnd].npins, 3);
    EXPECT_EQ(m.nets[a1].number, 1);
    EXPECT_EQ(m.nets[a2].number, 2);
    // The net nc takes a number like the others, but its pins do not use it: they hold LN_NC, as
    // pin 3 of ic2 shows below.
    EXPECT_EQ(m.nets[ln_findnet(&m, "nc")].number, 3);
    // The source connects pins 7, 1 and 3 of ic2 in that order, and the model holds them as 1, 3,
    // 7. Pin 1 is on net 2, which is @2, through "r1.2 = ic2.1".
    const ln_part &ic2 = m.parts[ln_findpart(&m, "ic2")];
    ASSERT_EQ(ic2.npins, 3);
    EXPECT_STREQ(ic2.pins[0].name, "1");
    EXPECT_EQ(ic2.pins[0].net, 2);
    EXPECT_STREQ(ic2.pins[1].name, "3");
    EXPECT_EQ(ic2.pins[1].net, LN_NC);
    EXPECT_EQ(ic2.pins[2].net, 0);
}

TEST(Linkxch, ErrorsOfTheText)
{
    const struct {
        const char *what, *text;
        const char *first;      // start of the first error line
    } cases[] = {
        {"part twice", "NETLIST; PARTS a : s; a : t; CONNECT a.1; END.",
         "Zeile    1 : FEHLER : Bauteil 'a' mehrfach definiert!"},
        {"unknown part", "NETLIST; PARTS a : s; CONNECT\n/x/ b.1 = a.1; END.",
         "Zeile    2 : FEHLER : Bauteil 'b' nicht gefunden!"},
        {"pin twice", "NETLIST; PARTS a : s; CONNECT a.1; a.1; END.",
         "Zeile    1 : FEHLER : Fragliches Bauteil : 'a' !\n"
         "Zeile    1 : FEHLER : Pin '1' mehrfach verwendet!"},
        {"second net name", "NETLIST; PARTS a : s; CONNECT /x/ a.1 /y/; END.",
         "Zeile    1 : FEHLER : Syntaxfehler bei '/' !"},
        {"part name a number", "NETLIST; PARTS 12 : s; CONNECT a.1; END.",
         "Zeile    1 : FEHLER : Syntaxfehler bei '12' !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, since the texts define the same part name again.
        Model md;
        testing::internal::CaptureStdout();
        EXPECT_NE(md.read(c.text), 0);
        std::string out = testing::internal::GetCapturedStdout();
        // rfind with position 0 finds the text at the very start or not at all, so further
        // messages after the first are allowed.
        EXPECT_EQ(out.rfind(c.first, 0), 0u) << out;
    }
}

const std::string banner = "===============================\n"
                           "LOGICAL NETLIST CONVERSION V4.0\n"
                           "===============================\n"
                           "\n";

TEST(Linkxch, ProgramWritesPlanNetlistAndPartLists)
{
    ProgDir d(LINKXCH_PROGRAM, "linkxch");
    d.write("proj.net", "NETLIST;\nPARTS\n  ic1 : s7400;\n  ic2 : s7400;\nCONNECT\n"
                        "  /gnd/ ic1.7 = ic2.7;\n  ic1.1 = ic2.2;\n  /nc/ ic2.3;\nEND.\n");
    d.write("bad.net", "NETLIST;\nPARTS\n  ic1 : s;\nCONNECT\n  ic9.1;\nEND.\n");
    progcases(d, banner, {
        {"no argument", "", "Aufruf: LINKXCH projectname\n", 255},
        {"missing source", "none",
         "Zeile    0 : FEHLER : Verbindungsliste nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Projektdatenbank.\n",
         255},
        {"reported error", "bad",
         "Zeile    5 : FEHLER : Bauteil 'ic9' nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Projektdatenbank.\n",
         255},
        {"converted", "proj", "Es wurden keine Fehler festgestellt.\n", 0},
    });
    // The failed runs made no project file.
    EXPECT_NE(access(d.file("bad.ddb").c_str(), F_OK), 0);
    EXPECT_NE(access(d.file("none.ddb").c_str(), F_OK), 0);
    // The numbers are gnd 0, @1 1 and nc 2 by creation, but the records are sorted, so '@1' leads.
    // Pin 3 of ic2 is stored with -1 instead of 2 because it is on nc.
    EXPECT_EQ(values(d.file("proj.ddb"), 901, "netlist"),
              "3 1 '@1' 1 0 1 'gnd' 0 0 1 'nc' 2 0 "
              "2 'ic1' 's7400' 2 0 '1' 1 0 '7' 0 0 "
              "2 'ic2' 's7400' 3 0 '2' 1 0 '3' -1 0 '7' 0 0 0 ");
    // This source form gave the parts no physical type, so just the plan name is stored here, and
    // no symbol gets a default library entry in class 900.
    EXPECT_EQ(values(d.file("proj.ddb"), 850, "ic2"), "1 'netlist' 0 ");
    EXPECT_EQ(names(d.file("proj.ddb"), 900), std::vector<std::string>{});
}

} // namespace
