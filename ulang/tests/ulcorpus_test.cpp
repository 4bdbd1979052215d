// The corpus: User Language programs under corpus/, each writing its
// results with fprintf to "out.txt" in its current directory, with the
// expected file beside it (name.ul, name.out). All are compiled by wuc into
// one setup file; each then runs in the test host (as the ulrun program
// does, in-process for speed) in a directory of its own, holding a copy of
// the setup file (programs that run others through ulsystem find them
// there) and, when the corpus has one, name.in as "in.txt". A program
// expected to stop with a run-time error has its error code in name.err.
// Programs that link libraries name them in name.lnk (wuc options); the
// libraries' sources are in corpus/lib/.
// Times are local times of TZ=UTC.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "ulang/testhost/ulrun.h"
#include "ulang/tests/ultesthost.h"
#include "ulang/ulint.h"
#include "ulang/ulstd.h"

namespace {

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/corpus";

std::vector<std::string> corpusnames()
{
    return ultest::corpusnames(corpusdir);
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
    ASSERT_EQ(ultest::corpuscompile(dir, corpusdir, "", &out), 0) << out;
    std::string setup = ultest::readfile(dir + "/kprefs.dat");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ultest::utcscope utc;
    // Each program runs twice: with the machine's fused sequences and with
    // its plain instructions only; both must write what is expected.
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        std::string expected = ultest::readfile(corpusdir + "/" + n + ".out");
        ASSERT_NE(expected, "<none>") << "no expected output";
        std::string err = ultest::readfile(corpusdir + "/" + n + ".err");
        for (int plain = 0; plain < 2; plain++) {
            SCOPED_TRACE(plain ? "plain" : "fused");
            std::string run = dir + "/" + n + (plain ? ".plain" : "");
            ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
            ultest::writefile(run + "/kprefs.dat", setup);
            if (exists(corpusdir + "/" + n + ".in"))
                ultest::writefile(run + "/in.txt", ultest::readfile(corpusdir + "/" + n + ".in"));
            ul_stdreset();
            int errstat = 0, pc = -1;
            ASSERT_EQ(chdir(run.c_str()), 0);
            uli_plaindecode = plain;
            int r = ulrun_prog("kprefs.dat", n.c_str(), 0, &errstat, &pc);
            uli_plaindecode = 0;
            f_reset();
            ASSERT_EQ(chdir(here), 0);
            if (err == "<none>") {
                EXPECT_EQ(r, 0) << "error " << errstat << " at " << pc;
            } else {
                EXPECT_EQ(r, -2);
                EXPECT_EQ(std::to_string(errstat), err.substr(0, err.find('\n')));
            }
            EXPECT_EQ(ultest::readfile(run + "/out.txt"), expected);
        }
    }
    ul_stdreset();
}
