// The loader on elements written cell by cell: libraries with their bases,
// prefixes and checksums, the caller mask, the load errors, and damaged or
// hostile elements, which are refused at load and never run.
#include "ulang/tests/ulelem.h"
#include "ulang/tests/ulfixture.h"

namespace {

using namespace ulelem;

class UlLoad : public UlProgTest {
protected:
    int32_t sumA = 0, sumB = 0;

    // Library la: one global, the double 2.5, function 0 returning it. A
    // library's code runs before the program's (its globals' initialisers),
    // so each jumps over its function as compiled ones do.
    elem liba()
    {
        elem a;
        a.gvars = 1;
        a.dbls = {2.5};
        a.strs = {"la"};
        op(a, UL_JUMP, 5);
        op(a, UL_LOADDBL, 0);
        op(a, UL_RET);
        a.fcts = {{2, 0, 0, 2, 5}};
        return a;
    }
    // Library lb (references la): function 0 stores la's function result
    // in la's global, jumps over a nop through a prefixed address (which
    // still counts within lb) and returns the global plus lb's own double.
    elem libb(int32_t suma)
    {
        elem b;
        b.refs = {{"la", suma}};
        b.gvars = 2;
        b.dbls = {0.25};
        op(b, UL_JUMP, 15);         // 0
        op(b, UL_CALLU, 0, 0);      // 2
        op(b, UL_STOREV, 0, 0);     // 4
        op(b, UL_JUMP, 9, 0);       // 6
        op(b, UL_NOP);              // 8
        op(b, UL_LOADV, 0, 0);      // 9
        op(b, UL_LOADDBL, 0);       // 11
        op(b, UL_ADD);              // 13
        op(b, UL_RET);              // 14
        b.fcts = {{2, 0, 0, 2, 15}};
        return b;
    }
    // Program: varset("r", lb's function 0) and its own global from a
    // prefixed... own string constant.
    elem prog(int32_t suma, int32_t sumb)
    {
        elem p;
        p.refs = {{"la", suma}, {"lb", sumb}};
        p.gvars = 1;
        p.strs = {"r"};
        op(p, UL_CALLU, 0, 1);
        op(p, UL_LOADSTR, 0);
        op(p, UL_CALLS, 456);
        op(p, UL_POP, 3);
        op(p, UL_HLT);
        return p;
    }
    void writeall()
    {
        sumA = write(db.c_str(), "la", liba(), true);
        sumB = write(db.c_str(), "lb", libb(sumA), true);
        ASSERT_GE(write(db.c_str(), "p", prog(sumA, sumB), false), 0);
    }
};

} // namespace

TEST_F(UlLoad, LibrariesRelocateByTheirBases)
{
    writeall();
    ASSERT_EQ(run("p"), 0) << uli_curpc;
    EXPECT_EQ(var("r"), "d:2.75");

    ASSERT_EQ(uli_progload(db.c_str(), "p"), 0);
    const ul_program_image *img = progl[0];
    EXPECT_EQ(img->libn, 2);
    EXPECT_EQ(img->coden, 5 + 15 + 9);
    EXPECT_EQ(img->gvarn, 4);
    EXPECT_EQ(img->libs[1].cbase, 5);
    EXPECT_EQ(img->libs[2].gbase, 3);
    // lb's prefixed jump lands in lb's own code; its prefixed global is la's.
    EXPECT_EQ(img->code[5 + 7].value, 5 + 9);
    EXPECT_EQ(img->code[5 + 5].value, 0);
    EXPECT_EQ(img->functions[1].start, 5 + 2);
    // Loading it again is refused and leaves it loaded.
    EXPECT_EQ(uli_progload(db.c_str(), "p"), -1);
    EXPECT_EQ(uli_errstat, 2);
    int stop = 0;
    EXPECT_EQ(uli_progcall(db.c_str(), "p", &stop), -1);
    EXPECT_EQ(uli_errstat, 2);
    EXPECT_EQ(uli_progrun("p"), 0);
    EXPECT_EQ(uli_progunload("p"), 0);
    EXPECT_EQ(progn, 0);
    EXPECT_EQ(uli_progcall(db.c_str(), "p", &stop), 0);
    EXPECT_EQ(stop, -1);
    EXPECT_EQ(progn, 0);
}

