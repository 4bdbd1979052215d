// Small design files for the element load and save tests and for the seeds
// of their fuzz target: library elements and a layout with netlist and
// tracks, written value by value with the element layer's store calls.
//
// The board "board": pad "sq" (a square copper polygon), padstack "ps" (the
// pad and a drill hole), part "dip" (pins "1" and "2" on the padstack and a
// text), a layout with a board outline, parts IC1 and IC2, a text, and in
// class 150 a trace from IC1.1 to IC2.1 and a via; the netlist has nets GND
// and VCC and the two parts with both pins.
#ifndef LAYOUT_TESTS_ELEMFIX_H
#define LAYOUT_TESTS_ELEMFIX_H

#include <string>
#include <vector>

#include "base/fileacc.h"

struct EfPin {
    const char *name;
    int net;
};

struct EfPart {
    const char *name;
    const char *macro;
    std::vector<EfPin> pins;
};

// Options of ef_board.
struct EfBoard {
    const char *name = "board";
    const char *partmacro = "dip";      // macro of IC2 (IC1 always "dip")
    bool library = true;                // write pad, padstack and part
    bool netlist = true;
    bool tracks = true;
    std::vector<EfPart> parts = {{"IC1", "dip", {{"1", 0}, {"2", 1}}},
                                 {"IC2", "dip", {{"1", 0}, {"2", 1}}}};
};

// Writes values into one element; the first failure sticks.
struct EfElem {
    int h;
    bool ok;
    EfElem(int handle, int eclass, const char *name) : h(handle)
    {
        ok = f_storestart(h, eclass, name, 1) == 0;
    }
    EfElem &i(int v)
    {
        ok = ok && f_storeint(h, v) == 0;
        return *this;
    }
    EfElem &r(double v)
    {
        ok = ok && f_storedbl(h, v) == 0;
        return *this;
    }
    EfElem &s(const char *v)
    {
        ok = ok && f_storestr(h, v, 40) == 0;
        return *this;
    }
    EfElem &ref(int eclass, const char *name)
    {
        ok = ok && f_storeref(h, eclass, name) == 0;
        return *this;
    }
    EfElem &ws(double lx, double ly, double ux, double uy)
    {
        return r(lx).r(ly).r(ux).r(uy).r(0).r(0);
    }
    EfElem &nref(const char *name, double x, double y, int eclass, const char *mac)
    {
        return i(6).s(name).r(x).r(y).r(0).i(0).i(0).ref(eclass, mac);
    }
    EfElem &square(int ptype, int layer, double x, double y, double d)
    {
        i(16).i(4).i(layer).i(ptype);
        const double px[4] = {x - d, x + d, x + d, x - d}, py[4] = {y - d, y - d, y + d, y + d};
        for (int k = 0; k < 4; k++)
            i(0).r(px[k]).r(py[k]);
        return *this;
    }
    // Ends the items (code 0) and the element.
    bool end()
    {
        ok = ok && f_storeint(h, 0) == 0 && f_end(h) == 0;
        return ok;
    }
    bool endraw()
    {
        ok = ok && f_end(h) == 0;
        return ok;
    }
};

inline bool ef_library(int h)
{
    bool ok = EfElem(h, 103, "sq").ws(-20, -20, 20, 20).square(1, 0, 0, 0, 20).end();
    ok = ok && EfElem(h, 102, "ps")
                   .ws(-20, -20, 20, 20)
                   .i(5).r(0).r(0).r(0).i(0).i(0).ref(103, "sq")
                   .i(19).r(0).r(0).r(8).i(0)
                   .end();
    ok = ok && EfElem(h, 101, "dip")
                   .ws(-50, -50, 150, 50)
                   .nref("1", 0, 0, 102, "ps")
                   .nref("2", 100, 0, 102, "ps")
                   .i(18).s("U").r(0).r(30).r(0).r(1).i(1024).i(0)
                   .end();
    return ok;
}

inline bool ef_netlist(int h, const EfBoard &b)
{
    EfElem e(h, 200, b.name);
    e.i(3);
    e.i(1).s("GND").i(0).i(0);
    e.i(1).s("VCC").i(1).i(0);
    for (const EfPart &p : b.parts) {
        e.i(2).s(p.name).s(p.macro).i(static_cast<int>(p.pins.size())).i(0);
        for (const EfPin &q : p.pins)
            e.s(q.name).i(q.net).i(0);
    }
    e.i(0);
    return e.endraw();
}

inline bool ef_layout(int h, const EfBoard &b)
{
    EfElem e(h, 100, b.name);
    e.ws(0, 0, 4000, 3000);
    e.square(3, 0, 2000, 1500, 1400);
    e.nref("IC1", 1000, 1000, 101, "dip");
    e.nref("IC2", 2000, 1000, 101, b.partmacro);
    e.i(18).s("Board").r(100).r(100).r(0).r(2).i(1024).i(0);
    if (!e.end())
        return false;
    if (!b.tracks)
        return true;
    EfElem t(h, 150, b.name);
    t.i(17).i(2).i(0).r(10).i(0).i(0).r(1000).r(1000).i(0).r(2000).r(1000);
    t.i(5).r(1500).r(1000).r(0).i(0).i(0).i(0).ref(102, "ps");
    return t.end();
}

// Creates (truncating) the file at path with the board: 0 or -1.
inline int ef_board(const std::string &path, const EfBoard &b = EfBoard())
{
    int h = f_open(path.c_str(), 2);
    if (h < 0)
        return -1;
    bool ok = (!b.library || ef_library(h)) && (!b.netlist || ef_netlist(h, b)) &&
              ef_layout(h, b);
    if (f_close(h) != 0)
        return -1;
    return ok ? 0 : -1;
}

#endif
