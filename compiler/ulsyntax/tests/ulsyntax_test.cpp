// Scanner and driver of the table-driven parser, on small hand-made tables.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "compiler/ulsyntax/ulsyntax.h"

namespace {

// Tokens: 8 "if", 9 "else", 10 "<=", 11 "==", 12 ";", 13 "(", 14 "<",
// 15 "=", 16 "-".
const char *const keywords[] = {"if", "else", nullptr};
const char *const dops[] = {"<=", "==", nullptr};

// A list of items ended by EOF:
//   prog: list EOF           reduction 3 (accept)
//   list: (empty)            reduction 2
//       | list item          reduction 5
//       | list EOFINC        reduction 6
//       | list "(" list2...  (a "(" only pushes, to fill the stack)
//   item: IDENT [A1] ";" [A2]   reduction 4
// Nonterminals: list 20, item 21. Reduction 1 is the syntax error.
const int st0[] = {20, 1, 0, -1, -2, 0};
const int st1[] = {0, 2, 0, 2, 3, 0, 7, 6, 0, 13, 1, 0, 21, 5, 0, -1, -1, 0};
const int st2[] = {-1, -3, 0};
const int st3[] = {12, 4, 1, -1, -1, 0};
const int st4[] = {-1, -4, 2};
const int st5[] = {-1, -5, 0};
const int st6[] = {-1, -6, 0};
const int *const states[] = {st0, st1, st2, st3, st4, st5, st6};
const int formlen[] = {0, 0, 2, 2, 2, 2};
const int formprod[] = {-2, 20, -1, 21, 20, 20};
const int aparams[] = {1, 2};

const parser_tables hand = {keywords, dops, ";(<=-", "/*", "*/", nullptr, 0, states, 7,
                            formlen, formprod, 6, aparams, 2};

struct Seen {
    int param;
    std::string text;
    int line;
};
std::vector<Seen> seen;
std::string incpath;   // "inc" as an item opens this file
int failon = -1;       // the action with this parameter returns -1

int record(int param)
{
    seen.push_back({param, s_scanstr, s_linenumber});
    if (param == 1 && std::string(s_scanstr) == "inc" && s_parseincfile(incpath.c_str()) < 0)
        return -1;
    if (param == 1 && std::string(s_scanstr) == "eoln")
        s_eolnflag(1);
    return param == failon ? -1 : 0;
}

const s_actfn routines[] = {record, record};

struct Parser : ::testing::Test {
    TestDir dir;
    void SetUp() override
    {
        s_reset();
        s_settables(&hand, routines);
        seen.clear();
        failon = -1;
        incpath = dir.file("inc.txt");
    }
    void TearDown() override { s_reset(); }
    std::string write(const char *name, const std::string &text)
    {
        std::string p = dir.file(name);
        FILE *f = fopen(p.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        return p;
    }
};

struct Tok {
    int token;
    std::string text;
};

std::vector<Tok> scan(const char *text, int eoln = 0)
{
    std::vector<Tok> out;
    s_scanopen(text);
    s_eolnflag(eoln);
    for (;;) {
        int t = s_scantoken();
        out.push_back({t, t < 0 ? std::to_string(s_errstat) : std::string(s_scanstr)});
        if (t <= 0)
            return out;
    }
}

std::string show(const std::vector<Tok> &v)
{
    std::string s;
    for (const auto &t : v)
        s += std::to_string(t.token) + ":" + t.text + " ";
    return s;
}

TEST_F(Parser, ScannerTokens)
{
    const std::string id80(80, 'a'), id81(81, 'a');
    const struct {
        const char *text;
        const char *tokens;
    } cases[] = {
        {"abc", "2:abc 0: "},                        // ends exactly at end of file
        {"if If else", "8:if 2:If 9:else 0: "},      // keywords are case-sensitive
        {"0x1e", "3:0X1E 0: "},
        {"1e-5", "3:1E-5 0: "},
        {"0x1e-5", "3:0X1E 16:- 3:5 0: "},           // no sign after a hex letter
        {"1.5.2", "3:1.5.2 0: "},
        {"2e+3x", "3:2E+3X 0: "},
        {"'a\\'b'", "4:a\\'b 0: "},                  // escaped quote stays inside
        {"\"ab\\\\\" x", "5:ab\\\\ 2:x 0: "},        // two backslashes: the quote ends it
        {"\"a\tb\nc\"", "5:abc 0: "},                // control characters dropped
        {"\"\xc3\xa4\"", "5:\xc3\xa4 0: "},          // high bytes kept in strings
        {"\xc3", "1:\xc3 0: "},                      // ... and unknown outside
        {"$", "1:$ 0: "},
        {"a<=b", "2:a 10:<= 2:b 0: "},
        {"a< =b", "2:a 14:< 15:= 2:b 0: "},
        {"a/*/ b */c", "2:a 2:c 0: "},               // slash star slash does not close
        {"a/**/b", "2:a 2:b 0: "},
        {"a /* open", "2:a -1:131 "},
        {"\"open", "-1:131 "},
        {"_x9 9x", "2:_x9 3:9X 0: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(scan(c.text)), c.tokens);
    }
    EXPECT_EQ(show(scan(id80.c_str())), "2:" + id80 + " 0: ");
    EXPECT_EQ(show(scan(id81.c_str())), "-1:129 ");
    EXPECT_EQ(show(scan(("\"" + id81 + "\"").c_str())), "-1:129 ");
}

TEST_F(Parser, ScannerSwitches)
{
    // End of line as a token, and the end-of-line comment.
    EXPECT_EQ(show(scan("a\nb", 1)), "2:a 6:\\n 2:b 0: ");
    EXPECT_EQ(show(scan("a // c\nb", 0)), "2:a 1:/ 1:/ 2:c 2:b 0: ");
    s_setcomeoln("//");
    EXPECT_EQ(show(scan("a // c\nb", 1)), "2:a 6:\\n 2:b 0: ");
    EXPECT_EQ(show(scan("a // last line", 0)), "2:a 0: ");
    // The run-time number rule takes the sign after a hexadecimal letter.
    s_sethexexp(1);
    EXPECT_EQ(show(scan("0x1e-5")), "3:0X1E-5 0: ");
    // Further comment pairs, one running to the end of the line.
    const s_compair more[] = {{"{", "}"}, {"#", ""}};
    parser_tables t = hand;
    t.s_morecom = more;
    t.nmorecom = 2;
    s_settables(&t, routines);
    s_setcomeoln("");
    EXPECT_EQ(show(scan("a {x} b # c\nd", 1)), "2:a 2:b 6:\\n 2:d 0: ");
    EXPECT_EQ(show(scan("a {}b")), "2:a 2:b 0: ");
    // No block comment at all.
    t.s_comst[0] = 0;
    EXPECT_EQ(show(scan("/*")), "1:/ 1:* 0: ");
}

TEST_F(Parser, LineNumbersCountNewlines)
{
    s_scanopen("a\n\n  b\n");
    s_scantoken();
    EXPECT_EQ(s_linenumber, 1);
    s_scantoken();
    EXPECT_EQ(s_linenumber, 3);
}

TEST_F(Parser, ActionsSeeTheTokenTheyFollow)
{
    ASSERT_EQ(s_parsestring("a;\nb ;"), 0);
    // The action after IDENT runs at the shift of ";" and sees the name;
    // the one at the reduction after ";" sees ";".
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, "a");
    EXPECT_EQ(seen[1].text, ";");
    EXPECT_EQ(seen[2].text, "b");
    EXPECT_EQ(seen[2].line, 2);
}

TEST_F(Parser, Failures)
{
    // A syntax error leaves the offending token's text.
    EXPECT_EQ(s_parsestring("a b;"), -1);
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    EXPECT_STREQ(s_scanstr, "b");
    EXPECT_EQ(s_parsestring("a $"), -1);
    EXPECT_STREQ(s_scanstr, "$");

    // An aborting action leaves s_errstat as it was.
    s_reset();
    s_settables(&hand, routines);
    failon = 2;
    EXPECT_EQ(s_parsestring("a;"), -1);
    EXPECT_EQ(s_errstat, 0);
    failon = -1;

    // A missing file: code 128, no line yet.
    EXPECT_EQ(s_parsefile(dir.file("missing").c_str()), -1);
    EXPECT_EQ(s_errstat, S_ERROPEN);
    EXPECT_EQ(s_linenumber, 0);
    EXPECT_EQ(s_parsefile(nullptr), -1);
    EXPECT_EQ(s_errstat, S_ERROPEN);

    // State 0, the list and 1997 "(" leave room for the EOF; one more "("
    // does not.
    EXPECT_EQ(s_parsestring(std::string(1997, '(').c_str()), 0);
    EXPECT_EQ(s_parsestring(std::string(1998, '(').c_str()), -1);
    EXPECT_EQ(s_errstat, S_ERRSTACK);

    // A reduction removing more states than there are.
    const int bad0[] = {-1, -1, 0};
    const int *const badstates[] = {bad0};
    const int badlen[] = {3};
    const int badprod[] = {20};
    const parser_tables bad = {keywords, dops, ";", "", "", nullptr, 0, badstates, 1,
                               badlen, badprod, 1, nullptr, 0};
    s_settables(&bad, nullptr);
    EXPECT_EQ(s_parsestring("x"), -1);
    EXPECT_EQ(s_errstat, S_ERROTHER);
}

TEST_F(Parser, IncludeFiles)
{
    write("inc.txt", "x;\ny;");
    std::string main = write("main.txt", "a;\ninc;b;\n");
    ASSERT_EQ(s_parsefile(main.c_str()), 0);
    std::vector<std::string> texts;
    for (const auto &s : seen)
        if (s.param == 1)
            texts.push_back(s.text + "@" + std::to_string(s.line));
    // The included items follow at once; line numbers resume after the end.
    EXPECT_EQ(texts, (std::vector<std::string>{"a@1", "inc@2", "x@1", "y@2", "b@2"}));
}

TEST_F(Parser, IncludeFailures)
{
    // An include ending inside an item is a syntax error at its end; the
    // include is closed as its end is read, so the line is the including
    // one.
    write("inc.txt", "x;\n\ny");
    std::string main = write("main.txt", "\ninc;\nb;\n");
    EXPECT_EQ(s_parsefile(main.c_str()), -1);
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    EXPECT_STREQ(s_scanstr, "");
    EXPECT_EQ(s_linenumber, 2);

    // A file including itself: with 20 files open the next include fails
    // with 132 and the line is that of the including file.
    s_reset();
    s_settables(&hand, routines);
    incpath = write("self.txt", "\ninc;");
    EXPECT_EQ(s_parsefile(incpath.c_str()), -1);
    EXPECT_EQ(s_errstat, S_ERRFILES);
    EXPECT_EQ(s_linenumber, 2);
    s_closeall();
}

TEST_F(Parser, EndOfLineTokensOnlyWhileSwitchedOn)
{
    // "eoln" switches recognition on at the shift of its ";": the newline
    // after it is an EOLN, which no state accepts.
    EXPECT_EQ(s_parsestring("a;\neoln;\nb;"), -1);
    EXPECT_EQ(s_errstat, S_ERRSYNTAX);
    EXPECT_STREQ(s_scanstr, "\\n");
    EXPECT_EQ(s_parsestring("eoln; b;"), 0);   // each parse starts with it off
}

TEST_F(Parser, ActionDispatchThroughOneCall)
{
    std::vector<int> calls;
    s_setactcall(
        [](void *ctx, int action, int param) {
            static_cast<std::vector<int> *>(ctx)->push_back(action * 10 + param);
            return 0;
        },
        &calls);
    ASSERT_EQ(s_parsestring("a;"), 0);
    EXPECT_EQ(calls, (std::vector<int>{11, 22}));
    EXPECT_TRUE(seen.empty());
}

} // namespace
