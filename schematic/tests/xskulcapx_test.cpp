// The capture functions cap_ as User Language programs meet them in a real
// run of the schematic editor: each program of the corpus ulcapcorpus/ is
// compiled by wuc into the program directory as the start-up program, loads
// a generated plan and writes its results into "out.txt", which must equal
// the program's ".out" beside it. After the run the model checker must find
// the plan sound (holds, figure list, connections).
//
// Figures that the capture model itself gives for the plan stand in the
// ".out" files as @NAME@, computed here by scanning the model directly:
// @MACS@, @CONS@, @POLYS@, @TEXTS@ the callbacks of a scan of every figure
// element, @STROKES@ the strokes of the vector text "AB" 2 mm high, @P1XY@
// the position of @P1@ in mm.
//
// The plan: nine parts (gates or connectors), net labels, buses and a tag
// symbol whose three tags point at a part, a pin and a net; beside it the
// one-part sub-block "sub". The programs name the first two gates @P1@ and
// @P2@ (@UP1@, @UP2@ in upper case, as their name texts show them); @P1@
// carries the attribute "$type" = "74hc00". The symbol "broken" places the
// marker "nomark", which is in no file. The rule database holds the rules
// "r1" (subject s, predicate v := (5)) and "r2" (v := (7)).
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/ddbclass.h"
#include "schematic/capattr.h"
#include "schematic/capcheck.h"
#include "schematic/capelem.h"
#include "schematic/capfont.h"
#include "schematic/caprec.h"
#include "schematic/capscan.h"
#include "schematic/tests/rulefile.h"
#include "schematic/tests/xskxfix.h"
#include "testsupport/plangen/plangen.h"

