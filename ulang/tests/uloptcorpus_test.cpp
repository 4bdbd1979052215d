// Every program of the interpreter's corpus compiled with and without the
// optimiser and run by the test host: both write the same, the optimised
// one also on the machine's plain instructions. A program that
// only the optimised compile rejects must be one that stops with a run-time
// error anyway (a division by a zero that propagation made visible). The
// programs run in-process, as in the corpus test.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fileacc.h"
#include "ulang/testhost/ulrun.h"
#include "ulang/tests/ultesthost.h"
#include "ulang/ulint.h"
#include "ulang/ulstd.h"

namespace {

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/corpus";

// The sources whose compile reported an error, with the first error line:
// the compiler's report holds one block per source, each opened by the line
// "Quellcodedatei "<path>" wird kompiliert...".
std::vector<std::pair<std::string, std::string>> rejected(const std::string &log)
{
    const std::string mark = "\" wird kompiliert";
    std::vector<size_t> starts;
    for (size_t p = 0; (p = log.find(mark, p)) != std::string::npos; p += mark.size()) {
        size_t line = log.rfind('\n', p);
        starts.push_back(line == std::string::npos ? 0 : line + 1);
    }
    std::vector<std::pair<std::string, std::string>> r;
    for (size_t i = 0; i < starts.size(); i++) {
        size_t end = i + 1 < starts.size() ? starts[i + 1] : log.size();
        std::string block = log.substr(starts[i], end - starts[i]);
        size_t e = block.find("FEHLER");
        if (e == std::string::npos)
            continue;
        size_t q = block.find('"'), m = block.find(mark);
        std::string path = block.substr(q + 1, m - q - 1);
        std::string name = path.substr(path.rfind('/') + 1);
        r.push_back({name.substr(0, name.rfind('.')), block.substr(e, block.find('\n', e) - e)});
    }
    return r;
}

} // namespace

TEST(WucOptCorpus, OptimisedProgramsWriteWhatTheOthersWrite)
{
    std::vector<std::string> names = ultest::corpusnames(corpusdir);
    ASSERT_FALSE(names.empty());
    std::string dir = ultest::scratchdir("optcorpus");
    ASSERT_FALSE(dir.empty());
    std::string wuc = std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat ", out;
    ASSERT_EQ(ultest::shell(dir, "mkdir O0 O1", nullptr), 0);
    ASSERT_EQ(ultest::corpuscompile(dir + "/O0", corpusdir, "", &out), 0) << out;
    ultest::corpuscompile(dir + "/O1", corpusdir, "-O", &out);
    for (const auto &r : rejected(out)) {
        SCOPED_TRACE(r.first);
        EXPECT_NE(r.second.find("Division durch Null"), std::string::npos) << r.second;
        EXPECT_NE(ultest::readfile(corpusdir + "/" + r.first + ".err"), "<none>")
            << "rejected, but runs without error";
        // Programs run others: the rejected ones stand in unoptimised.
        std::string o;
        EXPECT_EQ(ultest::shell(dir + "/O1", wuc + "'" + corpusdir + "/" + r.first + ".ul' -I '" +
                                                 corpusdir + "'",
                                &o),
                  0)
            << o;
    }
    std::string setup[2] = {ultest::readfile(dir + "/O0/kprefs.dat"),
                            ultest::readfile(dir + "/O1/kprefs.dat")};
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ultest::utcscope utc;
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        // Runs: unoptimised, optimised, and optimised on the machine's
        // plain instructions (no fused sequences).
        std::string written[3];
        int result[3], errstat[3];
        for (int level = 0; level < 3; level++) {
            std::string run = dir + (level ? "/O1/" : "/O0/") + n + (level == 2 ? ".plain" : "");
            ASSERT_EQ(mkdir(run.c_str(), 0755), 0);
            ultest::writefile(run + "/kprefs.dat", setup[level ? 1 : 0]);
            std::string in = ultest::readfile(corpusdir + "/" + n + ".in");
            if (in != "<none>")
                ultest::writefile(run + "/in.txt", in);
            ul_stdreset();
            int pc = -1;
            errstat[level] = 0;
            ASSERT_EQ(chdir(run.c_str()), 0);
            uli_plaindecode = level == 2;
            result[level] = ulrun_prog("kprefs.dat", n.c_str(), 0, &errstat[level], &pc);
            uli_plaindecode = 0;
            f_reset();
            ASSERT_EQ(chdir(here), 0);
            written[level] = ultest::readfile(run + "/out.txt");
        }
        EXPECT_EQ(result[1], result[0]);
        EXPECT_EQ(errstat[1], errstat[0]);
        EXPECT_EQ(written[1], written[0]);
        EXPECT_EQ(result[2], result[0]);
        EXPECT_EQ(errstat[2], errstat[0]);
        EXPECT_EQ(written[2], written[0]);
    }
    ul_stdreset();
}
