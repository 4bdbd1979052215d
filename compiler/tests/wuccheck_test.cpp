// Caller mask and checks of the final code, on compiled sources and on
// hand-made damaged code.
#include <gtest/gtest.h>

#include "compiler/tests/wucjob.h"
#include "compiler/wuccheck.h"

namespace {

class WucCheck : public WucJob {
protected:
    // Compiles, computes the mask and runs the checks; the check's result.
    int check(const char *text, int kind = 2, int optim = 0)
    {
        startjob(kind, optim);
        status = wuc_progtext(pp, text);
        EXPECT_EQ(status, 0) << logged();
        wuc_proggetcaller(pp);
        return wuc_progcheck(pp);
    }
};

TEST_F(WucCheck, CallerMask)
{
    static const struct {
        const char *src;
        int kind, mask, result;
        const char *msg;
    } cases[] = {
        {"main() { printf(\"x\"); }\n", 2, 0xFFFF, 0, nullptr},
        {"main() { vog_clearpoints(); }\n", 2, 0x40, 0, nullptr},
        // Layout and schematic editor functions together run nowhere.
        {"main() { vog_clearpoints(); xsk_clearpoints(); }\n", 2, 0, -1,
         "FEHLER  : Inkompatible Index-/Funktions-Referenz(en)!"},
        {"void f() { vog_clearpoints(); xsk_clearpoints(); }\n", 3, 0, 0, nullptr},
        // Calls only inside a function nobody calls do not narrow the mask.
        {"void f() { vog_clearpoints(); }\nmain() { }\n", 2, 0xFFFF, 0, nullptr},
        {"void f() { vog_clearpoints(); }\nvoid g() { f(); }\nmain() { g(); }\n", 2, 0x40, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(check(c.src, c.kind), c.result) << logged();
        EXPECT_EQ(pp->callermask, c.mask);
        if (c.msg)
            EXPECT_EQ(firstline(), c.msg);
        else
            EXPECT_EQ(logged(), "");
    }
}

TEST_F(WucCheck, EndlessFunctionsAndRecursion)
{
    static const struct {
        const char *src;
        int optim, result;
        const char *msg;
    } cases[] = {
        {"int f(int n) { return f(n); }\nmain() { f(1); }\n", 0, -1,
         "(t.ul/L00001) FEHLER  : Funktion 'f' - rekursiver Aufruf!"},
        {"int f(int n) { if (n) return f(n-1); return 0; }\nmain() { f(1); }\n", 0, 0, nullptr},
        {"void f(int n) { while (1) ; }\nmain() { f(1); }\n", 0, 0, nullptr},
        {"void f(int n) { if (n) while (1) ; }\nmain() { f(1); }\n", 1, 0, nullptr},
    };
    // A function whose code keeps no exit (the stop after the loop dropped).
    check("void f()\n{\nwhile (1) ;\n}\nmain() { f(); }\n");
    ASSERT_EQ(pp->cmdl[pp->ufctl[0]->end].value, UL_STOP) << dump();
    pp->cmdl[pp->ufctl[0]->end].value = UL_NOP;
    fresh();
    EXPECT_EQ(wuc_progcheck(pp), -1);
    EXPECT_EQ(firstline(), "(t.ul/L00004) FEHLER  : Endlos-Schleife!") << dump();

    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        int r = check(c.src, 2, c.optim);
        EXPECT_EQ(r, c.result) << logged() << dump();
        if (c.msg) {
            EXPECT_NE(logged().find(c.msg), std::string::npos) << logged() << dump();
        }
    }
}

TEST_F(WucCheck, DamagedCode)
{
    // Each damage on a freshly compiled program: the fatal message and the
    // cell it names.
    static const struct {
        int cell, value, kind;
        const char *msg;
    } cases[] = {
        {0, 99, 0, "FEHLER  : Ungueltiger OPCODE!"},
        {0, 1, 1, "FEHLER  : Kein OPCODE!"},
        {1, 1, 1, "FEHLER  : Ungueltiger Argument-Typ!"},
        {1, 1, 13, "FEHLER  : Unbekannter OPCODE-Typ!"},
        {1, 999, 11, "FEHLER  : Ungueltiges Address-Argument!"},
        {1, 1, 11, "FEHLER  : Ungueltiges Address-Argument!"},   // an operand cell
        {0, UL_RET, 0, "FEHLER  : Kommando nicht innerhalb einer Funktion!"},
        {0, UL_POPT, 0, "FEHLER  : Stack Unterlauf!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.msg);
        check("main() { }\n");
        // Cell 0 is the jump around main, cell 1 its address.
        pp->cmdl[c.cell].value = c.value;
        pp->cmdl[c.cell].kind = static_cast<unsigned char>(c.kind);
        fresh();
        EXPECT_EQ(wuc_progcheck(pp), -1);
        EXPECT_EQ(firstline().find(c.msg) != std::string::npos, true) << logged();
        EXPECT_EQ(wuc_fatalflag, 1);
    }
    // A division by a loaded zero that no jump reaches is reported, one
    // that a jump reaches is not.
    check("int f(int a, int b) { return a / b; }\nmain() { f(1, 2); }\n");
    int div = -1;
    for (int i = 0; i < pp->cmdn; i++)
        if (pp->cmdl[i].kind == 0 && pp->cmdl[i].value == UL_DIV)
            div = i;
    ASSERT_GE(div, 2) << dump();
    pp->cmdl[div - 2].value = UL_LOADINT;
    pp->cmdl[div - 1] = {0, pp->cmdl[div].area, 2, 0, 0, 0, UL_OKINT, UL_OKINT};
    fresh();
    EXPECT_EQ(wuc_progcheck(pp), -1) << dump();
    EXPECT_EQ(firstline(), "(t.ul/L00001) FEHLER  : Division durch Null!") << dump();
    pp->cmdl[1].value = div;
    fresh();
    EXPECT_EQ(wuc_checkdivzero(pp), 0) << dump();

    check("main() { }\n");
    pp->ufctl[0]->end = pp->cmdn + 3;
    fresh();
    EXPECT_EQ(wuc_progcheck(pp), -1);
    EXPECT_NE(logged().find("Ungueltige End-Addresse fuer Funktion"), std::string::npos);
}

} // namespace
