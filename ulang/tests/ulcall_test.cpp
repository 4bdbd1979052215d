// System functions seen from compiled programs: availability by caller
// type, reference arguments converted back, callbacks, index types, the UL
// global variables and the end of a run from a system function.
#include "ulang/tests/ulfixture.h"

namespace {

using UlCall = UlProgTest;

// askint(i&, s, i): sets its reference argument to what the string asks
// for: "dbl" a double 7.9, "str" a string, "chr" the char 'A'.
int t_askint(ul_program_image *img, ul_value *res)
{
    ul_value *v = uli_exstkget(img, 1);
    const ul_value *how = uli_exstkget(img, 2);
    if (!v || !how)
        return 0;
    std::string h = uli_strget(how);
    if (h == "dbl")
        uli_setdbl(v, 7.9);
    else if (h == "str")
        uli_setstr(v, "12");
    else if (h == "chr")
        uli_setchr(v, 'A');
    uli_setint(res, 1);
    return 0;
}

// askstr(s, i): a string result.
int t_askstr(ul_program_image *img, ul_value *res)
{
    const ul_value *p = uli_exstkget(img, 1);
    std::string s = std::string("<") + (p ? uli_strget(p) : "") + ">";
    return uli_setstr(res, s.c_str());
}

// dirscan(s, s, f): calls the callback with "a", "b", "c" while it returns
// 1; result the number of calls, -1 when the callback gave another value.
int t_dirscan(ul_program_image *img, ul_value *res)
{
    const ul_value *fn = uli_exstkget(img, 3);
    int f = fn ? fn->i : -1;
    int c = uli_checkcallback(img, f, 1);
    if (c < 0)
        return -1;
    int n = 0;
    for (const char *name : {"a", "b", "c"}) {
        n++;
        if (c == 0)
            continue;
        ul_value arg = {0.0, nullptr, 0, 0, UL_TVOID};
        uli_setstr(&arg, name);
        int r = 0;
        int st = uli_callback(img, f, 1, &arg, &r);
        uli_freevalue(&arg);
        if (st < 0)
            return -1;
        if (r != 1) {
            uli_setint(res, r == 0 ? n : -1);
            return 0;
        }
    }
    uli_setint(res, n);
    return 0;
}

// exit(i): ends the run normally.
int t_exit(ul_program_image *img, ul_value *)
{
    uli_progexit(img);
    return 0;
}

// abs(i): fails without a code.
int t_failing(ul_program_image *, ul_value *)
{
    return -1;
}

const ul_fctentry testfcts[] = {
    {48, t_askint}, {49, t_askstr}, {233, t_dirscan}, {235, t_exit},
};

} // namespace

TEST_F(UlCall, ReferenceArgumentsComeBackInTheirDeclaredType)
{
    ASSERT_EQ(uli_regfcts(testfcts, 4), 0);
    ASSERT_EQ(runmain("int a, b, c; string s;",
                      "askint(a, \"dbl\", 0); askint(b, \"str\", 0); askint(c, \"chr\", 0);\n"
                      "s = askstr(\"x\", 0);\n"
                      "varset(\"a\", a); varset(\"b\", b); varset(\"c\", c); varset(\"s\", s);"),
              0);
    EXPECT_EQ(var("a"), "i:7");
    EXPECT_EQ(var("b"), "i:0");
    EXPECT_EQ(var("c"), "i:65");
    EXPECT_EQ(var("s"), "s:<x>");
}

