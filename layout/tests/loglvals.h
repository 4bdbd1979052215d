// Element values for the layout tests and seed generators: an element's
// integers and strings in stream order, stored and compared whole.
#ifndef LAYOUT_TESTS_LOGLVALS_H
#define LAYOUT_TESTS_LOGLVALS_H

#include <ostream>
#include <string>
#include <vector>

#include "base/fileacc.h"

struct Val {
    bool isstr = false;
    int i = 0;
    std::string s;

    Val(int v) : i(v) {}
    Val(const char *v) : isstr(true), s(v) {}
    Val(const std::string &v) : isstr(true), s(v) {}
    bool operator==(const Val &o) const { return isstr == o.isstr && i == o.i && s == o.s; }
};

using Vals = std::vector<Val>;

inline std::ostream &operator<<(std::ostream &os, const Val &v)
{
    if (v.isstr)
        return os << '"' << v.s << '"';
    return os << v.i;
}

// Stores element (eclass, name) with these values, replacing one of that
// name: 0, or -1 with d_errstat. Strings may be longer than element names.
inline int storevals(int h, int eclass, const char *name, const Vals &vals)
{
    if (f_storestart(h, eclass, name, 1) < 0)
        return -1;
    for (const auto &v : vals)
        if ((v.isstr ? f_storestr(h, v.s.c_str(), 1000) : f_storeint(h, v.i)) < 0)
            return -1;
    return f_end(h);
}

struct ValElem {
    int eclass;
    const char *name;
    Vals vals;
};

// Creates (or truncates) the database file at path and stores these
// elements in it: 0, or -1 with d_errstat.
inline int storefile(const std::string &path, const std::vector<ValElem> &elems)
{
    int h = f_open(path.c_str(), 2);
    if (h < 0)
        return -1;
    for (const auto &e : elems)
        if (storevals(h, e.eclass, e.name, e.vals) < 0) {
            int st = d_errstat;
            f_close(h);
            d_errstat = st;
            return -1;
        }
    return f_close(h);
}

#endif
