// World coordinates: units per millimetre, zoom, window centre, element
// bounds, the world-to-pixel transform of the work area and the scroll bars
// of pull-down mode, whose moves come back as a new window centre.
#include "graphics/hgrafmot.h"

#include <Xm/ScrollBar.h>

#include <math.h>

double usrcumm = 37.795275590551185;
double wzoom = 1, wxconv, wyconv, wxmid, wymid;
double hg_wlx, hg_wly, hg_wux, hg_wuy;
double hg_elx, hg_ely = 0, hg_eux = 1, hg_euy = 1;
int scrollxsize = 10000, scrollysize = 10000, reposreq;
double hg_rcx, hg_rcy;

// Scroll bar values where no bar widgets exist (side-menu mode, memory
// device): kept as the bars would keep them.
static int hscrollval, vscrollval;

void hg_initworld()
{
    wzoom = 1;
    wxmid = wymid = 0;
    hg_elx = hg_ely = 0;
    hg_eux = hg_euy = 1;
    scrollxsize = scrollysize = 10000;
    reposreq = 0;
    hscrollval = 0;
    vscrollval = 0;
    hg_rcx = hg_rcy = 0;
}

void hg_defunits(double u)
{
    if (u > 1e-20)
        usrcumm = u;
}

void hg_defzoom(double z)
{
    wzoom = z;
    wxconv = z * wsxdotsfl;
    wyconv = z * wsydotsfl;
    hg_defwindow(wxmid, wymid);
}

void hg_defelembounds(double lx, double ly, double ux, double uy)
{
    hg_elx = lx;
    hg_ely = ly;
    hg_eux = ux;
    hg_euy = uy;
    hg_defwindow(wxmid, wymid);
}

// Slider size and position of one axis on the scale 0..10000.
static void slider(double mid, double el, double eu, double wl, double wu, int *size, int *pos)
{
    double ex = eu - el, vx = fmin(wu, eu) - fmax(wl, el), wx = wu - wl;
    int s = 10000, p = 0;
    if (fabs(ex) > 0.01 && vx > 0.01 && ex > vx) {
        s = (int)(vx * 10000 / ex);
        p = ex - wx != 0 ? (int)((mid - el - wx / 2) * (10000 - s) / (ex - wx)) : 0;
    }
    if (p > 10000 - s)
        p = 10000 - s;
    if (p < 0)
        p = 0;
    *size = s;
    *pos = p;
}

static void setbar(Widget w, int value, int size)
{
    if (size < 1)
        size = 1;
    XmScrollBarSetValues(w, value, size, size, size, False);
}

void hg_defwindow(double x, double y)
{
    wxmid = x;
    wymid = y;
    hg_wlx = x - wsxrange / (2 * wxconv);
    hg_wux = hg_wlx + wsxrange / wxconv;
    hg_wly = y - wsyrange / (2 * wyconv);
    hg_wuy = hg_wly + wsyrange / wyconv;
    int px, py;
    slider(x, hg_elx, hg_eux, hg_wlx, hg_wux, &scrollxsize, &px);
    slider(y, hg_ely, hg_euy, hg_wly, hg_wuy, &scrollysize, &py);
    hscrollval = px;
    vscrollval = 10000 - py - scrollysize;
    if (hg_winmenu && hg_hscroll && hg_vscroll) {
        setbar(hg_hscroll, hscrollval, scrollxsize);
        setbar(hg_vscroll, vscrollval, scrollysize);
    }
}

void hg_getscrollvals(int *h, int *v)
{
    if (hg_winmenu && hg_hscroll && hg_vscroll) {
        XmScrollBarGetValues(hg_hscroll, &hscrollval, nullptr, nullptr, nullptr);
        XmScrollBarGetValues(hg_vscroll, &vscrollval, nullptr, nullptr, nullptr);
    }
    *h = hscrollval;
    *v = vscrollval;
}

void hg_setscrollvals(int h, int v)
{
    hscrollval = h;
    vscrollval = v;
    if (hg_winmenu && hg_hscroll && hg_vscroll) {
        XmScrollBarSetValues(hg_hscroll, h, scrollxsize, scrollxsize, scrollxsize, True);
        XmScrollBarSetValues(hg_vscroll, v, scrollysize, scrollysize, scrollysize, True);
    }
    reposreq = 1;
}

int hg_testrepos()
{
    if (!reposreq)
        return 0;
    int h, v;
    hg_getscrollvals(&h, &v);
    int p = 10000 - v - scrollysize;
    double ex = hg_eux - hg_elx, wx = hg_wux - hg_wlx;
    double ey = hg_euy - hg_ely, wy = hg_wuy - hg_wly;
    hg_rcx = scrollxsize < 10000 ? hg_elx + (ex - wx) * h / (10000 - scrollxsize) + wx / 2
                                 : hg_elx + ex / 2;
    hg_rcy = scrollysize < 10000 ? hg_ely + (ey - wy) * p / (10000 - scrollysize) + wy / 2
                                 : hg_ely + ey / 2;
    reposreq = 0;
    return 1;
}

int hg_withinws(double x, double y)
{
    return hg_wlx <= x && x <= hg_wux && hg_wly <= y && y <= hg_wuy;
}

// Rounds half away from zero, so that pixels left of (below) the window
// stay negative and never fold onto column (row) 0. Values beyond the int
// range are held at its ends.
int hg_roundpix(double v)
{
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483647.0)
        return -2147483647;
    return v >= 0 ? (int)(v + 0.5) : -(int)(-v + 0.5);
}

int clxftodot(double x)
{
    int v = hg_roundpix((x - hg_wlx) * wxconv);
    return v < 0 ? 0 : v > wsxrange - 1 ? wsxrange - 1 : v;
}

int clyftodot(double y)
{
    int v = hg_roundpix((y - hg_wly) * wyconv);
    return v < 0 ? 0 : v > wsyrange - 1 ? wsyrange - 1 : v;
}
