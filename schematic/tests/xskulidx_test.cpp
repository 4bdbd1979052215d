// The capture model as User Language programs read it: each program of the
// corpus ulcorpus/ is compiled by wuc as the start-up program of a real run of
// the editor and reads a generated plan through the index types; the file
// "out.txt" it writes must equal the program's ".out" beside it.
//
// The plan "plan" of "plan.ddb": six parts with labels, buses and one tag
// symbol, its first gate with the attribute "$val" = "10k", a pin attribute
// (which is no part attribute) and a name text position, an unnamed
// placement of the marker "pin" and a text "note". The file also
// holds the plan "empty" without items.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include "base/ddbclass.h"
#include "schematic/capattr.h"
#include "schematic/capelem.h"
#include "schematic/capnet.h"
#include "schematic/caprec.h"
#include "schematic/tests/xskxfix.h"
#include "testsupport/plangen/plangen.h"
#include "testsupport/progtest.h"

namespace {

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/ulcorpus";

// The generated plan with the attribute and the name text of u1, and the
// empty plan.
void writeplans()
{
    namespace s = schematic;
    pg_params p;
    pg_defaults(&p);
    p.symbols = 6;
    ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
    s::c_initcap();
    ASSERT_GE(s::c_loadelem("plan.ddb", DDB_CL_PLAN, "plan", 0, 0, 0, 0, 0), 0);
    // The first part placing the symbol "gate".
    int part = -1;
    for (s::cap_figure_node *n = s::figlist; n && part < 0; n = n->next) {
        int m = s::c_getrefmac(n->poolidx);
        if (s::pooll[n->poolidx]->type == s::CAP_PT_NREF && m >= 0 &&
            strcmp(static_cast<s::cap_macro *>(s::pooll[m]->data)->name, "gate") == 0)
            part = n->poolidx;
    }
    ASSERT_GE(part, 0);
    int def = s::fcattrdef("$val");
    ASSERT_GE(def, 0);
    int av = s::ci_newattrval(def, "10k");
    ASSERT_GE(av, 0);
    s::ci_linkmod(part, av);
    int pin = s::c_findpinref(part, "1");
    ASSERT_GE(pin, 0);
    int pv = s::ci_newattrval(pin, "pinval");
    ASSERT_GE(pv, 0);
    s::ci_linkmod(part, pv);
    int tr = s::ci_newtrans(500, 600, 0, 2, 0, 0);
    ASSERT_GE(tr, 0);
    s::ci_linkmod(part, tr);
    // An unnamed placement, fixed, turned and mirrored, and a mirrored
    // text of mode 2 at a quarter turn.
    int pinmac = s::getmacidx(DDB_CL_MARKER, "pin");
    ASSERT_GE(pinmac, 0);
    int ur = s::ci_newuref(pinmac, 1234, 2345, 1.5f, 0, 0, 1);
    ASSERT_GE(ur, 0);
    s::cap_figure_node *un = s::c_creafiglist(s::c_flinsptr(ur), ur);
    ASSERT_NE(un, nullptr);
    un->flags |= CAP_FL_FIXED;
    int tx = s::ci_newtext("note", 3000, 3100, 1.5f, 2, 0, 1, 2, -1);
    ASSERT_GE(tx, 0);
    ASSERT_NE(s::c_creafiglist(s::c_flinsptr(tx), tx), nullptr);
    ASSERT_EQ(s::c_saveelem("plan.ddb", "plan", 0, 0, 0), 0);
    ASSERT_GE(s::c_newelem("plan.ddb", DDB_CL_PLAN, "empty", 10000, 10000), 0);
    s::c_initcap();
    schematic::planclass = -1;
}

struct XskUlIdx : ::testing::TestWithParam<std::string> {
    XskProcess xp{24};
    char here[4096] = {};
    void SetUp() override
    {
        ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
        xp.pd.frame(0);
        writeplans();
    }
    void TearDown() override { EXPECT_EQ(chdir(here), 0); }
    // "Programm&ende" with nothing unsaved.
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

TEST_P(XskUlIdx, ProgramWritesItsExpectedResults)
{
    xp.pd.compile("xsk_st", ultest::readfile(corpusdir + "/" + GetParam() + ".ul"));
    end();
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(xp.run.steps.empty());
    EXPECT_EQ(ultest::readfile(xp.pd.file("out.txt")),
              ultest::readfile(corpusdir + "/" + GetParam() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Corpus, XskUlIdx, ::testing::ValuesIn(ultest::corpusnames(corpusdir)),
                         [](const auto &info) { return info.param; });

// Every forall over a top-level index type counts what the model's own
// tables hold, on plans of several sizes and seeds.
struct XskUlIdxCounts : ::testing::TestWithParam<int> {};

std::map<std::string, int> modelcounts()
{
    namespace s = schematic;
    std::map<std::string, int> c;
    for (int i = 0; i < s::pooln; i++) {
        const s::cap_pool_entry *e = s::pooll[i];
        if (!e->data)
            continue;
        c["C_BUSTAP"] += e->type == s::CAP_PT_BUSTAP;
        c["C_MACRO"] += e->type == s::CAP_PT_MACRO;
        c["C_REFTEXT"] += e->type == s::CAP_PT_TRANS;
    }
    for (s::cap_figure_node *n = s::figlist; n; n = n->next) {
        int t = s::pooll[n->poolidx]->type;
        c["C_FIGURE"]++;
        c["C_CONBASE"] += t == s::CAP_PT_CON;
        c["C_INIREF"] += t == s::CAP_PT_IREF;
        c["C_NREF"] += t == s::CAP_PT_NREF;
        c["C_POLY"] += t == s::CAP_PT_POLY;
        c["C_TEXT"] += t == s::CAP_PT_TEXT;
        c["C_UREF"] += t == s::CAP_PT_UREF;
        if (t == s::CAP_PT_CON)
            c["C_CONSEG"] += static_cast<s::cap_connection *>(s::pooll[n->poolidx]->data)->sn;
    }
    c["C_CNET"] = s::netcnt;
    c["C_LEVEL"] = s::levcnt;
    c["C_POOL"] = s::pooln;
    return c;
}

TEST_P(XskUlIdxCounts, ForallCountsTheModelsTables)
{
    XskProcess xp{24};
    char here[4096] = {};
    ASSERT_TRUE(xp.x.ok()) << "Xvfb did not start";
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(xp.pd.dir.path.c_str()), 0);
    xp.pd.frame(0);
    pg_params p;
    pg_defaults(&p);
    p.seed = GetParam();
    p.symbols = 5 + 7 * GetParam();
    ASSERT_EQ(pg_writefile(&p, "plan.ddb", nullptr), 0);
    schematic::c_initcap();
    const char *types[] = {"C_BUSTAP", "C_CNET", "C_CONBASE", "C_CONSEG", "C_FIGURE",
                           "C_INIREF", "C_LEVEL", "C_MACRO",  "C_NREF",  "C_POLY",
                           "C_POOL",   "C_REFTEXT", "C_TEXT",  "C_UREF"};
    std::string prog = "main()\n{\n    int fh, n;\n";
    for (const char *t : types)
        prog += std::string("    index ") + t + " v_" + t + ";\n";
    prog += "    fh = fopen(\"out.txt\", 1);\n    kvb_loadelem(\"plan.ddb\", \"plan\", 800);\n";
    for (const char *t : types)
        prog += std::string("    n = 0;\n    forall (v_") + t + ")\n        n++;\n" +
                "    fprintf(fh, \"" + t + " %d\\n\", n);\n";
    prog += "    fclose(fh);\n}\n";
    xp.pd.compile("xsk_st", prog);
    std::string want;
    XProgRun &r = xp.run;
    r.step([] { return menumainmcode == XSK_MAINMENU && mcancelreqcnt == 0; });
    r.once([&want] {
        for (const auto &kv : modelcounts())
            want += kv.first + " " + std::to_string(kv.second) + "\n";
        schematic::unsavedplan = 0;
    });
    r.menurow(XSKX_MAINROW + 10);
    r.step([] { return menusubmcode == 10; });
    r.menurow(XSKX_PULLROW + 0);
    EXPECT_EQ(xp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(ultest::readfile(xp.pd.file("out.txt")), want);
    EXPECT_EQ(chdir(here), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, XskUlIdxCounts, ::testing::Values(1, 2, 3));

} // namespace
