// Grammar sections of programs: the errors of a section and of its action
// functions, the numbering of actions and terminals, the compiler's own
// grammar read as a section, and the optimiser's view of a section.
#include <stdio.h>
#include <string.h>

#include <string>

#include "compiler/tests/wucjob.h"
#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/wucbnf.h"

namespace {

class WucBnf : public WucJob {
protected:
    // Compiles a program (kind 2) or library (kind 3) without optimisation.
    void build(const std::string &src, int kind = 2)
    {
        startjob(kind, 0);
        if (HasFatalFailure())
            return;
        status = wuc_progtext(pp, src.c_str());
    }
};

const char *const okfuncs = "int f(int a) { return 0; }\nint g() { return 0; }\nmain() { }\n";

struct BnfCase {
    const char *name;
    const char *section;   // source lines; okfuncs follow
    int msg, line;         // first message, -1 none
    int kind;
};

TEST_F(WucBnf, SectionErrorsAndActionChecks)
{
    const BnfCase cases[] = {
        {"forward rule", "#bnf {\na : b EOF ;\nb : IDENT (f(1)) ;\n}\n", -1, 0, 2},
        {"empty last alternative", "#bnf {\na : b EOF ;\nb : IDENT | ;\n}\n", -1, 0, 2},
        {"skipped by #if", "#if 0\n#bnf {\na : b c EOF ;\n}\n#endif\n", -1, 0, 2},
        {"rule never defined", "#bnf {\na : b EOF ;\n}\n", ERRBNFUNKSYM, 3, 2},
        {"rule defined twice", "#bnf {\na : EOF ;\na : IDENT ;\n}\n", ERRBNFMULPROD, 3, 2},
        {"reduce/reduce", "#bnf {\na : b EOF | c EOF ;\nb : IDENT ;\nc : IDENT ;\n}\n", ERRBNFRRCONF,
         5, 2},
        {"three-character operator", "#bnf {\na : \"<<=\" EOF ;\n}\n", ERRBNFINVTER, 2, 2},
        {"comment start twice", "#bnf {\nCOMMENT(\"/*\",\"*/\");\nCOMMENT(\"/*\");\na : EOF ;\n}\n",
         ERRBNFMULDIR, 3, 2},
        {"comment of a letter", "#bnf {\nCOMMENT(\"c\");\na : EOF ;\n}\n", ERRBNFINVDIR, 2, 2},
        {"section in a library", "#bnf {\na : EOF ;\n}\n", ERRBNFNOLIB, 1, 3},
        {"second section", "#bnf {\na : EOF ;\n}\n#bnf {\na : EOF ;\n}\n", ERRBNFREDEF, 4, 2},
        {"system function as action", "#bnf {\na : IDENT (strlen) EOF ;\n}\n", ERRREDEFSFCT, 2, 2},
        {"name too long", "#bnf {\na : IDENT (f12345678901234567890123456789012345678901) EOF ;\n}\n",
         ERRIDLEN, 2, 2},
        {"undefined function", "#bnf {\na : IDENT (h) EOF ;\n}\n", ERRUNDEFFCT, 2, 2},
        {"parameter missing", "#bnf {\na : IDENT (f) EOF ;\n}\n", ERRFCTPARUNF, 2, 2},
        {"parameter too many", "#bnf {\na : IDENT (g(1)) EOF ;\n}\n", ERRFCTPAROVF, 2, 2},
        {"function not int", "#bnf {\na : IDENT (d) EOF ;\n}\ndouble d() { return 1.0; }\n",
         ERRBNFINVFTYP, 2, 2},
        {"parameter not int", "#bnf {\na : IDENT (s(1)) EOF ;\n}\nint s(string x) { return 0; }\n",
         ERRFCTPARTYP, 2, 2},
    };
    for (const BnfCase &c : cases) {
        SCOPED_TRACE(c.name);
        build(std::string(c.section) + okfuncs, c.kind);
        if (c.msg < 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(logged(), "");
        } else {
            EXPECT_NE(status, 0);
            EXPECT_EQ(firstline().rfind(expect("FEHLER  ", c.msg, c.line), 0), 0u) << logged();
        }
    }
}

TEST_F(WucBnf, ActionsAndTerminalsAreNumberedByFirstUse)
{
    build(std::string("#bnf {\na : \"begin\" (f(1)) \":=\" (f(2)) \";\" (f(1)) IDENT (g) EOF ;\n}\n") +
          okfuncs);
    ASSERT_EQ(status, 0) << logged();
    EXPECT_EQ(wuc_bnfflag, 1);
    EXPECT_EQ(bnf_g.nactions, 3);
    EXPECT_EQ(wuc_bnfgetactidx("f", 1), 1);
    EXPECT_EQ(wuc_bnfgetactidx("f", 2), 2);
    EXPECT_EQ(wuc_bnfgetactidx("g", -1), 3);
    EXPECT_EQ(wuc_bnfgetactidx("f", 7), -2);
    EXPECT_EQ(wuc_bnfgetactidx("main", -1), -1);
    EXPECT_EQ(bnf_g.classcount[1], 1);   // begin
    EXPECT_EQ(bnf_g.classcount[2], 1);   // :=
    EXPECT_EQ(bnf_g.classcount[3], 1);   // ;
    EXPECT_EQ(bnf_g.termcount, 11);

    // A job without a section leaves nothing of the previous one.
    build(okfuncs);
    EXPECT_EQ(wuc_bnfflag, 0);
    EXPECT_EQ(wuc_bnfgetactidx("f", 1), -1);
}

// The compiler's own grammar, written as a section, gives the compiler's
// tables (its action functions are not defined here, which pass 2 reports).
TEST_F(WucBnf, CompilerGrammarAsSection)
{
    std::string path = std::string(KVB_TEST_SOURCE_DIR) + "/../ulsyntax/grammar/ulgrammar.bnf";
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    std::string text = "#bnf {\n";
    for (int c; (c = fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    fclose(f);
    text += "}\nmain() { }\n";
    build(text);
    EXPECT_EQ(wuc_bnfflag, 1);
    EXPECT_EQ(bnf_g.nstates, 380);
    EXPECT_EQ(bnf_g.nreds, 229);
    EXPECT_EQ(bnf_g.nactions, 153);
    EXPECT_EQ(bnf_g.classcount[1], 40);
    EXPECT_EQ(bnf_g.classcount[2], 18);
    EXPECT_EQ(bnf_g.classcount[3], 25);
}

} // namespace

namespace {

// The optimiser keeps every action function of a section that a parse
// call uses, and drops a section that no parse call uses.
TEST_F(WucBnf, OptimiserKeepsActionsOfAUsedSection)
{
    const char *section = "#bnf {\na : IDENT (act(1)) EOF ;\n}\n"
                          "int act(int k) { return k; }\n"
                          "int unused() { return 0; }\n";
    auto hasfct = [&](const char *name) {
        for (int i = 0; i < pp->ufctn; i++)
            if (strcmp(pp->ufctl[i]->name, name) == 0)
                return true;
        return false;
    };
    startjob(2, 1);
    status = wuc_progtext(pp, (std::string(section) + "main() { synparsestring(\"x\"); }\n").c_str());
    ASSERT_EQ(status, 0) << logged();
    wuc_optimize(pp, nullptr, 0);
    EXPECT_EQ(wuc_bnfflag, 1);
    EXPECT_TRUE(hasfct("act"));
    EXPECT_FALSE(hasfct("unused"));
    EXPECT_EQ(logged().find("BNF ist nicht referenziert"), std::string::npos) << logged();

    startjob(2, 1);
    status = wuc_progtext(pp, (std::string(section) + "main() { }\n").c_str());
    ASSERT_EQ(status, 0) << logged();
    wuc_optimize(pp, nullptr, 0);
    EXPECT_EQ(wuc_bnfflag, 0);
    EXPECT_FALSE(hasfct("act"));
    EXPECT_NE(logged().find("WARNUNG : BNF ist nicht referenziert!"), std::string::npos) << logged();
}

} // namespace
