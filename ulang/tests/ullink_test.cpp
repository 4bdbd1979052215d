// Libraries end to end: libraries compiled by wuc, linked statically or
// dynamically into programs, and the programs run by ulrun; a library
// compiled again makes the programs and libraries built against the older
// one fail at link time and at load time.
#include <gtest/gtest.h>

#include <string>

#include "ulang/tests/ultesthost.h"

namespace {

// Library a keeps a counter set through a function (the initialisers of a
// dynamically linked library do not run), b links a dynamically.
const char *const srcA =
    "int acount;\n"
    "struct pair { int n; string s; };\n"
    "static string fmt(int n) { string s; sprintf(s, \"A%d/%.1f\", n, n * 0.5); return s; }\n"
    "string aname(int n) { return fmt(n); }\n"
    "void aset(int n) { acount = n; }\n";
const char *const srcB =
    "int bval(int x) { aset(x); return x * acount + 1; }\n"
    "string bname() { return aname(bval(2)); }\n";
const char *const srcOut = "void out(string s) { int fh = fopen(\"out.txt\", 2); "
                           "fprintf(fh, \"%s\\n\", s); fclose(fh); }\n";

class UlLink : public ::testing::Test {
protected:
    std::string dir, out;
    void SetUp() override
    {
        dir = ultest::scratchdir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(dir.empty());
        ultest::writefile(dir + "/a.ul", srcA);
        ultest::writefile(dir + "/b.ul", srcB);
        ultest::writefile(dir + "/p.ul", std::string(srcOut) +
                                             "void main() { string s; sprintf(s, \"%s %d\", "
                                             "bname(), acount); out(s); }\n");
        ultest::writefile(dir + "/q.ul", std::string(srcOut) +
                                             "void main() { string s; aset(3); sprintf(s, \"%s %d\", "
                                             "aname(7), acount); out(s); }\n");
        ultest::writefile(dir + "/r.ul", std::string(srcOut) +
                                             "void main() { out(bname()); }\n");
    }
    void TearDown() override
    {
        if (!HasFailure())
            ultest::shell(dir, "rm -rf '" + dir + "'", nullptr);
    }
    int wuc(const std::string &args)
    {
        return ultest::shell(dir, std::string(KVB_BIN_DIR) + "/wuc " + args, &out);
    }
    // Runs the program; its output file, or the ulrun report after a failure.
    std::string run(const std::string &name)
    {
        ultest::shell(dir, "rm -f out.txt", nullptr);
        std::string report;
        if (ultest::run(dir, name, &report) != 0)
            return report;
        return ultest::readfile(dir + "/out.txt");
    }
};

TEST_F(UlLink, StaticAndDynamicLibrariesRun)
{
    for (const char *opt : {"", "-O"}) {
        SCOPED_TRACE(opt);
        std::string o = opt;
        ASSERT_EQ(wuc("a.ul -ulp kprefs.dat -cl a " + o), 0) << out;
        ASSERT_EQ(wuc("b.ul -ulp kprefs.dat -dll a -cl b " + o), 0) << out;
        ASSERT_EQ(wuc("p.ul -ulp kprefs.dat -dll b " + o), 0) << out;
        ASSERT_EQ(wuc("q.ul -ulp kprefs.dat -lib a " + o), 0) << out;
        // A statically linked library that links another dynamically.
        ASSERT_EQ(wuc("r.ul -ulp kprefs.dat -lib b " + o), 0) << out;
        EXPECT_EQ(run("p"), "A5/2.5 2\n");
        EXPECT_EQ(run("q"), "A7/3.5 3\n");
        EXPECT_EQ(run("r"), "A5/2.5\n");
    }
}

TEST_F(UlLink, ChangedLibraryIsRefused)
{
    ASSERT_EQ(wuc("a.ul -ulp kprefs.dat -cl a -O"), 0) << out;
    ASSERT_EQ(wuc("b.ul -ulp kprefs.dat -dll a -cl b -O"), 0) << out;
    ASSERT_EQ(wuc("p.ul -ulp kprefs.dat -dll b -O"), 0) << out;
    ASSERT_EQ(wuc("q.ul -ulp kprefs.dat -lib a -O"), 0) << out;
    ultest::writefile(dir + "/a.ul", std::string(srcA) + "int extra() { return 1; }\n");
    ASSERT_EQ(wuc("a.ul -ulp kprefs.dat -cl a -O"), 0) << out;

    // b still names the older a.
    EXPECT_NE(wuc("p.ul -ulp kprefs.dat -dll b -O"), 0);
    EXPECT_NE(out.find("FEHLER  : User Language Library 'b' Version inkompatibel!"),
              std::string::npos) << out;
    EXPECT_EQ(run("p"), "ulrun: p: load error 4\n");
    // A statically linked copy does not depend on the stored library.
    EXPECT_EQ(run("q"), "A7/3.5 3\n");
    // Rebuilt against the new a, everything runs again.
    ASSERT_EQ(wuc("b.ul -ulp kprefs.dat -dll a -cl b -O"), 0) << out;
    ASSERT_EQ(wuc("p.ul -ulp kprefs.dat -dll b -O"), 0) << out;
    EXPECT_EQ(run("p"), "A5/2.5 2\n");
}

// The interpreter looks for dynamically linked libraries in the program's
// own file.
TEST_F(UlLink, LibraryFileOtherThanProgramFile)
{
    ASSERT_EQ(wuc("a.ul -ulp libs.dat -cl a -O"), 0) << out;
    ASSERT_EQ(wuc("q.ul -ulp kprefs.dat -ull libs.dat -lib a -w1"), 0) << out;
    EXPECT_EQ(out.find("WARNUNG"), std::string::npos) << out;
    ASSERT_EQ(wuc("b.ul -ull libs.dat -dll a -cl b -O"), 0) << out;
    ASSERT_EQ(wuc("p.ul -ulp kprefs.dat -ull libs.dat -dll b -w1"), 0) << out;
    EXPECT_NE(out.find("WARNUNG : DLL 'b' wird in der Programmdatei gesucht!"), std::string::npos)
        << out;
    EXPECT_EQ(run("q"), "A7/3.5 3\n");
    EXPECT_EQ(run("p"), "ulrun: p: load error 4\n");
}

} // namespace
