// Connectivity against an independent reference: after every step of random
// edits with undo and redo on generated plans, the levels are the classes
// of a union-find over the wire segments and the markers (segment ends that
// meet, on one line or at a corner or junction of two, and segment ends
// inside a marker's contact area, decided by GEOS), the contact marks of
// every segment end and the open-wire flags follow from the same geometry,
// and the nets follow the rules on that partition: a level carries the
// names of its labels and the member names of its bus taps, an electrical
// net (levels sharing a label name, a bus member, or equal members of buses
// of one net) shares one number and carries one automatic name exactly
// when no label names it. KVB_SEEDS sets the number of runs.
#include "schematic/tests/capfile.h"

#include <geos_c.h>

#include <map>
#include <random>
#include <set>

#include "schematic/capattr.h"
#include "schematic/capscan.h"
#include "testsupport/plangen/plangen.h"

namespace {

using NetProp = CapTest;

struct Uf {
    std::vector<int> p;
    int add()
    {
        p.push_back(static_cast<int>(p.size()));
        return static_cast<int>(p.size()) - 1;
    }
    int find(int x) { return p[x] == x ? x : p[x] = find(p[x]); }
    bool join(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return false;
        p[a] = b;
        return true;
    }
};

struct Seg {
    int *level;
    cap_connection *line;
    int idx;
};

struct Marker {
    int *level;
    int tag;
    std::string label;          // name of the label it belongs to
    int *bus;                   // the bus segment of a tap's marker
};

struct Area {
    int *level;
    GEOSGeometry *g;
};

// Everything a scan of the current items hands out.
struct Ref {
    GEOSContextHandle_t h;
    std::vector<Seg> segs;
    std::vector<Marker> marks;
    std::vector<Area> areas;
    cap_figure_node *node;
    std::string label;
    int labeldepth;

