// Prompts of the layout programs: numbers, classes, choices, texts and the
// keyboard prompts (layer prompts in voglayer.cpp, name prompts in
// vogname.cpp).
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/langload.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/vogwait.h"

// ---- Shared by the prompt files ----------------------------------------------------

int vf_iscancel(const char *ans)
{
    // The cancel character counts only when it is the whole answer.
    return ans[0] == VF_CANCELCHAR && ans[1] == 0;
}

// Returns the first code other than VF_REPEAT unchanged, so callers must check its range
// themselves.
int vf_menuline(int menu, int defline)
{
    int code;
    do
        code = stdmenumouse(menu, defline, 1);
    while (code == VF_REPEAT);
    return code;
}

void vf_fillformat(char *out, size_t size, const char *format, double value)
{
    // A prompt may come from a User Language program: it is filled only when
    // it takes exactly the one value, and shown as it is otherwise.
    if (la_sameformat(format, "%f"))
        snprintf(out, size, format, value);
    else if (la_sameformat(format, ""))
        snprintf(out, size, format, 0);
    else
        snprintf(out, size, "%s", format);
}

// 1 when text is an optional "-" (only when allowed) followed by digits
// with at most one ".", at least one digit.
static int numbertext(const char *text, int negative)
{
    // Accepts "5.", ".5" and, when negative, "-.5"; refuses "", ".", "1.2.3" and "1e3". Callers
    // cut off the unit first.
    const char *p = text;
    if (*p == '-') {
        if (!negative)
            return 0;
        p++;
    }
    int digits = 0, points = 0;
    for (; *p; p++) {
        if (isdigit((unsigned char)*p))
            digits++;
        else if (*p == '.' && points++ == 0)
            continue;
        else
            return 0;
    }
    return digits > 0;
}

// ---- Numbers -------------------------------------------------------------------------

int getdist(double *v, const char *format, int flags)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[11];
    // The value is shown in millimetres even when the setup's unit is inch.
    vf_fillformat(prompt, sizeof prompt, format ? format : "", *v / VF_MMPERDSU);
    hg_readtext(prompt, ans, 10);
    if (!ans[0] || vf_iscancel(ans))
        return -1;
    // Tested before the answer is treated as a number; with flag 2 the caller gets 1 and *v is
    // unchanged.
    if (strcmp(ans, "@") == 0) {
        if (flags & 2)
            return 1;
        vi_badvalue();
        return -1;
    }
    vi_formname(ans);
    size_t n = strlen(ans);
    // The answer may be empty by now, and the look at ans[n - 1] below needs at least one
    // character.
    if (!n) {
        vi_badvalue();
        return -1;
    }
    int inch;
    if (defusrunit) {
        inch = 1;
        // The length test keeps the comparison inside the text. A bare "mm" is cut to nothing and
        // then refused by numbertext.
        if (n > 1 && strcmp(ans + n - 2, "mm") == 0) {
            ans[n - 2] = 0;
            inch = 0;
        }
    } else {
        inch = 0;
        if (ans[n - 1] == '"') {
            ans[n - 1] = 0;
            inch = 1;
        }
    }
    // Only now is the value converted: with millimetres as the unit, 2.54 becomes 96 database
    // units and 1" becomes 960.
    if (!numbertext(ans, flags & 1)) {
        vi_badvalue();
        return -1;
    }
    *v = atof(ans) * (inch ? VF_INCHDSU : VF_MMPERDSU);
    return 0;
}

