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
#include "compiler/tests/wucjob.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"
#include "compiler/wucparse.h"

using namespace compiler;

namespace {

struct ErrCase {
    const char *src;
    int msg, line;
};

class WucDecl : public WucJob {
protected:
    // The source fails, and its first message is the error at that line.
    void expecterror(const ErrCase &c)
    {
        fresh();
        compile(c.src);
        EXPECT_EQ(status, -1) << c.src;
        EXPECT_EQ(firstline().rfind(expect("FEHLER  ", c.msg, c.line), 0), 0u)
            << c.src << "\n" << logged();
    }
    // Every symbol of the job, one a line: kind, name, type, dimensions and
    // (globals, functions) storage class or (index, struct) number, in list
    // order; a function's parameters, locals and local typedefs follow it
    // indented.
    std::string symbols()
    {
        std::string s;
        char b[128];
        for (int i = 0; i < pp->structn; i++) {
            const wuc_struct *st = pp->structl[i];
            snprintf(b, sizeof b, "struct %s %d\n", st->name, st->number);
            s += b;
            for (int k = 0; k < st->membern; k++) {
                const wuc_member *m = st->memberl[k];
                snprintf(b, sizeof b, " member %s %d %d %d\n", m->name, m->type, m->dim, m->idxnum);
                s += b;
            }
        }
        for (int i = 0; i < pp->gtypedefn; i++) {
            const wuc_typedef *t = pp->gtypedefl[i];
            snprintf(b, sizeof b, "typedef %s %d %d\n", t->name, t->type, t->dim);
            s += b;
        }
        for (int i = 0; i < pp->gvarn; i++) {
            const wuc_var *v = pp->gvarl[i];
            snprintf(b, sizeof b, "gvar %s %d %d %d", v->name, v->val.type, v->val.dim, v->storeclass);
            s += b;
            if (v->val.type >= WUC_TIDX) {
                snprintf(b, sizeof b, " #%d", v->val.ival);
                s += b;
            }
            s += "\n";
        }
        for (int i = 0; i < pp->ufctn; i++) {
            const wuc_ufct *f = pp->ufctl[i];
            snprintf(b, sizeof b, "ufct %s %d %d %d\n", f->name, f->type, f->dim, f->storeclass);
            s += b;
            for (int k = 0; k < f->parn; k++) {
                const wuc_ufct_par *p = f->parl[k];
                snprintf(b, sizeof b, " par %s %d %d\n", p->name, p->type, p->dim);
                s += b;
            }
            for (int k = 0; k < f->varn; k++) {
                const wuc_var *v = f->varl[k];
                snprintf(b, sizeof b, " var %s %d %d\n", v->name, v->val.type, v->val.dim);
                s += b;
            }
            for (int k = 0; k < f->typedefn; k++) {
                const wuc_typedef *t = f->typedefl[k];
                snprintf(b, sizeof b, " typedef %s %d %d\n", t->name, t->type, t->dim);
                s += b;
            }
        }
        return s;
    }
};

} // namespace

