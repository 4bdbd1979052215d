// The logical netlist functions: programs build a netlist and store it, and
// the stored plan netlist and part name lists are compared value by value
// with tables of their formats; library entries and attributes go through
// the same programs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "layout/loglib/loglutil.h"
#include "tools/tests/dbfixture.h"
#include "ulang/tests/ulfixture.h"
#include "ulang/ulfctcon.h"

namespace {

class UlCon : public UlProgTest {
protected:
    std::string proj;
    void SetUp() override
    {
        UlProgTest::SetUp();
        uli_regcommon();
        ul_conreset();
        proj = dir + "/proj.ddb";
    }
    void TearDown() override
    {
        ul_conreset();
        UlProgTest::TearDown();
    }
    // Runs the body with the project file in `f`; put(x) appends the
    // number x and a blank to the result, text(s) appends "[s]".
    std::string results(const std::string &body)
    {
        // The program runs in the scratch directory: the project's path may
        // be longer than a string constant.
        char here[4096];
        if (!getcwd(here, sizeof here) || chdir(dir.c_str()) != 0)
            return "<no chdir>";
        int st = runmain("string f = \"proj.ddb\";\nstring r;\n"
                         "void put(int x) { string t; sprintf(t, \"%d \", x); r = r + t; }\n"
                         "void text(string s) { r = r + \"[\" + s + \"]\"; }\n",
                         body + "\nvarset(\"r\", r);");
        EXPECT_EQ(chdir(here), 0);
        EXPECT_EQ(st, 0);
        std::string v = var("r");
        return v.rfind("s:", 0) == 0 ? v.substr(2) : v;
    }
    // The values of element (cls, name) of the project as text.
    std::string values(int cls, const char *name)
    {
        return dbfix::values(proj, cls, name);
    }
    // Stores element (cls, name) of ints and strings.
    void store(int cls, const char *name, std::initializer_list<std::string> vals)
    {
        ddb_handle h = f_open(proj.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(f_storestart(h, cls, name, 1), 0);
        for (const std::string &v : vals) {
            if (v[0] == '\'')
                ASSERT_EQ(f_storestr(h, v.substr(1).c_str(), 40), 0);
            else
                ASSERT_EQ(f_storeint(h, std::stoi(v)), 0);
        }
        ASSERT_EQ(f_end(h), 0);
        ASSERT_EQ(f_close(h), 0);
    }
};

} // namespace

// Parts, pins and nets are stored in scrambled order and mixed case; the
// plan netlist lists them by name with nets numbered in order of first use.
// A part that already had a name list keeps its attributes and tags and
// gets the new plan; the others get a list of their own.
TEST_F(UlCon, ProgramStoresTheNetlistAndThePartNameLists)
{
    store(850, "u1", {"1", "'old", "2", "'$plname", "'dip14", "3", "'3", "'$rw", "'0.5", "4",
                      "7", "'x", "'t", "'v", "0"});
    store(901, "main", {"3", "0"});
    std::string r = results(R"(
        put(con_storepart("U2", "Res"));
        put(con_storepart("u1", "7400"));
        put(con_storepart("r1", "res"));
        put(con_storepin("u1", "3", "VCC"));
        put(con_storepin("U2", "2", "gnd"));
        put(con_storepin("u1", "1", ""));
        put(con_storepin("u2", "1", "vcc"));
        put(con_storepin("u1", "1", "clk"));
        put(con_storepin("u1", "2", ""));
        put(con_write(f, "Main"));
        put(con_write(f, "main"));
    )");
    EXPECT_EQ(r, "0 0 0 0 0 0 0 0 0 0 -2 ");
    EXPECT_EQ(values(901, "main"),
              "3 "
              "1 'clk' 2 0 "
              "1 'gnd' 1 0 "
              "1 'vcc' 0 0 "
              "2 'r1' 'res' 0 0 "
              "2 'u1' '7400' 3 0 '1' 2 0 '2' -1 0 '3' 0 0 "
              "2 'u2' 'res' 2 0 '1' 0 0 '2' 1 0 "
              "0 ");
    EXPECT_EQ(values(850, "u1"),
              "1 'main' 2 '$plname' 'dip14' 3 '3' '$rw' '0.5' 4 7 'x' 't' 'v' 0 ");
    EXPECT_EQ(values(850, "u2"), "1 'main' 0 ");
    EXPECT_EQ(values(850, "r1"), "1 'main' 0 ");
}

// A list without a plan record gets one in front of its attributes; the
// netlist goes on numbering nets across program runs until it is written.
TEST_F(UlCon, NetlistOutlivesTheRunAndAListWithoutPlanGetsOne)
{
    store(850, "c1", {"2", "'value", "'100n", "0"});
    EXPECT_EQ(results(R"(put(con_storepart("c1", "cap")); put(con_storepin("c1", "1", "a"));)"),
              "0 0 ");
    EXPECT_EQ(results(R"(
        put(con_storepin("c1", "2", "b"));
        put(con_storepin("c1", "2", "b"));
        put(con_write(f, "p"));
    )"),
              "0 -3 0 ");
    EXPECT_EQ(values(901, "p"), "3 1 'a' 0 0 1 'b' 1 0 2 'c1' 'cap' 2 0 '1' 0 0 '2' 1 0 0 ");
    EXPECT_EQ(values(850, "c1"), "1 'p' 2 'value' '100n' 0 ");
}

// Bad names and the ordering errors; con_write empties the netlist on every
// path and writes nothing when it refuses.
TEST_F(UlCon, RefusalsAndTheirResults)
{
    std::string r = results(R"(
        string n40 = "abcdefghijabcdefghijabcdefghijabcdefghij";
        string n41 = n40 + "k";
        put(con_storepart(n41, "s"));
        put(con_storepart("a b", "s"));
        put(con_storepart("a~b", "s"));
        put(con_storepart("", "s"));
        put(con_storepart("p", "\t"));
        put(con_storepart("p", n40));
        put(con_storepart("P", "s"));
        put(con_storepin("q", "1", "n"));
        put(con_storepin("p", "", "n"));
        put(con_storepin("p", "1", "n n"));
        put(con_storepin("p", "1", n41));
        put(con_write("", "x"));
        put(con_write(f, "x"));
        put(con_storepart("p", "s"));
        put(con_write(f, "a b"));
        put(con_write(f, "x"));
        put(con_storepart("p", "s"));
        put(con_write(f + ".dir/none", "x"));
        put(con_write(f, "x"));
    )");
    EXPECT_EQ(r, "-1 -1 -1 -1 -1 0 -2 -2 -1 -1 -1 -1 -2 0 -1 -2 0 -3 -2 ");
    EXPECT_EQ(values(901, "x"), "<no file>");
}

// Library entries: a package array skips its empty elements; the entry
// reads back as definition text; the results of bad arguments and of
// missing files and entries.
TEST_F(UlCon, LibraryEntriesAreWrittenAndReadBack)
{
    std::string r = results(R"(
        string pk[];
        int bad[];
        string t = "old";
        int two = 2;
        pk[0] = "DIL14"; pk[1] = ""; pk[2] = "so14";
        bad[0] = 1;
        put(con_deflogpart(f, "7400", pk, 1));
        put(con_deflogpart(f, "r", "SMD", 0));
        put(con_deflogpart(f, "v", "", 0));
        put(con_deflogpart(f, "x", bad, 0));
        put(con_deflogpart(f, "x", 5, 0));
        put(con_deflogpart(f, "x", "a b", 0));
        put(con_deflogpart(f, "x", "p", two));
        put(con_deflogpart("", "x", "p", 0));
        put(con_getlogpart(f, "7400", 0, t));
        text(t);
        put(con_getlogpart(f, "7400", 80, t));
        text(t);
        put(con_getlogpart(f, "none", 80, t));
        put(con_getlogpart(f + "x", "v", 80, t));
    )");
    EXPECT_EQ(values(900, "7400"), "7 'dil14' 6 19 2 'dil14' 'so14' 0 ");
    EXPECT_EQ(values(900, "r"), "1 'smd' 6 0 ");
    EXPECT_EQ(values(900, "v"), "9 0 ");
    EXPECT_EQ(values(900, "x"), "<none>");
    char *text = nullptr;
    ASSERT_EQ(ll_symletdump(&text, proj.c_str(), "7400", 80), 0);
    EXPECT_EQ(r, "0 0 0 -1 -1 -1 -1 -1 -1 [old]0 [" + std::string(text) + "]-3 -2 ");
    m_free(text);
}

// Attributes set by a program land in the part name list that con_write
// made, and read back; the plan is the answer to an empty attribute name.
TEST_F(UlCon, PartAttributesAreSetAndRead)
{
    std::string r = results(R"(
        string v = "old";
        con_storepart("u1", "7400");
        put(con_write(f, "main"));
        put(con_setddbpattrib(f, "u1", "", "$plname", "dip14"));
        put(con_setddbpattrib(f, "u1", "3", "$rw", "0.5"));
        put(con_setddbpattrib(f, "u1", "", "", "x"));
        put(con_getddbpattrib(f, "u1", "", "$plname", v));
        text(v);
        put(con_getddbpattrib(f, "u1", "3", "$rw", v));
        text(v);
        put(con_getddbpattrib(f, "u1", "", "", v));
        text(v);
        put(con_getddbpattrib(f, "u1", "", "none", v));
        text(v);
        v = "kept";
        put(con_getddbpattrib(f, "", "", "x", v));
        text(v);
        put(con_getddbpattrib(f + "x", "u1", "", "x", v));
        text(v);
        put(con_setddbpattrib(f, "u9", "", "a", "b"));
    )");
    EXPECT_EQ(r, "0 0 0 -1 1 [dip14]1 [0.5]1 [main]0 []-1 [kept]-1 []-1 ");
    EXPECT_EQ(values(850, "u1"), "1 'main' 2 '$plname' 'dip14' 3 '3' '$rw' '0.5' 0 ");
}

TEST(UlConName, NamesAreCheckedAndFolded)
{
    struct {
        const char *in, *out;
    } cases[] = {
        {"R12", "r12"},
        {"a-b/c.d", "a-b/c.d"},
        {"abcdefghijABCDEFGHIJabcdefghijabcdefghij", "abcdefghijabcdefghijabcdefghijabcdefghij"},
        {"", nullptr},
        {"a b", nullptr},
        {"a~", nullptr},
        {"a\x7f", nullptr},
        {"a\n", nullptr},
        {"abcdefghijabcdefghijabcdefghijabcdefghijk", nullptr},
    };
    for (const auto &c : cases) {
        char buf[64];
        snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(formconname(buf), c.out ? 0 : -1) << c.in;
        EXPECT_STREQ(buf, c.out ? c.out : c.in);
    }
}
