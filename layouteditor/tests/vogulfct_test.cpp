// The editor's User Language functions run by start-up programs: each
// program of the corpus ulcorpus/ is compiled by wuc into the program
// directory as the start-up program of a real run of the editor on a
// generated board. It writes its results into "out.txt", stores what it
// changed under a new name and loads that again, so that the element facts
// it writes after the reload are those of the stored element. The file must
// equal the program's ".out" beside it.
//
// Names of the board that a program needs stand in its text as @PART@ (a
// placed netlist part), @PART2@ (another one) and @NET@ (a net carrying the
// attribute "ROUTE" with the value "a"). The file also holds the padstack
// "via12" of the pad "p12".
#include "layouteditor/tests/vogfix.h"
#include "layouteditor/tests/vogboard.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/ddbclass.h"
#include "layout/layelem.h"
#include "layout/laynet.h"
#include "testsupport/progtest.h"

namespace {

const int MAINROW = 2, PULLROW = 12;
const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/ulcorpus";

struct Names {
    std::string part, part2, net;
};

void replaceall(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

struct VogUlFct : ::testing::TestWithParam<std::string> {
    VogProcess vp{24};
    char here[4096] = {};
    Names nm;

    void SetUp() override
    {
        ASSERT_TRUE(vp.x.ok()) << "Xvfb did not start";
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(chdir(vp.pd.dir.path.c_str()), 0);
        vp.pd.frame(0);
        writeboard(vp.pd.file("board.ddb"), 2, 40, 0, 5);
        snprintf(voglibpath, sizeof voglibpath, "%s", vp.pd.file("vog.dat").c_str());
        writestdtable();
        writevia12(vp.pd.file("board.ddb"));
        prepare();
    }
    void TearDown() override
    {
        l_initlay();
        EXPECT_EQ(chdir(here), 0);
    }
    // The names the programs use; the first net gets the attribute.
    void prepare()
    {
        l_hooknet();
        l_hookscan();
        l_hookrules();
        l_initlay();
        ASSERT_EQ(l_loadelem("board.ddb", DDB_CL_LAYOUT, "board", nullptr, 0, 0, 0), 0);
        for (lay_figure_node *n = figlist; n; n = n->next) {
            const lay_pool_entry *e = pooll[n->poolidx];
            if (e->type != LAY_PT_NREF)
                continue;
            const char *name = static_cast<lay_named_ref *>(e->data)->name;
            if (l_findconpart(name) < 0)
                continue;
            if (nm.part.empty())
                nm.part = name;
            else if (nm.part2.empty())
                nm.part2 = name;
        }
        ASSERT_FALSE(nm.part2.empty());
        ASSERT_GT(ctreen, 0);
        nm.net = ctreel[0]->name;
        ASSERT_EQ(li_addtreeattr(ctreel[0], "ROUTE", "a"), 0);
        ASSERT_EQ(l_saveelem("board.ddb", "board", 0, 0, 0), 0);
        l_initlay();
    }
};

TEST_P(VogUlFct, ProgramWritesItsExpectedResults)
{
    std::string prog = ultest::readfile(corpusdir + "/" + GetParam() + ".ul");
    replaceall(prog, "@PART@", nm.part);
    replaceall(prog, "@PART2@", nm.part2);
    replaceall(prog, "@NET@", nm.net);
    vp.pd.compile("vog_st", prog);
    XProgRun &r = vp.run;
    r.step([] { return menumainmcode == VOG_MAINMENU; });
    r.once([] { unsavedplan = 0; });
    r.menurow(MAINROW + 9);
    r.step([] { return menusubmcode == 9; });
    r.menurow(PULLROW + 0);
    EXPECT_EQ(vp.runmain(), 0);
    EXPECT_TRUE(r.steps.empty());
    std::string out = ultest::readfile(vp.pd.file("out.txt"));
    replaceall(out, nm.part2, "@PART2@");
    replaceall(out, nm.part, "@PART@");
    replaceall(out, nm.net, "@NET@");
    EXPECT_EQ(out, ultest::readfile(corpusdir + "/" + GetParam() + ".out"));
}

INSTANTIATE_TEST_SUITE_P(Corpus, VogUlFct, ::testing::ValuesIn(ultest::corpusnames(corpusdir)),
                         [](const auto &info) { return info.param; });

} // namespace
