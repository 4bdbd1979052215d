// Fixtures of the database tool tests: elements stored by hand, a damaged
// element header and the flags of an interrupted change set in a file.
#ifndef TOOLS_TESTS_DBFIXTURE_H
#define TOOLS_TESTS_DBFIXTURE_H

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"

namespace dbfix {

inline std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spill(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

using ref = std::pair<int32_t, const char *>;

// Stores element (cls, name) holding the record 1 with the string text and
// a reference to each of refs.
inline void store(ddb_handle h, int32_t cls, const char *name, const char *text = "x",
                  const std::vector<ref> &refs = {})
{
    ASSERT_EQ(f_storestart(h, cls, name, 1), 0);
    ASSERT_EQ(f_storeint(h, 1), 0);
    ASSERT_EQ(f_storestr(h, text, 40), 0);
    for (const auto &r : refs)
        ASSERT_EQ(f_storeref(h, r.first, r.second), 0);
    ASSERT_EQ(f_storeint(h, 0), 0);
    ASSERT_EQ(f_end(h), 0);
}

// Breaks the header of element (cls, name) in the file: the lead byte of
// the name that follows the header's class is made invalid.
inline void garble(const std::string &path, int32_t cls, const char *name)
{
    unsigned char enc[8];
    int n = f_encint(enc, cls);
    std::string pat = std::string("\x7f\x06", 2) + std::string(reinterpret_cast<char *>(enc), n) +
                      "\xe4" + name + std::string(1, '\0');
    std::string b = slurp(path);
    size_t at = b.find(pat);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(b.find(pat, at + 1), std::string::npos);
    b[at + 2 + n] = static_cast<char>(0xE8);
    spill(path, b);
}

// Sets modflag and keyopflag in the file header, as a change cut off in a
// key operation leaves them.
inline void setcrashflags(const std::string &path)
{
    std::string b = slurp(path);
    ASSERT_GT(b.size(), 156u);
    b[152] = 1;
    b[154] = 1;
    spill(path, b);
}

// Names of the elements of class cls in the file, in key order.
inline std::vector<std::string> names(const std::string &path, int32_t cls)
{
    std::vector<std::string> v;
    ddb_handle h = f_open(path.c_str(), 0);
    EXPECT_GE(h, 0);
    if (h < 0)
        return v;
    for (int r = f_first(h, cls); r == 0; r = f_next(h)) {
        v.push_back(f_curkey);
        f_end(h);
    }
    f_close(h);
    return v;
}

// The string of record 1 of element (cls, name), or "" when it is missing.
inline std::string text(const std::string &path, int32_t cls, const char *name)
{
    ddb_handle h = f_open(path.c_str(), 0);
    if (h < 0)
        return "";
    std::string s;
    int code;
    char buf[DDB_MAXNAME + 1];
    if (f_search(h, cls, name) == 0) {
        if (f_loadint(h, &code) == 0 && f_loadstr(h, buf, DDB_MAXNAME) == 0)
            s = buf;
        f_end(h);
    }
    f_close(h);
    return s;
}

// The values of element (cls, name) as text: integers as numbers, strings
// quoted, each followed by a blank; "<no file>" or "<none>" when missing.
inline std::string values(const std::string &path, int32_t cls, const char *name)
{
    ddb_handle h = f_open(path.c_str(), 0);
    if (h < 0)
        return "<no file>";
    std::string s;
    if (f_search(h, cls, name) != 0) {
        f_close(h);
        return "<none>";
    }
    for (;;) {
        int t = f_gettype(h), v;
        char buf[DDB_MAXNAME + 1];
        if (t == F_TYPEINT && f_loadint(h, &v) == 0)
            s += std::to_string(v) + " ";
        else if (t == F_TYPESTR && f_loadstr(h, buf, DDB_MAXNAME) == 0)
            s += std::string("'") + buf + "' ";
        else
            break;
    }
    f_end(h);
    f_close(h);
    return s;
}

} // namespace dbfix

#endif
