// Expressions through whole sources: one table of source to the code cells
// it compiles to, the constant it folds to, or the first message it reports
// (the row format is GoldenCase).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <string>

#include "compiler/tests/wucjob.h"
#include "compiler/wucalu.h"
#include "compiler/wuccode.h"

namespace {

// Checks how expressions are compiled and folded, mostly by handing whole sources to the job
// fixture. The table test and the literal length test both pass GoldenCase rows to run(), the
// second with sources put together at run time. The last test compiles nothing: it builds operands
// by hand and calls the range check for constant arguments directly. The class adds nothing to its
// base and gives these tests a suite name of their own.
class WucExpr : public WucJob {
};

} // namespace

// Jump targets in the expected code are cell numbers: an instruction with an operand takes two
// cells, one without takes one. For "int y = a ? b : c" the three declarations fill cells 0 to 11,
// then loadv a stands at 12, jumpz at 14, loadv b at 16, jump at 18, loadv c at 20 and storev y at
// 22, which gives "jumpz 20" and "jump 22". A change that adds or drops an instruction ahead of a
// jump target therefore also changes the numbers in the rows.
TEST_F(WucExpr, GoldenTable)
{
    const GoldenCase cases[] = {
        // Literals.
        {"010", nullptr, "i:8", 0, 0, 0},
        {"0x1F", nullptr, "i:31", 0, 0, 0},
        {"08", nullptr, "i:8", 0, 0, 0},
        {"1e5", nullptr, "d:100000", 0, 0, 0},
        {"2.5E-1", nullptr, "d:0.25", 0, 0, 0},
        {"'\\101'", nullptr, "c:65", 0, 0, 0},
        {"'\\''", nullptr, "c:39", 0, 0, 0},
        {"double d =\n 1.2.3;", nullptr, nullptr, ERRNUMSYN, 2, 0},
        {"char c =\n '\\q';", nullptr, nullptr, ERRCHRLEN, 2, 0},
        // String literals fold on their run-time characters.
        {"\"abc\"[1]", nullptr, "c:98", 0, 0, 0},
        {"\"a\\tb\"[1]", nullptr, "c:9", 0, 0, 0},
        {"\"a\" + '\\\\' + \"n\"", nullptr, "s:a\\n", 0, 0, 0},
        {"\"a\\\\b\"", nullptr, "s:a\\b", 0, 0, 0},
        {"\"C:\\\\new\"[3]", nullptr, "c:110", 0, 0, 0},
        {"\"\\1\" + \"2\"", nullptr, "s:\0012", 0, 0, 0},
        {"\"\\0\" ? 1 : 2", nullptr, "i:2", WRNCONSTEXPR, 1, 1},
        {"\"a\\\\b\" == \"a\\134b\"", nullptr, "i:1", 0, 0, 0},
        {"char c =\n \"abc\"[3];", nullptr, nullptr, ERRRNGARYIDX, 2, 0},
        {"char c =\n \"\"[0];", nullptr, nullptr, ERRRNGARYIDX, 2, 0},
        // Folding.
        {"7 / 2", nullptr, "i:3", 0, 0, 0},
        {"7.0 / 2", nullptr, "d:3.5", 0, 0, 0},
        {"-7 % 2", nullptr, "i:-1", 0, 0, 0},
        {"-7 / 2", nullptr, "i:-3", 0, 0, 0},
        {"int x =\n 7 / 0;", nullptr, nullptr, ERRDIVZERO, 2, 0},
        {"int x =\n 7 % 0;", nullptr, nullptr, ERRDIVZERO, 2, 0},
        {"(-2147483647 - 1) / -1", nullptr, "i:-2147483648", 0, 0, 0},
        {"(-2147483647 - 1) % -1", nullptr, "i:0", 0, 0, 0},
        {"2147483647 + 1", nullptr, "i:-2147483648", 0, 0, 0},
        {"1.0 == 1.00000005", nullptr, "i:1", 0, 0, 0},
        {"1.0 == 1.0001", nullptr, "i:0", 0, 0, 0},
        {"2 <= 2.0", nullptr, "i:1", 0, 0, 0},
        {"\"ab\" < \"b\"", nullptr, "i:1", 0, 0, 0},
        {"\"ab\" + \"cd\"", nullptr, "s:abcd", 0, 0, 0},
        {"\"ab\" + 'c'", nullptr, "s:abc", 0, 0, 0},
        {"'a' + \"\"", nullptr, "s:a", 0, 0, 0},
        {"'a' << 1", nullptr, "c:-62", 0, 0, 0},
        {"'a' + 1", nullptr, "i:98", 0, 0, 0},
        {"1 << 33", nullptr, "i:2", 0, 0, 0},
        {"-16 >> 2", nullptr, "i:-4", 0, 0, 0},
        {"6 & 3 | 8 ^ 1", nullptr, "i:11", 0, 0, 0},
        {"!0.0 + ~0", nullptr, "i:0", 0, 0, 0},
        {"-2.5", nullptr, "d:-2.5", 0, 0, 0},
        {"1 ? 5 : 6", nullptr, "i:5", WRNCONSTEXPR, 1, 1},
        {"0 ? 5 : 6.5", nullptr, "d:6.5", WRNCONSTEXPR, 1, 1},
        {"0 || 2", nullptr, "i:1", WRNCONSTEXPR, 1, 1},
        {"0 || 0", nullptr, "i:0", WRNCONSTEXPR, 1, 0},
        {"2 && 3", nullptr, "i:1", WRNCONSTEXPR, 1, 0},
        {"1 && 0", nullptr, "i:0", WRNCONSTEXPR, 1, 1},
        {"#if 2 * 3 > 5\nint a = 1;\n#else\nint b = 2;\n#endif\n",
         "loadint 1; storev a; hlt", nullptr, 0, 0, 0},
        // Shortcuts: an operand is kept only when it has the result type.
        {"int x; int z = x - x;", "loadint 0; storev x; loadint 0; storev z; hlt", nullptr, 0, 0, 0},
        {"int x; int z = x * 0;", "loadint 0; storev x; loadint 0; storev z; hlt", nullptr, 0, 0, 0},
        {"int x; int z = x | 0;", "loadint 0; storev x; loadv x; storev z; hlt", nullptr, 0, 0, 0},
        {"int i; double d = i + 0.0;", "loadint 0; storev i; loadv i; cast 2; storev d; hlt", nullptr, 0, 0, 0},
        {"int i; double d = i * 1.0;", "loadint 0; storev i; loadv i; cast 2; storev d; hlt", nullptr, 0, 0, 0},
        {"int i; double d = i + 1.0;", "loadint 0; storev i; loadv i; cast 2; incr; storev d; hlt", nullptr, 0, 0, 0},
        {"double d; double e = d + 0;", "loaddbl 0; storev d; loadv d; storev e; hlt", nullptr, 0, 0, 0},
        {"char c; int i = c * 1;", "loadchr 0; storev c; loadv c; cast 1; storev i; hlt", nullptr, 0, 0, 0},
        {"int x; int z = 1 - x;", "loadint 0; storev x; loadv x; neg; incr; storev z; hlt", nullptr, 0, 0, 0},
        {"int x; int z = x / -1;", "loadint 0; storev x; loadv x; neg; storev z; hlt", nullptr, 0, 0, 0},
        // A division folds only by a constant divisor that is not zero.
        {"int x; int z = x / x;", "loadint 0; storev x; loadv x; loadv x; div; storev z; hlt", nullptr, 0, 0, 0},
        {"int x; int z = 0 / x;", "loadint 0; storev x; loadint 0; loadv x; div; storev z; hlt", nullptr, 0, 0, 0},
        {"int x; int z = x % x;", "loadint 0; storev x; loadv x; loadv x; divr; storev z; hlt", nullptr, 0, 0, 0},
        {"int x; int z = x % 1;", "loadint 0; storev x; loadint 0; storev z; hlt", nullptr, 0, 0, 0},
        {"int x;\nint z = x / 0;", nullptr, nullptr, ERRDIVZERO, 2, 0},
        // Strings.
        {"string s; string t = s + \"\";", "loadstr \"\"; storev s; loadv s; storev t; hlt", nullptr, 0, 0, 0},
        {"string s; string t = \"a\" + s;", "loadstr \"\"; storev s; loadstr \"a\"; loadv s; addstr; storev t; hlt",
         nullptr, 0, 0, 0},
        {"string s; int i; char c = s[i];",
         "loadstr \"\"; storev s; loadint 0; storev i; loadv i; loadint 1; loadav s; "
         "xchgt; popt; storev c; hlt", nullptr, 0, 0, 0},
        {"int i; char c = \"ab\"[i];", "loadint 0; storev i; loadstr \"ab\"; loadv i; getary; storev c; hlt", nullptr,
         0, 0, 0},
        // Operands loaded in order; a computed right one is exchanged.
        {"int a[]; int i; int y = a[i] - 1;",
         "loadint 0; storev i; loadv i; loadint 1; loadav a; xchgt; popt; decr; "
         "storev y; hlt", nullptr, 0, 0, 0},
        {"int a[]; int i, x; int y = x - a[i];",
         "loadint 0; storev i; loadint 0; storev x; loadv i; loadint 1; loadav a; "
         "xchgt; popt; loadv x; xchgt; sub; storev y; hlt", nullptr,
         0, 0, 0},
        {"int x, y; int z = x == y;", "loadint 0; storev x; loadint 0; storev y; loadv x; loadv y; cmpeq; storev z; "
                                      "hlt", nullptr, 0, 0, 0},
        {"int x; int z = x >= x;", "loadint 0; storev x; loadint 1; storev z; hlt", nullptr, 0, 0, 0},
        // Assignments, compound assignments, increments.
        {"int a[]; int i;\nvoid f() { a[i] = 5; }",
         "loadint 0; storev i; jump 16; loadv i; loadint 5; loadint 1; storeav a; popt; "
         "stop; hlt", nullptr, 0, 0, 0},
        {"int a[]; int i;\nvoid f() { a[i] += 2; }",
         "loadint 0; storev i; jump 21; loadv i; loadint 1; loadav a; loadint 2; add; "
         "loadint 1; storeav a; popt; stop; hlt",
         nullptr, 0, 0, 0},
        {"int x, y;\nvoid f() { x = y = 3; }",
         "loadint 0; storev x; loadint 0; storev y; jump 19; loadint 3; storev y; "
         "loadv y; storev x; stop; hlt", nullptr, 0, 0, 0},
        {"int x;\nvoid f() { x += 1; }", "loadint 0; storev x; jump 12; loadv x; incr; storev x; stop; hlt", nullptr, 0,
         0, 0},
        {"int x;\nvoid f() { x = \"ab\"; }", "loadint 0; storev x; jump 13; loadstr \"ab\"; cast 1; storev x; stop; hlt",
         nullptr, 0, 0, 0},
        {"int i; int j = i++;", "loadint 0; storev i; loadv i; incr; storev i; loadv i; decr; storev j; hlt", nullptr,
         0, 0, 0},
        {"char c; char d = ++c;", "loadchr 0; storev c; loadv c; incr; cast 3; storev c; loadv c; storev d; hlt",
         nullptr, 0, 0, 0},
        // A postfix step of a char yields the old character itself.
        {"char c; char d = c++;", "loadchr 0; storev c; loadv c; loadv c; incr; cast 3; storev c; storev d; hlt",
         nullptr, 0, 0, 0},
        {"string s; int i; char d = s[i]--;",
         "loadstr \"\"; storev s; loadint 0; storev i; loadv i; loadint 1; loadav s; "
         "xchgt; loadint 1; loadav s; decr; cast 3; loadint 1; storeav s; popt; "
         "storev d; hlt",
         nullptr, 0, 0, 0},
        {"int x;\nvoid f() {\n 5 = x;\n}", nullptr, nullptr, ERRINVASSIGN, 3, 0},
        {"string s;\nvoid f() {\n s = 1;\n}", nullptr, nullptr, ERRINVVARASS, 3, 0},
        {"void f(string p) {\n p = 1;\n}", nullptr, nullptr, ERRINVPARASS, 2, 0},
        {"int x;\nvoid f() {\n x + 1;\n}", nullptr, nullptr, WRNNOSIDEEF, 3, 0},
        {"void f() {\n int a;\n a = a + 1;\n}", nullptr, nullptr, WRNNOINITVAR, 3, 0},
        // Conditional operator and short-circuit chains.
        {"int a, b, c; int y = a ? b : c;", "loadint 0; storev a; loadint 0; storev b; loadint 0; storev c; loadv a; "
                                            "jumpz 20; loadv b; jump 22; loadv c; storev y; hlt",
         nullptr, 0, 0, 0},
        {"int a, b; int y = a && b;",
         "loadint 0; storev a; loadint 0; storev b; loadv a; jumpz 20; loadv b; "
         "jumpz 20; loadint 1; jump 22; loadint 0; storev y; hlt",
         nullptr, 0, 0, 0},
        {"int a, b; int y = (a || b);",
         "loadint 0; storev a; loadint 0; storev b; loadv a; jumpnz 20; loadv b; "
         "jumpnz 20; loadint 0; jump 22; loadint 1; storev y; hlt",
         nullptr, 0, 0, 0},
        {"int x;\nint y = x || 1;",
         "loadint 0; storev x; loadv x; jumpnz 14; jump 14; loadint 0; jump 16; "
         "loadint 1; storev y; hlt", nullptr,
         WRNCONSTEXPR, 2, 0},
        {"int x;\nint y = x || 1;", "loadint 0; storev x; loadv x; jumpnz 8; loadint 1; storev y; hlt", nullptr,
         WRNCONSTEXPR, 2, 1},
        {"int x;\nint y = x && 0;", "loadint 0; storev x; loadv x; jumpz 8; loadint 0; storev y; hlt", nullptr,
         WRNCONSTEXPR, 2, 1},
        {"int x;\nint y = 0 || x;",
         "loadint 0; storev x; loadv x; jumpnz 12; loadint 0; jump 14; loadint 1; "
         "storev y; hlt", nullptr, WRNCONSTEXPR,
         2, 1},
        {"int x;\nint y = 1 || x++;", "loadint 0; storev x; loadint 1; storev y; hlt", nullptr, WRNCONSTEXPR, 2, 1},
        {"int x, y;\nint z = 0 ? x : y;", "loadint 0; storev x; loadint 0; storev y; jump 12; jump 12; loadv y; "
                                          "storev z; hlt", nullptr,
         WRNCONSTEXPR, 2, 0},
        {"int x, y;\nint z = 1 ? x : y;", "loadint 0; storev x; loadint 0; storev y; loadv x; storev z; hlt", nullptr, WRNCONSTEXPR, 2, 1},
        // Members.
        {"struct S { int m; double d; } s; double y = s.d;",
         "loadint 1; loadint 1; loadav s; xchgt; popt; storev y; hlt", nullptr, 0, 0, 0},
        {"index C_ATTRIBUTE a; string n = a.NAME;",
         "loadv a; loadint 1; loadiv 0; storev n; hlt", nullptr, 0, 0, 0},
        // Operand errors.
        {"struct S { int m; } s, t;\nint y = s == t;", nullptr, nullptr, ERRINVALUOPS, 2, 0},
        {"struct S { int m; } s;\nint y = s.q;", nullptr, nullptr, ERRUNDEFSVAR, 2, 0},
        {"int x;\nint y = x.q;", nullptr, nullptr, ERRSTRUCTACC, 2, 0},
        {"index C_ATTRIBUTE a;\nstring n = a.NOSUCH;", nullptr, nullptr, ERRUNDEFIVAR, 2, 0},
        {"int i;\nint y = i[0];", nullptr, nullptr, ERRNOTANARY, 2, 0},
        {"int a[];\nint y = a[1.5];", nullptr, nullptr, ERRINVARYIDX, 2, 0},
        {"string s;\nint y = s * 2;", nullptr, nullptr, ERRINVALUOP, 2, 0},
        {"int a[];\nint y = a ? 1 : 2;", nullptr, nullptr, ERRINVEXPR, 2, 0},
    };
    // Some sources stand in the table twice, with 0 and with 1 in the last field, and expect
    // different code. For "x || 1" the row with 0 keeps both result branches, loadint 0 and
    // loadint 1, and the jumps between them; the row with 1 goes straight to loadint 1. Both still
    // load and test x. A change to this code has to be checked against both rows. gtest builds one
    // fixture object for the whole test, not one for each row.
    for (const auto &c : cases)
        run(c);
}

