// Schematic editor: graphic input -- the point input loop with snapping,
// angle lock, edge scrolling, coordinate display and the rubber bands, its
// wrappers, the keyboard jumps and the grid and lock menu.
#include "schematic/xsk/xskview.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "schematic/xsk/xsk.h"
#include "ulang/ulfctkvb.h"

namespace xsk {

using namespace schematic;
using schematic::cp;
using schematic::figlist;
using schematic::planclass;
using schematic::pooll;

// Runs graphic point input. objgraphin polls the mouse, passes each position through snaplock,
// scrolls the window and shows coordinates; what follows the pointer is drawn by a callback,
// called with command 2 to prepare, 1 and 0 to draw and erase, 4 while the pointer rests and 3 to
// settle the final point. The pure wrappers fill the callback's record and run one input; graphin,
// grinpick and grconin repeat them while serve handles menus and keys. The shared hg_mswsx and
// hg_mswsy carry the position from one input to the next, and the keyboard jumps set them too.
#define MMPERDSU 0.02645833333333333   // millimetres per database unit
#define INPERDSU 0.0010416666666666667 // inches per database unit
#define COORDPAUSE 5                   // passes between two coordinate displays
#define TEXTIDLE 500                   // idle polls before a placed element shows its texts

// Wait events of hg_wsmouse.
#define EV_SCROLL 15
#define EV_POINT 16
#define EV_CANCEL 32
#define EV_MENU 64
#define EV_KEY 128

static void showcoords(double x, double y)
{
    char tx[48], ty[48];
    x -= cp.nx;
    y -= cp.ny;
    if (cddispmode == 1) {
        snprintf(tx, sizeof tx, xskmsg("MSGXICOORD"), x * INPERDSU);
        snprintf(ty, sizeof ty, xskmsg("MSGYICOORD"), y * INPERDSU);
    } else {
        snprintf(tx, sizeof tx, "X : %10.4fmm", x * MMPERDSU);
        snprintf(ty, sizeof ty, "Y : %10.4fmm", y * MMPERDSU);
    }
    hg_setdyntext(XSK_STATMENU, 0, tx);
    hg_setdyntext(XSK_STATMENU, 1, ty);
    hg_showmenu(XSK_STATMENU);
}

static double snapped(double v, double grid)
{
    // Rounds to the nearest grid line: with grid 10, 14 gives 10, 15 gives 20 and -15 gives -10. A
    // grid of zero or below leaves v as it is.
    return grid > 1e-20 ? floor(v / grid + 0.5) * grid : v;
}

// The lock is applied after snapping and has the last word: a reference point off the grid can
// leave the result off the grid.
void snaplock(int snap, int lock, double rx, double ry, double *x, double *y)
{
    if (snap && !griddis) {
        *x = snapped(*x, gridxinp);
        *y = snapped(*y, gridyinp);
    }
    if (lock && !anglockdis) {
        double dx = *x - rx, dy = *y - ry, ax = fabs(dx), ay = fabs(dy);
        if (lock == 1) {
            // Lock 1 allows eight directions. Offset (10, 4) has m = 10 and 4 is not above 5, so
            // it becomes (10, 0); (10, 6) becomes the diagonal (10, 10).
            double m = fmax(ax, ay);
            dx = ax > m / 2 ? (dx > 0 ? m : -m) : 0;
            dy = ay > m / 2 ? (dy > 0 ? m : -m) : 0;
        } else if (ax > ay) {
            dy = 0;
        } else {
            dx = 0;
        }
        *x = rx + dx;
        *y = ry + dy;
    }
}

static int inelement(double x, double y)
{
    return x >= cp.xl && x <= cp.xu && y >= cp.yl && y <= cp.yu;
}

// Returns a point, cancel, menu or key result, and sets *x and *y for each of them. (rx, ry) is
// the fixed point of the angle lock, and rec is handed on to fn.
int objgraphin(xsk_ginfunc fn, void *rec, int snap, int lock, double rx, double ry, double *x,
               double *y)
{
    hg_setdyntext(XSK_STATMENU, 0, "");
    hg_setdyntext(XSK_STATMENU, 1, "");
    hg_showmenu(XSK_STATMENU);
    if (!(hg_mswsx > hg_wlx && hg_mswsx < hg_wux && hg_mswsy > hg_wly && hg_mswsy < hg_wuy)) {
        hg_mswsx = curwinx;
        hg_mswsy = curwiny;
    }
    hg_setwsmouse(hg_mswsx, hg_mswsy);
    hg_crosshair(1);
    double cx = hg_mswsx, cy = hg_mswsy;
    fn(2, &cx, &cy, rec);
    int drawn = 0, countdown = 0, first = 1, res = -1;
    double bx = cx, by = cy, sx = cx, sy = cy;
    while (res == -1) {
        double ox = cx, oy = cy;
        int ev = hg_wsmouse();
        cx = hg_mswsx;
        cy = hg_mswsy;
        snaplock(snap, lock, rx, ry, &cx, &cy);
        int scrolled = 0;
        if (ev & EV_CANCEL)
            res = XSK_INCANCEL;
        else if (ev & EV_MENU)
            res = XSK_INDISPMENU;
        else if ((ev & EV_KEY) && usp_isulkey(hg_msmenuchar))
            res = XSK_INKEY;
        if (res == -1) {
            // With rangerelflag set a point is taken anywhere and there is no edge scrolling;
            // otherwise a click outside the element is ignored and input goes on.
            if (rangerelflag) {
                if (ev & EV_POINT)
                    res = XSK_INPOINT;
            } else if (inelement(cx, cy)) {
                if (ev & EV_POINT) {
                    res = XSK_INPOINT;
                } else if (ev & EV_SCROLL) {
                    // Scrolls by half a window: bits 1 and 2 move left and right, 4 and 8 down and
                    // up. A window from 100 to 300 has hw = 100, so its centre goes from 200 to
                    // 100 or 300.
                    double hw = (hg_wux - hg_wlx) / 2, hh = (hg_wuy - hg_wly) / 2;
                    double nx = curwinx + ((ev & 1) ? -hw : (ev & 2) ? hw : 0);
                    double ny = curwiny + ((ev & 4) ? -hh : (ev & 8) ? hh : 0);
                    hg_crosshair(0);
                    setwinmid(nx, ny);
                    hg_setwsmouse(hg_mswsx, hg_mswsy);
                    hg_crosshair(1);
                    scrolled = 1;
                }
            }
        }
        if (res == -1) {
            if (scrolled) {
                // the redraw took the band away
                drawn = 0;
            } else if (!drawn) {
                bx = cx;
                by = cy;
                fn(1, &bx, &by, rec);
                drawn = 1;
            } else if (cx != ox || cy != oy || cx != bx || cy != by) {
                // The erase repeats the draw at the same (bx, by), so the old point has to be kept
                // until this call is done.
                fn(0, &bx, &by, rec);
                bx = cx;
                by = cy;
                fn(1, &bx, &by, rec);
            } else {
                fn(4, &cx, &cy, rec);
            }
        } else if (drawn) {
            fn(0, &bx, &by, rec);
            drawn = 0;
        }
        if (countdown > 0)
            countdown--;
        // Coordinates are shown on the first and last pass, otherwise only after a change and with
        // the countdown run out, which limits menu redraws while the pointer moves.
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
        cx = fmin(fmax(cx, cp.xl), cp.xu);
        cy = fmin(fmax(cy, cp.yl), cp.yu);
    }
    // Command 3 may move the point, as onto an arc, so the results are copied after it.
    fn(3, &cx, &cy, rec);
    *x = cx;
    *y = cy;
    hg_mswsx = cx;
    hg_mswsy = cy;
    return res;
}

// ---- Rubber bands ----------------------------------------------------------------------

void adjarcend(double sx, double sy, double cx, double cy, double mx, double my, double *ox,
               double *oy)
{
    double r2 = (sx - cx) * (sx - cx) + (sy - cy) * (sy - cy);
    double p2 = (mx - cx) * (mx - cx) + (my - cy) * (my - cy);
    if (r2 <= 1e-20 || p2 <= 1e-20) {
        *ox = cx;
        *oy = cy;
        return;
    }
    // Moves the pointer onto the circle through the start: with centre (0, 0), radius 5 and
    // pointer (6, 8), f = 5 / 10 and the end is (3, 4). A pointer on the centre has no direction,
    // hence the test above.
    double f = sqrt(r2 / p2);
    *ox = cx + (mx - cx) * f;
    *oy = cy + (my - cy) * f;
}

static void rline(double x1, double y1, double x2, double y2, int col)
{
    hg_wsline(x1, y1, x2, y2, col, 3);
}

static void rpoly(const double *xy, int n, int col)
{
    for (int i = 0; i + 1 < n; i++)
        rline(xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], col);
}

