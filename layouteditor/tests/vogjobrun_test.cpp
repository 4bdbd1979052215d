// The hand-overs of the layout editor run as a process on its own X server:
// the menu code chosen by the load event's program, the next program a
// stand-in that logs the arguments it gets. The router job is there exactly
// when the batch router is started.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "graphics/xtest/xvfbfix.h"
#include "layout/layelem.h"
#include "layouteditor/tests/vogboard.h"
#include "testsupport/progtest.h"
#include "testsupport/scratchprog.h"

namespace {

// The editor, ended after two minutes should a dialog wait for a hand.
std::string vogcmd()
{
    return std::string("timeout 120 ") + VOG_PROGRAM;
}

// The layout setup of kprefs.dat with the interactive router chosen.
void setadvroutmode(const std::string &kprefs)
{
    ddb_handle h = f_open(kprefs.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, DDB_CL_SETUP, "laysetup", 1), 0);
    ASSERT_EQ(f_storeint(h, 15), 0);
    ASSERT_EQ(f_storeint(h, 1), 0);
    ASSERT_EQ(f_storeint(h, 0), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_close(h), 0);
}

TEST(VogHandOver, ProgramsGetTheirArgumentsAndOnlyTheBatchRouterAJob)
{
    XvfbFixture x(24);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    const struct {
        int code;
        int advrout;
        const char *module;
        const char *marker;
        bool job;
    } cases[] = {
        {903, 0, "pathwiz", "*runar*", true},
        {903, 1, "kolbrin", "*runvx*", false},
        {902, 0, "sitefix", "*runap*", false},
        {904, 0, "cam", "*runcam*", false},
        {901, 0, "shell", "*runsh*", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        ScratchProgDir pd;
        pd.frame(0);
        writeboard(pd.file("board.ddb"), 2, 300, 0, 3);
        for (const char *m : {"pathwiz", "kolbrin", "sitefix", "cam", "shell"}) {
            unlink(pd.file(m).c_str());
            ultest::writefile(pd.file(m), ultest::readfile(STUB_PROGRAM));
            ASSERT_EQ(chmod(pd.file(m).c_str(), 0755), 0);
        }
        pd.compile("vog_load", "main()\n{\n    kvb_storemenuiact(1, " + std::to_string(c.code) +
                                   ", 1);\n}\n");
        if (c.advrout)
            setadvroutmode(pd.file("kprefs.dat"));
        ProgRun r = runprogram(pd.dir.path, vogcmd().c_str(),
                               "'*runvog*' '" + pd.path() + "' board.ddb board");
        EXPECT_EQ(r.status, 0) << r.out;
        std::string tail = std::string(c.module) == "shell" ? "|board.ddb\n" : "|board.ddb|board\n";
        EXPECT_EQ(ultest::readfile(pd.file("calls.txt")),
                  std::string(c.module) + "|" + c.module + "|" + c.marker + "|" + pd.path() + tail);
        EXPECT_EQ(l_existselem(pd.file("board.ddb").c_str(), DDB_CL_ROUTJOB, "board"),
                  c.job ? 1 : 0);
    }
}

// A board without a via definition: the job is refused, no job is left and
// the editor stays (until the test ends it after a while).
TEST(VogHandOver, RefusedJobKeepsTheEditor)
{
    XvfbFixture x(24);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ScratchProgDir pd;
    pd.frame(0);
    writeboard(pd.file("board.ddb"), 2, 300, 0, 3);
    unlink(pd.file("pathwiz").c_str());
    ultest::writefile(pd.file("pathwiz"), ultest::readfile(STUB_PROGRAM));
    ASSERT_EQ(chmod(pd.file("pathwiz").c_str(), 0755), 0);
    pd.compile("vog_load", "main()\n{\n    kvb_storemenuiact(1, 903, 1);\n}\n");
    l_initlay();
    ASSERT_GE(l_loadelem(pd.file("board.ddb").c_str(), DDB_CL_LAYOUT, "board", nullptr, 0, 0.0,
                         0.0),
              0);
    for (lay_figure_node *f = figlist; f; f = f->next)
        if (f->poolidx >= 0 && pooll[f->poolidx]->type == LAY_PT_INTREF) {
            l_invrelfelem(f);
            break;
        }
    ASSERT_EQ(l_saveelem(pd.file("board.ddb").c_str(), "board", 0, 0.0, 0.0), 0);
    l_initlay();
    ProgRun r = runprogram(pd.dir.path, (std::string("timeout 15 ") + VOG_PROGRAM).c_str(),
                           "'*runvog*' '" + pd.path() + "' board.ddb board");
    EXPECT_EQ(r.status, 124) << r.out;
    EXPECT_NE(access(pd.file("calls.txt").c_str(), F_OK), 0) << "a program was started";
    EXPECT_EQ(l_existselem(pd.file("board.ddb").c_str(), DDB_CL_ROUTJOB, "board"), 0);
}

} // namespace
