// The compiler driver; see wuc.h.
#include "compiler/wuc.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/chainli.h"
#include "base/fdirunix.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "compiler/wuccheck.h"
#include "compiler/wuccode.h"
#include "compiler/wuclib.h"
#include "compiler/wuclist.h"
#include "compiler/wucmsg.h"
#include "compiler/wucoptim.h"
#include "compiler/wucparse.h"
#include "compiler/wucsym.h"
#include "compiler/wucwrite.h"

namespace compiler {

wuc_prog **progl;
int progn, maxprogn;
int errlevel = -1, listmode = -1, wcmode = -1;

namespace {

enum { K_DLL, K_LIB, K_PRGSRC, K_LIBSRC, K_PRGDST, K_LIBDST, K_SRCSPEC, K_DELPRG, K_DELLIB, K_OPTS };

// Run state of the command line.
struct wuc_run {
    char ulpfname[WUC_MAXDBFNAME + 1];
    char ullfname[WUC_MAXDBFNAME + 1];
    int ulpfcount, ullfcount;
    int lnksllcount, lnkdllcount;
    int storeprgcnt, storelibcnt;
    int slflag, cpseen, cpnames;
    int delprgcount, dellibcount;
    int badsource;
    const char **incdirs;   // "-I" directories, checked once the warning level is known
    int incdirn;
};

wuc_run run;

[[noreturn]] void usage()
{
    for (int m = MSGUSAGE01; m <= MSGUSAGE09; m++)
        wuc_prtmsg(wuc_msgtext(m), nullptr);
    if (wuclogfile)
        fclose(wuclogfile);
    wuclogfile = nullptr;
    exit(-1);
}

int addjob(int kind, const char *name)
{
    int i = wuc_gcprog(&progl, &progn, &maxprogn, kind, name);
    if (i < 0)
        wuc_term();
    return i;
}

int countkind(int kind)
{
    int n = 0;
    for (int i = 0; i < progn; i++)
        n += progl[i]->kind == kind;
    return n;
}

int firstkind(int lo, int hi)
{
    for (int i = 0; i < progn; i++)
        if (progl[i]->kind >= lo && progl[i]->kind <= hi)
            return i;
    return -1;
}

// The options record, made at the first "-I" or "-D".
wuc_prog *optsrecord()
{
    if (!wuc_optpp) {
        int i = addjob(K_OPTS, "");
        wuc_optpp = progl[i];
    }
    return wuc_optpp;
}

// Element names: at most 40 characters, no blank, upper-case letter or
// control character. A bad name ends the run.
void chkelemname(const char *name)
{
    if (strlen(name) > WUC_MAXELEMNAME) {
        wuc_prterr(ERRENAMELEN, 0, name);
        wuc_term();
    }
    for (const char *p = name; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ' || isupper(c) || iscntrl(c)) {
            wuc_prterr(ERRENAMECHR, 0, name);
            wuc_term();
        }
    }
}

// Number of name arguments after argument i (up to the next option).
int namecount(int argc, char **argv, int i)
{
    int n = 0;
    while (i + 1 + n < argc && !isoption(argv[i + 1 + n], ""))
        n++;
    return n;
}

// The log moves to name: what was logged so far is appended to it, and it
// stays open for appending.
void logswitch(const char *name)
{
    if (wuclogfile)
        fclose(wuclogfile);
    wuclogfile = nullptr;
    struct stat a, b;
    bool same = stat(WUC_LOGNAME, &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino;
    FILE *f = fopen(name, "a");
    if (!f) {
        wuc_prterr(ERRLOGOPEN, 0, name);
        wuc_term();
    }
    if (!same) {
        FILE *old = fopen(WUC_LOGNAME, "r");
        bool ok = old != nullptr;
        if (old) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, old)) > 0)
                if (fwrite(buf, 1, n, f) != n)
                    ok = false;
            fclose(old);
        }
        if (!ok || fflush(f) != 0 || remove(WUC_LOGNAME) != 0) {
            fclose(f);
            wuc_prterr(ERRLOGOPEN, 0, name);
            wuc_term();
        }
    }
    wuclogfile = f;
}

// A database file name of "-ulp" or "-ull".
void dbfname(int argc, char **argv, int i, char *dst, int *count)
{
    if (*count > 0 || i + 1 >= argc || isoption(argv[i + 1], ""))
        usage();
    if (strlen(argv[i + 1]) > WUC_MAXDBFNAME) {
        wuc_prterr(ERRFNAMELEN, 0, argv[i + 1]);
        wuc_term();
    }
    snprintf(dst, WUC_MAXDBFNAME + 1, "%s", argv[i + 1]);
    (*count)++;
}