void ginstdofunc(int cmd, double *px, double *py, void *data)
{
    xsk_rubber *r = static_cast<xsk_rubber *>(data);
    double x = *px, y = *py;
    switch (cmd) {
    case 2: {
        r->col1 = r->c1 != XSK_NOCOL ? itemcolor(r->c1) : 0;
        r->col2 = r->c2 != XSK_NOCOL ? itemcolor(r->c2) : 0;
        r->drawred = r->reduce;
        r->idle = 0;
        r->nx = r->ny = r->dx = r->dy = 0;
        // Modes -6 to -8 need the unit normal of the base (x1, y1)-(x2, y2). For a base of no
        // length it stays 0, and so does the offset.
        if (r->mode <= -6 && r->mode >= -8) {
            double ex = r->x2 - r->x1, ey = r->y2 - r->y1, l = hypot(ex, ey);
            if (l >= 1e-20) {
                r->nx = -ey / l;
                r->ny = ex / l;
            }
        }
        return;
    }
    case 3:
        if (r->mode == -4 || r->mode == -5)
            adjarcend(r->x1, r->y1, r->x2, r->y2, x, y, px, py);
        return;
    case 4:
        // The first call repeats the reduced form, as an erase does, and the second shows the full
        // one. drawred records which form is on the screen, so that the next erase repeats that
        // same form.
        if (r->elem >= 0 && r->drawred && ++r->idle == TEXTIDLE) {
            // the element rests: shown again with its texts
            disppool(r->elem, 3, 1, x, y);
            disppool(r->elem, 3, 0, x, y);
            r->drawred = 0;
        }
        return;
    case 1:
        r->drawred = r->reduce;
        break;
    case 0:
        break;
    default:
        return;
    }
    r->idle = 0;
    // Offset of the pointer from the base along its normal: base (0, 0)-(10, 0) and pointer (4, 3)
    // give k = 3 and offset (0, 3). It is computed on drawing only; the erase reuses the stored
    // values.
    if (cmd == 1 && r->mode <= -6 && r->mode >= -8) {
        double k = (x - r->x1) * r->nx + (y - r->y1) * r->ny;
        r->dx = r->nx * k;
        r->dy = r->ny * k;
    }
    if (r->elem >= 0)
        disppool(r->elem, 3, r->drawred, x, y);
    double dx = r->dx, dy = r->dy;
    switch (r->mode) {
    case -1:
        if (r->col1)
            rline(r->x1, r->y1, x, y, r->col1);
        if (r->col2)
            rline(r->x2, r->y2, x, y, r->col2);
        break;
    case -2: {
        double p[10] = {r->x1, r->y1, x, r->y1, x, y, r->x1, y, r->x1, r->y1};
        rpoly(p, 5, 15);
        break;
    }
    case -3:
        hg_wscircle(x, y, r->x1, r->y1, r->col1, 3);
        break;
    case -4:
    case -5: {
        double ex, ey;
        adjarcend(r->x1, r->y1, r->x2, r->y2, x, y, &ex, &ey);
        hg_wsarc(r->x1, r->y1, ex, ey, r->x2, r->y2, r->mode == -5, r->col1, 3);
        rline(r->x2, r->y2, x, y, r->col1);
        break;
    }
    case -6: {
        double p[8] = {r->x1, r->y1, r->x1 + dx, r->y1 + dy, r->x2 + dx, r->y2 + dy, r->x2, r->y2};
        rpoly(p, 4, r->col1);
        break;
    }
    case -7: {
        double p[10] = {r->x1, r->y1, x - dx, y - dy, x, y, r->x2 + dx, r->y2 + dy, r->x2, r->y2};
        rpoly(p, 5, r->col1);
        break;
    }
    case -8:
        rline(x - dx, y - dy, x, y, r->col1);
        break;
    }
}

