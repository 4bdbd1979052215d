// Graphic input of the layout programs: the point input loop and its
// wrappers.
#include "layouteditor/voginput.h"

#include <math.h>
#include <stdio.h>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogprompt_int.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "ulang/ulfctkvb.h"

// The quotient 25.4 / 960, which matches the division by 960 in showcoords: a distance of 960
// units shows as 1 in display mode 1 and as 25.4 otherwise.
#define MMPERDSU 0.02645833333333333   // millimetres per database unit
#define COORDPAUSE 5                   // events between two coordinate displays

// Wait events of hg_wsmouse.
#define EV_SCROLL 15
#define EV_POINT 16
#define EV_CANCEL 32
#define EV_MENU 64
#define EV_KEY 128

// The cursor relative to the element origin in the status lines.
static void showcoords(double x, double y)
{
    char tx[40], ty[40];
    x -= cp.wsox;
    y -= cp.wsoy;
    if (cddispmode == 1) {
        snprintf(tx, sizeof tx, vogmsg("MSGXICOORD"), x / 960.0);
        snprintf(ty, sizeof ty, vogmsg("MSGYICOORD"), y / 960.0);
    } else {
        snprintf(tx, sizeof tx, vogmsg("MSGXMCOORD"), x * MMPERDSU);
        snprintf(ty, sizeof ty, vogmsg("MSGYMCOORD"), y * MMPERDSU);
    }
    hg_setdyntext(VF_STATMENU, 0, tx);
    hg_setdyntext(VF_STATMENU, 1, ty);
    hg_showmenu(VF_STATMENU);
}

static double snapped(double v, double grid)
{
    // Adding 0.5 before floor rounds to the nearest grid line, halves upwards: with a grid of 25,
    // 37 gives 25, 38 gives 50 and -37.5 gives -25. A grid of 1e-20 or less leaves v as it is,
    // which also avoids a division by zero.
    return grid > 1e-20 ? floor(v / grid + 0.5) * grid : v;
}

// One offset of the angle lock: the larger offset m, or 0.
static double locked(double d, double m)
{
    // An offset above half the larger one is stretched to it, a smaller one dropped: offsets (100,
    // 30) become (100, 0), while (100, 60) become (100, 100). With m = 0 the comparison fails and
    // the result is 0.
    if (fabs(d) > m / 2)
        return d > 0 ? m : -m;
    return 0;
}

static int inworkspace(double x, double y)
{
    return x >= cp.wslx && x <= cp.wsux && y >= cp.wsly && y <= cp.wsuy;
}

