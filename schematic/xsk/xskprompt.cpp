// Schematic editor: text prompts for numbers, names, sheet sizes and plot
// values, and the keyboard prompts.
#include "schematic/xsk/xskprompt.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/langload.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

namespace {

// Puts text prompts on the screen and turns each typed answer into a distance, angle, name,
// pattern, sheet size or plot value. A prompt is first filled with the current value where it has
// one, then hg_readtext reads into a local buffer, the cancel character is tested, and only then
// is the answer reduced and checked. Results reach the caller's variables after these checks, so a
// cancelled or invalid number leaves the old value in place. Sheet sizes use the distance prompt
// for manual entry, and the net name prompts share lastnetname as their default with the rest of
// the editor.
int iscancel(const char *ans)
{
    return ans[0] == XSK_CANCELCHAR && ans[1] == 0;
}

// A prompt may come from a User Language program: it is filled only when
// it takes exactly the one argument, and shown as it is otherwise.
void fillnum(char *out, size_t size, const char *format, double value)
{
    if (la_sameformat(format, "%f"))
        snprintf(out, size, format, value);
    else
        snprintf(out, size, "%s", format);
}

// An empty or null value is shown as "-", and a longer one is cut to 20 characters so that it
// cannot crowd out the prompt text.
void fillstr(char *out, size_t size, const char *format, const char *value)
{
    char v[21];
    snprintf(v, sizeof v, "%.20s", value && value[0] ? value : "-");
    if (la_sameformat(format, "%s"))
        snprintf(out, size, format, v);
    else
        snprintf(out, size, "%s", format);
}

// 1 when text is an optional '-' (only when allowed) followed by digits
// with at most one '.', at least one digit.
int numbertext(const char *text, int negative)
{
    // Since letters are refused, atof in the callers sees plain decimals: "-.5" passes with one
    // digit, while "." has none and "1e5" stops at the 'e'.
    const char *p = text;
    if (*p == '-') {
        if (!negative)
            return 0;
        p++;
    }
    int digits = 0, points = 0;
    for (; *p; p++) {
        // The cast keeps characters above 127 from reaching isdigit as negative values. The point
        // counter advances only on a '.', so the second one in "1.2.3" fails.
        if (isdigit((unsigned char)*p))
            digits++;
        else if (*p != '.' || points++ > 0)
            return 0;
    }
    return digits > 0;
}

// Reduces an answer to a name into name: 0, or -1 with "Ungueltiger Name!".
int takename(char *name, char *ans)
{
    // The reduction is done in ans itself, so name keeps its old content when the answer is
    // refused. The buffer behind name must hold XSK_MAXNAME + 1 characters.
    vi_formname(ans);
    if (!ans[0]) {
        vi_badname();
        return -1;
    }
    snprintf(name, XSK_MAXNAME + 1, "%s", ans);
    return 0;
}

// Reads up to 4 digits: their value and the characters taken, or -1.
int cardprefix(const char *s, int *n)
{
    int v = 0, k = 0;
    while (isdigit((unsigned char)s[k])) {
        // A fifth digit fails the whole number instead of being left over, which also bounds the
        // value at 9999. n is not set on this path, so callers must look at the result before
        // using it.
        if (k == 4)
            return -1;
        v = v * 10 + (s[k++] - '0');
    }
    *n = k;
    // No digit at all also gives -1, but with n set to 0.
    return k ? v : -1;
}

// One row of a sheet table: the typed code and the size it stands for, converted to database units
// when it is chosen.
struct sheet {
    const char *answer;
    double w, h;     // millimetres
};

const sheet plansheets[] = {
    {"a0", 1189, 841}, {"a1", 841, 594}, {"a2", 594, 420}, {"a3", 420, 297}, {"a4", 297, 210},
};
const sheet symsheets[] = {{"c", 50, 90}, {"l", 30, 30}, {"g", 15, 15}, {"d", 15, 10}};
const sheet labsheets[] = {{"s", 15, 10}};

// Looks the answer up in the first n rows of tab, and takes "m" as the request for manual entry
// when no row matches. For example "a4" gives 297 * 37.795 = about 11225 by 7937 units. w and h
// are written only on success.
int asksheet(const char *key, const sheet *tab, int n, double *w, double *h)
{
    char ans[3];
    // The length passed to hg_readtext leaves out the closing NUL, so the buffer is one larger;
    // the other prompts follow the same rule.
    hg_readtext(xskmsg(key), ans, 2);
    if (!ans[0] || iscancel(ans))
        return -1;
    vi_formname(ans);
    for (int i = 0; i < n; i++)
        if (strcmp(ans, tab[i].answer) == 0) {
            *w = tab[i].w * XSK_DSUPERMM;
            *h = tab[i].h * XSK_DSUPERMM;
            return 0;
        }
    if (strcmp(ans, "m") != 0) {
        vi_badname();
        return -1;
    }
    // The zeros are needed because getdist reads the current value for its prompt. Working on
    // locals keeps the caller's size whole when the width is entered but the height is cancelled.
    double ww = 0, hh = 0;
    if (getdist(&ww, xskmsg("MSGNELWIDTH"), 0) != 0 || getdist(&hh, xskmsg("MSGNELHEIGH"), 0) != 0)
        return -1;
    *w = ww;
    *h = hh;
    return 0;
}

} // namespace

