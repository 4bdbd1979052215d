// Rule loader: every opcode, the structure it builds, damaged elements and
// repeated or failing loads.
#include <gtest/gtest.h>

#include <set>

#include "base/tests/elemtest.h"
#include "base/tests/testdir.h"
#include "layout/tests/ruleprog.h"

namespace {

// Each test writes a rule file to path with writerules, registers an object that names its rules,
// and calls rl_fetchrules. Because rl_loadrulefn is set to rl_loadrule here, the fetch runs the
// real loader and the tests can inspect the tables it fills.
struct RuleLoad : ::testing::Test {
    TestDir dir;
    std::string path = dir.file("krules.dat");
    void SetUp() override
    {
        rl_term();
        ASSERT_EQ(rl_init(), 0);
        rl_loadrulefn = rl_loadrule;
    }
    void TearDown() override { rl_term(); }
    // Registering only names the rules; their contents are read at the next rl_fetchrules. The
    // check is an EXPECT because ASSERT cannot be used in a function that returns a value, so a
    // failed registration is recorded and the test goes on with whatever obj holds, initially -1.
    int reg(std::vector<const char *> names)
    {
        int obj = -1;
        EXPECT_EQ(rl_regobject(0, -1, names.data(), static_cast<int>(names.size()), nullptr, &obj), 0);
        return obj;
    }
    // findsubj and findrule return positions in the pointer tables, while findpred wants ids, so
    // both are converted through their descriptors first. The result is nullptr when the subject,
    // the rule or the predicate does not exist.
    rl_pred_des *pred(const char *subj, const char *name, const char *rule)
    {
        int s = findsubj(subj), r = findrule(rule);
        if (s < 0 || r < 0)
            return nullptr;
        int sid = static_cast<rl_subj_des *>(subjtab.ptrl[s])->id;
        int rid = static_cast<rl_rule_des *>(ruletab.ptrl[r])->id;
        int p = findpred(sid, name, rid);
        return p < 0 ? nullptr : static_cast<rl_pred_des *>(predtab.ptrl[p]);
    }
};

// Nodes refer to each other by id, not by pointer or table position, so each step through first,
// next or parent goes through this lookup.
rl_node_des *node(int id)
{
    return static_cast<rl_node_des *>(rl_tabget(&nodetab, id));
}

// One program that holds every opcode.
RuleProg allops()
{
    RuleProg p;
    // The second argument is the load number by which var and pqset refer to the variable, the
    // third its type: 0 int, 1 double, 2 string. The cast of y and the attr over z below depend on
    // these types.
    p.subj("s").op(RL_OP_NOP).vdef("x", 1, 0).vdef("y", 2, 1).vdef("z", 3, 2);
    p.prdef("q").prdat().i(1).prend();
    p.prdef("p").prfor();
    // Programs are in postfix order. Each further condition is followed by LAND, which joins it to
    // what is already on the stack, so that one logical value is left when prblk takes the
    // condition.
    p.pq("q").pqset(1).fncend().op(RL_OP_LCUT).op(RL_OP_LAND);
    p.pq("q").i(1).pqexpr().fncend().op(RL_OP_LNOT).op(RL_OP_LAND);
    p.op(RL_OP_LMIN).var(1).fncend().op(RL_OP_LMAX).var(1).fncend().op(RL_OP_LOR).op(RL_OP_LAND);
    p.lexpr().var(1).i(0).op(RL_OP_CMPEQ).fncend().op(RL_OP_LAND).prblk();
    // The entry has ten fields, divided by nine sep calls. EveryOpcodeLoads relies on this count
    // and on the swapped comparison being the ninth field, so a field added or moved here needs a
    // change there.
    p.prdat().var(1).i(2).op(RL_OP_CMPNE).sep();
    p.var(1).i(2).op(RL_OP_CMPGE).sep();
    p.var(1).i(2).op(RL_OP_BOR).i(3).op(RL_OP_BAND).op(RL_OP_BNOT).sep();
    // With the next line this builds -((((x + 2) - 3) * 4 / 5) mod 6), one operator node inside
    // the other.
    p.var(1).i(2).op(RL_OP_ADD).i(3).op(RL_OP_SUB).i(4).op(RL_OP_MUL).i(5).op(RL_OP_DIV);
    p.i(6).op(RL_OP_MOD).op(RL_OP_CHGSGN).sep();
    p.var(1).i(2).op(RL_OP_AMIN).i(3).op(RL_OP_AMAX).op(RL_OP_ONOT).sep();
    p.var(2).op(RL_OP_CAST).num(0).sep();
    p.var(3).op(RL_OP_ATTR).num(1).sep();
    p.var(1).var(1).op(RL_OP_ASSIGN).sep();
    // The operands are pushed as 1.5, 2.5 and exchanged by the swap, so the comparison becomes 2.5
    // > 1.5.
    p.d(1.5).d(2.5).op(RL_OP_SWAP).op(RL_OP_CMPGT).sep().s("t");
    p.prbend().prend();
    return p.end();
}

TEST_F(RuleLoad, EveryOpcodeLoads)
{
    ASSERT_EQ(writerules(path, {{"all", allops()}}), 0);
    reg({"all"});
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0) << rl_errstat << " " << rl_interr;
    std::set<int> types;
    for (int i = 0; i < nodetab.ptrn; i++)
        types.insert(static_cast<rl_node_des *>(nodetab.ptrl[i])->type);
    // These are node types, not opcodes: 24 is refused as an opcode in the damage table below but
    // must turn up here as a type.
    for (int t = 20; t <= 57; t++)
        if (t != 30 && t != 31) {
            EXPECT_TRUE(types.count(t)) << "node type " << t;
        }
    // The swapped comparison has its operands exchanged; over doubles it
    // is an int node.
    rl_pred_des *p = pred("s", "p", "all");
    ASSERT_NE(p, nullptr);
    rl_node_des *h = node(p->cond);
    // The chain of condition nodes ends at the head of the entry; the ival of the head is its
    // number of fields.
    while (h->type == RL_NT_COND)
        h = node(h->next);
    EXPECT_EQ(h->ival, 10);
    rl_node_des *f = node(h->first);
    // Eight steps from the first field lead to the ninth, the swapped comparison.
    for (int i = 0; i < 8; i++)
        f = node(f->next);
    rl_node_des *gt = node(f->first);
    EXPECT_EQ(gt->type, RL_OP_CMPGT);
    EXPECT_EQ(gt->vtype, RL_VT_INT);
    EXPECT_EQ(node(gt->first)->dval, 2.5);
    EXPECT_EQ(node(gt->next)->dval, 1.5);
    // The exchange must leave the parent link of the moved operand pointing at the comparison.
    EXPECT_EQ(node(gt->first)->parent, gt->id);
}

