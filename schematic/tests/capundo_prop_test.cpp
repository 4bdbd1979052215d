// Undo and redo by ages against a plain model that keeps a copy of the whole
// figure list (and of the header) for every age: random edit sequences of up
// to twelve steps, each a saved state followed by insertions of every kind
// and deletions, mixed with undos and redos; the model check runs after
// every step.
#include "schematic/tests/capfix.h"

#include <map>
#include <random>

namespace {

using UndoProp = CapTest;

// The plain model: the figure list and header of every age 0..10, as the
// ring of header copies describes them.
struct Plain {
    struct State {
        std::vector<int> list;  // labels in figure list order
        double xu;
    };
    State ring[CAP_MAXAGE + 1];
    int cur = CAP_MAXAGE;

    void reset(const State &s)
    {
        for (auto &r : ring)
            r = s;
        cur = CAP_MAXAGE;
    }
    // A new step: the state left becomes age 9, older ones move with it.
    void save()
    {
        State old[CAP_MAXAGE + 1];
        for (int i = 0; i <= CAP_MAXAGE; i++)
            old[i] = ring[i];
        int d = cur - (CAP_MAXAGE - 1);
        for (int i = 0; i < CAP_MAXAGE; i++) {
            int j = i + d;
            ring[i] = old[j < 0 ? 0 : j > CAP_MAXAGE ? CAP_MAXAGE : j];
        }
        ring[CAP_MAXAGE] = ring[CAP_MAXAGE - 1];
        cur = CAP_MAXAGE;
    }
    void undo() { cur = cur > 0 ? cur - 1 : 0; }
    void redo() { cur = cur < CAP_MAXAGE ? cur + 1 : CAP_MAXAGE; }
};

struct Edits {
    std::mt19937 rng;
    std::map<const cap_figure_node *, int> labels;
    int nextlabel = 0;

    explicit Edits(unsigned seed) : rng(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    Plain::State state() const
    {
        Plain::State s;
        for (cap_figure_node *n = figlist; n; n = n->next)
            s.list.push_back(labels.at(n));
        s.xu = cp.xu;
        return s;
    }

    int item()
    {
        static const char *names[] = {"a", "b", "c", "clk", "d"};
        int border = figlist && figlist->poolidx >= 0 &&
                     pooll[figlist->poolidx]->type == CAP_PT_POLY;
        switch (pick(border ? 6 : 7)) {
        // A macro that nothing holds goes at the next purge: each is looked
        // up (or made again) right before its placement holds it.
        case 0: return ci_newnref(getmacidx(DDB_CL_SYMBOL, "sym"), names[pick(5)], 0, 0, 0, 0, 0, 0, 0);
        case 1: return ci_newnref(getmacidx(DDB_CL_LABEL, "lab"), names[pick(5)], 0, 0, 0, 0, 0, 0, 0);
        case 2: return ci_newiref(getmacidx(DDB_CL_MARKER, "junc"), 0);
        case 3: return ci_newnpat("n??");
        case 4:
        case 5: return ci_newtext("t", 0, 0, 0, 1, 0, 0, 0, -1);
        default: {
            const lay_poly_point pts[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
            return ci_newpoly(0, CAP_POLY_BORDER, pts, 3);
        }
        }
    }

    void edit()
    {
        int n = 0;
        for (cap_figure_node *f = figlist; f; f = f->next)
            n++;
        if (n > 0 && pick(3) == 0) {
            cap_figure_node *f = figlist;
            for (int k = pick(n); k > 0; k--)
                f = f->next;
            c_delfiglist(f);
        } else {
            cap_figure_node *f = cf_place(item());
            ASSERT_NE(f, nullptr);
            labels[f] = nextlabel++;
        }
    }
};

TEST_F(UndoProp, AgesAgreeWithCopiesOfTheWholeList)
{
    int seeds = cf_seeds(150);
    for (int seed = 1; seed <= seeds; seed++) {
        SCOPED_TRACE(seed);
        Edits r(seed);
        Plain plain;
        for (int k = r.pick(6); k > 0; k--)
            r.edit();
        ci_resetstate();
        plain.reset(r.state());
        int steps = 0, maxsteps = 1 + r.pick(12);
        while (steps < maxsteps) {
            switch (r.pick(4)) {
            case 0:
                c_reststate();
                plain.undo();
                break;
            case 1:
                c_redostate();
                plain.redo();
                break;
            default:
                c_savestate();
                plain.save();
                for (int k = 1 + r.pick(3); k > 0; k--) {
                    r.edit();
                    CF_CHECK();
                }
                cp.xu = 1000.0 + seed * 100 + steps;
                c_updstate();
                plain.ring[plain.cur] = r.state();
                steps++;
                break;
            }
            CF_CHECK();
            ASSERT_EQ(fsaveage, plain.cur);
            ASSERT_EQ(r.state().list, plain.ring[plain.cur].list) << "at age " << fsaveage;
            ASSERT_EQ(cp.xu, plain.ring[plain.cur].xu);
        }
        // Walking the whole history back and forth again.
        for (int k = 0; k < 2 * (CAP_MAXAGE + 1); k++) {
            if (k <= CAP_MAXAGE) {
                c_reststate();
                plain.undo();
            } else {
                c_redostate();
                plain.redo();
            }
            CF_CHECK();
            ASSERT_EQ(r.state().list, plain.ring[plain.cur].list) << "at age " << fsaveage;
            ASSERT_EQ(cp.xu, plain.ring[plain.cur].xu);
        }
        delplanbuf();
        planclass = DDB_CL_PLAN;
    }
}

} // namespace
