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
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "ulang/ulfctkvb.h"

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
    return grid > 1e-20 ? floor(v / grid + 0.5) * grid : v;
}

// One offset of the angle lock: the larger offset m, or 0.
static double locked(double d, double m)
{
    if (fabs(d) > m / 2)
        return d > 0 ? m : -m;
    return 0;
}

static int inworkspace(double x, double y)
{
    return x >= cp.wslx && x <= cp.wsux && y >= cp.wsly && y <= cp.wsuy;
}

int objgraphin(vf_ginfunc fn, void *data, int snap, int lock, double rx, double ry, double *x,
               double *y)
{
    hg_setdyntext(VF_STATMENU, 0, "");
    hg_setdyntext(VF_STATMENU, 1, "");
    hg_showmenu(VF_STATMENU);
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
        double ox = cx, oy = cy;
        int ev = hg_wsmouse();
        cx = hg_mswsx;
        cy = hg_mswsy;
        if (snap && !griddis) {
            cx = snapped(cx, gridxinp);
            cy = snapped(cy, gridyinp);
        }
        if (lock && !anglockdis) {
            double dx = cx - rx, dy = cy - ry, m = fmax(fabs(dx), fabs(dy));
            cx = rx + locked(dx, m);
            cy = ry + locked(dy, m);
        }
        int moved = cx != ox || cy != oy;
        if (ev & EV_CANCEL)
            res = VF_INCANCEL;
        else if (ev & EV_MENU)
            res = VF_INDISPMENU;
        else if ((ev & EV_KEY) && usp_isulkey(hg_msmenuchar))
            res = VF_INKEY;
        if (res == -1) {
            if (rangerelflag) {
                if (ev & EV_POINT)
                    res = VF_INPOINT;
            } else if (inworkspace(cx, cy)) {
                if (ev & EV_POINT) {
                    res = VF_INPOINT;
                } else if (ev & EV_SCROLL) {
                    double hw = (hg_wux - hg_wlx) / 2, hh = (hg_wuy - hg_wly) / 2;
                    double nx = curwinx + ((ev & 1) ? -hw : (ev & 2) ? hw : 0);
                    double ny = curwiny + ((ev & 4) ? -hh : (ev & 8) ? hh : 0);
                    hg_crosshair(0);
                    setwinmid(nx, ny);
                    hg_crosshair(1);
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
                fn(0, bx, by, data);
                fn(1, cx, cy, data);
                bx = cx;
                by = cy;
            } else {
                fn(4, cx, cy, data);
            }
        } else if (drawn) {
            fn(0, bx, by, data);
        } else {
            fn(4, cx, cy, data);
        }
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
    fn(3, cx, cy, data);
    *x = cx;
    *y = cy;
    return res;
}

// ---- Rubber band -----------------------------------------------------------------------

void ginstdofunc(int code, double x, double y, void *data)
{
    vf_rubber *r = static_cast<vf_rubber *>(data);
    if (code == 2) {
        r->col1 = r->lay1 != LAY_NOTSET ? laycolor(r->lay1) : 0;
        r->col2 = r->lay2 != LAY_NOTSET ? laycolor(r->lay2) : 0;
        return;
    }
    if (code != 0 && code != 1)
        return;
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
    }
}

// ---- Wrappers --------------------------------------------------------------------------

// Runs what a result of 2 or 3 asks for: 1 when the input is to go on.
static int serve(int r)
{
    if (r == VF_INDISPMENU) {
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
    int r = objgraphin(ginstdofunc, rb, snap, lock, rb->x1, rb->y1, &x, &y);
    hg_mswsx = x;
    hg_mswsy = y;
    return r;
}

int puregrinpick()
{
    vf_rubber rb = {0, 0, 0, 0, LAY_NOTSET, LAY_NOTSET, -1, -1, 0, 0};
    return pure(&rb, 0, 0);
}

int grinpick()
{
    int r;
    while (serve(r = puregrinpick()))
        ;
    return r;
}

int puregraphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2)
{
    vf_rubber rb = {x1, y1, x2, y2, lay1, lay2, mode >= 0 ? mode : -1, mode >= 0 ? -1 : mode, 0, 0};
    int lock = mode >= 0 || (mode == -1 && lay1 != LAY_NOTSET);
    return pure(&rb, 1, lock);
}

int graphin(int mode, double x1, double y1, int lay1, double x2, double y2, int lay2)
{
    int r;
    while (serve(r = puregraphin(mode, x1, y1, lay1, x2, y2, lay2)))
        ;
    return r;
}
