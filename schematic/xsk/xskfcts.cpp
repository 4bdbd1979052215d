// Schematic editor: the display, file and plot functions behind their
// selection codes and display popup lines, the start-up of the display,
// and the hooks of the shared modules for colours, element load and save
// and the redraw.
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

// ---- Hooks ---------------------------------------------------------------------------------

namespace {

int hookloadcoltab(void *, const char *name)
{
    return loadcoltab(name);
}

int hookgetcolor(void *, int item)
{
    return itemcolor(item);
}

int hooksetcolor(void *, int item, int col)
{
    if (setcolor(item, col) == 0 && !hg_wtextflag)
        updatescreen();
    return 0;
}

void hookupdatescreen(void *)
{
    if (cs::planclass >= 0)
        updatescreen();
}

void hookrebuildscreen(void *)
{
    rebuildscreen();
}

int hookloadelem(void *, const char *f, int cls, const char *n)
{
    if (cls < 800 || cls > 803)
        return -2;
    if (menufctactive != 0)
        return -1;
    char file[XSK_MAXPATH + 1], name[XSK_MAXNAME + 1];
    snprintf(file, sizeof file, "%s", f);
    snprintf(name, sizeof name, "%s", n);
    vi_formfname(file);
    vi_formname(name);
    dehlall();
    int pr = cs::cs_loadcappar(file, cls, name, cs::modparsetfld);
    int pst = d_errstat;
    parfromset();
    startasaveclock();
    pardepsetup();
    int r = cs::c_loadelem(file, cls, name, 0, 0, 0, 0, 0);
    if (r == CAP_LDNOFONT) {
        hg_prtdialog(xmsg("MSGMISSFONT", "Der Zeichen Font kann nicht geladen werden!"));
    } else if (r == CAP_LDMISSMAC) {
        hg_prtdialog(xmsg("MSGMISSMAC", "Einzelne Teile fehlen im Bild (sind nicht ladbar)!"));
    } else if (r != 0) {
        vi_fileerr();
        return -1;
    }
    int old = menufctentnum;
    menufctentnum = 101;
    eusercall(XSK_ULKEY, XSK_EVLOAD);
    eoverview();
    hg_defelemclass(cs::planclass);
    menufctentnum = old;
    if (genpostproc() != 0)
        return -1;
    if (pr != 0 && pst != DDB_ENOTFOUND && pst != DDB_ENOFILE) {
        d_errstat = pst;
        vi_fileerr();
        return -1;
    }
    if (r == 0)
        hg_prtdialog(xmsg("MSGLOADDONE", "Plan geladen!"));
    return r;
}

int hooksaveelem(void *, const char *file, const char *name)
{
    if (menufctactive > 0 || vi_outmemflag) {
        d_errstat = vi_outmemflag ? DDB_ENOMEM : DDB_EINVAL;
        return -1;
    }
    genpostproc();
    eusercall(XSK_ULKEY, XSK_EVSAVE);
    int r = cs::c_saveelem(file, name, 0, 0, 0);
    if (r != 0)
        return r;
    if (cs::planclass == 800) {
        partoset();
        if (cs::cs_storepar(file, name, cs::modparsetfld) != 0)
            return -1;
    }
    return 0;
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

void bindviewhooks(uif_hookset *h)
{
    h->loadcoltab = hookloadcoltab;
    h->getcolor = hookgetcolor;
    h->setcolor = hooksetcolor;
    h->updatescreen = hookupdatescreen;
    h->rebuildscreen = hookrebuildscreen;
    h->loadelem = hookloadelem;
    h->saveelem = hooksaveelem;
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
