// Expanded part and net list conversion: the model built from both lists,
// the errors, and runs of the program with the elements they store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "compilers/tests/progdir.h"
#include "tools/forinxl.h"
#include "tools/tests/dbfixture.h"

using namespace tools;
using namespace dbfix;

namespace {

// Checks the conversion of an expanded part list and net list at two levels. Fixture tests feed
// text to the reader and inspect the model or the captured messages, while the program test puts
// files into a directory, runs the program there and decodes the database elements it stored. The
// part list has to be read first, because the net list refers to parts already in the same model.
// The two sample texts here serve both levels, so a change to either shifts the expected model and
// the expected elements.
const char *kParts =
    "FILE_TYPE = EXPANDEDPARTLIST;\n"
    "{ a comment: PART_NAME x 'y': ; }\n"
    "DIRECTIVES\n  OUTPUT_TYPE = 'BOTH'; ROOT~DRAWING = 'TOP';\nEND_DIRECTIVES;\n"
    "PART_NAME U1 'LS00':;\n"
    "  SECTION_NUMBER 1 '@TOP(SCH_1):PAGE1_I1@LS00.1' #2 *3 :\n"
    "    PART_NAME = 'LS00', JEDEC_TYPE = 'DIP14', C~S = 'x';\n"
    "  SECTION_NUMBER 2 'p2': JEDEC_TYPE = 'dip14';\n"
    "PART_NAME U2 'LS00':;\n"
    "  SECTION_NUMBER 1 'p':;\n"
    "PART_NAME R~1 'RES':;\n"
    "  SECTION_NUMBER 1 'p': JEDEC_TYPE = 'R~0805';\n"
    "END.\n";

// The node R1 has to find the part written R~1 in the part list, since both spellings end up as
// r1. The net EMPTY has no node at all, to show that such a net is kept.
const char *kNets =
    "FILE_TYPE = EXPANDEDNETLIST;\n"
    "NET_NAME 'RESET~' '@TOP.RESET~' : C_SIGNAL = 'x';\n"
    "  NODE_NAME U1 1\n    'p1' : '@TOP.RESET~' : ;\n    'p2' #1 : - RESET <0> : A = 'b';\n"
    "  NODE_NAME R1 2 'p' : S : ;\n"
    "NET_NAME 'GND' GND<3> : ;\n"
    "  NODE_NAME U1 7 'p' : GND : ;\n"
    "  NODE_NAME U2 7 'p' : GND : ;\n"
    "NET_NAME 'EMPTY' X : ;\n"
    "END.\n";

// Holds one model for the whole test, so that a net list read second finds the parts of the first
// read. The messages of successive reads add up in out until a test clears it.
struct ForinxlTest : testing::Test {
    ln_model m;
    std::string out;

