// The User Language tables generated at build time: their size and
// vocabulary, the language they accept, and a comparison with bison's
// parser for the same grammar without actions.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <random>
#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "compiler/ulsyntax/bnfgen.h"
#include "compiler/ulsyntax/bnfread.h"
#include "compiler/ulsyntax/ulsyntax.h"
#include "compiler/wuctab.h"

#ifdef KVB_HAVE_BISON
extern "C" {
// The bison parser takes each token from ulblex and reports errors through ulberror. Both are
// defined further down with C linkage, which has to match these declarations.
int ulbparse(void);
int ulblex(void);
void ulberror(const char *);
}
#endif

namespace {

std::string incdir;   // include names are taken relative to it

// The driver aborts a parse only when an action returns -1, so 0 lets it carry on.
int noop(int)
{
    return 0;
}

int eolnflag(int param)
{
    return s_eolnflag(param);
}

// The preprocessor actions that end a directive switch end-of-line
// recognition off themselves (the valued define's first action does not);
// the include action also opens the file.
int ppdirective(int)
{
    // s_eolnflag returns 0, so the parse goes on. The flag is consulted as a token is scanned, so
    // the change takes effect from the next token scanned, not for one already read.
    return s_eolnflag(0);
}

int ppdefine(int param)
{
    return param == 1 ? s_eolnflag(0) : 0;
}

int ppinclude(int)
{
    s_eolnflag(0);
    // The driver copies a token's text to s_scanstr only after running the action, so the file
    // name, without its quotes, is still there when the following token is already the look-ahead.
    // The call only pushes an input level, and the running parse then reads from it. If the file
    // cannot be opened, the -1 aborts the parse.
    return s_parseincfile((incdir + "/" + s_scanstr).c_str());
}

// Entry a - 1 serves action number a, because action 0 in a table entry means none. The driver
// keeps a pointer to this array, so it has to outlive the parse.
s_actfn routines[WUCTAB_NACTIONS];

void bindroutines()
{
    for (int a = 0; a < WUCTAB_NACTIONS; a++) {
        const char *n = wuctab_actnames[a];
        // The exact names must be tested before the "p_pp" prefix: p_ppinclude also begins with it
        // and would otherwise get ppdirective, which opens no file.
        if (strcmp(n, "p_eolnflag") == 0)
            routines[a] = eolnflag;
        else if (strcmp(n, "p_ppinclude") == 0)
            routines[a] = ppinclude;
        else if (strcmp(n, "p_ppdefine") == 0)
            routines[a] = ppdefine;
        else if (strncmp(n, "p_pp", 4) == 0)
            routines[a] = ppdirective;
        else
            routines[a] = noop;
    }
}

void settables()
{
    // The reset has to come first, since it clears the tables, the routines and the end-of-line
    // comment marker set below. It also zeroes s_errstat, which a new parse does not do itself.
    s_reset();
    bindroutines();
    s_settables(&wuctab, routines);
    s_setcomeoln("//");
}

// State is reset before the parse but not after it, so a caller can still read s_errstat,
// s_scanstr and s_linenumber for the text just tried.
bool accepts(const std::string &text)
{
    settables();
    return s_parsestring(text.c_str()) == 0;
}

TEST(UlGrammar, TablesHaveTheReferenceSizeAndVocabulary)
{
    // These three counts are repeated in the generator test below; a grammar change that alters
    // them needs both places updated.
    EXPECT_EQ(wuctab.nstates, 380);
    EXPECT_EQ(wuctab.nforms, 229);
    EXPECT_EQ(wuctab.nactions, 153);
    // The order matters as well as the spelling: a keyword's token code is 8 plus its index, so
    // "include" is 10 and "endif" is 17. ulblex relies on these positions.
    const char *const keywords[] = {
        "void", "bnf", "include", "define", "undef", "ifdef", "ifndef", "if", "else", "endif",
        "typedef", "static", "int", "double", "char", "string", "index", "struct", "type",
        "break", "continue", "switch", "case", "default", "for", "while", "do", "forall", "of",
        "where", "return", "EOF", "UNKNOWN", "IDENT", "NUMBER", "SQSTR", "DQSTR", "EOLN",
        "EOFINC", "COMMENT"};
    // Codes continue after the 40 keywords, so "|=" is 48. The scanner tries these pairs before
    // single characters; as no three-character operator exists, "<<=" is read as "<<" and then
    // "=".
    const char *const dops[] = {"|=", "^=", "&=", "+=", "-=", "*=", "/=", "%=", "||",
                                "&&", "==", "!=", "<=", ">=", "<<", ">>", "++", "--"};
    int k = 0;
    for (; wuctab.s_keywords[k]; k++)
        EXPECT_STREQ(wuctab.s_keywords[k], keywords[k]);
    EXPECT_EQ(k, 40);
    int d = 0;
    for (; wuctab.s_dops[d]; d++)
        EXPECT_STREQ(wuctab.s_dops[d], dops[d]);
    EXPECT_EQ(d, 18);
    EXPECT_STREQ(wuctab.s_sops, ";#{},()=[]:?|^&<>+-*/%!~.");
    EXPECT_STREQ(wuctab.s_comst, "/*");
    EXPECT_STREQ(wuctab.s_comend, "*/");
    // One shared syntax-error reduction of length 0, one accept reduction;
    // every state ends with its default entry.
    int errors = 0, accepts = 0;
    // The driver takes a product of -1 as acceptance and -2 as a syntax error; other values are
    // the nonterminal to go on with. Terminals fill 8 + 40 + 18 + 25 = 91 codes, from 0 to 90, so
    // nonterminals start at 91.
    for (int r = 0; r < wuctab.nforms; r++) {
        errors += wuctab.s_formprod[r] == -2;
        accepts += wuctab.s_formprod[r] == -1;
        EXPECT_TRUE(wuctab.s_formprod[r] < 0 || wuctab.s_formprod[r] >= 91);
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(accepts, 1);
    // The first action entries in order of first appearance.
    EXPECT_STREQ(wuctab_actnames[0], "p_eof");
    EXPECT_STREQ(wuctab_actnames[1], "p_eofinc");
    // Parameters are stored at action number minus one, so index 3 belongs to action 4.
    EXPECT_EQ(wuctab.s_aparams[3], 0);   // p_typespec 0 of "void"
}

TEST(UlGrammar, GeneratorGivesTheSameTablesFromTheGrammarText)
{
    ASSERT_EQ(bnf_readfile(KVB_GRAMMAR), 0) << bnf_errtext();
    EXPECT_EQ(bnf_g.nstates, 380);
    EXPECT_EQ(bnf_g.nreds, 229);
    EXPECT_EQ(bnf_g.nactions, 153);
    EXPECT_EQ(bnf_g.termcount, 91);
    EXPECT_STREQ(bnf_rulename_of(9), "spare");
    parser_tables *t = bnf_maketables();
    ASSERT_NE(t, nullptr);
    for (int s = 0; s < t->nstates; s++) {
        const int *a = t->s_newstate[s], *b = wuctab.s_newstate[s];
        // A row is a run of triples: symbol, next state or reduction, action. The symbol -1 marks
        // the last one. Testing a[-3] after the step compares that default triple too, and the
        // assertions stop the walk as soon as two rows differ, so neither pointer passes the end
        // of its row.
        do {
            ASSERT_EQ(a[0], b[0]) << "state " << s;
            ASSERT_EQ(a[1], b[1]) << "state " << s;
            ASSERT_EQ(a[2], b[2]) << "state " << s;
            a += 3;
            b += 3;
        } while (a[-3] != -1);
    }
    bnf_freetables(t);
    bnf_reset();
    s_reset();
}

// These texts also go into the corpus of the bison comparison, so a case added here is checked
// against both parsers.
const struct {
    const char *text;
    bool ok;
} languagecases[] = {
    {"main() { }", true},                                  // no result type
    {"void main() { }", true},
    {"void y;", false},                                    // void only as a result
    {"int f() { void x; }", false},
    {"f() { { x = 1; } }", false},                         // no bare nested block
    {"f() { if (x) { y = 1; } }", true},
    {"f() { if (x) y = 1; else { y = 2; } }", true},
    {"f() { int EOF, COMMENT; EOF = COMMENT + IDENT; }", true},
    {"f() { int of; }", false},
    {"f() { int where; }", false},
    {"f() { x <<= 1; x << = 1; x >> = 2; }", true},       // shift assignment: two tokens
    {"f() { x = (int) y; }", false},                       // no cast
    {"f() { x = +1; }", false},                            // no unary plus
    {"f() { x = -!~1; ++x; x--; }", true},
    {"static int x;", true},
    {"f() { static int x; }", false},
    {"f(a, b) int a; string b; { return a; }", true},      // old-style parameters
    {"f(int a, b, t c = 1) { }", true},            // typed by a type name
    {"f(int a, b, c = 1) { }", false},
    {"f() { switch (x) { case 1: case 2: y(); default: break; } }", true},
    {"f() { switch (x) { } }", true},
    {"f() { forall (p of q where p.x > 1) { } }", true},
    {"f() { forall (p) x[1].y = g(1, (2, 3)); }", true},
    {"f() { do x++; while (x < 3); for (;;) continue; for (i = 0; i < 3; i++) ; }", true},
    {"f() { while (1) { return; } return 1, 2; }", true},
    {"struct s { int a; string b[]; } v; struct { char c; } w;", true},
    {"typedef int t[]; t x; f() { typedef t u; u y = 1; index L_LINE l; }", true},
    {"f() { x = a ? b : c ? d : e || f && g | h ^ i & j == k != l < m; }", true},
    {"f() { int a[] = { 1, { 2, 3 } }; }", true},
    {"f() { x = 1 }", false},
    {"f() { x = @; }", false},
    {"f() { x = 'c' + \"s\" + 1.5E-3; }", true},
    {"#define X 1\n#define Y\n#undef X\n#ifdef Y\n#else\n#endif\nf() {}\n", true},
    {"#define X\n 1\n", false},                              // a directive is one line
    {"#if X == 1\nint a;\n#endif\n f() {\n#ifndef Z\n x = 1;\n#endif\n }", true},
    {"#bnf { COMMENT(\"//\"); COMMENT('/*', '*/'); r : 'a' x (act) | ; x : IDENT (f(2)) EOF ; }",
     true},
    {"#bnf { r : | 'a' ; }", false},                       // empty first alternative
    {"#bnf { COMMENT(\"#\"); }", false},                    // at least one rule
    {"#bnf { r : 'a' ; COMMENT(\"#\"); }", false},          // comments come first
    {"f() { x = 1; } // comment at the end", true},
    {"", true},
};

TEST(UlGrammar, AcceptsTheLanguage)
{
    for (const auto &c : languagecases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(accepts(c.text), c.ok) << "status " << s_errstat << " at '" << s_scanstr
                                         << "' line " << s_linenumber;
    }
    // A valid text straight after the table's rejected ones shows that a failed parse leaves
    // nothing behind to upset the next.
    EXPECT_TRUE(accepts("f() { x = 1; }"));
    EXPECT_FALSE(accepts("f() { x = 1 $ }"));
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    // No operator list contains "$", so the scanner returns it as an unknown token. Its text is
    // copied before the error reduction is carried out, which leaves the offending token in
    // s_scanstr.
    EXPECT_STREQ(s_scanstr, "$");
    s_reset();
}

TEST(UlGrammar, IncludeFilesHoldWholeItems)
{
    TestDir dir;
    incdir = dir.path;
    auto write = [&](const char *name, const char *text) {
        FILE *f = fopen(dir.file(name).c_str(), "w");
        fputs(text, f);
        fclose(f);
    };
    write("whole.h", "int x;\ng() { }\n");
    write("half.h", "g() { x = 1;\n");
    EXPECT_TRUE(accepts("#include \"whole.h\"\nf() { x = 1; }\n"));
    EXPECT_FALSE(accepts("f() {\n#include \"whole.h\"\n}\n"));
    // Pasted together, the two pieces would form a complete function. The scanner, however,
    // delivers an end-of-include token after half.h, and that falls inside the body of g.
    EXPECT_FALSE(accepts("#include \"half.h\"\n}\n"));
    // This status tells a rejection by the grammar from an include that could not be opened, which
    // would give S_ERROPEN.
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    s_reset();
}

#ifdef KVB_HAVE_BISON

// The scanner feeding bison's parser: the same tokens, with end-of-line
// recognition switched as the compiler's directive actions switch it.
struct {
    // The last token code handed out, or -1 before the first one.
    int prev;
    bool ended;
} lexstate;

} // namespace

extern "C" int ulblex(void)
{
    // End of input is passed on twice: first as the ordinary token 300 + S_EOF, then on the next
    // call as 0, which is bison's own end marker.
    if (lexstate.ended)
        return 0;
    int t = s_scantoken();
    if (t < 0)
        return 300 + S_UNKNOWN;   // a scanner failure: no rule takes it
    if (t == S_EOF)
        lexstate.ended = true;
    // These come to 67, 10 and 17. The range from include to endif covers the line-bound
    // directives but leaves out "bnf", code 9, whose block may span lines. Changing the keyword or
    // operator lists means changing these sums.
    const int hash = 8 + 40 + 18 + 1, include = 8 + 2, endif = 8 + 9;
    // Requiring "#" just before keeps an ordinary if or else statement from turning newlines into
    // tokens. Switching here, before the token is returned, makes it independent of when bison
    // asks for its look-ahead.
    if (lexstate.prev == hash && t >= include && t <= endif)
        s_eolnflag(1);
    if (t == S_EOLN)
        s_eolnflag(0);
    lexstate.prev = t;
    return 300 + t;
}

// Rejection is read from the result of ulbparse, so the message is dropped.
extern "C" void ulberror(const char *) {}

namespace {

bool bisonaccepts(const std::string &text)
{
    settables();
    // Without this, the ended flag left by the previous text would make ulblex report the end of
    // input at once.
    lexstate = {-1, false};
    if (s_scanopen(text.c_str()) < 0)
        return false;
    return ulbparse() == 0;
}

// Near-misses made from valid programs: a word dropped, doubled, swapped
// with its neighbour, or replaced by a word of the vocabulary.
std::string mutate(const std::string &text, std::mt19937 &rng)
{
    static const char *const vocab[] = {"{", "}", ";", "(", ")", ",", "=", "x", "1", "if",
                                        "else", "#", "\n", "int", "void", ":", "|", "<<",
                                        "\"s\"", "[", "]", "bnf", "of", "?", "EOF"};
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        // Newlines are kept as words of their own because they end directives: "x 1\n" gives "x",
        // "1" and "\n". Runs of blanks add no empty words.
        size_t j = text.find_first_of(" \n", i);
        if (j == std::string::npos)
            j = text.size();
        if (j > i)
            words.push_back(text.substr(i, j - i));
        if (j < text.size() && text[j] == '\n')
            words.push_back("\n");
        i = j + 1;
    }
    if (words.empty())
        return text;
    size_t at = rng() % words.size();
    switch (rng() % 4) {
    case 0:
        words.erase(words.begin() + (long)at);
        break;
    case 1:
        words.insert(words.begin() + (long)at, words[at]);
        break;
    case 2:
        // The last word has no right-hand neighbour, so the text then keeps its words unchanged. A
        // mutant can therefore still be a valid program.
        if (at + 1 < words.size())
            std::swap(words[at], words[at + 1]);
        break;
    default:
        words[at] = vocab[rng() % (sizeof vocab / sizeof vocab[0])];
        break;
    }
    std::string out;
    for (const auto &w : words)
        out += w == "\n" ? "\n" : w + " ";
    return out;
}

TEST(UlGrammar, AgreesWithBisonOnValidProgramsAndNearMisses)
{
    std::vector<std::string> corpus;
    for (const auto &c : languagecases)
        corpus.push_back(c.text);
    // Blanks separate the words for mutate, which splits on nothing else. "#define" and "<<=" thus
    // count as one word each, though the scanner makes two tokens of either.
    const char *const programs[] = {
        "int n , m [ ] ;\nstring s = \"a\" ;\nmain ( )\n{\n int i ;\n for ( i = 0 ; i < n ; "
        "i ++ )\n { if ( m [ i ] == 1 ) s = s + \"x\" ; else break ; }\n switch ( i ) { case 1 "
        ": i = 2 ; default : ; }\n}\n",
        "#define MAX 10\nstruct pt { double x , y ; } ;\ndouble len ( struct pt p ) { return "
        "p . x * p . x + p . y * p . y ; }\nvoid g ( a ) int a ; { while ( a ) a -= 1 ; do a "
        "<<= 1 ; while ( a < MAX ) ; }\n",
        "#bnf { COMMENT ( \"/*\" , \"*/\" ) ; list : list item | ; item : IDENT ( act ) "
        "\";\" | NUMBER ( num ( 3 ) ) EOLN ; }\nint act ( ) { return 0 ; }\n",
        "index L_NET n ;\nf ( ) { forall ( n where n . x > 0 ) { x = x ? 1 : 2 ; } x = ! y && "
        "z || ~ w ; }\n",
    };
    for (const char *p : programs) {
        // Mutants are near-misses only if they start from accepted programs, so a rejected one
        // stops the test.
        ASSERT_TRUE(accepts(p)) << p;
        corpus.push_back(p);
    }
    const char *env = getenv("KVB_SEEDS");
    // KVB_SEEDS sets the number of mutants, not the seed. With the seed fixed, a larger value
    // repeats the same mutants and adds more after them.
    int rounds = env ? atoi(env) : 400;
    std::mt19937 rng(12345);
    // The 4 is the number of programs above and has to follow it.
    for (int i = 0; i < rounds; i++)
        corpus.push_back(mutate(programs[i % 4], rng));
    int rejected = 0;
    for (const auto &text : corpus) {
        SCOPED_TRACE(text);
        bool ours = accepts(text);
        rejected += !ours;
        // Only agreement is required, whichever way the verdict goes. ulblex opens no include
        // files, so the corpus must stay free of include directives.
        EXPECT_EQ(ours, bisonaccepts(text));
    }
    // With 400 rounds, more than 100 rejections are needed; the invalid entries of languagecases
    // count towards them too.
    EXPECT_GT(rejected, rounds / 4);   // the mutations do make near-misses
    s_reset();
}

#else

// The test keeps its name in a build without bison, so it is reported as skipped and does not
// vanish from the results.
TEST(UlGrammar, AgreesWithBisonOnValidProgramsAndNearMisses)
{
    GTEST_SKIP() << "bison was not found at configure time";
}

#endif

} // namespace
