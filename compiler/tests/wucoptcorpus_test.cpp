// Every program of the interpreter's corpus compiled with and without the
// optimiser and run by the test host: both write the same. A program that
// only the optimised compile rejects must be one that stops with a run-time
// error anyway (a division by a zero that propagation made visible). Skipped
// where the interpreter's test host is not part of the build.
#include <gtest/gtest.h>

#if __has_include("ulang/tests/ultesthost.h")
#include "ulang/tests/ultesthost.h"
#define WUC_HAVE_TESTHOST 1
#endif

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef WUC_HAVE_TESTHOST
namespace {

const std::string corpusdir = std::string(KVB_TEST_SOURCE_DIR) + "/../../ulang/tests/corpus";

std::vector<std::string> corpusnames()
{
    return ultest::corpusnames(corpusdir);
}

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

// The run-time error code in the test host's report ("run error N ..."), or "".
std::string errorcode(const std::string &report)
{
    size_t p = report.find("run error ");
    return p == std::string::npos ? "" : report.substr(p, report.find(' ', p + 10) - p);
}

} // namespace
#endif

TEST(WucOptCorpus, OptimisedProgramsWriteWhatTheOthersWrite)
{
#ifndef WUC_HAVE_TESTHOST
    GTEST_SKIP() << "the interpreter's test host is not built";
#else
    if (access((std::string(KVB_TESTBIN_DIR) + "/ulrun").c_str(), X_OK) != 0)
        GTEST_SKIP() << "no ulrun";
    std::vector<std::string> names = corpusnames();
    ASSERT_FALSE(names.empty());
    std::string dir = ultest::scratchdir("optcorpus");
    ASSERT_FALSE(dir.empty());
    std::string wuc = std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat ";
    std::string all = " '" + corpusdir + "/*.ul' -I '" + corpusdir + "'", out;
    ASSERT_EQ(ultest::shell(dir, "mkdir O0 O1", nullptr), 0);
    ASSERT_EQ(ultest::shell(dir + "/O0", wuc + all, &out), 0) << out;
    ultest::shell(dir + "/O1", wuc + "-O" + all, &out);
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
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        std::string written[2], report[2];
        int status[2];
        for (int level = 0; level < 2; level++) {
            std::string run = dir + (level ? "/O1/" : "/O0/") + n;
            ASSERT_EQ(ultest::shell(dir, "mkdir '" + run + "' && cp '" + run + "/../kprefs.dat' '" +
                                             run + "/'",
                                    nullptr),
                      0);
            std::string in = ultest::readfile(corpusdir + "/" + n + ".in");
            if (in != "<none>")
                ultest::writefile(run + "/in.txt", in);
            status[level] = ultest::shell(run, "TZ=UTC " + std::string(KVB_TESTBIN_DIR) +
                                                   "/ulrun kprefs.dat '" + n + "'",
                                          &report[level]);
            written[level] = ultest::readfile(run + "/out.txt");
        }
        EXPECT_EQ(status[1], status[0]) << report[1];
        EXPECT_EQ(errorcode(report[1]), errorcode(report[0]));
        EXPECT_EQ(written[1], written[0]);
    }
#endif
}
