// Compiled rules against SWI-Prolog: generated rule sets, each written once
// as rule source and once as Prolog; the source is compiled, its elements
// loaded by the layout programs' rule loader, and every query's hit count
// and the largest and smallest value of each asked field must agree with
// the solutions Prolog finds. The sets join facts over two rules of one
// object, negate, test values, take alternatives, nest blocks, ask derived
// predicates, compute query fields, and fold constants and random
// arithmetic expressions; clauses use their own variables and no recursion
// or cut, where the two semantics part.
//
// KVB_RULESETS sets the number of rule sets (default 200); all sets go to
// one swipl run, each under a predicate prefix of its own.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/tests/testdir.h"
#include "compilers/tests/rulecomp.h"
#include "layout/tests/ruleprolog.h"

namespace {

// KVB_RULESETS is read with atoi, so text that is not a number gives 0 sets.
int rulesets()
{
    const char *s = getenv("KVB_RULESETS");
    return s ? atoi(s) : 200;
}

// An expression in both languages; type 0 int, 1 double.
struct Ex {
    // Both strings spell one value and must be built from the same draws. Compound ones are
    // wrapped in parentheses or a call, so they can go into a larger expression without changing
    // its grouping.
    std::string src, pl;
    int type;
};

// One generated rule set.
struct RuleSet {
    std::string src;                       // rule source
    // Clauses are stored without the set's prefix, in the order they were drawn; prefixed() adds
    // the prefix when the common program is put together.
    std::map<std::string, std::vector<std::string>> pl;   // Prolog clauses per predicate
    // One letter per field, so the length is the number of fields. The keys also tell prefixed()
    // which words are predicates, and make() draws its queries from them.
    std::map<std::string, std::string> sig;               // field types: s, i, d
    std::vector<Query> queries;            // rule-side names
};

const char *const strs[] = {"a", "b", "c", "d"};
// dbls and dbltext share their index. The values are exact binary fractions, so both systems start
// from identical numbers, and "2.0" keeps its point so that it is read as a double.
const double dbls[] = {0.25, 0.5, 1.5, 2.0};
const char *const dbltext[] = {"0.25", "0.5", "1.5", "2.0"};

// Builds one rule set from one seed. make() is meant for a single call, because the constants,
// declarations, blocks and clauses all pile up in the members.
struct Gen {
    std::mt19937 rnd;
    std::vector<Ex> consts;                // constant names and their values
    std::string decl[3];                   // declared names: int, double, string
    RuleSet set;
    // Blocks 0 and 2 both go to rule ra and block 1 to rb; make() writes them out in index order.
    std::string block[3];                  // statements of rule blocks ra, rb, ra again

    explicit Gen(unsigned seed) : rnd(seed) {}

    // Gives 0 to n - 1, and n must be above 0. The mt19937 sequence is fixed by the standard, so a
    // seed gives the same set again wherever it is run.
    int pick(int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); }

    // The type is the index into decl: 0 int, 1 double, 2 string. Names must be new, since a
    // second definition of a variable is an error to the compiler.
    void declare(int type, const std::string &name)
    {
        decl[type] += (decl[type].empty() ? "" : ", ") + name;
    }

    // The block is drawn at random, so a rule may stand in the source ahead of the predicate it
    // asks, or in the other rule.
    void put(const std::string &stmt) { block[pick(3)] += stmt + "\n"; }

    // Each call sets the field types again, so all clauses of one predicate must be given with the
    // same sig.
    void clause(const std::string &pred, const std::string &sig, const std::string &text)
    {
        set.sig[pred] = sig;
        set.pl[pred].push_back(text);
    }