// ---- Numbers ---------------------------------------------------------------------

int getdist(double *v, const char *format, int flags)
{
    // *v is an input too: it must hold a valid length in database units before the call, even if
    // the format shows no number.
    char prompt[HG_MAXDIALTEXT + 1], ans[11];
    fillnum(prompt, sizeof prompt, format ? format : "", *v / XSK_DSUPERMM);
    hg_readtext(prompt, ans, 10);
    if (!ans[0] || iscancel(ans))
        return -1;
    // The polar switch is recognised before the number checks, which would refuse it. Result 1
    // leaves *v unchanged, so the caller must tell it apart from 0.
    if (strcmp(ans, "@") == 0) {
        if (flags & 2)
            return 1;
        vi_badvalue();
        return -1;
    }
    vi_formname(ans);
    size_t n = strlen(ans);
    // The inch mark is cut off before the digit check. So 2.5 becomes about 94.49 units and 1"
    // becomes 960, while a lone inch mark leaves nothing and is refused.
    int inch = n > 0 && ans[n - 1] == '"';
    if (inch)
        ans[--n] = 0;
    if (!n || !numbertext(ans, flags & 1)) {
        vi_badvalue();
        return -1;
    }
    *v = atof(ans) * (inch ? XSK_DSUPERINCH : XSK_DSUPERMM);
    return 0;
}

// Unlike getdist, an empty answer is not a silent exit here: it reaches the length test below and
// shows the bad-value message.
int getangle(double *angle, const char *prompt)
{
    char ans[11];
    hg_readtext(prompt, ans, 10);
    if (iscancel(ans))
        return -1;
    vi_formname(ans);
    size_t n = strlen(ans);
    int radians = n > 0 && ans[n - 1] == 'r';
    if (radians)
        ans[--n] = 0;
    if (!n || !numbertext(ans, 1)) {
        vi_badvalue();
        return -1;
    }
    // The value is in radians from here on. Subtracting the floor of whole turns also wraps
    // negative angles: -90 gives -1.5708, which is -0.25 turns with floor -1, and so ends at
    // 4.7124.
    double a = atof(ans);
    if (!radians)
        a *= 0.017453292519943295;
    *angle = a - floor(a / 6.283185307179586) * 6.283185307179586;
    return 0;
}

int strtocard(const char *text)
{
    int n = 0;
    if (!text[0])
        return 0;
    // The character after the digits must be the end of the text, so "12a" gives -1 although its
    // prefix is a valid number.
    int v = cardprefix(text, &n);
    return v >= 0 && text[n] == 0 ? v : -1;
}

// *v must be set before the call, as it is shown in the prompt. It is replaced only by a value
// inside the limits, and a negative answer is refused even if min would allow it.
int askscale(double *v, const char *format, double min, double max)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[7];
    fillnum(prompt, sizeof prompt, format ? format : "", *v);
    hg_readtext(prompt, ans, 6);
    if (!ans[0] || iscancel(ans))
        return -1;
    vi_formname(ans);
    if (!numbertext(ans, 0)) {
        vi_badvalue();
        return -1;
    }
    double x = atof(ans);
    if (x < min || x > max) {
        vi_badvalue();
        return -1;
    }
    *v = x;
    return 0;
}

// ---- Names and texts -------------------------------------------------------------

int askrefname(char *name)
{
    char ans[XSK_MAXNAME + 1];
    if (hg_setmousetext("") != 0) {
        vi_sizeerr();
        return -1;
    }
    hg_readtext(xskmsg("MSGASKREF"), ans, XSK_MAXNAME);
    if (iscancel(ans))
        return -1;
    // The empty answer has to be handled before takename, which would report it as a bad name.
    if (!ans[0]) {
        name[0] = 0;
        return 0;
    }
    return takename(name, ans);
}

