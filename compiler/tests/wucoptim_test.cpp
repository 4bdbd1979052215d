// The optimiser through whole sources at -O1, in the table form of the
// expression tests (GoldenCase, optim 2): source to final code cells and
// first message.
#include <gtest/gtest.h>

#include "compiler/tests/wucjob.h"
#include "compiler/wuc_if.h"

namespace {

class WucOptim : public WucJob {
};

} // namespace

TEST_F(WucOptim, GoldenTable)
{
    const char *tail = "stop; callu main; popt; hlt";
    const struct {
        const char *src;
        const char *cells;   // without the program end (tail)
        int msg, line;
    } cases[] = {
        // Algebra with a constant right operand; the swap of two loads goes.
        // (A global read before its only store keeps the value unknown.)
        {"int x;\nvoid main() { printf(\"%d\", x + 0); printf(\"%d\", x * 1); printf(\"%d\", x - 1); x = 1; }",
         "loadint 0; storev x; jump 37; loadv x; loadstr \"%d\"; calls printf; pop 3; "
         "loadv x; loadstr \"%d\"; calls printf; pop 3; loadstr \"%d\"; loadv x; decr; xchgt; "
         "calls printf; pop 3; loadint 1; storev x; ",
         0, 0},
        // An endless loop has no test.
        {"int x;\nvoid main() { while (1) { x = x + 1; if (x) break; } }",
         "loadint 0; storev x; jump 16; loadv x; incr; storev x; loadv x; jumpz 6; ", WRNCONSTEXPR, 2},
        // A constant function result reaches the call site; the function goes.
        {"int f() { return 5; }\nvoid main() { printf(\"%d\", f()); }",
         "jump 11; loadint 5; loadstr \"%d\"; calls printf; pop 3; ", WRNUNREFUFCT, 1},
        // Code after a return goes, with a warning at its first line.
        {"int f() {\n return 1;\n printf(\"x\");\n return 2; }\nvoid main() { printf(\"%d\", f()); }",
         "jump 11; loadint 1; loadstr \"%d\"; calls printf; pop 3; ", WRNUNRSTMT, 3},
        // Equal branches of an if-else: one copy stays (the test of c is a
        // load that the popt then drops).
        {"int c;\nvoid main() { if (c) printf(\"a\"); else printf(\"a\"); printf(\"%d\", c); c = 1; }",
         "loadint 0; storev c; jump 25; loadstr \"a\"; calls printf; pop 2; loadv c; "
         "loadstr \"%d\"; calls printf; pop 3; loadint 1; storev c; ",
         0, 0},
        {"int c;\nint f() { return c; }\n"
         "void main() { if (f()) printf(\"%d\", c + 1); else printf(\"%d\", c + 1); c = 1; }",
         "loadint 0; storev c; jump 21; loadstr \"%d\"; loadv c; incr; xchgt; calls printf; "
         "pop 3; loadint 1; storev c; ", WRNUNREFUFCT, 2},
        // A constant local reaches its loads; the local and its frame slot go.
        {"void main() { int a; a = 3; printf(\"%d\", a); }",
         "jump 11; loadint 3; loadstr \"%d\"; calls printf; pop 3; ", 0, 0},
        {"void main() { double a; a = 2.5; printf(\"%d\", a > 1.5); }",
         "jump 11; loadint 1; loadstr \"%d\"; calls printf; pop 3; ", 0, 0},
        // A forward jump from after the store passes it on.
        {"int x;\nvoid main() { int a; a = 3; if (x) x = 0; printf(\"%d\", a); }",
         "loadint 0; storev x; jump 23; loadv x; jumpz 14; loadint 0; storev x; loadint 3; "
         "loadstr \"%d\"; calls printf; pop 3; ",
         0, 0},
        // A loop's back edge reaches the load: it stays.
        {"int x;\nvoid main() { int a; a = 3; while (x) { x = a; a = x; } }",
         "loadint 0; storev x; jump 27; push 1; loadint 3; stores 1; loadv x; jumpz 26; "
         "loads 1; storev x; loadv x; stores 1; jump 12; ",
         0, 0},
        {"void main() {\n int x; x = 0; while (1) { x++; if (x > 3) break; } }",
         "jump 21; push 1; loadint 0; stores 1; loads 1; incr; stores 1; loads 1; loadint 3; "
         "cmpgt; jumpz 8; ",
         WRNCONSTEXPR, 2},
        // The loop's exit jump, from before the store, reaches the load.
        {"int x;\nvoid main() { int a; while (x) { a = 3; x = 0; } printf(\"%d\", a); }",
         "loadint 0; storev x; jump 31; push 1; loadv x; jumpz 22; loadint 3; stores 1; "
         "loadint 0; storev x; jump 8; loads 1; loadstr \"%d\"; calls printf; pop 3; ",
         0, 0},
        // A function called only by an unreferenced one goes in the same
        // pass; a global only written goes, its store dropping the value.
        {"int x, y;\nvoid g() { y = 1; }\nvoid h() { g(); }\nvoid main() { x = 1; printf(\"%d\", x); }",
         "loadint 0; storev x; jump 19; loadint 1; storev x; loadv x; loadstr \"%d\"; "
         "calls printf; pop 3; ",
         WRNUNREFUFCT, 3},
        // A global set once by its initialiser becomes that constant.
        {"int x = 4, y;\nvoid main() { y = x; printf(\"%d\", y); }",
         "loadint 0; storev y; jump 19; loadint 4; storev y; loadv y; loadstr \"%d\"; "
         "calls printf; pop 3; ", 0, 0},
        {"int x = 4;\nvoid main() { x = 5; printf(\"%d\", x); }",
         "loadint 4; storev x; jump 19; loadint 5; storev x; loadv x; loadstr \"%d\"; "
         "calls printf; pop 3; ",
         0, 0},
        // A negated test flips the jump.
        {"int x;\nvoid main() { printf(\"%d\", !x ? 1 : 2); if (!x) printf(\"z\"); x = 1; }",
         "loadint 0; storev x; jump 38; loadstr \"%d\"; loadv x; jumpnz 16; loadint 1; "
         "jump 18; loadint 2; xchgt; calls printf; pop 3; loadv x; jumpnz 33; loadstr \"z\"; "
         "calls printf; pop 2; loadint 1; storev x; ",
         0, 0},
        // A constant switch value decides its first case.
        {"int x;\nvoid main() { switch (1) { case 1: x = 1; break; case 2: x = 2; } printf(\"%d\", x); }",
         "loadint 0; storev x; jump 22; loadint 1; loadint 1; storev x; popt; loadv x; "
         "loadstr \"%d\"; calls printf; pop 3; ",
         WRNCONSTEXPR, 2},
        // Constant comparisons decide as the machine does: a string on the
        // right of a char is never equal, a double compares with tolerance;
        // a function called back keeps its parameters.
        {"int two(string a, string b) { return 1; }\n"
         "void main() { char c; string s; double d; c = 'b'; s = \"b\"; d = 1.00000001;\n"
         " printf(\"%d %d %d\", c == s, s == c, d == 1); dirscan(\".\", \".*\", two); }",
         "jump 32; loadint 1; ret; loadstr \"%d %d %d\"; loadint 0; loadint 1; loadint 1; swap 4; "
         "calls printf; pop 5; loadstr \".\"; loadstr \".*\"; loaduref two; swap 3; calls dirscan; "
         "pop 4; ",
         0, 0},
        // Trailing parameters without use go.
        {"int f(int a, int b) { return a; }\nvoid main() { printf(\"%d\", f(1, 2)); }",
         "jump 23; loads -1; ret; loadstr \"%d\"; loadint 2; loadint 1; callu f; xchg 3; pop 2; "
         "xchgt; calls printf; pop 3; ",
         WRNUNREFPAR, 1},
    };
    for (const auto &c : cases) {
        run({c.src, nullptr, nullptr, c.msg, c.line, 2});
        EXPECT_EQ(cells(), std::string(c.cells) + tail) << c.src;
    }
}

