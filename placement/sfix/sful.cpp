// sitefix's binding of the User Language: the frame's hooks with the
// program's dispatcher, menus and element load and save, the interpreter
// for the autoplacement caller with the common and the layout functions.
#include "placement/sfix/sitefix.h"

#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogstate.h"
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"
#include "ulang/uliutil.h"

namespace sitefix {

namespace {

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
    uli_init(UL_CALLER_AP);
    lay_ulparfld = sfparsetfld;
    if (uli_regcommon() != 0 || lay_ulinit() != 0)
        return -1;
    return 0;
}

} // namespace sitefix
