// The kvb_ and console functions through the kvb test host: every program of
// kvbcorpus/ runs on the memory raster with the stub hooks, in a directory of
// its own, writing its results with fprintf to "out.txt" (expected: name.out);
// the workspace text it printed lands in "ws.txt" (expected: name.ws, when
// present); a run expected to stop has its error code in name.err. Beside
// them, the key and menu program table and the program names of the menu
// loop interface.
#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "graphics/hgmenu.h"
#include "ulang/testhost/ulkvbhost.h"
#include "ulang/tests/ultesthost.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/ulstd.h"

namespace {

const std::string kvbdir = std::string(KVB_TEST_SOURCE_DIR) + "/kvbcorpus";

} // namespace

TEST(UlKvbCorpus, EveryProgramWritesItsExpectedOutput)
{
    std::vector<std::string> names = ultest::corpusnames(kvbdir);
    ASSERT_FALSE(names.empty());
    std::string dir = ultest::scratchdir("kvbcorpus");
    ASSERT_FALSE(dir.empty());
    std::string out;
    ASSERT_EQ(ultest::shell(dir,
                            std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat '" + kvbdir + "/*.ul'",
                            &out),
              0)
        << out;
    std::string setup = ultest::readfile(dir + "/kprefs.dat");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        std::string run = dir + "/" + n;
        ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
        ultest::writefile(run + "/kprefs.dat", setup);
        std::string err = ultest::readfile(kvbdir + "/" + n + ".err");
        ASSERT_EQ(chdir(run.c_str()), 0);
        ul_stdreset();
        ASSERT_EQ(ulkvb_start(), 0);
        int errstat = 0, pc = -1;
        int r = ulkvb_run("kprefs.dat", n.c_str(), &errstat, &pc);
        ulkvb_stop();
        f_reset();
        ASSERT_EQ(chdir(here), 0);
        if (err == "<none>") {
            EXPECT_EQ(r, 0) << "error " << errstat << " at " << pc;
        } else {
            EXPECT_EQ(r, -2);
            EXPECT_EQ(std::to_string(errstat), err.substr(0, err.find('\n')));
        }
        EXPECT_EQ(ultest::readfile(run + "/out.txt"),
                  ultest::readfile(kvbdir + "/" + n + ".out"));
        std::string ws = ultest::readfile(kvbdir + "/" + n + ".ws");
        if (ws != "<none>") {
            EXPECT_EQ(ultest::readfile(run + "/ws.txt"), ws);
        }
    }
    ul_stdreset();
}

TEST(UlKvbTable, StaysSortedAndFreesItselfWhenEmpty)
{
    usp_reset();
    ASSERT_EQ(usp_setprog(-1, 'x', "px", -1, -1), 0);
    ASSERT_EQ(usp_setprog(10001, -1, "m1", 1, 2), 0);
    ASSERT_EQ(usp_setprog(-1, 0x8000, "f1", -1, -1), 0);
    ASSERT_EQ(usp_setprog(10000, -1, "m0", 1, 1), 0);
    ASSERT_EQ(usp_setprog(-1, 'x', "px2", -1, -1), 0);     // replaces
    ASSERT_EQ(ulmprgn, 4);
    for (int i = 1; i < ulmprgn; i++) {
        const ul_mprgentry &a = ulmprgl[i - 1], &b = ulmprgl[i];
        EXPECT_TRUE(a.selcode < b.selcode || (a.selcode == b.selcode && a.keycode < b.keycode));
    }
    EXPECT_STREQ(ulmprgl[usp_find(-1, 'x', nullptr)].prog, "px2");
    EXPECT_EQ(usp_nextselcode(), 10002);
    EXPECT_EQ(usp_delprog(10005, -1), -1);
    for (int k : {int('x'), 0x8000})
        EXPECT_EQ(usp_delprog(-1, k), 0);
    for (int s : {10000, 10001})
        EXPECT_EQ(usp_delprog(s, -1), 0);
    EXPECT_EQ(ulmprgn, 0);
    EXPECT_EQ(ulmprgl, nullptr);
    EXPECT_EQ(usp_nextselcode(), 10000);
}

TEST(UlKvbTable, ProgramNamesOfKeysEventsAndMenuCodes)
{
    usp_reset();
    ASSERT_EQ(usp_setprog(-1, 'q', "quick", -1, -1), 0);
    ASSERT_EQ(usp_setprog(10000, -1, "a23456789012345678901234567890123456789012345", 3, 0), 0);
    struct Case {
        int sel, key, startup;
        int result;
        const char *name;
    };
    const Case cases[] = {
        {-1, -1, 1, 0, "vog_st"},
        {-1, 0x8100, 0, 0, "vog_f2"},
        {-1, 0x8000 + 127 * 256, 0, 0, "vog_f128"},
        {-1, 'A', 0, 0, "vog_a"},
        {-1, '7', 0, 0, "vog_7"},
        {-1, 'q', 0, 0, "quick"},
        {-1, 0x4001, 0, 0, "vog_tool"},
        {-1, 0x4002, 0, 0, "vog_load"},
        {-1, 0x4003, 0, 0, "vog_save"},
        {-1, 0x4004, 0, 0, "vog_zoom"},
        {-1, 0x4005, 0, -1, ""},
        {-1, '\t', 0, -1, ""},
        {10000, -1, 0, 0, "a234567890123456789012345678901234567890"},
        {10001, -1, 0, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.key);
        char name[UL_MAXPRGNAME + 1];
        EXPECT_EQ(usp_getprgname(c.sel, c.key, c.startup, "vog", name), c.result);
        if (c.result == 0) {
            EXPECT_STREQ(name, c.name);
        }
    }
    EXPECT_TRUE(usp_isulselcode(10000));
    EXPECT_FALSE(usp_isulselcode(10001));
    for (int k : {int('q'), int('Z'), int('0'), 0x8000, 0x4002})
        EXPECT_TRUE(usp_isulkey(k)) << k;
    for (char k : {'+', ' ', '\r'})
        EXPECT_FALSE(usp_isulkey(k)) << k;
    usp_reset();
}