// The loop keeps in drawn whether the figure is on the screen and in (bx, by) where. Each event
// draws, moves or erases it, or else calls fn with 4, so the figure is erased again when the loop
// ends. fn gets 2 once before the loop and 3 once after it.
int objgraphin(vf_ginfunc fn, void *data, int snap, int lock, double rx, double ry, double *x,
               double *y)
{
    hg_setdyntext(VF_STATMENU, 0, "");
    hg_setdyntext(VF_STATMENU, 1, "");
    hg_showmenu(VF_STATMENU);
    // A cursor outside the work window is put on the window's midpoint, so the input starts in
    // view.
    if (!hg_withinws(hg_mswsx, hg_mswsy)) {
        hg_mswsx = curwinx;
        hg_mswsy = curwiny;
        hg_setwsmouse(curwinx, curwiny);
    }
    hg_crosshair(1);
    double cx = hg_mswsx, cy = hg_mswsy;
    fn(2, cx, cy, data);
    int drawn = 0, countdown = -1, first = 1, res = -1;
    double bx = cx, by = cy, sx = cx, sy = cy;
    while (res == -1) {
        // The previous position after snapping and lock, so mouse movement within one grid cell
        // does not count as moved and causes no redrawing.
        double ox = cx, oy = cy;
        int ev = hg_wsmouse();
        cx = hg_mswsx;
        cy = hg_mswsy;
        if (snap && !griddis) {
            cx = snapped(cx, gridxinp);
            cy = snapped(cy, gridyinp);
        }
        // The lock follows the snapping and measures from (rx, ry). An offset set to 0 therefore
        // puts the point on the reference's own coordinate, even where that lies off the grid.
        if (lock && !anglockdis) {
            double dx = cx - rx, dy = cy - ry, m = fmax(fabs(dx), fabs(dy));
            cx = rx + locked(dx, m);
            cy = ry + locked(dy, m);
        }
        int moved = cx != ox || cy != oy;
        // When several events arrive together, cancel wins over the menu and the menu over a key.
        // A key that usp_isulkey refuses leaves res at -1, and the loop goes on.
        if (ev & EV_CANCEL)
            res = VF_INCANCEL;
        else if (ev & EV_MENU)
            res = VF_INDISPMENU;
        else if ((ev & EV_KEY) && usp_isulkey(hg_msmenuchar))
            res = VF_INKEY;
        if (res == -1) {
            // With the range released a point counts anywhere and the window does not scroll.
            // Otherwise a point outside the workspace is ignored and the loop keeps waiting.
            if (rangerelflag) {
                if (ev & EV_POINT)
                    res = VF_INPOINT;
            } else if (inworkspace(cx, cy)) {
                if (ev & EV_POINT) {
                    res = VF_INPOINT;
                } else if (ev & EV_SCROLL) {
                    // Bits 1 and 2 shift the window's midpoint by half a width, bits 4 and 8 by
                    // half a height. With a window from 0 to 1000 in x and its midpoint at 500,
                    // bit 2 gives the new midpoint 1000.
                    double hw = (hg_wux - hg_wlx) / 2, hh = (hg_wuy - hg_wly) / 2;
                    double nx = curwinx + ((ev & 1) ? -hw : (ev & 2) ? hw : 0);
                    double ny = curwiny + ((ev & 4) ? -hh : (ev & 8) ? hh : 0);
                    hg_crosshair(0);
                    setwinmid(nx, ny);
                    hg_crosshair(1);
                    // The figure counts as gone after the window change, so the block below draws
                    // it anew without erasing. With exclusive or, an erase here would paint a
                    // stray figure.
                    drawn = 0;
                }
            }
        }
        if (res == -1) {
            if (!drawn) {
                fn(1, cx, cy, data);
                drawn = 1;
                bx = cx;
                by = cy;
            } else if (moved && (cx != bx || cy != by)) {
                // Erasing has to repeat the coordinates of the last drawing exactly, hence (bx,
                // by).
                fn(0, bx, by, data);
                fn(1, cx, cy, data);
                bx = cx;
                by = cy;
            } else {
                fn(4, cx, cy, data);
            }
        } else if (drawn) {
            // The last event may have moved (cx, cy) on, but the figure still stands at (bx, by).
            fn(0, bx, by, data);
        } else {
            fn(4, cx, cy, data);
        }
        // After a display the countdown runs from 5 to 0 and stays there, so the fifth event or
        // the first later one with a changed position updates the status lines. The first pass and
        // the final one display at once.
        if (countdown > 0)
            countdown--;
        if (first || res != -1 || (countdown == 0 && (cx != sx || cy != sy))) {
            showcoords(cx, cy);
            sx = cx;
            sy = cy;
            countdown = COORDPAUSE;
        }
        first = 0;
    }
    hg_crosshair(0);
    if (!rangerelflag) {
        cx = fmin(fmax(cx, cp.wslx), cp.wsux);
        cy = fmin(fmax(cy, cp.wsly), cp.wsuy);
    }
    // Stored before the call and read back after it, because ginstdofunc replaces the point in
    // modes -4 and -5.
    hg_mswsx = cx;
    hg_mswsy = cy;
    fn(3, cx, cy, data);
    cx = hg_mswsx;
    cy = hg_mswsy;
    *x = cx;
    *y = cy;
    return res;
}

// ---- Rubber band -----------------------------------------------------------------------

// The colour of the figures of modes -3 to -8: the first layer's, else 15.
static int figcol(const vf_rubber *r)
{
    return r->col1 ? r->col1 : 15;
}

static void polyline4(double ax, double ay, double bx, double by, double cx, double cy,
                      double dx, double dy, int col)
{
    hg_wsline(ax, ay, bx, by, col, 3);
    hg_wsline(bx, by, cx, cy, col, 3);
    hg_wsline(cx, cy, dx, dy, col, 3);
}

