// The headless test host as the corpus tests use it: a source compiled by
// wuc into a scratch "kprefs.dat" and run by the ulrun program, which
// reports how the run ended.
#include <gtest/gtest.h>

#include "base/fileacc.h"
#include "ulang/testhost/ulrun.h"
#include "ulang/tests/ultesthost.h"
#include "ulang/ulfct.h"

TEST(UlRun, ExitStatusAndReport)
{
    std::string dir = ultest::scratchdir("ulrun");
    ASSERT_FALSE(dir.empty());
    ultest::writefile(dir + "/Good.ul", "main() { int a; a = 1; }\n");
    ultest::writefile(dir + "/bad.ul", "main() { int a, z; z = 0; a = 1 / z; }\n");
    ultest::writefile(dir + "/vog.ul", "main() { vog_setmincon(1); }\n");
    std::string out;
    ASSERT_EQ(ultest::compile(dir, "Good.ul", &out), 0) << out;
    ASSERT_EQ(ultest::compile(dir, "bad.ul", &out), 0) << out;
    ASSERT_EQ(ultest::compile(dir, "vog.ul", &out), 0) << out;

    EXPECT_EQ(ultest::run(dir, "good", &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(ultest::run(dir, "bad", &out), 2);
    EXPECT_NE(out.find("ulrun: bad: run error 8 at "), std::string::npos) << out;
    EXPECT_EQ(ultest::run(dir, "none", &out), 1);
    EXPECT_EQ(out, "ulrun: none: load error 3\n");
    // The test host is no layout editor, unless told to be one.
    EXPECT_EQ(ultest::run(dir, "vog", &out), 1);
    EXPECT_EQ(out, "ulrun: vog: load error 5\n");
    EXPECT_EQ(ultest::run(dir, "vog", &out, "-c 64"), 2);
    EXPECT_NE(out.find("run error 10"), std::string::npos) << out;

    int err = -5, pc = -5;
    EXPECT_EQ(ulrun_prog((dir + "/kprefs.dat").c_str(), "bad", 0, &err, &pc), -2);
    EXPECT_EQ(err, 8);
    EXPECT_GT(pc, 0);
    EXPECT_EQ(ulrun_prog((dir + "/kprefs.dat").c_str(), "good", 0, &err, &pc), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(pc, -1);
    EXPECT_EQ(progn, 0);
    f_reset();
    if (!::testing::Test::HasFailure())
        ultest::shell(dir, "rm -rf '" + dir + "'", nullptr);
}
