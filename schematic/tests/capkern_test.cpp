// Capture kernel: the pool and its purge, the order of the figure list, the
// undo steps by ages with the header ring, and the tags that lose their
// destination.
#include "schematic/tests/capfix.h"

#include <map>
#include <sstream>

#include "schematic/caprule.h"

namespace {

using KernTest = CapTest;

// A text item; its label is its text.
int text(const char *s)
{
    return ci_newtext(s, 0, 0, 0, 1, 0, 0, 0, -1);
}

// Builds items from tokens and keeps labels: "T:x" text, "N:name" named
// placement of a symbol, "L:name" named placement of a label, "I" internal
// reference, "P" name pattern, "B" border polygon; a token may carry
// "=label" to name the node.
struct Builder {
    std::map<const cap_figure_node *, std::string> labels;
    std::map<std::string, cap_figure_node *> nodes;

    // A macro nothing holds goes at the next purge: each is looked up (or
    // made again) right before a placement holds it.
    int item(const std::string &t)
    {
        std::string arg = t.size() > 2 ? t.substr(2) : "";
        switch (t[0]) {
        case 'T': return text(arg.c_str());
        case 'N': return ci_newnref(getmacidx(DDB_CL_SYMBOL, "sym"), arg.c_str(), 0, 0, 0, 0, 0, 0, 0);
        case 'L': return ci_newnref(getmacidx(DDB_CL_LABEL, "lab"), arg.c_str(), 0, 0, 0, 0, 0, 0, 0);
        case 'I': return ci_newiref(getmacidx(DDB_CL_MARKER, "junc"), 0);
        case 'P': return ci_newnpat("n????");
        default: {
            const lay_poly_point pts[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
            return ci_newpoly(0, CAP_POLY_BORDER, pts, 3);
        }
        }
    }
    cap_figure_node *add(const std::string &tok)
    {
        std::string t = tok, label = tok;
        size_t eq = tok.find('=');
        if (eq != std::string::npos) {
            t = tok.substr(0, eq);
            label = tok.substr(eq + 1);
        }
        cap_figure_node *n = cf_place(item(t));
        labels[n] = label;
        nodes[label] = n;
        return n;
    }
    void run(const std::string &tokens)
    {
        std::istringstream in(tokens);
        std::string t;
        while (in >> t)
            add(t);
    }
    std::vector<std::string> list() const { return cf_list(labels); }
};

std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    std::string t;
    while (in >> t)
        v.push_back(t);
    return v;
}

TEST_F(KernTest, InsertionsKeepTheOrderOfTheFigureList)
{
    const struct {
        const char *tokens, *order;
    } cases[] = {
        // Named placements go by name; the border leads, name patterns
        // lead before it, internal references follow the leading block.
        {"T:t1 N:b B N:a I P N:c T:t2", "P B I N:a N:b N:c T:t1 T:t2"},
        // A placement named like a label goes after the label; a label named
        // like a placement goes after it too.
        {"L:clk=Lclk N:clk=Nclk N:a", "N:a Lclk Nclk"},
        {"N:clk=Nclk L:clk=Lclk", "Nclk Lclk"},
        // A second internal reference follows the first, a second name
        // pattern the first, and name patterns lead the internal
        // references.
        {"I=I1 I=I2 P=P1 P=P2", "P1 P2 I1 I2"},
        // Names compare as bytes.
        {"N:b2 N:B N:b10 N:_", "N:B N:_ N:b10 N:b2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tokens);
        Builder b;
        b.run(c.tokens);
        EXPECT_EQ(b.list(), split(c.order));
        CF_CHECK();
        delplanbuf();
        planclass = DDB_CL_PLAN;
    }
}

TEST_F(KernTest, NameSearchReportsOnlyPlacementsOfSymbols)
{
    Builder b;
    b.run("B L:x=Lx N:y=Ny");
    cap_figure_node *at;
    EXPECT_EQ(c_nrefsearch("x", &at), 0) << "a label of that name is not found";
    EXPECT_EQ(at, b.nodes["Lx"]);
    EXPECT_EQ(c_nrefsearch("y", &at), 1);
    EXPECT_EQ(at, b.nodes["Ny"]);
    EXPECT_EQ(c_nrefsearch("a", &at), 0);
    EXPECT_EQ(at, b.nodes["B"]);
}

// The state of the figure list and the header at the current age.
struct Snap {
    std::vector<std::string> list;
    double xu;
    bool operator==(const Snap &o) const { return list == o.list && xu == o.xu; }
};

Snap snap(const Builder &b)
{
    return Snap{b.list(), cp.xu};
}

TEST_F(KernTest, ElevenStepsWithADeletionEachKeepTenUndoSteps)
{
    Builder b;
    b.run("T:0 T:1 T:2 T:3 T:4 T:5 T:6 T:7 T:8 T:9 T:10 T:11");
    ci_resetstate();
    std::vector<Snap> states{snap(b)};
    for (int s = 1; s <= 11; s++) {
        c_savestate();
        if (s == 11) {
            EXPECT_FALSE(cf_inundolist(b.nodes["T:1"]))
                << "the node deleted first is dropped at the eleventh step";
        }
        c_delfiglist(b.nodes["T:" + std::to_string(s)]);
        cp.xu = 1000 * s;
        c_updstate();
        states.push_back(snap(b));
        CF_CHECK();
    }
    for (int u = 1; u <= 10; u++) {
        c_reststate();
        EXPECT_EQ(snap(b), states[11 - u]) << "after undo " << u;
        CF_CHECK();
    }
    EXPECT_EQ(fsaveage, 0);
    c_reststate();
    EXPECT_EQ(snap(b), states[1]) << "an undo at age 0 changes nothing";
    EXPECT_EQ(fsaveage, 0);
    for (int r = 1; r <= 10; r++) {
        c_redostate();
        EXPECT_EQ(snap(b), states[1 + r]) << "after redo " << r;
    }
    c_redostate();
    EXPECT_EQ(snap(b), states[11]) << "a redo at age 10 changes nothing";
    EXPECT_EQ(fsaveage, 10);
    CF_CHECK();
}

TEST_F(KernTest, ANewStepAfterTwoUndosDropsWhatTheyCreated)
{
    Builder b;
    b.run("T:a T:b");
    ci_resetstate();
    c_savestate();
    b.add("T:c");
    c_delfiglist(b.nodes["T:a"]);
    c_savestate();
    b.add("T:d");
    c_delfiglist(b.nodes["T:b"]);
    int dslot = b.nodes["T:d"]->poolidx;
    c_reststate();
    c_reststate();
    EXPECT_EQ(b.list(), split("T:a T:b"));
    c_savestate();
    CF_CHECK();
    EXPECT_FALSE(cf_inundolist(b.nodes["T:c"]));
    EXPECT_FALSE(cf_inundolist(b.nodes["T:d"]));
    EXPECT_EQ(pooll[dslot]->data, nullptr) << "the dropped item is released";
    EXPECT_EQ(b.nodes["T:a"]->delage, CAP_NEVER) << "the undone deletion is final";
    EXPECT_EQ(b.nodes["T:b"]->delage, CAP_NEVER);
    c_redostate();
    EXPECT_EQ(b.list(), split("T:a T:b")) << "nothing left to redo";
}

TEST_F(KernTest, DeletedDestinationLosesItsTagsAndUndoDoesNotRestoreThem)
{
    Builder b;
    b.run("N:u1=owner N:r1=dest");
    cap_figure_node *owner = b.nodes["owner"], *dest = b.nodes["dest"];
    int tag = ci_newtaglink(CAP_TAG_SYMBOL, "r1", "", owner);
    ci_linkmod(owner->poolidx, tag);
    ASSERT_EQ(addfigtag(tag, dest, 5, 7), 0);
    CF_CHECK();
    ci_resetstate();
    c_savestate();
    c_delfiglist(dest);
    cap_tag_link *t = static_cast<cap_tag_link *>(pooll[tag]->data);
    EXPECT_EQ(t->destnode, nullptr);
    EXPECT_EQ(t->lost, 1);
    EXPECT_TRUE(owner->flags & CAP_FL_TAGLOST);
    EXPECT_EQ(dest->tagcount, 0);
    CF_CHECK();
    c_reststate();
    EXPECT_TRUE(c_cvalfelem(dest));
    EXPECT_EQ(t->destnode, nullptr) << "undo does not restore the destination";
    CF_CHECK();
    // Resolving again and then undoing past the destination's creation
    // loses it once more.
    ASSERT_EQ(addfigtag(tag, dest, 1, 2), 0);
    remfigtag(tag);
    EXPECT_EQ(t->destnode, nullptr);
    EXPECT_EQ(t->lost, 0);
    CF_CHECK();
}

TEST_F(KernTest, PurgeTakesASecondPassForAHeldSlotBelowItsHolder)
{
    int low = text("low");
    int high = text("high");
    ASSERT_LT(low, high);
    pooll[high]->ref = low;             // low's creator hold passes to the link
    ci_poolrel(high);                   // nothing holds high any more
    c_purgepool();
    EXPECT_EQ(pooll[high]->data, nullptr);
    EXPECT_EQ(pooll[low]->data, nullptr) << "released by the second pass";
    CF_CHECK();
    // The free chain hands out the slot released last first.
    EXPECT_EQ(text("again"), low);
    ci_poolrel(low);
}

TEST_F(KernTest, PurgeFollowsChainsAndMacrosWhileNothingHoldsThem)
{
    int sym = cf_macro(DDB_CL_SYMBOL, "s", {text("a"), text("b")});
    int p1 = ci_newnref(sym, "u1", 0, 0, 0, 0, 0, 0, 0);
    int p2 = ci_newnref(sym, "u2", 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pooll[sym]->refcnt, 2);
    EXPECT_EQ(c_getrefmac(p1), sym);
    int tr = ci_newtrans(1, 2, 0, 1, 0, 0);
    ci_linkmod(p1, tr);
    EXPECT_EQ(pooll[p1]->ref, tr);
    EXPECT_EQ(c_getrefmac(p1), sym) << "found behind the modifiers";
    EXPECT_EQ(c_getrefmac(tr), -1);
    int held[] = {p1, p2};
    EXPECT_EQ(ci_checkmodel(CAP_CHK_ALL, held, 2), 0) << ci_checkmsg;
    ci_poolrel(p1);
    c_purgepool();
    EXPECT_EQ(pooll[tr]->data, nullptr);
    EXPECT_NE(pooll[sym]->data, nullptr) << "still held by the second placement";
    ci_poolrel(p2);
    c_purgepool();
    for (int i = 0; i < pooln; i++)
        EXPECT_EQ(pooll[i]->data, nullptr) << i;
}

TEST_F(KernTest, NamePatternIsFoundAlongTheChain)
{
    int sym = cf_macro(DDB_CL_SYMBOL, "s", {text("x"), ci_newnpat("r????"), ci_newnpat("q?")});
    char buf[CAP_MAXNAME + 1];
    ASSERT_EQ(c_findnamepat(sym, buf), 0);
    EXPECT_STREQ(buf, "r????");
    int bare = cf_macro(DDB_CL_SYMBOL, "t", {text("x")});
    EXPECT_EQ(c_findnamepat(bare, buf), -1);
    EXPECT_EQ(getmacidx(DDB_CL_SYMBOL, "s"), sym) << "one macro per class and name";
    EXPECT_NE(getmacidx(DDB_CL_LABEL, "s"), sym);
}

TEST_F(KernTest, FailedGrowthKeepsEverySlotAndNode)
{
    std::vector<int> slots;
    for (int i = 0; i < CAP_BLOCKSTEP; i++)
        slots.push_back(text("x"));
    // The next slot needs its text, a new block of slots and a longer table.
    for (long limit : {0L, 1L, 2L}) {
        m_setfaillimit(limit);
        EXPECT_EQ(ci_newtext("y", 0, 0, 0, 1, 0, 0, 0, -1), -1) << limit;
        m_setfaillimit(-1);
    }
    EXPECT_EQ(pooln, CAP_BLOCKSTEP);
    for (int s : slots)
        EXPECT_STREQ(static_cast<cap_text *>(pooll[s]->data)->str, "x");
    for (int s : slots)
        cf_place(s);
    int extra = text("z");
    m_setfaillimit(0);
    EXPECT_EQ(c_creafiglist(figlend, extra), nullptr) << "the node table is full";
    m_setfaillimit(-1);
    ci_poolrel(extra);
    int n = 0;
    for (cap_figure_node *f = figlist; f; f = f->next)
        n++;
    EXPECT_EQ(n, CAP_BLOCKSTEP);
    CF_CHECK();
}

TEST_F(KernTest, HeaderRingAndStateDefaults)
{
    EXPECT_EQ(cp.baseblock, 1);
    EXPECT_STREQ(cp.blockname, "");
    EXPECT_EQ(cp.tagsym, CAP_TAGSYM_STD);
    ci_initwsbound(400, 200, DDB_CL_MARKER);
    EXPECT_EQ(cp.nx, 200);
    EXPECT_EQ(cp.ny, 100);
    ci_initwsbound(400, 200, DDB_CL_SYMBOL);
    EXPECT_EQ(cp.nx, 0);
    ci_resetstate();
    for (int i = 0; i <= CAP_MAXAGE; i++)
        EXPECT_EQ(oldchgpl[i].xu, 400);
    c_savestate();
    cp.xu = 500;
    c_updstate();
    EXPECT_EQ(figlchanged, 1);
    c_reststate();
    EXPECT_EQ(cp.xu, 400);
    c_redostate();
    EXPECT_EQ(cp.xu, 500);
    delplanbuf();
    EXPECT_EQ(planclass, -1);
}

TEST_F(KernTest, RuleErrorsWhileReleasingAreNotedOnce)
{
    EXPECT_EQ(c_chkruleerr(), 0);
    // A registration that is not there is no error.
    ci_unregrule(CAP_RO_POOL, 12345);
    EXPECT_EQ(c_chkruleerr(), 0);
    // With the rule system stopped every release fails; the first failure
    // is kept for the report.
    ASSERT_EQ(rl_term(), 0);
    ci_unregrule(CAP_RO_POOL, 1);
    ci_unregrule(-1, 2);
    EXPECT_EQ(c_chkruleerr(), -1);
    EXPECT_EQ(rl_errstat, RL_ERRPAR);
    EXPECT_EQ(c_chkruleerr(), 0) << "reported once";
    ci_initrulesys();
    EXPECT_EQ(c_chkruleerr(), 0);
}

} // namespace