// Type codes in the expectations: 0 void, 1 int, 2 double, 3 char,
// 4 string, 5 index, 6 struct.
TEST_F(WucDecl, DeclaredSymbols)
{
    const struct {
        const char *src, *symbols;
    } cases[] = {
        // A char array is a string with one dimension less; not as a member.
        {"char s[]; char c; char m[][];",
         "gvar c 3 0 0\ngvar m 4 1 0\ngvar s 4 0 0\n"},
        {"struct { int a; char m[]; } x;",
         "struct 00001 0\n member a 1 0 -1\n member m 3 1 -1\ngvar x 6 0 0 #0\n"},
        // Old-style parameter declarations; undeclared ones become int.
        {"f(a, b) double b; { }", "ufct f 1 0 0\n par a 1 0\n par b 2 0\n"},
        // Dimensions inherited from a typedef add to the declarator's.
        {"typedef int T[]; T v[];", "typedef T 1 1\ngvar v 1 2 0\n"},
        // Globals and functions sorted by storage class, then name.
        {"static int b; int c; int a;", "gvar a 1 0 0\ngvar c 1 0 0\ngvar b 1 0 1\n"},
        {"static g() {} f() {}", "ufct f 1 0 0\nufct g 1 0 1\n"},
        // A local of an inner block belongs to the whole function.
        {"f() { if (1) { int a; } while (0) { double b[]; } }", "ufct f 1 0 0\n var a 1 0\n var b 2 1\n"},
        {"f() { typedef double D[]; D d; }",
         "ufct f 1 0 0\n var d 2 1\n typedef D 2 1\n"},
        {"string h() {} void v() {} double w(string s, int n[]) {}",
         "ufct h 4 0 0\nufct v 0 0 0\nufct w 2 0 0\n par s 4 0\n par n 1 1\n"},
        {"index C_ATTRIBUTE a[];", "gvar a 5 1 0 #1\n"},
        {"struct A { struct B { int i; } b; int j; } a; struct B c;",
         "struct A 0\n member b 6 0 1\n member j 1 0 -1\nstruct B 1\n member i 1 0 -1\n"
         "gvar a 6 0 0 #0\ngvar c 6 0 0 #1\n"},
        {"typedef struct { int i; } S; S s;",
         "struct 00001 0\n member i 1 0 -1\ntypedef S 6 0\ngvar s 6 0 0 #0\n"},
    };
    for (const auto &c : cases) {
        compile(c.src);
        EXPECT_EQ(status, 0) << c.src << "\n" << logged();
        EXPECT_EQ(symbols(), c.symbols) << c.src;
    }
}


TEST_F(WucDecl, DeclarationErrors)
{
    const ErrCase cases[] = {
        {"int x;\nstatic int x;", ERRREDEFVAR, 2},
        {"f() {\n if (1) { int a; }\n else { int a; }\n}", ERRREDEFVAR, 3},
        {"f(a) {\n int a;\n}", ERRREDEFVAR, 2},
        {"struct S {\n int a;\n int a;\n};", ERRREDEFSVAR, 3},
        {"struct S { int a; };\nstruct S { int b; };", ERRREDEFSTRU, 2},
        {"typedef int T;\ntypedef double T;", ERRREDEFTYP, 2},
        {"int x;\nT y;", ERRUNDEFTYP, 2},
        {"index NOSUCH x;", ERRUNDEFIDX, 1},
        {"struct NOSUCH x;", ERRUNDEFSTRU, 1},
        {"f(a,\n a) {}", ERRREDEFPAR, 2},
        {"f(a) int a;\n int a; {}", ERRREDECPAR, 2},
        {"f(a)\n int b; {}", ERRUNDEFPAR, 2},
        {"f() {}\nf() {}", ERRREDEFFCT, 2},
        {"f() {}\nstatic f() {}", ERRREDEFFCT, 2},
        {"abs() {}", ERRREDEFSFCT, 1},
        {"f() {\n x = 1;\n}", ERRUNDEFVAR, 2},
        {"#define N 1\nint N;", ERRIDISMACRO, 2},
        {"#define F\nint x;\nf() { x = F; }", ERRMACROACC, 3},
        {"#define N 1\nf(N) {}", ERRIDISMACRO, 2},
    };
    for (const auto &c : cases)
        expecterror(c);
}

