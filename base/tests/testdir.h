// A fresh temporary directory per test, removed with everything in it.
#ifndef BASE_TESTS_TESTDIR_H
#define BASE_TESTS_TESTDIR_H

#include <stdio.h>
#include <stdlib.h>
#include <string>

// Makes a uniquely named directory under KVBTMP, or under /tmp if that is unset or empty, and
// aborts if it cannot. The destructor deletes by path, so an object must not be copied: the first
// copy destroyed would take the directory from the other.
struct TestDir {
    std::string path;
    TestDir()
    {
        const char *t = getenv("KVBTMP");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/kvbtest.XXXXXX";
        char buf[512];
        snprintf(buf, sizeof buf, "%s", tmpl.c_str());
        if (!mkdtemp(buf))
            abort();
        path = buf;
    }
    ~TestDir()
    {
        std::string cmd = "rm -rf '" + path + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "cannot remove %s\n", path.c_str());
    }
    std::string file(const char *name) const { return path + "/" + name; }
    void touch(const char *name) const
    {
        FILE *f = fopen(file(name).c_str(), "w");
        if (f)
            fclose(f);
    }
};

#endif
