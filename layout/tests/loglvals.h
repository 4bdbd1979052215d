// Element values for the logical library tests and seed generator: an
// element's integers and strings in stream order, stored and compared whole.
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

#endif
