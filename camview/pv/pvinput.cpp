// CAM view point input: the input loop with grid snapping, scrolling and the
// coordinate display, the rubber box, the point input with menu 117 and its
// jumps, and the palette pick.
#include "camview/pv/pv.h"

#include <math.h>
#include <stdio.h>

#include "camview/cvmodel.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

namespace plotsee {

namespace {

// A unit is 1/960 inch: a coordinate of 960 is displayed as 25.4 mm or as 1 inch.
#define MMPERDSU 0.02645833333333333
#define INCHPERDSU 0.0010416666666666667
#define COORDPAUSE 5

// Wait events of hg_wsmouse.
#define EV_SCROLL 15
#define EV_POINT 16
#define EV_THIRD 32
#define EV_SECOND 64
#define EV_KEY 128

// Coordinates are displayed relative to the origin pwsnx, pwsny. The message texts serve as
// formats, so a translated text must keep exactly one conversion for a double.
void showcoords(double x, double y)
{
    char tx[40], ty[40];
    x -= camview::pwsnx;
    y -= camview::pwsny;
    if (cddispmode == 1) {
        snprintf(tx, sizeof tx, pvmsg("MSGXICOORD"), x * INCHPERDSU);
        snprintf(ty, sizeof ty, pvmsg("MSGYICOORD"), y * INCHPERDSU);
    } else {
        snprintf(tx, sizeof tx, pvmsg("MSGXMCOORD"), x * MMPERDSU);
        snprintf(ty, sizeof ty, pvmsg("MSGYMCOORD"), y * MMPERDSU);
    }
    hg_setdyntext(PV_STATMENU, 0, tx);
    hg_setdyntext(PV_STATMENU, 1, ty);
    hg_showmenu(PV_STATMENU);
}

// Rounds to the nearest grid multiple, also below zero: with grid 48, 70 gives 48 and -30 gives
// -48. The grid must not be 0, which objgraphin tests beforehand.
double snapped(double v, double grid)
{
    return floor(v / grid + 0.5) * grid;
}

// A rectangle outline in colour col and draw mode func.
void boxline(double x1, double y1, double x2, double y2, int col, int func)
{
    lay_poly_point p[4] = {{(float)x1, (float)y1, 0},
                           {(float)x2, (float)y1, 0},
                           {(float)x2, (float)y2, 0},
                           {(float)x1, (float)y2, 0}};
    hg_wspoly(p, 4, 0, col, func);
}

struct rubber {
    int box;
    double x1, y1;
};

// Erasing (0) and drawing (1) run the same call, so the box relies on draw mode 3 cancelling
// itself when repeated at the same place. Each draw therefore needs exactly one erase with the
// same coordinates.
void rubberfn(int code, double x, double y, void *data)
{
    rubber *rb = static_cast<rubber *>(data);
    if (!rb->box || (code != 0 && code != 1))
        return;
    boxline(rb->x1, rb->y1, x, y, 15, 3);
}

// A jump: 0 with the point, -1 when not entered.
int jump(int rel, double sx, double sy, double *x, double *y)
{
    double jx = 0, jy = 0;
    int r = getdist(&jx, pvmsg(rel ? "MSGRELXCOORD" : "MSGABSXCOORD"), 3);
    if (r < 0)
        return -1;
    // A result of 1 from the X prompt switches to polar input, where radius and angle are asked
    // instead; the angle goes to cos and sin in radians.
    if (r == 1) {
        double rad = 0, ang = 0;
        if (getdist(&rad, pvmsg(rel ? "MSGRELRCOORD" : "MSGABSRCOORD"), 1) != 0 ||
            getangle(&ang, pvmsg(rel ? "MSGRELACOORD" : "MSGABSACOORD")) != 0)
            return -1;
        jx = rad * cos(ang);
        jy = rad * sin(ang);
    } else if (getdist(&jy, pvmsg(rel ? "MSGRELYCOORD" : "MSGABSYCOORD"), 1) != 0) {
        return -1;
    }
    *x = rel ? sx + jx : jx;
    *y = rel ? sy + jy : jy;
    hg_setwsmouse(*x, *y);
    // The window moves only if the target lies outside it; a visible target just gets the pointer.
    if (*x < hg_wlx || *x > hg_wux || *y < hg_wly || *y > hg_wuy)
        pv_setwinmid(*x, *y);
    return 0;
}

} // namespace

// The callback gets 2 at the start, 1 to draw, 0 to erase, 4 while the position is unchanged and 3
// at the end. The result is 0 for the point button, 1 for the third and 2 for the second; x and y
// are set in all three cases.
int objgraphin(pv_ginfunc fn, void *data, int snap, double *x, double *y)
{
    hg_setdyntext(PV_STATMENU, 0, "");
    hg_setdyntext(PV_STATMENU, 1, "");
    hg_showmenu(PV_STATMENU);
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
        int ev = hg_wsmouse();
        cx = hg_mswsx;
        cy = hg_mswsy;
        if (snap && !griddis && gridxinp > 1e-20 && gridyinp > 1e-20) {
            cx = snapped(cx, gridxinp);
            cy = snapped(cy, gridyinp);
        }
        if (ev & EV_POINT) {
            res = 0;
        } else if (ev & EV_THIRD) {
            res = 1;
        } else if (ev & EV_SECOND) {
            res = 2;
        } else if ((ev & EV_KEY) && usp_isulkey(hg_msmenuchar)) {
            // The overlay is erased before the user program runs, since that may change the
            // picture; clearing drawn makes the pass draw it afresh afterwards.
            if (drawn)
                fn(0, bx, by, data);
            drawn = 0;
            hg_crosshair(0);
            eusercall(VF_ULKEY, hg_msmenuchar);
            hg_crosshair(1);
        } else if (ev & EV_SCROLL) {
            // A scroll moves the centre by half a window: with a window from 0 to 960, left takes
            // the centre from 480 to 0. No erase call is made, so pv_setwinmid is relied on to
            // repaint without the old overlay.
            double hw = (hg_wux - hg_wlx) / 2, hh = (hg_wuy - hg_wly) / 2;
            double nx = curwinx + ((ev & 1) ? -hw : (ev & 2) ? hw : 0);
            double ny = curwiny + ((ev & 4) ? -hh : (ev & 8) ? hh : 0);
            hg_crosshair(0);
            pv_setwinmid(nx, ny);
            hg_crosshair(1);
            drawn = 0;
        }
        if (res == -1) {
            if (!drawn) {
                fn(1, cx, cy, data);
                drawn = 1;
                bx = cx;
                by = cy;
            } else if (cx != bx || cy != by) {
                // The erase must use the last drawn position bx, by and come before the new draw,
                // or traces of the overlay stay behind.
                fn(0, bx, by, data);
                fn(1, cx, cy, data);
                bx = cx;
                by = cy;
            } else {
                fn(4, cx, cy, data);
            }
        } else if (drawn) {
            fn(0, bx, by, data);
        }
        if (countdown > 0)
            countdown--;
        // After a display, five passes go by before the next one, so fast movement does not flood
        // the status line. Once the countdown is 0 it stays there until the position changes,
        // which then shows at once. The first and last pass always display.
        if (first || res != -1 || (countdown == 0 && (cx != sx || cy != sy))) {
            showcoords(cx, cy);
            sx = cx;
            sy = cy;
            countdown = COORDPAUSE;
        }
        first = 0;
    }
    hg_crosshair(0);
    fn(3, cx, cy, data);
    *x = cx;
    *y = cy;
    // The snapped position is stored as the pointer position, so a following input starts from the
    // point that was returned.
    hg_mswsx = cx;
    hg_mswsy = cy;
    return res;
}

