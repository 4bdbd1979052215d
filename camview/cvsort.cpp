// Drill path sorting and data set moving of the CAM view.
#include "camview/cvsort.h"

#include <math.h>
#include <stdlib.h>

#include "camview/cvdrill.h"
#include "camview/cvmodel.h"

namespace camview {

namespace {

// Holes [lo, hi) of one tool as a nearest-neighbour walk from the origin.
void sortrange(drill_hole *h, int lo, int hi)
{
    // (px, py) is the hole reached last and (sx, sy) the step that led there. Both start at zero,
    // so the first hole is the one nearest the origin.
    double px = 0, py = 0, sx = 0, sy = 0;
    // Holes before l are already in order. The last hole needs no choice, and ranges of fewer than
    // two holes are left alone.
    for (int l = lo; l < hi - 1; l++) {
        int best = l;
        double bd = fabs(h[l].x - px) + fabs(h[l].y - py);
        double bdev = fabs((h[l].x - px) - sx) + fabs((h[l].y - py) - sy);
        for (int k = l + 1; k < hi; k++) {
            double d = fabs(h[k].x - px) + fabs(h[k].y - py);
            if (d + CV_SORTTOL < bd) {
                best = k;
                bd = d;
                bdev = fabs((h[k].x - px) - sx) + fabs((h[k].y - py) - sy);
            } else if (fabs(bd - d) <= CV_SORTTOL) {
                // At (10, 0) after a step of (10, 0), holes (10, 10) and (20, 0) are both 10 away.
                // Their steps deviate by 20 and 0, so (20, 0) wins and the row continues.
                double dev = fabs((h[k].x - px) - sx) + fabs((h[k].y - py) - sy);
                if (dev < bdev) {
                    best = k;
                    bd = d;
                    bdev = dev;
                }
            }
        }
        drill_hole t = h[l];
        h[l] = h[best];
        h[best] = t;
        // The step is taken from the old position, so it must be computed before px and py move
        // on.
        sx = h[l].x - px;
        sy = h[l].y - py;
        px = h[l].x;
        py = h[l].y;
    }
}

// The end of set k's items: the next boundary, or the count for the last.
int setend(const int *bounds, int boundn, int k, int count)
{
    // With bounds 0, 5, 9 and a count of 12, set 1 ends at 9 and set 2 at 12.
    return k + 1 < boundn ? bounds[k + 1] : count;
}

void movepoint(float *x, float *y, double dx, double dy)
{
    *x = static_cast<float>(*x + dx);
    *y = static_cast<float>(*y + dy);
    updatews(*x, *y);
}

} // namespace

void sortdrills()
{
    for (int t = 0; t < dtabn; t++) {
        drill_tool &tool = dtabl[t];
        // Sorting across a boundary would move holes into another set, and movedataset would then
        // shift the wrong ones.
        for (int k = 0; k < tool.hsetbn; k++)
            sortrange(tool.holes, tool.hsetb[k], setend(tool.hsetb, tool.hsetbn, k, tool.holen));
        if (tool.hsetbn == 0)
            sortrange(tool.holes, 0, tool.holen);
    }
}

int movedataset(int idx, double dx, double dy)
{
    if (idx < 0 || idx >= setn)
        return -1;
    data_set *s = setl[idx];
    s->xoff += dx;
    s->yoff += dy;
    // Boundaries are numbered per kind, so the index within the kind is used here and not the
    // position in setl.
    int k = s->index;
    if (s->kind == CV_GERBER) {
        for (int d = 0; aper && d < CV_DCODES; d++) {
            dcode_record *r = aper[d];
            if (k < r->lsetbn)
                for (int i = r->lsetb[k]; i < setend(r->lsetb, r->lsetbn, k, r->linen); i++) {
                    // A filled polygon stores its count as -n but still has n points to move. A
                    // removed string has count 0, so its slot is never dereferenced.
                    int n = abs(r->pcnt[i]);
                    for (int p = 0; p < n; p++)
                        movepoint(&r->lines[i][p].x, &r->lines[i][p].y, dx, dy);
                }
            if (k < r->fsetbn)
                for (int i = r->fsetb[k]; i < setend(r->fsetb, r->fsetbn, k, r->flashn); i++)
                    movepoint(&r->flash[i].x, &r->flash[i].y, dx, dy);
        }
        return 0;
    }
    for (int t = 0; t < dtabn; t++) {
        drill_tool &tool = dtabl[t];
        if (k < tool.hsetbn)
            for (int i = tool.hsetb[k]; i < setend(tool.hsetb, tool.hsetbn, k, tool.holen); i++)
                movepoint(&tool.holes[i].x, &tool.holes[i].y, dx, dy);
        // Milling paths have boundaries of their own, separate from those of the holes.
        if (k < tool.psetbn)
            for (int i = tool.psetb[k]; i < setend(tool.psetb, tool.psetbn, k, tool.pathn); i++)
                for (int p = 0; p < tool.pathcnt[i]; p++)
                    movepoint(&tool.paths[i][p].x, &tool.paths[i][p].y, dx, dy);
    }
    return 0;
}

} // namespace camview
