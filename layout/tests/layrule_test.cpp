// Layout binding of the rule system: the error latch, unregistration when
// the kernel releases nodes and pool entries, and the attribute callback.
#include "layout/tests/netfix.h"
#include "layout/tests/rulefix.h"

#include "layout/layattr.h"
#include "layout/layrule.h"
#include "layout/rules/rulesys.h"
#include "layout/rules/rulesys_int.h"

// Fixture with a net model and the rule system hooked in. l_hookrules comes before l_initlay, and
// a test starts only if the latch reads 0, so an error found later stems from the test itself.
class LayRule : public NetModel {
protected:
    void SetUp() override
    {
        NetModel::SetUp();
        l_hookrules();
        l_initlay();
        ASSERT_EQ(l_chkruleerr(), 0);
    }
    void TearDown() override
    {
        NetModel::TearDown();
        // The base teardown runs first, then the rule system ends. A test may already have called
        // rl_term itself, hence the check.
        if (rl_initdone)
            rl_term();
    }
};

// Fakes a rule system failure by writing its global error state directly; li_struleerr then reads
// it. The copy has no length check, so s must fit rl_errstring.
static void seterr(int stat, int interr, const char *s)
{
    rl_errstat = stat;
    rl_interr = interr;
    strcpy(rl_errstring, s);
}

