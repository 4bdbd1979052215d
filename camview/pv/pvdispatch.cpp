// CAM view dispatcher: selection codes to menu functions, the nesting rules,
// the end of the program, the option menus, the parameter dialogs and the
// view operations.
#include "camview/pv/pv.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "camview/cvmodel.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laysetup.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"
#include "layouteditor/vogwait.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"

namespace plotsee {

namespace {

// Lines of an option menu that choose a value, taken from the menu as it
// was built: every line of the settings menus; the layer, documentary
// layer and side menus (100 to 102) without their closing "&Abbruch".
int optionlines(int menu)
{
    // An unknown menu counts as zero lines, so askoption then rejects each selection and returns
    // the current value.
    const menu_descriptor *m = findmenu(menu);
    if (!m)
        return 0;
    return menu >= 100 && menu <= 102 ? m->count - 1 : m->count;
}

// An option menu setting: the value chosen, the old one on a cancel.
void option(int menu, int *value)
{
    *value = askoption(menu, *value);
}

// A user program gets PV_UNKNOWN here and cannot end the program. Out of memory, the end goes
// through without a question; otherwise vi_confirm decides. runmenufct passes the 1 on to its
// caller.
int endprogram(int ulflag)
{
    if (ulflag)
        return PV_UNKNOWN;
    if (vi_outmemflag)
        return 1;
    return vi_confirm() ? 1 : 0;
}

// A grid from menu 105: 0 with the grid, -1 unchanged.
int askgrid(double *x, double *y)
{
    static const double steps[] = {96, 48, 24, 16, 12, 9.6, 8, 6, 4.8};
    int l = askoption(105, -1);
    if (l >= 1 && l <= 9) {
        *x = *y = steps[l - 1];
        return 0;
    }
    if (l == 10) {
        // Both prompts work on copies, so cancelling the second cannot leave a new x beside an old
        // y.
        double gx = *x, gy = *y;
        if (getdist(&gx, pvmsg("PVMXGRID"), 0) != 0 || getdist(&gy, pvmsg("PVMYGRID"), 0) != 0)
            return -1;
        *x = gx;
        *y = gy;
        return 0;
    }
    if (l == 11) {
        *x = *y = 0;
        return 0;
    }
    return -1;
}

int runcode(int code, int ulflag)
{
    using namespace camview;
    if (code >= 0 && code <= 3) {
        selsubmenu = code + 1;
        return 0;
    }
    switch (code) {
    case 100: updatescreen(); return 0;
    case 101: return eoverview();
    case 102: return ezoomlw();
    case 103: return ezoomout();
    case 104: return ewinzoom();
    case 105: return ewinmid();
    case 106: return egrid();
    case 107: return ecolortab();
    case 108: return eloadctab(0, nullptr);
    case 109: return ecolorass();
    case 110: return edispmode();
    case 111: return ewidewidth();
    case 200: return ereadgbfile();
    case 201: return ewritegbfile();
    case 202: return eloadmasks();
    case 203: return estoremasks();
    case 204: return ereaddrlfile();
    case 205: return ewritedrlfile();
    case 206: return ereadsmtool();
    case 207: return ewritelay();
    case 208: return efreemem();
    case 209: return emoveset();
    case 210: return eloadextmasks();
    case 300: return eoffset();
    case 301: return eviadcode();
    case 302: return egbformat();
    case 303: return egbsetmasks();
    case 304: option(112, &cddispmode); return 0;
    case 305: option(114, &camview::gbcircmode); return 0;
    case 306: option(116, &camview::inpmirrmode); return 0;
    case 307: return ezeromode();
    case 308: option(123, &camview::gbextmode); return 0;
    case 309: option(124, &camview::gboptmode); return 0;
    case PV_CODEEND: return endprogram(ulflag);
    case PV_CODESHELL: return eshell();
    case 402: return edispreport();
    case 403: return efiledir();
    case 404:
        // The count is lowered so that the program started here can call menu functions through
        // the nesting check of runmenufct. It must be raised again, because runmenufct lowers it
        // on return.
        menufctactive--;
        eusercall(VF_ULASK, -1);
        menufctactive++;
        return 0;
    case 405: return esortdrills();
    case VF_CANCEL:
    case VF_REPEAT:
        return 0;
    }
    return PV_UNKNOWN;
}

} // namespace

// Asks again on VF_REPEAT. Any other result outside the choosable lines, a cancel among them,
// yields the current value.
int askoption(int menu, int current)
{
    int n = optionlines(menu);
    for (;;) {
        int l = stdmenumouse(menu, current, 0);
        if (l == VF_REPEAT)
            continue;
        return l >= 0 && l < n ? l : current;
    }
}

int runmenufct(int code, int ulflag)
{
    // With no function active, each code may run. Inside exactly one, only codes 1 to 199 pass,
    // which include the view operations 100 to 111; deeper nesting is refused with -1.
    if (menufctactive != 0 && (menufctactive != 1 || code < 1 || code > 199))
        return -1;
    if (ulflag && !vi_outmemflag && menufctactive <= 0)
        genpostproc();
    int old = menufctentnum;
    menufctentnum = code;
    int r = 0;
    // The two program calls leave menufctactive alone, so a program started from the top level may
    // itself call menu functions.
    if (code >= UL_MENUSELBASE && usp_isulselcode(code)) {
        eusercall(VF_ULMENU, code);
    } else if (code == 9002) {
        eusercall(VF_ULSELNAME, -1);
    } else {
        menufctactive++;
        r = runcode(code, ulflag);
        menufctactive--;
        // A menu function's own failure is reported by itself.
        if (r != PV_UNKNOWN && r != 1)
            r = 0;
    }
    menufctentnum = old;
    hg_clriactqueue();
    // The count is back at its entry value here, so a nested call leaves the post-processing to
    // the outermost one.
    if (!vi_outmemflag && menufctactive <= 0)
        genpostproc();
    return r;
}

void rundispmenu()
{
    int line = stdmenumouse(PV_DISPMENU, 0, 0);
    if (line >= 0 && line <= 11)
        runcode(100 + line, 0);
}

// ---- Parameter dialogs ----------------------------------------------------------------

int eoffset()
{
    double x = camview::xoffset, y = camview::yoffset;
    if (getdist(&x, pvmsg("PVMXOFFS"), 1) != 0 || getdist(&y, pvmsg("PVMYOFFS"), 1) != 0)
        return -1;
    camview::xoffset = x;
    camview::yoffset = y;
    return 0;
}

int egbformat()
{
    int l = askoption(113, camview::gbunitmode);
    if (l == 0) {
        camview::gboutconv = 1000.0 / 960.0;
        camview::gbpadzeros = camview::gbzeromode ? 5 : 0;
    } else if (l == 1) {
        camview::gboutconv = 10000.0 / 960.0;
        camview::gbpadzeros = camview::gbzeromode ? 6 : 0;
    } else {
        // The length asked for is the reciprocal of the conversion: 1000/960 is offered as 0.96.
        // The lower limit keeps the division below defined, and returning here leaves the old
        // format untouched.
        double len = 1.0 / camview::gboutconv;
        if (getdist(&len, pvmsg("PVMPLUNIT"), 0) != 0 || len <= 1e-20)
            return -1;
        camview::gboutconv = 1.0 / len;
        camview::gbpadzeros = 0;
    }
    camview::gbunitmode = l;
    camview::excunitmode = 1;
    camview::excoutconv = camview::gboutconv;
    camview::excpadzeros = camview::gbpadzeros;
    return 0;
}

int ezeromode()
{
    int l = askoption(118, camview::gbzeromode);
    camview::gbzeromode = camview::exczeromode = l;
    if (l == 1) {
        // gbunitmode indexes this table, so it must stay within 0 to 2.
        static const int pad[] = {5, 6, 0};
        camview::gbpadzeros = pad[camview::gbunitmode];
        camview::excpadzeros = camview::excunitmode ? 6 : 5;
    } else {
        camview::gbpadzeros = camview::excpadzeros = 0;
    }
    return 0;
}

int egrid()
{
    for (;;) {
        int cur = (griddis ? 2 : 0) + (anglockdis ? 1 : 0);
        int l = askoption(122, cur);
        if (l >= 0 && l <= 3) {
            griddis = l >= 2;
            anglockdis = l & 1;
            return 0;
        }
        if (l == 4) {
            askgrid(&gridxinp, &gridyinp);
            continue;
        }
        if (l == 5) {
            if (askgrid(&gridxback, &gridyback) == 0)
                updatescreen();
        }
        return 0;
    }
}

// ---- View --------------------------------------------------------------------------

void pv_defbounds()
{
    hg_defelembounds(camview::pwslx, camview::pwsly, camview::pwsux, camview::pwsuy);
}

void pv_setzoom(double z)
{
    // curzoom must match the zoom given to hg_defzoom, since eoverview and ewinzoom multiply the
    // window by it to get the screen size.
    curzoom = z;
    hg_defzoom(z);
    updatescreen();
    prtzoom();
}

void pv_setwinmid(double x, double y)
{
    curwinx = x;
    curwiny = y;
    hg_defwindow(x, y);
    updatescreen();
}

namespace {

// Has to run before setview, which overwrites the current view saved here.
void keepwindow()
{
    lastwzx = curwinx;
    lastwzy = curwiny;
    lastwzzoom = curzoom;
}

void setview(double x, double y, double z)
{
    curwinx = x;
    curwiny = y;
    curzoom = z;
    hg_defzoom(z);
    hg_defwindow(x, y);
    updatescreen();
    prtzoom();
}

} // namespace

int eoverview()
{
    keepwindow();
    // Window size times zoom is the screen size, whatever the zoom. With a screen of 800 by 600
    // and a workspace of 400 by 200 the factors are 1.9 and 2.85; the smaller one fits both
    // directions and leaves a 5 percent margin.
    double w = (hg_wux - hg_wlx) * curzoom, h = (hg_wuy - hg_wly) * curzoom;
    double ww = camview::pwsux - camview::pwslx, wh = camview::pwsuy - camview::pwsly;
    if (ww <= 1e-20 || wh <= 1e-20) {
        setview(0, 0, 1.0);
        return 0;
    }
    setview((camview::pwslx + camview::pwsux) / 2, (camview::pwsly + camview::pwsuy) / 2,
            fmin(0.95 * h / wh, 0.95 * w / ww));
    return 0;
}

int ezoomlw()
{
    if (lastwzzoom <= 1e-20)
        return eoverview();
    // The stored view is read before keepwindow replaces it with the current one, so repeated
    // calls swap between two views.
    double x = lastwzx, y = lastwzy, z = lastwzzoom;
    keepwindow();
    setview(x, y, z);
    return 0;
}

int ezoomout()
{
    keepwindow();
    // Relies on zoomtab ascending, with a zero after the last entry if it is not full. The loop
    // stops at the first entry not below curzoom, so the one before it is the next smaller zoom;
    // at i = 0 the view stays.
    int i = 0;
    while (i < VF_NZOOM && zoomtab[i] > 0 && zoomtab[i] < curzoom)
        i++;
    if (i > 0)
        setview(curwinx, curwiny, zoomtab[i - 1]);
    prtzoom();
    return 0;
}

int ewinzoom()
{
    double x1, y1, x2, y2;
    hg_prtdialog(pvmsg("PVMCORNER1"));
    if (getpoint(0, 0, 0, 1, &x1, &y1) != 0)
        return -1;
    hg_prtdialog(pvmsg("PVMCORNER2"));
    if (getpoint(1, x1, y1, 0, &x2, &y2) != 0)
        return -1;
    hg_clrdialog();
    // Corners may come in any order. A window without width or height is refused before the
    // divisions below and before the last view is replaced.
    double bw = fabs(x2 - x1), bh = fabs(y2 - y1);
    if (bw < 1e-20 || bh < 1e-20) {
        hg_prtdialog(pvmsg("PVMBADWIN"));
        return -1;
    }
    keepwindow();
    double w = (hg_wux - hg_wlx) * curzoom, h = (hg_wuy - hg_wly) * curzoom;
    setview((x1 + x2) / 2, (y1 + y2) / 2, fmin(0.95 * w / bw, 0.95 * h / bh));
    actwzx = curwinx;
    actwzy = curwiny;
    actwzzoom = curzoom;
    return 0;
}

int ewinmid()
{
    double x, y;
    if (getpoint(0, 0, 0, 1, &x, &y) != 0)
        return -1;
    // The last view is not saved here, so ezoomlw still returns to the one stored earlier.
    pv_setwinmid(x, y);
    return 0;
}

} // namespace plotsee
