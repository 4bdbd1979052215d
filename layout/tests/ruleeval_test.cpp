// Rule evaluation: queries over hand-written rule programs.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>

#include <chrono>

#include "layout/tests/ruleprog.h"

namespace {

struct RuleEval : ::testing::Test {
    int obj = -1;
    void SetUp() override
    {
        rl_term();
        ASSERT_EQ(rl_init(), 0);
    }
    void TearDown() override { rl_term(); }
    // Registers one object with the rules and loads each program.
    void make(std::vector<std::pair<const char *, RuleProg>> rules, rl_attrfunc fn = nullptr)
    {
        std::vector<const char *> names;
        for (auto &r : rules)
            names.push_back(r.first);
        ASSERT_EQ(rl_regobject(1, -1, names.data(), static_cast<int>(names.size()), fn, &obj), 0);
        for (auto &r : rules)
            ASSERT_EQ(loadprog(r.first, r.second), 0) << rl_errstat << " " << rl_interr;
    }
};

// p(1,"a",2.5). p(2,"b",0.5). p(3,"a",1.004).
RuleProg facts()
{
    RuleProg p;
    p.subj("s").prdef("p");
    p.prdat().i(1).sep().s("a").sep().d(2.5);
    p.prdat().i(2).sep().s("b").sep().d(0.5);
    p.prdat().i(3).sep().s("a").sep().d(1.004);
    p.prend().end();
    return p;
}

TEST_F(RuleEval, FactsAnswerCountsAndExtremes)
{
    make({{"r1", facts()}});
    RuleAns a = ask(obj, "s", "p", {"I", "S", "D"}, 1);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.hits, 3);
    EXPECT_EQ(a.num[0], 3);
    EXPECT_EQ(a.str[0], "b");
    EXPECT_FLOAT_EQ(a.num[1], 2.5);
    a = ask(obj, "s", "p", {"I", "sa", "D"}, 0);
    EXPECT_EQ(a.hits, 2);
    EXPECT_EQ(a.num[0], 1);
    EXPECT_NEAR(a.num[1], 1.004, 1e-6);
    a = ask(obj, "s", "p", {"I", "S", "d1.0"}, 0);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(a.num[0], 3);
    a = ask(obj, "s", "p", {"I", "S", "d1.02"}, 0);
    EXPECT_EQ(a.hits, 0);
    EXPECT_EQ(a.num[0], 0);
    EXPECT_EQ(a.str[0], "<null>");
}

// A rule whose predicate v has one entry of one field, the expression that
// build appends.
template <typename F>
RuleProg onefield(F build)
{
    RuleProg p;
    p.subj("s").prdef("v").prdat();
    build(p);
    return p.prend().end();
}

struct ExprCase {
    const char *what;
    RuleProg prog;
    const char *asked;          // "I", "D" or "S"
    double num;
    const char *str;
};

