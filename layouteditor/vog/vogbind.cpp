// Layout editor: the User Language binding and the program's hook set.
#include "layouteditor/vogplcin.h"
#include "layouteditor/vog/vog.h"
#include "layouteditor/vog/vogpart.h"
#include "layouteditor/vog/vogtestp.h"
#include "layouteditor/vog/vogulset.h"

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

// The editor's own functions (vog_*) not built yet: status 11,
// "System-Funktion nicht implementiert".
int ul_vognotimpl(ul_program_image *, ul_value *)
{
    uli_errstat = 11;
    return -1;
}

int regvogfcts()
{
    ul_fctentry tab[UL_FCTMAX];
    int n = 0;
    const struct {
        const char *name;
        ul_sysfct_fn fn;
    } built[] = {
        {"vog_gentestpoints", ul_vog_gentestpoints},
        {"vog_getmincon", ul_vog_getmincon},
        {"vog_setmincon", ul_vog_setmincon},
        {"vog_highlnet", ul_vog_highlnet},
        {"vog_getpickpreflay", ul_vog_getpickpreflay},
        {"vog_setpickpreflay", ul_vog_setpickpreflay},
        {"vog_getwidedraw", ul_vog_getwidedraw},
        {"vog_setwidedraw", ul_vog_setwidedraw},
        {"vog_getpathwidth", ul_vog_getpathwidth},
        {"vog_setpathwidth", ul_vog_setpathwidth},
        {"vog_setplantoplay", ul_vog_setplantoplay},
        {"vog_clearpoints", ul_vog_clearpoints},
        {"vog_storepoint", ul_vog_storepoint},
        {"vog_storepoly", ul_vog_storepoly},
        {"vog_storepath", ul_vog_storepath},
        {"vog_storedrill", ul_vog_storedrill},
        {"vog_delelem", ul_vog_delelem},
        {"vog_elemposchg", ul_vog_elemposchg},
        {"vog_elemangchg", ul_vog_elemangchg},
        {"vog_elemsizechg", ul_vog_elemsizechg},
        {"vog_elemmirrchg", ul_vog_elemmirrchg},
        {"vog_elemfixchg", ul_vog_elemfixchg},
        {"vog_groupselect", ul_vog_groupselect},
        {"vog_layergrpchg", ul_vog_layergrpchg},
        {"vog_elemgrpchg", ul_vog_elemgrpchg},
    };
    for (int f = 0; f < UL_FCTMAX; f++) {
        if (strncmp(ul_sysfct[f].name, "vog_", 4) != 0)
            continue;
        ul_sysfct_fn fn = ul_vognotimpl;
        for (const auto &b : built)
            if (strcmp(ul_sysfct[f].name, b.name) == 0)
                fn = b.fn;
        tab[n++] = {f, fn};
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
    uif_hookset h = {};
    vf_framehooks(&h);
    h.runmenufct = hookmenufct;
    h.bldmainmenu = hookbldmainmenu;
    h.loadelem = hookloadelem;
    h.saveelem = hooksaveelem;
    uif_sethooks(&h);
    uli_init(UL_CALLER_VOG);
    lay_ulparfld = modparsetfld;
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
