// Test fixture of the compiler tests: one job compiled from a text, with
// its messages caught in a log file and its code dumped.
#ifndef COMPILER_TESTS_WUCJOB_H
#define COMPILER_TESTS_WUCJOB_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

#include "base/memalloc.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

using namespace compiler;

class WucJob : public ::testing::Test {
protected:
    FILE *log = nullptr;
    wuc_prog *pp = nullptr;
    int status = 0;
    void SetUp() override
    {
        wuc_parseinit();
        log = tmpfile();
        ASSERT_NE(log, nullptr);
        wuclogfile = log;
        warnlevel = 4;
    }
    void TearDown() override
    {
        wuc_deljob(pp);
        if (wuclogfile)
            fclose(wuclogfile);
        wuclogfile = nullptr;
        s_reset();
    }
    // A fresh log and message state.
    void fresh()
    {
        if (log)
            fclose(log);
        wuc_msginit();
        warnlevel = 4;
        log = tmpfile();
        ASSERT_NE(log, nullptr);
        wuclogfile = log;
    }
    void compile(const char *text)
    {
        wuc_deljob(pp);
        pp = wuc_compiletext("t.ul", text, &status);
        ASSERT_NE(pp, nullptr);
    }
    std::string logged()
    {
        fflush(log);
        std::string s;
        rewind(log);
        int c;
        while ((c = fgetc(log)) != EOF)
            s += static_cast<char>(c);
        return s;
    }
    // The first message line starts as message msg does at that line.
    static std::string expect(const char *level, int msg, int line)
    {
        std::string t = wuc_msgtext(msg);
        t = t.substr(0, t.find('%'));
        char pre[64];
        snprintf(pre, sizeof pre, "(t.ul/L%05d) %s: ", line, level);
        return pre + t;
    }
    std::string firstline()
    {
        std::string s = logged();
        return s.substr(0, s.find('\n'));
    }
    std::string dump()
    {
        char *t = wuc_codedump(pp);
        std::string s = t ? t : "";
        m_free(t);
        return s;
    }
};

#endif
