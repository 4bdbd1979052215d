// The rule compiler: sources whose compiled rules the layout programs' rule
// loader loads and answers queries on, the code each construct becomes,
// the semantic checks and their messages, the rule elements and the
// listing.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/tests/testdir.h"
#include "compilers/tests/elemvals.h"
#include "compilers/tests/rulecomp.h"
#include "layout/tests/ruleprog.h"

using namespace compilers;

namespace {

// Clears the compiler's state around each test. A loop of cases inside a test gets just this one
// pair of resets, so most loops below call rc_reset() themselves after a case.
struct RuleCompiler : ::testing::Test {
    void SetUp() override { rc_reset(); }
    void TearDown() override { rc_reset(); }
};

// Attributes of the queried object: "x" 41, "d" 2.5, "s" "abc".
int attrs(int, int, const char *name, int, int *ival, double *dval, const char **sval)
{
    // Exactly one of the three outputs is set, according to the type of the attribute. An unknown
    // name leaves them all as they were and still returns 0.
    if (strcmp(name, "x") == 0)
        *ival = 41;
    else if (strcmp(name, "d") == 0)
        *dval = 2.5;
    else if (strcmp(name, "s") == 0)
        *sval = "abc";
    return 0;
}

struct Answer {
    const char *subj, *pred;
    // One item per field of the predicate, in order.
    std::vector<std::string> items;   // as for ask(): "i5", "S", ...
    int hits;
    std::vector<double> nums;         // asked numbers, largest over the hits
    std::vector<std::string> strs;
};

std::string inrule(const std::string &body)
{
    return "rule a {\n subject s {\n" + body + "\n }\n}\n";
}

// Source, query, answer: each source compiles, its rules load, and each
// query answers as given (largest values over the hits).
TEST_F(RuleCompiler, CompiledRulesAnswerQueries)
{
    // l holds the w value plus 1 for "gnd" and "sig" and has no entry for "vcc". That is why
    // not(l(n, i + 1)) leaves just "vcc", and i - j is 1 for both pairs of d.
    const std::string nets = "string n; int i, j;\n"
                             "w := (\"gnd\", 10), (\"vcc\", 20), (\"sig\", 5);\n"
                             "l := (\"gnd\", 11), (\"sig\", 6);\n";
    // The largest values can mix hits. For u, the row (10, 1, 2) gives 7, 0, 1, 8, -8, 1, 1 and
    // (20, 3, 4) gives 13, 0, 1, 8, -8, 2, 0; expected are 13 and 2 from the second and the last 1
    // from the first. The c query counts 5 hits because both sides of the or contribute, 3 from w
    // and 2 from l.
    const struct {
        std::string src;
        std::vector<const char *> rules;
        std::vector<Answer> answers;
    } cases[] = {
        {inrule(nets), {"a"}, {{"s", "w", {"S", "I"}, 3, {20}, {"vcc"}},
                               {"s", "w", {"sgnd", "I"}, 1, {10}, {}},
                               {"s", "l", {"S", "i6"}, 1, {}, {"sig"}}}},
        // Folded constants and constant expressions.
        {inrule("const k = 7 / 2; const h = 7.0 / 2;\n"
                "v := (k, h, -k, ~0, !0, 5 % 3, 2 | 4, 6 & 3, min(3, 1, 2), max(1.5, 2),"
                " -7 / 2, 7.5 % 2, (2 < 3) + (2.0 >= 3));"),
         {"a"},
         {{"s", "v", {"I", "D", "I", "I", "I", "I", "I", "I", "I", "D", "I", "D", "I"}, 1,
           {3, 3.5, -3, -1, 1, 2, 6, 2, 1, 2, -3, 1.5, 1}, {}}}},
        // Computed fields over bound variables: mixed types, comparisons as
        // values, operands put in order.
        {inrule("int x; double d;\n"
                "w := (1, 0.5), (2, 1.5);\n"
                "for (w(?x, ?d))\n"
                "  r := (x + d, (d > 1.0) + 1, (x + d) * 2, 3 - x, x / 2.0, d - (x + x));"),
         {"a"},
         {{"s", "r", {"D", "I", "D", "I", "D", "D"}, 2, {3.5, 2, 7, 2, 1, -1.5}, {}},
          {"s", "r", {"d1.5", "I", "D", "I", "D", "D"}, 1, {1, 3, 2, 0.5, -1.5}, {}}}},
        {inrule("int y, a, b;\n"
                "t := (10, 1, 2), (20, 3, 4);\n"
                "for (t(?y, ?a, ?b))\n"
                "  u := (y - (a + b), a / (b + 1), (a + b) < y, y - a * b, a * b - y,"
                " min(y, a, 2) , max(a, b) <= 3);"),
         {"a"},
         {{"s", "u", {"I", "I", "I", "I", "I", "I", "I"}, 2, {13, 0, 1, 8, -8, 2, 1}, {}},
          {"s", "u", {"i7", "I", "I", "I", "I", "I", "I"}, 1, {0, 1, 8, -8, 1, 1}, {}}}},
        // Conditions: and, not, value tests, or, query fields computed from
        // bound variables.
        {inrule(nets + "for (w(?n, ?i) and not(l(n, i + 1))) a := n;\n"
                       "for (w(?n, ?i) and true(n != \"sig\")) b := i;\n"
                       "for (w(?n, ?i) or l(?n, ?i)) c := i;\n"
                       "for (l(?n, ?i) and w(n, ?j)) d := (n, i - j);\n"),
         {"a"},
         {{"s", "a", {"S"}, 1, {}, {"vcc"}},
          {"s", "b", {"I"}, 2, {20}, {}},
          {"s", "c", {"I"}, 5, {20}, {}},
          {"s", "d", {"S", "I"}, 2, {1}, {"sig"}}}},
        // Nested blocks: the inner condition uses the outer binding.
        {inrule("int i, k;\n"
                "w := 1, 2, 3;\n"
                "for (w(?i)) {\n  p := i;\n  for (w(?k) and true(k > i)) q := (i, k);\n}"),
         {"a"},
         {{"s", "p", {"I"}, 3, {3}, {}}, {"s", "q", {"I", "I"}, 3, {2, 3}, {}},
          {"s", "q", {"i1", "I"}, 2, {3}, {}}}},
        // Attributes of the queried object; strings in min and max.
        {inrule("v := (iattr(\"x\") + 1, dattr(\"d\") * 2, sattr(\"s\"), min(\"b\", \"a\"),"
                " max(\"b\", \"a\", \"c\"));"),
         {"a"},
         {{"s", "v", {"I", "D", "S", "S", "S"}, 1, {42, 5}, {"abc", "a", "c"}}}},
        // A rule given twice is one rule; subjects and their constants are
        // shared by the rules.
        {"rule a { subject s { const k = 5; w := 1; } }\n"
         "rule b { subject s { w := k * 2; } }\n"
         "rule a { subject t { z := 3; } subject s { w := 4; } }\n",
         {"a", "b"},
         {{"s", "w", {"I"}, 3, {10}, {}}, {"t", "z", {"I"}, 1, {3}, {}}}},
        {"rule a { subject s { const k = 5; } }\n"
         "rule b { subject s { w := k * 2; } }\n",
         {"b"},
         {{"s", "w", {"I"}, 1, {10}, {}}}},
    };
    TestDir dir;
    std::string path = dir.file("krules.dat");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        RuleCompiled r = rc_compile(c.src);
        ASSERT_EQ(r.rc, 0) << r.out;
        // Loads just the rules the case names. The last case loads b alone and still expects 10,
        // since k = 5 from rule a was folded into b's code at compile time.
        int obj = rc_load(path, c.rules, attrs);
        ASSERT_GE(obj, 0) << rl_errstat << " " << rl_interr << " " << rl_errstring;
        for (const Answer &a : c.answers) {
            SCOPED_TRACE(std::string(a.pred) + " " + a.items.at(0));
            RuleAns ans = ask(obj, a.subj, a.pred, a.items, 1);
            ASSERT_EQ(ans.rc, 0) << rl_errstat << " " << rl_interr;
            EXPECT_EQ(ans.hits, a.hits);
            // Checked first and fatally, because the loop indexes ans.num by the expected count.
            ASSERT_EQ(ans.num.size(), a.nums.size());
            for (size_t k = 0; k < a.nums.size(); k++)
                EXPECT_NEAR(ans.num[k], a.nums[k], 1e-6) << "field " << k;
            EXPECT_EQ(ans.str, a.strs);
        }
        // Writing keeps the elements of rules the source does not name, so a file left over would
        // carry rules of this case into the next.
        unlink(path.c_str());
    }
}

