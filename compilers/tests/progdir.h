// Test helpers for the command-line programs as a user runs them: a scratch
// program directory holding a link to the program, files written into it,
// and runs whose output and exit status are kept.
#ifndef COMPILERS_TESTS_PROGDIR_H
#define COMPILERS_TESTS_PROGDIR_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "compilers/tests/progrun.h"


// A program directory holding (a link to) the program at `program` under
// the name `name`.
struct ProgDir : TestDir {
    std::string name;
    ProgDir(const char *program, const char *progname) : name(progname)
    {
        if (symlink(program, file(progname).c_str()) != 0)
            abort();
    }
    void write(const char *fname, const std::string &text) const
    {
        FILE *f = fopen(file(fname).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Runs "cd dir && prefix/name args" (prefix "." by default: the
    // program directory is the current one).
    ProgRun run(const std::string &args, const std::string &dir = "",
                const std::string &prefix = ".") const
    {
        return runprogram(dir.empty() ? path : dir, (prefix + "/" + name).c_str(), args);
    }
};

// The output after a banner of bannerlen characters and the notice line
// that follows it.
inline std::string progtail(const std::string &out, size_t bannerlen)
{
    size_t at = out.find("\n\n", bannerlen);
    return at == std::string::npos ? out : out.substr(at + 2);
}

// One run of a table: the arguments, the output expected after the banner
// and the notice line, and the exit status.
struct ProgCase {
    const char *what;
    std::string args, tail;
    int status;
};

// Runs each case in d in turn; every output must open with banner.
inline void progcases(const ProgDir &d, const std::string &banner,
                      const std::vector<ProgCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgRun r = d.run(c.args);
        EXPECT_EQ(r.out.compare(0, banner.size(), banner), 0) << r.out;
        EXPECT_EQ(progtail(r.out, banner.size()), c.tail);
        EXPECT_EQ(r.status, c.status);
    }
}

#endif
