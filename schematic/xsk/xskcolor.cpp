// Schematic editor: the 14 item colours, their table element in the data
// file and the colour dialog with the palette bar.
#include "schematic/xsk/xskview.h"

#include <math.h>
#include <string.h>

#include "base/ddbclass.h"
#include "base/fileacc.h"
#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "schematic/xsk/xsk.h"

namespace xsk {

// Keeps the 14 item colours in itemcoltab, stores them as a named element in the library file and
// lets the user change them from a palette bar. Both the file loader and the dialog write through
// setcolor, so its range check guards the table for each of them. Two names are shared state:
// reqcoltname is the table wanted, coltabname the one last loaded, and pardepsetup loads when they
// differ.
int itemcolor(int item)
{
    return item >= 0 && item < XSK_NITEMCOL ? itemcoltab[item] : 0;
}

// The colour is clamped, not refused: 20 is stored as 15 and -3 as 0. Only a bad item index gives
// -1.
int setcolor(int item, int col)
{
    if (item < 0 || item >= XSK_NITEMCOL)
        return -1;
    itemcoltab[item] = col < 0 ? 0 : col > 15 ? 15 : col;
    return 0;
}

// The records of the element, up to code 0: 0, or -1 with d_errstat.
static int readtable(ddb_handle h)
{
    for (;;) {
        int code, n;
        if (f_loadint(h, &code) != 0)
            return -1;
        if (code == 0)
            return 0;
        if (code != 1) {
            d_errstat = DDB_EDAMAGED;
            return -1;
        }
        if (f_loadint(h, &n) != 0)
            return -1;
        // Values beyond the table are still read, then dropped, so that the next record code is
        // found at the right place.
        for (int i = 0; i < n; i++) {
            int v;
            if (f_loadint(h, &v) != 0)
                return -1;
            if (i < XSK_NITEMCOL)
                setcolor(i, v);
        }
    }
}

int loadcoltab(const char *name)
{
    ddb_handle h = f_open(xsklibpath, 0);
    if (h < 0)
        return -1;
    if (f_search(h, XSK_COLCLASS, name) != 0 || readtable(h) != 0 || f_end(h) != 0) {
        // After a hard failure the file state is unknown: it stays open.
        int e = d_errstat;
        if (e >= DDB_ENOTFOUND)
            f_close(h);
        d_errstat = e;
        return -1;
    }
    if (f_close(h) != 0)
        return -1;
    // The names change only after a complete load, so pardepsetup tries a failed one again on its
    // next call.
    snprintf(coltabname, sizeof coltabname, "%s", name);
    snprintf(reqcoltname, sizeof reqcoltname, "%s", name);
    return 0;
}

int savecoltab(const char *name)
{
    ddb_handle h = f_open(xsklibpath, 1);
    if (h < 0)
        return -1;
    // The layout must match readtable: code 1, the count, the colours, then code 0 as the end
    // mark.
    int bad = f_storestart(h, XSK_COLCLASS, name, 1) != 0 || f_storeint(h, 1) != 0 ||
              f_storeint(h, XSK_NITEMCOL) != 0;
    for (int i = 0; !bad && i < XSK_NITEMCOL; i++)
        bad = f_storeint(h, itemcoltab[i]) != 0;
    if (bad || f_storeint(h, 0) != 0 || f_end(h) != 0) {
        int e = d_errstat;
        f_close(h);
        d_errstat = e;
        return -1;
    }
    return f_close(h);
}

void pardepsetup()
{
    if (reqcoltname[0] && strcmp(reqcoltname, coltabname) != 0) {
        char name[XSK_MAXNAME + 1];
        // loadcoltab prints its argument into reqcoltname, so it must be given a copy and not that
        // buffer itself.
        snprintf(name, sizeof name, "%s", reqcoltname);
        loadcoltab(name);
    }
}

// ---- Colour dialog -----------------------------------------------------------------

#define PALCELLS 16
#define PALFRAME 15

// Wait events of hg_wsmouse.
#define EV_POINT 16
#define EV_CANCEL 32

int eitemcolors()
{
    int item;
    while (askitdisp(&item) == 0) {
        double w = hg_wux - hg_wlx, h = hg_wuy - hg_wly;
        double lx = hg_wlx + 0.05 * w, ux = hg_wux - 0.05 * w;
        double ly = hg_wly + 0.70 * h, uy = hg_wuy - 0.15 * h;
        double cw = (ux - lx) / PALCELLS;
        for (int c = 0; c < PALCELLS; c++) {
            lay_poly_point p[4] = {{(float)(lx + c * cw), (float)ly, 0},
                                   {(float)(lx + (c + 1) * cw), (float)ly, 0},
                                   {(float)(lx + (c + 1) * cw), (float)uy, 0},
                                   {(float)(lx + c * cw), (float)uy, 0}};
            hg_wspoly(p, 4, 1, c, 0);
            hg_wspoly(p, 4, 0, PALFRAME, 0);
        }
        hg_crosshair(1);
        int ev;
        do
            ev = hg_wsmouse();
        while (!(ev & (EV_POINT | EV_CANCEL)));
        hg_crosshair(0);
        if (ev & EV_CANCEL)
            break;
        double x = hg_mswsx, y = hg_mswsy;
        if (x >= lx && x <= ux && y >= ly && y <= uy) {
            // A pick exactly on the right edge gives cell 16, which the clamp below turns into 15.
            int col = (int)floor((x - lx) / cw);
            setcolor(item, col < 0 ? 0 : col > 15 ? 15 : col);
        } else {
            hg_prtdialog(xskmsg("MSGNOPICK"));
        }
    }
    updatescreen();
    return 0;
}

} // namespace xsk
