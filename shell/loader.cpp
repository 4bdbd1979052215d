// Module loader; see loader.h.
#include "shell/loader.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"

// Runs one module after another as child processes. ld_main takes the directory from its own path,
// turns the command line into a first argument list, then loops: run the module, look at its exit
// status, and either stop or load the next list from the argument file. The run's state lives in
// the globals below. ld_setprogdir has to come before ld_options and ld_readargpath, since both
// copy ld_progdir into the list. Failures store a text through fail and travel up as -1 to
// ld_main, which prints it.
const ld_module ld_modules[LD_NMODULES] = {
    {"shell", "*runsh*"},     {"sitefix", "*runap*"}, {"retrofed", "*runback*"},
    {"cam", "*runcam*"},      {"jyx", "*runjyx*"},    {"vog", "*runvog*"},
    {"plotsee", "*rungb*"},   {"nettuck", "*runpack*"}, {"kolbrin", "*runvx*"},
    {"xsk", "*runxsk*"},
};

char ld_progdir[LD_MAXSTR + 2];
char ld_module_name[LD_MAXSTR + 1];
char ld_args[LD_MAXARGS][LD_MAXSTR + 1];
int ld_argn;
const char *ld_error = "";

namespace {

// Returns -1 so that a caller can store the text and leave in one statement. Only the pointer is
// kept, so the text must outlive the call, as string literals do.
int fail(const char *text)
{
    ld_error = text;
    return -1;
}

void setmodule(const char *name)
{
    snprintf(ld_module_name, sizeof ld_module_name, "%s", name);
}

int addarg(const char *s)
{
    // A refused string leaves the list and its count unchanged.
    if (ld_argn >= LD_MAXARGS || strlen(s) > LD_MAXSTR)
        return -1;
    snprintf(ld_args[ld_argn++], LD_MAXSTR + 1, "%s", s);
    return 0;
}

// The window position element, as the graphics layer reads it: class 550
// "$" holding 1, x, y, width, height, 0. A file that cannot be written is
// deleted.
void storegeometry(int w, int h, int x, int y)
{
    char path[sizeof ld_progdir + sizeof LD_WINFILE];
    snprintf(path, sizeof path, "%s%s", ld_progdir, LD_WINFILE);
    ddb_handle fh = f_open(path, 1);
    const int v[6] = {1, x, y, w, h, 0};
    int ok = fh >= 0 && f_storestart(fh, DDB_CL_WINPOS, "$", 1) == 0;
    for (int i = 0; ok && i < 6; i++)
        ok = f_storeint(fh, v[i]) == 0;
    ok = ok && f_end(fh) == 0;
    // The close runs even after a failed write, so the handle is released, and a failing close
    // counts as a failed write too.
    if (fh >= 0 && f_close(fh) != 0)
        ok = 0;
    if (!ok)
        unlink(path);
}

// An unsigned decimal number at *s, ending where the digits end.
bool unsignednum(const char **s, int *v)
{
    const char *p = *s;
    long n = 0;
    // The limit keeps n within seven significant digits, far from overflow. With "12345678" the
    // loop stops at 1234567, and the digit left over makes the test below refuse the number.
    while (isdigit(static_cast<unsigned char>(**s)) && n < 1000000)
        n = n * 10 + (*(*s)++ - '0');
    if (*s == p || isdigit(static_cast<unsigned char>(**s)))
        return false;
    *v = static_cast<int>(n);
    return true;
}

// A decimal number at *s introduced by "+" or "-", its sign.
bool signednum(const char **s, int *v)
{
    char sign = **s;
    // The sign is stepped over first and unsignednum wants a digit next, so "+-5" is refused.
    if ((sign != '+' && sign != '-') || !unsignednum(&++*s, v))
        return false;
    if (sign == '-')
        *v = -*v;
    return true;
}

// A module name from the argument file names a program of the module table
// or a plain file of the program directory: no path of its own, so that the
// file cannot make the loader run a program elsewhere.
bool plainname(const char *name)
{
    return name[0] && !strchr(name, '/') && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

} // namespace

void ld_reset()
{
    ld_progdir[0] = '\0';
    ld_module_name[0] = '\0';
    ld_argn = 0;
    ld_error = "";
}

int ld_setprogdir(const char *path)
{
    if (strlen(path) > LD_MAXSTR)
        return fail("Der Programmdirectory Name ist zu lang");
    // Ends up at the last separator: "/opt/x/loader" gives "/opt/x/". A bare program name has none
    // and is refused.
    const char *cut = nullptr;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\' || *p == ']')
            cut = p;
    if (!cut)
        return fail("Der Programmdirectory Name ist unbekannt");
    snprintf(ld_progdir, sizeof ld_progdir, "%.*s", static_cast<int>(cut - path + 1), path);
    return 0;
}

