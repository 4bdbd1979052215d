// CAM view: the User Language binding and the program's hook set. The
// program offers the families that every interactive program offers (the
// interpreter's common set); the layout, editor, CAM, router and placement
// families stay unavailable (status 10), and element load and save are
// refused. Of the index types only KVBPARAM (over the frame's parameter
// set) and GLOBALVAR have rows; the layout set's walks serve them.
#include "camview/pv/pv.h"

#include <math.h>

#include "camview/cvmodel.h"
#include "compiler/ultables.h"
#include "layout/ulfct/ulfctlay.h"
#include "layouteditor/voghooks.h"
#include "layouteditor/vogstate.h"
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

bool served(int t)
{
    return t == LAY_IX_KVBPARAM || t == LAY_IX_GLOBALVAR;
}

int idxnone(void *, int, int, int, int, int *res)
{
    *res = -1;
    return 0;
}

int idxnext(void *ctx, int t, int cursor, int *res)
{
    *res = -1;
    return served(t) ? lay_getidx(ctx, t, cursor, res) : 0;
}

int idxload(void *ctx, int t, int i, int member, ul_value *v)
{
    return served(t) ? lay_loadiv(ctx, t, i, member, v) : 0;
}

int idxloadof(void *, int, int, int, int, int, ul_value *)
{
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
    if (uli_regcommon() != 0)
        return -1;
    lay_ulparfld = modparsetfld;
    static const ul_idxfcts set = {idxnone, idxnext, idxnone, idxload, idxloadof, nullptr};
    uli_setidxfcts(&set);
    return 0;
}

} // namespace plotsee