TEST_F(UlLoad, LoadErrors)
{
    writeall();
    struct Case {
        const char *what;
        int want;
    };
    // Each case damages one thing, then restores the good set.
    EXPECT_EQ(run("nothere"), 3);

    // A library changed after the program was made.
    elem a2 = liba();
    a2.dbls = {3.5};
    write(db.c_str(), "la", a2, true);
    EXPECT_EQ(run("p"), 4);
    writeall();

    // A checksum recorded wrongly in the program.
    write(db.c_str(), "p", prog(sumA + 1, sumB), false);
    EXPECT_EQ(run("p"), 4);

    // A missing library.
    elem p2 = prog(sumA, sumB);
    p2.refs[1].name = "lc";
    write(db.c_str(), "p", p2, false);
    EXPECT_EQ(run("p"), 4);

    // A library referencing one that follows it.
    writeall();
    write(db.c_str(), "p", [&] {
        elem p = prog(sumA, sumB);
        std::swap(p.refs[0], p.refs[1]);
        return p;
    }(), false);
    EXPECT_EQ(run("p"), 4);

    // Another format version, in the program and in a library.
    writeall();
    elem pv = prog(sumA, sumB);
    pv.version = 27;
    write(db.c_str(), "p", pv, false);
    EXPECT_EQ(run("p"), 4);
    writeall();
    elem av = liba();
    av.version = 27;
    write(db.c_str(), "la", av, true);
    EXPECT_EQ(run("p"), 4);

    // A program for the layout editor only: refused before any library is
    // looked at (the libraries are missing here).
    elem pm = prog(sumA, sumB);
    pm.mask = UL_CALLER_VOG;
    pm.refs[0].name = "gone";
    write(db.c_str(), "p", pm, false);
    EXPECT_EQ(run("p"), 5);
    uli_reset(UL_CALLER_VOG);
    EXPECT_EQ(run("p"), 4);

    // A file that is no database.
    ultest::writefile(dir + "/junk.dat", "not a database file at all");
    EXPECT_EQ(uli_progload((dir + "/junk.dat").c_str(), "p"), -1);
    EXPECT_EQ(uli_errstat, 1);
    EXPECT_EQ(uli_progload((dir + "/missing.dat").c_str(), "q"), -1);
    EXPECT_EQ(uli_errstat, 1);
}

TEST_F(UlLoad, GrammarTablesAreReadAndRelocated)
{
    writeall();
    elem p = prog(sumA, sumB);
    p.grammar = true;
    p.gramlib = 1;
    write(db.c_str(), "p", p, false);
    ASSERT_EQ(uli_progload(db.c_str(), "p"), 0);
    const parser_tables *g = progl[0]->grammar;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->nstate, 1);
    EXPECT_EQ(g->statecnt[0], 1);
    EXPECT_EQ(g->states[0][0].token, 5);
    EXPECT_EQ(g->states[0][0].next, -1);
    EXPECT_EQ(g->prodlhs[0], 7);
    EXPECT_EQ(g->actions[0].fct, 1);
    EXPECT_EQ(g->actions[0].arg, 3);
    EXPECT_STREQ(g->keywords[0], "kw");
    EXPECT_STREQ(g->ops2[0], "==");
    EXPECT_STREQ(g->ops1, "+-");
    EXPECT_STREQ(g->comments[0][0], "/*");
    EXPECT_STREQ(g->comments[0][1], "*/");
    uli_progunload("p");

    // An action naming a function the library does not have.
    p.gramfct = 1;
    write(db.c_str(), "p", p, false);
    EXPECT_EQ(run("p"), 4);
}