int ld_geometry(const char *s, int *w, int *h, int *x, int *y)
{
    // The tests run left to right and each moves s on: "800x600+10-20" gives w 800, h 600, x 10, y
    // -20. Trailing characters are refused. On -1 some outputs may already be set.
    if (!unsignednum(&s, w) || *s++ != 'x' || !unsignednum(&s, h) || !signednum(&s, x) ||
        !signednum(&s, y) || *s)
        return -1;
    return 0;
}

int ld_options(int argc, char **argv)
{
    int row = -1, k = 0;
    const char *words[LD_MAXWORDS + 1];
    int nwords = 0;
    if (argc > 0 && argv[0][0] == '-' && strcmp(argv[0], "-geometry") != 0 &&
        strcmp(argv[0], "-display") != 0)
        return -2;
    while (k < argc) {
        const char *a = argv[k++];
        if (strcmp(a, "-geometry") == 0 || strcmp(a, "-display") == 0) {
            if (k >= argc)
                break;          // the option as the last word is ignored
            const char *v = argv[k++];
            int w, h, x, y;
            // Only the two options get here, so the second letter tells them apart. A malformed
            // geometry is ignored and the run goes on.
            if (a[1] == 'd')
                setenv("DISPLAY", v, 1);
            else if (ld_geometry(v, &w, &h, &x, &y) == 0)
                storegeometry(w, h, x, y);
            continue;
        }
        if (strlen(a) > LD_MAXSTR)
            return fail("Ungueltige Parameter in der Befehlszeile");
        // Only the first word that is no option can name a module. "xsk a" selects xsk with the
        // word "a"; "proj" matches no row, so row 0 starts with "proj" as its first word.
        if (row < 0) {
            row = 0;
            for (int m = 0; m < LD_NMODULES; m++)
                if (strcmp(a, ld_modules[m].program) == 0)
                    row = m;
            // Row 0 is also the value for no match, so its name is compared again to tell whether
            // the word was used up.
            if (row > 0 || strcmp(a, ld_modules[0].program) == 0)
                continue;
        }
        if (nwords == LD_MAXWORDS)
            return fail("Ungueltige Parameter in der Befehlszeile");
        words[nwords++] = a;
    }
    if (row < 0)
        row = 0;
    setmodule(ld_modules[row].program);
    ld_argn = 0;
    addarg(ld_modules[row].program);
    addarg(ld_modules[row].marker);
    addarg(ld_progdir);
    // Three fixed entries plus at most LD_MAXWORDS words just fill LD_MAXARGS, and the lengths
    // were checked above, so nothing is dropped here.
    for (int i = 0; i < nwords; i++)
        addarg(words[i]);
    return 0;
}

int ld_readargfile()
{
    return ld_readargpath(LD_ARGFILE);
}