void ginstdofunc(int code, double x, double y, void *data)
{
    vf_rubber *r = static_cast<vf_rubber *>(data);
    if (code == 2) {
        // Colour 0 stands for no line in mode -1 and makes figcol fall back to 15.
        r->col1 = r->lay1 != LAY_NOTSET ? laycolor(r->lay1) : 0;
        r->col2 = r->lay2 != LAY_NOTSET ? laycolor(r->lay2) : 0;
        r->nx = r->ny = r->ox = r->oy = 0;
        if (r->mode <= -6 && r->mode >= -8) {
            double dx = r->x2 - r->x1, dy = r->y2 - r->y1, len = sqrt(dx * dx + dy * dy);
            // The segment (0, 0) to (30, 40) has length 50 and the normal (-0.8, 0.6). A null
            // segment keeps the normal (0, 0), so its offset stays 0 as well.
            if (len > 1e-20) {
                r->nx = -dy / len;
                r->ny = dx / len;
            }
        }
        return;
    }
    if (code == 3) {
        if (r->mode == -4 || r->mode == -5)
            adjarcend(r->x1, r->y1, x, y, r->x2, r->y2, &hg_mswsx, &hg_mswsy);
        return;
    }
    if (code != 0 && code != 1)
        return;
    // Computed for drawing only; the erase reuses the stored offset and so repeats the same lines.
    // With the normal (-0.8, 0.6) from (0, 0), the cursor (0, 50) gives d = 30 and the offset
    // (-24, 18), and cursor minus offset is the foot (24, 32) on the segment.
    if (code == 1 && r->mode <= -6 && r->mode >= -8) {
        double d = (x - r->x1) * r->nx + (y - r->y1) * r->ny;
        r->ox = d * r->nx;
        r->oy = d * r->ny;
    }
    // The same call serves drawing and erasing. The switch still runs afterwards, so a dragged
    // element can have the lines of mode -1 too.
    if (r->elem >= 0)
        disppool(r->elem, 3, x, y);
    switch (r->mode) {
    case -1:
        if (r->col1)
            hg_wsline(r->x1, r->y1, x, y, r->col1, 3);
        if (r->col2)
            hg_wsline(r->x2, r->y2, x, y, r->col2, 3);
        break;
    case -2: {
        lay_poly_point p[4] = {{(float)r->x1, (float)r->y1, 0},
                               {(float)x, (float)r->y1, 0},
                               {(float)x, (float)y, 0},
                               {(float)r->x1, (float)y, 0}};
        hg_wspoly(p, 4, 0, 15, 3);
        break;
    }
    case -3:
        hg_wscircle(x, y, r->x1, r->y1, figcol(r), 3);
        break;
    case -4:
    case -5: {
        double ex, ey;
        // The arc ends on the circle, while the line from the centre runs on to the cursor itself.
        adjarcend(r->x1, r->y1, x, y, r->x2, r->y2, &ex, &ey);
        hg_wsarc(r->x1, r->y1, ex, ey, r->x2, r->y2, r->mode == -5, figcol(r), 3);
        hg_wsline(r->x2, r->y2, x, y, figcol(r), 3);
        break;
    }
    case -6:
        polyline4(r->x1, r->y1, r->x1 + r->ox, r->y1 + r->oy, r->x2 + r->ox, r->y2 + r->oy,
                  r->x2, r->y2, figcol(r));
        break;
    case -7:
        // Five points make four lines: polyline4 draws the first three, the call after it the
        // closing one to the second reference.
        polyline4(r->x1, r->y1, x - r->ox, y - r->oy, x, y, r->x2 + r->ox, r->y2 + r->oy,
                  figcol(r));
        hg_wsline(r->x2 + r->ox, r->y2 + r->oy, r->x2, r->y2, figcol(r), 3);
        break;
    case -8:
        hg_wsline(x - r->ox, y - r->oy, x, y, figcol(r), 3);
        break;
    }
}

void adjarcend(double sx, double sy, double cx, double cy, double mx, double my, double *x,
               double *y)
{
    double r2 = (sx - mx) * (sx - mx) + (sy - my) * (sy - my);
    double d2 = (cx - mx) * (cx - mx) + (cy - my) * (cy - my);
    // These are squared lengths, so the limit means a distance of 1e-10. The test on d2 also keeps
    // the division below from zero.
    if (r2 <= 1e-20 || d2 <= 1e-20) {
        *x = mx;
        *y = my;
        return;
    }
    // Scales the ray to the radius: with centre (0, 0), start (50, 0) and cursor (60, 80), f is
    // sqrt(2500 / 10000) = 0.5 and the point becomes (30, 40).
    double f = sqrt(r2 / d2);
    *x = mx + (cx - mx) * f;
    *y = my + (cy - my) * f;
}

