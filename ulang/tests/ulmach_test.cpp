// The stack machine on compiled programs: every family of instructions,
// conversions, the comparison tolerance, element access, calls and errors.
// Operands come from variables, so that the compiler folds nothing.
#include "ulang/tests/ulfixture.h"

namespace {

using UlMach = UlProgTest;

// Both fields are text: var is the name a program passed to varset, want the stored value behind a
// type letter (i int, d double, c char, s string). A case therefore fails on a wrong type as well
// as on a wrong value: 67 must come back as "i:67", not as a char.
struct VarCase {
    const char *var;
    const char *want;
};

// A free function, so it reads through the static UlProgTest::var and can only run after runmain
// has set the variables.
void expectvars(const VarCase *cases, size_t n)
{
    for (size_t k = 0; k < n; k++) {
        SCOPED_TRACE(cases[k].var);
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
        // wrong variable; the trace above names the one concerned.
        EXPECT_EQ(UlProgTest::var(cases[k].var), cases[k].want);
    }
}

// The count comes from sizeof, so c must be a real array; a pointer would give a wrong count.
#define EXPECTVARS(c) expectvars(c, sizeof(c) / sizeof(c[0]))

} // namespace

TEST_F(UlMach, IntegerArithmeticWrapsAndTruncates)
{
    // ASSERT, because the variables mean nothing unless the program compiled and ran to status 0.
    // The statement order matters too: small gets the wrapped minimum that the next lines use, and
    // ++big stands last because it overwrites the operand of addwrap and mulwrap.
    ASSERT_EQ(runmain("int big, small, m1, two, sev;",
                      "big = 2147483647; m1 = -1; two = 2; sev = -7;\n"
                      "small = big + 1;\n"
                      "varset(\"addwrap\", big + 1);\n"
                      "varset(\"subwrap\", small - 1);\n"
                      "varset(\"mulwrap\", big * two);\n"
                      "varset(\"divmin\", small / m1);\n"
                      "varset(\"remmin\", small % m1);\n"
                      "varset(\"negmin\", -small);\n"
                      "varset(\"div\", sev / two);\n"
                      "varset(\"rem\", sev % two);\n"
                      "varset(\"shl\", two << 33);\n"
                      "varset(\"shr\", sev >> 1);\n"
                      "varset(\"and\", 12 & sev);\n"
                      "varset(\"or\", two | 5);\n"
                      "varset(\"xor\", sev ^ m1);\n"
                      "varset(\"bnot\", ~two);\n"
                      "varset(\"not\", !two);\n"
                      "varset(\"incmax\", ++big);"),
              0);
    // Results keep the low 32 bits: 2147483647 * 2 = 4294967294 becomes -2, and minimum / -1 is
    // the minimum again with remainder 0. Division truncates towards zero (-7 / 2 = -3, remainder
    // -1), while the right shift keeps the sign and rounds down (-7 >> 1 = -4). A shift count of
    // 33 acts as 33 - 32 = 1, so 2 << 33 is 4.
    const VarCase cases[] = {
        {"addwrap", "i:-2147483648"}, {"subwrap", "i:2147483647"}, {"mulwrap", "i:-2"},
        {"divmin", "i:-2147483648"},  {"remmin", "i:0"},           {"negmin", "i:-2147483648"},
        {"div", "i:-3"},              {"rem", "i:-1"},             {"shl", "i:4"},
        {"shr", "i:-4"},              {"and", "i:8"},              {"or", "i:7"},
        {"xor", "i:6"},               {"bnot", "i:-3"},            {"not", "i:0"},
        {"incmax", "i:-2147483648"},
    };
    EXPECTVARS(cases);
}