// The code of each construct, as a part of the whole code of the source.
TEST_F(RuleCompiler, ConstructsEmitTheirCode)
{
    // c is folded to 6, which is why c + 1 appears as intval 7 and true(c) as intval 6 in the
    // expected code.
    const std::string decl = "int y, a, b; double d; const c = 2 * 3;\n";
    // The variables must be bound by a query before an assignment may use them, so nearly all
    // expression cases start with one of these two heads.
    const std::string blk = "for (t(?y, ?a, ?b)) ";
    const std::string blkd = "for (t(?y, ?a, ?b) and u(?d)) ";
    // The code works on a stack and a compound operand is emitted before a plain one. So y - (a +
    // b) pushes the sum, then y, and needs swap before sub, while add needs none. A less-than is
    // swap and cmpgt, hence the two swaps in y < (a + b). A cast acts on the top of the stack, so
    // an int operand lying below a double is swapped up, cast and swapped back.
    const struct {
        std::string body, code;
    } cases[] = {
        {blk + "p := 3 - y;", "prdef 'p' prdat intval 3 varref y sub prend"},
        {blk + "p := y - (a + b);", "varref a varref b add varref y swap sub"},
        {blk + "p := (a + b) - y;", "varref a varref b add varref y sub"},
        {blk + "p := y + (a * b);", "varref a varref b mul varref y add"},
        {blk + "p := a < b, a <= b, a != b, a == b, a >= b;",
         "varref a varref b swap cmpgt prdat varref a varref b swap cmpge prdat "
         "varref a varref b cmpne prdat varref a varref b cmpeq prdat varref a varref b cmpge"},
        {blk + "p := y < (a + b);", "varref a varref b add varref y swap swap cmpgt"},
        {blk + "p := -y, ~y, !y;", "varref y chgsgn prdat varref y bnot prdat varref y onot"},
        {blk + "p := min(y, 1, a), max(y, b);",
         "varref y intval 1 amin varref a amin prdat varref y varref b amax"},
        {"const k = 2 * 3;\np := k;", "prdef 'p' prdat intval 6 prend"},
        {"p := 1, (2, \"x\"), (3);",
         "prdef 'p' prdat intval 1 prdat intval 2 sep strval 'x' prdat intval 3 prend"},
        {"p := iattr(\"w\"), sattr(\"n\");",
         "strval 'w' attr int prdat strval 'n' attr string"},
        {blk + "p := 1;", "prfor pquery 't' pqset y pqset a pqset b fncend prblk prdef"},
        {"for (t(?y, c + 1, \"n\")) p := y;",
         "prfor pquery 't' pqset y intval 7 pqexpr strval 'n' pqexpr fncend prblk "
         "prdef 'p' prdat varref y prend prbend"},
        {"for (not(t(1)) and cut or true(c)) p := 1;",
         "prfor pquery 't' intval 1 pqexpr fncend lnot lcut land lexpr intval 6 fncend lor prblk"},
        {"for (u(?d) and min(d) and max(d + 1)) p := 1;",
         "pqset d fncend lmin varref d fncend land lmax varref d intval 1 cast double add "
         "fncend land prblk"},
        // Operands of different types are cast where they lie on the stack.
        {blkd + "p := y + d;", "varref y cast double varref d add"},
        {blkd + "p := d + y;", "varref d varref y cast double add"},
        {blkd + "p := d - (y + a);", "varref y varref a add cast double varref d swap sub"},
        {blkd + "p := (y + a) * (d + d);",
         "varref y varref a add varref d varref d add swap cast double swap mul"},
        {blkd + "p := (y + a) > d;", "varref y varref a add cast double varref d cmpgt"},
        {blkd + "p := (d > 1) + 1.5;",
         "varref d intval 1 cast double cmpgt cast double dblval 1.5 add"},
        // Names are not case-sensitive; the nesting ends every block.
        {"int Yy; for (t(?YY)) { for (t(?B2)) p := yY; }",
         "pqset yy fncend prblk prfor pquery 't' pqset b2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // b2 is declared for the last case, which asks it as ?B2.
        std::string src = inrule(decl + "int b2;\n" + c.body);
        RuleCompiled r = rc_compile(src);
        // Read before rc_reset() clears the compiled code.
        std::string code = rc_code();
        EXPECT_EQ(r.rc, 0) << r.out;
        // Looks for the expected code as a part of the whole, so the code around it is not checked
        // by the case.
        EXPECT_NE(code.find(c.code), std::string::npos) << code;
        rc_reset();
    }
}

// Semantic errors: their lines, one per error, with the source line; a
// source with an error stores nothing, and the checks go on after it.
TEST_F(RuleCompiler, SemanticErrorsAreReported)
{
    // Builds the complete error line, number padded to four places: line(3, "x") is "Zeile    3 :
    // FEHLER : x!" and a newline. The buffer takes just the short number part; the message is
    // added as a string.
    auto line = [](int n, const std::string &text) {
        char b[16];
        snprintf(b, sizeof b, "Zeile %4d", n);
        return std::string(b) + " : FEHLER : " + text + "!\n";
    };
    // Lines count from 3, the first line of the body. Two zero divisions on one line give two
    // equal messages. In the last case x / 0 gives one message, for the unbound x, and none for
    // the zero.
    const struct {
        std::string body;
        std::string out;
    } cases[] = {
        {"int x;\ndouble x;", line(4, "Variable 'x' mehrfach definiert")},
        {"int x; const x = 1;", line(3, "Variable 'x' mehrfach definiert")},
        {"int v; const c = v + 1;", line(3, "Identifier 'v' muss eine Konstante sein")},
        {"const c = iattr(\"a\") + 2;", line(3, "Ausdruck darf nur Konstanten beinhalten")},
        {"p := zz;", line(3, "Variable 'zz' nicht definiert")},
        {"for (t(?zz)) p := 1;", line(3, "Variable 'zz' nicht definiert")},
        {"const c = 1; for (t(?c)) p := 1;",
         line(3, "Zuweisung an Konstante 'c' nicht erlaubt")},
        {"int x; for (t(?x, ?x)) p := x;",
         line(3, "Variable 'x' mehrfach in Abfrage verwendet")},
        {"int x; for (t(?x)) for (t(?x)) p := 1;",
         line(3, "Variable 'x' mehrfach in Abfrage verwendet")},
        {"int x, y; for (t(?x, ?y) or t(?x, 1)) p := x;",
         line(3, "Variable 'y' inkonsistent in Abfrage verwendet")},
        {"int x, y; for (t(?x) or t(?x) and u(?y)) p := x;",
         line(3, "Variable 'y' inkonsistent in Abfrage verwendet")},
        {"int x;\np := x;", line(4, "Variable 'x' ist nicht in Abfrage verwendet")},
        {"p := \"a\" - 1;", line(3, "Ungueltiger Typ fuer diese Operation")},
        {"p := \"a\" + \"b\";", line(3, "Ungueltiger Typ fuer diese Operation")},
        {"p := -\"a\";", line(3, "Ungueltiger Typ fuer diese Operation")},
        {"p := iattr(1);", line(3, "Ungueltiger Typ fuer diese Operation")},
        {"p := 1 / 0, 1.5 % 0;",
         line(3, "Division durch Null") + line(3, "Division durch Null")},
        // All errors of a run are reported.
        {"int x;\np := y;\n\np := x / 0;",
         line(4, "Variable 'y' nicht definiert") +
             line(6, "Variable 'x' ist nicht in Abfrage verwendet")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        RuleCompiled r = rc_compile(inrule(c.body));
        EXPECT_EQ(r.rc, -1);
        // The whole output is compared, so a missing, extra or reordered message fails the case.
        EXPECT_EQ(r.out, c.out);
        rc_reset();
    }
}

// Numbers and names: the forms accepted, and the errors that stop the parse
// (nothing is reported after them).
TEST_F(RuleCompiler, NumbersAndNames)
{
    // The longest name accepted and the shortest one refused.
    const std::string id40(40, 'q'), id41(41, 'q');
    // A filled code means the number is accepted; otherwise out names the error. The value "1"
    // with 40 zeros has 41 characters.
    const struct {
        std::string value;
        std::string code;       // part of the code, or
        std::string out;        // the error line's text
    } cases[] = {
        {"1.5e-3", "dblval 0.0015", ""},
        {"2E3", "dblval 2000", ""},
        {"2.", "dblval 2", ""},
        {"007", "intval 7", ""},
        {"3.25 / 2", "dblval 1.625", ""},
        {"7 / 2", "intval 3", ""},
        {"2..5", "", "Ungueltige Numerische Angabe"},
        {"12a", "", "Ungueltige Numerische Angabe"},
        {"1.5.e3", "", "Ungueltige Numerische Angabe"},
        {"1" + std::string(40, '0'), "", "Numerische Angabe ist zu lang"},
        {"e12", "", "Variable 'e12' nicht definiert"},
        {id41, "", "Identifier ist zu lang"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The second definition's error shows whether the parse went on.
        RuleCompiled r = rc_compile(inrule("p := " + c.value + ";\nq := zz;"));
        if (c.out.empty()) {
            EXPECT_NE(rc_code().find(c.code), std::string::npos) << rc_code();
            EXPECT_EQ(r.out, "Zeile    4 : FEHLER : Variable 'zz' nicht definiert!\n");
        } else if (c.value == "e12") {
            // "e12" starts with a letter and is read as a name. That is a semantic error, after
            // which the parse goes on, so zz is reported too.
            EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("'zz'"), std::string::npos) << r.out;
        } else {
            // An error in the number or name itself ends the parse, so the line for zz must be
            // absent.
            EXPECT_EQ(r.out, "Zeile    3 : FEHLER : " + c.out + "!\n");
        }
        // Holds for the accepted values as well, because zz makes each of these sources fail.
        EXPECT_EQ(r.rc, -1);
        rc_reset();
    }
    // A name of 40 characters is accepted.
    RuleCompiled r = rc_compile(inrule("int " + id40 + ";\nfor (t(?" + id40 + ")) " + id40 +
                                       " := " + id40 + ";"));
    EXPECT_EQ(r.rc, 0) << r.out;
}

// Memory running out anywhere in a compile or a write stops it with a
// message or a status, and leaves nothing behind.
TEST_F(RuleCompiler, MemoryExhaustionStopsCleanly)
{
    // Uses constants, strings, mixed types, casts, a negation and a nested block, so that the
    // limit can strike in many different parts of the compiler.
    const std::string src = inrule("int i, j; double d; string n; const k = 7 / 2;\n"
                                   "w := (\"a\", 1, 0.5), (\"b\", 2, 1.5);\n"
                                   "for (w(?n, ?i, ?d) and not(w(n, i + 1, d))) {\n"
                                   "  a := (n, i * k - d, min(i, d, 3));\n"
                                   "  for (w(n, ?j, 1.5) and true(j > i)) b := j - (i + 1);\n"
                                   "}");
    TestDir dir;
    std::string path = dir.file("krules.dat");
    int compiled = 0, written = 0;
    // The limit grows by one each round, which moves the failure further along until a compile,
    // and then a write, gets through. The bound of 2000 ends the loop if that never happens.
    for (long n = 0; n < 2000 && !(compiled && written); n++) {
        SCOPED_TRACE(n);
        m_setfaillimit(n);
        RuleCompiled r = rc_compile(src);
        // The limit is lifted at once so that it strikes in the compile and not in the checks and
        // the reset that follow.
        m_setfaillimit(-1);
        if (r.rc != 0) {
            // A compile that gives up must have said something; failing silently is an error.
            EXPECT_NE(r.out, "");
            rc_reset();
            continue;
        }
        compiled = 1;
        // The write gets the same limit set afresh. It is reached only in rounds whose compile
        // succeeded, so written can be set only once compiled is.
        m_setfaillimit(n);
        int w = ns_writerules(&ns_cur, path.c_str());
        m_setfaillimit(-1);
        if (w == 0)
            written = 1;
        // Done after failed writes as well, so the next round does not start from a file left by
        // this one.
        unlink(path.c_str());
        rc_reset();
    }
    // Fails when the loop ran to its bound, or no limit let both steps finish.
    EXPECT_TRUE(compiled && written);
}

TEST_F(RuleCompiler, SyntaxErrorsStopTheParse)
{
    const struct {
        std::string src, out;
    } cases[] = {
        {"rule a { subject s { p := ; } }", "Syntaxfehler bei ';' (unerwartetes Symbol)"},
        {"Rule a { }", "Syntaxfehler bei 'Rule' (unerwartetes Symbol)"},
        {"rule a { subject s { int x; for (t(?x)) int y; } }",
         "Syntaxfehler bei 'int' (unerwartetes Symbol)"},
        {"", "Syntaxfehler bei '' (unerwartetes Symbol)"},
        {"rule a { /* open", "Allgemeiner Analyser-Fehler"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        RuleCompiled r = rc_compile(c.src);
        EXPECT_EQ(r.rc, -1);
        // Exactly one line may appear, as the parse does not go on after a syntax error.
        EXPECT_EQ(r.out, "Zeile    1 : FEHLER : " + c.out + "!\n");
        rc_reset();
    }
}


// Puts one space between the values, so that a whole element can be compared as a single string.
std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

// The elements: subjects in the order of their first appearance, each with
// its variable records, the code of both blocks of one rule in one element,
// an element without code, and elements of other rules kept.
TEST_F(RuleCompiler, RuleElementsHoldSubjectsVariablesAndCode)
{
    TestDir dir;
    std::string path = dir.file("krules.dat");
    {
        // An element of a rule the source does not name, and one it replaces.
        std::vector<std::pair<const char *, RuleProg>> old = {{"alt", RuleProg().end()},
                                                               {"b", RuleProg().end()}};
        // Both old elements are empty. "alt" must survive the write below, and "b" must come out
        // with the new code.
        ASSERT_EQ(writerules(path, old), 0);
    }
    // Rule b names t before s, yet s comes first in its element, because s appeared first in the
    // source. Rule b also uses k, which rule a defines for the same subject.
    const char *src = "rule a { subject s { int x; double d; const k = 1; p := 2.5; } }\n"
                      "rule b { subject t { string n; q := \"z\"; } subject s { r := k; } }\n"
                      "rule a { subject t { q := \"y\"; } subject s { int y; } }\n"
                      "rule e { subject s { int z; } }\n";
    RuleCompiled r = rc_compile(src);
    ASSERT_EQ(r.rc, 0) << r.out;
    ASSERT_EQ(ns_writerules(&ns_cur, path.c_str()), 0);
    // A variable record is 2, the name, its number and its type. Numbers run through the whole
    // source: x 0, d 1, n 3, y 4, z 5; the constant k has no record, and 2 is skipped where it is
    // defined. All variables of s are listed, also those declared in other rules.
    const char *svars = "1 \"s\" 2 \"x\" 0 0 2 \"d\" 1 1 2 \"y\" 4 0 2 \"z\" 5 0";
    EXPECT_EQ(joined(elemvals(path, NS_RULECLASS, "a")), std::string("12 ") + svars +
                                               " 3 \"p\" 4 21 2.5f 5"
                                               " 1 \"t\" 2 \"n\" 3 2 3 \"q\" 4 22 \"y\" 5 0");
    EXPECT_EQ(joined(elemvals(path, NS_RULECLASS, "b")), std::string("12 ") + svars +
                                               " 3 \"r\" 4 20 1 5"
                                               " 1 \"t\" 2 \"n\" 3 2 3 \"q\" 4 22 \"z\" 5 0");
    // Rule e only declares z and has no code, so its element names no subject; z still shows up in
    // the records of s in the other two elements.
    EXPECT_EQ(joined(elemvals(path, NS_RULECLASS, "e")), "12 0");
    EXPECT_EQ(joined(elemvals(path, NS_RULECLASS, "alt")), "12 0");
}

TEST_F(RuleCompiler, ListingShowsVariablesAndCode)
{
    // The small program brings all three kinds of operand into the listing: strings, numbers and
    // variables. Rule b is empty, to show that it still gets its heading and end line.
    const char *src = "rule a {\n"
                      " subject s {\n"
                      "  int x; string n;\n"
                      "  w := (\"g\", 1.5);\n"
                      "  for (w(?n, ?x)) v := iattr(n) + x;\n"
                      " }\n"
                      "}\n"
                      "rule b { }\n";
    RuleCompiled r = rc_compile(src);
    ASSERT_EQ(r.rc, 0) << r.out;
    TestDir dir;
    std::string lst = dir.file("a.lst");
    FILE *f = fopen(lst.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The listing goes to an open stream that the caller closes; the fclose() that follows must
    // come before the file is read, or buffered text could be missing.
    EXPECT_EQ(ns_listing(&ns_cur, f), 0);
    fclose(f);
    f = fopen(lst.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[512];
    size_t n;
    // fread() may return less than a full buffer, so n bytes are appended each time, and 0 ends
    // the loop.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    // Each code line shows the source line and the position in the code, in hexadecimal: after 9
    // comes a, after f comes 10. An instruction with an operand takes two places, so prdef at 0 is
    // followed by prdat at 2. The number in parentheses after a variable is the one from the
    // Variables list.
    const char *want = "ZANDROK RULE SYSTEM COMPILER V4.0\n\n"
                       "*** Rule : a :\n\nSubject : s :\n\n  Variables :\n\n"
                       "\tx :\tint\t(0)\n\tn :\tstring\t(1)\n\n  Compiled Code :\n"
                       "\n\t    4 /    0 : \tprdef      'w' "
                       "\n\t    4 /    2 : \tprdat      "
                       "\n\t    4 /    3 : \tstrval     'g' "
                       "\n\t    4 /    5 : \tsep        "
                       "\n\t    4 /    6 : \tdblval     1.500000 "
                       "\n\t    5 /    8 : \tprend      "
                       "\n\t    5 /    9 : \tprfor      "
                       "\n\t    5 /    a : \tpquery     'w' "
                       "\n\t    5 /    c : \tpqset      n (1) "
                       "\n\t    5 /    e : \tpqset      x (0) "
                       "\n\t    5 /   10 : \tfncend     "
                       "\n\t    5 /   11 : \tprblk      "
                       "\n\t    5 /   12 : \tprdef      'v' "
                       "\n\t    5 /   14 : \tprdat      "
                       "\n\t    5 /   15 : \tvarref     n (1) "
                       "\n\t    5 /   17 : \tattr       (int) "
                       "\n\t    5 /   19 : \tvarref     x (0) "
                       "\n\t    5 /   1b : \tadd        "
                       "\n\t    6 /   1c : \tprend      "
                       "\n\t    6 /   1d : \tprbend     "
                       "\n\n*** Rule End\n\n"
                       "*** Rule : b :\n\n*** Rule End\n\n"
                       "LISTING END.\n";
    // Compared as a whole, so tabs, the blanks at line ends and empty lines count too.
    EXPECT_EQ(text, want);
}

} // namespace