// Damage that the element layer reads without complaint must still be
// refused: the machine trusts the code it is given.
TEST_F(UlLoad, DamagedProgramsAreRefused)
{
    auto base = [] {
        elem p;
        p.gvars = 1;
        p.dbls = {1.0};
        p.strs = {"s"};
        op(p, UL_LOADINT, 1);       // 0
        op(p, UL_JUMPZ, 7);         // 2
        op(p, UL_CALLU, 0);         // 4
        op(p, UL_POPT);             // 6
        op(p, UL_HLT);              // 7
        op(p, UL_PUSH, 1);          // 8: function 0
        op(p, UL_LOADDBL, 0);       // 10
        op(p, UL_RET);              // 12
        p.fcts = {{2, 0, 1, 8, 12}};
        return p;
    };
    ASSERT_GE(write(db.c_str(), "p", base(), false), 0);
    ASSERT_EQ(run("p"), 0);

    struct Damage {
        const char *what;
        void (*apply)(elem &);
    };
    const Damage cases[] = {
        {"opcode out of range", [](elem &p) { p.cells[6].v = 58; }},
        {"negative opcode", [](elem &p) { p.cells[6].v = -1; }},
        {"operand of the wrong kind", [](elem &p) { p.cells[1].k = UL_OKCHR; }},
        {"operand missing at the end", [](elem &p) { p.cells.push_back({UL_LOADINT, 0}); }},
        {"operand cell where an opcode belongs", [](elem &p) { p.cells[6] = {3, UL_OKINT}; }},
        {"jump into an operand", [](elem &p) { p.cells[3].v = 5; }},
        {"jump beyond the code", [](elem &p) { p.cells[3].v = 99; }},
        {"negative jump", [](elem &p) { p.cells[3].v = -2; }},
        {"double constant out of range", [](elem &p) { p.cells[11].v = 1; }},
        {"string constant out of range", [](elem &p) { p.cells[10] = {UL_LOADSTR, 0}, p.cells[11] = {1, UL_OKSTR}; }},
        {"global out of range", [](elem &p) { p.cells[10] = {UL_LOADV, 0}, p.cells[11] = {1, UL_OKGVAR}; }},
        {"user function out of range", [](elem &p) { p.cells[5].v = 1; }},
        {"system function out of range", [](elem &p) { p.cells[4] = {UL_CALLS, 0}, p.cells[5] = {457, UL_OKSFCT}; }},
        {"index type out of range", [](elem &p) { p.cells[4] = {UL_GETIDX, 0}, p.cells[5] = {55, UL_OKIDX}; }},
        {"unknown operand kind", [](elem &p) { p.cells[1].k = 13; }},
        {"prefix without library", [](elem &p) { p.cells[5].prefix = 0; }},
        {"function starting in an operand", [](elem &p) { p.fcts[0].start = 9; }},
        {"function beyond the code", [](elem &p) { p.fcts[0].start = 20, p.fcts[0].end = 21; }},
        {"negative local count", [](elem &p) { p.fcts[0].varn = -1; }},
        {"result type out of range", [](elem &p) { p.fcts[0].type = 9; }},
        {"huge cell count", [](elem &p) { p.ncells = 0x7fffffff; }},
        {"negative cell count", [](elem &p) { p.ncells = -5; }},
        {"more cells claimed than stored", [](elem &p) { p.ncells = 40; }},
        {"more functions claimed than stored", [](elem &p) { p.nfcts = 3; }},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        elem p = base();
        d.apply(p);
        ASSERT_GE(write(db.c_str(), "p", p, false), 0);
        int e = run("p");
        EXPECT_TRUE(e == 4 || e == 1) << e;
        EXPECT_EQ(progn, 0);
    }
}

