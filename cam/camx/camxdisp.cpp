// Display of the CAM processor: the plot origin mark with its rotation and
// mirror arrows, drawn after the grid by every redraw of the frame.
#include "cam/camx/camx.h"

#include "cam/camset.h"
#include "graphics/hgrafmot.h"
#include "layout/laykern.h"
#include "layouteditor/vogcolor.h"

namespace camx {

namespace {

// A line of the mark, offsets in millimetres from the origin.
void markline(double x1, double y1, double x2, double y2, int col, int mode)
{
    hg_wsline(pltxorg + x1 * CAM_MM, pltyorg + y1 * CAM_MM, pltxorg + x2 * CAM_MM,
              pltyorg + y2 * CAM_MM, col, mode);
}

} // namespace

void disppltorg(int mode)
{
    int col = laycolor(VF_COLORIGIN);
    if (col == 0)
        return;
    // The square of +-3 mm with both diagonals.
    markline(-3, -3, 3, -3, col, mode);
    markline(3, -3, 3, 3, col, mode);
    markline(3, 3, -3, 3, col, mode);
    markline(-3, 3, -3, -3, col, mode);
    markline(-3, -3, 3, 3, col, mode);
    markline(-3, 3, 3, -3, col, mode);
    if (pltrotatemode) {
        // A quarter circle from the +x to the +y axis, its head at the end.
        double r = 2.25 * CAM_MM;
        hg_wsarc(pltxorg + r, pltyorg, pltxorg, pltyorg + r, pltxorg, pltyorg, 0, col, mode);
        markline(0, 2.25, 0.75, 1.875, col, mode);
        markline(0, 2.25, 0.75, 2.4375, col, mode);
    }
    if (pltmirrored()) {
        if (pltrotatemode) {
            markline(1.95, -2.25, -1.95, -2.25, col, mode);
            for (int s = -1; s <= 1; s += 2) {
                markline(s * 1.95, -2.25, s * 1.05, -2.625, col, mode);
                markline(s * 1.95, -2.25, s * 1.05, -1.875, col, mode);
            }
        } else {
            markline(-2.25, 1.95, -2.25, -1.95, col, mode);
            for (int s = -1; s <= 1; s += 2) {
                markline(-2.25, s * 1.95, -2.625, s * 1.05, col, mode);
                markline(-2.25, s * 1.95, -1.875, s * 1.05, col, mode);
            }
        }
    }
}

void setdeforigin()
{
    if (planclass < 0)
        return;
    pltxorg = cp.wslx;
    pltyorg = cp.wsly;
}

} // namespace camx
