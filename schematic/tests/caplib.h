// Library elements of the connectivity and element tests, built in memory
// through the record constructors: the marker "pin" (a contact area square
// around its origin), the net label "lab" and the bus tap label "tap"
// (each a marker named "#"), and symbols with pins at given places. Wire
// coordinates are 0.1 mm; placements are put at the database units of
// such coordinates.
#ifndef SCHEMATIC_TESTS_CAPLIB_H
#define SCHEMATIC_TESTS_CAPLIB_H

#include <algorithm>
#include <string>
#include <vector>

#include "schematic/capcon.h"
#include "schematic/capnet.h"
#include "schematic/tests/capfix.h"

#define CL_D CAP_DSU01
#define CL_AREA 6.0f            // half side of the contact area, database units
#define CL_STUB 20              // length of the bus tap's stub, 0.1 mm

inline int cl_have(int elclass, const char *name);

// The marker "pin": a contact area square of 2 CL_AREA around (0, 0).
inline int cl_pin()
{
    const lay_poly_point sq[4] = {{-CL_AREA, -CL_AREA, 0}, {CL_AREA, -CL_AREA, 0},
                                  {CL_AREA, CL_AREA, 0}, {-CL_AREA, CL_AREA, 0}};
    if (cl_have(DDB_CL_MARKER, "pin") >= 0)
        return cl_have(DDB_CL_MARKER, "pin");
    return cf_macro(DDB_CL_MARKER, "pin", {ci_newpoly(0, CAP_POLY_CONTACT, sq, 4)}, -CL_AREA,
                    -CL_AREA, CL_AREA, CL_AREA);
}

// A macro that is read already (library macros are held only by their
// placements: a purge releases one that nothing places yet).
inline int cl_have(int elclass, const char *name)
{
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->type == CAP_PT_MACRO && pooll[i]->data) {
            const cap_macro *m = static_cast<cap_macro *>(pooll[i]->data);
            if (m->elclass == elclass && strcmp(m->name, name) == 0 && m->comp == CAP_MAC_READ)
                return i;
        }
    return -1;
}

// A label: the marker "#" at (0, 0), or for the tap label at the end of a
// stub of CL_STUB above it, and its name text.
inline int cl_label(const char *name = "lab", int stub = 0)
{
    if (cl_have(DDB_CL_LABEL, name) >= 0)
        return cl_have(DDB_CL_LABEL, name);
    int pin = cl_pin();
    return cf_macro(DDB_CL_LABEL, name,
                    {ci_newnref(pin, "#", 0, static_cast<float>(stub * CL_D), 0, 0, 0, 0, 0),
                     ci_newtext("$", 10, 10, 0, 1, 0, 0, 0, -1)},
                    -10, -10, 100, 100);
}

inline int cl_tap()
{
    return cl_label("tap", CL_STUB);
}

struct ClPin {
    const char *name;
    int x, y;                   // 0.1 mm from the symbol's origin
    int tagptyp;
};

// A symbol with pins of the marker "pin"; tagsym is its tag symbol mode.
inline int cl_symbol(const char *name, std::vector<ClPin> pins, int tagsym = 0)
{
    if (cl_have(DDB_CL_SYMBOL, name) >= 0)
        return cl_have(DDB_CL_SYMBOL, name);
    int pin = cl_pin();
    int m = getmacidx(DDB_CL_SYMBOL, name);
    int *link = &pooll[m]->next;
    for (const ClPin &p : pins) {
        int s = ci_newnref(pin, p.name, static_cast<float>(p.x * CL_D),
                           static_cast<float>(p.y * CL_D), 0, 0, 0, p.tagptyp, 0);
        *link = s;
        link = &pooll[s]->next;
    }
    cap_macro *h = static_cast<cap_macro *>(pooll[m]->data);
    h->mlx = h->mly = -20;
    h->mux = h->muy = 200;
    h->comp = CAP_MAC_READ;
    h->tagsym = static_cast<unsigned char>(tagsym);
    return m;
}

// A placement of mac named name at (x, y) in 0.1 mm.
inline cap_figure_node *cl_place(int mac, const char *name, int x, int y)
{
    return cf_place(ci_newnref(mac, name, static_cast<float>(x * CL_D),
                               static_cast<float>(y * CL_D), 0, 0, 0, 0, 0));
}

inline cap_figure_node *cl_wire(int x1, int y1, int x2, int y2)
{
    cap_figure_node *n = nullptr;
    EXPECT_EQ(c_insconseg(x1, y1, x2, y2, &n, nullptr, nullptr), 0);
    return n;
}

// A line put in as it is, without the connection store (no splits, no
// merges), as a loaded element may hold it.
inline cap_figure_node *cl_rawline(int vertical, int coord, std::vector<std::pair<int, int>> s,
                                   int busflag = 0)
{
    std::vector<cap_segment> segs;
    for (auto &p : s)
        segs.push_back(cap_segment{p.first, p.second, static_cast<unsigned char>(busflag), 0, 0, 0});
    return cf_place(ci_newcon(vertical, coord, segs.data(), static_cast<int>(segs.size())));
}

// Level of the segment of the line (vertical, coord) holding pos, -9 none.
inline int cl_seglev(int vertical, int coord, int pos)
{
    cap_figure_node *n = nullptr;
    for (cap_figure_node *f = figlist; f; f = f->next) {
        if (pooll[f->poolidx]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[f->poolidx]->data);
        if (c->vertical == (vertical != 0) && c->coord == coord)
            n = f;
    }
    if (!n)
        return -9;
    const cap_connection *c = static_cast<cap_connection *>(pooll[n->poolidx]->data);
    for (int i = 0; i < c->sn && i < n->levcount; i++)
        if (c->seg[i].from <= pos && pos <= c->seg[i].to)
            return n->levels[i];
    return -9;
}

inline const cap_segment *cl_seg(int vertical, int coord, int pos)
{
    for (cap_figure_node *f = figlist; f; f = f->next) {
        if (pooll[f->poolidx]->type != CAP_PT_CON)
            continue;
        const cap_connection *c = static_cast<cap_connection *>(pooll[f->poolidx]->data);
        if (c->vertical != (vertical != 0) || c->coord != coord)
            continue;
        for (int i = 0; i < c->sn; i++)
            if (c->seg[i].from <= pos && pos <= c->seg[i].to)
                return &c->seg[i];
    }
    return nullptr;
}

// The names of the nets of a level, "|"-separated, in net table order.
inline std::string cl_nets(int level)
{
    std::vector<std::string> v;
    if (level < 0 || level >= levcnt || !levlist[level])
        return "?";
    for (int k = 0; k < levlist[level]->cnn; k++)
        if (levlist[level]->nets[k] >= 0)
            v.push_back(netlist[levlist[level]->nets[k]]->name);
    std::sort(v.begin(), v.end());
    std::string s;
    for (const auto &n : v)
        s += (s.empty() ? "" : "|") + n;
    return s;
}

inline int cl_netnum(const char *name, int busid = -1)
{
    int i = c_findnet(name, busid);
    return i < 0 ? -9 : netlist[i]->number;
}

#endif