// Code that is well formed but misuses the stack stops with the machine's
// errors.
TEST_F(UlLoad, StackMisuseStopsTheRun)
{
    struct Case {
        const char *what;
        std::vector<cell> code;
        int want;
    };
    const Case cases[] = {
        {"add on one value", {{UL_POPT, 0}, {UL_LOADINT, 0}, {1, UL_OKINT}, {UL_ADD, 0}}, 6},
        {"pop below the bottom", {{UL_POP, 0}, {3, UL_OKINT}}, 6},
        {"return without a frame", {{UL_LOADINT, 0}, {1, UL_OKINT}, {UL_RET, 0}}, 6},
        {"frame slot without a frame", {{UL_LOADS, 0}, {1, UL_OKSTACK}}, 6},
        {"global slot above the top", {{UL_POPT, 0}, {UL_LOADV, 0}, {0, UL_OKGVAR}}, 7},
        {"negative push", {{UL_PUSH, 0}, {-1, UL_OKINT}}, -2},
        {"swap more than there is", {{UL_SWAP, 0}, {5, UL_OKINT}}, 6},
        {"cast to an unknown type", {{UL_LOADINT, 0}, {1, UL_OKINT}, {UL_CAST, 0}, {9, UL_OKINT}}, -2},
        {"element read with no subscripts", {{UL_LOADINT, 0}, {0, UL_OKINT}, {UL_LOADAV, 0}, {0, UL_OKGVAR}}, -2},
        {"subscript beyond the limit",
         {{UL_LOADINT, 0}, {1048576, UL_OKINT}, {UL_LOADINT, 0}, {1, UL_OKINT}, {UL_LOADAV, 0}, {0, UL_OKGVAR}},
         16},
        {"element of an int",
         {{UL_LOADINT, 0}, {4, UL_OKINT}, {UL_STOREV, 0}, {0, UL_OKGVAR}, {UL_LOADINT, 0}, {0, UL_OKINT},
          {UL_LOADINT, 0}, {1, UL_OKINT}, {UL_LOADAV, 0}, {0, UL_OKGVAR}},
         15},
        {"getary on an int", {{UL_LOADINT, 0}, {1, UL_OKINT}, {UL_LOADINT, 0}, {0, UL_OKINT}, {UL_GETARY, 0}}, 15},
        {"getary past the limit",
         {{UL_LOADINT, 0}, {1, UL_OKINT}, {UL_LOADINT, 0}, {1048577, UL_OKINT}, {UL_GETARY, 0}},
         16},
        {"getary accepts 1048576 and then fails on a short array",
         {{UL_PUSH, 0}, {1, UL_OKINT}, {UL_LOADINT, 0}, {0, UL_OKINT}, {UL_LOADINT, 0}, {1, UL_OKINT},
          {UL_LOADAV, 0}, {0, UL_OKGVAR}, {UL_LOADV, 0}, {0, UL_OKGVAR}, {UL_LOADINT, 0}, {1048576, UL_OKINT},
          {UL_GETARY, 0}},
         15},
        {"xchg more than there is", {{UL_XCHG, 0}, {4, UL_OKINT}}, 6},
        {"push beyond the stack", {{UL_PUSH, 0}, {ULI_MAXSTACK + 1, UL_OKINT}}, 7},
        {"recursion beyond the stack", {{UL_CALLU, 0}, {0, UL_OKUFCT}}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        elem p;
        p.gvars = 1;
        p.cells = c.code;
        p.fcts = {{0, 0, 0, 0, 2}};
        ASSERT_GE(write(db.c_str(), "p", p, false), 0);
        EXPECT_EQ(run("p"), c.want);
    }
}

// A function that overwrites the return address in its base slot still
// returns to its caller.
TEST_F(UlLoad, ReturnGoesThroughTheFrame)
{
    elem p;
    p.strs = {"r"};
    op(p, UL_CALLU, 0);          // 0
    op(p, UL_LOADSTR, 0);        // 2
    op(p, UL_CALLS, 456);        // 4
    op(p, UL_HLT);               // 6
    op(p, UL_LOADINT, 999);      // 7: function 0
    op(p, UL_STORES, 0);         // 9
    op(p, UL_LOADINT, 42);       // 11
    op(p, UL_RET);               // 13
    p.fcts = {{1, 0, 0, 7, 13}};
    ASSERT_GE(write(db.c_str(), "p", p, false), 0);
    ASSERT_EQ(run("p"), 0);
    EXPECT_EQ(var("r"), "i:42");
}

TEST_F(UlLoad, InstructionBudgetStopsEndlessLoops)
{
    elem p;
    op(p, UL_JUMP, 0);
    ASSERT_GE(write(db.c_str(), "p", p, false), 0);
    uli_setbudget(1000);
    EXPECT_EQ(run("p"), ULI_ERRBUDGET);
}