    // A random expression over vars (no doubles when intonly).
    Ex expr(int depth, const std::vector<Ex> &vars, bool intonly)
    {
        // Ends in a leaf at depth 0, and in one of three cases before that, so the depth bounds
        // the nesting.
        if (depth == 0 || pick(3) == 0) {
            std::vector<Ex> leaves;
            for (const Ex &v : vars)
                if (!intonly || v.type == 0)
                    leaves.push_back(v);
            // The constants are all ints, so they are allowed under intonly too.
            for (const Ex &c : consts)
                leaves.push_back(c);
            int k = pick(4);
            if (k == 0 || leaves.empty()) {
                if (!intonly && pick(3) == 0) {
                    int d = pick(4);
                    return {dbltext[d], dbltext[d], 1};
                }
                std::string n = std::to_string(pick(10));
                return {n, n, 0};
            }
            return leaves[pick(static_cast<int>(leaves.size()))];
        }
        // Two declarators are evaluated in order, so a's draws come before b's; as arguments of
        // one call their order would be open and a seed could give different sets.
        Ex a = expr(depth - 1, vars, intonly), b = expr(depth - 1, vars, intonly);
        // With 0 for int and 1 for double the bitwise or gives the type of the mix: 0 | 1 is 1, a
        // double.
        int t = a.type | b.type;
        switch (pick(9)) {
        case 0:
            return {"(" + a.src + " + " + b.src + ")", "(" + a.pl + " + " + b.pl + ")", t};
        case 1:
            return {"(" + a.src + " - " + b.src + ")", "(" + a.pl + " - " + b.pl + ")", t};
        case 2:
            return {"(" + a.src + " * " + b.src + ")", "(" + a.pl + " * " + b.pl + ")", t};
        case 3: {
            // The divisor is 1, 2 or 4, so it is not zero and dividing a double by it stays exact.
            // Ints need Prolog's // to get an int quotient; a plain / could give 3.5 for 7 / 2.
            std::string d = std::to_string(1 << pick(3));
            return {"(" + a.src + " / " + d + ")",
                    "(" + a.pl + (a.type ? " / " : " // ") + d + ")", a.type};
        }
        case 4: {
            if (a.type)
                break;
            // rem takes the sign of the dividend as % does in C: -7 rem 4 is -3, where mod would
            // give 1. A double operand leaves the switch for the sum below.
            std::string d = std::to_string(1 + pick(4));
            return {"(" + a.src + " % " + d + ")", "(" + a.pl + " rem " + d + ")", 0};
        }
        case 5:
            if (t)
                break;
            if (pick(2))
                return {"(" + a.src + " | " + b.src + ")", "(" + a.pl + " \\/ " + b.pl + ")", 0};
            return {"(" + a.src + " & " + b.src + ")", "(" + a.pl + " /\\ " + b.pl + ")", 0};
        case 6:
            return {"(-" + a.src + ")", "(-(" + a.pl + "))", a.type};
        case 7:
            if (a.type)
                break;
            return {"(~" + a.src + ")", "(\\(" + a.pl + "))", 0};
        default:
            if (pick(2))
                return {"min(" + a.src + ", " + b.src + ")", "min(" + a.pl + ", " + b.pl + ")", t};
            // The third operand repeats the second, which tries the three-operand form without
            // changing the value, so Prolog's two-operand max is enough.
            return {"max(" + a.src + ", " + b.src + ", " + b.src + ")",
                    "max(" + a.pl + ", " + b.pl + ")", t};
        }
        // Reached when the drawn operator does not take doubles; the operands already drawn are
        // added instead.
        return {"(" + a.src + " + " + b.src + ")", "(" + a.pl + " + " + b.pl + ")", t};
    }

    // A value test over vars: true(...) in the source, a goal in Prolog.
    Ex test(const std::vector<Ex> &vars)
    {
        Ex a = expr(1, vars, false), b = expr(1, vars, false);
        // An int expression may stand alone as a condition, which holds when the value is not
        // zero.
        if (a.type == 0 && pick(4) == 0)
            return {"true(" + a.src + ")", "(" + a.pl + ") =\\= 0", 0};
        static const char *const ops[][2] = {{">", ">"},   {">=", ">="}, {"<", "<"},
                                             {"<=", "=<"}, {"==", "=:="}, {"!=", "=\\="}};
        // The two equality operators come last in the table, so pick(4) leaves them out when a
        // double takes part and no test hangs on exact equality of doubles.
        int k = pick((a.type | b.type) ? 4 : 6);
        return {"true(" + a.src + " " + ops[k][0] + " " + b.src + ")",
                a.pl + " " + ops[k][1] + " " + b.pl, 0};
    }

