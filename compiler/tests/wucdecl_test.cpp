// Declarations and the preprocessor through whole sources: the symbols a
// source declares (name, kind, type, dimensions, scope), the errors that
// declarations and directives report (message and line), conditional
// regions, include files and their limits, and the code around functions.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "base/memalloc.h"
#include "base/tests/testdir.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

using namespace compiler;

namespace {

class WucDecl : public ::testing::Test {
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
    const wuc_var *gvar(const char *name)
    {
        for (int i = 0; i < pp->gvarn; i++)
            if (strcmp(pp->gvarl[i]->name, name) == 0)
                return pp->gvarl[i];
        return nullptr;
    }
    const wuc_ufct *ufct(const char *name)
    {
        for (int i = 0; i < pp->ufctn; i++)
            if (strcmp(pp->ufctl[i]->name, name) == 0)
                return pp->ufctl[i];
        return nullptr;
    }
};

} // namespace

TEST_F(WucDecl, Smoke)
{
    compile("int x;\nstatic double y[];\nint f(a, b) double b; { int l; return 1; }\nmain() { x = 1; }\n");
    printf("%s\n%s\n", logged().c_str(), dump().c_str());
    EXPECT_EQ(status, 0);
}
