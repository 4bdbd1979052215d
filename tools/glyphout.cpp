// Font extraction; see glyphout.h.
#include "tools/glyphout.h"

#include <stdio.h>
#include <string.h>

#include "base/fileacc.h"
#include "base/filedamage.h"
#include "base/sysutil.h"

using namespace compilers;

namespace tools {

// Set by fail() and cleared when go_extract starts, so it is meaningful only after a -1 from
// there.
int go_errstat;

namespace {

#define GO_MAXCHAR 256
// Also the size of the point arrays in writefont, so a count must pass loadcount with this limit
// before any point is stored.
#define GO_MAXPT 32

const cf_msgdef go_msgs[] = {
    {"MSGSTART0", "====================\n"},
    {"MSGSTART1", "FONT EXTRACTION V4.0\n"},
    {"MSGSTART2", "====================\n\n"},
    {"MSGSTART3", "Font-Extraktion der Leiterplatten-Entwurfsumgebung\n\n"},
    {"MSGBADCALL", "Aufruf: GLYPHOUT fontname libraryfile\n"},
    {"MSGPRTERR", "FEHLER : %s!\n"},
    {"MSGFNTNFOUND", "Font nicht in Bibliothek"},
    {"MSGFNTLIST", "\nINFO : Fonts in der Bibliothek:\n"},
    {"MSGFNTENTRY", "\t%s\n"},
    {"MSGFNTNONE", "\nINFO : Keine Fonts in der Bibliothek!\n"},
    {nullptr, nullptr},
};

// Names of the codes 0..31 and 32; 33..126 stand for themselves, 127 is
// "del".
const char *const ctlnames[] = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs",  "ht",  "nl",
    "vt",  "np",  "cr",  "so",  "si",  "dle", "dc1", "dc2", "dc3", "dc4", "nak",
    "syn", "etb", "can", "em",  "sub", "esc", "fs",  "gs",  "rs",  "us",  "sp",
};

// buf needs 4 bytes, for three letters and the zero. c must lie within 0..127; writechar asks for
// no name above that.
void codename(int c, char *buf)
{
    if (c <= 32)
        strcpy(buf, ctlnames[c]);
    else if (c == 127)
        strcpy(buf, "del");
    else {
        buf[0] = static_cast<char>(c);
        buf[1] = '\0';
    }
}

int fail(int status)
{
    go_errstat = status;
    return -1;
}

// Reads one integer within lo..hi; a value out of range is damaged
// structure.
int loadcount(ddb_handle h, int *v, int lo, int hi)
{
    if (f_loadint(h, v) != 0)
        return -1;
    if (*v < lo || *v > hi)
        return D_DAMAGED();
    return 0;
}

// Writes the points of one character; see glyphout.h.
void writechar(FILE *out, int c, const int *x, const int *y, int n)
{
    fprintf(out, "CHAR %d", c);
    if (c <= 127) {
        char name[4];
        codename(c, name);
        fprintf(out, "     /* '%s' */", name);
    }
    // Set when the next point starts a new polyline, which is so for the first point and after
    // each end mark.
    int opens = 1;
    for (int i = 0; i < n; i++) {
        int last = x[i] < 0;
        // The ones' complement lets even coordinate 0 carry the end mark: -1 gives 0 and -11 gives
        // 10, where a plain minus sign would lose the 0.
        int px = last ? ~x[i] : x[i];
        if (opens) {
            // With x = 0, -11, 5 and y = 0, 20, 7 the text gets POLY (0, 0), (10, 20); the third
            // point would open a polyline as the last point, so the loop ends there.
            if (i == n - 1)
                break;
            // This " ;" closes what stands before it, the CHAR line or the previous polyline. The
            // last one is closed after the loop.
            fprintf(out, " ;\n     POLY (%d, %d)", px, y[i]);
        } else {
            fprintf(out, ", (%d, %d)", px, y[i]);
        }
        opens = last;
    }
    fputs(" ;\n\n", out);
}

// Writes the element that h is loading as the text of font name. 0, or -1
// with go_errstat.
int writefont(ddb_handle h, const char *name, FILE *out)
{
    int n;
    fprintf(out, "FONT %s;\n\n", name);
    if (loadcount(h, &n, 1, GO_MAXCHAR) != 0)
        return fail(GO_EDB);
    for (int c = 0; c < n; c++) {
        int cnt, x[GO_MAXPT], y[GO_MAXPT];
        if (loadcount(h, &cnt, 0, GO_MAXPT) != 0)
            return fail(GO_EDB);
        for (int i = 0; i < cnt; i++)
            if (f_loadint(h, &x[i]) != 0 || f_loadint(h, &y[i]) != 0)
                return fail(GO_EDB);
        // A code without points gets no CHAR entry, but still counts, as a character's code is its
        // position in the element.
        if (cnt > 0)
            writechar(out, c, x, y, cnt);
        // The stream keeps its error flag, so one test per character catches a failure in any
        // earlier print and stops the reading early.
        if (ferror(out))
            return fail(GO_EWRITE);
    }
    fputs("END.\n", out);
    return ferror(out) ? fail(GO_EWRITE) : 0;
}

} // namespace

