// ASCII layout import: the reader's model and errors for small texts, the
// elements written, the hand-written samples loaded by the layout model
// with their connectivity and saved back, and runs of the program.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/dbbytes.h"
#include "compilers/tests/progdir.h"
#include "layout/layelem.h"
#include "layout/layfont.h"
#include "layout/layitem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/tests/loglvals.h"
#include "tools/tolmex.h"

using namespace tools;

namespace {

// Binary mode keeps every byte, so two results can be compared as file contents. A file that
// cannot be opened gives an empty string and no error, the same as an empty file.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The samples are read from the source tree through the directory macro set by the build, not from
// the test's temporary directory, so tests must not write to this path.
std::string sample(const char *name)
{
    return std::string(KVB_TEST_SOURCE_DIR) + "/cdi/" + name;
}

// The values of one element, as text: "i3 d1.5 s'x' r101:name ...".
std::string elemvalues(const std::string &file, int eclass, const char *name)
{
    // Opens read-only. The texts "no file" and "missing" are returned in place of values, so a
    // comparison with expected values fails readably and a test can also expect the absence
    // itself, as the second-run test does for class 151.
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return "no file";
    if (f_search(h, eclass, name) != 0) {
        f_close(h);
        return "missing";
    }
    std::string out;
    char buf[80];
    // The loaders are tried in turn, from integer to reference, and this relies on a loader that
    // refuses a value leaving it in place for the next one. A value that none accepts ends the
    // loop, so whatever follows it does not show in the text.
    for (;;) {
        // A negative type means that no further value can be read, which is the normal way out of
        // the loop.
        int t = f_gettype(h);
        if (t < 0)
            break;
        int iv;
        double dv;
        int32_t cls;
        char s[DDB_MAXNAME + 1];
        if (f_loadint(h, &iv) == 0)
            snprintf(buf, sizeof buf, "i%d ", iv);
        else if (f_loaddbl(h, &dv) == 0)
            snprintf(buf, sizeof buf, "d%g ", dv);
        else if (f_loadstr(h, s, DDB_MAXNAME) == 0)
            snprintf(buf, sizeof buf, "s'%s' ", s);
        else if (f_loadref(h, &cls, s) == 0)
            snprintf(buf, sizeof buf, "r%d:%s ", cls, s);
        else
            break;
        out += buf;
    }
    f_end(h);
    f_close(h);
    // Every value is written with a blank after it; the last one is dropped so that expected texts
    // end without it. An element without values has nothing to drop.
    if (!out.empty())
        out.pop_back();
    return out;
}

struct TolmexTest : testing::Test {
    TestDir dir;
    // These initialisers call dir.file, so dir must stay declared before them: members are
    // initialised in the order of declaration.
    std::string cdi = dir.file("p.cdi"), ddb = dir.file("p.ddb"), fre = dir.file("p.fre");

