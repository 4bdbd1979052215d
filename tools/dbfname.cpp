// File names of the database tools; see dbfname.h.
#include "tools/dbfname.h"

#include <string.h>
#include <sys/stat.h>

namespace tools {

// Copies a file argument into the caller's buffer, optionally completing its extension, and checks
// the last path component; a companion test tells whether two names reach one file.
int dn_formfpath(const char *arg, int ddbext, char *out, size_t size)
{
    size_t len = strlen(arg);
    if (len > DN_MAXPATH || len >= size)
        return -1;
    memcpy(out, arg, len + 1);
    const char *last = strrchr(out, '/');
    last = last ? last + 1 : out;
    const char *dot = strchr(last, '.');
    if (ddbext && !dot) {
        // The terminator must fit too: an 8-character name needs a size of at least 13.
        if (len + 4 > DN_MAXPATH || len + 4 >= size)
            return -1;
        strcat(out, ".ddb");
    }
    // With ddbext, "dir/" has become "dir/.ddb" and fails here on the leading dot.
    if (!last[0] || last[0] == '.')
        return -1;
    int dots = 0;
    for (const char *p = last; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c <= ' ' || c == 127)
            return -1;
        dots += c == '.';
    }
    return dots > 1 ? -1 : 0;
}

int dn_samefile(const char *a, const char *b)
{
    if (strcmp(a, b) == 0)
        return 1;
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0)
        return 0;
    // Device and inode together identify a file, so links and different spellings match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace tools
