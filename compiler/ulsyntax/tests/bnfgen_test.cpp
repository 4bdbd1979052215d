// The BNF parser generator: numbering, errors, action placement, listing
// and the stored tables.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfout.h"
#include "compiler/ulsyntax/bnfread.h"
#include "compiler/ulsyntax/ulsyntax.h"

namespace {

struct Generator : ::testing::Test {
    void TearDown() override
    {
        bnf_reset();
        s_reset();
    }
};

TEST_F(Generator, TerminalClassesAndNumbers)
{
    ASSERT_EQ(bnf_readtext("s : 'begin' \":=\" ';' 'x1y' IDENT ':=' t ; t : 'begin' ;"), 0)
        << bnf_errtext();
    parser_tables *t = bnf_maketables();
    ASSERT_NE(t, nullptr);
    // Keywords first (any text starting with a letter), then two-character
    // and one-character operators, each in order of first appearance.
    EXPECT_STREQ(t->s_keywords[0], "begin");
    EXPECT_STREQ(t->s_keywords[1], "x1y");
    EXPECT_EQ(t->s_keywords[2], nullptr);
    EXPECT_STREQ(t->s_dops[0], ":=");
    EXPECT_EQ(t->s_dops[1], nullptr);
    EXPECT_STREQ(t->s_sops, ";");
    EXPECT_EQ(bnf_g.termcount, 12);
    // State 0 shifts "begin" (8); the rule t is symbol 12 + 1.
    EXPECT_EQ(t->s_newstate[0][0], 8);
    bool tgoto = false;
    for (int s = 0; s < t->nstates; s++)
        for (const int *e = t->s_newstate[s]; e[0] != -1; e += 3)
            tgoto |= e[0] == 13;
    EXPECT_TRUE(tgoto);
    // The error reduction was made for the first state without a reduction
    // (state 0), before the accept reduction.
    EXPECT_EQ(s_errreduction(t), 1);
    bnf_freetables(t);
    ASSERT_EQ(bnf_readtext("s : a 'x' ; a : 'y' | ;"), 0);
    t = bnf_maketables();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->s_formprod[0], 10 + 1);   // state 0 reduces the empty a
    EXPECT_EQ(s_errreduction(t), 2);
    bnf_freetables(t);
}

TEST_F(Generator, ErrorsGiveTheirMessages)
{
    const std::string longname(41, 'f');
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"s : '<<=' ;", "BNF-Terminalsymbol '<<=' ist ungueltig"},
        {"s : '' ;", "BNF-Terminalsymbol '' ist ungueltig"},
        {"s : a 'x' ;", "BNF-Symbol 'a' unbekannt/undefiniert"},
        {"s : a | b ; a : 'x' ; b : 'x' ;", "BNF-Reduce/Reduce-Konflikt bei Produktion 'b'"},
        {"s : 'x' ; s : 'y' ;", "BNF-Produktion 's' mehrfach definiert"},
        {"COMMENT(\"/*\",\"*/\"); COMMENT(\"/*\"); s : 'x' ;",
         "BNF-Kommentarbegrenzer '/*' mehrfach definiert"},
        {"COMMENT(\"ab\"); s : 'x' ;", "BNF-Kommentarbegrenzer 'ab' ist ungueltig"},
        {"COMMENT('{', '}}}'); s : 'x' ;", "BNF-Kommentarbegrenzer '}}}' ist ungueltig"},
        {"s : 'x' (" + longname + ") ;", "Identifier '" + longname + "' ist zu lang"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bnf_readtext(c.text.c_str()), -1);
        EXPECT_EQ(std::string(bnf_errtext()), c.message);
    }
    EXPECT_STREQ(bnf_errkey, "ERRIDLEN");
    // Only the last alternative may be empty.
    EXPECT_EQ(bnf_readtext("s : | 'x' ;"), -1);
    EXPECT_EQ(bnf_errstat, BNF_ERRPARSE);
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    EXPECT_STREQ(s_scanstr, "|");
    // No rules at all.
    bnf_reset();
    EXPECT_EQ(bnf_end(), -1);
    EXPECT_STREQ(bnf_errtext(), "BNF enthaelt keine gueltigen Produktionen");
    EXPECT_STREQ(bnf_errkey, "WRNBNFNOPROD");
}

