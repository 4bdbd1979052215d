// Schematic editor: the prompts, choices and one-line messages that the
// display, input, file and plot functions ask and show.
#include "schematic/xsk/xskview.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

// Turns typed answers and menu picks into checked values for the calling functions. Typed text
// goes from hg_readtext into a small local buffer, is tested for a cancel first and parsed
// afterwards; menu picks come from stdmenumouse, partly through popchoice. Values go out through
// pointers, with 0 for success and -1 for a cancel or refused input, while the class choosers and
// contdisp answer in the return value itself. Lengths leave in database units, 960 per inch, so
// this factor is 960 / 25.4 per millimetre.
#define MM 37.795275590551185

// A buffer holding just the character code 3 means the prompt was cancelled, which keeps a cancel
// distinct from an empty answer.
static int cancelled(const char *s)
{
    return s[0] == 3 && s[1] == 0;
}

int illcall()
{
    hg_prtdialog(xmsg("MSGILLCALL", "Befehl fuer dieses Element nicht erlaubt!"));
    return -1;
}

void textwrerr()
{
    hg_prtdialog(xmsg("MSGTEXWRERR", "Schreiben der ASCII-Datei fehlgeschlagen!"));
}

void badplotdaterr()
{
    hg_prtdialog(xmsg("MSGBADPLOT", "Der Plot ist ungenau oder unvollstaendig!"));
}

void chainerr()
{
    hg_prtdialog(xmsg("MSGCHAINERR", "Aufruf des Programmmoduls fehlgeschlagen!"));
}

// A popup choice: the line, -1 for the cancel line or a cancel.
static int popchoice(int menu, int def, int cancelline)
{
    for (;;) {
        int line = stdmenumouse(menu, def, 0);
        // Must be tested before the range check: the repeat code 9001 lies above any cancelline
        // and would otherwise count as a cancel.
        if (line == XSK_CODEREPEAT)
            continue;
        if (line < 0 || line >= cancelline)
            return -1;
        return line;
    }
}

int askpclass()
{
    static const int cls[] = {800, 801, 803, 802};
    int l = popchoice(118, 0, 4);
    return l < 0 ? -1 : cls[l];
}

int askeclass()
{
    static const int cls[] = {800, 850, 801, 803, 802, 200, 900, 502};
    int l = popchoice(119, 0, 8);
    return l < 0 ? -1 : cls[l];
}

int askitdisp(int *item)
{
    static const int items[] = {0, 1, 2, 3, 4, 7, 11, 8, 9, 10, 12, 13};
    int l = popchoice(108, 0, 12);
    if (l < 0)
        return -1;
    *item = items[l];
    return 0;
}

// *v is input and output: its old value, in mm, is offered to the prompt format, and it is
// overwritten only on success. Bit 0 of flags admits a negative value; bit 1 admits "@", answered
// with 1 and *v untouched. An empty answer returns -1 without a message.
int getdist(double *v, const char *prompt, int flags)
{
    char p[120], buf[11] = "";
    snprintf(p, sizeof p, prompt, *v / MM);
    hg_readtext(p, buf, 10);
    if (cancelled(buf) || !buf[0])
        return -1;
    if (strcmp(buf, "@") == 0) {
        if (flags & 2)
            return 1;
        vi_badvalue();
        return -1;
    }
    vi_formname(buf);
    size_t n = strlen(buf);
    // A trailing inch mark selects inches and is cut off before the digit check: 2.5" gives 2400
    // units, a plain 10 about 377.95.
    int inch = n > 0 && buf[n - 1] == '"';
    if (inch)
        buf[--n] = 0;
    const char *s = buf;
    if (*s == '-') {
        if (!(flags & 1)) {
            vi_badvalue();
            return -1;
        }
        s++;
    }
    // Any character other than a digit or dot sets dots to 2, so the test below rejects it
    // together with a second dot.
    int dots = 0, digits = 0;
    for (const char *c = s; *c; c++) {
        if (*c == '.')
            dots++;
        else if (isdigit((unsigned char)*c))
            digits++;
        else
            dots = 2;
    }
    if (!n || dots > 1 || !digits) {
        vi_badvalue();
        return -1;
    }
    *v = atof(buf) * (inch ? 960.0 : MM);
    return 0;
}

// Reads degrees, or radians with a trailing r. Unlike getdist, an empty answer is reported as a
// bad value and a minus sign needs no permission.
int getangle(double *v, const char *prompt)
{
    char buf[11] = "";
    hg_readtext(prompt, buf, 10);
    if (cancelled(buf))
        return -1;
    vi_formname(buf);
    size_t n = strlen(buf);
    int rad = n > 0 && buf[n - 1] == 'r';
    if (rad)
        buf[--n] = 0;
    const char *s = buf[0] == '-' ? buf + 1 : buf;
    int dots = 0, digits = 0;
    for (const char *c = s; *c; c++) {
        if (*c == '.')
            dots++;
        else if (isdigit((unsigned char)*c))
            digits++;
        else
            dots = 2;
    }
    if (!n || dots > 1 || !digits) {
        vi_badvalue();
        return -1;
    }
    // floor rather than truncation brings negative angles into the positive turn: -90 becomes
    // -1.5708, floor(-0.25) is -1, and the result is 4.7124.
    double a = atof(buf) * (rad ? 1.0 : 0.017453292519943295);
    *v = a - floor(a / 6.283185307179586) * 6.283185307179586;
    return 0;
}

