// Text areas of the work area: the popup box with its saved background, the
// drawing calls in text cells of the popup and toolbar targets with their
// clip areas, the click targets ("choices") whose answers become typed
// answers, the dialog line, workspace text output and the toolbar.
#include "graphics/hgrafmot.h"

#include "base/memalloc.h"
#include "base/memlist.h"

#include <math.h>
#include <string.h>

// Draws text, colour bars and polygons into a popup box or the toolbar and keeps the rectangles
// whose clicks give typed answers. wpoparea picks the target, 0 for the popup and 1 for the
// toolbar; hg_popsetarea loads its size and offsets, mpopviewport sets its viewport, and
// storeselitem adds to its list. hg_showpop must come before the popup's contents, since it fixes
// the area, saves the background and clears the old rectangles; hg_restpop puts the background
// back, hg_droppop discards it. The dialog line keeps its text for redrawing, and workspace text
// keeps a terminal-like cursor.
double wpopxl, wpopyl, wpopxu = 1, wpopyu = 1;
int hg_tpcols, hg_tprows, pareaygap;
int wpoparea, wpopareacols, wpoparearows;
int piareaflag, pxoff, pyoff, pxdim, pydim;
int tiareaflag, txoff, tyoff, txdim, tydim;
int wpopareaxoff, wpopareayoff, wpopareavpy;
double wpopxconv = 1, wpopyconv = 1;
hg_selitem *selitl, *tselitl;
int selitn, tselitn;
static int selitcap, tselitcap;
// wpopareaid is -1 while no background is saved, and wpopdispflag is 1 while a popup is open. A
// popup can be open without a saved background.
int wpopareaid = -1, wpopdispflag;
char dialtext[HG_MAXDIALTEXT + 1];
int wtextmodeflag, hg_wtextflag, wtextrow, wtextcol;

// Bottom distance of each target's clip area, and the saved rectangle of
// the open popup (relative to the work area).
static int pvpy, tvpy;
static int savex1, savey1, savex2, savey2;

// ---- Choices ---------------------------------------------------------------------------

static void clearlist(hg_selitem **l, int *n, int *cap)
{
    for (int i = 0; i < *n; i++)
        m_free((*l)[i].answer);
    m_free(*l);
    *l = nullptr;
    *n = *cap = 0;
}

void hg_clrselitems() { clearlist(&selitl, &selitn, &selitcap); }
void hg_clrtselitems() { clearlist(&tselitl, &tselitn, &tselitcap); }

// The list keeps its own copy of the answer, freed by clearlist. A null answer stores nothing and
// is no error, so a caller can draw an item that cannot be clicked. The result is -1 when memory
// runs out, with the list unchanged.
static int storeselitem(const char *answer, int x1, int y1, int x2, int y2)
{
    if (!answer)
        return 0;
    hg_selitem **l = wpoparea ? &tselitl : &selitl;
    int *n = wpoparea ? &tselitn : &selitn, *cap = wpoparea ? &tselitcap : &selitcap;
    size_t len = strlen(answer);
    char *a = (char *)m_malloc(len + 1);
    if (!a)
        return -1;
    memcpy(a, answer, len + 1);
    if (m_growlist(l, *n, cap, 20) != 0) {
        m_free(a);
        return -1;
    }
    (*l)[(*n)++] = {a, x1, y1, x2, y2};
    return 0;
}

static const char *findin(const hg_selitem *l, int n, int x, int y)
{
    // The search runs from the newest entry back, so where rectangles overlap the one stored last
    // wins.
    for (int i = n - 1; i >= 0; i--)
        if (l[i].x1 <= x && x <= l[i].x2 && l[i].y1 <= y && y <= l[i].y2)
            return l[i].answer;
    return nullptr;
}

const char *findselitem(int x, int y) { return findin(selitl, selitn, x, y); }
const char *findtselitem(int x, int y) { return findin(tselitl, tselitn, x, y); }

// ---- Popup box ---------------------------------------------------------------------------

static int popinset()
{
    // This is the room for the frame that hg_showpop draws around the popup area. With winbordx 3
    // and winframex 2 it is 12 pixels, and the innermost frame line lies at offset 5.
    return hg_winmenu ? 2 * winbordx + winframex + 4 : 4;
}

