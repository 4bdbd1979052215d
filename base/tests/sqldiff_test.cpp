// Random statements on random tables, run here and in SQLite on the same
// data: the rows selected (and those left after a delete) must be the same
// multiset. Conditions are translated to what they mean here: every
// comparison is true or false (one with an empty side is false, so NOT of
// it is true), a float involved makes "=", "<>" and ">=" allow the
// tolerance, "%" of floats is the floating remainder, "+" of strings joins
// them, and LIKE is GLOB with "%" as "*". Each condition on one table is
// also run with a one-row table joined after it, which steps the first
// table row by row instead of asking its indexes: the rows must not change.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <math.h>
#include <random>
#include <stdio.h>
#include <string>
#include <vector>

#include "base/fileqops.h"
#include "base/filesql.h"
#include "base/fsynstr.h"
#include "base/tests/testdir.h"

namespace {

// Grows random conditions as pairs of texts, one for fr_sqlcmd and one for SQLite, and compares
// what the two select. Gen builds each pair recursively and keeps the doubles that the SQLite text
// refers to by number. The fixture fills both databases with equal rows; a round then runs a
// hundred statements on them, so inserts and deletes carry over to the later ones. collect and
// litequery render rows as the same text, which is sorted before it is compared. The vector ours
// is shared: collect appends to it, oursquery empties it first and copies it out.
enum { KINT = DU_TINT, KFLOAT = DU_TFLOAT, KSTR = DU_TSTRING, KDATE = DU_TDATE, KBOOL = DU_TBOOL };

struct Field {
    const char *table, *name;
    int kind;
};

// The order is that of the columns in setuptables, since insertrow writes values by position. All
// five kinds occur, which field() needs, and no name is shared with u, so a name without its table
// is unambiguous in the join.
const Field tfields[] = {{"t", "i", KINT},  {"t", "j", KINT},  {"t", "f", KFLOAT}, {"t", "g", KFLOAT},
                         {"t", "s", KSTR},  {"t", "r", KSTR},  {"t", "d", KDATE},  {"t", "b", KBOOL}};
const Field ufields[] = {{"u", "k", KINT}, {"u", "x", KFLOAT}, {"u", "w", KSTR}, {"u", "e", KDATE}, {"u", "c", KBOOL}};

// Strings built on this one agree in their first 39 characters, so only the end or the length can
// tell them apart.
const std::string longk(39, 'k');

// An expression in both languages; SQLite's float literals are bound
// parameters, so that both sides see the same doubles.
struct Expr {
    std::string ours, lite;
    int kind;
    bool literal;       // no field in it
};

// One object serves one statement or one row: the numbers in the SQLite text are places in its
// binds, so texts from two objects must not be mixed. The expression methods need fields filled
// first; insertrow uses only the value helpers and leaves it empty.
struct Gen {
    std::mt19937 rng;
    std::vector<double> binds;      // ?1, ?2, ...
    std::vector<const Field *> fields;
    int fieldsof(int kind, std::vector<const Field *> &out)
    {
        out.clear();
        for (const Field *f : fields)
            if (f->kind == kind)
                out.push_back(f);
        return static_cast<int>(out.size());
    }
    // n must be above zero. The standard fixes the output of mt19937 but not that of the library
    // distributions, so a plain remainder keeps the choices of a seed the same with any library.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool chance(int pct) { return pick(100) < pct; }

    std::string param(double v)
    {
        binds.push_back(v);
        // Numbered after the push, so the first value is ?1. Explicit numbers keep a value tied to
        // its place in the text even when parts are joined in another order than they were made.
        return "?" + std::to_string(binds.size());
    }

    Expr fieldref(const Field *f)
    {
        std::string ours = chance(30) ? std::string(f->table) + "." + f->name : f->name;
        return {ours, std::string(f->table) + "." + f->name, f->kind, false};
    }
    Expr field(int kind)
    {
        std::vector<const Field *> v;
        fieldsof(kind, v);
        return fieldref(v[pick(static_cast<int>(v.size()))]);
    }

