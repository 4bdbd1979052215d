// Font compiler; see glyphmak.h.
#include "compilers/glyphmak.h"

#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/memalloc.h"
#include "base/sysutil.h"
#include "compilers/glyphmaktab.h"

namespace compilers {

gm_font gm_cur;

namespace {

const cf_msgdef gm_msgs[] = {
    {"MSGSTART0", "====================\n"},
    {"MSGSTART1", "FONT CONVERSION V4.0\n"},
    {"MSGSTART2", "====================\n\n"},
    {"MSGSTART3", "Font-Compiler der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: GLYPHMAK fontfile libraryfile\n"},
    {"MSGPERRRW", "Fontbeschreibung Dateilesefehler"},
    {"MSGPERRSTK", "Fontbeschreibung Ausdruck zu komplex"},
    {"MSGPERRNFILE", "Fontbeschreibung nicht gefunden"},
    {"MSGPERRITLEN", "Fontbeschreibung Dateielement zu lang"},
    {"MSGPERRSYNTX", "Syntaxfehler bei '%s' "},
    {"MSGPERROTHER", "Allgemeiner Fontbeschreibung-Analyser-Fehler"},
    {"MSGREADSTOP", "Abbruch ohne Ausgabe von Daten.\n"},
    {"MSGWRITEFAIL", "Schreibfehler, Ausgabedaten gtestoert!\n"},
    {"MSGCHILL", "Characternummer ausserhalb 0..255"},
    {"MSGCHPNTS", "Character %s hat mehr als 32 Punkte"},
    {nullptr, nullptr},
};

// The value of the leading decimal digits of a number token, saturated at
// LONG_MAX so that no long digit string wraps into range; 0 without digits.
long digits(const char *s)
{
    long v = 0;
    for (; isdigit(static_cast<unsigned char>(*s)); s++) {
        int d = *s - '0';
        v = v > (LONG_MAX - d) / 10 ? LONG_MAX : v * 10 + d;
    }
    return v;
}

int coord(const char *s)
{
    long v = digits(s);
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

// ---- Action routines ---------------------------------------------------------

int p_name(gm_font *f, int)
{
    snprintf(f->nametext, sizeof f->nametext, "%s", s_scanstr);
    return 0;
}

int p_fontname(gm_font *f, int)
{
    size_t n = strnlen(f->nametext, GM_MAXNAME);
    memcpy(f->name, f->nametext, n);
    f->name[n] = '\0';
    su_lowercase(f->name);
    return 0;
}

// A code outside 0..255 stops the parse; the parser's failure adds its
// general line, as the status is left to it.
int p_initchar(gm_font *f, int)
{
    f->cardinal = digits(s_scanstr);
    if (f->cardinal < 0 || f->cardinal >= GM_MAXCHAR) {
        char item[24];
        snprintf(item, sizeof item, "%ld", f->cardinal);
        strerritem(item);
        prterr(cf_msg("MSGCHILL"));
        return -1;
    }
    f->cur = static_cast<int>(f->cardinal);
    if (f->cur > f->highest)
        f->highest = f->cur;
    f->count[f->cur] = 0;
    f->overflow = 0;
    return 0;
}

// A point beyond the store of a character is refused once per character
// with the line where it stands; the parse goes on and the run writes
// nothing, so no glyph is ever stored cut.
int p_xstore(gm_font *f, int)
{
    int c = f->cur;
    if (f->count[c] == GM_MAXPT) {
        if (!f->overflow) {
            char item[24];
            snprintf(item, sizeof item, "%d", c);
            strerritem(item);
            prterr(cf_msg("MSGCHPNTS"));
            f->overflow = 1;
        }
        return 0;
    }
    f->x[c * GM_MAXPT + f->count[c]] = coord(s_scanstr);
    f->count[c]++;
    return 0;
}

int p_ystore(gm_font *f, int)
{
    if (f->overflow)
        return 0;
    int c = f->cur;
    f->y[c * GM_MAXPT + f->count[c] - 1] = coord(s_scanstr);
    return 0;
}

int p_polygonend(gm_font *f, int)
{
    if (f->overflow)
        return 0;
    int c = f->cur;
    int *x = &f->x[c * GM_MAXPT + f->count[c] - 1];
    *x = ~*x;                  // -x - 1
    return 0;
}

// The routine of each action number, in the tables' action order.
typedef int (*gm_routine)(gm_font *f, int param);
#define GM_ENTRY(name) name,
const gm_routine gm_routines[] = {GLYPHMAKTAB_ROUTINES(GM_ENTRY)};
#undef GM_ENTRY

int gm_dispatch(void *ctx, int action, int param)
{
    return cf_dispatch(gm_routines, ctx, action, param);
}

// Parses the file (isfile) or the text into f; see gm_readfile.
int gm_read(gm_font *f, const char *src, int isfile)
{
    gm_free(f);
    size_t n = static_cast<size_t>(GM_MAXCHAR) * GM_MAXPT * sizeof(int);
    f->x = static_cast<int *>(m_malloc(n));
    f->y = static_cast<int *>(m_malloc(n));
    if (!f->x || !f->y) {
        s_linenumber = 0;
        sizeerr();
        return -1;
    }
    return cf_parse(&glyphmaktab, gm_dispatch, f, src, isfile);
}

} // namespace

const cf_program gm_program = {"glymkmsg", gm_msgs, 3, GM_NAMELIMIT};

void gm_free(gm_font *f)
{
    m_free(f->x);
    m_free(f->y);
    memset(f, 0, sizeof *f);
}

int gm_readfile(gm_font *f, const char *path)
{
    return gm_read(f, path, 1);
}

int gm_readtext(gm_font *f, const char *text)
{
    return gm_read(f, text, 0);
}

int gm_write(const gm_font *f, const char *path)
{
    ddb_handle h = f_open(path, 1);
    if (h < 0)
        return -1;
    // The new element replaces the old one only when it is complete, so a
    // failed store leaves the library's font as it was.
    int failed = f_storestart(h, GM_FONTCLASS, f->name, 1) != 0;
    if (!failed)
        failed = f_storeint(h, f->highest + 1) != 0;
    for (int c = 0; c <= f->highest && !failed; c++) {
        failed = f_storeint(h, f->count[c]) != 0;
        for (int i = 0; i < f->count[c] && !failed; i++)
            failed = f_storeint(h, f->x[c * GM_MAXPT + i]) != 0 ||
                     f_storeint(h, f->y[c * GM_MAXPT + i]) != 0;
    }
    if (!failed)
        failed = f_end(h) != 0;
    return cf_closewrite(h, failed);
}

int gm_main(int argc, char **argv)
{
    if (cf_start(&gm_program, argc, argv) != 0)
        return -1;
    char src[GM_NAMELIMIT + 5], lib[GM_NAMELIMIT + 5];
    if (cf_formname(argv[1], su_formename, src, GM_NAMELIMIT + 1) != 0 ||
        cf_formname(argv[2], su_formename, lib, GM_NAMELIMIT + 1) != 0)
        return -1;
    strcat(src, ".fon");
    strcat(lib, ".fnt");
    if (gm_readfile(&gm_cur, src) != 0) {
        gm_free(&gm_cur);
        cf_print("MSGREADSTOP");
        return -1;
    }
    s_linenumber = 0;
    int r = gm_write(&gm_cur, lib);
    gm_free(&gm_cur);
    if (r != 0) {
        dberr();
        cf_print("MSGWRITEFAIL");
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace compilers
