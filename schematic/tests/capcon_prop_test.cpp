// The connection store against a plain model: per grid line the covered
// intervals (sorted, disjoint, not touching) and the explicit junction
// points that divide them into segments. Random insertions, deletions with
// and without join, undos and redos on a small grid where wires meet all
// the time; the model keeps a copy of every line for every age, and the
// model check runs after every step.
#include "schematic/tests/capfix.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "schematic/capcon.h"

namespace {

using ConProp = CapTest;

// A cut lies strictly inside an interval, never on its end. Cover 1-5 with a cut at 3 stands for
// the segments 1-3 and 3-5.
struct PLine {
    std::vector<std::pair<int, int>> cover;     // ascending, apart
    std::set<int> cuts;                         // junctions inside the cover

    bool inside(int p) const
    {
        for (const auto &c : cover)
            if (c.first < p && p < c.second)
                return true;
        return false;
    }
    bool isend(int p) const
    {
        for (const auto &c : cover)
            if (c.first == p || c.second == p)
                return true;
        return cuts.count(p) > 0;
    }
    // Works because the set yields the cuts in ascending order: each one closes the piece begun at
    // from, and the interval's end closes the last.
    std::vector<std::pair<int, int>> segments() const
    {
        std::vector<std::pair<int, int>> v;
        for (const auto &c : cover) {
            int from = c.first;
            for (int p : cuts)
                if (c.first < p && p < c.second) {
                    v.push_back({from, p});
                    from = p;
                }
            v.push_back({from, c.second});
        }
        return v;
    }
};

using Key = std::pair<int, int>;        // (vertical, coordinate)

struct Plain {
    std::map<Key, PLine> lines;

    // Looks a line up without creating it, unlike the subscript used by insert and remove.
    PLine *find(int vertical, int coord)
    {
        auto it = lines.find({vertical, coord});
        return it == lines.end() ? nullptr : &it->second;
    }
    // The perpendicular line at p has a segment end at coordinate coord.
    bool perpend(int vertical, int p, int coord)
    {
        PLine *q = find(!vertical, p);
        return q && q->isend(coord);
    }

    void insert(int vertical, int coord, int a, int b)
    {
        // An end of the new wire that lands inside a perpendicular line divides that line; a mere
        // crossing does not. With V3 covering 0-6, inserting H2 from 3 to 5 cuts V3 at 2. This
        // must come before the new line's own cuts are worked out, as perpend looks at these
        // junctions.
        for (int e : {a, b}) {
            PLine *q = find(!vertical, e);
            if (q && q->inside(coord) && !q->cuts.count(coord))
                q->cuts.insert(coord);
        }
        PLine &l = lines[{vertical, coord}];
        // Points where the merged line may be divided: its old junctions and ends, and the ends of
        // the new wire.
        std::set<int> cand = l.cuts;
        for (const auto &c : l.cover) {
            cand.insert(c.first);
            cand.insert(c.second);
        }
        cand.insert(a);
        cand.insert(b);
        std::vector<std::pair<int, int>> cover;
        int lo = a, hi = b;
        // Touching intervals merge too: 1-3 and 3-5 become 1-5. One pass is enough, because the
        // old intervals are sorted and apart, so a grown lo cannot reach one already passed over.
        for (const auto &c : l.cover) {
            if (c.second < lo || c.first > hi)
                cover.push_back(c);
            else {
                lo = std::min(lo, c.first);
                hi = std::max(hi, c.second);
            }
        }
        cover.push_back({lo, hi});
        std::sort(cover.begin(), cover.end());
        l.cover = cover;
        l.cuts.clear();
        // A candidate stays a junction only if a perpendicular line has a segment end there;
        // otherwise the two pieces become one segment.
        for (int p : cand)
            if (l.inside(p) && perpend(vertical, p, coord))
                l.cuts.insert(p);
    }

    void remove(int vertical, int coord, int from, int to, bool join)
    {
        PLine &l = lines[{vertical, coord}];
        // Notes whether the line goes on beyond each end of the deleted segment. This has to be
        // read before the cuts are erased below.
        bool lowcont = l.cuts.count(from), upcont = l.cuts.count(to);
        std::vector<std::pair<int, int>> cover;
        for (const auto &c : l.cover) {
            if (c.second < from || c.first > to) {
                cover.push_back(c);
                continue;
            }
            if (c.first < from)
                cover.push_back({c.first, from});
            if (to < c.second)
                cover.push_back({to, c.second});
        }
        l.cover = cover;
        // What was a junction is now at most the end of a remaining piece, and ends are not kept
        // as cuts.
        l.cuts.erase(from);
        l.cuts.erase(to);
        // This destroys what l refers to, so nothing after it may use l.
        if (cover.empty())
            lines.erase({vertical, coord});
        if (!join)
            return;
        // With join, a perpendicular line closes up where the deleted segment ended, unless the
        // rest of this line still ends there and holds the junction.
        for (auto e : {std::make_pair(from, lowcont), std::make_pair(to, upcont)}) {
            PLine *q = find(!vertical, e.first);
            if (q && !e.second)
                q->cuts.erase(coord);
        }
    }