TEST_F(RuleEval, OperatorsComputeTheirTable)
{
    auto bin = [](int op, auto l, auto r) {
        return onefield([=](RuleProg &p) { l(p); r(p); p.op(op); });
    };
    auto I = [](int x) { return [=](RuleProg &p) { p.i(x); }; };
    auto D = [](double x) { return [=](RuleProg &p) { p.d(x); }; };
    auto S = [](const char *x) { return [=](RuleProg &p) { p.s(x); }; };
    auto un = [](int op, auto a) { return onefield([=](RuleProg &p) { a(p); p.op(op); }); };
    auto cast = [](int to, auto a) {
        return onefield([=](RuleProg &p) { a(p); p.op(RL_OP_CAST).num(to); });
    };
    const ExprCase cases[] = {
        {"7 / 0", bin(RL_OP_DIV, I(7), I(0)), "I", 0, nullptr},
        {"7 mod 0", bin(RL_OP_MOD, I(7), I(0)), "I", 0, nullptr},
        {"7.0 / 0.0", bin(RL_OP_DIV, D(7), D(0)), "D", 0, nullptr},
        {"-7 mod 3", bin(RL_OP_MOD, I(-7), I(3)), "I", -1, nullptr},
        {"-7.5 mod 2", bin(RL_OP_MOD, D(-7.5), D(2)), "D", -1.5, nullptr},
        {"7 / -2", bin(RL_OP_DIV, I(7), I(-2)), "I", -3, nullptr},
        {"min int / -1 wraps", bin(RL_OP_DIV, I(INT_MIN), I(-1)), "I", INT_MIN, nullptr},
        {"min int mod -1", bin(RL_OP_MOD, I(INT_MIN), I(-1)), "I", 0, nullptr},
        {"max int + 1 wraps", bin(RL_OP_ADD, I(INT_MAX), I(1)), "I", INT_MIN, nullptr},
        {"6 bor 3", bin(RL_OP_BOR, I(6), I(3)), "I", 7, nullptr},
        {"6 band 3", bin(RL_OP_BAND, I(6), I(3)), "I", 2, nullptr},
        {"0.5 bor 0.5", bin(RL_OP_BOR, D(0.5), D(0.5)), "D", 0.75, nullptr},
        {"0.5 band 0.5", bin(RL_OP_BAND, D(0.5), D(0.5)), "D", 0.25, nullptr},
        {"amin 3 5", bin(RL_OP_AMIN, I(3), I(5)), "I", 3, nullptr},
        {"amax 2.5 1.5", bin(RL_OP_AMAX, D(2.5), D(1.5)), "D", 2.5, nullptr},
        {"amin b a", bin(RL_OP_AMIN, S("b"), S("a")), "S", 0, "a"},
        {"amax b a", bin(RL_OP_AMAX, S("b"), S("a")), "S", 0, "b"},
        {"ab + cd", bin(RL_OP_ADD, S("ab"), S("cd")), "S", 0, "abcd"},
        {"1.0 == 1.004", bin(RL_OP_CMPEQ, D(1.0), D(1.004)), "I", 1, nullptr},
        {"1.0 != 1.02", bin(RL_OP_CMPNE, D(1.0), D(1.02)), "I", 1, nullptr},
        {"b > a", bin(RL_OP_CMPGT, S("b"), S("a")), "I", 1, nullptr},
        {"a >= b", bin(RL_OP_CMPGE, S("a"), S("b")), "I", 0, nullptr},
        {"bnot 0", un(RL_OP_BNOT, I(0)), "I", -1, nullptr},
        {"bnot 0.25", un(RL_OP_BNOT, D(0.25)), "D", 0.75, nullptr},
        {"onot 5", un(RL_OP_ONOT, I(5)), "I", 0, nullptr},
        {"onot 0", un(RL_OP_ONOT, I(0)), "I", 1, nullptr},
        {"chgsgn 3", un(RL_OP_CHGSGN, I(3)), "I", -3, nullptr},
        {"cast 2.5 to int", cast(0, D(2.5)), "I", 3, nullptr},
        {"cast -2.5 to int", cast(0, D(-2.5)), "I", -2, nullptr},
        {"cast 3e9 to int", cast(0, D(3e9)), "I", INT_MAX, nullptr},
        {"cast 12ab to int", cast(0, S("12ab")), "I", 12, nullptr},
        {"cast ' -5' to int", cast(0, S(" -5")), "I", -5, nullptr},
        {"cast x to int", cast(0, S("x")), "I", 0, nullptr},
        {"cast 2.5e1 to double", cast(1, S("2.5e1")), "D", 25, nullptr},
        {"cast 7 to double", cast(1, I(7)), "D", 7, nullptr},
        {"cast 7 to string", cast(2, I(7)), "S", 0, "7"},
        {"cast 1.5 to string", cast(2, D(1.5)), "S", 0, "1.500000"},
        {"attr without callback", onefield([](RuleProg &p) { p.s("w").op(RL_OP_ATTR).num(2); }),
         "S", 0, ""},
    };
    for (const ExprCase &c : cases) {
        SCOPED_TRACE(c.what);
        rl_clearall();
        make({{"r", c.prog}});
        RuleAns a = ask(obj, "s", "v", {c.asked}, 1);
        ASSERT_EQ(a.rc, 0) << rl_errstat << " " << rl_interr;
        EXPECT_EQ(a.hits, 1);
        if (c.str)
            EXPECT_EQ(a.str[0], c.str);
        else
            EXPECT_DOUBLE_EQ(a.num[0], c.num);
    }
}

