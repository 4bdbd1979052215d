// Message tables; see langload.h.
#include "base/filedamage.h"
#include "base/langload.h"

#include <stdio.h>
#include <string.h>
#include <string>

#include "base/chainli.h"
#include "base/fileacc.h"
#include "base/filesys.h"

// Replaces the texts of a compiled-in message table with those found in a database file, and looks
// texts up by key. A load opens the file named by vs_progdir and la_fname, finds the table's
// element and walks its records alongside the sorted rows. Each matching text has its escapes
// resolved, is cut to length, and is copied into the row's buffer only if la_sameformat accepts
// it. A changed file name affects only later loads.
static char la_fname[LA_MAXFNAME + 1] = "language.dat";

void la_setlangfname(const char *filename)
{
    snprintf(la_fname, sizeof la_fname, "%s", filename);
}

void la_reset()
{
    strcpy(la_fname, "language.dat");
}

static int la_isoctal(char c)
{
    return c >= '0' && c <= '7';
}

// Works in place because every escape yields at most one byte, so the write position never passes
// the read position. An escape still open when the text ends is dropped.
void convmsgstr(char *text)
{
    enum { NORMAL, BACKSLASH, OCTAL1, OCTAL2 } state = NORMAL;
    int value = 0;
    char *out = text;
    for (const char *p = text; *p; p++) {
        char c = *p;
        switch (state) {
        case NORMAL:
            if (c == '\\')
                state = BACKSLASH;
            else
                *out++ = c;
            break;
        case BACKSLASH:
            if (la_isoctal(c)) {
                value = c - '0';
                state = OCTAL1;
                break;
            }
            *out++ = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            state = NORMAL;
            break;
        case OCTAL1:
        case OCTAL2:
            if (la_isoctal(c)) {
                // For \101 the value goes 1, 8, 65, which is stored as 'A'; \777 gives 511, of
                // which the mask keeps 255.
                value = value * 8 + (c - '0');
                if (state == OCTAL2) {
                    *out++ = static_cast<char>(value & 0xff);
                    state = NORMAL;
                } else {
                    state = OCTAL2;
                }
            } else {
                // One or two digits and then another character: only that
                // character stays.
                *out++ = c;
                state = NORMAL;
            }
            break;
        }
    }
    *out = 0;
}

// Passes over a field width or precision: '*' (which consumes an int
// argument) or digits.
static const char *la_skipwidth(const char *p, std::string &k)
{
    if (*p == '*') {
        k += 'i';
        p++;
    }
    while (*p >= '0' && *p <= '9')
        p++;
    return p;
}

// The argument kinds a printf format consumes, one letter per argument:
// 'i' int, 'l' long, 'L' long long, 'd' double, 'D' long double, 's' string,
// 'p' pointer, 'n' a count pointer (never accepted from outside), '?' a
// conversion that is not understood.
static std::string la_argkinds(const char *f)
{
    std::string k;
    for (const char *p = f; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        // strchr also finds the terminating null, so without the *p test the loop would run past
        // the end of the format.
        while (*p && strchr("-+ #0'", *p))
            p++;
        p = la_skipwidth(p, k);
        if (*p == '.')
            p = la_skipwidth(p + 1, k);
        int longs = 0, longdbl = 0;
        while (*p && strchr("hlLqjzt", *p)) {
            if (*p == 'l' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't')
                longs++;
            if (*p == 'L')
                longdbl = 1;
            p++;
        }
        // The format ended inside a conversion; leaving the loop here keeps its p++ from stepping
        // over the terminator.
        if (!*p) {
            k += '?';
            break;
        }
        switch (*p) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            // A '*' has already added its own 'i', so %-*.3ld gives "il". An h adds nothing
            // because short and char arguments are promoted to int.
            k += longs == 0 ? 'i' : longs == 1 ? 'l' : 'L';
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            k += longdbl ? 'D' : 'd';
            break;
        case 's':
            k += 's';
            break;
        case 'p':
            k += 'p';
            break;
        case 'n':
            k += 'n';
            break;
        default:
            k += '?';
        }
    }
    return k;
}

int la_sameformat(const char *a, const char *b)
{
    std::string ka = la_argkinds(a), kb = la_argkinds(b);
    if (ka.find_first_of("n?") != std::string::npos || kb.find_first_of("n?") != std::string::npos)
        return 0;
    return ka == kb;
}

const char *la_findmsg(const lang_msg_entry *table, const char *key)
{
    int n = 0;
    while (table[n].text)
        n++;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(table[mid].key, key);
        if (c == 0)
            return table[mid].text;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Replaces the defaults of the table with the texts of element (700,
// tablename); see the header for what is accepted.
static int loadtext(const char *tablename, lang_msg_entry *table)
{
    std::string path = std::string(vs_progdir) + la_fname;
    int h = f_open(path.c_str(), 0);
    if (h < 0)
        return 0;
    if (f_search(h, LA_MSGCLASS, tablename) != 0) {
        f_close(h);
        return 0;
    }
    static char key[256], text[1024];
    lang_msg_entry *row = table;
    // Stays -1 unless the end record is reached and f_end succeeds. Rows replaced before a failure
    // keep their new texts.
    int r = -1;
    for (;;) {
        int code;
        if (f_loadint(h, &code) != 0)
            break;
        if (code == 0) {
            r = f_end(h);
            break;
        }
        if (code != 1) {
            D_DAMAGED();
            break;
        }
        if (f_loadstr(h, key, sizeof key - 1) != 0 || f_loadstr(h, text, sizeof text - 1) != 0)
            break;
        // row only moves forward, so the records must come in ascending key order too; a key that
        // is late, repeated or unknown to the table changes nothing.
        while (row->text && strcmp(row->key, key) < 0)
            row++;
        if (row->text && strcmp(row->key, key) == 0) {
            convmsgstr(text);
            text[LA_MAXTEXT] = 0;
            // The check follows the cut, so a conversion lost or split at character 60 makes the
            // row keep its old text.
            if (la_sameformat(text, row->text))
                strcpy(row->text, text);
            row++;
        }
    }
    // Saved so that closing cannot replace the reason of an earlier read failure. When only the
    // close fails, -1 is returned without restoring it.
    int err = d_errstat;
    if (f_close(h) != 0 && r == 0)
        return -1;
    d_errstat = err;
    return r;
}

int la_loadlexttab(const char *tablename, lang_msg_entry *table)
{
    return loadtext(tablename, table);
}

int la_loadlngtab(const char *tablename, lang_msg_entry *table)
{
    int r = loadtext(tablename, table);
    if (r != 0) {
        fputs("ERROR: Language load failed!\n", stdout);
        fflush(stdout);
    }
    return r;
}