    // Horizontal lines first, then vertical, by ascending coordinate, for example "H2:0-3,3-5
    // V3:1-6".
    std::string text() const
    {
        std::string out;
        for (int vertical = 0; vertical <= 1; vertical++)
            for (const auto &e : lines) {
                if (e.first.first != vertical)
                    continue;
                std::string s = (vertical ? "V" : "H") + std::to_string(e.first.second) + ":";
                auto segs = e.second.segments();
                for (size_t i = 0; i < segs.size(); i++)
                    s += (i ? "," : "") + std::to_string(segs[i].first) + "-" +
                         std::to_string(segs[i].second);
                out += (out.empty() ? "" : " ") + s;
            }
        return out;
    }
};

// The current lines of the store in the model's notation.
std::string storetext()
{
    // The map puts the lines into the model's order, whatever their order in the figure list.
    std::map<Key, std::string> m;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
        std::string s = (c->vertical ? "V" : "H") + std::to_string(c->coord) + ":";
        for (int i = 0; i < c->sn; i++)
            s += (i ? "," : "") + std::to_string(c->seg[i].from) + "-" +
                 std::to_string(c->seg[i].to);
        m[{c->vertical, c->coord}] = s;
    }
    std::string out;
    for (const auto &e : m)
        out += (out.empty() ? "" : " ") + e.second;
    return out;
}

TEST_F(ConProp, AgreesWithIntervalsAndJunctionsUnderEditsAndUndo)
{
    const int grid = 7;
    int seeds = cf_seeds(120);
    for (int seed = 1; seed <= seeds; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        // One model per undo age, the newest at CAP_MAXAGE; cur follows the store's fsaveage.
        Plain ring[CAP_MAXAGE + 1];
        int cur = CAP_MAXAGE;
        ci_resetstate();
        for (int op = 0; op < 60; op++) {
            // Of ten values, 0 is undo, 1 redo, 2 to 6 insert and 7 to 9 delete; with no line to
            // delete, these insert as well.
            int what = pick(10);
            if (what == 0) {
                c_reststate();
                cur = cur > 0 ? cur - 1 : 0;
            } else if (what == 1) {
                c_redostate();
                cur = cur < CAP_MAXAGE ? cur + 1 : CAP_MAXAGE;
            } else {
                c_savestate();
                Plain old[CAP_MAXAGE + 1];
                for (int i = 0; i <= CAP_MAXAGE; i++)
                    old[i] = ring[i];
                // Moves the current state to CAP_MAXAGE - 1 and drops the newer ones, which ends
                // any redo. After two undos index i takes old[i - 1], and the clamp repeats the
                // oldest state at the bottom.
                for (int i = 0; i < CAP_MAXAGE; i++)
                    ring[i] = old[std::clamp(i + cur - (CAP_MAXAGE - 1), 0, CAP_MAXAGE)];
                // The edit changes the copy at the top; the one below remains as the state to undo
                // to.
                ring[CAP_MAXAGE] = ring[CAP_MAXAGE - 1];
                cur = CAP_MAXAGE;
                Plain &p = ring[cur];
                int nlines = 0;
                for (cap_figure_node *n = figlist; n; n = n->next)
                    nlines++;
                if (nlines > 0 && what >= 7) {
                    cap_figure_node *n = figlist;
                    for (int k = pick(nlines); k > 0; k--)
                        n = n->next;
                    const cap_connection *c =
                        static_cast<cap_connection *>(pooll[n->poolidx]->data);
                    int i = pick(c->sn), join = pick(3) != 0;
                    SCOPED_TRACE(testing::Message() << "delete " << c->vertical << " " << c->coord
                                                    << ":" << i << " join " << join);
                    // The model goes first, since c points into the store and its segments change
                    // with c_delconseg.
                    p.remove(c->vertical, c->coord, c->seg[i].from, c->seg[i].to, join);
                    ASSERT_EQ(c_delconseg(n, i, join, nullptr, nullptr), 0);
                } else {
                    int vertical = pick(2), coord = pick(grid), a = pick(grid), b = pick(grid);
                    if (a > b)
                        std::swap(a, b);
                    SCOPED_TRACE(testing::Message() << "insert " << vertical << " " << coord
                                                    << ":" << a << "-" << b);
                    if (a < b)
                        p.insert(vertical, coord, a, b);
                    // A wire of no length succeeds without giving a node, yet the state saved
                    // before it still counts as an age.
                    cap_figure_node *n;
                    ASSERT_EQ(ci_insdcseg(vertical, coord, a, b, 0, &n, nullptr, nullptr), 0);
                    EXPECT_EQ(n == nullptr, a == b);
                }
            }
            CF_CHECK();
            ASSERT_EQ(fsaveage, cur);
            ASSERT_EQ(storetext(), ring[cur].text()) << "after op " << op;
        }
        delplanbuf();
        planclass = DDB_CL_PLAN;
    }
}

} // namespace
