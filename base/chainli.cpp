// Start arguments and program switching; see chainli.h.
#include "base/chainli.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Keeps in static buffers what is needed to replace the running program with another. ch_startargs
// checks the arguments and fills the program directory, ch_prepmod or ch_prepshell builds the path
// and argument list from it, and ch_dochain executes them. The directory must be set before
// preparing, because it is copied into the path at that moment.
char vs_progdir[CH_MAXDIR + 1];

static char ch_projfn[CH_MAXDIR + 1];
static char ch_path[CH_MAXPATH + 1];
static char ch_argbuf[CH_MAXARGS][CH_MAXARG + 1];
// One slot more than CH_MAXARGS, so a full list of ten still has room for the closing null.
static const char *ch_argv[CH_MAXARGS + 1];

// Copies at most max characters and always terminates.
static void ch_copy(char *dst, const char *src, size_t max)
{
    size_t n = strlen(src);
    if (n > max)
        n = max;
    memcpy(dst, src, n);
    dst[n] = 0;
}

void ch_getprgparams(int argc, char **argv, int *count, char ***vector)
{
    *count = argc;
    *vector = argv;
}

int ch_getwinnum()
{
    return 0;
}

int ch_newmod()
{
    return 0;
}

int ch_startargs(int argc, char **argv, const char *marker, const char *msg)
{
    if (argc < 3 || argc > 5 || strcmp(argv[1], marker) != 0) {
        fputs(msg, stdout);
        fflush(stdout);
        ch_exit(-1);
    }
    ch_copy(vs_progdir, argv[2], CH_MAXDIR);
    return 0;
}

void ch_setprojfn(const char *name)
{
    ch_copy(ch_projfn, name ? name : "", CH_MAXDIR);
}

const char *ch_getprojfn()
{
    return ch_projfn;
}

int ch_prepmod(const char *module, const char *const *args)
{
    snprintf(ch_path, sizeof ch_path, "%s%s", vs_progdir, module);
    int n = 0;
    for (; args && args[n] && n < CH_MAXARGS; n++) {
        ch_copy(ch_argbuf[n], strcmp(args[n], "%pdir%") == 0 ? vs_progdir : args[n], CH_MAXARG);
        ch_argv[n] = ch_argbuf[n];
    }
    ch_argv[n] = nullptr;
    return 0;
}

int ch_prepshell()
{
    // With no project file remembered, the fourth entry is null and ends the list after three
    // arguments.
    const char *args[] = {"shell", "*runsh*", "%pdir%", ch_projfn[0] ? ch_projfn : nullptr, nullptr};
    return ch_prepmod("shell", args);
}

const char *ch_preppath()
{
    return ch_path;
}

const char *const *ch_prepargs()
{
    return ch_argv;
}

void ch_dochain()
{
    // A successful exec discards unwritten stdio buffers, so all output streams are flushed first.
    fflush(nullptr);
    execvp(ch_path, const_cast<char *const *>(ch_argv));
    fprintf(stderr, "Modul %s nicht startbar: %s\n", ch_path, strerror(errno));
    // Reached only when execvp fails; _exit skips the exit handlers.
    _exit(CH_EXECFAILED);
}

void ch_exit(int status)
{
    exit(status);
}

void ch_reset()
{
    vs_progdir[0] = 0;
    ch_projfn[0] = 0;
    ch_path[0] = 0;
    ch_argv[0] = nullptr;
}
