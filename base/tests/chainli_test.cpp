// Program switching end to end: a test program checks its start arguments
// and replaces itself by a second one, which prints what it received.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "base/chainli.h"

namespace {

// status is the exit code, or -1 when the program did not exit normally; out is its standard
// output.
struct ProgRun {
    int status;
    std::string out;
};

// Runs a program of the program directory with the arguments, the
// environment variable CHAINTEST_NEXT set to next (unless empty).
ProgRun run(const std::vector<std::string> &args, const std::string &next = "")
{
    // Single quotes keep the shell from expanding the stars in the start words. No argument may
    // therefore contain a single quote itself.
    std::string cmd = next.empty() ? "" : "CHAINTEST_NEXT='" + next + "' ";
    for (const auto &a : args)
        cmd += "'" + a + "' ";
    cmd += "2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    ProgRun r{-1, ""};
    char buf[512];
    size_t n;
    // Reading to the end before pclose lets the program finish writing even when its output
    // exceeds the pipe's capacity.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The closing slash matters: programs get this string as an argument, and the expected output
// repeats it.
const std::string bindir = std::string(KVB_TESTBIN_DIR) + "/";
const std::string first = bindir + "chain_first";

// The second program's output shows the changed start word, while "%pdir%elem" arrives unaltered.
TEST(Chain, SwitchesWithTheProgramDirectory)
{
    ProgRun r = run({first, "*runct1*", bindir, "proj.ddb", "%pdir%elem"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "chain_second\n*runct2*\n" + bindir + "\nproj.ddb\n%pdir%elem\n");

    r = run({first, "*runct1*", bindir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "chain_second\n*runct2*\n" + bindir + "\n");
}

TEST(Chain, AMissingModuleIsNotANormalEnd)
{
    ProgRun r = run({first, "*runct1*", bindir}, "no_such_module");
    EXPECT_EQ(r.status, CH_EXECFAILED);
}

TEST(Chain, BadStartArgumentsAreRefused)
{
    // In turn: no arguments, no directory, another start word, the right word in capitals, and one
    // argument too many.
    const std::vector<std::vector<std::string>> cases = {
        {first},
        {first, "*runct1*"},
        {first, "*runct2*", bindir},
        {first, "*RUNCT1*", bindir},
        {first, "*runct1*", bindir, "a", "b", "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size());
        ProgRun r = run(c);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "Ungueltiger Aufruf!\n");
    }
}

// Works on the module's state within the test process, hence ch_reset at both ends.
TEST(Chain, PreparedLists)
{
    ch_reset();
    strcpy(vs_progdir, "/opt/kvb/");
    // Only an argument that is exactly "%pdir%" becomes the program directory; with text before or
    // after, it stays.
    const char *args[] = {"vog", "*runvog*", "%pdir%", "x%pdir%", "%pdir%/", nullptr};
    ch_prepmod("vog", args);
    EXPECT_STREQ(ch_preppath(), "/opt/kvb/vog");
    const char *const *a = ch_prepargs();
    EXPECT_STREQ(a[2], "/opt/kvb/");
    EXPECT_STREQ(a[3], "x%pdir%");
    EXPECT_STREQ(a[4], "%pdir%/");
    EXPECT_EQ(a[5], nullptr);

    ch_setprojfn("board.ddb");
    ch_prepshell();
    // The list is fetched again after each preparation, as ch_prepshell sets up a new one.
    a = ch_prepargs();
    EXPECT_STREQ(ch_preppath(), "/opt/kvb/shell");
    EXPECT_STREQ(a[0], "shell");
    EXPECT_STREQ(a[1], "*runsh*");
    EXPECT_STREQ(a[2], "/opt/kvb/");
    EXPECT_STREQ(a[3], "board.ddb");
    EXPECT_EQ(a[4], nullptr);

    // With an empty project name the list ends right after the directory.
    ch_setprojfn("");
    ch_prepshell();
    EXPECT_EQ(ch_prepargs()[3], nullptr);
    ch_reset();
}

}  // namespace
