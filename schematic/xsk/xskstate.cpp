// Schematic editor: the editing state and its defaults.
#include "schematic/xsk/xsk.h"

#include <stdio.h>
#include <string.h>

#include "base/chainli.h"
#include "base/sysutil.h"
#include "graphics/hgmenu.h"
#include "graphics/visifmot.h"
#include "schematic/capsetup.h"
#include "ulang/ulhooks.h"

namespace xsk {

// Holds the global editing state of the schematic editor and sets its start values. initedstat
// resets names, grid, modes, colours and the current plan, and registers the element classes with
// the graphics layer. initlibpaths then derives the library file name and path from the configured
// default library. It has to run after initedstat, which clears both.
#define XSK_MM 37.795275590551185    // one millimetre in database units

char xsklibpath[XSK_MAXPATH + 41];
char libfname[XSK_MAXPATH + 1];
char libpath[XSK_MAXPATH + 1];
char lastpartname[XSK_MAXNAME + 1];
char lastnetname[XSK_MAXNAME + 1];
char partmarkname[XSK_MAXNAME + 1];
const char *const junctionname = "junction";
double gridxinp, gridyinp, gridxback, gridyback;
double defrotangle;
int defmirrmode, deftapswap, defsigruten;
double deftextsize;
int autosaveivl;
int partlabplcstat;
char coltabname[XSK_MAXNAME + 1];
char reqcoltname[XSK_MAXNAME + 1];
int itemcoltab[XSK_NITEMCOL];
uint32_t classfplan, classfsym, classfmark, classflab;
int selsubmenu;
int menufctactive;
int rangerelflag;

void initedstat()
{
    // One colour per display item, in the index order of itemcoltab. If XSK_NITEMCOL grows, the
    // missing entries become 0.
    static const int defcol[XSK_NITEMCOL] = {3, 6, 2, 4, 1, 1, 9, 8, 7, 7, 15, 5, 0, 0};
    snprintf(xsklibpath, sizeof xsklibpath, "%sxsk.dat", vs_progdir);
    libfname[0] = libpath[0] = 0;
    lastpartname[0] = lastnetname[0] = 0;
    snprintf(partmarkname, sizeof partmarkname, "pin");
    // Input and background grid both start at one millimetre.
    gridxinp = gridyinp = gridxback = gridyback = XSK_MM;
    griddis = anglockdis = cddispmode = 0;
    defrotangle = 0.0;
    defmirrmode = deftapswap = 0;
    defsigruten = 1;
    // Works out at about 1.575 database units.
    deftextsize = 4.0 * XSK_MM / 96.0;
    autosaveivl = 0;
    partlabplcstat = -1;
    coltabname[0] = reqcoltname[0] = 0;
    memcpy(itemcoltab, defcol, sizeof itemcoltab);
    uif_ultextflag = 0;
    // No element is loaded yet: -1 equals no element class, so functions that require a plan or
    // symbol refuse to run.
    schematic::planclass = -1;
    schematic::planname[0] = 0;
    schematic::unsavedplan = 0;
    selsubmenu = XSK_FILEPULLDOWN;
    menufctactive = 0;
    menufctentnum = -1;
    rangerelflag = 0;
    // The results are kept because the registered values, not the class numbers 800 to 803, are
    // what these variables hold.
    classfplan = hg_registerclass(800);
    classfsym = hg_registerclass(801);
    classfmark = hg_registerclass(802);
    classflab = hg_registerclass(803);
}

void initlibpaths()
{
    const char *def = schematic::deflibname;
    // Without a default library both strings keep the empty value from initedstat.
    if (!def[0])
        return;
    snprintf(libfname, sizeof libfname, "%s", def);
    vi_formname(libfname);
    // The extension is added only if the reduction left a name; otherwise libfname would become a
    // bare ".ddb".
    if (libfname[0])
        vi_catext(libfname, ".ddb");
    // A fresh copy of the default is needed, as libfname has been reduced in place and
    // su_getpathname works on its buffer too.
    snprintf(libpath, sizeof libpath, "%s", def);
    su_getpathname(libpath);
}

} // namespace xsk