TEST_F(LayRule, LatchKeepsTheFirstErrorUnlessMemoryRunsOut)
{
    seterr(RL_ERRRULNFND, 0, "abstand");
    li_struleerr();
    seterr(RL_ERRINT, 1003, "");
    li_struleerr();
    // Zeroing the live state proves that the values expected below are put back by l_chkruleerr
    // from the latch, not left over from seterr.
    seterr(0, 0, "");
    ASSERT_EQ(l_chkruleerr(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRRULNFND);
    EXPECT_STREQ(rl_errstring, "abstand");
    EXPECT_EQ(l_chkruleerr(), 0);           // cleared

    // Running out of memory is the exception to first-wins: RL_ERRMEM replaces the format error
    // latched before it.
    seterr(RL_ERRRULBFMT, 1005, "");
    li_struleerr();
    seterr(RL_ERRMEM, 0, "");
    li_struleerr();
    seterr(0, 0, "");
    ASSERT_EQ(l_chkruleerr(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRMEM);

    // Starting the model again clears the latch and the registrations.
    seterr(RL_ERRRULBFMT, 1005, "");
    li_struleerr();
    ASSERT_GE(rf_reg(0, 0, {"r"}), 0);
    l_initlay();
    EXPECT_EQ(l_chkruleerr(), 0);
    EXPECT_EQ(objtab.ptrn, 0);
}

TEST_F(LayRule, ReleasedNodesAndEntriesLeaveTheRuleSystem)
{
    // Two kinds of registration: the pool entry is registered under its own index, the figure node
    // with id -1, its rule object number being kept in ruleobj.
    int entry = lf_drill();
    ASSERT_GE(rf_reg(RL_OBJPOOL, entry, {"r1"}), 0);
    int item = lf_drill();
    lay_figure_node *n = l_creafiglist(nullptr, item);
    n->ruleobj = rf_reg(RL_OBJFIGURE, -1, {"r2"}, l_ruleattrfunc);
    ASSERT_GE(n->ruleobj, 0);
    li_resetstate();
    int other = lf_drill();                 // freed unregistered: no error

    // With no references left, both entries fall to the purge. Rule r1 goes with its entry, so the
    // one rule remaining is r2, still held by the figure node.
    pooll[entry]->refs = 0;
    pooll[other]->refs = 0;
    l_purgepool();
    EXPECT_EQ(findobj(RL_OBJPOOL, entry), -1);
    EXPECT_EQ(ruletab.ptrn, 1);
    l_delfiglist(n);
    li_resetstate();                        // drops the node
    EXPECT_EQ(objtab.ptrn + ruletab.ptrn, 0);
    EXPECT_EQ(l_chkruleerr(), 0);
    EXPECT_EQ(rl_errstat, 0);

    // Any other failure is latched for the report.
    int late = lf_drill();
    // With the rule system ended beforehand, unregistering during the purge fails with RL_ERRPAR.
    // Unlike the unregistered entry above, this must reach the latch.
    ASSERT_EQ(rl_term(), 0);
    pooll[late]->refs = 0;
    l_purgepool();
    EXPECT_EQ(l_chkruleerr(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
}

TEST_F(LayRule, AttributeCallbackAnswersFromTheNetlistPart)
{
    // Only ic1 gets attributes. The node named r9 uses the same macro but has no netlist part, and
    // the drill is no named reference at all.
    lay_con_part *p = nf_part("ic1", "dil8", {});
    nf_part("ic2", "dil8", {});
    li_endparts();
    ASSERT_EQ(li_addpartattr(p, "wert", "47"), 0);
    ASSERT_EQ(li_addpartattr(p, "faktor", "2.5"), 0);
    ASSERT_EQ(li_addpartattr(p, "typ", "lm358"), 0);
    int mac = p->macro;
    lay_figure_node *n1 = lf_place(lf_nref("ic1", mac));
    lay_figure_node *n2 = lf_place(lf_nref("r9", mac));     // not in the netlist
    lay_figure_node *n3 = lf_place(lf_drill());
    n1->ruleobj = rf_reg(RL_OBJFIGURE, -1, {"r"}, l_ruleattrfunc);
    n2->ruleobj = rf_reg(RL_OBJFIGURE, -1, {"r"}, l_ruleattrfunc);
    n3->ruleobj = rf_reg(RL_OBJFIGURE, -1, {"r"}, l_ruleattrfunc);
    planclass = 100;

    // Kind 0 asks for an int, 1 for a double, 2 for text. A value of -7 or a null text marks an
    // output that must stay unwritten. Finding nothing still returns 0; only the unknown kind
    // gives -1. Conversion is lenient: 2.5 read as int gives 2, and lm358 read as double gives
    // 0.0.
    const struct {
        const char *what;
        int objclass, extid;
        const char *name;
        int kind;
        int result;
        int ival;
        double dval;
        const char *sval;
    } cases[] = {
        {"int", 1, n1->ruleobj, "wert", 0, 0, 47, 0.0, nullptr},
        {"int of a real", 1, n1->ruleobj, "faktor", 0, 0, 2, 0.0, nullptr},
        {"double", 1, n1->ruleobj, "faktor", 1, 0, 0, 2.5, nullptr},
        {"double of text", 1, n1->ruleobj, "typ", 1, 0, 0, 0.0, nullptr},
        {"text", 1, n1->ruleobj, "typ", 2, 0, 0, 0.0, "lm358"},
        {"unknown kind", 1, n1->ruleobj, "typ", 3, -1, -7, -7.0, nullptr},
        {"no such attribute", 1, n1->ruleobj, "farbe", 2, 0, -7, -7.0, nullptr},
        {"part not in the netlist", 1, n2->ruleobj, "wert", 0, 0, -7, -7.0, nullptr},
        {"not a placed part", 1, n3->ruleobj, "wert", 0, 0, -7, -7.0, nullptr},
        {"no such node", 1, 999, "wert", 0, 0, -7, -7.0, nullptr},
        {"not a figure element", 2, n1->ruleobj, "wert", 0, 0, -7, -7.0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int iv = -7;
        double dv = -7.0;
        const char *sv = nullptr;
        EXPECT_EQ(l_ruleattrfunc(c.objclass, c.extid, c.name, c.kind, &iv, &dv, &sv), c.result);
        // A row with an expected value checks just the output of its kind. The other rows fall
        // through to the last branch, where all three outputs must still hold their start values.
        if (c.kind == 0 && c.ival != -7) {
            EXPECT_EQ(iv, c.ival);
        } else if (c.kind == 1 && c.dval != -7.0) {
            EXPECT_EQ(dv, c.dval);
        } else if (c.kind == 2 && c.sval) {
            EXPECT_STREQ(sv, c.sval);
        } else {
            EXPECT_EQ(iv, -7);
            EXPECT_EQ(dv, -7.0);
            EXPECT_EQ(sv, nullptr);
        }
    }
    // Only while a layout is loaded.
    planclass = 101;
    int iv = -7;
    EXPECT_EQ(l_ruleattrfunc(1, n1->ruleobj, "wert", 0, &iv, nullptr, nullptr), 0);
    EXPECT_EQ(iv, -7);
}
