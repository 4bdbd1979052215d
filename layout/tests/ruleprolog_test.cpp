// Rule queries against SWI-Prolog: the same facts and clauses written once
// as rule programs and once as Prolog; every query's hit count and the
// largest and smallest value of each asked field must agree with the
// solutions Prolog finds. Clauses use their own variable names (rule
// variables are shared by a subject) and no recursion or cut, where the two
// semantics part (see ruleeval_test.cpp for those).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "base/tests/testdir.h"
#include "layout/tests/ruleprolog.h"

namespace {

// Subject "net": widths and clearances with joins, negation, disjunction,
// value tests, computed fields and nested conditional blocks.
RuleProg netrule()
{
    RuleProg p;
    p.subj("net");
    // Each definition gives name, number and type: 2 is a string, 0 an int, 1 a double. The var
    // and pqset calls below use only the number, so renumbering here means changing them too.
    p.vdef("n1", 1, 2).vdef("l1", 2, 0).vdef("w1", 3, 1);
    p.vdef("n2", 4, 2).vdef("l2", 5, 0).vdef("w2", 6, 1);
    p.vdef("n3", 7, 2).vdef("l3", 8, 0).vdef("w3", 9, 1).vdef("d3", 10, 0);
    p.vdef("n4", 11, 2).vdef("k4", 12, 0).vdef("w4", 13, 1);
    p.vdef("n5", 14, 2).vdef("d5", 15, 0).vdef("n6", 16, 2).vdef("d6", 17, 0);
    p.vdef("n7", 18, 2).vdef("d7", 19, 0).vdef("l7", 20, 0).vdef("w7", 21, 1);
    p.prdef("width");
    // A prdat outside a conditional block states a fact, with sep between its fields. Inside prblk
    // it gives the head values of a clause, produced once per solution of the condition.
    p.prdat().s("gnd").sep().i(1).sep().d(0.5);
    p.prdat().s("gnd").sep().i(2).sep().d(0.75);
    p.prdat().s("vcc").sep().i(1).sep().d(0.25);
    p.prdat().s("sig").sep().i(1).sep().d(0.125);
    p.prdat().s("sig").sep().i(3).sep().d(0.25);
    p.prend();
    p.prdef("clear");
    p.prdat().s("gnd").sep().i(10);
    p.prdat().s("vcc").sep().i(20);
    p.prdat().s("sig").sep().i(5);
    p.prend();
    // big(extra, 9.0).  big(N, W) :- width(N, _, W), W > 0.2.
    p.prdef("big").prdat().s("extra").sep().d(9.0);
    // pqset asks a field and keeps the answer in the numbered variable. Prolog's _ has no
    // counterpart, so the second field goes to variable 2, which nothing reads.
    p.prfor().pq("width").pqset(1).pqset(2).pqset(3).fncend();
    // Conditions are postfix: operands first, then the operator. This reads W > 0.2, joined to the
    // query by the closing LAND. Width 0.125 fails, so big has five solutions, the fact for extra
    // included.
    p.lexpr().var(3).d(0.2).op(RL_OP_CMPGT).fncend().op(RL_OP_LAND);
    p.prblk().prdat().var(1).sep().var(3).prbend().prend();
    // wide(N) :- width(N, _, _), \+ clear(N, 5).
    p.prdef("wide").prfor().pq("width").pqset(4).pqset(5).pqset(6).fncend();
    // pqexpr ends an expression that is passed as a given field, so both fields of this query are
    // bound and it only tests existence. LNOT must come before LAND, or it would negate the join.
    // Only sig has clearance 5, which leaves gnd twice and vcc once: repeated answers count as
    // separate hits.
    p.pq("clear").var(4).pqexpr().i(5).pqexpr().fncend().op(RL_OP_LNOT).op(RL_OP_LAND);
    p.prblk().prdat().var(4).prbend().prend();
    // pair(N, L, D) :- width(N, L, _), clear(N, D).
    p.prdef("pair").prfor().pq("width").pqset(7).pqset(8).pqset(9).fncend();
    // The join works through variable 7: the first query sets it and the second takes it as given,
    // so their order matters.
    p.pq("clear").var(7).pqexpr().pqset(10).fncend().op(RL_OP_LAND);
    p.prblk().prdat().var(7).sep().var(8).sep().var(10).prbend().prend();
    // any(N, K) :- clear(N, K) ; width(N, K, _).
    p.prdef("any").prfor().pq("clear").pqset(11).pqset(12).fncend();
    // Both branches set variables 11 and 12, so the block can read them whichever branch answered.
    // The three clear facts and five width facts give eight hits.
    p.pq("width").pqset(11).pqset(12).pqset(13).fncend().op(RL_OP_LOR);
    p.prblk().prdat().var(11).sep().var(12).prbend().prend();
    // scaled(N, X) :- clear(N, D), X is D*2+1.
    p.prdef("scaled").prfor().pq("clear").pqset(14).pqset(15).fncend();
    // Postfix for D*2+1: clearances 10, 20 and 5 become 21, 41 and 11. A query with 41 given must
    // therefore find vcc alone.
    p.prblk().prdat().var(14).sep().var(15).i(2).op(RL_OP_MUL).i(1).op(RL_OP_ADD);
    p.prbend().prend();
    // name2(T) :- clear(N, _), atom_concat(N, '_x', T).
    p.prdef("name2").prfor().pq("clear").pqset(16).pqset(17).fncend();
    // ADD on two strings joins them, as atom_concat does: gnd becomes gnd_x.
    p.prblk().prdat().var(16).s("_x").op(RL_OP_ADD).prbend().prend();
    // deep(N, 0) :- clear(N, D), D > 6.
    // deep(N, L) :- clear(N, D), D > 6, width(N, L, _).
    p.prdef("deep").prfor().pq("clear").pqset(18).pqset(19).fncend();
    // The constant is pushed first on purpose, and SWAP turns 6, D into D, 6 before the
    // comparison. Without it the test would be 6 > D and would select sig instead of gnd and vcc.
    p.lexpr().i(6).var(19).op(RL_OP_SWAP).op(RL_OP_CMPGT).fncend().op(RL_OP_LAND).prblk();
    p.prdat().var(18).sep().i(0);
    // The inner block runs within each solution of the outer one and reuses variable 18 from it.
    // The outer prdat gives gnd and vcc with 0, this one adds gnd 1, gnd 2 and vcc 1.
    p.prfor().pq("width").var(18).pqexpr().pqset(20).pqset(21).fncend().prblk();
    p.prdat().var(18).sep().var(20);
    p.prbend().prbend().prend();
    return p.end();
}

// A raw string, so the backslash of \+ reaches Prolog unchanged. Any change to a rule program
// needs the same change here, as the two are compared solution by solution.
const char *netpl = R"(
width(gnd,1,0.5). width(gnd,2,0.75). width(vcc,1,0.25). width(sig,1,0.125). width(sig,3,0.25).
clear(gnd,10). clear(vcc,20). clear(sig,5).
big(extra, 9.0).
big(N, W) :- width(N, _, W), W > 0.2.
wide(N) :- width(N, _, _), \+ clear(N, 5).
pair(N, L, D) :- width(N, L, _), clear(N, D).
any(N, K) :- ( clear(N, K) ; width(N, K, _) ).
scaled(N, X) :- clear(N, D), X is D*2+1.
name2(T) :- clear(N, _), atom_concat(N, '_x', T).
deep(N, 0) :- clear(N, D), D > 6.
deep(N, L) :- clear(N, D), D > 6, width(N, L, _).
)";