int asknetnorest(char *name)
{
    // Tells popupnetnl whether this is the first list request of the prompt; later requests pass 0
    // and continue from the page shown.
    int first = 1;
    for (;;) {
        char ans[XSK_MAXNAME + 1];
        if (hg_setmousetext("?") != 0) {
            vi_sizeerr();
            return -1;
        }
        hg_readtext(xskmsg("MSGASKNET"), ans, XSK_MAXNAME);
        if (iscancel(ans))
            return -1;
        // These answers must be caught before the name reduction, which empties a name containing
        // '?'. After the popup the loop asks again, and a failed popup ends the prompt.
        if (strcmp(ans, "?") == 0 || strcmp(ans, "<") == 0) {
            if (popupnetnl(first, ans[0] == '<') != 0)
                return -1;
            first = 0;
            continue;
        }
        // If there is no last net name either, ans stays empty and takename reports the bad name.
        if (!ans[0])
            snprintf(ans, sizeof ans, "%s", lastnetname);
        return takename(name, ans);
    }
}

int asknetname(char *name)
{
    // The result is held back so that hg_restpop runs on every outcome, including cancel and an
    // answer given without opening the list.
    int r = asknetnorest(name);
    hg_restpop();
    return r;
}

// Splits the reduced name in place. For "d(0-7)x" the name becomes "d", the suffix "x", range 1,
// first 0 and last 7. Without "(" the suffix is empty and first and last are not written.
int asknetrange(char *name, char *suffix, int *range, int *first, int *last)
{
    char ans[XSK_MAXNAME + 1];
    hg_readtext(xskmsg("MSGASKNRNG"), ans, XSK_MAXNAME);
    if (iscancel(ans))
        return -1;
    if (!ans[0])
        snprintf(ans, sizeof ans, "%s", lastnetname);
    if (takename(name, ans) != 0)
        return -1;
    suffix[0] = 0;
    *range = 0;
    char *open = strchr(name, '(');
    if (!open)
        return 0;
    int n1 = 0, n2 = 0;
    int a = cardprefix(open + 1, &n1);
    // p moves past the first number to the '-', and the second number is read only if that sign is
    // there.
    const char *p = open + 1 + (a >= 0 ? n1 : 0);
    int b = a >= 0 && *p == '-' ? cardprefix(p + 1, &n2) : -1;
    p += 1 + (b >= 0 ? n2 : 0);
    // The order of the tests matters: with a failed number p may already lie beyond the
    // terminator, so *p is read only after a and b are known to be valid. Equal bounds such as
    // (3-3) are accepted.
    if (a < 0 || b < 0 || *p != ')' || a > b) {
        name[0] = 0;
        vi_badname();
        return -1;
    }
    // The suffix is copied before the name is cut at the bracket; both lie in the same buffer.
    snprintf(suffix, XSK_MAXNAME + 1, "%s", p + 1);
    *open = 0;
    *range = 1;
    *first = a;
    *last = b;
    return 0;
}

int askattrname(char *name)
{
    // One character less than a full name is read, which leaves room for the "$" put in front.
    char ans[XSK_MAXNAME];
    hg_readtext(xskmsg("MSGASKATRNAM"), ans, XSK_MAXNAME - 1);
    if (iscancel(ans))
        return -1;
    vi_formname(ans);
    if (!ans[0]) {
        vi_badname();
        return -1;
    }
    snprintf(name, XSK_MAXNAME + 1, "$%s", ans);
    return 0;
}

// The answer is not reduced, so upper case and blanks in the value are kept.
int askattrval(char *value)
{
    char ans[XSK_MAXNAME + 1];
    hg_readtext(xskmsg("MSGASKATRVAL"), ans, XSK_MAXNAME);
    if (iscancel(ans))
        return -1;
    snprintf(value, XSK_MAXNAME + 1, "%s", ans);
    return 0;
}

int asknamepat(char *pattern, const char *current)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[XSK_MAXNAME + 1];
    fillstr(prompt, sizeof prompt, xskmsg("MSGASKNPAT"), current);
    hg_readtext(prompt, ans, XSK_MAXNAME);
    if (!ans[0] || iscancel(ans))
        return -1;
    // A pattern that formnpat rejects still gives result 0 with an empty string, so the caller has
    // to test for it.
    formnpat(ans);
    snprintf(pattern, XSK_MAXNAME + 1, "%s", ans);
    return 0;
}

int asktextstr(char *text)
{
    char ans[XSK_MAXNAME + 1];
    // The current text is loaded into the edit buffer and must be a terminated string. Editing a
    // copy keeps the original intact on cancel.
    snprintf(ans, sizeof ans, "%s", text);
    hg_readedittext(xskmsg("MSGNEWTEXT"), ans, XSK_MAXNAME);
    if (!ans[0] || iscancel(ans))
        return -1;
    strcpy(text, ans);
    return 0;
}

