// Temporary files: unique names in the directory KVBTMP names, for the spill
// files of element stores and for programs' own scratch files.
//
// A name is the directory prefix (KVBTMP's value, which ends with the
// separator; empty when unset, so the current directory), "$", six digits
// and ".tmp". A name is taken by creating its file exclusively -- never by
// looking first and creating later -- so another process cannot slip a file
// or link in between.
#include "base/fileacc_int.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "base/memalloc.h"
#include "base/memlist.h"

#define FT_MAXPREFIX 180        // longest usable KVBTMP value
#define FT_TRIES 100            // names tried per directory

static char ftname[200];
static int ftcounter;           // varies the start number within one second

// The names handed out whose files have not been deleted through f_unlink:
// only those may take their file along when released, and only while the
// name still leads to the file made for it (same device and inode). Names
// are numbered by time and counter, so once a caller has deleted its file
// another process may take the same name for a file of its own; that one
// must stay. Entries are found by the name's address; a name freed without
// f_freefname and without f_unlink leaves its entry until the address
// comes back from the allocator.
struct ft_given {
    const char *name;           // the address handed out; compared, never read
    char path[200];             // its text, for f_unlink
    dev_t dev;
    ino_t ino;
};
static ft_given *ftgiven;
static int ftgivenn, ftgivencap;

// Tries FT_TRIES numbers in one directory: 0 with *fd, -1 when they all
// exist, -2 when the directory cannot take a file.
static int ftrydir(const char *prefix, int *fd)
{
    if (strlen(prefix) > FT_MAXPREFIX)
        return -2;
    ftcounter = (ftcounter + 1) % 1000;
    long n = (static_cast<long>(time(nullptr)) + ftcounter) % 900000 + 100000;
    for (int i = 0; i < FT_TRIES; i++) {
        snprintf(ftname, sizeof ftname, "%s$%ld.tmp", prefix, n);
        int f = open(ftname, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f >= 0) {
            *fd = f;
            return 0;
        }
        if (errno != EEXIST)
            return -2;
        n = n == 999999 ? 100000 : n + 1;
    }
    return -1;
}

int loctempname(const char **name)
{
    const char *prefix = getenv("KVBTMP");
    if (!prefix)
        prefix = "";
    int fd = -1;
    int r = ftrydir(prefix, &fd);
    // A directory that cannot take the file (missing, not writable, a
    // read-only current directory) falls back to the system's own.
    if (r == -2 && strcmp(prefix, P_tmpdir "/") != 0)
        r = ftrydir(P_tmpdir "/", &fd);
    if (r != 0)
        return ferr(DDB_ECREATE);
    *name = ftname;
    return fd;
}

int f_tempfname(char **name)
{
    const char *nm;
    int fd = loctempname(&nm);
    if (fd < 0)
        return -1;
    if (close(fd) != 0) {
        unlink(nm);
        d_errstat = DDB_ECREATE;
        return -1;
    }
    char *copy = static_cast<char *>(m_malloc(strlen(nm) + 1));
    if (!copy) {
        unlink(nm);
        d_errstat = DDB_ENOMEM;
        return -1;
    }
    strcpy(copy, nm);
    struct stat st;
    if (lstat(copy, &st) == 0) {
        int k = 0;
        while (k < ftgivenn && ftgiven[k].name != copy)
            k++;
        if (k == ftgivenn && m_growlist(&ftgiven, ftgivenn, &ftgivencap, 8) == 0)
            ftgivenn++;
        if (k < ftgivenn) {
            ftgiven[k].name = copy;
            snprintf(ftgiven[k].path, sizeof ftgiven[k].path, "%s", copy);
            ftgiven[k].dev = st.st_dev;
            ftgiven[k].ino = st.st_ino;
        }
    }
    *name = copy;
    return 0;
}

// A name whose file is still the empty one f_tempfname made (the caller
// never used it, or only looked) takes that file along: releasing a name
// leaves nothing behind.
int f_freefname(char *name)
{
    int k = 0;
    while (name && k < ftgivenn && ftgiven[k].name != name)
        k++;
    struct stat st;
    if (name && k < ftgivenn && lstat(name, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == 0 && st.st_uid == geteuid() && st.st_dev == ftgiven[k].dev &&
        st.st_ino == ftgiven[k].ino)
        unlink(name);
    if (name && k < ftgivenn)
        ftgiven[k] = ftgiven[--ftgivenn];
    m_free(name);
    return 0;
}

int f_unlink(const char *path)
{
    if (!path || unlink(path) != 0)
        return ferr(DDB_ENOFILE);
    for (int k = 0; k < ftgivenn;)
        if (strcmp(ftgiven[k].path, path) == 0)
            ftgiven[k] = ftgiven[--ftgivenn];
        else
            k++;
    return 0;
}
