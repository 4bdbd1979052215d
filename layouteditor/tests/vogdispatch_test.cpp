// The layout editor's dispatcher, change guard and User Language binding
// on the memory raster: the nesting rules over the depth of running menu
// functions, the end of the program, the dispatch table's shared
// functions, and which system functions the editor offers.
#include "layouteditor/tests/vogfix.h"

#include <string.h>
#include <set>
#include <string>

#include "layouteditor/voghooks.h"
#include "layouteditor/voguser.h"

namespace {

using Dispatch = VogHeadless;
using namespace vog;

// What a menu function saw when it ran.
struct seen {
    int arg, depth, code;
};
std::vector<seen> calls;

int recorder(int arg)
{
    calls.push_back({arg, menufctactive, menufctentnum});
    return 0;
}

// A menu function that is installed for a test and taken out again.
struct installed {
    vog_fct f;
    vog_menufct old;
    installed(vog_fct fct, vog_menufct fn) : f(fct), old(menufcttab[fct]) { menufcttab[f] = fn; }
    ~installed() { menufcttab[f] = old; }
};

TEST_F(Dispatch, GuardAllowsChangesOutsideMenuFunctionsAndInADisplayFunction)
{
    uif_hookset h = {};
    vf_framehooks(&h);
    uif_sethooks(&h);
    const struct {
        int depth, code, permit;
    } cases[] = {
        {0, -1, 0},   {0, 907, 0},   {1, 100, 0},  {1, 101, 0}, {1, 199, 0},
        {1, 99, -1},  {1, 200, -1},  {1, 900, -1}, {1, -1, -1}, {1, 13, -1},
        {2, 105, -1}, {2, 300, -1},
    };
    for (const auto &c : cases) {
        menufctactive = c.depth;
        menufctentnum = c.code;
        EXPECT_EQ(uif_chkchgpermit(), c.permit) << c.depth << " " << c.code;
    }
    menufctactive = 0;
    menufctentnum = -1;
}

TEST_F(Dispatch, CodesShareTheirFunctionsAsTheMenusSay)
{
    const struct {
        int a, b;
        bool sameargs;
    } pairs[] = {
        {109, 208, true},    // colour table load, from the display and file menus
        {300, 303, false},   // a part asked for, the next netlist part
        {201, 202, false},   // save under the name, and under another
        {304, 305, false},   // rename, netlist name
        {409, 410, false},   // fix, release traces
        {709, 710, false},   // fix, release the group
    };
    for (const auto &p : pairs) {
        int fa, aa, fb, ab;
        ASSERT_EQ(menufctof(p.a, &fa, &aa), 0) << p.a;
        ASSERT_EQ(menufctof(p.b, &fb, &ab), 0) << p.b;
        EXPECT_EQ(fa, fb) << p.a << " " << p.b;
        EXPECT_EQ(aa == ab, p.sameargs) << p.a << " " << p.b;
    }
    int f, a;
    for (int code : {113, 211, 311, 413, 514, 609, 712, 813, 900, 907, 910, 9002, 10005})
        EXPECT_EQ(menufctof(code, &f, &a), -1) << code;
}

TEST_F(Dispatch, NestedCallsPassOnlyForMenuAndDisplayCodesAtDepthOne)
{
    installed redraw(F_EREDRAW, recorder), load(F_ELOADCTAB, recorder);
    calls.clear();
    // Outside any function: every code runs, one level deep.
    EXPECT_EQ(runmenufct(100, 0), 0);
    EXPECT_EQ(runmenufct(208, 1), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].depth, 1);
    EXPECT_EQ(calls[0].code, 100);
    EXPECT_EQ(calls[1].code, 208);
    EXPECT_EQ(menufctactive, 0);
    EXPECT_EQ(menufctentnum, -1);
    {
        // Every code of the menus has its function now: one taken away.
        installed none(F_EAUTOPLACE, nullptr);
        EXPECT_EQ(runmenufct(902, 0), -1) << "a code without a function";
    }
    EXPECT_EQ(runmenufct(10005, 0), -1) << "no User Language entry";

