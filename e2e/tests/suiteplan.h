// The drawing of the suite run's circuit (kit_parts) on a plan of sheet A3,
// in millimetres from the plan's lower left corner, every point on the
// 1 mm grid and every pin on the 2 mm grid:
//   - the parts in one row, each placed at its symbol's origin;
//   - below them one horizontal trunk wire per net; every pin leaves its
//     symbol by a short stub to a column of its own and runs down the
//     column to its net's trunk, so wires of different nets only cross and
//     never touch (checked by plan_geometryok);
//   - the bus "dbus" left of the trunks: the bus lines d0 and d1 each join
//     two groups of pins (those of a1 and a2, and the others), every group
//     through its own bus tap, whose connection point ends the group's
//     trunk;
//   - the labels vcc, gnd, in and out at the right ends of their trunks,
//     the label dbus at the bus's lower end.
// The symbols' pin places are those the kit's program kitsym.ul draws.
// plan_wireprogram writes the User Language program that draws the wires
// (pin stubs, columns and trunks); the bus, its taps and the labels are
// drawn through the editor's menus.
#ifndef E2E_TESTS_SUITEPLAN_H
#define E2E_TESTS_SUITEPLAN_H

#include <stdio.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/tests/suitekit.h"

struct PlanPt {
    int x, y;   // mm
    bool operator==(const PlanPt &o) const { return x == o.x && y == o.y; }
};

struct PlanPin {
    const char *name;
    PlanPt at;   // from the symbol's origin
};

// The pins of the kit's symbols as kitsym.ul draws them.
inline const std::vector<PlanPin> &plan_sympins(const std::string &symbol)
{
    static const std::map<std::string, std::vector<PlanPin>> pins = {
        {"nand", {{"a", {0, 10}}, {"b", {0, 4}}, {"y", {14, 6}}}},
        {"res", {{"1", {0, 4}}, {"2", {14, 4}}}},
        {"con4", {{"1", {0, 22}}, {"2", {0, 16}}, {"3", {0, 10}}, {"4", {0, 4}}}},
    };
    static const std::vector<PlanPin> none;
    auto it = pins.find(symbol);
    return it == pins.end() ? none : it->second;
}

// A wire as a polyline of its corners; `key` names the group of pins it
// connects (the net, or for a bus line the net and its group).
struct PlanWire {
    std::string key;
    std::vector<PlanPt> pts;
};

struct PlanPart {
    std::string name, symbol;
    PlanPt at;
};

struct PlanLabel {
    std::string net;
    PlanPt at;
};

struct PlanTap {
    std::string name;   // the bus line
    std::string key;    // the group it joins to the bus
    int y;              // on the bus
};

struct PlanDrawing {
    std::vector<PlanPart> parts;
    std::vector<PlanWire> wires;
    std::vector<PlanLabel> labels;
    std::string busname = "dbus";
    int busx = 20, busy1 = 52, busy2 = 150;
    std::vector<PlanTap> taps;
    int tapstub = 4;    // from the bus to a tap's connection point
};

// The group of a pin on net `net`: bus lines are split into the pins of a1
// and a2 and the others.
inline std::string plan_key(const std::string &part, const std::string &net)
{
    if (net != "d0" && net != "d1")
        return net;
    return net + (part == "a1" || part == "a2" ? "A" : "B");
}