// Entries under conditions hang from cond as outer condition, inner condition, head; entries
// without a condition hang from plain. The two chains are checked separately.
TEST_F(RuleLoad, NestedBlocksChainConditionsOuterFirst)
{
    RuleProg p;
    p.subj("s").vdef("a", 1, 0).vdef("b", 2, 0);
    p.prdef("c").prdat().i(1).prend();
    p.prdef("p").prdat().i(0);                                  // plain entry
    p.prfor().pq("c").pqset(1).fncend().prblk();                // outer
    p.prfor().pq("c").pqset(2).fncend().prblk();                // inner
    p.prdat().var(1).var(2).op(RL_OP_ADD);
    p.prbend();
    p.prfor().pq("c").pqset(2).fncend().prblk().prbend();       // unused
    p.prbend();
    p.prend().end();
    ASSERT_EQ(writerules(path, {{"r", p}}), 0);
    reg({"r"});
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0) << rl_errstat << " " << rl_interr;
    rl_pred_des *pd = pred("s", "p", "r");
    ASSERT_NE(pd, nullptr);
    rl_node_des *outer = node(pd->cond), *inner = node(outer->next), *h = node(inner->next);
    ASSERT_EQ(outer->type, RL_NT_COND);
    ASSERT_EQ(inner->type, RL_NT_COND);
    ASSERT_EQ(h->type, RL_NT_HEAD);
    EXPECT_EQ(h->next, -1);
    // outer's condition binds a (load number 1), inner's b.
    int va = static_cast<rl_var_des *>(vartab.ptrl[findvar(static_cast<rl_subj_des *>(subjtab.ptrl[0])->id, "a")])->id;
    // The first node below the query is its argument. Its index holds the id of the variable's
    // descriptor, not the load number 1 used in the program.
    EXPECT_EQ(node(node(outer->first)->first)->index, va);
    EXPECT_EQ(node(pd->plain)->type, RL_NT_HEAD);
    EXPECT_EQ(node(pd->plain)->next, -1);
    // The unused block's condition is gone: three queries remain (c's
    // queries of the two used blocks... and none of the third).
    int queries = 0;
    for (int i = 0; i < nodetab.ptrn; i++)
        queries += static_cast<rl_node_des *>(nodetab.ptrl[i])->type == RL_NT_QUERY;
    EXPECT_EQ(queries, 2);
}

