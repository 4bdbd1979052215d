// Helpers of the element layer tests: raw records, small elements of
// integers, files and spill files.
#ifndef BASE_TESTS_ELEMTEST_H
#define BASE_TESTS_ELEMTEST_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

#include "base/fileacc.h"
#include "base/filecode.h"
#include "base/filesys.h"

// 2024-03-05 12:34:56 UTC, the store time of every test element.
constexpr long kFixedTime = 1709642096;

// (Byte by byte: GCC 12 warns wrongly on vector::insert of a small array.)
inline void appendint(std::vector<uint8_t> &b, int32_t v)
{
    uint8_t t[F_MAXINTLEN];
    int n = f_encint(t, v);
    for (int i = 0; i < n; i++)
        b.push_back(t[i]);
}

inline void appendstr(std::vector<uint8_t> &b, const char *s)
{
    b.push_back(F_TAG_STR);
    do
        b.push_back(static_cast<uint8_t>(*s));
    while (*s++);
}

// The bytes of the record that key (class, name) names.
inline std::vector<uint8_t> rawrecord(int h, int32_t cls, const char *name)
{
    std::vector<uint8_t> out;
    d_setkeyclass(h, cls);
    int32_t addr = d_findkey(h, name);
    EXPECT_NE(addr, -1) << name;
    int32_t len = d_getstart(h, addr);
    EXPECT_GE(len, 0);
    for (int32_t i = 0; i < len; i++)
        out.push_back(static_cast<uint8_t>(d_getchar(h)));
    d_getend(h);
    return out;
}

// Stores bytes as the record of key (class, name), replacing an old key.
inline void writeraw(int h, int32_t cls, const char *name, const std::vector<uint8_t> &bytes)
{
    ASSERT_EQ(d_putstart(h), 0);
    for (uint8_t c : bytes)
        ASSERT_EQ(d_putchar(h, c), 0);
    int32_t addr = d_putend(h);
    ASSERT_GE(addr, 0);
    d_setkeyclass(h, cls);
    if (d_inskey(h, name, addr) != 0) {
        ASSERT_EQ(d_errstat, DDB_EEXISTS);
        ASSERT_EQ(d_erase(h, d_lastdrec), 0);
        ASSERT_EQ(d_modkey(h, name, addr), 0);
    }
}

inline void storeints(int h, int32_t cls, const char *name, const std::vector<int> &v, int replace = 0)
{
    ASSERT_EQ(f_storestart(h, cls, name, replace), 0) << name << " status " << d_errstat;
    for (int x : v)
        ASSERT_EQ(f_storeint(h, x), 0);
    ASSERT_EQ(f_end(h), 0) << name << " status " << d_errstat;
}

// The integers of an element up to its end; empty when it cannot be found.
inline std::vector<int> loadints(int h, int32_t cls, const char *name)
{
    std::vector<int> v;
    if (f_search(h, cls, name) != 0)
        return v;
    int x;
    while (f_loadint(h, &x) == 0)
        v.push_back(x);
    EXPECT_EQ(d_errstat, DDB_EEND);
    f_end(h);
    return v;
}

inline long filesize(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

inline std::vector<uint8_t> readfile(const std::string &p)
{
    std::vector<uint8_t> out;
    FILE *f = fopen(p.c_str(), "rb");
    if (!f)
        return out;
    int c;
    while ((c = fgetc(f)) != EOF)
        out.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return out;
}

// Temporary files ("$nnnnnn.tmp") in the KVBTMP directory.
inline int spillfiles()
{
    const char *t = getenv("KVBTMP");
    DIR *d = opendir(t && *t ? t : ".");
    if (!d)
        return -1;
    int n = 0;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] == '$' && strstr(e->d_name, ".tmp"))
            n++;
    closedir(d);
    return n;
}

// Points KVBTMP at a directory of the test's own while it lives.
struct KvbtmpScope {
    std::string old;
    int had;
    explicit KvbtmpScope(const std::string &dir)
    {
        const char *o = getenv("KVBTMP");
        had = o != nullptr;
        if (o)
            old = o;
        setenv("KVBTMP", (dir + "/").c_str(), 1);
    }
    ~KvbtmpScope()
    {
        if (had)
            setenv("KVBTMP", old.c_str(), 1);
        else
            unsetenv("KVBTMP");
    }
};

#endif