TEST_F(Generator, ForwardRulesAndActionEntries)
{
    ASSERT_EQ(bnf_readtext("s : a (f(1)) b (f(2)) 'z' (f(1)) | ; b : 'y' (g) ; a : 'x' ;"), 0)
        << bnf_errtext();
    // Forward uses became the rule indices.
    const bnf_form *f = &bnf_g.rules[0].forms[0];
    EXPECT_EQ(f->syms[0].num, 2);
    EXPECT_EQ(f->syms[1].num, 1);
    EXPECT_EQ(bnf_g.rules[0].n, 2);
    EXPECT_EQ(bnf_g.rules[0].forms[1].n, 0);   // the empty last alternative
    // (name, parameter) pairs are the action entries.
    EXPECT_EQ(bnf_g.nactions, 3);
    EXPECT_EQ(bnf_getactidx("f", 1), 1);
    EXPECT_EQ(bnf_getactidx("f", 2), 2);
    EXPECT_EQ(bnf_getactidx("g", -1), 3);
    EXPECT_EQ(bnf_getactidx("f", 3), -2);
    EXPECT_EQ(bnf_getactidx("h", 1), -1);
}

std::vector<std::string> trace;

int tracer(void *ctx, int action, int)
{
    auto *t = static_cast<parser_tables *>(ctx);
    (void)t;
    trace.push_back(std::string(bnf_g.actions[action - 1].name) + ":" + s_scanstr);
    return 0;
}

TEST_F(Generator, ActionsRunWhenTheParserMovesOn)
{
    // An action after a terminal runs at the next shift; before a
    // nonterminal at the shift of its first terminal or at its empty
    // reduction; at the end of a form at the reduction.
    ASSERT_EQ(bnf_readtext("prog : items EOF (done) ; items : items item | ; "
                           "item : 'a' (before) tail (after) ';' | 'c' (last) ; tail : 'b' | ;"),
              0)
        << bnf_errtext();
    parser_tables *t = bnf_maketables();
    ASSERT_NE(t, nullptr);
    s_reset();
    s_settables(t, nullptr);
    s_setactcall(tracer, t);
    const struct {
        const char *text;
        const char *trace;
    } cases[] = {
        {"a b ;", "before:a after:; done:"},
        {"a ;", "before:a after:; done:"},
        {"c a;", "last:c before:a after:; done:"},
    };
    for (const auto &c : cases) {
        trace.clear();
        ASSERT_EQ(s_parsestring(c.text), 0) << c.text;
        std::string got;
        for (const auto &s : trace)
            got += (got.empty() ? "" : " ") + s;
        EXPECT_EQ(got, c.trace) << c.text;
    }
    EXPECT_EQ(s_parsestring("a b b ;"), -1);
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    EXPECT_STREQ(s_scanstr, "b");
    s_reset();
    bnf_freetables(t);
}

TEST_F(Generator, TablesOfASelfDerivingRuleStopInsteadOfLooping)
{
    // items derives itself: the tables would reduce for ever on any token
    // but EOF.
    ASSERT_EQ(bnf_readtext("prog : items EOF ; items : items | ;"), 0);
    parser_tables *t = bnf_maketables();
    ASSERT_NE(t, nullptr);
    s_reset();
    s_settables(t, nullptr);
    EXPECT_EQ(s_parsestring(""), 0);
    EXPECT_EQ(s_parsestring("x"), -1);
    EXPECT_EQ(s_errstat, S_ERROTHER);
    s_reset();
    bnf_freetables(t);
}

