// Test helpers around the suite's programs, shared by the tests of every
// folder: a scratch directory, shell commands and files in it, compiling a
// User Language source with the wuc program into a "kprefs.dat", the
// sources of a corpus folder, and running a program as a user does (in a
// directory, with its output and exit status).
//
// KVB_BIN_DIR (the program directory of the build) is defined by the build
// for every test program.
#ifndef TESTSUPPORT_PROGTEST_H
#define TESTSUPPORT_PROGTEST_H

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ultest {

// A fresh, empty directory under KVBTMP (or /tmp) named after tag.
inline std::string scratchdir(const std::string &tag)
{
    const char *tmp = getenv("KVBTMP");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/ulang_" + tag;
    std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        return "";
    return dir;
}

// Runs a shell command line in dir; *out receives standard output and
// standard error. Returns the exit status (-1000 when killed).
inline int shell(const std::string &dir, const std::string &cmdline, std::string *out)
{
    std::string cmd = "cd '" + dir + "' && " + cmdline + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return -1000;
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        s.append(buf, n);
    int st = pclose(p);
    if (out)
        *out = s;
    return WIFEXITED(st) ? static_cast<signed char>(WEXITSTATUS(st)) : -1000;
}

inline void writefile(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The whole file, or "<none>" when it cannot be read.
inline std::string readfile(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<none>";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// Compiles the source file (a path, absolute or relative to dir) into
// dir/kprefs.dat; the stored program is named after the file without its
// extension, in lower case. Extra options (such as "-O1") come first.
// Returns wuc's exit status (0 when compiled); *out gets its messages.
inline int compile(const std::string &dir, const std::string &src, std::string *out,
                   const std::string &opts = "")
{
    return shell(dir, std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat " + opts + " '" + src + "'",
                 out);
}

// The names (without ".ul") of the programs in a corpus folder, sorted.
inline std::vector<std::string> corpusnames(const std::string &corpusdir)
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

} // namespace ultest

// One run of a program: what it printed (standard output and error) and its
// exit status (-1 when it did not exit).
struct ProgRun {
    std::string out;
    int status;
};

// Runs "cd dir && program args" as a user does.
inline ProgRun runprogram(const std::string &dir, const char *program, const std::string &args)
{
    std::string cmd = "cd '" + dir + "' && " + program + " " + args + " 2>&1";
    ProgRun r{"", -1};
    FILE *p = popen(cmd.c_str(), "r");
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

#endif
