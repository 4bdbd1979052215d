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
