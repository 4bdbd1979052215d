// Fetching rules: which rules are loaded, when the file is opened, missing
// rules, the mapping of file errors, and reloading after the last object.
#include "layout/tests/rulefix.h"

#include <map>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"
#include "layout/layrule.h"

#define RULECLASS 1400

// A loader that only finds the element (the rule loader proper reads it);
// it counts its calls per rule and fails with a chosen status for one name.
static std::map<std::string, int> loads;
static std::string failname;
static int failstat;

static int fakeload(ddb_handle h, rl_rule_des *r)
{
    loads[r->name]++;
    if (r->name == failname) {
        rl_errstat = failstat;
        rl_interr = 1002;
        return -1;
    }
    if (f_search(h, RULECLASS, r->name) < 0) {
        int st = d_errstat;
        f_end(h);
        if (st != DDB_ENOTFOUND)
            return rl_dberr();
        rl_errstat = RL_ERRRULNFND;
        strcpy(rl_errstring, r->name);
        return -1;
    }
    return f_end(h);
}

class RuleFetch : public RuleSys {
protected:
    TestDir dir;
    std::string path;
    void SetUp() override
    {
        RuleSys::SetUp();
        rl_loadrulefn = fakeload;
        loads.clear();
        failname.clear();
        path = dir.file("krules.dat");
        int h = f_open(path.c_str(), 2);
        ASSERT_GE(h, 0);
        for (const char *n : {"r1", "r3", "r4"})
            storeints(h, RULECLASS, n, {12, 0});
        ASSERT_EQ(f_close(h), 0);
    }
    void TearDown() override
    {
        f_reset();
        RuleSys::TearDown();
    }
    int loaded(const char *name)
    {
        return static_cast<rl_rule_des *>(ruletab.ptrl[findrule(name)])->loaded;
    }
};

TEST_F(RuleFetch, MissingRuleIsReportedAfterTheOthersAreLoaded)
{
    rf_reg(0, 0, {"r2"});
    rf_reg(1, -1, {"r1", "r3"});
    rf_reg(1, -1, {"r5", "r4"});
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRRULNFND);
    EXPECT_STREQ(rl_errstring, "r2");           // the first missing one
    EXPECT_EQ(loaded("r1") + loaded("r3") + loaded("r4"), 3);
    EXPECT_EQ(loaded("r2") + loaded("r5"), 0);
    // Loaded rules are not read again; the missing ones are tried again.
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(loads["r1"], 1);
    EXPECT_EQ(loads["r2"], 2);
}

TEST_F(RuleFetch, NothingToLoadOpensNoFile)
{
    EXPECT_EQ(rl_fetchrules(dir.file("fehlt.dat").c_str()), 0);
    int id = rf_reg(1, -1, {"r1"});
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0);
    EXPECT_EQ(rl_fetchrules(dir.file("fehlt.dat").c_str()), 0);
    // Once its last object is gone, the rule is fetched anew.
    ASSERT_EQ(rl_unregobject(-1, id), 0);
    rf_reg(1, -1, {"r1"});
    EXPECT_EQ(rl_fetchrules(dir.file("fehlt.dat").c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRNFILE);
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0);
    EXPECT_EQ(loads["r1"], 2);
}

TEST_F(RuleFetch, LoaderFailureEndsTheFetch)
{
    rf_reg(1, -1, {"r1", "r3", "r4"});
    failname = "r3";
    failstat = RL_ERRRULBFMT;
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRRULBFMT);
    EXPECT_EQ(rl_interr, 1002);
    EXPECT_EQ(loaded("r1"), 1);
    EXPECT_EQ(loads.count("r4"), 0u);
    // Without a loader the system cannot fetch.
    rl_loadrulefn = nullptr;
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
}

TEST_F(RuleFetch, DatabaseStatusesMapToRuleStatuses)
{
    const struct {
        int db, rl, interr;
    } cases[] = {
        {DDB_ENOMEM, RL_ERRMEM, 0},      {DDB_ECREATE, RL_ERRFCR, 0},
        {DDB_EIO, RL_ERRFRW, 0},         {DDB_EMAGIC, RL_ERRNODDB, 0},
        {DDB_EDAMAGED, RL_ERRFSTRUCT, 0}, {DDB_ETYPE, RL_ERRRULBFMT, 1000},
        {DDB_EOLDFMT, RL_ERRRULBFMT, 1001}, {DDB_ENOFILE, RL_ERRNFILE, 0},
        {DDB_EINVAL, RL_ERRFOTH, 0},     {DDB_ENOTFOUND, RL_ERRFOTH, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.db);
        rl_interr = 0;
        d_errstat = c.db;
        EXPECT_EQ(rl_dberr(), -1);
        EXPECT_EQ(rl_errstat, c.rl);
        EXPECT_EQ(rl_interr, c.interr);
    }
    // A file that is no database.
    TestDir d;
    FILE *f = fopen(d.file("x").c_str(), "w");
    ASSERT_TRUE(f);
    for (int i = 0; i < 1024; i++)
        fputc('x', f);
    fclose(f);
    rf_reg(1, -1, {"r1"});
    EXPECT_EQ(rl_fetchrules(d.file("x").c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRNODDB);
}

TEST_F(RuleFetch, LayoutFetchReadsTheRuleFileOfTheProgramDirectory)
{
    snprintf(vs_progdir, sizeof vs_progdir, "%s/", dir.path.c_str());
    rf_reg(1, -1, {"r1", "r9"});
    EXPECT_EQ(l_fetchrules(0), -1);
    EXPECT_EQ(l_chkruleerr(), 0);               // not latched without report
    EXPECT_EQ(l_fetchrules(1), -1);
    ASSERT_EQ(l_chkruleerr(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRRULNFND);
    EXPECT_STREQ(rl_errstring, "r9");
    EXPECT_EQ(loads["r1"], 1);
    vs_progdir[0] = '\0';
}