// ---- Wrappers --------------------------------------------------------------------------

int vf_servein(int r)
{
    if (r == VF_INDISPMENU) {
        // Without a display menu function the request is still answered with 1, so the input
        // simply goes on.
        if (vf_prog.rundispmenu)
            vf_prog.rundispmenu(vf_prog.ctx);
        return 1;
    }
    if (r == VF_INKEY) {
        eusercall(VF_ULKEY, hg_msmenuchar);
        if (hg_wtextflag)
            updatescreen();
        return 1;
    }
    return 0;
}

static int pure(vf_rubber *rb, int snap, int lock)
{
    double x, y;
    // The first reference of the rubber band is also the origin of the angle lock.
    int r = objgraphin(ginstdofunc, rb, snap, lock, rb->x1, rb->y1, &x, &y);
    hg_mswsx = x;
    hg_mswsy = y;
    return r;
}

int puregrinpick()
{
    // Mode -1 with no element and both layers unset, for which ginstdofunc draws nothing.
    vf_rubber rb = {0, 0, 0, 0, LAY_NOTSET, LAY_NOTSET, -1, -1, 0, 0, 0, 0, 0, 0};
    return pure(&rb, 0, 0);
}

int grinpick()
{
    int r;
    // Each round starts a complete new input from the cursor left in hg_mswsx, hg_mswsy; the loop
    // ends on a point or a cancel.
    while (vf_servein(r = puregrinpick()))
        ;
    return r;
}

int puregraphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2)
{
    // A mode of 12 becomes element 12 with mode -1, a mode of -4 becomes no element with mode -4.
    vf_rubber rb = {x1, y1, x2, y2, lay1, lay2, mode >= 0 ? mode : -1, mode >= 0 ? -1 : mode,
                   0,  0,  0,  0,  0,  0};
    int lock = mode >= 0 || (mode == -1 && lay1 != LAY_NOTSET);
    return pure(&rb, 1, lock);
}

int graphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2)
{
    int r;
    while (vf_servein(r = puregraphin(mode, x1, y1, lay1, x2, y2, lay2)))
        ;
    return r;
}

// ---- Coordinate jumps ------------------------------------------------------------------

// A typed point from (ox, oy): rel selects the prompts and the strict
// workspace test. 0 with the cursor on the point, -1.
static int jumpto(double ox, double oy, int rel)
{
    double v = 0, x, y = 0;
    int r = getdist(&v, vogmsg(rel ? "MSGRELXCOORD" : "MSGABSXCOORD"), 3);
    if (r < 0)
        return -1;
    // An answer of 1 at the x prompt switches to radius and angle. From (100, 200), radius 50 and
    // a right angle lead to (100, 250); the angle is in radians, as cos and sin take it.
    int polar = r == 1;
    if (polar) {
        double rad = 0, ang;
        if (getdist(&rad, vogmsg(rel ? "MSGRELRCOORD" : "MSGABSRCOORD"), 1) != 0 ||
            getangle(&ang, vogmsg(rel ? "MSGRELACOORD" : "MSGABSACOORD")) != 0)
            return -1;
        x = ox + rad * cos(ang);
        y = oy + rad * sin(ang);
    } else {
        x = ox + v;
    }
    // Absolute points may lie on the boundary, relative ones may not.
    auto inx = [&](double px) {
        return rel ? px > cp.wslx && px < cp.wsux : px >= cp.wslx && px <= cp.wsux;
    };
    auto iny = [&](double py) {
        return rel ? py > cp.wsly && py < cp.wsuy : py >= cp.wsly && py <= cp.wsuy;
    };
    // Tested before the y prompt, so a refused x ends the jump without asking for y.
    if (!rangerelflag && !inx(x)) {
        outbounderr();
        return -1;
    }
    if (!polar) {
        v = 0;
        if (getdist(&v, vogmsg(rel ? "MSGRELYCOORD" : "MSGABSYCOORD"), 1) != 0)
            return -1;
        y = oy + v;
    }
    if (!rangerelflag && !iny(y)) {
        outbounderr();
        return -1;
    }
    // Reached after both tests, so a cancelled or refused jump leaves the cursor as it was.
    hg_mswsx = x;
    hg_mswsy = y;
    hg_setwsmouse(x, y);
    if (!hg_withinws(x, y))
        updatescreen();
    return 0;
}

