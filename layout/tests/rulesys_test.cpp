// Rule registry: call order, arguments, shared combinations, addressing,
// unregistration with what goes with it, and running out of memory.
#include "layout/tests/rulefix.h"

#include <map>
#include <random>
#include <utility>

// Exercises the rule registry through its public calls and then looks into the tables behind them,
// since a right return value can hide a wrong count. Objects name rules, objects with equal rule
// sets share a combination, and rules with their loaded content live as long as a combination
// refers to them. The checks follow those counts through registering, copying and unregistering.
// This first case runs without the fixture because it needs the registry down: it is refused
// calls, brings the registry up, and takes it down again.
TEST(RuleSysOrder, CallsBeforeInitAndInitTwiceAreStatus3)
{
    // An earlier test in the same process may have left the registry initialised, and the refusals
    // below need it down.
    if (rl_initdone)
        rl_term();
    const char *a[] = {"a"};
    const char **names;
    int n, id;
    EXPECT_EQ(rl_clearall(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    // Cleared between calls so that the status left by one refusal cannot satisfy the check of the
    // next.
    rl_errstat = 0;
    EXPECT_EQ(rl_term(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    rl_errstat = 0;
    EXPECT_EQ(rl_regobject(0, 0, a, 1, nullptr, &id), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    rl_errstat = 0;
    EXPECT_EQ(rl_unregobject(0, 0), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    rl_errstat = 0;
    EXPECT_EQ(rl_getobjrules(0, 0, &names, &n), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    rl_errstat = 0;
    EXPECT_EQ(rl_copyobjreg(0, 1, 0, 0, &id), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);

    // Leftover error values are planted here, so the checks after rl_init prove that it clears
    // them.
    rl_interr = 5;
    strcpy(rl_errstring, "x");
    ASSERT_EQ(rl_init(), 0);
    EXPECT_EQ(rl_errstat, 0);
    EXPECT_EQ(rl_interr, 0);
    EXPECT_STREQ(rl_errstring, "");
    EXPECT_EQ(rl_init(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    ASSERT_EQ(rl_term(), 0);
    EXPECT_EQ(rl_unregobject(0, 0), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
}

TEST_F(RuleSys, BadArgumentsAndDoubleRegistration)
{
    // The two names sit on either side of the length limit: 40 characters register below, 41 are
    // refused.
    std::string n40(40, 'r'), n41(41, 'r');
    const struct {
        const char *what;
        int objclass, extid;
        std::vector<const char *> names;
    } bad[] = {
        {"class below 0", -1, 0, {"a"}},
        {"external id below -1", 0, -2, {"a"}},
        {"no names", 0, 0, {}},
        {"empty name", 0, 0, {"a", ""}},
        {"41 characters", 0, 0, {n41.c_str()}},
        {"null name", 0, 0, {"a", nullptr}},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(rf_reg(b.objclass, b.extid, b.names), -1);
        EXPECT_EQ(rl_errstat, RL_ERRPAR);
    }
    EXPECT_EQ(objtab.ptrn + ruletab.ptrn, 0);       // refused before anything
    EXPECT_GE(rf_reg(0, 0, {n40.c_str()}), 0);
    // Class 0 with external id 0 is taken by now. The second registration must fail and leave the
    // rule list of the first as it was.
    EXPECT_EQ(rf_reg(0, 0, {"other"}), -1);
    EXPECT_EQ(rl_errstat, RL_ERROBJDBLD);
    EXPECT_EQ(rf_rules(0, 0), std::vector<std::string>{n40});
}

TEST_F(RuleSys, ObjectsWithTheSameRulesShareOneCombination)
{
    // "z" is registered first to give it a lower rule id than "a" and "b"; the name order expected
    // for object (0, 0) depends on that.
    int z = rf_reg(2, 7, {"z"});
    int o1 = rf_reg(1, -1, {"a", "b", "a"});
    int o2 = rf_reg(1, -1, {"b", "a"});
    int o3 = rf_reg(0, 0, {"z", "a"});
    ASSERT_GE(z, 0);
    ASSERT_GE(o3, 0);
    EXPECT_EQ(combtab.ptrn, 3);                     // (z), (a, b), (z, a)
    const rl_obj_des *d1 = static_cast<rl_obj_des *>(rl_tabget(&objtab, o1));
    const rl_obj_des *d2 = static_cast<rl_obj_des *>(rl_tabget(&objtab, o2));
    ASSERT_TRUE(d1 && d2);
    EXPECT_EQ(d1->comb, d2->comb);
    const rl_comb_des *c = static_cast<rl_comb_des *>(rl_tabget(&combtab, d1->comb));
    // Three names were given, but the repeated "a" counts once. The two objects are o1 and o2,
    // whose different name order makes no difference.
    EXPECT_EQ(c->rulen, 2);
    EXPECT_EQ(c->objn, 2);
    // A new external id is the object id; rule names come in rule id order.
    EXPECT_EQ(d1->extid, o1);
    EXPECT_EQ(rf_rules(-1, o1), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rf_rules(0, 0), (std::vector<std::string>{"z", "a"}));
    // A rule counts the combinations that hold it, not the objects: "a" is used by three objects
    // but sits in (a, b) and (z, a), hence 2.
    EXPECT_EQ(static_cast<rl_rule_des *>(ruletab.ptrl[findrule("a")])->refs, 2);
    // Combinations sort by their rule lists, a prefix first.
    for (int i = 1; i < combtab.ptrn; i++) {
        // The comparison is strict, so a duplicate combination would fail too. With ids rising in
        // the order z, a, b the expected sequence is (z), (z, a), (a, b).
        const rl_comb_des *p = static_cast<rl_comb_des *>(combtab.ptrl[i - 1]);
        const rl_comb_des *q = static_cast<rl_comb_des *>(combtab.ptrl[i]);
        EXPECT_TRUE(std::vector<int>(p->rulel, p->rulel + p->rulen)
                    < std::vector<int>(q->rulel, q->rulel + q->rulen));
    }
}

TEST_F(RuleSys, ObjectAddressing)
{
    int id = rf_reg(1, -1, {"a"});
    ASSERT_GE(id, 0);
    const char **names;
    int n;
    const struct {
        // Class -1 means that id is an object id; a class from 0 up means an external id within
        // that class. Numbers out of range give RL_ERRPAR, well-formed ones that match no object
        // give RL_ERROBJNFND.
        int objclass, id, status;
    } cases[] = {
        {-1, id, 0},
        {1, id, 0},             // its external id
        {-1, id + 1, RL_ERROBJNFND},
        {2, id, RL_ERROBJNFND},
        {-1, -1, RL_ERRPAR},
        {-2, id, RL_ERRPAR},
        {1, -1, RL_ERRPAR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.objclass << "," << c.id);
        EXPECT_EQ(rl_getobjrules(c.objclass, c.id, &names, &n), c.status ? -1 : 0);
        EXPECT_EQ(rl_errstat, c.status);
        // The name array belongs to the caller. It is freed after refused calls as well, so those
        // must also leave a pointer that m_free accepts.
        m_free(names);
    }
    ASSERT_EQ(rl_unregobject(-1, id), 0);
    EXPECT_EQ(rl_unregobject(-1, id), -1);
    EXPECT_EQ(rl_errstat, RL_ERROBJNFND);
    EXPECT_EQ(rl_getobjrules(-1, id, &names, &n), -1);
    EXPECT_EQ(rl_errstat, RL_ERROBJNFND);
}

// A rule with content as the loader leaves it: a subject, a variable, two
// predicates, and nodes that hold strings and the variable.
static void addcontent(const char *rule, const char *subject)
{
    // The rule must be registered beforehand, because its position in ruletab is used directly.
    rl_rule_des *r = static_cast<rl_rule_des *>(ruletab.ptrl[findrule(rule)]);
    rl_subj_des *s = gcsubjdes(subject);
    ASSERT_TRUE(s);
    // A second rule with the same subject gets the existing variable. Two rules on "net" therefore
    // hold the subject with four predicates and one variable, five references in sum.
    rl_var_des *v = gcvardes(s->id, "breite");
    ASSERT_TRUE(v);
    rl_pred_des *p1 = gcpreddes(s->id, "abstand", r->id);
    rl_pred_des *p2 = gcpreddes(s->id, "breite", r->id);
    ASSERT_TRUE(p1 && p2);
    rl_str_des *t = gcstrdes("gnd");
    ASSERT_TRUE(t);
    // The last argument ties a node to its string or variable, with -1 for neither; the third
    // names the owning rule.
    rl_node_des *head = rl_newnode(RL_NT_HEAD, RL_VT_NONE, r->id, 1, 0.0, -1);
    rl_node_des *str = rl_newnode(RL_NT_STR, RL_VT_STR, r->id, 0, 0.0, t->id);
    rl_node_des *ref = rl_newnode(RL_NT_VARREF, RL_VT_INT, r->id, 0, 0.0, v->id);
    rl_node_des *num = rl_newnode(RL_NT_INT, RL_VT_INT, r->id, 12, 12.0, -1);
    ASSERT_TRUE(head && str && ref && num);
    // Only the string node is linked below the head. The other two hang from nothing, yet the
    // later counts require them to go with the rule, so removal cannot depend on following the
    // links.
    head->first = str->id;
    p1->plain = head->id;
    r->loaded = 1;
}

TEST_F(RuleSys, LastObjectOfARuleTakesTheRuleAndItsContent)
{
    int a = rf_reg(1, -1, {"r1"});
    int b = rf_reg(1, -1, {"r1"});
    int c = rf_reg(1, -1, {"r1", "r2"});
    addcontent("r1", "net");
    addcontent("r2", "net");
    EXPECT_EQ(nodetab.ptrn, 8);
    EXPECT_EQ(predtab.ptrn, 4);
    EXPECT_EQ(static_cast<rl_subj_des *>(subjtab.ptrl[0])->refs, 5);    // 4 + the variable

    // Object b still uses the same combination, so no rule may go yet.
    ASSERT_EQ(rl_unregobject(-1, a), 0);
    EXPECT_EQ(ruletab.ptrn, 2);
    // The combination (r1, r2) goes with its one object. Rule r1 stays through b, while r2 takes
    // four of the eight nodes, two of the four predicates and one of the two string references.
    ASSERT_EQ(rl_unregobject(-1, c), 0);            // takes r2 alone
    EXPECT_EQ(ruletab.ptrn, 1);
    EXPECT_EQ(nodetab.ptrn, 4);
    EXPECT_EQ(predtab.ptrn, 2);
    EXPECT_EQ(static_cast<rl_str_des *>(strtab.ptrl[0])->refs, 1);
    ASSERT_EQ(rl_unregobject(-1, b), 0);
    // The variable went with its last reference, the string and the subject
    // with theirs; every slot block is back on the heap.
    EXPECT_EQ(ruletab.ptrn + predtab.ptrn + nodetab.ptrn + strtab.ptrn + vartab.ptrn
                  + subjtab.ptrn + combtab.ptrn + objtab.ptrn,
              0);
    EXPECT_EQ(smeml, nullptr);
    EXPECT_EQ(smemfreeidx, -1);

    // Named again, the rule is new and not loaded.
    rf_reg(1, -1, {"r1"});
    EXPECT_EQ(static_cast<rl_rule_des *>(ruletab.ptrl[0])->loaded, 0);
    EXPECT_EQ(static_cast<rl_rule_des *>(ruletab.ptrl[0])->firstpred, -1);
}

TEST_F(RuleSys, CopiedRegistrationSharesCombinationAndCallback)
{
    rl_attrfunc fn = [](int, int, const char *, int, int *, double *, const char **) { return 0; };
    int src = rf_reg(1, -1, {"a", "b"}, fn);
    int id = -1;
    // The first pair is the target, with -1 asking for a new external id; the second pair
    // addresses the source by its object id.
    ASSERT_EQ(rl_copyobjreg(1, -1, -1, src, &id), 0);
    EXPECT_NE(id, src);
    const rl_obj_des *s = static_cast<rl_obj_des *>(rl_tabget(&objtab, src));
    const rl_obj_des *d = static_cast<rl_obj_des *>(rl_tabget(&objtab, id));
    EXPECT_EQ(d->comb, s->comb);
    EXPECT_EQ(d->attrfn, fn);
    EXPECT_EQ(d->extid, id);
    EXPECT_EQ(static_cast<rl_comb_des *>(rl_tabget(&combtab, s->comb))->objn, 2);
    // Here id is both the target's external id, already taken, and the output. It is read again at
    // the end, so a refused copy must leave it unchanged.
    EXPECT_EQ(rl_copyobjreg(1, id, -1, src, &id), -1);
    EXPECT_EQ(rl_errstat, RL_ERROBJDBLD);
    EXPECT_EQ(rl_copyobjreg(-1, 0, -1, src, &id), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    // The copy keeps the rules when the source goes.
    ASSERT_EQ(rl_unregobject(-1, src), 0);
    EXPECT_EQ(rf_rules(1, id), (std::vector<std::string>{"a", "b"}));
}

// Registrations and unregistrations at random, against a map; pairs in one
// bucket are frequent (external ids 523 apart share a bucket).
TEST_F(RuleSys, ObjectDirectoryAgreesWithAMap)
{
    std::mt19937 rng(11);
    std::map<std::pair<int, int>, int> model;
    const char *sets[][2] = {{"a", "b"}, {"b", "c"}, {"c", "a"}};
    for (int step = 0; step < 6000; step++) {
        int cls = static_cast<int>(rng() % 3);
        // This gives 20 external ids, 60 keys over the three classes; 2 and 525, for example, meet
        // in one bucket.
        int ext = static_cast<int>(rng() % 4) * 523 + static_cast<int>(rng() % 5);
        auto key = std::make_pair(cls, ext);
        // A free key is registered two times in three, otherwise left alone. A taken key is
        // unregistered whatever the draw, so the directory keeps growing and shrinking.
        if (rng() % 3 && !model.count(key)) {
            int id = rf_reg(cls, ext, {sets[step % 3][0], sets[step % 3][1]});
            ASSERT_GE(id, 0);
            model[key] = id;
        } else if (model.count(key)) {
            ASSERT_EQ(rl_unregobject(cls, ext), 0);
            model.erase(key);
        }
        if (step % 500 == 0)
            rf_checkobjects();
    }
    rf_checkobjects();
    ASSERT_EQ(objtab.ptrn, static_cast<int>(model.size()));
    for (const auto &m : model) {
        int pos = findobj(m.first.first, m.first.second);
        ASSERT_GE(pos, 0);
        EXPECT_EQ(static_cast<rl_obj_des *>(objtab.ptrl[pos])->id, m.second);
    }
    // The rest goes by object id, where the loop above removed by class and external id.
    for (const auto &m : model)
        ASSERT_EQ(rl_unregobject(-1, m.second), 0);
    EXPECT_EQ(objtab.ptrn + combtab.ptrn + ruletab.ptrn, 0);
    EXPECT_EQ(smeml, nullptr);
}

TEST_F(RuleSys, RunningOutOfMemoryIsStatus1AndLosesNothing)
{
    // The limit rises by one each round, moving the failure to a later point until both
    // registrations succeed.
    for (long limit = 0;; limit++) {
        SCOPED_TRACE(limit);
        ASSERT_EQ(rl_clearall(), 0);
        m_setfaillimit(limit);
        int r = rf_reg(1, 4, {"a", "b", "c"});
        int q = r < 0 ? -1 : rf_reg(1, 5, {"c", "d"});
        // Lifted before the checks, which must not run short of memory themselves.
        m_setfaillimit(-1);
        if (q >= 0)
            break;
        EXPECT_EQ(rl_errstat, RL_ERRMEM);
        rf_checkobjects();
        rf_checktab(ruletab);
        rf_checktab(combtab);
        // What was made stays usable: registering again succeeds.
        if (r < 0) {
            // This would be refused as a double registration if the failed attempt had left its
            // object behind.
            ASSERT_GE(rf_reg(1, 4, {"a", "b", "c"}), 0);
        }
        ASSERT_GE(rf_reg(1, 5, {"c", "d"}), 0);
        EXPECT_EQ(rf_rules(1, 5), (std::vector<std::string>{"c", "d"}));
        // Ends the test if the registrations still fail at a limit of 100.
        ASSERT_LT(limit, 100);
    }
}
