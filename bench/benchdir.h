// A scratch folder for the files of one benchmark run: made on first use
// under $KVBTMP (or /tmp), which then points into it so that the library's
// own temporary files land there too, and removed at the end of the run.
#ifndef BENCH_BENCHDIR_H
#define BENCH_BENCHDIR_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline std::string bench_dir()
{
    static std::string d;
    if (d.empty()) {
        const char *t = getenv("KVBTMP");
        char buf[512];
        snprintf(buf, sizeof buf, "%s/kvbbench.XXXXXX", t && *t ? t : "/tmp");
        if (!mkdtemp(buf))
            abort();
        d = buf;
        setenv("KVBTMP", (d + "/").c_str(), 1);
    }
    return d;
}

inline void bench_removedir()
{
    std::string cmd = "rm -rf '" + bench_dir() + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "cannot remove %s\n", bench_dir().c_str());
}

#endif
