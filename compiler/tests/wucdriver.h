// Test fixture of the compiler's driver tests: the wuc program run in a
// scratch directory named after the test, with its output and exit status.
#ifndef COMPILER_TESTS_WUCDRIVER_H
#define COMPILER_TESTS_WUCDRIVER_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>

#include "base/fileacc.h"
#include "compiler/tests/wucdecode.h"

class WucDriver : public ::testing::Test {
protected:
    std::string dir;
    int status = 0;
    std::string out;
    void SetUp() override
    {
        const char *tmp = getenv("KVBTMP");
        dir = std::string(tmp ? tmp : "/tmp") + "/wucdrv_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
        put("a.wuc", "main() { printf(\"a\"); }\n");
        put("b.wuc", "main() { printf(\"b\"); }\n");
    }
    void TearDown() override
    {
        f_reset();
        if (!HasFailure())
            (void)system(("rm -rf '" + dir + "'").c_str());
    }
    void put(const std::string &name, const std::string &text)
    {
        FILE *f = fopen((dir + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    std::string get(const std::string &name)
    {
        FILE *f = fopen((dir + "/" + name).c_str(), "r");
        std::string s;
        if (!f)
            return "<none>";
        int c;
        while ((c = fgetc(f)) != EOF)
            s += static_cast<char>(c);
        fclose(f);
        return s;
    }
    // Runs a shell command line in the scratch directory; "wuc" names the
    // program unless the line brings its own.
    void wuc(const std::string &args, const std::string &prog = KVB_BIN_DIR "/wuc")
    {
        std::string cmd = "cd '" + dir + "' && " + prog + " " + args + " 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        out.clear();
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        int st = pclose(p);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1000;
    }
    bool has(const std::string &text) const
    {
        return out.find(text) != std::string::npos;
    }
    std::string elem(const char *name, int eclass = 1200)
    {
        f_reset();
        return wucdecode::decode((dir + "/t.ddb").c_str(), eclass, name);
    }
};

#endif