    // "X is E" of a field value; doubles as floats, as the rule system keeps
    // the field's type.
    static std::string is(const std::string &x, const Ex &e)
    {
        // Prolog's min and max may hand back an int operand from a mixed pair, so a double
        // expression needs float() to give a double field.
        return x + " is " + (e.type ? "float(" + e.pl + ")" : e.pl);
    }

    static const char *tc(int type) { return type ? "d" : "i"; }

    void facts()
    {
        const struct {
            const char *name, *sig;
            int max;
        } fp[] = {{"p", "sid", 7}, {"q", "si", 5}, {"w", "si", 4}};
        for (const auto &f : fp) {
            // At least one fact is drawn for each predicate. Asking a predicate without any clause
            // would be an error in Prolog, not an empty answer.
            int n = 1 + pick(f.max);
            std::string part[2];
            for (int k = 0; k < n; k++) {
                std::string s = strs[pick(4)];
                int i = pick(10);
                int d = pick(4);
                std::string src = "(\"" + s + "\", " + std::to_string(i);
                std::string pl = std::string(f.name) + "(" + s + ", " + std::to_string(i);
                // For a signature of two letters index 2 is the closing null character, so only p
                // gets the double field.
                if (f.sig[2]) {
                    src += std::string(", ") + dbltext[d];
                    pl += std::string(", ") + dbltext[d];
                }
                // Each fact goes to one of two parts, part 0 for a block of ra and part 1 for rb,
                // which spreads a predicate over both rules. Prolog gets all of them as clauses of
                // one predicate.
                int r = pick(2);
                part[r] += (part[r].empty() ? "" : ", ") + src + ")";
                clause(f.name, f.sig, pl + ").");
            }
            for (int r = 0; r < 2; r++)
                if (!part[r].empty())
                    block[r == 0 ? pick(2) * 2 : 1] += std::string(f.name) + " := " + part[r] + ";\n";
        }
    }