TEST_F(RuleLoad, StringsAreKeptWholeAndShared)
{
    // 250 characters must load whole; the damage table below has 251 refused with RL_ERRFSTRUCT.
    std::string s250(250, 'q');
    RuleProg p;
    p.subj("s").prdef("p").prdat().s(s250).sep().s("ab").prdat().s("ab").sep().s("ab").prend().end();
    ASSERT_EQ(writerules(path, {{"r", p}}), 0);
    reg({"r"});
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0) << rl_errstat << " " << rl_interr;
    EXPECT_EQ(strtab.ptrn, 2);
    int pos = findstr("ab");
    ASSERT_GE(pos, 0);
    // "ab" is used in three of the four fields but stored once, with one reference for each use.
    // Together with the long string that makes two entries in strtab.
    EXPECT_EQ(static_cast<rl_str_des *>(strtab.ptrl[pos])->refs, 3);
    EXPECT_GE(findstr(s250.c_str()), 0);
}

struct Damage {
    const char *what;
    RuleProg prog;
    int status;
    // 0 means that rl_interr is not compared for this case.
    int interr;
};

// The program is left without end() so that a case can append its damage. Load numbers 1 (int) and
// 2 (double) are taken, which the cases "load number twice" and "undefined load number" build on.
RuleProg pre()
{
    RuleProg p;
    p.subj("s").vdef("a", 1, 0).vdef("f", 2, 1);
    return p;
}

