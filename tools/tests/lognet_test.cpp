// Logical netlist writers: the part name lists with physical types and the
// default library entries, which only symbols whose parts all have a type
// get.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "tools/lognet.h"
#include "tools/tests/dbfixture.h"

using namespace tools;
using namespace dbfix;

namespace {

void addpart(ln_model *m, const char *name, const char *symbol, const char *phys)
{
    strcpy(m->partname, name);
    strcpy(m->name, symbol);
    ASSERT_EQ(p_newpart(m, 0), 0);
    strcpy(m->parts[ln_findpart(m, name)].phys, phys);
}

TEST(Lognet, LibraryEntriesOnlyForFullyTypedSymbols)
{
    TestDir d;
    std::string db = d.file("p.ddb");
    ln_model m;
    ln_init(&m);
    addpart(&m, "u1", "nand", "dip14");
    addpart(&m, "u3", "nand", "");
    addpart(&m, "u2", "nand", "dip14");
    addpart(&m, "r1", "res", "0207");
    addpart(&m, "r2", "res", "0805");
    ASSERT_EQ(writeattr(&m, db.c_str(), "valid"), 0);
    ASSERT_EQ(writesymletdef(&m, db.c_str()), 0);
    ln_free(&m);
    EXPECT_EQ(names(db, 900), std::vector<std::string>{"res"});
    EXPECT_EQ(names(db, 850), (std::vector<std::string>{"r1", "r2", "u1", "u2", "u3"}));
    ddb_handle h = f_open(db.c_str(), 0);
    ASSERT_GE(h, 0);
    int code;
    char s[DDB_MAXNAME + 1];
    ASSERT_EQ(f_search(h, 850, "u2"), 0);
    ASSERT_EQ(f_loadint(h, &code), 0);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    EXPECT_STREQ(s, "valid");
    ASSERT_EQ(f_loadint(h, &code), 0);
    EXPECT_EQ(code, 2);
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    EXPECT_STREQ(s, "$plname");
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    EXPECT_STREQ(s, "dip14");
    ASSERT_EQ(f_loadint(h, &code), 0);
    EXPECT_EQ(code, 0);
    f_end(h);
    ASSERT_EQ(f_search(h, 900, "res"), 0);
    int a, b, z;
    ASSERT_EQ(f_loadint(h, &a), 0);
    ASSERT_EQ(f_loadstr(h, s, DDB_MAXNAME), 0);
    ASSERT_EQ(f_loadint(h, &b), 0);
    ASSERT_EQ(f_loadint(h, &z), 0);
    EXPECT_EQ(std::vector<int>({a, b, z}), std::vector<int>({7, 6, 0}));
    EXPECT_STREQ(s, "*");
    f_end(h);
    f_close(h);
}

} // namespace
