// Reloads of the design file between the steps of the suite run, each read
// the way the suite's own programs read it:
//   - the plan netlist (class 901) and the packager information (class 201)
//     by their record streams;
//   - the physical netlist (class 200) through the layout model's netlist
//     reader, so that its nets and pins are what the layout programs see;
//   - a layout (class 100) loaded by the layout model with the netlist, scan
//     and rule hooks of the layout programs, then the model check, where its
//     netlist parts lie and the design rule check's counts.
// Each reader leaves the layout model empty again.
#ifndef E2E_TESTS_SUITECHECK_H
#define E2E_TESTS_SUITECHECK_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "layout/laycheck.h"
#include "layout/laydrc.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laylevel.h"
#include "layout/laynet.h"
#include "layout/layrule.h"
#include "layout/layscan.h"
#include "layout/laysize.h"

// Reads the next value as a string (false on another type or the end).
inline bool sc_str(ddb_handle h, std::string *s)
{
    if (f_gettype(h) != F_TYPESTR)
        return false;
    char b[256] = "";
    if (f_loadstr(h, b, 255) != 0)
        return false;
    *s = b;
    return true;
}

inline bool sc_int(ddb_handle h, int *v)
{
    return f_gettype(h) == F_TYPEINT && f_loadint(h, v) == 0;
}

// The plan netlist: every part's pins with their net numbers (-1 none), and
// the names under which each net number is written.
struct SuitePlan {
    std::map<std::string, std::map<std::string, int>> parts;
    std::map<int, std::set<std::string>> nets;
};

// Reads plan netlist `name`; false with `why` set when it is missing or not
// in the record format the schematic editor writes.
inline bool sc_readplan(const std::string &file, const char *name, SuitePlan *p, std::string *why)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0) {
        *why = "the design file does not open";
        return false;
    }
    bool ok = false;
    if (f_search(h, DDB_CL_PLANNET, name) != 0) {
        *why = "no plan netlist";
    } else {
        int v = 0, code = -1;
        ok = sc_int(h, &v) && v == 3;
        while (ok && sc_int(h, &code) && code != 0) {
            std::string s, t;
            int n = 0, z = 0;
            if (code == 1) {
                ok = sc_str(h, &s) && sc_int(h, &n) && sc_int(h, &z);
                p->nets[n].insert(s);
            } else if (code == 2) {
                int pins = 0;
                ok = sc_str(h, &s) && sc_str(h, &t) && sc_int(h, &pins);
                // The attribute list: records 3 until its 0.
                for (int a; ok && sc_int(h, &a) && a != 0;) {
                    std::string an, av;
                    ok = a == 3 && sc_str(h, &an) && sc_str(h, &av);
                }
                auto &pp = p->parts[s];
                for (int i = 0; ok && i < pins; i++) {
                    ok = sc_str(h, &t) && sc_int(h, &n);
                    pp[t] = n;
                    // The pin's attribute list: records 4 until its 0.
                    int a = 0;
                    while (ok && (ok = sc_int(h, &a)) && a != 0) {
                        std::string an, av;
                        ok = a == 4 && sc_str(h, &an) && sc_str(h, &av);
                    }
                }
            } else if (code == 4) {
                ok = sc_str(h, &s) && sc_int(h, &z);
            } else if (code == 5) {
                ok = sc_str(h, &s);
            } else {
                ok = false;
            }
        }
        ok = ok && code == 0;
        if (!ok)
            *why = "the plan netlist is damaged";
        f_end(h);
    }
    f_close(h);
    return ok;
}

// The packager information: each logical part's physical part and pin pairs
// (logical pin, physical pin), and each physical part's package.
struct SuiteAssign {
    std::string phys;
    std::map<std::string, std::string> pins;
};
struct SuitePack {
    std::map<std::string, SuiteAssign> parts;
    std::map<std::string, std::string> packages;
};

inline bool sc_readpack(const std::string &file, const char *name, SuitePack *p, std::string *why)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0) {
        *why = "the design file does not open";
        return false;
    }
    bool ok = false;
    if (f_search(h, DDB_CL_PACKINFO, name) != 0) {
        *why = "no packager information";
    } else {
        ok = true;
        int code = -1;
        while (ok && sc_int(h, &code) && code != 0) {
            std::string a, b, c, d;
            int n = 0, i1 = 0, i2 = 0;
            if (code == 1) {
                ok = sc_str(h, &a) && sc_str(h, &b) && sc_int(h, &n);
                SuiteAssign &s = p->parts[a];
                s.phys = b;
                for (int i = 0; ok && i < n; i++) {
                    ok = sc_str(h, &c) && sc_str(h, &d) && sc_int(h, &i1) && sc_int(h, &i2);
                    s.pins[c] = d;
                }
            } else if (code == 2) {
                ok = sc_str(h, &a) && sc_str(h, &b) && sc_int(h, &n);
                p->packages[a] = b;
            } else if (code == 3) {
                ok = sc_str(h, &a) && sc_str(h, &b) && sc_str(h, &c) && sc_str(h, &d);
            } else {
                ok = false;
            }
        }
        ok = ok && code == 0;
        if (!ok)
            *why = "the packager information is damaged";
        f_end(h);
    }
    f_close(h);
    return ok;
}

// The hooks with which the layout programs start their model.
inline void sc_hooks()
{
    l_hooks = lay_kern_hooks{};
    l_hooknet();
    l_hookscan();
    l_hookrules();
}

inline void sc_unhook()
{
    lr_delallerrmarks();
    delcon();
    l_initlay();
    l_hooks = lay_kern_hooks{};
}