// The length limits count the literal's characters as written: 41 digits
// are too many for a number; a string token ends at 80 characters as
// written (its 1024 run-time characters are out of reach), though 41
// escapes stand for only 41 characters at run time.
TEST_F(WucExpr, LiteralLengthsCountTheTextAsWritten)
{
    std::string num = "int x =\n " + std::string(41, '1') + ";";
    std::string str = "string s =\n \"", fits = "string s = \"";
    // Each pass appends two characters, a backslash and an n, so 41 passes write 82 characters,
    // two more than the limit.
    for (int i = 0; i < 41; i++)
        str += "\\n";
    str += "\";";
    // 40 escapes are exactly 80 characters as written, so this literal tests that the limit itself
    // is still allowed. The quotes cannot be part of the count, or it would be 82.
    for (int i = 0; i < 40; i++)
        fits += "\\n";
    fits += "\";";
    // The rows hold pointers into the three strings, so the strings have to be finished before the
    // table is built: appending to one afterwards could move its text and leave the row with a
    // dangling pointer. The last row expects neither code nor a constant nor a message, since it
    // is there to show that the literal is accepted.
    const GoldenCase cases[] = {
        {num.c_str(), nullptr, nullptr, ERRNUMLEN, 2, 0},
        {str.c_str(), nullptr, nullptr, ERRPRSITLEN, 2, 0},
        {fits.c_str(), nullptr, nullptr, 0, 0, 0},
    };
    for (const auto &c : cases)
        run(c);
}

