// Test helper: the values of a stored element as text -- integers as
// numbers, reals with a trailing "f", strings in double quotes -- or
// {"no file"} / {"no element"}.
#ifndef COMPILERS_TESTS_ELEMVALS_H
#define COMPILERS_TESTS_ELEMVALS_H

#include <stdio.h>

#include <string>
#include <vector>

#include "base/fileacc.h"

inline std::vector<std::string> elemvals(const std::string &file, int eclass, const char *name)
{
    std::vector<std::string> v;
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return {"no file"};
    if (f_search(h, eclass, name) != 0) {
        f_close(h);
        return {"no element"};
    }
    for (;;) {
        int t = f_gettype(h);
        if (t == F_TYPEINT) {
            int x;
            f_loadint(h, &x);
            v.push_back(std::to_string(x));
        } else if (t == F_TYPEREAL) {
            double x;
            f_loaddbl(h, &x);
            char b[32];
            snprintf(b, sizeof b, "%gf", x);
            v.push_back(b);
        } else if (t == F_TYPESTR) {
            char s[256];
            f_loadstr(h, s, 255);
            v.push_back(std::string("\"") + s + "\"");
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    return v;
}

#endif
