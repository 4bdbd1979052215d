// Connection list conversion: the model built from each notation, the
// errors of the text, the netlist and free-pin list written (read back by
// the layout model's netlist reader), and runs of the program.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "compilers/tests/progdir.h"
#include "layout/laynet.h"
#include "tools/tests/dbfixture.h"
#include "tools/wirexch.h"

using namespace tools;

namespace {

// Stores part element pkg with the pins in the order given, between other
// items of a part element.
void storepart(ddb_handle h, const char *pkg, const std::vector<const char *> &pins)
{
    // A fatal ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(f_storestart(h, 101, pkg, 1), 0);
    for (double v : {0.0, 0.0, 10.0, 10.0, 0.0, 0.0})
        f_storedbl(h, v);
    f_storeint(h, 31), f_storeint(h, 1), f_storestr(h, "r", 40);
    for (size_t i = 0; i < pins.size(); i++) {
        f_storeint(h, 3), f_storestr(h, pins[i], 40);
        f_storedbl(h, static_cast<double>(i)), f_storedbl(h, 0), f_storedbl(h, 0);
        f_storeref(h, 102, "via");
    }
    f_storeint(h, 18), f_storestr(h, "$", 40);
    for (double v : {0.0, 0.0, 0.0, 1.0})
        f_storedbl(h, v);
    f_storeint(h, 1024), f_storeint(h, 0), f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
}

struct WirexchTest : testing::Test {
    TestDir dir;
    // Both paths are built from dir, and members are initialised in declaration order, so dir has
    // to stay declared above them.
    std::string proj = dir.file("p.ddb"), lib = dir.file("lib.ddb");
    wx_model m;
    std::string out;    // the error lines of the last read

