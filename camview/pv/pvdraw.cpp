// CAM view display: the redraw of areas, strokes, flashes, drill holes and
// milling paths with colours by D-code or by layer, the outline mode, the
// report, and the colour dialogs.
#include "camview/pv/pv.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cam/camaper.h"
#include "camview/cvdrill.h"
#include "camview/cvlayconv.h"
#include "camview/cvmodel.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layfont.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulhooks.h"

namespace plotsee {

using camview::aper;
using camview::dcode_record;

// Points at the text from pvmsg without copying it, so that text must stay valid until
// updatescreen prints it at the end of the redraw.
const char *pv_redrawmsg = "";

namespace {

#define ST_CLOSED 0
#define ST_FILLED 1
#define ST_OPEN 2
#define MODE 0                       // copy
#define GRIDMIN 113.38582677165356   // 3 mm
#define DRILLTEXT 0.005208333333333333   // text size per hole radius

// The one message of a redraw.
void note(const char *key)
{
    // The first message wins; later ones are dropped until updatescreen empties the text.
    if (!pv_redrawmsg[0])
        pv_redrawmsg = pvmsg(key);
}

int inwindow(double xl, double yl, double xu, double yu)
{
    // Boxes that only touch the window count as inside. The lower bounds must not exceed the upper
    // ones.
    return xu >= hg_wlx && xl <= hg_wux && yu >= hg_wly && yl <= hg_wuy;
}

// The end of set k's items: the next boundary, or the count for the last.
int setend(const int *b, int bn, int k, int count)
{
    // With boundaries 0, 5, 9 and a count of 12, set 1 ends at 9 and set 2 at 12.
    return k + 1 < bn ? b[k + 1] : count;
}

// The Gerber data set record of Gerber set k, or null.
camview::data_set *gbset(int k)
{
    // k counts Gerber sets only, while setl mixes them with drill sets, so the record is searched
    // for by kind and index instead of being taken by position.
    for (int i = 0; i < camview::setn; i++)
        if (camview::setl[i]->kind == camview::CV_GERBER && camview::setl[i]->index == k)
            return camview::setl[i];
    return nullptr;
}

int linecolor(int d, int k)
{
    // By layer, the colour comes from the set's layer1 and d plays no part; by D-code, the set
    // plays no part. Colour 0 stands for "do not draw", also when the set has no record.
    if (colassmode == 1) {
        camview::data_set *s = gbset(k);
        return s ? laycolor(s->layer1) : 0;
    }
    return aper[d]->linecol;
}

// A line string as plain segments (arcs as chords), for the wide strokes.
int flatten(const lay_poly_point *p, int n, lay_poly_point **out, int *cap)
{
    int m = 0;
    for (int i = 0; i < n; i++) {
        // A point with a nonzero kind is an arc centre between its start and end points, so it is
        // replaced by chords. At either end of the string a neighbour is missing and the point is
        // copied as a plain one.
        if (p[i].kind != 0 && i > 0 && i + 1 < n) {
            if (hg_arcchords(p[i - 1].x, p[i - 1].y, p[i + 1].x, p[i + 1].y, p[i].x, p[i].y,
                             p[i].kind, out, &m, cap) < 0)
                return -1;
            continue;
        }
        if (m >= *cap) {
            int nc = *cap + 100;
            // The result goes to q first, so a failed realloc leaves the caller's buffer and
            // capacity valid for the next call.
            lay_poly_point *q =
                static_cast<lay_poly_point *>(realloc(*out, sizeof(lay_poly_point) * (size_t)nc));
            if (!q)
                return -1;
            *out = q;
            *cap = nc;
        }
        (*out)[m++] = {p[i].x, p[i].y, 0};
    }
    return m;
}

// A round-ended stroke of width w from a to b, filled (or outlined).
void roundstroke(double ax, double ay, double bx, double by, double w, int col, int style)
{
    double dx = bx - ax, dy = by - ay, len = hypot(dx, dy), r = w / 2;
    // Without a length there is no direction to divide by, so the stroke shrinks to a circle.
    if (len < 1e-9) {
        if (style == ST_FILLED)
            hg_wsfillcircle(ax + r, ay, ax, ay, col, MODE);
        else
            hg_wscircle(ax + r, ay, ax, ay, col, MODE);
        return;
    }
    // (nx, ny) is the left normal scaled to the half width. From (0, 0) to (10, 0) with w = 4 it
    // is (0, 2): the outline runs (0, 2), (10, 2), round centre (10, 0) to (10, -2), then (0, -2)
    // and round centre (0, 0) back to the start. Both kind 2 arcs must turn clockwise to bulge
    // outwards, so the point order matters.
    double nx = -dy / len * r, ny = dx / len * r;
    lay_poly_point p[6] = {{(float)(ax + nx), (float)(ay + ny), 0},
                           {(float)(bx + nx), (float)(by + ny), 0},
                           {(float)bx, (float)by, 2},
                           {(float)(bx - nx), (float)(by - ny), 0},
                           {(float)(ax - nx), (float)(ay - ny), 0},
                           {(float)ax, (float)ay, 2}};
    hg_wspoly(p, 6, style, col, MODE);
}

// The area a square aperture sweeps along a segment (six points).
void squarestroke(double x1, double y1, double x2, double y2, double w, int col, int style)
{
    // t and r point away from the direction of travel, which picks the outer corners of the
    // squares at both ends. From (0, 0) to (10, 10) with w = 2 both are -1, giving (-1, -1), (-1,
    // 1), (9, 11), (11, 11), (11, 9), (1, -1). On a horizontal or vertical segment the six points
    // form a plain rectangle.
    double t = x1 < x2 ? -w / 2 : w / 2, r = y1 < y2 ? -w / 2 : w / 2;
    if (!inwindow(fmin(x1, x2) - w, fmin(y1, y2) - w, fmax(x1, x2) + w, fmax(y1, y2) + w))
        return;
    lay_poly_point p[6] = {{(float)(x1 + t), (float)(y1 + r), 0}, {(float)(x1 + t), (float)(y1 - r), 0},
                           {(float)(x2 + t), (float)(y2 - r), 0}, {(float)(x2 - t), (float)(y2 - r), 0},
                           {(float)(x2 - t), (float)(y2 + r), 0}, {(float)(x1 - t), (float)(y1 + r), 0}};
    hg_wspoly(p, 6, style, col, MODE);
}

// Scratch buffer shared by drawstring and drawoutlines. It is kept between calls to save an
// allocation per string, and each flatten overwrites it, so its points must be used up before the
// next call.
lay_poly_point *flatl;
int flatcap;

// A line string that stays on one point: a single point, or a draw of
// zero length (the reader keeps its start and end).
int pointlike(const lay_poly_point *p, int n)
{
    if (n < 1)
        return 0;
    // Arc centres are compared too, so a full circle, whose start and end coincide but whose
    // centre does not, is not taken for a point.
    for (int i = 1; i < n; i++)
        if (p[i].x != p[0].x || p[i].y != p[0].y)
            return 0;
    return 1;
}

// One line string of D-code d.
void drawstring(int d, const lay_poly_point *p, int n, int col)
{
    dcode_record *r = aper[d];
    // A negative count marks a filled polygon of -n points. It is drawn in colour 1 before col is
    // looked at, so a hidden set colour does not suppress it.
    if (n < 0) {
        hg_wspoly(p, -n, ST_FILLED, 1, MODE);
        return;
    }
    if (n == 0)
        return;
    // Point strings are handled before the stroke shapes because they have no segment to draw.
    // Those at the origin are merely counted, and dispreport takes them off the line total; the
    // others are counted, reported and shown as the aperture's outline in the colour of code -11,
    // whatever col is.
    if (pointlike(p, n)) {
        if (p[0].x == 0 && p[0].y == 0) {
            r->originlines++;
            return;
        }
        r->zerolines++;
        note("PVMZEROLEN");
        if (r->shape > 3) {
            note("PVMUNDEF");
            return;
        }
        lay_poly_point o[4];
        int m = camview::shapepoly(p[0].x, p[0].y, r->shape, r->sizex, r->sizey, o);
        if (m > 0)
            hg_wspoly(o, m, ST_CLOSED, laycolor(-11), MODE);
        return;
    }
    int shape = r->shape;
    // A special aperture draws no stroke and gives no message, unlike the other shapes that cannot
    // be drawn as strokes.
    if (shape == camview::CVS_SPECIAL)
        return;
    if (shape != camview::CVS_ROUND && shape != camview::CVS_THERMAL &&
        shape != camview::CVS_SQUARE) {
        note("PVMUNDEF");
        return;
    }
    // The replacement comes before the test for colour 0, so a thermal stroke shows up even where
    // its own colour is switched off. It is then drawn like a round one.
    if (shape == camview::CVS_THERMAL) {
        note("PVMTHERM");
        col = laycolor(-11);
    }
    if (col == 0)
        return;
    // Size times zoom is the width on the screen. Below the limit the string goes out as one thin
    // line with its arcs intact, which avoids flattening it.
    if (r->sizex * curzoom < widedrawwidth) {
        hg_wspoly(p, n, ST_OPEN, col, MODE);
        return;
    }
    int m = flatten(p, n, &flatl, &flatcap);
    if (m < 0)
        return;
    // Each segment is a stroke of its own; the ends of neighbours overlap at the shared point and
    // so fill the corner. A string of m points gives m - 1 strokes.
    for (int i = 0; i + 1 < m; i++) {
        if (shape == camview::CVS_SQUARE)
            squarestroke(flatl[i].x, flatl[i].y, flatl[i + 1].x, flatl[i + 1].y, r->sizex, col,
                         ST_FILLED);
        else
            roundstroke(flatl[i].x, flatl[i].y, flatl[i + 1].x, flatl[i + 1].y, r->sizex, col,
                        ST_FILLED);
    }
}

// Calls fn(d, set, first, end) for every Gerber set's item range of D-code
// d; lines or flashes.
template <typename F> void bysets(const dcode_record *r, int flashes, F fn)
{
    const int *b = flashes ? r->fsetb : r->lsetb;
    int bn = flashes ? r->fsetbn : r->lsetbn, count = flashes ? r->flashn : r->linen;
    // Without boundaries the whole range goes out once as set -1. Otherwise each boundary is the
    // first item of its set: 0 and 4 with 10 items give the calls (0, 0, 4) and (1, 4, 10).
    if (bn == 0) {
        fn(-1, 0, count);
        return;
    }
    for (int k = 0; k < bn; k++)
        fn(k, b[k], setend(b, bn, k, count));
}

int isdoclayer(int layer)
{
    return layer >= 1024;
}

void drawflash(const dcode_record *r, double x, double y, int col, int outline)
{
    // Half the size plus 1 of slack, so that a flash on the window's edge is not lost. For a
    // square sizex counts in both directions.
    double ex = r->sizex / 2 + 1, ey = (r->shape == camview::CVS_SQUARE ? r->sizex : r->sizey) / 2 + 1;
    if (!inwindow(x - ex, y - ey, x + ex, y + ey))
        return;
    // A thermal flash is just a circle of diameter sizex, in both the filled and the outline pass;
    // the other shapes become a polygon of at most four points, and nothing is drawn if shapepoly
    // yields none.
    if (r->shape == camview::CVS_THERMAL) {
        hg_wscircle(x + r->sizex / 2, y, x, y, col, MODE);
        return;
    }
    lay_poly_point o[4];
    int m = camview::shapepoly(x, y, r->shape, r->sizex, r->sizey, o);
    if (m > 0)
        hg_wspoly(o, m, outline ? ST_CLOSED : ST_FILLED, col, MODE);
}

void drawflashes(int d, int outlinepass)
{
    const dcode_record *r = aper[d];
    if (r->flashn == 0)
        return;
    int s = r->shape;
    // The shapes listed are the ones drawflash is given; any other number ends here with the
    // message for undefined apertures.
    if (s != 0 && s != 1 && s != 2 && s != 3 && s != 4 && s != 5 && s != 9) {
        note("PVMUNDEF");
        return;
    }
    if (outlinepass && s == 3)
        return;
    bysets(r, 1, [&](int k, int lo, int hi) {
        int col, outline = outlinepass;
        if (outlinepass) {
            col = colassmode == 1 ? laycolor(-2) : r->bordercol;
        } else if (colassmode == 1) {
            // By layer, flashes of the via D-code take the colour of code -1 instead of a set's
            // colour, and they are drawn from the first set or the undivided range only.
            if (d == camview::viadcode) {
                if (k > 0)
                    return;
                col = laycolor(-1);
            } else {
                // Flashes use layer2 where strokes use layer1. On a documentary layer they are
                // drawn as outlines even in the filled pass.
                camview::data_set *ds = gbset(k);
                col = ds ? laycolor(ds->layer2) : 0;
                outline = ds && isdoclayer(ds->layer2);
            }
        } else {
            col = r->flashcol;
        }
        if (col == 0)
            return;
        for (int i = lo; i < hi; i++)
            drawflash(r, r->flash[i].x, r->flash[i].y, col, outline);
    });
}

// The stroke callback textline receives coordinates only, so centredtext passes the colour through
// this variable and must set it before l_vecttext runs.
int textcol;

// The drill class of milling path i of tool t: that of its drill data set.
int pathclass(int i, int t)
{
    const camview::drill_tool &tool = camview::dtabl[t];
    // Finds the last set that starts at or before path i: with starts 0, 3, 7 path 5 belongs to
    // set 1. That number is then matched against the drill sets alone. A result of 0 means no
    // class and shows as a dash.
    int k = 0;
    while (k + 1 < tool.psetbn && tool.psetb[k + 1] <= i)
        k++;
    for (int s = 0; s < camview::setn; s++)
        if (camview::setl[s]->kind == camview::CV_DRILL && camview::setl[s]->index == k)
            return camview::setl[s]->layer1;
    return 0;
}

int textline(double x1, double y1, double x2, double y2)
{
    hg_wsline(x1, y1, x2, y2, textcol, MODE);
    return 0;
}

// A short text of vector strokes of size `size`, centred on (x, y).
void centredtext(double x, double y, double size, const char *text, int col)
{
    // The origin moves back by half the text's width and half a cell's height: three characters
    // start one and a half cells to the left of x.
    double unit = 2 * size;
    textcol = col;
    l_vecttext(x - LAY_FONTCELLW * (double)strlen(text) / 2 * unit,
               y - LAY_FONTCELLH / 2 * unit, 0, 0, size, 1, 0, text, textline);
}

void drawdrills()
{
    // Colour 0 for code -7 hides holes and milling paths alike.
    int col = laycolor(-7);
    if (col == 0)
        return;
    for (int t = 0; t < camview::dtabn; t++) {
        const camview::drill_tool &tool = camview::dtabl[t];
        double rad = tool.diameter / 2;
        for (int i = 0; i < tool.holen; i++) {
            double x = tool.holes[i].x, y = tool.holes[i].y;
            if (!inwindow(x - rad, y - rad, x + rad, y + rad))
                continue;
            hg_wscircle(x + rad, y, x, y, col, MODE);
            hg_wsline(x - rad, y, x + rad, y, col, MODE);
            hg_wsline(x, y - rad, x, y + rad, col, MODE);
            int c = tool.holes[i].dclass;
            // Classes 1 to 26 map to A to Z, so class 3 prints C. Outside that range the hole
            // keeps its circle and cross without a letter.
            if (c >= 1 && c <= 26) {
                char letter[2] = {(char)('A' + c - 1), 0};
                centredtext(x, y, rad * DRILLTEXT, letter, col);
            }
        }
        for (int i = 0; i < tool.pathn; i++) {
            const lay_poly_point *p = tool.paths[i];
            int n = tool.pathcnt[i];
            if (n <= 0)
                continue;
            // A path of one point has no line to draw, but still gets the circle and text at its
            // start. The window test covers just that symbol, not the path.
            if (n > 1)
                hg_wspoly(p, n, ST_OPEN, col, MODE);
            if (inwindow(p[0].x - rad, p[0].y - rad, p[0].x + rad, p[0].y + rad)) {
                hg_wscircle(p[0].x + rad, p[0].y, p[0].x, p[0].y, col, MODE);
                // Class letter, compensation letter.
                int c = pathclass(i, t);
                int comp = tool.pathcomp[i];
                // Class 2 with compensation 41 gives "B,L"; 42 gives R, and any other value gives
                // C.
                char text[4] = {c >= 1 && c <= 26 ? (char)('A' + c - 1) : '-', ',',
                                comp == 41 ? 'L' : comp == 42 ? 'R' : 'C', 0};
                centredtext(p[0].x, p[0].y, rad * DRILLTEXT, text, col);
            }
        }
    }
}

void drawoutlines()
{
    // Areas stored with a negative count get no outline, since the test is on the signed count.
    dcode_record *a = aper[CV_AREA];
    int acol = colassmode == 1 ? laycolor(-2) : a->bordercol;
    if (acol != 0)
        for (int i = 0; i < a->linen; i++)
            if (a->pcnt[i] > 1)
                hg_wspoly(a->lines[i], a->pcnt[i], ST_CLOSED, acol, MODE);
    for (int d = 10; d < CV_DCODES; d++) {
        dcode_record *r = aper[d];
        int col = colassmode == 1 ? laycolor(-2) : r->bordercol;
        // A D-code's own border colour of 0 switches its outlines off even when colours go by
        // layer, and the jump skips its flashes as well.
        if (col == 0 || r->bordercol == 0)
            continue;
        for (int i = 0; i < r->linen; i++) {
            int n = r->pcnt[i];
            const lay_poly_point *p = r->lines[i];
            if (pointlike(p, n) && (r->shape == 1 || r->shape == 2 || r->shape == 4 || r->shape == 9)) {
                lay_poly_point o[4];
                int m = camview::shapepoly(p[0].x, p[0].y, r->shape, r->sizex, r->sizey, o);
                // Strokes get an outline only from the width at which drawstring fills them;
                // thinner ones are already single lines. If flatten fails with -1, the loop below
                // does not run.
                if (m > 0)
                    hg_wspoly(o, m, ST_CLOSED, col, MODE);
            } else if (n > 1 && !pointlike(p, n) && (r->shape == 1 || r->shape == 2) &&
                       r->sizex * curzoom >= widedrawwidth) {
                int m = flatten(p, n, &flatl, &flatcap);
                for (int k = 0; k + 1 < m; k++) {
                    if (r->shape == 2)
                        squarestroke(flatl[k].x, flatl[k].y, flatl[k + 1].x, flatl[k + 1].y,
                                     r->sizex, col, ST_CLOSED);
                    else
                        roundstroke(flatl[k].x, flatl[k].y, flatl[k + 1].x, flatl[k + 1].y,
                                    r->sizex, col, ST_CLOSED);
                }
            }
        }
        drawflashes(d, 1);
    }
}

int anyloaded()
{
    return camview::setn > 0;
}

} // namespace

int pvlaycolor(int code)
{
    return laycolor(code);
}

void updatescreen()
{
    // The order of drawing is grid, axes, workspace frame, areas, strokes, flashes, outlines and
    // drills, so later items lie over earlier ones.
    uif_ultextflag = 0;
    reportshown = 0;
    if (!drawnonce && !anyloaded()) {
        prtcopyright();
        return;
    }
    drawnonce = 1;
    hg_clearws();
    pv_redrawmsg = "";
    // Spacing times zoom must reach 3 mm in both directions, or the grid would become too dense: a
    // grid of 96 appears from a zoom of about 1.18.
    if (gridxback > 1e-20 && gridyback > 1e-20 && gridxback * curzoom >= GRIDMIN &&
        gridyback * curzoom >= GRIDMIN)
        hg_wsgrid(camview::pwsnx, camview::pwsny, gridxback, gridyback, laycolor(-8), MODE);
    int oc = laycolor(-9);
    if (oc) {
        hg_wsline(-CV_WSMARGIN, 0, CV_WSMARGIN, 0, oc, MODE);
        hg_wsline(0, -CV_WSMARGIN, 0, CV_WSMARGIN, oc, MODE);
    }
    int bc = laycolor(-8);
    if (bc) {
        lay_poly_point b[4] = {{(float)camview::pwslx, (float)camview::pwsly, 0},
                               {(float)camview::pwsux, (float)camview::pwsly, 0},
                               {(float)camview::pwsux, (float)camview::pwsuy, 0},
                               {(float)camview::pwslx, (float)camview::pwsuy, 0}};
        hg_wspoly(b, 4, ST_CLOSED, bc, MODE);
    }
    // Without the D-code table the redraw stops after the background, so neither drills nor a
    // message follow.
    if (!aper)
        return;
    // Areas.
    dcode_record *a = aper[CV_AREA];
    bysets(a, 0, [&](int k, int lo, int hi) {
        int col = linecolor(CV_AREA, k);
        if (col == 0)
            return;
        // The sign of the count does not matter here, but a filled area needs at least three
        // points.
        for (int i = lo; i < hi; i++)
            if (abs(a->pcnt[i]) > 2)
                hg_wspoly(a->lines[i], abs(a->pcnt[i]), ST_FILLED, col, MODE);
    });
    // Strokes.
    for (int d = 10; d < CV_DCODES; d++) {
        dcode_record *r = aper[d];
        // drawstring counts these afresh on each redraw and dispreport reads them, so the report
        // shows the figures of the latest redraw.
        r->zerolines = r->originlines = 0;
        bysets(r, 0, [&](int k, int lo, int hi) {
            int col = linecolor(d, k);
            for (int i = lo; i < hi; i++)
                drawstring(d, r->lines[i], r->pcnt[i], col);
        });
    }
    for (int d = 10; d < CV_DCODES; d++)
        drawflashes(d, 0);
    if (borderline)
        drawoutlines();
    drawdrills();
    if (pv_redrawmsg[0])
        hg_prtdialog(pv_redrawmsg);
}

// ---- Report ---------------------------------------------------------------------

int dispreport()
{
    static const char *const shapes[] = {"spez.", "rund ", "quad.", "ther.", "rech.",
                                         "SMD",   "Hex l", "Hex s", "Okt.",  "Raute"};
    hg_clrwstext();
    reportshown = 1;
    hg_prtwstext(0, 0, gbmasktabname);
    int row = 1, col = 0;
    char t[120];
    for (int d = 0; aper && d < CV_DCODES; d++) {
        const dcode_record *r = aper[d];
        // Strings at the origin and empty ones do not count as lines: 12 strings with 2 at the
        // origin and 1 empty leave 9. A D-code left with neither lines nor flashes is omitted.
        int lines = r->linen - r->originlines;
        for (int i = 0; i < r->linen; i++)
            if (r->pcnt[i] == 0)
                lines--;
        if (r->flashn == 0 && lines <= 0)
            continue;
        // Fewer than 4 lines left: the next column; a column whose start
        // plus 70 reaches the text width: the page is full.
        if (hg_twrows - row < 4 && row > 1) {
            row = 1;
            col += 35;
            if (col + 70 >= hg_twcols) {
                if (!contdisp()) {
                    hg_clrdialog();
                    return 0;
                }
                hg_clrwstext();
                hg_prtwstext(0, 0, gbmasktabname);
                col = 0;
            }
        }
        if (d == CV_AREA)
            snprintf(t, sizeof t, "D%02d G36/G37:", d);
        else
            snprintf(t, sizeof t, "D%02d %5.2f mm %5.2f mm %s:", d, r->sizex / VF_MMPERDSU,
                     r->sizey / VF_MMPERDSU,
                     r->shape >= 0 && r->shape <= 9 ? shapes[r->shape] : "undef.");
        hg_prtwstext(row++, col, t);
        if (r->flashn > 0) {
            snprintf(t, sizeof t, "    Geblitzt               : %d", r->flashn);
            hg_prtwstext(row++, col, t);
        }
        if (lines > 0) {
            snprintf(t, sizeof t, "    Linien                 : %d", lines);
            hg_prtwstext(row++, col, t);
        }
        if (r->zerolines > 0) {
            snprintf(t, sizeof t, "    Linien mit Laenge null : %d", r->zerolines);
            hg_prtwstext(row++, col, t);
        }
    }
    return 0;
}

int edispreport()
{
    // dispreport leaves its text standing, so the key press has to come before the redraw that
    // replaces it.
    dispreport();
    waitkeypress();
    hg_clrdialog();
    reportshown = 0;
    updatescreen();
    return 0;
}

// ---- Colours --------------------------------------------------------------------

int ecolortab()
{
    // By layer, any number of colours can be changed before the single redraw at the end; the loop
    // ends when askclayer returns nonzero. A negative result of getcolor leaves that layer's
    // colour as it was.
    if (colassmode == 1) {
        for (;;) {
            int code;
            if (askclayer(&code) != 0)
                break;
            int c = getcolor();
            if (c >= 0)
                setcolor(code, c);
        }
        updatescreen();
        return 0;
    }
    char ans[16] = "";
    hg_readtext(pvmsg("PVMDCODE"), ans, 8);
    int d = atoi(ans);
    // atoi gives 0 for text that is no number, which falls below the limit of 9 and is refused
    // like any other bad D-code. The test for aper protects the access below.
    if (d < 9 || d >= CV_DCODES || !aper) {
        vi_badvalue();
        return -1;
    }
    hg_readtext(pvmsg("PVMCOLMODE"), ans, 4);
    // The first letter, in either case, picks the flash, line or border colour. slot points into
    // the D-code's record, so the new colour takes effect with the next redraw.
    int *slot = ans[0] == 'f' || ans[0] == 'F'   ? &aper[d]->flashcol
                : ans[0] == 'l' || ans[0] == 'L' ? &aper[d]->linecol
                : ans[0] == 'b' || ans[0] == 'B' ? &aper[d]->bordercol
                                                 : nullptr;
    if (!slot) {
        hg_prtdialog(pvmsg("PVMUNKTYPE"));
        return -1;
    }
    int c = getcolor();
    if (c >= 0)
        *slot = c;
    updatescreen();
    return 0;
}

int ecolorass()
{
    // A cancel returns the old mode, so the costly redraw happens only after a real change;
    // edispmode works the same way.
    int old = colassmode;
    colassmode = askoption(125, colassmode);
    if (colassmode != old)
        updatescreen();
    return 0;
}

int edispmode()
{
    int old = borderline;
    // A nonzero value makes updatescreen add the pass of drawoutlines over the filled picture.
    borderline = askoption(126, borderline);
    if (borderline != old)
        updatescreen();
    return 0;
}

} // namespace plotsee