// The check returns 0 for a value inside the range and -1 for one outside. The flags choose which
// bounds apply and whether a bound itself belongs to the range.
TEST_F(WucExpr, RangeOfConstantArguments)
{
    // One range serves both number types: int operands are held against 0 and 5, double operands
    // against -1.0 and 1.0.
    ul_parrange r = {0, 5, -1.0, 1.0, "", ""};
    auto op = [](int type, int iv, double dv, const char *sv) {
        expr_operand o;
        // The operand is declared without initial values, so it is cleared before the fields are
        // set; clearing it afterwards could undo them.
        wuc_clearvalue(&o, type);
        o.type = static_cast<unsigned char>(type);
        o.ival = iv;
        o.dval = dv;
        // A char operand gets its character through the int argument: op(3, 'y', 0, nullptr) sets
        // both ival and cval to 'y'.
        o.cval = static_cast<signed char>(iv);
        // The cast just fits a literal to the operand's non-const pointer. Writing through it
        // would be undefined behaviour, so these operands are for reading.
        o.sval = const_cast<char *>(sv);
        return o;
    };
    // The int rows try both ends: 0 and 5 pass as inclusive bounds, 6 is too large, and the same 0
    // and 5 fail once the bound is exclusive. Among the doubles, 1.00000005 exceeds the bound by
    // 5e-8, which is within the tolerance, while 1.001 exceeds it by 1e-3 and is refused.
    const struct {
        expr_operand o;
        int type, flags;
        int out;
    } cases[] = {
        {op(1, 0, 0, nullptr), 1, UL_RNGGE | UL_RNGLE, 0},
        {op(1, 5, 0, nullptr), 1, UL_RNGGE | UL_RNGLE, 0},
        {op(1, 6, 0, nullptr), 1, UL_RNGGE | UL_RNGLE, -1},
        {op(1, 0, 0, nullptr), 1, UL_RNGGT, -1},
        {op(1, 5, 0, nullptr), 1, UL_RNGLT, -1},
        // Doubles get a relative tolerance of 1e-7.
        {op(2, 0, 1.00000005, nullptr), 2, UL_RNGLE, 0},
        {op(2, 0, 1.001, nullptr), 2, UL_RNGLE, -1},
        {op(2, 0, -1.0, nullptr), 2, UL_RNGGT, -1},
        // A bound itself lies inside an inclusive range.
        {op(2, 0, 1.0, nullptr), 2, UL_RNGLE, 0},
        {op(2, 0, 1.0, nullptr), 2, UL_RNGLT, -1},
    };
    // Both numbers are printed because the operand's type decides which of them was checked; the
    // other one is 0 in these rows.
    for (const auto &c : cases)
        EXPECT_EQ(wuc_chkparrange(&c.o, c.type, c.flags, &r), c.out) << c.o.ival << " " << c.o.dval;
    // For chars the text lists characters and is not a lower bound. Under UL_RNGGE 'y' passes
    // because it occurs in "xyz", and 'q' is refused because it does not.
    ul_parrange set = {0, 0, 0, 0, "xyz", ""};
    expr_operand x = op(3, 'y', 0, nullptr), q = op(3, 'q', 0, nullptr);
    EXPECT_EQ(wuc_chkparrange(&x, 3, UL_RNGGE, &set), 0);
    EXPECT_EQ(wuc_chkparrange(&q, 3, UL_RNGGE, &set), -1);
    // The same 'y' is refused under UL_RNGGT although it sorts after 'x', which a plain comparison
    // with the first character would let through.
    EXPECT_EQ(wuc_chkparrange(&x, 3, UL_RNGGT, &set), -1);
    // For strings the two texts are a lower and an upper bound: "a" sorts before "b" and fails,
    // "c" lies between "b" and "d" and passes.
    ul_parrange txt = {0, 0, 0, 0, "b", "d"};
    expr_operand a = op(4, 0, 0, "a"), c = op(4, 0, 0, "c"), e = op(4, 0, 0, nullptr);
    EXPECT_EQ(wuc_chkparrange(&a, 4, UL_RNGGE | UL_RNGLE, &txt), -1);
    EXPECT_EQ(wuc_chkparrange(&c, 4, UL_RNGGE | UL_RNGLE, &txt), 0);
    // An operand without any text, its pointer null, is refused against the lower bound "b" and
    // must not be dereferenced.
    EXPECT_EQ(wuc_chkparrange(&e, 4, UL_RNGGE, &txt), -1);
}