// name is both the current value shown and the result, so it must be a terminated string on entry.
int getanyname(char *name, const char *format)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[XSK_MAXNAME + 1];
    fillstr(prompt, sizeof prompt, format ? format : "", name);
    hg_readtext(prompt, ans, XSK_MAXNAME);
    if (!ans[0] || iscancel(ans))
        return -1;
    return takename(name, ans);
}

void formnpat(char *pattern)
{
    char *p = pattern;
    while (*p == ' ' || *p == '\t')
        p++;
    size_t n = 0;
    int runs = 0, inrun = 0, bad = 0;
    for (; p[n] && p[n] != ' ' && p[n] != '\t'; n++) {
        unsigned char c = (unsigned char)p[n];
        if (iscntrl(c) || c == '*' || c == '$')
            bad = 1;
        if (c == '?') {
            // A run is counted at its first '?' only; any other character ends it.
            runs += !inrun;
            inrun = 1;
        } else {
            inrun = 0;
        }
    }
    if (bad || runs != 1) {
        pattern[0] = 0;
        return;
    }
    // Source and target overlap when leading blanks were skipped, hence memmove. The NUL then cuts
    // off whatever followed the first word.
    memmove(pattern, p, n);
    pattern[n] = 0;
    for (char *q = pattern; *q; q++)
        *q = (char)tolower((unsigned char)*q);
}

int chkplotfname(const char *name)
{
    // The length test keeps the comparison from starting before the name; the bare name ".ddb" is
    // refused as well.
    size_t n = strlen(name);
    if (n >= 4 && strcmp(name + n - 4, ".ddb") == 0) {
        vi_badname();
        return -1;
    }
    return 0;
}

// ---- Sheets and plot values ------------------------------------------------------

int askxsksize(double *width, double *height)
{
    // The row count here must match the table, as it is the only bound of the search in asksheet.
    return asksheet("MSGASKPLSIZE", plansheets, 5, width, height);
}

int asksymsize(double *width, double *height)
{
    return asksheet("MSGASKSYSIZE", symsheets, 4, width, height);
}

int asklabsize(double *width, double *height)
{
    return asksheet("MSGASKLBSIZE", labsheets, 1, width, height);
}

int askpen(int *pen)
{
    for (;;) {
        char ans[8];     // two characters read; room for the digit scan
        hg_readtext(xskmsg("MSGASKPEN"), ans, 2);
        if (!ans[0] || iscancel(ans))
            return -1;
        // Non-numbers give -1 and "0" gives 0, so both fall outside the range and the prompt
        // returns without a message.
        int v = strtocard(ans);
        if (v >= 1 && v <= 10) {
            *pen = v;
            return 0;
        }
    }
}

int askspeed(double *speed)
{
    char prompt[HG_MAXDIALTEXT + 1];
    // A negative speed stands for the standard speed and has its own prompt text without a number.
    // The prompt is built once, because *speed does not change while the loop asks again.
    if (*speed < -1e-20)
        snprintf(prompt, sizeof prompt, "%s", xskmsg("MSGASKSPEEDS"));
    else
        fillnum(prompt, sizeof prompt, xskmsg("MSGASKSPEEDN"), *speed);
    for (;;) {
        char ans[8];     // two characters read; room for the digit scan
        hg_readtext(prompt, ans, 2);
        if (!ans[0] || iscancel(ans))
            return -1;
        if (tolower((unsigned char)ans[0]) == 's' && ans[1] == 0) {
            *speed = -1.0;
            return 0;
        }
        int v = strtocard(ans);
        if (v >= 0 && v <= 99) {
            *speed = v;
            return 0;
        }
    }
}

// ---- Keyboard --------------------------------------------------------------------

int askchar(const char *prompt, const char *answers)
{
    for (;;) {
        char ans[2];
        hg_readtext(prompt, ans, 1);
        if (iscancel(ans))
            return -2;
        // This test must precede the search: strchr with a NUL finds the end of answers and would
        // return its length as a position.
        if (!ans[0])
            return -1;
        const char *p = strchr(answers, tolower((unsigned char)ans[0]));
        if (p)
            return (int)(p - answers);
    }
}

int contdisp()
{
    // Only the empty answer goes on. Cancel gives -2 and a stop character its position, and both
    // end the display.
    return askchar(xskmsg("MSGCONTDISP"), xskmsg("UINSTOP")) == -1;
}

int waitkeypress()
{
    hg_prtdialog(xskmsg("MSGWAITKEY"));
    int k;
    // Other keys are swallowed; a 0 ends the wait too, so callers can tell it from the space key.
    do
        k = hg_waitkey();
    while (k != ' ' && k != 0);
    return k;
}

} // namespace xsk
