// User Language entry of the layout programs.
#include "layouteditor/voguser.h"

#include <stdio.h>

#include "base/chainli.h"
#include "graphics/hginput.h"
#include "graphics/hgmenu.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogframe.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulfctkvb.h"

// The program's name for the kind of call: 0, or non-zero when there is none.
static int progname(int type, int index, char *name)
{
    const char *prefix = vf_prog.ulprefix ? vf_prog.ulprefix : "";
    switch (type) {
    case VF_ULKEY:
        return usp_getprgname(-1, index, 0, prefix, name);
    case VF_ULSTART:
        return usp_getprgname(-1, -1, 1, prefix, name);
    case VF_ULMENU:
        return usp_getprgname(index, -1, 0, prefix, name);
    case VF_ULSELNAME: {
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

int eusercall(int type, int index)
{
    char name[UL_MAXPRGNAME + 1] = "";
    int r = progname(type, index, name);
    // Without a selected name there is nothing to run and the call ends with 0; other kinds hand
    // the status to the caller.
    if (r != 0)
        return type == VF_ULSELNAME ? 0 : r;
    hg_msmenuchar = -1;
    char setup[CH_MAXDIR + 16];
    snprintf(setup, sizeof setup, "%skprefs.dat", vs_progdir);
    if (uli_progload(setup, name) < 0) {
        // uli_progunload may change uli_errstat, so the load status is kept and put back for
        // ulerr. Status 3 is reported only when the name was asked for.
        int e = uli_errstat;
        // A failed load leaves the program listed: take it out again.
        uli_progunload(name);
        uli_errstat = e;
        if (type != VF_ULASK && e == 3) {
            uli_errstat = 0;
            return -1;
        }
        ulerr(name);
        return -1;
    }
    // Outside a menu function the program gets an undo step of its own; inside one no further
    // state is saved here.
    if (menufctactive == 0)
        l_savestate();
    if (uli_progrun(name) < 0) {
        ulerr(name);
        uli_progunload(name);
        return -1;
    }
    if (uli_progunload(name) < 0) {
        ulerr(name);
        return -1;
    }
    // The post-processing is left out for a program asked for by name, after running out of memory
    // and while a menu function is active.
    if (type != VF_ULASK && !vi_outmemflag && menufctactive <= 0 && vf_prog.postproc)
        return vf_prog.postproc(vf_prog.ctx);
    return 0;
}

void runulstartup()
{
    // The result is dropped, so a missing start-up program does not hold up the start.
    eusercall(VF_ULSTART, -1);
    hg_clriactqueue();
}
