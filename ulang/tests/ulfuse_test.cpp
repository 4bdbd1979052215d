// The machine's fused sequences against its plain instructions: random
// programs, written cell by cell from the sequences the decoder fuses (with
// operands of every type, variables outside the stack or without a frame,
// too few values, zero divisors, arrays shared or short, jumps into the
// middle of a sequence, budgets that run out on a folded jump), and random
// compiled programs, each run both ways; both must end alike to the last
// value (uldiff.h). KVB_FUSE_SEEDS sets the number of cell programs (a
// tenth of it compiled ones); KVB_FUSE_SEED sets the first seed.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "ulang/tests/uldiff.h"
#include "ulang/tests/ulelem.h"
#include "ulang/tests/ultesthost.h"
#include "ulang/ulfct.h"

namespace {

int seedcount(int dflt)
{
    const char *s = getenv("KVB_FUSE_SEEDS");
    return s && atoi(s) > 0 ? atoi(s) : dflt;
}

// The first seed (KVB_FUSE_SEED); the last stays the count unless that
// lies before the first.
int firstseed(int *last)
{
    const char *s = getenv("KVB_FUSE_SEED");
    int first = s && atoi(s) > 0 ? atoi(s) : 1;
    if (*last < first)
        *last = first;
    return first;
}

// A random program of cells: the main code pushes the arguments of
// function 0, calls it and goes on without a frame; the function reserves
// its locals and runs random sequences. Jump operands are filled in at the
// end with random instruction starts.
struct cellgen {
    std::mt19937 rng;
    ulelem::elem e;
    int G = 0, P = 0, V = 0;
    std::vector<int> starts;
    std::vector<size_t> jumps;

