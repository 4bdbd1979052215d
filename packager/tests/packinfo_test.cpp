// The packager information element: what a run writes, and how damaged
// elements are refused.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "packager/tests/packfix.h"

namespace {

struct Info : PackFix {
    void SetUp() override
    {
        PackFix::SetUp();
        symlet("part res : r2 { pin (1, 2); }\n"
               "part busr : r2 { bus (b); pin (b, b.1); }\n"
               "part term : virtual { pin (a); netattr cls \"$c\" : (a); }\n"
               "part link : virtual { pin (a, b); net internal : (a, b); }\n");
        package("r2", std::vector<std::string>{"2", "b.1"});
    }
};

TEST_F(Info, WhatARunRecords)
{
    partnames("t", {2, "$c", "fast"});
    plan("p", pnet("n1", 1) + pnet("n2", 2) + ppart("t", "term", {{"a", 1}}) +
                  ppart("lk", "link", {{"a", 1}, {"b", 2}}) +
                  ppart("r1", "res", {{"2", 1}}) + ppart("bb", "busr", {}));
    EXPECT_EQ(pack(), -1);                 // logical pin 1 of res has no pin
    plan("p", pnet("n1", 1) + pnet("n2", 2) + ppart("t", "term", {{"a", 1}}) +
                  ppart("lk", "link", {{"a", 1}, {"b", 2}}) + ppart("bb", "busr", {{"b", 2}}));
    ASSERT_EQ(pack(), 0) << out();
    ASSERT_EQ(writecass(des.c_str(), "board"), 0);
    // Logical parts on virtual parts have no record 1; the bus pin has no
    // physical pin. The net attribute came to n1 through the merge and is
    // recorded under both names.
    EXPECT_EQ(loadvals(des, PK_CLPACKINFO, "board"),
              "1 \"bb\" \"bb\" 1 \"b.1\" \"b.1\" 0 1 "
              "2 \"bb\" \"r2\" 0 "
              "3 \"@1\" \"cls\" \"t\" \"$c\" 3 \"n1\" \"cls\" \"t\" \"$c\" 0");
    EXPECT_EQ(netof("bb", "b.1"), "n2.1");
    // Read back: the assignment and the package are there.
    initliststat();
    ASSERT_EQ(readcass(des.c_str(), "board"), 0);
    ASSERT_NE(findoldass("bb"), nullptr);
    EXPECT_EQ(findoldass("bb")->npairs, 1);
    EXPECT_STREQ(findoldpkg("bb"), "r2");
    EXPECT_EQ(findoldass("t"), nullptr);
    // No element: nothing to read, no error.
    EXPECT_EQ(readcass(des.c_str(), "other"), 0);
}

TEST_F(Info, DamagedElementsAreErrors)
{
    static const struct {
        const char *what;
        Vals vals;
        const char *line;
    } cases[] = {
        {"unknown record", {9, 0}, "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"negative pin count", {1, "a", "b", -1, 0}, "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
        {"string for an index", {1, "a", "b", 1, "x", "y", "z", 0, 0},
         "FEHLER : Der Dateiaufbau ist fehlerhaft!"},
        {"cut", {1, "a", "b", 5, "x"}, "FEHLER : Allgemeiner Datenbankfehler!"},
        {"long name", {3, "n", "a", "b", std::string(41, 'x'), 0},
         "FEHLER : Die Datenbankstruktur ist beschaedigt!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        store(des, PK_CLPACKINFO, "board", c.vals);
        initliststat();
        EXPECT_EQ(readcass(des.c_str(), "board"), -1);
        EXPECT_EQ(out(), std::string(c.line) + "\n");
    }
    // A package of another kind of value than a string or an integer.
    ddb_handle h = f_open(des.c_str(), 1);
    ASSERT_EQ(f_storestart(h, PK_CLPACKINFO, "board", 1), 0);
    f_storeint(h, 2);
    f_storestr(h, "k", 40);
    f_storedbl(h, 1.5);
    f_storeint(h, 0);
    ASSERT_EQ(f_end(h), 0);
    f_close(h);
    lines.clear();
    EXPECT_EQ(readcass(des.c_str(), "board"), -1);
    EXPECT_EQ(out(), "FEHLER : Der Dateiaufbau ist fehlerhaft!\n");
}

// With KVB_DAMAGELOG a damaged element names the check that refused it (in
// a process of its own: the log is chosen at the first report).
TEST_F(Info, DamageLogNamesThePlace)
{
    store(des, PK_CLPACKINFO, "board", Vals{9, 0});
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            setenv("KVB_DAMAGELOG", "1", 1);
            initliststat();
            exit(readcass(des.c_str(), "board") == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "damaged structure found at .*packager/packinfo\\.cpp:[0-9]+");
}

} // namespace
