// Schematic editor: the User Language entry and the interpreter binding.
#include "schematic/xsk/xsk.h"
#include "schematic/xsk/xskview.h"

#include <stdio.h>

#include "base/chainli.h"
#include "compiler/ultables.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "schematic/capkern.h"
#include "schematic/xsk/xskhooks.h"
#include "ulang/ulfct.h"
#include "ulang/ulfctkvb.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

namespace xsk {

namespace {

// The program's name for the kind of call: 0, or non-zero when there is none.
int progname(int type, int index, char *name)
{
    switch (type) {
    case XSK_ULKEY:
        return usp_getprgname(-1, index, 0, XSK_ULPREFIX, name);
    case XSK_ULSTART:
        return usp_getprgname(-1, -1, 1, XSK_ULPREFIX, name);
    case XSK_ULMENU:
        return usp_getprgname(index, -1, 0, XSK_ULPREFIX, name);
    case XSK_ULSELNAME: {
        const char *s = hg_getselname();
        if (!s)
            return 1;
        snprintf(name, UL_MAXPRGNAME + 1, "%s", s);
        vi_formname(name);
        return 0;
    }
    default:
        return vi_askulpname(name);
    }
}

} // namespace

int eusercall(int type, int index)
{
    char name[UL_MAXPRGNAME + 1] = "";
    int r = progname(type, index, name);
    if (r != 0)
        return type == XSK_ULSELNAME ? 0 : r;
    hg_msmenuchar = -1;
    char setup[CH_MAXDIR + 16];
    snprintf(setup, sizeof setup, "%skprefs.dat", vs_progdir);
    if (uli_progload(setup, name) < 0) {
        int e = uli_errstat;
        // A failed load leaves the program listed: take it out again.
        uli_progunload(name);
        uli_errstat = e;
        if (type != XSK_ULASK && e == 3) {
            // An unbound key or event, or no start-up program: no error.
            uli_errstat = 0;
            return -1;
        }
        ulerr(name);
        return -1;
    }
    // The program's changes form one undo step.
    if (menufctactive == 0)
        schematic::c_savestate();
    if (uli_progrun(name) < 0) {
        ulerr(name);
        uli_progunload(name);
        return -1;
    }
    if (uli_progunload(name) < 0) {
        ulerr(name);
        return -1;
    }
    if (type != XSK_ULASK && !vi_outmemflag && menufctactive <= 0)
        return genpostproc();
    return 0;
}

void runulstartup()
{
    eusercall(XSK_ULSTART, -1);
    hg_clriactqueue();
}

int chkchgpermit()
{
    if (menufctactive == 0)
        return 0;
    if (menufctactive == 1 && menufctentnum >= 100 && menufctentnum <= 199)
        return 0;
    return -1;
}

int ulbind()
{
    uif_hookset h;
    xskhookset(&h);
    bindview();
    uif_sethooks(&h);
    if (uli_init(UL_CALLER_XSK) != 0 || uli_regcommon() != 0)
        return -1;
    return xskulinit();
}

} // namespace xsk