    explicit cellgen(unsigned seed) : rng(seed) {}
    int pick(int n)
    {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    }
    void op(int o)
    {
        starts.push_back(static_cast<int>(e.cells.size()));
        ulelem::op(e, o);
    }
    void op(int o, int v)
    {
        starts.push_back(static_cast<int>(e.cells.size()));
        ulelem::op(e, o, v);
    }
    // A frame slot: mostly a parameter or a local, sometimes the base,
    // a temporary, below the parameters or beyond any stack.
    int frameslot()
    {
        switch (pick(16)) {
        case 0: return V + 1 + pick(3);
        case 1: return -(P + 1 + pick(2));
        case 2: return pick(2) ? 5000000 : -5000000;
        case 3: return 0;
        default: {
            int k = pick(P + V > 0 ? P + V : 1);
            return k < P ? -(k + 1) : k - P + 1;
        }
        }
    }
    // A variable instruction of the family (load, store, element load,
    // element store): global or frame slot.
    void var(int global, int frame)
    {
        if (G && pick(3) == 0)
            op(global, pick(G));
        else
            op(frame, frameslot());
    }
    void S() { var(UL_LOADV, UL_LOADS); }
    void Z() { var(UL_STOREV, UL_STORES); }
    int kval()
    {
        static const int ks[] = {0, 1, 2, 3, 7, -1, -7, 100, INT_MAX, INT_MIN};
        return ks[pick(10)];
    }
    void K() { op(UL_LOADINT, kval()); }
    int arith()
    {
        static const int ops[] = {UL_ADD, UL_SUB, UL_MUL, UL_DIV, UL_DIVR};
        return ops[pick(5)];
    }
    void cmpjump()
    {
        op(UL_CMPEQ + pick(6));
        op(pick(2) ? UL_JUMPZ : UL_JUMPNZ, 0);
        jumps.push_back(e.cells.size() - 1);
    }
    void jump()
    {
        op(UL_JUMP, 0);
        jumps.push_back(e.cells.size() - 1);
    }
    // A value of any scalar type pushed.
    void value()
    {
        switch (pick(5)) {
        case 0: op(UL_LOADDBL, pick(static_cast<int>(e.dbls.size()))); break;
        case 1: op(UL_LOADSTR, pick(static_cast<int>(e.strs.size()))); break;
        case 2: op(UL_LOADCHR, pick(2) ? 'a' : 0); break;
        default: K(); break;
        }
    }
    void sequence()
    {
        switch (pick(24)) {
        case 0: S(); K(); cmpjump(); break;
        case 1: S(); S(); cmpjump(); break;
        case 2: S(); cmpjump(); break;
        case 3: K(); cmpjump(); break;
        case 4: cmpjump(); break;
        case 5: S(); K(); op(arith()); if (pick(2)) Z(); break;
        case 6: S(); S(); op(arith()); if (pick(2)) Z(); break;
        case 7: S(); op(arith()); if (pick(2)) Z(); break;
        case 8: K(); op(arith()); if (pick(2)) Z(); break;
        case 9: {
            // the same variable loaded, stepped and stored
            bool g = G && pick(3) == 0;
            int s = g ? pick(G) : frameslot();
            op(g ? UL_LOADV : UL_LOADS, s);
            op(pick(2) ? UL_INCR : UL_DECR);
            op(g ? UL_STOREV : UL_STORES, s);
            break;
        }
        case 10: S(); op(pick(2) ? UL_INCR : UL_DECR); op(UL_POPT); break;
        case 11: S(); op(UL_LOADINT, 1); var(UL_LOADAV, UL_LOADAS); op(UL_XCHGT); op(UL_POPT); break;
        case 12: op(UL_LOADINT, 1); var(UL_LOADAV, UL_LOADAS); op(UL_XCHGT); op(UL_POPT); break;
        case 13: S(); K(); op(UL_LOADINT, 1); var(UL_STOREAV, UL_STOREAS); op(UL_POPT); break;
        case 14: S(); S(); op(UL_LOADINT, 1); var(UL_STOREAV, UL_STOREAS); op(UL_POPT); break;
        case 15: op(UL_LOADINT, 1); var(UL_STOREAV, UL_STOREAS); op(UL_POPT); break;
        case 16: S(); Z(); break;
        case 17: K(); Z(); break;
        case 18: op(UL_XCHGT); op(UL_POPT); break;
        case 19: value(); Z(); break;
        case 20: if (pick(2)) value(); else S(); break;
        case 21: if (pick(2)) op(UL_POPT); else op(UL_POP, pick(3)); break;
        case 22: jump(); break;
        default: {
            // an element of a small index set, so that arrays form
            op(UL_LOADINT, pick(4));
            value();
            op(UL_LOADINT, 1);
            var(UL_STOREAV, UL_STOREAS);
            op(UL_POPT);
            break;
        }
        }
        if (pick(3) == 0)
            jump();
    }
    // The program; jumps land on random starts of the same part, or
    // anywhere, or at the end of the code.
    void make()
    {
        G = pick(3);
        P = pick(3);
        V = pick(4);
        e.gvars = G;
        e.dbls = {0.5, -2.0, 0.0, 3.0};
        e.strs = {"", "a", "xyz"};
        for (int k = 0; k < P; k++)
            value();
        op(UL_CALLU, 0);
        int topn = pick(3);
        for (int k = 0; k < topn; k++)
            sequence();
        op(UL_HLT);
        size_t mainstarts = starts.size();
        int fstart = static_cast<int>(e.cells.size());
        op(UL_PUSH, V);
        int n = 3 + pick(12);
        for (int k = 0; k < n; k++)
            sequence();
        value();
        op(pick(4) ? UL_RET : UL_STOP);
        int end = static_cast<int>(e.cells.size());
        e.fcts = {{UL_TINT, P, V, fstart, end}};
        for (size_t j = 0; j < jumps.size(); j++) {
            bool inmain = static_cast<int>(jumps[j]) < fstart;
            int t;
            int r = pick(10);
            if (r == 0)
                t = end;
            else if (r == 1)
                t = starts[static_cast<size_t>(pick(static_cast<int>(starts.size())))];
            else if (inmain)
                t = starts[static_cast<size_t>(pick(static_cast<int>(mainstarts)))];
            else
                t = starts[mainstarts + static_cast<size_t>(pick(static_cast<int>(starts.size() - mainstarts)))];
            e.cells[jumps[j]].v = t;
        }
    }
};

class UlFuse : public ::testing::Test {
protected:
    std::string dir, db;
    void SetUp() override
    {
        dir = ultest::scratchdir(std::string("fuse_") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_FALSE(dir.empty());
        db = dir + "/kprefs.dat";
        uli_reset(ULI_CALLER_TEST);
    }
    void TearDown() override
    {
        uli_reset(ULI_CALLER_TEST);
        f_reset();
        if (!HasFailure())
            ultest::shell(dir, "rm -rf '" + dir + "'", nullptr);
    }
};

} // namespace

TEST_F(UlFuse, RandomCellProgramsEndAlikeFusedAndPlain)
{
    static const long budgets[] = {1, 2, 3, 5, 8, 13, 40, 2000};
    int seeds = seedcount(60);
    int first = firstseed(&seeds);
    int ran = 0;
    for (int seed = first; seed <= seeds; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        cellgen g(static_cast<unsigned>(seed));
        g.make();
        ASSERT_EQ(ulelem::write(db.c_str(), "p", g.e, false), 0);
        long budget = budgets[seed % 8];
        std::string fused = uldiff::run(db.c_str(), "p", budget, false);
        std::string plain = uldiff::run(db.c_str(), "p", budget, true);
        ASSERT_EQ(fused, plain);
        ran += fused.compare(0, 4, "run ") == 0;
    }
    // The programs load (the generator writes only loadable code).
    EXPECT_EQ(ran, seeds - first + 1);
}

// Element accesses with operands no compiler makes: a variable slot that
// is one of the access's own operands (the count popped while the walk
// still writes into it), and a count so large that the operands needed
// overflow. Both stop the run with an error, fused or plain.
TEST_F(UlFuse, ElementAccessesWithBadOperandsStop)
{
    struct badcase {
        const char *what;
        bool selfcount;
        int count;
        const char *stop;
    };
    const badcase cases[] = {
        {"store into its own count", true, 1, "run -1 error 7 "},
        {"load from its own count", true, 1, "run -1 error 7 "},
        {"store with the largest count", false, INT_MAX, "run -1 error 6 "},
        {"load with the largest count", false, INT_MAX, "run -1 error 6 "},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.what);
        bool store = strncmp(c.what, "store", 5) == 0;
        ulelem::elem e;
        // Three globals, popped at once; then slot 0: subscript, slot 1:
        // value, slot 2: an array of one element (its value's count is 1).
        e.gvars = 3;
        ulelem::op(e, UL_POP, 3);
        ulelem::op(e, UL_LOADINT, 0);
        ulelem::op(e, UL_LOADINT, 5);
        ulelem::op(e, UL_PUSH, 1);
        ulelem::op(e, UL_LOADINT, 0);
        ulelem::op(e, UL_LOADINT, 9);
        ulelem::op(e, UL_LOADINT, 1);
        ulelem::op(e, UL_STOREAV, 2);
        ulelem::op(e, UL_POPT);
        if (!c.selfcount)
            ulelem::op(e, UL_LOADINT, c.count);
        ulelem::op(e, store ? UL_STOREAV : UL_LOADAV, c.selfcount ? 2 : 0);
        ulelem::op(e, UL_HLT);
        ASSERT_EQ(ulelem::write(db.c_str(), "p", e, false), 0);
        for (bool plain : {false, true}) {
            std::string r = uldiff::run(db.c_str(), "p", 0, plain);
            EXPECT_EQ(r.compare(0, strlen(c.stop), c.stop), 0) << r << (plain ? " plain" : " fused");
        }
    }
}

