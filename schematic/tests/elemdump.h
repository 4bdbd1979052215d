// The stored values of one design element as a line of text, for tests
// that check what a command wrote to a file.
#ifndef SCHEMATIC_TESTS_ELEMDUMP_H
#define SCHEMATIC_TESTS_ELEMDUMP_H

#include <string>

#include "base/fileacc.h"
#include "base/filesys.h"

// The values of element (class, name) of file, blank-separated, strings
// quoted; "-" when it is missing.
inline std::string dump(const std::string &file, int cls, const char *name)
{
    ddb_handle h = f_open(file.c_str(), 0);
    if (h < 0)
        return "-";
    if (f_search(h, cls, name) != 0) {
        f_close(h);
        return "-";
    }
    std::string s;
    for (;;) {
        int t = f_gettype(h);
        char buf[64];
        if (t == F_TYPEINT) {
            int v;
            if (f_loadint(h, &v) != 0)
                break;
            s += (s.empty() ? "" : " ") + std::to_string(v);
        } else if (t == F_TYPESTR) {
            if (f_loadstr(h, buf, 40) != 0)
                break;
            s += (s.empty() ? "'" : " '") + std::string(buf) + "'";
        } else {
            break;
        }
    }
    f_end(h);
    f_close(h);
    return s;
}

#endif