inline PlanDrawing plan_drawing()
{
    PlanDrawing d;
    const char *order[] = {"j1", "r1", "r2", "a1", "a2", "a3", "a4", "a5", "r3", "a6", "r4"};
    const char *keys[] = {"d0A", "d1A", "d0B", "d1B", "vcc", "gnd", "in", "out", "n1", "n2", "n3"};
    const std::set<std::string> labelled = {"vcc", "gnd", "in", "out"};
    std::map<std::string, int> trunky;
    for (int k = 0; k < 11; k++)
        trunky[keys[k]] = 60 + 8 * k;
    std::map<std::string, std::vector<int>> cols;
    int i = 0;
    for (const char *name : order) {
        const KitPart *p = nullptr;
        for (const KitPart &q : kit_parts())
            if (name == std::string(q.name))
                p = &q;
        if (!p)
            continue;
        PlanPt at = {44 + 32 * i++, 200};
        d.parts.push_back({p->name, p->entry, at});
        // Left pins from the lowest: the higher a pin, the farther its column.
        std::vector<PlanPin> left, right;
        for (const PlanPin &pin : plan_sympins(p->entry))
            (pin.at.x == 0 ? left : right).push_back(pin);
        std::sort(left.begin(), left.end(),
                  [](const PlanPin &a, const PlanPin &b) { return a.at.y < b.at.y; });
        auto net = [&](const char *pin) {
            for (const auto &pn : p->pins)
                if (std::string(pn.first) == pin)
                    return std::string(pn.second);
            return std::string();
        };
        auto route = [&](const PlanPin &pin, int col) {
            std::string key = plan_key(p->name, net(pin.name));
            PlanPt from = {at.x + pin.at.x, at.y + pin.at.y};
            d.wires.push_back({key, {from, {col, from.y}, {col, trunky[key]}}});
            cols[key].push_back(col);
        };
        for (size_t k = 0; k < left.size(); k++)
            route(left[k], at.x - 2 * static_cast<int>(k + 1));
        for (const PlanPin &pin : right)
            route(pin, at.x + pin.at.x + 2);
    }
    for (const char *key : keys) {
        const auto &c = cols[key];
        if (c.empty())
            continue;
        int y = trunky[key];
        bool bus = key[0] == 'd';
        int x1 = bus ? d.busx + d.tapstub : *std::min_element(c.begin(), c.end());
        int x2 = *std::max_element(c.begin(), c.end()) + (labelled.count(key) ? 5 : 0);
        d.wires.insert(d.wires.begin(), PlanWire{key, {{x1, y}, {x2, y}}});
        if (bus)
            d.taps.push_back({std::string(key, 2), key, y});
        if (labelled.count(key))
            d.labels.push_back({key, {x2, y}});
    }
    return d;
}

// Whether the wires of different groups stay apart: no end of a segment,
// pin, label or tap point lies on a segment of another group, no two
// segments of different groups overlap along a line, and nothing but the
// taps' stubs comes near the bus. The first conflict in `why`.
inline bool plan_geometryok(const PlanDrawing &d, std::string *why)
{
    struct Seg {
        std::string key;
        PlanPt a, b;
    };
    std::vector<Seg> segs;
    for (const PlanWire &w : d.wires)
        for (size_t i = 1; i < w.pts.size(); i++)
            segs.push_back({w.key, w.pts[i - 1], w.pts[i]});
    auto on = [](const Seg &s, PlanPt q) {
        return std::min(s.a.x, s.b.x) <= q.x && q.x <= std::max(s.a.x, s.b.x) &&
               std::min(s.a.y, s.b.y) <= q.y && q.y <= std::max(s.a.y, s.b.y) &&
               (s.a.x == s.b.x ? q.x == s.a.x : q.y == s.a.y);
    };
    std::vector<std::pair<std::string, PlanPt>> points;
    for (const Seg &s : segs) {
        points.push_back({s.key, s.a});
        points.push_back({s.key, s.b});
    }
    for (const PlanLabel &l : d.labels)
        points.push_back({l.net, l.at});
    for (const PlanTap &t : d.taps)
        points.push_back({t.key, {d.busx + d.tapstub, t.y}});
    for (const auto &p : points)
        for (const Seg &s : segs)
            if (s.key != p.first && on(s, p.second)) {
                *why = p.first + " at " + std::to_string(p.second.x) + "," +
                       std::to_string(p.second.y) + " on a wire of " + s.key;
                return false;
            }
    for (const Seg &s : segs)
        for (const Seg &t : segs) {
            if (s.key == t.key)
                continue;
            bool sv = s.a.x == s.b.x, tv = t.a.x == t.b.x;
            if (sv == tv && (sv ? s.a.x == t.a.x : s.a.y == t.a.y) &&
                (on(s, t.a) || on(s, t.b) || on(t, s.a) || on(t, s.b))) {
                *why = s.key + " overlaps " + t.key;
                return false;
            }
        }
    for (const Seg &s : segs)
        if (std::min(s.a.x, s.b.x) <= d.busx + 1) {
            *why = "a wire of " + s.key + " at the bus";
            return false;
        }
    return true;
}

