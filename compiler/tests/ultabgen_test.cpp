// The table generator refuses a damaged table file with the line and the
// reason, and writes nothing then; the committed table passes.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fstream>
#include <sstream>
#include <string>

#include "base/tests/testdir.h"

namespace {

// A file that cannot be opened reads as an empty string, so callers that need content must test
// for it.
std::string readfile(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the generator on a text; returns its exit status and standard error.
int rungen(const TestDir &dir, const std::string &table, std::string *err)
{
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // generator starts.
    std::ofstream(dir.file("t.tab")) << table;
    std::string cmd = std::string(ULTABGEN) + " " + dir.file("t.tab") + " " + dir.file("t.h") +
                      " 2>" + dir.file("err.txt");
    int rc = system(cmd.c_str());
    *err = readfile(dir.file("err.txt"));
    // An end by signal gives -1, which cannot be mistaken for the exit status 1 that the cases
    // expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

} // namespace

TEST(UlTabGen, DamagedTablesStopTheBuild)
{
    const std::string good = readfile(KVB_TEST_SOURCE_DIR "/../sysfuncs.tab");
    ASSERT_FALSE(good.empty());
    // Each case replaces one piece of the good table; reason is a part of the message expected for
    // it.
    const struct {
        const char *from, *to, *reason;
    } cases[] = {
        {"fct 1    0xFFFF d acos(", "fct 2    0xFFFF d acos(", "out of sequence"},
        {"d acos(d -1..1)", "d abs(d -1..1)", "function abs twice"},
        {"d acos(d -1..1)", "d acos(d 1..-1)", "empty range"},
        {"d acos(d -1..1)", "d acos(d >=-1,>0)", "two bounds on one side"},
        {"i abs(i)", "i abs(i 0.5..1)", "no integer"},
        {"i abs(i)", "i abs(s 0..1)", "needs an int or double"},
        {"i abs(i)", "i abs(q)", "bad type 'q'"},
        {"i abs(i)", "i abs(x(L_NOTHING))", "unknown index type"},
        {"i fprintf(i, s, ...)", "i fprintf(i, ..., s)", "must come last"},
        {"IDCODE i; TYP i;", "TYP i; IDCODE i;", "out of order"},
        {"of C_BUSTAP; of C_CONSEG; MAJCOORD d;", "of C_BUSTAP; MAJCOORD d; of C_CONSEG;",
         "unnamed members come first"},
        {"fct 0    0xFFFF i abs(i)\n", "", "out of sequence"},
    };
    TestDir dir;
    std::string err;
    // The unchanged table must pass first, or a failure below might not come from the damage.
    ASSERT_EQ(rungen(dir, good, &err), 0) << err;
    EXPECT_NE(readfile(dir.file("t.h")).find("UL_FCT_NAMES"), std::string::npos);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        std::string t = good;
        size_t at = t.find(c.from);
        // Stops when the table no longer holds the text to be damaged; such a case has to follow
        // the table.
        ASSERT_NE(at, std::string::npos);
        t.replace(at, strlen(c.from), c.to);
        // Removes the header left by the good run, so that one found afterwards can only come from
        // this run.
        remove(dir.file("t.h").c_str());
        EXPECT_EQ(rungen(dir, t, &err), 1);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("t.tab:"), std::string::npos) << err;
        FILE *f = fopen(dir.file("t.h").c_str(), "r");
        EXPECT_EQ(f, nullptr);
        if (f)
            fclose(f);
    }
}