// q(1). q(2). q(3).  and predicates over it with the logical operators.
RuleProg logic()
{
    RuleProg p;
    p.subj("s").vdef("x", 1, 0).vdef("y", 2, 0).vdef("z", 3, 0).vdef("u", 4, 0);
    p.prdef("q").prdat().i(1).prdat().i(2).prdat().i(3).prend();
    // e(1) :- 7.  e(2) :- 0.  e(3) :- 2.5 (a double never holds).
    p.prdef("e");
    p.lexpr().i(7).fncend().prfor().prblk().prbend();  // (unused block)
    p.prfor().lexpr().i(7).fncend().prblk().prdat().i(1).prbend();
    p.prfor().lexpr().i(0).fncend().prblk().prdat().i(2).prbend();
    p.prfor().lexpr().d(2.5).fncend().prblk().prdat().i(3).prbend().prend();
    // m(1) :- lmin(1).  m(2) :- lmax(1).  Neither has a solution.
    p.prdef("m");
    p.prfor().op(RL_OP_LMIN).i(1).fncend().prblk().prdat().i(1).prbend();
    p.prfor().op(RL_OP_LMAX).i(1).fncend().prblk().prdat().i(2).prbend().prend();
    // n(0) :- \+ q(7).  n(1) :- \+ q(2).
    p.prdef("n");
    p.prfor().pq("q").i(7).pqexpr().fncend().op(RL_OP_LNOT).prblk().prdat().i(0).prbend();
    p.prfor().pq("q").i(2).pqexpr().fncend().op(RL_OP_LNOT).prblk().prdat().i(1).prbend();
    p.prend();
    // c1(X) :- q(X), !.
    p.prdef("c1").prfor().pq("q").pqset(1).fncend().op(RL_OP_LCUT).op(RL_OP_LAND);
    p.prblk().prdat().var(1).prbend().prend();
    // c2(X) :- q(X), X < 3, !.
    p.prdef("c2").prfor().pq("q").pqset(2).fncend();
    p.lexpr().var(2).i(3).op(RL_OP_SWAP).op(RL_OP_CMPGT).fncend().op(RL_OP_LAND);
    p.op(RL_OP_LCUT).op(RL_OP_LAND).prblk().prdat().var(2).prbend().prend();
    // w(X) :- q(X).  w(X) :- c1(X).  (the second, newer clause first)
    p.prdef("w").prdat().i(50);
    p.prfor().pq("q").pqset(3).fncend().prblk().prdat().var(3).prbend();
    p.prfor().pq("c1").pqset(4).fncend().prblk().prdat().var(4).prbend().prend();
    return p.end();
}

// Where the search and Prolog part: the cut ends the whole query, newest
// entries come first, lmin and lmax have no solution, lexpr holds only for
// an int other than 0.
TEST_F(RuleEval, LogicalOperatorsAndTheCut)
{
    make({{"r", logic()}});
    const struct {
        const char *pred;
        int hits, max, min;
        int prologhits;         // what Prolog answers for the same clauses
    } cases[] = {
        {"e", 1, 1, 1, 1},
        {"m", 0, 0, 0, 0},      // (Prolog: no such operators)
        {"n", 1, 0, 0, 1},
        {"c1", 1, 3, 3, 1},     // Prolog: X = 1, the first fact
        {"c2", 1, 2, 2, 1},     // Prolog: X = 1
        {"w", 2, 50, 3, 5},     // the cut inside c1 ends the search of w
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pred);
        RuleAns hi = ask(obj, "s", c.pred, {"I"}, 1), lo = ask(obj, "s", c.pred, {"I"}, 0);
        ASSERT_EQ(hi.rc, 0) << rl_errstat << " " << rl_interr;
        EXPECT_EQ(hi.hits, c.hits);
        EXPECT_EQ(lo.hits, c.hits);
        EXPECT_EQ(hi.num[0], c.max);
        EXPECT_EQ(lo.num[0], c.min);
    }
    for (int i = 0; i < vartab.ptrn; i++)
        EXPECT_EQ(static_cast<rl_var_des *>(vartab.ptrl[i])->depth, 0);
}