    void SetUp() override
    {
        wx_init(&m);
        ddb_handle h = f_open(lib.c_str(), 2);
        ASSERT_GE(h, 0);
        // "10" before "2": element order is not name order.
        storepart(h, "dil14", {"1", "2", "10", "3", "4", "5", "6", "7", "8", "9", "11", "12",
                               "13", "14"});
        // This "res" has two pins and the project's has three, so finding a pin "3" shows which
        // element was taken.
        storepart(h, "res", {"2", "1"});
        ASSERT_EQ(f_close(h), 0);
        h = f_open(proj.c_str(), 2);
        ASSERT_GE(h, 0);
        storepart(h, "res", {"1", "2", "3"});     // the project's own wins
        ASSERT_EQ(f_close(h), 0);
    }
    void TearDown() override
    {
        wx_free(&m);
        compilers::cf_reset();
    }
    int read(const std::string &parts, const std::string &conns)
    {
        std::string text = "LAYOUT board;\nPARTS\n" + parts + conns + "END.\n";
        compilers::cf_init(&wx_program);
        compilers::cf_setlineless(0);
        ddb_handle h = f_open(proj.c_str(), 0), l = f_open(lib.c_str(), 0);
        // Only wx_read runs while stdout is captured, so out holds nothing but what the reader
        // printed.
        testing::internal::CaptureStdout();
        int r = wx_read(&m, text.c_str(), 0, h, l);
        out = testing::internal::GetCapturedStdout();
        f_close(l);
        f_close(h);
        return r;
    }
    const wx_pin *pin(const char *part, const char *name)
    {
        int i = wx_findpart(&m, part);
        if (i < 0)
            return nullptr;
        for (int k = 0; k < m.parts[i].npins; k++)
            if (std::string(m.parts[i].pins[k].name) == name)
                return &m.parts[i].pins[k];
        return nullptr;
    }
    // The net name of a pin, "-" when unconnected, "?" when missing.
    std::string netof(const char *part, const char *name)
    {
        const wx_pin *p = pin(part, name);
        if (!p)
            return "?";
        // Nets are matched by number, not by position in m.nets, because p->net holds a number.
        // One that no net carries falls through to "-".
        for (int i = 0; i < m.nnets; i++)
            if (m.nets[i].number == p->net)
                return m.nets[i].name;
        return "-";
    }
    const wx_net *net(const char *name)
    {
        int i = wx_findnet(&m, name);
        return i < 0 ? nullptr : &m.nets[i];
    }
};

// IC2 and DIL14 stand in capitals while the tests ask for ic2 and the library stores dil14, so the
// lookups succeed only if the reader folds case.
const char *kParts = "  ic1 : dil14;\n  IC2 : DIL14;\n  r1 : res;\n";

// The four notations give the same nets for the same connections.
TEST_F(WirexchTest, NotationsGiveTheSameNets)
{
    // Each text makes the same three nets: ic1.7 with ic2.7 as gnd, ic1.1 with r1.1, and r1.2 with
    // ic2.10. Pin "10" is the third pin stored in dil14, so taking pins by position instead of by
    // name would go wrong here.
    struct Case {
        const char *what, *conns;
    } cases[] = {
        {"connect", "CONNECT\n /gnd/ ic1.7 = ic2.7;\n ic1.1 = r1.1;\n r1.2 = ic2.10;\n"},
        {"calay", "CALAY\n /gnd ic1(7), ic2(7);\n ic1(1) r1(1);\n r1(2), ic2(10);\n"},
        {"racal", "RACAL\n .ADD_TER ic1 7 gnd\n .TER ic2 7\n .ADD_TER ic1 1 n1\n"
                  " .TER r1 1\n .ADD_TER r1 2 n2 .TER ic2 10\n .END\n"},
        {"marconi", "MARCONI\n ic1 7 ic2 7 ; gnd /\n ic1 1 r1 1 /\n r1 2 ic2 10 /\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(kParts, c.conns), 0) << out;
        EXPECT_EQ(out, "");
        EXPECT_STREQ(m.layout, "board");
        ASSERT_EQ(m.nnets, 3);
        EXPECT_EQ(netof("ic1", "7"), "gnd");
        EXPECT_EQ(netof("ic2", "7"), "gnd");
        // RACAL names every net; the others make "@1" and "@2".
        std::string n1 = netof("ic1", "1"), n2 = netof("r1", "2");
        EXPECT_EQ(n1, c.conns[0] == 'R' ? "n1" : "@1");
        EXPECT_EQ(n2, c.conns[0] == 'R' ? "n2" : "@2");
        EXPECT_EQ(netof("r1", "1"), n1);
        EXPECT_EQ(netof("ic2", "10"), n2);
        EXPECT_EQ(netof("r1", "3"), "-");      // the project's element, three pins
        EXPECT_EQ(net("gnd")->npins, 2);
        EXPECT_EQ(net("gnd")->number, 0);
        // Numbers follow the order of the statements from 0: gnd is 0, the net of ic1.1 is 1 and
        // that of r1.2 is 2.
        EXPECT_EQ(net(n2.c_str())->number, 2);
    }
}

// Nets named twice, attributes given again, distances in millimetres and
// inches, widths given to pins from their net, and tree numbers.
TEST_F(WirexchTest, NetAttributesWidthsAndTrees)
{
    // The second vcc statement brings a new priority but neither distance nor width. Tree #7
    // appears once with a name and once alone, and #9 has no name at all.
    ASSERT_EQ(read(kParts, "CONNECT\n"
                           " /vcc/ PRIORITY(3) MINDIST(1) ROUTWIDTH(0.5) ic1.14 = ic2.14(0.25$);\n"
                           " /vcc/ PRIORITY(5) r1.1;\n"
                           " /sig/ #7 = ic1.2;\n"
                           " #7 = ic2.2;\n"
                           " #9 = ic1.3 = ic2.3;\n"),
              0)
        << out;
    const wx_net *vcc = net("vcc");
    ASSERT_NE(vcc, nullptr);
    EXPECT_EQ(vcc->npins, 3);
    EXPECT_EQ(vcc->priority, 5);
    // One millimetre is 960 / 25.4 = 37.795 units. The second statement sets only the priority, so
    // this value has to outlast it.
    EXPECT_NEAR(vcc->mindist, 37.795275590551185, 1e-9);
    // The "$" marks inches: 0.25 * 960 = 240. A width given at the pin wins over the net's 0.5 mm,
    // which would be 18.898.
    EXPECT_NEAR(pin("ic2", "14")->width, 240.0, 1e-9);
    EXPECT_NEAR(pin("ic1", "14")->width, 18.897637795275593, 1e-9);    // from the net
    // r1.1 joins in the second statement, which has no ROUTWIDTH, and still gets the 0.5 mm of the
    // first.
    EXPECT_NEAR(pin("r1", "1")->width, 18.897637795275593, 1e-9);
    EXPECT_EQ(netof("ic2", "2"), "sig");       // joined through its tree number
    EXPECT_EQ(net("sig")->npins, 2);
    EXPECT_EQ(net("sig")->tree, 7);
    EXPECT_EQ(netof("ic1", "3"), "@1");        // a generated net takes the number
    EXPECT_EQ(net("@1")->tree, 9);
}

// Errors that are reported while the parse goes on, and those that stop it.
TEST_F(WirexchTest, ErrorsOfTheText)
{
    struct Case {
        const char *what, *parts, *conns, *lines;
    } cases[] = {
        {"part twice", "a : res; a : dil14;", "CONNECT a.1;",
         "Zeile    4 : FEHLER : Bauteil 'a' mehrfach definiert!\n"},
        {"package nowhere", "a : qfp;", "CONNECT a.1 = a.2;",
         "Zeile    4 : FEHLER : Bauteil 'qfp' nicht in Bibliothek!\n"
         "Zeile    4 : FEHLER : Fragliches Bauteil : 'a' !\n"
         "Zeile    4 : FEHLER : Pin '1' nicht gefunden!\n"
         "Zeile    4 : FEHLER : Fragliches Bauteil : 'a' !\n"
         "Zeile    4 : FEHLER : Pin '2' nicht gefunden!\n"},
        {"undefined part", "a : res;", "CONNECT b.1;",
         "Zeile    4 : FEHLER : Fragliches Bauteil : 'b' !\n"
         "Zeile    4 : FEHLER : Pin '1' nicht gefunden!\n"},
        {"pin twice", "a : res;", "CONNECT a.1 = a.2;\n a.1;",
         "Zeile    5 : FEHLER : Fragliches Bauteil : 'a' !\n"
         "Zeile    5 : FEHLER : Pin '1' mehrfach verwendet!\n"},
        {"tree of another net", "a : res;", "CONNECT /x/ #4 = a.1;\n /y/ #4 = a.2;",
         "Zeile    5 : FEHLER : Verbindungsname 'y' ist unzutreffend!\n"},
        {"net with another tree", "a : res;", "CONNECT /x/ #4 = a.1;\n /x/ #5 = a.2;",
         "Zeile    5 : FEHLER : Baum 'x' hat andere Baumnummer!\n"},
        {"range base too long", "abcdefghijabcdefghijabcdefghijk(1-2) : res;", "CONNECT a.1;",
         "Zeile    3 : FEHLER : Bauteilname ist mit Nummer zu lang!\n"},
        {"range reversed", "u(3-1) : res;", "CONNECT a.1;",
         "Zeile    3 : FEHLER : Endbauteilnummer ist kleiner Startnummer!\n"},
        {"width of an ignored pin", "a : res;", "CONNECT a.9(1);",
         "Zeile    4 : FEHLER : Fragliches Bauteil : 'a' !\n"
         "Zeile    4 : FEHLER : Pin '9' nicht gefunden!\n"
         "Zeile    4 : FEHLER : Allgemeiner Verbindungslisten-Analyser-Fehler!\n"},
        {"syntax", "a : res;", "CONNECT a.1 a.2;",
         "Zeile    4 : FEHLER : Syntaxfehler bei 'a' !\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read(std::string(c.parts) + "\n", std::string(c.conns) + "\n"), -1);
        EXPECT_EQ(out, c.lines);
    }
}

// The range form, and statements without a name.
TEST_F(WirexchTest, PartRangesAndGeneratedNets)
{
    ASSERT_EQ(read("u(1-3) : res;\n", "CONNECT\n u1.1 = u2.1;\n u3.1 = u2.2;\n"), 0) << out;
    ASSERT_EQ(m.nparts, 3);
    EXPECT_STREQ(m.parts[0].name, "u1");
    EXPECT_STREQ(m.parts[2].name, "u3");
    EXPECT_STREQ(m.parts[2].pkg, "res");
    // Generated names count from 1 and net numbers from 0. The suffix counts generated nets alone:
    // in the notation test gnd takes number 0, and the next net is "@1" with number 1.
    EXPECT_EQ(net("@1")->number, 0);
    EXPECT_EQ(net("@2")->number, 1);
    EXPECT_EQ(netof("u2", "2"), "@2");
}

// The netlist element as the layout reads it, the connectivity removed,
// and the free-pin list.
TEST_F(WirexchTest, NetlistAndFreePinsWritten)
{
    // Stores an element 151 named "board" beforehand, so that its absence after wx_writenetlist
    // shows a removal and not that it was never there.
    ddb_handle h = f_open(proj.c_str(), 1);
    ASSERT_GE(h, 0);
    dbfix::store(h, 151, "board");
    ASSERT_EQ(f_close(h), 0);
    ASSERT_EQ(read("r1 : res;\nr2 : res;\n",
                   "CONNECT\n /vcc/ PRIORITY(2) MINDIST(0.2) r1.1 = r2.1(0.4);\n r1.2 = r2.3;\n"),
              0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(wx_writenetlist(&m, proj.c_str()), 0);
    ASSERT_EQ(wx_writefree(&m, dir.file("p.fre").c_str()), 0);
    testing::internal::GetCapturedStdout();
    // Free pins are those the text leaves out: r1 uses 1 and 2 of its three pins, r2 uses 1 and 3.
    // The net lines give the pin count and come in name order, "@1" before "vcc", although vcc was
    // made first.
    EXPECT_EQ(dbfix::slurp(dir.file("p.fre")),
              "****\n\nr1 : res :\n  3\nr2 : res :\n  2\n\n****\n"
              " /@1/ = 2;\n /vcc/ = 2;\n\n****\n");
    h = f_open(proj.c_str(), 0);
    ASSERT_GE(h, 0);
    EXPECT_NE(f_search(h, 151, "board"), 0);
    ASSERT_EQ(f_search(h, 200, "board"), 0);
    // readcon reads the element that f_search has just found and fills the global lists ctreel and
    // cpartl. So initcon comes before it, f_end after it, and delcon once the checks are done.
    initcon();
    ASSERT_EQ(readcon(h), 0);
    f_end(h);
    f_close(h);
    ASSERT_EQ(ctreen, 2);
    int vcc = l_findcontree("vcc");
    ASSERT_GE(vcc, 0);
    EXPECT_EQ(ctreel[vcc]->priority, 2);
    EXPECT_NEAR(ctreel[vcc]->mindist, 0.2 * 37.795275590551185, 1e-4);
    EXPECT_EQ(ctreel[vcc]->treenum, 0);
    int r2 = l_findconpart("r2");
    ASSERT_GE(r2, 0);
    ASSERT_EQ(cpartl[r2]->pinn, 3);
    EXPECT_EQ(cpartl[r2]->pins[0]->netnum, 0);
    EXPECT_NEAR(cpartl[r2]->pins[0]->width, 0.4 * 37.795275590551185, 1e-4);
    // Pin 2 is in no net and is stored all the same, with -1 as its net number.
    EXPECT_EQ(cpartl[r2]->pins[1]->netnum, -1);
    EXPECT_EQ(cpartl[r2]->pins[2]->netnum, 1);
    EXPECT_EQ(cpartl[r2]->pins[2]->width, 0.0f);
    delcon();
}

const std::string banner = "===========================\n"
                           "CONNECTIONS CONVERSION V4.0\n"
                           "===========================\n"
                           "\n";

TEST_F(WirexchTest, ProgramRuns)
{
    ProgDir d(WIREXCH_PROGRAM, "wirexch");
    ddb_handle h = f_open(d.file("lib.ddb").c_str(), 2);
    ASSERT_GE(h, 0);
    storepart(h, "res", {"1", "2"});
    ASSERT_EQ(f_close(h), 0);
    d.write("proj.con", "LAYOUT board;\nPARTS r1 : res; r2 : res;\n"
                        "CONNECT /a/ r1.1 = r2.1;\nEND.\n");
    d.write("bad.con", "LAYOUT board;\nPARTS r1 : res;\nCONNECT r1.9;\nEND.\n");
    progcases(d, banner, {
        {"no argument", "proj", "Aufruf: WIREXCH projectname libraryfile\n", 255},
        {"missing library", "proj none",
         "Zeile    0 : FEHLER : Datei nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Projektdatenbank.\n",
         255},
        {"reported error", "bad lib",
         "Zeile    3 : FEHLER : Fragliches Bauteil : 'r1' !\n"
         "Zeile    3 : FEHLER : Pin '9' nicht gefunden!\n"
         "Abbruch ohne Veraenderung der Projektdatenbank.\n",
         255},
        {"converted", "proj lib", "Es wurden keine Fehler festgestellt.\n", 0},
    });
    EXPECT_EQ(dbfix::slurp(d.file("proj.fre")),
              "****\n\nr1 : res :\n  2\nr2 : res :\n  2\n\n****\n /a/ = 2;\n\n****\n");
    // A failed run made no project file, and leaves an existing one as it
    // was.
    EXPECT_NE(access(d.file("bad.ddb").c_str(), F_OK), 0);
    // Now the project file exists before the failing run. It is closed before slurp, so the bytes
    // compared are those of the finished file.
    h = f_open(d.file("bad.ddb").c_str(), 2);
    ASSERT_GE(h, 0);
    storepart(h, "own", {"1"});
    ASSERT_EQ(f_close(h), 0);
    const std::string before = dbfix::slurp(d.file("bad.ddb"));
    EXPECT_EQ(d.run("bad lib").status, 255);
    EXPECT_EQ(dbfix::slurp(d.file("bad.ddb")), before);
}

} // namespace
