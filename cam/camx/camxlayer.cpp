// Layer choice of the CAM processor: the layer selection dialog (menu 100),
// the plot layer table editor in a popup laid out like the colour table's,
// and the table taken from the colours.
#include "cam/camx/camx.h"

#include <stdio.h>
#include <string.h>

#include "cam/camplot.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogstate.h"

namespace camx {

namespace {

#define POPCOLS 48            // columns the popup asks for
#define FIRSTROW 3            // first row of the layer lines

// Rows of the popup's third column, in this order. The answer is the text a click returns, which
// must be one that vf_colanswer turns back into the code.
const struct {
    int code;
    const char *key;
    const char *answer;
} specials[] = {
    {VF_COLALL, "MSGCOLSNALL", "a"},      {VF_COLBORDER, "MSGCOLSNBORD", "b"},
    {VF_COLAIRL, "MSGCOLSNUNR", "u"},     {VF_COLINNER, "MSGCOLSNMID", "m"},
    {VF_COLDRILL, "MSGCOLSNDRL", "dr"},   {VF_COLWS, "MSGCOLSNWS", "ws"},
    {VF_COLORIGIN, "MSGCOLSNNULL", "nu"}, {VF_COLERROR, "MSGCOLSNERR", "er"},
    {VF_COLHIGHL, "MSGCOLSNHL", "hl"},
};

// Kept between calls, so the popup opens again on the page last shown.
int docview;                  // 1: the popup shows the documentary layers

// One entry: its text (with the pen when pens are shown) and a colour box
// when the layer is plotted, both answering `answer`.
int entry(int row, int col, const char *text, int code, const char *answer, int pens)
{
    // A value of 1 or more means plotted and is the pen; anything lower gets neither pen number
    // nor box.
    int v = getplotlaytab(code);
    char t[32];
    if (pens && v >= 1)
        snprintf(t, sizeof t, "%s %d", text, v);
    else
        snprintf(t, sizeof t, "%s", text);
    int fail = hg_prtpopchoice(row, col, t, answer);
    // A layer with colour 0 gets its box in colour 15, so that a plotted layer is still marked
    // when its display is off.
    if (v >= 1)
        fail |= hg_drawpopcolchoice(row, col + 12, row, col + 14, laycolor(code) ? laycolor(code) : 15,
                                    answer);
    return fail;
}

// Draws the page in three columns starting at 0, 16 and 32. Entries that do not fit the popup's
// height are left out without an error; a nonzero result means that a choice could not be set up.
int shownormal(int pens)
{
    int fail = 0;
    hg_prtpoptext(0, 0, cmsg("CAMLTHEAD"));
    fail |= hg_prtpopchoice(0, 12, vogmsg("MSGACOLCDOC"), "d");
    fail |= hg_prtpopchoice(0, 28, "(Col.)", "cs");
    fail |= hg_prtpopchoice(0, 36, vogmsg("MSGACOLEXIT"), "");
    hg_prtpoptext(2, 0, vogmsg("MSGACOLESIG"));
    hg_prtpoptext(2, 16, vogmsg("MSGACOLEPOW"));
    hg_prtpoptext(2, 32, vogmsg("MSGACOLCSPC"));
    int rows = hg_tprows - FIRSTROW;
    // Codes count from 0, texts and answers from 1. With 40 popup rows, 37 remain below the
    // heading and layers 1 to 37 appear.
    for (int i = 0; i < 100 && i < rows; i++) {
        char text[24], ans[16];
        snprintf(text, sizeof text, vogmsg("MSGACOLCSIG"), i + 1);
        snprintf(ans, sizeof ans, "%d", i + 1);
        fail |= entry(FIRSTROW + i, 0, text, i, ans, pens);
    }
    for (int i = 0; i < 12 && i < rows; i++) {
        char text[24], ans[16];
        snprintf(text, sizeof text, vogmsg("MSGACOLCPOW"), i + 1);
        snprintf(ans, sizeof ans, "P%d", i + 1);
        fail |= entry(FIRSTROW + i, 16, text, LAY_POWLAY0 + i, ans, pens);
    }
    int n = (int)(sizeof specials / sizeof specials[0]);
    for (int i = 0; i < n && i < rows; i++)
        fail |= entry(FIRSTROW + i, 32, vogmsg(specials[i].key), specials[i].code,
                      specials[i].answer, pens);
    return fail;
}

// Lists only documentary layers that have a name, so the row advances separately from the layer
// number. The answers carry the layer number, not the row.
int showdoc(int pens)
{
    int fail = 0;
    hg_prtpoptext(0, 0, cmsg("CAMLTHEAD"));
    fail |= hg_prtpopchoice(0, 18, vogmsg("MSGACOLCSTD"), "s");
    fail |= hg_prtpopchoice(0, 36, vogmsg("MSGADOCEXIT"), "");
    hg_prtpoptext(2, 0, vogmsg("MSGADOCEDOC"));
    hg_prtpoptext(2, 18, vogmsg("MSGADOCCDS0"));
    hg_prtpoptext(2, 27, vogmsg("MSGADOCCDS1"));
    hg_prtpoptext(2, 36, vogmsg("MSGADOCCDSA"));
    static const char *const keys[3] = {"MSGACOLCDS0", "MSGACOLCDS1", "MSGACOLCDSA"};
    static const int cols[3] = {18, 27, 36};
    int row = FIRSTROW;
    for (int n = 0; n < LS_NDOCLAY && row < hg_tprows; n++) {
        if (!doclayname[n][0])
            continue;
        // The name ends before the first side's column.
        char name[18];
        snprintf(name, sizeof name, "%.17s", doclayname[n]);
        hg_prtpoptext(row, 0, name);
        for (int s = 0; s < 3; s++) {
            char ans[24];
            // Layer and side are both in the answer: n = 4 with s = 2 gives d5sa, for the code
            // LAY_DOCLAY0 + 66.
            snprintf(ans, sizeof ans, "d%ds%c", n + 1, "12a"[s]);
            fail |= entry(row, cols[s], vogmsg(keys[s]), LAY_DOCLAY0 + 16 * n + s, ans, pens);
        }
        row++;
    }
    return fail;
}

// Switches an entry: plotted becomes its complement, a complement its code
// again, an entry never set code 1.
void toggle(int code)
{
    int v = getplotlaytab(code);
    // Pen 3 becomes -4, and -4 becomes 3 again, so the pen survives being switched off. The value
    // -1 needs its own case because the formula would turn it into 0, which is no pen.
    setplotlaytab(code, v >= 1 ? -v - 1 : v == -1 ? 1 : -v - 1);
}

// The pen of an entry: 1..10 stored; an empty answer disables a plotted
// entry. 0, or -1 cancelled.
int askpen(int code)
{
    for (;;) {
        char ans[4];
        hg_readtext(cmsg("CAMLTPEN"), ans, 3);
        if (vf_iscancel(ans))
            return -1;
        if (!ans[0]) {
            // Only a plotted entry is changed; complementing one already off would switch it on
            // again.
            int v = getplotlaytab(code);
            if (v >= 1)
                setplotlaytab(code, -v - 1);
            return 0;
        }
        // A number outside 1 to 10 is not stored and the question is asked again.
        int p = strtocard(ans);
        if (p >= 1 && p <= 10) {
            setplotlaytab(code, p);
            return 0;
        }
    }
}

// A number typed after a prompt: 0 with it, -1 for an empty or cancelled
// answer; letters come back in *letter (upper case), 0 for a number.
int asknum(const char *prompt, int *n, char *letter)
{
    char ans[5];
    hg_readtext(prompt, ans, 4);
    if (!ans[0] || vf_iscancel(ans))
        return -1;
    *letter = ans[0] >= 'a' && ans[0] <= 'z' ? (char)(ans[0] - 32) : ans[0];
    // Only a single letter counts as one. Longer text goes on to strtocard like a number, and the
    // callers' range tests decide on it.
    if (*letter >= 'A' && *letter <= 'Z' && !ans[1])
        return 0;
    *letter = 0;
    *n = strtocard(ans);
    return 0;
}

} // namespace

// Overwrites the whole table, including the pens remembered in switched-off entries: 100 signal
// layers, 12 power layers, three sides of 100 documentary layers and the special codes -1 to -11.
void colsetplottab()
{
    auto fill = [](int code) {
        int c = laycolor(code);
        // Colours map to pens 1 to 8 in turn: colour 1 gives 16 % 8 + 1 = 1, colour 8 gives 8 and
        // colour 9 gives 1 again. Colour 0 stores -1, not plotted and with no pen to come back to.
        setplotlaytab(code, c != 0 ? (c + 15) % 8 + 1 : -1);
    };
    for (int i = 0; i < 100; i++)
        fill(i);
    for (int i = 0; i < 12; i++)
        fill(LAY_POWLAY0 + i);
    for (int i = 0; i < 100; i++)
        for (int s = 0; s < 3; s++)
            fill(LAY_DOCLAY0 + 16 * i + s);
    for (int c = -1; c >= -11; c--)
        fill(c);
}

// The popup is built anew on each pass, so every change shows at once. Changes go straight into
// the table, and cancelling ends the editor without undoing them. The result is 0 in all cases.
int editplotlaytab(int pens)
{
    for (;;) {
        double xl, yl, xu, yu;
        hg_calcpopdim(0.1, 0.1, 0.9, 0.6, POPCOLS, 0, &xl, &yl, &xu, &yu);
        hg_showpop(xl, yl, xu, yu);
        if ((docview ? showdoc(pens) : shownormal(pens)) != 0) {
            vi_sizeerr();
            break;
        }
        char ans[9];
        // Cleared before reading, so that a mouse button from an earlier input cannot make this
        // answer a toggle.
        hg_msmenustat = 0;
        hg_readtext(cmsg("CAMLTPROMPT"), ans, 8);
        if (!ans[0] || vf_iscancel(ans))
            break;
        vi_formname(ans);
        // Page changes are taken out before vf_colanswer sees the answer, as they name no layer.
        if (strcmp(ans, "d") == 0 || strcmp(ans, "s") == 0) {
            docview = ans[0] == 'd';
            continue;
        }
        if (strcmp(ans, "cs") == 0) {
            colsetplottab();
            continue;
        }
        int code;
        if (vf_colanswer(ans, &code) != 0) {
            vi_badvalue();
            continue;
        }
        // The second and third mouse buttons toggle the entry, pens or not.
        if (!pens || (hg_mspopinp && (hg_msmenustat & (2 | 4))))
            toggle(code);
        else if (askpen(code) != 0)
            break;
    }
    // If the area under the popup cannot be restored, the whole screen is redrawn.
    if (hg_restpop() != 0)
        updatescreen();
    return 0;
}

// Gives 0 with the chosen code in *code, or -1 when cancelled. The menu begins with the laymlcnt
// layers of the setup, followed by nine fixed lines.
int askpltlayer(int *code, int pens)
{
    int line = vf_menuline(CAM_LAYMENU, 0);
    if (line < 0)
        return -1;
    if (line < laymlcnt) {
        *code = laymllnum[line];
        return 0;
    }
    int n;
    char letter;
    switch (line - laymlcnt) {
    case 0:
        *code = LAY_POWLAY0;
        return 0;
    case 1:
        *code = LAY_POWLAY0 + 1;
        return 0;
    case 2:
        // Asks until the answer is valid or cancelled. A, B and M choose the special codes -1, -5
        // and -6; a number from 1 to 100 gives the code one lower.
        for (;;) {
            if (asknum(cmsg("CAMSIGLAY"), &n, &letter) != 0)
                return -1;
            if (letter == 'A' || letter == 'B' || letter == 'M') {
                *code = letter == 'A' ? -1 : letter == 'B' ? -5 : -6;
                return 0;
            }
            if (!letter && n >= 1 && n <= 100) {
                *code = n - 1;
                return 0;
            }
        }
    case 3:
        for (;;) {
            if (asknum(cmsg("CAMPOWLAY"), &n, &letter) != 0)
                return -1;
            // Letters are refused here, and number 1 gives LAY_POWLAY0 itself.
            if (!letter && n >= 1 && n <= 12) {
                *code = LAY_POWLAY0 + n - 1;
                return 0;
            }
        }
    case 4:
        *code = -1;
        return 0;
    case 5:
        *code = -6;
        return 0;
    case 6:
        return askdoclay(0, code, 1);
    case 7:
        *code = -2;
        return 0;
    case 8:
        // The table is edited first, and the code returned then stands for the whole table instead
        // of one layer. Leaving the editor by cancel still chooses it.
        editplotlaytab(pens);
        *code = PLT_LAYTAB;
        return 0;
    }
    return -1;
}

} // namespace camx
