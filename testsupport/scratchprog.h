// A scratch program directory for tests that run a program of the suite
// in-process or as a process: a copy of the build's program directory
// (KVB_BIN_DIR), whose data files the test may change -- the frame setup
// "frmsetup" in "kprefs.dat" (side-menu or pull-down mode), the test's User
// Language programs compiled into "kprefs.dat" by wuc, a message database
// "language.dat". Programs are linked, data files copied. vs_progdir names
// the directory (with its "/") while the object lives.
#ifndef TESTSUPPORT_SCRATCHPROG_H
#define TESTSUPPORT_SCRATCHPROG_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/tests/testdir.h"
#include "testsupport/progtest.h"

// Writes the frame setup "frmsetup" (class 401) into the setup file at
// path: the values in stream order; a key 14 is followed by the string root.
inline void writeframe(const std::string &path, std::initializer_list<int> vals,
                       const char *root = "")
{
    ddb_handle f = f_open(path.c_str(), 1);
    ASSERT_GE(f, 0);
    ASSERT_EQ(f_storestart(f, 401, "frmsetup", 1), 0);
    for (int v : vals) {
        ASSERT_EQ(f_storeint(f, v), 0);
        if (v == 14) {
            ASSERT_EQ(f_storestr(f, root, 200), 0);
        }
    }
    ASSERT_EQ(f_end(f), 0);
    ASSERT_EQ(f_close(f), 0);
}

// Writes message table `table` (class 700) into the message database at
// path: the rows {key, text}, stored in key order as the table is read.
inline void writemessages(const std::string &path, const char *table,
                          std::vector<std::pair<std::string, std::string>> rows)
{
    std::sort(rows.begin(), rows.end());
    ddb_handle f = f_open(path.c_str(), 1);
    ASSERT_GE(f, 0);
    ASSERT_EQ(f_storestart(f, 700, table, 1), 0);
    for (const auto &r : rows) {
        ASSERT_EQ(f_storeint(f, 1), 0);
        ASSERT_EQ(f_storestr(f, r.first.c_str(), 15), 0);
        ASSERT_EQ(f_storestr(f, r.second.c_str(), 60), 0);
    }
    ASSERT_EQ(f_storeint(f, 0), 0);
    ASSERT_EQ(f_end(f), 0);
    ASSERT_EQ(f_close(f), 0);
}

struct ScratchProgDir {
    TestDir dir;
    ScratchProgDir()
    {
        DIR *d = opendir(KVB_BIN_DIR);
        if (!d) {
            ADD_FAILURE() << "no program directory " << KVB_BIN_DIR;
            return;
        }
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name, src = std::string(KVB_BIN_DIR) + "/" + n;
            struct stat st;
            if (n[0] == '.' || stat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (st.st_mode & S_IXUSR) {
                if (symlink(src.c_str(), file(n).c_str()) != 0)
                    ADD_FAILURE() << "cannot link " << src;
            } else {
                ultest::writefile(file(n), ultest::readfile(src));
            }
        }
        closedir(d);
        snprintf(vs_progdir, sizeof vs_progdir, "%s", path().c_str());
    }
    ~ScratchProgDir() { vs_progdir[0] = 0; }
    ScratchProgDir(const ScratchProgDir &) = delete;
    ScratchProgDir &operator=(const ScratchProgDir &) = delete;

    // The directory with its trailing "/", as programs take it.
    std::string path() const { return dir.path + "/"; }
    std::string file(const std::string &name) const { return dir.path + "/" + name; }

    // Side-menu (0) or pull-down (1) mode in the frame setup.
    void frame(int pulldown) { writeframe(file("kprefs.dat"), {16, pulldown, 0}); }
    // Compiles the source text as program `name` (lower case) into
    // kprefs.dat; the test fails with wuc's messages when it does not.
    void compile(const std::string &name, const std::string &text)
    {
        ultest::writefile(file(name + ".ul"), text);
        std::string out;
        ASSERT_EQ(ultest::compile(dir.path, name + ".ul", &out), 0) << out;
    }
    // Message table `table` of "language.dat" with the given rows.
    void messages(const char *table, const std::vector<std::pair<std::string, std::string>> &rows)
    {
        writemessages(file("language.dat"), table, rows);
    }
};

#endif