void hg_popinner(int *x1, int *y1, int *x2, int *y2)
{
    int g = popinset();
    *x1 = wareax1 + g;
    *y1 = wareay1 + g;
    *x2 = wareax2 - g;
    *y2 = wareay2 - g;
}

static int clampi(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The popup's fractions are turned into pixels of the inner work area, cut to its limits, and then
// into whole text cells. With X1 = 12, X2 = 1011 and fractions 0.25 to 0.75, the area runs from
// 261 to 761; its 501 pixels hold 62 columns of 8.
void initpopdim()
{
    int X1, Y1, X2, Y2;
    hg_popinner(&X1, &Y1, &X2, &Y2);
    pareax1 = X1 + (int)((X2 - X1) * wpopxl);
    pareay1 = Y1 + (int)((Y2 - Y1) * wpopyl);
    pareax2 = X1 + (int)((X2 - X1) * wpopxu);
    pareay2 = Y1 + (int)((Y2 - Y1) * wpopyu);
    pareax1 = clampi(pareax1, X1, X2);
    pareay1 = clampi(pareay1, Y1, Y2);
    if (pareax2 > X2)
        pareax2 = X2;
    if (pareax2 < pareax1)
        pareax2 = pareax1;
    if (pareay2 > Y2)
        pareay2 = Y2;
    if (pareay2 < pareay1)
        pareay2 = pareay1;
    int cx = hg_charxsize > 0 ? hg_charxsize : 1, cy = hg_charysize > 0 ? hg_charysize : 1;
    hg_tpcols = (pareax2 - pareax1 + 1) / cx;
    hg_tprows = (pareay2 - pareay1 + 1) / cy;
    // The gap is what the text rows leave over at the top, and mpopviewport takes it off the upper
    // edge. A height of 405 with 16-pixel rows gives 25 rows and gap 4; an exact fit of 400 gives
    // -1.
    pareaygap = pareay2 - (pareay1 + hg_tprows * cy);
    // While the toolbar is the target these two hold its size and must not be overwritten.
    if (wpoparea == 0) {
        wpopareacols = hg_tpcols;
        wpoparearows = hg_tprows;
    }
}

static void shrink(double *lo, double *hi, int cells, int grid)
{
    if (cells <= 0 || grid <= 0)
        return;
    // One cell is added as margin. For 19 cells in a grid of 80, need is 0.25, so 0.2 to 0.8
    // becomes 0.375 to 0.625 around the same middle. A range already that small is not widened.
    double need = (double)(cells + 1) / grid;
    if (*hi - *lo <= need)
        return;
    double mid = (*lo + *hi) / 2;
    *lo = mid - need / 2;
    *hi = mid + need / 2;
}

void hg_calcpopdim(double xl, double yl, double xu, double yu, int cols, int rows, double *rxl,
                   double *ryl, double *rxu, double *ryu)
{
    shrink(&xl, &xu, cols, hg_twcols);
    shrink(&yl, &yu, rows, hg_twrows);
    *rxl = xl;
    *ryl = yl;
    *rxu = xu;
    *ryu = yu;
}

static double clampd(double v, double lo, double hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The popup is closed without putting its background back, for callers that have painted over the
// work area, as hg_clrwstext does.
void hg_droppop()
{
    if (wpopareaid >= 0)
        gr_freearea(wpopareaid);
    if (wpopdispflag)
        grw_setbuffer(0);
    wpopareaid = -1;
    wpopdispflag = 0;
}

void hg_showpop(double xl, double yl, double xu, double yu)
{
    xl = clampd(xl, 0, 1);
    yl = clampd(yl, 0, 1);
    xu = clampd(xu, xl, 1);
    yu = clampd(yu, yl, 1);
    wpopxl = xl;
    wpopyl = yl;
    wpopxu = xu;
    wpopyu = yu;
    initpopdim();
    mworkviewport();
    int g = popinset();
    int x1 = pareax1 - g - wareax1, y1 = pareay1 - g - wareay1;
    int x2 = pareax2 + g - wareax1, y2 = pareay2 + g - wareay1;
    if (wpopdispflag) {
        // For the same rectangle the first saved background is kept, since saving again would
        // store the popup itself. A popup elsewhere is removed first, so that it does not get into
        // the new saved background.
        if (x1 == savex1 && y1 == savey1 && x2 == savex2 && y2 == savey2)
            grw_setbuffer(0);   // the same popup is drawn again over itself
        else
            hg_restpop();
    }
    if (!wpopdispflag) {
        gr_savearea(x1, y1, x2, y2, &wpopareaid);
        savex1 = x1, savey1 = y1, savex2 = x2, savey2 = y2;
    }
    grw_setbuffer(1);
    wpopdispflag = 1;
    if (hg_winmenu) {
        gr_fillrect(x1, y1, x2, y2, popbackcol, 0);
        mdrawrect(x1, y1, x2, y2, 16, 0);
        int b = winbordx, f = winframex;
        for (int i = 0; i < f; i++)
            mdrawrect(x1 + b + i, y1 + b + i, x2 - b - i, y2 - b - i, popframecol, 0);
        mdrawrect(x1 + b + f, y1 + b + f, x2 - b - f, y2 - b - f, 16, 0);
    } else {
        mdrawrect(x1, y1, x2, y2, popframecol, 0);
        gr_fillrect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, popbackcol, 0);
    }
    hg_wtextflag = 1;
    // Rectangles of the earlier popup go here, so new choices must be stored after this call.
    hg_clrselitems();
}

int hg_restpop()
{
    // The result is 0 only when an open popup had no saved background to put back; with no popup
    // open there is nothing to do.
    if (!wpopdispflag)
        return 1;
    grw_setbuffer(0);
    wpopdispflag = 0;
    if (!wtextmodeflag)
        hg_wtextflag = 0;
    if (wpopareaid < 0)
        return 0;
    gr_restarea(wpopareaid);
    gr_freearea(wpopareaid);
    wpopareaid = -1;
    return 1;
}

int hg_setmousetext(const char *answer)
{
    wpopxl = wpopyl = 0;
    wpopxu = wpopyu = 1;
    initpopdim();
    hg_clrselitems();
    // The answer belongs to the popup's list even while the toolbar is the target, so the target
    // is switched for this one call.
    int save = wpoparea;
    wpoparea = 0;
    int r = storeselitem(answer, 0, 0, pareax2 - pareax1, pareay2 - pareay1);
    wpoparea = save;
    return r;
}

int hg_getpopfillcol()
{
    return popfillcol;
}

// ---- Target and clip --------------------------------------------------------------------

void hg_popsetarea(int target)
{
    wpoparea = target ? 1 : 0;
    if (wpoparea) {
        wpopareacols = hg_tbcols;
        wpoparearows = hg_tbrows;
        wpopareaxoff = tiareaflag ? txoff : 0;
        wpopareayoff = tiareaflag ? tyoff : 0;
        wpopareavpy = tiareaflag ? tvpy : 0;
    } else {
        wpopareacols = hg_tpcols;
        wpoparearows = hg_tprows;
        wpopareaxoff = piareaflag ? pxoff : 0;
        wpopareayoff = piareaflag ? pyoff : 0;
        wpopareavpy = piareaflag ? pvpy : 0;
    }
    // This makes the next mpopviewport set the viewport again for the new target.
    curview = -1;
}

void hg_defpopcliparea(int on, double r1, double c1, double r2, double c2)
{
    int flag = 0, xo = 0, yo = 0, w = 0, h = 0, vpy = 0;
    if (on) {
        int cols = wpopareacols, rows = wpoparearows, cx = hg_charxsize, cy = hg_charysize;
        c1 = clampd(c1, 0, cols);
        c2 = clampd(c2, 0, cols);
        r1 = clampd(r1, 0, rows);
        r2 = clampd(r2, 0, rows);
        flag = 1;
        // The clip area is kept as offsets from the left and the top, a size, and the distance
        // from the bottom. With 20 rows, 8 by 16 cells, rows 2 to 5 and columns 4 to 10, xo is 32,
        // w 49, yo 32, h 48 and vpy 320 - 32 - 48 = 240.
        xo = (int)(c1 * cx);
        w = (int)(c2 * cx) - xo + 1;
        yo = (int)(r1 * cy);
        h = abs((int)((rows - 1 - r1) * cy) - (int)((rows - 1 - r2) * cy) - 1) + 1;
        vpy = rows * cy - yo - h;
    }
    if (wpoparea) {
        tiareaflag = flag, txoff = xo, tyoff = yo, txdim = w, tydim = h, tvpy = vpy;
    } else {
        piareaflag = flag, pxoff = xo, pyoff = yo, pxdim = w, pydim = h, pvpy = vpy;
    }
    wpopareaxoff = xo;
    wpopareayoff = yo;
    wpopareavpy = vpy;
    curview = -1;
}

void mpopviewport()
{
    int view = 3 + wpoparea;
    // The viewport is set only when curview differs, so code that changes the target's area or
    // clip must reset curview.
    if (curview == view)
        return;
    int tb = wpoparea;
    int x1 = tb ? tareax1 : pareax1, y1 = tb ? tareay1 : pareay1;
    int x2 = tb ? tareax2 : pareax2, y2 = tb ? tareay2 : pareay2;
    int gap = tb ? tareaygap : pareaygap;
    int flag = tb ? tiareaflag : piareaflag, xo = tb ? txoff : pxoff, yo = tb ? tyoff : pyoff;
    int w = tb ? txdim : pxdim, h = tb ? tydim : pydim;
    if (flag)
        gr_viewport(x1 + xo, y2 - gap - yo - h, x1 + xo + w, y2 - gap - yo);
    else
        gr_viewport(x1, y1, x2, y2 - gap);
    if (tb) {
        if (flag)
            grw_settoolbarclip(xo, hg_tbrows * hg_charysize - yo - h, w, h);
        else
            grw_settoolbarclip(0, 0, tareax2 - tareax1 + 1, tareay2 - tareay1 + 1);
        grw_settoolbarmode(1);
    }
    curview = view;
}

// ---- Drawing in the target ------------------------------------------------------------------

static int textx(double col) { return (int)(col * hg_charxsize) - wpopareaxoff; }
static int texty(double row)
{
    return (int)((wpoparearows - row - 1) * hg_charysize) - wpopareayoff;
}

void hg_prtpoptext(int row, int col, const char *text)
{
    mpopviewport();
    gr_printtext(textx(col), texty(row), text, poptextcol, popbackcol);
}

// Rows and columns may be fractions: with 16-pixel rows, row 2.5 puts the text 8 pixels lower than
// row 2.
void hg_drawpoptext(double row, double col, const char *text, int fg, int bg)
{
    mpopviewport();
    gr_printtext(textx(col), texty(row), text, fg, bg);
}

// Pixel rectangle of the cells r1..r2 (rows from the top), c1..c2.
static void cellrect(int r1, int c1, int r2, int c2, int *x1, int *y1, int *x2, int *y2)
{
    // Rows count from the top but y grows upward, and the last row and column are included. With
    // 25 rows and 8 by 16 cells, rows 0..1 and columns 2..4 give y 368 to 399 and x 16 to 39.
    int cx = hg_charxsize, cy = hg_charysize, rows = wpoparearows;
    *x1 = c1 * cx;
    *x2 = (c2 + 1) * cx - 1;
    *y1 = (rows - r2 - 1) * cy;
    *y2 = (rows - r1) * cy - 1;
}

int hg_prtpopchoice(int row, int col, const char *text, const char *answer)
{
    mpopviewport();
    int len = text ? (int)strlen(text) : 0;
    int cx = hg_charxsize, cy = hg_charysize;
    gr_printtext(textx(col), texty(row), text, popbuttcol, popbutbcol);
    int x1 = col * cx, y1 = (wpoparearows - row - 1) * cy;
    if (hg_winmenu)
        mdrawrect(x1, y1, (col + len) * cx, y1 + cy - 1, 16, 0);
    return storeselitem(answer, x1, y1, (col + len) * cx - 1, y1 + cy - 1);
}

void hg_drawpopcolbar(int r1, int c1, int r2, int c2, int col)
{
    mpopviewport();
    // A negative colour asks for a crossed bar; -1 means colour 0 and -4 colour 3, so colour 0 can
    // be crossed too.
    int crossed = col < 0;
    if (crossed)
        col = -col - 1;
    int x1, y1, x2, y2;
    cellrect(r1, c1, r2, c2, &x1, &y1, &x2, &y2);
    gr_fillrect(x1, y1, x2, y2, col, 0);
    mdrawrect(x1, y1, x2, y2, popbackcol == 15 ? 0 : 15, 0);
    if (crossed) {
        int dc = col == 3 || col == 7 || (col >= 10 && col <= 15) ? 0 : 15;
        mdrawline(x1 + 1, y1 + 1, x2 - 1, y2 - 1, dc, 0);
        mdrawline(x1 + 1, y2 - 1, x2 - 1, y1 + 1, dc, 0);
    }
}

void hg_drawpopframe(int r1, int c1, int r2, int c2, int col)
{
    mpopviewport();
    if (col < 0)
        col = popbackcol == 15 ? 0 : 15;
    int x1, y1, x2, y2;
    cellrect(r1, c1, r2, c2, &x1, &y1, &x2, &y2);
    mdrawrect(x1, y1, x2, y2, col, 0);
}

int hg_drawpopcolchoice(int r1, int c1, int r2, int c2, int col, const char *answer)
{
    hg_drawpopcolbar(r1, c1, r2, c2, col);
    int x1, y1, x2, y2;
    cellrect(r1, c1, r2, c2, &x1, &y1, &x2, &y2);
    return storeselitem(answer, x1, y1, x2, y2);
}

int hg_defpopareachoice(double r1, double c1, double r2, double c2, const char *answer)
{
    // Nothing is drawn, and unlike in cellrect r2 and c2 are the far edges, not the last cells: of
    // 25 rows of 16 pixels, r1 = 2 and r2 = 3 cover just row 2, y 352 to 367.
    int cx = hg_charxsize, cy = hg_charysize, rows = wpoparearows;
    return storeselitem(answer, (int)(c1 * cx), (int)((rows - r2) * cy), (int)(c2 * cx - 1),
                        (int)((rows - r1) * cy - 1));
}

void hg_drawpoppoly(lay_poly_point *p, int n, int mode, int col, int func)
{
    int h = wpoparea ? tareay2 - tareay1 + 1 : pareay2 - pareay1 + 1;
    if (h <= 0 || wpoparearows <= 0)
        return;
    // The caller's points are changed in place, so an array passed a second time would be turned
    // upside down. Turning y over also reverses the sense of arcs; 3 - kind swaps the two centre
    // kinds.
    for (int i = 0; i < n; i++) {
        p[i].y = (float)(wpoparearows - p[i].y);
        if (p[i].kind == GR_CENTRECCW || p[i].kind == GR_CENTRECW)
            p[i].kind = (unsigned char)(3 - p[i].kind);
    }
    if (mode & 12)
        hg_drawdashpoly(p, n, mode, col, func, 0, 1);
    else
        hg_drawpoly(p, n, mode, col, func, 0, 1);
}

// ---- Dialog line ------------------------------------------------------------------------

static void showdialog()
{
    mdialogviewport();
    gr_fillrect(0, 0, dareax2 - dareax1, dareay2 - dareay1, dialogbcol, 0);
    if (dialtext[0])
        gr_printtext(0, 0, dialtext, dialogcol, hg_winmenu ? dialogbcol : -1);
}

void hg_prtdialog(const char *text)
{
    int i = 0;
    for (; text && text[i] && i < HG_MAXDIALTEXT; i++) {
        // The unsigned value matters: where char is signed, bytes from 128 up would be negative
        // and become blanks. Control characters are blanked so that the line stays one line.
        unsigned char c = (unsigned char)text[i];
        dialtext[i] = c < 32 || c == 127 ? ' ' : (char)c;
    }
    dialtext[i] = 0;
    showdialog();
}

void hg_clrdialog()
{
    dialtext[0] = 0;
    showdialog();
}

void resttext()
{
    showdialog();
}

// ---- Workspace text ------------------------------------------------------------------------

static void entertext()
{
    if (!wtextmodeflag)
        grw_setbuffer(1);
    wtextmodeflag = 1;
    hg_wtextflag = 1;
}

void hg_endwstext()
{
    if (wtextmodeflag)
        grw_setbuffer(0);
    wtextmodeflag = 0;
    hg_wtextflag = 0;
}

void hg_clrwstext()
{
    entertext();
    mworkviewport();
    gr_fillrect(0, 0, wsxrange - 1, wsyrange - 1, hg_winmenu ? popbackcol : 0, 0);
    wtextrow = wtextcol = 0;
    hg_clrselitems();
    // The popup has just been painted over, so its background is dropped; hg_restpop would bring
    // old contents back onto the cleared area.
    hg_droppop();
    if (!hg_idleactive)
        hg_seam.busycursor(hg_seam.ctx);
}

static void printat(int row, int col, const char *text)
{
    mworkviewport();
    int x = col * hg_charxsize, y = (hg_twrows - row - 1) * hg_charysize;
    if (hg_winmenu)
        gr_printtext(x, y, text, poptextcol, popbackcol);
    else
        gr_printtext(x, y, text, wstextcol, 0);
}

void hg_prtwstext(int row, int col, const char *text)
{
    entertext();
    printat(row, col, text);
}

void hg_prtwstermstr(const char *text)
{
    entertext();
    for (const char *s = text; s && *s; s++) {
        unsigned char c = (unsigned char)*s;
        // A newline moves the column to the right edge and leaves the row step to the wrap below.
        // A tab goes to the next multiple of 8, so column 10 becomes 16, and 76 of 80 columns
        // becomes 80 and wraps. A backspace moves without erasing and stops at column 0.
        if (c == '\n')
            wtextcol = hg_twcols;
        else if (c == '\r')
            wtextcol = 0;
        else if (c == '\t')
            wtextcol = (wtextcol / 8 + 1) * 8;
        else if (c == '\b') {
            if (wtextcol > 0)
                wtextcol--;
        } else if (c >= 32 && c != 127) {
            char one[2] = {(char)c, 0};
            printat(wtextrow, wtextcol, one);
            wtextcol++;
        }
        // The wrap comes as soon as the last column is filled, so a full line followed by a
        // newline leaves an empty row.
        if (wtextcol >= hg_twcols) {
            wtextcol = 0;
            wtextrow++;
        }
        if (wtextrow >= hg_twrows) {
            // The full page stays until the key wait returns; clearing then puts the cursor back
            // to row 0.
            hg_seam.waitkey(hg_seam.ctx);
            hg_clrwstext();
        }
    }
}

// ---- Toolbar ---------------------------------------------------------------------------------

void hg_clrtoolbar(int freeit)
{
    hg_forgettbsize();
    int bg = hg_winmenu ? popbackcol : 7;
    if (hg_tbcols && hg_tbrows) {
        if (freeit)
            grw_settoolbar(0, 0, bg);
        else
            grw_clrtoolbar(bg);
        mfullviewport();
        gr_fillrect(tareax1 - 1, tareay1 - 1, tareax2 + 1, tareay2 + 1, bg, 0);
    }
    // The toolbar's rectangles go even if it has no size, so no click can find an old choice.
    hg_clrtselitems();
}

// ---- Start ------------------------------------------------------------------------------------

void initpopup()
{
    // Values are only reset and nothing is released, so a popup still open must be closed through
    // hg_restpop or hg_droppop before this.
    wpopareaid = -1;
    wpopdispflag = 0;
    wpopxl = wpopyl = 0;
    wpopxu = wpopyu = 1;
    wpoparea = 0;
    piareaflag = pxoff = pyoff = pxdim = pydim = pvpy = 0;
    tiareaflag = txoff = tyoff = txdim = tydim = tvpy = 0;
    wpopareaxoff = wpopareayoff = wpopareavpy = 0;
    hg_tbcols = hg_tbrows = hg_tbatt = 0;
}

void inittext()
{
    dialtext[0] = 0;
    wtextrow = wtextcol = 0;
    wtextmodeflag = hg_wtextflag = 0;
}
