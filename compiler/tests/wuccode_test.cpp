// Code area: the opcode table, cell storage in both passes, constant pools,
// code areas, jump labels and dead-code suppression.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "base/memalloc.h"
#include "compiler/wuccode.h"
#include "compiler/wucmsg.h"

using namespace compiler;

namespace {

// Drives the code-storing routines by hand, with no source text to compile. Each test starts with
// a fresh program that has one code area. Most bodies go through twopasses, which runs them once
// to count cells and collect constants and once more to store them, with wuc_codepass2 in between.
// The routines share global state such as curpp, passnum, curcaidx and the label stack, so a body
// has to make the same calls in the same order in both passes.
class WucCode : public ::testing::Test {
protected:
    wuc_prog *pp = nullptr;
    void SetUp() override
    {
        wuc_msginit();
        wuc_codeinit();
        pp = wuc_newprog(2, "test.ul");
        ASSERT_NE(pp, nullptr);
        curpp = pp;
        passnum = 1;
        ASSERT_EQ(wuc_newcodearea(pp, "test.ul", 2), 0);
    }
    // Frees whatever pp holds at the end, so a test that replaces the program must put the new one
    // into pp.
    void TearDown() override
    {
        wuc_freeprog(pp);
        wuc_codeinit();
    }
    // Runs pass 1 of a body, prepares pass 2 and runs the body again.
    template <typename F>
    void twopasses(F body)
    {
        passnum = 1;
        body();
        ASSERT_EQ(wuc_codepass2(pp), 0);
        passnum = 2;
        // Pass 2 creates no areas, it steps through those of pass 1. This call selects area 0
        // again before the body stores cells.
        ASSERT_EQ(wuc_newcodearea(pp, "test.ul", 2), 0);
        body();
    }
    // A forward jump: the jump and a label of the kind for its operand cell.
    void fwdjump(int opcode, int kind)
    {
        // The -1 is a placeholder. After the store the operand is the last cell, so cmdn - 1 is
        // the cell that is patched once the target is known.
        wuc_cmdstore2(opcode, -1);
        pushlabel(kind, pp->cmdn - 1, 0);
    }
    // Lists opcodes and operands alike in cell order, so UL_LOADINT with operand 5 gives two
    // entries.
    std::vector<int> values() const
    {
        std::vector<int> v;
        for (int i = 0; i < pp->cmdn; i++)
            v.push_back(pp->cmdl[i].value);
        return v;
    }
};

} // namespace

TEST(UlOpcodes, TableIsAlphabeticalWithOperandKinds)
{
    int n = 0;
    for (; ul_opctab[n].name; n++)
        if (n > 0) {
            // Strictly less, so a duplicate name fails as well as a misplaced one.
            EXPECT_LT(strcmp(ul_opctab[n - 1].name, ul_opctab[n].name), 0) << ul_opctab[n].name;
        }
    // The loop stops at the entry without a name, so n is the number of opcodes. An opcode added
    // to the table alone or to the constants alone shows up here.
    EXPECT_EQ(n, UL_OPCOUNT);
    EXPECT_EQ(UL_OPCOUNT, 58);
    const struct {
        int op;
        const char *name;
        int operand;
    } cases[] = {
        {UL_ADD, "add", UL_OKNONE},       {UL_CALLS, "calls", UL_OKSFCT},
        {UL_CASTOIV, "castoiv", UL_OKIDX}, {UL_JUMPEQ, "jumpeq", UL_OKADDR},
        {UL_LOADDBL, "loaddbl", UL_OKDBL}, {UL_LOADOIV, "loadoiv", UL_OKMEMBER},
        {UL_LOADS, "loads", UL_OKSTACK},   {UL_LOADUREF, "loaduref", UL_OKUFCT},
        {UL_STOREV, "storev", UL_OKGVAR},  {UL_XOR, "xor", UL_OKNONE},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(ul_opctab[c.op].name, c.name);
        EXPECT_EQ(ul_opctab[c.op].operand, c.operand) << c.name;
    }
    // Only the low five bits of a shift count matter: 33 gives 1, and -1 has all five set and
    // gives 31.
    EXPECT_EQ(ul_shiftcount(33), 1);
    EXPECT_EQ(ul_shiftcount(-1), 31);
}