    static std::string floattext(double v)
    {
        char buf[64];
        // 17 significant digits give the same double back when read. A whole number such as 2
        // prints without a point and becomes 2.0, a float literal rather than an integer.
        // floatvalue gives zero or magnitudes from 0.25 to 100.75, for which this format uses no
        // exponent.
        snprintf(buf, sizeof buf, "%.17g", v);
        std::string s = buf;
        if (s.find('.') == std::string::npos)
            s += ".0";
        return s;
    }
    double floatvalue()
    {
        // Several values lie within 0.0002 of 1, so that comparisons meet small differences, where
        // the tolerance can decide. The other branch gives quarter steps from -5 to 5, which often
        // repeat and so make equal values likely.
        static const double pool[] = {0, 0.5, 1, 1.00005, 0.99996, 1.0002, 1.0001, 0.9999, 2.5, -1.5,
                                      -0.25, 3.125, 100.75, -7, 1.00009999, 2};
        return chance(70) ? pool[pick(sizeof pool / sizeof pool[0])] : (pick(41) - 20) / 4.0;
    }
    Expr intlit(bool nonzero = false)
    {
        int v = pick(25) - 12;
        if (nonzero && v == 0)
            v = 3;
        std::string t = std::to_string(v);
        return {t, t, KINT, true};
    }
    Expr floatlit(bool nonzero = false)
    {
        double v = floatvalue();
        if (nonzero && v == 0)
            v = 0.5;
        return {floattext(v), param(v), KFLOAT, true};
    }
    static std::string strvalue(std::mt19937 &rng)
    {
        static const char *const pool[] = {"", "a", "ab", "abc", "abd", "b", "ba", "A", "AB", "Ab", "%", "a?b", "k"};
        unsigned n = sizeof pool / sizeof pool[0];
        // c runs from 0 to 16: below 13 it is a pool string, above that a long one. For c = 14 the
        // tail is "a", which makes 40 characters.
        unsigned c = rng() % (n + 4);
        if (c < n)
            return pool[c];
        static const char *const tails[] = {"", "a", "b", "ab"};
        return longk + tails[c - n];
    }
    static std::string quoted(const std::string &s)
    {
        char buf[300];
        ds_quotestr(s.c_str(), buf, sizeof buf);
        return buf;
    }
    Expr strlit()
    {
        std::string q = quoted(strvalue(rng));
        return {q, q, KSTR, true};
    }
    static void datevalue(std::mt19937 &rng, std::string &ours, std::string &text)
    {
        static const int d[][3] = {{1, 1, 1998}, {15, 3, 1998}, {31, 12, 1999}, {1, 1, 2000}, {29, 2, 2000}};
        const int *x = d[rng() % 5];
        char a[40], b[40];
        snprintf(a, sizeof a, "%d/%d/%d", x[0], x[1], x[2]);
        // Year, month and day in fixed width sort as text in date order, so SQLite can compare
        // dates as strings: 15/3/1998 becomes 19980315, which is below 19991231.
        snprintf(b, sizeof b, "%4d%02d%02d", x[2], x[1], x[0]);
        ours = a;
        text = b;
    }

    Expr numexpr(int depth)
    {
        // Depth 0 stops at a leaf, which ends the recursion; with depth left 45 calls in 100 stop
        // as well, so that shapes vary.
        if (depth == 0 || chance(45)) {
            int c = pick(100);
            if (c < 40)
                return field(KINT);
            if (c < 70)
                return field(KFLOAT);
            return c < 85 ? intlit() : floatlit();
        }
        static const char ops[] = "+-*/%";
        char op = ops[pick(5)];
        Expr l = numexpr(depth - 1), r;
        if (op == '/' || op == '%') {
            // A divisor that is a literal is not zero (that is refused at once).
            int c = pick(100);
            // A field may still hold zero in some row. SQLite gives NULL for a division by it, and
            // sqlfmod does the same for the float remainder.
            r = c < 40 ? field(KINT) : c < 60 ? field(KFLOAT) : c < 80 ? intlit(true) : floatlit(true);
        } else {
            r = numexpr(depth - 1);
        }
        int kind = l.kind == KFLOAT || r.kind == KFLOAT ? KFLOAT : KINT;
        std::string ours = "(" + l.ours + ") " + op + " (" + r.ours + ")";
        // SQLite's % turns both operands into integers, so it fits the integer case only: 5.5 % 2
        // would be 1 there, while fmod gives 1.5.
        std::string lite = op == '%' && kind == KFLOAT ? "fmod(" + l.lite + ", " + r.lite + ")"
                                                         : "(" + l.lite + ") " + op + " (" + r.lite + ")";
        return {ours, lite, kind, l.literal && r.literal};
    }

