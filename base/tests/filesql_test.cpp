// SQL statements on a relational database file: what each statement does,
// the statuses of failures, and the rows that conditions select, through an
// index and without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdio.h>
#include <string>
#include <vector>

#include "base/filequery.h"
#include "base/filesql.h"
#include "base/memalloc.h"
#include "base/tests/testdir.h"

namespace {

// Rows as the callback delivers them: one string per row, its fields
// separated by "|"; a field is its text, or its integer for integers and
// booleans, or its double for floats ("-" when empty).
std::vector<std::string> rows;
std::vector<std::string> names;  // "table.field" of every call
// Compared with `calls` before it is incremented, so the count starts at zero: 2 stops at the
// third call. `run` does not reset it, so a test that sets it must put -1 back, or later
// statements stop too.
int stopafter = -1;          // the callback stops at this call (-1: never)
int calls;

// Formats one field according to its type and joins it to the current row. The present flag is
// tested first, so an empty field becomes "-" whatever its type.
int collect(const char *text, int32_t ival, double dval, int present, int type, const char *table,
            const char *field, int pos)
{
    char buf[300];
    names.push_back(std::string(table) + "." + field);
    if (!present)
        snprintf(buf, sizeof buf, "-");
    else if (type == DU_TSTRING || type == DU_TDATE)
        snprintf(buf, sizeof buf, "%s", text);
    else if (type == DU_TFLOAT)
        snprintf(buf, sizeof buf, "%g", dval);
    else
        snprintf(buf, sizeof buf, "%d", ival);
    // Positions count from 1 within a row, so position 1 opens a new one. The check for an empty
    // vector keeps `rows.back()` valid below if a first call came with another position.
    if (pos == 1 || rows.empty())
        rows.push_back(buf);
    else
        rows.back() += std::string("|") + buf;
    // The field is stored before the stop is signalled, so the value of the stopping call still
    // shows up in `rows`.
    return calls++ == stopafter;
}

class Sql : public ::testing::Test {
protected:
    TestDir dir;
    // Must stay declared after `dir`: members are initialised in declaration order, and this
    // initialiser calls into `dir`.
    std::string db = dir.file("rel.ddb");

    void SetUp() override
    {
        fr_reset();
        ASSERT_EQ(fr_init(db.c_str(), 1), 0);
    }
    void TearDown() override { fr_reset(); }