    // Derived predicate k from one of the templates.
    void derived(int k)
    {
        // Only predicates made before this one are in set.sig, so asking one of them cannot lead
        // to recursion. The facts p, q and w are passed over by the first letter.
        std::vector<std::string> prev;      // derived predicates (string, int)
        for (const auto &sg : set.sig)
            if (sg.first[0] == 'r' && sg.second == "si")
                prev.push_back(sg.first);
        int kind = pick(7);
        if (kind == 4 && prev.empty())
            kind = 0;
        // The number goes into the variable names as well, because all blocks belong to subject r
        // and share its declarations.
        std::string K = std::to_string(k), name = "r" + K;
        std::string s = "s" + K, i = "i" + K, j = "j" + K, d = "e" + K, x = "x" + K;
        declare(2, s);
        declare(0, i);
        declare(0, j);
        declare(1, d);
        Ex vs = {s, "S", 2}, vi = {i, "I", 0}, vj = {j, "J", 0}, vd = {d, "D", 1};
        switch (kind) {
        case 0: { // join
            Ex e = expr(2, {vi, vj, vd}, false);
            put("for (p(?" + s + ", ?" + i + ", ?" + d + ") and q(" + s + ", ?" + j + ")) " +
                name + " := (" + s + ", " + e.src + ");");
            // The second letter of the signature follows the type drawn for the expression, so the
            // queries later ask that field as int or double.
            clause(name, std::string("s") + tc(e.type),
                   name + "(S, X) :- p(S, I, D), q(S, J), " + is("X", e) + ".");
            break;
        }
        case 1: { // negation and a value test
            // Int only, because the value is matched against q's int field, and in Prolog 3.0 does
            // not unify with 3.
            Ex e = expr(1, {vi}, true);
            Ex t = test({vi, vd});
            put("for (p(?" + s + ", ?" + i + ", ?" + d + ") and not(q(" + s + ", " + e.src +
                ")) and " + t.src + ") " + name + " := (" + s + ", " + i + ");");
            // E is computed ahead of the negation. With E still unbound, \+ q(S, E) would fail as
            // soon as S had any q fact at all.
            clause(name, "si",
                   name + "(S, I) :- p(S, I, D), E is " + e.pl + ", \\+ q(S, E), " + t.pl + ".");
            break;
        }
        case 2: { // alternatives
            Ex e = expr(2, {vi}, false);
            put("for (q(?" + s + ", ?" + i + ") or w(?" + s + ", ?" + i + ")) " + name +
                " := (" + s + ", " + e.src + ");");
            // A pair found in both q and w is two solutions of the disjunction, and the hit count
            // has to show both.
            clause(name, std::string("s") + tc(e.type),
                   name + "(S, X) :- ( q(S, I) ; w(S, I) ), " + is("X", e) + ".");
            break;
        }
        case 3: { // nested blocks
            Ex t = test({vi, vj, vd});
            put("for (q(?" + s + ", ?" + i + ")) {\n  " + name + " := (" + s + ", " + i +
                ");\n  for (p(" + s + ", ?" + j + ", ?" + d + ") and " + t.src + ") " + name +
                " := (" + s + ", " + j + ");\n}");
            clause(name, "si", name + "(S, I) :- q(S, I).");
            // The inner block runs once per outer binding, so its clause repeats the goal q(S, I)
            // before asking p with the same S.
            clause(name, "si", name + "(S, J) :- q(S, I), p(S, J, D), " + t.pl + ".");
            break;
        }
        case 4: { // a derived predicate asked in turn
            std::string m = prev[pick(static_cast<int>(prev.size()))];
            Ex t = test({vi});
            Ex e = expr(2, {vi}, false);
            put("for (" + m + "(?" + s + ", ?" + i + ") and " + t.src + ") " + name + " := (" +
                s + ", " + e.src + ");");
            clause(name, std::string("s") + tc(e.type),
                   name + "(S, X) :- " + m + "(S, I), " + t.pl + ", " + is("X", e) + ".");
            break;
        }
        case 5: { // a query field computed from a bound variable
            // Int only here as well, since E must unify with p's int field.
            Ex e = expr(2, {vi}, true);
            put("for (q(?" + s + ", ?" + i + ") and p(" + s + ", " + e.src + ", ?" + d + ")) " +
                name + " := (" + s + ", " + d + ");");
            clause(name, "sd", name + "(S, D) :- q(S, I), E is " + e.pl + ", p(S, E, D).");
            break;
        }
        default: { // plain entries of constant expressions
            // No variables are offered, so the leaves are literals and the set's constants.
            Ex e1 = expr(2, {}, true), e2 = expr(2, {}, true);
            std::string a = strs[pick(4)], b = strs[pick(4)];
            put(name + " := (\"" + a + "\", " + e1.src + "), (\"" + b + "\", " + e2.src + ");");
            clause(name, "si", name + "(" + a + ", X) :- " + is("X", e1) + ".");
            clause(name, "si", name + "(" + b + ", X) :- " + is("X", e2) + ".");
            break;
        }
        }
    }