// Subject "part" in two rules of one object: both define val.
RuleProg partrule_a()
{
    RuleProg p;
    p.subj("part").vdef("na", 1, 2).vdef("va", 2, 0);
    p.prdef("val");
    p.prdat().s("r1").sep().i(100);
    p.prdat().s("r2").sep().i(220);
    p.prdat().s("c1").sep().i(47);
    p.prend();
    // small(N) :- val(N, V), \+ V > 50.
    p.prdef("small").prfor().pq("val").pqset(1).pqset(2).fncend();
    // LNOT applies to the whole comparison, so values up to and including 50 pass. The query on
    // val also sees the clauses of the second rule, which makes four solutions: c1, c2, x and y.
    p.lexpr().var(2).i(50).op(RL_OP_CMPGT).fncend().op(RL_OP_LNOT).op(RL_OP_LAND);
    p.prblk().prdat().var(1).prbend().prend();
    return p.end();
}

RuleProg partrule_b()
{
    RuleProg p;
    // Numbers start again at 1 in each rule, but the names must differ from na and va of the first
    // rule, because both rules belong to subject part.
    p.subj("part").vdef("nb", 1, 2).vdef("bb", 2, 0).vdef("nc", 3, 2).vdef("vc", 4, 0);
    // val(c2, 10).  val(N, V) :- base(N, B), V is B*10.
    p.prdef("val").prdat().s("c2").sep().i(10);
    p.prfor().pq("base").pqset(1).pqset(2).fncend().prblk();
    // The head value is computed from the base facts defined further down: 3 gives 30 and 5 gives
    // 50. The query with 50 given has to match such a computed value.
    p.prdat().var(1).sep().var(2).i(10).op(RL_OP_MUL).prbend();
    // val(z, 1) :- base(q, _).  Newest, so scanned first; its condition has
    // no solution and the scan must still reach the clause above.
    p.vdef("bz", 5, 0).prfor().pq("base").s("q").pqexpr().pqset(5).fncend().prblk();
    p.prdat().s("z").sep().i(1).prbend().prend();
    p.prdef("base").prdat().s("x").sep().i(3).prdat().s("y").sep().i(5).prend();
    // cnt(N) :- val(N, V), V >= 47, V =\= 100.
    p.prdef("cnt").prfor().pq("val").pqset(3).pqset(4).fncend();
    // Each lexpr is joined to the result so far by its own LAND. The values of both rules are 100,
    // 220, 47, 10, 30 and 50; 47 passes as the lower bound and 100 is dropped next, leaving 220,
    // 47 and 50.
    p.lexpr().var(4).i(47).op(RL_OP_CMPGE).fncend().op(RL_OP_LAND);
    p.lexpr().var(4).i(100).op(RL_OP_CMPNE).fncend().op(RL_OP_LAND);
    p.prblk().prdat().var(3).prbend().prend();
    return p.end();
}

