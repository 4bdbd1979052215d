// Any bytes as the entries of a directory and a listing of it: the first
// zero-terminated piece is the suffix, the rest are file names (a name
// ending in '/' a directory). They are made in a fresh directory, which is
// listed with the suffix. Every listed name must be one made (or "." and
// ".."), end with the suffix, and every made name with the suffix must be
// listed exactly once; entries are asked for their kind.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/fdirunix.h"

namespace {

const size_t kMaxNames = 24;

bool endswith(const std::string &s, const std::string &suf)
{
    return s.size() >= suf.size() && s.compare(s.size() - suf.size(), suf.size(), suf) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> pieces;
    std::string cur;
    for (size_t i = 0; i < size && pieces.size() <= kMaxNames; i++) {
        if (data[i] == 0) {
            pieces.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (pieces.size() <= kMaxNames)
        pieces.push_back(cur);
    const char *t = getenv("KVBTMP");
    char dir[512];
    snprintf(dir, sizeof dir, "%s/fuzzdir%d_XXXXXX", t && *t ? t : "/tmp", static_cast<int>(getpid()));
    if (!mkdtemp(dir))
        abort();
    std::map<std::string, int> made;     // name -> 1 file, 2 directory
    for (size_t i = 1; i < pieces.size(); i++) {
        std::string n = pieces[i];
        bool isdir = !n.empty() && n.back() == '/';
        if (isdir)
            n.pop_back();
        if (n.empty() || n == "." || n == ".." || n.size() > 100 || n.find('/') != std::string::npos)
            continue;
        std::string full = std::string(dir) + "/" + n;
        if (made.count(n))
            continue;
        if (isdir ? mkdir(full.c_str(), 0700) == 0 : fclose(fopen(full.c_str(), "w")) == 0)
            made[n] = isdir ? 2 : 1;
    }
    std::string suffix = pieces.empty() ? "" : pieces[0];
    std::string want = suffix == ".*" ? "" : suffix;
    const char *name = nullptr;
    std::map<std::string, int> seen;
    if (fd_dirfirst(dir, suffix.c_str(), &name) == 0) {
        if (suffix.size() > FD_MAXSUFFIX)
            abort();
        while (name) {
            std::string s = name;
            if (!endswith(s, want))
                abort();
            if (s != "." && s != "..") {
                auto it = made.find(s);
                if (it == made.end() || seen[s]++)
                    abort();
                int isdir = -1;
                long inode = 0;
                if (fd_dirinfo(&isdir, &inode) != 0 || isdir != (it->second == 2 && s[0] != '.'))
                    abort();
            }
            if (fd_dirnext(&name) != 0)
                abort();
        }
        for (const auto &m : made)
            if (endswith(m.first, want) && seen[m.first] != 1)
                abort();
    } else if (suffix.size() <= FD_MAXSUFFIX) {
        abort();   // the directory exists and its path is short enough
    }
    fd_dirclose();
    if (fd_dirinfo(nullptr, nullptr) != -1)
        abort();
    for (const auto &m : made) {
        std::string full = std::string(dir) + "/" + m.first;
        if (m.second == 2)
            rmdir(full.c_str());
        else
            unlink(full.c_str());
    }
    rmdir(dir);
    return 0;
}
