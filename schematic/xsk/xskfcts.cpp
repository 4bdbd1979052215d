// Schematic editor: the display, file and plot functions behind their
// selection codes and display popup lines, the start-up of the display,
// and the display steps that the program-frame hooks call.
#include "schematic/xsk/xskview.h"

#include <stdio.h>

#include "base/filesys.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capelem.h"
#include "schematic/capsetup.h"
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskhooks.h"

namespace xsk {

namespace cs = schematic;

int runviewfct(int code, int *result)
{
    int r;
    switch (code) {
    case 100: r = eredraw(); break;
    case 101: r = eoverview(); break;
    case 102: r = ezoomlw(); break;
    case 103: r = ezoomout(); break;
    case 104: r = ewinzoom(); break;
    case 105: r = ewinmid(); break;
    case 106: r = elockanggrid(); break;
    case 107: r = eitemcolors(); break;
    case 108: r = eloadctab(0, nullptr); break;
    case 109: r = esearchpart(); break;
    case 110: r = ehighlnet(); break;
    case 200: r = eload(0, nullptr, nullptr); break;
    case 201: r = esave(0); break;
    case 202: r = esave(1); break;
    case 203: r = enewelem(); break;
    case 204: r = ereplelem(); break;
    case 205: r = edelelem(); break;
    case 206: r = eupdlib(); break;
    case 207: r = efiledir(); break;
    case 208: r = eloadctab(0, nullptr); break;
    case 209: r = esavectab(); break;
    case 900: r = ehpplotfile(); break;
    case 901: r = ehppenwidth(); break;
    case 902: r = ehpspeed(); break;
    case 903: r = ehpscale(); break;
    case 904: r = ehpfill(); break;
    case 905: r = ehprotmode(); break;
    case 906: r = ehprunplot(); break;
    case 907: r = epsrunout(); break;
    case 908: r = ebprunout(); break;
    case 909: r = egprunout(); break;
    default:
        return -1;
    }
    // A function that showed its message has done its work: the menu
    // function's result is 0 for the dispatcher.
    *result = r > 0 ? r : 0;
    return 0;
}

int rundispline(int line)
{
    if (line < 0 || line > 10)
        return -1;
    int r;
    return runviewfct(100 + line, &r);
}

// ---- Display steps of the program-frame hooks -------------------------------------------

namespace {

// The parameter set just read with an element reaches the editor's
// settings before the requested colour table is loaded.
void loadedparsetup()
{
    parfromset();
    pardepsetup();
}

void showoverview()
{
    eoverview();
}

// The frame's point input: the cursor starts at (x, y), with a rubber
// rectangle from there when rubber is set; 0 for a point, -1 otherwise.
int hookpoint(double x, double y, int rubber)
{
    hg_mswsx = x;
    hg_mswsy = y;
    return graphin(rubber ? -2 : -1, x, y, XSK_NOCOL, x, y, XSK_NOCOL) == XSK_INPOINT ? 0 : -1;
}

int startloadfn(const char *file, const char *name)
{
    menufctactive++;
    menufctentnum = XSK_CODELOAD;
    eload(1, file, name);
    menufctentnum = -1;
    menufctactive--;
    return genpostproc();
}

} // namespace

void bindview()
{
    xskdisp.updatescreen = updatescreen;
    xskdisp.rebuildscreen = rebuildscreen;
    xskdisp.loadcoltab = loadcoltab;
    xskdisp.grpclearhl = dehlall;
    xskdisp.autosaverestart = startasaveclock;
    xskdisp.pardepsetup = loadedparsetup;
    xskdisp.overview = showoverview;
    xskdisp.inpoint = hookpoint;
    hg_idle = {nullptr, xskidle};
    startload = startloadfn;
}

void xskviewreset()
{
    curzoom = 1.0;
    curwinx = curwiny = 0;
    lastwzx = lastwzy = lastwzzoom = 0;
    actwzx = actwzy = actwzzoom = 0;
    curwinall = bannergone = disphlatrmask = 0;
    asavelasttime = 0;
    xsk_setclock(-1);
    initplotstat();
}

} // namespace xsk