// The clauses of val are not contiguous here. If swipl warns about that while loading, the text
// comes before the first # line, and prolog() drops everything up to there.
const char *partpl = R"(
val(r1,100). val(r2,220). val(c1,47).
small(N) :- val(N, V), \+ V > 50.
val(c2,10). val(N, V) :- base(N, B), V is B*10.
val(z, 1) :- base(q, _).
base(x,3). base(y,5).
cnt(N) :- val(N, V), V >= 47, V =\= 100.
)";

// Rule tables are global, so each test starts from a terminated and newly initialised rule system.
struct RuleProlog : ::testing::Test {
    void SetUp() override
    {
        rl_term();
        ASSERT_EQ(rl_init(), 0);
    }
    void TearDown() override { rl_term(); }
    void run(std::vector<std::pair<const char *, RuleProg>> rules, const char *program,
             const std::vector<Query> &qs)
    {
        std::vector<const char *> names;
        for (auto &r : rules)
            names.push_back(r.first);
        int obj;
        // All names are registered as one object before any program is loaded, since loadprog
        // looks its rule up by name and fails when it is not registered.
        ASSERT_EQ(rl_regobject(0, 0, names.data(), static_cast<int>(names.size()), nullptr, &obj), 0);
        for (auto &r : rules)
            ASSERT_EQ(loadprog(r.first, r.second), 0) << rl_errstat << " " << rl_interr;
        std::vector<std::vector<Sol>> sols = prolog(program, qs);
        // Without swipl the shell's error text contains no # line, so the result is empty. The
        // skip comes after loading, so the rule programs are still checked by the loader.
        if (sols.empty())
            GTEST_SKIP() << "swipl (Debian swi-prolog-nox) is not installed";
        // A Prolog run that breaks off halfway yields fewer lists than queries; stopping here
        // keeps the loop below from indexing past the end.
        ASSERT_EQ(sols.size(), qs.size());
        for (size_t i = 0; i < qs.size(); i++)
            compare(obj, qs[i], sols[i]);
    }
};

