// Runs a command-line program of this folder as a user does: in a given
// directory, with its output (standard output and error) and exit status.
#ifndef COMPILERS_TESTS_PROGRUN_H
#define COMPILERS_TESTS_PROGRUN_H

#include <stdio.h>
#include <sys/wait.h>

#include <string>

struct ProgRun {
    std::string out;
    int status;
};

inline ProgRun runprogram(const std::string &dir, const char *program, const std::string &args)
{
    std::string cmd = "cd '" + dir + "' && " + program + " " + args + " 2>&1";
    ProgRun r{"", -1};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The output after the banner and its notice line (two empty lines).
inline std::string afterbanner(const std::string &out)
{
    size_t p = out.find("\n\n");
    p = p == std::string::npos ? p : out.find("\n\n", p + 2);
    return p == std::string::npos ? out : out.substr(p + 2);
}

#endif
