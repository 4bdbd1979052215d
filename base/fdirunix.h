// Directory listing for the file dialogs: one listing at a time per process,
// filtered by a file-name suffix. Names come in the order the system lists
// them, "." and ".." included.
//
// State: the open directory stream, the directory path with a trailing '/'
// (with an entry name at most FD_MAXPATH characters), the suffix (at most
// FD_MAXSUFFIX characters; empty or ".*" for every name) and the entry
// returned last.
#ifndef BASE_FDIRUNIX_H
#define BASE_FDIRUNIX_H

#define FD_MAXDIR 200     // directory path, its final '/' included
#define FD_MAXPATH 240    // directory path and entry name together
#define FD_MAXSUFFIX 40

// Directory characters of the host system, for the file dialogs: the
// character that starts a directory path (none), the separator between
// directories and the character that ends a directory name.
extern const char fd_dirstartchar;
extern const char fd_dirsepchar;
extern const char fd_direndchar;

// Opens the listing and returns the first matching name as fd_dirnext does;
// -1 when the path is too long or the directory cannot be opened.
int fd_dirfirst(const char *dirpath, const char *suffix, const char **name);

// 0 with the next matching name, or with null at the end; -1 when no listing
// is open. The name stays valid until the next call.
int fd_dirnext(const char **name);

// Of the entry returned last: isdir 1 when it is a directory (a symbolic
// link not followed) whose name does not begin with '.', inode its inode
// number. Either output may be null. -1 without an entry, for a too long
// path or when the entry's status cannot be read.
int fd_dirinfo(int *isdir, long *inode);

// Closes the listing; 0.
int fd_dirclose();

#endif