int askgridval(double *x, double *y)
{
    static const double g[] = {0, 10 * MM, 5 * MM, 2 * MM, MM, 0.5 * MM};
    for (;;) {
        int l = stdmenumouse(107, 0, 0);
        if (l == XSK_CODEREPEAT)
            continue;
        if (l >= 1 && l <= 5) {
            *x = *y = g[l];
            return 0;
        }
        if (l == 6) {
            // Both values are read into locals, so a cancel at the second prompt leaves the
            // caller's grid unchanged.
            double a = 0, b = 0;
            if (getdist(&a, xmsg("MSGASKXGRID", "X-Richtung Raster (mm/\") ? "), 0) != 0 ||
                getdist(&b, xmsg("MSGASKYGRID", "Y-Richtung Raster (mm/\") ? "), 0) != 0)
                return -1;
            *x = a;
            *y = b;
            return 0;
        }
        if (l == 7) {
            *x = *y = 0;
            return 0;
        }
        return -1;
    }
}

int askrefname(char *name)
{
    char buf[XSK_MAXNAME + 1] = "";
    hg_setmousetext("");
    hg_readtext(xmsg("MSGASKREF", "Bauteilname ? "), buf, XSK_MAXNAME);
    if (cancelled(buf))
        return -1;
    // An empty answer is valid and yields an empty name; one that becomes empty only in
    // vi_formname is refused below.
    if (!buf[0]) {
        name[0] = 0;
        return 0;
    }
    vi_formname(buf);
    if (!buf[0]) {
        vi_badname();
        return -1;
    }
    snprintf(name, XSK_MAXNAME + 1, "%s", buf);
    return 0;
}

// Sheet sizes are tabulated in mm: a4 in class 800 gives 297 x 210 mm, about 11225 x 7937 units.
// The answer m, or a class without a table, leads to the two length prompts.
int asksize(int eclass, double *w, double *h)
{
    struct sz {
        const char *a;
        double w, h;
    };
    static const sz plan[] = {{"a0", 1189, 841}, {"a1", 841, 594}, {"a2", 594, 420},
                              {"a3", 420, 297},  {"a4", 297, 210}, {nullptr, 0, 0}};
    static const sz sym[] = {{"c", 50, 90}, {"l", 30, 30}, {"g", 15, 15}, {"d", 15, 10},
                             {nullptr, 0, 0}};
    static const sz lab[] = {{"s", 15, 10}, {nullptr, 0, 0}};
    const sz *tab;
    const char *prompt;
    switch (eclass) {
    case 800:
        tab = plan;
        prompt = xmsg("MSGASKPLSIZE", "Blatt (A0,A1,A2,A3,A4,(M)anuell) ? ");
        break;
    case 801:
        tab = sym;
        prompt = xmsg("MSGASKSYSIZE", "Blatt (C)omplex/(L)ogik/(G)ate/(D)iskret/(M)an. ? ");
        break;
    case 803:
        tab = lab;
        prompt = xmsg("MSGASKLBSIZE", "Blatt (S)tandard/(M)anuell ? ");
        break;
    default:
        tab = nullptr;
        prompt = nullptr;
    }
    if (tab) {
        char buf[3] = "";
        hg_readtext(prompt, buf, 2);
        if (cancelled(buf) || !buf[0])
            return -1;
        vi_formname(buf);
        for (const sz *t = tab; t->a; t++) {
            if (strcmp(buf, t->a) == 0) {
                *w = t->w * MM;
                *h = t->h * MM;
                return 0;
            }
        }
        if (strcmp(buf, "m") != 0) {
            vi_badname();
            return -1;
        }
    }
    *w = *h = 0;
    if (getdist(w, xmsg("MSGNELWIDTH", "Elementbreite (mm/\") ? "), 0) != 0 ||
        getdist(h, xmsg("MSGNELHEIGH", "Elementhoehe (mm/\") ? "), 0) != 0)
        return -1;
    return 0;
}

int askpen(int *pen)
{
    for (;;) {
        char buf[3] = "";
        hg_readtext(xmsg("MSGASKPEN", "Plotter Stiftnummer (1..10) ? "), buf, 2);
        if (cancelled(buf) || !buf[0]) {
            vi_badvalue();
            return -1;
        }
        char *end;
        long v = strtol(buf, &end, 10);
        // Trailing characters or a number outside 1 to 10 ask again without a message; only an
        // empty or cancelled answer ends with -1.
        if (*end == 0 && v >= 1 && v <= 10) {
            *pen = (int)v;
            return 0;
        }
    }
}

int chkplotfname(const char *name)
{
    size_t n = strlen(name);
    // The length test keeps the suffix pointer inside the string for names shorter than four
    // characters.
    if (n >= 4 && strcmp(name + n - 4, ".ddb") == 0) {
        vi_badname();
        return -1;
    }
    return 0;
}

void waitkeypress()
{
    hg_prtdialog(xmsg("MSGWAITKEY", "Weiter mit <Leertaste>."));
    for (;;) {
        int k = hg_waitkey();
        // A result of 0 or less also ends the wait, so the loop cannot spin when no key is
        // delivered.
        if (k == ' ' || k <= 0)
            break;
    }
    hg_clrdialog();
}

// Returns 1 to go on and 0 to stop, not the 0 and -1 of the other prompts; any other character
// asks again.
int contdisp()
{
    for (;;) {
        char buf[2] = "";
        hg_readtext(xmsg("MSGCONTDISP", "Weiter mit <Return>, Abbruch mit <A>."), buf, 1);
        if (cancelled(buf))
            return 0;
        if (!buf[0])
            return 1;
        if (tolower((unsigned char)buf[0]) == 'a')
            return 0;
    }
}

} // namespace xsk