int getangle(double *angle, const char *prompt)
{
    char ans[11];
    hg_readtext(prompt, ans, 10);
    // Only the cancel character leaves quietly here; an empty answer goes on and is reported as a
    // bad value.
    if (vf_iscancel(ans))
        return -1;
    vi_formname(ans);
    size_t n = strlen(ans);
    int radians = 0;
    if (n && ans[n - 1] == 'r') {
        ans[--n] = 0;
        radians = 1;
    }
    // Catches a lone "r" as well, since the suffix has already been cut off. A minus sign is
    // allowed because the result is brought into one turn below.
    if (!n || !numbertext(ans, 1)) {
        vi_badvalue();
        return -1;
    }
    // Taking off the floor of the turns also lifts negative angles: -90 degrees is -0.25 turns,
    // the floor is -1, and the result is 270 degrees, about 4.712.
    double a = atof(ans);
    if (!radians)
        a *= 0.017453292519943295;
    *angle = a - floor(a / 6.283185307179586) * 6.283185307179586;
    return 0;
}

int strtocard(const char *text)
{
    int n = 0, v = 0;
    for (; text[n]; n++) {
        // A fifth character is refused whatever it is, which keeps the value at 9999 or below;
        // "0042" gives 42.
        if (n >= 4 || !isdigit((unsigned char)text[n]))
            return -1;
        v = v * 10 + (text[n] - '0');
    }
    return v;
}

// ---- Classes and choices ---------------------------------------------------------------

// The value of the chosen line in vals (n values), or -1 for any other code.
static int choose(int menu, int defline, const int *vals, int n, int *out)
{
    // Menu lines count from 0 and index vals directly, so each table below must follow the order
    // of its menu.
    int line = vf_menuline(menu, defline);
    if (line < 0 || line >= n)
        return -1;
    *out = vals[line];
    return 0;
}

int askpclass(int defline)
{
    static const int cls[] = {100, 101, 102, 103};
    int c;
    return choose(vf_prog.mclass, defline, cls, 4, &c) == 0 ? c : -1;
}

int askeclass(int defline)
{
    static const int cls[] = {100, 101, 102, 103, 200, 501};
    int c;
    return choose(vf_prog.meclass, defline, cls, 6, &c) == 0 ? c : -1;
}

int askgrpelem(int defline, int *kind, int all)
{
    // The last entry can be chosen only with all set, as n is 4 otherwise. It stores -1 in kind
    // while the call returns 0, so test the return value, not kind.
    static const int kinds[] = {6, 17, 16, 18, -1};
    return choose(all ? vf_prog.mgrpelemall : vf_prog.mgrpelem, defline, kinds, all ? 5 : 4,
                  kind);
}

int askgrpmode(int defline, int *mode)
{
    // The order is reversed: the first menu line gives 1, the second 0.
    static const int modes[] = {1, 0};
    return choose(vf_prog.mgrpmode, defline, modes, 2, mode);
}

int asktrcitem(int defline, int *item)
{
    static const int items[] = {0, 1};
    return choose(vf_prog.mtrcitem, defline, items, 2, item);
}

int askstdwidth(int defline, int *choice)
{
    static const int choices[] = {0, 1};
    return choose(vf_prog.mstdwidth, defline, choices, 2, choice);
}

int askmirrvis(int *mode)
{
    static const int modes[] = {0, 1, 2};
    // A mode outside 0 to 2 would be no line of the menu, so the first line is preset instead.
    int def = *mode == 1 || *mode == 2 ? *mode : 0;
    return choose(vf_prog.mmirrvis, def, modes, 3, mode);
}

int askgridval(int defline, double *x, double *y)
{
    static const double grids[] = {96, 48, 24, 16, 12, 9.6, 8, 6, 4.8};
    int line = vf_menuline(vf_prog.mgrid, defline);
    if (line >= 1 && line <= 9) {
        *x = *y = grids[line - 1];
        return 0;
    }
    if (line == 11) {
        *x = *y = 0;
        return 0;
    }
    if (line != 10)
        return -1;
    // Held in locals so that cancelling the second prompt does not leave a new x beside an old y.
    double gx = 0, gy = 0;
    if (getdist(&gx, vogmsg("MSGASKXGRID"), 0) != 0 ||
        getdist(&gy, vogmsg("MSGASKYGRID"), 0) != 0)
        return -1;
    *x = gx;
    *y = gy;
    return 0;
}

