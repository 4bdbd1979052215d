// Layout kernel: order of the figure list, and age-based undo and redo
// checked against the list of states that the edits produced.
#include "layout/tests/layfix.h"

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Runs edits written as tokens: "+K:label" creates an item of kind K and
// places it by the order rules (X drill hole, P copper polygon, O board
// outline, I internal reference, N named reference named like its label or
// like the text after "="); "-label" deletes the node of that label. Every
// state that an edit leaves is recorded, so that the list at any age can be
// compared with what it was when that age was the current one.
struct Editor {
    std::map<std::string, lay_figure_node *> nodes;
    std::map<const lay_figure_node *, std::string> labels;
    std::map<std::string, int> items;       // label -> pool index
    struct State {
        std::vector<std::string> list;
        int top;
    };
    std::vector<State> states;
    int p = 0;                              // the state of age 10
    int editno = 0;

    void token(const std::string &t)
    {
        if (t[0] == '-') {
            lay_figure_node *n = nodes.at(t.substr(1));
            ASSERT_TRUE(l_cvalfelem(n)) << t;
            l_delfiglist(n);
            return;
        }
        std::string label = t.substr(3), name = label;
        size_t eq = label.find('=');
        if (eq != std::string::npos) {
            name = label.substr(eq + 1);
            label = label.substr(0, eq);
        }
        int idx;
        switch (t[1]) {
        case 'X': idx = lf_drill(); break;
        case 'P': idx = lf_poly(1); break;
        case 'O': idx = lf_poly(LAY_POLY_OUTLINE); break;
        case 'I': idx = lf_intref(); break;
        default: idx = lf_nref(name.c_str()); break;
        }
        lay_figure_node *n = lf_place(idx);
        ASSERT_NE(n, nullptr);
        nodes[label] = n;
        labels[n] = label;
        items[label] = idx;
    }

    void run(const std::string &tokens)
    {
        std::istringstream in(tokens);
        std::string t;
        while (in >> t)
            token(t);
    }

    std::vector<std::string> list() const
    {
        std::vector<std::string> v;
        for (lay_figure_node *n = figlist; n; n = n->next)
            v.push_back(labels.at(n));
        return v;
    }

    // The starting element: made permanent like a loaded one.
    void load(const std::string &tokens)
    {
        run(tokens);
        li_resetstate();
        states.assign(1, State{list(), cp.toplayer});
        p = 0;
    }

    // A new edit continues from the state shown now; the states after it
    // (undone) and those older than age 0 are forgotten.
    void edit(const std::string &tokens)
    {
        if (p > LAY_MAXAGE) {
            states.erase(states.begin(), states.begin() + (p - LAY_MAXAGE));
            p = LAY_MAXAGE;
        }
        int cur = p - (LAY_MAXAGE - fsaveage);
        p = cur < 0 ? 0 : cur;
        states.resize(p + 1);
        l_savestate();
        run(tokens);
        cp.toplayer = ++editno;
        l_updstate();
        states.push_back(State{list(), cp.toplayer});
        p++;
    }

    const State &at(int age) const
    {
        int i = p - (LAY_MAXAGE - age);
        return states[i < 0 ? 0 : i];
    }

    // Everything that can be seen now agrees with the recorded states.
    void check() const
    {
        lf_checkstructure();
        lf_checkorder();
        const State &now = at(fsaveage), &before = at(flastage);
        ASSERT_EQ(list(), now.list) << "age " << fsaveage;
        ASSERT_EQ(cp.toplayer, now.top);
        ASSERT_EQ(lpcptr->toplayer, before.top);
        ASSERT_EQ(chgplanage, fsaveage);
        std::set<std::string> in(now.list.begin(), now.list.end());
        std::set<std::string> inbefore(before.list.begin(), before.list.end());
        for (lay_figure_node *n = figlold; n; n = n->hnext) {
            const std::string &l = labels.at(n);
            ASSERT_EQ(l_cvalfelem(n) != 0, in.count(l) != 0) << l;
            ASSERT_EQ(l_pvalfelem(n) != 0, inbefore.count(l) != 0) << l;
        }
    }