TEST_F(WucCode, CellsAreCountedInPassOneAndStoredInPassTwo)
{
    twopasses([&] {
        wuc_linenumber = 7;
        wuc_cmdstore2(UL_LOADINT, 5);
        wuc_linenumber = 8;
        wuc_cmdstore2(UL_ADD, 99);   // no operand cell
        if (passnum == 1) {
            EXPECT_EQ(pp->cmdn, 3);
            // Pass 1 only advances cmdn, by two for the load with its operand and by one for the
            // add, whose argument 99 is dropped.
            EXPECT_EQ(pp->maxcmd, 0);   // nothing stored
        }
    });
    ASSERT_EQ(pp->cmdn, 3);
    EXPECT_EQ(pp->maxcmd, 128);
    // An operand cell takes its kind from the opcode table and the line of its opcode; kind 0
    // marks an opcode. value0 and kind0 start out equal to value and kind.
    const struct {
        int value, kind, line;
    } want[] = {{UL_LOADINT, 0, 7}, {5, UL_OKINT, 7}, {UL_ADD, 0, 8}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(pp->cmdl[i].value, want[i].value);
        EXPECT_EQ(pp->cmdl[i].value0, want[i].value);
        EXPECT_EQ(pp->cmdl[i].kind, want[i].kind);
        EXPECT_EQ(pp->cmdl[i].kind0, want[i].kind);
        EXPECT_EQ(pp->cmdl[i].line, want[i].line);
        EXPECT_EQ(pp->cmdl[i].area, 0);
    }
}

TEST_F(WucCode, CodeListCapacityBetweenThePassesAndGrowth)
{
    // The capacity is the next multiple of 128 above the count, so at least one cell stays spare:
    // 127 gives 128, but 128 already gives 256.
    const struct {
        int cells, capacity;
    } cases[] = {{0, 128}, {1, 128}, {127, 128}, {128, 256}, {255, 256}, {1000, 1024}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cells);
        // Setting cmdn by hand replaces a pass 1 run. wuc_codepass2 sizes the list from it and
        // then resets it to 0 for storing.
        pp->cmdn = c.cells;
        ASSERT_EQ(wuc_codepass2(pp), 0);
        EXPECT_EQ(pp->maxcmd, c.capacity);
        EXPECT_EQ(pp->cmdn, 0);
    }
    // Pass 2 storing more cells than pass 1 counted grows the list by 128.
    pp->cmdn = 128;
    ASSERT_EQ(wuc_codepass2(pp), 0);
    passnum = 2;
    // A count of 128 gave room for 256 cells, so 300 stores need one growth step, to 384.
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(wuc_cmdstore1(i, UL_OKINT), 0);
    EXPECT_EQ(pp->cmdn, 300);
    EXPECT_EQ(pp->maxcmd, 384);
    EXPECT_EQ(pp->cmdl[299].value, 299);

    testing::internal::CaptureStdout();
    pp->cmdn = 0xFFFFF;
    EXPECT_EQ(wuc_codepass2(pp), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FEHLER  : Listen-Ueberlauf!\n");
    EXPECT_EQ(wuc_fatalflag, 1);
}