    RuleSet make()
    {
        int nc = pick(3);
        for (int c = 0; c < nc; c++) {
            // Drawn before the constant itself is added to consts, so k1 may use k0 but never
            // itself.
            Ex e = expr(2, {}, true);
            std::string n = "k" + std::to_string(c);
            // Constants go into block 0, which comes first in the source, so they are defined
            // ahead of their uses in any block.
            block[0] += "const " + n + " = " + e.src + ";\n";
            // Prolog has no such constants, so each use carries the whole defining expression, in
            // parentheses.
            consts.push_back({n, "(" + e.pl + ")", 0});
        }
        facts();
        int nd = 2 + pick(5);
        for (int k = 0; k < nd; k++)
            derived(k);
        std::string decls;
        const char *tn[] = {"int", "double", "string"};
        for (int t = 0; t < 3; t++)
            if (!decl[t].empty())
                decls += std::string(tn[t]) + " " + decl[t] + ";\n";
        // The declarations stand once, in the first block of subject r, and serve the other two
        // blocks too.
        set.src = "rule ra { subject r {\n" + decls + block[0] + "} }\n" +
                  "rule rb { subject r {\n" + block[1] + "} }\n" +
                  "rule ra { subject r {\n" + block[2] + "} }\n";
        for (int n = 0; n < 12; n++) {
            auto it = set.sig.begin();
            std::advance(it, pick(static_cast<int>(set.sig.size())));
            Query q = {"r", it->first, {}};
            for (char t : it->second) {
                // One field in three is given a value and the others are asked. An item starts
                // with s, i or d for a given value and is the capital letter alone for an asked
                // one.
                bool given = pick(3) == 0;
                if (t == 's')
                    q.items.push_back(given ? std::string("s") + strs[pick(4)] : "S");
                else if (t == 'i')
                    q.items.push_back(given ? "i" + std::to_string(pick(12)) : "I");
                else
                    q.items.push_back(given ? "d" + std::to_string(dbls[pick(4)]) : "D");
            }
            set.queries.push_back(q);
        }
        return set;
    }
};

// Renames the predicates of a Prolog clause by the set's prefix.
std::string prefixed(std::string text, const RuleSet &set, const std::string &pre)
{
    // Splits the text into words and single other characters. A word gets the prefix when it is a
    // key of set.sig and "(" follows directly: with "s0_", "r1(a, X)" becomes "s0_r1(a, X)", while
    // min( and the atom a stay as they are.
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t n = at;
        while (n < text.size() && (isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_'))
            n++;
        if (n == at) {
            out += text[at++];
            continue;
        }
        std::string word = text.substr(at, n - at);
        bool pred = n < text.size() && text[n] == '(' && set.sig.count(word);
        out += pred ? pre + word : word;
        at = n;
    }
    return out;
}

TEST(RuleCompilerProlog, GeneratedRuleSetsAgree)
{
    int n = rulesets();
    std::vector<RuleSet> sets;
    std::string program = ":- style_check(-discontiguous).\n";
    std::vector<Query> plq;
    for (int k = 0; k < n; k++) {
        // The seed is k + 1, the number shown in the trace, so a failing set can be made again
        // from it.
        sets.push_back(Gen(static_cast<unsigned>(k + 1)).make());
        std::string pre = "s" + std::to_string(k) + "_";
        for (const auto &p : sets.back().pl)
            for (const std::string &c : p.second)
                program += prefixed(c, sets.back(), pre) + "\n";
        // Taken by value: the prefix goes on the copy for Prolog, and the set keeps the plain name
        // for the rule side.
        for (Query q : sets.back().queries) {
            q.pred = pre + q.pred;
            plq.push_back(q);
        }
    }
    std::vector<std::vector<Sol>> sols = prolog(program.c_str(), plq);
    if (sols.empty())
        GTEST_SKIP() << "swipl (Debian swi-prolog-nox) is not installed";
    // qi below runs through sols without a check of its own, so the sizes must match here.
    ASSERT_EQ(sols.size(), plq.size());
    TestDir dir;
    std::string path = dir.file("krules.dat");
    // Counts over all sets. It stays in step because the queries are visited in the same order in
    // which they were put into plq.
    size_t qi = 0;
    for (int k = 0; k < n; k++) {
        const RuleSet &set = sets[k];
        SCOPED_TRACE("rule set " + std::to_string(k + 1) + ":\n" + set.src);
        RuleCompiled r = rc_compile(set.src);
        ASSERT_EQ(r.rc, 0) << r.out;
        int obj = rc_load(path, {"ra", "rb"});
        ASSERT_GE(obj, 0) << rl_errstat << " " << rl_interr << " " << rl_errstring;
        for (const Query &q : set.queries)
            compare(obj, q, sols[qi++]);
        rc_reset();
        // All sets use the same path and rule names, so the file is removed before the next set is
        // written.
        unlink(path.c_str());
        // compare() only records its failures, so they are looked up here; the run ends at the
        // first set that disagrees.
        if (HasFailure())
            return;
    }
}

} // namespace
