// A scratch program directory holding a link to one command-line program,
// and runs of that program in it as a user types them.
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

struct ProgRun {
    std::string out;
    int status;
};

struct ProgDir : TestDir {
    std::string name;

    // Links the program at path into the directory under name.
    ProgDir(const char *path, const char *progname) : name(progname)
    {
        if (symlink(path, file(progname).c_str()) != 0)
            abort();
    }
    void write(const char *fname, const std::string &text) const
    {
        FILE *f = fopen(file(fname).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Runs "./<name> args" in the directory, standard error joined to the
    // output.
    ProgRun run(const std::string &args) const
    {
        std::string cmd = "cd '" + path + "' && ./" + name + " " + args + " 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ProgRun r{"", -1};
        if (!p)
            return r;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
};

// The output after a banner of bannerlen bytes and the notice line that
// follows it.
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
