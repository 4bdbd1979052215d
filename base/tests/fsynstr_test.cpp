// Scanner and parser of SQL statements: tokens, the actions a statement
// produces, and the token and status of every kind of error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/fsynstr.h"

namespace {

// Records the actions as "code:arg:text" strings; fails at action `failat`.
std::vector<std::string> acts;
// A zero-based position in acts, compared after the push. The value -1 matches no position, so
// every action succeeds until a test sets it.
int failat = -1;

const char *actname(int a)
{
    // The action code is the index, so the order must follow the parser's codes: "open" is 1 and
    // "exprop" is 36. There is no range check; a new action needs its name added here at its own
    // position.
    static const char *const names[] = {
        "", "open", "tabstart", "type", "tabentry", "tabend", "tabdrop", "table",
        "valueinit", "storevalue", "endvalues", "enddelete", "initselect", "tablename",
        "fieldname", "selfield", "endselect", "help", "helptab", "str", "number", "negate",
        "numvalue", "day", "month", "year", "true", "false", "boolvalue", "empty",
        "termfield", "arend", "arop", "compop", "compend", "exprend", "exprop"};
    return names[a];
}

// The callback handed to ds_parsestr: 0 lets the parse go on, -1 stops it. The action is recorded
// before the result is decided, so a refused action still shows up in acts.
int record(int action, int arg, const char *text)
{
    // A token has at most 200 characters, so the name, the argument and the bracketed text fit
    // together in 300 bytes.
    char buf[300];
    int n = snprintf(buf, sizeof buf, "%s", actname(action));
    // A zero argument is left out, which is why select gives plain "open" while insert, create,
    // drop and delete give "open(1)".
    if (arg)
        n += snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "(%d)", arg);
    // Empty text is left out too, so an action with an empty string looks the same as one without
    // text.
    if (*text)
        snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "[%s]", text);
    acts.push_back(buf);
    return static_cast<int>(acts.size()) - 1 == failat ? -1 : 0;
}

// Joins the recorded actions with spaces and, on failure, adds " !status@token". That part brings
// its own space, so a parse that fails before its first action gives a result starting with a
// space, such as " !130@5".
std::string parse(const std::string &text)
{
    // Clearing also restarts the count that failat is compared with.
    acts.clear();
    int rc = ds_parsestr(text.c_str(), record);
    std::string out;
    for (const auto &a : acts)
        out += (out.empty() ? "" : " ") + a;
    if (rc != 0)
        out += " !" + std::to_string(ds_errstat) + "@" + ds_scanstr;
    return out;
}

// Returns each token's code and text, with the closing item included: code 0 at the end of the
// text, or a negative code on a scan error. An expected list must therefore end in {0, ""}.
std::vector<std::pair<int, std::string>> scanall(const char *text)
{
    std::vector<std::pair<int, std::string>> v;
    ds_scaninit(text);
    for (;;) {
        int t = ds_scanitem();
        // The text is copied into a string here because ds_scanstr changes with the next
        // ds_scanitem call.
        v.push_back({t, ds_scanstr});
        if (t <= 0)
            return v;
    }
}

struct ScanCase {
    const char *text;
    std::vector<std::pair<int, std::string>> tokens;
};

