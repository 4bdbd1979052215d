// Matrix placement and the selection of every unplaced part.
//
// The matrix: origin, signed steps and counts per axis; its points are
// walked column by column (x = origin + i * step x), in each column row by
// row, and take the selected parts (status 2) in netlist order.
#include "placement/sfix/sitefix.h"

#include <math.h>

#include <cmath>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "graphics/hgrafmot.h"
#include "graphics/visifmot.h"
#include "layout/laykern.h"
#include "layout/laynet.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/vogdisp.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogprompt.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"
#include "routerprog/plcbind/plcbind.h"

namespace sitefix {

sf_matrix sfmat;

namespace {

int needlayout()
{
    if (planclass != DDB_CL_LAYOUT) {
        illcall();
        return -1;
    }
    return 0;
}

// A point of the matrix definition, from the reference (rx, ry): 0 with
// (x, y), -1 cancelled.
int matpoint(const char *key, double rx, double ry, double *x, double *y)
{
    sfdialog(key);
    if (inpoint(0, rx, ry) != 0)
        return -1;
    *x = hg_mswsx;
    *y = hg_mswsy;
    return 0;
}

// Points per side of a matrix at most: a matrix comes from three clicks or
// from a stored parameter set, which may be damaged.
const double SF_MATMAX = 10000;

// The matrix is on and sound: counts in 1..SF_MATMAX, finite non-zero steps.
int matrixok()
{
    return sfmat.on && sfmat.nx >= 1 && sfmat.nx <= SF_MATMAX && sfmat.ny >= 1 &&
           sfmat.ny <= SF_MATMAX && std::isfinite(sfmat.sx) && sfmat.sx != 0 &&
           std::isfinite(sfmat.sy) && sfmat.sy != 0 && std::isfinite(sfmat.ox) &&
           std::isfinite(sfmat.oy);
}

} // namespace

void dispmatrix()
{
    if (!matrixok())
        return;
    int col = laycolor(VF_COLWS);
    double x1 = sfmat.ox + (sfmat.nx - 1) * sfmat.sx, y1 = sfmat.oy + (sfmat.ny - 1) * sfmat.sy;
    for (int i = 0; i < sfmat.nx; i++) {
        double x = sfmat.ox + i * sfmat.sx;
        hg_wsline(x, sfmat.oy, x, y1, col, 0);
    }
    for (int j = 0; j < sfmat.ny; j++) {
        double y = sfmat.oy + j * sfmat.sy;
        hg_wsline(sfmat.ox, y, x1, y, col, 0);
    }
}

int edefmatrix()
{
    if (needlayout() != 0)
        return -1;
    sfmat.on = 0;
    int toobig = 0;
    double ox, oy, ax, ay, ex, ey;
    if (matpoint("MSGSFMATORG", 0, 0, &ox, &oy) == 0 &&
        matpoint("MSGSFMATSTEP", ox, oy, &ax, &ay) == 0) {
        double sx = fabs(ax - ox), sy = fabs(ay - oy);
        if (sx > 1e-20 && sy > 1e-20 && matpoint("MSGSFMATEND", ox, oy, &ex, &ey) == 0) {
            double nx = floor(fabs(ex - ox) / sx) + 1, ny = floor(fabs(ey - oy) / sy) + 1;
            toobig = nx > SF_MATMAX || ny > SF_MATMAX;
            if (!toobig) {
                sfmat.ox = ox;
                sfmat.oy = oy;
                sfmat.nx = (int)nx;
                sfmat.ny = (int)ny;
                sfmat.sx = ex < ox ? -sx : sx;
                sfmat.sy = ey < oy ? -sy : sy;
                sfmat.on = 1;
            }
        }
    }
    updatescreen();
    // A matrix of more points per side than the program keeps is refused.
    if (toobig)
        vi_badvalue();
    return 0;
}

int eplcmatrix()
{
    if (needlayout() != 0 || !matrixok())
        return -1;
    l_savestate();
    int k = 0;
    for (int i = 0; i < sfmat.nx; i++)
        for (int j = 0; j < sfmat.ny; j++) {
            while (k < cpartn && cpartl[k]->work != 2)
                k++;
            if (k >= cpartn)
                return 0;
            if (placepart(k, sfmat.ox + i * sfmat.sx, sfmat.oy + j * sfmat.sy, defrotangle,
                          defmirrmode) != 0)
                return -1;
            cpartl[k]->work = 1;
        }
    return 0;
}

int eclrmatrix()
{
    if (needlayout() != 0)
        return -1;
    sfmat.on = 0;
    updatescreen();
    return 0;
}

int epgrpsetres()
{
    if (needlayout() != 0)
        return -1;
    int select;
    if (askgrpmode(0, &select) != 0 || !vi_confirm())
        return 0;
    for (int k = 0; k < cpartn; k++) {
        if (select && cpartl[k]->work == 0)
            cpartl[k]->work = 2;
        else if (!select && cpartl[k]->work == 2)
            cpartl[k]->work = 0;
    }
    sfdialog(select ? "MSGSFALLSEL" : "MSGSFALLDESEL");
    return 0;
}

} // namespace sitefix