// Hand-made jobs: code areas (dynamically linked libraries "d0", "d1", ...,
// statically linked ones "s0", ..., then the source "t"), cells written as
// "opcode operand; ...".
class WucOptCells : public WucJob {
protected:
    void TearDown() override
    {
        if (pp)
            pp->libareabase = 0;   // library symbols are freed with the job here
        WucJob::TearDown();
    }
    // A fresh program (kind 2) or library (kind 3) job with the library areas
    // named by libs ('d' dynamic, 's' static) before the source's area.
    void job(int kind, const char *libs = "")
    {
        startjob(kind, 1);
        curpp = pp;
        passnum = 1;
        for (const char *l = libs; *l; l++) {
            char name[8];
            snprintf(name, sizeof name, "%c%d", *l, static_cast<int>(l - libs));
            wuc_newcodearea(pp, name, *l == 'd' ? 0 : 1);
        }
        pp->libareabase = pp->arean;
        wuc_newcodearea(pp, "t", kind);
        passnum = 2;
    }
    static int opnum(const std::string &name)
    {
        for (int i = 0; i < UL_OPCOUNT; i++)
            if (name == ul_opctab[i].name)
                return i;
        ADD_FAILURE() << name;
        return UL_NOP;
    }
    static int sysfct(const char *name)
    {
        for (int i = 0; i < UL_FCTMAX; i++)
            if (strcmp(ul_fcttab[i].name, name) == 0)
                return i;
        return -1;
    }
    void cell(int value, int kind, int area)
    {
        int i = wuc_alloclistelem(&pp->cmdl, &pp->cmdn, &pp->maxcmd, sizeof(wuc_cmd), WUC_CMDSTEP);
        ASSERT_GE(i, 0);
        wuc_cmd &c = pp->cmdl[i];
        memset(&c, 0, sizeof c);
        c.value = c.value0 = value;
        c.kind = c.kind0 = static_cast<unsigned char>(kind);
        c.area = area;
        c.line = 1;
    }
    // Appends the instructions of text to area; operands are numbers, or a
    // system function's name.
    void code(const char *text, int area)
    {
        std::string s = text;
        size_t p = 0;
        while (p < s.size()) {
            size_t e = s.find(';', p);
            if (e == std::string::npos)
                e = s.size();
            std::string ins = s.substr(p, e - p);
            p = e + 1;
            while (!ins.empty() && ins[0] == ' ')
                ins.erase(0, 1);
            size_t b = ins.find(' ');
            int op = opnum(ins.substr(0, b));
            cell(op, UL_OKNONE, area);
            int kind = ul_opctab[op].operand;
            if (kind != UL_OKNONE) {
                std::string a = ins.substr(b + 1);
                cell(kind == UL_OKSFCT ? sysfct(a.c_str()) : atoi(a.c_str()), kind, area);
            }
        }
    }
    int global(const char *name, int area, int storeclass = 0)
    {
        curcaidx = area;
        int g = wuc_gcgvar(name, storeclass);
        pp->gvarl[g]->val.type = WUC_TINT;
        return g;
    }
    void optimise()
    {
        pp->libcmdbase = 0;
        for (int i = 0; i < pp->cmdn; i++)
            if (pp->cmdl[i].area < pp->libareabase)
                pp->libcmdbase = i + 1;
        wuc_optimize(pp, nullptr, 0);
    }
};