    Expr strexpr(int depth)
    {
        if (depth == 0 || chance(50))
            return chance(65) ? field(KSTR) : strlit();
        int c = pick(3);
        Expr a = strexpr(depth - 1);
        if (c == 0)
            return {"UPPER(" + a.ours + ")", "upper(" + a.lite + ")", KSTR, a.literal};
        if (c == 1)
            return {"LOWER(" + a.ours + ")", "lower(" + a.lite + ")", KSTR, a.literal};
        Expr b = strexpr(depth - 1);
        // SQLite's + would turn both strings into numbers, so joining them needs its || operator.
        return {"(" + a.ours + ") + (" + b.ours + ")", "(" + a.lite + ") || (" + b.lite + ")", KSTR,
                a.literal && b.literal};
    }

    // For KDATE and KBOOL only: with another kind the literal branch would still give a boolean.
    Expr leaf(int kind)
    {
        if (chance(60))
            return field(kind);
        if (kind == KDATE) {
            std::string o, t;
            datevalue(rng, o, t);
            return {o, "'" + t + "'", KDATE, true};
        }
        bool b = chance(50);
        return {b ? "TRUE" : "FALSE", b ? "1" : "0", KBOOL, true};
    }

    std::string tolerance() { return param(DU_FLOATTOL); }

    // A comparison: ours and the SQLite expression that is 1 or 0.
    void comparison(std::string &ours, std::string &lite)
    {
        static const char *const ops[] = {"=", "<>", ">", ">=", "<", "<="};
        const char *op = ops[pick(6)];
        int c = pick(100);
        Expr l, r;
        if (c < 45) {
            // Integers are at most 12 in magnitude and depth 2 joins at most four leaves, so a
            // product reaches 12^4 = 20736 at most. Deeper trees could leave the 32-bit range,
            // where SQLite goes on with 64 bits.
            l = numexpr(pick(3));
            r = numexpr(pick(2));
        } else if (c < 65) {
            l = strexpr(pick(2));
            r = strexpr(pick(2));
        } else if (c < 80) {
            l = chance(80) ? field(KSTR) : strexpr(1);
            std::string pat;
            static const char pc[] = "ab%?k";
            // One pattern in five starts with 30 to 39 times k, to reach far into the long
            // strings; up to four more characters follow. The ? needs no translation, as GLOB also
            // takes it for one character.
            if (chance(20))
                pat = longk.substr(0, 30 + pick(10));
            for (int n = pick(5); n > 0; n--)
                pat += pc[pick(5)];
            if (chance(15)) {
                Expr f = field(KSTR);
                ours = l.ours + " LIKE " + f.ours;
                // The pattern differs from row to row, so SQLite replaces its % signs while it
                // evaluates the row. Stored strings such as "%" and "a?b" act as wildcards here.
                lite = "coalesce((" + l.lite + ") GLOB replace(" + f.lite + ", '%', '*'), 0)";
                return;
            }
            std::string glob = pat;
            std::replace(glob.begin(), glob.end(), '%', '*');
            ours = l.ours + " LIKE " + quoted(pat);
            lite = "coalesce((" + l.lite + ") GLOB " + quoted(glob) + ", 0)";
            return;
        } else {
            int kind = chance(50) ? KDATE : KBOOL;
            l = leaf(kind);
            r = leaf(kind);
        }
        ours = l.ours + " " + op + " " + r.ours;
        std::string a = "(" + l.lite + ")", b = "(" + r.lite + ")";
        std::string e;
        // Only ">" and "<" stay exact. "<" and "<=" are ">" and ">=" with the sides exchanged, so
        // the tolerance is taken from a in "<=": an a just above b passes a <= b but not a < b.
        if (l.kind == KFLOAT || r.kind == KFLOAT) {
            std::string o = op;
            if (o == "=")
                e = "abs(" + a + " - " + b + ") <= " + tolerance();
            else if (o == "<>")
                e = "abs(" + a + " - " + b + ") > " + tolerance();
            else if (o == ">")
                e = a + " > " + b;
            else if (o == ">=")
                e = a + " >= " + b + " - " + tolerance();
            else if (o == "<")
                e = b + " > " + a;
            else
                e = b + " >= " + a + " - " + tolerance();
        } else {
            e = a + " " + op + " " + b;
        }
        // Applied to each comparison and not to the whole condition, because NOT of NULL is NULL
        // and would drop the row. With s empty, s = 'a' becomes 0 here, and a NOT around it gives
        // 1, so the row is selected.
        lite = "coalesce(" + e + ", 0)";
    }