    const struct {
        int depth, code, ulflag, result;
    } cases[] = {
        {1, 100, 1, 0}, {1, 5, 1, 0},    {1, 109, 0, 0},  {1, 199, 1, -1},
        {1, 0, 1, -1},  {1, 200, 1, -1}, {1, 900, 0, -1}, {1, 907, 1, -1},
        {2, 100, 1, -1}, {2, 5, 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(c.code));
        calls.clear();
        selsubmenu = 2;
        menufctactive = c.depth;
        menufctentnum = 777;
        EXPECT_EQ(runmenufct(c.code, c.ulflag), c.result);
        EXPECT_EQ(menufctactive, c.depth);
        EXPECT_EQ(menufctentnum, 777);
        if (c.code == 5) {
            EXPECT_EQ(selsubmenu, c.result == 0 ? 5 : 2);
        }
        if (c.result == 0 && c.code >= 100 && c.code <= 199) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].depth, c.depth + 1);
            EXPECT_EQ(calls[0].code, c.code);
        }
    }
    menufctactive = 0;
    menufctentnum = -1;
}

TEST_F(Dispatch, TheEndOfTheProgramAsksOnlyForUnsavedWork)
{
    const struct {
        int unsaved, outofmem, ulflag;
        const char *answer;
        int result;
    } cases[] = {
        {0, 0, 0, nullptr, 1}, {1, 0, 0, "j", 1},   {1, 0, 0, "n", 0},
        {1, 0, 1, nullptr, -1}, {0, 0, 1, nullptr, -1},
        // Out of memory the question still comes before work is dropped.
        {1, 1, 0, "n", 0},     {1, 1, 0, "J", 1},   {0, 1, 0, nullptr, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.unsaved) + std::to_string(c.outofmem) +
                     std::to_string(c.ulflag));
        unsavedplan = c.unsaved;
        vi_outmemflag = c.outofmem;
        if (c.answer)
            text(c.answer);
        EXPECT_EQ(runmenufct(VOG_CODEEND, c.ulflag), c.result);
        EXPECT_EQ(iactn, 0);
    }
    unsavedplan = 0;
    vi_outmemflag = 0;
}

TEST_F(Dispatch, DisplayPopupRunsItsChoiceInsideTheWaitingFunction)
{
    installed redraw(F_EZOOMOUT, recorder);
    calls.clear();
    menufctactive = 1;
    menufctentnum = 400;
    choose(3);
    rundispmenu();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].depth, 1) << "the depth is not raised";
    EXPECT_EQ(calls[0].code, 3) << "the popup line stands for the code";
    EXPECT_EQ(menufctentnum, 400);
    hg_clrdialog();
    choose(13);
    rundispmenu();
    EXPECT_STREQ(dialtext, "");
    // The lock menu runs inside the popup: both locks released.
    choose(6);
    choose(3);
    rundispmenu();
    EXPECT_EQ(anglockdis, 1);
    EXPECT_EQ(griddis, 1);
    anglockdis = griddis = 0;
    menufctactive = 0;
    menufctentnum = -1;
}

TEST_F(Dispatch, BindingOffersTheEditorsFunctionsAndRefusesOthers)
{
    ASSERT_EQ(ulbind(), 0);
    EXPECT_EQ(uli_callertype, UL_CALLER_VOG);
    int vogn = 0, unbound = 0;
    std::string unboundnames;
    for (int f = 0; f < UL_FCTMAX; f++) {
        const char *n = ul_sysfct[f].name;
        ul_sysfct_fn fn = uli_getfct(f);
        if (strncmp(n, "vog_", 4) == 0) {
            // Every function of the editor is built.
            vogn++;
            EXPECT_NE(fn, ul_0) << n;
        } else if (!(ul_sysfct[f].callermask & UL_CALLER_VOG)) {
            EXPECT_EQ(fn, ul_0) << n << " belongs to another program";
        } else if (fn == ul_0) {
            unbound++;
            unboundnames += std::string(" ") + n;
        }
        if (strncmp(n, "lay_", 4) == 0) {
            EXPECT_NE(fn, ul_0) << n;
        }
    }
    EXPECT_EQ(vogn, 34);
    EXPECT_EQ(unbound, 0) << unboundnames;
    uli_errstat = 0;
}

TEST_F(Dispatch, MissingImplicitProgramsAreSilent)
{
    ASSERT_EQ(ulbind(), 0);
    hg_clrdialog();
    for (int ev : {VF_EVLOAD, VF_EVSAVE, VF_EVZOOM, (int)'q', 0x8000})
        EXPECT_NE(eusercall(VF_ULKEY, ev), 0) << ev;
    runulstartup();
    EXPECT_STREQ(dialtext, "");
    EXPECT_EQ(uli_errstat, 0);
    // Asked for by name, a missing program is reported.
    text("gibtsnicht");
    EXPECT_NE(eusercall(VF_ULASK, -1), 0);
    EXPECT_STREQ(dialtext, "UL(   0): Programm 'gibtsnicht' nicht gefunden!");
}

} // namespace
