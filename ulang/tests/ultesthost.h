// Test helpers around the compiler and the test host: a scratch directory,
// compiling a User Language source with the wuc program into the
// directory's "kprefs.dat", running a stored program with the ulrun program
// there, and reading a file the program wrote. For tests in ulang/tests/.
#ifndef ULANG_TESTS_ULTESTHOST_H
#define ULANG_TESTS_ULTESTHOST_H

#include <stdio.h>
#include <stdlib.h>
#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>
#include <sys/wait.h>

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

// Runs stored program name of dir/kprefs.dat with the ulrun program in dir
// (the program's current directory). Returns ulrun's exit status: 0 ran to
// the end, 1 not loaded, 2 stopped by an error (*out holds its report).
inline int run(const std::string &dir, const std::string &name, std::string *out,
               const std::string &opts = "")
{
    return shell(dir, std::string(KVB_TESTBIN_DIR) + "/ulrun " + opts + " kprefs.dat '" + name + "'",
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

// Compiles a corpus folder into dir/kprefs.dat, with opt ("" or "-O") on
// every run: first the libraries of its lib/ folder in name order, each as
// the library of its file name and with the wuc options of the .lnk file
// beside it (the libraries it links itself); then every program without a
// .lnk file in one run; then each program with one in a run of its own
// with those options. Returns the first non-zero exit status (0 when all
// compiled); *out gets every run's messages in order.
inline int corpuscompile(const std::string &dir, const std::string &corpusdir,
                         const std::string &opt, std::string *out)
{
    const std::string wuc = std::string(KVB_BIN_DIR) + "/wuc -ulp kprefs.dat " + opt + " ";
    const std::string inc = " -I '" + corpusdir + "'";
    auto options = [](const std::string &lnk) {
        std::string o = readfile(lnk);
        if (o == "<none>")
            return std::string();
        while (!o.empty() && (o.back() == '\n' || o.back() == ' '))
            o.pop_back();
        return " " + o;
    };
    int status = 0;
    std::string all, o;
    auto step = [&](const std::string &args) {
        int st = shell(dir, wuc + args, &o);
        all += o;
        if (st != 0 && status == 0)
            status = st;
    };
    for (const std::string &l : corpusnames(corpusdir + "/lib"))
        step("'" + corpusdir + "/lib/" + l + ".ul' -cl " + l +
             options(corpusdir + "/lib/" + l + ".lnk") + inc);
    std::string plain;
    std::vector<std::string> linked;
    for (const std::string &n : corpusnames(corpusdir)) {
        if (readfile(corpusdir + "/" + n + ".lnk") != "<none>")
            linked.push_back(n);
        else
            plain += " '" + corpusdir + "/" + n + ".ul'";
    }
    step(plain + inc);
    for (const std::string &n : linked)
        step("'" + corpusdir + "/" + n + ".ul'" + options(corpusdir + "/" + n + ".lnk") + inc);
    if (out)
        *out = all;
    return status;
}

// Local time is UTC while the object lives (programs that print times run
// in-process); the earlier zone comes back at its end.
struct utcscope {
    std::string old;
    bool had;
    utcscope()
    {
        const char *tz = getenv("TZ");
        had = tz != nullptr;
        old = tz ? tz : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~utcscope()
    {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};

} // namespace ultest

#endif