// Menu programs get the codes from 10000 up, one above the largest in use,
// and the menu item carries its code.
TEST(UlKvbTable, MenuProgramsNumberedFrom10000)
{
    std::string dir = ultest::scratchdir("kvbcodes");
    ASSERT_FALSE(dir.empty());
    ultest::writefile(dir + "/codes.ul",
                      "main()\n{\n"
                      "    kvb_defmenuprog(50, 0, \"A\", \"pa\", 0);\n"
                      "    kvb_defmenuprog(50, 1, \"B\", \"pb\", 0);\n"
                      "    kvb_defmenuprog(50, 2, \"C\", \"pc\", 0);\n"
                      "    kvb_defmenuprog(50, 1, \"\", \"\", 0);\n"
                      "    kvb_defmenuprog(50, 1, \"D\", \"pd\", 0);\n"
                      "}\n");
    std::string out;
    ASSERT_EQ(ultest::compile(dir, "codes.ul", &out), 0) << out;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(ulkvb_start(), 0);
    EXPECT_EQ(ulkvb_run("kprefs.dat", "codes", nullptr, nullptr), 0);
    int want[] = {10000, 10003, 10002};
    for (int line = 0; line < 3; line++) {
        SCOPED_TRACE(line);
        menu_item *it = finditem(findmenu(50), line);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->selection, want[line]);
        EXPECT_TRUE(usp_isulselcode(want[line]));
    }
    EXPECT_FALSE(usp_isulselcode(10001));
    char name[UL_MAXPRGNAME + 1];
    EXPECT_EQ(usp_getprgname(10003, -1, 0, "vog", name), 0);
    EXPECT_STREQ(name, "pd");
    ulkvb_stop();
    ASSERT_EQ(chdir(here), 0);
}

// The corpus calls every function of the family: each kvb_ name of the
// system function table stands in one of its sources as a call.
TEST(UlKvbCorpus, CallsEveryKvbFunction)
{
    std::string sources;
    for (const std::string &n : ultest::corpusnames(kvbdir))
        sources += ultest::readfile(kvbdir + "/" + n + ".ul");
    int family = 0;
    for (int f = 0; f < UL_FCTMAX; f++) {
        const char *name = ul_sysfct[f].name;
        if (!name || strncmp(name, "kvb_", 4) != 0)
            continue;
        family++;
        bool called = false;
        std::string call = std::string(name) + "(";
        for (size_t p = sources.find(call); p != std::string::npos && !called;
             p = sources.find(call, p + 1))
            called = p == 0 || !(isalnum(static_cast<unsigned char>(sources[p - 1])) ||
                                 sources[p - 1] == '_');
        EXPECT_TRUE(called) << name;
    }
    EXPECT_EQ(family, 88);
}

// A program whose model is not the layout model's answers the element
// functions through the element state hook; without the hook they read the
// layout model's element state.
TEST(UlKvbHooks, ElementFunctionsReadTheProgramsElementState)
{
    std::string dir = ultest::scratchdir("kvbelemstate");
    ASSERT_FALSE(dir.empty());
    ultest::writefile(dir + "/elemstate.ul",
                      "main()\n{\n    int fh = fopen(\"out.txt\", 1);\n"
                      "    fprintf(fh, \"%d [%s] [%s] %d [%s] %d store %d\\n\", "
                      "kvb_planddbclass(), kvb_planename(), kvb_planfname(), "
                      "kvb_plannotsaved(), kvb_fontname(), kvb_fontcharcnt(), "
                      "kvb_storeelem(\"a.ddb\", \"x\"));\n    fclose(fh);\n}\n");
    std::string out;
    ASSERT_EQ(ultest::shell(dir, std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat elemstate.ul",
                            &out),
              0)
        << out;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const struct {
        bool hook;
        const char *want;
    } cases[] = {
        {false, "-1 [] [] 0 [] 0 store 2\n"},
        {true, "800 [sheet1] [proj.ddb] 1 [standard] 253 store 0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hook);
        ul_stdreset();
        ASSERT_EQ(ulkvb_start(), 0);
        if (c.hook)
            uif_hooks.elemstate = [](void *, uif_elemstate *st) {
                *st = uif_elemstate{800, "sheet1", "proj.ddb", 1, "standard", 253};
            };
        int errstat = 0, pc = -1;
        EXPECT_EQ(ulkvb_run("kprefs.dat", "elemstate", &errstat, &pc), 0) << errstat;
        ulkvb_stop();
        f_reset();
        EXPECT_EQ(ultest::readfile("out.txt"), c.want);
    }
    ASSERT_EQ(chdir(here), 0);
    ul_stdreset();
}