    void SetUp() override
    {
        // The program description must be in place before the reader runs, since the tests call
        // the reader directly and not through the program's main function; TearDown takes it back
        // with cf_reset.
        compilers::cf_init(&tm_program2);
        // A fixed time keeps the clock from making results differ between runs; TearDown sets the
        // value back to -1.
        f_setclock(1700000000);
        // The program directory is pointed at the temporary directory, with the slash at the end,
        // and the font file is stored there before li_initfont runs. No installed font is needed
        // this way.
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
        ASSERT_EQ(storefile(dir.file(LAY_FONTFILE), {{LAY_FONTCLASS, "standard", {1, 0}}}), 0);
        // The hook table is cleared before the three calls that fill it. Clearing it afterwards
        // would drop the net, scan and rule functions that loading a layout with connectivity
        // needs.
        l_hooks = lay_kern_hooks{};
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        li_initfont();
    }
    // The reader's model, the layout, the hooks and the program directory are global, so each test
    // has to leave them empty for the next one in the same process.
    void TearDown() override
    {
        tm_reset();
        delplanbuf();
        l_initlay();
        l_hooks = lay_kern_hooks{};
        li_initfont();
        compilers::cf_reset();
        f_reset();
        f_setclock(-1);
        vs_progdir[0] = '\0';
    }
    // An empty path stands for the fixture's own input file. The text is written byte for byte,
    // including control bytes. A failed ASSERT here only leaves this function; the calling test
    // goes on.
    void write(const std::string &text, const std::string &path = "")
    {
        FILE *f = fopen((path.empty() ? cdi : path).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    // Reads text; the printed lines go to *out.
    int read(const std::string &text, std::string *out = nullptr, const char *lib = nullptr)
    {
        write(text);
        testing::internal::CaptureStdout();
        int r = readredfile(cdi.c_str(), ddb.c_str(), lib);
        std::string o = testing::internal::GetCapturedStdout();
        if (out)
            *out = o;
        return r;
    }
    // Reads and writes everything.
    void convert(const std::string &text)
    {
        std::string out;
        ASSERT_EQ(read(text, &out), 0) << out;
        testing::internal::CaptureStdout();
        int r = tm_writedb(ddb.c_str(), "p");
        out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(r, 0) << out;
        ASSERT_EQ(tm_writefree(fre.c_str()), 0);
    }
    // Compares exactly, so the name must be given in lower case, as the reader stores it. The
    // pointer goes into the current model; take it again after another read.
    const tm_comp *comp(const char *name)
    {
        for (int i = 0; i < tm_compn; i++)
            if (strcmp(tm_comps[i]->name, name) == 0)
                return tm_comps[i];
        return nullptr;
    }
    // Gives null for an unknown component as well as for an unknown pin; the test of cp in the
    // loop condition covers the first. Most callers use the result directly, so a wrong name there
    // crashes the test instead of failing it.
    const tm_pin *pin(const char *c, const char *p)
    {
        const tm_comp *cp = comp(c);
        for (int i = 0; cp && i < cp->pinn; i++)
            if (strcmp(cp->pins[i].name, p) == 0)
                return &cp->pins[i];
        return nullptr;
    }
    // Loads a layout (class 100) from file into the layout model, which then holds the parts and
    // nets that the samples test counts.
    int load(const std::string &file, const char *name = "p")
    {
        return l_loadelem(file.c_str(), 100, name, nullptr, 0, 0.0, 0.0);
    }
};

const char *const LIBS = ".PCB\n.LIB\nL 1 100 40 2\n0 0 1\n100 0 1\n";

} // namespace

// Texts that fail, with the line and the reason printed.
TEST_F(TolmexTest, ReadErrors)
{
    // The expected number is that of the line last read, 0 when none was. Some borders are shown
    // by neighbouring texts: a last line ".EOD" without a line end does not count as the end, and
    // repeating an index line with the same value passes while a different value on the third line
    // fails.
    struct Case {
        std::string text;
        const char *line;
    } cases[] = {
        {".PCB\n", "Zeile    1 : FEHLER : Allgemeiner Verbindungslisten-Analyser-Fehler!"},
        {".PCB\n.EOD", "Zeile    1 : FEHLER : Allgemeiner Verbindungslisten-Analyser-Fehler!"},
        {".IFL\n.PCB\n", "Zeile    2 : FEHLER : Syntaxfehler bei '.PCB' !"},
        {".PCB\nname\nmore\n.EOD\n", "Zeile    3 : FEHLER : Syntaxfehler bei 'more' !"},
        {".PCB\n.ASS\nMAX 17\n.EOD\n", "Zeile    3 : FEHLER : Ungueltige Lagenzahl!"},
        {".PCB\n.ASS\nMAX x\n.EOD\n", "Zeile    3 : FEHLER : Syntaxfehler bei 'MAX x' !"},
        {".PCB\n.ASS\nUNI 0\n.EOD\n", "Zeile    3 : FEHLER : Ungueltiger DSU/Inch Wert!"},
        {".PCB\n.ASS\nPAD 32 - 10 1\n.EOD\n", "Zeile    3 : FEHLER : Der Pad-Code ist ungueltig!"},
        {".PCB\n.ASS\nPAD 1 17 10 1\n.EOD\n", "Zeile    3 : FEHLER : Ungueltige Lagennummer!"},
        {".PCB\n.ASS\nPAD 1 0 10 1\n.EOD\n", "Zeile    3 : FEHLER : Ungueltige Lagennummer!"},
        {".PCB\n.ASS\nPAD 1 1 10 4\n.EOD\n", "Zeile    3 : FEHLER : Ungueltige Shapenummer!"},
        {".PCB\n.ASS\nPAD 1 1 10 0 - 2 5\n.EOD\n", "Zeile    3 : FEHLER : Ungueltiger Richtungscode!"},
        {".PCB\n.ASS\nPAD 1 1 10 0\n.EOD\n", "Zeile    3 : FEHLER : Fehlerhaftes Reassignment!"},
        {".PCB\n.ASS\nPAD 1 - 10 0\n.EOD\n", "Zeile    3 : FEHLER : Fehlerhaftes Reassignment!"},
        {".PCB\n.ASS\nPAD 1 1\n.EOD\n", "Zeile    3 : FEHLER : Syntaxfehler bei 'PAD 1 1' !"},
        {".COD 8\n.PCB\n.EOD\n", "Zeile    1 : FEHLER : Der COD-Wert ist ungueltig!"},
        {".PCB\n" + std::string(81, 'x') + "\n.EOD\n",
         "Zeile    2 : FEHLER : Redac Dateielement zu lang!"},
        {".PCB\n.LIB\nL 1 10 10 0\n.EOD\n",
         "Zeile    3 : FEHLER : Die angegebene Pinanzahl ist ungueltig!"},
        {".PCB\n.LIB\nL 1 10 10 2\n0 0 1\n.EOD\n", "Zeile    5 : FEHLER : Syntaxfehler bei '.EOD' !"},
        {".PCB\n.LIB\nL 1 10 10 1\n0 0 32\n.EOD\n",
         "Zeile    4 : FEHLER : Der Pad-Code ist ungueltig!"},
        {std::string(LIBS) + "L 1 10 10 1\n0 0 1\n.EOD\n",
         "Zeile    6 : FEHLER : Das LIB-Bauteil ist doppelt definiert!"},
        {std::string(LIBS) + ".IDX\nL 2 5\n.EOD\n",
         "Zeile    7 : FEHLER : Das IDX-Bauteil fehlt in der LIB-Definition!"},
        {std::string(LIBS) + ".IDX\nL 1 5\nL 1 5\nL 1 6\n.EOD\n",
         "Zeile    9 : FEHLER : Der IDX-Wert wurde bereits definiert!"},
        {std::string(LIBS) + ".COM\nu1 0 0 0 L 1 0 4 0 0\n.EOD\n",
         "Zeile    7 : FEHLER : Ungueltiger Rotationscode!"},
        {std::string(LIBS) + ".COM\nu1 0 0 0 L 2 0 0 0 0\n.EOD\n",
         "Zeile    7 : FEHLER : Das IDX-Bauteil fehlt in der LIB-Definition!"},
        {std::string(LIBS) + ".COM\n" + std::string(41, 'u') + " 0 0 0 L 1 0 0 0 0\n.EOD\n",
         "Zeile    7 : FEHLER : Redac Dateielement zu lang!"},
        {std::string(LIBS) + ".COM\nu1 0 0 0 L 1 0 0 0 0\n.CON\nu1 1\n.EOD\n",
         "Zeile    9 : FEHLER : Syntaxfehler bei 'u1 1' !"},
        {std::string(LIBS) + ".COM\nu1 0 0 0 L 1 0 0 0 0\n.CON\nu1 1 u1\n.EOD\n",
         "Zeile    9 : FEHLER : Syntaxfehler bei 'u1 1 u1' !"},
        {std::string(LIBS) + ".COM\nu1 0 0 0 L 1 0 0 99999999999 0\n.EOD\n",
         "Zeile    7 : FEHLER : Syntaxfehler bei 'u1 0 0 0 L 1 0 0 999' !"},
        {std::string(LIBS) + ".ROU\n.TEX\n.COP\n.EOD\n", "Zeile    8 : FEHLER : Syntaxfehler bei '.COP' !"},
        // No board: nothing to store, which must not pass for an empty board.
        {"", "Zeile    0 : FEHLER : Keine Leiterplatte (.PCB) in 'p.cdi'!"},
        {".BOA\n.PCB\n.EOD\n", "Zeile    1 : FEHLER : Keine Leiterplatte (.PCB) in 'p.cdi'!"},
        {".IFL\n.EOD\n", "Zeile    2 : FEHLER : Keine Leiterplatte (.PCB) in 'p.cdi'!"},
        {"\x01\x02" "binary\x7f", "Zeile    0 : FEHLER : Keine Leiterplatte (.PCB) in 'p.cdi'!"},
        {"plain words\nand more\n", "Zeile    1 : FEHLER : Keine Leiterplatte (.PCB) in 'p.cdi'!"},
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(read(c.text, &out), -1) << c.text;
        // The whole output is compared, so these errors must print exactly one line and stop the
        // read there.
        EXPECT_EQ(out, std::string(c.line) + "\n") << c.text;
    }
    // A missing text file.
    testing::internal::CaptureStdout();
    EXPECT_EQ(readredfile(dir.file("none.cdi").c_str(), ddb.c_str(), nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Zeile    0 : FEHLER : Redac Datei nicht gefunden!\n");
}

// Duplicate components and unknown pins are all reported, and the read
// fails at the end.
TEST_F(TolmexTest, ReportedErrorsGoOn)
{
    std::string out;
    EXPECT_EQ(read(std::string(LIBS) +
                       ".COM\nU1 0 0 0 L 1 0 0 0 0\nu1 0 0 0 L 1 0 0 0 0\n"
                       ".CON\nu1 1 u9 1 u1 7\n.EOD\n",
                   &out),
              -1);
    EXPECT_EQ(out, "Zeile    8 : FEHLER : Bauteil 'u1' mehrfach definiert!\n"
                   "Zeile   10 : FEHLER : Fragliches Bauteil : 'u9' !\n"
                   "Zeile   10 : FEHLER : Pin '1' nicht gefunden!\n"
                   "Zeile   10 : FEHLER : Fragliches Bauteil : 'u1' !\n"
                   "Zeile   10 : FEHLER : Pin '7' nicht gefunden!\n");
}

// Texts that read, each with what it gives.
TEST_F(TolmexTest, FileStructure)
{
    // In the last text "L1" without a blank and the lower-case "l 1" both find package L 1, and
    // .REP and .REF add components just as .COM does, which gives two. Other sections before .PCB
    // are skipped up to their own .EOD, and text after the board's .EOD is ignored.
    struct Case {
        const char *text;
        int comps;
    } cases[] = {
        {".PCB\n.EOD\n", 0},
        {".IFL\nx\n.CPI\ny\n.EOD\n.PCB\n.EOD\n", 0},
        {"\t .pcb \n\n.rem x\n.dsu 4\n.cod 7\n.XYZ\n.eod\n", 0},   // .XYZ is the PCB data line
        {".PCB\n.EOD\nanything else\n", 0},
        {".PCB\n.LIB\nL 1 10 10 1\n0 0 1\n.REP\nA 0 0 0 L1 0 0 0 0\n.REF\nb 0 0 0 l 1 0 0 0 0\n"
         ".COM\n.EOD\n",
         2},
    };
    for (const auto &c : cases) {
        std::string out;
        EXPECT_EQ(read(c.text, &out), 0) << c.text << out;
        EXPECT_EQ(tm_compn, c.comps) << c.text;
    }
}

TEST_F(TolmexTest, PadAssignments)
{
    // The fields are code, layer or "-" for all layers, size, shape, drill, direction and length.
    // Later lines for the same code change what the earlier ones set, so the order of the lines
    // matters for codes 5, 6 and 7.
    ASSERT_EQ(read(".PCB\n.ASS\nPAD 3 - 60 1 32\nPAD 4 3 60 2\nPAD 5 1 40 0 - 1 20\n"
                   "PAD 5 2 40 0 - 0 20\nPAD 5 1 30 0 - -\nPAD 6 - 0 3 40\nPAD 6 - 20 3 0\n"
                   "PAD 7 - 20 2 10\nPAD 7 1 20 1\n.EOD\n"),
              0);
    const tm_padcode &p3 = tm_pads[3];
    EXPECT_TRUE(p3.defined && p3.alllay);
    for (int l = 0; l < TM_NLAYERS; l++) {
        // Sizes are in thousandths of an inch and become half sizes at 960 units per inch: 60 *
        // 0.96 / 2 = 28.8.
        EXPECT_FLOAT_EQ(p3.hw[l], 28.8f);
        EXPECT_FLOAT_EQ(p3.hh[l], 28.8f);
        EXPECT_EQ(p3.shape[l], TM_SHROUND);
    }
    // The drill is converted to a radius in the same way: 32 * 0.96 / 2 = 15.36.
    EXPECT_FLOAT_EQ(p3.drill, 15.36f);
    // One layer only; no drill.
    EXPECT_FALSE(tm_pads[4].alllay);
    // Layers count from 1 in the text and from 0 in the arrays, so layer 3 is index 2; the layers
    // not named stay without a shape.
    EXPECT_EQ(tm_pads[4].shape[2], TM_SHSQUARE);
    EXPECT_EQ(tm_pads[4].shape[0], TM_SHNONE);
    // A drill of -1 means that the code has none.
    EXPECT_FLOAT_EQ(tm_pads[4].drill, -1);
    // Rectangles by orientation; a later line without them keeps layer 1.
    EXPECT_FLOAT_EQ(tm_pads[5].hw[0], 19.2f);
    EXPECT_FLOAT_EQ(tm_pads[5].hh[0], 57.6f);
    EXPECT_FLOAT_EQ(tm_pads[5].hw[1], 57.6f);
    EXPECT_FLOAT_EQ(tm_pads[5].hh[1], 19.2f);
    // Size 0 is a small square; drill 0 removes the drill.
    EXPECT_FLOAT_EQ(tm_pads[6].hw[0], 9.6f);
    EXPECT_EQ(tm_pads[6].shape[0], TM_SHROUND);
    EXPECT_FLOAT_EQ(tm_pads[6].drill, -1);
    // An all-layer code redefined on one layer loses its all-layers flag.
    EXPECT_FALSE(tm_pads[7].alllay);
    EXPECT_EQ(tm_pads[7].shape[0], TM_SHROUND);
    EXPECT_EQ(tm_pads[7].shape[1], TM_SHSQUARE);
    // The one-layer line names no drill, so the one from the all-layer line stays: 10 * 0.96 / 2 =
    // 4.8.
    EXPECT_FLOAT_EQ(tm_pads[7].drill, 4.8f);
    ASSERT_EQ(read(".PCB\n.ASS\nPAD 1 - 0 3\n.EOD\n"), 0);
    EXPECT_EQ(tm_pads[1].shape[5], TM_SHSQUARE);
    // Size 0 gives a half size of 0.05 mm, converted with 25.4 mm per inch, about 1.89 units.
    // Index 5 stands for the layers in general, as the line was given for all of them.
    EXPECT_NEAR(tm_pads[1].hw[5], 0.05 * 960 / 25.4, 1e-4);
}

// Package pins sort as text, component origins follow the lower-left pin,
// names are lower-cased and package names take the index value.
TEST_F(TolmexTest, PackagesAndComponents)
{
    // Ten pins are needed to tell text order from number order: "10" comes right after "1" and
    // before "2".
    std::string text = ".PCB\n.LIB\nL 1 100 10 10\n";
    for (int i = 0; i < 10; i++)
        text += std::to_string(i * 10) + " 0 1\n";
    text += "L 2 100 0 2\n0 0 1\n100 0 1\n.IDX\nL 2 9\n.COM\n"
            "Q1 0 0 0 L 2 0 2 200 200\nQ2 0 0 0 L 2 0 3 200 200\nQ0 0 0 0 L 1 0 0 -40 0\n.EOD\n";
    ASSERT_EQ(read(text), 0);
    ASSERT_EQ(tm_libn, 2);
    EXPECT_STREQ(tm_libs[0].pins[1].name, "10");
    EXPECT_STREQ(tm_libs[0].pins[2].name, "2");
    // Without a UNI line a coordinate step is 24 units (960 / 40). Pin 10 lies at 90, so 90 * 24 =
    // 2160.
    EXPECT_FLOAT_EQ(tm_libs[0].pins[1].x, 2160);
    ASSERT_EQ(tm_compn, 3);
    // Components are sorted by name as well: Q0 is the last in the text and the first here.
    EXPECT_STREQ(tm_comps[0]->name, "q0");
    EXPECT_STREQ(tm_comps[0]->pkg, "rll1");
    EXPECT_FLOAT_EQ(tm_comps[0]->x, -960);
    const tm_comp *q1 = comp("q1");
    // The index line gives package 2 the value 9 and the name rgl9, while package 1 without an
    // index keeps its own number as rll1.
    EXPECT_STREQ(q1->pkg, "rgl9");
    // The given position 200 * 24 = 4800 belongs to the lower-left pin. Turned by 180 degrees, the
    // second pin lies 2400 left of the origin and is that pin, so the origin is at 4800 + 2400 =
    // 7200.
    EXPECT_FLOAT_EQ(q1->x, 7200);
    EXPECT_FLOAT_EQ(q1->y, 4800);
    EXPECT_FLOAT_EQ(q1->angle, static_cast<float>(M_PI));
    // Rotation 3: the second pin goes to (0, -2400).
    const tm_comp *q2 = comp("q2");
    EXPECT_FLOAT_EQ(q2->x, 4800);
    EXPECT_FLOAT_EQ(q2->y, 7200);
    // The unit changes the conversion.
    ASSERT_EQ(read(".PCB\n.ASS\nUNI 100\n.LIB\nL 1 100 10 1\n50 0 1\n.COM\nA 0 0 0 L 1 0 0 100 0\n"
                   ".EOD\n"),
              0);
    // With UNI 100 a step is 960 / 100 = 9.6 units, so the width 100 becomes 960. The only pin
    // lies at 50 and has to land at 100, so the origin is 960 - 480 = 480.
    EXPECT_FLOAT_EQ(tm_libs[0].w, 960);
    EXPECT_FLOAT_EQ(tm_comps[0]->x, 480);
}

// Joins of trees and the nets named from them.
TEST_F(TolmexTest, ConnectionsAndNets)
{
    ASSERT_EQ(read(std::string(LIBS) +
                   ".COM\na 0 0 0 L 1 0 0 0 0\nb 0 0 0 L 1 0 0 0 0\nc 0 0 0 L 1 0 0 0 0\n"
                   ".CON\nc 1 c 2\nb 1 b 2\nb 2 c 2\na 2 c 1\n.EOD\n"),
              0);
    // c.1-c.2 and b.1-b.2 join; b.2 (connected) with c.2 (connected) moves
    // b's tree to c's; a.2 takes c's tree.
    EXPECT_EQ(pin("a", "1")->net, -1);
    int n = pin("a", "2")->net;
    EXPECT_EQ(n, 0);
    for (const char *c : {"b", "c"})
        for (const char *p : {"1", "2"})
            EXPECT_EQ(pin(c, p)->net, n) << c << p;
    ASSERT_EQ(tm_netn, 1);
    EXPECT_STREQ(tm_nets[0]->name, "@1");
    // Net names sort as text.
    std::string text = ".PCB\n.LIB\nL 1 10 10 2\n0 0 1\n10 0 1\n.COM\n";
    std::string con = ".CON\n";
    for (int i = 0; i < 11; i++) {
        text += "p" + std::to_string(i) + " 0 0 0 L 1 0 0 0 0\n";
        con += "p" + std::to_string(i) + " 1 p" + std::to_string(i) + " 2\n";
    }
    ASSERT_EQ(read(text + con + ".EOD\n"), 0);
    ASSERT_EQ(tm_netn, 11);
    EXPECT_STREQ(tm_nets[0]->name, "@1");
    EXPECT_STREQ(tm_nets[1]->name, "@10");
    EXPECT_EQ(tm_nets[1]->num, 9);
}

// The elements written for a small text, value by value.
TEST_F(TolmexTest, ElementsWritten)
{
    convert(".PCB\n.ASS\nPAD 1 - 60 1 32\nPAD 2 3 40 2\n.LIB\nL 1 100 40 2\n0 0 1\n100 0 2\n"
            ".COM\nU1 0 0 0 L 1 0 0 40 40\n.CON\nu1 1 u1 2\n.EOD\n");
    // The first six values are the box and the origin. The box is the pad's half size plus 0.1 mm:
    // 28.8 + 3.7795 = 32.5795. The padstack below adds the same margin again and gets 36.3591. The
    // layer value -1 stands for all layers.
    EXPECT_EQ(elemvalues(ddb, 103, "rp1"),
              "d-32.5795 d-32.5795 d32.5795 d32.5795 d0 d0 "
              "i16 i4 i-1 i1 i0 d28.8 d0 i1 d0 d0 i0 d-28.8 d0 i1 d0 d0 i0");
    EXPECT_EQ(elemvalues(ddb, 102, "rp1"),
              "d-36.3591 d-36.3591 d36.3591 d36.3591 d0 d0 "
              "i5 d0 d0 d0 i0 i0 r103:rp1 i19 d0 d0 d15.36 i0 i0");
    // Only layer 3, no drill.
    EXPECT_EQ(elemvalues(ddb, 103, "rp2"),
              "d-22.9795 d-22.9795 d22.9795 d22.9795 d0 d0 "
              "i16 i4 i2 i1 i0 d-19.2 d-19.2 i0 d19.2 d-19.2 i0 d19.2 d19.2 i0 d-19.2 d19.2 i0");
    // Without a drill the padstack lacks the record that begins with i19 in rp1.
    EXPECT_EQ(elemvalues(ddb, 102, "rp2"),
              "d-26.7591 d-26.7591 d26.7591 d26.7591 d0 d0 i5 d0 d0 d0 i0 i0 r103:rp2 i0");
    // The outline is 100 * 24 = 2400 by 40 * 24 = 960, and the box lies 96 units, a tenth of an
    // inch, outside it. Each pin refers to the padstack of its own pad code.
    EXPECT_EQ(elemvalues(ddb, 101, "rll1"),
              "d-96 d-96 d2496 d1056 d0 d0 "
              "i3 s'1' d0 d0 d0 r102:rp1 i3 s'2' d2400 d0 d0 r102:rp2 "
              "i18 s'$' d0 d0 d0 d1 i-3 i0 "
              "i16 i5 i-3 i5 i0 d0 d0 i0 d2400 d0 i0 d2400 d960 i0 d0 d960 i0 d0 d0 i0");
    // The box takes in the layout origin and the position of u1 at 40 * 24 = 960, again with 96
    // units around them.
    EXPECT_EQ(elemvalues(ddb, 100, "p"),
              "d-96 d-96 d1056 d1056 d0 d0 i46 i3 i3 s'u1' d960 d960 d0 r101:rll1 i0");
    EXPECT_EQ(elemvalues(ddb, 200, "p"),
              "i3 i1 s'@1' i0 i0 i2 s'u1' s'rll1' i2 i0 s'1' i0 i0 s'2' i0 i0 i0");
    // Both pins of u1 are connected, so no pin is listed under the component.
    EXPECT_EQ(slurp(fre), "****\n\nu1 : rll1 :\n\n****\n");
}

// Without components: the layout box around the origin and an empty netlist.
TEST_F(TolmexTest, EmptyBoard)
{
    convert(slurp(sample("empty.cdi")));
    EXPECT_EQ(elemvalues(ddb, 100, "p"), "d-96 d-96 d96 d96 d0 d0 i46 i3 i0");
    EXPECT_EQ(elemvalues(ddb, 200, "p"), "i3 i0");
    EXPECT_EQ(slurp(fre), "****\n\n\n****\n");
}

// Each sample converts, loads with every part bound to the netlist, its
// connectivity computed and its nets there, and saves back unchanged: a
// saved copy loads and saves to the same bytes, and the netlist and the
// library elements stay as written.
TEST_F(TolmexTest, SamplesLoadAndSaveBack)
{
    for (const char *name : {"board.cdi", "lower.cdi", "empty.cdi"}) {
        SCOPED_TRACE(name);
        convert(slurp(sample(name)));
        // The counts and the netlist are taken before loading, since they are the reference for
        // what the layout model must find and must leave unchanged.
        int comps = tm_compn, nets = tm_netn;
        std::string net = elemvalues(ddb, 200, "p");
        ASSERT_EQ(load(ddb), 0) << d_errstat;
        EXPECT_EQ(li_convcode, 3);
        EXPECT_EQ(cpartn, comps);
        EXPECT_EQ(ctreen, nets);
        for (int p = 0; p < cpartn; p++)
            for (int k = 0; k < cpartl[p]->pinn; k++)
                EXPECT_GE(cpartl[p]->pins[k]->pinref, 0);
        // Nets are looked up by name and not by index, so the test does not depend on the order in
        // which the layout model keeps them.
        for (int i = 0; i < tm_netn; i++)
            EXPECT_GE(l_findcontree(tm_nets[i]->name), 0);
        EXPECT_GT(levin, 0);
        // The pad and padstack texts are gathered in order of the codes, only for defined ones.
        // The loop after saving must skip in the same way, as k moves on only with a defined code.
        std::vector<std::string> lib;
        for (int i = 0; i < TM_NCODES; i++)
            if (tm_pads[i].defined) {
                std::string n = "rp" + std::to_string(i);
                lib.push_back(elemvalues(ddb, 103, n.c_str()) + elemvalues(ddb, 102, n.c_str()));
            }
        ASSERT_EQ(l_saveelem(ddb.c_str(), "p", 0, 0, 0), 0) << d_errstat;
        EXPECT_EQ(elemvalues(ddb, 200, "p"), net);
        for (int i = 0, k = 0; i < TM_NCODES; i++)
            if (tm_pads[i].defined) {
                std::string n = "rp" + std::to_string(i);
                EXPECT_EQ(elemvalues(ddb, 103, n.c_str()) + elemvalues(ddb, 102, n.c_str()),
                          lib[k++]);
            }
        // The first save may add to what the converter wrote, so the layout is compared from here
        // on: this saved state, loaded and saved again, has to give the same text.
        std::string layout = elemvalues(ddb, 100, "p");
        ASSERT_EQ(load(ddb), 0);
        EXPECT_EQ(unsavedplan, 0);
        ASSERT_EQ(l_saveelem(ddb.c_str(), "p", 0, 0, 0), 0);
        EXPECT_EQ(elemvalues(ddb, 100, "p"), layout);
        EXPECT_EQ(elemvalues(ddb, 200, "p"), net);
        delplanbuf();
        // Each sample starts without a project file. Part elements left by the previous sample
        // would otherwise supply the pins of packages with the same name.
        remove(ddb.c_str());
    }
}

// The board sample in detail: every command read, pins and nets.
TEST_F(TolmexTest, BoardSample)
{
    convert(slurp(sample("board.cdi")));
    ASSERT_EQ(tm_compn, 3);
    EXPECT_STREQ(comp("u2")->pkg, "rgl7");
    EXPECT_FLOAT_EQ(comp("r1")->x, 7200);
    EXPECT_FLOAT_EQ(comp("r1")->y, 4800);
    EXPECT_FLOAT_EQ(comp("u2")->x, 4800);
    EXPECT_FLOAT_EQ(comp("u2")->y, 960);
    // Three pins share net 0 and two share net 1. The remaining pins, 2 of r1 and 3 of u2, are
    // those listed as free in the text compared below.
    EXPECT_EQ(pin("r1", "1")->net, 0);
    EXPECT_EQ(pin("u1", "2")->net, 0);
    EXPECT_EQ(pin("u2", "2")->net, 0);
    EXPECT_EQ(pin("u1", "1")->net, 1);
    EXPECT_EQ(pin("u2", "1")->net, 1);
    EXPECT_EQ(slurp(fre), "****\n\nr1 : rll1 :\n  2\nu1 : rll1 :\nu2 : rgl7 :\n  3\n\n****\n");
    for (int c : {1, 2, 3, 4, 5})
        EXPECT_TRUE(tm_pads[c].defined) << c;
    EXPECT_EQ(tm_pads[4].shape[2], TM_SHSQUARE);
}

// Component pins come from a part element of the project, else of the
// library; a second run replaces everything and drops stored levels.
TEST_F(TolmexTest, PinsFromPartElementsAndSecondRun)
{
    // A library whose part rll2 differs from package L 2 of the text: it has pins A and B where
    // the text defines the single pin "1". The names found later therefore show which source was
    // used.
    std::string libfile = dir.file("lib.ddb");
    ddb_handle h = f_open(libfile.c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 101, "rll2", 1), 0);
    for (double v : {0.0, 0.0, 10.0, 10.0, 0.0, 0.0})
        f_storedbl(h, v);
    // Items that are not pins come first and must be skipped with the right number of values, or
    // the pins after them would be misread.
    f_storeint(h, 31), f_storeint(h, 1), f_storestr(h, "r", 40);
    f_storeint(h, 7 | 64), f_storeint(h, 0);
    for (int i = 0; i < 4; i++)
        f_storedbl(h, 0);
    f_storeint(h, 0);
    // A pin in a longer form than B below, with code 6 and two more integers before its reference;
    // both forms must be taken as pins.
    f_storeint(h, 6), f_storestr(h, "A", 40), f_storedbl(h, 5), f_storedbl(h, -5), f_storedbl(h, 0);
    f_storeint(h, 0), f_storeint(h, 0), f_storeref(h, 102, "x");
    f_storeint(h, 4), f_storeint(h, 0), f_storeref(h, 102, "v");
    f_storeint(h, 3), f_storestr(h, "B", 40), f_storedbl(h, 7), f_storedbl(h, 0), f_storedbl(h, 0);
    f_storeref(h, 102, "x");
    f_storeint(h, 18);   // not a pin: the pins end here
    // Pin C comes after the end of the pins. Were it read, b would have three pins and not two.
    f_storeint(h, 3), f_storestr(h, "C", 40);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
    std::string text = ".PCB\n.LIB\nL 1 100 40 2\n0 0 1\n100 0 1\nL 2 10 10 1\n0 0 1\n.COM\n"
                       "a 0 0 0 L 1 0 0 0 0\nb 0 0 0 L 2 0 0 0 0\n.CON\na 1 a 2\n.EOD\n";
    write(text);
    ASSERT_EQ(readredfile(cdi.c_str(), ddb.c_str(), libfile.c_str()), 0);
    const tm_comp *b = comp("b");
    ASSERT_EQ(b->pinn, 2);
    EXPECT_TRUE(b->islib);
    EXPECT_STREQ(b->pins[0].name, "A");
    EXPECT_STREQ(b->pins[1].name, "B");
    // The lower-left pin (5, -5) lies at the component position.
    EXPECT_FLOAT_EQ(b->x, -5);
    EXPECT_FALSE(comp("a")->islib);
    // First run, then a connectivity element, then a second run with a
    // changed connection.
    testing::internal::CaptureStdout();
    ASSERT_EQ(tm_writedb(ddb.c_str(), "p"), 0);
    testing::internal::GetCapturedStdout();
    // A stored connectivity element stands for the result of earlier work on the project; it would
    // no longer match the netlist after a new import, so the second run has to remove it.
    h = f_open(ddb.c_str(), 1);
    ASSERT_EQ(f_storestart(h, 151, "p", 1), 0);
    f_storeint(h, 1);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
    std::string oldnet = elemvalues(ddb, 200, "p");
    // The second run finds the parts written by the first in the project:
    // b now has the pin "1" of its package definition.
    text.replace(text.find("a 1 a 2"), 7, "a 2 b 1");
    // This run gets no library, so rll2 can come only from the project file or the text.
    convert(text);
    EXPECT_FALSE(comp("b")->islib);
    EXPECT_EQ(elemvalues(ddb, 151, "p"), "missing");
    EXPECT_NE(elemvalues(ddb, 200, "p"), oldnet);
    ASSERT_NE(pin("b", "1"), nullptr);
    EXPECT_EQ(pin("b", "1")->net, 0);
    // Pin 1 of a was connected in the first run only; -1 shows that nothing of the old connections
    // is left in the model.
    EXPECT_EQ(pin("a", "1")->net, -1);
}

// Runs of the program: usage, a good run, a failed read, a bad name.
TEST_F(TolmexTest, ProgramRuns)
{
    ProgDir pd(TOLMEX_PROGRAM, "tolmex");
    const std::string banner = "================================\n"
                               "Redac ASCII Input Interface V4.0\n"
                               "================================\n\n";
    ProgRun r = pd.run("");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(progtail(r.out, banner.size()), "Aufruf: TOLMEX projectname [libraryfile]\n");
    EXPECT_EQ(r.out.substr(0, banner.size()), banner);
    pd.write("b.cdi", slurp(sample("board.cdi")));
    r = pd.run("b");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(progtail(r.out, banner.size()), "Es wurden keine Fehler festgestellt.\n");
    EXPECT_EQ(slurp(pd.file("b.fre")).substr(0, 6), "****\n\n");
    pd.write("c.cdi", ".PCB\n");
    r = pd.run("c nolib");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(progtail(r.out, banner.size()),
              "Zeile    0 : FEHLER : Datei nicht gefunden!\n"
              "Abbruch ohne Veraenderung der Projektdatenbank.\n");
    // Uses b.ddb from the good run above as the library, so that run has to come first. The
    // library is found now and the error of the text itself appears.
    r = pd.run("c b");
    EXPECT_EQ(progtail(r.out, banner.size()),
              "Zeile    1 : FEHLER : Allgemeiner Verbindungslisten-Analyser-Fehler!\n"
              "Abbruch ohne Veraenderung der Projektdatenbank.\n");
    r = pd.run(std::string(37, 'a'));
    EXPECT_EQ(progtail(r.out, banner.size()), "Ein Dateiname ist zu lang!\n");
    r = pd.run("a b c");
    EXPECT_EQ(progtail(r.out, banner.size()), "Aufruf: TOLMEX projectname [libraryfile]\n");
}

// A text without a board stores nothing: an existing project keeps its
// board, a new one gets no file; the run fails naming its input.
TEST_F(TolmexTest, ARunWithoutABoardKeepsTheProjectAndMakesNoFile)
{
    ProgDir pd(TOLMEX_PROGRAM, "tolmex");
    pd.write("b.cdi", slurp(sample("board.cdi")));
    ASSERT_EQ(pd.run("b").status, 0);
    const std::string before = slurp(pd.file("b.ddb"));
    // A fixed generator gives the same bytes in every run; unsigned overflow wraps by definition.
    // A line end at every 23rd place keeps lines to at most 22 characters, well under the limit on
    // element length.
    std::string noise;
    for (unsigned x = 7, i = 0; i < 300; i++) {
        x = x * 1103515245u + 12345u;
        noise += i % 23 == 22 ? '\n' : static_cast<char>(x >> 16);
    }
    // The line is empty for the random bytes, so for them only the closing message is checked and
    // not which error stops the read.
    const struct {
        const char *what;
        std::string text, line;
    } cases[] = {
        {"empty", "", "Zeile    0 : FEHLER : Keine Leiterplatte (.PCB) in 'b.cdi'!\n"},
        {"another first command", ".COM\nu1 0 0 0 L 1 0 0 0 0\n.EOD\n",
         "Zeile    1 : FEHLER : Keine Leiterplatte (.PCB) in 'b.cdi'!\n"},
        {"random bytes", noise, ""},
        {"a syntax error", ".PCB\nname\nmore\n.EOD\n",
         "Zeile    3 : FEHLER : Syntaxfehler bei 'more' !\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pd.write("b.cdi", c.text);
        ProgRun r = pd.run("b");
        EXPECT_EQ(r.status, 255);
        // Searching for the error and the closing message as one string also checks that nothing
        // is printed between them.
        EXPECT_NE(r.out.find(c.line + "Abbruch ohne Veraenderung der Projektdatenbank.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(slurp(pd.file("b.ddb")), before);
        // The same text under a name without a project file. Its output is not compared, since the
        // expected lines name b.cdi; only the status and the absence of n.ddb count.
        pd.write("n.cdi", c.text);
        r = pd.run("n");
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(access(pd.file("n.ddb").c_str(), F_OK), 0);
    }
    // The missing text file and the missing library make no project file.
    EXPECT_EQ(pd.run("m").status, 255);
    EXPECT_EQ(pd.run("m nolib").status, 255);
    EXPECT_NE(access(pd.file("m.ddb").c_str(), F_OK), 0);
}