int asktrcwidth(double *width)
{
    double w = *width;
    // Widths up to 0.01 database units are refused without a message, and the caller's width stays
    // as it was.
    if (getdist(&w, vogmsg("MSGPATHWIDTH"), 0) != 0 || w <= 0.01)
        return -1;
    *width = w;
    return 0;
}

int askdrclass(int *dclass)
{
    char prompt[HG_MAXDIALTEXT + 1], ans[2];
    int c = *dclass;
    // Shows the present class as its letter, 3 as C for instance, "-" for class 0 and "?" for a
    // value outside 0 to 26.
    snprintf(prompt, sizeof prompt, vogmsg("MSGASKDRLCL"),
             c == 0 ? '-' : (c >= 1 && c <= 26 ? 'A' + c - 1 : '?'));
    hg_readtext(prompt, ans, 1);
    if (!ans[0] || vf_iscancel(ans))
        return -1;
    if (ans[0] == '-') {
        *dclass = 0;
        return 0;
    }
    // Either case is taken: "c" and "C" both give class 3.
    int l = toupper((unsigned char)ans[0]);
    if (l >= 'A' && l <= 'Z') {
        *dclass = l - 'A' + 1;
        return 0;
    }
    hg_prtdialog(vogmsg("MSGBADDRLCL"));
    return -1;
}

// ---- Texts ---------------------------------------------------------------------------

int asktextstr(char *text)
{
    // The edit runs on a copy, so a cancel leaves text alone. The caller's buffer must hold
    // VOG_MAXNAME + 1 characters.
    char ans[VOG_MAXNAME + 1];
    snprintf(ans, sizeof ans, "%s", text);
    hg_readedittext(vogmsg("MSGNEWTEXT"), ans, VOG_MAXNAME);
    if (!ans[0] || vf_iscancel(ans))
        return -1;
    if (strcmp(ans, "#") != 0) {
        strcpy(text, ans);
        return 0;
    }
    // "#": the distance of two points, the first read from the origin.
    double x1, y1, x2, y2;
    if (uif_inpoint(cp.wsox * UIF_DSU2M, cp.wsoy * UIF_DSU2M, &x1, &y1, 0) != 0 ||
        uif_inpoint(x1, y1, &x2, &y2, 0) != 0)
        return -1;
    // The points come in the unit of uif_inpoint and are turned back into database units. A
    // distance of 960 is written as 25.4mm or 1.0", padded on the left to five characters before
    // the unit.
    double d = hypot(x2 - x1, y2 - y1) * UIF_M2DSU;
    if (cddispmode == 1)
        snprintf(text, VOG_MAXNAME + 1, "%5.1f\"", d / VF_INCHDSU);
    else
        snprintf(text, VOG_MAXNAME + 1, "%5.1fmm", d / VF_MMPERDSU);
    return 0;
}

// ---- Keyboard -------------------------------------------------------------------------

int askchar(const char *prompt, const char *letters)
{
    for (;;) {
        char ans[2];
        hg_readtext(prompt, ans, 1);
        if (vf_iscancel(ans))
            return -2;
        if (!ans[0])
            return -1;
        // The typed letter is lowered but letters is not, so letters must be given in lower case.
        // With "yn", "N" returns 1; a letter not in the list asks again.
        const char *p = letters[0] ? strchr(letters, tolower((unsigned char)ans[0])) : nullptr;
        if (p)
            return (int)(p - letters);
    }
}

int contdisp()
{
    // Only an empty answer goes on; a letter from the stop list and the cancel both give 0.
    return askchar(vogmsg("MSGCONTDISP"), vogmsg("UINSTOP")) == -1;
}

int waitkeypress()
{
    hg_prtdialog(vogmsg("MSGWAITKEY"));
    int k;
    // Other keys are read and dropped until a space or a zero key comes.
    do
        k = hg_waitkey();
    while (k != ' ' && k != 0);
    return k;
}