    ~Ref()
    {
        for (Area &a : areas)
            GEOSGeom_destroy_r(h, a.g);
    }
};

int refmac(void *ctx, cap_macro *m, int, int, const char *name, int *pin, int *bus)
{
    Ref *r = static_cast<Ref *>(ctx);
    if (m->elclass == DDB_CL_LABEL && name) {
        r->label = name;
        r->labeldepth = rstkcnt;
    }
    if (pin && m->elclass == DDB_CL_MARKER) {
        std::string label = name && std::string(name) == "#" && rstkcnt > r->labeldepth
                                ? r->label : "";
        r->marks.push_back({pin, c_mactagpinflag(), label, bus});
    }
    return 2;
}

int refcon(void *ctx, cap_connection *line, int idx, int joint, double, double, double, double,
           int, int, int *level)
{
    Ref *r = static_cast<Ref *>(ctx);
    if (!joint && level && pooll[r->node->poolidx]->data == line)
        r->segs.push_back({level, line, idx});
    return 0;
}

int refpoly(void *ctx, cap_polygon *p, lay_poly_point *pts, int, int *level, int, int)
{
    Ref *r = static_cast<Ref *>(ctx);
    if (!level || p->ptype != CAP_POLY_CONTACT || p->pn < 3)
        return 0;
    GEOSCoordSequence *s = GEOSCoordSeq_create_r(r->h, p->pn + 1, 2);
    for (int i = 0; i <= p->pn; i++) {
        GEOSCoordSeq_setX_r(r->h, s, i, pts[i % p->pn].x);
        GEOSCoordSeq_setY_r(r->h, s, i, pts[i % p->pn].y);
    }
    GEOSGeometry *ring = GEOSGeom_createLinearRing_r(r->h, s);
    r->areas.push_back({level, GEOSGeom_createPolygon_r(r->h, ring, nullptr, 0)});
    return 0;
}

void segend(const Seg &s, int upper, int *x, int *y)
{
    const cap_connection *c = s.line;
    int pos = upper ? c->seg[s.idx].to : c->seg[s.idx].from;
    *x = c->vertical ? c->coord : pos;
    *y = c->vertical ? pos : c->coord;
}

std::string netname(int i)
{
    return i >= 0 && i < netcnt ? netlist[i]->name : "?";
}

// The reference check of the whole model; failures are reported at the
// caller's step.
void check(GEOSContextHandle_t h)
{
    Ref r;
    r.h = h;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        r.node = n;
        r.label.clear();
        r.labeldepth = 0;
        ASSERT_EQ(c_scanflist(n, 0, 0, 0, 0, refmac, refcon, refpoly, nullptr, &r), 0);
    }
    std::map<int *, int> id;
    Uf uf;
    for (const Seg &s : r.segs)
        id[s.level] = uf.add();
    for (const Marker &m : r.marks)
        id[m.level] = uf.add();
    std::set<int *> tags;
    for (const Marker &m : r.marks)
        if (m.tag)
            tags.insert(m.level);
    // Expected contact marks of every segment end.
    std::map<std::pair<int *, int>, int> marks;
    std::map<std::pair<int, int>, std::vector<std::pair<const Seg *, int>>> at;
    // A contact area holding both ends of a segment marks the lower one.
    for (const Seg &s : r.segs) {
        GEOSGeometry *pt[2];
        for (int u = 0; u < 2; u++) {
            int x, y;
            segend(s, u, &x, &y);
            at[{x, y}].push_back({&s, u});
            marks[{s.level, u}] = 0;
            pt[u] = GEOSGeom_createPointFromXY_r(h, x * CL_D, y * CL_D);
        }
        for (const Area &a : r.areas) {
            if (tags.count(a.level))
                continue;
            int u = GEOSCovers_r(h, a.g, pt[0]) == 1 ? 0 : GEOSCovers_r(h, a.g, pt[1]) == 1 ? 1 : -1;
            if (u < 0)
                continue;
            uf.join(id[s.level], id[a.level]);
            marks[{s.level, u}] |= CAP_END_CONTACT;
        }
        GEOSGeom_destroy_r(h, pt[0]);
        GEOSGeom_destroy_r(h, pt[1]);
    }
    for (auto &e : at) {
        auto &v = e.second;
        for (size_t i = 0; i < v.size(); i++)
            for (size_t j = i + 1; j < v.size(); j++) {
                const Seg *a = v[i].first, *b = v[j].first;
                bool sameline = a->line == b->line;
                // Ends meet: on one line the end of one segment and the
                // start of the next; else a corner or junction.
                if (sameline && !(v[i].second != v[j].second && abs(a->idx - b->idx) == 1))
                    continue;
                uf.join(id[a->level], id[b->level]);
                marks[{a->level, v[i].second}] |= CAP_END_JOINED;
                marks[{b->level, v[j].second}] |= CAP_END_JOINED;
            }
    }
    // The partition: model levels and reference classes map one to one.
    std::map<int, int> toclass, tolevel;
    for (auto &e : id) {
        int lev = *e.first, cls = uf.find(e.second);
        ASSERT_GE(lev, 0) << "a point without a level";
        ASSERT_LT(lev, levcnt);
        ASSERT_NE(levlist[lev], nullptr);
        auto a = toclass.insert({lev, cls});
        auto b = tolevel.insert({cls, lev});
        ASSERT_EQ(a.first->second, cls) << "level " << lev << " holds two classes";
        ASSERT_EQ(b.first->second, lev) << "a class in two levels";
    }
    ASSERT_EQ(static_cast<int>(toclass.size()), levcnt) << "levels without points";
    for (const Seg &s : r.segs) {
        const cap_segment &g = s.line->seg[s.idx];
        int lm = marks[{s.level, 0}], um = marks[{s.level, 1}];
        ASSERT_EQ(g.lflags, lm) << "lower end of a segment";
        ASSERT_EQ(g.uflags, um) << "upper end of a segment";
    }
    // Per level: buses, open wires, label names and bus members.
    std::vector<int> bus(levcnt, 0), err(levcnt, 0);
    std::vector<std::set<std::string>> labels(levcnt);
    std::vector<std::set<std::pair<int, std::string>>> members(levcnt);
    for (const Seg &s : r.segs) {
        const cap_segment &g = s.line->seg[s.idx];
        bus[*s.level] |= g.busflag;
        err[*s.level] |= (g.lflags == 0 || g.uflags == 0) && g.lflags != CAP_END_CONTACT &&
                         g.uflags != CAP_END_CONTACT;
    }
    for (const Marker &m : r.marks)
        if (m.bus && !m.label.empty())
            bus[*m.bus] = 1;
    for (const Marker &m : r.marks) {
        if (m.label.empty())
            continue;
        if (m.bus)
            members[*m.level].insert({levlist[*m.bus]->idnum, m.label});
        else
            labels[*m.level].insert(m.label);
    }
    for (int l = 0; l < levcnt; l++) {
        SCOPED_TRACE("level " + std::to_string(l));
        const cap_level *v = levlist[l];
        EXPECT_EQ(v->busflag, bus[l]);
        EXPECT_EQ(v->errflag, bus[l] ? 0 : err[l]);
        std::set<std::string> plan;
        std::set<std::pair<int, std::string>> mem;
        int autos = 0;
        for (int k = 0; k < v->cnn; k++) {
            int e = v->nets[k];
            if (e < 0)
                continue;
            if (netlist[e]->busid >= 0)
                mem.insert({netlist[e]->busid, netlist[e]->name});
            else if (netlist[e]->intnum >= 0)
                autos++;
            else
                plan.insert(netlist[e]->name);
            EXPECT_EQ(netlist[e]->number, ci_levtreenum(l)) << netname(e);
        }
        EXPECT_EQ(plan, labels[l]);
        EXPECT_EQ(mem, members[l]);
        EXPECT_LE(autos, 1);
        if (!labels[l].empty()) {
            EXPECT_EQ(autos, 0);
        }
    }
    // Electrical nets: levels joined by a shared label, a shared member net
    // or equal members of buses of one electrical net.
    Uf el;
    for (int l = 0; l < levcnt; l++)
        el.add();
    bool again = true;
    while (again) {
        again = false;
        std::map<std::string, int> byname;
        std::map<std::pair<int, std::string>, int> bymember;
        std::map<int, int> idlev;
        for (int l = 0; l < levcnt; l++)
            idlev[levlist[l]->idnum] = l;
        for (int l = 0; l < levcnt; l++) {
            for (const std::string &n : labels[l]) {
                auto it = byname.insert({n, l});
                again |= el.join(l, it.first->second);
            }
            for (const auto &m : members[l]) {
                // A member by the electrical net of its bus.
                std::pair<int, std::string> key{el.find(idlev[m.first]), m.second};
                auto it = bymember.insert({key, l});
                again |= el.join(l, it.first->second);
            }
        }
    }
    std::map<int, int> numof, autosof, namedof;
    for (int l = 0; l < levcnt; l++) {
        int num = ci_levtreenum(l), e = el.find(l);
        ASSERT_GE(num, 0) << "level " << l << " without a net";
        auto a = numof.insert({e, num});
        EXPECT_EQ(a.first->second, num) << "one electrical net, two numbers";
        for (int k = 0; k < levlist[l]->cnn; k++) {
            int n = levlist[l]->nets[k];
            if (n >= 0 && netlist[n]->intnum >= 0)
                autosof[e]++;
        }
        namedof[e] |= !labels[l].empty();
    }
    std::set<int> numbers;
    for (auto &e : numof) {
        EXPECT_TRUE(numbers.insert(e.second).second) << "two electrical nets share a number";
        EXPECT_EQ(autosof[e.first], namedof[e.first] ? 0 : 1) << "automatic names";
    }
    // Bus numbers of the members.
    for (int i = 0; i < netcnt; i++) {
        if (netlist[i]->busid < 0)
            continue;
        int l = 0;
        while (l < levcnt && levlist[l]->idnum != netlist[i]->busid)
            l++;
        ASSERT_LT(l, levcnt) << "member of a bus that is gone";
        EXPECT_EQ(netlist[i]->busnet, ci_levtreenum(l));
    }
}

