// Statements through whole sources, in the table form of the expression
// tests (GoldenCase): source to code cells or to its first message.
#include <gtest/gtest.h>

#include "compiler/tests/wucjob.h"

namespace {

// The fixture adds nothing to WucJob and only gives these tests their own suite name. gtest builds
// a new fixture object for each TEST_F, not for each table row, so the rows of one table pass
// through the same object one after another.
class WucStmt : public WucJob {
};

} // namespace

// Jump operands are absolute cell positions: an instruction takes one cell, or two if it has an
// operand. In the first row the function body starts at 14, "jumpz 24" skips the six cells 18 to
// 23 to reach the else branch, and "jump 28" passes over that branch to the "stop". A change in
// the length of any earlier instruction therefore moves every later target in the row.
TEST_F(WucStmt, GoldenTable)
{
    // The text goes before each body and must remain a single line ending in a newline, as the
    // line correction in the loop adds exactly one. Its three initialisers fill cells 0 to 11 and
    // the jump around the function cells 12 and 13, so the first function's code starts at 14. A
    // fourth int here would add four cells and shift every expected jump target.
    const char *g = "int c, x, y;\n";
    // Loop and switch code follows source order, with jumps restoring the order of execution. In
    // the for row the step at 27 stands before the body at 38: the test jumps over the step, the
    // body ends with "jump 27", and the step with "jump 18" back to the test. In the fall-through
    // switch row, "jump 36" at cell 28 passes the second case's comparison. The switch value stays
    // on the stack through the comparisons, so the breaks go to the closing "popt" at 42, not past
    // it.
    const struct {
        const char *body;
        // The src member is null in every row because the loop fills it in. The last three values
        // are the expected message, its line and the optimiser level. Rows that expect an error
        // have null cells, while a row with a warning can still list its code, as the constant
        // conditions do.
        GoldenCase c;
    } cases[] = {
        {"void f() { if (c) x = 1; else x = 2; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 29; "
                   "loadv c; jumpz 24; loadint 1; storev x; jump 28; loadint 2; storev x; stop; "
                   "hlt",
          nullptr, 0, 0, 0}},
        {"void f() { if (c) x = 1; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 23; "
                   "loadv c; jumpz 22; loadint 1; storev x; stop; hlt", nullptr, 0, 0, 0}},
        // A constant condition: the dead part goes when optimising.
        {"void f() {\n if (0) x = 1; else x = 2; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 19; "
                   "loadint 2; storev x; stop; hlt", nullptr, WRNCONSTEXPR, 2, 1}},
        {"void f() {\n while (0) x = 1; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 15; stop; "
                   "hlt", nullptr, WRNCONSTEXPR, 2, 1}},
        {"void f() {\n do x = 1; while (1); }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 21; "
                   "loadint 1; storev x; jump 14; stop; hlt", nullptr, WRNCONSTEXPR, 2, 0}},
        {"void f() { while (c) { if (x) break; continue; } }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 29; "
                   "loadv c; jumpz 28; loadv x; jumpz 24; jump 28; jump 14; jump 14; stop; hlt",
          nullptr, 0, 0, 0}},
        {"void f() { for (x = 0; x < 3; x++) c = c + x; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 48; "
                   "loadint 0; storev x; loadv x; loadint 3; cmplt; jumpz 47; jump 38; loadv x; "
                   "incr; storev x; loadv x; decr; popt; jump 18; loadv c; loadv x; add; "
                   "storev c; jump 27; stop; hlt",
          nullptr, 0, 0, 0}},
        {"void f() { for (;;) break; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 23; "
                   "jump 18; jump 14; jump 22; jump 16; stop; hlt", nullptr, 0, 0, 0}},
        {"void f() { do { continue; } while (c); }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 21; "
                   "jump 16; loadv c; jumpnz 14; stop; hlt", nullptr, 0, 0, 0}},
        // A default matches where it stands.
        {"void f() { switch (x) { default: c = 1; break; case 1: c = 2; } }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 40; "
                   "loadv x; jump 20; jump 26; loadint 1; storev c; jump 38; loadint 1; "
                   "jumpeq 32; jump 38; loadint 2; storev c; jump 38; popt; stop; hlt",
          nullptr, 0, 0, 0}},
        // A group whose end is reachable falls through into the next
        // group's statements, also after a conditional break.
        {"void f() { switch (x) { case 1: if (c) break; case 2: y = 2; } }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 44; "
                   "loadv x; loadint 1; jumpeq 22; jump 30; loadv c; jumpz 28; jump 42; jump 36; "
                   "loadint 2; jumpeq 36; jump 42; loadint 2; storev y; jump 42; popt; stop; hlt",
          nullptr, 0, 0, 0}},
        // A continue out of a switch drops the switch value.
        {"void f() { while (c) { switch (x) { case 1: continue; } } }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 33; "
                   "loadv c; jumpz 32; loadv x; loadint 1; jumpeq 26; jump 29; popt; jump 14; "
                   "popt; jump 14; stop; hlt",
          nullptr, 0, 0, 0}},
        {"int g(int p) { return p + 1; }", {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 18; "
                                                     "loads -1; incr; ret; hlt", nullptr, 0, 0, 0}},
        // The jump past the else reaches the end: the trailing return stays.
        {"int g(int p) { if (p) return 1; else return 2; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 29; "
                   "loads -1; jumpz 23; loadint 1; ret; jump 26; loadint 2; ret; loadint 0; ret; "
                   "hlt",
          nullptr, 0, 0, 0}},
        {"void f() {\n break;\n}", {nullptr, nullptr, nullptr, ERRBREAKPLC, 2, 0}},
        {"void f() { switch (x) {\n case 1: continue;\n } }",
         {nullptr, nullptr, nullptr, ERRCONTPLC, 2, 0}},
        {"void f() {\n return 1;\n}", {nullptr, nullptr, nullptr, ERRVOIDRET, 2, 0}},
        {"string g() {\n return 1;\n}", {nullptr, nullptr, nullptr, ERRINVFCTASS, 2, 0}},
        // forall, with "of" and the conversion of its loop variable.
        {"index C_ATTRIBUTE a;\nvoid f() { forall (a) c = c + 1; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 35; "
                   "loadint -1; storev a; loadv a; getidx C_ATTRIBUTE; xchgt; storev a; jumpz 34; "
                   "loadv c; incr; storev c; jump 18; stop; hlt",
          nullptr, 0, 0, 0}},
        {"index C_CONBASE b; index C_BUSTAP t, u;\nvoid f() { forall (t of b) u = t; }",
         {nullptr, "loadint 0; storev c; loadint 0; storev x; loadint 0; storev y; jump 44; "
                   "loadint -1; storev t; loadv t; loadv b; loadint 4; getidxof C_BUSTAP; xchgt; "
                   "storev t; jumpz 43; loadv t; loadv b; loadint 4; castoiv C_BUSTAP; storev u; "
                   "jump 18; stop; hlt",
          nullptr, 0, 0, 0}},
        {"index C_ATTRIBUTE a; index C_CNET n;\nvoid f() { forall (a of n) c = 1; }",
         {nullptr, nullptr, nullptr, ERRNOTANOIDX, 2, 0}},
        {"index C_ATTRIBUTE a, b;\nvoid f() { forall (a) a = b; }",
         {nullptr, nullptr, nullptr, ERRINVIDXASS, 2, 0}},
        {"void f() {\n forall (c) x = 1; }", {nullptr, nullptr, nullptr, ERRNOTANIDX, 2, 0}},
    };
    for (const auto &k : cases) {
        // This string has to outlive the call of run, since the case holds only a pointer into it.
        // Being local to the loop body, it does so for exactly one row.
        std::string src = std::string(g) + k.body;
        GoldenCase c = k.c;
        c.src = src.c_str();
        // Lines in the table count from the body's first line.
        if (c.msg)
            c.line++;
        run(c);
    }
}

