// Test writer of stored programs and libraries, cell by cell, for the
// loader's tests and the fuzz target: elements the compiler would not make
// (library references, prefixes, damage) are written directly.
#ifndef ULANG_TESTS_ULELEM_H
#define ULANG_TESTS_ULELEM_H

#include <stdint.h>
#include <string>
#include <vector>

#include "base/fileacc.h"
#include "compiler/ulopcode.h"

namespace ulelem {

struct cell {
    int v, k;
    int prefix = -1;             // library reference number, -1 none
};

struct libref {
    std::string name;
    int32_t sum;
};

struct fct {
    int type, parn, varn, start, end;
};

struct elem {
    int version = 28;
    int mask = 0xffff;
    std::vector<libref> refs;
    std::vector<cell> cells;
    std::vector<double> dbls;
    std::vector<std::string> strs;
    int gvars = 0;
    std::vector<fct> fcts;
    // A small grammar: one state with one entry, one production, one action
    // calling user function gramfct (of library gramlib, -1 the element
    // itself), keyword "kw", operators "==" and "+-", comments "/*" "*/".
    bool grammar = false;
    int gramlib = -1, gramfct = 0;
    // Counts written instead of the real ones unless NOCOUNT (damage).
    static constexpr int NOCOUNT = -0x7fffffff;
    int ncells = NOCOUNT, nfcts = NOCOUNT;
};

// An opcode cell and its operand cell.
inline void op(elem &e, int opcode)
{
    e.cells.push_back({opcode, UL_OKNONE});
}
inline void op(elem &e, int opcode, int value, int prefix = -1)
{
    e.cells.push_back({opcode, UL_OKNONE});
    e.cells.push_back({value, ul_opctab[opcode].operand, prefix});
}

// Writes e as program (lib false) or library `name` into the file (created
// when missing, an element of that name replaced). Returns the library's
// checksum (0 for a program), or -1 after a database error.
inline int32_t write(const char *file, const char *name, const elem &e, bool lib)
{
    ddb_handle h = f_open(file, 1);
    if (h < 0)
        return -1;
    int32_t sum = 0;
    bool ok = f_storestart(h, lib ? 1201 : 1200, name, 1) == 0;
    auto wi = [&](int v) { ok = ok && f_storeint(h, v) == 0; };
    wi(e.version);
    wi(0);
    wi(0);
    if (lib)
        ok = ok && f_chksumstart(h) == 0;
    wi(e.mask);
    wi(e.ncells != elem::NOCOUNT ? e.ncells : static_cast<int>(e.cells.size()));
    wi(static_cast<int>(e.dbls.size()));
    wi(static_cast<int>(e.strs.size()));
    wi(e.gvars);
    wi(e.nfcts != elem::NOCOUNT ? e.nfcts : static_cast<int>(e.fcts.size()));
    if (lib) {
        ok = ok && f_storeopsect(h) == 0;
        wi(0);
    }
    wi(static_cast<int>(e.refs.size()));
    for (const libref &r : e.refs) {
        ok = ok && f_storeref(h, 1201, r.name.c_str()) == 0;
        ok = ok && f_storestr(h, r.name.c_str(), 40) == 0;
        ok = ok && f_storelong(h, r.sum) == 0;
    }
    for (const cell &c : e.cells) {
        if (c.prefix >= 0) {
            wi(c.prefix);
            wi(UL_OKLIB);
        }
        wi(c.v);
        wi(c.k);
    }
    for (double d : e.dbls)
        ok = ok && f_storedbl(h, d) == 0;
    ok = ok && f_storeopsect(h) == 0;
    for (const std::string &s : e.strs)
        ok = ok && f_storestr(h, s.c_str(), 1024) == 0;
    for (const fct &f : e.fcts) {
        wi(f.type);
        wi(f.parn);
        wi(f.varn);
        wi(f.start);
        wi(f.end);
    }
    ok = ok && f_storeclsect(h) == 0;
    if (lib) {
        ok = ok && f_storeopsect(h) == 0 && f_storeclsect(h) == 0;
    }
    wi(e.grammar ? 1 : 0);
    if (e.grammar) {
        for (int v : {1, 1, 1, 1, 1, 2, 1})
            wi(v);
        for (int v : {1, 5, -1, 0})
            wi(v);
        wi(2);
        wi(7);
        wi(e.gramlib);
        wi(e.gramfct);
        wi(3);
        for (const char *t : {"kw", "==", "+-", "/*x", "*/"})
            ok = ok && f_storestr(h, t, 1024) == 0;
    }
    if (lib) {
        wi(0);
        ok = ok && f_storeclsect(h) == 0;
        ok = ok && f_chksumend(h, &sum) == 0;
        ok = ok && f_storelong(h, sum) == 0;
    }
    wi(0);
    ok = ok && f_end(h) == 0;
    if (f_close(h) < 0)
        ok = false;
    return ok ? sum : -1;
}

} // namespace ulelem

#endif