// Points where wires may go: pins, segment ends, and a grid.
std::vector<std::pair<int, int>> anchors()
{
    std::vector<std::pair<int, int>> v;
    for (cap_figure_node *n = figlist; n; n = n->next) {
        const cap_pool_entry *e = pooll[n->poolidx];
        if (e->type == CAP_PT_CON) {
            const cap_connection *c = static_cast<cap_connection *>(e->data);
            for (int i = 0; i < c->sn; i++)
                for (int pos : {c->seg[i].from, c->seg[i].to})
                    v.push_back({c->vertical ? c->coord : pos, c->vertical ? pos : c->coord});
        } else if (e->type == CAP_PT_NREF) {
            const cap_nref *r = static_cast<cap_nref *>(e->data);
            int x = static_cast<int>(floor(r->x * CAP_01DSU + 0.5));
            int y = static_cast<int>(floor(r->y * CAP_01DSU + 0.5));
            for (int dy : {0, 40, 80})
                v.push_back({x, y + dy});
        }
    }
    return v;
}

int findmacro(const char *name)
{
    for (int i = 0; i < pooln; i++)
        if (pooll[i]->type == CAP_PT_MACRO && pooll[i]->data &&
            strcmp(static_cast<cap_macro *>(pooll[i]->data)->name, name) == 0)
            return i;
    return -1;
}