    void condition(int depth, std::string &ours, std::string &lite)
    {
        int c = pick(100);
        if (depth > 0 && c < 35) {
            std::string lo, ll, ro, rl;
            condition(depth - 1, lo, ll);
            condition(depth - 1, ro, rl);
            const char *op = chance(50) ? "AND" : "OR";
            // The parentheses fix the tree in both texts, so the result does not depend on how
            // either side ranks AND, OR and NOT.
            ours = "(" + lo + ") " + op + " (" + ro + ")";
            lite = "(" + ll + ") " + op + " (" + rl + ")";
        } else if (depth > 0 && c < 45) {
            std::string o, l;
            condition(depth - 1, o, l);
            ours = "NOT (" + o + ")";
            lite = "NOT (" + l + ")";
        } else {
            comparison(ours, lite);
        }
    }

    // NEXTTO or PREVTO on a field of t, alone or with one more comparison
    // of a field with a literal (which also has an index answer).
    void nearcondition(std::string &ours, std::string &lite)
    {
        static const int kinds[] = {KINT, KFLOAT, KSTR, KDATE, KBOOL};
        int kind = kinds[pick(5)];
        Expr f = field(kind), v;
        // The SQLite text always has the table in front, so cutting two characters turns "t.i"
        // into "i". This holds only while the table name is one letter.
        f.ours = f.lite.substr(2);
        if (kind == KINT)
            v = chance(70) ? intlit() : floatlit();
        else if (kind == KFLOAT)
            v = chance(70) ? floatlit() : intlit();
        else if (kind == KSTR)
            v = strlit();
        else
            do
                v = leaf(kind);
            while (!v.literal);
        bool next = chance(50);
        ours = f.ours + (next ? " NEXTTO " : " PREVTO ") + v.ours;
        // Inside the subquery the name t means its own scan, so min runs over the whole table.
        // With values 1, 4, 4 and 7, NEXTTO 2 selects both rows holding 4. If no value lies beyond
        // the literal, min is NULL and no row is selected.
        lite = f.lite + " = (SELECT " + (next ? "min" : "max") + "(" + f.lite + ") FROM t WHERE " + f.lite +
               (next ? " > " : " < ") + v.lite + ")";
        // The key of empty values lies between FALSE and TRUE: when it
        // exists, neither is next to the other.
        if (kind == KBOOL)
            lite += " AND NOT EXISTS (SELECT 1 FROM t WHERE " + f.lite + " IS NULL)";
        // The extra comparison filters after the neighbour is found. If the rows holding 4 fail
        // it, nothing is selected, and the 7 does not take their place.
        if (chance(40)) {
            Expr g = field(KINT);
            g.ours = g.lite.substr(2);
            Expr n = intlit();
            ours += " AND " + g.ours + " > " + n.ours;
            lite += " AND coalesce(" + g.lite + " > " + n.lite + ", 0)";
        }
    }
};

// fmod(x, y) for SQLite, empty for a zero divisor as here.
void sqlfmod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Needed because sqlite3_value_double reads NULL as 0.0: an empty dividend would otherwise
    // give 0 instead of an empty result.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double b = sqlite3_value_double(argv[1]);
    if (b == 0.0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, fmod(sqlite3_value_double(argv[0]), b));
}

// At file level because collect is a plain function that gets no pointer to the caller's data.
std::vector<std::string> ours;

// The text must match litequery's character for character. Quotes keep an empty string, '', apart
// from an empty field, NULL, and booleans come out through ival as the 1 or 0 that SQLite holds.
int collect(const char *text, int32_t ival, double dval, int present, int type, const char *, const char *, int pos)
{
    std::string v;
    char buf[64];
    if (!present)
        v = "NULL";
    else if (type == KSTR || type == KDATE)
        v = "'" + std::string(text) + "'";
    else if (type == KFLOAT)
        snprintf(buf, sizeof buf, "%.17g", dval), v = buf;
    else
        v = std::to_string(ival);
    // Position 1 opens a new row and later ones extend it, so the fields of a row must arrive in
    // order; back() would be invalid if no row had been opened.
    if (pos == 1)
        ours.push_back(v);
    else
        ours.back() += "|" + v;
    return 0;
}

class SqlDiff : public ::testing::Test {
protected:
    TestDir dir;
    // Members are initialized in the order of declaration, so db has to stay below dir. The
    // directory is removed when the fixture is destroyed, after TearDown.
    std::string db = dir.file("diff.ddb");
    sqlite3 *lite = nullptr;

    void SetUp() override
    {
        fr_reset();
        ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
        // This also replaces the fmod that some SQLite builds bring along, so the rules of sqlfmod
        // hold with any build.
        sqlite3_create_function(lite, "fmod", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlfmod, nullptr,
                                nullptr);
    }
    void TearDown() override
    {
        sqlite3_close(lite);
        fr_reset();
    }

