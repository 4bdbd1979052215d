// Standard functions on directories and file attributes. Directory scans
// read the whole listing (the directory listing of the base runtime, one at
// a time per process) before the first callback runs, so a callback may
// list directories itself.
//
// Name cache of scandirfnames: the directory and suffix of the last listing
// and its names; the same directory and suffix are served from the cache,
// so names added meanwhile are seen only after another listing.
#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fdirunix.h"
#include "base/memalloc.h"
#include "ulang/ulstd.h"

// A list of names, each its own block.
struct ul_namelist {
    // The first n entries are blocks owned by the list; cap counts the slots allocated. All zero
    // is a valid empty list.
    char **names;
    int n, cap;
};

// Leaves the list empty and reusable, so calling it twice, or on a list that was never filled,
// does no harm.
static void freenames(ul_namelist *l)
{
    for (int k = 0; k < l->n; k++)
        m_free(l->names[k]);
    m_free(l->names);
    l->names = nullptr;
    l->n = l->cap = 0;
}

// Appends a private copy of the name. On -1 the names already held stay valid and the caller still
// has to release them with freenames.
static int addname(ul_namelist *l, const char *name)
{
    if (l->n == l->cap) {
        int cap = l->cap + 50;
        // The result goes to p first: if growing from, say, 50 to 100 slots fails, l->names still
        // points at the old block and freenames can release it.
        char **p = static_cast<char **>(m_realloc(l->names, sizeof(char *) * static_cast<size_t>(cap)));
        if (!p)
            return -1;
        l->names = p;
        l->cap = cap;
    }
    size_t len = strlen(name);
    char *s = static_cast<char *>(m_malloc(len + 1));
    if (!s)
        return -1;
    memcpy(s, name, len + 1);
    l->names[l->n++] = s;
    return 0;
}

// Every name of the directory that ends with the suffix (".*" for all), in
// the order of the listing. 0; -1 when the directory cannot be listed; -2
// out of memory.
static int listdir(const char *dir, const char *suffix, ul_namelist *l)
{
    const char *name;
    if (fd_dirfirst(dir, suffix, &name) < 0)
        return -1;
    int r = 0;
    while (name) {
        if (addname(l, name) < 0) {
            r = -2;
            break;
        }
        if (fd_dirnext(&name) < 0) {
            r = -1;
            break;
        }
    }
    // Reached after a full pass as well as after a break, so a listing that was started is closed
    // on both paths.
    fd_dirclose();
    // A partial listing is dropped, so the caller gets either all the names or an empty list.
    if (r < 0)
        freenames(l);
    return r;
}

// Both strings are set together or both are null; a null path means that nothing is cached.
static char *dircachepath, *dircacheext;
static ul_namelist dircache = {nullptr, 0, 0};

// Besides the failure paths of scandirfnames, ul_stdreset calls this to drop the cache.
void ul_dircachereset()
{
    m_free(dircachepath);
    m_free(dircacheext);
    dircachepath = dircacheext = nullptr;
    freenames(&dircache);
}

static char *dupstr(const char *s)
{
    size_t n = strlen(s);
    char *t = static_cast<char *>(m_malloc(n + 1));
    if (t)
        memcpy(t, s, n + 1);
    return t;
}

static int ul_chdir(ul_program_image *img, ul_value *result)
{
    const char *path = ul_argstr(img, 1);
    uli_setint(result, *path ? chdir(path) : -1);
    return 0;
}

// Doubles the buffer from 256 bytes while getcwd reports ERANGE. A size of 65536 may still double,
// so the last attempt is with 131072 bytes; after that, or on another error, the result is an
// empty string.
static int ul_getcwd(ul_program_image *, ul_value *result)
{
    size_t size = 256;
    for (;;) {
        char *buf = static_cast<char *>(m_malloc(size));
        if (!buf) {
            uli_errstat = -1;
            return -1;
        }
        if (getcwd(buf, size)) {
            int r = uli_setstr(result, buf);
            m_free(buf);
            return r < 0 ? -1 : 0;
        }
        m_free(buf);
        if (errno != ERANGE || size > 65536)
            return uli_setstr(result, "") < 0 ? -1 : 0;
        size *= 2;
    }
}

// A 64-bit count as an int of the program (low 32 bits).
static int lowint(long long v)
{
    // 0x100000005 becomes 5, and 0xffffffff becomes -1.
    return static_cast<int>(static_cast<unsigned>(v & 0xffffffffLL));
}

static int ul_filestat(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    uli_setint(result, -1);
    if (!*name)
        return 0;
    // All eleven output arguments must be present before anything is stored, so a call with too
    // few leaves them untouched and returns -1.
    for (int k = 2; k <= 12; k++)
        if (!ul_arg(img, k))
            return 0;
    struct stat st;
    if (stat(name, &st) != 0)
        return 0;
    // The order is what programs see: f[0], the device, goes to argument 2, f[7], the size, to
    // argument 9, and f[10] to argument 12.
    const long long f[11] = {static_cast<long long>(st.st_dev),   static_cast<long long>(st.st_ino),
                             static_cast<long long>(st.st_mode),  static_cast<long long>(st.st_nlink),
                             static_cast<long long>(st.st_uid),   static_cast<long long>(st.st_gid),
                             static_cast<long long>(st.st_rdev),  static_cast<long long>(st.st_size),
                             static_cast<long long>(st.st_atime), static_cast<long long>(st.st_mtime),
                             static_cast<long long>(st.st_ctime)};
    for (int k = 0; k < 11; k++)
        uli_setint(ul_refarg(img, k + 2), lowint(f[k]));
    uli_setint(result, 0);
    return 0;
}

