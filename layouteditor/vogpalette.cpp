// Colour table of the layout programs: the palette popup with its layer
// prompt, and the menu functions that load, store and edit tables.
#include "layouteditor/vogcolor.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

// Lets the user pick a layer or special item from a popup and give it a colour, and loads or
// stores whole colour tables by name. The popup has two views that share docview; every choice in
// them carries a short text answer, which askclayer reads and vf_colanswer turns into an item
// code. elaycolors repeats this with a colour bar drawn for each pick, until a prompt is
// cancelled. Colours are changed through setcolor and the screen is redrawn once at the end,
// whereas table loading depends on the caller or the prompt path to redraw.
#define PALCOLS 48            // columns the popup asks for
#define FIRSTROW 3            // first row of the layer lines
#define NPALETTE 16           // colours of the bar

// The named special items in the order of the popup: code, name key,
// answer.
static const struct {
    int code;
    const char *key;
    const char *answer;
} specials[] = {
    {VF_COLALL, "MSGCOLSNALL", "a"},    {VF_COLBORDER, "MSGCOLSNBORD", "b"},
    {VF_COLAIRL, "MSGCOLSNUNR", "u"},   {VF_COLINNER, "MSGCOLSNMID", "m"},
    {VF_COLDRILL, "MSGCOLSNDRL", "dr"}, {VF_COLWS, "MSGCOLSNWS", "ws"},
    {VF_COLORIGIN, "MSGCOLSNNULL", "nu"}, {VF_COLERROR, "MSGCOLSNERR", "er"},
    {VF_COLHIGHL, "MSGCOLSNHL", "hl"},
};

// The view of the popup, kept for the next call: 0 signal, power and special
// items, 1 the documentary layers.
static int docview;

// The next popup then opens with the signal, power and special items.
void vf_resetpalette()
{
    docview = 0;
}

// A text choice and the swatch behind it, both answering `answer`.
static int choice(int row, int col, const char *text, int swcol, int colour, const char *answer)
{
    // The bitwise or makes both calls run even if one fails; a logical or would leave out the
    // swatch after a failed text.
    return hg_prtpopchoice(row, col, text, answer) |
           hg_drawpopcolchoice(row, swcol, row, swcol + 2, colour, answer);
}

// Draws three columns side by side, each cut off at the rows the popup has left. The result is
// nonzero when a choice could not be placed, and askclayer then gives up with a size error.
static int shownormal()
{
    int fail = 0;
    hg_prtpoptext(0, 0, vogmsg("MSGACOLHEAD"));
    fail |= hg_prtpopchoice(0, 16, vogmsg("MSGACOLCDOC"), "d");
    fail |= hg_prtpopchoice(0, 32, vogmsg("MSGACOLEXIT"), "");
    hg_prtpoptext(2, 0, vogmsg("MSGACOLESIG"));
    hg_prtpoptext(2, 16, vogmsg("MSGACOLEPOW"));
    hg_prtpoptext(2, 32, vogmsg("MSGACOLCSPC"));
    int rows = hg_tprows - FIRSTROW;
    for (int i = 0; i < VOG_NSIGCOL && i < rows; i++) {
        char text[24], ans[16];
        snprintf(text, sizeof text, vogmsg("MSGACOLCSIG"), i + 1);
        snprintf(ans, sizeof ans, "%d", i + 1);
        fail |= choice(FIRSTROW + i, 0, text, 12, coltbstd[i], ans);
    }
    for (int i = 0; i < VOG_NPOWCOL && i < rows; i++) {
        char text[24], ans[16];
        snprintf(text, sizeof text, vogmsg("MSGACOLCPOW"), i + 1);
        // The answer has an upper-case P while vf_colanswer tests for a lower-case one, so it has
        // to go through vi_formname in askclayer first.
        snprintf(ans, sizeof ans, "P%d", i + 1);
        fail |= choice(FIRSTROW + i, 16, text, 28, coltbpow[i], ans);
    }
    int n = (int)(sizeof specials / sizeof specials[0]);
    for (int i = 0; i < n && i < rows; i++)
        fail |= choice(FIRSTROW + i, 32, vogmsg(specials[i].key), 44,
                       laypurecolcode(specials[i].code), specials[i].answer);
    return fail;
}

