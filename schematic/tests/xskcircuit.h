// The records of a design file that say what a drawn circuit is, in a form
// two runs can be compared by: the plan netlist (class 901) of a plan and
// the part name lists (class 850) of parts, one line each with the values
// in stream order ("901 plan: 3 1 'clk' 15 0 ...", strings quoted). The
// lines match those of an expected dump, so a circuit built another way
// can be held against the same expected records. Net numbers and automatic
// net names follow the order of the edits, so a netlist is compared in its
// electrical form: each net as its pins and its names. The items of a
// loaded plan are written one a line in figure list order.
#ifndef SCHEMATIC_TESTS_XSKCIRCUIT_H
#define SCHEMATIC_TESTS_XSKCIRCUIT_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "schematic/capelem.h"
#include "schematic/capkern.h"
#include "schematic/caprec.h"
#include "testsupport/plannet.h"

// The line of element (class, name): "<class> <name>: <values>".
inline std::string recordline(const char *file, int cls, const std::string &name)
{
    std::string s = std::to_string(cls) + " " + name + ":";
    for (const std::string &x : elemvalues(file, cls, name.c_str()))
        s += " " + x;
    return s + "\n";
}

// The 901 and 850 lines of a dump, in its order.
inline std::vector<std::string> recordlines(const std::string &dump)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p < dump.size()) {
        size_t e = dump.find('\n', p);
        if (e == std::string::npos)
            e = dump.size();
        std::string line = dump.substr(p, e - p);
        if (line.compare(0, 4, "901 ") == 0 || line.compare(0, 4, "850 ") == 0)
            out.push_back(line + "\n");
        p = e + 1;
    }
    return out;
}

// The item lines of a dump (those before its records), sorted.
inline std::vector<std::string> sorteditems(const std::string &dump)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p < dump.size()) {
        size_t e = dump.find('\n', p);
        if (e == std::string::npos)
            e = dump.size();
        std::string line = dump.substr(p, e - p);
        if (line.compare(0, 4, "901 ") == 0 || line.compare(0, 4, "850 ") == 0)
            break;
        out.push_back(line);
        p = e + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The records of file that the 901 and 850 lines of the expected dump
// name, written as the dump writes them.
inline std::string savedrecords(const char *file, const std::string &expected)
{
    std::string s;
    for (const std::string &line : recordlines(expected)) {
        size_t colon = line.find(':');
        int cls = atoi(line.c_str());
        s += recordline(file, cls, line.substr(4, colon - 4));
    }
    return s;
}

// The values of a record line, strings still quoted.
inline std::vector<std::string> linevalues(const std::string &line)
{
    std::vector<std::string> v;
    size_t p = line.find(':');
    p = p == std::string::npos ? line.size() : p + 1;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\n'))
            p++;
        if (p >= line.size())
            break;
        size_t e = line[p] == '\'' ? line.find('\'', p + 1) + 1 : line.find_first_of(" \n", p);
        if (e == 0 || e == std::string::npos)
            e = line.size();
        v.push_back(line.substr(p, e - p));
        p = e;
    }
    return v;
}

// The items of the loaded element in figure list order: placements with
// their element, place (0.1 mm) and angle; lines with their segments (bus
// segments marked "b") and taps; the junction reference.
inline std::string circuititems()
{
    std::string s;
    char b[200];
    for (schematic::cap_figure_node *n = schematic::figlist; n; n = n->next) {
        if (n->poolidx < 0 || !schematic::pooll[n->poolidx]->data)
            continue;
        const schematic::cap_pool_entry *e = schematic::pooll[n->poolidx];
        if (e->type == schematic::CAP_PT_CON) {
            auto *c = static_cast<const schematic::cap_connection *>(e->data);
            snprintf(b, sizeof b, "%c %d", c->vertical ? 'V' : 'H', c->coord);
            s += b;
            for (int i = 0; i < c->sn; i++) {
                snprintf(b, sizeof b, " %d-%d%s", c->seg[i].from, c->seg[i].to,
                         c->seg[i].busflag ? "b" : "");
                s += b;
            }
            for (int t = e->ref; t >= 0 && schematic::pooll[t]->type == schematic::CAP_PT_BUSTAP;
                 t = schematic::pooll[t]->next) {
                auto *tap =
                    static_cast<const schematic::cap_bustap *>(schematic::pooll[t]->data);
                snprintf(b, sizeof b, " tap %s@%d", tap->name, tap->pos);
                s += b;
            }
        } else if (e->type == schematic::CAP_PT_NREF) {
            auto *r = static_cast<const schematic::cap_nref *>(e->data);
            int m = schematic::c_getrefmac(n->poolidx);
            const char *mac =
                m >= 0 ? static_cast<const schematic::cap_macro *>(schematic::pooll[m]->data)->name
                       : "?";
            snprintf(b, sizeof b, "P %s %s %ld %ld %d", r->name, mac, lround(r->x / CAP_DSU01),
                     lround(r->y / CAP_DSU01), (int)lround(r->angle * 180 / M_PI));
            s += b;
        } else if (e->type == schematic::CAP_PT_IREF) {
            auto *mac = static_cast<const schematic::cap_macro *>(schematic::pooll[e->ref]->data);
            snprintf(b, sizeof b, "J %s", mac->name);
            s += b;
        } else {
            snprintf(b, sizeof b, "%d", e->type);
            s += b;
        }
        s += "\n";
    }
    return s;
}

#endif
