// Fixture of the interpreter tests: User Language sources compiled by the
// wuc program into a scratch "kprefs.dat" and run in-process; results come
// back through UL global variables (varset), which outlive the run.
#ifndef ULANG_TESTS_ULFIXTURE_H
#define ULANG_TESTS_ULFIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

#include "base/fileacc.h"
#include "ulang/tests/ultesthost.h"
#include "ulang/ulfct.h"

class UlProgTest : public ::testing::Test {
protected:
    std::string dir, db;
    void SetUp() override
    {
        dir = ultest::scratchdir(std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(dir.empty());
        db = dir + "/kprefs.dat";
        uli_reset(ULI_CALLER_TEST);
    }
    void TearDown() override
    {
        uli_reset(ULI_CALLER_TEST);
        uli_setbudget(0);
        f_reset();
        if (!HasFailure())
            ultest::shell(dir, "rm -rf '" + dir + "'", nullptr);
    }
    // Compiles the source text as program `name`; the test fails with the
    // compiler's messages when it does not compile.
    void compile(const std::string &name, const std::string &text, const std::string &opts = "")
    {
        ultest::writefile(dir + "/" + name + ".ul", text);
        std::string out;
        int st = ultest::compile(dir, name + ".ul", &out, opts);
        ASSERT_EQ(st, 0) << out;
    }
    // Loads and runs program name: 0, or uli_errstat of the failure.
    int run(const std::string &name)
    {
        if (uli_progload(db.c_str(), name.c_str()) < 0) {
            int e = uli_errstat;
            uli_progunload(name.c_str());
            return e;
        }
        int r = uli_progrun(name.c_str()) < 0 ? uli_errstat : 0;
        uli_progunload(name.c_str());
        return r;
    }
    // Compiles and runs main() { body } with the declarations before it.
    int runmain(const std::string &decls, const std::string &body, const std::string &opts = "")
    {
        compile("t", decls + "\nmain()\n{\n" + body + "\n}\n", opts);
        if (HasFatalFailure())
            return -1000;
        return run("t");
    }
public:
    // A UL global variable as "i:5", "d:1.5", "c:x", "s:text" or "none".
    static std::string var(const char *name)
    {
        ul_value v = {0.0, nullptr, 0, 0, UL_TVOID};
        if (ul_varget(name, &v) < 0)
            return "none";
        std::string s;
        char b[64];
        switch (v.type) {
        case UL_TINT:
            snprintf(b, sizeof b, "i:%d", v.i);
            s = b;
            break;
        case UL_TDBL:
            snprintf(b, sizeof b, "d:%.17g", v.d);
            s = b;
            break;
        case UL_TCHR:
            s = std::string("c:") + uli_strget(&v);
            break;
        default:
            s = std::string("s:") + uli_strget(&v);
        }
        uli_freevalue(&v);
        return s;
    }
};

#endif
