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
#include "compiler/wucalu.h"
#include "compiler/wuccode.h"
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"
#include "compiler/wucwrite.h"

using namespace compiler;

// A row gives cells (the code as "opcode operand; ..." without addresses),
// or folded (the value of macro N, written t:value with t one of i d c s;
// a string shows its run-time characters),
// or both empty for a source that only reports. msg and line name its first
// message: an error when the source fails, a warning when it compiles; 0
// means no message at all. optim compiles with optimisation: 1 the code
// generation of level 1 alone, 2 also the optimiser (all that "-O" does).
struct GoldenCase {
    const char *src;
    const char *cells;
    const char *folded;
    int msg, line;
    int optim;
};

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
    // A fresh log and a new empty job of that kind, compiled at optimisation
    // level optim.
    void startjob(int kind, int optim)
    {
        fresh();
        wuc_parseinit();
        wuclogfile = log;
        warnlevel = 4;
        wuc_deljob(pp);
        pp = wuc_newprog(kind, "t.ul");
        ASSERT_NE(pp, nullptr);
        optimlevel = optim;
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
    // The dump without addresses, one instruction per "; "-separated item.
    std::string cells()
    {
        std::string d = dump(), out;
        size_t p = 0;
        while (p < d.size()) {
            size_t e = d.find('\n', p);
            std::string line = d.substr(p + 6, e - p - 6);
            out += out.empty() ? line : "; " + line;
            p = e + 1;
        }
        return out;
    }
    std::string macro(const char *name)
    {
        int i = wuc_findmacro(name, nullptr);
        if (i < 0)
            return "none";
        const expr_operand &v = pp->macrol[i]->val;
        char b[2100];
        switch (v.kind) {
        case WUC_KINT:
            snprintf(b, sizeof b, "i:%d", v.ival);
            break;
        case WUC_KDBL:
            snprintf(b, sizeof b, "d:%.17g", v.dval);
            break;
        case WUC_KCHR:
            snprintf(b, sizeof b, "c:%d", v.cval);
            break;
        case WUC_KSTR: {
            // The characters the program sees; the text stays as written.
            char *run = wuc_strrun(v.sval);
            snprintf(b, sizeof b, "s:%s", run ? run : "");
            m_free(run);
            break;
        }
        default:
            snprintf(b, sizeof b, "kind %d", v.kind);
            break;
        }
        return b;
    }
    void run(const GoldenCase &c)
    {
        SCOPED_TRACE(c.src);
        std::string src = c.folded ? std::string("#define N ") + c.src + "\n" : c.src;
        startjob(2, c.optim > 0 ? 1 : 0);
        if (HasFatalFailure())
            return;
        status = wuc_progtext(pp, src.c_str());
        if (status == 0 && c.optim > 1)
            wuc_optimize(pp, nullptr, 0);
        if (c.msg == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(logged(), "");
        } else {
            const char *level = status == 0 ? "WARNUNG " : "FEHLER  ";
            EXPECT_EQ(firstline().rfind(expect(level, c.msg, c.line), 0), 0u) << logged();
        }
        if (c.cells) {
            EXPECT_EQ(cells(), c.cells);
        }
        if (c.folded) {
            EXPECT_EQ(macro("N"), c.folded);
            EXPECT_EQ(cells(), "hlt");
        }
        EXPECT_EQ(pp->exprn, 0);
    }
};

#endif
