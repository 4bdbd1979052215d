// CAM view: the User Language binding and the program's hook set. The
// program offers the families that every interactive program offers (the
// interpreter's common set); the layout, editor, CAM, router and placement
// families stay unavailable (status 10), and element load and save are
// refused.
#include "camview/pv/pv.h"

#include <math.h>

#include "camview/cvmodel.h"
#include "compiler/ultables.h"
#include "layouteditor/voghooks.h"
#include "ulang/ulfct.h"
#include "ulang/ulhooks.h"

namespace plotsee {

namespace {

int hookmenufct(void *, int, int code, int ulflag)
{
    return runmenufct(code, ulflag);
}

void hookbldmainmenu(void *)
{
    bldmainmenu();
}

int hookloadelem(void *, const char *, int, const char *)
{
    return -2;
}

int hooksaveelem(void *, const char *, const char *)
{
    return -1;
}

double hookplanws(void *, int which)
{
    const double v[] = {camview::pwslx, camview::pwsly, camview::pwsux,
                        camview::pwsuy, camview::pwsnx, camview::pwsny};
    return which >= UIF_WSLX && which <= UIF_WSNY ? v[which] * UIF_DSU2M : 0.0;
}

// Point input for a program: from (x, y) in metres, clamped to the
// workspace.
int hookinpoint(void *, double x, double y, double *xo, double *yo, int line)
{
    double px, py;
    if (inpoint(line != 0, x * UIF_M2DSU, y * UIF_M2DSU, &px, &py) != 0)
        return -1;
    px = fmin(fmax(px, camview::pwslx), camview::pwsux);
    py = fmin(fmax(py, camview::pwsly), camview::pwsuy);
    *xo = px * UIF_DSU2M;
    *yo = py * UIF_DSU2M;
    return 0;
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
    h.planws = hookplanws;
    h.inpoint = hookinpoint;
    uif_sethooks(&h);
    uli_init(UL_CALLER_AP);
    // The built-in index set: GLOBALVAR.
    uli_setidxfcts(nullptr);
    return uli_regcommon() != 0 ? -1 : 0;
}

} // namespace plotsee