TEST_F(UlCall, CallbacksRunUserFunctions)
{
    ASSERT_EQ(uli_regfcts(testfcts, 4), 0);
    ASSERT_EQ(runmain("string seen; char stopat;\n"
                      "int each(string n) { seen = seen + n; if (n == stopat) return 0; return 1; }\n"
                      "int bad(string n) { return 2; }\n"
                      "void wrongtype(string n) { }\n"
                      "int toomany(string n, int x) { return 1; }",
                      "stopat = 'z'; varset(\"all\", dirscan(\".\", \"\", each)); varset(\"seen\", seen);\n"
                      "seen = \"\"; stopat = 'b'; varset(\"stop\", dirscan(\".\", \"\", each));\n"
                      "varset(\"seen2\", seen); varset(\"bad\", dirscan(\".\", \"\", bad));"),
              0);
    EXPECT_EQ(var("all"), "i:3");
    EXPECT_EQ(var("seen"), "s:abc");
    EXPECT_EQ(var("stop"), "i:2");
    EXPECT_EQ(var("seen2"), "s:ab");
    EXPECT_EQ(var("bad"), "i:-1");

    EXPECT_EQ(runmain("void wrongtype(string n) { }", "dirscan(\".\", \"\", wrongtype);"), 13);
    EXPECT_EQ(runmain("int toomany(string n, int x) { return 1; }", "dirscan(\".\", \"\", toomany);"), 14);
}

TEST_F(UlCall, AvailabilityFollowsTheCallerType)
{
    // Nothing entered: the standard function is unavailable.
    EXPECT_EQ(runmain("", "int a; a = abs(-1);"), 10);
    EXPECT_GT(uli_curpc, 0);

    // A function that fails without a code stops the run with 9.
    const ul_fctentry failing[] = {{0, t_failing}};
    ASSERT_EQ(uli_regfcts(failing, 1), 0);
    EXPECT_EQ(runmain("", "int a; a = abs(-1);"), 9);

    // The layout editor does not offer the autoplacement's functions, even
    // when a host enters them; a program calling one is refused at load.
    uli_reset(UL_CALLER_VOG);
    const ul_fctentry ap[] = {{9, t_failing}, {265, t_failing}};
    ASSERT_EQ(uli_regfcts(ap, 2), 0);
    EXPECT_EQ(uli_getfct(9), ul_0);
    EXPECT_NE(uli_getfct(265), ul_0);
    EXPECT_EQ(runmain("", "int a; a = ap_getmincon();"), 5);

    // Functions numbered for the IC design editor are offered by no program.
    uli_reset(UL_CALLER_ICD);
    EXPECT_EQ(runmain("", "icd_drcgrid(1.0);"), 10);

    const ul_fctentry badnum[] = {{UL_FCTMAX, t_failing}};
    EXPECT_EQ(uli_regfcts(badnum, 1), -1);
}

TEST_F(UlCall, ExitEndsTheRunNormally)
{
    ASSERT_EQ(uli_regfcts(testfcts, 4), 0);
    ASSERT_EQ(runmain("void deep() { varset(\"before\", 1); exit(0); varset(\"after\", 1); }", "deep(); varset(\"main\", 1);"), 0);
    EXPECT_EQ(var("before"), "i:1");
    EXPECT_EQ(var("after"), "none");
    EXPECT_EQ(var("main"), "none");
}

TEST_F(UlCall, GlobalVariablesOutliveRunsAndKeepTheirType)
{
    ASSERT_EQ(runmain("", "varset(\"n\", 5); varset(\"s\", \"text\"); varset(\"c\", 'q');"), 0);
    compile("second", "int r1, r2, r3; int i; string s;\n"
                      "main() { i = 7; r1 = varget(\"s\", i); r2 = varget(\"n\", i); r3 = varget(\"zz\", s);\n"
                      "varset(\"r1\", r1); varset(\"r2\", r2); varset(\"r3\", r3); varset(\"i\", i);\n"
                      "varset(\"gone\", vardelete(\"c\")); varset(\"again\", vardelete(\"c\")); }\n");
    ASSERT_EQ(run("second"), 0);
    EXPECT_EQ(var("r1"), "i:-2");
    EXPECT_EQ(var("r2"), "i:0");
    EXPECT_EQ(var("r3"), "i:-1");
    EXPECT_EQ(var("i"), "i:5");
    EXPECT_EQ(var("gone"), "i:0");
    EXPECT_EQ(var("again"), "i:-1");

    // Only int, double, char and string values are stored.
    ul_value a = {0.0, nullptr, 0, 0, UL_TVOID};
    ASSERT_NE(uli_aryput(&a, 0), nullptr);
    EXPECT_EQ(ul_varset("arr", &a), -2);
    EXPECT_EQ(ul_varset("", &nullval), -1);
    uli_freevalue(&a);
    EXPECT_EQ(var("arr"), "none");

    // A void variable takes the stored type.
    ul_value v = {0.0, nullptr, 0, 0, UL_TVOID};
    ASSERT_EQ(ul_varget("s", &v), 0);
    EXPECT_EQ(v.type, UL_TSTR);
    uli_freevalue(&v);
}