// Connection-grid records: f0 .. f8.
struct conrec {
    // Coordinates are in grid units. f[3] chooses the axis; a tap uses f[0] as the line's fixed
    // coordinate, f[1] to f[2] as its range and f[4] as an element or -1; the other two functions
    // use f[5] to f[8] as the end points.
    int f[9];
};

static int togrid(double v)
{
    return (int)floor(v * CAP_01DSU + 0.5);
}

static void gline(int x1, int y1, int x2, int y2)
{
    rline(x1 * CAP_DSU01, y1 * CAP_DSU01, x2 * CAP_DSU01, y2 * CAP_DSU01, itemcolor(XSK_COLCON));
}

void gintapofunc(int cmd, double *px, double *py, void *data)
{
    if (cmd != 0 && cmd != 1)
        return;
    const int *f = static_cast<conrec *>(data)->f;
    int x = togrid(*px), y = togrid(*py), tx, ty;
    // The tap point is held to the line's range: with f[0] = 50, range 10 to 40 and pointer (70,
    // 60), y becomes 40 and the tap runs from (70, 40) to (50, 40).
    if (f[3]) {
        y = y < f[1] ? f[1] : y > f[2] ? f[2] : y;
        tx = f[0];
        ty = y;
    } else {
        x = x < f[1] ? f[1] : x > f[2] ? f[2] : x;
        tx = x;
        ty = f[0];
    }
    if (f[4] >= 0)
        disppool(f[4], 3, 0, tx * CAP_DSU01, ty * CAP_DSU01);
    gline(x, y, tx, ty);
}

