// File names of the database tools: forming a design database file name
// from an argument and telling whether two names are one file.
#ifndef TOOLS_DBFNAME_H
#define TOOLS_DBFNAME_H

#include <stddef.h>

namespace tools {

#define DN_MAXPATH 200         // characters of a formed file name

// Forms arg into out (size bytes, at least DN_MAXPATH + 1): with ddbext the
// extension ".ddb" is appended when the last path component has no '.'.
// The result must fit DN_MAXPATH characters, and its last component must be
// non-empty, hold no blank and no control character, and at most one '.'
// (not at its start). 0, or -1 for a name that breaks any of this.
int dn_formfpath(const char *arg, int ddbext, char *out, size_t size);

// 1 when a and b name the same file: equal names, or two names of one
// existing file (device and inode, so links and other spellings count).
int dn_samefile(const char *a, const char *b);

} // namespace tools

#endif
