// Element files of the layout programs: the element load, the autosave and
// the switch to another program.
#include "layouteditor/vogfile.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "base/chainli.h"
#include "graphics/hgmenu.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/layelem.h"
#include "layout/laykern.h"
#include "layout/laysetup.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "layouteditor/voguser.h"

long asavelasttime;
int vf_newelem;
static long clockset = -1;

void vf_resetfile()
{
    asavelasttime = 0;
    vf_newelem = 0;
    clockset = -1;
}

// ---- Load --------------------------------------------------------------------------

int vf_loadelem(const char *file, int eclass, const char *name)
{
    // The model reports the element read before or after it has set up the
    // connectivity; the event program may change the element and the
    // overview draws it, so both wait until the load has ended.
    vf_elemread = 0;
    vf_clrairlhide();
    int r = l_loadelem(file, eclass, name, dispreconmsg, 0, 0.0, 0.0);
    if (r < 0 || !vf_elemread || planclass < 0) {
        if (planclass < 0) {
            hg_defelemclass(-1);
            updatescreen();
        }
        return r;
    }
    vf_elemread = 0;
    vf_newelem = 1;
    int old = menufctentnum;
    menufctentnum = 101;
    eusercall(VF_ULKEY, VF_EVLOAD);
    if (planclass >= 0) {
        eoverview();
        hg_defelemclass(planclass);
    }
    menufctentnum = old;
    return r;
}

// ---- Autosave ----------------------------------------------------------------------

void vf_setclock(long t)
{
    clockset = t;
}

long vf_now()
{
    return clockset >= 0 ? clockset : (long)time(nullptr);
}

void startasaveclock()
{
    asavelasttime = autosaveivl > 0 ? vf_now() : 0;
}

void vf_bakname(const char *pf, char *out)
{
    char base[VOG_MAXPATH + 1];
    snprintf(base, sizeof base, "%s", pf);
    vi_remext(base);
    snprintf(out, VOG_MAXPATH + 1, "%.196s.bak", base);
}

int savebakfile()
{
    char bak[VOG_MAXPATH + 1];
    vf_bakname(pfname, bak);
    if (l_saveelem(bak, planname, 0, 0.0, 0.0) != 0) {
        vi_fileerr();
        return -1;
    }
    return 0;
}

void checkautosave()
{
    if (autosaveivl <= 0 || planclass < 0 || figlchanged)
        return;
    long now = vf_now();
    if (difftime((time_t)now, (time_t)asavelasttime) >= autosaveivl * 60.0) {
        asavelasttime = now;
        savebakfile();
    }
}

// ---- Program switch ----------------------------------------------------------------

// Stores the parameter set before a switch; a failure is shown and the
// switch goes on.
static void storepar()
{
    if (ls_storelaypar(modparsetfld) != 0)
        vi_fileerr();
}

int chainmod(const char *module, const char *const *args)
{
    storepar();
    if (ch_prepmod(module, args) != 0)
        return chainerr();
    hg_term();
    ch_dochain();
}

int chainshell()
{
    storepar();
    ch_setprojfn(pfname);
    if (ch_prepshell() != 0)
        return chainerr();
    hg_term();
    ch_dochain();
}
