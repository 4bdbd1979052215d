// Standard functions about the running program and its environment: ending
// the run, commands of the operating system, the interpreter's identity,
// stored program elements of the setup file, nested program runs and the
// process environment.
#include <stdlib.h>
#include <string.h>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "ulang/ulstd.h"

// Connects a User Language program to the process around it: ending the run, system commands,
// other stored programs and environment variables. Ordinary failures go back as the function's
// result with a return of 0, so the calling program carries on; -1 is returned only when storing a
// text fails or a nested run ends with a negative status. The functions that need the setup file
// get its path from setuppath first.
#define UL_SETUPFILE "kprefs.dat"
#define UL_MAXSETUPPATH 200

// The setup file in the program directory; -1 when the path is too long.
static int setuppath(char *path)
{
    size_t n = strlen(vs_progdir);
    // Callers pass UL_MAXSETUPPATH + 1 bytes, so a path of exactly 200 characters still has room
    // for its terminator. No separator is put between the parts, so vs_progdir must end with its
    // own.
    if (n + strlen(UL_SETUPFILE) > UL_MAXSETUPPATH)
        return -1;
    memcpy(path, vs_progdir, n);
    strcpy(path + n, UL_SETUPFILE);
    return 0;
}

static int ul_exit(ul_program_image *img, ul_value *)
{
    ul_fcloseall(img);
    uli_progexit(img);
    return 0;
}

static int ul_system(ul_program_image *img, ul_value *result)
{
    const char *cmd = ul_argstr(img, 1);
    if (!*cmd) {
        uli_setint(result, -1);
        return 0;
    }
    // Buffered output goes out first, so that it lands ahead of what the command prints.
    fflush(nullptr);
    uli_setint(result, system(cmd));
    return 0;
}

static int ul_uliptype(ul_program_image *, ul_value *result)
{
    uli_setint(result, uli_callertype);
    return 0;
}

static int ul_ulipversion(ul_program_image *, ul_value *result)
{
    uli_setint(result, ULI_VERSION);
    return 0;
}

static int ul_ulproginfo(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    ul_value *version = ul_refarg(img, 2), *mask = ul_refarg(img, 3);
    char path[UL_MAXSETUPPATH + 1];
    uli_setint(result, -1);
    if (!*name || setuppath(path) < 0)
        return 0;
    ddb_handle h = f_open(path, 0);
    if (h < 0)
        return 0;
    int ver = 0, res1 = 0, res2 = 0, cm = 0;
    // The integers are read in stored order, so the two unused ones must be loaded to reach cm. A
    // failed step ends the chain, and the file is closed either way.
    bool ok = f_search(h, ULI_CLPROG, name) == 0 && f_loadint(h, &ver) == 0 &&
              f_loadint(h, &res1) == 0 && f_loadint(h, &res2) == 0 && f_loadint(h, &cm) == 0;
    f_close(h);
    if (!ok)
        return 0;
    if (version)
        uli_setint(version, ver);
    if (mask)
        uli_setint(mask, cm);
    uli_setint(result, 0);
    return 0;
}

static int ul_ulsystem(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    ul_value *stoppc = ul_refarg(img, 2);
    char path[UL_MAXSETUPPATH + 1];
    if (!*name || setuppath(path) < 0) {
        uli_setint(result, 3);
        return 0;
    }
    int pc = -1;
    int r = uli_progcall(path, name, &pc);
    int status = r == 0 ? 0 : uli_errstat;
    if (stoppc)
        uli_setint(stoppc, pc);
    uli_setint(result, status);
    if (status < 0)
        return -1;          // out of memory or internal: the caller stops too
    // A positive status is now the result, so the error is cleared and the calling program goes
    // on.
    uli_errstat = 0;
    return 0;
}

static int ul_getenv(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    ul_value *value = ul_refarg(img, 2);
    uli_setint(result, -1);
    if (!*name)
        return 0;
    const char *v = getenv(name);
    // An unset variable stores the empty text; only the result, -1 against 0, tells it from one
    // set to nothing.
    if (value && uli_setstr(value, v ? v : "") < 0)
        return -1;
    if (v)
        uli_setint(result, 0);
    return 0;
}

int ul_regstdprog()
{
    static const ul_stdentry tab[] = {
        {"exit", ul_exit},           {"system", ul_system},       {"uliptype", ul_uliptype},
        {"ulipversion", ul_ulipversion}, {"ulproginfo", ul_ulproginfo},
        {"ulsystem", ul_ulsystem},   {"getenv", ul_getenv},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