TEST(SqlScanner, CutsTextIntoTokens)
{
    // Keywords count only in their exact case: "select" is 16 but "SELECT" is a name, 2. Numbers
    // come back in upper case and take in trailing letters, so "3abc" is one token. Operators take
    // the longest match: "<>>=<=<>=" cuts into <>, >=, <=, <> and =. An unclosed comment or quote
    // runs to the end of the text without an error. A control character separates names but is
    // dropped inside quotes. The literal "\x01" "b" is split because the hex escape would
    // otherwise take in the b.
    const ScanCase cases[] = {
        {"select SELECT _a1 x.y", {{16, "select"}, {2, "SELECT"}, {2, "_a1"}, {2, "x"}, {50, "."}, {2, "y"}, {0, ""}}},
        {"OR or AND NOT LIKE", {{24, "OR"}, {2, "or"}, {25, "AND"}, {26, "NOT"}, {27, "LIKE"}, {0, ""}}},
        {"12 1.5e3 3abc 0x1F", {{3, "12"}, {3, "1.5E3"}, {3, "3ABC"}, {3, "0X1F"}, {0, ""}}},
        {"<>>=<=<>=", {{35, "<>"}, {36, ">="}, {37, "<="}, {35, "<>"}, {42, "="}, {0, ""}}},
        {"();,=><+-*/%.", {{38, "("}, {39, ")"}, {40, ";"}, {41, ","}, {42, "="}, {43, ">"}, {44, "<"},
                           {45, "+"}, {46, "-"}, {47, "*"}, {48, "/"}, {49, "%"}, {50, "."}, {0, ""}}},
        {"a /* c */ b /* open", {{2, "a"}, {2, "b"}, {0, ""}}},
        {"a/**/b", {{2, "a"}, {2, "b"}, {0, ""}}},
        {"'it''s' 'a\\' 'x\ty'", {{4, "it's"}, {4, "a\\"}, {4, "xy"}, {0, ""}}},
        {"'' '''' \"q\"\"r\"", {{4, ""}, {4, "'"}, {5, "q\"r"}, {0, ""}}},
        {"'open", {{4, "open"}, {0, ""}}},
        {"# @ \x80", {{1, "#"}, {1, "@"}, {1, "\x80"}, {0, ""}}},
        {"\t\n a\x01" "b", {{2, "a"}, {2, "b"}, {0, ""}}},
        {"", {{0, ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scanall(c.text), c.tokens);
    }
}

TEST(SqlScanner, TokensOfMoreThan200CharactersFail)
{
    // The first round scans a bare name, the second a quoted string. The limit applies to the
    // content alone, so the quotes are not counted.
    for (const char *quote : {"", "'"}) {
        std::string ok = quote + std::string(200, 'a') + quote;
        std::string bad = quote + std::string(201, 'a') + quote;
        ds_scaninit(ok.c_str());
        EXPECT_GT(ds_scanitem(), 0);
        EXPECT_EQ(strlen(ds_scanstr), 200u);
        ds_scaninit(bad.c_str());
        EXPECT_EQ(ds_scanitem(), -1);
        EXPECT_EQ(ds_errstat, DS_ETOKEN);
    }
    // No action is listed because even "open" waits for the token after select, and that scan
    // fails. The reported token is cut to its first 200 characters.
    EXPECT_EQ(parse("select " + std::string(201, 'x')), " !129@" + std::string(200, 'x'));
}

// Any text without control characters survives quoting and scanning.
TEST(SqlScanner, QuotedTextRoundTrips)
{
    // A fixed seed gives the same 2000 texts on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char alphabet[] = "ab'\\\"%?* /";
    for (int i = 0; i < 2000; i++) {
        std::string s;
        // Lengths run from 0 to 11, so the empty string is covered. Even with each character
        // doubled, plus two quotes and the final zero, 25 bytes are enough.
        int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; k++)
            s += alphabet[rng() % (sizeof alphabet - 1)];
        char lit[64];
        ASSERT_GT(ds_quotestr(s.c_str(), lit, sizeof lit), 0);
        // The names on both sides show that the literal ends exactly where it should: x, the
        // string, y and the end item make four tokens.
        std::string stmt = std::string("x ") + lit + " y";
        auto toks = scanall(stmt.c_str());
        ASSERT_EQ(toks.size(), 4u) << stmt;
        EXPECT_EQ(toks[1], std::make_pair(DS_TSTRING, s)) << stmt;
        EXPECT_EQ(toks[2], std::make_pair(DS_TNAME, std::string("y"))) << stmt;
    }
    // Five bytes just hold 'ab' with its final zero, and the length returned leaves the zero out.
    // For a' the quote is doubled, which needs six bytes, so the call fails.
    char small[5];
    EXPECT_EQ(ds_quotestr("ab", small, sizeof small), 4);
    EXPECT_EQ(ds_quotestr("a'", small, sizeof small), -1);
}

// What result holds depends on the table: the whole output of parse(), the part for a condition
// only, or just the token at which an error is reported.
struct ParseCase {
    const char *text;
    const char *result;
};

TEST(SqlParser, StatementsGiveTheirActions)
{
    // A sign is applied after its number, so -2.5 gives number[2.5] negate. A date gives day,
    // month and year in place of numvalue. A missing value counts as an empty one: the long insert
    // stores eight values, the last from the comma before ")", and "()" stores one.
    const ParseCase cases[] = {
        {"create table t (a integer, b float, c string, d date, e boolean);",
         "open(1) tabstart[t] type(2) tabentry[a] type(3) tabentry[b] type(4) tabentry[c] "
         "type(5) tabentry[d] type(6) tabentry[e] tabend"},
        {"drop table t;", "open(1) tabdrop[t]"},
        {"insert into t values ('x', 5, -2.5, 15/3/1998, TRUE, FALSE, NULL, );",
         "open(1) table[t] valueinit str[x] storevalue number[5] numvalue storevalue "
         "number[2.5] negate numvalue storevalue number[15] day number[3] month number[1998] "
         "year storevalue true boolvalue storevalue false boolvalue storevalue empty storevalue "
         "empty storevalue endvalues"},
        {"insert into t values ();", "open(1) table[t] valueinit empty storevalue endvalues"},
        {"insert into t values (,1);",
         "open(1) table[t] valueinit empty storevalue number[1] numvalue storevalue endvalues"},
        {"delete from a, b;", "open(1) table[a] table[b] enddelete"},
        {"select from t;", "open initselect table[t] endselect"},
        {"select a, t.b from t, u;",
         "open initselect fieldname[a] selfield tablename[t] fieldname[b] selfield table[t] "
         "table[u] endselect"},
        {"help;", "open help"},
        {"help t;", "open helptab[t]"},
        {"/* c */ help /* d */ ; /* e */", "open help"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.result);
    }
}

TEST(SqlParser, ConditionsBuildTermsAndNodes)
{
    // arop(n) comes when an operator is read and arend(n) after its right operand, so in a + 2 * b
    // the product closes with arend(3) before the sum closes with arend(1). AND likewise closes
    // before OR, while NOT is given as exprop(4) after its operand. Opposite comparisons have
    // codes that add up to 255: = is 1 and <> is 254, > is 2 and <= is 253, < is 3 and >= is 252.
    const ParseCase cases[] = {
        {"a = 1", "fieldname[a] termfield arend compop(1) number[1] numvalue arend compend exprend(1)"},
        {"t.a <> 'x'",
         "tablename[t] fieldname[a] termfield arend compop(254) str[x] arend compend exprend(1)"},
        {"a + 2 * b >= 3",
         "fieldname[a] termfield arend arop(1) number[2] numvalue arend arop(3) fieldname[b] "
         "termfield arend arend(3) arend(1) compop(252) number[3] numvalue arend compend exprend(1)"},
        {"UPPER(a) LIKE 'X%'",
         "fieldname[a] termfield arend arop(6) arend(6) compop(4) str[X%] arend compend exprend(1)"},
        {"a < 1 AND b <= 2 OR NOT c NEXTTO 3",
         "fieldname[a] termfield arend compop(3) number[1] numvalue arend compend exprend(1) "
         "exprop(2) fieldname[b] termfield arend compop(253) number[2] numvalue arend compend "
         "exprend(1) exprend(2) exprop(3) fieldname[c] termfield arend compop(5) number[3] "
         "numvalue arend compend exprend(1) exprop(4) exprend(3)"},
        // A parenthesised condition, and a parenthesised expression going on.
        {"(a > 1)", "fieldname[a] termfield arend compop(2) number[1] numvalue arend compend exprend(1)"},
        {"((a) - 1) % 2 PREVTO 1/2/2000",
         "fieldname[a] termfield arend arop(2) number[1] numvalue arend arend(2) arop(5) number[2] "
         "numvalue arend arend(5) compop(6) number[1] day number[2] month number[2000] year arend "
         "compend exprend(1)"},
        // "-" where a factor begins is a sign; nothing at all is an empty value.
        {"a = -5", "fieldname[a] termfield arend compop(1) number[5] negate numvalue arend compend exprend(1)"},
        {"= ", "empty arend compop(1) empty arend compend exprend(1)"},
        {"a - -1 = NULL",
         "fieldname[a] termfield arend arop(2) number[1] negate numvalue arend arend(2) compop(1) "
         "empty arend compend exprend(1)"},
        {"() = x", "empty arend compop(1) fieldname[x] termfield arend compend exprend(1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string r = parse(std::string("select from t where ") + c.text + ";");
        EXPECT_EQ(r, std::string("open initselect table[t] ") + c.result + " endselect");
    }
}

// Each error is reported at the first token no statement continues with.
TEST(SqlParser, SyntaxErrorsNameTheFirstTokenThatDoesNotFit)
{
    // An empty result means the text ended too early. A slash after a number starts a date, so "5
    // / b" fails at b, and a signed number cannot start one, so "-5/3/2000" fails at the slash.
    // Parentheses that hold a condition cannot go on as arithmetic, hence the "+" case.
    const ParseCase cases[] = {
        {"SELECT from t;", "SELECT"},
        {"select from t", ""},
        {"select from t; x", "x"},
        {"select from t;;", ";"},
        {"", ""},
        {"select 5 from t;", "5"},
        {"select a b from t;", "b"},
        {"select a, from t;", "from"},
        {"select a. from t;", "from"},
        {"select from t u;", "u"},
        {"select from t where;", ";"},
        {"select from t where a;", ";"},
        {"select from t where a = 1 AND;", ";"},
        {"select from t where (a AND b = 1);", "AND"},
        {"select from t where (a = 1) + 2 = 3;", "+"},
        {"select from t where a = (b = 1);", "="},
        {"select from t where a = - b;", "b"},
        {"select from t where a = 5 / b;", "b"},
        {"select from t where a = 5/3/;", ";"},
        {"select from t where a = b c;", "c"},
        {"select from t where a or b;", "or"},
        {"select from t where UPPER a = 1;", "a"},
        {"select from t where \"a\" = 1;", "a"},
        {"select from t where a = 1 # 2;", "#"},
        {"create t (a integer);", "t"},
        {"create table t ();", ")"},
        {"create table t (a int);", "int"},
        {"create table t (a integer b float);", "b"},
        {"create table table (a integer);", "table"},
        {"drop table t", ""},
        {"insert into t (1);", "("},
        {"insert into t values (a);", "a"},
        {"insert into t values (1 2);", "2"},
        {"insert into t values (-5/3/2000);", "/"},
        {"insert into t values (1;", ";"},
        {"delete t;", "t"},
        {"help a b;", "b"},
        {"help table;", "table"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        acts.clear();
        EXPECT_EQ(ds_parsestr(c.text, record), -1);
        EXPECT_EQ(ds_errstat, DS_ESYNTAX);
        EXPECT_STREQ(ds_scanstr, c.result);
    }
}

// Actions that finish a construct wait for a token that fits after it; the
// last action of a statement waits for the end of the text.
TEST(SqlParser, ActionsWaitForAFittingToken)
{
    // In "drop table t; x" even the semicolon does not release tabdrop, so nothing is dropped when
    // more text follows. In the create case ")" releases tabentry[a], but tabend is held back by
    // the x.
    const ParseCase cases[] = {
        {"select from t u;", "open initselect !130@u"},
        {"insert into t values (1 2);", "open(1) table[t] valueinit !130@2"},
        {"create table t (a integer b float);", "open(1) tabstart[t] !130@b"},
        {"drop table t; x", "open(1) !130@x"},
        {"create table t (a integer) x", "open(1) tabstart[t] type(2) tabentry[a] !130@x"},
        {"select 5", " !130@5"},
        {"help", " !130@"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.result);
    }
}

TEST(SqlParser, AFailingActionStopsTheParse)
{
    // Position 1 is the second action, table[t]. It runs only once "values" has been read, so that
    // is the token reported.
    failat = 1;
    EXPECT_EQ(parse("insert into t values (1);"), "open(1) table[t] !5@values");
    // failat is shared by all tests that use record, so it must be put back here.
    failat = -1;
}

TEST(SqlParser, NestingBeyondTheStackFails)
{
    // Each prefix nests in its own way: parentheses, a logical operator and a function call. The
    // text breaks off after 2500 levels, so a stack with room for them all would give a syntax
    // error instead.
    for (const char *open : {"(", "NOT ", "UPPER("}) {
        SCOPED_TRACE(open);
        std::string deep = "select from t where ";
        for (int i = 0; i < 2500; i++)
            deep += open;
        acts.clear();
        EXPECT_EQ(ds_parsestr(deep.c_str(), record), -1);
        EXPECT_EQ(ds_errstat, DS_ESTACK);
    }
    // A flat chain fills the stack as well, without a single parenthesis.
    std::string chain = "select from t where a = 1";
    for (int i = 0; i < 3000; i++)
        chain += " OR a = 1";
    EXPECT_EQ(ds_parsestr((chain + ";").c_str(), record), -1);
    EXPECT_EQ(ds_errstat, DS_ESTACK);
    // Moderate nesting is fine.
    std::string ok = "select from t where ";
    for (int i = 0; i < 200; i++)
        ok += "(";
    ok += "a = 1";
    for (int i = 0; i < 200; i++)
        ok += ")";
    EXPECT_EQ(ds_parsestr((ok + ";").c_str(), record), 0);
}

} // namespace