// A letter group: O, e, l, w, each with an optional digit, each once a run.
void lettergroup(const char *arg)
{
    const char *p = arg + 1;
    if (!*p)
        usage();
    while (*p) {
        int *val, bare, max;
        switch (*p) {
        case 'O':
        case 'o':
            val = &optimlevel, bare = 1, max = 1;
            break;
        case 'e':
            val = &errlevel, bare = 1, max = 1;
            break;
        case 'l':
            val = &listmode, bare = 5, max = 5;
            break;
        case 'w':
            val = &warnlevel, bare = 3, max = 4;
            break;
        default:
            usage();
        }
        if (*val != -1)
            usage();
        p++;
        if (*p >= '0' && *p - '0' <= max)
            *val = *p++ - '0';
        else
            *val = bare;
    }
}

// A source argument: checked, ".wuc" added to a file part without
// extension, kept as a kind 6 record. A bad name is dropped and ends the
// run after the options.
void sourcespec(const char *arg)
{
    if (strlen(arg) > WUC_MAXARGFNAME) {
        wuc_prterr(ERRFNAMELEN, 0, arg);
        wuc_term();
    }
    char name[WUC_MAXARGFNAME + 8];
    snprintf(name, sizeof name, "%s", arg);
    char file[WUC_MAXARGFNAME + 8];
    wuc_getfilename(file, name);
    int msg = -1;
    const char *dot = strchr(file, '.');
    if (strlen(file) > WUC_MAXELEMNAME)
        msg = ERRFNAMELEN;
    else if (!file[0] || (dot && (dot == file || strchr(dot + 1, '.'))))
        msg = ERRFNAMECHR;
    for (const char *p = file; *p && msg < 0; p++)
        if (*p == ' ' || iscntrl(static_cast<unsigned char>(*p)))
            msg = ERRFNAMECHR;
    if (msg < 0 && !dot)
        strcat(name, ".wuc");
    if (msg < 0 && strlen(name) > WUC_MAXSRCFNAME)
        msg = ERRFNAMELEN;
    if (msg >= 0) {
        wuc_prterr(msg, 0, arg);
        run.badsource = 1;
        return;
    }
    addjob(K_SRCSPEC, name);
}

// Names of "-lib", "-dll", "-cp", "-cl", "-dp", "-dl" as records of kind.
void elemnames(char **argv, int i, int n, int kind)
{
    for (int k = 1; k <= n; k++) {
        chkelemname(argv[i + k]);
        addjob(kind, argv[i + k]);
    }
}

void readoptions(int argc, char **argv)
{
    int i = 1;
    while (i < argc) {
        const char *a = argv[i];
        if (!isoption(a, "")) {
            sourcespec(a);
            i++;
            continue;
        }
        int n = namecount(argc, argv, i);
        if (isoption(a, "log")) {
            if (n < 1)
                usage();
            if (strlen(argv[i + 1]) > WUC_MAXARGFNAME) {
                wuc_prterr(ERRFNAMELEN, 0, argv[i + 1]);
                wuc_term();
            }
            logswitch(argv[i + 1]);
            i += 2;
        } else if (isoption(a, "Source") || isoption(a, "S")) {
            if (n < 1)
                usage();
            i++;
        } else if (isoption(a, "Include") || isoption(a, "I")) {
            if (n < 1)
                usage();
            run.incdirs = static_cast<const char **>(
                m_realloc(run.incdirs, sizeof(char *) * static_cast<size_t>(run.incdirn + n)));
            if (!run.incdirs) {
                wuc_fatalerr(ERROUTOFMEM, 0, nullptr);
                wuc_term();
            }
            for (int k = 1; k <= n; k++)
                run.incdirs[run.incdirn++] = argv[i + k];
            optsrecord();
            i += n + 1;
        } else if (isoption(a, "Define") || isoption(a, "D")) {
            if (n < 1)
                usage();
            wuc_prog *saved = curpp;
            curpp = optsrecord();
            for (int k = 1; k <= n; k++)
                if (wuc_macrodef(argv[i + k], 1) < 0)
                    wuc_term();
            curpp = saved;
            i += n + 1;
        } else if (isoption(a, "lib") || isoption(a, "dll")) {
            if (n < 1)
                usage();
            bool lib = isoption(a, "lib");
            elemnames(argv, i, n, lib ? K_LIB : K_DLL);
            (lib ? run.lnksllcount : run.lnkdllcount) += n;
            i += n + 1;
        } else if (isoption(a, "cp") || isoption(a, "cl")) {
            bool cl = isoption(a, "cl");
            if (run.cpseen && (run.slflag != cl || run.cpnames == 0 || n == 0))
                usage();
            run.cpseen = 1;
            run.slflag = cl;
            run.cpnames += n;
            elemnames(argv, i, n, cl ? K_LIBDST : K_PRGDST);
            (cl ? run.storelibcnt : run.storeprgcnt) += n;
            i += n + 1;
        } else if (isoption(a, "dp") || isoption(a, "dl")) {
            if (n < 1)
                usage();
            bool dl = isoption(a, "dl");
            elemnames(argv, i, n, dl ? K_DELLIB : K_DELPRG);
            (dl ? run.dellibcount : run.delprgcount) += n;
            i += n + 1;
        } else if (isoption(a, "wcon") || isoption(a, "wcoff")) {
            if (wcmode != -1)
                usage();
            wcmode = isoption(a, "wcon");
            i++;
        } else if (isoption(a, "ulp")) {
            dbfname(argc, argv, i, run.ulpfname, &run.ulpfcount);
            i += 2;
        } else if (isoption(a, "ull")) {
            dbfname(argc, argv, i, run.ullfname, &run.ullfcount);
            i += 2;
        } else {
            lettergroup(a);
            i++;
        }
    }
}