// A box switches snapping off here even if snap is set. Both other buttons count as cancelling.
int getpoint(int box, double x1, double y1, int snap, double *x, double *y)
{
    rubber rb = {box, x1, y1};
    int r = objgraphin(rubberfn, &rb, snap && !box, x, y);
    return r == 0 ? 0 : -1;
}

int inpoint(int box, double x1, double y1, double *x, double *y)
{
    rubber rb = {box, x1, y1};
    for (;;) {
        int r = objgraphin(rubberfn, &rb, 1, x, y);
        if (r == 0)
            return 0;
        int l = askoption(117, -1);
        switch (l) {
        case 0:
            return 0;
        case 2:
        case 3:
            if (jump(l == 2, x1, y1, x, y) == 0)
                return 0;
            break;
        case 4:
            return -1;
        default:
            break;
        }
    }
}

int getcolor()
{
    double w = hg_wux - hg_wlx, h = hg_wuy - hg_wly;
    // Sixteen fields of 1/18 of the width leave one field free on either side. In a window from 0
    // to 1800 colour 0 covers 100 to 200, and a pick at 350 gives (350 - 100) / 100, cut to 2.
    double bw = w / 18, y1 = hg_wly + h * 4 / 6, y2 = hg_wly + h * 5 / 6;
    for (int k = 0; k < 16; k++) {
        double x1 = hg_wlx + bw * (k + 1);
        lay_poly_point p[4] = {{(float)x1, (float)y1, 0},
                               {(float)(x1 + bw), (float)y1, 0},
                               {(float)(x1 + bw), (float)y2, 0},
                               {(float)x1, (float)y2, 0}};
        hg_wspoly(p, 4, 1, k, 0);
        boxline(x1, y1, x1 + bw, y2, 15, 0);
    }
    hg_setwsmouse(hg_wlx + bw * 1.5, (y1 + y2) / 2);
    double x, y;
    rubber rb = {0, 0, 0};
    int r = objgraphin(rubberfn, &rb, 0, &x, &y);
    int col = -1;
    if (r == 0 && y >= y1 && y <= y2 && x >= hg_wlx + bw && x < hg_wlx + 17 * bw)
        col = (int)((x - hg_wlx - bw) / bw);
    if (col < 0 || col > 15) {
        hg_prtdialog(pvmsg("MSGNOPICK"));
        col = -1;
    }
    // The palette was painted over the drawing, so the view is restored whether or not a colour
    // was picked.
    updatescreen();
    return col;
}

} // namespace plotsee