static int showdoc()
{
    int fail = 0;
    hg_prtpoptext(0, 0, vogmsg("MSGADOCHEAD"));
    fail |= hg_prtpopchoice(0, 18, vogmsg("MSGACOLCSTD"), "s");
    fail |= hg_prtpopchoice(0, 36, vogmsg("MSGADOCEXIT"), "");
    hg_prtpoptext(2, 0, vogmsg("MSGADOCEDOC"));
    hg_prtpoptext(2, 18, vogmsg("MSGADOCCDS0"));
    hg_prtpoptext(2, 27, vogmsg("MSGADOCCDS1"));
    hg_prtpoptext(2, 36, vogmsg("MSGADOCCDSA"));
    // The order of the entries is the second index into coltbdoc, so it must not be changed on its
    // own.
    static const struct {
        const char *key;
        int col, swcol;
        char side;
    } sides[3] = {{"MSGACOLCDS0", 18, 23, '1'}, {"MSGACOLCDS1", 27, 32, '2'},
                  {"MSGACOLCDSA", 36, 41, 'a'}};
    int row = FIRSTROW;
    for (int n = 0; n < LS_NDOCLAY && row < hg_tprows; n++) {
        // Unnamed layers take no row, yet the answer is built from n and not from the row: if
        // layer 2 has no name, the second line shown still answers with d3.
        if (!doclayname[n][0])
            continue;
        // The name ends before the first side's column.
        char name[LS_MAXNAME + 8];
        snprintf(name, sizeof name, vogmsg("MSGACOLEDOC"), doclayname[n]);
        name[17] = 0;
        hg_prtpoptext(row, 0, name);
        for (int s = 0; s < 3; s++) {
            char ans[24];
            snprintf(ans, sizeof ans, "d%ds%c", n + 1, sides[s].side);
            fail |= choice(row, sides[s].col, vogmsg(sides[s].key), sides[s].swcol, coltbdoc[n][s],
                           ans);
        }
        row++;
    }
    return fail;
}

// Decodes an answer already reduced by the caller. The named items are tried first, then the
// documentary and power forms, and what is left is read as a signal layer number. *code is set
// only when the result is 0.
int vf_colanswer(const char *ans, int *code)
{
    for (const auto &s : specials)
        if (strcmp(ans, s.answer) == 0) {
            *code = s.code;
            return 0;
        }
    int len = (int)strlen(ans);
    // The documentary form is d, the layer number, s and one side character. In "d12s2" the length
    // is 5, so nl is 2 and num becomes "12"; a length above 3 guarantees at least one character
    // for the number.
    if (ans[0] == 'd' && len > 3 && ans[len - 2] == 's') {
        char num[8];
        int nl = len - 3;
        // num has room for 7 characters and the closing zero; a longer number is refused before
        // the copy.
        if (nl >= (int)sizeof num)
            return -1;
        memcpy(num, ans + 1, (size_t)nl);
        num[nl] = 0;
        const char *p = strchr("12a", ans[len - 1]);
        int n = strtocard(num);
        if (!p || n < 1 || n > LS_NDOCLAY)
            return -1;
        *code = LAY_DOCLAY0 + 16 * (n - 1) + (int)(p - "12a");
        return 0;
    }
    if (ans[0] == 'p') {
        int n = strtocard(ans + 1);
        if (n < 1 || n > VOG_NPOWCOL)
            return -1;
        *code = LAY_POWLAY0 - 1 + n;
        return 0;
    }
    int n = strtocard(ans);
    if (n < 1 || n > VOG_NSIGCOL)
        return -1;
    *code = n - 1;
    return 0;
}

// Shows the popup again after each change of view and returns at the first other answer: 0 with
// the code, or -1 for an empty, cancelled or invalid one. The popup is not cleared here;
// elaycolors redraws the screen when it ends.
int askclayer(int *code)
{
    for (;;) {
        double xl, yl, xu, yu;
        hg_calcpopdim(0.1, 0.1, 0.9, 0.6, PALCOLS, 0, &xl, &yl, &xu, &yu);
        hg_showpop(xl, yl, xu, yu);
        if ((docview ? showdoc() : shownormal()) != 0) {
            vi_sizeerr();
            return -1;
        }
        char ans[9];
        hg_readtext(vogmsg("MSGASKCLAY"), ans, 8);
        // Empty is tested twice: here it is the exit choice and ends silently, while an answer
        // that only becomes empty through vi_formname is reported as a bad value.
        if (!ans[0] || vf_iscancel(ans))
            return -1;
        vi_formname(ans);
        if (!ans[0]) {
            vi_badvalue();
            return -1;
        }
        if (strcmp(ans, "d") == 0 || strcmp(ans, "s") == 0) {
            docview = ans[0] == 'd';
            continue;
        }
        if (vf_colanswer(ans, code) != 0) {
            vi_badvalue();
            return -1;
        }
        return 0;
    }
}

// ---- Palette -----------------------------------------------------------------------

// The colour bar over the work area: its corners.
struct colourbar {
    double lx, ly, ux, uy;
};