namespace {

// A random compiled program over global variables of several types (the
// stack holds them when the run ends), with loops, conditions, element
// access and a function with parameters and locals.
struct srcgen {
    std::mt19937 rng;
    explicit srcgen(unsigned seed) : rng(seed) {}
    int pick(int n)
    {
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    }
    std::string scalar()
    {
        static const char *v[] = {"i", "j", "n", "d", "c", "g"};
        return v[pick(6)];
    }
    std::string intvar()
    {
        static const char *v[] = {"i", "j", "n", "g"};
        return v[pick(4)];
    }
    std::string konst()
    {
        static const char *k[] = {"0", "1", "2", "3", "7", "-1", "100", "2147483647", "2.5", "'a'"};
        return k[pick(10)];
    }
    std::string operand()
    {
        switch (pick(4)) {
        case 0: return konst();
        case 1: return "a[" + std::to_string(pick(5)) + "]";
        default: return scalar();
        }
    }
    std::string expr()
    {
        static const char *ops[] = {"+", "-", "*", "/", "%"};
        if (pick(3) == 0)
            return operand();
        std::string o = ops[pick(5)];
        std::string l = operand(), r = operand();
        if (o == "%" && (l == "d" || r == "d" || l == "2.5" || r == "2.5"))
            o = "+";
        return l + " " + o + " " + r;
    }
    std::string cond()
    {
        static const char *cmps[] = {"==", "!=", "<", "<=", ">", ">="};
        return operand() + " " + cmps[pick(6)] + " " + operand();
    }
    std::string stmt(int depth)
    {
        switch (depth > 1 ? pick(6) : pick(9)) {
        case 0: return intvar() + "++;";
        case 1: return intvar() + "--;";
        case 2: return "a[" + intvar() + " % 8] = " + expr() + ";";
        case 3: return intvar() + " = a[" + std::to_string(pick(9)) + "];";
        case 4: return "g = f(" + operand() + ", " + operand() + ");";
        case 6: return "if (" + cond() + ") " + stmt(depth + 1) + " else " + stmt(depth + 1);
        case 7: {
            std::string v = intvar();
            return "for (" + v + " = " + std::to_string(pick(3)) + "; " + v + " < " + std::to_string(pick(6)) +
                   "; " + v + "++) { " + stmt(depth + 1) + " " + stmt(depth + 1) + " }";
        }
        case 8: return "while (" + cond() + " && k < 50) { k++; " + stmt(depth + 1) + " }";
        default: return scalar() + " = " + expr() + ";";
        }
    }
    std::string program()
    {
        std::string s = "int i, j, n, g, k; double d; char c; int a[];\n"
                        "int f(int p, double q) { int x; x = p; x = x * 3 + q; if (x > p) x--; return x; }\n"
                        "main() {\n";
        int n = 4 + pick(8);
        for (int k = 0; k < n; k++)
            s += "  " + stmt(0) + "\n";
        return s + "}\n";
    }
};

} // namespace

TEST_F(UlFuse, RandomCompiledProgramsEndAlikeFusedAndPlain)
{
    int seeds = (seedcount(60) + 9) / 10;
    int first = firstseed(&seeds);
    for (int seed = first; seed <= seeds; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        srcgen g(static_cast<unsigned>(seed));
        std::string src = g.program();
        SCOPED_TRACE(src);
        ultest::writefile(dir + "/r.ul", src);
        for (const char *opt : {"", "-O"}) {
            std::string out;
            int st = ultest::compile(dir, "r.ul", &out, opt);
            // The optimiser refuses a division by a variable it knows to be 0.
            if (st != 0 && out.find("Division durch Null") != std::string::npos)
                continue;
            ASSERT_EQ(st, 0) << out;
            std::string fused = uldiff::run(db.c_str(), "r", 100000, false);
            std::string plain = uldiff::run(db.c_str(), "r", 100000, true);
            ASSERT_EQ(fused, plain) << opt;
            EXPECT_EQ(fused.compare(0, 4, "run "), 0) << fused;
        }
    }
}
