// Hand-built boards for the airline tests: nets, parts whose pins sit on a
// padstack, traces, vias and polygons placed as figure nodes, with their
// level slots and nets set by hand (no connectivity update runs), and an
// independent minimum spanning tree to compare the airlines with.
#ifndef LAYOUT_TESTS_AIRFIX_H
#define LAYOUT_TESTS_AIRFIX_H

#include <math.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "layout/layair.h"
#include "layout/laylevel.h"
#include "layout/tests/netfix.h"
#include "layout/tests/scanfix.h"

class AirModel : public NetModel {
protected:
    int ps = -1;                // the padstack every pin and via uses

    void SetUp() override
    {
        NetModel::SetUp();
        mc_initmincon();
        ps = sf_mac(102, "ps");
    }
    void TearDown() override
    {
        mc_initmincon();
        NetModel::TearDown();
    }
};

struct AfPin {
    std::string name;
    float x, y;                 // relative to the part
    int net;                    // tree number, -1 none
    int level;                  // slot value
};

// n new levels (numbers levin .. levin + n - 1).
inline void af_levels(int n)
{
    for (int i = 0; i < n; i++)
        ASSERT_GE(getnewlevel(), 0);
}

// Puts `idx` into the figure list with these slot values and net number.
inline lay_figure_node *af_node(int idx, const std::vector<int> &levels, int netnum)
{
    lay_figure_node *n = lf_place(idx);
    int cnt = static_cast<int>(levels.size());
    n->levcnt = cnt;
    n->levels = cnt > 1 ? static_cast<int *>(m_malloc(sizeof(int) * cnt)) : &n->inlevel;
    for (int i = 0; i < cnt; i++)
        n->levels[i] = levels[i];
    n->netnum = netnum;
    return n;
}

// A part `name` (call in name order) placed at (px, py) whose pins (given in
// name order) are padstack references; the netlist part has the same pins.
inline lay_figure_node *af_part(int ps, const std::string &name, const std::vector<AfPin> &pins,
                                float px = 0, float py = 0)
{
    std::string mname = "m_" + name;
    int mac = sf_mac(101, mname.c_str());
    int last = mac;
    std::vector<NfPin> np;
    std::vector<int> levels;
    for (const AfPin &p : pins) {
        lf_chain(&last, sf_nref(p.name.c_str(), ps, p.x, p.y));
        np.push_back(NfPin{p.name.c_str(), p.net});
        levels.push_back(p.level);
    }
    nf_part(name.c_str(), mname.c_str(), np);
    EXPECT_EQ(l_setconpinpool(cpartn - 1), 0);
    return af_node(sf_nref(name.c_str(), mac, px, py), levels, -2);
}

// One single-pin part per point: "u000", "u001", ... at (x, y), pin "1".
struct AfPt {
    float x, y;
    int level;
};
inline void af_pins(int ps, int net, const std::vector<AfPt> &pts, int first = 0)
{
    char name[16];
    for (size_t i = 0; i < pts.size(); i++) {
        snprintf(name, sizeof name, "u%03d", static_cast<int>(first + i));
        af_part(ps, name, {{"1", 0, 0, net, pts[i].level}}, pts[i].x, pts[i].y);
    }
}

inline lay_figure_node *af_trace(int net, int level, std::initializer_list<sf_pt> pts)
{
    return af_node(sf_path(1, 1.0f, pts, net), {level}, net);
}

inline lay_figure_node *af_via(int ps, int net, int level, float x, float y)
{
    return af_node(sf_uref(ps, x, y, 0, 0, 0, net), {level}, net);
}

inline lay_figure_node *af_poly(int layer, int ptype, int net, int level,
                                std::initializer_list<sf_pt> pts)
{
    return af_node(sf_poly(layer, ptype, pts, net), {level}, net);
}

// One airline as its two ends.
struct AfLine {
    float x1, y1, x2, y2;
    bool operator==(const AfLine &o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

inline std::ostream &operator<<(std::ostream &os, const AfLine &l)
{
    return os << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")";
}

// The airlines of net `tree` (index), newest first.
inline std::vector<AfLine> af_lines(int tree)
{
    std::vector<AfLine> v;
    for (int a = ctreel[tree]->airline; a >= 0; a = pooll[a]->next) {
        const lay_path_rec *r = static_cast<lay_path_rec *>(pooll[a]->data);
        v.push_back(AfLine{r->points[0].x, r->points[0].y, r->points[1].x, r->points[1].y});
    }
    return v;
}

// Metric of mode 1..8 between two points.
inline double af_metric(int mode, double x1, double y1, double x2, double y2)
{
    double ax = fabs(x2 - x1), ay = fabs(y2 - y1);
    switch ((mode - 1) % 4) {
    case 0:
        return 10 * ax + ay;
    case 1:
        return ax + 10 * ay;
    case 2:
        return ax + ay;
    default:
        return ax * ax + ay * ay;
    }
}

inline double af_weight(int mode, const std::vector<AfLine> &lines)
{
    double w = 0;
    for (const AfLine &l : lines)
        w += af_metric(mode, l.x1, l.y1, l.x2, l.y2);
    return w;
}

// A connection point of the reference computation.
struct AfNode {
    double x, y;
    int level;
};

// Kruskal over all pairs of the points, the points of one level joined
// beforehand: the weight of a minimum spanning tree over the levels, and the
// number of its edges through *edges.
inline double af_kruskal(int mode, const std::vector<AfNode> &pts, int *edges)
{
    size_t n = pts.size();
    std::vector<int> up(n);
    std::iota(up.begin(), up.end(), 0);
    auto find = [&](int a) {
        while (up[a] != a)
            a = up[a] = up[up[a]];
        return a;
    };
    struct E {
        double w;
        int a, b;
    };
    std::vector<E> es;
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++) {
            if (pts[i].level == pts[j].level)
                up[find(static_cast<int>(j))] = find(static_cast<int>(i));
            else
                es.push_back(E{af_metric(mode, pts[i].x, pts[i].y, pts[j].x, pts[j].y),
                               static_cast<int>(i), static_cast<int>(j)});
        }
    std::sort(es.begin(), es.end(), [](const E &a, const E &b) { return a.w < b.w; });
    double w = 0;
    *edges = 0;
    for (const E &e : es) {
        int a = find(e.a), b = find(e.b);
        if (a != b) {
            up[a] = b;
            w += e.w;
            ++*edges;
        }
    }
    return w;
}

#endif