static colourbar drawbar()
{
    double w = hg_wux - hg_wlx, h = hg_wuy - hg_wly;
    // The bar spans 5 to 95 percent of the work area's width and 70 to 85 percent of its height.
    // With a width of 100 each of the 16 fields is 5.625 wide.
    colourbar b = {hg_wlx + 0.05 * w, hg_wly + 0.70 * h, hg_wux - 0.05 * w, hg_wuy - 0.15 * h};
    double fw = (b.ux - b.lx) / NPALETTE;
    for (int i = 0; i < NPALETTE; i++)
        hg_wsrect(b.lx + i * fw, b.ly, b.lx + (i + 1) * fw, b.uy, i, 0);
    hg_wsline(b.lx, b.ly, b.ux, b.ly, 15, 0);
    hg_wsline(b.lx, b.uy, b.ux, b.uy, 15, 0);
    // One line more than there are fields, to close the right edge; drawn after the fields so that
    // they do not cover it.
    for (int i = 0; i <= NPALETTE; i++)
        hg_wsline(b.lx + i * fw, b.ly, b.lx + i * fw, b.uy, 15, 0);
    return b;
}

// Waits for a point on the bar: 0 with the colour, 1 for a point beside it,
// -1 for a cancel or a menu request.
static int pickcolour(const colourbar &b, int *col)
{
    hg_crosshair(1);
    int r;
    for (;;) {
        r = hg_wsmouse();
        // The cancel bits are tested before the pick bit, so a result carrying both counts as a
        // cancel. Any other result keeps the loop waiting.
        if (r & (32 | 64)) {
            r = -1;
            break;
        }
        if (r & 16) {
            r = 0;
            break;
        }
    }
    hg_crosshair(0);
    if (r != 0)
        return -1;
    double x = hg_mswsx, y = hg_mswsy;
    if (x < b.lx || x > b.ux || y < b.ly || y > b.uy)
        return 1;
    // Inverts the field layout of drawbar: on a bar from 0 to 160 the point 25 gives field 2. The
    // right edge itself gives 16, which the clamp below brings back to 15.
    int c = (int)floor((x - b.lx) / ((b.ux - b.lx) / NPALETTE));
    *col = c < 0 ? 0 : c > NPALETTE - 1 ? NPALETTE - 1 : c;
    return 0;
}

int elaycolors()
{
    int code;
    for (;;) {
        // Cleared on each pass, so that the test after the prompt sees only the buttons of this
        // choice.
        hg_msmenustat = 0;
        if (askclayer(&code) != 0)
            break;
        // A popup choice made with one of these button bits skips the colour bar and sets the
        // bitwise complement of the current value, for example -4 for 3.
        if (hg_mspopinp && (hg_msmenustat & (2 | 4))) {
            setcolor(code, ~laypurecolcode(code));
            continue;
        }
        int col;
        int r = pickcolour(drawbar(), &col);
        if (r < 0)
            break;
        // A point beside the bar reports an error and goes back to the layer prompt, not to the
        // bar.
        if (r > 0) {
            emptypickerr();
            continue;
        }
        setcolor(code, col);
    }
    // Reached by every way out, since earlier passes may already have changed colours; the popup
    // and the bar disappear with it too.
    updatescreen();
    return 0;
}

// ---- Tables ------------------------------------------------------------------------

// The name of a table of the data file: 0, or -1 when the prompt was
// cancelled (the work area redrawn when it shows text).
static int asktabname(char *name)
{
    if (vi_askpname(name, voglibpath, VF_COLCLASS) == 0)
        return 0;
    if (hg_wtextflag)
        updatescreen();
    return -1;
}

// With given set the table called name is loaded without a prompt, success message or redraw, so
// the caller has to update the screen. Otherwise name is ignored and the user is asked.
int eloadctab(int given, const char *name)
{
    char nm[VOG_MAXNAME + 1];
    if (given)
        snprintf(nm, sizeof nm, "%s", name);
    else if (asktabname(nm) != 0)
        return -1;
    if (vf_loadcoltab(nm) != 0) {
        vi_fileerr();
        return -1;
    }
    if (given)
        return 0;
    hg_prtdialog(vogmsg("MSGCLLDDONE"));
    updatescreen();
    return 0;
}

int esavectab()
{
    char nm[VOG_MAXNAME + 1];
    if (asktabname(nm) != 0)
        return -1;
    if (savecoltab(nm) != 0) {
        vi_fileerr();
        return -1;
    }
    hg_prtdialog(vogmsg("MSGCLSVDONE"));
    return 0;
}

int epreflayer()
{
    int code;
    if (askdslayer(0, &code) != 0)
        return -1;
    // Set before the table is loaded, so the preferred layer stays changed even if loading fails.
    pickpreflay = code;
    char nm[VOG_MAXNAME + 1];
    getlaycoltname(code, nm);
    if (vf_loadcoltab(nm) != 0) {
        // A layer without a colour table of its own is no error: the function succeeds without a
        // message or a redraw.
        if (d_errstat == DDB_ENOTFOUND)
            return 0;
        vi_fileerr();
        return -1;
    }
    hg_prtdialog(vogmsg("MSGCLLDDONE"));
    updatescreen();
    return 0;
}
