// Shared pieces of the seed generators: the command line (one argument, the
// corpus folder), a stop with the database status, checked writes of seed
// bytes, and files of stored element values read back as bytes.
#ifndef FUZZ_GEN_SEEDGEN_H
#define FUZZ_GEN_SEEDGEN_H

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/filesys.h"
#include "base/tests/dbbytes.h"
#include "layout/tests/loglvals.h"

// The corpus folder from the command line into dir; false after printing
// the usage line.
inline bool sg_args(int argc, char **argv, std::string &dir)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return false;
    }
    dir = argv[1];
    return true;
}

[[noreturn]] inline void sg_die(const char *prog, const char *what)
{
    fprintf(stderr, "%s: %s failed, status %d\n", prog, what, d_errstat);
    exit(1);
}

// Writes the first size - cut bytes of b to path; stops the program when
// the file cannot be written.
inline void sg_put(const std::string &path, const std::vector<unsigned char> &b, size_t cut = 0)
{
    FILE *f = fopen(path.c_str(), "wb");
    size_t n = b.size() - cut;
    if (!f || fwrite(b.data(), 1, n, f) != n || fclose(f) != 0) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
}

// Stores elems in a new database file at path and returns its bytes.
inline std::vector<unsigned char> sg_storefile(const char *prog, const std::string &path,
                                               const std::vector<ValElem> &elems)
{
    if (storefile(path, elems) < 0)
        sg_die(prog, "store");
    return readbytes(path);
}

#endif