TEST_F(WucDecl, DirectiveErrorsAndWarnings)
{
    const ErrCase cases[] = {
        {"int a;\n#else\nint x;", ERRINVPPIF, 2},
        {"#endif\nint x;", ERRINVPPIF, 2},
        {"#if 1\nint a;\n", ERRINVPPIF, 3},
        {"int x;\n#if x\n#endif\n", ERRINVEXPR, 2},
        {"int x;\n#define N x\n", ERRINVEXPR, 2},
    };
    for (const auto &c : cases)
        expecterror(c);
    // The text after a stray #else is compiled.
    fresh();
    compile("#else\nint x;");
    EXPECT_EQ(symbols(), "gvar x 1 0 0\n");

    // A second definition warns; after #undef it does not.
    fresh();
    compile("#define N 1\n#define N 2\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(firstline().rfind(expect("WARNUNG ", WRNMACROREDEF, 2), 0), 0u) << logged();
    fresh();
    compile("#define N 1\n#undef N\n#define N 2\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(logged(), "");
    ASSERT_EQ(pp->macron, 1);
    EXPECT_EQ(pp->macrol[0]->val.kind, 1);
    EXPECT_EQ(pp->macrol[0]->val.ival, 2);
}

TEST_F(WucDecl, ConditionalRegions)
{
    const struct {
        const char *src, *symbols;
    } cases[] = {
        // A skipped region is parsed but has no effect, errors included.
        {"#if 0\nint x; int x;\nf() { y = 1; T z; }\n#endif\nint a;", "gvar a 1 0 0\n"},
        {"#if 1\nint a;\n#else\nint b;\n#endif\n", "gvar a 1 0 0\n"},
        {"#if 0\nint a;\n#else\nint b;\n#endif\n", "gvar b 1 0 0\n"},
        // A second #else toggles again.
        {"#if 0\nint a;\n#else\nint b;\n#else\nint c;\n#endif\n", "gvar b 1 0 0\n"},
        // Regions nested in a skipped one leave the state alone.
        {"#if 0\n#if 1\nint a;\n#else\nint b;\n#endif\nint c;\n#else\nint d;\n#endif\n",
         "gvar d 1 0 0\n"},
        {"#define X\n#ifdef X\nint a;\n#endif\n#ifndef X\nint b;\n#endif\n", "gvar a 1 0 0\n"},
        {"#define X\n#undef X\n#ifdef X\nint a;\n#endif\n#ifndef X\nint b;\n#endif\n",
         "gvar b 1 0 0\n"},
        {"#define N 2\n#if N\nint a;\n#endif\n", "gvar a 1 0 0\n"},
        {"#if 0\n#define N 2\n#endif\n#ifdef N\nint a;\n#endif\n", ""},
    };
    for (const auto &c : cases) {
        compile(c.src);
        EXPECT_EQ(status, 0) << c.src << "\n" << logged();
        EXPECT_EQ(symbols(), c.symbols) << c.src;
    }
}

TEST_F(WucDecl, CommandLineMacros)
{
    wuc_optpp = wuc_newprog(9, "");
    wuc_prog *save = curpp;
    curpp = wuc_optpp;
    wuc_macrodef("X", 1);
    curpp = save;
    compile("#ifdef X\nint a;\n#endif\n#ifndef X\nint b;\n#endif\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(symbols(), "gvar a 1 0 0\n");
    wuc_deljob(wuc_optpp);
    wuc_optpp = nullptr;
}

TEST_F(WucDecl, IncludeFiles)
{
    TestDir d;
    auto write = [&](const char *name, const char *text) {
        FILE *f = fopen(d.file(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    };
    write("a.h", "int ina;\n");
    std::string self = d.file("self.h");
    write("self.h", ("int s;\n#include \"" + self + "\"\n").c_str());
    std::string src = "#include \"" + d.file("a.h") + "\"\nint after;\n";
    compile(src.c_str());
    EXPECT_EQ(status, 0) << logged();
    EXPECT_EQ(symbols(), "gvar after 1 0 0\ngvar ina 1 0 0\n");
    // Main file, include file, the rest of the main file.
    ASSERT_EQ(pp->arean, 3);
    EXPECT_STREQ(pp->areal[1]->name, d.file("a.h").c_str());
    EXPECT_STREQ(pp->areal[2]->name, "t.ul");

    // An include directory is searched for a name not found as written.
    wuc_optpp = wuc_newprog(9, "");
    passnum = 0;
    wuc_newcodearea(wuc_optpp, "/nonexistent", 9);
    wuc_newcodearea(wuc_optpp, d.path.c_str(), 9);
    compile("#include \"a.h\"\n");
    EXPECT_EQ(status, 0) << logged();
    EXPECT_EQ(symbols(), "gvar ina 1 0 0\n");
    wuc_deljob(wuc_optpp);
    wuc_optpp = nullptr;

    // A file that cannot be opened names the including file and line.
    fresh();
    compile("int x;\n#include \"/nonexistent/n.h\"\nint y;\n");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(firstline().rfind(expect("FEHLER  ", ERRPRSNFILE, 2), 0), 0u) << logged();

    // Endless recursion ends at the limit of open files.
    fresh();
    std::string rec = "#include \"" + self + "\"\n";
    compile(rec.c_str());
    EXPECT_EQ(status, -1);
    EXPECT_NE(logged().find(std::string(wuc_msgtext(ERRPRSTMF))), std::string::npos) << logged();
    EXPECT_EQ(filestackn, 0);
}

TEST_F(WucDecl, CodeAroundFunctions)
{
    compile("int f() {}\nvoid g() { int a; double b; }\nmain() {}\n");
    EXPECT_EQ(status, 0) << logged();
    EXPECT_EQ(dump(),
              "00000 jump 5\n"
              "00002 loadint 0\n"
              "00004 ret\n"
              "00005 jump 10\n"
              "00007 push 2\n"
              "00009 stop\n"
              "00010 jump 15\n"
              "00012 loadint 0\n"
              "00014 ret\n"
              "00015 callu main\n"
              "00017 popt\n"
              "00018 hlt\n");
    const wuc_ufct *g = pp->ufctl[1];
    EXPECT_EQ(g->start, 7);
    EXPECT_EQ(g->end, 9);
    EXPECT_EQ(pp->version, 28);
    EXPECT_EQ(pp->compiled, 1);

    // Empty values of each result type; main with parameters.
    compile("double d() {}\nchar c() {}\nstring s() {}\nindex C_ATTRIBUTE i() {}\nmain(a, b) {}\n");
    EXPECT_EQ(status, 0) << logged();
    EXPECT_EQ(dump(),
              "00000 jump 5\n00002 loaddbl 0\n00004 ret\n"
              "00005 jump 10\n00007 loadchr 1\n00009 ret\n"
              "00010 jump 15\n00012 loadstr \"\"\n00014 ret\n"
              "00015 jump 20\n00017 loadint -1\n00019 ret\n"
              "00020 jump 25\n00022 loadint 0\n00024 ret\n"
              "00025 push 2\n00027 callu main\n00029 pop 3\n00031 hlt\n");
}

TEST_F(WucDecl, InitialiserListsKeepTheElementIndex)
{
    compile("int m[][] = { { 1, 2 }, { 3 } };\n");
    EXPECT_EQ(status, 0) << logged();
    EXPECT_EQ(dump(),
              "00000 loadint 0\n00002 loadint 0\n00004 loadint 1\n00006 loadint 2\n00008 storeav m\n"
              "00010 incr\n00011 loadint 2\n00013 loadint 2\n00015 storeav m\n00017 popt\n"
              "00018 incr\n00019 loadint 0\n00021 loadint 3\n00023 loadint 2\n00025 storeav m\n"
              "00027 popt\n00028 popt\n00029 hlt\n");
    EXPECT_EQ(pp->exprn, 0);
}

TEST_F(WucDecl, StructureNestingLimit)
{
    std::string src;
    for (int i = 0; i < 19; i++)
        src += "struct { ";
    src += "int a; ";
    for (int i = 0; i < 19; i++)
        src += "} x; ";
    src += "int y;\n";
    compile(src.c_str());
    EXPECT_EQ(status, 0) << logged();
    EXPECT_EQ(pp->structn, 19);
    fresh();
    compile(("struct { " + src + "} z;\n").c_str());
    EXPECT_EQ(status, -1);
    EXPECT_NE(logged().find("p_structdef"), std::string::npos) << logged();
}

TEST_F(WucDecl, JobListSortedByKindAndName)
{
    wuc_prog **list = nullptr;
    int n = 0, cap = 0;
    const struct {
        int kind;
        const char *name;
    } adds[] = {{2, "b.ul"}, {1, "lib"}, {2, "a.ul"}, {2, "b.ul"}, {0, "z"}};
    for (const auto &a : adds)
        ASSERT_GE(wuc_gcprog(&list, &n, &cap, a.kind, a.name), 0);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(list[0]->name, "z");
    EXPECT_STREQ(list[1]->name, "lib");
    EXPECT_STREQ(list[2]->name, "a.ul");
    EXPECT_STREQ(list[3]->name, "b.ul");
    EXPECT_EQ(wuc_findprog(2, "b.ul", list, n, nullptr), 3);
    EXPECT_EQ(wuc_gcprog(&list, &n, &cap, 10, "x"), -1);
    EXPECT_EQ(wuc_fatalflag, 1);
    // A compiled job is freed with its symbols.
    curpp = list[2];
    int st = wuc_progtext(list[2], "int g; f(a) { int l; }\n");
    EXPECT_EQ(st, 0);
    EXPECT_EQ(wuc_progtext(list[2], "int g;\n"), -1);
    while (n > 0)
        wuc_delprog(list, &n, n - 1);
    m_free(list);
}
