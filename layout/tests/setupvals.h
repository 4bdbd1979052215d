// Helpers of the layout setup tests and seeds: an element's values as a list
// (integers, reals, strings, section marks), written through the element
// layer, and the records of setup elements and parameter sets built from it.
#ifndef LAYOUT_TESTS_SETUPVALS_H
#define LAYOUT_TESTS_SETUPVALS_H

#include <string>
#include <vector>

#include "base/fileacc.h"
#include "layout/laysetup.h"

struct SetVal {
    enum Kind { INT, REAL, STR, OPEN, CLOSE } kind;
    int i = 0;
    double d = 0;
    std::string s;
    SetVal(int v) : kind(INT), i(v) {}
    SetVal(double v) : kind(REAL), d(v) {}
    SetVal(const char *v) : kind(STR), s(v) {}
    SetVal(const std::string &v) : kind(STR), s(v) {}
    static SetVal mark(Kind k)
    {
        SetVal v(0);
        v.kind = k;
        return v;
    }
};

using SetVals = std::vector<SetVal>;

inline void sv_append(SetVals &to, const SetVals &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// prefix followed by the number (built without operator+ on a literal,
// which GCC 12 misjudges in optimised builds).
inline std::string sv_name(const char *prefix, int n)
{
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

// One parameter set record: type, id, and the values in a section.
inline SetVals sv_parrec(int type, int id, const SetVals &value)
{
    SetVals v{type, id, SetVal::mark(SetVal::OPEN)};
    sv_append(v, value);
    v.push_back(SetVal::mark(SetVal::CLOSE));
    return v;
}

// Stores element (cls, name) of file (created when missing) with the values;
// 0, or -1 with d_errstat.
inline int sv_write(const std::string &file, int cls, const char *name, const SetVals &vals)
{
    int h = f_open(file.c_str(), 1);
    if (h < 0)
        return -1;
    int r = f_storestart(h, cls, name, 1);
    for (const SetVal &v : vals) {
        if (r != 0)
            break;
        switch (v.kind) {
        case SetVal::INT:
            r = f_storeint(h, v.i);
            break;
        case SetVal::REAL:
            r = f_storedbl(h, v.d);
            break;
        case SetVal::STR:
            r = f_storestr(h, v.s.c_str(), 100000);
            break;
        case SetVal::OPEN:
            r = f_storeopsect(h);
            break;
        case SetVal::CLOSE:
            r = f_storeclsect(h);
            break;
        }
    }
    if (r == 0)
        r = f_end(h);
    if (f_close(h) != 0)
        r = -1;
    return r;
}

#endif