namespace {

using schematic::cap_figure_node;
using schematic::cap_nref;
using schematic::cap_macro;
using schematic::cap_connection;
using schematic::cap_polygon;
using schematic::cap_text;
using schematic::c_initcap;
using schematic::c_loadelem;
using schematic::c_saveelem;
using schematic::c_nrefsearch;
using schematic::c_scanflist;
using schematic::c_vecttext;
using schematic::ci_checkmodel;
using schematic::ci_checkmsg;

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/ulcapcorpus";

void replaceall(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Counts of a scan's callbacks.
struct scancount {
    int macs = 0, cons = 0, polys = 0, texts = 0;
};

int countmac(void *c, cap_macro *, int, int, const char *, int *, int *)
{
    static_cast<scancount *>(c)->macs++;
    return 2;
}

int countcon(void *c, cap_connection *, int, int, double, double, double, double, int, int,
             int *)
{
    static_cast<scancount *>(c)->cons++;
    return 0;
}

int countpoly(void *c, cap_polygon *, lay_poly_point *, int, int *, int, int)
{
    static_cast<scancount *>(c)->polys++;
    return 0;
}

int counttext(void *c, cap_text *, double, double, double, int, double, const char *, int, int)
{
    static_cast<scancount *>(c)->texts++;
    return 0;
}

int countline(void *c, double, double, double, double)
{
    ++*static_cast<int *>(c);
    return 0;
}

// The plan with u1's attribute, the rule database, and the model's own
// figures of the plan.
void writeplan(ScratchProgDir &pd, std::map<std::string, std::string> *facts)
{
    pg_params p;
    pg_defaults(&p);
    p.symbols = 9;
    ASSERT_EQ(pg_writefile(&p, pd.file("plan.ddb").c_str(), nullptr), 0);
    pg_params sub = p;
    sub.name = "sub";
    sub.symbols = 1;
    sub.subblock = 1;
    ASSERT_EQ(pg_writefile(&sub, pd.file("plan.ddb").c_str(), nullptr), 0);
    c_initcap();
    ASSERT_GE(c_loadelem("plan.ddb", DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0), 0);
    // The first two gates of the plan.
    std::string gates[2];
    cap_figure_node *u1 = nullptr;
    int k = 0;
    for (cap_figure_node *n = schematic::figlist; n && k < 2; n = n->next) {
        const schematic::cap_pool_entry *e = schematic::pooll[n->poolidx];
        int m = schematic::c_getrefmac(n->poolidx);
        if (e->type != schematic::CAP_PT_NREF || m < 0 ||
            strcmp(static_cast<cap_macro *>(schematic::pooll[m]->data)->name, "gate") != 0)
            continue;
        if (k == 0) {
            u1 = n;
            char xy[64];
            auto *r = static_cast<cap_nref *>(e->data);
            snprintf(xy, sizeof xy, "%.1f %.1f", r->x * CAP_01DSU / 10, r->y * CAP_01DSU / 10);
            (*facts)["@P1XY@"] = xy;
        }
        gates[k++] = static_cast<cap_nref *>(e->data)->name;
    }
    ASSERT_EQ(k, 2);
    (*facts)["@P1@"] = gates[0];
    (*facts)["@P2@"] = gates[1];
    for (int g = 0; g < 2; g++) {
        std::string up = gates[g];
        for (char &ch : up)
            ch = (char)toupper((unsigned char)ch);
        (*facts)["@UP" + std::to_string(g + 1) + "@"] = up;
    }
    int def = schematic::fcattrdef("$type");
    ASSERT_GE(def, 0);
    schematic::ci_linkmod(u1->poolidx, schematic::ci_newattrval(def, "74hc00"));
    ASSERT_EQ(c_saveelem("plan.ddb", "plan", 0, 0, 0), 0);
    // A symbol "broken" whose pin marker "nomark" is in no file.
    c_initcap();
    ASSERT_GE(schematic::c_newelem("plan.ddb", DDB_CL_SYMBOL, "broken", 1000, 1000), 0);
    int pin = schematic::ci_newnref(schematic::getmacidx(DDB_CL_MARKER, "nomark"), "1", 0, 0, 0,
                                    0, 0, 0, 0);
    ASSERT_GE(pin, 0);
    ASSERT_NE(schematic::c_creafiglist(schematic::c_flinsptr(pin), pin), nullptr);
    ASSERT_EQ(c_saveelem("plan.ddb", "broken", 0, 0, 0), 0);
    c_initcap();
    ASSERT_GE(c_loadelem("plan.ddb", DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0), 0);
    scancount sc;
    for (cap_figure_node *n = schematic::figlist; n; n = n->next)
        ASSERT_EQ(c_scanflist(n, 0, 0, 0, 0, countmac, countcon, countpoly, counttext, &sc), 0);
    int strokes = 0;
    ASSERT_EQ(c_vecttext(0, 0, 0, 0, 0.002 * 393.7007874015748, "AB", countline, &strokes), 0);
    c_initcap();
    (*facts)["@MACS@"] = std::to_string(sc.macs);
    (*facts)["@CONS@"] = std::to_string(sc.cons);
    (*facts)["@POLYS@"] = std::to_string(sc.polys);
    (*facts)["@TEXTS@"] = std::to_string(sc.texts);
    (*facts)["@STROKES@"] = std::to_string(strokes);

    ASSERT_EQ(writerulefile(pd.file("krules.dat"), "rule r1 {\n subject s {\n v := (5);\n }\n}\n"
                                                  "rule r2 {\n subject s {\n v := (7);\n }\n}\n"),
              0);
}

struct XskUlCap : ::testing::Test {
    XskProcess xp{24};
    char here[4096] = {};
    std::map<std::string, std::string> facts;
    void SetUp() override
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(0);
        writeplan(xp.pd, &facts);
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
    // Ends the program through "Programm&ende" with nothing unsaved.
    void end()
    {
        XProgRun &r = xp.run;
        r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
        r.once([] { schematic::unsavedplan = 0; });
        r.menurow(XSKX_MAINROW + 10);
        r.step([] { return menusubmcode == 10; });
        r.menurow(XSKX_PULLROW + 0);
    }
};

struct XskUlCapCorpus : XskUlCap, ::testing::WithParamInterface<std::string> {};

TEST_P(XskUlCapCorpus, ProgramWritesItsExpectedResults)
{
    std::string prog = ultest::readfile(corpusdir + "/" + GetParam() + ".ul");
    for (const auto &f : facts)
        replaceall(prog, f.first, f.second);
    xp.pd.compile("xsk_st", prog);
    XProgRun &r = xp.run;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([] {
        EXPECT_EQ(ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0), 0) << ci_checkmsg;
    });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    std::string want = ultest::readfile(corpusdir + "/" + GetParam() + ".out");
    for (const auto &f : facts)
        replaceall(want, f.first, f.second);
    EXPECT_EQ(ultest::readfile(xp.pd.file("out.txt")), want);
}

INSTANTIATE_TEST_SUITE_P(Corpus, XskUlCapCorpus,
                         ::testing::ValuesIn(ultest::corpusnames(corpusdir)),
                         [](const auto &info) { return info.param; });

// Position of the named placement in the current figure list, 0.1 mm.
bool partat(const char *name, double *x, double *y)
{
    cap_figure_node *n = nullptr;
    if (c_nrefsearch(name, &n) != 1 || !n)
        return false;
    auto *r = static_cast<cap_nref *>(schematic::pooll[n->poolidx]->data);
    *x = r->x * CAP_01DSU;
    *y = r->y * CAP_01DSU;
    return true;
}

// Named placements of the figure list.
int nrefcount()
{
    int k = 0;
    for (cap_figure_node *n = schematic::figlist; n; n = n->next)
        k += schematic::pooll[n->poolidx]->type == schematic::CAP_PT_NREF;
    return k;
}

// A key program pressed while "&Bewegen Sym./Lab." drags part u1: the
// release of a library element that the plan places and every rule change
// are refused; the drag then finishes with a click and the model is sound,
// and the program finds the element that the drag created last.
// The first gate (@P1@) is dragged, the program works on the second.
TEST_F(XskUlCap, KeyProgramDuringASymbolDragIsRefusedItsChanges)
{
    std::string prog = R"(// Key k: pool and rule changes while a symbol is dragged.
index C_POOL gate;

int mac(index C_POOL p, index C_POOL q, int mark, string name, int pl, int bl)
{
    gate = p;
    return 0;
}

main()
{
    index C_FIGURE f;
    index C_POOL p;
    int fh, k;
    cap_nrefsearch("@P2@", f);
    cap_scanfelem(f, 0.0, 0.0, 0.0, 0, mac, -1, -1, -1);
    for (k = 0; k < 5; k++)
        cap_macrelease(gate);
    fh = fopen("k.txt", 1);
    fprintf(fh, "macload %d\n", cap_macload(p, "plan.ddb", "port", 803));
    fprintf(fh, "ruleplanatt %d ruleplandet %d\n", cap_ruleplanatt("r1"), cap_ruleplandet());
    fprintf(fh, "rulefigatt %d rulefigdet %d\n", cap_rulefigatt(f, "r1"), cap_rulefigdet(f));
    fprintf(fh, "rules %d %d\n", cap_getrulecnt(0, 0), cap_getrulecnt(1, f));
    fprintf(fh, "gate %d\n", cap_scanpool(gate, 0.0, 0.0, 0.0, 0, -1, -1, -1, -1));
    fclose(fh);
}
)";
    replaceall(prog, "@P2@", facts["@P2@"]);
    xp.pd.compile("xsk_k", prog);
    xp.pd.compile("xsk_l", R"(// Key l: the figure element created last.
main()
{
    index C_FIGURE f;
    int fh, r;
    r = cap_lastfigelem(f);
    fh = fopen("l.txt", 1);
    fprintf(fh, "%d %d\n", r, f);
    fclose(fh);
}
)");
    XProgRun &r = xp.run;
    static double x0, y0;
    static std::string p1;
    p1 = facts["@P1@"];
    static int nodes;
    r.step([] { return schematic::planclass == 800 && menumainmcode == XSK_MAINMENU; });
    r.once([] {
        ASSERT_TRUE(partat(p1.c_str(), &x0, &y0));
        nodes = nrefcount();
    });
    r.menurow(XSKX_MAINROW + 3);
    r.step([] { return xsk::selsubmenu == 3 && menusubmcode == 3; });
    r.menurow(XSKX_PULLROW + 4);
    r.step([] { return xsk::menufctactive > 0; });
    r.pause(5);
    // Pick u1 inside its symbol's body.
    r.once([this] { xp.moveto((x0 + 50) * CAP_DSU01, (y0 + 20) * CAP_DSU01); });
    r.pause(2);
    r.once([this] { xp.x.press(1); });
    r.pause(2);
    r.once([this] { xp.x.release(1); });
    r.pause(10);
    r.once([this] { xp.moveto((x0 + 250) * CAP_DSU01, (y0 + 20) * CAP_DSU01); });
    r.pause(5);
    r.key("k");
    r.step([this] { return access(xp.pd.file("k.txt").c_str(), 0) == 0; });
    r.pause(5);
    r.once([] { EXPECT_GT(xsk::menufctactive, 0) << "the drag is still on"; });
    r.once([this] { xp.moveto((x0 + 250) * CAP_DSU01, (y0 + 20) * CAP_DSU01); });
    r.pause(2);
    r.once([this] { xp.x.press(1); });
    r.pause(2);
    r.once([this] { xp.x.release(1); });
    r.step([] { return xsk::menufctactive == 0 && menumainmcode == XSK_MAINMENU; });
    r.once([] {
        EXPECT_EQ(ci_checkmodel(CAP_CHK_ASREAD, nullptr, 0), 0) << ci_checkmsg;
        double x, y;
        ASSERT_TRUE(partat(p1.c_str(), &x, &y));
        EXPECT_NE(x, x0) << "the part was placed anew";
        EXPECT_EQ(nrefcount(), nodes);
    });
    r.once([this] { xp.moveto(schematic::cp.xu / 2, schematic::cp.yu / 2); });
    r.pause(2);
    r.key("l");
    r.step([this] { return access(xp.pd.file("l.txt").c_str(), 0) == 0; });
    r.pause(5);
    static std::string last;
    r.once([] {
        ASSERT_NE(schematic::lastnewfigelem, nullptr);
        last = "0 " + std::to_string(schematic::lastnewfigelem->poolidx) + "\n";
    });
    end();
    EXPECT_EQ(xp.runmain({"plan.ddb", "plan"}), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(xp.pd.file("k.txt")),
              "macload -1\nruleplanatt -1 ruleplandet -1\nrulefigatt -1 rulefigdet -1\n"
              "rules 0 0\ngate 0\n");
    // The drag made the element created last.
    EXPECT_EQ(ultest::readfile(xp.pd.file("l.txt")), last);
}