const cf_program go_program = {"glyoumsg", go_msgs, 3, GO_NAMELIMIT};

int go_extract(const char *libpath, const char *fontname, const char *outpath)
{
    go_errstat = 0;
    ddb_handle h = f_open(libpath, 0);
    if (h < 0)
        return fail(GO_EDB);
    if (f_search(h, GO_FONTCLASS, fontname) != 0) {
        int found = d_errstat != DDB_ENOTFOUND;
        // Saved across f_close, which may set d_errstat itself; the caller prints the reason of
        // the search.
        int err = d_errstat;
        f_close(h);
        d_errstat = err;
        return fail(found ? GO_EDB : GO_ENOFONT);
    }
    FILE *out = fopen(outpath, "w");
    if (!out) {
        f_close(h);
        return fail(GO_EWRITE);
    }
    int r = writefont(h, fontname, out);
    int err = d_errstat;
    // From here on each step counts as the failure only while r is still 0, so the first error
    // wins. err follows the database steps alone and is put back at the end, after the closing
    // calls.
    if (r == 0 && f_end(h) != 0)
        r = fail(GO_EDB), err = d_errstat;
    // Buffered text may reach the disk only now, so a full disk can show up first in this result.
    if (fclose(out) != 0 && r == 0)
        r = fail(GO_EWRITE);
    if (f_close(h) != 0 && r == 0)
        r = fail(GO_EDB), err = d_errstat;
    d_errstat = err;
    return r;
}

void go_listfonts(const char *libpath)
{
    ddb_handle h = f_open(libpath, 0);
    int n = 0;
    if (h >= 0) {
        for (int r = f_first(h, GO_FONTCLASS); r == 0; r = f_next(h)) {
            // The heading waits for the first font, so it never stands above an empty list.
            if (n++ == 0)
                cf_print("MSGFNTLIST");
            cf_print("MSGFNTENTRY", f_curkey);
            f_end(h);
        }
        f_close(h);
    }
    if (n == 0)
        cf_print("MSGFNTNONE");
}

int go_main(int argc, char **argv)
{
    if (cf_start(&go_program, argc, argv) != 0)
        return -1;
    cf_setlineless(1);
    // Both names are limited to 36 characters although the buffers hold 40, which leaves lib the
    // room for the ".fnt" appended below.
    char font[GO_NAMELIMIT + 5], lib[GO_NAMELIMIT + 5], out[sizeof font + 4];
    if (cf_formname(argv[1], su_formename, font, GO_NAMELIMIT + 1) != 0 ||
        cf_formname(argv[2], su_formename, lib, GO_NAMELIMIT + 1) != 0)
        return -1;
    strcat(lib, ".fnt");
    snprintf(out, sizeof out, "%s.fon", font);
    if (go_extract(lib, font, out) != 0) {
        if (go_errstat == GO_ENOFONT) {
            prterr(cf_msg("MSGFNTNFOUND"));
            go_listfonts(lib);
        } else if (go_errstat == GO_EWRITE) {
            fwrerr();
        } else {
            // dberr reports from d_errstat, which go_extract has restored to the reason of the
            // failure.
            dberr();
        }
        return -1;
    }
    cf_print("MSGNOERRS");
    return 0;
}

} // namespace tools