    void liteexec(const std::string &sql)
    {
        char *err = nullptr;
        ASSERT_EQ(sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << err;
    }

    std::vector<std::string> litequery(const std::string &sql, const std::vector<double> &binds)
    {
        std::vector<std::string> out;
        sqlite3_stmt *st = nullptr;
        // EXPECT and not ASSERT, since ASSERT can only be used in functions returning void; the
        // test for a null statement below does the leaving.
        EXPECT_EQ(sqlite3_prepare_v2(lite, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql << ": "
                                                                                      << sqlite3_errmsg(lite);
        if (!st)
            return out;
        // SQLite counts parameters from 1, so binds[0] belongs to ?1.
        for (size_t i = 0; i < binds.size(); i++)
            sqlite3_bind_double(st, static_cast<int>(i + 1), binds[i]);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); c++) {
                char buf[64];
                std::string v;
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: v = "NULL"; break;
                case SQLITE_INTEGER: v = std::to_string(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT:
                    snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, c));
                    v = buf;
                    break;
                default: v = "'" + std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, c))) + "'";
                }
                row += (c ? "|" : "") + v;
            }
            out.push_back(row);
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sql;
        sqlite3_finalize(st);
        // Neither side promises an order of rows. Sorting the texts makes equal multisets equal
        // vectors, with duplicates still counted.
        std::sort(out.begin(), out.end());
        return out;
    }

    int oursquery(const std::string &stmt, std::vector<std::string> &out)
    {
        ours.clear();
        int rc = fr_sqlcmd(db.c_str(), stmt.c_str(), collect);
        out = ours;
        std::sort(out.begin(), out.end());
        return rc;
    }

    // A random row of the table, inserted on both sides.
    void insertrow(std::mt19937 &rng, const char *table, const Field *fs, int n)
    {
        std::string o = "insert into " + std::string(table) + " values (";
        std::string l = "INSERT INTO " + std::string(table) + " VALUES (";
        std::vector<double> binds;
        Gen g;
        // A row takes a single number from the outer generator however many choices it needs, so a
        // change to the values made here does not shift the statements that follow.
        g.rng.seed(rng());
        for (int i = 0; i < n; i++) {
            std::string ov, lv;
            if (!g.chance(12)) {
                switch (fs[i].kind) {
                case KINT: ov = lv = std::to_string(g.pick(25) - 12); break;
                case KFLOAT: {
                    double v = g.floatvalue();
                    ov = Gen::floattext(v);
                    binds.push_back(v);
                    lv = "?" + std::to_string(binds.size());
                    break;
                }
                case KSTR: ov = lv = Gen::quoted(Gen::strvalue(g.rng)); break;
                case KDATE: {
                    std::string t;
                    Gen::datevalue(g.rng, ov, t);
                    lv = "'" + t + "'";
                    break;
                }
                default: {
                    bool b = g.chance(50);
                    ov = b ? "TRUE" : "FALSE";
                    lv = b ? "1" : "0";
                }
                }
            } else {
                // ov stays empty, so the statement has nothing between its commas, as in "values
                // (4, , 0.5", which stands for an empty field.
                lv = "NULL";
            }
            o += (i ? ", " : "") + ov;
            l += (i ? ", " : "") + lv;
        }
        ASSERT_EQ(fr_sqlcmd(db.c_str(), (o + ");").c_str(), nullptr), 0) << o << ": " << fr_errstat;
        litequery(l + ")", binds);
    }

    void setuptables(std::mt19937 &rng)
    {
        remove(db.c_str());
        ASSERT_EQ(fr_init(db.c_str(), 1), 0);
        // The columns have no declared type, so SQLite converts nothing on insert: integers stay
        // integers and divide as such, and a bound 2.0 stays a float.
        liteexec("DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS u; DROP TABLE IF EXISTS one;"
                 "CREATE TABLE t(i, j, f, g, s, r, d, b); CREATE TABLE u(k, x, w, e, c); CREATE TABLE one(z);"
                 "INSERT INTO one VALUES (0);");
        ASSERT_EQ(fr_sqlcmd(db.c_str(),
                            "create table t (i integer, j integer, f float, g float, s string, r string, d date, "
                            "b boolean);",
                            nullptr),
                  0);
        ASSERT_EQ(fr_sqlcmd(db.c_str(), "create table u (k integer, x float, w string, e date, c boolean);", nullptr),
                  0);
        // This table must hold exactly one row: none would empty the joined result, and two would
        // double it.
        ASSERT_EQ(fr_sqlcmd(db.c_str(), "create table one (z integer);", nullptr), 0);
        ASSERT_EQ(fr_sqlcmd(db.c_str(), "insert into one values (0);", nullptr), 0);
        // Gives 20 to 59 rows in t and 2 to 7 in u, so the join has at most 59 * 7 = 413 pairs
        // when a round starts.
        for (int n = 20 + static_cast<int>(rng() % 40); n > 0; n--)
            insertrow(rng, "t", tfields, 8);
        for (int n = 2 + static_cast<int>(rng() % 6); n > 0; n--)
            insertrow(rng, "u", ufields, 5);
    }
};

