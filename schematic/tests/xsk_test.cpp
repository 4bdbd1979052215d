// The schematic editor's frame: the command line as the shell or the loader
// gives it, the editing state's defaults, the library paths from the setup,
// the dispatcher's nesting rules, the change guard and the error counter.
#include <gtest/gtest.h>

#include <string.h>

#include "base/chainli.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/capnet.h"
#include "schematic/capsetup.h"
#include "schematic/xsk/xsk.h"
#include "testsupport/scratchprog.h"
#include "ulang/ulhooks.h"

namespace {

// Runs the editor as a separate program to compare its output and exit status, then tests the rest
// in process through global variables. The in-process tests share a fixture that resets this state
// before and after each one, because they write the nesting depth, entry number and default
// library name directly. Failure messages in the loops carry the row's input.
TEST(XskCmdLine, WrongCallsPrintTheMessageAndEndWithAnError)
{
    ScratchProgDir pd;
    for (const char *args : {"", "'*runxsk*'", "'*runxs*' .", "'*runxsk**' .", "'*RUNXSK*' .",
                             "'*runvog*' .", "'*runxsk*' . a b c"}) {
        ProgRun r = runprogram(pd.dir.path, XSK_PROGRAM, args);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n") << args;
        // 255 is what an exit value of -1 leaves in the low eight bits.
        EXPECT_EQ(r.status, 255) << args;
    }
}

struct XskFrame : ::testing::Test {
    void SetUp() override
    {
        schematic::c_initcap();
        xsk::xskreset();
        xsk::initedstat();
    }
    void TearDown() override
    {
        // The three variables after this call lie outside the xsk namespace and are cleared by
        // hand, so no test inherits them.
        xsk::xskreset();
        vi_outmemflag = 0;
        schematic::unsavedplan = 0;
        schematic::deflibname[0] = 0;
    }
};

TEST_F(XskFrame, StateDefaults)
{
    EXPECT_EQ(schematic::planclass, -1);
    EXPECT_STREQ(xsk::partmarkname, "pin");
    EXPECT_STREQ(xsk::junctionname, "junction");
    EXPECT_DOUBLE_EQ(xsk::gridxinp, 37.795275590551185);
    EXPECT_DOUBLE_EQ(xsk::gridyback, 37.795275590551185);
    EXPECT_DOUBLE_EQ(xsk::deftextsize, 1.5748031496062993);
    EXPECT_EQ(xsk::defsigruten, 1);
    EXPECT_EQ(xsk::partlabplcstat, -1);
    EXPECT_EQ(xsk::selsubmenu, 2);
    EXPECT_EQ(menufctentnum, -1);
    const int col[XSK_NITEMCOL] = {3, 6, 2, 4, 1, 1, 9, 8, 7, 7, 15, 5, 0, 0};
    for (int i = 0; i < XSK_NITEMCOL; i++)
        EXPECT_EQ(xsk::itemcoltab[i], col[i]) << i;
    // Four distinct class bits, in the order plan, symbol, marker, label.
    EXPECT_TRUE(xsk::classfplan && xsk::classfsym && xsk::classfmark && xsk::classflab);
    // Zero flags would satisfy these shifts too, which is why the line above rules them out.
    EXPECT_EQ(xsk::classfsym, xsk::classfplan << 1);
    EXPECT_EQ(xsk::classfmark, xsk::classfplan << 2);
    EXPECT_EQ(xsk::classflab, xsk::classfplan << 3);
}

TEST_F(XskFrame, LibraryPathsFromTheSetup)
{
    // The file name gains ".ddb" only when it has no extension, is put in lower case and ends at a
    // blank; the path keeps its last slash. Thus "lib/sym.old x" gives "lib/sym.old" and "lib/".
    struct {
        const char *def, *file, *path;
    } cases[] = {
        {"", "", ""},
        {"stdsym", "stdsym.ddb", ""},
        {"/lib/sym/Std.DDB", "/lib/sym/std.ddb", "/lib/sym/"},
        {"lib/sym.old x", "lib/sym.old", "lib/"},
    };
    for (auto &c : cases) {
        xsk::initedstat();
        snprintf(schematic::deflibname, sizeof schematic::deflibname, "%s", c.def);
        xsk::initlibpaths();
        EXPECT_STREQ(xsk::libfname, c.file) << c.def;
        EXPECT_STREQ(xsk::libpath, c.path) << c.def;
    }
}

// Nested calls pass only for the sub menu and display codes at depth 1; a
// User Language program may not end the program.
TEST_F(XskFrame, DispatcherNesting)
{
    struct {
        int depth, code, ulflag, result;
    } cases[] = {
        {0, 1000, 1, -1}, {0, 1000, 0, 1}, {0, 5, 0, 0},    {1, 5, 1, 0},
        {1, 199, 1, -1},  {1, 200, 1, -1}, {1, 1000, 1, -1}, {2, 5, 1, -1},
        {1, 0, 1, -1},    {0, 9000, 0, 0}, {0, 9001, 0, 0},  {0, 4711, 0, -1},
        {0, 10000, 0, -1},
    };
    for (auto &c : cases) {
        xsk::menufctactive = c.depth;
        EXPECT_EQ(xsk::runmenufct(c.code, c.ulflag), c.result)
            << "depth " << c.depth << " code " << c.code;
        // Refused or run, a call must leave the depth as it found it, or later calls would be
        // judged by stale nesting.
        EXPECT_EQ(xsk::menufctactive, c.depth);
        EXPECT_EQ(menufctentnum, -1);
    }
    xsk::menufctactive = 0;
    EXPECT_EQ(xsk::runmenufct(7, 0), 0);
    EXPECT_EQ(xsk::selsubmenu, 7);
}

TEST_F(XskFrame, ChangeGuardOverTheNestingState)
{
    // A permit of 0 allows the change, -1 refuses it. At depth 1 the codes 100 and 199 pass while
    // 99 and 200 fail; at depth 2 even 150 is refused.
    struct {
        int depth, code, permit;
    } cases[] = {
        {0, -1, 0}, {1, 100, 0}, {1, 199, 0}, {1, 1003, -1}, {1, 200, -1}, {1, 99, -1},
        {2, 150, -1},
    };
    for (auto &c : cases) {
        xsk::menufctactive = c.depth;
        menufctentnum = c.code;
        EXPECT_EQ(xsk::chkchgpermit(), c.permit) << c.depth << " " << c.code;
    }
    // TearDown does not name this variable, so the test itself restores the idle value.
    menufctentnum = -1;
}

TEST_F(XskFrame, ErrorCountOfAnEmptyPlan)
{
    EXPECT_EQ(xsk::geterrcnt(), 0);
}

} // namespace
