// The plan netlist (class 901) and part name lists (class 850) of a design
// file as a test reads them: the values of an element in stream order
// (strings quoted), and a netlist in its electrical form, each net as its
// pins and its names, so two netlists whose net numbers and automatic net
// names follow different orders of edits compare equal.
#ifndef TESTSUPPORT_PLANNET_H
#define TESTSUPPORT_PLANNET_H

#include <stdlib.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fileacc.h"

// The values of element (class, name) of file in stream order, strings
// quoted; empty when the file or the element is missing.
inline std::vector<std::string> elemvalues(const char *file, int cls, const char *name)
{
    std::vector<std::string> v;
    ddb_handle h = f_open(file, 0);
    if (h < 0)
        return v;
    if (f_search(h, cls, name) != 0) {
        f_close(h);
        return v;
    }
    for (;;) {
        int t = f_gettype(h);
        char buf[64];
        int i;
        if (t == F_TYPEINT && f_loadint(h, &i) == 0)
            v.push_back(std::to_string(i));
        else if (t == F_TYPESTR && f_loadstr(h, buf, 40) == 0)
            v.push_back("'" + std::string(buf) + "'");
        else
            break;
    }
    f_end(h);
    f_close(h);
    return v;
}

// The electrical form of plan netlist values: a line per part with its
// symbol, per virtual tag symbol, and per net (in sorted order) its pins
// ("part.pin") and names (every automatic name as "@"); "<bad netlist>"
// when the records do not parse.
inline std::string netlistform(const std::vector<std::string> &v)
{
    size_t i = 0;
    auto num = [&](int *out) {
        if (i >= v.size() || v[i][0] == '\'')
            return false;
        *out = atoi(v[i++].c_str());
        return true;
    };
    auto str = [&](std::string *out) {
        if (i >= v.size() || v[i][0] != '\'' || v[i].size() < 2)
            return false;
        *out = v[i].substr(1, v[i].size() - 2);
        i++;
        return true;
    };
    std::map<int, std::multiset<std::string>> names, pins;
    std::set<std::string> parts;
    int code, x, y;
    std::string s, t, u;
    const std::string bad = "<bad netlist>\n";
    if (!num(&code) || code != 3)
        return bad;
    while (num(&code) && code != 0) {
        if (code == 1) {
            if (!str(&s) || !num(&x) || !num(&y))
                return bad;
            names[x].insert(s[0] == '@' ? "@" : s);
        } else if (code == 2) {
            int n;
            if (!str(&s) || !str(&t) || !num(&n))
                return bad;
            parts.insert("part " + s + " " + t);
            while (num(&x) && x == 3)
                if (!str(&t) || !str(&u))
                    return bad;
            for (int k = 0; k < n; k++) {
                if (!str(&t) || !num(&x) || !num(&y))
                    return bad;
                pins[x].insert(s + "." + t);
            }
        } else if (code == 4 || code == 5) {
            if (!str(&s) || (code == 4 && !num(&x)))
                return bad;
            parts.insert((code == 5 ? "virtual " : "block ") + s);
        } else {
            return bad;
        }
    }
    if (code != 0 || i != v.size())
        return bad;
    std::multiset<std::string> nets;
    for (auto &n : names)
        pins[n.first];
    for (auto &p : pins) {
        std::string line = "net";
        for (auto &pin : p.second)
            line += " " + pin;
        line += " named";
        for (auto &name : names[p.first])
            line += " " + name;
        nets.insert(line);
    }
    std::string out;
    for (auto &p : parts)
        out += p + "\n";
    for (auto &n : nets)
        out += n + "\n";
    return out;
}

#endif