TEST_F(RuleLoad, DamagedElementsGiveTheirStatusAndLeaveNothing)
{
    RuleProg v11 = pre().end();
    // The first value of a program is its version.
    v11.v[0].i = 11;
    RuleProg deepexpr = pre();
    for (int i = 0; i < 51; i++)
        deepexpr.i(i);
    RuleProg deepblk = pre();
    for (int i = 0; i < 51; i++)
        deepblk.prblk();
    // Sound as far as it goes, but the values run out before an end opcode is met.
    RuleProg noend = pre().prdef("p").prdat().i(1).prend();
    // Many cases share RL_ERRRULBFMT, so the internal code is what shows that the intended check
    // refused the element and not some other one.
    const Damage cases[] = {
        {"version 11", v11, RL_ERRRULDVER, 0},
        {"subject name as int", RuleProg().op(RL_OP_SUBJ).num(3).end(), RL_ERRRULBFMT, 1000},
        {"opcode 9", pre().op(9).end(), RL_ERRRULBFMT, 1002},
        {"opcode 24", pre().op(24).end(), RL_ERRRULBFMT, 1002},
        {"opcode 31", pre().op(31).end(), RL_ERRRULBFMT, 1002},
        {"opcode 58", pre().op(58).end(), RL_ERRRULBFMT, 1002},
        {"opcode -1", pre().op(-1).end(), RL_ERRRULBFMT, 1002},
        {"predicate before subject", RuleProg().prdef("p").end(), RL_ERRRULBFMT, 1003},
        {"load number twice", pre().vdef("b", 1, 0).end(), RL_ERRRULBFMT, 1004},
        {"undefined load number", pre().var(7).end(), RL_ERRRULBFMT, 1005},
        {"add with one operand", pre().i(1).op(RL_OP_ADD).end(), RL_ERRRULBFMT, 1006},
        {"add of int and double", pre().i(1).d(2).op(RL_OP_ADD).end(), RL_ERRRULBFMT, 1006},
        {"entry outside a predicate", pre().prdat().end(), RL_ERRRULBFMT, 1007},
        {"sep outside an entry", pre().prdef("p").i(1).sep().end(), RL_ERRRULBFMT, 1008},
        {"predicate without entries", pre().prdef("p").prend().end(), RL_ERRRULBFMT, 1008},
        {"pqset outside a query", pre().pqset(1).end(), RL_ERRRULBFMT, 1009},
        {"pqexpr outside a query", pre().i(1).pqexpr().end(), RL_ERRRULBFMT, 1010},
        {"query left open in an unused block",
         pre().prfor().pq("c").prblk().prbend().pqset(1).end(), RL_ERRRULBFMT, 1009},
        {"lnot over an int", pre().i(1).op(RL_OP_LNOT).end(), RL_ERRRULBFMT, 1011},
        {"land over ints", pre().i(1).i(2).op(RL_OP_LAND).end(), RL_ERRRULBFMT, 1012},
        {"lexpr over a logical", pre().lexpr().op(RL_OP_LCUT).fncend().end(), RL_ERRRULBFMT, 1013},
        {"lexpr without operand", pre().lexpr().fncend().end(), RL_ERRRULBFMT, 1013},
        {"condition not logical", pre().prfor().i(1).prblk().end(), RL_ERRRULBFMT, 1014},
        {"attr over an int", pre().i(1).op(RL_OP_ATTR).num(0).end(), RL_ERRRULBFMT, 1015},
        {"cast on an empty stack", pre().op(RL_OP_CAST).num(0).end(), RL_ERRRULBFMT, 1016},
        {"swap of one", pre().i(1).op(RL_OP_SWAP).end(), RL_ERRRULBFMT, 1016},
        {"field of an empty stack", pre().prdef("p").prdat().prend().end(), RL_ERRRULBFMT, 1016},
        {"variable type 3", pre().vdef("c", 3, 3).end(), RL_ERRRULBFMT, 1017},
        {"cast to type 5", pre().i(1).op(RL_OP_CAST).num(5).end(), RL_ERRRULBFMT, 1017},
        {"51 values", deepexpr.end(), RL_ERRMEM, 0},
        {"51 blocks", deepblk.end(), RL_ERRMEM, 0},
        {"string of 251", pre().s(std::string(251, 'x')).end(), RL_ERRFSTRUCT, 0},
        {"name of 41", pre().prdef(std::string(41, 'n').c_str()).end(), RL_ERRFSTRUCT, 0},
        {"no end", noend, RL_ERRFOTH, 0},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.what);
        // A sound rule "a" beside the damaged "b": the damaged one's
        // partial content must not stay behind.
        RuleProg good;
        // Rule "a" uses the same subject, variable and predicate names as pre(), so undoing "b"
        // must not take away what "a" still needs.
        good.subj("s").vdef("a", 1, 0).prdef("p").prdat().i(1).prend().end();
        ASSERT_EQ(writerules(path, {{"a", good}, {"b", c.prog}}), 0);
        int obj = reg({"a"});
        ASSERT_EQ(rl_fetchrules(path.c_str()), 0);
        // The counts are taken with "a" loaded and before "b" is registered, so any difference
        // later comes from "b".
        int nodes = nodetab.ptrn, preds = predtab.ptrn, vars = vartab.ptrn, subjs = subjtab.ptrn;
        int strs = strtab.ptrn;
        int obj2 = reg({"b"});
        // "a" is already loaded and is not read again; this fetch reads only "b".
        EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
        EXPECT_EQ(rl_errstat, c.status);
        if (c.interr) {
            EXPECT_EQ(rl_interr, c.interr);
        }
        if (c.status == RL_ERRRULDVER) {
            EXPECT_STREQ(rl_errstring, "b");
        }
        EXPECT_EQ(nodetab.ptrn, nodes);
        EXPECT_EQ(predtab.ptrn, preds);
        EXPECT_EQ(vartab.ptrn, vars);
        EXPECT_EQ(subjtab.ptrn, subjs);
        EXPECT_EQ(strtab.ptrn, strs);
        RuleAns a = ask(obj, "s", "p", {"I"}, 1);
        EXPECT_EQ(a.hits, 1);
        EXPECT_EQ(rl_unregobject(-1, obj2), 0);
        EXPECT_EQ(rl_unregobject(-1, obj), 0);
        // With both objects gone their rules go too. The next case reuses the names "a" and "b"
        // and would not read its new file if "a" were still loaded.
        EXPECT_EQ(nodetab.ptrn, 0);
    }
}