TEST_F(NetProp, LevelsAndNetsFollowTheGeometryUnderEditsAndUndo)
{
    TestDir dir;
    std::string file = dir.file("p.ddb");
    ASSERT_EQ(pg_writelib(file.c_str()), 0);
    struct Geos {
        GEOSContextHandle_t h = GEOS_init_r();
        ~Geos() { GEOS_finish_r(h); }
    } geos;
    GEOSContextHandle_t h = geos.h;
    int seeds = cf_seeds(4);
    for (int seed = 1; seed <= seeds; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        pg_params p;
        pg_defaults(&p);
        p.seed = seed;
        p.symbols = 6 + seed % 7;
        p.subblock = seed % 2;
        ASSERT_EQ(pg_build(&p, file.c_str(), nullptr), 0);
        check(h);
        if (HasFatalFailure() || HasFailure())
            break;
        std::mt19937 g(seed);
        int steps = 60, undone = 0;
        for (int step = 0; step < steps; step++) {
            SCOPED_TRACE("step " + std::to_string(step));
            int op = static_cast<int>(g() % 12);
            if (op == 0 && fsaveage > 0) {
                c_reststate();
                undone++;
            } else if (op == 1 && undone > 0) {
                c_redostate();
                undone--;
            } else {
                c_savestate();
                undone = 0;
                std::vector<std::pair<int, int>> a = anchors();
                auto pick = [&] { return a[g() % a.size()]; };
                if (op <= 6) {
                    // A wire from an anchor, along x or y, to another anchor
                    // on that line or some way off.
                    std::pair<int, int> s = pick();
                    std::pair<int, int> e = s;
                    int vertical = g() % 2;
                    std::vector<std::pair<int, int>> same;
                    for (auto &q : a)
                        if (q != s && (vertical ? q.first == s.first : q.second == s.second))
                            same.push_back(q);
                    if (!same.empty() && g() % 2)
                        e = same[g() % same.size()];
                    else if (vertical)
                        e.second += static_cast<int>(g() % 400) - 200;
                    else
                        e.first += static_cast<int>(g() % 400) - 200;
                    cl_wire(s.first, s.second, e.first, e.second);
                } else if (op <= 8) {
                    std::vector<cap_figure_node *> lines;
                    for (cap_figure_node *n = figlist; n; n = n->next)
                        if (pooll[n->poolidx]->type == CAP_PT_CON)
                            lines.push_back(n);
                    if (!lines.empty()) {
                        cap_figure_node *n = lines[g() % lines.size()];
                        int sn = static_cast<cap_connection *>(pooll[n->poolidx]->data)->sn;
                        ASSERT_EQ(c_delconseg(n, static_cast<int>(g() % sn), g() % 2, nullptr,
                                              nullptr),
                                  0);
                    }
                } else if (op == 9) {
                    std::pair<int, int> s = pick();
                    int m = findmacro("standard");
                    if (m < 0)
                        m = c_loadmacro(file.c_str(), DDB_CL_LABEL, "standard", 0);
                    ASSERT_GE(m, 0);
                    std::string name = "n" + std::to_string(g() % 9);
                    cl_place(m, name.c_str(), s.first, s.second);
                } else {
                    std::vector<cap_figure_node *> items;
                    for (cap_figure_node *n = figlist; n; n = n->next)
                        if (pooll[n->poolidx]->type == CAP_PT_NREF)
                            items.push_back(n);
                    if (!items.empty())
                        c_delfiglist(items[g() % items.size()]);
                }
            }
            ASSERT_GE(c_setupflist(), 0);
            CF_CHECK();
            check(h);
            if (HasFatalFailure() || HasFailure())
                break;
        }
        delplanbuf();
        if (HasFatalFailure() || HasFailure())
            break;
        planclass = DDB_CL_PLAN;
    }
}

} // namespace