    // Runs a statement: its result, with the rows in `rows`.
    int run(const std::string &stmt)
    {
        // The callback can only reach globals, so what the previous statement left there is
        // dropped first. After a call these hold the output of that one statement, including the
        // part delivered before a failure.
        rows.clear();
        names.clear();
        calls = 0;
        return fr_sqlcmd(db.c_str(), stmt.c_str(), collect);
    }
    // A failed ASSERT in a helper returns from the helper only; the test body goes on with its
    // next statement.
    void ok(const std::string &stmt) { ASSERT_EQ(run(stmt), 0) << stmt << ": " << fr_errstat << " " << fr_errstring; }
    // Returns a copy, because the next `run` clears the global. It uses EXPECT since gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    std::vector<std::string> sel(const std::string &stmt)
    {
        EXPECT_EQ(run(stmt), 0) << stmt << ": " << fr_errstat << " " << fr_errstring;
        return rows;
    }
    // For conditions where the order of rows is not the point, as an index may deliver them in
    // another order than the table. The sort is by text: "-3" comes before "1", and "12" would
    // come before "9".
    std::vector<std::string> sorted(const std::string &stmt)
    {
        auto r = sel(stmt);
        std::sort(r.begin(), r.end());
        return r;
    }
    // A null `name` leaves `fr_errstring` unchecked; an empty one demands that it is empty.
    void fails(const std::string &stmt, int status, const char *name)
    {
        EXPECT_EQ(run(stmt), -1) << stmt;
        EXPECT_EQ(fr_errstat, status) << stmt;
        if (name) {
            EXPECT_STREQ(fr_errstring, name) << stmt;
        }
    }
};

using V = std::vector<std::string>;

TEST_F(Sql, CreateInsertSelectDropAndHelp)
{
    ok("create table parts (name string, qty integer, w float, since date, ok boolean);");
    ok("insert into parts values ('r1', 5, 0.25, 15/3/1998, TRUE);");
    ok("insert into parts values ('c1', , 2);");          // an empty value, the rest empty too
    // A doubled quote stands for one quote inside a string, while the backslash is an ordinary
    // character: the C++ literal holds one, and one comes back. Dates are written day first, so
    // 1/12/2001 is delivered as 20011201.
    ok("insert into parts values ('it''s\\', -7, -1.5, 1/12/2001, FALSE);");
    EXPECT_EQ(sel("select from parts;"),
              V({"r1|5|0.25|19980315|1", "c1|-|2|-|-", "it's\\|-7|-1.5|20011201|0"}));
    // The fields come in the order of the select list, not of the table, and the condition may use
    // a field that is not selected.
    EXPECT_EQ(sel("select ok, parts.name from parts where qty < 0;"), V({"0|it's\\"}));
    EXPECT_EQ(sel("help;"), V({"parts"}));
    sel("help parts;");
    // Help on one table makes one call per field, in the order of its creation, so the names are
    // compared here instead of the rows.
    EXPECT_EQ(names, V({"parts.name", "parts.qty", "parts.w", "parts.since", "parts.ok"}));
    ok("drop table parts;");
    EXPECT_EQ(sel("help;"), V({}));
    fails("select from parts;", FR_EREL + 10, "parts");
}

TEST_F(Sql, DeliversEachFieldWithItsValues)
{
    ok("create table t (s string, i integer, f float, b boolean);");
    ok("insert into t values ('x', 3, -2.75, TRUE);");
    ok("insert into t values ();");
    struct Field {
        std::string text;
        int32_t ival;
        double dval;
        int present, type, pos;
        std::string table, field;
    };
    // Static so that the lambda below can use it without a capture; only a lambda without captures
    // converts to the plain function pointer that is passed as the callback. Being static it
    // outlives the test body, hence the clear.
    static std::vector<Field> got;
    got.clear();
    auto keep = [](const char *text, int32_t ival, double dval, int present, int type, const char *table,
                   const char *field, int pos) {
        got.push_back({text ? text : "(none)", ival, dval, present, type, pos, table, field});
        return 0;
    };
    ASSERT_EQ(fr_sqlcmd(db.c_str(), "select f, i, s, b from t;", keep), 0);
    // Two rows of four fields in select order f, i, s, b: 0 to 3 are the filled row, 4 to 7 the
    // empty one. So got[4] is the empty float and got[6] the empty string.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0].text, "(none)");
    EXPECT_EQ(got[0].ival, -2);                 // floats truncated toward zero
    EXPECT_EQ(got[0].dval, -2.75);
    EXPECT_EQ(got[0].pos, 1);
    EXPECT_EQ(got[1].dval, 3.0);
    EXPECT_EQ(got[2].text, "x");
    EXPECT_EQ(got[2].ival, 0);
    EXPECT_EQ(got[3].ival, 1);
    EXPECT_EQ(got[3].type, DU_TBOOL);
    EXPECT_EQ(got[3].table, "t");
    EXPECT_EQ(got[3].field, "b");
    EXPECT_EQ(got[3].pos, 4);
    // The text alone does not tell an empty field: it is a null pointer for the float but a valid
    // empty string here. Only `present` is 0 for both.
    EXPECT_EQ(got[6].text, "");                 // an empty string field: empty text
    EXPECT_EQ(got[6].present, 0);
    EXPECT_EQ(got[4].text, "(none)");
    EXPECT_EQ(got[4].present, 0);
}

TEST_F(Sql, StatusesOfFailures)
{
    ok("create table t (a integer, b string);");
    ok("create table u (a integer, c float);");
    // Statement keywords are case-sensitive, and the error string holds the word that was refused.
    // In the next statement the input ends before the semicolon, so there is no word to report.
    fails("SELECT from t;", FR_ESYNTAX, "SELECT");
    fails("select from t", FR_ESYNTAX, "");
    fails("select from t; x", FR_ESYNTAX, "x");
    fails("create table t (x integer);", FR_EREL + 8, "t");
    // The value has the wrong type for the first field, which is reported with its table. The next
    // statement has three values for two fields.
    fails("insert into t values ('x');", FR_EREL, "t.a");
    fails("insert into t values (1, 'x', 2);", FR_EREL + 1, nullptr);
    fails("select from t where a = 'x';", FR_EREL + 4, "");
    fails("select from t where a = NULL;", FR_EREL + 4, "");
    fails("select from t where = a;", FR_EREL + 4, "");
    fails("select from t where b + 1 = 'x';", FR_EREL + 4, "");
    fails("select from t where a = (1) / 0;", FR_EREL + 4, "");
    fails("select from t where a LIKE 1;", FR_EREL + 4, "");
    fails("select from t where x = 1;", FR_EREL + 5, "x");
    // Both tables have a field `a`, so the bare name is ambiguous.
    fails("select from t, u where a = 1;", FR_EREL + 6, "a");
    fails("select v.a from t;", FR_EREL + 7, "v");
    fails("select from nosuch;", FR_EREL + 10, "nosuch");
    fails("delete from t, u where a = 1;", FR_EREL + 3, nullptr);
    // The table is still empty here, so no row matches; a delete that removes nothing counts as a
    // failure with its own status.
    fails("delete from t where a = 1;", FR_EREL + 12, nullptr);
    std::string missing = dir.file("missing.ddb");
    rows.clear();
    EXPECT_EQ(fr_sqlcmd(missing.c_str(), "help;", collect), -1);
    EXPECT_EQ(fr_errstat, FR_ENOFILE);
    // The error string keeps at most DDB_MAXNAME characters, so a long path is compared by its
    // beginning only.
    EXPECT_EQ(std::string(fr_errstring), missing.substr(0, DDB_MAXNAME));
    EXPECT_EQ(fr_sqlcmd(missing.c_str(), "help 5;", collect), -1);   // refused before the open
    EXPECT_EQ(fr_errstat, FR_ESYNTAX);
    // The callback stops the output.
    ok("insert into t values (1, 'a');");
    ok("insert into t values (2, 'b');");
    // Calls 0 and 1 deliver the row "1|a" and call 2 delivers the "2" of the second row, then
    // stops; the 'b' is not delivered.
    stopafter = 2;
    fails("select from t;", FR_EREL + 11, nullptr);
    // Reached even when the checks before it fail, because `fails` uses EXPECT, which does not
    // leave the test.
    stopafter = -1;
    EXPECT_EQ(rows, V({"1|a", "2"}));
    // A status clears with the next call.
    ok("help;");
    EXPECT_EQ(fr_errstat, 0);
    EXPECT_STREQ(fr_errstring, "");
}

TEST_F(Sql, HelpOnAFileWithoutTablesCallsNothing)
{
    EXPECT_EQ(sel("help;"), V({}));
    EXPECT_EQ(calls, 0);
}

TEST_F(Sql, ConditionsSelectRows)
{
    ok("create table t (n integer, s string, f float, b boolean);");
    // `n` identifies the row in the cases below. Row 7 has an empty `f` and `b`, and row 9 an
    // empty `s`. The floats 1.0 and 1.00005 are near enough to count as equal, while 1.0002
    // differs from both.
    const char *vals[] = {"1, 'abc', 1.0, TRUE", "2, 'abd', 1.00005, FALSE", "5, 'b', 2.5, TRUE",
                          "7, 'ABC', , ", "9, , 1.0002, FALSE", "-3, 'a%c', -1, TRUE"};
    for (const char *v : vals)
        ok(std::string("insert into t values (") + v + ");");
    // A comparison with an empty value is false, even for "<>": row 7 with its empty `f` is
    // missing from "f <> 1". NOT then turns false into true, which is why row 9 with its empty `s`
    // passes "NOT (s = 'b')".
    const struct {
        const char *cond;
        V rows;
    } cases[] = {
        {"n = 5", {"5"}},
        {"5 = n", {"5"}},
        {"n <> 5", {"-3", "1", "2", "7", "9"}},
        {"n > 5", {"7", "9"}},
        {"n >= 5", {"5", "7", "9"}},
        {"5 > n", {"-3", "1", "2"}},
        {"n <= 2", {"-3", "1", "2"}},
        {"n > 1 AND n < 7", {"2", "5"}},
        {"n = 1 OR n = 9 OR s = 'b'", {"1", "5", "9"}},
        {"NOT n > 1", {"-3", "1"}},
        {"NOT (s = 'b')", {"-3", "1", "2", "7", "9"}},             // two-valued: empty s is "not equal"
        {"f = 1", {"1", "2"}},                                       // 1.00005 within the tolerance
        {"f = 1.00005", {"1", "2"}},
        {"f > 1", {"2", "5", "9"}},
        {"f > 1.00005", {"5", "9"}},
        {"f >= 1.0002", {"5", "9"}},
        {"f <> 1", {"-3", "5", "9"}},
        {"s LIKE 'ab%'", {"1", "2"}},
        {"s LIKE '%c'", {"-3", "1"}},
        {"s LIKE 'a?c'", {"-3", "1"}},
        {"s LIKE 'a%c'", {"-3", "1"}},
        {"UPPER(s) = 'ABC'", {"1", "7"}},
        {"LOWER(s) LIKE 'ab?'", {"1", "2", "7"}},
        {"s + 'x' = 'bx'", {"5"}},
        {"b = TRUE", {"-3", "1", "5"}},
        {"b < TRUE", {"2", "9"}},
        {"n * 2 = 10", {"5"}},
        {"(n) / 2 = 3", {"7"}},                                      // integer division
        {"(n) / 2.0 = 3.5", {"7"}},
        {"n % 4 = 1", {"1", "5", "9"}},
        {"(n) - -3 = 0", {"-3"}},
        {"f + n = 2", {"1"}},
        {"1 = 1", {"-3", "1", "2", "5", "7", "9"}},
        {"1 = 2", {}},
        {"'a' < 'b' AND n < 2", {"-3", "1"}},
        {"n NEXTTO 5", {"7"}},
        {"n PREVTO 5", {"2"}},
        {"n NEXTTO 9", {}},
        {"s NEXTTO 'abc'", {"2"}},
        {"f NEXTTO 1", {"2"}},
        {"n NEXTTO 5 OR n = 1", {"1", "7"}},
        {"n NEXTTO 5 OR n + 0 = 1", {"1"}},                          // no index answer: NEXTTO is false
        {"NOT n NEXTTO 5", {"-3", "1", "2", "5", "7", "9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cond);
        // Both sides are sorted as text, so a case may list its rows in any order.
        V want = c.rows;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted(std::string("select n from t where ") + c.cond + ";"), want);
    }
}

TEST_F(Sql, NextToThroughAnIndexOnly)
{
    ok("create table t (n integer);");
    ok("create table one (z integer);");
    ok("insert into one values (0);");
    for (int v : {3, 9, 6, 6, 12})
        ok("insert into t values (" + std::to_string(v) + ");");
    // The operand need not be stored: the next key above 5 is 6, and both rows with that key are
    // selected.
    EXPECT_EQ(sel("select n from t where n NEXTTO 5;"), V({"6", "6"}));
    EXPECT_EQ(sel("select n from t where n NEXTTO 5 AND n > 0;"), V({"6", "6"}));
    EXPECT_EQ(sel("select n from t where n PREVTO 6;"), V({"3"}));
    // `t` is not the last table here, so no index answers the NEXTTO and it is false for each row.
    // The other table has a single row, so it could not have emptied the join by itself.
    EXPECT_EQ(sel("select n from t, one where n NEXTTO 5;"), V({}));
}

// NEXTTO and PREVTO take the next key in their direction and find nothing
// when it is the key of empty values; booleans have keys on both sides of
// it, the other types sort it after all their values.
TEST_F(Sql, NextToStopsAtTheEmptyKey)
{
    ok("create table t (n integer, f float, s string, d date, b boolean);");
    for (const char *v : {"1, -1.5, 'a', 1/2/1990, FALSE", "2, 0.5, 'b', 2/2/1990, TRUE", ", , , , ",
                          "3, 2.5, 'c', 3/2/1990, TRUE"})
        ok(std::string("insert into t values (") + v + ");");
    // Between the keys of FALSE and TRUE lies the key of empty values, so "b PREVTO TRUE" ends
    // there although a FALSE row exists. "n NEXTTO 3" meets the same key after the largest value,
    // while "n PREVTO 1" has nothing before it.
    const struct {
        const char *cond;
        V rows;
    } cases[] = {
        {"b PREVTO TRUE", {}},
        {"b NEXTTO FALSE", {}},
        {"b PREVTO FALSE", {}},
        {"b NEXTTO TRUE", {}},
        {"n NEXTTO 3", {}},
        {"n PREVTO 1", {}},
        {"n PREVTO 3", {"2"}},
        {"f NEXTTO 2.5", {}},
        {"f PREVTO -1.5", {}},
        {"f NEXTTO 0", {"2"}},
        {"s NEXTTO 'c'", {}},
        {"s PREVTO 'a'", {}},
        {"s PREVTO 'c'", {"2"}},
        {"d NEXTTO 3/2/1990", {}},
        {"d PREVTO 1/2/1990", {}},
        {"d NEXTTO 1/2/1990", {"2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cond);
        // The expected rows need no sorting, as each case lists at most one.
        EXPECT_EQ(sorted(std::string("select n from t where ") + c.cond + ";"), c.rows);
    }
}

TEST_F(Sql, JoinsStepTheFirstTableOutermost)
{
    ok("create table a (x integer, k integer);");
    ok("create table b (y string, k integer);");
    for (const char *v : {"1, 10", "2, 20", "3, 10"})
        ok(std::string("insert into a values (") + v + ");");
    for (const char *v : {"'p', 10", "'q', 30"})
        ok(std::string("insert into b values (") + v + ");");
    // Not sorted, because the order is what is tested: each row of `a` is paired with all rows of
    // `b` before the next row of `a`.
    EXPECT_EQ(sel("select from a, b;"),
              V({"1|10|p|10", "1|10|q|30", "2|20|p|10", "2|20|q|30", "3|10|p|10", "3|10|q|30"}));
    EXPECT_EQ(sel("select x, y from a, b where a.k = b.k;"), V({"1|p", "3|p"}));
    EXPECT_EQ(sel("select x, y from b, a where b.k = a.k AND x > 1;"), V({"3|p"}));
    // The last table of the list is the one read through its index, so NEXTTO works on `a` here
    // and not with the tables swapped.
    EXPECT_EQ(sel("select x from b, a where y = 'q' AND x NEXTTO 1;"), V({"2"}));
    EXPECT_EQ(sel("select x from a, b where y = 'q' AND x NEXTTO 1;"), V({}));   // a is not stepped last
    EXPECT_EQ(sel("select y, x from a, b where x + b.k = 31;"), V({"q|1"}));
    EXPECT_EQ(sel("select x from a, a where x = 2;"), V({"2"}));    // one table, named twice
    fails("select from a, b where k = 1;", FR_EREL + 6, "k");
    ok("delete from b;");
    EXPECT_EQ(sel("select from a, b;"), V({}));
}

// An index answer is checked against the whole condition: long strings
// share their key, a LIKE pattern may run beyond the key, and floats are
// equal within the tolerance.
TEST_F(Sql, IndexAnswersAreCandidates)
{
    ok("create table t (s string, f float);");
    ok("create table one (z integer);");
    ok("insert into one values (0);");
    // With the tails this gives strings of 39 to 42 characters that differ only at their very end,
    // where the index key no longer tells them apart.
    std::string base(39, 'k');
    const char *tails[] = {"", "a", "b", "ab", "abc"};
    for (const char *tail : tails)
        ok("insert into t values ('" + base + tail + "', 1);");
    ok("insert into t values ('k', 0.99993);");
    const std::string conds[] = {
        "s = '" + base + "a'",
        "s > '" + base + "a'",
        "s >= '" + base + "a'",
        "s < '" + base + "ab'",
        "s <> '" + base + "a'",
        "s LIKE '" + base + "a%'",
        "s LIKE '" + base + "%b'",
        "s LIKE '" + base + "?'",
        "s LIKE '" + base + "'",
        "s NEXTTO '" + base + "a'",
        "s PREVTO '" + base + "ab'",
        "f = 0.99999",
        "f = 1.00009",
        "f <> 1.00009",
        "f >= 1.00009",
    };
    // Matched to `conds` by position, so both lists must change together. Of the six rows, "f =
    // 0.99999" takes all, as 0.99993 is only 0.00006 away; "f = 1.00009" takes five, as the
    // distance to 0.99993 is 0.00016.
    const size_t counts[] = {1, 3, 4, 3, 5, 3, 2, 2, 1, 1, 1, 6, 5, 1, 5};
    for (size_t i = 0; i < sizeof counts / sizeof counts[0]; i++) {
        SCOPED_TRACE(conds[i]);
        auto indexed = sorted("select s, f from t where " + conds[i] + ";");
        EXPECT_EQ(indexed.size(), counts[i]);
        // The second query puts `t` before a one-row table, which keeps the number of rows but
        // takes `t` out of the last place. NEXTTO and PREVTO find nothing there, so they cannot be
        // compared this way.
        if (conds[i].find("NEXTTO") == std::string::npos && conds[i].find("PREVTO") == std::string::npos) {
            EXPECT_EQ(sorted("select s, f from t, one where " + conds[i] + ";"), indexed);
        }
    }
    EXPECT_EQ(sel("select s from t where s NEXTTO '" + base + "a';"), V({base + "ab"}));
    // A delete takes exactly the rows its condition holds for.
    ok("delete from t where s = '" + base + "b';");
    EXPECT_EQ(sorted("select s from t;"), V({"k", base, base + "a", base + "ab", base + "abc"}));
    // The "?" stands for exactly one character: the tail "ab" matches, while "a" is too short and
    // "abc" too long.
    ok("delete from t where s LIKE '" + base + "a?';");
    EXPECT_EQ(sorted("select s from t;"), V({"k", base, base + "a", base + "abc"}));
    fails("delete from t where s LIKE '" + base + "x%';", FR_EREL + 12, nullptr);
}

// Rows read through an index are the rows as stored, whatever their size
// (a few slots, one data block, several blocks), also when a join looks
// them up again for every row of the table before.
TEST_F(Sql, IndexedRowsOfEverySize)
{
    ok("create table t (k integer, a string, b string, c string);");
    ok("create table u (k integer);");
    for (int k = 0; k < 40; k++) {
        // Records of a few slots, of two blocks, of one data block.
        int n = k % 4 == 0 ? 3 : k % 4 == 2 ? 190 : 150;
        // The three strings together have 7, 301, 570 or 480 characters for k % 4 equal to 0, 1, 2
        // or 3, so neighbouring keys lead to records of different sizes.
        std::string a(static_cast<size_t>(n), static_cast<char>('a' + k % 26));
        std::string c(k % 4 == 2 ? 190 : k % 4 == 3 ? 180 : 1, 'c');
        ok("insert into t values (" + std::to_string(k) + ", '" + a + "', '" + a + "', '" + c + "');");
        if (k % 3 == 0)
            ok("insert into u values (" + std::to_string(k) + ");");
    }
    for (const char *cond : {"k = 6", "k >= 5 AND k < 30", "k <> 7", "k < 3 OR k > 36"}) {
        SCOPED_TRACE(cond);
        std::string plain = std::string(cond);
        // Rewrites "k = 6" as "k + 0 = 6": the same rows, but an expression that no index answers.
        // The step of 6 is the length of the new text; without it the search would find the same
        // "k " again and not end.
        for (size_t p = 0; (p = plain.find("k ", p)) != std::string::npos; p += 6)
            plain.replace(p, 2, "k + 0 ");
        auto want = sorted("select from t where " + plain + ";");
        // Without this, two empty results would compare equal and the case would prove nothing.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(sorted("select from t where " + std::string(cond) + ";"), want);
    }
    auto joined = sorted("select t.k, a, c from u, t where t.k = u.k;");
    // `u` holds the multiples of 3 from 0 to 39, which are 14, and each has one partner in `t`.
    EXPECT_EQ(joined.size(), 14u);
    EXPECT_EQ(sorted("select t.k, a, c from u, t where t.k + 0 = u.k;"), joined);
}

// A failing statement, out of memory included, closes its file, which is
// then neither marked as changing nor held open. (What a statement changed
// before it failed stays: there is no transaction.)
TEST_F(Sql, FailuresCloseTheFile)
{
    const char *stmts[] = {
        "insert into t values (2, 'bb');",
        "select from t where n = 1 OR s LIKE 'a%';",
        "create table u (x integer, y float);",
        "delete from t where n = 1;",
        "drop table t;",
    };
    for (const char *stmt : stmts) {
        SCOPED_TRACE(stmt);
        int done = 0;
        // The limit on allocations rises by one per round until the statement succeeds, so the
        // failure moves through the statement step by step. The bound of 10000 keeps the loop
        // finite, and `done` is checked after it.
        for (long n = 0; n < 10000 && !done; n++) {
            // Each round needs a new file, since a failed statement may leave part of its changes.
            // A table `u` left from the round before, for example, would make the create fail with
            // another status than FR_ENOMEM.
            remove(db.c_str());
            ASSERT_EQ(fr_init(db.c_str(), 1), 0);
            ok("create table t (n integer, s string);");
            ok("insert into t values (1, 'a');");
            m_setfaillimit(n);
            rows.clear();
            int rc = fr_sqlcmd(db.c_str(), stmt, collect);
            // Switched off before any check, so that the limit touches only the statement under
            // test and not the setup of the next round.
            m_setfaillimit(-1);
            if (rc == 0)
                done = 1;
            else
                ASSERT_EQ(fr_errstat, FR_ENOMEM) << n;
            for (int h = 0; h < DDB_MAXHANDLES; h++)
                ASSERT_EQ(d_isopen(h), 0);
            // Read with stdio rather than through the library, to see what is really on disk after
            // the close.
            FILE *f = fopen(db.c_str(), "rb");
            ASSERT_TRUE(f);
            unsigned char head[160];
            ASSERT_EQ(fread(head, 1, sizeof head, f), sizeof head);
            fclose(f);
            // The flag takes two bytes of the header; joined with OR, both must be zero, whatever
            // the byte order.
            ASSERT_EQ(head[152] | head[153], 0) << "modflag after " << n;
        }
        EXPECT_TRUE(done);
    }
}

} // namespace