TEST_F(UlCall, ForallOverGlobalVariables)
{
    ASSERT_EQ(runmain("index GLOBALVAR g;",
                      "string names; int types; varset(\"b\", 1.5); varset(\"a\", \"x\");\n"
                      "forall (g) { names = names + g.NAME + \",\"; types = types * 10 + g.TYP; }\n"
                      "varset(\"names\", names); varset(\"types\", types);"),
              0);
    EXPECT_EQ(var("names"), "s:a,b,");
    EXPECT_EQ(var("types"), "i:42");
}

namespace {

// Index functions of a host with three points (index type L_POINT 48):
// point i has X = 1.5 * i and TYP = i; and two lines (L_LINE 45) of two
// points each, point j of line i with X = 10 * i + j. Every other type is
// empty.
int tp_getidx(void *ctx, int t, int cursor, int *res)
{
    ++*static_cast<int *>(ctx);
    int next = cursor < 0 ? 0 : cursor + 1;
    *res = (t == 48 && next < 3) || (t == 45 && next < 2) ? next : -1;
    return 0;
}
int tp_getidxof(void *, int ot, int oi, int it, int cursor, int *res)
{
    int next = cursor < 0 ? 0 : cursor + 1;
    *res = ot == 45 && oi >= 0 && oi < 2 && it == 48 && next < 2 ? next : -1;
    return 0;
}
int tp_castoiv(void *, int, int, int, int, int *res)
{
    *res = -1;
    return 0;
}
int tp_loadiv(void *, int t, int i, int member, ul_value *v)
{
    if (t != 48)
        return -1;
    // Members of L_POINT in name order: TYP, X, Y.
    if (member == 0)
        uli_setint(v, i);
    else if (member == 1)
        uli_setdbl(v, 1.5 * i);
    else
        uli_setstr(v, "not a number");
    return 0;
}
int tp_loadoiv(void *, int ot, int oi, int it, int ii, int member, ul_value *v)
{
    if (ot != 45 || it != 48 || member != 1)
        return -1;
    uli_setdbl(v, 10.0 * oi + ii);
    return 0;
}

} // namespace

TEST_F(UlCall, IndexTypesThroughTheHostFunctions)
{
    uli_reset(UL_CALLER_VOG);
    int calls = 0;
    const ul_idxfcts set = {tp_castoiv, tp_getidx, tp_getidxof, tp_loadiv, tp_loadoiv, &calls};
    uli_setidxfcts(&set);
    ASSERT_EQ(runmain("index L_POINT p;",
                      "double sx; int st; double y;\n"
                      "forall (p) { sx = sx + p.X; st = st * 10 + p.TYP + 1; y = p.Y; }\n"
                      "varset(\"sx\", sx); varset(\"st\", st); varset(\"y\", y);"),
              0);
    EXPECT_EQ(var("sx"), "d:4.5");
    EXPECT_EQ(var("st"), "i:123");
    EXPECT_EQ(var("y"), "d:0");
    EXPECT_EQ(calls, 4);

    ASSERT_EQ(runmain("index L_LINE l; index L_POINT p;",
                      "double sx; forall (l) forall (p of l) sx = sx + p.X; varset(\"of\", sx);"),
              0);
    EXPECT_EQ(var("of"), "d:22");
}
