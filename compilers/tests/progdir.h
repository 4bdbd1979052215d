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

#include "base/tests/testdir.h"

struct ProgRun {
    std::string out;
    int status;
};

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
        std::string cmd = "cd '" + (dir.empty() ? path : dir) + "' && " + prefix + "/" + name +
                          " " + args + " 2>&1";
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

// The output after a banner of bannerlen characters and the notice line
// that follows it.
inline std::string progtail(const std::string &out, size_t bannerlen)
{
    size_t at = out.find("\n\n", bannerlen);
    return at == std::string::npos ? out : out.substr(at + 2);
}

#endif