TEST_F(WucCode, ListOverflowAndMemoryExhaustionAreFatal)
{
    // The count plus the last argument reaches WUC_LISTMAX exactly, which is already refused,
    // although the capacity passed in would still have room.
    int *list = nullptr, count = WUC_LISTMAX - 10, cap = WUC_LISTMAX;
    wuc_setsrcname("test.ul");
    wuc_linenumber = 12;
    testing::internal::CaptureStdout();
    EXPECT_EQ(wuc_alloclistelem(&list, &count, &cap, sizeof(int), 10), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(test.ul/L00012) FEHLER  : Listen-Ueberlauf!\n");
    // A refused call must leave the count alone, or the list would claim elements it does not
    // have.
    EXPECT_EQ(count, WUC_LISTMAX - 10);
    EXPECT_EQ(wuc_fatalflag, 1);

    wuc_msginit();
    wuc_setsrcname("test.ul");
    m_setfaillimit(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wuc_malloc(0), nullptr);
    // Lifts the allocation limit again; the last wuc_malloc below has to succeed.
    m_setfaillimit(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(test.ul/L00012) FEHLER  : Zu wenig Speicherplatz!\n");
    EXPECT_EQ(wuc_fatalflag, 1);

    void *p = wuc_malloc(0);   // asks for one byte
    EXPECT_NE(p, nullptr);
    m_free(p);
}

TEST_F(WucCode, ConstantsAreSortedAndMerged)
{
    // Seven strings with two repeats leave five. Sorting is by character code, so the empty string
    // comes first and "Zeta" stands before "alpha".
    const char *strs[] = {"beta", "alpha", "gamma", "alpha", "", "Zeta", "beta"};
    // 0.5 and 0.50 are the same value, and 0.0 and -0.0 compare equal, so these seven also leave
    // five.
    const double dbls[] = {0.5, -2.0, 3.25, 0.50, 1e-300, 0.0, -0.0};
    twopasses([&] {
        for (const char *s : strs)
            wuc_gccstr(s);
        for (double d : dbls)
            wuc_gccdbl(d);
    });
    // Pass 2 finds every constant at its place in the sorted pool.
    const struct {
        const char *text;
        int number;
    } scases[] = {{"", 0}, {"Zeta", 1}, {"alpha", 2}, {"beta", 3}, {"gamma", 4}};
    EXPECT_EQ(pp->cstrn, 5);
    for (const auto &c : scases) {
        EXPECT_EQ(wuc_gccstr(c.text), c.number) << c.text;
        EXPECT_STREQ(pp->cstrl[c.number]->text, c.text);
        EXPECT_EQ(pp->cstrl[c.number]->area, 0);
    }
    const struct {
        double value;
        int number;
    } dcases[] = {{-2.0, 0}, {0.0, 1}, {1e-300, 2}, {0.5, 3}, {3.25, 4}};
    EXPECT_EQ(pp->cdbln, 5);
    for (const auto &c : dcases) {
        EXPECT_EQ(wuc_gccdbl(c.value), c.number) << c.value;
        EXPECT_EQ(pp->cdbll[c.number]->value, c.value);
    }
    int pos;
    // A failed search returns -1 and sets pos to the place where the constant would be inserted:
    // "b" belongs before "beta" at 3, and 4.0 goes behind all five doubles.
    EXPECT_EQ(wuc_findcstr("b", &pos), -1);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(wuc_findcdbl(4.0, &pos), -1);
    EXPECT_EQ(pos, 5);
}

TEST_F(WucCode, LibraryConstantsKeepTheirOrderBeforeTheOwnOnes)
{
    // Two library strings in library order, then the program's own.
    for (const char *s : {"zz", "aa"}) {
        int i = wuc_alloclistelem(&pp->cstrl, &pp->cstrn, &pp->maxcstr, sizeof(wuc_cstr *), 10);
        // Three extra bytes hold the two letters and the terminating zero.
        pp->cstrl[i] = static_cast<wuc_cstr *>(wuc_dimdatablk(3, sizeof(wuc_cstr), 1));
        strcpy(pp->cstrl[i]->text, s);
        pp->cstrl[i]->area = -1;
    }
    // The first two entries now count as library constants and stay unsorted. Only entries from
    // index 2 on are kept in order, so "bb" is inserted at 2 and moves "mm" to 3. Numbers can thus
    // still change while constants are being added.
    pp->libcstrbase = 2;
    EXPECT_EQ(wuc_gccstr("mm"), 2);
    EXPECT_EQ(wuc_gccstr("bb"), 2);
    EXPECT_EQ(wuc_gccstr("aa"), 1);   // found among the library entries
    EXPECT_EQ(wuc_gccstr("zz"), 0);
    EXPECT_EQ(wuc_gccstr("mm"), 3);
    EXPECT_EQ(pp->cstrn, 4);
}

TEST_F(WucCode, CodeAreasInBothPasses)
{
    ASSERT_EQ(wuc_newcodearea(pp, "inc.h", 3), 0);
    EXPECT_EQ(curcaidx, 1);
    // Going back to a file opens a new area even though the name is known, so test.ul has areas 0
    // and 2 around the include.
    ASSERT_EQ(wuc_newcodearea(pp, "test.ul", 2), 0);
    EXPECT_EQ(curcaidx, 2);
    ASSERT_EQ(pp->arean, 3);
    EXPECT_STREQ(pp->areal[1]->name, "inc.h");
    EXPECT_EQ(pp->areal[1]->kind, 3);
    EXPECT_EQ(pp->areal[1]->libref, -1);

    ASSERT_EQ(wuc_codepass2(pp), 0);
    passnum = 2;
    // The names passed in pass 2 do not matter, only the number of calls does. A fourth call finds
    // no area from pass 1 and is an internal error.
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(wuc_newcodearea(pp, "ignored", 2), 0);
        EXPECT_EQ(curcaidx, i);
    }
    EXPECT_EQ(pp->arean, 3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(wuc_newcodearea(pp, "extra", 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FEHLER  : INTERNER FEHLER IN wuc_newcodearea -- BITTE MELDEN!\n");
    EXPECT_EQ(wuc_fatalflag, 1);

    wuc_msginit();
    passnum = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(wuc_newcodearea(pp, "bad", 5), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(wuc_fatalflag, 1);
    // Kind 9 is accepted where kind 5 was refused, and the fatal flag still set from that refusal
    // does not stop the call.
    EXPECT_EQ(wuc_newcodearea(pp, "dir", 9), 0);
}

// while (c) { switch (v) { case 1: break; } if (d) break; } with the labels
// the statement actions push: the break in the switch goes to the end of the
// switch, the one after it to the end of the loop.
TEST_F(WucCode, BreakInsideSwitchInsideLoopLeavesOnlyTheSwitch)
{
    // Both passes assign these positions; the checks after twopasses use those of pass 2.
    int switchbreak = -1, loopbreak = -1, switchend = -1, loopend = -1, exitjump = -1;
    twopasses([&] {
        int head = pp->cmdn;
        pushlabel(6, head, 0);
        wuc_cmdstore2(UL_LOADV, 0);
        fwdjump(UL_JUMPZ, 7);   // loop exit
        exitjump = pp->cmdn - 1;
        pushlabel(14, head, 0);
        // Label 16 marks the start of a statement that break can leave, and 17 is a break still
        // waiting for its target. The switch below pushes a 16 of its own, which shields the
        // loop's.
        pushlabel(16, -1, 0);
        // switch
        wuc_cmdstore2(UL_LOADV, 1);
        pushlabel(9, pp->cmdn, 0);
        pushlabel(16, -1, 0);
        fwdjump(UL_JUMP, 17);   // break inside the switch
        switchbreak = pp->cmdn - 1;
        ASSERT_EQ(removebreaks(), 0);
        // Taken before the UL_POPT is stored, so the break lands on that instruction.
        switchend = pp->cmdn;
        // No case jump is pending, which is no error here. With an empty label stack the same call
        // fails, as JumpResolutionLeavesOtherCellsAlone shows.
        ASSERT_EQ(removecases(10), 0);
        ASSERT_EQ(removecases(11), 0);
        removelabel(findlabel(9));
        wuc_cmdstore2(UL_POPT, 0);
        // if (d) break;
        wuc_cmdstore2(UL_LOADV, 2);
        fwdjump(UL_JUMPZ, 1);
        fwdjump(UL_JUMP, 17);
        loopbreak = pp->cmdn - 1;
        ASSERT_EQ(reljmplab(1), 0);
        // end of the loop body
        ASSERT_EQ(removeconts(head), 0);
        wuc_cmdstore2(UL_JUMP, head);
        // Resolved only after the jump back is stored, so that the loop exit lands behind it and
        // not on it.
        ASSERT_EQ(reljmplab(7), 0);
        loopend = pp->cmdn;
        ASSERT_EQ(removebreaks(), 0);
        ASSERT_EQ(findlabel(6), 0);
        removelabel(0);
        EXPECT_EQ(labeln, 0);
    });
    EXPECT_EQ(pp->cmdl[switchbreak].value, switchend);
    EXPECT_EQ(pp->cmdl[loopbreak].value, loopend);
    EXPECT_EQ(pp->cmdl[exitjump].value, loopend);
    EXPECT_EQ(pp->cmdl[loopend - 1].value, 0);   // the jump back to the head
}

TEST_F(WucCode, ChainsAndCasesResolveAboveTheirMarkOnly)
{
    twopasses([&] {
        pushlabel(18, 0, 0);
        fwdjump(UL_JUMPNZ, 19);   // outer chain
        pushlabel(18, 0, 0);
        fwdjump(UL_JUMPNZ, 19);   // inner chain
        fwdjump(UL_JUMPNZ, 19);
        ASSERT_EQ(removecondors(), 0);
        // Five labels were pushed, and only the two inner jumps are gone. The label count is what
        // proves the nesting, since both chains end at cell 6 and the stored addresses come out
        // the same.
        EXPECT_EQ(labeln, 3);     // outer mark, outer jump, inner mark
        removelabel(findlabel(18));
        ASSERT_EQ(removecondors(), 0);
        EXPECT_EQ(labeln, 1);
        removelabel(0);
    });
    EXPECT_EQ(values(), (std::vector<int>{UL_JUMPNZ, 6, UL_JUMPNZ, 6, UL_JUMPNZ, 6}));
}

TEST_F(WucCode, DeadCodeIsSuppressedWhileAFlaggedLabelStands)
{
    const struct {
        int optim;
        std::vector<int> cells;
    } cases[] = {
        {0, {UL_NOP, UL_LOADINT, 1, UL_LOADINT, 2, UL_LOADINT, 3, UL_LOADINT, 4, UL_HLT}},
        {1, {UL_NOP, UL_LOADINT, 4, UL_HLT}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.optim);
        // The fixture's program is released first, because pp is about to be overwritten.
        wuc_freeprog(pp);
        wuc_codeinit();
        optimlevel = c.optim;
        curpp = pp = wuc_newprog(2, "t");
        passnum = 1;
        wuc_newcodearea(pp, "t", 2);
        // Switches to pass 2 without wuc_codepass2, so the cell list starts empty and grows on the
        // first store. The area had to be created in pass 1 before this.
        passnum = 2;
        wuc_cmdstore2(UL_NOP, 0);
        // The third argument is the flag that makes a label suppress code. It takes effect only
        // with optimlevel set, so the run at level 0 keeps all four loads.
        pushlabel(1, -1, 1);          // if (0): dead then part
        wuc_cmdstore2(UL_LOADINT, 1);
        pushlabel(6, -1, 1);          // nested dead loop
        wuc_cmdstore2(UL_LOADINT, 2);
        removelabel(findlabel(6));    // the outer dead region still stands
        wuc_cmdstore2(UL_LOADINT, 3);
        removelabel(findlabel(1));
        pushlabel(26, -1, 1);         // a skipped preprocessor region never suppresses
        wuc_cmdstore2(UL_LOADINT, 4);
        removelabel(findlabel(26));
        wuc_cmdstore2(UL_HLT, 0);
        EXPECT_EQ(values(), c.cells);
        // Has to be back at zero once the flagged labels are removed, or code stored later would
        // vanish too.
        EXPECT_EQ(codesuppress, 0);
    }
}

TEST_F(WucCode, JumpResolutionLeavesOtherCellsAlone)
{
    // Cells 0 and 1 hold the load and its operand, cells 2 and 3 the jump and its address. Only
    // cell 3 may be patched.
    passnum = 2;
    wuc_cmdstore2(UL_LOADINT, 3);
    setlabjmp(1, 40);                 // an int operand is no jump target
    EXPECT_EQ(pp->cmdl[1].value, 3);
    wuc_cmdstore2(UL_JUMP, -1);
    setlabjmp(3, -1);                 // no address
    setlabjmp(-1, 4);                 // no cell
    setlabjmp(99, 4);                 // beyond the list
    EXPECT_EQ(pp->cmdl[3].value, -1);
    passnum = 1;
    setlabjmp(3, 4);                  // pass 1 never writes addresses
    EXPECT_EQ(pp->cmdl[3].value, -1);
    passnum = 2;
    setlabjmp(3, 4);
    EXPECT_EQ(pp->cmdl[3].value, 4);

    // With no labels on the stack each routine must report an internal error under its own name.
    // The lambdas only supply the arguments, so that all four fit one function pointer type.
    const struct {
        int (*fn)();
        const char *who;
    } missing[] = {
        {[] { return reljmplab(23); }, "reljmplab"},
        {removebreaks, "removebreaks"},
        {[] { return removeconts(0); }, "removeconts"},
        {[] { return removecases(10); }, "removecases"},
    };
    for (const auto &m : missing) {
        // Clears the fatal flag, so that each round proves its own routine sets it.
        wuc_msginit();
        testing::internal::CaptureStdout();
        EXPECT_EQ(m.fn(), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("FEHLER  : INTERNER FEHLER IN ") + m.who + " -- BITTE MELDEN!\n");
        EXPECT_EQ(wuc_fatalflag, 1);
    }
}
