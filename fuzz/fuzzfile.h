// Helpers of the fuzz targets: writes the input bytes to a fresh file under
// KVBTMP (or /tmp) and removes it again; makes a program directory holding
// the bytes as one data file; lists the element names of a class.
#ifndef FUZZ_FUZZFILE_H
#define FUZZ_FUZZFILE_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/chainli.h"
#include "base/fileacc.h"

#include <string.h>

struct FuzzFile {
    std::string path;
    FuzzFile(const uint8_t *data, size_t size, const char *suffix = ".ddb")
    {
        const char *t = getenv("KVBTMP");
        char buf[512];
        snprintf(buf, sizeof buf, "%s/fuzz%d_XXXXXX", t && *t ? t : "/tmp", static_cast<int>(getpid()));
        int fd = mkstemp(buf);
        if (fd < 0)
            abort();
        size_t off = 0;
        while (off < size) {
            ssize_t w = write(fd, data + off, size - off);
            if (w <= 0)
                abort();
            off += static_cast<size_t>(w);
        }
        close(fd);
        path = buf;
        std::string named = path + suffix;
        if (rename(path.c_str(), named.c_str()) == 0)
            path = named;
    }
    ~FuzzFile() { unlink(path.c_str()); }
};

// The first `most` names of class eclass that the key tree of the file at
// path names, in order; a damaged tree may cycle, hence the bound.
inline std::vector<std::string> fuzzkeynames(const char *path, int32_t eclass, int most)
{
    std::vector<std::string> found;
    int h = f_open(path, 0);
    if (h < 0)
        return found;
    if (d_setkeyclass(h, eclass) == 0) {
        std::string last;
        while (static_cast<int>(found.size()) < most) {
            if (d_gtkey(h, found.empty() ? nullptr : last.c_str()) < 0 || !d_lastkey)
                break;
            last = d_lastkey;
            found.push_back(last);
        }
    }
    f_close(h);
    return found;
}

// A fresh program directory under KVBTMP (or /tmp) holding the input bytes
// as the data file `name`; vs_progdir names it until the end.
struct FuzzProgDir {
    char dir[CH_MAXDIR - 20];
    std::string file;
    FuzzProgDir(const uint8_t *data, size_t size, const char *name, const char *tag)
    {
        const char *t = getenv("KVBTMP");
        snprintf(dir, sizeof dir, "%s/%s%d_XXXXXX", t && *t ? t : "/tmp", tag,
                 static_cast<int>(getpid()));
        if (!mkdtemp(dir))
            abort();
        file = std::string(dir) + "/" + name;
        FILE *f = fopen(file.c_str(), "wb");
        if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
            abort();
        size_t len = strlen(dir);
        memcpy(vs_progdir, dir, len);
        strcpy(vs_progdir + len, "/");
    }
    ~FuzzProgDir()
    {
        unlink(file.c_str());
        rmdir(dir);
        vs_progdir[0] = 0;
    }
};

#endif
