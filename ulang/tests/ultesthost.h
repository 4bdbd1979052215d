// Test helpers around the test host: running a stored program with the
// ulrun program in a scratch directory, and local time pinned to UTC. The
// scratch directory, compiling and the file helpers are the suite's shared
// ones (testsupport/progtest.h). For tests in ulang/tests/.
#ifndef ULANG_TESTS_ULTESTHOST_H
#define ULANG_TESTS_ULTESTHOST_H

#include <stdlib.h>
#include <time.h>

#include <string>

#include "testsupport/progtest.h"

namespace ultest {

// Runs stored program name of dir/kprefs.dat with the ulrun program in dir
// (the program's current directory). Returns ulrun's exit status: 0 ran to
// the end, 1 not loaded, 2 stopped by an error (*out holds its report).
inline int run(const std::string &dir, const std::string &name, std::string *out,
               const std::string &opts = "")
{
    return shell(dir, std::string(KVB_TESTBIN_DIR) + "/ulrun " + opts + " kprefs.dat '" + name + "'",
                 out);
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
