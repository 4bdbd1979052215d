// Rule system stores: slot blocks, identifier tables, predicate groups,
// node order and the references that descriptors hold.
#include "layout/tests/rulefix.h"

#include <stdio.h>

#include <map>
#include <random>

using RuleStore = RuleSys;

static int blkof(void *slot)
{
    return static_cast<rl_slot *>(slot)->blk;
}

// The list of blocks with room runs in ascending order of free slots and is
// doubly linked; full blocks are not on it.
static void checkblocklist()
{
    int prev = -1, last = -1;
    int onlist = 0;
    for (int b = smemfreeidx; b >= 0; b = smeml[b]->next) {
        ASSERT_EQ(smeml[b]->prev, prev);
        ASSERT_GT(smeml[b]->nfree, 0);
        if (last >= 0) {
            ASSERT_LE(last, smeml[b]->nfree);
        }
        last = smeml[b]->nfree;
        prev = b;
        onlist++;
    }
    int withroom = 0;
    for (int b = 0; b < smemn; b++)
        withroom += smeml[b] && smeml[b]->nfree > 0;
    ASSERT_EQ(onlist, withroom);
}

TEST_F(RuleStore, SlotsComeFromTheFullestBlockAndEmptyBlocksGoBack)
{
    std::vector<void *> s;
    for (int i = 0; i < 450; i++) {
        s.push_back(allocsmemblk());
        ASSERT_NE(s.back(), nullptr);
    }
    ASSERT_EQ(smemn, 3);
    EXPECT_EQ(blkof(s[0]), 0);
    EXPECT_EQ(blkof(s[449]), 2);
    EXPECT_EQ(smemfreeidx, 2);
    checkblocklist();

    // Block 0 with 10 free is fuller than block 2 with 150: it serves next.
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(freesmemblk(s[i]), 0);
    checkblocklist();
    EXPECT_EQ(smemfreeidx, 0);
    void *t = allocsmemblk();
    EXPECT_EQ(blkof(t), 0);
    EXPECT_EQ(t, s[9]);             // the slot freed last
    s[9] = t;

    // Block 1 empties and leaves at once; its entry is reused first.
    for (int i = 200; i < 400; i++)
        ASSERT_EQ(freesmemblk(s[i]), 0);
    EXPECT_EQ(smeml[1], nullptr);
    checkblocklist();
    std::vector<void *> more;
    for (int i = 0; i < 9 + 150 + 1; i++)
        more.push_back(allocsmemblk());
    EXPECT_EQ(blkof(more.back()), 1);
    checkblocklist();

    // A slot freed twice is an internal error.
    ASSERT_EQ(freesmemblk(s[0 + 9]), 0);
    EXPECT_EQ(freesmemblk(s[9]), -1);
    EXPECT_EQ(rl_errstat, RL_ERRINT);
    EXPECT_EQ(rl_interr, RL_IE_BADSLOT);

    for (size_t i = 10; i < 200; i++)
        ASSERT_EQ(freesmemblk(s[i]), 0);
    for (size_t i = 400; i < 450; i++)
        ASSERT_EQ(freesmemblk(s[i]), 0);
    for (void *p : more)
        ASSERT_EQ(freesmemblk(p), 0);
    EXPECT_EQ(smeml, nullptr);
    EXPECT_EQ(smemn, 0);
    EXPECT_EQ(smemfreeidx, -1);
}