// Parameters an own function assigns to are handed back by the caller: after "callu" the argument
// lies below the result, so "xchgt" brings it up and "storev" writes it to the variable. For f(x)
// the second "storev x" then stores the result, so the result wins. A call of g also leaves a
// value, which "popt" drops, and h never assigns its parameter, so its argument is dropped instead
// of stored.
TEST_F(WucStmt, Calls)
{
    // These sources are complete, so their lines count from the source's own first line. In the
    // sprintf row "swap 3" reverses the three arguments before the call; "swap 4" then turns them
    // over together with the result, so that "pop 2" removes 1 and the format and leaves s on top
    // for "storev". In the a[i++] row i starts at 0: the value comes from a[0], and evaluating the
    // index again for the store would hit a[1]. The acos rows fix both ends of the range, 1.0 and
    // -1, as accepted.
    const GoldenCase cases[] = {
        // f assigns to its parameter and has a result, g the same without
        // result, h has a result and leaves its parameter alone.
        {"int x;\nint f(int p) { p = 1; return p; }\nvoid g(int p) { p = 1; }\n"
         "int h(int p) { return p; }\nvoid m() { x = f(x); g(x); x = h(5); }",
         "loadint 0; storev x; jump 13; loadint 1; stores -1; loads -1; ret; jump 20; "
         "loadint 1; stores -1; stop; jump 25; loads -1; ret; jump 53; loadv x; "
         "callu f; xchgt; storev x; storev x; loadv x; callu g; xchgt; storev x; popt; "
         "loadint 5; callu h; xchgt; popt; storev x; stop; hlt",
         nullptr, 0, 0, 0},
        // A by-reference parameter of a system function among value ones.
        {"string s;\nvoid m() { sprintf(s, \"%d\", 1); }",
         "loadstr \"\"; storev s; jump 24; loadv s; loadstr \"%d\"; loadint 1; swap 3; "
         "calls sprintf; swap 4; pop 2; storev s; popt; stop; hlt",
         nullptr, 0, 0, 0},
        // An element goes back through its index values, computed once.
        {"int a[]; int i;\nvoid f(int p) { p = 1; }\nvoid m() { f(a[i++]); }",
         "loadint 0; storev i; jump 11; loadint 1; stores -1; stop; jump 40; loadv i; "
         "incr; storev i; loadv i; decr; loadint 1; loadav a; callu f; xchgt; xchg 3; "
         "xchg 3; xchgt; loadint 1; storeav a; popt; popt; stop; hlt",
         nullptr, 0, 0, 0},
        // ... below the values of earlier arguments.
        {"int a[]; int i;\nvoid f(int q, int p) { p = 1; }\nvoid m() { f(5, a[i]); }",
         "loadint 0; storev i; jump 11; loadint 1; stores -2; stop; jump 46; loadint 5; "
         "loadv i; loadint 1; loadav a; xchg 3; xchg 3; xchgt; xchgt; callu f; swap 3; "
         "xchg 4; xchg 4; xchg 4; xchgt; loadint 1; storeav a; popt; pop 2; stop; hlt",
         nullptr, 0, 0, 0},
        // Missing arguments are supplied as empty values.
        {"int f(int a, int b) { return a; }\nvoid m() {\n f(1);\n}", nullptr, nullptr,
         ERRFCTPARUNF, 3, 0},
        {"int f(int a) { return a; }\nvoid m() {\n f(1, 2);\n}", nullptr, nullptr, WRNFCTPAROVF,
         3, 0},
        {"void m() {\n printf(\"%d %d\", 1, 2);\n}", nullptr, nullptr, 0, 0, 0},
        {"int x;\nvoid g(int p) { p = 1; }\nvoid m() {\n g(x + 1);\n}", nullptr, nullptr,
         WRNFCTPARCON, 4, 0},
        {"void m() {\n acos(2.0);\n}", nullptr, nullptr, ERRFCTPARRNG, 2, 0},
        {"void m() {\n acos(1.0);\n acos(-1);\n}", nullptr, nullptr, 0, 0, 0},
        {"int a[];\nvoid m() {\n acos(a);\n}", nullptr, nullptr, ERRFCTPARTYP, 3, 0},
        {"void m() {\n nosuch(1);\n}", nullptr, nullptr, ERRUNKNFCT, 2, 0},
        {"int x;\nvoid m() { x = k(); }\nint k() { return 1; }", nullptr, nullptr, 0, 0, 0},
    };
    // Rows with null cells and message 0 state only that the source compiles without a message,
    // such as the call of k ahead of its definition.
    for (const auto &c : cases)
        run(c);
}
