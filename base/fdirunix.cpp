// Directory listing; see fdirunix.h.
#include "base/fdirunix.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

// Walks one directory at a time and hands out the entry names that end in a given suffix.
// fd_dirfirst stores path and suffix, opens the stream and passes on to fd_dirnext, which keeps a
// copy of each match; fd_dirinfo joins that copy to the path to query the entry. All share the
// static state, so a new fd_dirfirst ends the previous listing, even if it then fails.
const char fd_dirstartchar = 0;
const char fd_dirsepchar = '/';
const char fd_direndchar = '/';

static DIR *fd_dir;
static char fd_path[FD_MAXDIR + 1];
static char fd_suffix[FD_MAXSUFFIX + 1];
static char fd_last[256];
static int fd_haslast;

int fd_dirclose()
{
    if (fd_dir)
        closedir(fd_dir);
    fd_dir = nullptr;
    fd_haslast = 0;
    return 0;
}

int fd_dirfirst(const char *dirpath, const char *suffix, const char **name)
{
    fd_dirclose();
    size_t n = strlen(dirpath);
    int slash = n > 0 && dirpath[n - 1] == '/';
    // Counts the slash still to be added: 199 characters without one fit, 200 do not.
    if (n + (slash ? 0 : 1) > FD_MAXDIR)
        return -1;
    if (!suffix)
        suffix = "";
    if (strlen(suffix) > FD_MAXSUFFIX)
        return -1;
    memcpy(fd_path, dirpath, n);
    if (!slash)
        fd_path[n++] = '/';
    fd_path[n] = 0;
    strcpy(fd_suffix, strcmp(suffix, ".*") == 0 ? "" : suffix);
    fd_dir = opendir(fd_path);
    if (!fd_dir)
        return -1;
    return fd_dirnext(name);
}

int fd_dirnext(const char **name)
{
    if (!fd_dir)
        return -1;
    size_t sl = strlen(fd_suffix);
    while (struct dirent *e = readdir(fd_dir)) {
        size_t nl = strlen(e->d_name);
        // Compares only the tail: for "a.ddb" and ".ddb" it starts at offset 5 - 4 = 1. An empty
        // suffix matches every name.
        if (nl < sl || strcmp(e->d_name + nl - sl, fd_suffix) != 0)
            continue;
        strcpy(fd_last, e->d_name);
        fd_haslast = 1;
        *name = fd_last;
        return 0;
    }
    // The stream stays open at the end, but fd_dirinfo has no entry to describe any more.
    fd_haslast = 0;
    *name = nullptr;
    return 0;
}

int fd_dirinfo(int *isdir, long *inode)
{
    if (!fd_dir || !fd_haslast)
        return -1;
    char full[FD_MAXPATH + 1];
    if (strlen(fd_path) + strlen(fd_last) > FD_MAXPATH)
        return -1;
    strcpy(full, fd_path);
    strcat(full, fd_last);
    struct stat st;
    if (lstat(full, &st) != 0)
        return -1;
    if (isdir)
        *isdir = S_ISDIR(st.st_mode) && fd_last[0] != '.';
    if (inode)
        *inode = static_cast<long>(st.st_ino);
    return 0;
}