    void SetUp() override { ln_init(&m); }
    void TearDown() override
    {
        ln_free(&m);
        compilers::cf_reset();
    }
    // Sets the scanner up again for each text, so line numbers in messages belong to the text just
    // read. Output is captured because errors are reported on stdout, not through the return value
    // alone.
    int read(const std::string &text)
    {
        compilers::cf_init(&fx_program);
        testing::internal::CaptureStdout();
        int r = fx_read(&m, text.c_str(), 0);
        out += testing::internal::GetCapturedStdout();
        return r;
    }
    // Gives null for an unknown part as well as for an unknown pin. The pointer leads into the
    // model's own array, so it must not be kept across another read or ln_free.
    const ln_pin *pin(const char *part, const char *name)
    {
        int i = ln_findpart(&m, part);
        // The test of i stands in the loop condition so that m.parts is not indexed with a
        // negative result of ln_findpart.
        for (int k = 0; i >= 0 && k < m.parts[i].npins; k++)
            if (std::string(m.parts[i].pins[k].name) == name)
                return &m.parts[i].pins[k];
        return nullptr;
    }
};

TEST_F(ForinxlTest, PartsNetsAndTypes)
{
    ASSERT_EQ(read(kParts), 0) << out;
    ASSERT_EQ(read(kNets), 0) << out;
    EXPECT_EQ(out, "");
    // The model keeps parts in name order, not in file order: U1, U2, R~1 become r1, u1, u2, which
    // the fixed indexes below depend on.
    ASSERT_EQ(m.nparts, 3);
    EXPECT_STREQ(m.parts[0].name, "r1");       // "~" dropped, lower case
    EXPECT_STREQ(m.parts[0].symbol, "res");
    EXPECT_STREQ(m.parts[0].phys, "r0805");
    EXPECT_STREQ(m.parts[1].phys, "dip14");    // the same type twice is no error
    EXPECT_STREQ(m.parts[2].phys, "");
    ASSERT_EQ(m.nnets, 3);
    int reset = ln_findnet(&m, "reset"), gnd = ln_findnet(&m, "gnd");
    // These must stop the test, as a negative index would be used on m.nets below.
    ASSERT_GE(reset, 0);
    ASSERT_GE(gnd, 0);
    // A pin stores the number of its net, not the index in m.nets. The two differ because numbers
    // follow the file while the array is searched by name.
    EXPECT_EQ(pin("u1", "1")->net, m.nets[reset].number);
    EXPECT_EQ(pin("r1", "2")->net, m.nets[reset].number);
    EXPECT_EQ(pin("u2", "7")->net, m.nets[gnd].number);
    EXPECT_EQ(m.nets[gnd].npins, 2);
    EXPECT_EQ(m.nets[ln_findnet(&m, "empty")].npins, 0);
}

TEST_F(ForinxlTest, Errors)
{
    struct Case {
        const char *what, *parts, *nets, *lines;
    } cases[] = {
        {"undefined part", kParts,
         "FILE_TYPE = EXPANDEDNETLIST;\nNET_NAME 'A' A : ;\n NODE_NAME U9 1 'p' : A : ;\n"
         " NODE_NAME U9 2 'p' : A : ;\n NODE_NAME U1 3 'p' : A : ;\nEND.\n",
         "Zeile    3 : FEHLER : Bauteil 'u9' nicht gefunden!\n"
         "Zeile    4 : FEHLER : Bauteil 'u9' nicht gefunden!\n"},
        {"two types", "FILE_TYPE = EXPANDEDPARTLIST;\nPART_NAME U1 'LS00':;\n"
                      " SECTION_NUMBER 1 'p': JEDEC_TYPE = 'DIP14';\n"
                      " SECTION_NUMBER 2 'p': JEDEC_TYPE = 'SO14';\nEND.\n",
         nullptr, "Zeile    4 : FEHLER : Bauteil 'u1' phys. Typ ist nicht eindeutig!\n"},
        {"part twice", "FILE_TYPE = EXPANDEDPARTLIST;\nPART_NAME U1 'A':;\nPART_NAME U1 'B':;\nEND.\n",
         nullptr, "Zeile    3 : FEHLER : Bauteil 'u1' mehrfach definiert!\n"},
        {"syntax", "FILE_TYPE = EXPANDEDNETLIST;\nPART_NAME U1 'A':;\nEND.\n", nullptr,
         "Zeile    2 : FEHLER : Syntaxfehler bei 'PART_NAME' !\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp initialises the model once, so each round relies on ln_free leaving it empty and
        // ready for another read. Without this, U1 of an earlier case would count as defined
        // twice.
        ln_free(&m);
        out.clear();
        int r = read(c.parts);
        if (r == 0 && c.nets)
            r = read(c.nets);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(out, c.lines);
    }
    // The first type stays; pins of an undefined part are left out.
    EXPECT_EQ(pin("u9", "1"), nullptr);
}

const std::string banner = "================================\n"
                           "VALID TO ZANDROK CONVERSION V4.0\n"
                           "================================\n"
                           "\n";


TEST(Forinxl, ProgramRuns)
{
    ProgDir d(FORINXL_PROGRAM, "forinxl");
    progcases(d, banner, {
        {"no argument", "", "Aufruf: FORINXL projectname\n", 255},
        {"no part list", "proj",
         "Die Datei PSTXPRT wird gelesen.\n"
         "Zeile    0 : FEHLER : Verbindungsliste nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Projektdatenbank.\n",
         255},
    });
    d.write("pstxprt.dat", kParts);
    // U9 is missing from the part list, so the first file is read without complaint and the run
    // fails in the second.
    d.write("pstxnet.dat", "FILE_TYPE = EXPANDEDNETLIST;\nNET_NAME 'A' A : ;\n"
                           " NODE_NAME U9 1 'p' : A : ;\nEND.\n");
    progcases(d, banner, {
        {"reported error", "proj",
         "Die Datei PSTXPRT wird gelesen.\n"
         "Die Datei PSTXNET wird gelesen.\n"
         "Zeile    3 : FEHLER : Bauteil 'u9' nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Projektdatenbank.\n",
         255},
    });
    // The failed runs made no project file.
    EXPECT_EQ(values(d.file("proj.ddb"), 901, "valid"), "<no file>");
    d.write("pstxnet.dat", kNets);
    progcases(d, banner, {
        {"converted", "proj",
         "Die Datei PSTXPRT wird gelesen.\n"
         "Die Datei PSTXNET wird gelesen.\n"
         "Es wurden keine Fehler festgestellt.\n",
         0},
    });
    std::string db = d.file("proj.ddb");
    // Nets come first, then parts, both by name, while net numbers keep the file order: reset 0,
    // gnd 1, empty 2. In the record of u1, "2 0" gives two pins, and "'7' 1 0" puts pin 7 on net
    // 1, which is gnd.
    EXPECT_EQ(values(db, 901, "valid"),
              "3 1 'empty' 2 0 1 'gnd' 1 0 1 'reset' 0 0 "
              "2 'r1' 'res' 1 0 '2' 0 0 "
              "2 'u1' 'ls00' 2 0 '1' 0 0 '7' 1 0 "
              "2 'u2' 'ls00' 1 0 '7' 1 0 0 ");
    EXPECT_EQ(values(db, 850, "u1"), "1 'valid' 2 '$plname' 'dip14' 0 ");
    // No JEDEC_TYPE was given for U2, so the '$plname' entry seen for u1 is absent.
    EXPECT_EQ(values(db, 850, "u2"), "1 'valid' 0 ");
    EXPECT_EQ(values(db, 900, "res"), "7 '*' 6 0 ");
    EXPECT_EQ(values(db, 900, "ls00"), "<none>");   // u2 has no type

    // A failed run leaves an existing project as it was.
    const std::string before = slurp(db);
    // The list breaks off after PART_NAME, which makes the read fail before anything may be
    // stored.
    d.write("pstxprt.dat", "FILE_TYPE = EXPANDEDPARTLIST;\nPART_NAME\n");
    EXPECT_EQ(d.run("proj").status, 255);
    EXPECT_EQ(slurp(db), before);
}

} // namespace