// The User Language program that draws the wires with xsk_storecon and
// writes "kitwires.txt": "wires|ok", or the first wire refused and why.
inline std::string plan_wireprogram(const PlanDrawing &d)
{
    std::string s =
        "// The wires of the suite run's plan, corner by corner (metres).\n"
        "int fails = 0;\n"
        "string failed = \"\";\n"
        "\n"
        "wire(double xs[], double ys[], int n, string what)\n"
        "{\n"
        "    int i, r;\n"
        "    xsk_clearpoints();\n"
        "    for (i = 0; i < n; i++)\n"
        "        xsk_storepoint(xs[i], ys[i], 0);\n"
        "    r = xsk_storecon();\n"
        "    if (r != 0 && fails == 0) {\n"
        "        sprintf(failed, \"%s %d\", what, r);\n"
        "        fails = 1;\n"
        "    }\n"
        "}\n"
        "\n"
        "main()\n"
        "{\n"
        "    double xs[], ys[];\n"
        "    int fh;\n";
    char b[160];
    for (const PlanWire &w : d.wires) {
        for (size_t i = 0; i < w.pts.size(); i++) {
            snprintf(b, sizeof b, "    xs[%zu] = %.3f; ys[%zu] = %.3f;\n", i,
                     w.pts[i].x / 1000.0, i, w.pts[i].y / 1000.0);
            s += b;
        }
        snprintf(b, sizeof b, "    wire(xs, ys, %zu, \"%s %d,%d\");\n", w.pts.size(), w.key.c_str(),
                 w.pts[0].x, w.pts[0].y);
        s += b;
    }
    s += "    fh = fopen(\"kitwires.txt\", 1);\n"
         "    if (fails)\n"
         "        fprintf(fh, \"wires|%s\\n\", failed);\n"
         "    else\n"
         "        fprintf(fh, \"wires|ok\\n\");\n"
         "    fclose(fh);\n"
         "}\n";
    return s;
}

// The nets of a plan netlist's electrical form (netlistform) as their pin
// sets ("part.pin"), each with its names (every automatic name as "@").
inline std::map<std::set<std::string>, std::set<std::string>> plan_nets(const std::string &form)
{
    std::map<std::set<std::string>, std::set<std::string>> nets;
    size_t p = 0;
    while (p < form.size()) {
        size_t e = form.find('\n', p);
        if (e == std::string::npos)
            e = form.size();
        std::string line = form.substr(p, e - p);
        p = e + 1;
        if (line.compare(0, 4, "net ") != 0)
            continue;
        std::set<std::string> pins, names;
        bool named = false;
        size_t q = 4;
        while (q < line.size()) {
            size_t f = line.find(' ', q);
            if (f == std::string::npos)
                f = line.size();
            std::string w = line.substr(q, f - q);
            q = f + 1;
            if (w == "named")
                named = true;
            else if (!w.empty())
                (named ? names : pins).insert(w);
        }
        if (!pins.empty())
            nets[pins].insert(names.begin(), names.end());
    }
    return nets;
}

// The circuit's nets as pin sets.
inline std::map<std::string, std::set<std::string>> kit_netpins()
{
    std::map<std::string, std::set<std::string>> nets;
    for (const KitPart &p : kit_parts())
        for (const auto &pin : p.pins)
            nets[pin.second].insert(std::string(p.name) + "." + pin.first);
    return nets;
}

#endif
