// Picking by the user: a point read without snapping, then the trace,
// polygon, reference, text, drill hole or pin under it.
#include <stdio.h>
#include <string.h>

#include "base/ddbclass.h"
#include "graphics/hginput.h"
#include "layout/laykern.h"
#include "layouteditor/vogcolor.h"
#include "layouteditor/voginput.h"
#include "layouteditor/vogpick.h"
#include "layouteditor/vogreport.h"
#include "layouteditor/vogstate.h"

namespace {

void *nodedata(const lay_figure_node *n, int type)
{
    if (n->poolidx < 0 || !pooll[n->poolidx]->data || pooll[n->poolidx]->type != type)
        return nullptr;
    return pooll[n->poolidx]->data;
}

// Takes a hit by the preferred-layer rule: none yet, the current one off
// the preferred layer, or the new one on it; only on a visible layer.
void takehit(int idx, int layer, lay_figure_node *n, int *bestidx, int *bestlay,
             lay_figure_node **best)
{
    if (idx < 0 || laycolor(layer) == 0)
        return;
    if (*best && *bestlay == pickpreflay && layer != pickpreflay)
        return;
    *best = n;
    *bestidx = idx;
    *bestlay = layer;
}

int pickpts(lay_figure_node **node, int corner, int type)
{
    if (grinpick() != 0)
        return -1;
    double x = hg_mswsx, y = hg_mswsy;
    lay_figure_node *best = nullptr;
    int bestidx = -1, bestlay = 0;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        void *d = nodedata(n, type);
        if (!d)
            continue;
        const lay_poly_point *pts;
        int np, layer, closed = 0;
        if (type == LAY_PT_PATH) {
            const lay_path_rec *p = static_cast<const lay_path_rec *>(d);
            pts = p->points;
            np = p->npoints;
            layer = p->layer;
        } else {
            const lay_poly_rec *p = static_cast<const lay_poly_rec *>(d);
            pts = p->points;
            np = p->npoints;
            layer = p->layer;
            closed = p->ptype != 5;
        }
        int idx = corner ? hitpoint(pts, np, x, y) : hitseg(pts, np, closed, x, y);
        takehit(idx, layer, n, &bestidx, &bestlay, &best);
    }
    if (!best)
        return emptypickerr();
    *node = best;
    return bestidx;
}

// A pick of the kind at a point read without snapping: 0 with the node,
// -1 cancelled, nothing hit (reported) or out of memory.
int pickkind(lay_figure_node **node, int kind)
{
    if (grinpick() != 0)
        return -1;
    int r = pickfelem(hg_mswsx, hg_mswsy, -1, kind, picktolerance(), node, nullptr, nullptr,
                      nullptr);
    if (r == 0)
        return emptypickerr();
    return r == 1 ? 0 : -1;
}

} // namespace

int pickpath(lay_figure_node **node, int corner)
{
    return pickpts(node, corner, LAY_PT_PATH);
}

int pickpoly(lay_figure_node **node, int corner)
{
    return pickpts(node, corner, LAY_PT_POLY);
}

int pickref(lay_figure_node **node, int named)
{
    return pickkind(node, named ? 0 : 1);
}

int picktext(lay_figure_node **node)
{
    return pickkind(node, 4);
}

int pickdrill(lay_figure_node **node)
{
    if (grinpick() != 0)
        return -1;
    lay_figure_node *best = nullptr;
    for (lay_figure_node *n = figlist; n; n = n->next) {
        const lay_drill_rec *d = static_cast<const lay_drill_rec *>(nodedata(n, LAY_PT_DRILL));
        if (d && hitdrill(d, hg_mswsx, hg_mswsy))
            best = n;
    }
    if (!best)
        return emptypickerr();
    *node = best;
    return 0;
}

int pickpin(char *part, char *pin)
{
    lay_figure_node *n;
    if (pickkind(&n, 6) != 0)
        return -1;
    part[0] = 0;
    const lay_named_ref *r = static_cast<const lay_named_ref *>(nodedata(n, LAY_PT_NREF));
    if (planclass == DDB_CL_LAYOUT && r)
        snprintf(part, LAY_MAXNAME + 1, "%s", r->name);
    snprintf(pin, LAY_MAXNAME + 1, "%s", pickminpin);
    return 0;
}