static int ul_filesize(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    struct stat st;
    if (!*name || stat(name, &st) != 0)
        uli_setint(result, -1);
    else
        uli_setint(result, st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size));
    return 0;
}

// Yields 0 for a directory, 1 for a regular file, 2 for a character device, and -1 for other kinds
// or when stat fails. As stat follows symbolic links, a link reports the type of its target.
static int ul_filetype(ul_program_image *img, ul_value *result)
{
    const char *name = ul_argstr(img, 1);
    struct stat st;
    int t = -1;
    if (*name && stat(name, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            t = 0;
        else if (S_ISREG(st.st_mode))
            t = 1;
        else if (S_ISCHR(st.st_mode))
            t = 2;
    }
    uli_setint(result, t);
    return 0;
}

// Returns the number of names visited, including the one at which the callback answered 0:
// stopping at the third of five gives 3. An answer of 1 goes on, another value gives -1, and -2
// means the run must stop.
int ul_scannames(ul_program_image *img, int fn, char **names, int n)
{
    int use = uli_checkcallback(img, fn, 1);
    if (use < 0)
        return -2;
    int count = 0;
    for (int k = 0; k < n; k++) {
        count++;
        // With no callback to run, the loop only counts, and the result is n.
        if (use == 0)
            continue;
        ul_value arg = nullval;
        if (uli_setstr(&arg, names[k]) < 0)
            return -2;
        int res = 0;
        int r = uli_callback(img, fn, 1, &arg, &res);
        // Freed before r is tested, so a failing callback does not leak the argument.
        uli_freevalue(&arg);
        if (r < 0)
            return -2;
        if (res == 0)
            break;
        if (res != 1)
            return -1;
    }
    return count;
}

static int ul_dirscan(ul_program_image *img, ul_value *result)
{
    const char *dir = ul_argstr(img, 1), *suffix = ul_argstr(img, 2);
    int fn = ul_argint(img, 3);
    ul_namelist l = {nullptr, 0, 0};
    uli_setint(result, -1);
    int r = listdir(dir, suffix, &l);
    if (r == -2) {
        uli_errstat = -1;
        return -1;
    }
    if (r < 0)
        return 0;
    // The names are in a local list, so a callback that scans again or changes the cache cannot
    // disturb this loop.
    int n = ul_scannames(img, fn, l.names, l.n);
    freenames(&l);
    // Only -2 ends the run; a -1 from the callback's answer is passed on as the result.
    if (n == -2)
        return -1;
    uli_setint(result, n);
    return 0;
}

static int ul_scandirfnames(ul_program_image *img, ul_value *result)
{
    const char *dir = ul_argstr(img, 1), *suffix = ul_argstr(img, 2);
    ul_value *name = ul_refarg(img, 3);
    uli_setint(result, -1);
    if (!*dir || !*suffix || !name)
        return 0;
    if (!dircachepath || strcmp(dircachepath, dir) != 0 || strcmp(dircacheext, suffix) != 0) {
        ul_dircachereset();
        dircachepath = dupstr(dir);
        dircacheext = dupstr(suffix);
        if (!dircachepath || !dircacheext) {
            ul_dircachereset();
            uli_errstat = -1;
            return -1;
        }
        int r = listdir(dir, suffix, &dircache);
        if (r == -2) {
            ul_dircachereset();
            uli_errstat = -1;
            return -1;
        }
        if (r < 0) {
            // Without this the path would stay cached with no names, and later calls would report
            // an empty directory instead of trying again.
            ul_dircachereset();
            return 0;
        }
    }
    const char *cur = uli_strget(name);
    const char *answer = nullptr;
    if (!*cur) {
        if (dircache.n > 0)
            answer = dircache.names[0];
    } else {
        // The last name has no successor, so it ends the scan with 0, as does a name that is not
        // in the listing.
        for (int k = 0; k + 1 < dircache.n; k++)
            if (strcmp(dircache.names[k], cur) == 0) {
                answer = dircache.names[k + 1];
                break;
            }
    }
    if (!answer) {
        uli_setint(result, 0);
        return 0;
    }
    if (uli_setstr(name, answer) < 0)
        return -1;
    uli_setint(result, 1);
    return 0;
}

int ul_regstddir()
{
    static const ul_stdentry tab[] = {
        {"chdir", ul_chdir},       {"getcwd", ul_getcwd},     {"filestat", ul_filestat},
        {"filesize", ul_filesize}, {"filetype", ul_filetype}, {"dirscan", ul_dirscan},
        {"scandirfnames", ul_scandirfnames},
    };
    return ul_regnamed(tab, static_cast<int>(sizeof tab / sizeof tab[0]));
}