// The include directories that can be listed join the options record in
// command-line order; the others are warned about.
void includedirs()
{
    for (int k = 0; k < run.incdirn; k++) {
        if (!isdirectory(run.incdirs[k]))
            wuc_prtwrn(-1, WRNDIRNFOUND, 1, 0, run.incdirs[k]);
        else if (wuc_newcodearea(wuc_optpp, run.incdirs[k], 9) < 0)
            wuc_term();
    }
    m_free(run.incdirs);
    run.incdirs = nullptr;
    run.incdirn = 0;
}

// Expands one source argument into source records: a file part with
// '*' or '?' (wildcards on) matches the directory's plain files, case
// ignored; anything else is taken as it is.
void srcfilescan(int libmode, const char *pattern, int wc)
{
    int kind = libmode ? K_LIBSRC : K_PRGSRC;
    char dir[WUC_MAXARGFNAME + 8];
    snprintf(dir, sizeof dir, "%s", pattern);
    su_getpathname(dir);
    const char *file = pattern + strlen(dir);
    if (!wc || !wuc_wctest(file)) {
        addjob(kind, pattern);
        return;
    }
    const char *name = nullptr;
    if (fd_dirfirst(dir[0] ? dir : ".", "", &name) < 0) {
        wuc_prterr(ERRSRCNOTFND, 0, pattern);
        wuc_term();
    }
    for (; name; fd_dirnext(&name)) {
        int isdir = 0;
        if (fd_dirinfo(&isdir, nullptr) < 0) {
            fd_dirclose();
            wuc_prterr(ERRSRCNOTFND, 0, pattern);
            wuc_term();
        }
        if (isdir || name[0] == '.' || !su_wcfilecomp(name, file, 1))
            continue;
        char path[WUC_MAXARGFNAME + FD_MAXPATH + 8];
        snprintf(path, sizeof path, "%s%s", dir, name);
        addjob(kind, path);
    }
    fd_dirclose();
}

// The program directory: the directory of the program's own path, or of
// the executable's real location when it was started without one.
void progdir(const char *argv0)
{
    char dir[CH_MAXDIR + 1];
    snprintf(dir, sizeof dir, "%s", argv0 ? argv0 : "");
    if (su_getpathname(dir) < 0) {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        dir[0] = 0;
        if (n > 0) {
            exe[n] = 0;
            if (strlen(exe) <= CH_MAXDIR) {
                memcpy(dir, exe, strlen(exe) + 1);
                su_getpathname(dir);
            }
        }
    }
    snprintf(vs_progdir, sizeof vs_progdir, "%s", dir);
}