TEST_F(Generator, DeclaredCommentPairs)
{
    ASSERT_EQ(bnf_readtext("COMMENT('#'); COMMENT('{', '}'); p : s ; s : s IDENT | IDENT ;"), 0);
    parser_tables *t = bnf_maketables();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->s_comst, "#");
    EXPECT_STREQ(t->s_comend, "");
    ASSERT_EQ(t->nmorecom, 1);
    s_reset();
    s_settables(t, nullptr);
    EXPECT_EQ(s_parsestring("a # x y\nb {c d} e"), 0);
    EXPECT_EQ(s_parsestring("/* b */ a"), -1);   // the default pair is gone
    s_reset();
    bnf_freetables(t);
}

TEST_F(Generator, Listing)
{
    ASSERT_EQ(bnf_readtext("COMMENT(\"//\"); s : IDENT (f(3)) ':=' 'if' ';' ;"), 0);
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    ASSERT_EQ(bnf_list(f), 0);
    fclose(f);
    EXPECT_EQ(std::string(buf, len),
              "\nBNF PARSER/SCANNER STATE MACHINE DEFINITION {\n"
              "    Productions Count : 1 ;\n"
              "    Terminals Count   : 11 ;\n"
              "    States Count      : 5 ;\n"
              "    Reductions Count  : 2 ;\n"
              "    COMMENTS {\n"
              "        00001 : \"//\" \"EOLN\" ;\n"
              "        }\n"
              "    ACTIONS {\n"
              "        00001 : f\t(    3 ) ;\n"
              "        }\n"
              "    KEYWORDS {\n"
              "        00001 : \"if\" ;\n"
              "        }\n"
              "    DOUBLE CHAR OPERATORS {\n"
              "        00001 : \":=\" ;\n"
              "        }\n"
              "    SINGLE CHAR OPERATORS {\n"
              "        00001 : \";\" ;\n"
              "        }\n"
              "    }\n");
    free(buf);
}

int lookup(void *, const char *name, int *library, int *function)
{
    if (strcmp(name, "missing") == 0)
        return -1;
    *library = -1;
    *function = name[0] - 'a';
    return 0;
}

TEST_F(Generator, StoredTables)
{
    TestDir dir;
    f_reset();
    ASSERT_EQ(bnf_readtext("s : IDENT (b(7)) ';' ;"), 0);
    ddb_handle h = f_open(dir.file("t.ddb").c_str(), 2);
    ASSERT_GE(h, 0);
    ASSERT_EQ(f_storestart(h, 1200, "p", 0), 0);
    ASSERT_EQ(bnf_store(h, lookup, nullptr), 0);
    ASSERT_EQ(f_end(h), 0);
    ASSERT_EQ(f_search(h, 1200, "p"), 0);
    std::vector<int> ints;
    int v;
    while (f_gettype(h) == F_TYPEINT && f_loadint(h, &v) == 0)
        ints.push_back(v);
    // Counts: 3 states, 2 reductions, 1 action, no keywords or
    // two-character operators, 1 one-character operator, 1 comment pair;
    // the states with their entries and defaults (the error reduction was
    // made first, for state 0); the reductions; the action: own function 1
    // ("b") with parameter 7.
    EXPECT_EQ(ints, (std::vector<int>{3, 2, 1, 0, 0, 1, 1,
                                      2, 2, 1, 0, -1, -1, 0,
                                      2, 8, 2, 1, -1, -1, 0,
                                      1, -1, -2, 0,
                                      0, -2, 2, -1,
                                      -1, 1, 7}));
    char s[1026];
    ASSERT_EQ(f_loadstr(h, s, 1025), 0);
    EXPECT_STREQ(s, ";");
    ASSERT_EQ(f_loadstr(h, s, 1025), 0);
    EXPECT_STREQ(s, "/*");
    ASSERT_EQ(f_loadstr(h, s, 1025), 0);
    EXPECT_STREQ(s, "*/");
    f_end(h);

    ASSERT_EQ(f_storestart(h, 1200, "q", 0), 0);
    ASSERT_EQ(bnf_readtext("s : IDENT (missing) ;"), 0);
    EXPECT_EQ(bnf_store(h, lookup, nullptr), -1);
    EXPECT_STREQ(bnf_errtext(), "INTERNER FEHLER IN bnfstore -- BITTE MELDEN");
    f_close(h);
}

} // namespace
