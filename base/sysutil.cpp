// Name and path helpers; see sysutil.h.
#include "base/sysutil.h"

#include <ctype.h>
#include <string.h>

// True for the characters that end a path's directory part in a name.
static int su_isnamesep(char c)
{
    return c == '/' || c == '\\' || c == ']';
}

// Keeps the first word in lower case, or empties the name when it holds a
// character that no element name may hold.
// The first blank-separated word, or empty for a name with a control
// character, '?' or '*'.
static void su_keptword(char *name)
{
    for (const char *p = name; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (iscntrl(c) || c == '?' || c == '*') {
            name[0] = 0;
            return;
        }
    }
    const char *s = name;
    while (*s == ' ')
        s++;
    size_t n = 0;
    while (s[n] && s[n] != ' ')
        n++;
    memmove(name, s, n);
    name[n] = 0;
}

static void su_firstword(char *name)
{
    su_keptword(name);
    su_lowercase(name);
}

void su_formename(char *name)
{
    su_firstword(name);
    const char *last = name;
    for (const char *p = name; *p; p++)
        if (su_isnamesep(*p))
            last = p + 1;
    if (strchr(last, '.'))
        name[0] = 0;
}

void su_formdname(char *name)
{
    su_firstword(name);
}

void su_formfname(char *name)
{
    su_keptword(name);
}

int su_getpathname(char *path)
{
    char *cut = nullptr;
    for (char *p = path; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\' || *p == ']')
            cut = p + 1;
    if (!cut) {
        path[0] = 0;
        return -1;
    }
    *cut = 0;
    return 0;
}

void su_remext(char *path)
{
    char *dot = nullptr;
    for (char *p = path; *p; p++) {
        if (*p == '.')
            dot = p;
        else if (su_isnamesep(*p))
            dot = nullptr;
    }
    if (dot)
        *dot = 0;
}

void su_lowercase(char *s)
{
    for (; *s; s++)
        *s = static_cast<char>(tolower(static_cast<unsigned char>(*s)));
}

void su_uppercase(char *s)
{
    for (; *s; s++)
        *s = static_cast<char>(toupper(static_cast<unsigned char>(*s)));
}

// One remembered star suffices: when the text after it fails, the star
// takes one character more and the rest is tried again; an earlier star
// never needs to take more, since the later one can absorb it.
static int wcmatch(const char *name, const char *pattern, char star, int nocase, int qend)
{
    const char *n = name, *p = pattern;
    const char *afterstar = nullptr, *resume = nullptr;
    auto same = [nocase](char a, char b) {
        if (nocase)
            return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
        return a == b;
    };
    while (*n) {
        if (*p == star) {
            afterstar = ++p;
            resume = n;
            if (!*p)
                return 1;
        } else if (*p && (*p == '?' || same(*p, *n))) {
            p++;
            n++;
        } else if (afterstar) {
            p = afterstar;
            n = ++resume;
        } else {
            return 0;
        }
    }
    // At the end of the name: stars match nothing; with qend a '?' takes
    // the end of the name as its character.
    while (*p == star || (qend && *p == '?'))
        p++;
    return *p == 0;
}

int su_wcmatch(const char *name, const char *pattern, char star, int nocase)
{
    return wcmatch(name, pattern, star, nocase, 0);
}

int su_wccomp(const char *name, const char *pattern, int nocase)
{
    return wcmatch(name, pattern, '*', nocase, 0);
}

int su_wcfilecomp(const char *name, const char *pattern, int nocase)
{
    return wcmatch(name, pattern, '*', nocase, 1);
}