int jumpabs()
{
    // The same origin that showcoords subtracts, so typed values agree with the displayed ones.
    return jumpto(cp.wsox, cp.wsoy, 0);
}

int jumprel(double rx, double ry)
{
    return jumpto(rx, ry, 1);
}

// ---- Angle and grid lock ---------------------------------------------------------------

int elockanggrid()
{
    for (;;) {
        int line = vf_menuline(vf_prog.mlockang, anglockdis + 2 * griddis);
        if (line >= 0 && line <= 3) {
            anglockdis = line & 1;
            griddis = line >> 1;
            return 0;
        }
        // The input grid dialog returns to the menu, whereas the background grid dialog and a
        // cancel leave it.
        if (line == 4) {
            setplcgrid();
            continue;
        }
        if (line == 5)
            setbackgrid();
        return 0;
    }
}

void setplcgrid()
{
    // The dialog works on copies, so the grid changes only when it answers 0.
    double gx = gridxinp, gy = gridyinp;
    if (askgridval(0, &gx, &gy) == 0) {
        gridxinp = gx;
        gridyinp = gy;
    }
}

void setbackgrid()
{
    double gx = gridxback, gy = gridyback;
    if (askgridval(0, &gx, &gy) == 0) {
        gridxback = gx;
        gridyback = gy;
        updatescreen();
    }
}

// ---- Point with the point menu ---------------------------------------------------------

int inpoint(int mode, double rx, double ry)
{
    return inpointlay(mode, rx, ry, LAY_NOTSET);
}

int inpointlay(int mode, double rx, double ry, int lay)
{
    for (;;) {
        if (graphin(mode, rx, ry, lay, rx, ry, LAY_NOTSET) == VF_INPOINT)
            return 0;
        // Saved before the menu, since choosing a line there can move the mouse position.
        double cx = hg_mswsx, cy = hg_mswsy;
        int code = stdmenumouse(vf_prog.mpoint, 0, 1);
        switch (code) {
        case 0:         // "&Fertig": the cursor where the input was left
            hg_mswsx = cx;
            hg_mswsy = cy;
            return 0;
        case 2:         // "Sprung relati&v"
            // A cancelled or refused jump does not end the input; the loop starts it again.
            if (jumprel(rx, ry) == 0)
                return 0;
            break;
        case 3:         // "&Sprung absolut"
            if (jumpabs() == 0)
                return 0;
            break;
        case 4:         // "&Abbruch"
        case VF_CANCEL:
            return -1;
        default:        // "&Weiter", VF_REPEAT and the rest: input again
            break;
        }
    }
}

int insegdist(const lay_poly_point *a, const lay_poly_point *b, int lay, double *t)
{
    double dx = b->x - a->x, dy = b->y - a->y, len = sqrt(dx * dx + dy * dy);
    if (len <= 1e-20)
        return -1;
    for (;;) {
        // Mode -8 draws the foot line but returns the cursor, not the foot; the projection is done
        // below.
        if (graphin(-8, a->x, a->y, lay, b->x, b->y, LAY_NOTSET) != VF_INPOINT) {
            double cx = hg_mswsx, cy = hg_mswsy;
            // Inside this switch, break goes on to the projection and continue restarts the input.
            switch (stdmenumouse(vf_prog.mpoint, 0, 1)) {
            case 0:     // "&Fertig": the cursor where the input was left
                hg_mswsx = cx;
                hg_mswsy = cy;
                break;
            case 2:     // "Sprung relati&v", from the segment start
                if (jumprel(a->x, a->y) != 0)
                    continue;
                break;
            case 3:     // "&Sprung absolut"
                if (jumpabs() != 0)
                    continue;
                break;
            case 4:     // "&Abbruch"
            case VF_CANCEL:
                return -1;
            default:
                continue;
            }
        }
        // The distance of the foot from a along the segment: for a = (0, 0), b = (30, 40) and the
        // point (0, 50), r is 2000 / 50 = 40 and *t becomes 0.8. Both ends are accepted, as 0 and
        // 1.
        double r = ((hg_mswsx - a->x) * dx + (hg_mswsy - a->y) * dy) / len;
        if (r >= 0 && r <= len) {
            *t = r / len;
            return 0;
        }
    }
}