// Everything is read into local buffers first; the current module and its arguments change only
// after the last check has passed.
int ld_readargpath(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return fail("Argumentdatei nicht gefunden");
    char buf[LD_MAXSTR + 1];
    size_t n = 0;
    int c;
    for (;;) {
        c = getc(f);
        if (c == EOF) {
            fclose(f);
            return fail("Der Modulname fehlt in der Argumentdatei");
        }
        if (c == 0)
            break;
        if (n == LD_MAXSTR) {
            fclose(f);
            return fail("Der Modulname ist zu lang");
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    char name[LD_MAXSTR + 1];
    memcpy(name, buf, n + 1);
    char args[LD_MAXARGS][LD_MAXSTR + 1];
    int argn = 0;
    n = 0;
    bool open = false;          // an argument has begun and not ended
    while ((c = getc(f)) != EOF) {
        // Once the list is full, any further byte is an error, even a lone NUL, which would
        // otherwise add an empty argument.
        if (!open && argn == LD_MAXARGS) {
            fclose(f);
            return fail("Das Format der Argumentdatei ist fehlerhaft");
        }
        if (c == 0) {
            buf[n] = '\0';
            memcpy(args[argn++], buf, n + 1);
            n = 0;
            open = false;
            continue;
        }
        if (n == LD_MAXSTR) {
            fclose(f);
            return fail("Das Format der Argumentdatei ist fehlerhaft");
        }
        buf[n++] = static_cast<char>(c);
        open = true;
    }
    // getc returns EOF for a read error as well, so this is ruled out before the end of the file
    // is judged.
    if (ferror(f)) {
        fclose(f);
        return fail("Fehler beim Lesen der Argumentdatei");
    }
    if (open) {
        fclose(f);
        return fail("Das Format der Argumentdatei ist fehlerhaft");
    }
    if (fclose(f) != 0)
        return fail("Fehler beim Lesen der Argumentdatei");
    if (unlink(path) != 0)
        return fail("Fehler beim Loeschen der Argumentdatei");
    // The file is already deleted here, so a refused name uses it up too.
    if (!plainname(name))
        return fail("Modul nicht verfuegbar");
    setmodule(name);
    ld_argn = 0;
    for (int i = 0; i < argn; i++)
        addarg(strcmp(args[i], LD_PDIR) == 0 ? ld_progdir : args[i]);
    return 0;
}

int ld_runmodule()
{
    char path[sizeof ld_progdir + sizeof ld_module_name];
    snprintf(path, sizeof path, "%s%s", ld_progdir, ld_module_name);
    char *argv[LD_MAXARGS + 1];
    for (int i = 0; i < ld_argn; i++)
        argv[i] = ld_args[i];
    argv[ld_argn] = nullptr;
    // Buffered text goes out before the child can write to the same output, which keeps the order.
    fflush(stdout);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execv(path, argv);
        // Reached only when execv fails. _exit leaves the exit handlers and output buffers copied
        // from the parent alone.
        _exit(LD_STNOEXEC);
    }
    int st;
    // A signal may interrupt the wait while the child still runs, so EINTR starts it again.
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : st & 0xFF;
}

int ld_main(int argc, char **argv)
{
    ld_reset();
    int r = ld_setprogdir(argc > 0 ? argv[0] : "");
    if (r == 0)
        r = ld_options(argc - 1, argv + 1);
    // This case has no error text, so it prints the usage and leaves before the error line.
    if (r == -2) {
        fputs(LD_USAGE, stdout);
        fflush(stdout);
        return -1;
    }
    // Another round starts only when the argument file was read successfully; every fail ends the
    // loop and leads to the message below.
    while (r == 0) {
        int st = ld_runmodule();
        if (st == LD_STEND)
            return 0;
        if (st == LD_STERROR)
            return -1;
        if (st == LD_STCHAIN)
            r = ld_readargfile();
        else
            r = fail(st == LD_STNOEXEC     ? "Modul nicht verfuegbar"
                     : st == LD_STNOSTART ? "Modul Start fehlgeschlagen"
                                          : "Fehlerhafter Returncode");
    }
    printf("LOADER FEHLER: %s!\n", ld_error);
    fflush(stdout);
    return -1;
}