TEST_F(UlMach, DoublesMixAndConvert)
{
    // The steps build on each other: ++a turns 7.5 into 8.5, so the later i = a yields 8.
    // Conversion to int cuts towards zero, hence -2.9 gives -2 and not -3.
    ASSERT_EQ(runmain("double a, b; int i; char c;",
                      "a = 7.5; b = 2.0; i = 3; c = 'A';\n"
                      "varset(\"mix\", a + i);\n"
                      "varset(\"div\", a / b);\n"
                      "varset(\"neg\", -a);\n"
                      "varset(\"inc\", ++a);\n"
                      "i = a; varset(\"trunc\", i);\n"
                      "a = -2.9; i = a; varset(\"truncneg\", i);\n"
                      "i = c; varset(\"chrint\", i);\n"
                      "c++; varset(\"chrinc\", c);\n"
                      "varset(\"incint\", c + 1);\n"
                      "c = 'B'; c = c << 1; varset(\"chrshl\", c);"),
              0);
    // c++ leaves a char ('B'), but c + 1 is an int, 66 + 1 = 67. The shifted 'B' is 132, or 0x84,
    // and is a char again once assigned to c.
    const VarCase cases[] = {
        {"mix", "d:10.5"},  {"div", "d:3.75"},     {"neg", "d:-7.5"},   {"inc", "d:8.5"},
        {"trunc", "i:8"},   {"truncneg", "i:-2"},  {"chrint", "i:65"},  {"chrinc", "c:B"},
        {"incint", "i:67"}, {"chrshl", "c:\x84"},
    };
    EXPECTVARS(cases);
}

// Loop counters of every type and place: the machine's shortcuts for
// counting loops must agree with the plain instructions.
TEST_F(UlMach, CountingLoops)
{
    // g and gd are globals, x and c locals, so both places are covered for int, double and char
    // counters. m and s are not assigned before their first use; the expected values rely on them
    // starting as zero and empty.
    ASSERT_EQ(runmain("int g; double gd;",
                      "double x; int n, m; char c; string s;\n"
                      "n = 0; for (x = 0.5; x < 3; x++) n++;\n"
                      "for (g = 10; g > 0; g--) m++;\n"
                      "for (gd = 0.0; gd <= 2.0; gd++) m = m + 100;\n"
                      "for (c = 'a'; c < 'e'; c++) s = s + c;\n"
                      "varset(\"n\", n); varset(\"m\", m); varset(\"g\", g); varset(\"s\", s); varset(\"x\", x);"),
              0);
    // x takes 0.5, 1.5 and 2.5, which makes n 3, and leaves the loop at 3.5. m is 10 from the g
    // loop plus 3 * 100 from gd = 0, 1, 2, since <= includes the last pass.
    const VarCase cases[] = {{"n", "i:3"}, {"m", "i:310"}, {"g", "i:0"}, {"s", "s:abcd"}, {"x", "d:3.5"}};
    EXPECTVARS(cases);
}

TEST_F(UlMach, ZeroDivisorStopsTheRun)
{
    const char *bodies[] = {
        "int a, z; a = 1; z = 0; a = a / z;",
        "int a, z; a = 1; z = 0; a = a % z;",
        "double a, z; a = 1.0; z = 0.0; a = a / z;",
    };
    // A run ends at its first error, so each division needs a program of its own. All three, the
    // double one included, must end with status 8 and leave the position of the failure in
    // uli_curpc.
    for (const char *b : bodies) {
        SCOPED_TRACE(b);
        EXPECT_EQ(runmain("", b), 8);
        EXPECT_GT(uli_curpc, 0);
    }
}