TEST_F(RuleStore, IdsAreStableAndTheLowestFreeIsTakenFirst)
{
    const char *texts[] = {"b", "a", "c"};
    for (const char *t : texts)
        ASSERT_TRUE(gcstrdes(t));
    EXPECT_EQ(findstr("a"), 0);
    EXPECT_EQ(static_cast<rl_str_des *>(strtab.ptrl[0])->id, 1);
    EXPECT_EQ(gcstrdes("a")->id, 1);        // found, not made again
    ASSERT_EQ(rl_relstr(1), 0);             // count 0 -> -1: deleted
    EXPECT_EQ(findstr("a"), -1);
    EXPECT_EQ(strtab.inspos, 0);
    EXPECT_EQ(gcstrdes("d")->id, 1);
    EXPECT_EQ(rl_relstr(1), 0);
    EXPECT_EQ(rl_relstr(1), -1);
    EXPECT_EQ(rl_interr, RL_IE_NODES);

    // At random against a map of counts.
    std::mt19937 rng(3);
    std::map<std::string, int> model = {{"b", 0}, {"c", 0}};
    for (int step = 0; step < 4000; step++) {
        char buf[16];
        snprintf(buf, sizeof buf, "s%u", static_cast<unsigned>(rng() % 60));
        std::string t = buf;
        if (rng() % 2) {
            rl_str_des *d = gcstrdes(t.c_str());
            ASSERT_TRUE(d);
            d->refs++;
            model[t]++;
        } else if (model.count(t)) {
            ASSERT_EQ(rl_relstr(static_cast<rl_str_des *>(strtab.ptrl[findstr(t.c_str())])->id), 0);
            if (--model[t] <= 0)
                model.erase(t);
        }
    }
    rf_checktab(strtab);
    ASSERT_EQ(strtab.ptrn, static_cast<int>(model.size()));
    int i = 0;
    for (const auto &m : model)
        ASSERT_STREQ(static_cast<rl_str_des *>(strtab.ptrl[i++])->text, m.first.c_str());
}

TEST_F(RuleStore, PredicatesOfOneSubjectAndNameFormAGroup)
{
    int s = gcsubjdes("netz")->id;
    int t = gcsubjdes("teil")->id;
    int r1 = gcruledes("r1")->id, r2 = gcruledes("r2")->id, r3 = gcruledes("r3")->id;
    rl_pred_des *p1 = gcpreddes(s, "p", r2);
    rl_pred_des *q1 = gcpreddes(s, "q", r1);
    rl_pred_des *p2 = gcpreddes(s, "p", r1);
    rl_pred_des *p3 = gcpreddes(s, "p", r3);
    rl_pred_des *pt = gcpreddes(t, "p", r1);        // other subject
    rl_pred_des *tmp = gcpreddes(s, "p", -1);       // a query's
    ASSERT_TRUE(p1 && q1 && p2 && p3 && pt && tmp);
    EXPECT_EQ(gcpreddes(s, "p", r2), p1);
    // Order: subject, name, rule id; the group is contiguous.
    EXPECT_EQ(findpred(s, "p", -1), 0);
    EXPECT_EQ(findpred(s, "p", r1), 1);
    EXPECT_EQ(findpred(s, "p", r3), 3);
    EXPECT_EQ(findpred(s, "q", r1), 4);
    for (rl_pred_des *p : {p2, p3, tmp})
        EXPECT_EQ(p->group, p1->id);
    EXPECT_EQ(q1->group, q1->id);
    EXPECT_EQ(pt->group, pt->id);
    // A new predicate goes to the head of its rule's list.
    rl_rule_des *rule1 = static_cast<rl_rule_des *>(rl_tabget(&ruletab, r1));
    EXPECT_EQ(rule1->firstpred, pt->id);
    EXPECT_EQ(pt->next, p2->id);
    EXPECT_EQ(p2->next, q1->id);
    EXPECT_EQ(q1->prev, p2->id);
    EXPECT_EQ(static_cast<rl_subj_des *>(rl_tabget(&subjtab, s))->refs, 5);

    // The group's id leaves with its predicate: the others agree on another.
    int p2id = p2->id, p3id = p3->id, tmpid = tmp->id;
    ASSERT_EQ(delpred(p1->id), 0);
    int g = static_cast<rl_pred_des *>(rl_tabget(&predtab, p2id))->group;
    EXPECT_NE(g, -1);
    EXPECT_TRUE(g == p2id || g == p3id || g == tmpid);
    EXPECT_EQ(static_cast<rl_pred_des *>(rl_tabget(&predtab, p3id))->group, g);
    EXPECT_EQ(static_cast<rl_pred_des *>(rl_tabget(&predtab, tmpid))->group, g);
    // Deleting from the middle of a rule's list keeps it linked.
    ASSERT_EQ(delpred(p2id), 0);
    EXPECT_EQ(rule1->firstpred, pt->id);
    EXPECT_EQ(pt->next, q1->id);
    EXPECT_EQ(q1->prev, pt->id);
    EXPECT_EQ(static_cast<rl_subj_des *>(rl_tabget(&subjtab, s))->refs, 3);
    rf_checktab(predtab);
    // A subject goes with its last predicate.
    ASSERT_EQ(delpred(pt->id), 0);
    EXPECT_EQ(rl_tabget(&subjtab, t), nullptr);
}