// The physical netlist as the layout model reads it: each part's pins with
// the names of their nets ("" none).
struct SuitePhys {
    std::map<std::string, std::map<std::string, std::string>> parts;
};

inline bool sc_readphys(const std::string &file, const char *name, SuitePhys *p, std::string *why)
{
    sc_hooks();
    l_initlay();
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0) {
        *why = "the design file does not open";
        sc_unhook();
        return false;
    }
    bool ok = false;
    if (f_search(h, LAY_NETCLASS, name) != 0) {
        *why = "no physical netlist";
    } else {
        ok = readcon(h) == 0;
        if (!ok)
            *why = "the physical netlist does not read, status " + std::to_string(d_errstat);
        f_end(h);
    }
    f_close(h);
    for (int i = 0; ok && i < cpartn; i++) {
        auto &pp = p->parts[cpartl[i]->name];
        for (int k = 0; k < cpartl[i]->pinn; k++) {
            const lay_con_pin *pin = cpartl[i]->pins[k];
            int t = pin->netnum < 0 ? -1 : l_gettreeidx(pin->netnum);
            pp[pin->name] = t < 0 ? "" : ctreel[t]->name;
        }
    }
    sc_unhook();
    return ok;
}

// A layout loaded by the layout model.
struct SuiteBoard {
    int load = -1;                      // l_loadelem's result
    std::string model;                  // the model check's first fault, "" none
    bool outline = false;
    std::vector<std::string> parts;     // the netlist's parts
    std::vector<std::string> placed;    // netlist parts placed in the layout
    std::vector<std::string> outside;   // placed parts reaching out of the outline
    int viadefs = 0, traces = 0, vias = 0;     // top-level items
    int opens = -1, shorts = -1, violations = -1, unplaced = -1;
};

inline SuiteBoard sc_board(const std::string &file, const char *name)
{
    SuiteBoard b;
    sc_hooks();
    l_initlay();
    lr_initdrc();
    b.load = l_loadelem(file.c_str(), DDB_CL_LAYOUT, name, nullptr, 0, 0.0, 0.0);
    if (b.load < 0) {
        sc_unhook();
        return b;
    }
    if (li_checkmodel(LI_CHK_ASREAD, nullptr, 0) != 0)
        b.model = li_checkmsg;
    for (int i = 0; i < cpartn; i++)
        b.parts.push_back(cpartl[i]->name);
    // The outline's box, then every part reference and the copper items.
    double ol = 1e30, ob = 1e30, orr = -1e30, ot = -1e30;
    std::vector<std::pair<std::string, int>> refs;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        if (n->poolidx < 0 || n->poolidx >= pooln || !pooll[n->poolidx]->data)
            continue;
        lay_pool_entry *e = pooll[n->poolidx];
        if (e->type == LAY_PT_POLY) {
            const lay_poly_rec *p = static_cast<lay_poly_rec *>(e->data);
            if (p->ptype != LAY_POLY_OUTLINE)
                continue;
            b.outline = true;
            for (int i = 0; i < p->npoints; i++) {
                ol = std::min(ol, (double)p->points[i].x);
                orr = std::max(orr, (double)p->points[i].x);
                ob = std::min(ob, (double)p->points[i].y);
                ot = std::max(ot, (double)p->points[i].y);
            }
        } else if (e->type == LAY_PT_NREF) {
            refs.emplace_back(static_cast<lay_named_ref *>(e->data)->name, n->poolidx);
        } else if (e->type == LAY_PT_INTREF) {
            b.viadefs++;
        } else if (e->type == LAY_PT_UNREF) {
            b.vias++;
        } else if (e->type == LAY_PT_PATH) {
            b.traces++;
        }
    }
    for (const auto &r : refs) {
        if (l_findconpart(r.first.c_str()) < 0)
            continue;
        b.placed.push_back(r.first);
        li_clrerange();
        if (li_getelemsize(r.second) != 0 || !b.outline || li_erngxl < ol || li_erngxu > orr ||
            li_erngyl < ob || li_erngyu > ot)
            b.outside.push_back(r.first);
    }
    // The connectivity brought up to date as the layout programs do after a
    // load, then the full rule check.
    if (l_setupflist() >= 0 && lr_newdrc(nullptr, nullptr) == 0) {
        b.opens = lr_getunrcnt();
        b.shorts = lr_getshortcnt();
        b.violations = lr_getdviolcnt();
        b.unplaced = lr_getunplccnt();
    }
    if (b.model.empty() && li_checkmodel(LI_CHK_ASREAD, nullptr, 0) != 0)
        b.model = std::string("after the rule check: ") + li_checkmsg;
    sc_unhook();
    return b;
}

// The number of values in element (eclass, name), -1 when it is missing: an
// element written anew by a program shows by another count.
inline int sc_values(const std::string &file, int eclass, const char *name)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return -1;
    int n = -1;
    if (f_search(h, eclass, name) == 0) {
        n = 0;
        for (int t; (t = f_gettype(h)) == F_TYPEINT || t == F_TYPEREAL || t == F_TYPESTR ||
                    t == F_TYPEREF;
             n++) {
            if (t == F_TYPEINT) {
                int v;
                f_loadint(h, &v);
            } else if (t == F_TYPEREAL) {
                double v;
                f_loaddbl(h, &v);
            } else if (t == F_TYPESTR) {
                char v[256];
                f_loadstr(h, v, 255);
            } else {
                int32_t ec;
                char rn[64];
                f_loadref(h, &ec, rn);
            }
        }
        f_end(h);
    }
    f_close(h);
    return n;
}

#endif