// The tolerance of a comparison with a double is |left| / 10^7.
TEST_F(UlMach, ComparisonTolerance)
{
    // With 1.0 on the left the tolerance is 1e-7: near is 9e-8 away and counts as equal, far is
    // 2e-6 away and does not. The loop divides by 1e10 thirty times, which brings tiny to about
    // 1e-300.
    ASSERT_EQ(runmain("double one, near, far, tiny, zero; int k;",
                      "one = 1.0; near = one + 9.0 / 100000000.0; far = one + 2.0 / 1000000.0;\n"
                      "tiny = 1.0; for (k = 0; k < 30; k++) tiny = tiny / 10000000000.0;\n"
                      "zero = 0.0;\n"
                      "varset(\"eqnear\", one == near);\n"
                      "varset(\"nenear\", one != near);\n"
                      "varset(\"eqfar\", one == far);\n"
                      "varset(\"gtnear\", near > one);\n"
                      "varset(\"genear\", one >= near);\n"
                      "varset(\"ltnear\", one < near);\n"
                      "varset(\"letiny\", tiny <= zero);\n"
                      "varset(\"tinyzero\", tiny == zero);\n"
                      "varset(\"zerotiny\", zero == tiny);\n"
                      "varset(\"intdbl\", 1 == one);"),
              0);
    // Values within the tolerance are neither greater nor less, so gtnear and ltnear are 0 while
    // genear is 1. Since the tolerance scales with the left operand, it is about 1e-307 for tiny
    // and 0 for zero; neither covers the gap of 1e-300, so the two differ in both orders.
    const VarCase cases[] = {
        {"eqnear", "i:1"}, {"nenear", "i:0"},   {"eqfar", "i:0"},    {"gtnear", "i:0"},
        {"genear", "i:1"}, {"ltnear", "i:0"},   {"letiny", "i:0"},   {"tinyzero", "i:0"},
        {"zerotiny", "i:0"}, {"intdbl", "i:1"},
    };
    EXPECTVARS(cases);
}

TEST_F(UlMach, StringsAndChars)
{
    // t is assigned before s is changed, so "copy" shows that strings are copied by value. e gets
    // no value before e[2] is written, which tests the store into an empty string.
    ASSERT_EQ(runmain("string s, t, e; char c;",
                      "s = \"ab\"; t = s; c = 'x';\n"
                      "s[10] = c; varset(\"padded\", s);\n"
                      "varset(\"copy\", t);\n"
                      "varset(\"cat\", t + \"cd\" + c);\n"
                      "varset(\"at1\", t[1]);\n"
                      "varset(\"beyond\", t[7] == 0);\n"
                      "varset(\"lt\", t < \"abc\");\n"
                      "varset(\"streqchr\", \"x\" == c);\n"
                      "varset(\"chreqstr\", c == \"x\");\n"
                      "e[2] = 'z'; varset(\"voidchr\", e);"),
              0);
    // Writing past the end fills the gap with blanks: s[10] on "ab" adds eight, at 2 to 9, before
    // the x. Reading past the end gives 0. Comparing a string with a char depends on the order:
    // "x" == c is 1, c == "x" is 0.
    const VarCase cases[] = {
        {"padded", "s:ab        x"}, {"copy", "s:ab"},     {"cat", "s:abcdx"},
        {"at1", "c:b"},              {"beyond", "i:1"},    {"lt", "i:1"},
        {"streqchr", "i:1"},         {"chreqstr", "i:0"},  {"voidchr", "s:  z"},
    };
    EXPECTVARS(cases);
}

namespace {

// arylength for the tests: the element count of an array argument.
int t_arylength(ul_program_image *img, ul_value *res)
{
    const ul_value *a = uli_exstkget(img, 1);
    // A missing argument gives -1, which cannot be mistaken for the count of an empty array.
    uli_setint(res, a ? uli_arycount(a) : -1);
    return 0;
}

const ul_fctentry arytest[] = {{44, t_arylength}};

} // namespace