TEST_F(RuleStore, NodesSortByTypeAndValueAndHoldTheirReferences)
{
    int s = gcsubjdes("netz")->id;
    rl_var_des *v = gcvardes(s, "x");
    rl_str_des *a = gcstrdes("a");
    rl_str_des *b = gcstrdes("b");
    int vid = v->id, aid = a->id, bid = b->id;
    rl_node_des *n5 = rl_newnode(RL_NT_INT, RL_VT_INT, 0, 5, 5.0, -1);
    rl_node_des *nb = rl_newnode(RL_NT_STR, RL_VT_STR, 0, 0, 0.0, bid);
    rl_node_des *n1 = rl_newnode(RL_NT_INT, RL_VT_INT, 0, 1, 1.0, -1);
    rl_node_des *na = rl_newnode(RL_NT_STR, RL_VT_STR, 0, 0, 0.0, aid);
    rl_node_des *d = rl_newnode(RL_NT_DBL, RL_VT_DBL, 0, 0, -2.5, -1);
    rl_node_des *vr = rl_newnode(RL_NT_VARREF, RL_VT_INT, 0, 0, 0.0, vid);
    rl_node_des *op = rl_newnode(47, RL_VT_STR, 0, 0, 0.0, -1);
    ASSERT_TRUE(n5 && nb && n1 && na && d && vr && op);
    std::vector<rl_node_des *> want = {n1, n5, d, na, nb, vr, op};
    ASSERT_EQ(nodetab.ptrn, 7);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(nodetab.ptrl[i], want[i]) << i;
    EXPECT_EQ(findnode(RL_NT_INT, 5, 0.0, -1), 1);
    EXPECT_EQ(findnode(RL_NT_INT, 4, 0.0, -1), -1);
    EXPECT_EQ(findnode(RL_NT_STR, 0, 0.0, bid), 4);
    EXPECT_EQ(findnode(RL_NT_VARREF, 0, 0.0, vid), 5);
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(v->refs, 1);
    // A node of a string or variable that does not exist is refused.
    EXPECT_EQ(rl_newnode(RL_NT_STR, RL_VT_STR, 0, 0, 0.0, 99), nullptr);
    EXPECT_EQ(rl_interr, RL_IE_NODES);

    // An evaluated operator holding a string releases it with itself.
    op->evaluated = 1;
    op->index = bid;
    b->refs++;
    ASSERT_EQ(rl_delnode(op->id), 0);
    EXPECT_EQ(b->refs, 1);
    ASSERT_EQ(rl_delnode(nb->id), 0);
    EXPECT_EQ(findstr("b"), -1);
    // A variable goes with its last reference, with its bound values.
    rl_node_des *val = rl_newnode(RL_NT_STR, RL_VT_STR, -1, 0, 0.0, aid);
    v->value = val->id;
    v->depth = 1;
    EXPECT_EQ(a->refs, 2);
    ASSERT_EQ(rl_delnode(vr->id), 0);
    EXPECT_EQ(rl_tabget(&vartab, vid), nullptr);
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(rl_tabget(&subjtab, s), nullptr);
    rf_checktab(nodetab);
    EXPECT_EQ(nodetab.ptrn, 4);
}