// Both lists name the columns in the same order, as rows are compared as text. Naming them also
// keeps the column z out of the result of the join with one.
const char *const tlist = "i, j, f, g, s, r, d, b";
const char *const tlite = "t.i, t.j, t.f, t.g, t.s, t.r, t.d, t.b";

TEST_F(SqlDiff, RandomStatementsAgreeWithSqlite)
{
    std::mt19937 rng(20240607);
    int statements = 0, selected = 0;
    for (int round = 0; round < 100; round++) {
        setuptables(rng);
        // A failed ASSERT leaves only the helper it stands in, so the test has to stop itself.
        if (HasFatalFailure())
            return;
        // A continue still runs the increments, so statements counts inserts and deletes too and
        // reaches 100 * 100 at the end.
        for (int k = 0; k < 100; k++, statements++) {
            Gen g;
            g.rng.seed(rng());
            int c = g.pick(100);
            std::vector<std::string> a, b;
            std::string co, cl;
            if (c < 5) {
                insertrow(rng, "t", tfields, 8);
                continue;
            }
            if (c < 15) {
                // A delete, then the whole table on both sides.
                for (const Field &f : tfields)
                    g.fields.push_back(&f);
                g.condition(2, co, cl);
                std::string stmt = "delete from t where " + co + ";";
                int rc = fr_sqlcmd(db.c_str(), stmt.c_str(), nullptr);
                // FR_EREL + 12 is let through, but the comparison of the whole tables below must
                // hold in that case as well.
                ASSERT_TRUE(rc == 0 || fr_errstat == FR_EREL + 12) << stmt << ": " << fr_errstat;
                litequery("DELETE FROM t WHERE " + cl, g.binds);
                ASSERT_EQ(oursquery("select from t;", a), 0);
                ASSERT_EQ(a, litequery("SELECT * FROM t", {})) << stmt << "\n" << cl;
                continue;
            }
            if (c < 30) {
                // A join of t and u.
                for (const Field &f : tfields)
                    g.fields.push_back(&f);
                for (const Field &f : ufields)
                    g.fields.push_back(&f);
                g.condition(2, co, cl);
                std::string stmt = "select from t, u where " + co + ";";
                ASSERT_EQ(oursquery(stmt, a), 0) << stmt << ": " << fr_errstat << " " << fr_errstring;
                ASSERT_EQ(a, litequery("SELECT t.*, u.* FROM t, u WHERE " + cl, g.binds)) << stmt << "\n" << cl;
                selected += static_cast<int>(a.size());
                continue;
            }
            for (const Field &f : tfields)
                g.fields.push_back(&f);
            bool near = c < 38;
            if (near)
                g.nearcondition(co, cl);
            else
                g.condition(3, co, cl);
            std::string stmt = std::string("select ") + tlist + " from t where " + co + ";";
            ASSERT_EQ(oursquery(stmt, a), 0) << stmt << ": " << fr_errstat << " " << fr_errstring;
            ASSERT_EQ(a, litequery(std::string("SELECT ") + tlite + " FROM t WHERE " + cl, g.binds))
                << stmt << "\n" << cl;
            selected += static_cast<int>(a.size());
            if (near)
                continue;
            // The same condition without the indexes of t.
            std::string joined = std::string("select ") + tlist + " from t, one where " + co + ";";
            ASSERT_EQ(oursquery(joined, b), 0) << joined;
            // a has already matched SQLite, so a difference here comes from the way the rows were
            // found and not from the translation of the condition.
            ASSERT_EQ(a, b) << joined;
        }
    }
    EXPECT_EQ(statements, 10000);
    // Two empty results agree trivially, so this makes sure that the conditions select rows often
    // enough for the comparisons to mean something.
    EXPECT_GT(selected, 10000);
}

} // namespace