// Stores the compiled job under every destination of the mode, or under the
// name of its source. A failure ends the run.
void storejob(wuc_prog *pp)
{
    const char *fname = run.slflag ? run.ullfname : run.ulpfname;
    int dstkind = run.slflag ? K_LIBDST : K_PRGDST;
    if (countkind(dstkind) == 0) {
        char ename[WUC_MAXARGFNAME + 8];
        wuc_getelemname(ename, pp->name, 1);
        if (wuc_progstore(fname, ename, pp) < 0)
            wuc_term();
        return;
    }
    for (int i = 0; i < progn; i++)
        if (progl[i]->kind == dstkind && wuc_progstore(fname, progl[i]->name, pp) < 0)
            wuc_term();
}

// The pipeline of one source record (removed afterwards).
void compilesource(int pos)
{
    wuc_prog *pp = progl[pos];
    wuc_prtmsg(wuc_msgtext(MSGSRCCOMP), pp->name);
    wuc_errflag = 0;
    int r = wuc_progread(pp);
    if (r < 0 || wuc_errflag) {
        if (wuc_fatalflag || errlevel == 0)
            wuc_term();
        wuc_delprog(progl, &progn, pos);
        return;
    }
    if (optimlevel > 0) {
        wuc_optimize(pp, progl, progn);
        if (wuc_fatalflag)
            wuc_term();
    }
    wuc_proggetcaller(pp);
    if (listmode > 0) {
        // The listing goes next to the source with the extension ".lst"; a
        // source of that name would be overwritten by it.
        char lst[WUC_MAXLSTSRC + 8];
        const char *ext = strrchr(pp->name, '.');
        if ((ext && strcmp(ext, ".lst") == 0) ||
            wuc_proglist(listmode, pp, progl, progn) < 0) {
            wuc_lstname(lst, sizeof lst, pp->name);
            wuc_fatalerr(ERRLSTWRITE, 0, lst[0] ? lst : pp->name);
            if (wuclogfile)
                fclose(wuclogfile);
            wuclogfile = nullptr;
            exit(-1);
        }
    }
    if (wuc_progcheck(pp) < 0) {
        if (wuc_fatalflag)
            wuc_term();
        wuc_delprog(progl, &progn, pos);
        return;
    }
    storejob(pp);
    wuc_prtmsg(wuc_msgtext(MSGSRCDONE), pp->name);
    wuc_delprog(progl, &progn, pos);
}

// The interpreter looks for a program's dynamically linked libraries in the
// file the program was loaded from: a library file other than the program
// file is worth a warning when programs link libraries dynamically.
void dllfilecheck()
{
    if (run.slflag || run.lnkdllcount == 0 || !run.ullfcount)
        return;
    struct stat a, b;
    bool same = stat(run.ulpfname, &a) == 0 && stat(run.ullfname, &b) == 0
                    ? a.st_dev == b.st_dev && a.st_ino == b.st_ino
                    : strcmp(run.ulpfname, run.ullfname) == 0;
    if (same)
        return;
    for (int i = 0; i < progn; i++)
        if (progl[i]->kind == K_DLL)
            wuc_prtwrn(-1, WRNDLLFILE, 1, 0, progl[i]->name);
}

// Loads the named libraries and, pass after pass, the libraries they
// reference. A fatal error ends the run at once, any other after the pass.
void loadlibraries()
{
    int failed = 0;
    for (bool again = true; again && !failed;) {
        again = false;
        for (int i = 0; i < progn; i++) {
            wuc_prog *lp = progl[i];
            if ((lp->kind != K_DLL && lp->kind != K_LIB) || lp->loaded)
                continue;
            if (wuc_libload(run.ullfname, lp, &progl, &progn, &maxprogn) < 0) {
                if (wuc_fatalflag)
                    wuc_term();
                failed = 1;
            } else {
                again = true;
            }
            // Records inserted by the load stand before or after this one.
            while (i < progn && progl[i] != lp)
                i++;
        }
    }
    if (failed)
        wuc_term();
}

// Deletes every record of kind from the file, class eclass.
void deletions(int kind, int msg, const char *fname, int eclass)
{
    if (countkind(kind) == 0)
        return;
    wuc_prtmsg(wuc_msgtext(msg), fname);
    for (int i; (i = firstkind(kind, kind)) >= 0;) {
        if (wuc_ddbdelelem(fname, progl[i]->name, eclass, wcmode) < 0)
            wuc_term();
        wuc_delprog(progl, &progn, i);
    }
}

} // namespace

int isoption(const char *arg, const char *name)
{
    if (arg[0] != '-')
        return 0;
    if (!name[0])
        return 1;
    return strcmp(arg + 1, name) == 0;
}