TEST_F(RuleLoad, MissingAndOldFormatAndSharedVariables)
{
    // Rule b gives the shared variable "v" another type.
    RuleProg a, b, c;
    a.subj("s").vdef("v", 1, 0).prdef("p").prdat().var(1).prend().end();
    b.subj("s").vdef("v", 1, 1).end();
    c.subj("s").vdef("v", 4, 0).prdef("q").prdat().var(4).prend().end();
    ASSERT_EQ(writerules(path, {{"a", a}, {"b", b}, {"c", c}}), 0);
    reg({"a", "c"});
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0);
    // A variable is identified by subject and name; the load numbers, 1 in a and 4 in c, count
    // only inside their own rule.
    EXPECT_EQ(vartab.ptrn, 1);  // a and c share v
    reg({"b"});
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRINCVAR);
    EXPECT_STREQ(rl_errstring, "v");
    reg({"nothere"});
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    // "b" was not loaded, so it is tried again and its failure ends the fetch. The missing rule
    // would be reported only after the others had been loaded.
    EXPECT_EQ(rl_errstat, RL_ERRINCVAR);

    // An element in the old untagged format: class, name, -1 ends the
    // references, then the values.
    ddb_handle h = f_open(path.c_str(), 1);
    ASSERT_GE(h, 0);
    std::vector<uint8_t> rec;
    appendint(rec, 1400);
    for (const char *s = "old"; *s; s++)
        rec.push_back(static_cast<uint8_t>(*s));
    rec.push_back(0);
    appendint(rec, -1);
    // The version is the accepted 12, so the refusal below can only come from the format of the
    // element.
    appendint(rec, 12);
    appendint(rec, 0);
    writeraw(h, 1400, "old", rec);
    // Makes sure that the file really presents the element as format 0 before the loader is tested
    // on it.
    ASSERT_EQ(f_search(h, 1400, "old"), 0);
    ASSERT_EQ(f_getformat(h), 0);
    f_end(h);
    ASSERT_EQ(f_close(h), 0);
    // Without this "b" would still be registered, and its variable error could end the fetch
    // before "old" is reached.
    rl_clearall();
    reg({"old"});
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(rl_errstat, RL_ERRRULBFMT);
    // This is the code rl_dberr sets for DDB_EOLDFMT; 1000 would mean a value of the wrong type.
    EXPECT_EQ(rl_interr, 1001);
}

TEST_F(RuleLoad, RepeatedAndFailingLoadsAnswerLikeOneCleanLoad)
{
    RuleProg good;
    good.subj("s").vdef("x", 1, 0);
    good.prdef("q").prdat().i(1).prdat().i(2).prend();
    good.prdef("p").prdat().i(10);
    good.prfor().pq("q").pqset(1).fncend().prblk().prdat().var(1).i(100).op(RL_OP_ADD);
    good.prbend().prend();
    // The same facts and clause, then damage before the end.
    RuleProg bad = good;
    // The bad opcode comes after q and p are complete, so the loader has built both by the time it
    // fails. The copy is taken before good.end(), as otherwise the damage would lie behind the
    // end.
    bad.op(99);
    good.end();
    // Gives the number of solutions, the largest and the smallest answer, which is enough to
    // notice lost or doubled entries.
    auto answers = [&](int obj) {
        RuleAns hi = ask(obj, "s", "p", {"I"}, 1), lo = ask(obj, "s", "p", {"I"}, 0);
        return std::vector<double>{static_cast<double>(hi.hits), hi.num[0], lo.num[0]};
    };
    ASSERT_EQ(writerules(path, {{"r", good}}), 0);
    int obj = reg({"r"});
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0);
    std::vector<double> clean = answers(obj);
    // The plain entry gives 10, and the clause gives 1 + 100 and 2 + 100 from the two facts of q:
    // three hits, largest 102, smallest 10.
    EXPECT_EQ(clean, (std::vector<double>{3, 102, 10}));
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0);  // loaded rules stay as they are
    EXPECT_EQ(answers(obj), clean);

    // Unregistered, the rule goes; a new registration loads it again.
    ASSERT_EQ(rl_unregobject(-1, obj), 0);
    ASSERT_EQ(writerules(path, {{"r", bad}}), 0);
    obj = reg({"r"});
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    // The second try starts from what the first failure left. It must fail again, and neither try
    // may leave entries of p that answer the query below.
    EXPECT_EQ(rl_fetchrules(path.c_str()), -1);
    EXPECT_EQ(ask(obj, "s", "p", {"I"}, 1).hits, 0);
    ASSERT_EQ(writerules(path, {{"r", good}}), 0);
    // The object registered before the failures is still there, so the corrected file is enough
    // and no new registration is needed.
    ASSERT_EQ(rl_fetchrules(path.c_str()), 0);
    EXPECT_EQ(answers(obj), clean);
}

}  // namespace
