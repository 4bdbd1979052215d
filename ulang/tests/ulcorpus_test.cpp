// The corpus: User Language programs under corpus/, each writing its
// results with fprintf to "out.txt" in its current directory, with the
// expected file beside it (name.ul, name.out). All are compiled by wuc into
// one setup file; each then runs with ulrun in a directory of its own,
// holding a copy of the setup file (programs that run others through
// ulsystem find them there) and, when the corpus has one, name.in as
// "in.txt". A program expected to stop with a run-time error has its
// error code in name.err. Times are local times of TZ=UTC.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ulang/tests/ultesthost.h"

namespace {

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/corpus";

std::vector<std::string> corpusnames()
{
    std::vector<std::string> names;
    DIR *d = opendir(corpusdir.c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 3 && n.compare(n.size() - 3, 3, ".ul") == 0)
            names.push_back(n.substr(0, n.size() - 3));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string &path)
{
    return ultest::readfile(path) != "<none>";
}

} // namespace

TEST(UlCorpus, EveryProgramCompilesAndWritesItsExpectedOutput)
{
    std::vector<std::string> names = corpusnames();
    ASSERT_FALSE(names.empty());
    std::string dir = ultest::scratchdir("corpus");
    ASSERT_FALSE(dir.empty());
    std::string out;
    int st = ultest::shell(dir,
                           std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat '" + corpusdir +
                               "/*.ul' -I '" + corpusdir + "'",
                           &out);
    ASSERT_EQ(st, 0) << out;
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        std::string expected = ultest::readfile(corpusdir + "/" + n + ".out");
        ASSERT_NE(expected, "<none>") << "no expected output";
        std::string run = dir + "/" + n;
        ASSERT_EQ(ultest::shell(dir, "mkdir '" + n + "' && cp kprefs.dat '" + n + "/'", nullptr), 0);
        if (exists(corpusdir + "/" + n + ".in"))
            ultest::writefile(run + "/in.txt", ultest::readfile(corpusdir + "/" + n + ".in"));
        std::string err = ultest::readfile(corpusdir + "/" + n + ".err");
        st = ultest::shell(run, "TZ=UTC " + std::string(KVB_TESTBIN_DIR) + "/ulrun kprefs.dat '" + n + "'",
                           &out);
        if (err == "<none>") {
            EXPECT_EQ(st, 0) << out;
        } else {
            EXPECT_EQ(st, 2) << out;
            std::string code = err.substr(0, err.find('\n'));
            EXPECT_NE(out.find("run error " + code + " "), std::string::npos) << out;
        }
        EXPECT_EQ(ultest::readfile(run + "/out.txt"), expected);
    }
}