TEST_F(WucOptCells, StackRules)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"push 2; pop 3", "popt"},
        {"push 3; pop 2", "push 1"},
        {"push 2; pop 2", ""},
        {"push 1; popt", ""},
        {"push 3; popt", "push 2"},
        {"popt; popt", "pop 2"},
        {"pop 2; popt", "pop 3"},
        {"popt; pop 2", "pop 3"},
        {"pop 2; pop 4", "pop 6"},
        {"pop 2; push 3", "push 1"},
        {"pop 3; push 2", "popt"},
        {"popt; push 3", "push 2"},
        {"push 1; push 2", "push 3"},
        {"pop 1", "popt"},
        {"xchg 2", "xchgt"},
        {"xchgt; pop 2", "pop 2"},
        {"swap 2; pop 3", "pop 3"},
        {"swap 3; pop 2", "swap 3; pop 2"},
        {"loadint 7; popt", ""},
        {"loadint 7; loadint 8; add; popt", ""},
        {"loadint 7; loadint 8; add; pop 3", "pop 2"},
        {"loadint 7; neg; popt", ""},
        {"loadiv 1; popt", "pop 2"},
        {"loadint 1; loadint 2; xchgt", "loadint 2; loadint 1"},
        {"loadint 1; incr", "loadint 2"},
        {"loadint 1; neg", "loadint -1"},
        {"loadint 5; not", "loadint 0"},
        {"loadint 0; not", "loadint 1"},
        {"pop 2; loadint 0; add", "pop 2"},
        {"pop 2; loadint -1; mul", "pop 2; neg"},
        {"pop 2; loadint -1; sub", "pop 2; incr"},
        {"pop 2; loadint 1; div", "pop 2"},
        {"pop 2; loadint 2; div", "pop 2; loadint 2; div"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        job(2);
        code(c.in, 0);
        code("hlt", 0);
        optimise();
        EXPECT_EQ(cells(), std::string(c.out) + (c.out[0] ? "; hlt" : "hlt"));
    }
}