TEST_F(RuleProlog, NetRulesAgree)
{
    // The given values cover a field in any position, more than one match (width 0.25 is found for
    // vcc and sig) and no match at all (clearance 7), where zero hits must still return 0.
    run({{"netrule", netrule()}}, netpl,
        {
            {"net", "width", {"S", "I", "D"}},
            {"net", "width", {"sgnd", "I", "D"}},
            {"net", "width", {"S", "i1", "D"}},
            {"net", "width", {"S", "I", "d0.25"}},
            {"net", "clear", {"S", "I"}},
            {"net", "clear", {"svcc", "I"}},
            {"net", "clear", {"S", "i7"}},
            {"net", "big", {"S", "D"}},
            {"net", "big", {"sgnd", "D"}},
            {"net", "wide", {"S"}},
            {"net", "pair", {"S", "I", "I"}},
            {"net", "pair", {"ssig", "I", "I"}},
            {"net", "pair", {"S", "i1", "I"}},
            {"net", "any", {"S", "I"}},
            {"net", "any", {"sgnd", "I"}},
            {"net", "scaled", {"S", "I"}},
            {"net", "scaled", {"S", "i41"}},
            {"net", "name2", {"S"}},
            {"net", "name2", {"svcc_x"}},
            {"net", "deep", {"S", "I"}},
            {"net", "deep", {"sgnd", "I"}},
            {"net", "deep", {"S", "i0"}},
        });
}

TEST_F(RuleProlog, TwoRulesOfOneObjectAgree)
{
    // Queries on val must collect the answers of both rules: three facts from the first, then c2,
    // x and y from the second.
    run({{"parta", partrule_a()}, {"partb", partrule_b()}}, partpl,
        {
            {"part", "val", {"S", "I"}},
            {"part", "val", {"sy", "I"}},
            {"part", "val", {"S", "i220"}},
            {"part", "val", {"S", "i50"}},
            {"part", "cnt", {"S"}},
            {"part", "cnt", {"sr1"}},
            {"part", "small", {"S"}},
            {"part", "small", {"sc1"}},
            {"part", "base", {"S", "I"}},
        });
}