int isdirectory(const char *path)
{
    const char *name;
    if (fd_dirfirst(path, ".*", &name) < 0)
        return 0;
    fd_dirclose();
    return 1;
}

void wuc_getfilename(char *dst, const char *path)
{
    char dir[WUC_MAXARGFNAME + FD_MAXPATH + 8];
    snprintf(dir, sizeof dir, "%s", path);
    su_getpathname(dir);
    strcpy(dst, path + strlen(dir));
}

void wuc_getelemname(char *dst, const char *path, int ext)
{
    wuc_getfilename(dst, path);
    if (ext)
        su_remext(dst);
    su_lowercase(dst);
}

int wuc_wctest(const char *text)
{
    return strpbrk(text, "*?") != nullptr;
}

int wuc_main(int argc, char **argv)
{
    wuc_parseinit();
    memset(&run, 0, sizeof run);
    optimlevel = errlevel = warnlevel = listmode = wcmode = -1;
    wuclogfile = fopen(WUC_LOGNAME, "w");
    if (!wuclogfile) {
        wuc_prterr(ERRLOGOPEN, 0, WUC_LOGNAME);
        wuc_term();
    }
    progdir(argc > 0 ? argv[0] : "");
    if (wuc_loadmsg() < 0) {
        wuc_fatalerr(ERRINTERN, 0, "la_loadlang");
        return -1;
    }
    for (int m = MSGSTART0; m <= MSGSTART3; m++)
        wuc_prtmsg(wuc_msgtext(m), nullptr);
    wuc_prtlog("%s", argc > 0 ? argv[0] : "");
    for (int i = 1; i < argc; i++)
        wuc_prtlog(argv[i][0] == '-' ? "\n    %s" : " %s", argv[i]);
    wuc_prtlog("\n", nullptr);

    if (argc < 2)
        usage();
    readoptions(argc, argv);
    if (run.badsource || wuc_errcount > 0)
        wuc_term();
    if (optimlevel < 0)
        optimlevel = 0;
    if (errlevel < 0)
        errlevel = 1;
    if (warnlevel < 0)
        warnlevel = 0;
    if (listmode < 0)
        listmode = 0;
    if (wcmode < 0)
        wcmode = 1;
    includedirs();
    // Checked before the expansion: a pattern that matches nothing is no
    // error.
    if (progn - countkind(K_OPTS) == 0)
        usage();

    for (int i; (i = firstkind(K_SRCSPEC, K_SRCSPEC)) >= 0;) {
        char pattern[WUC_MAXARGFNAME + 8];
        snprintf(pattern, sizeof pattern, "%s", progl[i]->name);
        wuc_delprog(progl, &progn, i);
        srcfilescan(run.slflag, pattern, wcmode);
    }

    if (!run.ulpfcount) {
        if (strlen(vs_progdir) + strlen(WUC_SETUPFILE) > WUC_MAXDBFNAME) {
            wuc_prterr(ERRFNAMELEN, 0, vs_progdir);
            wuc_term();
        }
        snprintf(run.ulpfname, sizeof run.ulpfname, "%s%s", vs_progdir, WUC_SETUPFILE);
    }
    if (!run.ullfcount)
        snprintf(run.ullfname, sizeof run.ullfname, "%s", run.ulpfname);

    if (countkind(K_PRGSRC) + countkind(K_LIBSRC) > 1 && run.cpnames > 0) {
        wuc_prterr(ERRTOOMANYSRC, 0, nullptr);
        wuc_term();
    }

    deletions(K_DELPRG, MSGDELPRG, run.ulpfname, WUC_CLPROG);
    deletions(K_DELLIB, MSGDELLIB, run.ullfname, WUC_CLLIB);

    allslloptim = 1;
    if (run.lnksllcount + run.lnkdllcount > 0) {
        wuc_prtmsg(wuc_msgtext(MSGLIBLOAD), nullptr);
        dllfilecheck();
        loadlibraries();
    }

    labeln = 0;
    for (int i; (i = firstkind(K_PRGSRC, K_LIBSRC)) >= 0;)
        compilesource(i);

    while (progn > 0)
        wuc_delprog(progl, &progn, progn - 1);
    m_free(progl);
    progl = nullptr;
    maxprogn = 0;
    wuc_optpp = nullptr;
    return wuc_endrun();
}

} // namespace compiler