void ginsegofunc(int cmd, double *px, double *py, void *data)
{
    if (cmd != 0 && cmd != 1)
        return;
    const int *f = static_cast<conrec *>(data)->f;
    int x = togrid(*px), y = togrid(*py);
    int ax = f[5], ay = f[6], bx = f[7], by = f[8];
    if (f[3]) {
        ax = bx = x;
    } else {
        ay = by = y;
    }
    gline(ax, ay, bx, by);
    gline(f[5], f[6], ax, ay);
    gline(f[7], f[8], bx, by);
}

void gincutofunc(int cmd, double *px, double *py, void *data)
{
    if (cmd != 0 && cmd != 1)
        return;
    const int *f = static_cast<conrec *>(data)->f;
    int x = togrid(*px), y = togrid(*py);
    // Splits the segment at the pointer and shifts the second part: (10, 0)-(10, 20) and pointer
    // (15, 8) give (10, 0), (10, 8), (15, 8), (15, 20), (10, 20).
    if (f[3]) {
        gline(f[5], f[6], f[5], y);
        gline(f[5], y, x, y);
        gline(x, y, x, f[8]);
        gline(x, f[8], f[7], f[8]);
    } else {
        gline(f[5], f[6], x, f[6]);
        gline(x, f[6], x, y);
        gline(x, y, f[7], y);
        gline(f[7], y, f[7], f[8]);
    }
}

// ---- Wrappers --------------------------------------------------------------------------

// Serves results 2 and 3: 1 when the input goes on.
static int serve(int r)
{
    if (r == XSK_INDISPMENU) {
        rundispmenu();
        return 1;
    }
    if (r == XSK_INKEY) {
        if (usp_isulkey(hg_msmenuchar))
            eusercall(XSK_ULKEY, hg_msmenuchar);
        if (hg_wtextflag)
            updatescreen();
        return 1;
    }
    return 0;
}

int puregrinpick()
{
    // Mode -1 with both colours off and no element draws nothing, so this input shows just the
    // crosshair, without snap or lock.
    xsk_rubber rb = {};
    rb.c1 = rb.c2 = XSK_NOCOL;
    rb.elem = -1;
    rb.mode = -1;
    double x, y;
    return objgraphin(ginstdofunc, &rb, 0, 0, 0, 0, &x, &y);
}

int grinpick()
{
    int r;
    while (serve(r = puregrinpick()))
        ;
    return r;
}

int puregraphin(int idx, double x1, double y1, int c1, double x2, double y2, int c2)
{
    xsk_rubber rb = {};
    rb.x1 = x1;
    rb.y1 = y1;
    rb.x2 = x2;
    rb.y2 = y2;
    rb.c1 = c1;
    rb.c2 = c2;
    // idx has two meanings: negative values choose a band mode, others an element that moves with
    // the pointer.
    rb.mode = idx < 0 ? idx : -1;
    rb.elem = idx >= 0 ? idx : -1;
    if (rb.elem >= 0) {
        int m = c_getrefmac(rb.elem);
        if (m >= 0 && pooll[m]->data) {
            int cls = static_cast<cap_macro *>(pooll[m]->data)->elclass;
            rb.reduce = cls == 801 || cls == 800;
        }
    }
    int lock = 0;
    // Colour XSK_COLCON locks to horizontal and vertical, other colours to 45 degree steps; the
    // remaining bands and a missing c1 run free.
    if ((rb.mode == -1 || rb.elem >= 0) && c1 != XSK_NOCOL)
        lock = c1 == XSK_COLCON ? 2 : 1;
    double x, y;
    return objgraphin(ginstdofunc, &rb, 1, lock, x1, y1, &x, &y);
}

