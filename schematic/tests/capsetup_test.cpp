// The schematic editor's setup element and its parameter sets: which keys
// set which library, and under which names the sets are read and written.
#include "schematic/tests/capfile.h"

#include "base/chainli.h"
#include "schematic/capsetup.h"

namespace {

// Fixture for tests that write parameter sets to a temporary database file and read them back
// through the editor's global settings. The settings outlive a test, so SetUp starts from
// initsetup() and TearDown puts back the ones changed here.
struct SetupTest : CapTest {
    TestDir dir;
    std::string file = dir.file("a.ddb");

    void SetUp() override
    {
        CapTest::SetUp();
        initsetup();
        // The path ends in a slash, so a setup file written at prefs() is the one cs_loadsetup()
        // finds.
        snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    }
    void TearDown() override
    {
        CapTest::TearDown();
        vs_progdir[0] = '\0';
        initsetup();
        gridxinp = 0;
        reqcoltname[0] = 0;
    }
    std::string prefs() { return dir.file(LS_SETUPFILE); }
    // Gives 1 when the parameter set exists, 0 when it is missing and -1 when the file can't be
    // opened, so a comparison with 0 or 1 also fails on an unreadable file.
    int hasset(const char *name)
    {
        ddb_handle h = f_open(file.c_str(), 0);
        if (h < 0)
            return -1;
        int r = f_search(h, DDB_CL_PARAM, name) == 0;
        // Only a successful search leaves an element open that has to be ended before the file is
        // closed.
        if (r)
            f_end(h);
        f_close(h);
        return r;
    }
};

TEST_F(SetupTest, SetupKeys)
{
    const struct {
        const char *what;
        // Pairs of key and value, closed by a 0 key: 7 carries the library name, 13 the logl name.
        std::vector<CfVal> vals;
        int result;
        const char *lib, *logl;
    } cases[] = {
        {"both", {7, "sym.ddb", 13, "logl", 0}, 0, "sym.ddb", "logl"},
        {"only key 13", {13, "logstd", 0}, 0, "", "logstd"},
        {"an unknown key clears both", {7, "sym", 9, 1, 0}, -1, "", ""},
        {"no end key", {13, "logstd"}, -1, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A stale name shows that loading clears what the element doesn't set: the case with only
        // key 13 must end with "".
        strcpy(schematic::deflibname, "old");
        ASSERT_EQ(cf_rawelem(prefs(), DDB_CL_SETUP, CS_SETUPNAME, c.vals), 0);
        EXPECT_EQ(cs_loadsetup(), c.result);
        EXPECT_STREQ(schematic::deflibname, c.lib);
        EXPECT_STREQ(schematic::defloglname, c.logl);
    }
    // No setup file at all.
    vs_progdir[0] = '\0';
    strcpy(schematic::defloglname, "old");
    EXPECT_EQ(cs_loadsetup(), -1);
    EXPECT_STREQ(schematic::defloglname, "");
}

TEST_F(SetupTest, ParameterSetNames)
{
    const struct {
        int cls;
        const char *name;
        // A plan is stored under its own name and the class-wide one, the other classes under the
        // class-wide name only.
        std::vector<const char *> sets;
    } cases[] = {
        {DDB_CL_PLAN, "p1", {"p1", "[plan]"}},
        {DDB_CL_SYMBOL, "s", {"[symbol]"}},
        {DDB_CL_MARKER, "m", {"[marker]"}},
        {DDB_CL_LABEL, "l", {"[label]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        planclass = c.cls;
        strcpy(planname, c.name);
        strcpy(pfname, file.c_str());
        // The class number serves as a value that differs from case to case, so a set left by an
        // earlier case can't pass for this one.
        gridxinp = c.cls;
        ASSERT_EQ(cs_storecappar(modparsetfld), 0);
        for (const char *s : c.sets)
            EXPECT_EQ(hasset(s), 1) << s;
        EXPECT_EQ(hasset(c.name), c.cls == DDB_CL_PLAN);
        gridxinp = 0;
        // No element is called "other", so the value can only come from the class-wide set.
        ASSERT_EQ(cs_loadcappar(file.c_str(), c.cls, "other", modparsetfld), 0);
        EXPECT_EQ(gridxinp, c.cls);
    }
    // Other classes read and write nothing.
    gridxinp = 5;
    EXPECT_EQ(cs_loadcappar(file.c_str(), DDB_CL_LAYOUT, "x", modparsetfld), 0);
    EXPECT_EQ(gridxinp, 5);
    planclass = -1;
    EXPECT_EQ(cs_storecappar(modparsetfld), 0);
}

TEST_F(SetupTest, ThePlanSavedLastGivesTheSettings)
{
    planclass = DDB_CL_PLAN;
    strcpy(pfname, file.c_str());
    for (const char *p : {"p1", "p2"}) {
        strcpy(planname, p);
        // p1 stores 100, then p2 stores 200; both write "[plan]", so loading for p1 yields 200.
        gridxinp = p[1] == '1' ? 100 : 200;
        ASSERT_EQ(cs_storecappar(modparsetfld), 0);
    }
    gridxinp = 0;
    ASSERT_EQ(cs_loadcappar(file.c_str(), DDB_CL_PLAN, "p1", modparsetfld), 0);
    EXPECT_EQ(gridxinp, 200);
}

TEST_F(SetupTest, ForeignIdsStayAndLongColourTablesFail)
{
    int foreign = 77;
    char wide[61] = "";
    // Id 2015 is the one read into reqcoltname below, while 3001 stands for an id the editor's own
    // table doesn't handle.
    const ls_param_field other[] = {{&foreign, LS_PTINT, 3001, 0, 0},
                                    {wide, LS_PTSTR, 2015, 60, 0},
                                    {nullptr, -1, 0, 0, 0}};
    strcpy(wide, "farben");
    ASSERT_EQ(cs_storepar(file.c_str(), "[symbol]", other), 0);
    planclass = DDB_CL_SYMBOL;
    strcpy(planname, "s");
    strcpy(pfname, file.c_str());
    ASSERT_EQ(cs_loadcappar(file.c_str(), DDB_CL_SYMBOL, "s", modparsetfld), 0);
    EXPECT_STREQ(reqcoltname, "farben");
    ASSERT_EQ(cs_storecappar(modparsetfld), 0);
    // Zeroed so that the 77 must come from the file, having survived the editor's store into the
    // same set.
    foreign = 0;
    ASSERT_EQ(cs_loadpar(file.c_str(), "[symbol]", other), 0);
    EXPECT_EQ(foreign, 77);
    // A colour table name of 41 characters fails the load with status 8.
    memset(wide, 'c', 41);
    wide[41] = 0;
    ASSERT_EQ(cs_storepar(file.c_str(), "[symbol]", other), 0);
    EXPECT_EQ(cs_loadcappar(file.c_str(), DDB_CL_SYMBOL, "s", modparsetfld), -1);
    EXPECT_EQ(d_errstat, 8);
}

} // namespace
