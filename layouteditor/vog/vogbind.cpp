// Layout editor: the User Language binding and the program's hook set.
#include "layouteditor/vogplcin.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vog/vogtestp.h"
#include "layouteditor/vog/vogulfct.h"

#include <string.h>

#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/vogfile.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"

namespace vog {

namespace {

// An editor function that is not built: status 11, "System-Funktion nicht
// implementiert".
int ul_vognotimpl(ul_program_image *, ul_value *)
{
    // The status has to be set along with the -1, because the return value alone does not tell
    // which error it was.
    uli_errstat = 11;
    return -1;
}

// Walks the whole system function table and pairs the index of each vog_ name with a function. The
// index f goes into the entry, so the order of tab does not matter. tab has room for UL_FCTMAX
// entries and at most one is added per pass, so n cannot overrun it.
int regvogfcts()
{
    ul_fctentry tab[UL_FCTMAX];
    int n = 0;
    for (int f = 0; f < UL_FCTMAX; f++) {
        if (strncmp(ul_sysfct[f].name, "vog_", 4) != 0)
            continue;
        // The test point function is picked by its full name. Any other name is looked up without
        // its first four characters, the "vog_" prefix. A lookup that yields null still registers
        // the name, with ul_vognotimpl behind it.
        ul_sysfct_fn fn = strcmp(ul_sysfct[f].name, "vog_gentestpoints") == 0
                              ? ul_vog_gentestpoints
                              : ulelemfctof(ul_sysfct[f].name + 4);
        tab[n++] = {f, fn ? fn : ul_vognotimpl};
    }
    return uli_regfcts(tab, n);
}

int hookmenufct(void *, int, int code, int ulflag)
{
    return runmenufct(code, ulflag);
}

void hookbldmainmenu(void *)
{
    bldmainmenu();
}

int hookloadelem(void *, const char *file, int eclass, const char *name)
{
    return ulloadelem(file, eclass, name);
}

int hooksaveelem(void *, const char *file, const char *name)
{
    return ulsaveelem(file, name);
}

} // namespace

int ulbind()
{
    // The set starts zeroed and vf_framehooks fills it first. The four assignments follow it so
    // that they stand, whatever it has put there.
    uif_hookset h = {};
    vf_framehooks(&h);
    h.runmenufct = hookmenufct;
    h.bldmainmenu = hookbldmainmenu;
    h.loadelem = hookloadelem;
    h.saveelem = hooksaveelem;
    uif_sethooks(&h);
    uli_init(UL_CALLER_VOG);
    lay_ulparfld = modparsetfld;
    // The chain stops at the first registration that fails. The hooks are already set by then and
    // stay set when -1 is returned.
    if (uli_regcommon() != 0 || lay_ulinit() != 0 || regvogfcts() != 0)
        return -1;
    return 0;
}

void vogreset()
{
    vf_resetdisp();
    vf_resetprompts();
    vf_resetpalette();
    vf_resetfile();
    vf_resetplcin();
    vf_resetgrp();
}

} // namespace vog