// A callback that declares more parameters than its slot passes stops the
// program (status 14), one with another result type too (status 13): the
// start-up program with a scan, the key program with a vector text. Their
// lines before the call are written, none after it.
TEST_F(XskUlCap, CallbacksOfTheWrongShapeStopTheProgram)
{
    xp.pd.compile("xsk_st", R"(// Start-up: a line callback with eleven parameters.
int con(index C_POOL p, int seg, int joint, double x1, double y1, double x2, double y2,
        int bus, int mark, int lev, int extra)
{
    return 0;
}

main()
{
    int fh;
    fh = fopen("out.txt", 1);
    fprintf(fh, "load %d\n", kvb_loadelem("plan.ddb", "plan", 800));
    fprintf(fh, "scan %d\n", cap_scanall(0.0, 0.0, 0.0, 0, -1, con, -1, -1));
    fclose(fh);
}
)");
    xp.pd.compile("xsk_k", R"(// Key k: a line function with a double result.
double line(double x1, double y1, double x2, double y2)
{
    return 0.0;
}

main()
{
    int fh;
    fh = fopen("k.txt", 1);
    fprintf(fh, "before\n");
    fprintf(fh, "text %d\n", cap_vecttext(0.0, 0.0, 0.0, 0, 0.002, "AB", line));
    fclose(fh);
}
)");
    XProgRun &r = xp.run;
    static std::string after14, after13;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([] { after14 = dialtext; });
    r.once([this] { xp.moveto(schematic::cp.xu / 2, schematic::cp.yu / 2); });
    r.pause(2);
    r.key("k");
    r.step([this] { return access(xp.pd.file("k.txt").c_str(), 0) == 0; });
    r.pause(5);
    r.once([] { after13 = dialtext; });
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_NE(after14.find("Ungueltige Parameter fuer referenzierte Funktion"), std::string::npos)
        << after14;
    EXPECT_NE(after13.find("Falscher Typ der referenzierten Funktion"), std::string::npos)
        << after13;
    EXPECT_EQ(ultest::readfile(xp.pd.file("out.txt")), "load 0\n");
    EXPECT_EQ(ultest::readfile(xp.pd.file("k.txt")), "before\n");
}

} // namespace