TEST_F(UlMach, ArraysGrowAndCopyByValue)
{
    // The program below calls arylength, so the table is registered before runmain. The 1 is the
    // number of entries in arytest and must grow with it.
    ASSERT_EQ(uli_regfcts(arytest, 1), 0);
    ASSERT_EQ(runmain("int a[], b[], m[][]; int x;",
                      "x = a[5]; varset(\"readgrows\", arylength(a));\n"
                      "a[1] = 7; b = a; b[1] = 8;\n"
                      "varset(\"a1\", a[1]); varset(\"b1\", b[1]);\n"
                      "m[2][3] = 5; varset(\"rows\", arylength(m)); varset(\"m23\", m[2][3]);\n"
                      "b = m[2]; b[3] = 6; varset(\"m23after\", m[2][3]); varset(\"b3\", b[3]);\n"
                      "varset(\"cols\", arylength(m[2]));"),
              0);
    // Even reading a[5] extends a to 6 elements. Writing m[2][3] makes 3 rows and gives row 2 four
    // columns. The changes to b leave a[1] at 7 and m[2][3] at 5, because assigning an array or a
    // single row copies it.
    const VarCase cases[] = {
        {"readgrows", "i:6"}, {"a1", "i:7"},       {"b1", "i:8"}, {"rows", "i:3"},
        {"m23", "i:5"},       {"m23after", "i:5"}, {"b3", "i:6"}, {"cols", "i:4"},
    };
    EXPECTVARS(cases);
}

TEST_F(UlMach, StructuresAndInitialisers)
{
    // Each copy is changed after it is made, so a shared structure would show: q.x = 9 must leave
    // p.x at 1, and the new l[2].n must leave q.n at "a". Storing to l[2] also grows an array
    // declared without a size.
    ASSERT_EQ(runmain("struct pt { int x; double y; string n; };\n"
                      "struct pt p = { 1, 2.5, \"a\" }, q, l[];\n"
                      "int v[] = { 3, 4, 5 };",
                      "q = p; q.x = 9; l[2] = q; l[2].n = \"b\";\n"
                      "varset(\"px\", p.x); varset(\"qx\", q.x); varset(\"py\", p.y);\n"
                      "varset(\"l2n\", l[2].n); varset(\"qn\", q.n); varset(\"v2\", v[2]);"),
              0);
    const VarCase cases[] = {
        {"px", "i:1"}, {"qx", "i:9"}, {"py", "d:2.5"}, {"l2n", "s:b"}, {"qn", "s:a"}, {"v2", "i:5"},
    };
    EXPECTVARS(cases);
}

TEST_F(UlMach, UserFunctionsRecursionAndReferences)
{
    // Parameters refer to the caller's variables: twice assigns only to its v, yet k goes from 21
    // to 42, and fill's element appears in the global s. half checks that a double result keeps
    // its fraction, 3 / 2.0 = 1.5.
    ASSERT_EQ(runmain("int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                      "void twice(int v) { v = v * 2; }\n"
                      "void fill(string a[]) { a[1] = \"one\"; }\n"
                      "double half(int v) { return v / 2.0; }\n"
                      "string s[];",
                      "int k; k = 21; twice(k); fill(s);\n"
                      "varset(\"fib\", fib(15)); varset(\"twice\", k); varset(\"s1\", s[1]);\n"
                      "varset(\"half\", half(3));"),
              0);
    const VarCase cases[] = {{"fib", "i:610"}, {"twice", "i:42"}, {"s1", "s:one"}, {"half", "d:1.5"}};
    EXPECTVARS(cases);
}

TEST_F(UlMach, StatementsAndSwitch)
{
    ASSERT_EQ(runmain("int cls(int v) { switch (v) { case 1: return 10; case 2: case 3: return 20; "
                      "default: return 30; } return 0; }",
                      "int i, n, w; n = 0; w = 0;\n"
                      "for (i = 0; i < 10; i++) { if (i == 3) continue; if (i == 7) break; n = n + i; }\n"
                      "while (w < 5) w++;\n"
                      "do w = w + 10; while (w < 40);\n"
                      "varset(\"for\", n); varset(\"while\", w);\n"
                      "varset(\"sw\", cls(1) * 10000 + cls(3) * 100 + cls(8));"),
              0);
    // The for loop adds 0 + 1 + 2 + 4 + 5 + 6 = 18, skipping 3 and leaving at 7. w reaches 5, then
    // the do loop takes it through 15, 25 and 35 to 45. sw packs three results into one number,
    // two digits each: 10, 20 and 30 give 102030.
    const VarCase cases[] = {{"for", "i:18"}, {"while", "i:45"}, {"sw", "i:102030"}};
    EXPECTVARS(cases);
}