    // Every live pool entry is the item of exactly one node of the history,
    // which owns its only count; the history keeps no node that no age can
    // see, but for one made and deleted in the current step.
    void checkowners() const
    {
        int nodes = 0;
        for (lay_figure_node *n = figlold; n; n = n->hnext, nodes++) {
            ASSERT_TRUE(n->insage < n->delage
                        || (n->insage == LAY_MAXAGE && n->delage == LAY_MAXAGE))
                << labels.at(n) << " ages " << int(n->insage) << " " << int(n->delage);
            ASSERT_FALSE(lf_isfree(n->poolidx));
            ASSERT_EQ(pooll[n->poolidx]->refs, 1) << labels.at(n);
        }
        ASSERT_EQ(lf_liveentries(), nodes);
    }

    bool inhistory(const std::string &label) const
    {
        for (lay_figure_node *n = figlold; n; n = n->hnext)
            if (labels.at(n) == label)
                return true;
        return false;
    }
};

using LayFigure = LayModel;

TEST_F(LayFigure, InsertionFollowsTheOrderRules)
{
    const struct {
        const char *tokens;
        const char *order;
    } cases[] = {
        {"+N:b +N:a", "a b"},
        {"+N:a +N:b +N:a2=a", "a a2 b"},
        {"+N:a +N:a2=a +N:a3=a", "a a3 a2"},
        {"+O:o1 +O:o2", "o2 o1"},
        {"+N:a +X:x +I:i1", "i1 a x"},
        {"+I:i1 +I:i2 +I:i3", "i1 i3 i2"},
        {"+O:o1 +I:i1 +O:o2 +I:i2", "o2 o1 i1 i2"},
        {"+O:o1 +X:x +I:i", "o1 i x"},
        {"+X:x1 +N:b +O:o1 +P:p +N:a +I:i1 +X:x2", "o1 i1 a b x1 p x2"},
        {"+N:a +N:b -a +N:a2=a +N:c -b +N:b2=b", "a2 b2 c"},
        {"+O:o1 +I:i1 -o1 +I:i2 +O:o2", "o2 i1 i2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tokens);
        l_initlay();
        Editor ed;
        ed.run(c.tokens);
        std::ostringstream got;
        for (const std::string &l : ed.list())
            got << (got.tellp() ? " " : "") << l;
        EXPECT_EQ(got.str(), c.order);
        lf_checkstructure();
        lf_checkorder();
    }
}

TEST_F(LayFigure, NamedReferenceSearchReportsPlaceAndMatch)
{
    Editor ed;
    ed.run("+O:o +I:i +N:b +N:d +X:x");
    lay_figure_node *after;
    EXPECT_EQ(l_nrefsearch("a", &after), 0);
    EXPECT_EQ(after, ed.nodes["i"]);
    EXPECT_EQ(l_nrefsearch("b", &after), 1);
    EXPECT_EQ(after, ed.nodes["b"]);
    EXPECT_EQ(l_nrefsearch("c", &after), 0);
    EXPECT_EQ(after, ed.nodes["b"]);
    EXPECT_EQ(l_nrefsearch("z", &after), 0);
    EXPECT_EQ(after, ed.nodes["d"]);
    EXPECT_EQ(l_ireffirst(), ed.nodes["i"]);
    EXPECT_TRUE(li_borderexists());

    l_initlay();
    Editor e2;
    e2.run("+X:x +O:o1 +O:o2");
    EXPECT_EQ(l_nrefsearch("a", &after), 0);
    EXPECT_EQ(after, e2.nodes["o1"]);
    EXPECT_EQ(l_ireffirst(), e2.nodes["o1"]);
    l_delfiglist(e2.nodes["o2"]);
    l_delfiglist(e2.nodes["o1"]);
    EXPECT_EQ(l_nrefsearch("a", &after), 0);
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(l_ireffirst(), nullptr);
    EXPECT_FALSE(li_borderexists());
}

// Twelve edits, more than the history keeps, with every kind of item; then
// undo to the oldest age and one further, redo to the newest and one
// further, and a new edit after two undos.
TEST_F(LayFigure, TwelveEditsUndoRedoAndANewBranch)
{
    Editor ed;
    ed.load("+X:p1 +N:m +O:o0");
    const char *edits[12] = {
        "+X:x1 +N:b",
        "+O:o1 -x1",
        "+N:a +I:i1",
        "+X:x2 -b -p1",
        "+N:a2=a +O:o2",
        "-o1 +X:x3 +X:tmp -tmp",
        "+I:i2 -a",
        "+N:c -x2",
        "+X:x4 +N:b2=b",
        "-i1 +I:i3 -m",
        "-x3 +N:a3=a",
        "+O:o3 -c",
    };
    std::vector<std::vector<std::string>> snap{ed.list()};
    for (const char *e : edits) {
        SCOPED_TRACE(e);
        ed.edit(e);
        snap.push_back(ed.list());
        ed.check();
        ed.checkowners();
    }
    // The first two edits have fallen off: x1 (deleted in the second) is gone
    // with its pool entry, b (deleted in the fourth) is still history.
    EXPECT_FALSE(ed.inhistory("x1"));
    EXPECT_FALSE(ed.inhistory("tmp"));
    EXPECT_TRUE(ed.inhistory("b"));

    for (int age = LAY_MAXAGE - 1; age >= 0; age--) {
        l_reststate();
        ASSERT_EQ(fsaveage, age);
        ed.check();
    }
    std::vector<std::string> oldest = ed.list();
    EXPECT_EQ(oldest, snap[2]);
    l_reststate();              // nothing older: the state stays
    EXPECT_EQ(fsaveage, 0);
    EXPECT_EQ(flastage, 0);
    EXPECT_EQ(ed.list(), oldest);
    ed.check();

    for (int age = 1; age <= LAY_MAXAGE; age++) {
        l_redostate();
        ASSERT_EQ(fsaveage, age);
        ed.check();
    }
    l_redostate();              // nothing newer: the state stays
    EXPECT_EQ(fsaveage, LAY_MAXAGE);
    EXPECT_EQ(flastage, LAY_MAXAGE);
    EXPECT_EQ(ed.list(), snap[12]);
    ed.check();

    // Two undos and a new edit: what the two undone edits created is
    // dropped, what they deleted lives on.
    l_reststate();
    l_reststate();
    ed.edit("+X:x5 -a2");
    ed.check();
    ed.checkowners();
    EXPECT_FALSE(ed.inhistory("a3"));
    EXPECT_FALSE(ed.inhistory("o3"));
    for (const char *l : {"x3", "c"}) {
        EXPECT_TRUE(l_cvalfelem(ed.nodes[l])) << l;
        EXPECT_EQ(ed.nodes[l]->delage, LAY_NEVER) << l;
    }
    std::vector<std::string> now = ed.list();
    l_redostate();              // the redo steps are gone
    EXPECT_EQ(fsaveage, LAY_MAXAGE);
    EXPECT_EQ(ed.list(), now);
    l_reststate();
    ed.check();
    EXPECT_EQ(ed.list(), snap[10]);
}

TEST_F(LayFigure, ResetMakesTheCurrentStatePermanent)
{
    Editor ed;
    ed.load("+X:a +X:b");
    ed.edit("-a +X:c");
    ed.edit("+X:d");
    l_reststate();
    li_resetstate();
    EXPECT_EQ(lastnewfigelem, nullptr);
    EXPECT_FALSE(ed.inhistory("a"));
    EXPECT_FALSE(ed.inhistory("d"));
    for (lay_figure_node *n = figlold; n; n = n->hnext)
        EXPECT_TRUE(l_permfelem(n)) << ed.labels[n];
    ed.states.assign(1, Editor::State{ed.list(), cp.toplayer});
    ed.p = 0;
    ed.check();
    ed.checkowners();
    for (int i = 0; i <= LAY_MAXAGE; i++)
        EXPECT_EQ(oldchgpl[i].toplayer, cp.toplayer);
}

TEST_F(LayFigure, RemovedNodeIsSeenByNoAge)
{
    Editor ed;
    ed.load("+X:a +X:b");
    ed.edit("+X:c");
    l_invrelfelem(ed.nodes["a"]);
    l_invrelfelem(ed.nodes["c"]);
    EXPECT_EQ(ed.list(), (std::vector<std::string>{"b"}));
    l_reststate();
    EXPECT_EQ(ed.list(), (std::vector<std::string>{"b"}));
    l_savestate();
    EXPECT_FALSE(ed.inhistory("a"));
    EXPECT_FALSE(ed.inhistory("c"));
    EXPECT_TRUE(lf_isfree(ed.items["a"]));
}

TEST_F(LayFigure, NewWorkspaceAndElementState)
{
    li_initwsbound(100, 60, 102);
    EXPECT_EQ(cp.wslx, -50);
    EXPECT_EQ(cp.wsly, -30);
    EXPECT_EQ(cp.wsux, 50);
    EXPECT_EQ(cp.wsuy, 30);
    li_initwsbound(100, 60, 100);
    EXPECT_EQ(cp.wslx, 0);
    EXPECT_EQ(cp.wsuy, 60);
    EXPECT_EQ(cp.wsox, 0);

    planclass = 101;
    cp.toplayer = 4;
    cp.powlaynet[3] = 7;
    powlevel[3] = 2;
    li_initstate();
    EXPECT_EQ(planclass, -1);
    EXPECT_EQ(cp.toplayer, 1);
    EXPECT_EQ(cp.powlaynet[3], -1);
    EXPECT_EQ(powlevel[3], LAY_NOTSET);
    EXPECT_EQ(cp.wsux, 0);
    EXPECT_EQ(lpcptr, &oldchgpl[LAY_MAXAGE]);
}

// Random edits, undos, redos and resets against the recorded states; the
// order rules, the list structure and the ownership of every pool entry are
// checked after each operation.
TEST_F(LayFigure, AgreesWithRecordedStatesUnderRandomOperations)
{
    std::mt19937 rng(8101);
    Editor ed;
    ed.load("+X:s0 +N:s1=k");
    int serial = 0;
    const char *kinds = "XPOIN";
    const char *names[] = {"a", "b", "c", "k", "m"};
    for (int op = 0; op < 10000; op++) {
        int r = rng() % 100;
        if (r < 50) {
            std::string tokens;
            int n = 1 + rng() % 3;
            std::vector<std::string> valid = ed.list();
            for (int k = 0; k < n; k++) {
                if (!valid.empty() && rng() % 2) {
                    size_t j = rng() % valid.size();
                    tokens += " -" + valid[j];
                    valid.erase(valid.begin() + j);
                } else {
                    std::string label = "r";
                    label += std::to_string(serial++);
                    char kind = kinds[rng() % 5];
                    tokens += std::string(" +") + kind + ":" + label;
                    if (kind == 'N')
                        tokens += std::string("=") + names[rng() % 5];
                }
            }
            ed.edit(tokens);
        } else if (r < 70) {
            l_reststate();
        } else if (r < 90) {
            l_redostate();
        } else if (r < 98) {
            // A run of undos or redos, often up to either end.
            int n = 1 + rng() % 12;
            bool undo = rng() % 2;
            for (int k = 0; k < n; k++)
                undo ? (void)l_reststate() : (void)l_redostate();
        } else {
            li_resetstate();
            ed.states.assign(1, Editor::State{ed.list(), cp.toplayer});
            ed.p = 0;
        }
        SCOPED_TRACE(op);
        ed.check();
        ed.checkowners();
        if (HasFatalFailure())
            return;
    }
}