TEST_F(RuleEval, QueriesThatFindNothingOrAreRefused)
{
    make({{"r", facts()}});
    rl_query_item items[] = {{RL_QASKINT, 42, 4.2, nullptr}, {RL_QEND, 0, 0, nullptr}};
    int hits = -1;
    EXPECT_EQ(rl_queryobjpred(-1, obj, "nosubj", "p", items, 1, &hits), 0);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(items[0].ival, 42);  // left as given
    RuleAns a = ask(obj, "s", "nopred", {"I", "D", "S"}, 1);
    EXPECT_EQ(a.rc, 0);
    EXPECT_EQ(a.hits, 0);
    EXPECT_EQ(a.num, (std::vector<double>{0, 0}));
    EXPECT_EQ(a.str[0], "<null>");
    EXPECT_EQ(ask(obj, "s", "p", {"I", "S"}, 1).hits, 0);  // field counts differ

    rl_query_item bad[] = {{9, 0, 0, nullptr}, {RL_QEND, 0, 0, nullptr}};
    EXPECT_EQ(rl_queryobjpred(-1, obj, "s", "p", bad, 1, &hits), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    EXPECT_EQ(rl_queryobjpred(-1, obj + 1, "s", "p", items, 1, &hits), -1);
    EXPECT_EQ(rl_errstat, RL_ERROBJNFND);
    EXPECT_EQ(rl_queryobjpred(-2, obj, "s", "p", items, 1, &hits), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    EXPECT_EQ(predtab.ptrn, 1);  // no query predicate left
}

// Attribute values by object: w is 10 times the external id, name is
// "n<extid>"; "fail" fails.
int attrfn(int, int extid, const char *name, int kind, int *iv, double *, const char **sv)
{
    static char buf[16];
    if (strcmp(name, "fail") == 0)
        return 1;
    if (kind == 0 && strcmp(name, "w") == 0)
        *iv = 10 * extid;
    if (kind == 2 && strcmp(name, "name") == 0) {
        snprintf(buf, sizeof buf, "n%d", extid);
        *sv = buf;
    }
    return 0;
}

RuleProg attrrule()
{
    RuleProg p;
    p.subj("s").vdef("x", 1, 0);
    p.prdef("q").prdat().i(1).prdat().i(2).prend();
    // a(W + 1, Name).
    p.prdef("a").prdat().s("w").op(RL_OP_ATTR).num(0).i(1).op(RL_OP_ADD).sep();
    p.s("name").op(RL_OP_ATTR).num(2).prend();
    // f(X) :- q(X), attr(fail) == X.
    p.prdef("f").prfor().pq("q").pqset(1).fncend();
    p.lexpr().s("fail").op(RL_OP_ATTR).num(0).var(1).op(RL_OP_CMPEQ).fncend().op(RL_OP_LAND);
    p.prblk().prdat().var(1).prbend().prend();
    return p.end();
}

// Attribute values belong to the object queried, also when the rule's
// nodes cached them for another object; a failing callback fails the query
// and leaves nothing behind.
TEST_F(RuleEval, AttributesFollowTheObjectAndFailuresLeaveNothing)
{
    const char *names[] = {"r"};
    int o1, o2;
    ASSERT_EQ(rl_regobject(1, 3, names, 1, attrfn, &o1), 0);
    ASSERT_EQ(rl_regobject(1, 5, names, 1, attrfn, &o2), 0);
    ASSERT_EQ(loadprog("r", attrrule()), 0);
    int nodes = nodetab.ptrn, strs = strtab.ptrn;
    for (int round = 0; round < 2; round++) {
        RuleAns a = ask(o1, "s", "a", {"I", "S"}, 1);
        EXPECT_EQ(a.num[0], 31);
        EXPECT_EQ(a.str[0], "n3");
        a = ask(o2, "s", "a", {"I", "S"}, 1);
        EXPECT_EQ(a.num[0], 51);
        EXPECT_EQ(a.str[0], "n5");
        EXPECT_EQ(ask(o2, "s", "a", {"i51", "sn5"}, 1).hits, 1);
        EXPECT_EQ(ask(o1, "s", "a", {"i51", "sn5"}, 1).hits, 0);

        a = ask(o1, "s", "f", {"I"}, 1);
        EXPECT_EQ(a.rc, -1);
        EXPECT_EQ(rl_errstat, RL_ERRATTR);
        for (int i = 0; i < vartab.ptrn; i++)
            EXPECT_EQ(static_cast<rl_var_des *>(vartab.ptrl[i])->depth, 0);
        for (int i = 0; i < predtab.ptrn; i++)
            EXPECT_FALSE(static_cast<rl_pred_des *>(predtab.ptrl[i])->selected);
        EXPECT_EQ(ask(o1, "s", "q", {"I"}, 0).num[0], 1);
    }
    // The strings of the answers, the query's nodes and predicate are gone
    // (the cached attribute values stay until the next query).
    ask(o1, "s", "q", {"I"}, 1);
    EXPECT_EQ(nodetab.ptrn, nodes);
    EXPECT_LE(strtab.ptrn, strs + 2);
    EXPECT_EQ(predtab.ptrn, 3);
}

// What the attribute callback below breaks while the query runs.
enum Tamper { TNONE, TPREDGONE, TSUBJGONE };
Tamper tamper;

int tamperfn(int objclass, int extid, const char *name, int kind, int *iv, double *dv, const char **sv)
{
    for (int i = 0; tamper != TNONE && i < predtab.ptrn; i++) {
        rl_pred_des *p = static_cast<rl_pred_des *>(predtab.ptrl[i]);
        if (p->rule >= 0)
            continue;
        if (tamper == TPREDGONE)
            delpred(p->id);
        else
            p->subj = 1 << 20;
        break;
    }
    tamper = TNONE;
    return attrfn(objclass, extid, name, kind, iv, dv, sv);
}

// Failing to delete the query's temporary predicate is reported in the
// status; the query keeps its result and its answers.
TEST_F(RuleEval, ALeftoverQueryPredicateIsReportedOnly)
{
    const char *names[] = {"r"};
    int o;
    ASSERT_EQ(rl_regobject(1, 3, names, 1, tamperfn, &o), 0);
    ASSERT_EQ(loadprog("r", attrrule()), 0);
    const struct {
        Tamper tamper;
        int status, interr;
    } cases[] = {
        {TNONE, 0, 0},
        {TPREDGONE, RL_ERRINT, 1009},
        {TSUBJGONE, RL_ERRINT, 1010},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interr);
        tamper = c.tamper;
        rl_interr = 0;
        RuleAns a = ask(o, "s", "a", {"I", "S"}, 1);
        EXPECT_EQ(a.rc, 0);
        EXPECT_EQ(a.hits, 1);
        EXPECT_EQ(a.num[0], 31);
        EXPECT_EQ(a.str[0], "n3");
        EXPECT_EQ(rl_errstat, c.status);
        EXPECT_EQ(rl_interr, c.interr);
        for (int i = 0; i < vartab.ptrn; i++)
            EXPECT_EQ(static_cast<rl_var_des *>(vartab.ptrl[i])->depth, 0);
    }
}

// Live heap blocks taken through the suite's allocation while counted.
long liveblocks;

void *countmalloc(size_t n)
{
    void *p = m_sysmalloc(n);
    liveblocks += p != nullptr;
    return p;
}

void *countrealloc(void *p, size_t n)
{
    void *q = m_sysrealloc(p, n);
    liveblocks += q != nullptr && p == nullptr;
    return q;
}

void countfree(void *p)
{
    liveblocks -= p != nullptr;
    m_sysfree(p);
}

// loop(K) :- loop(K).  A rule that asks itself fails at the search's depth
// bound, quickly and without keeping anything, and the next query runs.
TEST_F(RuleEval, ARuleAskingItselfFailsAtTheDepthBound)
{
    RuleProg p;
    p.subj("s").vdef("k", 1, 0);
    p.prdef("q").prdat().i(4).prend();
    p.prdef("loop").prfor().pq("loop").pqset(1).fncend().prblk().prdat().var(1).prbend().prend();
    make({{"r", p.end()}});
    const m_hooktab hooks = {countmalloc, countrealloc, countfree};
    for (int round = 0; round < 2; round++) {
        liveblocks = 0;
        m_sethook(&hooks);
        auto t0 = std::chrono::steady_clock::now();
        RuleAns a = ask(obj, "s", "loop", {"I"}, 1);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m_sethook(nullptr);
        EXPECT_EQ(a.rc, -1);
        EXPECT_EQ(rl_errstat, RL_ERRMEM);
        EXPECT_LT(secs, 1.0);
        EXPECT_EQ(liveblocks, 0);
        for (int i = 0; i < vartab.ptrn; i++)
            EXPECT_EQ(static_cast<rl_var_des *>(vartab.ptrl[i])->depth, 0);
        EXPECT_EQ(ask(obj, "s", "q", {"I"}, 1).num[0], 4);
    }
}

}  // namespace