// Constants taken over from a statically linked library stand before the
// source's own, unsorted: comparisons follow the values, equal texts merge.
TEST_F(WucOptCells, LibraryConstants)
{
    job(2, "s");
    curcaidx = 0;
    ASSERT_EQ(wuc_gccdbl(2.5), 0);
    ASSERT_EQ(wuc_gccstr("ab"), 0);
    ASSERT_EQ(wuc_gccstr("zz"), 1);
    pp->libcdblbase = pp->cdbln;
    pp->libcstrbase = pp->cstrn;
    curcaidx = 1;
    ASSERT_EQ(wuc_gccdbl(1.5), 1);
    // An own entry equal to a library's (the pool finder would name the
    // library's).
    int k = wuc_alloclistelem(&pp->cstrl, &pp->cstrn, &pp->maxcstr, sizeof(wuc_cstr *), 10);
    ASSERT_EQ(k, 2);
    pp->cstrl[k] = static_cast<wuc_cstr *>(wuc_namedblk(sizeof(wuc_cstr), "ab"));
    strcpy(pp->cstrl[k]->text, "ab");
    pp->cstrl[k]->area = 1;
    code("loaddbl 0; loaddbl 1; cmpgt; loadstr 2; calls printf; pop 3; "
         "loadstr 0; calls printf; popt; hlt", 1);
    optimise();
    EXPECT_EQ(cells(), "loadint 1; loadstr \"ab\"; calls printf; pop 3; loadstr \"ab\"; "
                       "calls printf; popt; hlt");
    ASSERT_EQ(pp->cstrn, 1);
    EXPECT_STREQ(pp->cstrl[0]->text, "ab");
    EXPECT_EQ(pp->cdbln, 0);
}

// A global of a dynamically linked library that the program only writes
// still needs the library; a library named by nothing is dropped.
TEST_F(WucOptCells, DynamicLibraries)
{
    job(2, "dd");
    global("a", 0);
    global("b", 1);
    pp->libgvarbase = pp->gvarn;
    code("loadint 1; storev 0; hlt", 2);
    wuc_prog *loaded[2] = {wuc_newprog(0, "d0"), wuc_newprog(0, "d1")};
    pp->libcmdbase = 0;
    wuc_optimize(pp, loaded, 2);
    EXPECT_EQ(pp->areal[0]->libref, 0);
    EXPECT_EQ(pp->areal[1]->libref, -1);
    EXPECT_EQ(logged(), "WARNUNG : Dynamic Link Library 'd1' ist nicht referenziert!\n");
    EXPECT_EQ(cells(), "loadint 1; storev a; hlt");
    for (wuc_prog *l : loaded)
        wuc_deljob(l);
}

TEST_F(WucOptCells, RemovingLibraryCodeIsAnInternalError)
{
    job(2, "d");
    code("nop", 0);
    code("hlt", 1);
    wuc_optinit();
    wuc_opt.pp = pp;
    wuc_opt.firstcmd = 1;
    ASSERT_EQ(initrefs(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wuc_removecmd(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FEHLER  : INTERNER FEHLER IN wuc_removecmd -- BITTE MELDEN!\n");
    EXPECT_EQ(wuc_fatalflag, 1);
    wuc_optinit();
}

// Compiled as a library, non-static functions and every global stay, and an
// exported global keeps its loads (a program may write it); the same source
// compiled as a program loses what it does not use.
TEST_F(WucOptim, LibraryKeepsItsExports)
{
    const char *src = "int g = 3;\nstatic int h = 4;\nint f() { return g + h; }\n"
                      "static int s() { return 1; }\n";
    for (int kind : {3, 2}) {
        SCOPED_TRACE(kind);
        startjob(kind, 1);
        ASSERT_EQ(wuc_progtext(pp, src), 0);
        wuc_optimize(pp, nullptr, 0);
        if (kind == 3) {
            EXPECT_EQ(cells(), "loadint 3; storev g; jump 12; loadv g; loadint 4; add; ret; nop");
            EXPECT_EQ(pp->gvarn, 1);
            EXPECT_EQ(pp->ufctn, 1);
        } else {
            EXPECT_EQ(cells(), "hlt");
            EXPECT_EQ(pp->gvarn, 0);
        }
    }
}

// A global that is only written goes with a warning; its stores drop the
// value they would have stored.
TEST_F(WucOptim, WrittenOnlyGlobalGoes)
{
    startjob(2, 1);
    ASSERT_EQ(wuc_progtext(pp, "int y;\nint f() { printf(\"a\"); return 1; }\n"
                               "void main() { y = f(); }"),
              0);
    wuc_optimize(pp, nullptr, 0);
    EXPECT_EQ(cells(), "jump 15; loadstr \"a\"; calls printf; pop 2; loadint 1; ret; callu f; popt; "
                       "stop; callu main; popt; hlt");
    EXPECT_EQ(logged(), "WARNUNG : Globale Variable 'y' ist nicht referenziert!\n");
    EXPECT_EQ(pp->gvarn, 0);
}
