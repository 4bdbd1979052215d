// The optimiser through whole sources at -O1, in the table form of the
// expression tests (GoldenCase, optim 2): source to final code cells and
// first message.
#include <gtest/gtest.h>

#include "compiler/tests/wucjob.h"

namespace {

class WucOptim : public WucJob {
};

} // namespace

TEST_F(WucOptim, GoldenTable)
{
    const char *tail = "stop; callu main; popt; hlt";
    const struct {
        const char *src;
        const char *cells;   // without the program end (tail)
        int msg, line;
    } cases[] = {
        // Algebra with a constant right operand; the swap of two loads goes.
        {"int x;\nvoid main() { printf(\"%d\", x + 0); printf(\"%d\", x * 1); printf(\"%d\", x - 1); }",
         "jump 29; loadv x; loadstr \"%d\"; calls printf; pop 3; loadv x; loadstr \"%d\"; "
         "calls printf; pop 3; loadstr \"%d\"; loadv x; decr; xchgt; calls printf; pop 3; ",
         0, 0},
        // An endless loop has no test.
        {"int x;\nvoid main() { while (1) { x = x + 1; if (x) break; } }",
         "jump 12; loadv x; incr; storev x; loadv x; jumpz 2; ", WRNCONSTEXPR, 2},
        // A constant function result reaches the call site; the function goes.
        {"int f() { return 5; }\nvoid main() { printf(\"%d\", f()); }",
         "jump 11; loadint 5; loadstr \"%d\"; calls printf; pop 3; ", WRNUNREFUFCT, 1},
        // Code after a return goes, with a warning at its first line.
        {"int f() {\n return 1;\n printf(\"x\");\n return 2; }\nvoid main() { printf(\"%d\", f()); }",
         "jump 11; loadint 1; loadstr \"%d\"; calls printf; pop 3; ", WRNUNRSTMT, 3},
        // Equal branches of an if-else: one copy stays (the test of c is a
        // load that the popt then drops).
        {"int c;\nvoid main() { if (c) printf(\"a\"); else printf(\"a\"); printf(\"%d\", c); }",
         "jump 17; loadstr \"a\"; calls printf; pop 2; loadv c; loadstr \"%d\"; calls printf; "
         "pop 3; ",
         0, 0},
        {"int c;\nint f() { return c; }\n"
         "void main() { if (f()) printf(\"%d\", c + 1); else printf(\"%d\", c + 1); }",
         "jump 13; loadstr \"%d\"; loadv c; incr; xchgt; calls printf; pop 3; ", WRNUNREFUFCT, 2},
        // A constant local reaches its loads; the local and its frame slot go.
        {"void main() { int a; a = 3; printf(\"%d\", a); }",
         "jump 11; loadint 3; loadstr \"%d\"; calls printf; pop 3; ", 0, 0},
        {"void main() { double a; a = 2.5; printf(\"%d\", a > 1.5); }",
         "jump 11; loadint 1; loadstr \"%d\"; calls printf; pop 3; ", 0, 0},
        // A forward jump from after the store passes it on.
        {"int x;\nvoid main() { int a; a = 3; if (x) x = 0; printf(\"%d\", a); }",
         "jump 19; loadv x; jumpz 10; loadint 0; storev x; loadint 3; loadstr \"%d\"; "
         "calls printf; pop 3; ",
         0, 0},
        // A loop's back edge reaches the load: it stays.
        {"int x;\nvoid main() { int a; a = 3; while (x) { x = a; a = x; } }",
         "jump 23; push 1; loadint 3; stores 1; loadv x; jumpz 22; loads 1; storev x; loadv x; "
         "stores 1; jump 8; ",
         0, 0},
        {"void main() {\n int x; x = 0; while (1) { x++; if (x > 3) break; } }",
         "jump 21; push 1; loadint 0; stores 1; loads 1; incr; stores 1; loads 1; loadint 3; "
         "cmpgt; jumpz 8; ",
         WRNCONSTEXPR, 2},
        // The loop's exit jump, from before the store, reaches the load.
        {"int x;\nvoid main() { int a; while (x) { a = 3; x = 0; } printf(\"%d\", a); }",
         "jump 27; push 1; loadv x; jumpz 18; loadint 3; stores 1; loadint 0; storev x; jump 4; "
         "loads 1; loadstr \"%d\"; calls printf; pop 3; ",
         0, 0},
        // A function called only by an unreferenced one goes in the same
        // pass; a global only written goes, its store dropping the value.
        {"int x, y;\nvoid g() { y = 1; }\nvoid h() { g(); }\nvoid main() { x = 1; printf(\"%d\", x); }",
         "jump 15; loadint 1; storev x; loadv x; loadstr \"%d\"; calls printf; pop 3; ",
         WRNUNREFUFCT, 3},
        // A global set once by its initialiser becomes that constant.
        {"int x = 4, y;\nvoid main() { y = x; printf(\"%d\", y); }",
         "jump 15; loadint 4; storev y; loadv y; loadstr \"%d\"; calls printf; pop 3; ", 0, 0},
        {"int x = 4;\nvoid main() { x = 5; printf(\"%d\", x); }",
         "loadint 4; storev x; jump 19; loadint 5; storev x; loadv x; loadstr \"%d\"; "
         "calls printf; pop 3; ",
         0, 0},
        // A negated test flips the jump.
        {"int x;\nvoid main() { printf(\"%d\", !x ? 1 : 2); if (!x) printf(\"z\"); }",
         "jump 30; loadstr \"%d\"; loadv x; jumpnz 12; loadint 1; jump 14; loadint 2; xchgt; "
         "calls printf; pop 3; loadv x; jumpnz 29; loadstr \"z\"; calls printf; pop 2; ",
         0, 0},
        // A constant switch value decides its first case.
        {"int x;\nvoid main() { switch (1) { case 1: x = 1; break; case 2: x = 2; } printf(\"%d\", x); }",
         "jump 18; loadint 1; loadint 1; storev x; popt; loadv x; loadstr \"%d\"; calls printf; "
         "pop 3; ",
         WRNCONSTEXPR, 2},
        // Trailing parameters without use go.
        {"int f(int a, int b) { return a; }\nvoid main() { printf(\"%d\", f(1, 2)); }",
         "jump 23; loads -1; ret; loadstr \"%d\"; loadint 2; loadint 1; callu f; xchg 3; pop 2; "
         "xchgt; calls printf; pop 3; ",
         WRNUNREFPAR, 1},
    };
    for (const auto &c : cases) {
        run({c.src, nullptr, nullptr, c.msg, c.line, 2});
        EXPECT_EQ(cells(), std::string(c.cells) + tail) << c.src;
    }
}