// Random facts of p(S, I, D) and q(S, I) under fixed clauses, and random
// queries with given and asked fields, five sets of facts.
TEST_F(RuleProlog, RandomFactsAgree)
{
    const char *strs[] = {"a", "b", "c", "d"};
    // These values are exact in binary, so they survive the loader source's conversion to float
    // and the six decimals of std::to_string, and a given double can match a stored one.
    const double dbls[] = {0.25, 0.5, 1.5, 2.0};
    // Field types of each predicate: s string, i int, d double.
    const struct {
        const char *name;
        const char *types;
    } preds[] = {{"p", "sid"}, {"q", "si"}, {"j", "sdi"}, {"nq", "si"},
                 {"o", "si"}, {"c", "si"}, {"f", "sd"}};
    const char *clauses = R"(
j(S, D, J) :- p(S, _, D), q(S, J).
nq(S, I) :- p(S, I, _), \+ q(S, I).
o(S, K) :- ( q(S, K) ; p(S, K, _) ).
c(S, X) :- p(S, I, _), I >= 2, X is I * 3 - 1.
f(S, X) :- q(S, I), X is I * 0.5.
)";
    for (unsigned seed = 1; seed <= 5; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rnd(seed);
        // A plain remainder on mt19937 gives the same sequence with every standard library, so the
        // seed in the trace is enough to repeat a failure.
        auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
        RuleProg r;
        r.subj("r");
        // One group of variables per clause, in order: 1 to 4 for j, 5 to 7 for nq, 8 to 10 for o,
        // 11 to 13 for c, 14 and 15 for f. The type list below runs parallel to it.
        const char *vars[] = {"s1", "i1", "d1", "j1", "s2", "i2", "d2", "s3", "k3", "d3",
                              "s4", "i4", "d4", "s5", "i5"};
        const int vtypes[] = {2, 0, 1, 0, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
        for (int v = 0; v < 15; v++)
            r.vdef(vars[v], v + 1, vtypes[v]);
        // The clauses ending in fail add no solutions. They place a clause of q between those of
        // p, hence the discontiguous directive.
        std::string pl = ":- discontiguous p/3, q/2.\np(none, 0, 0.0) :- fail.\nq(none, 0) :- fail.\n";
        r.prdef("p");
        // Each predicate gets at least one fact. The small ranges make joins and repeated facts
        // likely, and a repeated fact counts again on both sides.
        int np = 1 + pick(8), nq = 1 + pick(6);
        for (int k = 0; k < np; k++) {
            const char *a = strs[pick(4)];
            int b = pick(6);
            double c = dbls[pick(4)];
            r.prdat().s(a).sep().i(b).sep().d(c);
            pl += "p(" + std::string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ").\n";
        }
        r.prend().prdef("q");
        for (int k = 0; k < nq; k++) {
            const char *a = strs[pick(4)];
            int b = pick(6);
            r.prdat().s(a).sep().i(b);
            pl += "q(" + std::string(a) + "," + std::to_string(b) + ").\n";
        }
        r.prend();
        r.prdef("j").prfor().pq("p").pqset(1).pqset(2).pqset(3).fncend();
        r.pq("q").var(1).pqexpr().pqset(4).fncend().op(RL_OP_LAND).prblk();
        r.prdat().var(1).sep().var(3).sep().var(4).prbend().prend();
        r.prdef("nq").prfor().pq("p").pqset(5).pqset(6).pqset(7).fncend();
        r.pq("q").var(5).pqexpr().var(6).pqexpr().fncend().op(RL_OP_LNOT).op(RL_OP_LAND);
        r.prblk().prdat().var(5).sep().var(6).prbend().prend();
        r.prdef("o").prfor().pq("q").pqset(8).pqset(9).fncend();
        r.pq("p").pqset(8).pqset(9).pqset(10).fncend().op(RL_OP_LOR).prblk();
        r.prdat().var(8).sep().var(9).prbend().prend();
        r.prdef("c").prfor().pq("p").pqset(11).pqset(12).pqset(13).fncend();
        r.lexpr().var(12).i(2).op(RL_OP_CMPGE).fncend().op(RL_OP_LAND).prblk();
        // SUB takes the right operand from the left, so this is I*3-1: the integers 2 to 5 that
        // pass the condition give 5, 8, 11 and 14.
        r.prdat().var(11).sep().var(12).i(3).op(RL_OP_MUL).i(1).op(RL_OP_SUB).prbend().prend();
        r.prdef("f").prfor().pq("q").pqset(14).pqset(15).fncend().prblk();
        // Variable 15 is an int and the factor a double, so a cast comes before the
        // multiplication; 3 gives 1.5.
        r.prdat().var(14).sep().var(15).op(RL_OP_CAST).num(1).d(0.5).op(RL_OP_MUL);
        r.prbend().prend().end();
        pl += clauses;

        std::vector<Query> qs;
        for (int k = 0; k < 40; k++) {
            // The bound must equal the number of entries in preds.
            const auto &pd = preds[pick(7)];
            Query q = {"r", pd.name, {}};
            for (const char *t = pd.types; *t; t++) {
                // About a third of the fields are given. Given integers range to 15 although facts
                // stop at 5, so that they can also hit the computed values of c, up to 14.
                bool given = pick(3) == 0;
                if (*t == 's')
                    q.items.push_back(given ? std::string("s") + strs[pick(4)] : "S");
                else if (*t == 'i')
                    q.items.push_back(given ? std::string("i").append(std::to_string(pick(16))) : "I");
                else
                    q.items.push_back(given ? std::string("d").append(std::to_string(dbls[pick(4)])) : "D");
            }
            qs.push_back(q);
        }
        // Every round registers and loads rnd again, so the previous seed's rules are cleared
        // first.
        rl_clearall();
        run({{"rnd", r}}, pl.c_str(), qs);
        // A failed assertion or a skip inside run() only returns from run(), so the loop has to
        // check for it and stop itself.
        if (HasFatalFailure() || IsSkipped())
            return;
    }
}

}  // namespace