int graphin(int idx, double x1, double y1, int c1, double x2, double y2, int c2)
{
    int r;
    while (serve(r = puregraphin(idx, x1, y1, c1, x2, y2, c2)))
        ;
    return r;
}

int puregrconin(int kind, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9)
{
    xsk_ginfunc fn = kind == 0 ? gintapofunc : kind == 1 ? ginsegofunc : kind == 2 ? gincutofunc
                                                                                  : nullptr;
    if (!fn)
        return XSK_INCANCEL;
    conrec rec = {{a3, a4, a5, a2, a1, a6, a7, a8, a9}};
    double x, y;
    return objgraphin(fn, &rec, 1, 0, hg_mswsx, hg_mswsy, &x, &y);
}

int grconin(int kind, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9)
{
    int r;
    while (serve(r = puregrconin(kind, a1, a2, a3, a4, a5, a6, a7, a8, a9)))
        ;
    return r;
}

// ---- Jumps -----------------------------------------------------------------------------

// The keyboard point: relative to (ox, oy); strict refuses points on the
// element's edge. 0 or -1.
static int jump(double ox, double oy, int strict, const char *kx, const char *kr,
                const char *ka, const char *ky)
{
    double v = 0;
    int r = getdist(&v, xskmsg(kx), 3);
    if (r < 0)
        return -1;
    auto outside = [&](double c, double lo, double hi) {
        return strict ? !(c > lo && c < hi) : !(c >= lo && c <= hi);
    };
    double x, y;
    // A getdist result of 1 switches to polar entry: radius and angle replace x and y.
    if (r == 1) {
        double rad = 0, ang = 0;
        if (getdist(&rad, xskmsg(kr), 1) != 0 || getangle(&ang, xskmsg(ka)) != 0)
            return -1;
        x = ox + rad * cos(ang);
        y = oy + rad * sin(ang);
    } else {
        x = ox + v;
        // x is tested before y is asked for, so a bad value is refused at once; the test below
        // also covers y and polar entry.
        if (!rangerelflag && outside(x, cp.xl, cp.xu)) {
            hg_prtdialog(xskmsg("MSGOUTBOUND"));
            return -1;
        }
        double w = 0;
        if (getdist(&w, xskmsg(ky), 1) != 0)
            return -1;
        y = oy + w;
    }
    if (!rangerelflag && (outside(x, cp.xl, cp.xu) || outside(y, cp.yl, cp.yu))) {
        hg_prtdialog(xskmsg("MSGOUTBOUND"));
        return -1;
    }
    hg_mswsx = x;
    hg_mswsy = y;
    hg_setwsmouse(x, y);
    if (x < hg_wlx || x > hg_wux || y < hg_wly || y > hg_wuy)
        setwinmid(x, y);
    return 0;
}

int jumpabs()
{
    return jump(cp.nx, cp.ny, 0, "MSGABSXCOORD", "MSGABSRCOORD", "MSGABSACOORD", "MSGABSYCOORD");
}

int jumprel(double rx, double ry)
{
    return jump(rx, ry, 1, "MSGRELXCOORD", "MSGRELRCOORD", "MSGRELACOORD", "MSGRELYCOORD");
}

// ---- Grid and lock ---------------------------------------------------------------------

int setplcgrid()
{
    double x, y;
    if (askgridval(&x, &y) == 0) {
        gridxinp = x;
        gridyinp = y;
    }
    return 0;
}

int setbackgrid()
{
    double x, y;
    if (askgridval(&x, &y) == 0) {
        gridxback = x;
        gridyback = y;
        updatescreen();
    }
    return 0;
}

int elockanggrid()
{
    for (;;) {
        int line = stdmenumouse(106, anglockdis + 2 * griddis, 0);
        if (line >= 0 && line <= 3) {
            anglockdis = line & 1;
            griddis = (line >> 1) & 1;
            return 0;
        }
        if (line == 4)
            setplcgrid();
        else if (line == 5)
            setbackgrid();
        else if (line != XSK_CODEREPEAT)
            return 0;
    }
}

} // namespace xsk
